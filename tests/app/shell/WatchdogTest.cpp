#include "app/shell/Watchdog.h"

#include "app/MainForm.h"
#include "app/shell/MainFormShell.h"
#include "core/Basics.h"
#include "platform/DateTime.h"
#include "support/FakeWindowView.h"
#include "support/ShellFakes.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QRegularExpression>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// A shown main window with a tray, whose window facts come from a fake window system
// that agrees with Qt about the window's place; rounds of the watchdog are run directly.
class WatchdogTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        TShellDevices devices;
        devices.Tray = [] { return std::make_unique<FakeTray>(); };
        devices.Grabber = [] { return std::make_unique<FakeGrabber>(); };
        devices.Listen = false;
        // The fake tray and grabber are installed before the form is built, so that it starts with
        // them and not with real devices.
        InstallWinShell(std::move(devices));
        Form = std::make_unique<TMainForm>();
        Form->setGeometry(100, 100, 900, 640);
        Form->show();
        Main = WidgetHandle(Form.get());
        View = std::make_shared<FakeWindowView>();
        // These facts are read after show(), when the frame and the native handle exist. The
        // inside is set to exactly where Qt has it, so a new fixture starts with no mismatch.
        TWinFacts& main = View->Add(Main, QStringLiteral("TMainForm"), Form->frameGeometry());
        main.Client = QRect(Form->mapToGlobal(QPoint(0, 0)), Form->size());
        View->ForegroundWindow = Main;
        View->PointerAt.reset();
        SetWindowView(View);
        Guard = WindowGuardOf(*Form);
        // The hooks read the fixture's fields at each call, so a test can change the time or an
        // outcome between two checks. No new process is started; Restarts only counts the
        // attempts.
        Guard->Now = [this] { return Now; };
        Guard->RestartSelf = [this](QString* error) {
            ++Restarts;
            if (!RestartWorks)
                *error = QStringLiteral("no such file");
            return RestartWorks;
        };
        // Unless RereadFixes is set this changes nothing, and a mismatch stays after the repair
        // attempt.
        Guard->RereadScreens = [this] {
            if (RereadFixes)
                View->Find(Main)->Client.moveTopLeft(Form->mapToGlobal(QPoint(0, 0)));
        };
    }
    void TearDown() override
    {
        // The form goes first, while the fake view it may still ask is installed. Guard was
        // obtained from the form and is not used after this.
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        SetWindowView(nullptr);
        ResetWindowState();
    }
    QStringList LogEntries() const
    {
        const QString text = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
        QStringList entries;
        // Only the first line of an entry has a stamp, with a digit at its start and a colon at
        // position 13; the text begins after 21 characters. The indented or plain lines that
        // follow in a longer entry are dropped, so tests that need them read the whole log.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.size() > 21 && line.at(0).isDigit() && line.at(13) == QLatin1Char(':'))
                entries << line.mid(21);
        return entries.filter(QRegularExpression(QStringLiteral("^(Watchdog|Self-check|The window system had)")));
    }
    // A window that lies over the left half of the main window.
    TWinFacts& Cover(quint64 handle, const QString& kind, bool framework)
    {
        TWinFacts& f = View->Add(handle, kind, QRect(Form->mapToGlobal(QPoint(0, 0)), QSize(450, 640)));
        f.Framework = framework;
        // The front of the list is the top of the stack, so the new window is moved there to lie
        // over the main one. The move changes the list, which is why the entry is looked up again
        // for the return value.
        View->Windows.prepend(View->Windows.takeLast());
        return View->Windows.first();
    }
    // Shifts the inside in the fake view only. Qt still has the old place, and this 30-pixel gap
    // is the mismatch the self-check looks for.
    void MoveInsideAway() { View->Find(Main)->Client.translate(30, 0); }

    std::unique_ptr<TMainForm> Form;
    quint64 Main = 0;
    std::shared_ptr<FakeWindowView> View;
    TWindowGuard* Guard = nullptr;
    QDateTime Now = QDateTime(QDate(2026, 3, 14), QTime(9, 0));
    bool RestartWorks = true;
    bool RereadFixes = false;
    int Restarts = 0;
};

}  // namespace

TEST_F(WatchdogTest, AStrayIsHiddenOnlyInTheSecondRoundInARow)
{
    Cover(0x7, QStringLiteral("QWidget"), true);
    // This second window is there to stay visible: the watchdog may hide the framework leftover
    // but not this one.
    View->Add(0x8, QStringLiteral("TComputerWindow"), QRect(0, 0, 50, 50));
    Guard->WatchdogRound();
    EXPECT_TRUE(View->Find(0x7)->Visible);
    // Gone for a round, back again: the count starts over.
    View->Find(0x7)->Visible = false;
    // The stray has been seen once, and this round without it clears that. The next round counts
    // as the first again, and only the one after it hides the window.
    Guard->WatchdogRound();
    View->Find(0x7)->Visible = true;
    Guard->WatchdogRound();
    EXPECT_TRUE(View->Find(0x7)->Visible);
    Guard->WatchdogRound();
    EXPECT_FALSE(View->Find(0x7)->Visible);
    EXPECT_TRUE(View->Find(0x8)->Visible);
    const QStringList hid = LogEntries().filter(QStringLiteral("hid a leftover"));
    ASSERT_EQ(hid.size(), 1);
    EXPECT_EQ(hid.first(), QStringLiteral("Watchdog: hid a leftover window of the app: 7 class QWidget, this app, at "
                                          "%1,%2 size 450x640, visible")
                               .arg(Form->mapToGlobal(QPoint(0, 0)).x())
                               .arg(Form->mapToGlobal(QPoint(0, 0)).y()));
}

TEST_F(WatchdogTest, TheCoverLineComesOncePerChange)
{
    Cover(0x9, QStringLiteral("QTipLabel"), false);  // not a form: never hidden
    // Three covered rounds give one line and the two uncovered rounds below give one more; a line
    // for each round would make five.
    for (int round = 0; round < 3; ++round)
        Guard->WatchdogRound();
    View->Find(0x9)->Visible = false;
    Guard->WatchdogRound();
    Guard->WatchdogRound();
    const QStringList lines = LogEntries();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(0),
              QStringLiteral("Watchdog: something lies over the main window and may swallow clicks (version 0.1.255-R):"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Watchdog: nothing lies over the main window any more."));
    const QString log = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
    // The details stand in the later lines of the entry, which LogEntries leaves out.
    EXPECT_TRUE(log.contains(QStringLiteral(" of 80 test points covered by 9 class QTipLabel")));
    EXPECT_TRUE(log.contains(QStringLiteral("Window in use (foreground): ")));
}

TEST_F(WatchdogTest, ASwitchedOffWindowIsSwitchedBackOnUnlessADialogIsOpen)
{
    View->Find(Main)->Enabled = false;
    // An open dialog is a good reason for the main window to be switched off, so the watchdog must
    // leave it alone. The single log line at the end shows that this first round wrote nothing
    // either.
    Form->SetModalDialog(true);
    Guard->WatchdogRound();
    EXPECT_FALSE(View->Find(Main)->Enabled);
    Form->SetModalDialog(false);
    Guard->WatchdogRound();
    EXPECT_TRUE(View->Find(Main)->Enabled);
    EXPECT_EQ(LogEntries(), QStringList{QStringLiteral(
                                "The window system had the main window switched off (no clicks); switched it back on by the watchdog.")});
}

TEST_F(WatchdogTest, TheSelfCheckRepairsByReadingTheScreensAgain)
{
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_TRUE(LogEntries().isEmpty());
    MoveInsideAway();
    RereadFixes = true;
    // The check finds the gap, has the screens read again and compares once more. As the second
    // comparison agrees, it writes one entry and does not leave the mapping marked as bad.
    Guard->CheckWindowMapping(QStringLiteral("when the window was shown"));
    const QStringList lines = LogEntries();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral(
        "Self-check (version 0.1.255-R, when the window was shown): Qt had the window in the wrong place, so clicks "
        "missed part of it. Qt has the inside of the window starting at ")));
    const QString log = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nFixed by reading the monitor list again.\r\nWindow system: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Monitors as Qt remembers them: ")));
    EXPECT_FALSE(Guard->MappingBad());
}

TEST_F(WatchdogTest, TheSecondFailedCheckRelaunchesOnceInTenMinutes)
{
    Form->Settings().AutoRestartOutOfSync = true;
    MoveInsideAway();
    // The first failed check only reports; a relaunch needs a second one.
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_TRUE(Guard->MappingBad());
    EXPECT_EQ(Restarts, 0);
    ASSERT_EQ(LogEntries().size(), 1);
    EXPECT_TRUE(LogEntries().first().contains(QStringLiteral("could not be fixed; restarting Pelidorion helps.")));

    // The last relaunch 9 minutes ago: not again.
    Form->Settings().LastAutoRestart = DaysFromDateTime(Now.addSecs(-9 * 60));
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_EQ(Restarts, 0);

    // A failed start: the next try only after 22 more failed checks.
    Form->Settings().LastAutoRestart = 0;
    RestartWorks = false;
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_EQ(Restarts, 1);
    // The failed start puts the counter at -20. A relaunch needs a count of 2, so 21 more failures
    // bring it to 1 and the 22nd makes the next attempt.
    EXPECT_EQ(Guard->BadChecks(), -20);
    EXPECT_FALSE(Guard->Relaunching());
    for (int check = 0; check < 21; ++check)
        Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_EQ(Restarts, 1);
    RestartWorks = true;
    // Now has not moved since the failed start. If that attempt had been recorded as a relaunch,
    // the ten-minute limit would block this one.
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_EQ(Restarts, 2);
    EXPECT_TRUE(Guard->Relaunching());
    EXPECT_EQ(DateTimeFromDays(Form->Settings().LastAutoRestart), Now);
    QStringList lines = LogEntries();
    // This line is written before each attempt, so it appears twice, while the failure line
    // appears only for the first.
    EXPECT_EQ(lines.filter(QStringLiteral("Self-check: relaunching Pelidorion, because Qt still has the window in the "
                                          "wrong place. Qt has the inside"))
                  .size(),
              2);
    EXPECT_EQ(lines.filter(QStringLiteral("Self-check: could not start a new copy (no such file); carrying on.")).size(), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("Self-check: new copy started; this copy now quits."));
    // While it relaunches, no second start.
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_EQ(Restarts, 2);
    // The quit takes effect through the event loop, so events are processed before the form is
    // asked.
    QApplication::processEvents();
    EXPECT_TRUE(Form->ReallyQuit());
}

TEST_F(WatchdogTest, NoRelaunchWhenSwitchedOffAndNoCheckWhileADialogIsOpen)
{
    Form->Settings().AutoRestartOutOfSync = false;
    MoveInsideAway();
    // Three failures are more than the two a relaunch needs, so only the setting holds it back.
    for (int check = 0; check < 3; ++check)
        Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_EQ(Restarts, 0);
    // While a dialog is open the self-check does nothing at all.
    Form->SetModalDialog(true);
    // The two places agree again, yet MappingBad stays true below because the check is skipped.
    // Once the dialog is closed, the same check clears it and logs the agreement.
    View->Find(Main)->Client.moveTopLeft(Form->mapToGlobal(QPoint(0, 0)));
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_TRUE(Guard->MappingBad());
    Form->SetModalDialog(false);
    Guard->CheckWindowMapping(QStringLiteral("by the watchdog"));
    EXPECT_FALSE(Guard->MappingBad());
    EXPECT_EQ(LogEntries().last(),
              QStringLiteral("Self-check: Qt and the window system agree on the window place again (by the watchdog)."));
}

// The 3-second wake-up runs a round only where there is something new to see: never while the
// main window is minimized or hidden, and while it is shown only after a window changed.
TEST_F(WatchdogTest, AWakeUpRunsARoundOnlyWhenAWindowChangedOrAStrayWaits)
{
    // Wake-ups until one finds nothing new (the window's own building and each round's lines
    // settle within a few).
    const auto settles = [this] {
        for (int i = 0; i < 50; ++i) {
            QApplication::processEvents();
            if (!Guard->WatchdogTick())
                return true;
        }
        return false;
    };
    QApplication::processEvents();
    // The first wake-up has nothing to compare with and must run a round even if no window has
    // changed.
    EXPECT_TRUE(Guard->WatchdogTick()) << "the first wake-up looks";
    ASSERT_TRUE(settles());
    EXPECT_FALSE(Guard->WatchdogTick()) << "nothing changed";

    // Known to Qt but not added to the fake view, so it counts as a change without becoming a
    // stray.
    QWidget other;
    other.setGeometry(10, 10, 100, 80);
    other.show();
    QApplication::processEvents();
    EXPECT_TRUE(Guard->WatchdogTick()) << "a window of the program was shown";
    ASSERT_TRUE(settles());

    Form->showMinimized();
    QApplication::processEvents();
    // Hiding a window is a change that would otherwise call for a round; this shows that the
    // minimized state comes first.
    other.hide();
    QApplication::processEvents();
    EXPECT_FALSE(Guard->WatchdogTick()) << "minimized";
    Form->hide();
    QApplication::processEvents();
    EXPECT_FALSE(Guard->WatchdogTick()) << "hidden";
}
