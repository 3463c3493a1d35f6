/*
 * Builds a documents page over a profile store held in memory and checks what it shows, what it
 * writes and when. Stored settings, look flags, zoom and the Host callbacks are set before the
 * page is made, because the tests expect a fresh page to reflect them already. A test then calls
 * the page, lets queued jobs finish with Settle or WaitFor, and compares row models, widgets,
 * NavState and the store's write count. Settings, look, zoom, fonts and test seams reach beyond
 * one page, so tests that change look, zoom, fonts or a seam put them back before they end.
 */
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

#include "core/ComputerSettings.h"
#include "core/Basics.h"
#include "documents/page/DocsRowModel.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/SearchHelp.h"
#include "look/Zoom.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"
#include "DocsPageFixture.h"
#include "documents/preview/FilePreview.h"

#include <QTimer>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <atomic>
#include <mutex>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::FakeStore;
using pelidor::test::Settle;
using pelidor::test::WaitFor;

namespace {

// One folder and one favorite that points to it by id. The tests count on the folder being absent
// from the disk, and one of them compares the stored text with this constant, so it has to stay
// exactly as it is written here.
const QString kProfile = QStringLiteral(
    "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\",\"kind\":\"folder\",\"fullPath\":\"/srv/office\"}],"
    "\"favorites\":[{\"root\":\"{R1}\",\"path\":\"Plan.docx\"}]}");

// Gives these tests a suite name of their own; Page, Store, Host, Env and the helpers Make and
// Loaded are inherited from the base.
class DocsPageTest : public DocsPageFixture {};

// Takes the titles from top to bottom, headings and notices such as "Loading..." included, so that
// one comparison checks order, number and wording of the rows together.
QStringList RowTitles(const TDocRowModel& model)
{
    QStringList titles;
    for (const TDocRow& row : model.Rows())
        titles << row.Title;
    return titles;
}

// ---- construction and stored values ---------------------------------------------------------

TEST_F(DocsPageTest, StoredValuesAtConstruction)
{
    // The rows show two ways to treat a number out of range. WatchMinutes is moved to the nearest
    // end: "0" gives 1 and "500" gives 240, while "abc" gives 30. The others fall back to a fixed
    // value: a guard of "61" gives 3 seconds, not 60; a tree width of "900" gives 220, though 800
    // is kept; a Collections height of "59" gives 260, though 60 is kept.
    const struct {
        const char* Guard;
        const char* Watch;
        const char* Tree;
        // A null pointer is written as an empty QString and stands for a choice never made; the
        // tree is then shown, as with "1".
        const char* TreeShown;
        const char* Colls;
        int GuardMs, WatchMin, TreeWidth;
        bool Shown;
        int CollHeight;
    } cases[] = {
        {"0", "0", "100", nullptr, "abc", 3000, 1, 220, true, 260},
        {"61", "500", "800", "0", "59", 3000, 240, 800, false, 260},
        {"7", "abc", "900", "1", "1200", 7000, 30, 220, true, 1200},
        {"x", "45", "abc", nullptr, "60", 3000, 45, 220, true, 60},
        {"60", "240", "120", "0", "61", 60000, 240, 120, false, 61},
    };
    for (const auto& c : cases) {
        // Each round writes the five values anew, so nothing set in the round before can reach the
        // page made below.
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("OpenGuardSeconds"), QString::fromUtf8(c.Guard));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("WatchMinutes"), QString::fromUtf8(c.Watch));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth"), QString::fromUtf8(c.Tree));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("CollectionsHeight"), QString::fromUtf8(c.Colls));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeShown"),
                           c.TreeShown ? QString::fromUtf8(c.TreeShown) : QString());
        TDocsPage& page = Make();
        EXPECT_EQ(page.OpenGuardMs(), c.GuardMs) << c.Guard;
        EXPECT_EQ(page.WatchIntervalMinutes(), c.WatchMin) << c.Watch;
        EXPECT_EQ(page.Sizes().Tree, c.TreeWidth) << c.Tree;
        EXPECT_EQ(page.Sizes().Collections, c.CollHeight) << c.Colls;
        // The tree with its splitter, or the strip with "\u00BB" in their place.
        EXPECT_EQ(page.TreeShown(), c.Shown);
        // isHidden asks for the widget's own flag. isVisible would be false for both here, because
        // the page itself has not been put on the screen.
        EXPECT_EQ(page.Ui().Tree->isHidden(), !c.Shown);
        EXPECT_EQ(page.Ui().TreeStripBox->isHidden(), c.Shown);
        // The stored text is read back after construction: where an empty value was written, "1"
        // has to stand there now.
        EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeShown")),
                  c.Shown ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // A click on the strip shows the tree again and keeps it so.
    auto* strip = Page->findChild<QFrame*>(QStringLiteral("TreeStrip"));
    // Page is still the one of the last row, made with TreeShown "0", so its strip stands in place
    // of the tree.
    ASSERT_NE(strip, nullptr);
    // A release carries the left button as the one that changed and no button as still held.
    // sendEvent delivers it at once, so the checks below need no turn of the queue.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &release);
    EXPECT_FALSE(Page->Ui().Tree->isHidden());
    EXPECT_TRUE(Page->Ui().TreeStripBox->isHidden());
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeShown")), QStringLiteral("1"));
}

TEST_F(DocsPageTest, FirstStateBeforeTheProfileIsRead)
{
    // Made but not told to load, so what follows is the state a user sees while the profile is
    // still being read.
    TDocsPage& page = Make();
    EXPECT_EQ(page.ListTitle(), QStringLiteral("Recent"));
    EXPECT_EQ(RowTitles(page.ListModel()), QStringList{QStringLiteral("Loading...")});
    // The list has no kind yet and offers no view button; once a profile is loaded the button is
    // there, which LoadFillsTheListsAndSavesMerge checks.
    EXPECT_TRUE(page.ListKind().isEmpty());
    EXPECT_TRUE(page.ViewButton(false)->isHidden());
    EXPECT_EQ(RowTitles(page.PlacesModel()), (QStringList{QStringLiteral("Recent"), QStringLiteral("Add a folder...")}));
    EXPECT_EQ(RowTitles(page.FavoritesModel()), QStringList{QStringLiteral("No favorites yet")});
    EXPECT_EQ(page.Ui().Toolbar->height(), 34);
    // The bars of later parts and the drop markers wait hidden (the file-type chips stand
    // above the list from the start, the preview pane under it while its setting is on);
    // the markers never take the pointer.
    for (QWidget* bar : page.Bars())
        EXPECT_EQ(bar->isHidden(), bar->objectName() != QLatin1String("FileTypeRow"))
            << bar->objectName().toStdString();
    EXPECT_FALSE(page.Ui().Preview->isHidden());
    for (QWidget* marker : page.DropMarkers()) {
        EXPECT_TRUE(marker->isHidden());
        EXPECT_TRUE(marker->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    // Nothing is written before a load.
    page.SaveProfile();
    // Gives a save started by mistake the time to reach the store; without this the count could be
    // read as zero too early.
    Settle();
    EXPECT_EQ(Store->Writes, 0);
}

TEST_F(DocsPageTest, ToolbarHeightFollowsTheLook)
{
    // The bottom margin differs only in the Fluent look, the height in all three, so both are
    // compared for each look.
    const struct {
        bool Glossy, Fluent;
        int Height, Bottom;
    } cases[] = {{false, false, 34, 4}, {true, false, 58, 4}, {false, true, 44, 8}};
    for (const auto& c : cases) {
        // The flags come before Make because the heights are checked on the page as it was built,
        // with no notice of a change sent to it.
        pelidor::testing::SetLookFlags(c.Glossy, c.Fluent);
        TDocsPage& page = Make();
        EXPECT_EQ(page.Ui().Toolbar->height(), c.Height) << c.Glossy << c.Fluent;
        EXPECT_EQ(page.ToolbarBottomMargin(), c.Bottom) << c.Glossy << c.Fluent;
        // The glossy look makes tall tool buttons of Browse and Refresh folders.
        for (const char* caption : {"Browse \u25BE", "Refresh folders"}) {
            QPushButton* button = nullptr;
            for (QPushButton* b : page.Ui().Toolbar->findChildren<QPushButton*>())
                if (b->text() == QString::fromUtf8(caption))
                    button = b;
            ASSERT_NE(button, nullptr) << caption;
            const TGlossEntry* entry = GlossKeeper().Entry(button);
            // A button the keeper has no entry for makes the left side false, so outside the
            // glossy look a missing entry passes as well as one of another style.
            EXPECT_EQ(entry && entry->Style == gsTool, c.Glossy) << caption;
        }
        // The Windows 11 look paints the columns as cards with a padding of 8.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(page.Ui().Body->widget(i)->layout()->contentsMargins().left(), c.Fluent ? 8 : 0) << i;
    }
    // The page is destroyed before the look is set back, so that no living page sees the flags
    // change under it.
    Page.reset();
    pelidor::testing::ResetLook();
}

// ---- navigation --------------------------------------------------------------------------

TEST_F(DocsPageTest, NavStateAndRestoreWithoutSearchOrHistory)
{
    // The profile has to be in the store before Loaded: RestoreNav finds a place by its id among
    // the loaded folders.
    Store->Text = kProfile;
    Store->Has = true;
    int navigations = 0;
    Host.Navigate = [&] { ++navigations; };
    TDocsPage& page = Loaded();
    // The text has one line for each part, in a fixed order, and an empty part keeps its line.
    EXPECT_EQ(page.NavState(), QStringLiteral("place=\ncoll=\ntrash=0\ncheck=\nquery="));

    // The id is given in small letters on purpose: it has to match "{R1}" all the same, and
    // NavState answers with the profile's own spelling.
    page.RestoreNav(QStringLiteral("place={r1}\ncoll=\ntrash=0\ncheck=\nquery=plan"));
    // Putting the query into the box while restoring must neither start a search nor report a
    // navigation, or going back would itself add a step to the history.
    EXPECT_FALSE(page.Ui().SearchTimer->isActive());
    EXPECT_EQ(navigations, 0);
    EXPECT_EQ(page.Ui().SearchBox->text(), QStringLiteral("plan"));
    EXPECT_EQ(page.ShownPlaceIndex(), 0);
    EXPECT_EQ(page.NavState(), QStringLiteral("place={R1}\ncoll=\ntrash=0\ncheck=\nquery=plan"));
    // The place has index 0 among the folders but row 1 in the list, because "Recent" takes row 0.
    EXPECT_EQ(page.SelectedPlaceRow(), 1);

    // A folder that is gone leaves its part empty.
    page.RestoreNav(QStringLiteral("place={gone}"));
    // The text restored here has only the place line. The parts it leaves out become empty too, so
    // the query "plan" from before is gone from NavState.
    EXPECT_EQ(page.ShownPlaceIndex(), -1);
    EXPECT_EQ(page.NavState(), QStringLiteral("place=\ncoll=\ntrash=0\ncheck=\nquery="));

    // Typing does start the search timer.
    page.Ui().SearchBox->setText(QStringLiteral("x"));
    EXPECT_TRUE(page.Ui().SearchTimer->isActive());
    // With no bar open there is nothing to step back from, and the answer is false, whichever
    // direction flag is given.
    EXPECT_FALSE(page.StepBack(true));
    EXPECT_FALSE(page.ChecklistShown());
    // An open bar closes first, the ask bar before the password bar.
    const QList<QWidget*> bars = page.Bars();  // password, ask, Disk needed, file types
    // Both bars are opened at once so that the order of closing shows: one call closes one bar,
    // and only the third call finds nothing left.
    bars[0]->show();
    bars[1]->show();
    EXPECT_TRUE(page.StepBack(true));
    EXPECT_TRUE(bars[1]->isHidden());
    EXPECT_FALSE(bars[0]->isHidden());
    EXPECT_TRUE(page.StepBack(false));
    EXPECT_TRUE(bars[0]->isHidden());
    EXPECT_FALSE(page.StepBack(false));
}

// ---- profile loading and saving ------------------------------------------------------------

TEST_F(DocsPageTest, LoadFillsTheListsAndSavesMerge)
{
    // The fake store reports a stored text only while Has is set, so Text and Has are set
    // together.
    Store->Text = kProfile;
    Store->Has = true;
    TDocsPage& page = Loaded();
    EXPECT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(RowTitles(page.PlacesModel()),
              (QStringList{QStringLiteral("Recent"), QStringLiteral("Office"), QStringLiteral("Add a folder...")}));
    // The folders were read: the profile's folder is not on this computer.
    EXPECT_EQ(page.PlacesModel().Rows()[1].Detail, QStringLiteral("Not found on this computer"));
    EXPECT_EQ(page.FavoritesModel().Rows()[0].Detail, QStringLiteral("Not found on this computer"));
    EXPECT_EQ(page.ListTitle(), QStringLiteral("Recent (the times are when you opened the files)"));
    EXPECT_EQ(RowTitles(page.ListModel()), QStringList{QStringLiteral("No recent documents yet.")});
    EXPECT_FALSE(page.ViewButton(false)->isHidden());

    // The queue does not turn inside this loop, so the page can take no answer between the calls.
    // The first call starts a write, the other four fall together into one more, and the count is
    // 2 instead of 5.
    for (int i = 0; i < 5; ++i)
        page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 2);
    EXPECT_FALSE(page.Saving());
    // The store starts at 46000 and moves on by five seconds with each write. A time above 46000
    // shows that the page took over the time of its own write; otherwise it would later look like
    // a change made elsewhere.
    EXPECT_GT(page.ProfileAt(), 46000);
}

TEST_F(DocsPageTest, ANewStoreWithoutTextSavesNormally)
{
    // Here the store has nothing and Load returns false without throwing. That is a new profile,
    // not a failed read, so saves are not held.
    TDocsPage& page = Loaded();
    EXPECT_FALSE(page.SavesHeld());
    page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 1);
}

TEST_F(DocsPageTest, AFailedReadHoldsSavesUntilAGoodRead)
{
    Store->Text = kProfile;
    Store->Has = true;
    // The store throws on Load from here on, although a good text lies in it; that text is what
    // must survive.
    Store->FailRead = true;
    QStringList status;
    Host.Status = [&](const QString& text, bool) { status << text; };
    TDocsPage& page = Make();
    page.LoadProfile();
    // ProfileLoaded becomes true after a failed read as well, so it only says that the attempt is
    // over. SavesHeld tells whether the profile may be written.
    ASSERT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
    Settle();
    EXPECT_TRUE(page.SavesHeld());

    // A second failed read says nothing new.
    page.PageShown();
    Settle();
    // count compares whole entries, so this finds the message exactly once after two failed reads.
    EXPECT_EQ(status.count(QStringLiteral("Documents: your settings could not be read, so changes are not saved until "
                                          "they can be read.")),
              1);

    // A change after the failed read writes nothing over the stored text.
    page.Profile().Favorites.clear();
    // Favorites was just emptied in memory. If one of these saves got through, the favorite in the
    // stored text would be lost.
    page.SaveProfile();
    page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 0);
    EXPECT_EQ(Store->Text, kProfile);

    // A later good read (the page shown again) lifts the hold and takes the stored text.
    Store->FailRead = false;
    // PageShown reads the profile again while saves are held, which makes it the way out of the
    // hold.
    page.PageShown();
    ASSERT_TRUE(WaitFor([&] { return !page.SavesHeld(); }));
    Settle();
    // The favorite removed during the hold is back: the stored text wins over changes made while
    // it could not be read.
    EXPECT_EQ(page.Profile().Favorites.size(), 1);
    page.SaveProfile();
    Settle();
    // One write in total shows that the saves asked for during the hold were dropped, not kept for
    // later.
    EXPECT_EQ(Store->Writes, 1);
}

// A read can succeed and still bring a text that cannot be parsed. It has to count as a failed
// read: the profile in memory stays, and saves are held so that it does not overwrite what the
// other computer left.
TEST_F(DocsPageTest, ATextThatIsNoProfileNeverReplacesTheOneHeld)
{
    Store->Text = kProfile;
    Store->Has = true;
    TDocsPage& page = Loaded();
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    // Another computer leaves a broken text, newer than the one held.
    {
        // Page jobs read the store on another thread, so its fields are changed under its lock.
        // The inner block releases the lock before the page is asked to look, since Load and
        // ChangedAt need it too.
        std::lock_guard lock(Store->Lock);
        Store->Text = QStringLiteral("[not a profile");
        Store->At = page.ProfileAt() + 10.0 / 86400.0;
    }
    page.CheckProfileChanged();
    // The check runs as a job, so the hold appears only some turns of the queue later.
    ASSERT_TRUE(WaitFor([&] { return page.SavesHeld(); }));
    EXPECT_EQ(page.Profile().Roots.size(), 1);
    page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 0);
}

TEST_F(DocsPageTest, ChangesElsewhereTakenFromTwoSeconds)
{
    Store->Text = kProfile;
    Store->Has = true;
    TDocsPage& page = Loaded();
    const QString other = QStringLiteral("{\"folders\":[]}");
    // A store time less than two seconds newer than the page's own, or older, is no change;
    // exactly two seconds is. The row that is taken comes last, because it empties the folders and
    // a later row could no longer show a refusal.
    const struct {
        double Seconds;
        bool Taken;
    } cases[] = {{1.5, false}, {-30, false}, {2, true}};
    for (const auto& c : cases) {
        {
            std::lock_guard lock(Store->Lock);
            Store->Text = other;
            // Times count in days, so seconds are divided by 86400. The offset starts from the
            // page's current time, which keeps each row independent of the one before.
            Store->At = page.ProfileAt() + c.Seconds / 86400.0;
        }
        page.CheckProfileChanged();
        Settle();
        EXPECT_EQ(page.Profile().Roots.isEmpty(), c.Taken) << c.Seconds;
    }
}

TEST_F(DocsPageTest, AFollowerOpensAtItsPlaceAndSavesThroughTheLeader)
{
    Store->Text = kProfile;
    Store->Has = true;
    TDocsPage& leader = Loaded();
    // A page with a Leader shares the profile of that page instead of loading one. StartNav says
    // where it opens and is applied once the profile is there, as its place is found by id.
    TPageHost host;
    host.Leader = &leader;
    host.StartNav = QStringLiteral("place={R1}\ncoll=\ntrash=0\ncheck=\nquery=offer");
    TDocsPage follower(nullptr, host);
    ASSERT_TRUE(WaitFor([&] { return follower.ProfileLoaded(); }));
    // The addresses are compared, not the contents: both pages must work on the same object, so
    // that a change in one window is seen in the other.
    EXPECT_EQ(&follower.Profile(), &leader.Profile());
    EXPECT_EQ(follower.NavState(), QStringLiteral("place={R1}\ncoll=\ntrash=0\ncheck=\nquery=offer"));
    // Four requests from two pages end in two writes, as with a single page. If the follower saved
    // on its own, its three calls would make two writes and the leader's call a third.
    for (int i = 0; i < 3; ++i)
        follower.SaveProfile();
    leader.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 2);
}

// A profile whose one folder is the test's own temporary folder, with a file in it.
QString LocalProfile(const QString& folder)
{
    // Makes the folder with its missing parents; QFile creates the file but no folder for it.
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Plan.docx"));
    file.open(QIODevice::WriteOnly);
    // Exactly 12 bytes, the size that the test of the favorites expects to see. The file is closed
    // when the function returns, so the bytes are written before a page looks at it.
    file.write("twelve bytes");
    // The folder goes into the JSON as it stands, without escaping, so it has to be a path with
    // forward slashes and no quotes.
    return QStringLiteral("{\"folders\":[{\"id\":\"{L1}\",\"name\":\"Here\",\"kind\":\"folder\",\"fullPath\":\"") +
           folder + QStringLiteral("\"}],\"favorites\":[{\"root\":\"{L1}\",\"path\":\"Plan.docx\"}]}");
}

TEST_F(DocsPageTest, FavoritesGetTheirDatesAndSizesAndOpenedDocumentsBecomeRecent)
{
    const QString folder = Env.Path(QStringLiteral("docs"));
    // LocalProfile also creates the file, so it has to run before Loaded makes the page read the
    // folder.
    Store->Text = LocalProfile(folder);
    Store->Has = true;
    TDocsPage& page = Loaded();
    const QString path = folder + QStringLiteral("/Plan.docx");
    ASSERT_EQ(page.FavoritesModel().Count(), 1);
    EXPECT_EQ(page.FavoritesModel().Row(0).Path, path);
    // The row appears first and its date and size arrive later from a job, hence the wait for a
    // text on the right side.
    ASSERT_TRUE(WaitFor([&] { return RowRight(page.FavoritesModel().Row(0)).trimmed().size() > 0; }));
    EXPECT_EQ(RowRight(page.FavoritesModel().Row(0)), page.StatText(path));
    EXPECT_TRUE(page.StatText(path).endsWith(DocSizeText(12)));

    // Opening a document changes the profile, and this alone causes the one write counted below.
    page.NoteOpened(path);
    Settle();
    ASSERT_EQ(page.Profile().Recent.size(), 1);
    // A recent document is kept relative to its profile folder, so the folder's own path is cut
    // off.
    EXPECT_EQ(page.Profile().Recent[0].RelPath, QStringLiteral("Plan.docx"));
    EXPECT_EQ(Store->Writes, 1);
    // Row 0 is the heading of the day, so the document is row 1. Its star is on because the
    // profile names the same file as a favorite.
    EXPECT_EQ(RowTitles(page.ListModel()), (QStringList{QStringLiteral("Today"), QStringLiteral("Plan.docx")}));
    EXPECT_TRUE(page.ListModel().Row(1).StarOn);
}

TEST_F(DocsPageTest, TheViewMenuChangesAndKeepsTheView)
{
    QStringList items;
    TPageActions actions;
    // Takes the place of the real menu: captions and actions are kept, so that the test can choose
    // an entry by its index without a popup.
    Host.TextMenu = [&](const QStringList& captions, const TPageActions& acts, const QPointF&) {
        items = captions;
        actions = acts;
    };
    TDocsPage& page = Make();
    // The argument true means the Favorites list, false the main list; the tile functions use the
    // same flag.
    page.ViewButton(true)->click();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0].startsWith(QStringLiteral("\u2713 Details:  ")));
    // Runs the third entry as a click on it would. The choice has to be stored under the name of
    // the list it belongs to and show at once on the button.
    actions[2]();
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewFavorites")),
              QStringLiteral("pictures"));
    EXPECT_EQ(page.ViewButton(true)->text(), QStringLiteral("Pictures \u25BE"));
    EXPECT_FALSE(page.TilePlus(true)->isHidden());
    // No tile size was stored, so the view starts at its own default for pictures.
    EXPECT_EQ(page.TileSizeOf(true), 128);
}

// ---- the lists -----------------------------------------------------------------------------

TEST_F(DocsPageTest, FolderListingSelectsTheFirstFile)
{
    TDocsPage& page = Make();
    TDocHit a;
    a.Path = Env.Path(QStringLiteral("a.pdf"));
    a.Name = QStringLiteral("a.pdf");
    a.Modified = 46000;
    a.Size = 10;
    // The folder given last makes the row ".. Up one folder"; the list of HintsOfRows is filled
    // without it and has no such row.
    page.FillList(QStringLiteral("Folder"), {a}, false, {}, {Env.Path(QStringLiteral("one")), Env.Path(QStringLiteral("two"))},
                  Env.Root());
    EXPECT_EQ(RowTitles(page.ListModel()),
              (QStringList{QStringLiteral(".. Up one folder"), QStringLiteral("Folders (2)"), QStringLiteral("one"),
                           QStringLiteral("two"), QStringLiteral("Files"), QStringLiteral("a.pdf")}));
    // Rows 0 to 4 are the way up, the headings and the two folders, so the first file is row 5.
    EXPECT_EQ(page.SelectedRow(), 5);
    page.StepSelection(-1);
    // One step up from row 5 lands on 3, because row 4 is the heading "Files" and cannot be
    // selected.
    EXPECT_EQ(page.SelectedRow(), 3);
}

TEST_F(DocsPageTest, TileSizesButtonsAndWheel)
{
    // The view has to be pictures for this size to count: the setting's name is made of the list
    // and the view, so each pair keeps a size of its own.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("pictures"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeResultsPictures"), QStringLiteral("1000"));
    TDocsPage& page = Make();
    page.SetListKind(QStringLiteral("Results"));
    // 1000 is brought down to 400, the largest picture, and the plus button is off because it
    // could go no further.
    EXPECT_EQ(page.TileSizeOf(false), 400);
    EXPECT_FALSE(page.TilePlus(false)->isEnabled());

    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewFavorites"), QStringLiteral("tiles"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeFavoritesTiles"), QStringLiteral("150"));
    TDocsPage& fav = Make();
    EXPECT_EQ(fav.TileSizeOf(true), 150);
    EXPECT_TRUE(fav.TilePlus(true)->isEnabled());
    // One step up from 150 ends at 160, the upper limit for tiles, which is much lower than the
    // one for pictures.
    fav.TileButtonClick(true, true);
    EXPECT_EQ(fav.TileSizeOf(true), 160);
    EXPECT_FALSE(fav.TilePlus(true)->isEnabled());
    // Written 700 ms after the last change.
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeFavoritesTiles")),
              QStringLiteral("150"));
    // The wait of up to 3000 ms leaves ample room for the delayed write.
    ASSERT_TRUE(WaitFor([] {
        return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeFavoritesTiles")) ==
               QStringLiteral("160");
    }));

    // Ctrl+wheel: zooms the tiles of a list in a tile view with a kind, not a list without one.
    EXPECT_TRUE(fav.WheelTileZoom(true, -120));
    // A wheel value of -120 is one notch down and divides by 1.12: 160 becomes about 142.9, which
    // then goes through the same clamp the page uses.
    EXPECT_EQ(fav.TileSizeOf(true), ClampTileSize(160 / 1.12, dvTiles));
    EXPECT_FALSE(fav.WheelTileZoom(false, 120));  // the main list in Details
}

TEST_F(DocsPageTest, ManyRowsNeedNoMoreWidgets)
{
    TDocsPage& page = Make();
    // Fills the list of the same page again and returns how many widgets the page then has, at any
    // depth.
    auto fill = [&](int count) {
        QList<TDocHit> hits;
        for (int i = 0; i < count; ++i) {
            TDocHit hit;
            hit.Path = QStringLiteral("/d/f%1.txt").arg(i);
            hit.Name = QStringLiteral("f%1.txt").arg(i);
            hit.Size = i;
            hits << hit;
        }
        page.FillList(QStringLiteral("Results"), hits, false, {});
        return page.findChildren<QWidget*>().size();
    };
    // Rows are painted by the view and not built as widgets, so a thousand times as many rows must
    // leave the number unchanged. A widget per row would make long result lists slow.
    const qsizetype few = fill(20);
    const qsizetype many = fill(20000);
    EXPECT_EQ(page.ListModel().Count(), 20000);
    EXPECT_EQ(few, many);
}

// ---- construction, destruction and the registry ----------------------------------------------

TEST_F(DocsPageTest, TheLayoutIsBuiltOnceThePageIsRegisteredAndAHalfMadePageLeavesNoTrace)
{
    // 7 seconds differs from the fallback of 3, so the 7000 checked while building can only come
    // from the stored value.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("OpenGuardSeconds"), QStringLiteral("7"));
    bool asked = false;
    // The page calls this from its constructor when it wants the tree, which lets the test look at
    // it half built. The checks fix the order: registered, settings read, toolbar made, then the
    // columns.
    DocsSeams().MakeTree = [&](QWidget* parent) -> QWidget* {
        asked = true;
        // The cast succeeds although the constructor is still running, because the object already
        // has the type TDocsPage by then.
        auto* page = dynamic_cast<TDocsPage*>(parent);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(TDocsPage::PageRegistry().contains(page));
        EXPECT_EQ(page->OpenGuardMs(), 7000);    // the stored values are read first
        EXPECT_NE(page->Ui().Toolbar, nullptr);  // the toolbar stands above the columns
        // No tree widget is a valid answer; the page is still completed, as the checks after Make
        // show.
        return nullptr;
    };
    Make();
    EXPECT_TRUE(asked);
    EXPECT_EQ(TDocsPage::PageRegistry(), QList<TDocsPage*>{Page.get()});
    Page.reset();
    EXPECT_TRUE(TDocsPage::PageRegistry().isEmpty());

    // A failure while building: the caller gets it, the registry keeps no half-made page.
    DocsSeams().MakeTree = [](QWidget*) -> QWidget* { throw Exception(QStringLiteral("The tree broke.")); };
    // C++ does not run the destructor of a class whose constructor throws, so the registry entry
    // made earlier has to be removed by other means than ~TDocsPage.
    EXPECT_THROW(Make(), Exception);
    EXPECT_TRUE(TDocsPage::PageRegistry().isEmpty());
    // The seam outlives the page and would make the next Make throw as well.
    DocsSeams().MakeTree = {};
    Make();
    EXPECT_EQ(TDocsPage::PageRegistry().size(), 1);
}

TEST_F(DocsPageTest, ADestroyedPageTakesNoQueuedCallAndNoLateAnswer)
{
    Store->Text = kProfile;
    Store->Has = true;
    Store->FailRead = true;  // an answer that would say so on the status line
    // Holds the read inside Load, so that its answer is sure to be still outstanding when the page
    // is destroyed.
    Store->Block = true;
    int told = 0;
    Host.Status = [&](const QString&, bool) { ++told; };
    TDocsPage& page = Make();
    // Leaves two things pending on the page: the blocked read on another thread and a focus call
    // in the UI queue.
    page.LoadProfile();
    page.FocusSearch();
    TPageHost host;
    host.Leader = &page;
    // Held by a unique_ptr so that the test can end the follower itself, after its leader.
    auto follower = std::make_unique<TDocsPage>(nullptr, host);
    EXPECT_EQ(TDocsPage::PageRegistry().size(), 2);

    Page.reset();
    // The follower outlives its leader, so its pointer has to be cleared when the leader goes;
    // otherwise it would point to a destroyed page.
    EXPECT_EQ(follower->Leader(), nullptr);
    EXPECT_EQ(TDocsPage::PageRegistry(), QList<TDocsPage*>{follower.get()});
    // Only now may the read go on and fail. Its answer comes for a page that no longer exists and
    // must be dropped instead of reaching Host.Status.
    Store->Block = false;
    follower.reset();
    // Lets the released read end before the test does, as the job still uses the store.
    Settle();
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(TDocsPage::PageRegistry().isEmpty());
}

TEST_F(DocsPageTest, RunThreadLogsAFailureAndEndsItsBackgroundWork)
{
    SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    // Set on the job's thread and read on this one, hence atomic.
    std::atomic<bool> ran{false};
    // The job refers to a local of this test, so Settle has to wait for it before the function can
    // return.
    RunOnThread(QStringLiteral("Documents"), [&] {
        ran = true;
        throw Exception(QStringLiteral("The folder is gone."));
    });
    Settle();
    // The log path is set back before the checks, so that a failed one cannot leave it pointing
    // into this test's folder.
    SetLogPath(QString());
    EXPECT_TRUE(ran);
    // The count has to fall back to zero even when the work throws; Settle relies on it and would
    // otherwise run to its time limit.
    EXPECT_EQ(BackgroundWorkCount(), 0);
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))))
                    .contains(QStringLiteral("Documents: Exception: The folder is gone.")));
}

TEST_F(DocsPageTest, FocusSearchTriesFourTimesWhileThePageIsHidden)
{
    // Each pass of the queue runs one try (a try queues the next one).
    for (const int hiddenTries : {3, 4}) {
        TDocsPage& page = Make();
        page.Ui().SearchBox->setText(QStringLiteral("offer"));
        // Clears any selection, so that one found later can only come from FocusSearch.
        page.Ui().SearchBox->deselect();
        page.FocusSearch();
        // With 3 passes three of the four tries are spent on a hidden page and one is left for
        // after show; with 4 passes none is left, and the text stays unselected.
        for (int i = 0; i < hiddenTries; ++i)
            QCoreApplication::sendPostedEvents();
        page.resize(1000, 700);
        page.show();
        // Three more passes are enough for the one try that may be left, and would also reveal a
        // fifth try that should not exist.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        // The fourth try finds the page shown and selects the whole text; after it, none is left.
        EXPECT_EQ(page.Ui().SearchBox->selectedText(), hiddenTries < 4 ? QStringLiteral("offer") : QString())
            << hiddenTries;
    }
}

TEST_F(DocsPageTest, TheShownPlaceAndCollectionAreFoundByIdWhileAnotherWindowIsOpen)
{
    Store->Text = QStringLiteral("{\"folders\":[{\"id\":\"{R1}\",\"name\":\"One\",\"kind\":\"folder\"},"
                                 "{\"id\":\"{R2}\",\"name\":\"Two\",\"kind\":\"folder\"}]}");
    Store->Has = true;
    TDocsPage& page = Loaded();
    // A reference to the page's own profile: the changes below act on it directly, as those of
    // another window sharing it would.
    TDocProfile& profile = page.Profile();
    for (const char* id : {"{C1}", "{C2}"}) {
        TDocCollection collection;
        collection.Id = QString::fromLatin1(id);
        collection.Name = collection.Id;
        profile.Collections << collection;
    }
    // Index 1 is "{R2}" and "{C2}", the entries that move to index 0 when the first ones are
    // removed.
    page.SetShownPlaceIndex(1);
    page.SetShownCollIndex(1);
    // Another window takes the first folder and collection away.
    profile.Roots.removeFirst();
    profile.Collections.removeFirst();
    // With one window the index stays as it was (this window made the change).
    EXPECT_EQ(page.ShownPlaceIndex(), 1);
    EXPECT_EQ(page.ShownCollIndex(), 1);

    TPageHost host;
    host.Leader = &page;
    // As soon as a second page exists, an index may be out of date through no act of this page, so
    // the remembered id decides. "{R2}" is now found at 0.
    TDocsPage follower(nullptr, host);
    EXPECT_EQ(page.ShownPlaceIndex(), 0);
    EXPECT_EQ(page.ShownCollIndex(), 0);
    EXPECT_EQ(page.NavState(), QStringLiteral("place={R2}\ncoll={C2}\ntrash=0\ncheck=\nquery="));
    // Gone altogether: nothing is shown for it.
    profile.Roots.clear();
    profile.Collections.clear();
    // An id that is found nowhere gives -1, and NavState leaves the part empty instead of naming
    // something that is gone.
    EXPECT_EQ(page.ShownPlaceIndex(), -1);
    EXPECT_EQ(page.ShownCollIndex(), -1);
    EXPECT_EQ(page.NavState(), QStringLiteral("place=\ncoll=\ntrash=0\ncheck=\nquery="));
}

// ---- the layout ----------------------------------------------------------------------------

QPushButton* ButtonWithText(QWidget* root, const QString& text)
{
    // Searches at any depth and takes the first button whose text matches exactly, tick and arrow
    // characters included.
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    // Callers have to check for null before they use the button.
    return nullptr;
}

// Gives the x just past the control's right edge in the page's coordinates, so that controls with
// different parents can be compared. The page has to be an ancestor of the control.
int RightOf(QWidget* page, QWidget* control)
{
    return control->mapTo(page, QPoint(control->width(), 0)).x();
}

TEST_F(DocsPageTest, ControlsStandInTheirOrderWithTheirHintsAndSizes)
{
    TDocsPage& page = Make();
    page.resize(1500, 800);
    // Widths and positions are settled only when the page is shown and the queue has run, so each
    // resize below is followed by a turn of the queue too.
    page.show();
    QCoreApplication::processEvents();

    // The toolbar, from the search box outwards: "?", "Browse", "Refresh folders".
    QWidget* bar = page.Ui().Toolbar;
    QPushButton* help = ButtonWithText(bar, QStringLiteral("?"));
    QPushButton* browse = ButtonWithText(bar, QStringLiteral("Browse \u25BE"));
    QPushButton* refresh = ButtonWithText(bar, QStringLiteral("Refresh folders"));
    ASSERT_TRUE(help && browse && refresh);
    EXPECT_LT(RightOf(&page, page.Ui().SearchBox), RightOf(&page, help));
    EXPECT_LT(RightOf(&page, help), RightOf(&page, browse));
    EXPECT_LT(RightOf(&page, browse), RightOf(&page, refresh));
    EXPECT_EQ(refresh->width(), int(MeasureTextWidth(refresh->text(), 28, 120, false)));

    // The columns: tree, Collections and Places, the list, Favorites; splitters 14 wide with their hints.
    QSplitter* columns = page.Ui().Body;
    ASSERT_EQ(columns->count(), 4);
    EXPECT_EQ(columns->widget(0), page.Ui().Tree);
    EXPECT_EQ(columns->widget(3), page.Ui().FavList->parentWidget());
    EXPECT_EQ(columns->handleWidth(), 14);
    // Handle i of a QSplitter stands before widget i, and handle 0 is never shown, so the hints
    // start at 1.
    EXPECT_EQ(columns->handle(1)->toolTip(), QStringLiteral("Drag to make the folder tree wider or narrower"));
    EXPECT_EQ(columns->handle(2)->toolTip(), QStringLiteral("Drag to make Collections and Places wider or narrower"));
    EXPECT_EQ(columns->handle(3)->toolTip(), QStringLiteral("Drag to make Favorites wider or narrower"));
    const int minimums[] = {120, 160, 1, 160};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(columns->widget(i)->minimumWidth(), minimums[i]) << i;
    // Room for all: each column has the width it wants.
    EXPECT_EQ(columns->sizes()[0], 220);
    EXPECT_EQ(columns->sizes()[1], 240);
    EXPECT_EQ(columns->sizes()[3], 300);
    EXPECT_EQ(ButtonWithText(&page, QStringLiteral("+ New"))->toolTip(),
              QStringLiteral("Make a new collection: a group of documents by purpose, such as Phone Service"));

    // The list's header row, from the outside in: Preview, the view button, "+", "-"; "Sort" hidden.
    QPushButton* preview = ButtonWithText(&page, QStringLiteral("\u2713 Preview"));
    QPushButton* sort = ButtonWithText(&page, QStringLiteral("Sort \u25BE"));
    ASSERT_TRUE(preview && sort);
    EXPECT_TRUE(sort->isHidden());
    page.SetListKind(QStringLiteral("Results"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("tiles"));
    // The kind is set a second time because the view was written to the settings after the first
    // call; this makes the page read it, and the plus button takes its place in the row.
    page.SetListKind(QStringLiteral("Results"));
    QCoreApplication::processEvents();
    QWidget* view = page.ViewButton(false);
    QWidget* plus = page.TilePlus(false);
    EXPECT_LT(RightOf(&page, plus), RightOf(&page, view));
    EXPECT_LT(RightOf(&page, view), RightOf(&page, preview));
    EXPECT_EQ(RightOf(&page, preview), RightOf(&page, page.Ui().List));
    EXPECT_EQ(preview->width(), int(MeasureTextWidth(QStringLiteral("\u2713 Preview"), 28, 80, false)));

    // A page too narrow for every column beside the list's room folds Favorites into their
    // handle first, then the tree (the setting stays), then Places; each leaves its handle.
    const auto folded = [&](QWidget* column, QWidget* handle) { return column->isHidden() && !handle->isHidden(); };
    // The side columns want 220 + 240 + 300 and the list 630, together 1390 before any handle.
    // That is more than 1100, so Favorites folds.
    page.resize(1100, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(folded(page.Ui().FavSide, page.Ui().FavFoldBox));
    EXPECT_FALSE(page.Ui().Tree->isHidden());
    EXPECT_GE(columns->sizes()[2], 630);
    page.resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(folded(page.Ui().Tree, page.Ui().TreeStripBox));
    EXPECT_FALSE(page.Ui().PlacesSide->isHidden());
    // Folding for lack of room is not the user's choice: the tree is hidden while TreeShown still
    // says true, which is why it returns at 1500.
    EXPECT_TRUE(page.TreeShown());
    EXPECT_GE(columns->sizes()[1], 160);
    page.resize(560, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(folded(page.Ui().PlacesSide, page.Ui().PlacesFoldBox));
    // With the three side columns folded, three handles of at most 24 each are taken off, which
    // leaves the list at least 488 of 560.
    EXPECT_GE(columns->sizes()[2], 560 - 3 * 24);
    EXPECT_LE(columns->sizes()[2], columns->width());
    page.resize(1500, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.Ui().Tree->isHidden());
    EXPECT_FALSE(page.Ui().FavList->parentWidget()->isHidden());
}

TEST_F(DocsPageTest, HintsOfRows)
{
    TDocsPage& page = Make();
    page.resize(1200, 800);
    page.show();
    TDocHit hit;
    hit.Path = Env.Path(QStringLiteral("one/a.pdf"));
    hit.Name = QStringLiteral("a.pdf");
    hit.Modified = 46000;
    hit.Size = 10;
    const QString folder = Env.Path(QStringLiteral("one/sub"));
    page.FillList(QStringLiteral("one"), {hit}, false, {}, {folder});
    QCoreApplication::processEvents();
    QListView* list = page.Ui().List;
    // Finds the hint at the middle of a row. HintAt expects the point in the page's coordinates,
    // so it is mapped from the list's viewport.
    auto hintOfRow = [&](QListView* in, int row) {
        const QRect rect = in->visualRect(in->model()->index(row, 0));
        return page.HintAt(in, in->viewport()->mapTo(&page, rect.center()));
    };
    // Rows: "Folders (1)", "sub", "Files", "a.pdf".
    EXPECT_TRUE(hintOfRow(list, 0).isEmpty());
    EXPECT_EQ(hintOfRow(list, 1), QStringLiteral("Click to see what is in ") + folder +
                                      QStringLiteral(" here. Right-click or ... to open it in the file manager, put it in a "
                                                     "collection or copy its path."));
    EXPECT_TRUE(hintOfRow(list, 3).isEmpty());  // Details: the row shows its lines itself
    // A widget that is not one of the lists gets no row hint.
    EXPECT_TRUE(page.HintAt(page.Ui().SearchBox, QPoint(5, 5)).isEmpty());

    // Outside Details a row's hint carries its lines.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("names"));
    // Filled again after the view was written, and without folders, so there are no headings and
    // the file is row 0.
    page.FillList(QStringLiteral("one"), {hit}, false, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(hintOfRow(list, 0), QStringLiteral("a.pdf\r\n") + RowDetail(page.ListModel().Row(0)) +
                                      QStringLiteral("\r\n") + RowRight(page.ListModel().Row(0)));
}

TEST_F(DocsPageTest, RowsGrowWithTheirInterfaceFonts)
{
    TDocsPage& page = Make();
    // A copy of the row, so that both heights are measured for the same text and only the scale
    // differs.
    const TDocRow loading = page.ListModel().Row(0);
    const int before = RowHeight(loading, dvDetails, 48, page.ListModel().Scale());
    TUiFont bigger = DefaultUiFont(upDocs);
    bigger.Size *= 1.5;
    SetUiFont(upDocs, bigger);
    // Setting the font alone does not reach pages that exist already; this call makes them take
    // the new scale.
    UiFontsChanged();
    EXPECT_DOUBLE_EQ(page.ListModel().Scale().Main, 1.5);
    EXPECT_DOUBLE_EQ(page.FavoritesModel().Scale().Main, 1);  // Favorites follow a part of their own
    // The height before is already a whole number, so the new one is that number times 1.5,
    // rounded once.
    EXPECT_EQ(RowHeight(loading, dvDetails, 48, page.ListModel().Scale()), std::lround(before * 1.5));
    pelidor::testing::ResetUiFonts();
}

TEST_F(DocsPageTest, AZoomScalesRowsAndLabelsOnce)
{
    SetContentZoom(150);
    TDocsPage& page = Make();
    // Rows are measured in units and drawn at the zoom.
    QListView* list = page.Ui().List;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 10);
    const QModelIndex first = list->model()->index(0, 0);
    // The delegate's hint is in screen pixels, while RowHeight without a scale answers in units.
    // Multiplying the units by 1.5 here must give the same, rounded once.
    EXPECT_EQ(list->itemDelegate()->sizeHint(option, first).height(),
              std::lround(RowHeight(page.ListModel().Row(0), dvDetails, 48) * 1.5));
    // Labels are made in units: the zoom keeper scales them once, not twice.
    QLabel* title = nullptr;
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Collections"))
            title = label;
    ASSERT_NE(title, nullptr);
    // 10 units at 150 percent give 15; a second scaling would make it about 22.
    EXPECT_EQ(title->font().pixelSize(), 15);
    // The page goes first, so that setting the zoom back does not scale a page that is about to be
    // destroyed.
    Page.reset();
    ResetZoom();
}

TEST(DocsRowBadges, KindsShowTheirGlyphOrTheirLetters)
{
    // The icon font is shared by later tests, so the one found on this computer is kept here and
    // set again at the end.
    const QString installed = FindIconFont();
    // With the icon font a kind shows a glyph of 10, 14 or 22 for names, details and tiles; the
    // folder tile is the exception and keeps its letters. Without it, letters in rows shrink as
    // they grow in number, PC 8, WWW 7, XLSX 6, while a tile uses 11 whatever their number. The
    // check mark is an ordinary character, so it does not count as a glyph.
    const struct {
        const char* Font;
        const char* Ext;
        TBadgePlace Place;
        const char16_t* Text;
        double Size;
        bool Glyph;
    } cases[] = {
        {"Segoe Fluent Icons", "<checklist>", TBadgePlace::Names, u"\uE9D5", 10, true},
        {"Segoe Fluent Icons", "<computers>", TBadgePlace::Details, u"\uE7F4", 14, true},
        {"Segoe Fluent Icons", "<folder>", TBadgePlace::Details, u"\uE8B7", 14, true},
        {"Segoe Fluent Icons", "<folder>", TBadgePlace::Tile, u"DIR", 11, false},
        {"Segoe Fluent Icons", "<web>", TBadgePlace::Tile, u"\uE774", 22, true},
        {"", "<checklist>", TBadgePlace::Details, u"\u2713", 14, false},
        {"", "<computers>", TBadgePlace::Details, u"PC", 8, false},
        {"", "<web>", TBadgePlace::Details, u"WWW", 7, false},
        {"", "<computers>", TBadgePlace::Tile, u"PC", 11, false},
        {"", ".xlsx", TBadgePlace::Names, u"XLSX", 6, false},
        {"", ".pdf", TBadgePlace::Tile, u"PDF", 11, false},
    };
    for (const auto& c : cases) {
        // An empty name stands for a computer without an icon font and leads to the letters.
        pelidor::testing::SetIconFont(QString::fromLatin1(c.Font));
        const TKindBadge badge = KindBadge(QString::fromLatin1(c.Ext), c.Place);
        EXPECT_EQ(badge.Text, QString::fromUtf16(c.Text)) << c.Font << c.Ext;
        EXPECT_EQ(badge.Size, c.Size) << c.Font << c.Ext;
        EXPECT_EQ(badge.Glyph, c.Glyph) << c.Font << c.Ext;
    }
    pelidor::testing::SetIconFont(installed);
}

}  // namespace
