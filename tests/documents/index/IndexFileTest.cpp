/*
 * Saves document snapshots to the index file, loads them back and checks what survives. The
 * fixture supplies two places, a sample snapshot and raw bytes for hand-made files. A load needs
 * the signature that the save made from its places and extensions. The tests keep its failures
 * apart: null with the damaged flag clear for a file that does not match, is missing or is loaded
 * during shutdown, null with the flag set for broken content, and EFileError when the file ends
 * inside a fixed-size value. Further tests cover files beside the index and places that have lost
 * their path.
 */
#include "documents/index/IndexFile.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

using namespace pelidor;

namespace {

TDocRoot Place(const QString& id, TRootKind kind = rkFolder, const QString& sub = {})
{
    TDocRoot r;
    r.Id = id;
    r.Name = QStringLiteral("Place ") + id;
    r.Kind = kind;
    r.SubPath = sub;
    return r;
}

// Bytes in the file's encoding.
struct TBytes {
    QByteArray B;
    // EncodeIndexText puts the length in bytes in front, so "A1" adds three bytes: 02 41 31.
    TBytes& Text(const QByteArray& utf8)
    {
        B += EncodeIndexText(QString::fromUtf8(utf8));
        return *this;
    }
    // Appends the value's own memory, so T decides how many bytes are written. Callers name T
    // explicitly: a bare 0 for a one-byte flag would be an int and add four bytes.
    template <class T>
    TBytes& Plain(T v)
    {
        B.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
};

class IndexFileTest : public test::EnvTest {
protected:
    // Runs after a failed ASSERT too, which only leaves the test body. Otherwise a shutdown flag,
    // log path or volume provider would carry over into the next test in the same process.
    void TearDown() override
    {
        pelidor::testing::ResetProcessState();
        SetLogPath(QString());
        SetVolumeProvider(nullptr);
    }

    const QList<TDocRoot> Places{Place(QStringLiteral("A1")), Place(QStringLiteral("b7"))};
    const QStringList Exts{QStringLiteral(".pdf"), QStringLiteral(".docx")};
    QString Signature() const { return IndexSignature(Places, Exts); }

    // A snapshot of two places with non-ASCII names.
    static std::unique_ptr<TDocSnapshot> Sample()
    {
        auto s = std::make_unique<TDocSnapshot>();
        for (const char* id : {"A1", "b7"}) {
            TFoundRoot r;
            r.Id = QString::fromLatin1(id);
            r.Name = QStringLiteral("Ablage Größe ") + r.Id;
            r.Path = QStringLiteral("/srv/") + r.Id;
            r.Folders = 9;  // not saved
            s->Roots.append(r);
        }
        const qint32 d0 = s->AddDir(QStringLiteral("/srv/A1"), 0);
        const qint32 d1 = s->AddDir(QStringLiteral("/srv/b7/Café Ünïcode"), 1);
        const QStringList names{QStringLiteral("Übersicht 2023.pdf"), QStringLiteral("日本語 文書.docx"),
                                QStringLiteral("emoji 😀 Straße.PDF"), QString(200, u'a') + QStringLiteral(".pdf")};
        // Even entries go to A1 and odd ones to b7, two each. The sizes are -1, 999, 1999 and
        // 2999, so a negative one is stored as well.
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray utf8 = names[i].toUtf8();
            s->AddEntry(std::string_view(utf8.constData(), size_t(utf8.size())), i % 2 ? d1 : d0, 46000.25 + i, 1000LL * i - 1);
            ++s->Roots[i % 2].Files;
        }
        s->BuiltAt = 46100.5;
        s->Seconds = 1.25;
        s->Partial = true;
        return s;
    }

    // The files beside the index, the index included.
    static QStringList DataFiles()
    {
        // Hidden files and, through QDir::System, dangling links are listed too, so a temporary
        // file left by a save cannot go unnoticed.
        return QDir(QFileInfo(IndexFilePath()).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    void WriteRaw(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(IndexFilePath()).absolutePath());
        test::WriteFileBytes(IndexFilePath(), bytes);
    }

    // The file's beginning up to and with the flags, as this program writes it.
    TBytes Head() const
    {
        TBytes b;
        // Header, version and signature must all match here. If one differed, a load would return
        // null before reading the content and leave the damaged flag clear.
        b.Text("Pelidor file index").Plain<qint32>(3).Text(Signature().toUtf8());
        // Two doubles and two one-byte flags make 18 bytes. AFileCutOffRaises subtracts that
        // number to find the end of the signature, so the two must change together.
        b.Plain<double>(46000).Plain<double>(2).Plain<quint8>(0).Plain<quint8>(0);
        return b;
    }
};

// Lengths are stored seven bits at a time, low bits first, with the top bit set on every byte but
// the last. 200 is 72 + 1 * 128, which gives C8 01, and 300 is 44 + 2 * 128, which gives AC 02.
// 127 is the largest length that fits in one byte. UTF-8 bytes are counted, not characters, so é
// has length 2.
TEST_F(IndexFileTest, TextLengthsAreSevenBitEncoded)
{
    EXPECT_EQ(EncodeIndexText(QString()), QByteArray(1, '\0'));
    const QByteArray two = EncodeIndexText(QString(200, u'x'));
    EXPECT_EQ(two.size(), 202);
    EXPECT_EQ(two.left(2), QByteArray("\xC8\x01", 2));
    EXPECT_EQ(EncodeIndexText(QString(300, u'x')).left(2), QByteArray("\xAC\x02", 2));
    EXPECT_EQ(EncodeIndexText(QString(127, u'x')).left(1), QByteArray("\x7F", 1));
    EXPECT_EQ(EncodeIndexText(QStringLiteral("é")), QByteArray("\x02\xC3\xA9", 3));
}

// Ids are lower-cased and both lists sorted, so the same places in another order or case still
// match a saved file. Empty lists leave the bar alone.
TEST_F(IndexFileTest, SignatureSortsIdsAndExtensions)
{
    EXPECT_EQ(IndexSignature({Place(QStringLiteral("B7")), Place(QStringLiteral("a1"))}, {QStringLiteral(".pdf"), QStringLiteral(".docx")}),
              QStringLiteral("a1,b7|.docx .pdf"));
    EXPECT_EQ(IndexSignature({}, {}), QStringLiteral("|"));
    EXPECT_EQ(IndexFilePath(), LocalDataFolder() + QStringLiteral("/file-index.dat"));
}

// The raw start and end are checked before the load, because a writer and a reader that changed in
// the same way would still agree with each other. damaged starts as true, so the load has to clear
// it.
TEST_F(IndexFileTest, RoundTripKeepsEverythingStored)
{
    const std::unique_ptr<TDocSnapshot> s = Sample();
    SaveIndex(*s, Places, Exts, false);
    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("file-index.dat")});
    const QByteArray bytes = test::ReadFileBytes(IndexFilePath());
    EXPECT_TRUE(bytes.startsWith(EncodeIndexText(QStringLiteral("Pelidor file index")) + QByteArray("\x03\0\0\0", 4)));
    EXPECT_TRUE(bytes.endsWith(EncodeIndexText(QStringLiteral("end of file index"))));

    bool damaged = true;
    const std::unique_ptr<TDocSnapshot> back = LoadIndex(Signature(), damaged);
    ASSERT_TRUE(back);
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(back->FromCache);
    EXPECT_TRUE(back->Partial);
    EXPECT_FALSE(back->Truncated);
    EXPECT_EQ(back->BuiltAt, 46100.5);
    EXPECT_EQ(back->Seconds, 1.25);
    ASSERT_EQ(back->Roots.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back->Roots[i].Id, s->Roots[i].Id);
        EXPECT_EQ(back->Roots[i].Name, s->Roots[i].Name);
        EXPECT_EQ(back->Roots[i].Path, s->Roots[i].Path);
        EXPECT_EQ(back->Roots[i].Files, 2);
        EXPECT_EQ(back->Roots[i].Folders, 0);
        EXPECT_FALSE(back->Roots[i].Counted);
    }
    EXPECT_EQ(back->DirList(), s->DirList());
    EXPECT_EQ(back->DirRoot, s->DirRoot);
    ASSERT_EQ(back->Count, s->Count);
    for (qint32 i = 0; i < s->Count; ++i) {
        EXPECT_EQ(back->Name(i), s->Name(i));
        EXPECT_EQ(back->LowName(i), s->LowName(i));
        EXPECT_EQ(back->Entries[size_t(i)].Dir, s->Entries[size_t(i)].Dir);
        EXPECT_EQ(back->Entries[size_t(i)].Modified, s->Entries[size_t(i)].Modified);
        EXPECT_EQ(back->Entries[size_t(i)].Size, s->Entries[size_t(i)].Size);
    }
    // ß becomes ss, so the lower-case form can be longer than the name and positions in one do not
    // fit the other.
    EXPECT_EQ(back->LowName(2), QStringLiteral("emoji 😀 strasse.pdf"));
}

// A Linux file name is a string of bytes, and E9 or FC standing alone is not valid UTF-8. A plain
// conversion to UTF-8 would replace such bytes, and the loaded path would no longer lead to the
// file.
TEST_F(IndexFileTest, NamesThatAreNotUtf8AreSavedAsTheyAre)
{
    auto s = std::make_unique<TDocSnapshot>();
    TFoundRoot root;
    root.Id = QStringLiteral("A1");
    root.Path = DecodeFileName("/srv/caf\xE9");
    s->Roots.append(root);
    const qint32 d0 = s->AddDirBytes("/srv/caf\xE9", 0);
    const qint32 d1 = s->AddDirBytes("/srv/caf\xE9/Unter \xFC", 0);
    s->AddEntry("r\xE9sum\xE9.pdf", d0, 46000, 1);
    s->AddEntry("plain.pdf", d1, 46000, 2);
    // The snapshot has one place and Places has two. The signature is made from Places, so the
    // load below still accepts the file.
    SaveIndex(*s, Places, Exts, false);
    bool damaged = true;
    const std::unique_ptr<TDocSnapshot> back = LoadIndex(Signature(), damaged);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Roots[0].Path, root.Path);
    EXPECT_EQ(back->DirBytes(1), "/srv/caf\xE9/Unter \xFC");
    EXPECT_EQ(back->NameBytes(back->Entries[0]), "r\xE9sum\xE9.pdf");
    EXPECT_EQ(EncodeFileName(back->Path(0)), QByteArray("/srv/caf\xE9/r\xE9sum\xE9.pdf"));
}

TEST_F(IndexFileTest, TheFuzzSeedsReadAsTheyAreMeant)
{
    const QString seeds = QStringLiteral(PELIDOR_TEST_FIXTURES "/fuzz/doc_index/");
    bool damaged = true;
    const std::unique_ptr<TDocSnapshot> s = LoadIndexFrom(seeds + QStringLiteral("two-places"), Signature().toLower(), damaged);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Count, 3);
    EXPECT_EQ(s->LowName(2), QStringLiteral("emoji 😀 strasse.pdf"));
    EXPECT_FALSE(LoadIndexFrom(seeds + QStringLiteral("wrong-trailer"), Signature(), damaged));
    EXPECT_TRUE(damaged);
    // damaged is still true from the load before, so this load has to clear it.
    EXPECT_FALSE(LoadIndexFrom(seeds + QStringLiteral("other-signature"), Signature(), damaged));
    EXPECT_FALSE(damaged);
}

TEST_F(IndexFileTest, FilesOfOthersAreNoneAndNotDamaged)
{
    const std::unique_ptr<TDocSnapshot> s = Sample();
    SaveIndex(*s, Places, Exts, false);
    bool damaged = true;
    QList<TDocRoot> more = Places;
    more.append(Place(QStringLiteral("c3")));
    EXPECT_FALSE(LoadIndex(IndexSignature(more, Exts), damaged));
    EXPECT_FALSE(damaged);

    const struct {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"another header", TBytes().Text("Other file index").Plain<qint32>(3).B},
        {"another version", TBytes().Text("Pelidor file index").Plain<qint32>(2).B},
        {"a header with a length prefix of six bytes", QByteArray("\xFF\xFF\xFF\xFF\xFF\x01", 6)},
    };
    // An overlong length prefix is judged by where it stands. In the header it only marks a
    // foreign file; after a matching signature, as in BrokenFilesAreDamaged, it is damage.
    for (const auto& c : cases) {
        WriteRaw(c.Bytes);
        damaged = true;
        EXPECT_FALSE(LoadIndex(Signature(), damaged)) << c.What;
        EXPECT_FALSE(damaged) << c.What;
    }
    QFile::remove(IndexFilePath());
    EXPECT_FALSE(LoadIndex(Signature(), damaged));
    EXPECT_FALSE(damaged);
}

// A valid head lets each load get past the signature and into the content, which it must refuse
// with the flag set and without an exception. The parts follow file order: places, folders,
// entries, each behind its count, then the trailer.
TEST_F(IndexFileTest, BrokenFilesAreDamaged)
{
    const QByteArray place = TBytes().Text("A1").Text("Name").Text("/srv").Plain<qint32>(1).B;
    const QByteArray folder = TBytes().Text("/srv").Plain<qint32>(0).B;
    const QByteArray entry = TBytes().Text("a.pdf").Plain<qint32>(0).Plain<double>(46000).Plain<qint64>(5).B;
    const QByteArray trailer = EncodeIndexText(QStringLiteral("end of file index"));
    const QByteArray head = Head().B;
    // Serves as the count of places, folders and entries alike. With one of each, index 0 is the
    // only valid reference and 1 is just past the end.
    const QByteArray one = TBytes().Plain<qint32>(1).B;
    QByteArray tenThousandOnePlaces = head + TBytes().Plain<qint32>(10001).B;
    for (int i = 0; i < 10001; ++i)
        tenThousandOnePlaces += place;

    // Both time cases end in a valid trailer, so only the value itself can be refused. 40 claims
    // 64 bytes where none follow. FF FF FF FF 0F means 4,294,967,295 bytes where 20 follow. 81 80
    // 80 80 80 00 would come to 1 if read to its end, but a 32-bit length needs at most five
    // bytes.
    const struct {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"10,001 places", tenThousandOnePlaces},
        {"a negative place count", head + TBytes().Plain<qint32>(-1).B},
        {"a folder of place R", head + one + place + one + TBytes().Text("/srv").Plain<qint32>(1).B},
        {"an entry of folder D", head + one + place + one + folder + one + TBytes().Text("a").Plain<qint32>(1).Plain<double>(0).Plain<qint64>(0).B + trailer},
        {"an entry whose time is no number", head + one + place + one + folder + one + TBytes().Text("a").Plain<qint32>(0).Plain<double>(std::nan("")).Plain<qint64>(0).B + trailer},
        {"an entry whose time is infinite", head + one + place + one + folder + one + TBytes().Text("a").Plain<qint32>(0).Plain<double>(-HUGE_VAL).Plain<qint64>(0).B + trailer},
        {"6,000,001 entries", head + one + place + one + folder + TBytes().Plain<qint32>(6000001).B},
        {"a wrong trailer", head + one + place + one + folder + one + entry + EncodeIndexText(QStringLiteral("end of file"))},
        {"no trailer text at all", head + one + place + one + folder + one + entry + QByteArray(1, '\x40')},
        {"a huge length prefix", head + one + place + one + folder + one + QByteArray("\xFF\xFF\xFF\xFF\x0F", 5) + QByteArray(20, 'a')},
        {"a length prefix of six bytes", head + one + place + one + folder + one + QByteArray("\x81\x80\x80\x80\x80\x00", 6) + QByteArray(20, 'a')},
    };
    for (const auto& c : cases) {
        WriteRaw(c.Bytes);
        bool damaged = false;
        EXPECT_FALSE(LoadIndex(Signature(), damaged)) << c.What;
        EXPECT_TRUE(damaged) << c.What;
    }

    // The whole file is read.
    WriteRaw(head + one + place + one + folder + one + entry + trailer);
    bool damaged = true;
    const std::unique_ptr<TDocSnapshot> s = LoadIndex(Signature(), damaged);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Name(0), QStringLiteral("a.pdf"));
}

TEST_F(IndexFileTest, AFileCutOffRaises)
{
    const std::unique_ptr<TDocSnapshot> s = Sample();
    SaveIndex(*s, Places, Exts, false);
    const QByteArray whole = test::ReadFileBytes(IndexFilePath());
    // Without the 18 bytes nothing follows the signature, and the second cut leaves three bytes of
    // an eight-byte double. The third cut leaves the trailer's length, 17, with only 12 characters
    // behind it.
    const qsizetype afterSignature = Head().B.size() - 18;
    for (const qsizetype cut : {afterSignature, afterSignature + 3, whole.size() - 5}) {
        WriteRaw(whole.left(cut));
        bool damaged = false;
        if (cut == whole.size() - 5) {
            // Inside the trailer's text: its length claims more than is left.
            EXPECT_FALSE(LoadIndex(Signature(), damaged));
            EXPECT_TRUE(damaged);
            continue;
        }
        EXPECT_THROW(LoadIndex(Signature(), damaged), EFileError) << cut;
    }
}

// The last argument of SaveIndex decides whether a save still runs during shutdown. With false the
// old file stays byte for byte, with true it is replaced. A load gives null then, but does not
// call the good file damaged.
TEST_F(IndexFileTest, ShutdownStopsANormalSaveAndALoad)
{
    const std::unique_ptr<TDocSnapshot> s = Sample();
    SaveIndex(*s, Places, Exts, false);
    const QByteArray old = test::ReadFileBytes(IndexFilePath());

    const std::unique_ptr<TDocSnapshot> other = Sample();
    other->Seconds = 99;
    SetShuttingDown();
    SaveIndex(*other, Places, Exts, false);
    EXPECT_EQ(test::ReadFileBytes(IndexFilePath()), old);
    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("file-index.dat")});

    bool damaged = true;
    EXPECT_FALSE(LoadIndex(Signature(), damaged));
    EXPECT_FALSE(damaged);

    SaveIndex(*other, Places, Exts, true);
    // The load below would return null while the shutdown flag is set.
    pelidor::testing::ResetProcessState();
    const std::unique_ptr<TDocSnapshot> back = LoadIndex(Signature(), damaged);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Seconds, 99);
}

TEST_F(IndexFileTest, AFailedSaveIsLoggedAndKeepsTheOldFile)
{
    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    const std::unique_ptr<TDocSnapshot> s = Sample();
    SaveIndex(*s, Places, Exts, false);
    const QByteArray old = test::ReadFileBytes(IndexFilePath());
    // Writes past one byte short of the file fail (EFBIG) while the limit holds; the
    // log line is shorter.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ ends the process by default. When it is ignored, the write returns an error that the
    // save can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The same snapshot makes a file of the same size, so its last byte is over the limit. The
    // hard limit stays as it was, which lets the process raise the soft one again.
    small.rlim_cur = rlim_t(old.size() - 1);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveIndex(*s, Places, Exts, false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(test::ReadFileBytes(IndexFilePath()), old);
    EXPECT_TRUE(QString::fromUtf8(test::ReadFileBytes(log)).contains(QStringLiteral("Documents: could not save the file list: EFileError: ")));
    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("file-index.dat")});
}

// Opening a fixed name such as .tmp for writing would follow a link there and overwrite its
// target. The save must succeed all the same, with the link and its target unchanged.
TEST_F(IndexFileTest, ASaveNeverWritesThroughALinkBesideTheFile)
{
    const std::unique_ptr<TDocSnapshot> s = Sample();
    const QString folder = QFileInfo(IndexFilePath()).absolutePath();
    QDir().mkpath(folder);
    const QString victim = Env.Path(QStringLiteral("victim.txt"));
    test::WriteFileBytes(victim, "keep me");
    const QString planted = IndexFilePath() + QStringLiteral(".tmp");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(planted).constData()), 0);

    SaveIndex(*s, Places, Exts, false);
    EXPECT_EQ(test::ReadFileBytes(victim), QByteArray("keep me"));
    bool damaged = true;
    const std::unique_ptr<TDocSnapshot> back = LoadIndex(Signature(), damaged);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count, s->Count);
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    // Only the index and the planted link: the save's own temporary file is gone.
    EXPECT_EQ(DataFiles().size(), 2);
}

// Both files are a day old and both endings have six letters, so neither age nor length is enough
// to decide which one goes.
TEST_F(IndexFileTest, ASaveRemovesWhatAnEarlierRunsSaveLeft)
{
    const QString folder = QFileInfo(IndexFilePath()).absolutePath();
    QDir().mkpath(folder);
    const QString leftover = IndexFilePath() + QStringLiteral(".AbCdEf");
    const QString mine = IndexFilePath() + QStringLiteral(".backup");  // a person's copy stays
    for (const QString& path : {leftover, mine}) {
        test::WriteFileBytes(path, "old");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    }
    SaveIndex(*Sample(), Places, Exts, false);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(mine));
}

class FakeVolumes : public IVolumeProvider {
public:
    QList<TVolumeEntry> Volumes() const override
    {
        TVolumeEntry root;
        root.Root = QStringLiteral("/");
        root.Type = TDriveType::Fixed;
        root.System = true;
        TVolumeEntry stick;
        stick.Root = QStringLiteral("/media/ann/STICK");
        stick.Type = TDriveType::Removable;
        return {root, stick};
    }
};

// Shows where a missing path comes from: the volume and sub-path for a removable place, a
// remembered folder that holds some of the files, or else the deepest folder common to all the
// place's folders.
TEST_F(IndexFileTest, PlacesWithFilesButNoFolderGetOne)
{
    SetVolumeProvider(std::make_shared<FakeVolumes>());
    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    const QString remembered = Env.Path(QStringLiteral("kept"));
    // One folder of r3 lies outside this path, so the common parent could not lead to it.
    SetFolderPath(QStringLiteral("r3"), remembered);

    TDocSnapshot s;
    const struct {
        const char* Id;
        QStringList Folders;
    } places[] = {
        {"p1", {"/e/Projects", "/e/Projects/Old"}},
        {"p2", {"/media/ann/STICK/Photos/2020", "/media/ann/STICK/Photos/2021"}},
        {"p3", {"/media/ann/STICK/Music"}},
        {"r3", {remembered + QStringLiteral("/sub"), QStringLiteral("/elsewhere")}},
        {"p5", {"/a/b/c", "/a/x", "/a/b/d"}},
        {"p6", {"/one", "/two"}},
        {"p7", {}},
    };
    for (const auto& p : places) {
        TFoundRoot r;
        r.Id = QString::fromLatin1(p.Id);
        r.Name = QStringLiteral("Name ") + r.Id;
        s.Roots.append(r);
        for (const QString& f : p.Folders)
            s.AddDir(f, qint32(s.Roots.size() - 1));
    }
    TFoundRoot known;
    known.Id = QStringLiteral("p8");
    known.Path = QStringLiteral("/kept/as/is");
    s.Roots.append(known);
    s.AddDir(QStringLiteral("/other"), qint32(s.Roots.size() - 1));

    // P2 still matches p2. p3 has no sub-path, so it gets the stick's root although its only
    // folder is Music.
    FixRootPaths(s, {Place(QStringLiteral("P2"), rkRemovable, QStringLiteral("Photos")), Place(QStringLiteral("p3"), rkRemovable)});
    EXPECT_EQ(s.Roots[0].Path, QStringLiteral("/e/Projects"));
    EXPECT_EQ(s.Roots[1].Path, QStringLiteral("/media/ann/STICK/Photos"));
    EXPECT_EQ(s.Roots[2].Path, QStringLiteral("/media/ann/STICK"));
    EXPECT_EQ(s.Roots[3].Path, remembered);
    EXPECT_EQ(s.Roots[4].Path, QStringLiteral("/a"));
    EXPECT_EQ(s.Roots[5].Path, QStringLiteral("/"));
    EXPECT_EQ(s.Roots[6].Path, QString());
    EXPECT_EQ(s.Roots[7].Path, QStringLiteral("/kept/as/is"));
    const QString text = QString::fromUtf8(test::ReadFileBytes(log));
    EXPECT_TRUE(text.contains(QStringLiteral("Documents: Name p1 had files but no place; using /e/Projects.\r\n")));
    // p1, p2, p3, r3, p5 and p6 are logged. p7 has no folder to derive a path from, and p8 already
    // had one.
    EXPECT_EQ(text.count(QStringLiteral("had files but no place")), 6);
}

}  // namespace
