#pragma once
// The main window's life in the tray: its shell object (tray icon, hot key, other copies'
// messages), hiding on close and minimise, coming back, and the real quit that stops the
// work in order before the window goes.
//
// InstallWinShell switches these on (TMainFormParts::Shell); without it the window has no
// tray and every close quits. The windows that other parts of the program open (pop-outs,
// computer windows, tool windows) are closed on a real quit through the list and hooks
// below, which stay empty until those windows exist.

#include "app/shell/WinShell.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace pelidor {

struct TShellDevices {
    std::function<std::unique_ptr<ITrayIcon>()> Tray;          // empty: the desktop's tray
    std::function<std::unique_ptr<IHotkeyGrabber>()> Grabber;  // empty: the X11 grab
    bool Listen = true;  // listen for other copies' messages
};
void InstallWinShell(TShellDevices devices = {});

// The open pop-out windows, in the order they opened.
QList<QPointer<QWidget>>& PopOutWindows();
// Frees every pop-out window; one that fails does not stop the next.
void CloseAllPopOuts();

// Set by the computer and tool windows when they exist; the tray menu's "Close all
// computer windows" shows while the first is set.
std::function<void()>& CloseAllComputerWindowsHook();
std::function<void()>& CloseAllToolWindowsHook();

// The notice of the first hide of a run.
QString TrayNoticeText(const QString& hotkey);

}  // namespace pelidor
