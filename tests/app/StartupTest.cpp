/*
 * Checks a program start on two levels. The first tests call RunStartup in this process with a set
 * of replaceable stages, and compare the calls made, the returned code and the lines written to
 * the log. The later ones launch the built program through RunProgramUntil, wait for a given text
 * in its log, and then judge the log, the loaded libraries, the exit or the files on disk. Both
 * levels meet in the log file in the test's own config folder, so a test that starts twice and
 * compares log lines removes that file in between. The last test stands apart and checks a plain
 * function on lists of font files.
 */
#include "app/Startup.h"

#include "app/ErrorReports.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>
#include <functional>
#include <csignal>
#include <stdexcept>
#include <unistd.h>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;
using pelidor::test::WriteFileBytes;

namespace {

class StartupTest : public EnvTest {
protected:
    // RunStartup sets a log path for the whole process, and it stays set after the call. Clearing
    // it keeps a later test from writing into this test's folder.
    void TearDown() override { SetLogPath(QString()); }
    QString LogFile() const { return Env.ConfigFolder() + QStringLiteral("/pelidor.log"); }
    // The log's lines without their time stamps.
    QStringList LogLines() const
    {
        // Splits at CRLF, the line end the log uses; the empty piece behind the last CRLF is
        // skipped. A line with a bad time stamp fails the test but is still added, so the caller's
        // comparison shows it too.
        QStringList lines;
        const QString text = QString::fromUtf8(ReadFileBytes(LogFile()));
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ")).match(line).hasMatch())
                << line.toStdString();
            // The stamp is 21 characters long: 10 for the date, a space, 8 for the time and two
            // spaces.
            lines << line.mid(21);
        }
        return lines;
    }

    // Stages that record their calls; each can be told to do something else.
    TStartupStages RecordingStages(QStringList& calls)
    {
        // The stages hold a reference to the caller's list, so that list must outlive them. As
        // they stand they let a start run through: false from InstallStep and SingleInstance means
        // carry on.
        TStartupStages stages;
        stages.InstallStep = [&calls] { calls << QStringLiteral("install"); return false; };
        stages.SingleInstance = [&calls] { calls << QStringLiteral("single"); return false; };
        stages.InitApplication = [&calls] { calls << QStringLiteral("init"); };
        stages.ApplyLook = [&calls] { calls << QStringLiteral("look"); };
        stages.CreateMainWindow = [&calls]() -> std::shared_ptr<QWidget> {
            calls << QStringLiteral("window");
            return std::make_shared<QWidget>();
        };
        stages.RunMessageLoop = [&calls](QWidget&) {
            calls << QStringLiteral("loop");
            // RunStartup itself returns 0 for an early end and 1 for a failure, so a 7 can come
            // from the loop alone and shows that its result is passed on.
            return 7;
        };
        stages.ShowErrorBox = [&calls](const QString& text) { calls << QStringLiteral("box:") + text; };
        return stages;
    }

    // Holds the version and build kind as fixed text. The version also stands in the expected
    // "building the window" lines further down, and these must change together.
    const QString kFirst = QStringLiteral("Start: program started, version 0.1.255-R (Release build).");
};

}  // namespace

TEST_F(StartupTest, StagesRunInOrderAndLogEachStage)
{
    QStringList calls;
    EXPECT_EQ(RunStartup(RecordingStages(calls)), 7);
    EXPECT_EQ(calls, QStringList({"install", "single", "init", "look", "window", "loop"}));
    // Four lines for six stages: the install step and the application's setup leave no line of
    // their own when they succeed. The line about creating the window comes before the one about
    // the look, although the look stage runs first.
    EXPECT_EQ(LogLines(), QStringList({kFirst, "Start: no other copy running; creating the window...",
                                       "Start: setting the look...", "Start: running."}));
    // The test never sets a path, so this shows that RunStartup chose the log file itself.
    EXPECT_EQ(LogPath(), LogFile());
}

TEST_F(StartupTest, InstallStepAndSecondCopyEndTheStartEarly)
{
    QStringList calls;
    TStartupStages stages = RecordingStages(calls);
    // True from this stage means the start is finished here. RunStartup then returns 0, since this
    // is no failure, and calls no later stage.
    stages.InstallStep = [&calls] { calls << QStringLiteral("install"); return true; };
    EXPECT_EQ(RunStartup(stages), 0);
    EXPECT_EQ(calls, QStringList({"install"}));
    EXPECT_EQ(LogLines(), QStringList({kFirst, "Start: install step done; this copy stops here."}));

    // Without this the first run's lines could still be in the log when the second run is compared
    // with its full list of lines.
    QFile::remove(LogFile());
    calls.clear();
    stages = RecordingStages(calls);
    stages.SingleInstance = [&calls] { calls << QStringLiteral("single"); return true; };
    EXPECT_EQ(RunStartup(stages), 0);
    EXPECT_EQ(calls, QStringList({"install", "single"}));
    EXPECT_EQ(LogLines(), QStringList({kFirst, "Start: another copy is already running; asked it to show itself."}));

    // Until the installer and the single-instance service exist, neither stops a start.
    EXPECT_FALSE(RunInstallStep());
    // These are the real functions rather than the recording ones, called directly because the
    // stages above replace them.
    EXPECT_FALSE(CheckSingleInstance());
}

TEST_F(StartupTest, FailureWhileTheWindowIsMadeShowsTheBoxAndLogsNothingMore)
{
    QStringList calls;
    TStartupStages stages = RecordingStages(calls);
    // Throws in the fifth stage, when the look is already set. The box must name the exception's
    // class as well as its text, and the last log line stays the one written before the failing
    // stage.
    stages.CreateMainWindow = []() -> std::shared_ptr<QWidget> { throw EFileError(QStringLiteral("The disk is full.")); };
    EXPECT_EQ(RunStartup(stages), 1);
    EXPECT_EQ(calls.last(), QStringLiteral("box:Pelidorion could not start.\r\n\r\nEFileError: The disk is full.\r\n\r\n"
                                           "More in pelidor.log, next to settings.ini."));
    EXPECT_EQ(LogLines().last(), QStringLiteral("Start: setting the look..."));

    // The message loop is inside the guard too.
    calls.clear();
    // Each case takes a fresh set of stages; otherwise the throwing CreateMainWindow from the case
    // before would end the start before the loop is reached.
    stages = RecordingStages(calls);
    stages.RunMessageLoop = [](QWidget&) -> int { throw Exception(QStringLiteral("The loop broke.")); };
    EXPECT_EQ(RunStartup(stages), 1);
    EXPECT_EQ(calls.last(), QStringLiteral("box:Pelidorion could not start.\r\n\r\nException: The loop broke.\r\n\r\n"
                                           "More in pelidor.log, next to settings.ini."));

    // An exception kept by the event delivery (no window handler) reaches the box when the loop ends.
    calls.clear();
    stages = RecordingStages(calls);
    stages.RunMessageLoop = [](QWidget&) {
        // DeliverGuarded does not let the exception out here, so the loop returns a normal 0.
        // RunStartup must still find the kept exception afterwards and turn that 0 into a 1 with a
        // box.
        DeliverGuarded(nullptr, []() -> bool { throw Exception(QStringLiteral("A timer failed.")); });
        return 0;
    };
    EXPECT_EQ(RunStartup(stages), 1);
    EXPECT_TRUE(calls.last().contains(QLatin1String("Exception: A timer failed.")));

    // Outside the program's family nothing is caught; the install step is outside the guard.
    stages = RecordingStages(calls);
    // std::runtime_error is not derived from Exception, so it leaves RunStartup although the stage
    // that throws it lies inside the guard.
    stages.ApplyLook = [] { throw std::runtime_error("not ours"); };
    EXPECT_THROW(RunStartup(stages), std::runtime_error);
    stages = RecordingStages(calls);
    // The reverse case: the type is one the guard handles, yet it gets out because the install
    // step runs before the guard begins.
    stages.InstallStep = []() -> bool { throw Exception(QStringLiteral("install failed")); };
    EXPECT_THROW(RunStartup(stages), Exception);
}

TEST_F(StartupTest, StartsWhenTheSettingsFolderCannotBeWritten)
{
    // A file stands where the settings folder belongs: the log lines are lost, the start goes on.
    QDir().mkpath(QFileInfo(Env.ConfigFolder()).absolutePath());
    // A plain file under the folder's name blocks the folder for any user, root included, which
    // taking away write permission would not do.
    WriteFileBytes(Env.ConfigFolder(), "in the way");
    QStringList calls;
    EXPECT_EQ(RunStartup(RecordingStages(calls)), 7);
    // The loop being the last call also shows that no error box followed it.
    EXPECT_EQ(calls.last(), QStringLiteral("loop"));
}

// ---- the program itself ----------------------------------------------------------

namespace {

// Runs the built program with this test's folders until its log shows the text;
// whileRunning, when given, is called then with the process, before the program is killed.
QStringList RunProgramUntil(const QString& logFile, const QString& text, QString* error,
                            const std::function<void(QProcess& process)>& whileRunning = {})
{
    // The error text is written on failure and never cleared, so callers pass in an empty string
    // and check it before they trust the returned lines.
    QProcess process;
    // Starts from this process's own environment, so variables set here reach the program. The
    // offscreen platform lets Qt create windows on a machine without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(PELIDOR_PROGRAM));
    process.setArguments({QStringLiteral("--no-install")});  // a copy from the build folder would offer to install
    process.start();
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("the program did not start");
        return {};
    }
    // The wait also ends when the program does, so a crash at the start is reported at once
    // instead of after the full 30 seconds.
    const bool reached = WaitUntil(
        [&] { return QString::fromUtf8(ReadFileBytes(logFile)).contains(text) || process.state() == QProcess::NotRunning; },
        30000);
    // An ended program counts as an error even if the text was reached, because whileRunning needs
    // a live process. What happens inside whileRunning is not judged here, so a callback may end
    // the program without setting the error.
    if (process.state() == QProcess::NotRunning)
        *error = QStringLiteral("the program ended: ") + QString::fromUtf8(process.readAllStandardError());
    else if (!reached)
        *error = QStringLiteral("the log never showed ") + text;
    else if (whileRunning)
        whileRunning(process);
    // Does nothing if whileRunning has already seen the program end. Waiting afterwards means the
    // log is read when the program no longer writes to it.
    process.kill();
    process.waitForFinished(5000);
    QStringList lines;
    // Reads the log again, so the result can hold lines written after the awaited text. The stamps
    // are cut by length, without the check that LogLines makes.
    for (const QString& line : QString::fromUtf8(ReadFileBytes(logFile)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines << line.mid(21);
    return lines;
}

// Replaces every "(N ms)" by "(n ms)" so that durations compare.
QStringList WithoutDurations(QStringList lines)
{
    // Bound to the end of the line, so "done (12 ms)" becomes "done (n ms)" while the same text in
    // the middle of a line stays.
    static const QRegularExpression ms(QStringLiteral("\\(\\d+ ms\\)$"));
    for (QString& line : lines) {
        line.replace(ms, QStringLiteral("(n ms)"));
        // Keeps what stands before the first colon, so the line compares as "Top bar on=True".
        if (line.startsWith(QLatin1String("Top bar on=")))
            line = line.section(QLatin1Char(':'), 0, 0);  // the window's place and size vary
    }
    return lines;
}

}  // namespace

TEST_F(StartupTest, TheProgramLogsItsStartInOrder)
{
    QString error;
    // "Window built." is the last line expected, so waiting for it covers the whole start,
    // including the pages built after the window is shown.
    const QStringList lines = WithoutDurations(RunProgramUntil(LogFile(), QStringLiteral("Window built."), &error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList expected = {kFirst,
                            "Start: no other copy running; creating the window...",
                            "Start: setting the look...",
                            "Look: Classic.",
                            "Start: building the window, version 0.1.255-R...",
                            "Start: settings read."};
    // Each step stands for two lines: "the menu" gives "Start: building the menu..." and then
    // "Start: the menu done (n ms)". A step that starts before the previous one is done would
    // break the comparison.
    const auto addSteps = [&](std::initializer_list<const char*> steps) {
        for (const char* step : steps) {
            expected << QStringLiteral("Start: building %1...").arg(QLatin1String(step));
            expected << QStringLiteral("Start: %1 done (n ms)").arg(QLatin1String(step));
        }
    };
    // The first start has no computer data: the Today page waits under its cover too.
    addSteps({"the menu", "the update bar", "the Connect to a server covers", "the top bar", "the start page"});
    expected << "Start: running." << "Top bar on=True" << "Window shown.";
    // What the first picture does not need comes after it: the other pages in their order.
    addSteps({"the Today page", "the Computers page", "the Alerts page", "the Apps page", "the Documents page",
              "the Settings page", "the Settings page's Appearance, People and fonts", "the Customers page",
              "the hover hints"});
    expected << "Start: tray icon, hotkey and watchdog...";
    // The program runs under the same user as the test, so the test's own user id tells whether
    // this line is due.
    if (::geteuid() == 0)
        expected << "Pelidorion runs with administrator rights. Hotkeys of other programs that run without them may "
                    "not work while Pelidorion is the window in use.";
    expected << "Window built.";
    // Compares the whole list, so a new, missing or moved log line in the start fails here and
    // needs a change above.
    EXPECT_EQ(lines, expected);
    // Starting writes no settings.
    EXPECT_FALSE(QFile::exists(Env.ConfigFolder() + QStringLiteral("/settings.ini")));
}

TEST_F(StartupTest, TheProgramLoadsTheHttpLibraryOnlyForItsFirstRequest)
{
    // A start without a server or an RMM download makes no request: the library and the
    // libraries it brings stay out of the process.
    QString error;
    QByteArray maps;
    RunProgramUntil(LogFile(), QStringLiteral("Window built."), &error,
                    [&](QProcess& process) {
                        // On Linux this file lists what is mapped into the process, libraries
                        // included. It has to be read inside the callback, because it is gone once
                        // the program is killed.
                        maps = ReadFileBytes(QStringLiteral("/proc/%1/maps").arg(process.processId()));
                    });
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Proves that the list was read and does name libraries. On an empty list the checks for
    // absent libraries below would pass without showing anything.
    ASSERT_TRUE(maps.contains("libQt6Widgets"));
    EXPECT_FALSE(maps.contains("libcurl"));
    EXPECT_FALSE(maps.contains("libssh2"));
    // The single-instance socket speaks plain sockets: Qt's network library and the
    // Kerberos libraries it brings are not loaded either.
    EXPECT_FALSE(maps.contains("libQt6Network"));
    EXPECT_FALSE(maps.contains("libgssapi"));
}

TEST_F(StartupTest, TheProgramQuitsOnSigtermAndSigintAsOnARealQuit)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        const QString name = QLatin1String(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        SCOPED_TRACE(name.toStdString());
        // The log of the first pass already holds "Window built."; left in place, it would end the
        // second wait before the program is ready for the signal.
        QFile::remove(LogFile());
        QString error;
        bool ended = false;
        // These starting values fail the checks below, so the test cannot pass if the callback did
        // not run.
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        const QStringList lines =
            RunProgramUntil(LogFile(), QStringLiteral("Window built."), &error, [&](QProcess& process) {
                ::kill(pid_t(process.processId()), signal);
                // Waits here so that the program ends by itself; on return RunProgramUntil would
                // kill it.
                ended = process.waitForFinished(20000);
                status = process.exitStatus();
                code = process.exitCode();
            });
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(ended);
        // A process that dies from the signal itself is reported by QProcess as CrashExit. A
        // normal exit with code 0 therefore shows that the program handled the signal and left in
        // the ordinary way.
        EXPECT_EQ(status, QProcess::NormalExit);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(lines.contains(QStringLiteral("Stop: %1 received; quitting.").arg(name)));
        // The close saved the window's place.
        EXPECT_TRUE(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini")).contains("[Window]"));
        // The second signal must save the window's place itself and not pass on the file of the
        // first.
        QFile::remove(Env.ConfigFolder() + QStringLiteral("/settings.ini"));
    }
}

TEST_F(StartupTest, TheProgramStartsInTheConfiguredLookAndKeepsAnUnreadableSettingsFile)
{
    QDir().mkpath(Env.ConfigFolder());
    WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), "[View]\nTheme=midnight\n");
    QString error;
    // The look is set before the window is shown, so this earlier text is enough and the remaining
    // pages need not be waited for.
    QStringList lines = RunProgramUntil(LogFile(), QStringLiteral("Window shown."), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString style = Env.ConfigFolder() + QStringLiteral("/Styles/midnight-F0A2FA1F-pelidor4.style");
    const qsizetype look = lines.indexOf(QStringLiteral("Start: setting the look..."));
    // A missing line gives -1, and look + 1 would then compare from the start of the log, so the
    // test stops here instead.
    ASSERT_GE(look, 0);
    EXPECT_EQ(lines.mid(look + 1, 4),
              QStringList({"Look: making the Midnight Blue theme from the style built into the program file pelidor...",
                           "Look: made " + style + ".", "Look: Midnight Blue from " + style + ".",
                           "Start: building the window, version 0.1.255-R..."}));

    // settings.ini that exists but cannot be read: defaults, said so, and the file is left alone.
    QFile::remove(LogFile());
    // The file has to go first, since a folder of the same name cannot be made beside it.
    QFile::remove(Env.ConfigFolder() + QStringLiteral("/settings.ini"));
    // A folder named settings.ini exists but cannot be read as a file, whoever runs the test.
    QDir().mkpath(Env.ConfigFolder() + QStringLiteral("/settings.ini"));
    lines = RunProgramUntil(LogFile(), QStringLiteral("Window shown."), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Look: Classic.")));
    const QStringList loading = lines.filter(QStringLiteral("Loading settings: "));
    // Stops the test unless there is exactly one such line, as the next check reads the first
    // entry.
    ASSERT_EQ(loading.size(), 1);
    EXPECT_TRUE(loading[0].endsWith(QLatin1String("(EFileError)")));
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Start: settings.ini could not be read, so Pelidorion works with the default settings and leaves the file as "
        "it is until you change a setting.")));
    EXPECT_TRUE(QFileInfo(Env.ConfigFolder() + QStringLiteral("/settings.ini")).isDir());
}

TEST_F(StartupTest, TheProgramRemovesWhatCutSavesOfEveryStoreLeftAndKeepsOtherFiles)
{
    // Each store's file, below the roaming ("config/") or the local ("data/") folder.
    const QStringList stores = {
        "config/settings.ini", "config/favorites.json", "config/syncro-notes.json", "config/demo-notes.json",
        "config/pelidor-db.json", "config/next-visit.json", "config/screenconnect.json",
        "config/screenconnect-links.json", "config/syncro-cache.bin", "config/syncro-fields.txt",
        "config/bitlocker-status.json", "config/registry.ini", "config/pelidor-profile.json",
        "config/pelidor-apps.json", "config/computer-windows.ini", "config/tools.ini",
        "config/Styles/Classic-1-pelidor4.style", "data/this-computer.ini", "data/file-passwords.json",
        "data/file-index.dat", "data/watched-folders.txt", "data/server/documents.json", "data/server/apps.json"};
    // Swaps the first part of the name for the real folder and keeps the rest from the slash on:
    // "data/server/apps.json" becomes the data folder plus "/server/apps.json".
    const auto place = [&](const QString& store) {
        return (store.startsWith(QLatin1String("config/")) ? Env.ConfigFolder() : Env.DataFolder()) +
               store.mid(store.indexOf(u'/'));
    };
    QStringList leftovers;
    for (const QString& store : stores)
        leftovers << place(store) + QStringLiteral(".XyZabC");
    // A second form of leftover, with a fixed ending in place of the six characters used above.
    leftovers << place(QStringLiteral("config/favorites.json.bad.part"));
    // Near misses that must survive. "backup" has six characters like the leftovers' ending, so
    // length alone cannot decide; other.json has a similar ending but is not among the stores;
    // documents.json is a store's real file, standing beside its own leftover.
    const QStringList kept = {place(QStringLiteral("config/settings.ini.backup")),
                              place(QStringLiteral("config/other.json.QsfTmp")),
                              place(QStringLiteral("data/server/documents.json"))};
    for (const QString& path : leftovers + kept) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteFileBytes(path, "half");
    }
    // This store and documents.json have their own file next to the leftover. For the others the
    // leftover stands alone, so removal must not depend on the store's file being there.
    WriteFileBytes(place(QStringLiteral("config/Styles/Classic-1-pelidor4.style")), "");

    QString error;
    const QStringList lines = RunProgramUntil(LogFile(), QStringLiteral("Window shown."), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Takes in every removal the log reports, so one file too many fails as well. Both lists are
    // sorted because the order of removal is not part of the test.
    QStringList removed = lines.filter(QStringLiteral("Start: removed "));
    removed.sort();
    QStringList expected;
    // The log gives the name without its folder, as in "Start: removed settings.ini.XyZabC, left
    // over from a save that was cut short."
    for (const QString& path : leftovers)
        expected << QStringLiteral("Start: removed %1, left over from a save that was cut short.")
                        .arg(QFileInfo(path).fileName());
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

namespace {

TEST(CompressedTwinFontFiles, LeavesOutCompressedFilesOnlyBesideAPlainOne)
{
    // The same font in several formats and folders. Two endings are in capitals, so matching must
    // ignore case, and the twins lie in different folders, so the folder must not matter.
    const QString ttf = QStringLiteral("/usr/share/fonts/truetype/icons/Icons-Regular.ttf");
    const QString otf = QStringLiteral("/usr/share/fonts/opentype/icons/Icons-Regular.OTF");
    const QString woff = QStringLiteral("/usr/share/fonts/woff/icons/Icons-Regular.woff");
    const QString woff2 = QStringLiteral("/usr/share/fonts/woff/icons/Icons-Regular.WOFF2");
    const QString other = QStringLiteral("/usr/share/fonts/type1/icons/Icons-Regular.pfb");
    // Left holds the files to be left out, not those that remain, in the order they were given.
    // The first row drops both compressed files because the .ttf is there; in the fourth the .pfb
    // does not count as a plain twin, so nothing is dropped.
    struct Case {
        QStringList Files;
        QStringList Left;
    } cases[] = {
        {{woff, ttf, woff2}, {woff, woff2}},
        {{otf, woff2}, {woff2}},
        {{woff2}, {}},  // the only file of the family stays
        {{woff, woff2, other}, {}},
        {{ttf, other}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompressedTwinFontFiles(c.Files), c.Left) << c.Files.join(' ').toStdString();
}

}  // namespace
