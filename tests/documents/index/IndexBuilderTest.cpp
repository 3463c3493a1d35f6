/*
 * Builds small folder trees on disk, runs TIndexBuilder over them and compares the snapshot, the
 * counts of the root and the notes with what the tree holds. A test first lays out files, folders
 * and links below Place, then reads them through Build or with a builder it sets up itself, and
 * last questions that builder. Listing probes step into the reading at each folder: they fail a
 * listing, move a manual clock, kill the token or delete the tree. Probe, entry limit and log path
 * are set outside the builder, so they must be in force before the step they are meant for and are
 * reset after each test.
 */
#include "documents/index/IndexBuilder.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/open/DesktopShell.h"
#include "documents/open/DocOpen.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace pelidor;

namespace {

// Holds the place that is read and the builder that read it. The builder stays after Build, so a
// test can ask it for notes, counts and partial snapshots.
class IndexBuilderTest : public test::EnvTest {
protected:
    void SetUp() override { Place = Env.Path(QStringLiteral("place")); }
    void TearDown() override
    {
        // These settings do not belong to a builder and would reach into the next test: an entry
        // limit of 7 left in place, for instance, would cut the next tree at seven files.
        pelidor::testing::SetListingProbe(nullptr);
        pelidor::testing::SetEntryLimit(0);
        pelidor::testing::ResetLastRootReport();
        pelidor::testing::ResetProcessState();
        SetLogPath(QString());
    }

    void File(const QString& relative, const QByteArray& bytes = "x")
    {
        // The parent folders are made on the way, so a test names a deep file without making its
        // folders first. The default content is one byte, which is the size 1 in the expected
        // sets.
        const QString path = Place + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::WriteFileBytes(path, bytes);
    }
    void Folder(const QString& relative) { QDir().mkpath(Place + u'/' + relative); }
    // The target is stored as given and may not exist, which is how the dangling link is made. The
    // folder that gets the link must be there already, as symlink makes no parents.
    void Link(const QString& target, const QString& relative)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(Place + u'/' + relative).constData()), 0);
    }

    // Reads the place with a new builder into Snap.
    void Build(const QStringList& exts, int threads = 1, IAlivePtr token = NewAlive(), const TDocSnapshot* base = nullptr)
    {
        // The old builder goes away here, and with it whatever a test still refers to through
        // Snap(). Tests that compare two readings therefore call TakeSnapshot before they build
        // again.
        Builder = std::make_unique<TIndexBuilder>(token, exts, nullptr);
        Builder->FThreads = threads;
        // A plain pointer: the caller keeps the base alive for as long as the builder may use it,
        // also after Build has returned.
        Builder->FBase = base;
        TFoundRoot root;
        root.Id = QStringLiteral("Root-1");
        root.Name = QStringLiteral("Work");
        root.Path = Place;
        Builder->Snap().Roots = {root};
        Builder->FRootsToDo = 1;
        Builder->IndexRoot(0, Place);
    }

    // Every entry as (folder, name, size), sorted.
    static std::set<std::tuple<QString, QString, qint64>> EntrySet(const TDocSnapshot& s)
    {
        // A set makes the comparison independent of the order in which folders were read. It would
        // also hide an entry listed twice, so the tests compare the number of files as well.
        std::set<std::tuple<QString, QString, qint64>> out;
        for (qint32 i = 0; i < s.Count; ++i)
            out.emplace(s.Dir(s.Entries[size_t(i)].Dir), s.Name(i), s.Entries[size_t(i)].Size);
        return out;
    }

    // Folders f0 .. f<folders - 1> with a file each, and a clock that moves by the given
    // time whenever a folder is listed.
    std::shared_ptr<test::ManualClock> FlatTreeOnAClock(int folders, qint64 msPerListing)
    {
        // The tree is made before the probe is set. With the place itself there is one listing
        // more than the given number of folders, and each of them moves the clock.
        for (int i = 0; i < folders; ++i)
            File(QStringLiteral("f%1/a.pdf").arg(i));
        auto clock = std::make_shared<test::ManualClock>();
        // The probe holds its own share of the clock. Its result is an errno value, and 0 lets the
        // listing go on; the caller still has to put the returned clock in force with a
        // ClockScope.
        pelidor::testing::SetListingProbe([clock, msPerListing](const QString&) {
            clock->Advance(msPerListing);
            return 0;
        });
        return clock;
    }

    QString Place;
    std::unique_ptr<TIndexBuilder> Builder;
};

// Runs each of its tests once per number of listing threads; GetParam() is handed to Build as
// FThreads.
class IndexBuilderThreads : public IndexBuilderTest, public ::testing::WithParamInterface<int> {};

TEST_P(IndexBuilderThreads, SkipsWhatDoesNotBelongAndCountsIt)
{
    File(QStringLiteral("a.pdf"), "12345");
    File(QStringLiteral("b.DOCX"));
    File(QStringLiteral("notes.txt"));
    File(QStringLiteral("Makefile"));
    File(QStringLiteral("more.txt"));
    File(QStringLiteral(".hidden.pdf"));
    File(QStringLiteral("~$x.xlsx"));
    File(QStringLiteral(".pelidor-folder.json"));
    File(QStringLiteral("Thumbs.db"));
    File(QStringLiteral(".git/x.pdf"));
    File(QStringLiteral("$RECYCLE.BIN/y.pdf"));
    File(QStringLiteral("Node_Modules/z.pdf"));
    File(QStringLiteral("sub/c.pdf"), "abc");
    File(QStringLiteral("sub/Übersicht Größe.pdf"));
    // A link to a folder is skipped, or the files of sub would come up a second time below
    // linkdir. A link to a file is taken like a file.
    Link(Place + QStringLiteral("/sub"), QStringLiteral("linkdir"));
    Link(Place + QStringLiteral("/sub/c.pdf"), QStringLiteral("linkfile.pdf"));
    Link(Place + QStringLiteral("/missing.pdf"), QStringLiteral("dangling.pdf"));

    Build({QStringLiteral(".pdf"), QStringLiteral(".docx"), QStringLiteral(".xlsx")}, GetParam());
    const std::unique_ptr<TDocSnapshot> s = Builder->TakeSnapshot();

    // The size 3 of linkfile.pdf is that of its target, "abc", not the length of the path stored
    // in the link. b.DOCX is wanted though the extension was given in small letters.
    const std::set<std::tuple<QString, QString, qint64>> expected{
        {Place, QStringLiteral("a.pdf"), 5},
        {Place, QStringLiteral("b.DOCX"), 1},
        {Place, QStringLiteral("linkfile.pdf"), 3},
        {Place + QStringLiteral("/sub"), QStringLiteral("c.pdf"), 3},
        {Place + QStringLiteral("/sub"), QStringLiteral("Übersicht Größe.pdf"), 1},
    };
    EXPECT_EQ(EntrySet(*s), expected);
    EXPECT_EQ(s->DirList(), (QStringList{Place, Place + QStringLiteral("/sub")}));
    const TFoundRoot& r = s->Roots[0];
    EXPECT_EQ(r.Files, 5);
    EXPECT_EQ(r.Folders, 2);
    // The 5 wanted files and the 3 of other types make 8. The 4 hidden names are counted apart,
    // and the dangling link is in none of the counts.
    EXPECT_EQ(r.AllFiles, 8);
    EXPECT_EQ(r.OtherTypes, 3);
    EXPECT_EQ(r.HiddenFiles, 4);
    // The three folders skipped by name and the link to sub; their contents add nothing to the
    // file counts.
    EXPECT_EQ(r.SkippedFolders, 4);
    EXPECT_EQ(r.FailedFolders, 0);
    EXPECT_EQ(r.TopOther, QStringLiteral(".txt 2, (no type) 1"));
    EXPECT_TRUE(r.Counted);
    EXPECT_FALSE(r.Offline);
    EXPECT_GT(CatalogedAt(QStringLiteral("Root-1")), 0);

    EXPECT_TRUE(Builder->Notes().isEmpty());
    // Several threads may meet the skipped folders in another order, so both the folders within a
    // reason and the reasons are sorted before they are compared.
    QStringList notes;
    for (const TSkipNote& skip : Builder->SkipNotes()) {
        QStringList first = skip.First;
        first.sort();
        notes << QStringLiteral("%1 %2: %3").arg(skip.Reason).arg(skip.Count).arg(first.join(u' '));
    }
    notes.sort();
    EXPECT_EQ(notes, (QStringList{
                         QStringLiteral("Skipped (a link to another folder) 1: ") + Place + QStringLiteral("/linkdir"),
                         QStringLiteral("Skipped (hidden, system or a name starting with . or $) 3: ") + Place +
                             QStringLiteral("/$RECYCLE.BIN ") + Place + QStringLiteral("/.git ") + Place +
                             QStringLiteral("/Node_Modules"),
                     }));
}

TEST_P(IndexBuilderThreads, ReadsFortyLevelsAndNotesTheFolderBelow)
{
    // Each of the 42 nested folders gets a file. The place and d1 to d40 are read, which makes 41
    // folders and 40 files; d41 is skipped and noted, and d42 below it leaves no trace in the
    // counts.
    QString relative;
    for (int level = 1; level <= 42; ++level) {
        relative += QStringLiteral("d%1/").arg(level);
        File(relative + QStringLiteral("f.pdf"));
    }
    Build({}, GetParam());
    const TFoundRoot& r = Builder->Snap().Roots[0];
    EXPECT_EQ(r.Folders, 41);
    EXPECT_EQ(r.Files, 40);
    EXPECT_EQ(r.SkippedFolders, 1);
    QString deepest = Place;
    for (int level = 1; level <= 41; ++level)
        deepest += QStringLiteral("/d%1").arg(level);
    ASSERT_EQ(Builder->SkipNotes().size(), 1);
    EXPECT_EQ(Builder->SkipNotes()[0].Reason, QStringLiteral("Skipped (more than 40 folders deep)"));
    EXPECT_EQ(Builder->SkipNotes()[0].First, QStringList{deepest});
}

TEST_P(IndexBuilderThreads, StopsTakingFilesAtTheEntryLimit)
{
    // Names that folding changes and names it keeps, so that both pools are cut.
    for (int i = 0; i < 15; ++i)
        File(QStringLiteral("f%1/%2%3.pdf").arg(i % 3).arg(i % 2 ? QStringLiteral("Größe ") : QStringLiteral("n")).arg(i));
    // 10 ends with the second folder, 7 inside it.
    for (const qint32 limit : {10, 7}) {
        SCOPED_TRACE(limit);
        // Each folder holds 5 files, so the limits fall at the same points whichever folder is
        // read first: 10 is two full folders, 7 is one folder and 2 files of the next.
        pelidor::testing::SetEntryLimit(limit);
        Build({}, GetParam());
        const TDocSnapshot& s = Builder->Snap();
        EXPECT_EQ(s.Count, limit);
        EXPECT_TRUE(s.Truncated);
        EXPECT_EQ(s.Roots[0].Files, limit);
        // A cut that left names, folded names and folder numbers out of step would still give the
        // right count. So each entry must lead to a real file, and its folded name must match its
        // own name.
        for (qint32 i = 0; i < s.Count; ++i) {
            EXPECT_TRUE(QFileInfo(s.Path(i)).isFile()) << s.Path(i).toStdString();
            EXPECT_EQ(s.LowName(i), FoldText(s.Name(i)));
        }
    }
}

TEST_P(IndexBuilderThreads, ExtensionsOfAnyLengthAreWantedOrCountedAsOthers)
{
    // .dow is the beginning of .download, and .download that of .downloads, so a comparison that
    // stops early or cuts long extensions would take or drop the wrong files. Case makes no
    // difference.
    for (const char* name : {"a.download", "b.DOWNLOAD", "c.downloads", "d.Downloads", "e.dow", "f.txt", "g"})
        File(QString::fromLatin1(name));
    Build({QStringLiteral(".download"), QStringLiteral(".dow")}, GetParam());
    const std::unique_ptr<TDocSnapshot> s = Builder->TakeSnapshot();
    QStringList names;
    for (qint32 i = 0; i < s->Count; ++i)
        names.append(s->Name(i));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.download"), QStringLiteral("b.DOWNLOAD"), QStringLiteral("e.dow")}));
    EXPECT_EQ(s->Roots[0].OtherTypes, 4);
    // c.downloads and d.Downloads count as one type. The two types with one file each follow in
    // text order, "(" before ".".
    EXPECT_EQ(s->Roots[0].TopOther, QStringLiteral(".downloads 2, (no type) 1, .txt 1"));
}

TEST_F(IndexBuilderTest, ListingThreadsFollowTheCoresTheProcessMayRunOn)
{
    // The mask belongs to the calling thread. The cores to try come from the mask it already has,
    // since the system refuses a mask without a single permitted core.
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> allowed;
    for (int c = 0; c < CPU_SETSIZE && int(allowed.size()) < 2; ++c)
        if (CPU_ISSET(c, &saved))
            allowed.push_back(c);
    for (size_t n = 1; n <= allowed.size(); ++n) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < n; ++i)
            CPU_SET(allowed[i], &some);
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(AllowedCores(), int(n));
        EXPECT_EQ(DefaultListingThreads(), int(n));
    }
    // The old mask is put back first, so that the last check and the tests after it see all the
    // cores again. The number of threads ends at 8: 4 cores give 4 threads, 16 cores give 8.
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(DefaultListingThreads(), std::min(CPU_COUNT(&saved), 8));
}

// Every thread of the program gets its own copy of the program's thread storage when it
// starts, listing or not: the listing's buffers must not live there.
TEST(IndexBuilderStorage, ThePerThreadStorageOfTheProgramStaysSmall)
{
    size_t perThread = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // A result of 0 moves on to the next loaded object, and the 1 below ends the walk at
            // the program itself.
            if (info->dlpi_name && info->dlpi_name[0])
                return 0;  // a shared library; the program itself has no name here
            // The size in memory counts variables that start as zero too, which take no room in
            // the file; a large zeroed buffer would show up just there. A program without such a
            // segment leaves the size at 0.
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_TLS)
                    *static_cast<size_t*>(out) = size_t(info->dlpi_phdr[i].p_memsz);
            return 1;
        },
        &perThread);
    EXPECT_LT(perThread, size_t(16) << 10);
}

TEST_P(IndexBuilderThreads, NamesThatAreNotUtf8AreFoundAndOpen)
{
    // Made by bytes: "caf\xE9" (Latin-1), a folder below it, and such a file beside it.
    Folder(QString());
    // mkdir makes a single level, so the place has to exist first. The names are put together as
    // bytes because a lone E9 or FC is not valid UTF-8 and an ordinary text conversion would lose
    // it.
    const QByteArray place = QFile::encodeName(Place);
    ASSERT_EQ(::mkdir((place + "/caf\xE9").constData(), 0700), 0);
    ASSERT_EQ(::mkdir((place + "/caf\xE9/Unter \xFC").constData(), 0700), 0);
    for (const QByteArray& file : {QByteArray("/caf\xE9/inside.pdf"), QByteArray("/caf\xE9/Unter \xFC/deeper.pdf"),
                                   QByteArray("/r\xE9sum\xE9.pdf")}) {
        const int fd = ::open((place + file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        ::close(fd);
    }

    Build({QStringLiteral(".pdf")}, GetParam());
    const std::unique_ptr<TDocSnapshot> s = Builder->TakeSnapshot();
    ASSERT_EQ(s->Count, 3);
    std::set<QByteArray> paths;
    for (qint32 i = 0; i < s->Count; ++i) {
        // The path has to survive the way from bytes to QString and back unchanged: with one byte
        // replaced, stat would find no file.
        const QByteArray path = EncodeFileName(s->Path(i));
        paths.insert(path);
        struct stat st {};
        EXPECT_EQ(::stat(path.constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(s->Entries[size_t(i)].Size, 3);
    }
    EXPECT_EQ(paths, (std::set<QByteArray>{place + "/caf\xE9/inside.pdf", place + "/caf\xE9/Unter \xFC/deeper.pdf",
                                           place + "/r\xE9sum\xE9.pdf"}));
    EXPECT_EQ(s->Roots[0].Folders, 3);
    EXPECT_EQ(s->Roots[0].FailedFolders, 0);
    EXPECT_TRUE(Builder->Notes().isEmpty()) << Builder->Notes().join(u'\n').toStdString();

    // The opening road takes the paths: the file is there, and a program started with it
    // gets its bytes.
    const QString path = s->Path(0);
    // The shell takes the first word after the -c text as $0, so the path arrives as an argument
    // and is not parsed as shell text. An empty result means that the run went well.
    EXPECT_EQ(DesktopShell()->Run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("test -f \"$0\""), path}),
              QString());
    // Takes the place of the desktop for one call: it keeps the arguments Run was given and starts
    // no program.
    class TRecorder : public IDesktopShell {
    public:
        QString Run(const QString&, const QStringList& arguments) override
        {
            Opened = arguments;
            return {};
        }
        QString Start(const QString&, const QStringList&) override { return {}; }
        bool HasSchemeHandler(const QString&) override { return false; }
        bool ShowItem(const QString&) override { return false; }
        QStringList Opened;
    };
    const auto recorder = std::make_shared<TRecorder>();
    // The test keeps its own share of the recorder, so what was opened can still be read after the
    // shell has been taken out again.
    SetDesktopShell(recorder);
    EXPECT_EQ(ShellOpenFile(path), QString());
    SetDesktopShell(nullptr);
    EXPECT_EQ(recorder->Opened, QStringList{path});
}

INSTANTIATE_TEST_SUITE_P(OneAndFourThreads, IndexBuilderThreads, ::testing::Values(1, 4));

TEST_F(IndexBuilderTest, SeveralThreadsGiveTheSameSnapshotAsOne)
{
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 12; ++b) {
            const QString folder = QStringLiteral("a%1/b%2/").arg(a).arg(b);
            // The .tmp files are numbers 0 and 3, which leaves four .pdf files in each folder.
            // Those are 1, 2, 4 and 5 bytes long, so a size given to the wrong name shows in the
            // comparison.
            for (int f = 0; f < 6; ++f)
                File(folder + QStringLiteral("Doc %1 é.%2").arg(f).arg(f % 3 ? QStringLiteral("pdf") : QStringLiteral("tmp")),
                     QByteArray(f, 'x'));
            if (b == 3)
                File(folder + QStringLiteral(".cache/x.pdf"));
        }
    const QStringList exts{QStringLiteral(".pdf")};
    Build(exts, 1);
    // Snapshot and notes are taken out before the second Build replaces the builder they come
    // from.
    const std::unique_ptr<TDocSnapshot> one = Builder->TakeSnapshot();
    QStringList oneNotes = Builder->Notes();
    Build(exts, 4);
    const std::unique_ptr<TDocSnapshot> four = Builder->TakeSnapshot();
    QStringList fourNotes = Builder->Notes();

    EXPECT_EQ(EntrySet(*one), EntrySet(*four));
    // The order of the folders is not part of the promise, just which ones there are.
    QStringList oneDirs = one->DirList(), fourDirs = four->DirList();
    oneDirs.sort();
    fourDirs.sort();
    EXPECT_EQ(oneDirs, fourDirs);
    oneNotes.sort();
    fourNotes.sort();
    EXPECT_EQ(oneNotes, fourNotes);
    const TFoundRoot &x = one->Roots[0], &y = four->Roots[0];
    EXPECT_EQ(std::tie(x.Files, x.Folders, x.AllFiles, x.OtherTypes, x.HiddenFiles, x.SkippedFolders, x.TopOther),
              std::tie(y.Files, y.Folders, y.AllFiles, y.OtherTypes, y.HiddenFiles, y.SkippedFolders, y.TopOther));
    // 144 folders with 4 .pdf files each make 576. Without this check two equally incomplete
    // readings would pass.
    EXPECT_EQ(x.Files, 12 * 12 * 4);
}

TEST_F(IndexBuilderTest, AFolderReadToItsEndLeavesMemoryBeforeTheNextOne)
{
    // 40 folders of 5 subfolders each: 241 folders, at most 1 + 40 + 5 of them needed at once.
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 5; ++b)
            File(QStringLiteral("a%1/b%2/Doc %2.pdf").arg(a).arg(b));
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        // The probe may run on several listing threads at once, so the highest number seen is kept
        // in an atomic.
        std::atomic<qint32> most{0};
        pelidor::testing::SetListingProbe([&](const QString&) {
            const qint32 now = pelidor::testing::FoldersInMemory();
            qint32 seen = most.load();
            // A failed exchange puts the current value into seen, and the loop ends once that is
            // no lower than now. A plain store could replace a higher number from another thread
            // by a lower one.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            return 0;
        });
        Build({}, threads);
        EXPECT_EQ(Builder->Snap().Count, 200);
        // Listing threads may be ahead of the walk; one thread holds only the folders on the
        // way to the one it lists and their subfolders.
        if (threads == 1) {
            EXPECT_LE(most.load(), 1 + 40 + 5);
        }
        // After the reading no folder may be left in memory, whatever the number of threads.
        EXPECT_EQ(pelidor::testing::FoldersInMemory(), 0);
    }
}

TEST_F(IndexBuilderTest, SkippedFoldersGetOneLogLinePerReasonWithTheirCountAndTheFirstFive)
{
    for (int i = 0; i < 12; ++i)
        Folder(QStringLiteral(".cache%1").arg(i));
    File(QStringLiteral("a.pdf"));
    Build({});
    // The log starts after Build, so the two lines counted below both come from ReportRoots: the
    // line of the root and the one for the skipped folders.
    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    const std::unique_ptr<TDocSnapshot> s = Builder->TakeSnapshot();
    ReportRoots(*s, *Builder, true);
    const QStringList lines = QString::fromUtf8(test::ReadFileBytes(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QString line = lines[1].mid(lines[1].indexOf(QStringLiteral("Documents:")));
    EXPECT_TRUE(line.startsWith(
        QStringLiteral("Documents:   Skipped (hidden, system or a name starting with . or $): 12 folders: ") + Place +
        QStringLiteral("/.cache")))
        << line.toStdString();
    // Five of the 12 folders are named and the other 7 only counted. Which five is left open, as a
    // listing has no fixed order.
    EXPECT_EQ(line.count(Place + QStringLiteral("/.cache")), 5) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" and 7 more"))) << line.toStdString();
    SetLogPath(QString());
}

TEST_F(IndexBuilderTest, UnreadableFoldersAreNotedUpToTwoHundred)
{
    for (int i = 0; i < 250; ++i)
        Folder(QStringLiteral("locked%1").arg(i));
    File(QStringLiteral("open/a.pdf"));
    // The probe reports the error itself instead of the test taking away permissions, which would
    // not stop a process running as root.
    pelidor::testing::SetListingProbe([](const QString& folder) { return folder.contains(QStringLiteral("/locked")) ? EACCES : 0; });
    Build({});
    const TFoundRoot& r = Builder->Snap().Roots[0];
    EXPECT_EQ(r.FailedFolders, 250);
    EXPECT_EQ(r.Files, 1);
    // Folders that cannot be read do not keep the place from counting as read to its end; compare
    // the place that goes away during the reading.
    EXPECT_TRUE(r.Counted);
    // The texts end at 200 while the count goes on to 250, and the report takes its "50 more" from
    // the difference.
    ASSERT_EQ(Builder->Notes().size(), 200);
    EXPECT_EQ(Builder->NoteCount(), 250);
    EXPECT_TRUE(Builder->Notes()[0].startsWith(QStringLiteral("Could not read (Permission denied, code 13): ") + Place + QStringLiteral("/locked")))
        << Builder->Notes()[0].toStdString();

    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    const std::unique_ptr<TDocSnapshot> s = Builder->TakeSnapshot();
    ReportRoots(*s, *Builder, false);
    const QStringList lines = QString::fromUtf8(test::ReadFileBytes(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One line for the root, 200 for the noted folders and one for the rest. The 252 folders in
    // the first are the place, open and the 250 locked ones, so a folder counts even if it could
    // not be read.
    ASSERT_EQ(lines.size(), 202);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Documents: ") + Place
                                  + QStringLiteral(" (Work): 252 folders, 1 files seen, 1 in the list, 0 of other types, "
                                                   "0 hidden or system files, 0 folders skipped, 250 could not be read.")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Documents:   ... and 50 more unreadable folders.")));

    // The same report again is written only when forced.
    ReportRoots(*s, *Builder, false);
    // Still 202 lines, so the unforced repeat wrote nothing; the forced one below adds another
    // 202.
    EXPECT_EQ(QString::fromUtf8(test::ReadFileBytes(log)).count(QStringLiteral("\r\n")), 202);
    ReportRoots(*s, *Builder, true);
    EXPECT_EQ(QString::fromUtf8(test::ReadFileBytes(log)).count(QStringLiteral("\r\n")), 404);
}

TEST_F(IndexBuilderTest, APlaceRemovedDuringTheReadingIsLost)
{
    File(QStringLiteral("a/one.pdf"));
    File(QStringLiteral("b/two.pdf"));
    File(QStringLiteral("c/three.pdf"));
    const QString place = Place;
    bool removed = false;
    pelidor::testing::SetListingProbe([&](const QString& folder) {
        // The place is listed first and has to succeed, so that its folders are known. The whole
        // tree then goes at the first folder below it, and the 0 lets the listing itself run into
        // the loss.
        if (folder != place && !removed) {
            removed = true;
            QDir(place).removeRecursively();
        }
        return 0;
    });
    Build({});
    const TFoundRoot& r = Builder->Snap().Roots[0];
    // A place that is gone must not look like an empty or unreadable one: it is offline, not
    // counted, without failed folders, and gets one note in place of one per folder.
    EXPECT_TRUE(r.Offline);
    EXPECT_FALSE(r.Counted);
    EXPECT_EQ(r.FailedFolders, 0);
    // The place and the folder whose listing found it gone; the other two are not added any more.
    EXPECT_EQ(r.Folders, 2);
    EXPECT_EQ(Builder->Notes(), QStringList{QStringLiteral("Went away during the reading (kept the saved files): ") + Place});
    // No time is recorded for the place, as it was not read to its end.
    EXPECT_EQ(CatalogedAt(QStringLiteral("Root-1")), 0);
}

TEST_F(IndexBuilderTest, AStopInsideAListingTakesThatFolderFromTheBase)
{
    File(QStringLiteral("big/old1.pdf"));
    File(QStringLiteral("big/old2.pdf"));
    File(QStringLiteral("later/kept.pdf"));
    Build({});
    const std::unique_ptr<TDocSnapshot> base = Builder->TakeSnapshot();
    ASSERT_EQ(base->Count, 3);

    // The base still lists the two old files, while the disk now has 5000 others in the same
    // folder. Any new name in the partial snapshot would show that a half-read listing was used.
    QFile::remove(Place + QStringLiteral("/big/old1.pdf"));
    QFile::remove(Place + QStringLiteral("/big/old2.pdf"));
    for (int i = 0; i < 5000; ++i)
        File(QStringLiteral("big/new%1.pdf").arg(i));
    const IAlivePtr token = NewAlive();
    pelidor::testing::SetListingProbe([&](const QString& folder) {
        if (folder.endsWith(QStringLiteral("/big")))
            token->Kill();
        return 0;
    });
    Build({}, 1, token, base.get());
    ASSERT_TRUE(Builder->Stopped());
    const TDocSnapshot& own = Builder->Snap();
    // OpenDir is the folder whose listing was cut short. Its own entries are incomplete, so the
    // partial snapshot has to know which folder to fill from the base.
    ASSERT_GE(Builder->OpenDir(), 0);
    EXPECT_EQ(own.Dir(Builder->OpenDir()), Place + QStringLiteral("/big"));
    EXPECT_FALSE(own.Roots[0].Counted);

    const std::unique_ptr<TDocSnapshot> partial = Builder->PartialSnapshot();
    EXPECT_TRUE(partial->Partial);
    EXPECT_FALSE(partial->FromCache);
    // It does not matter whether later was read before big or not: its file is the same on the
    // disk and in the base.
    const std::set<std::tuple<QString, QString, qint64>> expected{
        {Place + QStringLiteral("/big"), QStringLiteral("old1.pdf"), 1},
        {Place + QStringLiteral("/big"), QStringLiteral("old2.pdf"), 1},
        {Place + QStringLiteral("/later"), QStringLiteral("kept.pdf"), 1},
    };
    EXPECT_EQ(EntrySet(*partial), expected);
    EXPECT_EQ(partial->Roots[0].Files, 3);
    EXPECT_FALSE(partial->Roots[0].Counted);
    EXPECT_EQ(partial->DirCount, 3);
}

TEST_F(IndexBuilderTest, ProgressComesAtMostEvery500MsOfTheClock)
{
    const std::shared_ptr<test::ManualClock> clock = FlatTreeOnAClock(9, 200);
    test::ClockScope scope(clock);
    // Made before the builder and filled by reference, because the reports arrive when events are
    // processed, after IndexRoot has returned.
    std::vector<std::tuple<qint32, qint32, qint32, qint32, QString>> calls;
    TIndexBuilder builder(NewAlive(), {}, [&](qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder) {
        calls.emplace_back(files, folders, done, toDo, folder);
    });
    builder.FThreads = 1;
    TFoundRoot root;
    root.Id = QStringLiteral("p");
    builder.Snap().Roots = {root};
    builder.FRootsToDo = 1;
    builder.IndexRoot(0, Place);
    EXPECT_TRUE(calls.empty());  // queued to the UI thread
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Folders are added at 0, 200, ... 1800 ms: reports at 600, 1200 and 1800, then the
    // forced one at the end of the place.
    ASSERT_EQ(calls.size(), 4u);
    // At 600 ms the place and three folders have been added, at 1200 ms six folders and at 1800 ms
    // all nine, which with the place makes 4, 7 and 10. The steps in between come less than 500 ms
    // after a report.
    EXPECT_EQ(std::get<1>(calls[0]), 4);
    EXPECT_EQ(std::get<1>(calls[1]), 7);
    EXPECT_EQ(std::get<1>(calls[2]), 10);
    EXPECT_FALSE(std::get<4>(calls[2]).isEmpty());
    // The closing report has the final numbers, 9 files in 10 folders and 1 of 1 places done, and
    // names no folder.
    EXPECT_EQ(calls[3], std::make_tuple(9, 10, 1, 1, QString()));
}

TEST_F(IndexBuilderTest, CheckpointsComeEvery300000MsOfTheClock)
{
    const std::shared_ptr<test::ManualClock> clock = FlatTreeOnAClock(5, 100000);
    test::ClockScope scope(clock);
    Builder = std::make_unique<TIndexBuilder>(NewAlive(), QStringList{}, nullptr);
    Builder->FThreads = 1;
    Builder->Snap().Roots = {TFoundRoot{}};
    std::vector<qint32> seen;  // folders of each checkpoint's partial snapshot
    // The partial snapshot is taken while the reading is under way. There is no base to add
    // folders, so at 400,000 ms it holds the four listed so far: the place and three of the five
    // below it.
    Builder->FCheckpoint = [&] { seen.push_back(Builder->PartialSnapshot()->DirCount); };
    Builder->IndexRoot(0, Place);
    // Listings end at 100,000 ... 600,000 ms: only the one at 400,000 is more than
    // 300,000 ms after the start, and none after it is that long after the checkpoint.
    EXPECT_EQ(seen, std::vector<qint32>{4});
}

TEST_F(IndexBuilderTest, ReadsPathsLongerThanTheSystemLimit)
{
    // 24 levels of 200-character names: about 4,900 bytes, more than one path may hold.
    QDir().mkpath(Place);
    // Each folder is made relative to its open parent, since a call with the full path would fail
    // once the path passes the limit. A single name of 200 bytes is still allowed.
    int dir = ::open(QFile::encodeName(Place).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    for (int level = 0; level < 24; ++level) {
        const QByteArray name = QByteArray(199, 'a' + char(level % 26)) + QByteArray::number(level % 10);
        ASSERT_EQ(::mkdirat(dir, name.constData(), 0700), 0);
        const int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(dir);
        ASSERT_GE(next, 0);
        dir = next;
    }
    const int file = ::openat(dir, "deep.pdf", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(dir);
    for (const int threads : {1, 4}) {
        Build({}, threads);
        const TDocSnapshot& s = Builder->Snap();
        ASSERT_EQ(s.Count, 1);
        EXPECT_EQ(s.Name(0), QStringLiteral("deep.pdf"));
        // 24 levels of 200 characters and a slash are 4,824 without the place itself, so a path
        // cut at the system's limit of 4,096 would fail here.
        EXPECT_GT(s.Dir(s.Entries[0].Dir).size(), 4800);
        EXPECT_EQ(s.Roots[0].FailedFolders, 0);
    }
    // Removed level by level: the temporary folder's own clean-up goes by full paths.
    std::vector<int> chain{::open(QFile::encodeName(Place).constData(), O_RDONLY | O_DIRECTORY)};
    std::vector<QByteArray> names;
    for (int level = 0; level < 24; ++level) {
        names.push_back(QByteArray(199, 'a' + char(level % 26)) + QByteArray::number(level % 10));
        chain.push_back(::openat(chain.back(), names.back().constData(), O_RDONLY | O_DIRECTORY));
    }
    EXPECT_EQ(::unlinkat(chain.back(), "deep.pdf", 0), 0);
    // From the bottom up, as a folder must be empty to be removed. chain[level] is the parent of
    // names[level] and chain[level + 1] that folder itself, so each step closes the folder and
    // then removes it through its parent.
    for (int level = 23; level >= 0; --level) {
        ::close(chain[size_t(level) + 1]);
        EXPECT_EQ(::unlinkat(chain[size_t(level)], names[size_t(level)].constData(), AT_REMOVEDIR), 0);
    }
    ::close(chain[0]);
}

TEST(IndexBuilderPriority, BackgroundModeLowersTheThread)
{
    int nice = 0, ioClass = 0;
    // Linux keeps both priorities per thread, so a thread of its own takes the change and ends
    // with it; the thread running the tests keeps its own. The join makes the two results ready to
    // read.
    std::thread([&] {
        EnterBackgroundMode(true);
        nice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
        // Asks for the calling thread's I/O priority, whose class stands above the lower 13 bits.
        ioClass = int(::syscall(SYS_ioprio_get, 1, 0)) >> 13;
    }).join();
    EXPECT_EQ(nice, 10);
    EXPECT_EQ(ioClass, 3);  // idle
}

TEST_F(IndexBuilderTest, GentleReadingPausesAfterEveryFolder)
{
    // Three times the folder's listing time, at least 15 and at most 300 ms, slept in
    // slices of at most 50 ms; the root and its one folder each pause once.
    const struct {
        qint64 ListingMs;
        // The sleeps after one folder. 3 * 40 = 120 is slept as 50, 50 and 20; 3 * 200 = 600 is
        // held to 300, six slices of 50; and 0 is raised to 15.
        std::vector<int> Pause;
    } cases[] = {
        {0, {15}},
        {40, {50, 50, 20}},
        {200, {50, 50, 50, 50, 50, 50}},
    };
    for (const auto& c : cases) {
        // Each round starts from an empty place with a new clock, so sleeps and folders of the
        // round before do not count.
        Builder.reset();
        QDir(Place).removeRecursively();
        auto clock = FlatTreeOnAClock(1, c.ListingMs);
        test::ClockScope scope(clock);
        Builder = std::make_unique<TIndexBuilder>(NewAlive(), QStringList{}, nullptr);
        Builder->FGentle = true;
        Builder->Snap().Roots = {TFoundRoot{}};
        Builder->IndexRoot(0, Place);
        EXPECT_EQ(Builder->Snap().Count, 1);
        std::vector<int> both = c.Pause;
        both.insert(both.end(), c.Pause.begin(), c.Pause.end());
        EXPECT_EQ(clock->Sleeps(), both) << c.ListingMs;
    }
}

}  // namespace
