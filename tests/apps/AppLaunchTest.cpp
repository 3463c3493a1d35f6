/*
 * Turns what a user typed or picked into a program search or a launch, and checks the exact
 * commands sent to the desktop. The fixture puts a recording shell in place of the real one, so
 * launches in these tests start nothing and leave a line in Calls instead. LaunchNow returns an
 * empty text on success and a sentence for the user on failure; StartLaunch delivers the same
 * outcome later through a callback. Searches merge scan results with the document index and drop
 * files that no longer exist. Shell and version reader are shared by the whole process and must be
 * reset after each test.
 */
#include "apps/AppGames.h"
#include "apps/AppLaunch.h"
#include "apps/AppScanSupport.h"
#include "documents/open/DesktopShell.h"
#include "documents/open/DocOpen.h"
#include "platform/Env.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Records what the launcher asks of the desktop; Run answers RunAnswer.
class RecordingShell final : public IDesktopShell {
public:
    // Empty means success, as for LaunchNow itself; a test sets a text here to play a command that
    // failed.
    QString RunAnswer;
    // One line for each call, in order, as "start program|argument|argument". Tests read it
    // without the lock, which is sound only once the launch has returned or reported its outcome.
    QStringList Calls;
    QString Run(const QString& program, const QStringList& arguments) override
    {
        Record(QStringLiteral("run"), program, arguments);
        return RunAnswer;
    }
    QString Start(const QString& program, const QStringList& arguments) override
    {
        Record(QStringLiteral("start"), program, arguments);
        return {};
    }
    // Answers no for every scheme, yet the tests below still expect steam: links to be handed to
    // xdg-open.
    bool HasSchemeHandler(const QString&) override { return false; }
    bool ShowItem(const QString&) override { return false; }

private:
    // The bar between arguments shows where each one ends: "two words" as a single argument looks
    // different from two arguments.
    void Record(const QString& how, const QString& program, const QStringList& arguments)
    {
        std::lock_guard lock(FLock);
        Calls.append(how + u' ' + (QStringList{program} + arguments).join(u'|'));
    }
    std::mutex FLock;
};

class FixedVersions final : public IFileVersions {
public:
    // Each list must hold four numbers, because FixedVersion reads indexes 0 to 3 without checking
    // the length.
    QHash<QString, QList<quint16>> Parts;
    bool FixedVersion(const QString& path, quint16 parts[4]) override
    {
        // Without this check operator[] would insert an empty list for an unknown path, and
        // reading its first number would be out of range.
        if (!Parts.contains(path))
            return false;
        for (int i = 0; i < 4; ++i)
            parts[i] = Parts[path][i];
        return true;
    }
};

class AppLaunchTest : public EnvTest {
protected:
    void SetUp() override { SetDesktopShell(shell); }
    // Both settings outlive the test object, so leaving them would let the next test run with this
    // one's shell or versions. gtest also calls this after a failed ASSERT.
    void TearDown() override
    {
        SetDesktopShell(nullptr);
        SetFileVersions(nullptr);
    }
    QString P(const QString& rel) const { return Env.Path(rel); }
    // Kept here as well as in the launcher, so a test can set RunAnswer and read Calls while the
    // shell is in use.
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
};

}  // namespace

// ---- texts -------------------------------------------------------------------------------------

TEST(AppLaunchTexts, WebAddressesAndHosts)
{
    const struct {
        const char* typed;
        const char* stored;
    } addresses[] = {
        {"  example.com ", "https://example.com/"},
        {"HTTPS://Example.com/Path?q=1", "HTTPS://Example.com/Path?q=1"},
        {"http://intranet", "http://intranet/"},
        {"localhost", ""},
        {"exa mple.com", ""},
        {"", ""},
    };
    for (const auto& a : addresses)
        EXPECT_EQ(NormalizeWebAddress(QString::fromUtf8(a.typed)), QString::fromUtf8(a.stored)) << a.typed;

    const struct {
        const char* address;
        const char* host;
    } hosts[] = {
        {"https://WWW.Example.COM/path", "Example.COM"},
        {"example.org/x", "example.org"},
        {"https://wwwx.example.org", "wwwx.example.org"},
        {"", ""},
    };
    for (const auto& h : hosts)
        EXPECT_EQ(HostOfAddress(QString::fromUtf8(h.address)), QString::fromUtf8(h.host)) << h.address;

    EXPECT_EQ(WingetArgs(QStringLiteral("PuTTY.PuTTY")), QStringLiteral("install --id PuTTY.PuTTY --exact --source winget"));
    // No winget is expected where these tests run, so an install ends with the fixed message
    // instead of starting anything.
    EXPECT_FALSE(PackageInstaller()->Available());
    EXPECT_EQ(PackageInstaller()->Install(QStringLiteral("PuTTY.PuTTY")), kNoWinget);
}

TEST_F(AppLaunchTest, VersionsAndNamesOfPrograms)
{
    auto versions = std::make_shared<FixedVersions>();
    versions->Parts = {{"/a", {2, 1, 0, 0}}, {"/b", {10, 0, 0, 1}}, {"/c", {0, 0, 0, 0}}, {"/d", {1, 0, 0, 0}}};
    SetFileVersions(versions);
    EXPECT_EQ(FileVersionText(QStringLiteral("/a")), QStringLiteral("2.1"));
    EXPECT_EQ(FileVersionText(QStringLiteral("/b")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(FileVersionText(QStringLiteral("/c")), QString());
    EXPECT_EQ(FileVersionText(QStringLiteral("/d")), QStringLiteral("1.0"));
    EXPECT_EQ(FileVersionText(QStringLiteral("/none")), QString());
    SetFileVersions(nullptr);
    EXPECT_EQ(FileVersionText(QStringLiteral("/a")), QString());

    TAppScanData scan;
    scan.Versions.insert(QStringLiteral("/usr/bin/putty"), QStringLiteral("0.78-2"));
    // The version reader was removed above and no such file was made, so this text can only come
    // from the scan.
    EXPECT_EQ(ScannedVersionText(&scan, QStringLiteral("/usr/bin/putty")), QStringLiteral("0.78-2"));

    // An entry is called by its Name unless that is too long. The second one has 47 characters, so
    // its file name without the ending is used instead, as for a plain program file.
    const QString shortName = MakeDesktopEntry(P("a/short.desktop"), "Type=Application\nName=Short Name\nExec=x %f\n");
    const QString longName = MakeDesktopEntry(
        P("a/long-entry.desktop"), "Type=Application\nName=A Description Longer Than Thirty-Two Characters\nExec=x\n");
    EXPECT_EQ(ProgramName(shortName), QStringLiteral("Short Name"));
    EXPECT_EQ(ProgramName(longName), QStringLiteral("long-entry"));
    EXPECT_EQ(ProgramName(MakeFile(P("a/Portable Tool.exe"))), QStringLiteral("Portable Tool"));
}

// ---- searching ------------------------------------------------------------------------------------

TEST_F(AppLaunchTest, SearchWordsDropTheProgramEnding)
{
    EXPECT_EQ(ProgramQueryWords(QStringLiteral(" PuTTY.exe  tel ")), (QStringList{"putty", "tel"}));
    // Dropping the ending here would leave no word to search for, so a query that is only ".exe"
    // stays as it is.
    EXPECT_EQ(ProgramQueryWords(QStringLiteral(".exe")), QStringList{".exe"});
    // No words match nothing. Otherwise a blank query would list every program.
    EXPECT_FALSE(NameHasWords(QStringLiteral("anything"), {}));
    // Accents are ignored, so "arger" finds "Ärger".
    EXPECT_TRUE(NameHasWords(QStringLiteral("Ärger Tool"), {"arger", "tool"}));
}

TEST_F(AppLaunchTest, SearchTakesScanSourcesThenTheIndexEachOnce)
{
    TAppScanData scan;
    const QString putty = MakeProgram(P("bin/putty"));
    scan.AddExe(putty, kSourceProgramPath);
    const QString entry = MakeDesktopEntry(P("apps/putty.desktop"), "Type=Application\nName=PuTTY\nExec=putty -ssh\n");
    scan.Versions.insert(putty, QStringLiteral("0.78-2"));
    scan.Shortcuts.append({QStringLiteral("PuTTY SSH client"), putty, entry});
    // Its program exists, but the entry file itself was never made, so this shortcut must not be
    // found.
    scan.Shortcuts.append({QStringLiteral("PuTTY gone"), putty, P("apps/gone.desktop")});
    // Runs in a terminal: found neither by its name nor by its program's.
    const QString console = MakeDesktopEntry(P("apps/putty-cli.desktop"),
                                             "Type=Application\nName=Console\nTerminal=true\nExec=putty\n");
    scan.Shortcuts.append({QStringLiteral("Console"), putty, console, true});
    const QString pkg = MakeProgram(P("flatpak/org.putty.Tools"));
    scan.Uninstalls.append({QStringLiteral("PuTTY tools"), QString(), pkg, QStringLiteral("org.putty.Tools"), true});
    // A matching name is not enough: this package has no program to start and is left out.
    scan.Uninstalls.append({QStringLiteral("PuTTY docs"), QString(), QString(), QString(), true});
    scan.AddExe(P("gone/putty"), kSourceLocalDrive);  // no longer there
    // The index lists three names, but only PuTTY-portable.exe is both a program and present on
    // disk. The notes are no program, and putty-missing.exe has no file behind it.
    auto snap = std::make_unique<TDocSnapshot>();
    const qint32 dir = snap->AddDir(P("docs"), 0);
    MakeFile(P("docs/PuTTY-portable.exe"));
    snap->AddEntry("PuTTY-portable.exe", dir, 0, 1);
    snap->AddEntry("putty-notes.txt", dir, 0, 1);
    snap->AddEntry("putty-missing.exe", dir, 0, 1);

    const QList<TFoundProgram> found = FindPrograms(&scan, snap.get(), QStringLiteral("putty.exe"));
    // The order is shortcut, installed package, scanned program, index. The entry and bin/putty
    // both stay because they are different files, and the entry takes version and source from the
    // program it starts.
    ASSERT_EQ(found.size(), 4);
    // The entry is found as its file (it starts by its whole command line), with its program's version.
    EXPECT_EQ(found[0], (TFoundProgram{entry, QStringLiteral("PuTTY SSH client"), QStringLiteral("0.78-2"),
                                       kSourceProgramPath}));
    EXPECT_EQ(found[1].Path, pkg);
    EXPECT_EQ(found[1].Name, QStringLiteral("PuTTY tools"));
    EXPECT_EQ(found[2].Path, putty);
    EXPECT_EQ(found[2].Name, QStringLiteral("putty"));
    EXPECT_EQ(found[3].Path, P("docs/PuTTY-portable.exe"));
    EXPECT_EQ(found[3].Name, QStringLiteral("PuTTY-portable"));
    EXPECT_EQ(found[3].Source, kSourceDocuments);

    EXPECT_TRUE(FindPrograms(&scan, snap.get(), QStringLiteral("   ")).isEmpty());
    // Scan and index may both be null, which gives an empty result.
    EXPECT_TRUE(FindPrograms(nullptr, nullptr, QStringLiteral("putty")).isEmpty());
}

TEST_F(AppLaunchTest, SearchStopsAtEightyPrograms)
{
    TAppScanData scan;
    // The files are really made because the search leaves out programs that are not there; 100 of
    // them are more than the limit lets through.
    for (int i = 0; i < 100; ++i)
        scan.AddExe(MakeProgram(P(QStringLiteral("bin/tool%1").arg(i))), kSourceProgramFiles);
    EXPECT_EQ(FindPrograms(&scan, nullptr, QStringLiteral("tool")).size(), kMostProgramsFound);

    QList<TFoundProgram> got;
    // A flag of its own tells "not answered yet" from an answer with no programs. The callback
    // writes to these locals, so the test has to wait for it before leaving.
    bool done = false;
    StartFindPrograms(NewAlive(), MakeAppScan(std::make_unique<TAppScanData>(scan)), nullptr, QStringLiteral("tool1"),
                      [&](const QList<TFoundProgram>& programs) {
                          got = programs;
                          done = true;
                      });
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(got.size(), 11);  // tool1, tool10 ... tool19
}

// ---- starting ---------------------------------------------------------------------------------------

TEST_F(AppLaunchTest, ProgramsStartFromArgumentListsAndOnlyWhenThere)
{
    const QString program = MakeProgram(P("bin/tool"));
    // The argument text is split with quotes respected and no shell reads it, so ";rm" arrives as
    // a plain argument.
    EXPECT_EQ(LaunchNow(program, QStringLiteral("-a \"two words\" ;rm"), {}, false, WebAddressPrefixes()), QString());
    EXPECT_EQ(LaunchNow(P("bin/missing"), {}, {}, false, WebAddressPrefixes()), kNotThereNow);
    // A bare name is not looked up in PATH; the caller has to give the full path.
    EXPECT_EQ(LaunchNow(QStringLiteral("tool"), {}, {}, false, WebAddressPrefixes()), kNotThereNow);
    const QString document = MakeFile(P("docs/report.pdf"));
    EXPECT_EQ(LaunchNow(document, {}, {}, false, WebAddressPrefixes()), QString());
    // Programs go through Start, while a document is handed to xdg-open through Run, whose answer
    // can tell that opening failed.
    EXPECT_EQ(shell->Calls, (QStringList{"start " + program + "|-a|two words|;rm", "run xdg-open|" + document}));
}

TEST_F(AppLaunchTest, DesktopEntriesStartByTheirWholeCommandLine)
{
    MakeProgram(P("bin/editor"));
    // The entry names its program without a folder, so PATH has to lead to the test's bin before
    // the launch.
    EnvVar path("PATH", P("bin").toUtf8());
    const QString entry = MakeDesktopEntry(
        P("apps/editor.desktop"), "Type=Application\nName=Editor\nIcon=ed\nExec=editor --new-window %U %i --name=%c\n");
    EXPECT_EQ(LaunchNow(entry, QStringLiteral("x.txt"), {}, false, WebAddressPrefixes()), QString());
    // Without files %U disappears, %i becomes the two arguments --icon and ed, and %c becomes the
    // entry's name. The caller's own argument x.txt comes last.
    EXPECT_EQ(shell->Calls, QStringList{"start " + P("bin/editor") + "|--new-window|--icon|ed|--name=Editor|x.txt"});

    // Its program is the same editor that just started, so the refusal comes from Terminal=true
    // alone.
    const QString terminal =
        MakeDesktopEntry(P("apps/top.desktop"), "Type=Application\nName=top\nTerminal=true\nExec=editor\n");
    EXPECT_FALSE(LaunchNow(terminal, {}, {}, false, WebAddressPrefixes()).isEmpty());
    const QString absent = MakeDesktopEntry(P("apps/absent.desktop"), "Type=Application\nName=A\nExec=notthere\n");
    EXPECT_EQ(LaunchNow(absent, {}, {}, false, WebAddressPrefixes()), QStringLiteral("its program is not installed"));
    // Still only the first launch: neither refused entry reached the shell.
    EXPECT_EQ(shell->Calls.size(), 1);
}

TEST_F(AppLaunchTest, AddressesOpenOnlyWithTheCallersPrefixes)
{
    EXPECT_EQ(LaunchNow(QStringLiteral("https://example.com/"), {}, {}, false, WebAddressPrefixes()), QString());
    // The caller's prefix list decides what may open. Web prefixes refuse steam: and file:, and
    // game prefixes refuse https:, so neither list includes the other. The comparison ignores
    // case, but the address is passed on as it was written.
    EXPECT_FALSE(LaunchNow(QStringLiteral("steam://rungameid/440"), {}, {}, false, WebAddressPrefixes()).isEmpty());
    EXPECT_FALSE(LaunchNow(QStringLiteral("file:///etc/passwd"), {}, {}, false, WebAddressPrefixes()).isEmpty());
    EXPECT_EQ(LaunchNow(QStringLiteral("STEAM://rungameid/440"), {}, {}, false, GameLaunchPrefixes()), QString());
    EXPECT_FALSE(LaunchNow(QStringLiteral("https://example.com/"), {}, {}, false, GameLaunchPrefixes()).isEmpty());
    // The address inside a link entry is held to the same prefixes, so the same file is refused
    // for one caller and opened for another.
    const QString link = MakeDesktopEntry(P("apps/tf2.desktop"), "Type=Link\nName=TF2\nURL=steam://rungameid/440\n");
    EXPECT_FALSE(LaunchNow(link, {}, {}, false, WebAddressPrefixes()).isEmpty());
    EXPECT_EQ(LaunchNow(link, {}, {}, false, GameLaunchPrefixes()), QString());
    EXPECT_EQ(shell->Calls, (QStringList{"run xdg-open|https://example.com/", "run xdg-open|STEAM://rungameid/440",
                                         "run xdg-open|steam://rungameid/440"}));

    // No program here takes the game's links: said so, in the words every opening uses.
    shell->RunAnswer = QStringLiteral("xdg-open ended with code 3");
    EXPECT_EQ(LaunchNow(QStringLiteral("steam://rungameid/440"), {}, {}, false, GameLaunchPrefixes()),
              QStringLiteral("no program on this computer opens steam: links"));
}

TEST_F(AppLaunchTest, AsAdministratorThroughPkexecAndARefusedPromptIsCancelled)
{
    // pkexec is taken from the system folders only: one that PATH names first is never run.
    const QString system = MakeProgram(P("system/pkexec"));
    MakeProgram(P("path/pkexec"));
    // PATH belongs to the whole process, so the old value is kept here and put back at the end.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(P("path")));
    Env::testing::SetSystemProgramFolders({P("system")});
    const QString program = MakeProgram(P("bin/tool"));
    // Code 126 is read as the user closing the prompt and becomes "cancelled". Code 127 is another
    // failure, so its text is passed on unchanged.
    shell->RunAnswer = QStringLiteral("pkexec ended with code 126");
    EXPECT_EQ(LaunchNow(program, QStringLiteral("--all"), {}, true, WebAddressPrefixes()), QStringLiteral("cancelled"));
    shell->RunAnswer = QStringLiteral("pkexec ended with code 127");
    EXPECT_EQ(LaunchNow(program, {}, {}, true, WebAddressPrefixes()), QStringLiteral("pkexec ended with code 127"));
    EXPECT_EQ(shell->Calls, (QStringList{"run " + system + "|" + program + "|--all", "run " + system + "|" + program}));

    // An empty outcome means success, so the waiting value has to be a text that no launch
    // returns.
    QString outcome = QStringLiteral("none yet");
    StartLaunch(nullptr, program, {}, {}, true, [&](const QString& o) { outcome = o; });
    ASSERT_TRUE(WaitUntil([&] { return outcome != QStringLiteral("none yet"); }));
    // RunAnswer still holds code 127 from above, so StartLaunch must report the same text as
    // LaunchNow.
    EXPECT_EQ(outcome, QStringLiteral("pkexec ended with code 127"));

    // No pkexec in the system folders: a clear sentence, and nothing runs.
    Env::testing::SetSystemProgramFolders({P("empty")});
    // Drops the earlier calls, so the empty list below proves that nothing ran this time.
    shell->Calls.clear();
    EXPECT_EQ(LaunchNow(program, {}, {}, true, WebAddressPrefixes()),
              QStringLiteral("pkexec is not installed, so administrator rights cannot be asked for"));
    EXPECT_TRUE(shell->Calls.isEmpty());
    Env::testing::SetSystemProgramFolders({});
    qputenv("PATH", oldPath);
}
