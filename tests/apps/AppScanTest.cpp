/*
 * Checks the program scan from its text helpers up to complete runs, on file trees built in a
 * temporary folder. The early tests fill a TAppScanData by hand or call one walk or parser, so a
 * failure there points at a single step. AppScanTreeTest then builds one tree with PATH, desktop
 * entries, packages, Steam and program folders, and passes it to RunAppScan through a TScanSetup.
 * The expected lists depend on the order in which sources are read, because the first source to
 * record a path keeps it. Later tests change that tree or the tools' answers before they run the
 * scan again, so an edit to the shared SetUp shifts their counts as well.
 */
#include "apps/AppGames.h"
#include "apps/AppLaunch.h"
#include "apps/AppScan.h"
#include "apps/AppScanSupport.h"
#include "core/DocPlaces.h"
#include "platform/Errors.h"
#include "support/FakeVolumes.h"

#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Builds a catalogue row with the key "tool" from the parts that a test varies. The default "-"
// keeps packages out of the result, so a test has to ask for them by a mask or by an empty text.
TCatalogApp Row(const QString& exes, const QString& folders = {}, const QString& uninstall = QStringLiteral("-"),
                const QString& name = QStringLiteral("Tool"))
{
    return {QStringLiteral("tool"), name, QStringLiteral("Files"), exes, folders, uninstall, QString()};
}

// Drops the folders, so that expectations need not repeat the temporary path. The order stays as
// it came, which lets callers check that too.
QStringList Names(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names.append(QFileInfo(p).fileName());
    return names;
}

class AppScanTest : public EnvTest {
protected:
    // Turns a path relative to the test's tree into a full one.
    QString P(const QString& rel) const { return Env.Path(rel); }
};

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

TEST(AppScanHelpers, SplitListUnquotePathAndSkippedFolders)
{
    // Splitting at ";" gives four pieces here: two names with blanks around them, one empty piece
    // and one of blanks. After trimming, the two names are left, in their order.
    EXPECT_EQ(SplitList(QStringLiteral(" a.exe ;; b.exe;  ")), (QStringList{"a.exe", "b.exe"}));
    EXPECT_TRUE(SplitList(QStringLiteral(" ; ")).isEmpty());

    // An opening quote decides the case. With one, the path runs to the closing quote and the
    // arguments after it fall away, or to the end of the text when no quote closes it. Without
    // one, the whole trimmed text is the path, "-x" included, because a blank may belong to a
    // folder name.
    const struct {
        const char* text;
        const char* path;
    } quoted[] = {
        {"  /opt/app/app -x ", "/opt/app/app -x"},
        {"\"/opt/my app/app\" --flag", "/opt/my app/app"},
        {"\"/opt/unclosed", "/opt/unclosed"},
        {"", ""},
    };
    for (const auto& c : quoted)
        EXPECT_EQ(UnquotePath(QString::fromUtf8(c.text)), QString::fromUtf8(c.path)) << c.text;

    for (const char* name : {"$Recycle.Bin", ".git", "Windows", "COMMON FILES", "programdata", "Package Cache"})
        EXPECT_TRUE(IsSkippedFolder(QString::fromUtf8(name))) << name;
    // "Windows2" shows that a whole name is compared and not its beginning. "tmp" passes here
    // although the walk over drive tops leaves it out, so that walk has names of its own to skip.
    for (const char* name : {"bin", "GIMP 2", "Windows2", "tmp"})
        EXPECT_FALSE(IsSkippedFolder(QString::fromUtf8(name))) << name;
}

TEST_F(AppScanTest, ProgramFilesAreExecutablesOrNamedAsPrograms)
{
    // Either the execute bit or a program's file ending is enough: "tool" passes by its bit, while
    // "Setup.EXE" and the AppImage pass without one. A shared library is refused in spite of its
    // bit, and a folder is refused in spite of its ".exe" name.
    EXPECT_TRUE(IsProgramFile(MakeProgram(P("a/tool"))));
    EXPECT_TRUE(IsProgramFile(MakeFile(P("a/Setup.EXE"))));
    EXPECT_TRUE(IsProgramFile(MakeFile(P("a/App-1.0.AppImage"))));
    EXPECT_FALSE(IsProgramFile(MakeFile(P("a/readme"))));
    EXPECT_FALSE(IsProgramFile(MakeProgram(P("a/libfoo.so.1"))));
    EXPECT_FALSE(IsProgramFile(MakeFolder(P("a/folder.exe"))));
}

// ---- recording and copies ------------------------------------------------------------------

TEST(AppScanData, TheFirstSourceKeepsAPathAndCopiesFollowTheProgramRule)
{
    // Seven calls leave five recorded paths: the second "/usr/bin/putty" is a repeat and the empty
    // path is not taken.
    TAppScanData data;
    data.AddExe(QStringLiteral("/usr/bin/putty"), kSourceProgramPath);
    data.AddExe(QStringLiteral("/usr/bin/putty"), kSourceProgramFiles);
    data.AddExe(QStringLiteral("/opt/PuTTY/PUTTY.EXE"), kSourceProgramFiles);
    data.AddExe(QStringLiteral("/opt/Tools/rufus-4.5.exe"), kSourceLocalDrive);
    data.AddExe(QStringLiteral("/opt/Tools/rufus-4.6"), kSourceLocalDrive);
    data.AddExe(QStringLiteral("/opt/Tools/Rufus.txt.exe"), kSourceLocalDrive);
    data.AddExe(QString(), kSourceLocalDrive);

    EXPECT_EQ(data.SourceOf(QStringLiteral("/usr/bin/putty")), kSourceProgramPath);
    // The list under a file name holds a repeated path once, so a program met by two sources is
    // not offered twice.
    EXPECT_EQ(data.Exes.value(QStringLiteral("putty")), QStringList{"/usr/bin/putty"});
    EXPECT_EQ(data.Sources.size(), 5);

    // "putty.exe" names the Windows file and the Linux program.
    QStringList putty = data.CopiesOfExe(QStringLiteral("PuTTY.exe"));
    // Sorted because the test makes no demand on the order of copies; capitals come before small
    // letters in this sort.
    putty.sort();
    EXPECT_EQ(putty, (QStringList{"/opt/PuTTY/PUTTY.EXE", "/usr/bin/putty"}));
    // The mask is tried with its ".exe" and also without it for Linux programs. So "rufus*.exe"
    // takes "rufus-4.5.exe" directly and "rufus-4.6" through "rufus*", and the star also spans the
    // ".txt" of the third file.
    QStringList rufus = data.CopiesOfExe(QStringLiteral("rufus*.exe"));
    rufus.sort();
    EXPECT_EQ(rufus, (QStringList{"/opt/Tools/Rufus.txt.exe", "/opt/Tools/rufus-4.5.exe", "/opt/Tools/rufus-4.6"}));
    EXPECT_TRUE(data.CopiesOfExe(QStringLiteral("nothing.exe")).isEmpty());
}

// ---- folders -----------------------------------------------------------------------------------

TEST_F(AppScanTest, FolderPatternsExpandUnderEachProgramFolderIgnoringCase)
{
    const QStringList pf{P("pf1"), P("pf2")};
    MakeFolder(P("pf1/GIMP 2/bin"));
    MakeFolder(P("pf2/gimp 3/BIN"));
    MakeFolder(P("pf2/Other/bin"));
    MakeFolder(P("pf1/PuTTY"));
    MakeFolder(P("local/Discord/app-1.0.9"));

    // %PF% is replaced by the program folders in turn, so the match in pf1 comes before the one in
    // pf2. Names compare without case, but the result carries the spelling on disk, as in "gimp
    // 3/BIN". "Other/bin" fails at the GIMP* step.
    EXPECT_EQ(ExpandFolders(QStringLiteral("%PF%\\GIMP*\\bin"), pf),
              (QStringList{P("pf1/GIMP 2/bin"), P("pf2/gimp 3/BIN")}));
    // The variable's name also ignores case, and "/" separates folders as well as "\\" does.
    EXPECT_EQ(ExpandFolders(QStringLiteral("%pf%/putty"), pf), QStringList{P("pf1/PuTTY")});
    {
        // %LOCALAPPDATA% is read from XDG_DATA_HOME. The inner block ends the variable's change
        // before the patterns below are tried.
        EnvVar data("XDG_DATA_HOME", P("local").toUtf8());
        EXPECT_EQ(ExpandFolders(QStringLiteral("%LOCALAPPDATA%\\Discord\\app-*"), pf),
                  QStringList{P("local/Discord/app-1.0.9")});
    }
    // A pattern that cannot be placed in the tree gives an empty list and no error: a Windows
    // system folder, a drive letter, a folder that does not exist and an unknown variable.
    for (const char* nothing : {"%SystemRoot%\\System32", "C:\\Tools", "%PF%\\Missing*\\bin", "%NOSUCH%\\x"})
        EXPECT_TRUE(ExpandFolders(QString::fromUtf8(nothing), pf).isEmpty()) << nothing;
}

TEST_F(AppScanTest, FindInFolderTakesOtherCaseNamesAndLinuxPrograms)
{
    const QString f = MakeFolder(P("bin"));
    // These three names differ in case alone, so the test needs a file system that tells them
    // apart.
    MakeFile(P("bin/PuTTY.exe"));
    MakeProgram(P("bin/putty"));
    MakeFile(P("bin/Putty"));  // not a program: the Linux form needs the execute bit
    MakeProgram(P("bin/gimp-2.10"));
    MakeFile(P("bin/gimp-2.10.exe"));
    MakeFile(P("bin/gimp-x.exe"));

    EXPECT_EQ(Names(FindInFolder(f, QStringLiteral("putty.exe"))), (QStringList{"PuTTY.exe", "putty"}));
    // The digit class lets "2.10" through and stops "gimp-x.exe". The file without an ending comes
    // from the Linux form of the mask and has its execute bit set.
    EXPECT_EQ(Names(FindInFolder(f, QStringLiteral("gimp-[0-9]*.exe"))), (QStringList{"gimp-2.10", "gimp-2.10.exe"}));
    // A class without its closing bracket is no valid mask and matches nothing.
    EXPECT_TRUE(FindInFolder(f, QStringLiteral("gimp-[0-9.exe")).isEmpty());
    // An empty folder text must give nothing, since Qt's QDir would take it for the working
    // folder.
    EXPECT_TRUE(FindInFolder(QString(), QStringLiteral("putty.exe")).isEmpty());
}

TEST_F(AppScanTest, FolderWalksSkipNamedAndLinkedFoldersAndShareOneBudget)
{
    // The walk below goes three levels under pf. App is level 1, bin 2 and deep 3, so "inDepth" is
    // reached, while "deeper" would be level 4.
    MakeProgram(P("pf/App/app"));
    MakeProgram(P("pf/App/bin/deep/deeper/tooDeep"));
    MakeProgram(P("pf/App/bin/deep/inDepth"));
    MakeProgram(P("pf/$Recycle.Bin/hidden"));
    MakeProgram(P("pf/.git/hook"));
    MakeProgram(P("pf/Windows/win"));
    MakeProgram(P("pf/Common Files/common"));
    MakeProgram(P("outside/linked"));
    // The link leads to a real folder with a program in it, so a walk that followed links would
    // report "linked".
    MakeLink(P("outside"), P("pf/Linked"));
    MakeFile(P("pf/App/notes.txt"));

    TAppScanData data;
    // The budget is passed by reference and goes down by one for a folder that is listed. The
    // caller can therefore hand the same number to several walks and bound them together.
    int budget = 100;
    ScanExeFolder(data, P("pf"), kSourceProgramFiles, 3, budget);
    QStringList found = data.Sources.keys();
    found.sort();
    EXPECT_EQ(found, (QStringList{P("pf/App/app"), P("pf/App/bin/deep/inDepth")}));
    // The skipped and linked folders cost nothing, or the rest would be lower than 96.
    EXPECT_EQ(budget, 100 - 4);  // pf, App, bin, deep (deeper lies below the depth)

    // A used-up budget lists nothing more.
    TAppScanData later;
    // Two listings pay for pf and App. The program directly in App is found, but bin is not
    // opened, so "inDepth" is missing this time.
    int little = 2;
    ScanExeFolder(later, P("pf"), kSourceProgramFiles, 3, little);
    EXPECT_EQ(little, 0);
    EXPECT_EQ(later.Sources.keys(), QStringList{P("pf/App/app")});
}

TEST_F(AppScanTest, DriveTopsSkipTheSystemFoldersAndLookOneLevelDown)
{
    MakeProgram(P("vol/top"));
    MakeProgram(P("vol/tools/tool"));
    // "tool" lies one folder below the top of the volume and is expected; "deeper" lies two below
    // and is not.
    MakeProgram(P("vol/tools/sub/deeper"));
    MakeProgram(P("vol/proc/p"));
    MakeProgram(P("vol/tmp/t"));
    MakeProgram(P("usb/stick"));
    // Replaces the machine's volumes by one fixed and one removable drive, so the result does not
    // depend on the computer that runs the test. The program on the removable drive must not
    // appear.
    auto volumes = std::make_shared<FakeVolumes>();
    volumes->Set({Volume(P("vol"), TDriveType::Fixed, {}, {}), Volume(P("usb"), TDriveType::Removable, {}, {})});
    SetVolumeProvider(volumes);
    TAppScanData data;
    int budget = 100;
    ReadDriveTops(data, budget);
    // The provider is shared by the whole process, so it is reset before the checks; otherwise
    // later tests would still see these volumes.
    SetVolumeProvider(nullptr);
    QStringList found = data.Sources.keys();
    found.sort();
    EXPECT_EQ(found, (QStringList{P("vol/tools/tool"), P("vol/top")}));
    EXPECT_EQ(data.SourceOf(P("vol/top")), kSourceLocalDrive);
}

TEST_F(AppScanTest, DesktopEntryFoldersPassOverHiddenAndLinkedFolders)
{
    // The text ends in "Name=" so that an entry only has to add its name. All entries start the
    // same existing program, which means that a missing one was left out for its place or kind and
    // not for its target.
    const QByteArray exec = "Type=Application\nExec=" + MakeProgram(P("bin/prog")).toUtf8() + "\nName=";
    MakeDesktopEntry(P("apps/a.desktop"), exec + "A");
    MakeDesktopEntry(P("apps/.hidden.desktop"), exec + "Hidden");
    MakeDesktopEntry(P("apps/.cache/c.desktop"), exec + "In a hidden folder");
    MakeDesktopEntry(P("other/d.desktop"), exec + "In a linked folder");
    MakeLink(P("other"), P("apps/linked"));
    // A link to an entry file is followed, unlike a link to a folder. The shortcut keeps the path
    // of the link and not that of the file behind it.
    MakeLink(MakeDesktopEntry(P("elsewhere/e.desktop"), exec + "Linked entry"), P("apps/sub/b-link.desktop"));
    MakeLink(P("nowhere.desktop"), P("apps/broken.desktop"));
    // Opening a FIFO to read waits for a writer, and none comes here. The scan has to recognise it
    // before opening it, or this test would hang.
    MakeHostileFile(P("apps/fifo.desktop"), THostileFile::Fifo);
    TAppScanData data;
    ScanShortcutFolder(data, P("apps/"), 4);
    QStringList found;
    for (const TShortcutInfo& s : data.Shortcuts)
        found << s.Name + u' ' + s.LinkFile;
    EXPECT_EQ(found, (QStringList{"A " + P("apps/a.desktop"), "Linked entry " + P("apps/sub/b-link.desktop")}));
}

// ---- catalogue rows ------------------------------------------------------------------------

TEST_F(AppScanTest, CatalogRowsTakeProgramPathPackagesFoldersAndCopies)
{
    // The paths below are reached in five different ways: by PATH, as a package's launcher, inside
    // the package's folder, through a folder pattern and as a recorded copy.
    const QString onPath = MakeProgram(P("path/tool"));
    const QString launcher = MakeProgram(P("flatpak/exports/bin/org.example.Tool"));
    const QString pkgFolder = MakeFolder(P("flatpak/app/org.example.Tool/files"));
    const QString inPkg = MakeProgram(P("flatpak/app/org.example.Tool/files/tool"));
    const QString inPf = MakeProgram(P("pf/Tool Suite/TOOL"));
    const QString copy = MakeFile(P("drive/tool.exe"));

    // The data is filled by hand, so that FindCatalogApp is checked without a scan before it.
    TAppScanData data;
    data.RegApps.append({QStringLiteral("tool"), onPath});
    // An entry under another name, which the row for "tool" must leave alone.
    data.RegApps.append({QStringLiteral("gone"), P("path/gone")});
    TUninstallInfo pkg{QStringLiteral("Example Tool"), pkgFolder, launcher, QStringLiteral("org.example.Tool"), true,
                       true};
    data.Uninstalls.append(pkg);
    data.AddExe(copy, kSourceLocalDrive);
    // Also recorded as a copy, so the path can reach the result in two ways; the expected lists
    // hold it once, at its earlier place.
    data.AddExe(onPath, kSourceProgramPath);

    const QStringList pf{P("pf")};
    // The order is part of the check: PATH first, then the package's launcher, the program in its
    // folder, the match of the folder pattern and last the copy. "Example*" matches the package's
    // title, and "TOOL" matches "tool.exe" by its Linux form without regard to case.
    EXPECT_EQ(FindCatalogApp(Row(QStringLiteral("tool.exe"), QStringLiteral("%PF%\\Tool*"), QStringLiteral("Example*")),
                             data, pf),
              (QStringList{onPath, launcher, inPkg, inPf, copy}));
    // "-": nothing from the packages; empty: the row's name and "*" (here the package's id word).
    EXPECT_EQ(FindCatalogApp(Row(QStringLiteral("tool.exe")), data, pf), (QStringList{onPath, copy}));
    // No file has the name that this row asks for, so the launcher comes from the package match
    // alone.
    EXPECT_EQ(FindCatalogApp(Row(QStringLiteral("nothing.exe"), {}, QString(), QStringLiteral("Tool")), data, pf),
              QStringList{launcher});
}

TEST(AppScanCatalog, PackageLettersOfferEveryPackageAMaskMayMatch)
{
    // The lookup narrows the packages by first letter before the masks are compared in full. It
    // may name too many but must not miss one, so a mask that does not begin with a plain letter
    // has to return them all, even the package with no title and no id.
    const TPackageLetters letters({{"Editor of Zed", {}, {}, "dev.zed.Zed", true, true},
                                   {"gimp", {}, {}, "org.gimp.GIMP", true, true},
                                   {"Git", {}, {}, "git", true, false},
                                   {"", {}, {}, "", false, false},
                                   {"putty", {}, {}, "putty", false, false}});
    // The numbers are positions in the package list above. "G*" gives 1 and 2, for gimp and Git;
    // position 0 follows from the "E" of its title or the "Z" that begins the last piece of
    // "dev.zed.Zed".
    const struct {
        QStringList masks;
        QList<qsizetype> candidates;
    } cases[] = {
        {{"G*"}, {1, 2}},
        {{"z?d*", "g*"}, {0, 1, 2}},  // in the packages' order, each once
        {{"Zed*"}, {0}},              // by its id's last piece
        {{"e*"}, {0}},                // by its title
        {{"*ed*"}, {0, 1, 2, 3, 4}},  // a leading wildcard: every package
        {{"[gz]*"}, {0, 1, 2, 3, 4}},
        {{"xterm"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(letters.Candidates(c.masks), c.candidates) << c.masks.join(u';').toStdString();
}

TEST(AppScanCatalog, ShortcutItemsGiveTheEntryFileItself)
{
    TAppScanData data;
    QTemporaryDir dir;
    const QString file = MakeFile(dir.path() + QStringLiteral("/3cx.desktop"));
    data.Shortcuts.append({QStringLiteral("3CX"), QStringLiteral("/usr/bin/x"), file});
    data.Shortcuts.append({QStringLiteral("3CX Phone"), QStringLiteral("/usr/bin/x"), file + QStringLiteral("2")});
    // The mask has no star, so "3CX Phone" does not match, while "3CX" does because case is
    // ignored. The result is the entry's own file and not the "/usr/bin/x" that it starts.
    EXPECT_EQ(FindCatalogApp(Row(QStringLiteral("lnk:3cx")), data, {}), QStringList{file});
}

// ---- package lists -----------------------------------------------------------------------------

TEST(AppScanPackages, TheToolsOutputsAreRead)
{
    // A name that holds "/" or is a folder step would lead a launcher path out of its folder.
    EXPECT_EQ(ParseDpkgList("ii \tputty\t0.78-2\nrc \told\t1.0\nii \tgimp\t2.10.34-1\n\ngarbage\nii \ta/b\t1\n"
                            "ii \t..\t1\nhi \theld\t3\n"),
              (QList<TPackage>{{"putty", {}, "0.78-2"}, {"gimp", {}, "2.10.34-1"}, {"held", {}, "3"}}));
    // The header line is passed over even between rows. A row with nothing but an id is kept with
    // an empty name and version, while an id with a folder step in it is refused.
    EXPECT_EQ(ParseFlatpakList("org.gimp.GIMP\tGNU Image Manipulation Program\t2.10.38\n"
                               "Application ID\tName\tVersion\ncom.example.App\n../evil\tx\t1\n..\tx\t1\n"),
              (QList<TPackage>{{"org.gimp.GIMP", "GNU Image Manipulation Program", "2.10.38"},
                               {"com.example.App", {}, {}}}));
    // Columns are separated by runs of blanks, and the first two are used. The header gives no
    // package, and neither does "lonely", which has no second column.
    EXPECT_EQ(ParseSnapList("Name      Version   Rev    Tracking       Publisher   Notes\n"
                            "firefox   120.0.1   3358   latest/stable  mozilla**   -\n"
                            "core22    20231123  1033   latest/stable  canonical** base\nlonely\n"),
              (QList<TPackage>{{"firefox", {}, "120.0.1"}, {"core22", {}, "20231123"}}));
}

namespace {

// dpkg's status file as the scan meets it: records out of name order, fields of other
// cases, long fields, other states, several architectures, Windows line ends.
const QByteArray kDpkgStatus =
    "Package: putty\nStatus: install ok installed\nPriority: optional\nArchitecture: amd64\nVersion: 0.78-2\n"
    "Description: a telnet and SSH client\n Status: purge ok not-installed\n .\n Package: nothing\n\n"
    "Package: dpkg\nStatus: install ok installed\nArchitecture: amd64\nVersion: 1.21.22\n\n"
    "package: gimp\nSTATUS: install ok installed\nVersion:2.10.34-1 \nArchitecture: amd64\n\n"
    "Package: oldtool\nStatus: deinstall ok config-files\nVersion: 1.0\n\n"
    "Package: held\nStatus: hold ok installed\nVersion: 3\n\n"
    "Package: broken\nStatus: install reinstreq installed\nVersion: 4\n\n"
    "Package: unpacked\nStatus: install ok unpacked\nVersion: 5\n\n"
    "Package: libfoo\nStatus: install ok installed\nArchitecture: i386\nMulti-Arch: same\nVersion: 7i\n\n"
    "Package: libfoo\nStatus: install ok installed\nArchitecture: amd64\nMulti-Arch: same\nVersion: 7a\n"
    " \t \n"
    "Package: wine32\nStatus: install ok installed\nArchitecture: i386\nVersion: 8.0i\n\n"
    "Package: wine32\nStatus: install ok installed\nArchitecture: amd64\nVersion: 8.0a\n\n"
    "Package: a/b\nStatus: install ok installed\nVersion: 1\n\n"
    "Status: install ok installed\nVersion: 1\n\n"
    "no field here\nPackage: crlf\r\nStatus: install ok installed\r\nVersion: 9\r\n\r\n"
    "Package: last\nStatus: install ok installed\nVersion: 10";

// Writes expected packages as "name version", split at the first blank; the field between them
// stays empty, as dpkg gives no title.
QList<TPackage> Packages(const QStringList& namesAndVersions)
{
    QList<TPackage> packages;
    for (const QString& item : namesAndVersions)
        packages.append({item.section(u' ', 0, 0), {}, item.section(u' ', 1)});
    return packages;
}

}  // namespace

// Of the fifteen records in the text, eleven remain. The ones that go are "oldtool" with its
// leftover settings, "unpacked", the name with a slash and the record without a name. Indented
// lines continue the description, so the "Status:" and "Package:" inside it are not fields. A line
// of blanks ends a record, which keeps the second libfoo apart from the first wine32.
TEST(AppScanPackages, DpkgsStatusFileIsReadAsDpkgQueryListsIt)
{
    // Installed only, wanted or held ("ii", "hi", reinstreq too), by name; a name installed for two
    // architectures twice: by architecture where both are "Multi-Arch: same", else the
    // native one (dpkg's own) first.
    EXPECT_EQ(ParseDpkgStatus(kDpkgStatus),
              Packages({"broken 4", "crlf 9", "dpkg 1.21.22", "gimp 2.10.34-1", "held 3", "last 10", "libfoo 7a", "libfoo 7i",
                        "putty 0.78-2", "wine32 8.0a", "wine32 8.0i"}));
    // Keeps the versions in list order, so the checks below see both a wrong record and a wrong
    // order.
    const auto versionOf = [](const QList<TPackage>& packages, const QString& name) {
        QStringList versions;
        for (const TPackage& p : packages)
            if (p.Name == name)
                versions.append(p.Version);
        return versions;
    };
    // The updates of an unfinished run replace the records of their package and architecture,
    // in their order: a removal takes a package away, a later record of the same one wins.
    const QList<TPackage> updated = ParseDpkgStatus(
        kDpkgStatus, {"Package: putty\nStatus: install ok installed\nArchitecture: amd64\nVersion: 0.81-1\n",
                      "Package: gimp\nStatus: deinstall ok config-files\nArchitecture: amd64\nVersion: 2.10.34-1\n\n"
                      "Package: new\nStatus: install ok installed\nVersion: 1\n",
                      "Package: libfoo\nStatus: install ok installed\nArchitecture: i386\nMulti-Arch: same\n"
                      "Version: 8i\n\nPackage: putty\nStatus: install ok installed\nArchitecture: amd64\nVersion: 0.82-1\n"});
    // Version 0.81-1 from the first update is replaced in turn by 0.82-1 from the third.
    EXPECT_EQ(versionOf(updated, QStringLiteral("putty")), QStringList{"0.82-1"});
    EXPECT_TRUE(versionOf(updated, QStringLiteral("gimp")).isEmpty());
    // The package has no record in the status text, so an update can add one as well as replace
    // one.
    EXPECT_EQ(versionOf(updated, QStringLiteral("new")), QStringList{"1"});
    // The update names i386 and leaves the amd64 record as it was: 7i becomes 8i and 7a stays.
    EXPECT_EQ(versionOf(updated, QStringLiteral("libfoo")), (QStringList{"7a", "8i"}));

    // Nothing here makes a package: empty text, blank lines, an empty name, a field without its
    // colon, and indented lines that continue a field which never began.
    for (const char* empty : {"", "\n\n\n", "Package:\nStatus: install ok installed\n", "Package putty\n",
                              " Package: putty\n Status: install ok installed\n"})
        EXPECT_TRUE(ParseDpkgStatus(empty).isEmpty()) << empty;
}

TEST_F(AppScanTest, DpkgsDatabaseFolderIsReadWithItsUpdatesOrNotAtAll)
{
    MakeFile(P("dpkg/status"), kDpkgStatus);
    // Update 0002 is written before 0001, so a reader that went by age and not by name would end
    // with version 2.
    MakeFile(P("dpkg/updates/0002"), "Package: putty\nStatus: install ok installed\nArchitecture: amd64\nVersion: 3\n");
    MakeFile(P("dpkg/updates/0001"), "Package: putty\nStatus: install ok installed\nArchitecture: amd64\nVersion: 2\n");
    // dpkg's own file being written is no update yet.
    MakeFile(P("dpkg/updates/tmp.i"), "Package: putty\nStatus: install ok installed\nArchitecture: amd64\nVersion: 4\n");
    QList<TPackage> packages;
    QString error;
    ASSERT_TRUE(ReadDpkgDatabase(P("dpkg"), packages, &error)) << error.toStdString();
    // The updates change putty alone, so the count stays at the eleven packages of the status
    // text. Sorted by name, putty follows the two libfoo entries at position 8.
    ASSERT_EQ(packages.size(), 11);
    EXPECT_EQ(packages[8], (TPackage{"putty", {}, "3"}));

    // An old entry is put in first to show that a failed read empties the list and does not leave
    // earlier packages behind.
    packages = {TPackage{"stale", {}, {}}};
    EXPECT_FALSE(ReadDpkgDatabase(P("nodpkg"), packages, &error));
    EXPECT_TRUE(packages.isEmpty());
    EXPECT_TRUE(error.contains(P("nodpkg/status"))) << error.toStdString();
    // A status file that is a FIFO must be reported as unreadable and not waited on.
    MakeHostileFile(P("fifo/status"), THostileFile::Fifo);
    EXPECT_FALSE(ReadDpkgDatabase(P("fifo"), packages, &error));
}

// ---- the whole scan ------------------------------------------------------------------------------

class AppScanTreeTest : public AppScanTest {
protected:
    // Builds the tree that the tests below share. Several entries are there to be left out, so
    // adding or removing one changes the expected lists and counts further down.
    void SetUp() override
    {
        // PATH: a catalogue program and the program that desktop entries start.
        MakeProgram(P("path/putty"));
        // On PATH but in no catalogue row, so it must not turn up among the registered programs.
        MakeProgram(P("path/notacatalogapp"));
        // No catalogue row names this program. It becomes known through the desktop entry that
        // starts it, and that shows in its source.
        MakeProgram(P("path/softphone"));
        MakeProgram(P("path/steam"));
        // Desktop entries.
        MakeDesktopEntry(P("apps/putty.desktop"), "Type=Application\nName=PuTTY SSH\nExec=putty %U\n");
        // Two folders down, which the scan of the application folders still reaches.
        MakeDesktopEntry(P("apps/vendor/sub/3cx.desktop"), "Type=Application\nName=3CX\nExec=softphone --start\n");
        // This entry and the next three must give no shortcut: two are marked as not shown, one is
        // named as an uninstaller and one starts a program that does not exist.
        MakeDesktopEntry(P("apps/hidden.desktop"), "Type=Application\nName=Hidden\nHidden=true\nExec=softphone\n");
        MakeDesktopEntry(P("apps/nodisplay.desktop"), "Type=Application\nName=Quiet\nNoDisplay=true\nExec=softphone\n");
        MakeDesktopEntry(P("apps/uninstall.desktop"), "Type=Application\nName=Uninstall Phone\nExec=softphone\n");
        MakeDesktopEntry(P("apps/missing.desktop"), "Type=Application\nName=Missing\nExec=notinstalled\n");
        MakeDesktopEntry(P("apps/tf2.desktop"), "Type=Link\nName=Team Fortress 2\nURL=steam://rungameid/440\n");
        // An ordinary web address is no game link, so this entry must not appear in UrlLinks.
        MakeDesktopEntry(P("apps/web.desktop"), "Type=Link\nName=Site\nURL=https://example.com/\n");
        // An application entry that passes a steam address to its program counts as a link and not
        // as a shortcut.
        MakeDesktopEntry(P("apps/hl2.desktop"),
                         "Type=Application\nName=Half-Life 2\nExec=steam steam://rungameid/220\n");
        // Two folders below the desktop folder, which is deeper than the scan looks there,
        // although the same depth is reached under the application folders.
        MakeDesktopEntry(P("desk/one/two/too-deep.desktop"), "Type=Application\nName=Deep\nExec=softphone\n");
        // Program folders with other-case names, a linked folder and skipped ones.
        MakeProgram(P("opt/gimp 2/Bin/gimp-2.10"));
        MakeProgram(P("opt/Windows/hidden"));
        MakeProgram(P("elsewhere/linked"));
        MakeLink(P("elsewhere"), P("opt/linked"));
        MakeProgram(P("userbin/mytool"));
        // The index from Snapshot also lists this file, so the tests can tell which of the two
        // sources recorded it first.
        MakeFile(P("opt/Tool/tool.exe"));
        // Steam with one library listed twice and manifests to skip.
        const QByteArray vdf = "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + P("lib").toUtf8()
                             + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + P("lib/").toUtf8() + "\"\n\t}\n}\n";
        MakeFile(P("steam/steamapps/libraryfolders.vdf"), vdf);
        // The first manifest is a game; the next two are Steam's own runtime parts and must not
        // become games.
        Manifest(QStringLiteral("lib"), "440", "Team Fortress 2", "Team Fortress 2");
        Manifest(QStringLiteral("lib"), "228980", "Steamworks Common Redistributables", "Steamworks Shared");
        Manifest(QStringLiteral("lib"), "1493710", "Proton Experimental", "Proton - Experimental");
        // The game's program, whose path is later expected as the icon of the game.
        MakeProgram(P("lib/steamapps/common/Team Fortress 2/hl2_linux"), 3000);
        // Packages.
        MakeProgram(P("flatpak/exports/bin/org.gimp.GIMP"));
        MakeFolder(P("flatpak/app/org.gimp.GIMP/current/active/files"));
        // libc6 has no program on PATH, so it stands for a package that gives nothing to start.
        tools->Outputs.insert(QStringLiteral("dpkg-query"), "ii \tputty\t0.78-2\nii \tlibc6\t2.36\n");
        tools->Outputs.insert(QStringLiteral("flatpak"), "org.gimp.GIMP\tGNU Image Manipulation Program\t2.10.38\n");
        MakeProgram(P("snapbin/firefox"));
        // snapd writes its entries with "env".
        MakeDesktopEntry(P("apps/snap/firefox_firefox.desktop"),
                         "Type=Application\nName=Firefox\nIcon=firefox\nExec=env BAMF_DESKTOP_FILE_HINT=/x.desktop "
                             + P("snapbin/firefox").toUtf8() + " %u\n");
        MakeFolder(P("snap/firefox/current"));
        tools->Outputs.insert(QStringLiteral("snap"), "Name Version Rev Tracking Publisher Notes\n"
                                                      "firefox 120.0 3358 latest/stable mozilla** -\n");

        // Starts from a setup that looks nowhere, so the scan sees the folders named here and none
        // of the machine's own.
        setup = EmptySetup();
        setup.PathFolders = {P("path")};
        setup.ApplicationFolders = {P("apps")};
        setup.DesktopFolders = {P("desk")};
        setup.ProgramFolders = {P("opt")};
        setup.UserProgramFolders = {P("userbin")};
        setup.FlatpakInstallations = {P("flatpak")};
        // The same folder is given twice, once with a slash at its end, and must be read as one.
        setup.SteamFolders = {P("steam"), P("steam/")};
        setup.SnapBin = P("snapbin");
        setup.SnapRoot = P("snap");
        // The setup shares this object with the fixture, so a test can change the answers or count
        // the calls after SetUp has run.
        setup.Tools = tools;
    }

    // Writes a Steam manifest and makes the game's install folder to go with it, both under the
    // given library.
    void Manifest(const QString& library, const QByteArray& id, const QByteArray& name, const QByteArray& dir)
    {
        MakeFile(P(library + QStringLiteral("/steamapps/appmanifest_") + QString::fromUtf8(id) + QStringLiteral(".acf")),
                 "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"name\"\t\t\"" + name + "\"\n\t\"installdir\"\t\t\""
                     + dir + "\"\n}\n");
        MakeFolder(P(library + QStringLiteral("/steamapps/common/") + QString::fromUtf8(dir)));
    }

    // Makes an index of documents whose "docs" files exist in no folder, so their programs have to
    // be known by name. Three count: "Portable.EXE", "tool.AppImage" and "tool.exe". The bare
    // "putty" does not, as an index entry shows no execute bit.
    std::unique_ptr<TDocSnapshot> Snapshot()
    {
        auto snap = std::make_unique<TDocSnapshot>();
        const qint32 dir = snap->AddDir(P("docs"), 0);
        snap->AddEntry("Portable.EXE", dir, 0, 1);
        snap->AddEntry("notes.txt", dir, 0, 1);
        snap->AddEntry("tool.AppImage", dir, 0, 1);
        snap->AddEntry("putty", dir, 0, 1);
        snap->AddEntry("tool.exe", snap->AddDir(P("opt/Tool"), 0), 0, 1);
        return snap;
    }

    std::shared_ptr<FakeTools> tools = std::make_shared<FakeTools>();
    TScanSetup setup;
    // Narrows the process's PATH to the test's folder while the fixture lives, so that a bare name
    // such as "softphone" cannot lead to a program installed on the machine.
    EnvVar path{"PATH", P("path").toUtf8()};
};

TEST_F(AppScanTreeTest, TheScanGathersEverySourceInOrder)
{
    TAppScanData data;
    const auto snap = Snapshot();
    RunAppScan(data, setup, snap.get());

    // The time is set when a scan reaches its end; a scan that fails leaves it at 0.
    EXPECT_GT(data.At, 0);
    // The registered programs are those on PATH that the catalogue knows, so softphone and
    // notacatalogapp are absent.
    EXPECT_EQ(data.RegApps, (QList<TRegApp>{TRegApp{"putty", P("path/putty")}, TRegApp{"steam", P("path/steam")}}));
    // Found first on PATH, later by its package and its desktop entry: PATH keeps it,
    // and the package gives its version.
    EXPECT_EQ(data.SourceOf(P("path/putty")), kSourceProgramPath);
    EXPECT_EQ(data.Versions.value(P("path/putty")), QStringLiteral("0.78-2"));
    EXPECT_EQ(data.SourceOf(P("flatpak/exports/bin/org.gimp.GIMP")), kSourceInstalled);
    EXPECT_EQ(data.Versions.value(P("flatpak/exports/bin/org.gimp.GIMP")), QStringLiteral("2.10.38"));
    EXPECT_EQ(data.Versions.value(P("snapbin/firefox")), QStringLiteral("120.0"));
    // The snap package is last because the lists of dpkg and flatpak are taken in before it.
    EXPECT_EQ(data.Uninstalls.last(), (TUninstallInfo{"firefox", P("snap/firefox/current"), P("snapbin/firefox"),
                                                      "firefox", true}));
    EXPECT_EQ(data.SourceOf(P("path/softphone")), kSourceStartMenu);
    EXPECT_EQ(data.SourceOf(P("opt/gimp 2/Bin/gimp-2.10")), kSourceProgramFiles);
    EXPECT_EQ(data.SourceOf(P("userbin/mytool")), kSourceProgramFiles);
    EXPECT_EQ(data.SourceOf(P("docs/Portable.EXE")), kSourceDocuments);
    EXPECT_EQ(data.SourceOf(P("docs/tool.AppImage")), kSourceDocuments);
    EXPECT_TRUE(data.SourceOf(P("elsewhere/linked")).isEmpty());
    EXPECT_TRUE(data.SourceOf(P("opt/Windows/hidden")).isEmpty());
    // The index counts its programs, also one that the folder walk found before.
    EXPECT_EQ(data.DocExes, 3);
    // The walk came to this file before the index did, so its first source stays although the
    // index counts it too.
    EXPECT_EQ(data.SourceOf(P("opt/Tool/tool.exe")), kSourceProgramFiles);

    QStringList shortcuts;
    for (const TShortcutInfo& s : data.Shortcuts)
        shortcuts.append(s.Name);
    EXPECT_EQ(shortcuts, (QStringList{"PuTTY SSH", "Firefox", "3CX"}));
    // The target is the program behind "env" and its variable, and neither "env" itself nor the
    // assignment.
    EXPECT_EQ(data.Shortcuts[1].Target, P("snapbin/firefox"));
    EXPECT_EQ(data.Shortcuts[2].LinkFile, P("apps/vendor/sub/3cx.desktop"));
    EXPECT_EQ(data.Icons.value(P("snapbin/firefox")), QStringLiteral("firefox"));
    EXPECT_EQ(data.UrlLinks,
              (QList<TUrlLink>{TUrlLink{"Half-Life 2", "steam://rungameid/220", P("apps/hl2.desktop")},
                               TUrlLink{"Team Fortress 2", "steam://rungameid/440", P("apps/tf2.desktop")}}));

    // One game from the library read once; the link to the same game only fills in.
    ASSERT_EQ(data.Games.size(), 2);
    // Game 220 is known from its desktop entry alone. Game 440 has both a manifest and a link, and
    // the checks below show that the manifest gives its source and icon.
    EXPECT_EQ(data.Games[0].Key, QStringLiteral("steam.220"));
    EXPECT_EQ(data.Games[1].Key, QStringLiteral("steam.440"));
    EXPECT_EQ(data.Games[1].Source, QStringLiteral("Steam"));
    EXPECT_EQ(data.Games[1].Icon, P("lib/steamapps/common/Team Fortress 2/hl2_linux"));

    // PATH, the package and the desktop entry all lead to this program, and it is offered once.
    EXPECT_EQ(data.Found.value(QStringLiteral("putty")), QStringList{P("path/putty")});
    EXPECT_EQ(data.Found.value(QStringLiteral("gimp")),
              (QStringList{P("flatpak/exports/bin/org.gimp.GIMP"), P("opt/gimp 2/Bin/gimp-2.10")}));
    EXPECT_EQ(data.Found.value(QStringLiteral("firefox")), QStringList{P("snapbin/firefox")});
    // This row is met by the desktop entry, so the result is the entry's file and not softphone.
    EXPECT_EQ(data.Found.value(QStringLiteral("threecxpwa")), QStringList{P("apps/vendor/sub/3cx.desktop")});
    // A row without a match is present with an empty list, so the size equals that of the
    // catalogue.
    EXPECT_EQ(data.Found.size(), qsizetype(CatalogApps().size()));
}

// What a catalogue row offers does its job: a package whose name merely begins like the
// row's mask gives nothing, and a command-line program, which would show nothing when
// started, is no app (nor found by a search for programs).
TEST_F(AppScanTreeTest, ARowOffersOnlyProgramsThatDoItsJob)
{
    MakeProgram(P("path/git"));
    MakeProgram(P("path/pwsh"));
    MakeProgram(P("path/github-desktop"));
    MakeDesktopEntry(P("apps/github-desktop.desktop"), "Type=Application\nName=GitHub Desktop\nExec=github-desktop\n");
    // A program linked into PATH whose entry starts its real file.
    MakeProgram(P("lib/firefox-esr/firefox-esr"));
    // PATH holds a link while the entry names the real file. The scan has to see them as one
    // program, or the link would count as a command-line program and lack an icon.
    MakeLink(P("lib/firefox-esr/firefox-esr"), P("path/firefox-esr"));
    MakeDesktopEntry(P("apps/firefox-esr.desktop"), "Type=Application\nName=Firefox ESR\nIcon=firefox-esr\nExec="
                                                        + P("lib/firefox-esr/firefox-esr").toUtf8() + " %u\n");
    // An entry that runs in a terminal is not a window of its own.
    MakeDesktopEntry(P("apps/vendor/sub/3cx.desktop"),
                     "Type=Application\nName=3CX\nTerminal=true\nExec=softphone --start\n");
    // Replaces the answer from SetUp. "git" and "github-desktop" both begin like "Git*", which
    // makes them the wrong matches that the row must refuse.
    tools->Outputs.insert(QStringLiteral("dpkg-query"), "ii \tgit\t1:2.39\nii \tgithub-desktop\t3.3\n"
                                                        "ii \tfirefox-esr\t115.5\nii \tputty\t0.78-2\n");
    TAppScanData data;
    RunAppScan(data, setup, nullptr);

    EXPECT_TRUE(data.Console.contains(P("path/git")));
    EXPECT_TRUE(data.Console.contains(P("path/pwsh")));
    EXPECT_FALSE(data.Console.contains(P("path/putty")));
    // The windowed entry of the real file also clears the link on PATH from the command-line
    // programs.
    EXPECT_FALSE(data.Console.contains(P("path/firefox-esr")));
    const struct {
        const char* key;
        QStringList found;
    } rows[] = {
        {"gitbash", {}},                        // not git (no window), not github-desktop ("Git*")
        {"pwsh", {}},                           // on PATH, but a command-line program
        {"putty", {P("path/putty")}},           // "PuTTY*": the package "putty" and its windowed program
        {"threecxpwa", {}},                     // its entry runs in a terminal
    };
    for (const auto& row : rows)
        EXPECT_EQ(data.Found.value(QString::fromLatin1(row.key)), row.found) << row.key;
    // The link shows its entry's icon.
    EXPECT_EQ(data.Icons.value(P("path/firefox-esr")), QStringLiteral("firefox-esr"));

    // The search for "git" gives the windowed program and its entry, but not "git" itself, which
    // has no window.
    QStringList paths;
    for (const TFoundProgram& p : FindPrograms(&data, nullptr, QStringLiteral("git")))
        paths << p.Path;
    EXPECT_EQ(paths, (QStringList{P("apps/github-desktop.desktop"), P("path/github-desktop")}));
    EXPECT_TRUE(FindPrograms(&data, nullptr, QStringLiteral("3cx")).isEmpty());
}

// The scan reads dpkg's database itself; what it gathers is what it gathered from dpkg-query's
// list of the same packages, to the order of its lists.
TEST_F(AppScanTreeTest, DpkgsDatabaseGivesTheScanWhatDpkgQueryGave)
{
    // Programs on PATH named like packages, so that the versions of both package sources have a
    // path to be recorded for.
    MakeProgram(P("path/git"));
    MakeProgram(P("path/gimp"));
    MakeProgram(P("path/libfoo"));
    MakeProgram(P("path/wine32"));
    // A program of a desktop entry in a program folder belongs to the menu, not to the walk.
    MakeDesktopEntry(P("apps/gimp.desktop"), "Type=Application\nName=GIMP\nIcon=gimp\nExec=\""
                                                 + P("opt/gimp 2/Bin/gimp-2.10").toUtf8() + "\" %U\n");
    // The status text ends without a line end, so the added record needs two: one to close the
    // last line and one for the blank line between records.
    MakeFile(P("dpkg/status"),
             kDpkgStatus + "\n\nPackage: git\nStatus: install ok installed\nArchitecture: amd64\nVersion: 1:2.39\n");
    // The same twelve packages as in the status file, in the order that its reader gives. The two
    // must be changed together, or the comparisons below fail.
    tools->Outputs.insert(QStringLiteral("dpkg-query"),
                          "ii \tbroken\t4\nii \tcrlf\t9\nii \tdpkg\t1.21.22\nii \tgimp\t2.10.34-1\nii \tgit\t1:2.39\n"
                          "hi \theld\t3\nii \tlast\t10\nii \tlibfoo\t7a\nii \tlibfoo\t7i\nii \tputty\t0.78-2\nii \twine32\t8.0a\n"
                          "ii \twine32\t8.0i\n");
    const auto snap = Snapshot();
    TAppScanData asked;
    RunAppScan(asked, setup, snap.get());
    EXPECT_EQ(tools->Asked.count(QStringLiteral("dpkg-query")), 1);

    // With a database folder set, the scan reads the files there and does not run dpkg-query, as
    // the unchanged count of calls shows.
    setup.DpkgFolder = P("dpkg");
    TAppScanData read;
    RunAppScan(read, setup, snap.get());
    EXPECT_EQ(tools->Asked.count(QStringLiteral("dpkg-query")), 1);  // not asked again

    // The times of the two scans may differ, so this one is checked on its own and not compared.
    EXPECT_GT(read.At, 0);
    EXPECT_EQ(read.Uninstalls, asked.Uninstalls);
    // Eleven packages of the shared status text and the added git make twelve; flatpak and snap
    // give one each.
    EXPECT_EQ(read.Uninstalls.size(), 12 + 2);  // dpkg's, flatpak's and snap's
    EXPECT_EQ(read.Exes, asked.Exes);
    EXPECT_EQ(read.Sources, asked.Sources);
    EXPECT_EQ(read.Versions, asked.Versions);
    EXPECT_EQ(read.Versions.value(P("path/git")), QStringLiteral("1:2.39"));
    EXPECT_EQ(read.Versions.value(P("path/libfoo")), QStringLiteral("7a"));  // the first listed gives it
    EXPECT_EQ(read.Versions.value(P("path/wine32")), QStringLiteral("8.0a"));
    EXPECT_EQ(read.Shortcuts, asked.Shortcuts);
    EXPECT_EQ(read.RegApps, asked.RegApps);
    EXPECT_EQ(read.UrlLinks, asked.UrlLinks);
    EXPECT_EQ(read.Games, asked.Games);
    EXPECT_EQ(read.PathNames, asked.PathNames);
    EXPECT_EQ(read.Console, asked.Console);
    EXPECT_EQ(read.Icons, asked.Icons);
    EXPECT_EQ(read.Found, asked.Found);
    EXPECT_EQ(read.DocExes, asked.DocExes);
    // Each row as it is found alone, without the lookups the scan shares between its rows.
    for (const TCatalogApp& row : CatalogApps())
        EXPECT_EQ(FindCatalogApp(row, read, setup.ProgramFolders), read.Found.value(row.Key)) << row.Key.toStdString();
    EXPECT_EQ(read.SourceOf(P("opt/gimp 2/Bin/gimp-2.10")), kSourceStartMenu);
    EXPECT_EQ(read.SourceOf(P("opt/Tool/tool.exe")), kSourceProgramFiles);

    // A database without a status file to read: dpkg-query is asked.
    setup.DpkgFolder = P("nodpkg");
    TAppScanData fallen;
    RunAppScan(fallen, setup, nullptr);
    // The second call in this test: the first scan asked once, the second not at all, and this one
    // has no status file to read.
    EXPECT_EQ(tools->Asked.count(QStringLiteral("dpkg-query")), 2);
    EXPECT_EQ(fallen.Uninstalls, asked.Uninstalls);
}

TEST_F(AppScanTreeTest, AUsedUpBudgetStillLetsTheIndexAndTheCatalogueRun)
{
    // One listing is spent on the top of the program folder. Its subfolders and the user's own
    // program folder share that budget and are not opened.
    setup.FolderBudget = 1;
    TAppScanData data;
    const auto snap = Snapshot();
    RunAppScan(data, setup, snap.get());
    EXPECT_TRUE(data.SourceOf(P("opt/gimp 2/Bin/gimp-2.10")).isEmpty());
    EXPECT_TRUE(data.SourceOf(P("userbin/mytool")).isEmpty());
    EXPECT_EQ(data.DocExes, 3);
    // The walk never came to this file, so the index is now the first to record it and its source
    // differs from that of a full scan.
    EXPECT_EQ(data.SourceOf(P("opt/Tool/tool.exe")), kSourceDocuments);
    EXPECT_EQ(data.Found.size(), qsizetype(CatalogApps().size()));
    // The folder pattern still finds the program that the walk did not reach.
    EXPECT_TRUE(data.Found.value(QStringLiteral("gimp")).contains(P("opt/gimp 2/Bin/gimp-2.10")));
}

TEST_F(AppScanTreeTest, AFailureEndsTheScanEarlyWithWhatItGathered)
{
    // The hook throws at the first tool that runs. RunAppScan has to catch the error, as the test
    // goes on to look at the data.
    tools->OnRun = [](const QString&) { throw EFileError(QStringLiteral("The tool broke.")); };
    TAppScanData data;
    RunAppScan(data, setup, nullptr);
    EXPECT_EQ(data.At, 0);
    EXPECT_EQ(data.Seconds, 0);
    // PATH is read before any tool is asked, so its programs survive the failure. The catalogue
    // rows are matched later, which is why Found is empty.
    EXPECT_EQ(data.SourceOf(P("path/putty")), kSourceProgramPath);
    EXPECT_TRUE(data.Found.isEmpty());
}

TEST_F(AppScanTreeTest, AFifoOrALinkToADeviceIsSkippedAndTheScanFinishes)
{
    // Both kinds can stop a reader that expects an ordinary file: a FIFO waits for a writer, and
    // /dev/zero never comes to an end.
    for (const THostileFile kind : {THostileFile::Fifo, THostileFile::LinkToZero}) {
        SCOPED_TRACE(kind == THostileFile::Fifo ? "a FIFO" : "a link to /dev/zero");
        for (const char* rel : {"steam/steamapps/libraryfolders.vdf", "lib/steamapps/appmanifest_9.acf",
                                "apps/hostile.desktop", "desk/hostile.desktop"}) {
            // Clears the file from SetUp or from the round before, as its name has to be free for
            // the new one.
            QFile::remove(P(rel));
            MakeHostileFile(P(rel), kind);
        }
        // The library list is skipped: the Steam folder is its only library.
        EXPECT_EQ(SteamLibraries(setup.SteamFolders), QStringList{P("steam")});
        TAppScanData data;
        RunAppScan(data, setup, nullptr);
        EXPECT_GT(data.At, 0);
        EXPECT_EQ(data.SourceOf(P("path/putty")), kSourceProgramPath);
        // The same three shortcuts as in an undisturbed scan, so the two hostile entries neither
        // add one nor stop the walk.
        EXPECT_EQ(data.Shortcuts.size(), 3);
        EXPECT_EQ(data.Found.size(), qsizetype(CatalogApps().size()));
    }
}

TEST_F(AppScanTreeTest, StartAppScanDeliversOnTheUiThreadOnlyWhileTheTokenLives)
{
    // The function that returns the setup gets a copy, so the background work does not read the
    // fixture's own member.
    const TScanSetup s = setup;
    IAppScanPtr got;
    StartAppScan(NewAlive(), nullptr, [&](IAppScanPtr scan) { got = scan; }, [s] { return s; });
    ASSERT_TRUE(WaitUntil([&] { return got != nullptr; }));
    EXPECT_EQ(got->Data().SourceOf(P("path/putty")), kSourceProgramPath);
    // Waits for the first scan's work to finish, so that the count below speaks for the second
    // scan alone.
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));

    IAlivePtr dead = NewAlive();
    bool called = false;
    StartAppScan(dead, nullptr, [&](IAppScanPtr) { called = true; }, [s] { return s; });
    // Delivery takes place on this thread, so it cannot slip in between the start and this call.
    dead->Kill();
    // The callback holds a reference to a local variable, so the work must be over before the test
    // returns.
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    // The condition never holds, so this simply lets 50 ms pass, in which a delivery still under
    // way would show itself. The result is ignored on purpose.
    WaitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}
