/*
 * Checks how document places (user folders, cloud folders, disks) are found, how a disk or path
 * becomes a root, and how a stored root is matched to a disk again. The plain TEST cases feed text
 * helpers directly. The TEST_F cases run in a temporary home with a fake volume list, which they
 * fill through the fixture's shared pointer before asking for drives, disks or roots. Known places
 * are read from folders, files and variables, so these have to be planted before the lookup. The
 * last two tests go round the fake and run the system volume provider on made-up proc, dev and sys
 * trees.
 */
#include "core/DocPlaces.h"

#include "support/EnvVar.h"
#include "support/FakeVolumes.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <ostream>

using namespace pelidor;
using namespace pelidor::test;

// Lets gtest print a failed comparison as quoted text. gtest finds it by argument-dependent
// lookup, so it has to stand in the global namespace beside QString and not in the anonymous one
// below.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using test::FakeVolumes;
using test::Volume;

// A home folder with the OneDrive variables cleared and a fake set of volumes.
class DocPlacesTest : public EnvTest {
protected:
    void SetUp() override
    {
        // The provider and the test share this one object, so a later change to Volumes->List
        // shows in the next lookup without setting the provider again.
        Volumes = std::make_shared<FakeVolumes>();
        SetVolumeProvider(Volumes);
    }
    // The provider is set through a free function and not held by the fixture, so it is taken out
    // here before the next test runs.
    void TearDown() override { SetVolumeProvider(nullptr); }

    // An empty rel gives the home folder itself without a trailing slash, so results can be
    // compared as exact strings.
    QString Home(const QString& rel = {}) const { return rel.isEmpty() ? Env.Home() : Env.Home() + QLatin1Char('/') + rel; }

    // These three are members so that the cleared values hold for the whole test, whatever the
    // user running it has set. A test sets its own value with a local EnvVar, which gives way to
    // the cleared one again when its scope ends.
    EnvVar Consumer{"OneDriveConsumer", QString()};
    EnvVar Personal{"OneDrive", QString()};
    EnvVar Commercial{"OneDriveCommercial", QString()};
    std::shared_ptr<FakeVolumes> Volumes;
};

}  // namespace

TEST(DocPlacesTexts, NormalFolderAndRelPathUnder)
{
    // Blanks go before trailing slashes are cut, and the root keeps its only slash: cutting it too
    // would leave an empty path.
    EXPECT_EQ(NormalFolder(QStringLiteral(" /media/ann/STICK/ ")), QStringLiteral("/media/ann/STICK"));
    EXPECT_EQ(NormalFolder(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(NormalFolder(QStringLiteral("/a//")), QStringLiteral("/a"));

    struct Case {
        const char* Path;
        const char* Base;
        bool Under;
        const char* Rel;
    };
    // A trailing slash on either side makes no difference, and the match has to end at a folder
    // boundary. With base "/" that boundary is the base's own slash, so "/anything" gives
    // "anything". An empty path or base is never a match.
    const Case cases[] = {
        {"/home/ann/Documents/Offers", "/home/ann/Documents/", true, "Offers"},
        {"/home/ann/Documents", "/home/ann/Documents", true, ""},
        {"/home/ann/Documents/Offers/2024/", "/home/ann/Documents", true, "Offers/2024"},
        {"/home/ann/DocumentsOld", "/home/ann/Documents", false, ""},  // a sibling that merely starts alike
        {"/home/ann/documents/Offers", "/home/ann/Documents", false, ""},  // paths keep their case here
        {"/anything", "/", true, "anything"},
        {"", "/home", false, ""},
        {"/home", "", false, ""},
    };
    for (const Case& c : cases) {
        // Starts with a leftover value, so the cases that return false also prove that rel is
        // cleared and not left as it was.
        QString rel = QStringLiteral("stale");
        EXPECT_EQ(RelPathUnder(QString::fromUtf8(c.Path), QString::fromUtf8(c.Base), rel), c.Under) << c.Path;
        EXPECT_EQ(rel, QString::fromUtf8(c.Rel)) << c.Path;
    }

    // An empty sub path adds no slash, and a base of "/" does not get a second one, so the joined
    // path stays in the form NormalFolder gives.
    EXPECT_EQ(JoinSub(QStringLiteral("/media/x"), QString()), QStringLiteral("/media/x"));
    EXPECT_EQ(JoinSub(QStringLiteral("/media/x"), QStringLiteral("a/b")), QStringLiteral("/media/x/a/b"));
    EXPECT_EQ(JoinSub(QStringLiteral("/"), QStringLiteral("srv")), QStringLiteral("/srv"));
}

TEST(DocPlacesTexts, LabelsAndSerials)
{
    // A generic label says nothing about which disk it is, so such a disk has to be told apart by
    // its serial. The whole label is compared after trimming and case folding: "USB DRIVE 2" is a
    // label of its own, while an empty or blank one counts as generic.
    const std::pair<const char*, bool> labels[] = {
        {"USB DRIVE", true}, {" usb drive ", true}, {"", true},           {"   ", true},
        {"Nov\xC3\xBD svazek", true},  // folded before comparing
        {"EOS_DIGITAL", true},         {"Customer Smith", false}, {"USB DRIVE 2", false}, {"Data", true},
    };
    for (const auto& [label, generic] : labels)
        EXPECT_EQ(IsGenericDiscLabel(QString::fromUtf8(label)), generic) << label;

    // Only the eight-digit serial gets a dash in its middle here; the 32-digit one comes back
    // unchanged.
    EXPECT_EQ(VolumeSerialText(QStringLiteral("1A2B3C4D")), QStringLiteral("1A2B-3C4D"));
    EXPECT_EQ(VolumeSerialText(QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0")),
              QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0"));
    EXPECT_EQ(RootKindName(rkOneDriveWork), QStringLiteral("OneDrive for work"));
    EXPECT_EQ(RootKindName(rkRemovable), QStringLiteral("USB or external drive"));
}

TEST(DocPlacesTexts, DecodeFileTextHonoursByteOrderMarks)
{
    EXPECT_EQ(DecodeFileText(QByteArray("\xEF\xBB\xBF{\"a\":1}")), QStringLiteral("{\"a\":1}"));
    // The length is given because UTF-16 text holds zero bytes: two for the mark and two for each
    // brace make 6. Without it QByteArray would stop at the first zero and keep only three bytes.
    EXPECT_EQ(DecodeFileText(QByteArray("\xFF\xFE{\0}\0", 6)), QStringLiteral("{}"));
    // With no mark at the start the bytes are read as UTF-8, so C3 B6 becomes one letter.
    EXPECT_EQ(DecodeFileText(QByteArray("J\xC3\xB6rg")), QStringLiteral("J\u00F6rg"));
}

namespace {

// Returns the path it was given, so a test can create a folder and keep its name in one step.
// Missing parents are created too, and a folder that exists already is no error.
QString MakeFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// Creates the parent folder first, so a layout can plant a file several levels deep without
// preparing the way.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    WriteFileBytes(path, bytes);
}

}  // namespace

TEST_F(DocPlacesTest, KnownPlacesForHomeLayouts)
{
    using Home = std::function<QString(const char*)>;
    struct Case {
        const char* Name;
        std::function<void(const Home&)> Setup;
        // The order counts as well as the content, since the results are compared index by index.
        std::vector<std::pair<TRootKind, const char*>> Expected;  // paths relative to the home folder
    };
    const std::vector<Case> cases = {
        {"bare home", [](const Home&) {}, {}},
        {"usual user folders",
         [](const Home& h) {
             MakeFolder(h("Documents"));
             MakeFolder(h("Desktop"));
             MakeFolder(h("Downloads"));
         },
         {{rkDocuments, "Documents"}, {rkDesktop, "Desktop"}, {rkDownloads, "Downloads"}}},
        {"user-dirs.dirs renames one folder and switches another off",
         [](const Home& h) {
             // Both Dokumente and Documents exist, so only the entry in user-dirs.dirs can decide
             // for the first. Desktop exists too but is left out, because its entry names the home
             // folder itself. Downloads has no entry and keeps its usual name.
             MakeFolder(h("Dokumente"));
             MakeFolder(h("Documents"));
             MakeFolder(h("Desktop"));
             MakeFolder(h("Downloads"));
             // The configuration folder of the temporary environment lies beside the home folder,
             // hence the step up.
             WriteFile(h("../config/user-dirs.dirs"),
                       "# written by xdg-user-dirs-update\n"
                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                       "XDG_DESKTOP_DIR=\"$HOME/\"\n");
         },
         {{rkDocuments, "Dokumente"}, {rkDownloads, "Downloads"}}},
        {"dropbox personal and business from info.json",
         [](const Home& h) {
             const QString p = MakeFolder(h("Dropbox (Personal)"));
             const QString b = MakeFolder(h("Dropbox (Firm)"));
             // The byte order mark in front has to be dropped before parsing, or the JSON would
             // not be read and both folders would be missed.
             WriteFile(h(".dropbox/info.json"), QByteArray("\xEF\xBB\xBF") + "{\"personal\":{\"path\":\"" + p.toUtf8()
                                                     + "\"},\"business\":{\"path\":\"" + b.toUtf8() + "\"}}");
         },
         {{rkDropbox, "Dropbox (Personal)"}, {rkDropboxBusiness, "Dropbox (Firm)"}}},
        {"dropbox path gone: the usual folder, and no business",
         [](const Home& h) {
             MakeFolder(h("Dropbox"));
             // The path named here does not exist, so the lookup falls back to the Dropbox folder
             // in the home. The file has no business entry, and none is made up.
             WriteFile(h(".dropbox/info.json"), "{\"personal\":{\"path\":\"/nowhere/Dropbox\"}}");
         },
         {{rkDropbox, "Dropbox"}}},
        {"dropbox info.json broken, no usual folder",
         [](const Home& h) { WriteFile(h(".dropbox/info.json"), "{not json"); },
         {}},
        {"onedrive folders without variables",
         [](const Home& h) {
             MakeFolder(h("OneDrive"));
             MakeFolder(h("OneDrive - Contoso"));
         },
         {{rkOneDrive, "OneDrive"}, {rkOneDriveWork, "OneDrive - Contoso"}}},
        {"a user folder that is a file",
         [](const Home& h) { WriteFile(h("Documents"), "x"); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Has to be built before Setup and stay alive until the checks are done, as both the
        // planting and FindKnownPlaces work in its home. Being local to the loop, it keeps one
        // layout's folders out of the next.
        const TempEnv env;  // a fresh home for each layout
        const Home home = [&env](const char* rel) { return env.Home() + QLatin1Char('/') + QString::fromUtf8(rel); };
        c.Setup(home);
        const QList<TFoundKind> found = FindKnownPlaces();
        // Stops the test on a different count, because the loop below uses the index of found to
        // read Expected.
        ASSERT_EQ(found.size(), qsizetype(c.Expected.size()));
        for (int i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].Kind, c.Expected[size_t(i)].first) << i;
            EXPECT_EQ(found[i].Path, home(c.Expected[size_t(i)].second)) << i;
        }
    }
}

TEST_F(DocPlacesTest, OneDriveVariables)
{
    const QString personal = MakeFolder(Home(QStringLiteral("od-personal")));
    const QString work = MakeFolder(Home(QStringLiteral("od-work")));
    MakeFolder(Home(QStringLiteral("OneDrive")));  // not used once a variable is set
    {
        // "OneDrive" names the work folder: no personal place.
        const EnvVar a("OneDrive", work);
        const EnvVar b("OneDriveCommercial", work);
        // Empty although a folder called OneDrive exists in the home: once the variable is set,
        // the usual folder is not tried.
        EXPECT_EQ(KnownPlacePath(rkOneDrive), QString());
        EXPECT_EQ(KnownPlacePath(rkOneDriveWork), work);
    }
    {
        // The slash and the blank at the end have to be cut before the path is given back, as the
        // next check compares it with the plain folder.
        const EnvVar a("OneDrive", personal + QStringLiteral("/ "));
        EXPECT_EQ(KnownPlacePath(rkOneDrive), personal);
        // The work folder of the block above is gone again, since its EnvVar objects ended with
        // that scope.
        EXPECT_EQ(KnownPlacePath(rkOneDriveWork), QString());
    }
    {
        // The consumer variable comes first, so the personal place is found even while "OneDrive"
        // points to the work folder.
        const EnvVar a("OneDriveConsumer", personal);
        const EnvVar b("OneDrive", work);
        const EnvVar c("OneDriveCommercial", work);
        EXPECT_EQ(KnownPlacePath(rkOneDrive), personal);
    }
    {
        // A variable that names a missing folder gives no place at all; it does not lead back to
        // the OneDrive folder made above.
        const EnvVar a("OneDriveConsumer", Home(QStringLiteral("gone")));
        EXPECT_EQ(KnownPlacePath(rkOneDrive), QString());
    }
}

namespace {

// Volumes of a machine: the system volume, a labelled customer stick, a stick with a
// generic label, an unlabelled disc, a second fixed disk and a network share.
struct Machine {
    // Mount points of the planted volumes, as full paths below the test's root. The system volume
    // has no field, its mount point being "/".
    QString Stick, Generic, Disc, Data, Share;
};

// Creates a real folder for each mount point and replaces the fake's list. The test's own files
// lie below "/" as well, so a path outside the planted mounts belongs to the system volume.
Machine PlantVolumes(FakeVolumes& volumes, const QString& root)
{
    Machine m{root + QStringLiteral("/media/SMITH"), root + QStringLiteral("/media/USB DRIVE"),
              root + QStringLiteral("/media/cdrom"), root + QStringLiteral("/mnt/data"), root + QStringLiteral("/net/share")};
    for (const QString* p : {&m.Stick, &m.Generic, &m.Disc, &m.Data, &m.Share})
        MakeFolder(*p);
    // Tests rely on this order: MatchingDisksToRoots changes the generic stick through index 2.
    volumes.List = {
        Volume(QStringLiteral("/"), TDriveType::Fixed, QString(), QStringLiteral("0F1E2D3C4B5A6978"), true),
        Volume(m.Stick, TDriveType::Removable, QStringLiteral("SMITH"), QStringLiteral("1A2B3C4D")),
        Volume(m.Generic, TDriveType::Removable, QStringLiteral("USB DRIVE"), QStringLiteral("5E6F7A8B")),
        Volume(m.Disc, TDriveType::Optical, QString(), QStringLiteral("1234ABCD")),
        Volume(m.Data, TDriveType::Fixed, QStringLiteral("Archive"), QStringLiteral("99887766")),
        Volume(m.Share, TDriveType::Network, QStringLiteral("share"), QString()),
    };
    return m;
}

}  // namespace

TEST_F(DocPlacesTest, DrivesAndDisks)
{
    const Machine m = PlantVolumes(*Volumes, Env.Root());

    // In path order: ".../media/SMITH", ".../media/USB DRIVE", ".../media/cdrom", ".../mnt/data".
    EXPECT_EQ(ListDrives(), (QStringList{QStringLiteral("/"), m.Stick, m.Generic, m.Disc, m.Data}));
    const QList<TDiskInfo> disks = ListDisks();
    ASSERT_EQ(disks.size(), 4);  // not the system volume, not the share
    // The three flags at the end are true, in turn, for the optical disc, for the sticks, and for
    // a disk whose label is generic or empty.
    EXPECT_EQ(disks[0], (TDiskInfo{m.Stick, QStringLiteral("SMITH"), QStringLiteral("1A2B3C4D"), false, true, false}));
    EXPECT_EQ(disks[1], (TDiskInfo{m.Generic, QStringLiteral("USB DRIVE"), QStringLiteral("5E6F7A8B"), false, true, true}));
    EXPECT_EQ(disks[2], (TDiskInfo{m.Disc, QString(), QStringLiteral("1234ABCD"), true, false, true}));
    EXPECT_EQ(disks[3], (TDiskInfo{m.Data, QStringLiteral("Archive"), QStringLiteral("99887766"), false, false, false}));

    // "/" is a mount point above this path too, so the deepest one that holds the path has to win.
    EXPECT_EQ(DriveOf(m.Stick + QStringLiteral("/Invoices/2024")), m.Stick);
    EXPECT_EQ(DriveOf(m.Stick), m.Stick);
    EXPECT_EQ(DriveOf(m.Stick + QStringLiteral("x")), QStringLiteral("/"));  // a sibling, not below it
    EXPECT_EQ(DriveOf(QStringLiteral("relative/path")), QString());
    QString label, serial;
    // The share has a label in the fake list, yet it is refused because of its type.
    EXPECT_FALSE(VolumeInfo(m.Share + QStringLiteral("/x"), label, serial));  // a network path
    ASSERT_TRUE(VolumeInfo(m.Stick + QStringLiteral("/x"), label, serial));
    EXPECT_EQ(label, QStringLiteral("SMITH"));
    EXPECT_EQ(serial, QStringLiteral("1A2B3C4D"));
    EXPECT_TRUE(IsRemovableOrOptical(m.Disc + QStringLiteral("/VIDEO_TS")));
    EXPECT_TRUE(IsOpticalDrive(m.Disc));
    EXPECT_FALSE(IsRemovableOrOptical(m.Data));
    // Labels are compared trimmed and without regard to case, so " archive " finds "Archive".
    EXPECT_EQ(FindDriveByLabel(QStringLiteral(" archive ")), m.Data);
    EXPECT_EQ(FindDriveByLabel(QStringLiteral("share")), QString());  // network shares are no drives
    // A blank label must find nothing. Matching it as an empty text would hit the unlabelled disc.
    EXPECT_EQ(FindDriveByLabel(QStringLiteral("  ")), QString());
}

TEST_F(DocPlacesTest, RootsFromDisksAndPaths)
{
    const Machine m = PlantVolumes(*Volumes, Env.Root());
    const QString documents = MakeFolder(Home(QStringLiteral("Documents")));
    MakeFolder(documents + QStringLiteral("/Offers/2024"));

    const QList<TDiskInfo> disks = ListDisks();
    const TDocRoot disc = RootFromDisk(disks[2]);
    // The disc has no label, so its name is made from the serial in its dashed form.
    EXPECT_EQ(disc.Name, QStringLiteral("Disc 1234-ABCD"));
    EXPECT_EQ(disc.Kind, rkRemovable);
    EXPECT_TRUE(disc.BySerial);
    EXPECT_TRUE(disc.Optical);
    EXPECT_EQ(disc.FullPath, m.Disc);
    EXPECT_TRUE(disc.Id.startsWith(QLatin1Char('{')));
    EXPECT_TRUE(RootFromDisk(disks[1]).BySerial);   // "USB DRIVE"
    EXPECT_FALSE(RootFromDisk(disks[0]).BySerial);  // a label of its own
    EXPECT_EQ(RootFromDisk(disks[0]).Name, QStringLiteral("SMITH"));

    // The folder also lies on the system volume, but a known place is kept by its kind and not by
    // a drive or full path. The place itself has an empty sub path.
    TDocRoot r = RootFromPath(documents);
    EXPECT_EQ(r.Kind, rkDocuments);
    EXPECT_EQ(r.SubPath, QString());
    EXPECT_EQ(r.Name, QStringLiteral("Documents"));

    // The deepest known place above the folder gives the kind, the rest becomes the sub path, and
    // the last folder gives the name. The trailing slash is dropped from both paths.
    r = RootFromPath(documents + QStringLiteral("/Offers/2024/"));
    EXPECT_EQ(r.Kind, rkDocuments);
    EXPECT_EQ(r.SubPath, QStringLiteral("Offers/2024"));
    EXPECT_EQ(r.Name, QStringLiteral("2024"));
    EXPECT_EQ(r.FullPath, documents + QStringLiteral("/Offers/2024"));

    // This folder is never created: the root is worked out from the path and the volume that holds
    // it.
    r = RootFromPath(m.Generic + QStringLiteral("/Invoices"));
    EXPECT_EQ(r.Kind, rkRemovable);
    EXPECT_EQ(r.SubPath, QStringLiteral("Invoices"));
    EXPECT_EQ(r.VolumeLabel, QStringLiteral("USB DRIVE"));
    EXPECT_EQ(r.VolumeSerial, QStringLiteral("5E6F7A8B"));
    EXPECT_TRUE(r.BySerial);

    r = RootFromPath(m.Stick);
    EXPECT_EQ(r.Kind, rkRemovable);
    EXPECT_EQ(r.SubPath, QString());
    EXPECT_EQ(r.Name, QStringLiteral("SMITH"));  // a drive root is named by its label
    EXPECT_FALSE(r.BySerial);

    r = RootFromPath(m.Data + QStringLiteral("/Projects"));
    EXPECT_EQ(r.Kind, rkFolder);  // a fixed disk: kept by its path
    EXPECT_EQ(r.VolumeLabel, QStringLiteral("Archive"));
    EXPECT_EQ(r.Name, QStringLiteral("Projects"));

    // Label and serial stay empty for a network place, even though the fake volume carries the
    // label "share".
    r = RootFromPath(m.Share + QStringLiteral("/Team"));
    EXPECT_EQ(r.Kind, rkFolder);
    EXPECT_EQ(r.VolumeLabel, QString());
    EXPECT_EQ(r.VolumeSerial, QString());
}

TEST_F(DocPlacesTest, MatchingDisksToRoots)
{
    const Machine m = PlantVolumes(*Volumes, Env.Root());
    // A second stick labelled like the first, earlier in path order.
    const QString twin = MakeFolder(Env.Root() + QStringLiteral("/media/AAA"));
    // Appended at the end of the list, but its path sorts before the first stick's. The label
    // differs in case only, so it matches "SMITH" too.
    Volumes->List.append(Volume(twin, TDriveType::Removable, QStringLiteral("smith"), QStringLiteral("00000001")));

    TDocRoot byLabel;
    byLabel.Kind = rkRemovable;
    byLabel.VolumeLabel = QStringLiteral("SMITH");
    // Written in lower case while the volume has "1A2B3C4D", so finding the right stick below also
    // needs a comparison without regard to case.
    byLabel.VolumeSerial = QStringLiteral("1a2b3c4d");
    EXPECT_TRUE(DiskMatchesRoot(twin, byLabel));  // label alone decides for a label of its own
    EXPECT_TRUE(DiskMatchesRoot(m.Stick, byLabel));
    EXPECT_EQ(FindDriveOfRoot(byLabel), m.Stick);  // the exact serial beats the earlier label match
    byLabel.VolumeSerial = QStringLiteral("FFFFFFFF");
    EXPECT_EQ(FindDriveOfRoot(byLabel), twin);  // no serial match: the first label match

    // BySerial is not set here: the generic label alone is enough to make the serial decide.
    TDocRoot bySerial;
    bySerial.Kind = rkRemovable;
    bySerial.VolumeLabel = QStringLiteral("USB DRIVE");
    bySerial.VolumeSerial = QStringLiteral("5E6F7A8B");
    EXPECT_TRUE(DiskMatchesRoot(m.Generic, bySerial));
    // Changes the volume at m.Generic in place. Label and path stay the same, so only the serial
    // can cause the mismatch that follows.
    Volumes->List[2].Serial = QStringLiteral("00000002");  // another stick called "USB DRIVE"
    EXPECT_FALSE(DiskMatchesRoot(m.Generic, bySerial));
    // For a generic label there is no falling back to a label match, as there is for "SMITH"
    // above; any stick called "USB DRIVE" could otherwise pass for the stored one.
    EXPECT_EQ(FindDriveOfRoot(bySerial), QString());

    // With neither label nor serial there is nothing to compare, so such a root matches no disk.
    TDocRoot neither;
    neither.Kind = rkRemovable;
    EXPECT_FALSE(DiskMatchesRoot(m.Stick, neither));
    EXPECT_FALSE(DiskMatchesRoot(m.Share, byLabel));
}

TEST(DocPlacesTexts, DiskRootText)
{
    TDocRoot r;
    r.Name = QStringLiteral("Disk 1A2B-3C4D");
    r.VolumeSerial = QStringLiteral("1A2B3C4D");
    // Without a label the serial is the only thing to tell the disk by, so the text shows it and
    // says that the label is none.
    EXPECT_EQ(DiskRootText(r), QStringLiteral("\"Disk 1A2B-3C4D\" (label none, serial 1A2B-3C4D)"));
    r.VolumeLabel = QStringLiteral("Smith");
    // A label that decides by itself is shown alone, in place of the root's name.
    EXPECT_EQ(DiskRootText(r), QStringLiteral("\"Smith\""));
    r.BySerial = true;
    EXPECT_EQ(DiskRootText(r), QStringLiteral("\"Disk 1A2B-3C4D\" (label Smith, serial 1A2B-3C4D)"));
    // A fresh root, so that no label or serial is left over and only the name can be shown.
    r = TDocRoot();
    r.Name = QStringLiteral("Photos");
    EXPECT_EQ(DiskRootText(r), QStringLiteral("\"Photos\""));
}

TEST_F(DocPlacesTest, SystemProviderReadsMountsLabelsAndRemovableDisks)
{
    const QString root = Env.Root();
    const QString proc = root + QStringLiteral("/proc"), dev = root + QStringLiteral("/dev"), sys = root + QStringLiteral("/sys");
    // Empty files stand in for the device nodes, so the links below have something to resolve to.
    for (const char* name : {"sda2", "sdb1", "sr0", "nvme0n1p3", "loop4"})
        WriteFile(dev + QLatin1Char('/') + QString::fromLatin1(name), "");
    // QFile::link does not create missing folders, so both have to exist before the links are
    // made.
    MakeFolder(dev + QStringLiteral("/disk/by-uuid"));
    MakeFolder(dev + QStringLiteral("/disk/by-label"));
    // The target is relative to the link's own folder: from dev/disk/by-uuid two steps up lead to
    // dev, so "../../sdb1" is dev/sdb1.
    auto link = [&](const QString& from, const char* to) { QFile::link(QStringLiteral("../../") + QString::fromLatin1(to), from); };
    link(dev + QStringLiteral("/disk/by-uuid/0a1b2c3d-1111-2222-3333-444455556666"), "sda2");
    link(dev + QStringLiteral("/disk/by-uuid/ABCD-1234"), "sdb1");
    link(dev + QStringLiteral("/disk/by-uuid/0F1E2D3C4B5A6978"), "nvme0n1p3");
    // The same blank is written in two ways: udev escapes it as \x20 in the link name, while
    // mountinfo below uses the octal \040. Both have to be decoded to get the label and the mount
    // point.
    link(dev + QStringLiteral("/disk/by-label/CUSTOMER\\x20SMITH"), "sdb1");
    link(dev + QStringLiteral("/disk/by-label/Archive"), "nvme0n1p3");
    // /sys/class/block/<dev> links to the device folder; a partition's disk holds "removable".
    for (const auto& [disk, part, removable] : {std::tuple{"sda", "sda2", "0"}, std::tuple{"sdb", "sdb1", "1"},
                                                std::tuple{"nvme0n1", "nvme0n1p3", "0"}}) {
        // The partition's folder lies inside its disk's folder. The flag is therefore found one
        // level above the place the class link leads to, as sda2 has no "removable" of its own.
        const QString folder = sys + QStringLiteral("/devices/pci/block/") + QString::fromLatin1(disk);
        WriteFile(folder + QStringLiteral("/removable"), removable);
        WriteFile(folder + QLatin1Char('/') + QString::fromLatin1(part) + QStringLiteral("/partition"), "1");
        MakeFolder(sys + QStringLiteral("/class/block"));
        QFile::link(QStringLiteral("../../devices/pci/block/") + QString::fromLatin1(disk) + QLatin1Char('/') + QString::fromLatin1(part),
                    sys + QStringLiteral("/class/block/") + QString::fromLatin1(part));
    }
    // The fields after the mount options, such as shared:1, are optional, so the file-system type
    // has to be found after the lone dash and not by a fixed position. The fourth field is the
    // folder inside the file system: it is /srv/data for the bind mount and "/" for the other
    // rows.
    WriteFile(proc + QStringLiteral("/self/mountinfo"),
              "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
              "23 22 0:5 / /proc rw - proc proc rw\n"
              "40 22 8:17 / /media/ann/CUSTOMER\\040SMITH rw,nosuid shared:9 - vfat /dev/sdb1 rw\n"
              "41 22 11:0 / /media/ann/cdrom ro - iso9660 /dev/sr0 ro\n"
              "42 22 259:3 / /mnt/archive rw - ntfs3 /dev/nvme0n1p3 rw\n"
              "43 22 8:2 /srv/data /srv/bound rw - ext4 /dev/sda2 rw\n"  // a bind mount of a folder
              "44 22 0:50 / /net/share rw - cifs //server/share rw\n"
              "45 22 7:4 / /snap/core/1 ro - squashfs /dev/loop4 ro\n");

    const QList<TVolumeEntry> list = NewSystemVolumeProvider(proc, dev, sys)->Volumes();
    // Gives a pointer into list, valid as long as list lives, or null when nothing is mounted
    // there.
    auto find = [&](const char* mount) -> const TVolumeEntry* {
        for (const TVolumeEntry& v : list)
            if (v.Root == QString::fromUtf8(mount))
                return &v;
        return nullptr;
    };
    // Eight rows less the bind mount, which shows a folder of a volume that is listed already.
    ASSERT_EQ(list.size(), 7);
    EXPECT_EQ(find("/srv/bound"), nullptr);
    ASSERT_NE(find("/"), nullptr);
    EXPECT_TRUE(find("/")->System);
    EXPECT_EQ(find("/")->Type, TDriveType::Fixed);
    // The dashes are taken out and the letters made upper case, the form in which serials are
    // stored and compared.
    EXPECT_EQ(find("/")->Serial, QStringLiteral("0A1B2C3D111122223333444455556666"));
    const TVolumeEntry* stick = find("/media/ann/CUSTOMER SMITH");
    ASSERT_NE(stick, nullptr);
    // The stick's disk sdb has 1 in its "removable" file, while sda and nvme0n1 have 0 and come
    // out as fixed.
    EXPECT_EQ(stick->Type, TDriveType::Removable);
    EXPECT_EQ(stick->Label, QStringLiteral("CUSTOMER SMITH"));
    EXPECT_EQ(stick->Serial, QStringLiteral("ABCD1234"));
    EXPECT_EQ(find("/media/ann/cdrom")->Type, TDriveType::Optical);
    EXPECT_EQ(find("/mnt/archive")->Type, TDriveType::Fixed);
    // Of this 16-digit id only the last eight digits are kept: 0F1E2D3C4B5A6978 gives 4B5A6978.
    EXPECT_EQ(find("/mnt/archive")->Serial, QStringLiteral("4B5A6978"));
    EXPECT_EQ(find("/mnt/archive")->Label, QStringLiteral("Archive"));
    EXPECT_EQ(find("/net/share")->Type, TDriveType::Network);
    EXPECT_EQ(find("/proc")->Type, TDriveType::Other);
    // A loop device is a block device too, but a mounted squashfs image is not a disk to offer.
    EXPECT_EQ(find("/snap/core/1")->Type, TDriveType::Other);
}

// Mounts without a block device, by their file-system type: shares and remote folders are
// network places; the system's own pseudo file systems are other.
TEST_F(DocPlacesTest, MountTypesWithoutADeviceAreNetworkOrOther)
{
    struct Case {
        const char* line;  // mountinfo from the mount point on
        const char* mount;
        TDriveType type;
    };
    // "fuse" in the type does not settle it: gvfsd-fuse, rclone and sshfs are network places,
    // while the portal is not.
    const Case cases[] = {
        {"/run/user/1000/gvfs rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000", "/run/user/1000/gvfs",
         TDriveType::Network},
        {"/home/ann/Cloud rw,nosuid,nodev - fuse.rclone gdrive: rw,user_id=1000", "/home/ann/Cloud", TDriveType::Network},
        {"/mnt/nas rw - nfs4 nas:/export rw", "/mnt/nas", TDriveType::Network},
        {"/net/share rw - cifs //server/share rw", "/net/share", TDriveType::Network},
        {"/home/ann/remote rw - fuse.sshfs ann@host: rw", "/home/ann/remote", TDriveType::Network},
        {"/run/user/1000/doc rw - fuse.portal portal rw", "/run/user/1000/doc", TDriveType::Other},
        {"/tmp rw - tmpfs tmpfs rw", "/tmp", TDriveType::Other},
    };
    const QString proc = Env.Root() + QStringLiteral("/proc");
    QByteArray info;
    int id = 30;
    for (const Case& c : cases) {
        // The counter serves as mount id and as minor device number, which keeps the rows
        // distinct. Major number 0 marks a mount without a block device, so the first row starts
        // with "30 22 0:30 / /run/user/1000/gvfs".
        info += QByteArray::number(id) + " 22 0:" + QByteArray::number(id) + " / " + c.line + '\n';
        ++id;
    }
    WriteFile(proc + QStringLiteral("/self/mountinfo"), info);

    // Nothing is planted in dev or sys for this test, so the types have to come from mountinfo
    // alone.
    const QList<TVolumeEntry> list =
        NewSystemVolumeProvider(proc, Env.Root() + QStringLiteral("/dev"), Env.Root() + QStringLiteral("/sys"))->Volumes();
    // Mounts of type Other are listed as well; leaving them out is not the provider's task.
    ASSERT_EQ(list.size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const TVolumeEntry& v) { return v.Root == QString::fromUtf8(c.mount); });
        // Has to stop the test here, since the next line reads through the iterator.
        ASSERT_NE(it, list.end()) << c.mount;
        EXPECT_EQ(it->Type, c.type) << c.mount;
    }
}
