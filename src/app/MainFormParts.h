#pragma once
// The seams of the main window (TMainFormParts): each piece of the window that a later
// part of the program builds or answers is a hook here, filled once before the first
// window is made. Who fills it: the app's own parts (menus, top bar, shell, settings,
// update, EmbeddedPages.cpp for the pages of the page factories) and the workbench
// (InstallWorkbench: the Today, Computers and Alerts pages and the computer hooks). A
// hook that a layer above app fills takes the window as a TPageWindow.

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

// The seams of the window. Each one left empty gives the plain form written beside it.
struct TMainFormParts {
    using TStep = std::function<void(TMainForm&)>;
    // A step that the layers above app fill (the workbench): it sees the window as its pages do.
    using TPageStep = std::function<void(TPageWindow&)>;
    TStep BuildMenu;          // plain: a menu panel with one button per page
    TStep BuildUpdateBar;     // plain: none
    TPageStep BuildToday;         // plain, like every page below: an empty page under its title
    TPageStep BuildComputers;
    TPageStep BuildAlerts;
    TStep BuildApps;
    TStep BuildDocuments;
    TStep BuildSettings;
    TStep BuildCustomers;
    std::function<void(TMainForm&, QWidget* tab)> AddConnectCover;  // plain: no cover
    TStep ApplyPageAccess;    // plain: nothing (every menu button stays)
    TStep LoadServerUser;     // plain: nothing
    TStep BuildTopBar;        // plain: the system's own title bar
    TStep SetUpHover;         // plain: no hover helper
    TStep BuildPopOutPage;    // plain: see TMainForm::BuildPopOutPage
    TPageStep RefreshToday;       // plain: nothing
    std::function<void(TMainForm&, bool shownOnly)> RefreshButtonIcons;  // plain: nothing
    TStep ResetConnection;     // plain: resets the connection state and paints the label
    TStep ConnTimerTick;       // plain: paints the label when the state changed
    std::function<void(TMainForm&, bool quiet)> StartSyncroDownload;  // plain: the list is read again
    std::function<void(TPageWindow&, bool quiet)> StartScreenConnectPull;  // plain: nothing
    TStep UpdateTimerTick;    // plain: the next check in 30 minutes, nothing else
    TStep CreateShell;        // plain: no tray icon and no hot key
    TStep ApplyHotkey;        // plain: nothing
    TStep StartWatchdog;      // plain: no watchdog
    TStep ApplyTopBar;        // plain: nothing
    std::function<void(TMainForm&, const QString& when)> CheckWindowMapping;  // plain: nothing
    std::function<QString(TMainForm&)> TopBarReport;  // plain: the frame's place and size
    std::function<bool(TMainForm&)> EnsureOnScreen;   // plain: moved onto the main screen when on none
    std::function<bool(TMainForm&)> CloseQuery;       // plain: a real quit
    TStep CheckForUpdate;     // plain: nothing (an update check that is not a manual one)
    std::function<bool(TPageWindow&)> CloseOverlays;    // plain: nothing open, false
    TStep RefreshModeSection;  // plain: nothing
    TStep ApplySettingsPage;   // plain: nothing (the Settings page takes its text boxes over)
    std::function<void(TMainForm&, int tab)> SelectSettingsTab;  // plain: nothing
    // The window's own popup menu of captions and actions at a point of the window.
    std::function<void(TMainForm&, const QStringList& items, const QList<std::function<void()>>& actions,
                       const QPoint& at)>
        ShowTextMenu;                // plain: no menu is shown
    TStep ReloadProfilePages;        // plain: nothing (Documents and Apps read their settings again)
    TPageStep ScReloadFromBackend;       // plain: nothing (the ScreenConnect machines are read from the server)
    TPageStep FillAlerts;                // plain: nothing (the Alerts page shown with a list loaded fills its list)
    TStep SyncroSyncClick;           // plain: an RMM download unless one runs
    std::function<int()> ComputerWindowCount;  // plain: 0 (no computer windows)
    TPageStep DetailSettingsChanged;     // plain: nothing (the detail panels take the changed settings)
    // The Settings page's health-colour box was switched.
    std::function<void(TPageWindow&, bool on)> HealthColorsChange;  // plain: nothing
    // A typed key for the Computers search (before any control sees it); true when handled.
    std::function<bool(TPageWindow&, QKeyEvent* event)> KeyDown;  // plain: not handled
    // The pages' parts of every list the window prepares, by name; an empty work makes none.
    // Plain: none (the pages read the shown list themselves).
    QMap<QString, std::function<TListPartWork(TPageWindow&)>> ListParts;
    // The program's start: what the window's first picture does not need (every page but
    // the start page and Apps, the hover hints, the first RMM download, the tray icon, hot
    // key and watchdog) waits until the window has been painted once; a page asked for
    // before that is built then. Off: all of it is built in the constructor.
    bool FinishAfterFirstPicture = false;
};
TMainFormParts& MainFormParts();

}  // namespace pelidor
