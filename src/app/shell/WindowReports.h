#pragma once
// Plain-text reports on the program's windows, for the watchdog, the self-check and the
// diagnostics report: one line on a window, what lies under the pointer, what covers the
// main window, who holds the focus and the mouse, the monitors, and the program's stray
// windows (visible windows of a kind that nothing uses any more), with the few repairs
// they need (hide, switch back on, repaint, nudge). One fact per line; multi-line
// reports are joined by CR LF with trailing blanks cut.
//
// Windows are named by their native handles (0 for none). The facts come from an
// IWindowView: the real one reads Qt's top-level widgets (the class name is the
// widget's C++ class, topmost is WindowStaysOnTopHint, a tool window is Qt::Tool) and,
// on X11, the window manager's lists (EWMH) for the stacking order and other programs'
// windows; tests give a fake. Qt's popups, tooltips and dialogs are the system's own
// kinds here, never strays.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace pelidor {

struct TWinFacts {
    quint64 Handle = 0;
    QString ClassName;       // the form's class ("TMainForm"), or another program's window class
    bool OwnProcess = true;
    qint64 Pid = 0;
    QRect Rect;              // the window rectangle on screen
    QRect Client;            // the inside on screen
    bool Visible = false;
    bool Enabled = true;
    bool Minimized = false;
    bool Maximized = false;
    bool Topmost = false;
    bool Layered = false;      // partly transparent
    bool ClickThrough = false;
    bool ToolWindow = false;
    bool AppWindow = false;
    bool Framework = false;  // a form of this program (not a popup, tooltip or dialog)
    bool Dialog = false;     // a dialog of this program (a file or folder dialog, a message box)
    quint64 Owner = 0;       // the window it belongs to, 0 for none
    quint64 Root = 0;        // its top window (itself for a top-level window)
    quint64 LastPopup = 0;   // its last active popup of its own (itself when none)
    int Dpi = 0;             // 0 when unknown
};

struct TMonitorFacts {
    QRect Bounds;
    QRect Work;
    int Dpi = 0;  // 0 when unknown
    bool Primary = false;
};

// What the window system says; nothing here raises.
class IWindowView {
public:
    virtual ~IWindowView() = default;
    virtual std::optional<TWinFacts> Facts(quint64 handle) const = 0;
    // Top-level windows, the topmost first.
    virtual QList<quint64> TopLevels() const = 0;
    virtual quint64 WindowAt(const QPoint& screen) const = 0;
    virtual quint64 Foreground() const = 0;
    virtual quint64 Capture() const = 0;
    virtual quint64 KeyboardFocus() const = 0;
    virtual std::optional<QPoint> Pointer() const = 0;
    virtual QList<TMonitorFacts> Monitors() const = 0;
    virtual QString ExeName(qint64 pid) const = 0;
    // Repairs; each does nothing for a handle that is no window of this program.
    virtual void SetVisible(quint64 handle, bool visible) = 0;
    virtual void SetEnabled(quint64 handle, bool enabled) = 0;
    virtual void Repaint(quint64 handle) = 0;
    virtual void MoveTo(quint64 handle, const QPoint& topLeft) = 0;
};
// The real view; tests put a fake in (null brings the real one back).
IWindowView& WindowView();
void SetWindowView(std::shared_ptr<IWindowView> view);

// The class name of a widget: its C++ class without the namespace.
QString WidgetClassName(const QObject* object);
// A class of the program's own windows besides the main window (pop-outs, computer,
// tool, preview, text and key history windows): never a stray.
bool IsOwnWindowKind(const QString& className);
// The handle of a top-level widget (0 for none or one not yet made).
quint64 WidgetHandle(const QWidget* window);
QWidget* WidgetOfHandle(quint64 handle);

// The executable's file name of a process, or "unknown program".
QString ProcessExeName(qint64 pid);

QString WindowReport(quint64 handle);
QString FormWindowReport(const QWidget* form);
QString PointerWindowReport(const QWidget* mainForm);
QString CoverReport(quint64 mainWindow);
QString FocusReport(quint64 mainWindow);
QString MonitorsReport(quint64 mainWindow);
QList<quint64> StrayWindows(quint64 mainWindow);
void HideStrayWindow(quint64 handle);
bool IsWindowDisabled(quint64 handle);
bool ReenableWindow(quint64 handle);
void RepaintWindow(quint64 handle);
void NudgeWindow(quint64 handle);
// The pointer in the window's inside coordinates, and whether it lies inside.
bool CursorInClient(quint64 handle, QPoint& point);
bool ClientOriginOnScreen(quint64 handle, QPoint& point);

// Lines joined by CR LF, trailing blanks and breaks cut.
QString JoinReportLines(const QStringList& lines);

}  // namespace pelidor
