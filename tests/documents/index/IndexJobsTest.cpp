/*
 * Runs the index jobs on folders made for each test and checks what they deliver, log and save.
 * Index and Refresh start a job, let Settle wait for its thread and run the queued delivery, and
 * then return the result, so the tests read as sequential code. Later readings and refreshes take
 * an earlier snapshot as their base and carry over the files of places they do not read again. The
 * fixture replaces the mount points, because these decide whether a missing folder counts as
 * deleted. The last two tests check path and mount-table functions on strings alone.
 */
#include "documents/index/IndexJobs.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/index/DriveCheck.h"
#include "documents/index/IndexFile.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <optional>

using namespace pelidor;

namespace {

TDocRoot Place(const QString& id, const QString& folder, bool optical = false)
{
    TDocRoot r;
    r.Id = id;
    r.Name = id;
    r.FullPath = folder;
    r.Optical = optical;
    return r;
}

// The names of a snapshot's entries that belong to a place, sorted.
QStringList NamesOf(const TDocSnapshot& s, qint32 root)
{
    QStringList out;
    // An entry knows only its folder; DirRoot leads from that folder to the index of the place in
    // Roots.
    for (qint32 i = 0; i < s.Count; ++i)
        if (s.DirRoot[size_t(s.Entries[size_t(i)].Dir)] == root)
            out.append(s.Name(i));
    out.sort();
    return out;
}

class IndexJobsTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        Log = Env.Path(QStringLiteral("pelidor.log"));
        SetLogPath(Log);
        QDir().mkpath(LocalDataFolder());
        // With only / mounted, no result depends on the drives of the machine. A test that needs
        // another drive sets its own table.
        pelidor::testing::SetMountPoints([] { return TMountPoints{{QStringLiteral("/")}, {}, {}}; });
    }
    void TearDown() override
    {
        // The wait comes first, because a job still running could use the probe or the mount
        // points while they are being reset.
        test::WaitUntil([] { return BackgroundWorkCount() == 0; });
        pelidor::testing::SetListingProbe(nullptr);
        pelidor::testing::SetMountPoints(nullptr);
        pelidor::testing::ResetReadMountPoints();
        pelidor::testing::ResetLastRootReport();
        pelidor::testing::ResetProcessState();
        SetLogPath(QString());
    }

    QString Dir(const QString& relative) { return Env.Path(relative); }
    void File(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::WriteFileBytes(path, bytes);
    }
    QString LogText() const { return QString::fromUtf8(test::ReadFileBytes(Log)); }

    // Waits until the job's thread has ended and its queued delivery (if any) has run.
    static void Settle()
    {
        ASSERT_TRUE(test::WaitUntil([] { return BackgroundWorkCount() == 0; }));
        QCoreApplication::processEvents();
    }

    // A reading; nullopt when nothing was delivered.
    std::optional<IDocSnapshot> Index(const QList<TDocRoot>& roots, IDocSnapshot base = nullptr,
                                      const QStringList& force = {}, const QStringList& only = {},
                                      IAlivePtr token = NewAlive(), bool gentle = false)
    {
        // The callback writes here by reference, so Settle has to run before the return. An empty
        // optional means no delivery; one that holds a null snapshot means a delivery without a
        // result.
        std::optional<IDocSnapshot> got;
        StartIndex(token, roots, {}, nullptr, [&got](IDocSnapshot s) { got = s; }, gentle, base, force, only);
        Settle();
        return got;
    }

    struct TRefreshResult {
        bool Delivered = false;
        IDocSnapshot Snap;
        // -1 tells a delivery that did not come from one that reports no changes.
        qint32 Changes = -1;
    };
    TRefreshResult Refresh(IDocSnapshot base, const QList<TRefreshFolder>& folders, const QList<TDocRoot>& roots)
    {
        TRefreshResult r;
        StartRefreshFolders(NewAlive(), base, folders, roots, {},
                            [&r](IDocSnapshot s, qint32 changes) {
                                r.Delivered = true;
                                r.Snap = s;
                                r.Changes = changes;
                            },
                            false);
        Settle();
        return r;
    }

    QString Log;
};

// Three places cover one tree, and both files count for Outer, at index 1. Inner gets none
// although it is listed first, and Same gets none because an equal folder stands before it.
// Otherwise b.pdf would appear three times.
TEST_F(IndexJobsTest, NestedPlacesAndEqualFoldersAreReadOnceUnderTheOuterPlace)
{
    File(QStringLiteral("outer/a.pdf"));
    File(QStringLiteral("outer/inner/b.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Inner"), Dir(QStringLiteral("outer/inner"))),
                                   Place(QStringLiteral("Outer"), Dir(QStringLiteral("outer"))),
                                   Place(QStringLiteral("Same"), Dir(QStringLiteral("outer")))};
    const auto got = Index(roots);
    ASSERT_TRUE(got && *got);
    const TDocSnapshot& s = **got;
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(s.Roots[0].Files, 0);
    EXPECT_EQ(s.Roots[1].Files, 2);
    EXPECT_EQ(s.Roots[2].Files, 0);
    EXPECT_EQ(NamesOf(s, 1), QStringList({QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}));
    // Every folder is remembered for this computer; the reading is logged and saved.
    EXPECT_EQ(FolderPathOf(QStringLiteral("Inner")), Dir(QStringLiteral("outer/inner")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: indexed 2 files in 2 folders in ")));
    EXPECT_TRUE(QFile::exists(IndexFilePath()));
}

TEST_F(IndexJobsTest, OnlyAndForceDecideWhichPlacesKeepTheirSavedFiles)
{
    File(QStringLiteral("work/a.pdf"));
    File(QStringLiteral("disc/c.pdf"));
    QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work"))),
                             Place(QStringLiteral("Disc"), Dir(QStringLiteral("disc")), true)};
    const IDocSnapshot base = *Index(roots);
    ASSERT_TRUE(base);
    File(QStringLiteral("work/new.pdf"));
    File(QStringLiteral("disc/new.pdf"));

    // AOnly: the other place keeps its saved files, online; the optical one too.
    const IDocSnapshot only = *Index(roots, base, {}, {QStringLiteral("WORK")});
    ASSERT_TRUE(only);
    EXPECT_EQ(NamesOf(*only, 0), QStringList({QStringLiteral("a.pdf"), QStringLiteral("new.pdf")}));
    EXPECT_EQ(NamesOf(*only, 1), QStringList({QStringLiteral("c.pdf")}));
    EXPECT_FALSE(only->Roots[1].Offline);
    EXPECT_EQ(only->Roots[1].Files, 1);

    // A disc read before is kept and the log says so, unless it is forced.
    const IDocSnapshot kept = *Index(roots, base);
    EXPECT_EQ(NamesOf(*kept, 1), QStringList({QStringLiteral("c.pdf")}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: ") + Dir(QStringLiteral("disc"))
                                   + QStringLiteral(" is a CD/DVD read before; keeping its saved files.")));
    const IDocSnapshot forced = *Index(roots, base, {QStringLiteral("disc")});
    EXPECT_EQ(NamesOf(*forced, 1), QStringList({QStringLiteral("c.pdf"), QStringLiteral("new.pdf")}));
}

// The place is still listed but its folder is gone. Its files then come from the base and the
// place is marked offline, so a drive that is away does not empty the list.
TEST_F(IndexJobsTest, APlaceNotFoundKeepsTheSavedFilesOffline)
{
    File(QStringLiteral("stick/a.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Stick"), Dir(QStringLiteral("stick")))};
    const IDocSnapshot base = *Index(roots);
    QDir(Dir(QStringLiteral("stick"))).removeRecursively();
    const IDocSnapshot next = *Index(roots, base);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Roots[0].Offline);
    EXPECT_EQ(next->Roots[0].Path, Dir(QStringLiteral("stick")));
    EXPECT_EQ(NamesOf(*next, 0), QStringList({QStringLiteral("a.pdf")}));
}

TEST_F(IndexJobsTest, AKilledTokenGetsNoDeliveryAndNoSave)
{
    File(QStringLiteral("work/a.pdf"));
    IAlivePtr token = NewAlive();
    token->Kill();
    EXPECT_FALSE(Index({Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))}, nullptr, {}, {}, token));
    EXPECT_FALSE(QFile::exists(IndexFilePath()));
}

// The ten files lie in work itself and the shutdown comes when work/sub is listed, so exactly ten
// are known by then. The unfinished reading is saved and logged but not delivered.
TEST_F(IndexJobsTest, QuittingDuringAReadingSavesWhatIsKnownWhenThereIsAnything)
{
    auto clock = std::make_shared<test::ManualClock>();
    test::ClockScope clockScope(clock);
    for (int i = 0; i < 10; ++i)
        File(QStringLiteral("work/f%1.pdf").arg(i));
    QDir().mkpath(Dir(QStringLiteral("work/sub/later")));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))};
    const QString quitAt = Dir(QStringLiteral("work/sub"));
    pelidor::testing::SetListingProbe([quitAt](const QString& folder) {
        if (folder == quitAt)
            SetShuttingDown();
        return 0;
    });
    EXPECT_FALSE(Index(roots, nullptr, {}, {}, NewAlive(), true));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: quitting during a reading; saved what is known: 10 files in ")));
    // LoadIndex returns null during shutdown, so the flag has to go before the saved file can be
    // checked.
    pelidor::testing::ResetProcessState();
    bool damaged = false;
    const auto saved = LoadIndex(IndexSignature(roots, {}), damaged);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Count, 10);

    // Nothing read yet: nothing saved, no line.
    QFile::remove(IndexFilePath());
    QFile::remove(Log);
    // This time the flag is set before the job starts. The file and log of the first half are
    // removed so that they cannot pass for new ones.
    SetShuttingDown();
    EXPECT_FALSE(Index(roots, nullptr, {}, {}, NewAlive(), true));
    EXPECT_FALSE(QFile::exists(IndexFilePath()));
    EXPECT_FALSE(LogText().contains(QStringLiteral("quitting")));
}

TEST_F(IndexJobsTest, TheSavedListIsLoadedAtStartAndADamagedOneIsSaid)
{
    File(QStringLiteral("work/a.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))};
    ASSERT_TRUE(Index(roots));
    std::optional<IDocSnapshot> got;
    StartLoadIndexCache(NewAlive(), roots, {}, [&got](IDocSnapshot s) { got = s; });
    Settle();
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((*got)->Count, 1);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Documents: saved file list loaded: 1 files in 1 folders in ")));

    QByteArray bytes = test::ReadFileBytes(IndexFilePath());
    // This cuts into the trailer's text, which a load reports as damage and not as an exception.
    bytes.chop(5);
    test::WriteFileBytes(IndexFilePath(), bytes);
    got.reset();
    StartLoadIndexCache(NewAlive(), roots, {}, [&got](IDocSnapshot s) { got = s; });
    Settle();
    ASSERT_TRUE(got);  // always delivered
    EXPECT_FALSE(*got);
    EXPECT_TRUE(LogText().contains(QStringLiteral("the next reading makes a new one.")));
}

// work lies on /, which is mounted, so the missing folder counts as deleted. x.pdf and
// deeper/y.pdf make two changes. The trailing slash in the request must not keep it from matching
// the saved folder.
TEST_F(IndexJobsTest, RefreshingADeletedLocalFolderCountsItsFilesAsChanges)
{
    File(QStringLiteral("work/a.pdf"));
    File(QStringLiteral("work/sub/x.pdf"));
    File(QStringLiteral("work/sub/deeper/y.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))};
    const IDocSnapshot base = *Index(roots);
    QDir(Dir(QStringLiteral("work/sub"))).removeRecursively();
    const TRefreshResult r = Refresh(base, {{Dir(QStringLiteral("work/sub/")), true}}, roots);
    EXPECT_TRUE(r.Delivered);
    EXPECT_EQ(r.Changes, 2);
    ASSERT_TRUE(r.Snap);
    EXPECT_EQ(NamesOf(*r.Snap, 0), QStringList({QStringLiteral("a.pdf")}));
    EXPECT_EQ(r.Snap->Roots[0].Files, 1);
}

// stick is in the table's second list but not among the mounted points in the first. Its files may
// still exist on the absent drive, so the refresh drops nothing and gives no snapshot.
TEST_F(IndexJobsTest, RefreshingAFolderOnAMountThatIsGoneChangesNothing)
{
    const QString stick = Dir(QStringLiteral("stick"));
    pelidor::testing::SetMountPoints([stick] { return TMountPoints{{QStringLiteral("/")}, {stick}, {}}; });
    File(QStringLiteral("stick/docs/sub/x.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Stick"), Dir(QStringLiteral("stick/docs")))};
    const IDocSnapshot base = *Index(roots);
    QDir(stick).removeRecursively();
    const TRefreshResult r = Refresh(base, {{Dir(QStringLiteral("stick/docs/sub")), true}}, roots);
    EXPECT_TRUE(r.Delivered);
    EXPECT_EQ(r.Changes, 0);
    EXPECT_FALSE(r.Snap);
}

// The callback still comes, with 0 changes and a null snapshot, so the caller can tell that its
// base remains valid.
TEST_F(IndexJobsTest, RefreshingAnUnchangedFolderGivesNoSnapshot)
{
    File(QStringLiteral("work/a.pdf"));
    File(QStringLiteral("work/sub/x.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))};
    const IDocSnapshot base = *Index(roots);
    const TRefreshResult r = Refresh(base, {{Dir(QStringLiteral("work")), true}, {Dir(QStringLiteral("work/sub")), false}}, roots);
    EXPECT_TRUE(r.Delivered);
    EXPECT_EQ(r.Changes, 0);
    EXPECT_FALSE(r.Snap);
}

// The files on disk equal those in the base. Coming back online must count as a change by itself,
// since an unchanged refresh gives no snapshot and the place would stay offline.
TEST_F(IndexJobsTest, RefreshingAnOfflinePlacesOwnFolderBringsItBackOnline)
{
    File(QStringLiteral("work/a.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))};
    auto copy = std::make_unique<TDocSnapshot>(**Index(roots));
    copy->Roots[0].Offline = true;
    const IDocSnapshot base = MakeSnapshotRef(std::move(copy));
    const TRefreshResult r = Refresh(base, {{Dir(QStringLiteral("work")), true}}, roots);
    EXPECT_GE(r.Changes, 1);
    ASSERT_TRUE(r.Snap);
    EXPECT_FALSE(r.Snap->Roots[0].Offline);
    EXPECT_EQ(NamesOf(*r.Snap, 0), QStringList({QStringLiteral("a.pdf")}));
}

// The changes are a.pdf, which grows from 1 byte to 6, the missing b.pdf and the new c.pdf.
// work/sub is not read in a shallow refresh, so x.pdf is kept from the base and unseen.pdf stays
// unknown.
TEST_F(IndexJobsTest, ARefreshMergesChangedNewAndShallowFolders)
{
    File(QStringLiteral("work/a.pdf"), "1");
    File(QStringLiteral("work/b.pdf"));
    File(QStringLiteral("work/sub/x.pdf"));
    const QList<TDocRoot> roots = {Place(QStringLiteral("Work"), Dir(QStringLiteral("work")))};
    const IDocSnapshot base = *Index(roots);
    File(QStringLiteral("work/a.pdf"), "longer");   // changed
    QFile::remove(Dir(QStringLiteral("work/b.pdf")));  // gone
    File(QStringLiteral("work/c.pdf"));              // new
    File(QStringLiteral("work/sub/unseen.pdf"));     // below a shallow refresh
    const TRefreshResult r = Refresh(base, {{Dir(QStringLiteral("work")), false}}, roots);
    EXPECT_EQ(r.Changes, 3);
    ASSERT_TRUE(r.Snap);
    EXPECT_EQ(NamesOf(*r.Snap, 0), QStringList({QStringLiteral("a.pdf"), QStringLiteral("c.pdf"), QStringLiteral("x.pdf")}));
    EXPECT_EQ(r.Snap->Roots[0].Files, 3);
}

// Cleaning strips trailing slashes and drops empty paths and folders that a deep one covers. A
// shallow /a and a deep /a/ become one deep /a. Whole path parts are compared, so /ab stays beside
// /a, and / is not stripped to nothing.
TEST(IndexJobsRules, RefreshListsAreCleaned)
{
    struct Case {
        QList<TRefreshFolder> In;
        QList<TRefreshFolder> Out;
    };
    const QList<Case> cases = {
        {{{"/a/", false}, {"", true}}, {{"/a", false}}},
        {{{"/a/b", false}, {"/a", true}, {"/a/bc", true}}, {{"/a", true}}},
        {{{"/a", false}, {"/a/", true}, {"/ab", false}}, {{"/a", true}, {"/ab", false}}},
        {{{"/", true}, {"/x", false}}, {{"/", true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanRefreshList(c.In), c.Out);
    const QList<TRefreshFolder> done = {{"/a", true}, {"/b", false}};
    // /a is deep and takes in /a/x/y. /b is shallow and takes in only itself, so /b/x is outside.
    EXPECT_TRUE(InRefreshSet(QStringLiteral("/a/x/y"), done));
    EXPECT_TRUE(InRefreshSet(QStringLiteral("/b"), done));
    EXPECT_FALSE(InRefreshSet(QStringLiteral("/b/x"), done));
    EXPECT_FALSE(InRefreshSet(QStringLiteral("/ab"), done));
}

// In mountinfo the mount point is the fifth field, with a space written as octal 040 after a
// backslash; the line without such a field is skipped. In fstab it is the second field, and the
// swap line has none to give.
TEST(DriveCheck, MountTablesAndTheDeepestMountPoint)
{
    const QByteArray info = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "40 22 8:17 / /media/ann/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
                            "broken\n";
    EXPECT_EQ(ParseMountInfo(info), QStringList({QStringLiteral("/"), QStringLiteral("/media/ann/MY STICK")}));
    const QByteArray fstab = "# comment\nUUID=1 / ext4 defaults 0 1\n//srv/share /mnt/share cifs x 0 0\nUUID=2 none swap sw 0 0\n";
    EXPECT_EQ(ParseFstab(fstab), QStringList({QStringLiteral("/"), QStringLiteral("/mnt/share")}));
    const TMountPoints table{{QStringLiteral("/"), QStringLiteral("/media/ann/MY STICK")}, {QStringLiteral("/mnt/share")}, {}};
    // Both lists are searched and the deepest match wins, so /mnt/share beats /. /mnt/shared only
    // begins with the same letters and falls to /, while a relative path belongs to no drive.
    EXPECT_EQ(DriveOfPath(QStringLiteral("/mnt/share/a/b.pdf"), table), QStringLiteral("/mnt/share"));
    EXPECT_EQ(DriveOfPath(QStringLiteral("/mnt/shared"), table), QStringLiteral("/"));
    EXPECT_EQ(DriveOfPath(QStringLiteral("relative"), table), QString());
}

}  // namespace
