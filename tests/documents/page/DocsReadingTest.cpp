/*
 * Drives a documents page through starting, reading, refreshing, watching folders and showing new
 * lists, using real files under the test environment's folder. The fixture puts its own settings
 * store, volumes, mount points and window callbacks in place of the real ones, and a listing probe
 * notes the folders read and can hold their listing back. A typical test writes files, stores a
 * profile, gets a page from Make, Load or Read, and calls the timers' handlers by hand instead of
 * waiting for them. Work runs on background threads and its results come back to the UI thread, so
 * a test looks at them after Idle or after the background is quiet. Rows, fill counts and weak
 * references then tell whether the page kept, changed or let go of what it had.
 */
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

#include "core/Async.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/index/DriveCheck.h"
#include "documents/index/IndexBuilder.h"
#include "documents/page/DocsCollAddSupport.h"
#include "documents/page/DocsPageSupport.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/index/IndexJobs.h"
#include "documents/page/reading/DocsReadingRules.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/settings/DocsSettingsSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pelidor;
using pelidor::test::FakeStore;
using pelidor::test::Settle;
using pelidor::test::WaitFor;

namespace {

// One call of the window's scan box.
struct TScanCall {
    bool Busy = false;
    double Fraction = 0;
    QString Hint;
    QString Files;
    QString Info;   // the page's info line at that moment
    // Asked of the page inside the callback, like the info line. It is also false when no page is
    // set, so a false value alone does not prove a loud reading.
    bool Quiet = false;
};

class DocsReadingTest : public test::EnvTest {
protected:
    // The fakes are in place before a page exists, so a page meets them from its constructor on.
    // Volumes and mount points both answer from the same Volumes object and change together.
    void SetUp() override
    {
        Store = std::make_shared<FakeStore>();
        // The same store is handed out each time, so a page made after Page.reset() loads the
        // profile the former page had. The second start of the page is tested that way.
        DocsSeams().MakeStore = [this](const QString&) { return Store; };
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        QDir().mkpath(LocalDataFolder());
        // One fixed volume at "/" holds the test folders until a test adds others, so a root made
        // by Folder() counts as lying on a local disk.
        Volumes->Set({{QStringLiteral("/"), TDriveType::Fixed, {}, QStringLiteral("AAAA0001"), true}});
        SetVolumeProvider(Volumes);
        pelidor::testing::SetMountPoints([this] { return Mounts(); });
        // The folder is noted before the wait, so ListedCount() can show that a listing has begun
        // while it is still held. The wait gives the lock up while it sleeps, which lets the test
        // thread call TakeListed or Release meanwhile. The loop asks Hold again after a wake-up,
        // because a condition variable may also wake without a notification.
        pelidor::testing::SetListingProbe([this](const QString& folder) {
            std::unique_lock lock(ListedLock);
            Listed << folder;
            while (Hold)
                Released.wait(lock);
            return 0;
        });
        // Page is still null while make_unique runs the page's constructor, and null again while
        // Page.reset() destroys it. Calls made at those times are recorded with an empty info line
        // and Quiet false instead of reaching into a half-built page.
        Host.ScanProgress = [this](bool busy, double fraction, const QString& hint, const QString& files) {
            Scans << TScanCall{busy,
                               fraction,
                               hint,
                               files,
                               Page ? Page->Reading().InfoText() : QString(),
                               Page && Page->Reading().IndexQuiet()};
        };
        Host.Status = [this](const QString& text, bool) { Statuses << text; };
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may have left listings held. They are let go
        // first, since a thread stuck in the probe would keep background work from ending.
        Release();
        Page.reset();
        Settle();
        // The probe and the mount point callback capture this fixture. They are taken out after
        // the page is gone and before the fixture's own members are destroyed.
        pelidor::testing::SetListingProbe(nullptr);
        pelidor::testing::SetMountPoints(nullptr);
        pelidor::testing::ResetReadMountPoints();
        SetVolumeProvider(nullptr);
        DocsSeams() = {};
        SetLogPath(QString());
    }

    // Works the table out anew at each call, so a Volumes->Set in the middle of a test takes
    // effect at the next question. "/" is in the table from the start and is skipped in the loop.
    // A network volume at "share" lands in both Mounted and Network, a stick in Mounted alone.
    TMountPoints Mounts()
    {
        TMountPoints table{{QStringLiteral("/")}, {}, {}};
        for (const TVolumeEntry& v : Volumes->Volumes()) {
            if (v.Root != QLatin1String("/"))
                table.Mounted << v.Root;
            if (v.Type == TDriveType::Network)
                table.Network << v.Root;
        }
        return table;
    }

    QString Dir(const QString& relative)
    {
        // mkpath makes missing parents too and succeeds when the folder already exists, so Dir can
        // be called for a folder that File has made before.
        const QString path = Env.Path(relative);
        QDir().mkpath(path);
        return path;
    }
    void File(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::WriteFileBytes(path, bytes);
    }
    // The id doubles as the name. Favourites, recent files and lists of root ids in the tests then
    // refer to a root by the same short text, such as "A" with "sub/Offer.pdf" below it.
    static TDocRoot Folder(const QString& id, const QString& path)
    {
        TDocRoot root;
        root.Id = id;
        root.Name = id;
        root.FullPath = path;
        return root;
    }
    // Replaces the stored profile as a whole. A test that wants recent files from the start calls
    // this first, then parses Store->Text, adds to the profile and writes the text back before it
    // makes the page.
    void UseRoots(const QList<TDocRoot>& roots)
    {
        TDocProfile profile;
        profile.Roots = roots;
        // With this mode a reading takes the docx and pdf files and leaves photo.jpg out, which
        // the expected lists of three names rest on.
        profile.ExtMode = emCommon;
        Store->Text = profile.ToText();
        Store->Has = true;
    }
    // Two folders with three documents and a picture.
    void TwoFolders()
    {
        File(QStringLiteral("a/Plan.docx"));
        File(QStringLiteral("a/sub/Offer.pdf"));
        File(QStringLiteral("a/sub/photo.jpg"));
        File(QStringLiteral("b/Notes.pdf"));
        UseRoots({Folder(QStringLiteral("A"), Dir(QStringLiteral("a"))), Folder(QStringLiteral("B"), Dir(QStringLiteral("b")))});
    }

    // Builds the page without loading its profile. Assigning to Page destroys a former page after
    // the new one is built, so a test that starts the page twice resets Page first to keep the two
    // from living side by side.
    TDocsPage& Make()
    {
        Page = std::make_unique<TDocsPage>(nullptr, Host);
        return *Page;
    }
    TDocsPage& Load()
    {
        TDocsPage& page = Make();
        page.Following().StartTimerFired();  // loads the profile as the start timer does, and stops it
        // The ASSERT macros return without a value and do not compile in a function that returns a
        // page. A wait that fails is recorded here and the test goes on. When this returns, the
        // first reading may still be running.
        EXPECT_TRUE(WaitFor([&] { return page.ProfileLoaded(); }));
        return page;
    }
    // The two folders read, with a/Plan.docx the one favourite, its row shown.
    TDocsPage& ReadWithFavorite()
    {
        TwoFolders();
        TDocsPage& page = Read();
        // The favourite goes straight into the loaded profile, not through the store, so the page
        // is told to fill its favourites by hand. The wait that follows gives the rows their final
        // text before a test takes a copy for comparison.
        page.Profile().Favorites = {test::DocRef(QStringLiteral("A"), QStringLiteral("Plan.docx"))};
        page.FillFavorites();
        EXPECT_TRUE(test::WaitForBackgroundQuiet());
        return page;
    }
    // Waits until no reading, refresh or other job of the page runs.
    bool Idle(TDocsPage& page)
    {
        // The three conditions are asked together because the end of one job can start the next,
        // as when folders waiting behind a refresh are read once it ends. Held listings must be
        // released before this is called, or the wait runs into its limit and gives false.
        const bool idle = WaitFor(
            [&] { return !page.Reading().Indexing() && !page.Reading().Refreshing() && BackgroundWorkCount() == 0; },
            10000);
        Settle();
        return idle;
    }
    // Fits profiles with at least one folder: without folders the page has no snapshot, and the
    // check at the end would fail. Tests of an empty profile use Load and Idle instead.
    TDocsPage& Read()
    {
        TDocsPage& page = Load();
        EXPECT_TRUE(Idle(page));
        EXPECT_TRUE(page.Snapshot());
        return page;
    }

    // Text in the search box without a search: the desktop's recent files, read meanwhile,
    // do not refill the list.
    static void Type(TDocsPage& page, const QString& text)
    {
        // The blocker stops the box's signals for the length of this call. The page sees the new
        // text when it next asks for it, but nothing starts on its own, so tests that want the
        // search call Search().ShowCurrent() themselves.
        const QSignalBlocker quiet(page.Ui().SearchBox);
        page.Ui().SearchBox->setText(text);
    }
    // Listings wait while held.
    void HoldListings()
    {
        // Stops the listings that come to the probe from now on. One that has already passed it
        // runs to its end, so a test that needs a reading caught in the middle waits for
        // ListedCount() to rise.
        std::lock_guard lock(ListedLock);
        Hold = true;
    }
    void Release()
    {
        {
            // Hold changes under the lock, so a listing cannot read the old value and then miss
            // the wake-up. The notification goes to all waiters, since more than one listing may
            // be held, and comes after the lock is given back so that they can go on at once.
            std::lock_guard lock(ListedLock);
            Hold = false;
        }
        Released.notify_all();
    }
    QStringList TakeListed()
    {
        std::lock_guard lock(ListedLock);
        // Hands out the notes and empties them in one locked step, so a folder listed meanwhile
        // lands in this result or in the next, not between them. Tests also call it just to drop
        // the notes of earlier readings.
        return std::exchange(Listed, {});
    }
    qsizetype ListedCount()
    {
        std::lock_guard lock(ListedLock);
        return Listed.size();
    }
    // Gives the whole log since the test began. Finding a line in it proves that the line was
    // written at some time, not that the last step wrote it.
    QString LogText() const { return QString::fromUtf8(test::ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }
    // Sorted, so a comparison does not depend on the order in which the folders were read. A null
    // list gives no names, and a missing list then fails the comparison instead of crashing the
    // test.
    static QStringList Names(const IDocSnapshot& snap)
    {
        QStringList names;
        for (qint32 i = 0; snap && i < snap->Count; ++i)
            names << snap->Name(i);
        names.sort();
        return names;
    }
    // Waits until the watcher reports changes: a document of the first folder is written
    // again before each tick until a refresh of it has run.
    bool WatchesInPlace(TDocsPage& page)
    {
        // Each write makes the file one byte longer: "p", "pp", "ppp". The size therefore differs
        // even when two writes get the same time stamp, and a refresh has a change to find.
        int version = 0;
        const bool seen = WaitFor(
            [&] {
                test::WriteFileBytes(Env.Path(QStringLiteral("a/Plan.docx")), QByteArray(++version, 'p'));
                // A condition that stays false makes this a plain pause of 20, which gives the
                // system time to report the write before the tick asks for reports.
                WaitFor([] { return false; }, 20);
                page.Reading().ChangeTimerFired();
                return page.Reading().Refreshing();
            },
            5000);
        bool idle = Idle(page);
        // Reports of the last writes that come late are taken before the test goes on.
        WaitFor([] { return false; }, 150);
        page.Reading().ChangeTimerFired();
        // Idle stands on the left so that it runs even if the first wait failed. The other way
        // round, && would skip it and leave work running.
        idle = Idle(page) && idle;
        // Drops the folders listed by these trial refreshes. A test that calls TakeListed
        // afterwards sees the listings of its own change alone.
        TakeListed();
        return seen && idle;
    }
    // Ticks the change timer until a refresh has started, then waits for its end.
    bool RefreshStarts(TDocsPage& page)
    {
        // The system may report a change some time after it was made, so one tick could come too
        // early. The tick is repeated until a refresh is seen running, and the same condition
        // stops further ticks while it runs.
        const bool started = WaitFor([&] {
            page.Reading().ChangeTimerFired();
            return page.Reading().Refreshing();
        });
        return started && Idle(page);
    }

    std::shared_ptr<FakeStore> Store;
    std::shared_ptr<test::FakeVolumes> Volumes = std::make_shared<test::FakeVolumes>();
    TPageHost Host;
    // The page calls back into Scans and Statuses, and its listings use the lock and notes
    // declared below. Members declared later are destroyed earlier, so TearDown resets the page
    // while they all still exist.
    std::unique_ptr<TDocsPage> Page;
    QList<TScanCall> Scans;
    QStringList Statuses;
    std::mutex ListedLock;
    std::condition_variable Released;
    // Hold and Listed are shared between the test thread and the listing threads and are touched
    // under ListedLock.
    bool Hold = false;
    QStringList Listed;
};

const QString kRecentTitle = QStringLiteral("Recent (the times are when you opened the files)");
// A title that the page does not make itself. A test fills the list with it and later sees by the
// title whether the page has filled the list again.
const QString kMarker = QStringLiteral("Shown while reading");

// ---- starting -----------------------------------------------------------------------------------

TEST_F(DocsReadingTest, TheFirstStartReadsInFullAndRefillsTheList)
{
    TwoFolders();
    HoldListings();
    TDocsPage& page = Make();
    EXPECT_EQ(page.Reading().InfoText(), QStringLiteral("Loading your Documents settings..."));
    page.Following().StartTimerFired();  // loads the profile as the start timer does, and stops it
    ASSERT_TRUE(WaitFor([&] { return !Scans.isEmpty(); }));
    EXPECT_TRUE(Scans[0].Busy);
    // With the listings held, no folder can have been counted when the first progress call comes.
    // That makes the zeros in the info line and the hint exact instead of a matter of timing.
    EXPECT_EQ(Scans[0].Info, QStringLiteral("Reading your folders... 0 files so far."));
    EXPECT_FALSE(Scans[0].Quiet);
    EXPECT_EQ(Scans[0].Hint, QStringLiteral("Reading the file names in your document folders: 0 folders, 0 files so far"));
    // The search text and the marked list are in place before the reading can end, so a changed
    // title afterwards can be put down to the refill at its end.
    Type(page, QStringLiteral("offer"));
    page.FillList(kMarker, {}, false, QString());
    Release();
    ASSERT_TRUE(Idle(page));

    // The list has three names, though four files were written: photo.jpg is no document in this
    // mode.
    EXPECT_EQ(Names(page.Snapshot()), (QStringList{"Notes.pdf", "Offer.pdf", "Plan.docx"}));
    EXPECT_NE(page.ListTitle(), kMarker);  // refilled at the end
    EXPECT_FALSE(Scans.last().Busy);
    EXPECT_DOUBLE_EQ(Scans.last().Fraction, 1.0);
    EXPECT_TRUE(Scans.last().Files.startsWith(QStringLiteral("Files read ")));
    // A busy call may report 0.99 at most. The full 1.0 is kept for the call that ends the work,
    // so the window does not show a finished bar while folders are still being read.
    for (const TScanCall& call : Scans)
        EXPECT_LE(call.Fraction, call.Busy ? 0.99 : 1.0);
    EXPECT_TRUE(page.Reading().InfoText().startsWith(QStringLiteral("3 files in 2 folders, read at ")))
        << page.Reading().InfoText().toStdString();
    // The line keeps its text when the page is laid out again.
    page.resize(900, 600);
    page.show();
    page.resize(800, 600);
    QCoreApplication::processEvents();
    QStringList shown;
    // Counts the visible labels with this text after two changes of size. Exactly one must remain:
    // none would mean the line was emptied, and two that it was set up twice.
    for (const QLabel* label : page.findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("3 files in 2 folders")))
            shown << label->text();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("LastFolderCount")),
              QString::number(page.Snapshot()->DirCount));
}

TEST_F(DocsReadingTest, TheSecondStartShowsTheSavedListAtOnceAndChecksQuietly)
{
    TwoFolders();
    Read();
    // The first page is destroyed before the calls are cleared, so what is in Scans and Statuses
    // afterwards comes from the second page alone.
    Page.reset();
    Settle();
    Scans.clear();
    Statuses.clear();
    // Written while no page lives, so the saved list cannot hold it. Its absence right after the
    // start and its presence after the reading tell the two lists apart.
    File(QStringLiteral("b/Later.pdf"));

    // While the listings are held, no new reading can finish. A snapshot that shows up now must
    // therefore be the saved list.
    HoldListings();
    TDocsPage& page = Make();
    page.Following().StartTimerFired();  // loads the profile as the start timer does, and stops it
    ASSERT_TRUE(WaitFor([&] { return page.Snapshot() != nullptr; }));
    EXPECT_EQ(Names(page.Snapshot()), (QStringList{"Notes.pdf", "Offer.pdf", "Plan.docx"}));  // the saved list
    EXPECT_TRUE(Statuses.contains(
        QStringLiteral("Documents: using the saved list of 3 files; checking the folders again quietly.")));
    ASSERT_TRUE(WaitFor([&] { return page.Reading().Indexing() && page.Reading().IndexQuiet(); }));
    EXPECT_TRUE(
        page.Reading().InfoText().endsWith(QStringLiteral(" Checking the folders again quietly in the background...")));
    EXPECT_TRUE(Scans.last().Hint.startsWith(QStringLiteral("Checking the document folders again quietly: ")));
    Type(page, QStringLiteral("offer"));
    page.FillList(kMarker, {}, false, QString());
    Release();
    ASSERT_TRUE(Idle(page));

    EXPECT_TRUE(Names(page.Snapshot()).contains(QStringLiteral("Later.pdf")));
    EXPECT_EQ(page.ListTitle(), kMarker);  // a quiet reading leaves the list as it is
}

TEST_F(DocsReadingTest, AProfileWithoutFoldersReadsNothing)
{
    UseRoots({});
    TDocsPage& page = Load();
    ASSERT_TRUE(Idle(page));
    EXPECT_FALSE(page.Snapshot());
    EXPECT_TRUE(TakeListed().isEmpty());
    EXPECT_EQ(page.Reading().InfoText(),
              QStringLiteral("No folders to search yet: add them in Settings > Documents. Recent "
                             "documents show meanwhile."));
    // Even with nothing to read, the window gets a call that is not busy, so its scan box is not
    // left in a working state.
    ASSERT_FALSE(Scans.isEmpty());
    EXPECT_FALSE(Scans.last().Busy);
}

TEST_F(DocsReadingTest, ANewReadingReplacesTheOneRunning)
{
    TwoFolders();
    TDocsPage& page = Read();
    HoldListings();
    TakeListed();
    page.Reading().StartIndexing(false);
    // Waits until the first reading is truly inside a listing. Without this, the second call could
    // come before the first had done anything, and there would be no running work to replace.
    ASSERT_TRUE(WaitFor([&] { return ListedCount() > 0; }));
    page.Reading().StartIndexing(true, {}, {QStringLiteral("B")});  // only B, quietly
    EXPECT_TRUE(page.Reading().IndexQuiet());
    Release();
    ASSERT_TRUE(Idle(page));
    EXPECT_FALSE(page.Reading().Indexing());
    // The second reading was told to read B alone, yet the two files of A are still there. Folders
    // left out of a reading keep the files they had in the list before.
    EXPECT_EQ(Names(page.Snapshot()), (QStringList{"Notes.pdf", "Offer.pdf", "Plan.docx"}));
}

TEST_F(DocsReadingTest, TheTimersReadAllFoldersOrOnlyTheWatchedOnesAsPatrolAllSays)
{
    TwoFolders();
    TDocProfile profile;
    profile.FromText(Store->Text);
    // Makes b the folder of a recent file. It is not in the watched folders file, so its place in
    // the watch timer's refresh below can come from Recent alone.
    profile.AddRecent(QStringLiteral("B"), QStringLiteral("Notes.pdf"));
    Store->Text = profile.ToText();
    // Written before the page is made. The file begins with the UTF-8 byte order mark and its
    // lines end in CR LF, so the path must come out without either.
    test::WriteFileBytes(TDocsReading::WatchedFoldersPath(),
                         ("\xEF\xBB\xBF" + Env.Path(QStringLiteral("a/sub")) + "\r\n").toUtf8());
    TDocsPage& page = Read();

    // "PatrolAll" off: the reindex timer reads nothing; the watch timer reads the watched
    // folders and those of recent files, each without its tree, gently.
    page.Reading().ReindexTimerFired();
    EXPECT_FALSE(page.Reading().Indexing());
    page.Reading().WatchTimerFired();
    ASSERT_TRUE(page.Reading().Refreshing());
    const QList<TRefreshFolder> backup = page.Reading().LastRefresh();
    // Watched folders come first and the folders of recent files after them, so the first two
    // entries are fixed. More may follow, for instance from the desktop's own recent files, and
    // these are not compared.
    ASSERT_GE(backup.size(), 2);
    EXPECT_EQ(backup.mid(0, 2), (QList<TRefreshFolder>{{Env.Path(QStringLiteral("a/sub")), false},
                                                     {Env.Path(QStringLiteral("b")), false}}));
    EXPECT_TRUE(page.Reading().LastRefreshGentle());
    ASSERT_TRUE(Idle(page));

    // On: every folder quietly, and the watch timer only forgets what it checked.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("PatrolAll"), QStringLiteral("1"));
    page.Reading().ReindexTimerFired();
    EXPECT_TRUE(page.Reading().Indexing());
    EXPECT_TRUE(page.Reading().IndexQuiet());
    ASSERT_TRUE(Idle(page));
    // The same handler that started a refresh above must start none now, because the quiet reading
    // has taken over the watched folders as well.
    page.Reading().WatchTimerFired();
    EXPECT_FALSE(page.Reading().Refreshing());
}

TEST_F(DocsReadingTest, AFollowerHandsReadingsToItsLeaderAndShowsItsList)
{
    TwoFolders();
    TDocsPage& leader = Read();
    TPageHost host;
    host.Leader = &leader;
    // The follower is a local object and the leader belongs to the fixture, so the follower is
    // destroyed first. It must not outlive the page its host points to.
    TDocsPage follower(nullptr, host);
    // No start timer is fired for the follower: its profile loads without one, and its info line
    // shows the leader's three files although it has read nothing itself.
    ASSERT_TRUE(WaitFor([&] { return follower.ProfileLoaded(); }));
    EXPECT_TRUE(follower.Reading().InfoText().startsWith(QStringLiteral("3 files in 2 folders, read at ")));
    follower.Reading().StartIndexing(false);
    EXPECT_TRUE(leader.Reading().Indexing());
    EXPECT_FALSE(follower.Reading().Indexing());
    ASSERT_TRUE(Idle(leader));
    // Remembering a folder goes to the leader too, whose list changes. The leader does the
    // watching, so the follower has no watcher of its own.
    follower.Reading().RememberWatched(Env.Path(QStringLiteral("b")));
    EXPECT_EQ(leader.Reading().WatchedFolders(), QStringList{Env.Path(QStringLiteral("b"))});
    EXPECT_FALSE(follower.Reading().Watcher());
}

// ---- Recent and shown hits ----------------------------------------------------------------------

TEST_F(DocsReadingTest, ShownHitsThatAreGoneOrNewerAreShownAgain)
{
    TwoFolders();
    TDocsPage& page = Read();
    const IDocSnapshot snap = page.Snapshot();
    QList<TDocHit> hits;
    // The hits are built from the list itself, so their dates agree with the disk. The first check
    // must then find no difference, and what the later ones find comes from the steps of the test.
    for (qint32 i = 0; i < snap->Count; ++i)
        hits << TDocHit{snap->Path(i), snap->Name(i), snap->Entries[size_t(i)].Modified, -1};
    // Stands for the search whose result is on show. While it is alive a check may fill the list
    // again; after Kill() the result of the check must leave the list as it is.
    const IAlivePtr search = NewAlive();

    page.Reading().CheckShownHits(QStringLiteral("Results"), hits, false, QStringLiteral("Nothing"), search);
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(page.Reading().Checked().size(), 3);
    EXPECT_EQ(page.ListTitle(), kRecentTitle);  // nothing changed: not refilled

    QFile::remove(Env.Path(QStringLiteral("b/Notes.pdf")));
    // The three files are still noted as checked from the first round. They are forgotten here so
    // that the second check goes to the disk again and can notice the removed file.
    page.Reading().WatchTimerFired();  // forgets the checks
    page.Reading().CheckShownHits(QStringLiteral("Results"), hits, false, QStringLiteral("Nothing"), search);
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(page.ListTitle(), QStringLiteral("Results"));
    // Three hits went in and Notes.pdf is gone, so two rows remain. The title is the one given to
    // the call, which shows that the list was filled again from it.
    EXPECT_EQ(page.Shown().size(), 2);
    EXPECT_FALSE(page.Shown().contains(Env.Path(QStringLiteral("b/Notes.pdf"))));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: 1 file(s) of the list are gone; left out.")));

    // A result no longer shown is not filled in again.
    page.Reading().WatchTimerFired();
    page.FillList(kMarker, {}, false, QString());
    search->Kill();
    page.Reading().CheckShownHits(QStringLiteral("Results"), hits, false, QStringLiteral("Nothing"), search);
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(page.ListTitle(), kMarker);
}

TEST_F(DocsReadingTest, AGoneFileLeavesRecentAndItsFolderIsReadAgain)
{
    TwoFolders();
    TDocProfile profile;
    profile.FromText(Store->Text);
    profile.AddRecent(QStringLiteral("A"), QStringLiteral("sub/Offer.pdf"));
    profile.AddRecent(QStringLiteral("B"), QStringLiteral("Notes.pdf"));
    Store->Text = profile.ToText();
    TDocsPage& page = Read();
    ASSERT_EQ(page.Reading().RecentHits().size(), 2);

    const QString gone = Env.Path(QStringLiteral("a/sub/Offer.pdf"));
    QFile::remove(gone);
    TakeListed();
    // One call has two effects: the file leaves Recent, and its folder alone, without the tree
    // below, is read again. The count falls from 3 files to 2 by way of that refresh, without a
    // full reading, so the info line and the window's count are checked as well.
    page.Reading().FileGone(gone);
    ASSERT_TRUE(Idle(page));
    ASSERT_EQ(page.Reading().RecentHits().size(), 1);
    EXPECT_EQ(page.Reading().RecentHits()[0].Name, QStringLiteral("Notes.pdf"));
    EXPECT_EQ(page.Reading().LastRefresh(), (QList<TRefreshFolder>{{Env.Path(QStringLiteral("a/sub")), false}}));
    EXPECT_EQ(Names(page.Snapshot()), (QStringList{"Notes.pdf", "Plan.docx"}));
    // The info line and the window's count of files say what the places show.
    EXPECT_TRUE(page.Reading().InfoText().startsWith(QStringLiteral("2 files in "))) << page.Reading().InfoText().toStdString();
    EXPECT_TRUE(Scans.last().Files.contains(QStringLiteral(", 2 files"))) << Scans.last().Files.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: Offer.pdf is gone; reading its folder again.")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: folders of files found gone: 1 file(s) new, gone or changed.")));
}

TEST_F(DocsReadingTest, FoldersWaitingBehindADroppedRefreshAreReadWhenItEnds)
{
    TwoFolders();
    TDocsPage& page = Read();
    // Held listings keep the first refresh running for as long as the test needs to remove a file
    // and bring in a new list behind its back.
    HoldListings();
    page.Reading().RunRefresh({{Env.Path(QStringLiteral("a/sub")), false}}, false, QStringLiteral("test"));
    ASSERT_TRUE(page.Reading().Refreshing());
    const QString gone = Env.Path(QStringLiteral("b/Notes.pdf"));
    QFile::remove(gone);
    page.Reading().FileGone(gone);  // its folder waits for the running refresh
    // A new list comes meanwhile, so the running refresh's result is not taken.
    page.Reading().ApplyIndex(MakeSnapshotRef(std::make_unique<TDocSnapshot>(*page.Snapshot())));
    Release();
    ASSERT_TRUE(Idle(page));
    // The last refresh is that of b, not the a/sub one started by hand. The waiting folder was
    // thus not lost when the result of the refresh before it was dropped.
    EXPECT_EQ(page.Reading().LastRefresh(), (QList<TRefreshFolder>{{Env.Path(QStringLiteral("b")), false}}));
    EXPECT_FALSE(Names(page.Snapshot()).contains(QStringLiteral("Notes.pdf")));
}

// ---- a new list of files ------------------------------------------------------------------------

// The file's last write time set to ten in the morning of the day.
bool SetFileDay(const QString& path, QDate day)
{
    QFile file(path);
    // The time can be set on an open file only. If opening fails, && stops there and the caller
    // gets false; the file is closed when it goes out of scope.
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime(day, QTime(10, 0)), QFileDevice::FileModificationTime);
}

// Each row of a list as one line.
QStringList RowTexts(const TDocRowModel& model)
{
    // Title, detail, right-hand text and path are joined with bars, so a change in one of them
    // makes the line differ. Tests can then compare whole lists and print the row that went wrong.
    QStringList texts;
    for (const TDocRow& row : model.Rows())
        texts << row.Title + u'|' + row.Detail + u'|' + RowRight(row) + u'|' + row.Path;
    return texts;
}

// Everything the page shows that its list of files feeds.
struct TShown {
    QString Title;
    QStringList List, Places, Favorites, SettingsRoots, Recent;
    // The defaulted comparison covers each member, so a view added to this struct is compared
    // without further code.
    bool operator==(const TShown&) const = default;
};

// Collects the rows of every view fed by the list, so one comparison can show that nothing moved.
// The settings folders are reached through a pointer, so the settings section is built before this
// is called.
TShown ShownOf(TDocsPage& page)
{
    TShown shown;
    shown.Title = page.ListTitle();
    shown.List = RowTexts(page.ListModel());
    shown.Places = RowTexts(page.PlacesModel());
    shown.Favorites = RowTexts(page.FavoritesModel());
    shown.SettingsRoots = RowTexts(*page.SettingsSection().SettingsRootsModel());
    for (const TDocHit& hit : page.Reading().RecentHits())
        shown.Recent << hit.Path;
    return shown;
}

TEST_F(DocsReadingTest, ANewListOfTheSameFilesShowsWhatTheOldOneShowedInEveryView)
{
    TwoFolders();
    TDocsPage& page = Read();
    QScrollArea scroll;
    scroll.resize(900, 700);
    page.SettingsSection().BuildSettings(&scroll);
    TDocProfile& profile = page.Profile();
    profile.Favorites = {test::DocRef(QStringLiteral("A"), QStringLiteral("Plan.docx")),
                         test::DocRef(QStringLiteral("B"), QStringLiteral("Notes.pdf"))};
    profile.Recent = {test::DocRef(QStringLiteral("A"), QStringLiteral("sub/Offer.pdf"))};
    profile.Recent[0].At = 46000;
    TDocCollection audit;
    audit.Id = QStringLiteral("{AUDIT}");
    audit.Name = QStringLiteral("Audit");
    audit.Items = profile.Favorites;
    profile.Collections = {audit};
    // The profile was changed behind the page's back. The views that show it are filled by hand,
    // so that the rows compared later already hold the favourites, the recent file and the
    // folders.
    page.SettingsSection().FillSettingsRoots();
    page.FillFavorites();
    page.Reading().MergeRecent();

    struct TView {
        const char* Name;
        QString Typed;
        qint32 Place, Coll;
    };
    // An index of -1 means that no place or no collection is picked, and then the typed text
    // decides: empty shows Recent, a word searches, and a full path shows that folder.
    const TView views[] = {{"Recent", QString(), -1, -1},
                           {"search", QStringLiteral("pdf"), -1, -1},
                           {"place", QString(), 1, -1},
                           {"collection", QString(), -1, 0},
                           {"folder", Env.Path(QStringLiteral("a/sub")), -1, -1}};
    for (const TView& view : views) {
        // Each view is tried with both ways a new list comes in: whole from a reading, or as the
        // result of a refresh. Both must leave the page alike, so five views make ten rounds.
        for (const bool watcher : {false, true}) {
            SCOPED_TRACE(std::string(view.Name) + (watcher ? " (watcher)" : " (reading)"));
            Type(page, view.Typed);
            page.SetShownPlaceIndex(view.Place);
            page.SetShownCollIndex(view.Coll);
            page.FillPlaces();
            page.Search().ShowCurrent();
            ASSERT_TRUE(test::WaitForBackgroundQuiet());
            page.StepSelection(1);
            page.StepSelection(1);  // a pick below the first row
            const TShown before = ShownOf(page);
            const qint32 picked = page.SelectedRow();
            const quint64 fills = page.ListModel().Fills();
            ASSERT_FALSE(before.List.isEmpty());
            ASSERT_EQ(before.Places.size(), 2 + 2);  // Recent, the places, the Settings row
            // A weak reference, so that the test does not keep the old list alive itself. For the
            // same reason the new list is moved into the call below instead of being copied.
            const std::weak_ptr<const TDocSnapshot> old = page.Snapshot();
            // A copy with the same files but an address of its own. The page has to treat it as a
            // new list and find out by comparing that no row differs.
            IDocSnapshot fresh = MakeSnapshotRef(std::make_unique<TDocSnapshot>(*page.Snapshot()));
            if (watcher)
                page.Reading().TakeRefreshed(std::move(fresh), 0, QStringLiteral("test"));
            else
                page.Reading().ApplyIndex(std::move(fresh));
            ASSERT_TRUE(test::WaitForBackgroundQuiet());
            EXPECT_EQ(ShownOf(page), before);
            // The rows came out the same: the list kept them, and the pick with them.
            EXPECT_EQ(page.ListModel().Fills(), fills);
            EXPECT_EQ(page.SelectedRow(), picked);
            EXPECT_TRUE(old.expired());  // the page held it last; it was freed
        }
    }
    // A list that no longer finds a place shows so in the places, the favourites, Recent and
    // Settings' folders.
    Type(page, QString());
    page.SetShownPlaceIndex(-1);
    page.SetShownCollIndex(-1);
    page.Search().ShowCurrent();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    const TShown before = ShownOf(page);
    ASSERT_EQ(before.Title, kRecentTitle);
    ASSERT_EQ(before.Recent.size(), 1);
    // The shared list is not changed in place; a copy is altered and handed in. An empty path is
    // how a list says that a root was not found, here folder A with Plan.docx and the recent
    // Offer.pdf.
    auto other = std::make_unique<TDocSnapshot>(*page.Snapshot());
    other->Roots[0].Path.clear();
    page.Reading().ApplyIndex(MakeSnapshotRef(std::move(other)));
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    const TShown after = ShownOf(page);
    EXPECT_NE(after.Places, before.Places);
    EXPECT_NE(after.SettingsRoots, before.SettingsRoots);
    ASSERT_EQ(after.Favorites.size(), 2);
    EXPECT_TRUE(after.Favorites[0].contains(QStringLiteral("Not found on this computer"))) << after.Favorites[0].toStdString();
    EXPECT_TRUE(after.Recent.isEmpty());
    EXPECT_NE(after.List, before.List);
    ASSERT_EQ(after.SettingsRoots.size(), 2);
    EXPECT_TRUE(after.SettingsRoots[0].contains(QStringLiteral("Not found on this computer")));
}

TEST_F(DocsReadingTest, ANewListChangesTheRowsItChangesAndNoOthers)
{
    TwoFolders();
    TDocsPage& page = Read();
    page.Profile().SortBy = QStringLiteral("name");  // a new date does not move a row
    Type(page, QStringLiteral("pdf"));
    page.Search().ShowCurrent();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    const QStringList before = RowTexts(page.ListModel());
    // The search with a regular expression must match the whole row text, hence the ".*" after the
    // bar. The bar right after the name keeps another file whose name merely starts alike from
    // matching.
    const qint32 at = qint32(before.indexOf(QRegularExpression(QStringLiteral("^Notes\\.pdf\\|.*"))));
    ASSERT_GE(at, 0) << before.join(u'\n').toStdString();

    // A file's new date: its row alone changes, in place.
    QFile notes(Env.Path(QStringLiteral("b/Notes.pdf")));
    ASSERT_TRUE(notes.open(QIODevice::ReadWrite));
    ASSERT_TRUE(notes.setFileTime(QDateTime(QDate(2009, 7, 6), QTime(10, 0)), QFileDevice::FileModificationTime));
    notes.close();
    const quint64 fills = page.ListModel().Fills();
    page.Reading().StartIndexing(false);
    ASSERT_TRUE(Idle(page));
    const QStringList after = RowTexts(page.ListModel());
    EXPECT_EQ(page.ListModel().Fills(), fills);
    ASSERT_EQ(after.size(), before.size());
    // The two sides are equal just when row "at" changed and the others did not, so the loop
    // catches both a missed change and one too many.
    for (qint32 r = 0; r < after.size(); ++r)
        EXPECT_EQ(after[r] != before[r], r == at) << r;

    // A list that has the date wrong: the check of the shown files puts the disk's back, in
    // place as well.
    auto wrong = std::make_unique<TDocSnapshot>(*page.Snapshot());
    for (qint32 i = 0; i < wrong->Count; ++i)
        if (wrong->Name(i) == QLatin1String("Notes.pdf"))
            wrong->Entries[size_t(i)].Modified = 40000;
    page.Reading().ApplyIndex(MakeSnapshotRef(std::move(wrong)));
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    EXPECT_EQ(RowTexts(page.ListModel()), after);
    EXPECT_EQ(page.ListModel().Fills(), fills);

    // A new file: the list is filled once with it.
    File(QStringLiteral("b/More.pdf"));
    page.Reading().StartIndexing(false);
    ASSERT_TRUE(Idle(page));
    // One fill more than before, not two: the reading's end and the check of the shown files must
    // not each fill the list for the same new file.
    EXPECT_EQ(page.ListModel().Fills(), fills + 1);
    EXPECT_TRUE(page.Shown().contains(Env.Path(QStringLiteral("b/More.pdf"))));
}

TEST_F(DocsReadingTest, AListedFolderShowsWhatItHoldsNowWithTheNewList)
{
    TwoFolders();
    TDocsPage& page = Read();
    Type(page, Env.Path(QStringLiteral("a/sub")));
    page.Search().ShowCurrent();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    // The folder view shows both files of a/sub, photo.jpg included, although the document list
    // leaves the picture out. It therefore shows more than the list of files holds.
    ASSERT_EQ(page.ListModel().List().Hits.size(), 2);
    File(QStringLiteral("a/sub/Later.pdf"));
    // The new list is a copy of the old one and knows nothing of Later.pdf. If the file shows up,
    // it was found by listing the folder again, not by taking rows from the list.
    page.Reading().ApplyIndex(MakeSnapshotRef(std::make_unique<TDocSnapshot>(*page.Snapshot())));
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    EXPECT_TRUE(page.Shown().contains(Env.Path(QStringLiteral("a/sub/Later.pdf"))));
    EXPECT_EQ(page.ShownFolder(), Env.Path(QStringLiteral("a/sub")));
    const QStringList rows = RowTexts(page.ListModel());
    const QString title = page.ListTitle();
    // Shows the same folder once more from the beginning. Equal rows and title prove that the
    // update in place left nothing out and nothing stale.
    page.Search().ShowCurrent();  // as the folder is listed from scratch
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    EXPECT_EQ(RowTexts(page.ListModel()), rows);
    EXPECT_EQ(page.ListTitle().toStdString(), title.toStdString());
}

TEST_F(DocsReadingTest, AViewChangedWhileTheNewListIsShownAgainIsShownAsItIsNow)
{
    TwoFolders();
    TDocsPage& page = Read();
    TDocCollection audit;
    audit.Id = QStringLiteral("{AUDIT}");
    audit.Name = QStringLiteral("Audit");
    audit.Items = {test::DocRef(QStringLiteral("A"), QStringLiteral("Plan.docx"))};
    page.Profile().Collections = {audit};
    struct TCase {
        const char* Name;
        std::function<void()> Change;  // made before the new list's rows come
        QString Title;                 // the title then shown
    };
    const TCase cases[] = {
        {"typed and searched",
         [&] {
             Type(page, QStringLiteral("notes"));
             page.Search().ShowCurrent();
         },
         QStringLiteral("Matches for \"notes\"")},
        {"typed, the search not yet started", [&] { Type(page, QStringLiteral("offer")); },
         QStringLiteral("Matches for \"offer\"")},
        {"a collection picked, not yet shown",
         [&] {
             Type(page, QString());
             page.SetShownCollIndex(0);
         },
         QStringLiteral("Audit")},
        {"the list filled", [&] { page.FillList(kMarker, {}, false, QString()); }, kMarker},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        // Undoes what the case before left behind. The third case picks a collection, which would
        // otherwise still be picked when the fourth one types its search.
        page.SetShownCollIndex(-1);
        Type(page, QStringLiteral("pdf"));
        page.Search().ShowCurrent();
        ASSERT_TRUE(test::WaitForBackgroundQuiet());
        // There is no wait between this call and the change of view. Both happen on the UI thread
        // in one go, so the rows for the new list come back to a page that has moved on.
        page.Reading().ApplyIndex(MakeSnapshotRef(std::make_unique<TDocSnapshot>(*page.Snapshot())));
        each.Change();
        ASSERT_TRUE(test::WaitForBackgroundQuiet());
        // Compares the beginning only, because more text may follow the search word or name in the
        // title.
        EXPECT_TRUE(page.ListTitle().startsWith(each.Title)) << page.ListTitle().toStdString();
        // The marked list is not the result of the typed text, which is still "pdf". Showing the
        // view again would search for that and replace the rows, so there is nothing to compare.
        if (each.Title == kMarker)
            continue;
        // What the page shows for the view as it is now, as showing it once more shows it.
        const QStringList shown = RowTexts(page.ListModel());
        page.Search().ShowCurrent();
        ASSERT_TRUE(test::WaitForBackgroundQuiet());
        EXPECT_EQ(RowTexts(page.ListModel()), shown);
    }
}

TEST_F(DocsReadingTest, ANewListsInfoLineAndFavouritesTimesComeWithItsAnswer)
{
    TDocsPage& page = ReadWithFavorite();
    const QStringList favorites = RowTexts(page.FavoritesModel());
    const quint64 favoriteFills = page.FavoritesModel().Fills();

    // The favourite's file gets a new date and its folder a new file; the new list says so.
    ASSERT_TRUE(SetFileDay(Env.Path(QStringLiteral("a/Plan.docx")), QDate(2009, 7, 6)));
    File(QStringLiteral("a/More.pdf"));
    page.Reading().StartIndexing(false);
    ASSERT_TRUE(Idle(page));
    // The three files read at first and a/More.pdf make four. The date of Plan.docx changed as
    // well, but it adds nothing to the count.
    EXPECT_TRUE(page.Reading().InfoText().startsWith(QStringLiteral("4 files in 2 folders, read at ")))
        << page.Reading().InfoText().toStdString();
    EXPECT_TRUE(Scans.last().Files.contains(QStringLiteral(", 4 files"))) << Scans.last().Files.toStdString();
    EXPECT_FALSE(Scans.last().Busy);
    // The row's date changed in place; a fill from scratch shows the same.
    const QStringList after = RowTexts(page.FavoritesModel());
    EXPECT_NE(after, favorites);
    EXPECT_EQ(page.FavoritesModel().Fills(), favoriteFills);
    page.FillFavorites();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    EXPECT_EQ(RowTexts(page.FavoritesModel()), after);
}

TEST_F(DocsReadingTest, NewListsThatComeBeforeTheFirstIsPreparedAreComparedWithTheListBefore)
{
    TDocsPage& page = ReadWithFavorite();
    const QStringList favorites = RowTexts(page.FavoritesModel());
    const QStringList places = RowTexts(page.PlacesModel());
    ASSERT_FALSE(favorites[0].contains(QStringLiteral("Not found on this computer")));

    // The first new list no longer finds the folder A, the second is like the first: the
    // page's rows were made from the list before them, so they are made again.
    std::weak_ptr<const TDocSnapshot> passed[2] = {page.Snapshot(), {}};
    auto without = std::make_unique<TDocSnapshot>(*page.Snapshot());
    without->Roots[0].Path.clear();
    IDocSnapshot first = MakeSnapshotRef(std::move(without));
    passed[1] = first;
    page.Reading().ApplyIndex(std::move(first));
    // By now page.Snapshot() is the first new list, so this copy lacks folder A too. Compared with
    // its direct forerunner it would show no difference, and the old rows of A would wrongly stay.
    page.Reading().ApplyIndex(MakeSnapshotRef(std::make_unique<TDocSnapshot>(*page.Snapshot())));
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    const QStringList after = RowTexts(page.FavoritesModel());
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after[0].contains(QStringLiteral("Not found on this computer"))) << after[0].toStdString();
    EXPECT_NE(RowTexts(page.PlacesModel()), places);
    for (const auto& list : passed)
        EXPECT_TRUE(list.expired());  // let go of off the UI thread
}

// Counts the steps of taking a new list that the page marks, while it lives.
struct TStepCount {
    std::map<std::string, int> Seen;
    TStepCount()
    {
        // The callback captures this object, so it is taken out again in the destructor. There is
        // one place for it, so a second counter alive at the same time would push out the first.
        TDocsReading::StepSeam() = [this](const char* step) {
            if (step)
                ++Seen[step];
        };
    }
    ~TStepCount() { TDocsReading::StepSeam() = nullptr; }
    // Looks the step up without adding it, so a step that did not happen counts as 0 and the map
    // stays as it was.
    int operator[](const char* step) const
    {
        const auto at = Seen.find(step);
        return at == Seen.end() ? 0 : at->second;
    }
};

// Posts the calls to the UI thread from a thread of its own, one after the other, as a job's
// thread delivers its list and then the preparation the page gave it.
void PostFromThread(const std::vector<std::function<void()>>& calls)
{
    // The join holds the UI thread here until every call is posted, so none of them can run before
    // the last is in the queue. Whatever the calls capture by reference must live until the caller
    // has waited for them to run.
    std::thread([&calls] {
        for (const std::function<void()>& call : calls)
            DeliverToUi(nullptr, call);
    }).join();
}

// Passed along with a list when the thread that delivers it also posts the preparation. The tests
// that use it therefore post PreparationTurn() themselves after the list.
constexpr auto kDelivered = TDocsReading::TPreparation::PostedByDeliverer;

TEST_F(DocsReadingTest, ListsDeliveredBeforeTheirPreparationRunsArePreparedOnceAgainstTheListBefore)
{
    TDocsPage& page = ReadWithFavorite();
    const QStringList places = RowTexts(page.PlacesModel());
    ASSERT_FALSE(RowTexts(page.FavoritesModel())[0].contains(QStringLiteral("Not found on this computer")));

    // A reading's list that no longer finds the folder A, then a refresh's like it, each
    // followed by the preparation its thread posts; both come before either preparation.
    std::weak_ptr<const TDocSnapshot> passed[2] = {page.Snapshot(), {}};
    auto without = std::make_unique<TDocSnapshot>(*page.Snapshot());
    without->Roots[0].Path.clear();
    IDocSnapshot read = MakeSnapshotRef(std::move(without));
    // Copied from the first list before that one is moved into the page. It lacks folder A just
    // the same, so the second list brings no change against the first.
    IDocSnapshot refreshed = MakeSnapshotRef(std::make_unique<TDocSnapshot>(*read));
    passed[1] = read;
    // A plain pointer identifies the second list later without holding a reference that would keep
    // it alive.
    const TDocSnapshot* last = refreshed.get();
    // Counting starts here, after the page was read and its favourites filled, so those steps are
    // not in the numbers.
    const TStepCount steps;
    const std::function<void()> prepare = page.Reading().PreparationTurn();
    // The queue holds list, list, preparation, preparation. The first preparation finds both lists
    // taken and works for the newer one; the second has nothing left to do, so one is counted
    // instead of two.
    PostFromThread({[&] { page.Reading().ApplyIndex(std::move(read), kDelivered); },
                    [&] { page.Reading().TakeRefreshed(std::move(refreshed), 1, QStringLiteral("test"), kDelivered); },
                    prepare, prepare});
    ASSERT_TRUE(test::WaitForBackgroundQuiet());

    EXPECT_EQ(steps["prepare"], 1);
    EXPECT_EQ(steps["new list answer"], 1);
    EXPECT_EQ(page.Snapshot().get(), last);
    // The rows were made from the list before the first: the places and favourites say
    // that A is gone.
    const QStringList favorites = RowTexts(page.FavoritesModel());
    ASSERT_EQ(favorites.size(), 1);
    EXPECT_TRUE(favorites[0].contains(QStringLiteral("Not found on this computer"))) << favorites[0].toStdString();
    EXPECT_NE(RowTexts(page.PlacesModel()), places);
    for (const auto& list : passed)
        EXPECT_TRUE(list.expired());
    // The 1 in this line is the number passed to TakeRefreshed above, not a count worked out from
    // the two lists.
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: test: 1 file(s) new, gone or changed.")));
}

TEST_F(DocsReadingTest, AListDeliveredWhileThePageClosesIsNotPrepared)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "closed after the list was taken, before its preparation" : "closed before the list came");
        // Runs anew in each round, because the round before has destroyed its page. The files are
        // written over and the stored profile replaced by the same one.
        TwoFolders();
        TDocsPage& page = Read();
        IDocSnapshot fresh = MakeSnapshotRef(std::make_unique<TDocSnapshot>(*page.Snapshot()));
        const std::weak_ptr<const TDocSnapshot> lists[2] = {page.Snapshot(), fresh};
        const TStepCount steps;
        if (!taken) {
            // A real reading: its thread has posted its list and the preparation when it ends.
            fresh.reset();
            page.Reading().StartIndexing(false);
            // Waits for the worker only. What it posted is still in the queue when the page is
            // reset on the next line, so the list arrives at a page that is gone.
            ASSERT_TRUE(WaitForBackgroundWork(10000));
            Page.reset();
        } else {
            // Destroying the page is itself a queued call between the list and its preparation.
            // PreparationTurn() is asked for while the calls are being put together, when the page
            // still lives, and runs after the page is gone.
            PostFromThread({[&] { page.Reading().ApplyIndex(std::move(fresh), kDelivered); },
                            [&] { Page.reset(); }, page.Reading().PreparationTurn()});
        }
        ASSERT_TRUE(test::WaitForBackgroundQuiet());
        EXPECT_FALSE(Page);
        EXPECT_EQ(steps["prepare"], 0);
        for (const auto& list : lists)
            EXPECT_TRUE(list.expired());
    }
}

TEST_F(DocsReadingTest, ShowingThePagePatrolsTenMinutesAfterTheLastReadingsListWasMade)
{
    TwoFolders();
    TDocsPage& page = Read();
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("PatrolAll"), QStringLiteral("1"));
    // Times are counted in days, and a day has 1440 minutes. For 9.5 minutes the list is dated
    // about 0.0066 days back, for 10.5 about 0.0073, which puts one on each side of the ten-minute
    // limit.
    const double minute = 1.0 / 1440;
    for (const auto& [ago, patrols] : {std::pair{9.5, false}, std::pair{10.5, true}}) {
        SCOPED_TRACE(ago);
        auto list = std::make_unique<TDocSnapshot>(*page.Snapshot());
        list->BuiltAt = DaysFromDateTime(CurrentClock()->Now()) - ago * minute;
        page.Reading().ApplyIndex(MakeSnapshotRef(std::move(list)));
        ASSERT_TRUE(test::WaitForBackgroundQuiet());
        page.Reading().PatrolOnShow();
        // Asked without waiting, since the reading has to be under way as soon as the call
        // returns.
        EXPECT_EQ(page.Reading().Indexing(), patrols);
        ASSERT_TRUE(Idle(page));
    }
}

TEST_F(DocsReadingTest, AViewChangedWhileTheNewListsAnswerIsMadeStaysAndTheRestIsPutIn)
{
    TwoFolders();
    TDocsPage& page = Read();
    Type(page, QStringLiteral("pdf"));
    page.Search().ShowCurrent();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    // The new list's search waits on the worker until the view has changed.
    std::mutex lock;
    std::condition_variable go;
    bool held = false, release = false;
    // Only the search for "pdf" is stopped, which is the one the new list starts. The search for
    // "notes" passes, so the view can change while the first is still waiting.
    pelidor::testing::SetSearchProbe([&](const QString& query) {
        if (query != QLatin1String("pdf"))
            return;
        std::unique_lock guard(lock);
        held = true;
        go.wait(guard, [&] { return release; });
    });
    auto stopped = std::make_unique<TDocSnapshot>(*page.Snapshot());
    // Gives the new list something to say outside the rows. The info line must show it even though
    // the rows made for the old view are no longer wanted.
    stopped->Truncated = true;  // the info line says so
    page.Reading().ApplyIndex(MakeSnapshotRef(std::move(stopped)));
    // The result is kept and checked further down. An ASSERT that left the test here would destroy
    // the lock and the condition variable while the worker is still waiting on them.
    const bool waits = WaitFor([&] {
        std::lock_guard guard(lock);
        return held;
    });
    Type(page, QStringLiteral("notes"));
    page.Search().ShowCurrent();
    const bool shown = WaitFor([&] { return page.ListTitle().startsWith(QStringLiteral("Matches for \"notes\"")); });
    {
        std::lock_guard guard(lock);
        release = true;
    }
    go.notify_all();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    // The probe refers to local variables of this test, so it is taken out before the first ASSERT
    // after the release can leave the function.
    pelidor::testing::SetSearchProbe(nullptr);
    ASSERT_TRUE(waits);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(page.ListTitle().startsWith(QStringLiteral("Matches for \"notes\""))) << page.ListTitle().toStdString();
    const QStringList rows = RowTexts(page.ListModel());
    page.Search().ShowCurrent();
    ASSERT_TRUE(test::WaitForBackgroundQuiet());
    EXPECT_EQ(RowTexts(page.ListModel()), rows);
    EXPECT_TRUE(page.Reading().InfoText().endsWith(
        QStringLiteral("Stopped at the limit of files; pick fewer folders or file types.")))
        << page.Reading().InfoText().toStdString();
}

// ---- watched folders and the watcher ---------------------------------------------------------------

TEST_F(DocsReadingTest, TheWatchedFoldersFileIsWrittenOnlyWhenItsOrderChanges)
{
    const QString file = TDocsReading::WatchedFoldersPath();
    test::WriteFileBytes(file, "\xEF\xBB\xBF/srv/Office\r\n/srv/old\r\n");
    TDocsPage& page = Make();
    EXPECT_EQ(page.Reading().WatchedFolders(), (QStringList{"/srv/Office", "/srv/old"}));

    // The file is deleted so that a write would show by its coming back. "/srv/office" differs
    // from the first entry in case alone and counts as the same folder, so the order stays and
    // nothing is written.
    QFile::remove(file);
    page.Reading().RememberWatched(QStringLiteral("/srv/office"));  // already first
    EXPECT_FALSE(QFileInfo::exists(file));
    for (int i = 0; i < 100; ++i)
        page.Reading().RememberWatched(QStringLiteral("/srv/f%1").arg(i));
    const QStringList lines = LoadWatchedFolders(file);
    // Two old folders and 100 new ones would make 102, but the list keeps 100. The newest stands
    // first, so the two oldest drop off the end and f0 is the last one left.
    EXPECT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), QStringLiteral("/srv/f99"));
    EXPECT_EQ(lines.last(), QStringLiteral("/srv/f0"));  // both old lines went
    EXPECT_EQ(page.Reading().WatchedFolders(), lines);
}

TEST_F(DocsReadingTest, TheWatcherFollowsOuterLocalFoldersAndOpenedNetworkFolders)
{
    const QString share = Dir(QStringLiteral("share"));
    Volumes->Set({{QStringLiteral("/"), TDriveType::Fixed, {}, QStringLiteral("AAAA0001"), true},
                  {share, TDriveType::Network, {}, {}, false}});
    File(QStringLiteral("docs/Offers/a.pdf"));
    File(QStringLiteral("share/Team/2026/b.pdf"));
    UseRoots({Folder(QStringLiteral("Docs"), Dir(QStringLiteral("docs"))),
              Folder(QStringLiteral("Offers"), Dir(QStringLiteral("docs/Offers"))),
              Folder(QStringLiteral("Team"), Dir(QStringLiteral("share/Team")))});
    TDocsPage& page = Read();
    ASSERT_TRUE(page.Reading().Watcher());
    // Three roots give one watch. Offers lies inside Docs, whose whole tree is watched already,
    // and the network root Team is not watched as a whole.
    EXPECT_EQ(page.Reading().WatchList().size(), 1);
    EXPECT_EQ(page.Reading().WatchList()[0].Path, Env.Path(QStringLiteral("docs")));
    EXPECT_TRUE(page.Reading().WatchList()[0].Subtree);

    page.Reading().RememberWatched(Env.Path(QStringLiteral("share/Team/2026")));  // a network folder: watched at once
    page.Reading().RememberWatched(Env.Path(QStringLiteral("docs/Offers")));  // local: its tree is watched already
    ASSERT_TRUE(Idle(page));
    ASSERT_EQ(page.Reading().WatchList().size(), 2);
    EXPECT_EQ(page.Reading().WatchList()[1].Path, Env.Path(QStringLiteral("share/Team/2026")));
    // A network folder is watched alone, without the folders below it, unlike the local root with
    // its tree.
    EXPECT_FALSE(page.Reading().WatchList()[1].Subtree);
    EXPECT_TRUE(page.Reading().Watcher()->Watching(Env.Path(QStringLiteral("share/Team/2026"))));
}

TEST_F(DocsReadingTest, ASavedFileHasItsFolderAloneReadAgainAtTheNextTick)
{
    TwoFolders();
    TDocsPage& page = Read();
    // The watcher starts in its own time, and a save made before it is ready might go unreported.
    // The test's own change comes only after a trial change has been seen.
    ASSERT_TRUE(WatchesInPlace(page));
    test::WriteFileBytes(Env.Path(QStringLiteral("a/sub/Offer.pdf")), "saved again, longer");
    ASSERT_TRUE(RefreshStarts(page));
    EXPECT_EQ(page.Reading().LastRefresh(), (QList<TRefreshFolder>{{Env.Path(QStringLiteral("a/sub")), false}}));
    EXPECT_FALSE(page.Reading().LastRefreshGentle());
    // One listing in all: neither the tree of a nor the folder b was read for a save in a/sub.
    EXPECT_EQ(TakeListed(), QStringList{Env.Path(QStringLiteral("a/sub"))});
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: changes reported by the system: 1 file(s) new, gone or changed.")));
}

TEST_F(DocsReadingTest, ANewSubFolderIsReadWithItsTreeGently)
{
    TwoFolders();
    TDocsPage& page = Read();
    ASSERT_TRUE(WatchesInPlace(page));
    // The folder comes whole, as when it is moved in.
    File(QStringLiteral("outside/New/Deeper/Contract.pdf"));
    ASSERT_TRUE(QDir().rename(Env.Path(QStringLiteral("outside/New")), Env.Path(QStringLiteral("a/New"))));
    ASSERT_TRUE(RefreshStarts(page));
    EXPECT_EQ(page.Reading().LastRefresh(), (QList<TRefreshFolder>{{Env.Path(QStringLiteral("a/New")), true}}));
    EXPECT_TRUE(page.Reading().LastRefreshGentle());
    const QStringList listed = TakeListed();
    EXPECT_TRUE(listed.contains(Env.Path(QStringLiteral("a/New/Deeper")))) << listed.join(u' ').toStdString();
    EXPECT_FALSE(listed.contains(Env.Path(QStringLiteral("b"))));
    EXPECT_TRUE(Names(page.Snapshot()).contains(QStringLiteral("Contract.pdf")));
}

// ---- removable folders ------------------------------------------------------------------------------

TEST_F(DocsReadingTest, AStickTakenOutIsKeptAndReadAgainWhenItIsBack)
{
    const QString mount = Dir(QStringLiteral("media/STICK"));
    const TVolumeEntry system{QStringLiteral("/"), TDriveType::Fixed, {}, QStringLiteral("AAAA0001"), true};
    // The volume keeps its label and serial number wherever it is mounted, so the page can know
    // the stick again at another mount point. Set replaces the whole list, hence the system volume
    // is passed each time.
    auto plugAt = [&](const QString& at) {
        Volumes->Set({system, {at, TDriveType::Removable, QStringLiteral("STICK"), QStringLiteral("1234ABCD"), false}});
    };
    plugAt(mount);
    File(QStringLiteral("media/STICK/Docs/Offer.pdf"));
    // The volume has to be plugged in before this call, because the kind of the root comes from
    // the volume that the path lies on.
    TDocRoot stick = RootFromPath(Env.Path(QStringLiteral("media/STICK/Docs")));
    ASSERT_EQ(stick.Kind, rkRemovable);
    stick.Id = QStringLiteral("Stick");
    UseRoots({stick});
    TDocsPage& page = Read();
    ASSERT_EQ(page.Snapshot()->Roots.size(), 1);
    EXPECT_EQ(page.Snapshot()->Roots[0].Path, Env.Path(QStringLiteral("media/STICK/Docs")));

    // Taken out: the folder is gone and its volume too.
    QDir(Env.Path(QStringLiteral("media"))).rename(QStringLiteral("STICK"), QStringLiteral("away"));
    Volumes->Set({system});
    // Here the ticks of the change timer alone have to find that the stick is gone.
    // CheckOfflineRoots is called directly only in the later steps.
    for (int tick = 0; tick < 20; ++tick)
        page.Reading().ChangeTimerFired();
    ASSERT_TRUE(Idle(page));
    EXPECT_TRUE(page.Snapshot()->Roots[0].Offline);
    EXPECT_EQ(Names(page.Snapshot()), QStringList{QStringLiteral("Offer.pdf")});  // its files are kept
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: ") + Env.Path(QStringLiteral("media/STICK/Docs")) +
                                   QStringLiteral(" was taken out; keeping its saved files.")));
    // The result is the index of the root in the snapshot, and the stick is root 0.
    // OfflineRootText takes the same index.
    EXPECT_EQ(page.Reading().OfflineRootOf(Env.Path(QStringLiteral("media/STICK/Docs/Offer.pdf"))), 0);
    EXPECT_EQ(page.Reading().OfflineRootText(0),
              QStringLiteral("(plug in disk ") + DiskRootText(stick) + QLatin1Char(')'));

    // Back at the same place: its folder is read again with its tree, gently.
    QDir(Env.Path(QStringLiteral("media"))).rename(QStringLiteral("away"), QStringLiteral("STICK"));
    plugAt(mount);
    page.Reading().CheckOfflineRoots();
    ASSERT_TRUE(WaitFor([&] { return page.Reading().Refreshing(); }));
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(page.Reading().LastRefresh(),
              (QList<TRefreshFolder>{{Env.Path(QStringLiteral("media/STICK/Docs")), true}}));
    EXPECT_TRUE(page.Reading().LastRefreshGentle());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: ") + Env.Path(QStringLiteral("media/STICK/Docs")) +
                                   QStringLiteral(" is here again; reading it quietly.")));
    EXPECT_FALSE(page.Snapshot()->Roots[0].Offline);

    // Out again, and back at another mount point: all folders are read quietly.
    QDir(Env.Path(QStringLiteral("media"))).rename(QStringLiteral("STICK"), QStringLiteral("STICK1"));
    Volumes->Set({system});
    page.Reading().CheckOfflineRoots();
    ASSERT_TRUE(Idle(page));
    ASSERT_TRUE(page.Snapshot()->Roots[0].Offline);
    plugAt(Env.Path(QStringLiteral("media/STICK1")));
    page.Reading().CheckOfflineRoots();
    ASSERT_TRUE(WaitFor([&] { return page.Reading().Indexing(); }));
    EXPECT_TRUE(page.Reading().IndexQuiet());
    ASSERT_TRUE(Idle(page));
    EXPECT_EQ(page.Snapshot()->Roots[0].Path, Env.Path(QStringLiteral("media/STICK1/Docs")));
    EXPECT_FALSE(page.Snapshot()->Roots[0].Offline);
    EXPECT_EQ(Names(page.Snapshot()), QStringList{QStringLiteral("Offer.pdf")});

    // The list let go of while the place is being marked: the checks go on with the next one.
    const IDocSnapshot kept = page.Snapshot();
    QDir(Env.Path(QStringLiteral("media"))).rename(QStringLiteral("STICK1"), QStringLiteral("away"));
    Volumes->Set({system});
    page.Reading().CheckOfflineRoots();
    // Follows the check without a wait, so the marking of the place is still under way when its
    // list disappears. Idle must still be reached, and a later check must work again once the kept
    // list is back.
    page.SetOwnSnapshot(nullptr);
    ASSERT_TRUE(Idle(page));
    page.SetOwnSnapshot(kept);
    page.Reading().CheckOfflineRoots();
    ASSERT_TRUE(Idle(page));
    EXPECT_TRUE(page.Snapshot()->Roots[0].Offline);
}

TEST_F(DocsReadingTest, ADiscPutBackUsesItsSavedList)
{
    const TVolumeEntry system{QStringLiteral("/"), TDriveType::Fixed, {}, QStringLiteral("AAAA0001"), true};
    // Dir makes the mount folder and gives its full path, so the disc's folder exists before the
    // volume is announced.
    const TVolumeEntry disc{Dir(QStringLiteral("media/DISC")), TDriveType::Optical, QStringLiteral("MANUALS"),
                            QStringLiteral("0000BEEF"), false};
    Volumes->Set({system, disc});
    File(QStringLiteral("media/DISC/Manual.pdf"));
    TDocRoot root = RootFromPath(disc.Root);
    ASSERT_TRUE(root.Optical);
    root.Id = QStringLiteral("Disc");
    UseRoots({root});
    TDocsPage& page = Read();
    ASSERT_EQ(Names(page.Snapshot()), QStringList{QStringLiteral("Manual.pdf")});

    QDir(Env.Path(QStringLiteral("media"))).rename(QStringLiteral("DISC"), QStringLiteral("out"));
    Volumes->Set({system});
    page.Reading().CheckOfflineRoots();
    ASSERT_TRUE(Idle(page));
    ASSERT_TRUE(page.Snapshot()->Roots[0].Offline);
    EXPECT_EQ(page.Reading().OfflineRootText(0),
              QStringLiteral("(put in disc ") + DiskRootText(root) + QLatin1Char(')'));

    QDir(Env.Path(QStringLiteral("media"))).rename(QStringLiteral("out"), QStringLiteral("DISC"));
    Volumes->Set({system, disc});
    // The notes of the first reading are dropped, so an empty result below speaks for the return
    // of the disc alone.
    TakeListed();
    page.Reading().CheckOfflineRoots();
    // The mark is lifted without a reading: the saved list is taken as it stands, whereas the
    // stick in the test before had its tree read again.
    ASSERT_TRUE(WaitFor([&] { return !page.Snapshot()->Roots[0].Offline; }));
    ASSERT_TRUE(Idle(page));
    EXPECT_FALSE(page.Reading().Indexing());
    EXPECT_TRUE(TakeListed().isEmpty());  // nothing read
    EXPECT_EQ(Names(page.Snapshot()), QStringList{QStringLiteral("Manual.pdf")});
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: the disc ") + root.Name +
                                   QStringLiteral(" is in again; its saved list is used.")))
        << LogText().toStdString();
}

}  // namespace
