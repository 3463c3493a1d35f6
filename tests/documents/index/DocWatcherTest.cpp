#include "documents/index/DocWatcher.h"

#include "core/Basics.h"
#include "documents/index/DocIndex.h"
#include "documents/index/DriveCheck.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelidor;

namespace {

const QStringList kExts{QStringLiteral(".pdf"), QStringLiteral(".docx")};

class DocWatcherTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        Root = Env.Path(QStringLiteral("docs"));
        QDir().mkpath(Root + QStringLiteral("/old"));
        Log = Env.Path(QStringLiteral("pelidor.log"));
        SetLogPath(Log);
    }
    void TearDown() override { SetLogPath(QString()); }

    QString P(const QString& relative) const { return Root + u'/' + relative; }
    // The root's watches are in place once a change of it is seen; what was taken is kept in Seen.
    bool WatchesInPlace(TDocWatcher& w)
    {
        return test::WaitUntil([&] {
            test::WriteFileBytes(P(QStringLiteral("probe.pdf")), "x");
            Seen += w.TakePending();
            return !Seen.isEmpty();
        });
    }
    QString LogText() const { return QString::fromUtf8(test::ReadFileBytes(Log)); }
    // Waits until an entry for the path has been taken; everything taken is kept in Seen.
    bool SeenNote(TDocWatcher& w, const QString& path)
    {
        return test::WaitUntil([&] {
            Seen += w.TakePending();
            return std::any_of(Seen.begin(), Seen.end(), [&](const TChangedFolder& c) { return c.Path == path; });
        });
    }
    TChangedFolder NoteOf(const QString& path) const
    {
        for (const TChangedFolder& c : Seen)
            if (c.Path == path)
                return c;
        return {};
    }

    QString Root, Log;
    QList<TChangedFolder> Seen;
};

TEST(DocWatch, ChangesBecomeFolderNotes)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/sub"));
    test::WriteFileBytes(root + QStringLiteral("/sub/a.pdf"), "x");
    struct Case {
        int Action;
        QString Name;
        QList<TChangedFolder> Notes;  // relative paths
    };
    const QList<Case> cases = {
        {3, "sub/a.pdf", {{"sub", false, false}}},               // saved
        {1, "sub", {{"sub", true, false}}},                      // a new folder
        {3, "sub", {}},                                          // a folder's own change
        {2, "gone", {{"gone", true, true}}},                     // a removed folder (no wanted extension)
        {4, "sub/b.docx", {{"sub", false, false}}},              // a wanted file renamed away
        {5, "sub/c.pdf", {{"sub", false, false}}},               // ... and under its new name
        {1, "sub/c.tmp", {}},                                    // an unwanted extension
        {1, ".git/x.pdf", {}},
        {1, "sub/$RECYCLE.BIN/x.pdf", {}},
        {1, "sub/node_modules/x.pdf", {}},
        {1, "sub/__PYCACHE__/x.pdf", {}},
        {1, "sub/~$lock.docx", {}},
        {9, "sub/a.pdf", {}},
    };
    for (const Case& c : cases) {
        TWatchShared shared;
        shared.FExts = QSet<QString>(kExts.begin(), kExts.end());
        HandleChange(shared, root, c.Action, c.Name);
        QList<TChangedFolder> expected;
        for (const TChangedFolder& n : c.Notes)
            expected.append({root + u'/' + n.Path, n.Deep, n.Gone});
        EXPECT_EQ(shared.TakePending(), expected) << c.Action << " " << c.Name.toStdString();
    }
}

TEST(DocWatch, NotesMergeAndAFloodNotesTheRoot)
{
    TWatchShared shared;
    shared.NoteChange(QStringLiteral("/a"), true, true, false);
    shared.NoteChange(QStringLiteral("/a"), false, false, false);  // seen present: not gone; deep stays
    EXPECT_EQ(shared.TakePending(), (QList<TChangedFolder>{{QStringLiteral("/a"), true, false}}));

    for (int i = 0; i < kMaxPendingFolders; ++i)
        shared.NoteChange(QStringLiteral("/f%1").arg(i), false, false, false);
    shared.NoteChange(QStringLiteral("/f1"), true, false, false);  // pending already: merged
    shared.NoteChange(QStringLiteral("/one more"), false, false, false);
    EXPECT_TRUE(shared.Flooded());
    shared.NoteChange(QStringLiteral("/root"), true, false, true);
    const QList<TChangedFolder> all = shared.TakePending();
    EXPECT_EQ(all.size(), kMaxPendingFolders + 1);
    EXPECT_TRUE(all.contains(TChangedFolder{QStringLiteral("/root"), true, false}));
    EXPECT_TRUE(all.contains(TChangedFolder{QStringLiteral("/f1"), true, false}));
    EXPECT_FALSE(shared.Flooded());
    EXPECT_TRUE(shared.TakePending().isEmpty());
}

TEST_F(DocWatcherTest, TheThreadReportsSavesNewAndDeletedFoldersAndDeletedFiles)
{
    TDocWatcher w(kExts);
    w.SetFolders({{Root, true}});
    // The watches are in place once a change of the root is seen.
    ASSERT_TRUE(WatchesInPlace(w));
    test::WriteFileBytes(P(QStringLiteral("old/a.pdf")), "saved");
    ASSERT_TRUE(SeenNote(w, P(QStringLiteral("old"))));
    EXPECT_FALSE(NoteOf(P(QStringLiteral("old"))).Deep);

    QDir().mkpath(P(QStringLiteral("new")));
    ASSERT_TRUE(SeenNote(w, P(QStringLiteral("new"))));
    EXPECT_TRUE(NoteOf(P(QStringLiteral("new"))).Deep);
    // The new folder is watched too, from a moment after it was seen (until then its deep
    // note covers what is written in it), so the file is written until a change of it shows.
    ASSERT_TRUE(test::WaitUntil([&] {
        Seen.clear();
        test::WriteFileBytes(P(QStringLiteral("new/b.docx")), "x");
        Seen += w.TakePending();
        return !NoteOf(P(QStringLiteral("new"))).Path.isEmpty();
    }));
    EXPECT_FALSE(NoteOf(P(QStringLiteral("new"))).Deep);

    Seen.clear();
    QFile::remove(P(QStringLiteral("old/a.pdf")));
    ASSERT_TRUE(SeenNote(w, P(QStringLiteral("old"))));
    QFile::remove(P(QStringLiteral("new/b.docx")));
    ASSERT_TRUE(SeenNote(w, P(QStringLiteral("new"))));
    // Changes come in the order they happened: once a later change of the root shows, no
    // change of the file is left to come with the folder's removal (a present note would
    // merge with it).
    test::WriteFileBytes(P(QStringLiteral("after.pdf")), "x");
    ASSERT_TRUE(SeenNote(w, Root));
    Seen.clear();
    w.TakePending();
    QDir().rmdir(P(QStringLiteral("new")));
    EXPECT_TRUE(test::WaitUntil([&] {
        Seen += w.TakePending();
        const TChangedFolder n = NoteOf(P(QStringLiteral("new")));
        return n.Deep && n.Gone;
    }));

    // Ignored parts and unwanted extensions note nothing.
    QDir().mkpath(P(QStringLiteral(".git")));
    Seen.clear();
    w.TakePending();
    test::WriteFileBytes(P(QStringLiteral(".git/x.pdf")), "x");
    test::WriteFileBytes(P(QStringLiteral("old/x.tmp")), "x");
    test::WriteFileBytes(P(QStringLiteral("old/~$lock.docx")), "x");
    test::WriteFileBytes(P(QStringLiteral("marker.pdf")), "x");  // a change after them, to know they were seen
    ASSERT_TRUE(SeenNote(w, Root));
    EXPECT_FALSE(std::any_of(Seen.begin(), Seen.end(), [&](const TChangedFolder& c) { return c.Path != Root; }));
}

TEST_F(DocWatcherTest, SetFoldersKeepsMatchingThreadsAndReplacesChangedOnes)
{
    TDocWatcher w(kExts);
    w.SetFolders({{Root, true}, {P(QStringLiteral("old")), false}, {Root, false}});
    ASSERT_EQ(w.Count(), 2);
    const QList<const TWatchThread*> first = w.Threads();
    w.SetFolders({{Root, true}, {P(QStringLiteral("old")), false}});
    EXPECT_EQ(w.Threads(), first);
    EXPECT_TRUE(w.Watching(Root));
    w.SetFolders({{Root, true}, {P(QStringLiteral("old")), true}});
    ASSERT_EQ(w.Count(), 2);
    EXPECT_EQ(w.Threads()[0], first[0]);
    EXPECT_TRUE(w.Threads()[1]->Subtree());
    EXPECT_EQ(w.Threads()[0]->BufferSize(), 256 * 1024);
    // With threads running an empty set changes nothing; a new one stops them all.
    w.SetExts({});
    EXPECT_EQ(w.Count(), 2);
    w.SetExts({QStringLiteral(".xlsx")});
    EXPECT_EQ(w.Count(), 0);
    w.SetFolders({});
    EXPECT_FALSE(w.Watching(Root));
}

TEST_F(DocWatcherTest, AFolderRemovedAndMadeAgainIsWatchedAgain)
{
    auto clock = std::make_shared<test::ManualClock>();
    test::ClockScope clockScope(clock);
    const QString place = P(QStringLiteral("old"));
    TDocWatcher w(kExts);
    w.SetFolders({{place, true}});
    // The watch is in place once a change is seen.
    ASSERT_TRUE(test::WaitUntil([&] {
        test::WriteFileBytes(place + QStringLiteral("/probe.pdf"), "x");
        return !w.TakePending().isEmpty();
    }));
    QDir(place).removeRecursively();
    ASSERT_TRUE(test::WaitUntil([&] { return LogText().contains(QStringLiteral(" stopped (")); }));
    // Each minute of the clock is one more try.
    const auto tryUntil = [&](const QString& text) {
        for (int i = 0; i < 50; ++i) {
            clock->Advance(kWatchRetryMs);
            if (test::WaitUntil([&] { return LogText().contains(text); }, 100))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(tryUntil(QStringLiteral("Documents: cannot watch ") + place + QStringLiteral(" for changes (")));
    clock->Advance(kWatchRetryMs);
    clock->Advance(kWatchRetryMs);
    w.TakePending();
    QDir().mkpath(place);
    ASSERT_TRUE(tryUntil(QStringLiteral("Documents: watching ") + place + QStringLiteral(" for changes again.")));
    ASSERT_TRUE(SeenNote(w, place));
    EXPECT_TRUE(NoteOf(place).Deep);
    const QString log = LogText();
    EXPECT_EQ(log.count(QStringLiteral("Documents: watching ") + place + QStringLiteral(" stopped (")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Documents: cannot watch ")), 1);
    EXPECT_EQ(log.count(QStringLiteral(" for changes again.")), 1);
}

TEST_F(DocWatcherTest, FoldersWhoseNamesAreNotUtf8AreWatched)
{
    const QByteArray raw = QFile::encodeName(Root) + "/caf\xE9";
    ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);
    const QString folder = DecodeFileName(std::string_view(raw.constData(), size_t(raw.size())));
    TDocWatcher w(kExts);
    w.SetFolders({{Root, true}});
    ASSERT_TRUE(WatchesInPlace(w));
    // A file saved in the folder that was there before the watch began.
    ASSERT_TRUE(test::WaitUntil([&] {
        const int fd = ::open((raw + "/a.pdf").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        Seen += w.TakePending();
        return std::any_of(Seen.begin(), Seen.end(), [&](const TChangedFolder& c) { return c.Path == folder; });
    }));
    EXPECT_FALSE(NoteOf(folder).Deep);
}

}  // namespace
