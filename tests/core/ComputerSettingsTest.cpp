/*
 * Checks how document roots are recognised and found again on this computer, and how per-computer
 * values are kept in an ini file. A marker file in a folder carries the root's id; resolving a
 * root tries the remembered path and other likely places and rejects a folder whose marker names
 * another root, while a bounded search looks for markers below the home folder and on volumes.
 * Volumes are faked by folders of the test's own, so no real disk is searched. The volume
 * provider, search probe, log path and shutdown flag are process-wide, and the fixture resets them
 * after each test.
 */
#include "core/ComputerSettings.h"

#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "support/FakeVolumes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Creates missing parents as well and accepts a folder that already exists. The path is handed
// back so that a folder can be made inside an expression.
QString MakeFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// The assertion leaves only this helper, not the calling test, so after a failure here the test
// continues and may report follow-up errors.
void Mark(const QString& folder, const QString& id)
{
    MakeFolder(folder);
    QString error;
    ASSERT_TRUE(WriteFolderMarker(folder, id, QStringLiteral("name"), error)) << error.toStdString();
}

// The ids contain letters on purpose, so that comparing them in another letter case really tests
// something.
QString IdA() { return QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}"); }
QString IdB() { return QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}"); }

// Temporary folders with a fake set of volumes: a removable stick, an optical disc and
// a fixed data disk, each a folder of the test's own.
class ComputerSettingsTest : public EnvTest {
protected:
    void SetUp() override
    {
        Stick = MakeFolder(Env.Path(QStringLiteral("media/STICK")));
        Disc = MakeFolder(Env.Path(QStringLiteral("media/DISC")));
        Data = MakeFolder(Env.Path(QStringLiteral("mnt/Archive")));
        Volumes = std::make_shared<FakeVolumes>();
        // The stick must stay first: a test below changes its serial number through List[0].
        Volumes->List = {
            Volume(Stick, TDriveType::Removable, QStringLiteral("USB DRIVE"), QStringLiteral("1A2B3C4D")),
            Volume(Disc, TDriveType::Optical, QStringLiteral("PHOTOS"), QStringLiteral("22223333")),
            Volume(Data, TDriveType::Fixed, QStringLiteral("Archive"), QStringLiteral("44445555")),
        };
        SetVolumeProvider(Volumes);
    }
    void TearDown() override
    {
        // The provider and the probe stay installed across tests. A probe refers to local
        // variables of the test that set it, so it must be removed before another search can call
        // it.
        SetVolumeProvider(nullptr);
        pelidor::testing::SetMarkerSearchProbe(nullptr);
        pelidor::testing::ResetProcessState();
        SetLogPath(QString());
    }

    QString Home(const QString& rel) const { return Env.Home() + QLatin1Char('/') + rel; }

    QString Stick, Disc, Data;
    std::shared_ptr<FakeVolumes> Volumes;
};

// Used to tell whether a file was replaced: a file put in place of the old one normally has
// another inode number. The structure is zeroed first, so a failed call gives 0.
ino_t InodeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

}  // namespace

// ---- folder marker -----------------------------------------------------------------

TEST_F(ComputerSettingsTest, FolderMarkerIsWrittenReadOnlyAndRewritten)
{
    const QString folder = MakeFolder(Home(QStringLiteral("Offers")));
    QString error;
    ASSERT_TRUE(WriteFolderMarker(folder, IdA(), QStringLiteral("Offers \u00E9"), error));
    const QString path = folder + QStringLiteral("/.pelidor-folder.json");
    const QByteArray bytes = ReadFileBytes(path);
    // The file starts with the UTF-8 byte order mark, followed by JSON indented by two spaces.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\n  \"id\": "));
    const JsonValue marker = JsonValue::Parse(bytes);
    // The order is part of the check: id first, then name, then the note that explains the file to
    // whoever finds it.
    ASSERT_EQ(marker.Count(), 3);
    EXPECT_EQ(marker.NameAt(0), QStringLiteral("id"));
    EXPECT_EQ(marker.At(1).Text(), QStringLiteral("Offers \u00E9"));
    EXPECT_EQ(marker.NameAt(2), QStringLiteral("note"));
    EXPECT_TRUE(marker.At(2).Text().startsWith(QStringLiteral("Pelidorion uses this small file")));
    // None of the three write bits may be set, so the marker is read-only for owner, group and
    // others alike.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_EQ(ReadFolderMarker(folder), IdA());

    // Over the read-only marker: replaced, and read-only again.
    ASSERT_TRUE(WriteFolderMarker(folder + QLatin1Char('/'), IdB(), QStringLiteral("Offers"), error)) << error.toStdString();
    // The second write passed the folder with a trailing slash and still has to reach the same
    // marker file.
    EXPECT_EQ(ReadFolderMarker(folder), IdB());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1Char('.')));

    // A missing folder is not created for the marker; the call fails and its message contains the
    // path.
    EXPECT_FALSE(WriteFolderMarker(Home(QStringLiteral("missing")), IdA(), QStringLiteral("x"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing"))) << error.toStdString();
}

TEST_F(ComputerSettingsTest, UnusableMarkersReadAsNone)
{
    const QString folder = MakeFolder(Home(QStringLiteral("f")));
    const QString path = folder + QStringLiteral("/.pelidor-folder.json");
    // Broken JSON, an array, a number as id and a missing id all read as no marker. The UTF-16
    // case needs its length spelled out, since its zero bytes would otherwise end the literal
    // early: 2 bytes of mark plus 10 characters of 2 bytes make 22.
    const std::pair<QByteArray, QString> cases[] = {
        {"{not json", QString()},
        {"[\"{x}\"]", QString()},
        {"{\"id\":5}", QString()},
        {"{\"name\":\"n\"}", QString()},
        {QByteArray("\xFF\xFE{\0\"\0i\0d\0\"\0:\0\"\0x\0\"\0}\0", 22), QStringLiteral("x")},  // UTF-16 with its mark
    };
    for (const auto& [bytes, id] : cases) {
        WriteFileBytes(path, bytes);
        EXPECT_EQ(ReadFolderMarker(folder), id) << bytes.toStdString();
    }
    EXPECT_EQ(ReadFolderMarker(Home(QStringLiteral("nothing"))), QString());

    // Matching: a folder without a marker matches, a marker of another root never does.
    QFile::remove(path);
    EXPECT_TRUE(MarkerMatches(folder, IdA()));
    // The folder itself must exist: a missing folder or an empty path does not match, although
    // neither has a marker that says otherwise.
    EXPECT_FALSE(MarkerMatches(Home(QStringLiteral("nothing")), IdA()));
    EXPECT_FALSE(MarkerMatches(QString(), IdA()));
    Mark(folder, IdA());
    // Ids are compared without regard to letter case.
    EXPECT_TRUE(MarkerMatches(folder, IdA().toLower()));
    EXPECT_FALSE(MarkerMatches(folder, IdB()));
}

TEST_F(ComputerSettingsTest, FolderMarkerSearchIsBounded)
{
    struct Plant {
        const char* Where;  // below the home folder ("~/") or a volume ("stick/", "disc/", "data/")
        bool Found;
    };
    // The limits are three levels below the home folder and two below a volume. Hidden, system and
    // program folders are skipped, and the plants there lie well within the depth limit, so only
    // their names can keep them out.
    const Plant plants[] = {
        {"~/a/b/c", true},              // three levels below the home folder
        {"~/a/b/c/d", false},           // four
        {"~/.hidden/x", false},
        {"~/AppData/x", false},
        {"~/$Recycle/x", false},
        {"stick/x/y", true},            // two levels below a removable volume
        {"stick/x/y/z", false},
        {"disc/x", false},              // optical volumes are not searched
        {"data/Projects", true},        // fixed volumes are
        {"data/program files/x", false},
    };
    QStringList ids;
    QHash<QString, QString> expected;
    int n = 0;
    for (const Plant& p : plants) {
        const QString where = QString::fromUtf8(p.Where);
        QString folder;
        // For the home folder the prefix is cut with its slash, as Home adds one. For volumes the
        // slash is kept: "stick/x/y" without its first 5 characters is "/x/y", which is appended
        // to the volume's path.
        if (where.startsWith(QLatin1String("~/")))
            folder = Home(where.mid(2));
        else if (where.startsWith(QLatin1String("stick/")))
            folder = Stick + where.mid(5);
        else if (where.startsWith(QLatin1String("disc/")))
            folder = Disc + where.mid(4);
        else
            folder = Data + where.mid(4);
        // The running number is padded to eight digits, so the first plant gets
        // {00000001-0000-...} and each folder has an id of its own.
        const QString id = QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(++n, 8, 10, QLatin1Char('0'));
        Mark(folder, id);
        ids.append(id);
        if (p.Found)
            expected.insert(id, folder);
    }
    // A link to a marked folder is not followed.
    const QString linked = MakeFolder(Env.Path(QStringLiteral("elsewhere/linked")));
    // The real folder lies outside the home folder and all volumes, so the link in the home folder
    // is the only way a search could come upon it.
    Mark(linked, QStringLiteral("{LINKED}"));
    ASSERT_TRUE(QFile::link(linked, Home(QStringLiteral("link"))));
    ids.append(QStringLiteral("{LINKED}"));

    // All ids are asked for, also those that must stay unfound. Comparing the whole table
    // therefore catches a folder found too many as well as one missed.
    EXPECT_EQ(FindMarkedFolders(ids), expected);
    EXPECT_TRUE(FindMarkedFolders({}).isEmpty());
}

TEST_F(ComputerSettingsTest, FolderMarkerSearchStopsEarly)
{
    Mark(Home(QStringLiteral("Docs")), IdA());
    // IdA now has a folder in the home folder and one on the stick, which shows both where a
    // search stops and which of two folders it keeps.
    Mark(Stick + QStringLiteral("/Docs"), IdA());  // a second folder for the same root
    Mark(Stick + QStringLiteral("/Other"), IdB());

    std::atomic<int> visits{0};
    std::atomic<bool> stickVisited{false};
    const QString stick = Stick;
    // The probe is told of the folders the search visits. The flags it sets are atomic, so they
    // hold even if it is called on another thread.
    pelidor::testing::SetMarkerSearchProbe([&](const QString& folder) {
        ++visits;
        if (folder.startsWith(stick))
            stickVisited = true;
    });

    // Found in the home folder: the volumes are not searched at all. An id twice, in
    // other letter case, is one id.
    const QHash<QString, QString> found = FindMarkedFolders({IdA(), IdA().toLower()});
    // The result has one entry, under the id as it was first given and not under its lower-case
    // form.
    EXPECT_EQ(found, (QHash<QString, QString>{{IdA(), Home(QStringLiteral("Docs"))}}));
    EXPECT_FALSE(stickVisited);

    // The first folder found for an id wins.
    const QHash<QString, QString> both = FindMarkedFolders({IdB(), IdA()});
    // IdB exists only on the stick, so this time the search has to go on there and passes near the
    // second folder of IdA. The one from the home folder must stay.
    EXPECT_EQ(both.value(IdA()), Home(QStringLiteral("Docs")));
    EXPECT_EQ(both.value(IdB()), Stick + QStringLiteral("/Other"));

    // Shutting down while searching: what was found so far.
    pelidor::testing::SetMarkerSearchProbe([&](const QString& folder) {
        // Equal only to the top of the stick, so the flag is set after the home folder has been
        // searched but before the search gets down to Other.
        if (folder == stick)
            SetShuttingDown();
    });
    const QHash<QString, QString> partial = FindMarkedFolders({IdA(), IdB()});
    // IdA was found before the flag and is kept; IdB is simply absent. An interrupted search
    // returns a shorter result and does not throw.
    EXPECT_EQ(partial, (QHash<QString, QString>{{IdA(), Home(QStringLiteral("Docs"))}}));
}

// ---- finding a root ----------------------------------------------------------------

TEST_F(ComputerSettingsTest, RehomeToProfile)
{
    const QString home = Env.Home();
    // The part up to and including the user's name is replaced by this user's home folder; the
    // rest is kept, with doubled and trailing slashes removed. Windows paths work with any drive
    // letter and letter case, but Users must stand directly below the drive. Without a user name,
    // or elsewhere on the disk, the result is empty.
    const std::pair<const char*, QString> cases[] = {
        {"/home/bob/Documents/Offers", home + QStringLiteral("/Documents/Offers")},
        {"/home/bob//Documents/", home + QStringLiteral("/Documents")},
        {"/home/bob", home},
        {"/home/", QString()},
        {"/srv/bob/Documents", QString()},
        {"D:\\Users\\bob\\Documents\\Offers", home + QStringLiteral("/Documents/Offers")},
        {"c:\\USERS\\bob", home},
        {"C:\\Users\\", QString()},  // shorter than 10 characters
        {"C:\\Data\\Users\\bob", QString()},
    };
    for (const auto& [path, result] : cases)
        EXPECT_EQ(RehomeToProfile(QString::fromUtf8(path)), result) << path;
}

TEST_F(ComputerSettingsTest, ResolveRootPathTriesEachPlaceInTurn)
{
    const QString documents = MakeFolder(Home(QStringLiteral("Documents")));

    // Remembered, but the marker there belongs to another root: the place wins.
    TDocRoot inPlace;
    inPlace.Id = IdA();
    inPlace.Kind = rkDocuments;
    inPlace.SubPath = QStringLiteral("Offers");
    inPlace.FullPath = QStringLiteral("/home/bob/Documents/Offers");
    const QString remembered = MakeFolder(Home(QStringLiteral("old")));
    Mark(remembered, IdB());
    MakeFolder(documents + QStringLiteral("/Offers"));
    // The remembered folder exists, but its marker names IdB, so the path built from the kind and
    // SubPath is used. Once the marker is rewritten for IdA below, the remembered folder comes
    // first again.
    EXPECT_EQ(ResolveRootPath(inPlace, remembered), documents + QStringLiteral("/Offers"));
    Mark(remembered, IdA());
    EXPECT_EQ(ResolveRootPath(inPlace, remembered), remembered);

    // A plain folder of another user's home: re-homed.
    TDocRoot folder;
    folder.Id = IdA();
    folder.Kind = rkFolder;
    folder.FullPath = QStringLiteral("/home/bob/Work/Offers");
    // Neither the stored path nor its counterpart in this home folder exists yet, so the result is
    // empty and nothing is created.
    EXPECT_EQ(ResolveRootPath(folder, QString()), QString());
    MakeFolder(Home(QStringLiteral("Work/Offers")));
    EXPECT_EQ(ResolveRootPath(folder, QString()), Home(QStringLiteral("Work/Offers")));
    Mark(Home(QStringLiteral("Work/Offers")), IdB());
    // A re-homed folder is only a guess, so the marker of another root rules it out even though
    // the path fits.
    EXPECT_EQ(ResolveRootPath(folder, QString()), QString());

    // Its stored path, when that exists here.
    folder.FullPath = MakeFolder(Env.Path(QStringLiteral("srv/Offers")));
    // The re-homed folder still carries the marker of IdB, but the stored path exists and has no
    // marker, which counts as a match.
    EXPECT_EQ(ResolveRootPath(folder, QString()), folder.FullPath);

    // A folder on a fixed disk, found by the disk's label.
    TDocRoot onDisk;
    onDisk.Id = IdA();
    onDisk.Kind = rkFolder;
    onDisk.FullPath = QStringLiteral("/media/bob/Archive/Projects/2024");
    onDisk.VolumeLabel = QStringLiteral("Archive");
    MakeFolder(Data + QStringLiteral("/Projects/2024"));
    // The disk is mounted at another place here. The part of the stored path below the label,
    // /Projects/2024, is appended to the folder where the volume with that label is now.
    EXPECT_EQ(ResolveRootPath(onDisk, QString()), Data + QStringLiteral("/Projects/2024"));
}

TEST_F(ComputerSettingsTest, RemovableRootIsFoundOnItsVolume)
{
    TDocRoot stick;
    stick.Id = IdA();
    stick.Kind = rkRemovable;
    stick.SubPath = QStringLiteral("Invoices");
    stick.VolumeLabel = QStringLiteral("USB DRIVE");
    stick.VolumeSerial = QStringLiteral("1A2B3C4D");
    // Makes the serial number decide. A label such as this one is shared by many sticks and would
    // not tell them apart.
    stick.BySerial = true;
    Mark(Stick + QStringLiteral("/Invoices"), IdA());
    EXPECT_EQ(ResolveRootPath(stick, QString()), Stick + QStringLiteral("/Invoices"));

    // Remembered on a volume that is not the root's: not taken.
    const QString elsewhere = MakeFolder(Data + QStringLiteral("/Invoices"));
    // This folder has no marker and would pass the marker check alone. It is refused because it
    // lies on the fixed disk and not on the root's own volume.
    EXPECT_EQ(ResolveRootPath(stick, elsewhere), Stick + QStringLiteral("/Invoices"));

    // The same generic label on another stick: not the root's volume.
    Volumes->List[0].Serial = QStringLiteral("99999999");
    // Even the remembered path with the right marker in it is refused once the volume's serial
    // number differs.
    EXPECT_EQ(ResolveRootPath(stick, Stick + QStringLiteral("/Invoices")), QString());

    // The marker search still finds the planted marker on that volume.
    EXPECT_EQ(FindMarkedFolders({IdA()}).value(IdA()), Stick + QStringLiteral("/Invoices"));
}

// ---- this-computer.ini -------------------------------------------------------------

TEST_F(ComputerSettingsTest, ValuesAreWrittenReadAndRemoved)
{
    EXPECT_EQ(ComputerIniPath(), Env.DataFolder() + QStringLiteral("/this-computer.ini"));
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth")), QString());
    // Reading a value that is not there must leave no trace: not even the data folder is created.
    EXPECT_FALSE(QFileInfo::exists(LocalDataFolder()));

    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth"), QStringLiteral("240"));
    WriteComputerValue(QStringLiteral("Apps"), QStringLiteral("GroupsWidth"), QStringLiteral("180"));
    // Section and key are matched without regard to letter case, while the file keeps the case in
    // which they were first written.
    EXPECT_EQ(ReadComputerValue(QStringLiteral("documents"), QStringLiteral("treewidth")), QStringLiteral("240"));
    // The exact layout is checked: sections in the order they were added, an empty line between
    // them and a line feed at the end.
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(ComputerIniPath())),
              QStringLiteral("[Documents]\nTreeWidth=240\n\n[Apps]\nGroupsWidth=180\n"));

    // Writing an empty value removes the whole line, so an empty value and a missing one cannot be
    // told apart when reading.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth"), QString());
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth")), QString());
    EXPECT_FALSE(ReadFileBytes(ComputerIniPath()).contains("TreeWidth"));
}

TEST_F(ComputerSettingsTest, AnUnreadableFileIsNotWrittenOver)
{
    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    // A folder where the file should be cannot be read as a file.
    MakeFolder(ComputerIniPath());
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth"), QStringLiteral("240"));
    EXPECT_TRUE(QFileInfo(ComputerIniPath()).isDir());
    // The call returns nothing, so the log is the only place where the failure shows; the section
    // name serves as its prefix.
    EXPECT_TRUE(ReadFileBytes(log).contains("Documents: could not write this-computer.ini: "));
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth")), QString());
}

TEST_F(ComputerSettingsTest, ConcurrentReadsAndWritesLoseNothing)
{
    // 6 threads with 25 keys each put 150 keys into one section of one file. Each key has a single
    // writer, so a wrong value can only come from threads disturbing each other.
    constexpr int kThreads = 6;
    constexpr int kKeys = 25;
    std::atomic<int> badReads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &badReads] {
            for (int k = 0; k < kKeys; ++k) {
                const QString key = QStringLiteral("K%1_%2").arg(t).arg(k);
                WriteComputerValue(QStringLiteral("Documents"), key, QString::number(k));
                // Read back at once by the thread that wrote it. The misses are counted in an
                // atomic and checked on the main thread after all threads have been joined.
                if (ReadComputerValue(QStringLiteral("Documents"), key) != QString::number(k))
                    ++badReads;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(badReads.load(), 0);
    // Read again at the end, because a key that was right just after its write could still be lost
    // when another thread writes the file later.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("K%1_%2").arg(t).arg(k)), QString::number(k));
}

TEST_F(ComputerSettingsTest, FolderPathsAndCatalogueTimes)
{
    SetFolderPath(IdA(), QStringLiteral("/home/ann/Offers"));
    EXPECT_EQ(FolderPathOf(IdA()), QStringLiteral("/home/ann/Offers"));
    const ino_t before = InodeOf(ComputerIniPath());
    SetFolderPath(IdA(), QStringLiteral("/home/ann/Offers"));
    // The unchanged inode number shows that the file was not replaced, so setting the same path
    // again costs no write.
    EXPECT_EQ(InodeOf(ComputerIniPath()), before);  // the same path: nothing written
    SetFolderPath(IdA(), QStringLiteral("/home/ann/offers"));  // another folder on this system
    // Paths are compared with their letter case, unlike ids and keys: Offers and offers are two
    // folders here, so the new spelling has to be stored.
    EXPECT_EQ(FolderPathOf(IdA()), QStringLiteral("/home/ann/offers"));
    SetFolderPath(IdA(), QString());
    EXPECT_FALSE(ReadFileBytes(ComputerIniPath()).contains("offers"));

    auto clock = std::make_shared<ManualClock>();
    const ClockScope scope(clock);
    MarkCataloged(IdA());
    // The manual clock stands still between the two calls, so the time read back from its text
    // form can be compared exactly.
    EXPECT_EQ(CatalogedAt(IdA()), DaysFromDateTime(clock->Now()));
    EXPECT_TRUE(ReadComputerValue(QStringLiteral("Cataloged"), IdA()).startsWith(QStringLiteral("2026-03-14T09:26:53.000")));
    // Without an id there is nothing to file the time under, so the call leaves no entry.
    MarkCataloged(QString());
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Cataloged"), QString()), QString());

    WriteComputerValue(QStringLiteral("Cataloged"), IdB(), QStringLiteral("last Tuesday"));
    // Text that is not a time reads as 0, the same as an id that was never catalogued, so a
    // damaged entry does no more than a missing one.
    EXPECT_EQ(CatalogedAt(IdB()), 0);
    EXPECT_EQ(CatalogedAt(QStringLiteral("{unknown}")), 0);
}
