/*
 * Keeps the main window usable by running repeated checks on the UI thread. A detached thread
 * compares a change count every 3 s with the one stored after the last round and wakes the UI
 * thread only for news or unfinished work. The round then handles strays, covers, a switched-off
 * window and the window's place, in that order. Thread and guard share only the two atomics in
 * FRound; the other state belongs to the UI thread. A place that stays wrong leads through two
 * repairs to a relaunch, which ends in a queued close of the window.
 */
#include "app/shell/Watchdog.h"

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/shell/SingleInstance.h"
#include "app/Startup.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowReports.h"
#include "app/shell/X11.h"
#include "core/Basics.h"
#include "look/WidgetChanges.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <thread>

namespace pelidor {

namespace {

const QString kFramework = QStringLiteral("Qt");
const QString kBreak = QStringLiteral("\r\n");

QString Version()
{
    return QString::fromLatin1(ProgramVersionText);
}

}  // namespace

TWindowGuard::TWindowGuard(TMainForm& form)
    : QObject(&form)
    , FForm(form)
{
    // WindowGuardOf finds the guard by this name, so both must change together; otherwise each
    // call would make another guard with its own state.
    setObjectName(QStringLiteral("WindowGuard"));
    Now = [] { return CurrentClock()->Now(); };
    RestartSelf = [](QString* error) { return pelidor::RestartSelf(error); };
    RereadScreens = [] { (void)QGuiApplication::screens(); };
    form.installEventFilter(this);
}

TWindowGuard* WindowGuardOf(TMainForm& form)
{
    // The class has no meta-object of its own: found by its name.
    if (auto* guard = dynamic_cast<TWindowGuard*>(
            form.findChild<QObject*>(QStringLiteral("WindowGuard"), Qt::FindDirectChildrenOnly)))
        return guard;
    // The form becomes the parent and deletes the guard, so callers must not. The next call finds
    // this one among the form's direct children.
    return new TWindowGuard(form);
}

void InstallWindowGuard()
{
    // StartWatchdog tests this flag once, when it is called, so the flag has to be on before then.
    // CheckWindowMapping tests it at each call.
    MainFormParts().WindowGuard = true;
}

void StartWatchdog(TMainForm& form)
{
    if (!MainFormParts().WindowGuard)
        return;
    if (TWindowGuard* guard = WindowGuardOf(form))
        guard->StartWatchdog();
}

void CheckWindowMapping(TMainForm& form, const QString& when)
{
    if (!MainFormParts().WindowGuard || form.IsPopOut())
        return;
    if (TWindowGuard* guard = WindowGuardOf(form))
        guard->CheckWindowMapping(when);
}

quint64 TWindowGuard::MainHandle() const
{
    return WidgetHandle(&FForm);
}

bool TWindowGuard::eventFilter(QObject* watched, QEvent* event)
{
    // On activation the window is switched back on before the self-check runs.
    if (watched == &FForm && event->type() == QEvent::WindowActivate)
        SwitchOnIfDisabled(QStringLiteral("when it became active"));
    // Activation is only observed here: the event still goes on to the window.
    return QObject::eventFilter(watched, event);
}

namespace {

// The sum is only compared for equality with an earlier one, so its size means nothing. Both the
// UI thread and the watchdog thread call this.
quint64 WindowChanges()
{
#ifdef PELIDOR_HAVE_XCB
    return WidgetChangeCount() + x11::TopLevelChanges();
#else
    return WidgetChangeCount();
#endif
}

}  // namespace

// ---- the watchdog thread -------------------------------------------------------------

void TWindowGuard::StartWatchdog()
{
    if (FStarted || FForm.IsPopOut())
        return;
    FStarted = true;
    // The thread must not touch the form, so it asks this token whether the window still lives.
    // The guard pointer is tested only inside the delivered call, on the UI thread.
    const IAlivePtr alive = FForm.Alive();
    QPointer<TWindowGuard> guard(this);
    SetDisplayChangeHandler([guard] {
        if (guard)
            guard->CheckWindowMapping(QStringLiteral("after the window system reported a monitor change"));
    });
    WindowChanges();  // counting starts here, on the UI thread
    BeginBackgroundWork();
    // The thread is detached and may outlast the guard, so it holds its own share of the round
    // state. Seen starts at the largest 64-bit value, which no ordinary count equals, so the first
    // wake-up after 3 s leads to a tick.
    std::thread([alive, guard, round = FRound] {
        try {
            while (!ShuttingDown() && alive->IsAlive()) {
                SleepUnlessShutdown(3000);
                // The window can go or the program can begin to end during the sleep, so both are
                // asked again before anything is delivered.
                if (ShuttingDown() || !alive->IsAlive())
                    break;
                // Nothing changed and nothing waits: the UI thread sleeps on.
                if (WindowChanges() == round->Seen && !round->Pending)
                    continue;
                DeliverToUi(alive, [guard] {
                    if (guard)
                        guard->WatchdogTick();
                });
            }
        } catch (...) {
            // An aborted sleep ends the watchdog.
        }
        // Reached after an exception too, because the catch above swallows it. That keeps the call
        // paired with BeginBackgroundWork, and an exception leaving the thread function would end
        // the whole program.
        EndBackgroundWork();
    }).detach();
}

bool TWindowGuard::WatchdogTick()
{
    // For a hidden or minimised window the count is only caught up and Pending cleared, so the
    // thread stays quiet until something changes. FPrevStrays and FMappingBad keep their values
    // for the next real round.
    if (!FForm.isVisible() || FForm.isMinimized()) {
        // Showing the window again is a change: the round comes then.
        FRound->Seen = WindowChanges();
        FRound->Pending = false;
        return false;
    }
    // Tested again here because ticks can pile up. If the UI thread is busy for 10 s, about three
    // may wait: the first runs the round, and the others find the count unchanged and return,
    // unless a stray or a wrong place is left over.
    if (WindowChanges() == FRound->Seen && FPrevStrays.isEmpty() && !FMappingBad)
        return false;
    WatchdogRound();
    // Read after the round, so that changes the round makes itself, such as hiding a stray, do not
    // call for another one.
    FRound->Seen = WindowChanges();
    return true;
}

void TWindowGuard::WatchdogRound()
{
    const quint64 main = MainHandle();
    const QList<quint64> strays = StrayWindows(main);
    QList<quint64> confirmed;
    // If one round finds windows A and B and the next finds B and C, only B is confirmed; C is
    // remembered and has to turn up once more.
    for (const quint64 handle : strays)
        if (FPrevStrays.contains(handle))
            confirmed << handle;
    FPrevStrays = strays;
    if (!confirmed.isEmpty())
        HideStrays(confirmed);
    const QString cover = CoverReport(main);
    // The whole text is compared, so an unchanged cover is logged once, while one whose report
    // changes is logged again.
    if (cover != FPrevCover) {
        FPrevCover = cover;
        CoverLog(cover);
    }
    if (IsWindowDisabled(main))
        SwitchOnIfDisabled(QStringLiteral("by the watchdog"));
    CheckWindowMapping(QStringLiteral("by the watchdog"));
    // Has to follow the self-check, which may change FMappingBad. While this is true the thread
    // delivers a tick every 3 s even if no window changes.
    FRound->Pending = !FPrevStrays.isEmpty() || FMappingBad;
}

void TWindowGuard::HideStrays(const QList<quint64>& confirmed)
{
    try {
        const quint64 main = MainHandle();
        // The strays are listed afresh, so a handle that has stopped being one since the round
        // began is left alone.
        const QList<quint64> now = StrayWindows(main);
        for (const quint64 handle : confirmed) {
            if (!now.contains(handle) || handle == main)
                continue;
            QWidget* widget = WidgetOfHandle(handle);
            const QString kind = widget ? WidgetClassName(widget) : QString();
            if (kind == QLatin1String("TComputerWindow") || kind == QLatin1String("TToolWindow"))
                continue;
            // Logged before hiding, so that the report describes the window as it was found.
            FForm.LogLine(QStringLiteral("Watchdog: hid a leftover window of the app: ") + WindowReport(handle));
            if (widget)
                widget->setVisible(false);
            // A stray may have no widget, and then this is the only step that hides it. With a
            // widget, Qt is told first, so that its own idea of what is visible stays right.
            HideStrayWindow(handle);
        }
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Watchdog"), e);
    }
}

void TWindowGuard::CoverLog(const QString& cover)
{
    // FPrevCover starts empty, so this line appears only after a cover has been logged.
    if (cover.isEmpty()) {
        FForm.LogLine(QStringLiteral("Watchdog: nothing lies over the main window any more."));
        return;
    }
    FForm.LogLine(QStringLiteral("Watchdog: something lies over the main window and may swallow clicks (version %1):")
                      .arg(Version()) +
                  kBreak + cover + kBreak + FocusReport(MainHandle()));
}

void TWindowGuard::SwitchOnIfDisabled(const QString& when)
{
    // A modal dialog blocks the main window on purpose, so its state is left as it is.
    if (FForm.ModalDialog())
        return;
    if (ReenableWindow(MainHandle()))
        FForm.LogLine(QStringLiteral("The window system had the main window switched off (no clicks); switched it "
                                     "back on ") +
                      when + QLatin1Char('.'));
}

// ---- the self-check ------------------------------------------------------------------

bool TWindowGuard::MappingMismatch(QString& reason)
{
    reason.clear();
    const quint64 handle = MainHandle();
    // Without a visible window there is nothing to compare, and that counts as no mismatch.
    if (!FForm.isVisible() || FForm.isMinimized() || handle == 0)
        return false;
    // Native positions are device pixels and are divided by this scale before comparing. At 1.5 a
    // native x of 300 becomes 200: Qt's 201 passes, 203 is a mismatch. The reason text prints the
    // native numbers undivided, so at scale 2 Qt's 100 beside 200 is agreement.
    double s = FForm.devicePixelRatioF();
    if (s <= 0)
        s = 1;
    QPoint native;
    if (ClientOriginOnScreen(handle, native)) {
        const QPointF framework = FForm.mapToGlobal(QPointF(0, 0));
        if (std::abs(framework.x() - native.x() / s) > 2 || std::abs(framework.y() - native.y() / s) > 2)
            reason = kFramework + QStringLiteral(" has the inside of the window starting at %1,%2, the window system "
                                                 "at %3,%4.")
                                      .arg(framework.x(), 0, 'f', 0)
                                      .arg(framework.y(), 0, 'f', 0)
                                      .arg(native.x())
                                      .arg(native.y());
    }
    // The pointer may move between the two readings, hence the wide limit of 40 units. At scale 2
    // a native 500 becomes 250, so Qt's 285 passes and 295 does not.
    if (CursorInClient(handle, native)) {
        const QPointF framework = FForm.mapFromGlobal(QPointF(QCursor::pos()));
        if (std::abs(framework.x() - native.x() / s) > 40 || std::abs(framework.y() - native.y() / s) > 40)
            reason = (reason + QLatin1Char(' ') + kFramework +
                      QStringLiteral(" has the mouse pointer at %1,%2 in the window, the window system at %3,%4.")
                          .arg(framework.x(), 0, 'f', 0)
                          .arg(framework.y(), 0, 'f', 0)
                          .arg(native.x())
                          .arg(native.y()))
                         .trimmed();
    }
    return !reason.isEmpty();
}

QString TWindowGuard::PlaceReport()
{
    return QStringLiteral("Window system: ") + WindowReport(MainHandle()) + kBreak + kFramework +
           QStringLiteral(": at %1,%2 size %3x%4").arg(FForm.x()).arg(FForm.y()).arg(FForm.width()).arg(FForm.height());
}

QString TWindowGuard::FrameworkMonitors()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QStringList lines{QStringLiteral("Monitors as %1 remembers them: %2").arg(kFramework).arg(screens.size())};
    for (QScreen* screen : screens) {
        const QRectF b = screen->geometry(), w = screen->availableGeometry();
        lines << QStringLiteral("   at %1,%2 size %3x%4, work area at %5,%6 size %7x%8%9")
                     .arg(b.left(), 0, 'f', 0)
                     .arg(b.top(), 0, 'f', 0)
                     .arg(b.width(), 0, 'f', 0)
                     .arg(b.height(), 0, 'f', 0)
                     .arg(w.left(), 0, 'f', 0)
                     .arg(w.top(), 0, 'f', 0)
                     .arg(w.width(), 0, 'f', 0)
                     .arg(w.height(), 0, 'f', 0)
                     .arg(screen == QGuiApplication::primaryScreen() ? QStringLiteral(", main monitor") : QString());
    }
    return lines.join(kBreak);
}

// Measures up to three times: r1 as found, r2 after the screens are read again, r3 after the
// nudge. The first measurement that agrees ends the check.
void TWindowGuard::CheckWindowMapping(const QString& when)
{
    if (FForm.IsPopOut() || FForm.ModalDialog())
        return;
    try {
        QString r1;
        if (!MappingMismatch(r1)) {
            FBadChecks = 0;
            if (FMappingBad) {
                FMappingBad = false;
                FForm.LogLine(QStringLiteral("Self-check: ") + kFramework +
                              QStringLiteral(" and the window system agree on the window place again (") + when +
                              QStringLiteral(")."));
            }
            return;
        }
        const auto repaired = [&](const QString& fix) {
            FMappingBad = false;
            FForm.LogLine(QStringLiteral("Self-check (version %1, %2): ").arg(Version(), when) + kFramework +
                          QStringLiteral(" had the window in the wrong place, so clicks missed part of it. ") + r1 +
                          kBreak + fix + kBreak + PlaceReport() + kBreak + MonitorsReport(MainHandle()) + kBreak +
                          FrameworkMonitors());
        };
        RereadScreens();
        QString r2;
        if (!MappingMismatch(r2)) {
            repaired(QStringLiteral("Fixed by reading the monitor list again."));
            return;
        }
        // Nudged only until the place is known to be bad; otherwise a window that cannot be
        // repaired would jump at each check.
        if (!FMappingBad)
            NudgeWindow(MainHandle());
        QString r3;
        if (!MappingMismatch(r3)) {
            repaired(QStringLiteral("Fixed by moving the window one pixel and back."));
            return;
        }
        // The first failure logs, sets the count to 0 and raises it to 1, so nothing is
        // relaunched. The next failure skips this block, reaches 2 and asks for the relaunch. A
        // matching check in between starts the count over.
        if (!FMappingBad) {
            FMappingBad = true;
            FBadChecks = 0;
            FForm.LogLine(QStringLiteral("Self-check (version %1, %2): ").arg(Version(), when) + kFramework +
                          QStringLiteral(" has the window in the wrong place and it could not be fixed; restarting "
                                         "Pelidorion helps. ") +
                          r1 + kBreak + QStringLiteral("After the repair: ") + r3 + kBreak + PlaceReport() + kBreak +
                          MonitorsReport(MainHandle()) + kBreak + FrameworkMonitors());
        }
        ++FBadChecks;
        if (FBadChecks > 1)
            RelaunchOutOfSync(r3);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Self-check of the window place"), e);
    }
}

void TWindowGuard::RelaunchOutOfSync(const QString& reason)
{
    TAppSettings& settings = FForm.Settings();
    if (FRelaunching || !settings.AutoRestartOutOfSync || !FForm.Shell())
        return;
    const QDateTime now = Now();
    // Zero means that no automatic restart is recorded. One 4 minutes ago gives 240,000 ms, below
    // the limit of 600,000, and blocks another; after 11 minutes it no longer does. This keeps a
    // lasting fault from starting copy after copy.
    if (settings.LastAutoRestart != 0 && DateTimeFromDays(settings.LastAutoRestart).msecsTo(now) < 10 * 60 * 1000)
        return;
    FRelaunching = true;
    FForm.LogLine(QStringLiteral("Self-check: relaunching Pelidorion, because ") + kFramework +
                  QStringLiteral(" still has the window in the wrong place. ") + reason);
    QString error;
    if (!RestartSelf(&error)) {
        FForm.LogLine(QStringLiteral("Self-check: could not start a new copy (") + error + QStringLiteral("); carrying on."));
        FRelaunching = false;
        // Puts off the next try: the count must climb from -20 to 2, which takes 22 failed checks,
        // or about 66 s at one every 3 s. A check that finds the place right sets it to 0 and ends
        // the wait.
        FBadChecks = -20;
        return;
    }
    FForm.LogLine(QStringLiteral("Self-check: new copy started; this copy now quits."));
    settings.LastAutoRestart = DaysFromDateTime(now);
    try {
        FForm.SaveSettings(false);
    } catch (const std::exception& e) {
        // A failed save is only reported, since the new copy is already running and this one still
        // has to quit.
        FForm.ReportError(QStringLiteral("Saving settings"), e);
    }
    QueueRealQuit(FForm);
}

void QueueRealQuit(TMainForm& window)
{
    QPointer<TMainForm> form(&window);
    // Closing at once would happen inside the guard's own method, and the guard is a child of this
    // window. The window may be gone by the time this runs, hence the guarded pointer.
    QTimer::singleShot(0, qApp, [form] {
        if (!form)
            return;
        // Set before close(), so that the flag is already in place when the close event is
        // handled.
        form->SetReallyQuit(true);
        form->close();
    });
}

}  // namespace pelidor
