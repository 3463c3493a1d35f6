#include "documents/page/DocsPage.h"

#include "core/ComputerSettings.h"
#include "core/Basics.h"
#include "documents/page/DocsRowModel.h"
#include "look/Palette.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QThread>
#include <mutex>

using namespace pelidor;

namespace {

// A profile store in memory that counts its writes and can be told to fail a read.
class FakeStore final : public IProfileStore {
public:
    QString Where() override { return QStringLiteral("memory"); }
    bool Load(QString& text) override
    {
        std::lock_guard lock(Lock);
        text.clear();
        if (FailRead)
            throw Exception(QStringLiteral("the disk is gone"));
        text = Text;
        return Has;
    }
    void Save(const QString& text) override
    {
        std::lock_guard lock(Lock);
        Text = text;
        Has = true;
        ++Writes;
        At += 5.0 / 86400.0;
    }
    double ChangedAt() override
    {
        std::lock_guard lock(Lock);
        return Has ? At : 0;
    }
    bool OnServer() const override { return false; }

    std::mutex Lock;
    QString Text;
    bool Has = false;
    bool FailRead = false;
    int Writes = 0;
    double At = 46000;
};

const QString kProfile = QStringLiteral(
    "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\",\"kind\":\"folder\",\"fullPath\":\"/srv/office\"}],"
    "\"favorites\":[{\"root\":\"{R1}\",\"path\":\"Plan.docx\"}]}");

// Pumps the UI queue until the condition holds or a moment has passed.
bool WaitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// Waits until every page job has ended and its answer has been taken: no job runs over
// several turns of the queue (an answer may start the next job).
void Settle()
{
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (quiet < 3 && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (BackgroundWorkCount() == 0) {
            ++quiet;
        } else {
            quiet = 0;
            QThread::msleep(1);
        }
    }
}

class DocsPageTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        Store = std::make_shared<FakeStore>();
        DocsSeams().MakeStore = [this](const QString&) { return Store; };
    }
    void TearDown() override
    {
        Page.reset();
        Settle();
        DocsSeams() = {};
    }
    TDocsPage& Make()
    {
        Page = std::make_unique<TDocsPage>(nullptr, Host);
        Host.Status = {};
        return *Page;
    }
    TDocsPage& Loaded()
    {
        TDocsPage& page = Make();
        page.LoadProfile();
        EXPECT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
        Settle();
        return page;
    }
    std::shared_ptr<FakeStore> Store;
    TPageHost Host;
    std::unique_ptr<TDocsPage> Page;
};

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
    const struct {
        const char* Guard;
        const char* Watch;
        const char* Tree;
        const char* TreeShown;
        int GuardMs, WatchMin, TreeWidth;
        bool Shown;
    } cases[] = {
        {"0", "0", "100", nullptr, 3000, 1, 220, true},
        {"61", "500", "800", "0", 3000, 240, 800, false},
        {"7", "abc", "900", "1", 7000, 30, 220, true},
        {"x", "45", "abc", nullptr, 3000, 45, 220, true},
    };
    for (const auto& c : cases) {
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("OpenGuardSeconds"), QString::fromUtf8(c.Guard));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("WatchMinutes"), QString::fromUtf8(c.Watch));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth"), QString::fromUtf8(c.Tree));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeShown"),
                           c.TreeShown ? QString::fromUtf8(c.TreeShown) : QString());
        TDocsPage& page = Make();
        EXPECT_EQ(page.OpenGuardMs(), c.GuardMs) << c.Guard;
        EXPECT_EQ(page.WatchIntervalMinutes(), c.WatchMin) << c.Watch;
        EXPECT_EQ(page.TreeWidth(), c.TreeWidth) << c.Tree;
        EXPECT_EQ(page.TreeShown(), c.Shown);
    }
}

TEST_F(DocsPageTest, FirstStateBeforeTheProfileIsRead)
{
    TDocsPage& page = Make();
    EXPECT_EQ(page.ListTitle(), QStringLiteral("Recent"));
    EXPECT_EQ(RowTitles(page.ListModel()), QStringList{QStringLiteral("Loading...")});
    EXPECT_TRUE(page.ListKind().isEmpty());
    EXPECT_TRUE(page.ViewButton(false)->isHidden());
    EXPECT_EQ(RowTitles(page.PlacesModel()), (QStringList{QStringLiteral("Recent"), QStringLiteral("Add a folder...")}));
    EXPECT_EQ(RowTitles(page.FavoritesModel()), QStringList{QStringLiteral("No favorites yet")});
    EXPECT_EQ(page.ToolbarRow()->height(), 34);
    // Nothing is written before a load.
    page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 0);
}

TEST_F(DocsPageTest, ToolbarHeightFollowsTheLook)
{
    const struct {
        bool Glossy, Fluent;
        int Height;
    } cases[] = {{false, false, 34}, {true, false, 58}, {false, true, 44}};
    for (const auto& c : cases) {
        pelidor::testing::SetLookFlags(c.Glossy, c.Fluent);
        EXPECT_EQ(Make().ToolbarRow()->height(), c.Height) << c.Glossy << c.Fluent;
    }
    Page.reset();
    pelidor::testing::ResetLook();
}

// ---- navigation --------------------------------------------------------------------------

TEST_F(DocsPageTest, NavStateAndRestoreWithoutSearchOrHistory)
{
    Store->Text = kProfile;
    Store->Has = true;
    int navigations = 0;
    Host.Navigate = [&] { ++navigations; };
    TDocsPage& page = Loaded();
    EXPECT_EQ(page.NavState(), QStringLiteral("place=\ncoll=\ntrash=0\ncheck=\nquery="));

    page.RestoreNav(QStringLiteral("place={r1}\ncoll=\ntrash=0\ncheck=\nquery=plan"));
    EXPECT_FALSE(page.SearchTimerActive());
    EXPECT_EQ(navigations, 0);
    EXPECT_EQ(page.SearchBox()->text(), QStringLiteral("plan"));
    EXPECT_EQ(page.ShownPlaceIndex(), 0);
    EXPECT_EQ(page.NavState(), QStringLiteral("place={R1}\ncoll=\ntrash=0\ncheck=\nquery=plan"));
    EXPECT_EQ(page.SelectedPlaceRow(), 1);

    // A folder that is gone leaves its part empty.
    page.RestoreNav(QStringLiteral("place={gone}"));
    EXPECT_EQ(page.ShownPlaceIndex(), -1);
    EXPECT_EQ(page.NavState(), QStringLiteral("place=\ncoll=\ntrash=0\ncheck=\nquery="));

    // Typing does start the search timer.
    page.SearchBox()->setText(QStringLiteral("x"));
    EXPECT_TRUE(page.SearchTimerActive());
    EXPECT_FALSE(page.StepBack(true));
    EXPECT_FALSE(page.ChecklistShown());
}

// ---- profile loading and saving ------------------------------------------------------------

TEST_F(DocsPageTest, LoadFillsTheListsAndSavesMerge)
{
    Store->Text = kProfile;
    Store->Has = true;
    TDocsPage& page = Loaded();
    EXPECT_EQ(page.Profile().Roots.size(), 1);
    EXPECT_EQ(RowTitles(page.PlacesModel()),
              (QStringList{QStringLiteral("Recent"), QStringLiteral("Office"), QStringLiteral("Add a folder...")}));
    EXPECT_EQ(page.PlacesModel().Rows()[1].Detail, QStringLiteral("Looking for it..."));
    EXPECT_EQ(page.FavoritesModel().Rows()[0].Detail, QStringLiteral("Looking for its folder..."));
    EXPECT_EQ(page.ListTitle(), QStringLiteral("Recent (the times are when you opened the files)"));
    EXPECT_EQ(RowTitles(page.ListModel()), QStringList{QStringLiteral("No recent documents yet.")});
    EXPECT_FALSE(page.ViewButton(false)->isHidden());

    for (int i = 0; i < 5; ++i)
        page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 2);
    EXPECT_FALSE(page.Saving());
    EXPECT_GT(page.ProfileAt(), 46000);
}

TEST_F(DocsPageTest, ANewStoreWithoutTextSavesNormally)
{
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
    Store->FailRead = true;
    QStringList status;
    Host.Status = [&](const QString& text, bool) { status << text; };
    TDocsPage& page = Make();
    page.LoadProfile();
    ASSERT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
    Settle();
    EXPECT_TRUE(page.SavesHeld());

    // A second failed read says nothing new.
    page.PageShown();
    Settle();
    EXPECT_EQ(status.count(QStringLiteral("Documents: your settings could not be read, so changes are not saved until "
                                          "they can be read.")),
              1);

    // A change after the failed read writes nothing over the stored text.
    page.Profile().Favorites.clear();
    page.SaveProfile();
    page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 0);
    EXPECT_EQ(Store->Text, kProfile);

    // A later good read (the page shown again) lifts the hold and takes the stored text.
    Store->FailRead = false;
    page.PageShown();
    ASSERT_TRUE(WaitFor([&] { return !page.SavesHeld(); }));
    Settle();
    EXPECT_EQ(page.Profile().Favorites.size(), 1);
    page.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 1);
}

TEST_F(DocsPageTest, ATextThatIsNoProfileNeverReplacesTheOneHeld)
{
    Store->Text = kProfile;
    Store->Has = true;
    TDocsPage& page = Loaded();
    ASSERT_EQ(page.Profile().Roots.size(), 1);
    // Another computer leaves a broken text, newer than the one held.
    {
        std::lock_guard lock(Store->Lock);
        Store->Text = QStringLiteral("[not a profile");
        Store->At = page.ProfileAt() + 10.0 / 86400.0;
    }
    page.CheckProfileChanged();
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
    const struct {
        double Seconds;
        bool Taken;
    } cases[] = {{1.5, false}, {-30, false}, {2, true}};
    for (const auto& c : cases) {
        {
            std::lock_guard lock(Store->Lock);
            Store->Text = other;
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
    TPageHost host;
    host.Leader = &leader;
    host.StartNav = QStringLiteral("place={R1}\ncoll=\ntrash=0\ncheck=\nquery=offer");
    TDocsPage follower(nullptr, host);
    ASSERT_TRUE(WaitFor([&] { return follower.ProfileLoaded(); }));
    EXPECT_EQ(&follower.Profile(), &leader.Profile());
    EXPECT_EQ(follower.NavState(), QStringLiteral("place={R1}\ncoll=\ntrash=0\ncheck=\nquery=offer"));
    for (int i = 0; i < 3; ++i)
        follower.SaveProfile();
    leader.SaveProfile();
    Settle();
    EXPECT_EQ(Store->Writes, 2);
}

// A profile whose one folder is the test's own temporary folder, with a file in it.
QString LocalProfile(const QString& folder)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Plan.docx"));
    file.open(QIODevice::WriteOnly);
    file.write("twelve bytes");
    return QStringLiteral("{\"folders\":[{\"id\":\"{L1}\",\"name\":\"Here\",\"kind\":\"folder\",\"fullPath\":\"") +
           folder + QStringLiteral("\"}],\"favorites\":[{\"root\":\"{L1}\",\"path\":\"Plan.docx\"}]}");
}

TEST_F(DocsPageTest, FavoritesGetTheirDatesAndSizesAndOpenedDocumentsBecomeRecent)
{
    const QString folder = Env.Path(QStringLiteral("docs"));
    Store->Text = LocalProfile(folder);
    Store->Has = true;
    TDocsPage& page = Loaded();
    const QString path = folder + QStringLiteral("/Plan.docx");
    ASSERT_EQ(page.FavoritesModel().Count(), 1);
    EXPECT_EQ(page.FavoritesModel().Row(0).Path, path);
    ASSERT_TRUE(WaitFor([&] { return page.FavoritesModel().Row(0).Right.trimmed().size() > 0; }));
    EXPECT_EQ(page.FavoritesModel().Row(0).Right, page.StatText(path));
    EXPECT_TRUE(page.StatText(path).endsWith(DocSizeText(12)));

    page.NoteOpened(path);
    Settle();
    ASSERT_EQ(page.Profile().Recent.size(), 1);
    EXPECT_EQ(page.Profile().Recent[0].RelPath, QStringLiteral("Plan.docx"));
    EXPECT_EQ(Store->Writes, 1);
    EXPECT_EQ(RowTitles(page.ListModel()), (QStringList{QStringLiteral("Today"), QStringLiteral("Plan.docx")}));
    EXPECT_TRUE(page.ListModel().Row(1).StarOn);
}

TEST_F(DocsPageTest, TheViewMenuChangesAndKeepsTheView)
{
    QStringList items;
    TPageActions actions;
    Host.TextMenu = [&](const QStringList& captions, const TPageActions& acts, const QPointF&) {
        items = captions;
        actions = acts;
    };
    TDocsPage& page = Make();
    page.ViewButton(true)->click();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0].startsWith(QStringLiteral("\u2713 Details:  ")));
    actions[2]();
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewFavorites")),
              QStringLiteral("pictures"));
    EXPECT_EQ(page.ViewButton(true)->text(), QStringLiteral("Pictures \u25BE"));
    EXPECT_FALSE(page.TilePlus(true)->isHidden());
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
    page.FillList(QStringLiteral("Folder"), {a}, false, {}, {Env.Path(QStringLiteral("one")), Env.Path(QStringLiteral("two"))},
                  Env.Root());
    EXPECT_EQ(RowTitles(page.ListModel()),
              (QStringList{QStringLiteral(".. Up one folder"), QStringLiteral("Folders (2)"), QStringLiteral("one"),
                           QStringLiteral("two"), QStringLiteral("Files"), QStringLiteral("a.pdf")}));
    EXPECT_EQ(page.SelectedRow(), 5);
    page.StepSelection(-1);
    EXPECT_EQ(page.SelectedRow(), 3);
}

TEST_F(DocsPageTest, TileSizesButtonsAndWheel)
{
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("pictures"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeResultsPictures"), QStringLiteral("1000"));
    TDocsPage& page = Make();
    page.SetListKind(QStringLiteral("Results"));
    EXPECT_EQ(page.TileSizeOf(false), 400);
    EXPECT_FALSE(page.TilePlus(false)->isEnabled());

    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewFavorites"), QStringLiteral("tiles"));
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeFavoritesTiles"), QStringLiteral("150"));
    TDocsPage& fav = Make();
    EXPECT_EQ(fav.TileSizeOf(true), 150);
    EXPECT_TRUE(fav.TilePlus(true)->isEnabled());
    fav.TileButtonClick(true, true);
    EXPECT_EQ(fav.TileSizeOf(true), 160);
    EXPECT_FALSE(fav.TilePlus(true)->isEnabled());
    // Written 700 ms after the last change.
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeFavoritesTiles")),
              QStringLiteral("150"));
    ASSERT_TRUE(WaitFor([] {
        return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TileSizeFavoritesTiles")) ==
               QStringLiteral("160");
    }));

    // Ctrl+wheel: zooms the tiles of a list in a tile view with a kind, not a list without one.
    EXPECT_TRUE(fav.WheelTileZoom(true, -120));
    EXPECT_EQ(fav.TileSizeOf(true), ClampTileSize(160 / 1.12, dvTiles));
    EXPECT_FALSE(fav.WheelTileZoom(false, 120));  // the main list in Details
}

TEST_F(DocsPageTest, ManyRowsNeedNoMoreWidgets)
{
    TDocsPage& page = Make();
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
    const qsizetype few = fill(20);
    const qsizetype many = fill(20000);
    EXPECT_EQ(page.ListModel().Count(), 20000);
    EXPECT_EQ(few, many);
}

}  // namespace
