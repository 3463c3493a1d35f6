/*
 * Checks the parts of installing one by one, from comparing versions and reading switches to
 * copying, uninstalling, auto start and the check for missing libraries. The tests call DoInstall,
 * DoUninstall and their helpers directly, then read back the files, registry values and log lines
 * those leave. Several effects are split over two processes: one copy writes a note such as
 * RemoveFile or AskAutoStart, and the installed copy acts on it at a later start. Such tests play
 * the second copy by pointing Self at the installed file.
 */
#include "app/install/InstallFixture.h"

#include "app/install/LibraryCheck.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <QStandardPaths>

using namespace pelidor;
using pelidor::test::InstallTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// Parts are compared as numbers from the left, so 10 beats 9 in 0.1.10 against 0.1.9. A part that
// is missing or not a plain number counts as 0: 1.0 equals 1.0.0, and 0.1.255-R reads as 0.1.0,
// which is lower than 0.1.255. Blanks around a part do not matter.
TEST(InstallVersions, CompareVersionsReadsEachPartAsAWholeNumber)
{
    const struct {
        const char* A;
        const char* B;
        int Result;
    } cases[] = {
        {"0.1.10", "0.1.9", 1},     {"1.0", "1.0.0", 0},   {"0.1.255-R", "0.1.255", -1},
        {"abc", "0", 0},            {"0.1.255", "0.1.255", 0}, {" 0 . 2 ", "0.1.999", 1},
        {"0.1", "0.1.1", -1},       {"", "0.0", 0},        {"2.x.1", "2.0.1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(QLatin1String(c.A), QLatin1String(c.B)), c.Result) << c.A << " vs " << c.B;
}

// White space around an argument is dropped and case is ignored, but the rest has to match whole:
// one hyphen, a slash, "=1" or a longer word such as --installer does not count.
TEST_F(InstallTest, SwitchesAreExactlyTwoHyphensAndTheNameInAnyCase)
{
    const struct {
        QStringList Arguments;
        const char* Name;
        bool Present;
    } cases[] = {
        {{"--install"}, "install", true},       {{"  --INSTALL\t"}, "install", true},
        {{"--install=1"}, "install", false},    {{"-install"}, "install", false},
        {{"/install"}, "install", false},       {{"--installer"}, "install", false},
        {{"x", "--No-Install"}, "no-install", true}, {{"--update"}, "install", false},
    };
    for (const auto& c : cases) {
        Switches = c.Arguments;
        EXPECT_EQ(HasSwitch(QLatin1String(c.Name)), c.Present) << c.Arguments.join(' ').toStdString();
    }
    // The program path is never a switch.
    Self = QStringLiteral("--install");
    Switches.clear();
    EXPECT_FALSE(HasSwitch(QStringLiteral("install")));
}

TEST_F(InstallTest, AFreshInstallCopiesWritesTheEntriesAndStartsTheCopy)
{
    // A menu entry under an older name.
    WriteFileBytes(Env.Path(QStringLiteral("data/applications/Pelidor.desktop")), "[Desktop Entry]\n");
    Answers = {true};  // delete the file started from

    // ASSERT, because everything below reads what this call wrote. The second argument tells
    // whether an installed copy is being replaced; false makes this a fresh install.
    ASSERT_TRUE(DoInstall(ikForYou, false));
    const QString exe = InstalledExe(ikForYou);
    EXPECT_EQ(exe, Env.Path(QStringLiteral("data/qvn-tools/pelidor/pelidor")));
    EXPECT_EQ(ReadFileBytes(exe), ReadFileBytes(Self));
    // Qt keeps separate bits for the owner (0x7000), the current user (0x0700), the group (0x0070)
    // and others (0x0007). The mask leaves out the current user's, which depend on who runs the
    // test. What remains, 0x7055, is mode 0755: others may run the program but not change it.
    EXPECT_EQ(QFileInfo(exe).permissions() & 0x7077, QFileDevice::Permissions(0x7055));
    // The partial file has to be gone after a successful copy.
    EXPECT_FALSE(QFileInfo::exists(InstallFolder(ikForYou) + QStringLiteral("/.pelidor.part")));

    const QString apps = QString::fromUtf8(ReadFileBytes(Registry::FileOf(Registry::TRoot::CurrentUser)));
    // Taken from the clock the fixture put in place rather than from the system, so a run across
    // midnight gives the same day on both sides.
    const QString today = Clock->Now().toString(QStringLiteral("yyyyMMdd"));
    // Searched as one block, so a changed order or an extra line in between fails as well.
    // EstimatedSize is in kilobytes by Windows convention, and the program file here has 4 + 15 =
    // 19 bytes, hence 0.
    EXPECT_TRUE(apps.contains(QStringLiteral("[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QVN Pelidor]\n"
                                             "DisplayName=Pelidorion\nDisplayVersion=0.1.255\nPublisher=Quorvane\n"
                                             "DisplayIcon=%1,0\nInstallLocation=%2\nUninstallString=\"%1\" --uninstall\n"
                                             "InstallDate=%3\nNoModify=1\nNoRepair=1\nEstimatedSize=0\n")
                                  .arg(exe, InstallFolder(ikForYou), today)))
        << apps.toStdString();

    const QString entry = QString::fromUtf8(ReadFileBytes(ShortcutPath(ikForYou)));
    EXPECT_EQ(ShortcutPath(ikForYou), Env.Path(QStringLiteral("data/applications/com.quorvane.Pelidorion.desktop")));
    // Two Exec lines are expected: the plain start, and the same path with --uninstall.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"%1\"\n").arg(exe)));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"%1\" --uninstall\n").arg(exe)));
    EXPECT_TRUE(entry.contains(QStringLiteral("StartupWMClass=pelidor\n")));
    EXPECT_TRUE(QFileInfo::exists(IconPath(ikForYou)));
    EXPECT_FALSE(QFileInfo::exists(Env.Path(QStringLiteral("data/applications/Pelidor.desktop"))));

    // Left for the installed copy, which asks the question at its first start; this process does
    // not ask it.
    EXPECT_EQ(UserValue("AskAutoStart"), QStringLiteral("1"));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("Delete the file you started Pelidorion from?\r\n\r\n%1\r\n\r\nThe installed copy "
                                       "does not need it.").arg(Self));
    EXPECT_TRUE(NoPreselected[0]);
    // A Yes does not delete the file here. Path and size are noted, and RemoveLeftSource in the
    // installed copy compares them with the file before it deletes anything.
    EXPECT_EQ(UserValue("RemoveFile"), Self);
    EXPECT_EQ(UserValue("RemoveSize"), QString::number(QFileInfo(Self).size()));
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].File, exe);
    EXPECT_TRUE(Starts[0].Arguments.isEmpty());
    EXPECT_FALSE(Starts[0].Elevated);
    // Joined into a single text so that a mismatch prints readably. Comparing the whole log also
    // fixes the order: the old menu entry is renamed before the line about the copy appears.
    EXPECT_EQ(LogLines().join(u'\n').toStdString(), QStringList({
        QStringLiteral("Install: for you in %1 (from %2)...").arg(InstallFolder(ikForYou), Self),
        QStringLiteral("Install: application menu entry renamed to com.quorvane.Pelidorion.desktop."),
        QStringLiteral("Install: copied, version 0.1.255."),
        QStringLiteral("Install: the installed copy deletes %1 when it starts.").arg(Self),
    }).join(u'\n').toStdString());

    // An apps entry under an older name is renamed at the next start.
    Registry::WriteText(Registry::TRoot::CurrentUser, QLatin1String(AppsEntryKey), QStringLiteral("DisplayName"),
                        QStringLiteral("Pelidor"));
    RenameOldNames(ikForYou);
    EXPECT_EQ(LogLines().last(), QStringLiteral("Install: Apps entry renamed to Pelidorion."));
    EXPECT_EQ(Registry::ReadText(Registry::TRoot::CurrentUser, QLatin1String(AppsEntryKey), QStringLiteral("DisplayName")),
              QStringLiteral("Pelidorion"));
}

TEST_F(InstallTest, AReplacingInstallWithUpdateAsksNothingAndLeavesNoAutoStartQuestion)
{
    PutInstalled(ikForYou, QStringLiteral("0.1.9"));
    Switches = {QStringLiteral("--update")};
    // The copy succeeds and the start of it fails. DoInstall still returns true, and the box tells
    // the user where to find the program instead.
    StartsOk = false;
    ASSERT_TRUE(DoInstall(ikForYou, true));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(UserValue("AskAutoStart"), QStringLiteral("<none>"));
    EXPECT_EQ(UserValue("RemoveFile"), Self);  // noted without asking
    EXPECT_EQ(InstalledVersion(ikForYou), QStringLiteral("0.1.255"));
    EXPECT_EQ(Boxes, QStringList{"info:Pelidorion is installed. Start it from the application menu (its entry is "
                                 "Pelidorion)."});
}

TEST_F(InstallTest, AnInstallStopsBeforeCopyingWhenLibrariesOrTheFolderAreMissing)
{
    Missing = {QStringLiteral("libsodium23"), QStringLiteral("libzip4")};
    // Claims that a copy is running, so that QuitRequests can show the order: missing packages are
    // found before anyone is asked to quit, and the user does not lose a working program to an
    // install that cannot succeed.
    Running = [] { return true; };
    EXPECT_FALSE(DoInstall(ikForYou, false));
    EXPECT_FALSE(QFileInfo::exists(InstalledExe(ikForYou)));
    EXPECT_EQ(QuitRequests, 0);  // the running copy stays
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("error:Pelidorion cannot start without these packages: libsodium23, "
                                                   "libzip4.")));
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("sudo apt install libsodium23 libzip4")));

    // A folder that cannot be made: the box of the failed copy, and nothing else happens.
    Missing.clear();
    Running = nullptr;
    Boxes.clear();
    // A plain file sits where a parent folder is needed, so creating the install folder below it
    // has to fail.
    WriteFileBytes(Env.Path(QStringLiteral("data/qvn-tools")), "a file where the folder goes");
    EXPECT_FALSE(DoInstall(ikForYou, false));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("error:Pelidorion could not be copied to %1.\r\n\r\n")
                                        .arg(InstallFolder(ikForYou))));
    EXPECT_TRUE(Starts.empty());
    // The apps entry comes after the copy; a failed copy must not leave a program listed that is
    // not there.
    EXPECT_FALSE(Registry::KeyExists(Registry::TRoot::CurrentUser, QLatin1String(AppsEntryKey)));
    EXPECT_TRUE(LogLines().last().startsWith(QStringLiteral("Install: copy failed (")));
}

TEST_F(InstallTest, AnElevatedCopyForAUserDoesOnlyTheMachinesSteps)
{
    // Both are needed: Elevated gives the rights, ForUser says that they were asked for on behalf
    // of somebody else, whose own settings this process must leave alone.
    Elevated = ForUser = true;
    ASSERT_TRUE(DoInstall(ikAllUsers, false));
    EXPECT_EQ(InstalledExe(ikAllUsers), Env.Path(QStringLiteral("root/opt/qvn-tools/pelidor/pelidor")));
    EXPECT_TRUE(QFileInfo::exists(InstalledExe(ikAllUsers)));
    EXPECT_TRUE(QFileInfo::exists(Env.Path(QStringLiteral("root/usr/local/share/applications/com.quorvane.Pelidorion.desktop"))));
    // The version is read back from the machine's registry root, so the apps entry was written
    // there even though the user's part was left out.
    EXPECT_EQ(InstalledVersion(ikAllUsers), QStringLiteral("0.1.255"));
    // Nothing of the user's: no flag, no note, no question, no start.
    EXPECT_FALSE(QFileInfo::exists(Registry::FileOf(Registry::TRoot::CurrentUser)));
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_TRUE(Starts.empty());
}

TEST_F(InstallTest, TheDesktopEntriesWrittenPassTheValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // The path holds a blank, an apostrophe, a dollar and a percent sign. In an Exec line of a
    // desktop entry these need care: a dollar has to be escaped inside quotes, and a percent sign
    // starts a field code unless it is doubled.
    Self = Env.Path(QStringLiteral("Down loads/it's $100%/pelidor"));
    WriteProgram(Self, "odd folder");
    CreateShortcut(ShortcutPath(ikForYou), Self);
    SetRunValue(Self);
    // The menu entry and the auto start entry are both checked with the same awkward path.
    for (const QString& file : {ShortcutPath(ikForYou), AutoStartEntryPath()}) {
        QProcess process;
        process.start(validator, {file});
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << file.toStdString() << "\n" << process.readAllStandardOutput().toStdString();
    }
}

TEST_F(InstallTest, RunningCopiesAreAskedToQuitThenRetryOrCancel)
{
    // A copy that quits within the wait.
    int checks = 0;
    // True for checks 1 to 4 and false from the 5th on. Each of the four true results is followed
    // by a wait of 250 ms; once the copy is gone there is one last wait of 500, which gives the
    // list below.
    Running = [&] { return ++checks < 5; };
    EXPECT_TRUE(AskRunningCopiesToQuit());
    EXPECT_EQ(QuitRequests, 1);
    EXPECT_EQ(Clock->Sleeps(), std::vector<int>({250, 250, 250, 250, 500}));

    // One that never quits: 80 waits, the box, Retry asks again, Cancel stops the install.
    Running = [] { return true; };
    Retries = {true, false};
    // The first part already counted one request. From zero, the two rounds of the second part
    // give exactly 2: the first try and the one after Retry.
    QuitRequests = 0;
    EXPECT_FALSE(DoInstall(ikForYou, false));
    EXPECT_EQ(QuitRequests, 2);
    EXPECT_EQ(Boxes, QStringList(2, QStringLiteral("retry:Pelidorion is still running. Close it (tray icon > Exit) and "
                                                   "press Retry, or press Cancel to stop.")));
    // The running copy is dealt with before any file is written, so Cancel leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(InstalledExe(ikForYou)));
    EXPECT_EQ(LogLines().last(), QStringLiteral("Install: stopped; Pelidorion was still running."));
}

#ifdef PELIDOR_INSTANCE_HELPER
TEST_F(InstallTest, ARealRunningCopyHearsTheQuitRequestAndGoes)
{
    // Drops the fixture's lambdas so that looking for a running copy and asking it to quit go the
    // real way between two processes.
    ResetInstallSystem();
    // Set again after the reset, so that a copy which does not quit fails the test instead of
    // leaving a box waiting for a click.
    InstallSystem().AskRetry = [](const QString&) { return false; };
    // The manual clock merely counts its sleeps. The other process needs real time to react, so 20
    // ms pass for each one.
    Clock->OnSleep = [](int) { QThread::msleep(20); };
    QProcess copy;
    copy.start(QStringLiteral(PELIDOR_INSTANCE_HELPER), {QStringLiteral("--hold=20000")});
    ASSERT_TRUE(copy.waitForStarted(10000));
    // A started process is not yet one that listens; a quit request sent before that could go
    // unheard.
    ASSERT_TRUE(pelidor::test::WaitUntil([&] { return copy.readAllStandardOutput().contains("listening"); }, 15000));
    EXPECT_TRUE(AskRunningCopiesToQuit());
    EXPECT_TRUE(copy.waitForFinished(10000));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Install: asking the running Pelidorion to quit...")));
}
#endif

// ---- the left-behind file -------------------------------------------------------------

TEST_F(InstallTest, OnlyTheVeryFileNotedIsDeletedAndTheValuesGoEitherWay)
{
    // The cases share this path, so each one's Prepare runs inside the loop, right before its
    // check, and not while the table is built.
    const QString download = Env.Path(QStringLiteral("Downloads/pelidor-0.1.255"));
    const struct {
        const char* Name;
        std::function<QString()> Prepare;  // notes and then changes things; gives the noted path
        bool Deleted;
        const char* LogLine;
    } cases[] = {
        {"matching", [&] { WriteProgram(download, "x"); NoteFileToDelete(download); return download; }, true, "deleted"},
        {"changed since noted", [&] {
             WriteProgram(download, "x");
             NoteFileToDelete(download);
             // Both versions have 5 bytes, four of the magic and one letter, so comparing sizes
             // alone would let the changed file be deleted.
             WriteProgram(download, "y");  // same size, other bytes
             return download; }, false, "changed"},
        {"no size recorded", [&] {
             WriteProgram(download, "x");
             NoteFileToDelete(download);
             // Without a size the note is incomplete, and an incomplete note deletes nothing even
             // though the file itself is unchanged.
             Registry::DeleteValue(Registry::TRoot::CurrentUser, QLatin1String(InstallRegKey), QStringLiteral("RemoveSize"));
             return download; }, false, "changed"},
        {"size not a number", [&] {
             WriteProgram(download, "x");
             NoteFileToDelete(download);
             // The file really has 5 bytes. Reading just the leading digits would therefore match;
             // the value has to be a number as a whole.
             Registry::WriteText(Registry::TRoot::CurrentUser, QLatin1String(InstallRegKey), QStringLiteral("RemoveSize"),
                                 QStringLiteral("5 bytes"));
             return download; }, false, "changed"},
        {"not a program file", [&] {
             // Nothing changes after the note here, so path and size match. The file is refused
             // because it does not begin with the ELF magic.
             WriteFileBytes(download, "#!/bin/sh\n");
             NoteFileToDelete(download);
             return download; }, false, "changed"},
        {"the running file", [&] { NoteFileToDelete(Self); return Self; }, false, nullptr},
        {"in an install folder", [&] {
             WriteProgram(InstalledExe(ikForYou), "x");
             NoteFileToDelete(InstalledExe(ikForYou));
             return InstalledExe(ikForYou); }, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts the log anew, so that the last line read below belongs to this case.
        QFile::remove(Env.Path(QStringLiteral("pelidor.log")));
        const QString noted = c.Prepare();
        RemoveLeftSource();
        EXPECT_EQ(QFileInfo::exists(noted), !c.Deleted);
        // The note goes whether or not the file was deleted, so a later start does not come back
        // to a path that may hold something else by then.
        EXPECT_EQ(UserValue("RemoveFile"), QStringLiteral("<none>"));
        EXPECT_EQ(UserValue("RemoveSize"), QStringLiteral("<none>"));
        const QString last = LogLines().last();
        // A null LogLine means that RemoveLeftSource writes nothing. The last line is then still
        // the one NoteFileToDelete wrote in Prepare.
        if (!c.LogLine)
            EXPECT_TRUE(last.startsWith(QStringLiteral("Install: the installed copy deletes"))) << last.toStdString();
        else if (QLatin1String(c.LogLine) == QLatin1String("deleted"))
            EXPECT_EQ(last, QStringLiteral("Install: deleted %1 as asked.").arg(noted));
        else
            EXPECT_EQ(last, QStringLiteral("Install: %1 has changed; not deleted.").arg(noted));
        QFile::remove(download);
    }
}

TEST_F(InstallTest, AFileThatWillNotGoIsTriedSixtyTimes)
{
    // Root is not held back by folder permissions, so the delete would succeed at once and there
    // would be nothing to retry.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from any folder";
    const QString download = Env.Path(QStringLiteral("locked/pelidor"));
    WriteProgram(download, "x");
    NoteFileToDelete(download);
    // On Unix, deleting a file takes write permission on its folder, not on the file. Read and
    // execute remain, so the file can still be found and compared.
    QFile::setPermissions(Env.Path(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    RemoveLeftSource();
    // Given back so that the folder can be cleared away after the test.
    QFile::setPermissions(Env.Path(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(download));
    // Sixty tries have 59 waits between them, since none follows the last: 59 x 250 ms, or 14.75
    // seconds on a real clock.
    EXPECT_EQ(Clock->Sleeps(), std::vector<int>(59, 250));
    EXPECT_EQ(LogLines().last(), QStringLiteral("Install: could not delete %1; it can be deleted by hand.").arg(download));
}

// ---- uninstall ----------------------------------------------------------------------

TEST_F(InstallTest, UninstallWithDataDeletionLogsNothingAfterItsLine)
{
    Answers = {true};
    ASSERT_TRUE(DoInstall(ikForYou, false));
    // From here on this process plays the installed copy, as DoUninstall works on the copy it runs
    // from.
    Self = InstalledExe(ikForYou);
    ASSERT_EQ(InstallKind(), ikForYou);
    ASSERT_TRUE(SetAutoStart(true).first);
    WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), "[Settings]\n");
    WriteFileBytes(Env.DataFolder() + QStringLiteral("/this-computer.ini"), "[Settings]\n");
    // The install and the auto start wrote lines of their own; without them the whole log can be
    // compared with what the uninstall writes.
    QFile::remove(Env.Path(QStringLiteral("pelidor.log")));
    Asked.clear();
    NoPreselected.clear();
    Boxes.clear();
    // The first Yes removes the program, the second deletes the user's settings and data.
    Answers = {true, true};

    DoUninstall();
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[0], QStringLiteral("Remove Pelidorion (for you) from this computer?\r\n\r\n") + InstallFolder(ikForYou));
    EXPECT_TRUE(Asked[1].startsWith(QStringLiteral("Also delete your own Pelidorion settings")));
    EXPECT_EQ(NoPreselected, QList<bool>({true, true}));
    // An exact list: the line about deleting the data has to be the last one in the log.
    EXPECT_EQ(LogLines(), QStringList({
        QStringLiteral("Uninstall: removing Pelidorion for you from %1...").arg(InstallFolder(ikForYou)),
        QStringLiteral("Install: auto start off."),
        QStringLiteral("Uninstall: deleting settings and data as asked."),
    }));
    EXPECT_EQ(LogPath(), QString());
    EXPECT_FALSE(QFileInfo::exists(Env.ConfigFolder()));
    EXPECT_FALSE(QFileInfo::exists(Env.DataFolder()));
    EXPECT_FALSE(QFileInfo::exists(InstallFolder(ikForYou)));
    // The folder above the install folder goes too; here it held nothing else.
    EXPECT_FALSE(QFileInfo::exists(Env.Path(QStringLiteral("data/qvn-tools"))));
    EXPECT_FALSE(QFileInfo::exists(ShortcutPath(ikForYou)));
    EXPECT_FALSE(QFileInfo::exists(IconPath(ikForYou)));
    EXPECT_FALSE(QFileInfo::exists(AutoStartEntryPath()));
    EXPECT_EQ(Boxes, QStringList{"info:Pelidorion has been removed."});
}

TEST_F(InstallTest, UninstallingForAllUsersMovesAutoStartToTheCopyForYou)
{
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    PutInstalled(ikForYou, QStringLiteral("0.1.255"));
    // Auto start names the copy that is about to be removed. Without the move it would point at a
    // deleted file, although a working copy for the user remains.
    SetRunValue(InstalledExe(ikAllUsers));
    Self = InstalledExe(ikAllUsers);
    Elevated = true;
    // Yes to removing the program, No to deleting the settings and data.
    Answers = {true, false};
    DoUninstall();
    EXPECT_FALSE(QFileInfo::exists(InstalledExe(ikAllUsers)));
    EXPECT_FALSE(Registry::KeyExists(Registry::TRoot::LocalMachine, QLatin1String(AppsEntryKey)));
    EXPECT_TRUE(RunValueMentions(InstalledExe(ikForYou)));
    EXPECT_TRUE(IsAutoStartOn());
    EXPECT_TRUE(QFileInfo::exists(InstalledExe(ikForYou)));
}

TEST_F(InstallTest, UninstallingForAllUsersWithoutRightsGoesThroughTheElevatedCopy)
{
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    Self = InstalledExe(ikAllUsers);
    SetRunValue(Self);
    // Refused: the box, nothing removed.
    StartsOk = false;
    DoUninstall();
    EXPECT_EQ(Boxes, QStringList{"error:Removing Pelidorion for all users needs administrator rights."});
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].Arguments, QStringList{"--uninstall"});
    EXPECT_TRUE(Starts[0].Elevated);
    EXPECT_TRUE(IsInstalled(ikAllUsers));

    // Given: the elevated copy removes the machine's part, this one the user's.
    StartsOk = true;
    Boxes.clear();
    // Plays the elevated copy by deleting the program file it was started from. The user's part is
    // left for this process.
    OnStart = [](const QString& file, const QStringList&, bool) { QFile::remove(file); };
    // One answer is enough: this process does not ask about removing the program, just about the
    // user's settings.
    Answers = {false};
    DoUninstall();
    // Compares the list with its own first entry, which holds when exactly one question was asked,
    // whatever its text. The next line checks how that text begins.
    EXPECT_EQ(Asked, QStringList{Asked.value(0)});
    EXPECT_TRUE(Asked.value(0).startsWith(QStringLiteral("Also delete your own Pelidorion settings")));
    EXPECT_FALSE(QFileInfo::exists(AutoStartEntryPath()));
    EXPECT_EQ(Boxes, QStringList{"info:Pelidorion has been removed."});
}

TEST_F(InstallTest, ACopyThatIsNotInstalledHasNothingToUninstall)
{
    DoUninstall();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("info:This copy of Pelidorion is not installed, so there is nothing to "
                                                "uninstall. To remove it, delete %1.").arg(Self)});
    // The start from the settings reports the same situation through its message; it shows no box
    // of its own.
    EXPECT_EQ(StartUninstall(), std::make_pair(false, QStringLiteral("Pelidorion is not installed.")));
}

// ---- auto start, flags, declined folders --------------------------------------------

TEST_F(InstallTest, ASwitchedOffAutoStartReadsAsOffAndIsClearedBySwitchingIt)
{
    // Two lines by which a desktop can switch an auto start entry off while its file stays: Hidden
    // from the desktop entry standard, and GNOME's own key. The file being there is therefore no
    // proof that auto start is on.
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(line);
        SetRunValue(Self);
        EXPECT_TRUE(IsAutoStartOn());
        QByteArray text = ReadFileBytes(AutoStartEntryPath());
        WriteFileBytes(AutoStartEntryPath(), text + line + "\n");
        EXPECT_TRUE(AutoStartSwitchedOff());
        EXPECT_FALSE(IsAutoStartOn());
        // Switching on has to get rid of the added line as well; otherwise the entry would be
        // there and still have no effect.
        EXPECT_EQ(SetAutoStart(true), std::make_pair(true, QString()));
        EXPECT_FALSE(AutoStartSwitchedOff());
        EXPECT_TRUE(IsAutoStartOn());
        // Not installed: auto start names this copy's own file.
        EXPECT_EQ(RunValue(), QStringLiteral("\"%1\" --autostart").arg(Self));
        EXPECT_EQ(SetAutoStart(false), std::make_pair(true, QString()));
        EXPECT_FALSE(QFileInfo::exists(AutoStartEntryPath()));
    }
    // An installed copy is the target; the copy for all users before the one for you.
    PutInstalled(ikForYou, QStringLiteral("0.1.255"));
    EXPECT_EQ(AutoStartTarget(), InstalledExe(ikForYou));
    PutInstalled(ikAllUsers, QStringLiteral("0.1.255"));
    EXPECT_EQ(AutoStartTarget(), InstalledExe(ikAllUsers));
}

TEST_F(InstallTest, TheFirstStartOfAFreshCopyAsksOnceAboutAutoStart)
{
    PutInstalled(ikForYou, QStringLiteral("0.1.255"));
    Self = InstalledExe(ikForYou);
    SetInstallFlag(QStringLiteral("AskAutoStart"), true);
    Answers = {true};
    // Plays the first start of the installed copy. The flag says that the question is due, and the
    // Yes makes auto start name this file.
    AfterInstallStart();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0], QStringLiteral("Pelidorion is installed for you.\r\n\r\nStart Pelidorion by itself when you log "
                                       "in?\r\n\r\n(You can change this later in Settings > Install and updates.)"));
    EXPECT_FALSE(NoPreselected[0]);
    EXPECT_TRUE(RunValueMentions(Self));
    EXPECT_FALSE(GetInstallFlag(QStringLiteral("AskAutoStart")));
    // The flag is gone, so nothing is asked. Answers is empty by now, and a second question would
    // also fail the test by itself.
    AfterInstallStart();
    EXPECT_EQ(Asked.size(), 1);

    // An auto start that names another file is pointed at this copy.
    SetRunValue(Env.Path(QStringLiteral("elsewhere/pelidor")));
    AfterInstallStart();
    EXPECT_TRUE(RunValueMentions(Self));
}

TEST_F(InstallTest, DeclinedFoldersStartAgainPast2000Characters)
{
    EXPECT_FALSE(IsDeclinedFolder());
    RememberDeclinedFolder();
    EXPECT_TRUE(IsDeclinedFolder());
    // With n characters in the folder's path, the filler has 1999 - n - 1. Adding the separator
    // and the path gives exactly 1999.
    const QString long1999 = QString(1999 - Env.Path(QStringLiteral("Downloads")).size() - 1, u'x');
    const QString key = QLatin1String(InstallRegKey), name = QStringLiteral("InstallDeclinedFolders");
    // Exactly 2000: one more folder is added.
    QString text = long1999 + u'|' + Env.Path(QStringLiteral("Downloads"));
    ASSERT_EQ(text.size(), 1999);
    // The extra y makes 2000 characters and also turns the last entry into another folder's name,
    // so this copy's folder is not in the list yet and has to be added.
    Registry::WriteText(Registry::TRoot::CurrentUser, key, name, text + u'y');
    RememberDeclinedFolder();
    EXPECT_EQ(UserValue("InstallDeclinedFolders"), text + QStringLiteral("y|") + Env.Path(QStringLiteral("Downloads")));
    // Past 2000: only the newest folder.
    Registry::WriteText(Registry::TRoot::CurrentUser, key, name, text + QStringLiteral("yz"));
    RememberDeclinedFolder();
    EXPECT_EQ(UserValue("InstallDeclinedFolders"), Env.Path(QStringLiteral("Downloads")));
    // Another folder is not declined; empty entries name none.
    Registry::WriteText(Registry::TRoot::CurrentUser, key, name, QStringLiteral("||/elsewhere"));
    EXPECT_FALSE(IsDeclinedFolder());
}

TEST_F(InstallTest, TheStateTextNamesThisCopyAndTheOtherInstalledOne)
{
    // The text shows the full version with its -R, while the apps entry gets the plain 0.1.255.
    // This matters for comparing, because a last part of 255-R would count as 0.
    EXPECT_EQ(InstallStateText(), QStringLiteral("Version 0.1.255-R. Not installed: this copy runs from %1.")
                                      .arg(Env.Path(QStringLiteral("Downloads"))));
    PutInstalled(ikForYou, QString());
    EXPECT_EQ(InstalledVersion(ikForYou), QStringLiteral("?"));
    // An entry without a version reads as "?", and the running copy counts as newer, so an install
    // can replace a copy of unknown age.
    EXPECT_EQ(CompareRunningToInstalled(ikForYou), 1);
    EXPECT_TRUE(InstallStateText().endsWith(
        QStringLiteral(" A copy for you (version ?) is in %1.").arg(InstallFolder(ikForYou))));
    PutInstalled(ikAllUsers, QStringLiteral("0.2.0"));
    // Now this copy is the one installed for the user, and the text names the copy for all users
    // as the other one.
    Self = InstalledExe(ikForYou);
    EXPECT_EQ(InstallStateText(), QStringLiteral("Version 0.1.255-R. Installed for you only in %1. A copy for all users "
                                                 "(version 0.2.0) is in %2.")
                                      .arg(InstallFolder(ikForYou), InstallFolder(ikAllUsers)));
}

TEST(InstallLibraries, MissingLibrariesAreReadFromTheLoadersListing)
{
    // Covers each kind of line the loader's listing can hold here: a library without a file, one
    // that was found, missing ones, a repeated one, and a name with a blank in it. The names come
    // out in the order first seen; the repeat and the name with the blank are dropped.
    const QByteArray listing = "\tlinux-vdso.so.1 (0x00007ffc)\n"
                               "\tlibQt6Widgets.so.6 => not found\n"
                               "\tlibsodium.so.23 => /lib/x86_64-linux-gnu/libsodium.so.23 (0x7f)\n"
                               "\tlibzip.so.4 => not found\n"
                               "\tlibQt6Widgets.so.6 => not found\n"
                               "\tlibodd so => not found\n"
                               "\tlibcustom.so.1 => not found\n";
    EXPECT_EQ(ParseMissingLibraries(listing), QStringList({"libQt6Widgets.so.6", "libzip.so.4", "libcustom.so.1"}));
    EXPECT_EQ(PackageOfLibrary(QStringLiteral("libQt6Widgets.so.6")), QStringLiteral("libqt6widgets6"));
    // A library without a known package keeps its own name, so the user still learns what is
    // missing.
    EXPECT_EQ(PackageOfLibrary(QStringLiteral("libcustom.so.1")), QStringLiteral("libcustom.so.1"));
    EXPECT_TRUE(ParseMissingLibraries("not a dynamic executable\n").isEmpty());
    // This test program's own libraries all resolve.
    EXPECT_EQ(MissingPackagesOf(QCoreApplication::applicationFilePath()), QStringList());
}

}  // namespace
