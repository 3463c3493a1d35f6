/*
 * Runs a real main form against a fake tray, a fake hot key grabber and a single made-up monitor,
 * to check when a close only hides the window, when it ends the program, and what is saved or
 * closed on the way. The fixture installs the fakes first; constructing a form then creates its
 * devices, and the tests act through their callbacks and read what they recorded. The shutdown
 * state, hooks and key reader outlive a form, so they are reset between tests and between cases.
 * Later tests also run the message loop to check its exit code.
 */
#include "app/shell/MainFormShell.h"

#include "app/shell/Desktop.h"
#include "app/MainForm.h"
#include "app/shell/WindowPlacement.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "support/ShellFakes.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <unistd.h>
#include <future>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// A fixed desktop makes window positions predictable: one 1920 by 1080 screen, whose second
// rectangle leaves out the bottom 40 rows.
class OneMonitor final : public IWindowSystem {
public:
    TMonitorList Monitors() const override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}; }
    std::optional<QPoint> Pointer() const override { return QPoint(960, 500); }
    bool CanPlaceWindows() const override { return true; }
};

class MainFormShellTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        SetWindowSystem(std::make_shared<OneMonitor>());
        TShellDevices devices;
        // The factory runs when a form is constructed, not here. It hands the fake over to its
        // caller and keeps only a plain pointer for the test to look through.
        devices.Tray = [this] {
            auto tray = std::make_unique<FakeTray>();
            tray->Accepts = TrayAccepts;
            Tray = tray.get();
            return tray;
        };
        devices.Grabber = [this] {
            auto grabber = std::make_unique<FakeGrabber>();
            grabber->Answer = GrabAnswer;
            Grabber = grabber.get();
            return grabber;
        };
        devices.Listen = false;
        InstallWinShell(std::move(devices));
    }
    void TearDown() override
    {
        // Work still running could touch the state reset below, so it gets up to five seconds to
        // end. The result is ignored: a stuck job delays the teardown but does not fail it.
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        SetKeyStateReader({});
        SetSessionEnding(false);
        SetWindowSystem(nullptr);
        // Tests install hooks that refer to their own local variables, so a hook left behind would
        // use dead variables in the next test.
        CloseAllComputerWindowsHook() = {};
        CloseAllToolWindowsHook() = {};
        ResetWindowState();
    }
    void WriteSettings(const QByteArray& text)
    {
        QDir().mkpath(Env.ConfigFolder());
        WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), text);
    }
    QString StoredSettings() const
    {
        return QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini")));
    }

    // The factories read these two when they make a device, so a test must change them before it
    // constructs its form.
    bool TrayAccepts = true;
    TGrabResult GrabAnswer = TGrabResult::Grabbed;
    // Not owned: these point at the fakes made last and are valid only as long as the shell keeps
    // them.
    FakeTray* Tray = nullptr;
    FakeGrabber* Grabber = nullptr;
};

TEST_F(MainFormShellTest, ClosingHidesToTheTrayWithOneNoticePerRun)
{
    TMainForm form;
    ASSERT_NE(form.Shell(), nullptr);
    EXPECT_TRUE(Tray->Shown);
    EXPECT_TRUE(Grabber->Holding);
    EXPECT_EQ(Grabber->Held, (THotkey{hkCtrl | hkAlt, 'S'}));
    form.show();

    // A false answer means the form refused the close and hid itself instead, so the program goes
    // on.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(ShuttingDown());
    ASSERT_EQ(Tray->Notices.size(), 1);
    EXPECT_EQ(Tray->Notices[0].first, QStringLiteral("Pelidorion is still running"));
    EXPECT_EQ(Tray->Notices[0].second,
              QStringLiteral("Click the tray icon or press Ctrl+Alt+S to bring it back. Right-click the tray icon and "
                             "choose Exit to quit, or hold Shift while closing."));

    // The tray icon brings it back; the next close hides it without a second notice.
    Tray->OnClick(TTrayClick::Left);
    // The click takes effect once events have been processed, whereas the hot key below must show
    // the window before Press returns.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.close());
    EXPECT_EQ(Tray->Notices.size(), 1);

    // The hot key brings it back at once.
    Grabber->Press();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainFormShellTest, MinimisingHidesToTheTrayWhenWanted)
{
    TMainForm form;
    form.show();
    form.setWindowState(Qt::WindowMinimized);
    // The hide may come after the state change has returned, so it is waited for rather than
    // checked at once.
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }, 2000));
    // The minimised state must be cleared along with the hide, or the window would come back from
    // the tray still minimised.
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(Tray->Notices.size(), 1);

    // Switched off: a minimise stays a minimise, and the choice is saved at once.
    form.SaveHideOnMinimize(false);
    EXPECT_TRUE(StoredSettings().contains(QLatin1String("HideOnMinimize=0")));
    form.ShowFromTray();
    form.setWindowState(Qt::WindowMinimized);
    // The condition is never true, so this simply lets events run for 100 ms, time enough for an
    // unwanted hide to show up. Qt counts a minimised window as visible.
    WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainFormShellTest, RealQuits)
{
    struct Case {
        const char* Name;
        std::function<void(TMainForm&)> Arrange;
    } cases[] = {
        {"Shift held", [](TMainForm&) { SetKeyStateReader([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); }); }},
        {"session end", [](TMainForm&) { SetSessionEnding(true); }},
        {"the tray's Exit", [](TMainForm& form) { form.SetReallyQuit(true); }},
    };
    for (const Case& c : cases) {
        {
            // The inner scope destroys the form before the process state is reset, so the next
            // case starts with a new form and no shutdown under way.
            TMainForm form;
            form.show();
            c.Arrange(form);
            EXPECT_TRUE(form.close()) << c.Name;
            EXPECT_TRUE(ShuttingDown()) << c.Name;
        }
        SetKeyStateReader({});
        SetSessionEnding(false);
        pelidor::testing::ResetProcessState();
    }

    // The tray menu's Exit and the installer's request come through the exit action.
    TMainForm form;
    form.show();
    Tray->OnCommand(tcExit);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ShuttingDown());
}

TEST_F(MainFormShellTest, WithoutATrayEveryCloseQuits)
{
    // Without an icon there would be nothing to bring a hidden window back, so the close has to be
    // accepted.
    TrayAccepts = false;
    TMainForm form;
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(ShuttingDown());
}

TEST_F(MainFormShellTest, ARefusedHotKeyIsShownAndTheNoticeStillNamesIt)
{
    WriteSettings("[Window]\nHotkey=Ctrl+Shift+F9\n");
    GrabAnswer = TGrabResult::InUse;
    TMainForm form;
    const QString refusal =
        QStringLiteral("The hotkey Ctrl+Shift+F9 is already used by another program. Pick another one in Settings.");
    // The hot key is tried during construction, so the refusal is already in the status text and
    // in a notice before the window is shown.
    EXPECT_EQ(form.StatusText(), refusal);
    ASSERT_EQ(Tray->Notices.size(), 1);
    EXPECT_EQ(Tray->Notices[0], qMakePair(QStringLiteral("Pelidorion hotkey"), refusal));
    form.show();
    form.close();
    // The refusal does not use up the single "still running" notice: entry 0 is the refusal and
    // entry 1 comes from the close.
    ASSERT_EQ(Tray->Notices.size(), 2);
    EXPECT_TRUE(Tray->Notices[1].second.contains(QLatin1String("press Ctrl+Shift+F9 to bring it back")));
}

TEST_F(MainFormShellTest, AQuitWaitsForRunningWorkAtMostFiveSecondsAndDropsItsResult)
{
    auto clock = std::make_shared<ManualClock>();
    ClockScope clockScope(clock);
    std::promise<void> release;
    // A shared future can be copied, so the job holds its own copy and stays blocked through the
    // whole close, even after the form is gone.
    std::shared_future<void> released = release.get_future().share();
    bool doneRan = false;
    {
        TMainForm form;
        form.show();
        RunInBackground(
            form.Alive(),
            [released]() -> std::optional<JsonValue> {
                released.wait();
                return JsonValue::Object();
            },
            [&](JsonValue*) { doneRan = true; }, {});
        // The job must be counted as running before the close, or the quit would find nothing to
        // wait for.
        ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() > 0; }));
        form.SetReallyQuit(true);
        EXPECT_TRUE(form.close());
        int waited = 0;
        // The manual clock records the sleeps asked for; their sum shows that the quit gave up
        // after 5000 ms although the job never finished.
        for (int sleep : clock->Sleeps())
            waited += sleep;
        EXPECT_EQ(waited, 5000);
    }
    // The job is released only after the form has been destroyed. Its late result then gets the
    // chance to arrive, and the callback must still not run.
    release.set_value();
    SettleWindows();
    EXPECT_FALSE(doneRan);
}

TEST_F(MainFormShellTest, AQuitClosesPopOutsAndTheOtherWindowsThroughTheirHooks)
{
    QStringList closed;
    CloseAllComputerWindowsHook() = [&] { closed << "computer windows"; };
    CloseAllToolWindowsHook() = [&] { closed << "tool windows"; };
    TMainForm form;
    ASSERT_EQ(Tray->Menu.size(), 4);  // the close-all row is there while its hook is set
    auto* popOut = new QLabel(QStringLiteral("pop-out"));
    // A QPointer turns null when its object is deleted, so the check below proves that the pop-out
    // was destroyed and not merely hidden.
    QPointer<QLabel> watch(popOut);
    PopOutWindows() << popOut;
    form.show();
    form.SetReallyQuit(true);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(PopOutWindows().isEmpty());
    // The list also fixes the order: computer windows are closed before tool windows.
    EXPECT_EQ(closed, QStringList({"computer windows", "tool windows"}));
}

// ---- the end of the program: the message loop runs as in the program ----------------------

class ProgramEndTest : public MainFormShellTest {
protected:
    void SetUp() override
    {
        MainFormShellTest::SetUp();
        SetLogPath(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
    }
    void TearDown() override
    {
        // This also runs after tests that never watched for signals or have already stopped, so
        // stopping must be harmless then.
        StopWatchingQuitSignals();
        SetLogPath(QString());
        MainFormShellTest::TearDown();
    }
    // Runs the loop for the window, with what starts it queued; a loop that never ends is
    // ended after a while and answers -1.
    int RunLoop(TMainForm& form, const std::function<void()>& start)
    {
        // A zero timer fires only once events are processed, so the start function runs inside the
        // loop and not before it.
        QTimer::singleShot(0, &form, start);
        // The timer is local, so it goes away when the loop returns and cannot end a later one.
        QTimer stuck;
        stuck.setSingleShot(true);
        QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        stuck.start(10000);
        return RunMainLoop(form);
    }
    // A window of another part of the program: a preview popped out of the Documents page.
    static QPointer<QWidget> OpenPreviewWindow()
    {
        auto* window = new QLabel(QStringLiteral("preview"));
        // Closing the window deletes it, so the returned pointer turns null once the preview is
        // really closed.
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        window->show();
        return window;
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log"))); }
};

TEST_F(ProgramEndTest, ClosingTheMainWindowWithoutATrayEndsTheProgramWithItsWindows)
{
    TrayAccepts = false;
    QStringList closed;
    CloseAllToolWindowsHook() = [&] { closed << "tool windows"; };
    TMainForm form;
    form.show();
    QPointer<QWidget> popOut(new QLabel(QStringLiteral("pop-out")));
    popOut->show();
    PopOutWindows() << popOut;
    const QPointer<QWidget> preview = OpenPreviewWindow();

    // The pop-out is in the shared list while the preview is in none, yet both must be gone. An
    // exit code of 0 tells a proper end from the -1 of the stuck timer.
    EXPECT_EQ(RunLoop(form, [&] { form.close(); }), 0);
    EXPECT_TRUE(popOut.isNull());
    EXPECT_TRUE(preview.isNull());
    EXPECT_EQ(closed, QStringList{"tool windows"});
    EXPECT_TRUE(ShuttingDown());
}

TEST_F(ProgramEndTest, ClosingTheLastOtherWindowKeepsTheProgramInTheTray)
{
    TMainForm form;
    form.show();
    const QPointer<QWidget> preview = OpenPreviewWindow();
    bool stillRunning = false;
    const int code = RunLoop(form, [&] {
        // A failed ASSERT leaves only this lambda. Nothing would then call exit(5), and the stuck
        // timer would end the loop with -1.
        ASSERT_FALSE(form.close());  // to the tray
        preview->close();
        // By default Qt quits when the last visible window closes. The 100 ms give such a quit
        // time to happen, and code 5 can come only from this timer.
        QTimer::singleShot(100, [&] {
            stillRunning = true;
            QCoreApplication::exit(5);
        });
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(ShuttingDown());
}

TEST_F(ProgramEndTest, QuitSignalsEndTheProgramWithAPreviewOpen)
{
    enum TWhen { InTheLoop, Starting, StartBoxOpen };
    struct Case {
        const char* Name;
        int Signal;
        bool InTray;  // the main window was closed to the tray before
        TWhen When;
    } cases[] = {
        {"SIGTERM", SIGTERM, false, InTheLoop},
        {"SIGTERM, window in the tray", SIGTERM, true, InTheLoop},
        {"SIGINT, window in the tray", SIGINT, true, InTheLoop},
        {"SIGTERM while starting", SIGTERM, false, Starting},
        {"SIGTERM while a box of the start is open", SIGTERM, false, StartBoxOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // This must come before any signal is sent, because the default action of SIGTERM and
        // SIGINT would end the test process itself.
        WatchQuitSignals();
        const QString line = QStringLiteral("Stop: %1 received; quitting.").arg(QLatin1String(c.Signal == SIGINT ? "SIGINT" : "SIGTERM"));
        {
            TMainForm form;
            form.show();
            const QPointer<QWidget> preview = OpenPreviewWindow();
            if (c.InTray) {
                ASSERT_FALSE(form.close());
            }
            const auto send = [&c] { ::kill(::getpid(), c.Signal); };
            if (c.When == Starting) {
                send();
                WaitUntil([] { return false; }, 50);  // the notice waits for the loop
            } else if (c.When == StartBoxOpen) {
                QMessageBox box(QMessageBox::Information, QStringLiteral("Pelidorion"), QStringLiteral("Starting"));
                // Queued, so that the signal is sent while exec() below is already running its own
                // loop.
                QTimer::singleShot(0, send);
                // Closes the box with -1 if the signal does not. With the box as context, the
                // timer is dropped once the box is destroyed.
                QTimer::singleShot(10000, &box, [&box] { box.done(-1); });
                EXPECT_NE(box.exec(), -1);  // closed by the signal
            }
            // In the other two cases the signal has already been sent, so the loop gets an empty
            // start function and must still end by itself with 0.
            EXPECT_EQ(RunLoop(form, c.When == InTheLoop ? send : std::function<void()>([] {})), 0);
            EXPECT_TRUE(preview.isNull());
            EXPECT_TRUE(ShuttingDown());
            EXPECT_TRUE(Log().contains(line));
            // The close was the real quit: the window's place was kept in the settings.
            EXPECT_TRUE(StoredSettings().contains(QLatin1String("[Window]")));
        }
        StopWatchingQuitSignals();
        // If this stayed set, the next case's close to the tray would be a real quit and its
        // ASSERT_FALSE would fail.
        SetSessionEnding(false);
        // Without this, the [Window] section saved by one case would satisfy the check in the next
        // one.
        QFile::remove(Env.ConfigFolder() + QStringLiteral("/settings.ini"));
        pelidor::testing::ResetProcessState();
    }
}

TEST_F(MainFormShellTest, TheWindowComesBackWhereItWas)
{
    // Right and Bottom are stored as left plus width and top plus height: 1100 - 100 gives 1000
    // wide and 880 - 80 gives 800 high. On saving, 300 + 900 gives Right=1200 and 200 + 700 gives
    // Bottom=900.
    WriteSettings("[Window]\nLeft=100\nTop=80\nRight=1100\nBottom=880\nMaximized=0\n");
    {
        TMainForm form;
        form.show();
        EXPECT_EQ(form.geometry(), QRect(100, 80, 1000, 800));
        form.setGeometry(300, 200, 900, 700);
        form.SetReallyQuit(true);
        form.close();
    }
    const QString stored = StoredSettings();
    for (const char* line : {"Left=300", "Top=200", "Right=1200", "Bottom=900", "Maximized=0"})
        EXPECT_TRUE(stored.contains(QLatin1String(line))) << line;
    TMainForm again;
    again.show();
    EXPECT_EQ(again.geometry(), QRect(300, 200, 900, 700));
}

TEST_F(MainFormShellTest, AnUnreadableSettingsFileStaysUntouchedOnClose)
{
    QDir().mkpath(Env.ConfigFolder() + QStringLiteral("/settings.ini"));  // a folder: cannot be read
    TMainForm form;
    form.show();
    form.SetReallyQuit(true);
    EXPECT_TRUE(form.close());
    // The folder must still be there: saving on close may not replace what could not be read, and
    // the failed read must not stop the quit.
    EXPECT_TRUE(QFileInfo(Env.ConfigFolder() + QStringLiteral("/settings.ini")).isDir());
}

}  // namespace
