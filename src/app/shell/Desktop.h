#pragma once
// Small services of the desktop that windows of every part of the program call: a
// window's native handle, the program's icon, the state of Shift and Ctrl and of the end
// of the session, file and folder icons, finding another program's window that shows a
// file, the double-click time, whether the program runs as root, and the colour dialog.
// None of them raises: what the desktop refuses gives none, 0 or false.
//
// Other programs' windows are reached through the window manager's lists (EWMH) on X11;
// elsewhere there are none. The session ends through the session manager's request to
// save, SIGTERM or SIGINT; each closes the main window as a real quit, and the main
// window's real quit closes the program's other windows and ends the message loop.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace pelidor {

// The window's native handle, or 0 when it has none yet.
quint64 FormWnd(const QWidget* window);

// The program's icon (the desktop's generic application icon stands in for it).
QIcon ProgramIcon();
void SetWindowIcons(QWidget* window);
// The window's button in the task bar comes and goes with the window itself here.
void ShowTaskbarButton(QWidget* window, bool show);

// The keys' state at this moment.
bool IsShiftDown();
bool IsCtrlOrShiftDown();
// Tests put their own key state in (null brings the real one back).
void SetKeyStateReader(std::function<Qt::KeyboardModifiers()> reader);

// True once the session manager, SIGTERM or SIGINT asked the program to end.
bool IsWindowsShuttingDown();
void SetSessionEnding(bool ending);
// Closes the window (as a real quit, since the session is ending) when the session
// manager asks to save; the window becomes the one that the quit signals close.
void WatchSessionEnd(QWidget* mainWindow);
// From now on SIGTERM and SIGINT are logged and close the main window as a real quit: at
// once while the message loop runs, else as soon as it starts. Once per process; the
// application object must exist. StopWatchingQuitSignals gives both signals their
// default action back and forgets a signal not yet acted on (tests).
void WatchQuitSignals();
void StopWatchingQuitSignals();
// Runs the application's message loop for the main window until the program ends (by the
// main window's real quit, not by the last visible window closing) and gives the loop's code.
int RunMainLoop(QWidget& mainWindow);
// The main window's real quit: every other visible window of the program is closed and
// the message loop ends. Outside RunMainLoop it does nothing.
void EndMainLoop(QWidget* mainWindow);

// A square picture of the file's icon (of the generic folder with folder set); null for
// a size under 1 or without a path and without folder.
QPixmap ShellIconBitmap(const QString& path, int size, bool folder);
// The same from the icon lists of 16, 32 and 48 pixels (the list by size); by type looks
// at the name's extension only, never at the disk.
QPixmap ShellListIconBitmap(const QString& path, int size, bool byType, bool folder);
// The list an icon of that size comes from: 16, 32 or 48.
int ShellIconListSize(int size);

// A top-level window of another program, as the window manager lists them.
struct TTopWindow {
    quint64 Id = 0;
    QString Title;
};
// The window whose title holds the full file name, else the first whose title holds
// the name without extension (only when that has 5 characters or more), else 0. Titles
// and names are compared in lower case.
quint64 PickFileWindow(const QString& fileName, const QList<TTopWindow>& windows);
// PickFileWindow over the other programs' visible windows.
quint64 FindFileWindow(const QString& fileName);
// Brings another program's window forward, centred on the mouse pointer inside its
// monitor's work area (a maximised one stays where it is); false when it cannot.
bool ActivateWindow(quint64 window);

int DoubleClickTime();
bool IsElevated();

// The colour dialog with the 16 custom colours of this run (black at first); the given
// colour preselected without its transparency. True and an opaque colour when confirmed.
bool ShowColorDialog(QWidget* owner, quint32& argb);
// Tests answer the dialog: they get the preselected colour and the custom colours, and
// return whether the user confirmed with the chosen colour.
using TColorDialogRunner = std::function<bool(QWidget* owner, quint32 initial, QList<quint32>& custom, quint32& chosen)>;
void SetColorDialogRunner(TColorDialogRunner runner);

}  // namespace pelidor
