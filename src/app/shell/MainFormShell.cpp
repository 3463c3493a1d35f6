/*
 * Ties the main window to its tray shell and decides whether a close hides the window or ends the
 * program. InstallWinShell stores the devices that CreateShell later reads, so it has to run
 * first. A real quit sets or finds its reason in CloseQuery, which stops the work and then closes
 * the other windows; DestroyShellSteps shares most of these steps, so they must bear being run
 * twice. The pop-out list and the two hooks are shared by the whole process.
 */
#include "app/shell/MainFormShell.h"

#include "app/shell/Desktop.h"
#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "app/shell/WindowPlacement.h"
#include "core/Basics.h"
#include "core/ServerState.h"

#include <QTimer>

namespace pelidor {

namespace {

TShellDevices& Devices()
{
    static TShellDevices devices;
    return devices;
}

// Runs a hook of another part of the program; its failure does not stop the quit.
void RunHook(const std::function<void()>& hook)
{
    if (!hook)
        return;
    try {
        hook();
    } catch (...) {
    }
}

}  // namespace

void InstallWinShell(TShellDevices devices)
{
    Devices() = std::move(devices);
    MainFormParts().Shell = true;
}

QList<QPointer<QWidget>>& PopOutWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void CloseAllPopOuts()
{
    // Works on a copy, since freeing a window may change the list. A window already freed along
    // with an earlier one reads as null through its QPointer, and deleting null does nothing.
    const QList<QPointer<QWidget>> snapshot = PopOutWindows();
    for (const QPointer<QWidget>& window : snapshot) {
        PopOutWindows().removeAll(window);
        try {
            delete window.data();
        } catch (...) {
        }
    }
}

std::function<void()>& CloseAllComputerWindowsHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<void()>& CloseAllToolWindowsHook()
{
    static std::function<void()> hook;
    return hook;
}

QString TrayNoticeText(const QString& hotkey)
{
    return QStringLiteral("Click the tray icon or press ") + hotkey + QStringLiteral(" to bring it back. ") +
           QStringLiteral("Right-click the tray icon and choose Exit to quit, or hold Shift while closing.");
}

// ---- the main window's side ---------------------------------------------------------------

TWinShell* TMainForm::Shell() const
{
    // Null when there is no shell or it is of another type, so callers test the result before use.
    return dynamic_cast<TWinShell*>(FState->FShell.get());
}

void TMainForm::CreateShell()
{
    if (IsPopOut())
        return;
    const TShellDevices& devices = Devices();
    auto shell = std::make_unique<TWinShell>([this] { ShowFromTray(); }, [this] { QuitFromTray(); },
                                             devices.Tray ? devices.Tray() : nullptr,
                                             devices.Grabber ? devices.Grabber() : nullptr, devices.Listen);
    shell->OnHotkey = [this] { HotkeyPressed(); };
    shell->ShowTrayIcon();
    // Whether the menu gets the action is settled here, so a hook set later does not add it to
    // this shell. The action itself looks the hook up again when it runs.
    if (CloseAllComputerWindowsHook())
        shell->SetCloseWindowsAction([] { RunHook(CloseAllComputerWindowsHook()); });
    FState->FShell = std::move(shell);
    WatchSessionEnd(this);
}

void TMainForm::ApplyHotkey()
{
    TWinShell* shell = Shell();
    if (!shell)
        return;
    // SetHotkey answers with the failure's text; an empty text means success.
    const QString failure = shell->SetHotkey(FState->FSettings->Hotkey);
    if (failure.isEmpty())
        return;
    ShowStatus(failure, true);
    shell->Notify(QStringLiteral("Pelidorion hotkey"), failure);
}

void TMainForm::HideToTray()
{
    hide();
    ShowTaskbarButton(this, false);
    if (FState->FToldAboutTray)
        return;
    // Set before the notice and even without a shell, so later hides stay silent.
    FState->FToldAboutTray = true;
    if (TWinShell* shell = Shell())
        shell->Notify(QStringLiteral("Pelidorion is still running"), TrayNoticeText(FState->FSettings->Hotkey));
}

void TMainForm::QuitFromTray()
{
    // Must be set before close, because CloseQuery reads it and would otherwise hide the window
    // again.
    FState->FReallyQuit = true;
    close();
}

void TMainForm::SaveHideOnMinimize(bool hide)
{
    // The new choice holds for this run even when saving it fails.
    FState->FSettings->HideOnMinimize = hide;
    try {
        SaveSettings(true);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Saving settings"), e);
    }
}

// True lets the window close; false means it was hidden instead. A pop-out may close at once,
// without any of the program's shutdown steps.
bool TMainForm::CloseQuery()
{
    if (IsPopOut())
        return true;
    TWinShell* shell = Shell();
    // Without a tray icon a hidden window could not be found again: every close quits then.
    const bool realQuit = FState->FReallyQuit || !shell || !shell->TrayAdded() || IsWindowsShuttingDown() || IsShiftDown();
    if (!realQuit) {
        HideToTray();
        return false;
    }
    // The order counts: the timer stops first so that it starts no new refresh, then the alive
    // mark and the shutdown flag change before the wait, so work that checks them can end early.
    // The other windows are closed only after the wait.
    if (FState->FRefreshTimer)
        FState->FRefreshTimer->stop();
    FState->FAlive->Kill();
    SetShuttingDown();
    WaitForBackgroundWork(5000);
    CloseAllPopOuts();
    RunHook(CloseAllComputerWindowsHook());
    RunHook(CloseAllToolWindowsHook());
    return true;
}

void TMainForm::DestroyShellSteps()
{
    CloseAllPopOuts();
    if (FState->FConnTimer)
        FState->FConnTimer->stop();
    try {
        const TServerConn conn = GetServerConn();
        // The last contact is stored only with a server address, at least one success and
        // FSettingsUnread not set. A failure is swallowed so that the steps below still run.
        if (!conn.Url.isEmpty() && conn.LastOk > 0 && !FState->FSettingsUnread)
            FState->FSettings->SaveLastOnline(conn.Url, conn.LastOk);
    } catch (...) {
    }
    if (FState->FAlive)
        FState->FAlive->Kill();
    SetShuttingDown();
    RunHook(CloseAllComputerWindowsHook());
    RunHook(CloseAllToolWindowsHook());
}

}  // namespace pelidor
