#pragma once
// The main window's guard against faults that leave it on screen but unusable: stray
// windows of the program lying over it, the window switched off, and Qt and the X server
// disagreeing about where its inside is. A watchdog thread wakes every 3 s and queues one
// round to the UI thread (widgets may only be read there): strays seen in two rounds in
// a row are hidden, the cover line is logged once when something starts covering the
// window and once when nothing does, a switched-off window is switched back on, and the
// self-check of the window place runs. The self-check repairs by reading the screens
// again, then by moving the window one pixel and back; when neither helps it logs the
// failure and, on the second failed check in a row, can start a fresh copy and quit.
//
// One TWindowGuard lives on each main window (a child object of it). The state of the
// self-check (place wrong, failed checks, relaunching) is the guard's.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace pelidor {

class TMainForm;

class TWindowGuard : public QObject {
public:
    explicit TWindowGuard(TMainForm& form);

    // Seams: the time, the start of a fresh copy, and the re-reading of the screens.
    std::function<QDateTime()> Now;
    std::function<bool(QString* error)> RestartSelf;
    std::function<void()> RereadScreens;

    // Starts the watchdog thread (once).
    void StartWatchdog();
    // One round of the watchdog, on the UI thread.
    void WatchdogRound();
    // The thread's wake-up: a round when the main window is on the screen and a window of the
    // program or of the screen changed since the last round, or that round left something to
    // look at again (a stray seen once, the window's place found wrong). True when it ran.
    bool WatchdogTick();

    void HideStrays(const QList<quint64>& confirmed);
    void CoverLog(const QString& cover);
    void SwitchOnIfDisabled(const QString& when);
    // True with the reason when Qt and the window system disagree about the window.
    bool MappingMismatch(QString& reason);
    void CheckWindowMapping(const QString& when);
    void RelaunchOutOfSync(const QString& reason);
    QString PlaceReport();
    static QString FrameworkMonitors();

    bool MappingBad() const { return FMappingBad; }
    int BadChecks() const { return FBadChecks; }
    bool Relaunching() const { return FRelaunching; }
    // A restart that the Settings page's Restart now started is under way (or no longer).
    void SetRelaunching(bool on) { FRelaunching = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quint64 MainHandle() const;

    TMainForm& FForm;
    QList<quint64> FPrevStrays;
    QString FPrevCover;
    // What the last round saw and whether it left something to look at again; the watchdog
    // thread reads them to wake the UI thread only where a round would run.
    struct TRoundState {
        std::atomic<quint64> Seen{~quint64(0)};
        std::atomic<bool> Pending{false};
    };
    std::shared_ptr<TRoundState> FRound = std::make_shared<TRoundState>();
    bool FStarted = false;
    bool FMappingBad = false;
    int FBadChecks = 0;
    bool FRelaunching = false;
};

// Closes the window as a real quit once the current event is done (after a fresh copy started).
void QueueRealQuit(TMainForm& window);

// The guard of a window, made on first use (a pop-out's runs no watchdog and no self-check).
TWindowGuard* WindowGuardOf(TMainForm& form);

// Switches the watchdog and the window mapping checks on (TMainFormParts::WindowGuard).
void InstallWindowGuard();
// The main window's watchdog starts; nothing while the guard is off.
void StartWatchdog(TMainForm& form);
// The main window's mapping is checked (when: the moment, for the log); nothing in a
// pop-out or while the guard is off.
void CheckWindowMapping(TMainForm& form, const QString& when);

}  // namespace pelidor
