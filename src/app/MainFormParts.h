#pragma once
// What the main window (TMainForm) takes from the parts of the program built apart from
// it (TMainFormParts), set once before the first window is made. Two kinds:
//
// - Switches for the window's own parts in src/app (the Settings page, the update part,
//   the shell, the window guard, the pop-outs, the look pass, the hover helper, the popup
//   menus, the embedded pages): the Install* call of each part switches it on (main.cpp
//   calls them all), and the window then calls that part directly (WindowParts.h: the
//   calls a test may replace on its window, and the page steps). A test that leaves one
//   off gets a window without it: the plain form written beside each switch.
// - Hooks that call upward, into the workbench that stands on app. Beside each one: who
//   fills it. A hook filled above app takes the window as a TPageWindow.
//
// Events that several pages hear (a store change, a page shown, the profile read again,
// the settings of the detail panels, the health colours, closing) are not here: they are
// the window's TWindowEvents signals.

#include "app/PageWindow.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;

namespace pelidor {

class TMainForm;

// The window's parts from elsewhere. A hook left empty gives the plain form written beside it.
struct TMainFormParts {
    // A hook that the layers above app fill: it sees the window as its pages do.
    using TPageStep = std::function<void(TPageWindow&)>;

    // ---- switches of the window's own parts (src/app) ------------------------------------
    // The Settings page, its mode section and its Syncro "Sync now" (InstallSettingsPage).
    // Off: an empty Settings page; the connection label alone shows a mode change; the
    // Today page's sync reads the list again.
    bool Settings = false;
    // The update bar, its timer and its checks (InstallUpdates). Off: no bar, and the
    // update timer only waits 30 minutes.
    bool Updates = false;
    // The tray icon, the hot key, the close query to the tray and the on-screen check of the
    // start (InstallWinShell). Off: no tray icon or hot key, every close is a real quit, and a
    // window on no screen moves to the middle of the main one.
    bool Shell = false;
    // The watchdog and the window mapping checks (InstallWindowGuard). Off: neither.
    bool WindowGuard = false;
    // A pop-out window's own page frame (InstallPopOuts). Off: see TMainForm::BuildPopOutPage.
    bool PopOuts = false;
    // The look pass over the window's buttons (InstallLookPass). Off: none.
    bool LookPass = false;
    // The hover helper (InstallWindowHover). Off: none.
    bool Hover = false;
    // The window's popup menu of captions and actions (InstallPopupMenus). Off: no menu is
    // shown.
    bool PopupMenus = false;
    // The Apps, Documents and Customers pages made by their page factories, with the
    // Next-visit badge and calls of the Customers page (InstallEmbeddedPages). Off: an empty
    // page under each title.
    bool EmbeddedPages = false;
    // The program's start: what the window's first picture does not need (every page but
    // the start page and Apps, the hover hints, the first RMM download, the tray icon, hot
    // key and watchdog) waits until the window has been painted once; a page asked for
    // before that is built then (Startup.cpp). Off: all of it is built in the constructor.
    bool FinishAfterFirstPicture = false;

    // ---- hooks upward: filled by the workbench (InstallWorkbench) and the Documents page --
    TPageStep RefreshToday;       // Workbench.cpp; plain: nothing
    // AlertsPage.cpp (InstallAlertsPage): the ScreenConnect pull, the machines read from the
    // server, and the Alerts page shown with a list loaded fills its list. Plain: nothing.
    std::function<void(TPageWindow&, bool quiet)> StartScreenConnectPull;
    TPageStep ScReloadFromBackend;
    TPageStep FillAlerts;
    // Workbench.cpp: the open computer windows. Plain: 0.
    std::function<int()> ComputerWindowCount;
    // Workbench.cpp: a step back closes the Computers page's pick or Search-in panel or the
    // branch bar's ask first; true when one was open. Plain: nothing open, false.
    std::function<bool(TPageWindow&)> CloseOverlays;
    // Workbench.cpp: a typed key for the Computers search (before any control sees it);
    // true when handled. Plain: not handled.
    std::function<bool(TPageWindow&, QKeyEvent* event)> KeyDown;
    // The pages' parts of every list the window prepares, by name (TodayPage.cpp,
    // AlertsPage.cpp, CustomersPageHooks.cpp, and the Documents page's InstallDocuments);
    // an empty work makes none.
    // Plain: none (the pages read the shown list themselves).
    QMap<QString, std::function<TListPartWork(TPageWindow&)>> ListParts;
    // TodayPage.cpp: the filter chip kinds whose values every list the window prepares makes
    // at once besides those of the active chips, so that a chip set later finds them made
    // (the kinds of the chips the Today page's cards and rows set).
    // Plain: only the active chips' kinds.
    QList<TFilterKind> ListChipKinds;
};
TMainFormParts& MainFormParts();

}  // namespace pelidor
