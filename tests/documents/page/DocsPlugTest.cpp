/*
 * Tests the card that asks for a missing drive when a file on it is opened, and the texts on that
 * card. Opening a file whose folder is away shows the card and starts a timer; each look for the
 * drive runs on a worker and its answer closes the card and opens the file, or changes the note.
 * The tests share a fake list of volumes with that worker. They change the list first, then fire
 * the timer or click, and call Settle before they read a result that the worker brings.
 */
#include "DocsOpenFixture.h"

#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// A folder on a removable volume, known by label and serial rather than by mount point. The label
// contains "&", which Qt takes as a shortcut mark in some texts, so the tests can tell whether it
// is shown as it is.
TDocRoot Stick(bool optical = false)
{
    TDocRoot root;
    root.Id = QStringLiteral("{S1}");
    root.Name = QStringLiteral("Projects");
    root.Kind = rkRemovable;
    root.SubPath = QStringLiteral("Docs");
    root.VolumeLabel = QStringLiteral("R&D STICK");
    root.VolumeSerial = QStringLiteral("1234ABCD");
    root.Optical = optical;
    return root;
}

TEST(DocsPlugTexts, DiscDiskOrDriveWithAnAmpersandShownOnce)
{
    const TDocRoot disc = Stick(true);
    const TDocRoot disk = Stick();
    // A plain folder root has no volume to ask for, so label and serial go unused and the text
    // names the path instead.
    TDocRoot share = Stick();
    share.Kind = rkFolder;
    const QString catalog = QStringLiteral("cataloged 3 Mar 2026, 10:15");
    const struct {
        // Null stands for a path with no known root. It gets the same texts as the plain folder.
        const TDocRoot* Root;
        TPlugTexts Texts;
    } cases[] = {
        {&disc,
         {QStringLiteral("Disc needed"), QStringLiteral("Please put in the disc \"R&D STICK\"\nto open Plan.txt."),
          QStringLiteral("It opens by itself when the disc is in. List of the disc: cataloged 3 Mar 2026, 10:15.")}},
        {&disk,
         {QStringLiteral("Disk needed"), QStringLiteral("Please plug in the disk \"R&D STICK\"\nto open Plan.txt."),
          QStringLiteral("It opens by itself when the disk is here (any USB port). List of the disk: cataloged 3 Mar "
                         "2026, 10:15.")}},
        {&share,
         {QStringLiteral("Drive not reachable"), QStringLiteral("Plan.txt is on /net/docs, which is not reachable right now."),
          QStringLiteral("It opens by itself when the drive is back.")}},
        {nullptr,
         {QStringLiteral("Drive not reachable"), QStringLiteral("Plan.txt is on /net/docs, which is not reachable right now."),
          QStringLiteral("It opens by itself when the drive is back.")}},
    };
    for (const auto& c : cases) {
        // The catalog text goes to all four cases, but only the disc and the disk show it in their
        // note.
        const TPlugTexts texts = PlugTexts(c.Root, QStringLiteral("Plan.txt"), QStringLiteral("/net/docs"), catalog);
        EXPECT_EQ(texts.Title, c.Texts.Title);
        EXPECT_EQ(texts.Label, c.Texts.Label);
        EXPECT_EQ(texts.Note, c.Texts.Note);
    }
}

// Volumes that the test plugs in and out while a worker reads them.
class PluggedVolumes final : public IVolumeProvider {
public:
    // Returns a copy made under the lock, so the worker reads its own list while the test sets
    // another.
    QList<TVolumeEntry> Volumes() const override
    {
        std::lock_guard guard(Lock);
        return List;
    }
    void Set(QList<TVolumeEntry> list)
    {
        std::lock_guard guard(Lock);
        List = std::move(list);
    }

private:
    // Mutable because the const Volumes() has to lock it too.
    mutable std::mutex Lock;
    QList<TVolumeEntry> List;
};

// A stick that held the folder "Docs" at media/a; the snapshot knows the folder there.
class DocsPlugTest : public DocsOpenTest {
protected:
    void SetUp() override
    {
        DocsOpenTest::SetUp();
        // The list is still empty here, so the stick counts as unplugged until PlugIn is called.
        SetVolumeProvider(Volumes);
        Page->Profile().Roots = {Stick()};
        auto snapshot = std::make_unique<TDocSnapshot>();
        TFoundRoot found;
        found.Id = Stick().Id;
        found.Name = Stick().Name;
        // The list names a folder that is not on the disk yet. That is the state after the stick
        // was pulled out.
        found.Path = Env.Path(QStringLiteral("media/a/Docs"));
        snapshot->Roots = {found};
        Page->SetOwnSnapshot(MakeSnapshotRef(std::move(snapshot)));
        // The tests ask whether the card is visible, and a child widget is visible only when its
        // parent is shown.
        Page->show();
    }
    void TearDown() override
    {
        // The fake provider stays in place while the base class tears down, and is taken away
        // afterwards so that the next test does not inherit it.
        DocsOpenTest::TearDown();
        SetVolumeProvider(nullptr);
    }
    // Plugs the stick in at media/<at> with the file on it.
    QString PlugIn(const QString& at)
    {
        const QString mount = Env.Path(QStringLiteral("media/") + at);
        const QString file = File(QStringLiteral("media/") + at + QStringLiteral("/Docs/Plan.txt"));
        QString error;
        // The marker carries the root's id and name, so the folder can be recognized under a new
        // mount point.
        EXPECT_TRUE(WriteFolderMarker(mount + QStringLiteral("/Docs"), Stick().Id, Stick().Name, error));
        TVolumeEntry volume;
        volume.Root = mount;
        volume.Type = TDriveType::Removable;
        volume.Label = Stick().VolumeLabel;
        volume.Serial = Stick().VolumeSerial;
        // The volume is announced last, when file and marker exist. A look that came earlier would
        // find a stick without its folder.
        Volumes->Set({volume});
        return file;
    }
    QString Text(const char* name) const { return Child<QLabel>(QString::fromUtf8(name))->text(); }
    // The card's look for the drive, and its answer.
    void Look()
    {
        // Calls the timer's handler directly instead of waiting for the interval; Settle then
        // waits for the worker's answer.
        Page->Plug().PlugTimerFired();
        Settle();
    }
    // The path under the mount point where the stick was last. PlugIn("a") creates this very file,
    // PlugIn("b") the same file elsewhere.
    QString WaitingFile() const { return Env.Path(QStringLiteral("media/a/Docs/Plan.txt")); }

    std::shared_ptr<PluggedVolumes> Volumes = std::make_shared<PluggedVolumes>();
};

TEST_F(DocsPlugTest, AStickBackAtAnotherMountPointOpensTheWaitingFile)
{
    // Held on to so that the marking below can be seen to leave this older list alone.
    const IDocSnapshot before = Page->Snapshot();
    Page->Opening().OpenPath(WaitingFile());
    ASSERT_TRUE(PlugBar()->isVisible());
    Settle();  // the list with the place marked away is made on a worker
    EXPECT_TRUE(Page->Snapshot()->Roots[0].Offline);
    EXPECT_FALSE(before->Roots[0].Offline);  // a copy: the list held elsewhere stays as it was
    EXPECT_TRUE(Log().contains(Env.Path(QStringLiteral("media/a/Docs")) + QStringLiteral(" is not here; keeping its saved files.")));
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: waiting for the drive of a file to open (")
                               + Env.Path(QStringLiteral("media/a/Docs")) + QStringLiteral(").")));
    EXPECT_EQ(Text("DiskNeededTitle"), QStringLiteral("Disk needed"));
    EXPECT_EQ(Text("DiskNeededText"), QStringLiteral("Please plug in the disk \"R&D STICK\"\nto open Plan.txt."));
    EXPECT_TRUE(Page->Plug().PlugTimerActive());
    EXPECT_EQ(PlugBar()->geometry(), Page->rect());  // the shade covers the whole window
    QWidget* card = Child<QWidget>(QStringLiteral("DiskNeededCard"));
    EXPECT_EQ(card->size(), QSize(500, 230));
    Page->resize(420, 200);  // a small window, or a high zoom: the card stays inside
    EXPECT_EQ(PlugBar()->geometry(), Page->rect());
    EXPECT_TRUE(Page->rect().contains(card->geometry()));
    EXPECT_LT(card->width(), 500);
    EXPECT_EQ(card->geometry().center(), Page->rect().center());

    // Still away: a look changes nothing.
    const QString note = Text("DiskNeededNote");
    Look();
    EXPECT_TRUE(PlugBar()->isVisible());
    EXPECT_EQ(Text("DiskNeededNote"), note);

    // Plugged in at another mount point: found by its label and serial, and opened.
    const QString file = PlugIn(QStringLiteral("b"));
    Look();
    EXPECT_FALSE(PlugBar()->isVisible());
    EXPECT_FALSE(Page->Plug().PlugTimerActive());
    EXPECT_TRUE(OpensReach(1));
    // The opened path is the one under media/b, not the one that was asked for: the place inside
    // the root is kept and the mount point replaced.
    EXPECT_EQ(OpenedSorted(), Sorted({file}));
}

TEST_F(DocsPlugTest, APlaceFoundAwayIsMarkedOnTheListThePageHoldsWhenItsCopyComes)
{
    Page->Opening().OpenPath(WaitingFile());
    ASSERT_TRUE(PlugBar()->isVisible());
    // Another list comes before the marked copy: the mark goes onto that one.
    const IDocSnapshot other = MakeSnapshotRef(std::make_unique<TDocSnapshot>(*Page->Snapshot()));
    Page->SetOwnSnapshot(other);
    Settle();
    // A different list again: the mark goes onto a copy of the one the page holds now, so neither
    // list is changed in place.
    ASSERT_NE(Page->Snapshot(), other);
    EXPECT_TRUE(Page->Snapshot()->Roots[0].Offline);
    EXPECT_EQ(Page->Snapshot()->Count, other->Count);
    // Two lists were involved, but the place was found away once and is logged once.
    EXPECT_EQ(Log().count(QStringLiteral(" is not here; keeping its saved files.")), 1);
}

TEST_F(DocsPlugTest, TryAgainSaysItLooksThenThatTheDiskIsNotHereYet)
{
    Page->Opening().OpenPath(WaitingFile());
    ASSERT_TRUE(PlugBar()->isVisible());
    Child<QPushButton>(QStringLiteral("Try again"))->click();
    // Read before Settle, because this note stands only until the worker answers.
    EXPECT_EQ(Text("DiskNeededNote"), QStringLiteral("Looking for it..."));
    Settle();
    EXPECT_EQ(Text("DiskNeededNote"),
              QStringLiteral("Not here yet. Plug it in (or put it in) and click Try again, or wait: it opens by itself."));
    EXPECT_TRUE(PlugBar()->isVisible());

    // Back at its own mount point, Enter on "Try again" opens it.
    const QString file = PlugIn(QStringLiteral("a"));
    // The key goes to the button itself, so this covers the keyboard way next to the click above.
    Press(Child<QPushButton>(QStringLiteral("Try again")), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(PlugBar()->isVisible());
    EXPECT_TRUE(OpensReach(1));
    EXPECT_EQ(OpenedSorted(), Sorted({file}));
}

TEST_F(DocsPlugTest, EscStopsWaitingAndTheSearchBoxGetsTheFocus)
{
    Page->Opening().OpenPath(WaitingFile());
    QPushButton* tryAgain = Child<QPushButton>(QStringLiteral("Try again"));
    // The focus can arrive through the event loop after the card is shown, so it is waited for.
    // Esc is sent to the button that has it.
    ASSERT_TRUE(WaitFor([&] { return Page->focusWidget() == tryAgain; }));
    Press(tryAgain, Qt::Key_Escape);
    EXPECT_FALSE(PlugBar()->isVisible());
    EXPECT_FALSE(Page->Plug().PlugTimerActive());
    EXPECT_TRUE(WaitFor([&] { return Page->focusWidget() == Page->Ui().SearchBox; }));

    // A look that was under way when the card closed opens nothing.
    Page->Opening().OpenPath(WaitingFile());
    PlugIn(QStringLiteral("a"));
    Page->Plug().PlugTimerFired();
    // Cancelled between the start of the look and Settle, so the answer finds the card closed. The
    // stick is plugged in by then, so only the cancel keeps the file from opening.
    Page->Plug().PlugCancel();
    Settle();
    EXPECT_TRUE(OpensReach(0));

    // With the folder gone from the profile the card waits without looking.
    Page->Opening().OpenPath(WaitingFile());  // the file is there again, but its folder is still offline
    ASSERT_TRUE(PlugBar()->isVisible());
    // Without the root there is no label or serial to look for. No look starts, no answer comes,
    // and the note stays as the click left it.
    Page->Profile().Roots.clear();
    Child<QPushButton>(QStringLiteral("Try again"))->click();
    Settle();
    EXPECT_EQ(Text("DiskNeededNote"), QStringLiteral("Looking for it..."));
    EXPECT_TRUE(PlugBar()->isVisible());
}

}  // namespace

namespace {

TEST_F(DocsPlugTest, OnAWindowTheShadeCoversTheWholeWindowAndGoesWithThePage)
{
    QWidget window;
    window.resize(1100, 700);
    // The page becomes a child that fills only part of the window, so a shade of the page's size
    // would differ from one of the window's size.
    Page->setParent(&window);
    Page->setGeometry(200, 40, 900, 660);
    window.show();
    Page->Opening().OpenPath(WaitingFile());
    // A QPointer turns null when the widget is deleted, which the last check relies on.
    QPointer<QWidget> shade = PlugBar();
    ASSERT_TRUE(shade && shade->isVisible());
    EXPECT_EQ(shade->parentWidget(), &window);
    EXPECT_EQ(shade->geometry(), window.rect());
    // The page keeps its size here, so the shade has to follow the window's resize and not the
    // page's.
    window.resize(1200, 800);
    EXPECT_EQ(shade->geometry(), window.rect());

    // The shade is the window's child, so deleting the page does not delete it through Qt's parent
    // rule, and the window is still alive. It has to go by the page's own doing.
    Page.reset();
    EXPECT_TRUE(shade.isNull());
}

}  // namespace
