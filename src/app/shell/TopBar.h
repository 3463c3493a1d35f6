#pragma once
// The main window's own top bar and its zoom controls. Unless WindowsTitleBar asks for
// the desktop's frame, the window is frameless and draws three caption buttons at the
// right (minimise, maximise, close), a small move handle in the middle, and beside them
// the pop-out button and the favourite-apps box. The empty top band of 64 units moves
// the window (a press there starts the system move, a double click maximises or
// restores), and the edges resize it. Sizes are units of the zoom root; the bar is
// placed by hand, so its positions go through ToPixels().
//
// The zoom controls ("−", the percent, "+") sit in the status row (content zoom) and on
// the Settings page (both kinds); every zoom step re-places the bar and, once settled,
// saves Zoom and StatusZoom.
//
// The window services underneath (frameless switch, caption points, edges, smallest
// size, minimise handler, display change, mouse back and forward) are plain functions
// of any window, so that pop-outs and tests use them without a main window.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

class QLabel;
class QTimer;
class QWidget;

namespace pelidor {

class TMainForm;
class TPageWindow;

// ---- window services ------------------------------------------------------------------

// Switches a window's own top bar: on makes it frameless, off gives back the desktop's
// frame (a shown window is shown again). isCaption answers for client points in device
// pixels; pressed runs queued after a press on a caption point. Logs "Top bar on=...".
void SetOwnTopBar(QWidget* window, bool on, std::function<bool(int x, int y)> isCaption,
                  std::function<void()> pressed);
bool OwnTopBarOn(const QWidget* window);
// "window %x at %d,%d size %dx%d; inside ..." for the log; "no window handle" without one.
QString TopBarReport(const QWidget* window);
bool CanDrawOwnTopBar();
bool IsFormMaximized(const QWidget* window);
// 0 minimise, 1 maximise or restore, anything else close; queued.
void PostCaptionCommand(QWidget* window, int button);
// The window's device pixel ratio.
double WindowScale(const QWidget* window);

// The edge of a frameless window under a point of it (window coordinates): the top band
// of 6 with its corners within 12, then a band of 5 on every side with corners of 16
// along it; none for a maximised window.
Qt::Edges FrameEdgeAt(const QSize& window, const QPoint& point, bool maximized);

// The smallest size of a window in units: scaled by the larger of 1 and the content
// zoom, capped at the work area. A smaller window grows, is pulled back into the work
// area and the change is logged. Later: queued.
void SetMinWindowSize(QWidget* window, int width, int height);
void SetMinWindowSizeLater(QWidget* window, int width, int height);
// The smallest size in pixels for units at the zoom now (before the work-area cap).
QSize MinWindowPixels(int width, int height);

// true from the handler: the window does not minimise (it went to the tray instead).
void SetMinimizeHandler(QWidget* window, std::function<bool()> handler);
// Runs queued when a screen is added or removed or changes its geometry or scaling.
void SetDisplayChangeHandler(std::function<void()> action);
// The mouse's back and forward buttons over the window or one of its own windows
// navigate on release (true: back) and no control sees them; so do the browser keys.
void SetNavHandler(QWidget* window, std::function<void(bool back)> action);

// ---- the main window's top bar -------------------------------------------------------

// What the bar tells of its changes, for every window; what lays itself out in the bar
// (the favourite-apps bar) listens and places itself.
class TTopBarEvents : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/MainForm.h")
public:
    using QObject::QObject;
Q_SIGNALS:
    // The window's bar was made: its QuickBox is there, empty.
    void Built(pelidor::TMainForm* form);
    // The bar was placed: the room from left to right (units) around the move handle is
    // free for the favourite apps. A listener that takes extra width at the right says so
    // with SetTopBarExtra before it returns.
    void Placed(pelidor::TMainForm* form, int left, int right);
};
TTopBarEvents* TopBarEvents();
// The extra width at the right that a listener of Placed takes, in units.
void SetTopBarExtra(TMainForm& form, int extra);

// The bar's one upward call, so a hook: filled by the workbench (InstallWorkbench), whose
// Computers page hides its pick panel on a press on the bar; left empty it does nothing.
// The popup menu, the update bar and the pop-out chrome are app's own and called directly.
struct TTopBarSeams {
    std::function<void(TPageWindow&)> HidePickPanel;   // the Computers page's pick panel
};
TTopBarSeams& TopBarSeams();

void BuildTopBar(TMainForm& form);
void ApplyTopBar(TMainForm& form);
void PlaceTopBar(TMainForm& form);
void UpdateMaxGlyph(TMainForm& form);
// x, y: device pixels of the client area.
bool IsCaptionPoint(TMainForm& form, int x, int y);
void CaptionPressed(TMainForm& form);
// The zoom control: "−", the percent, "+"; small in the status row, large on the Settings page.
QWidget* BuildZoomControl(TMainForm& form, QWidget* parent, bool large, bool statusZoom);
void RefreshZoomLabels(TMainForm& form);
// A zoom step (settled: its last); subscribed by the window.
void ZoomChanged(TMainForm& form, bool settled);
// The zoom's part of the window's construction: the saved values (main window), the
// subscription to the zoom steps and the zoom keys and wheel.
void SetUpWindowZoom(TMainForm& form);

// The pieces of a window's top bar; null where not built.
struct TTopBarWidgets {
    QWidget* CaptionBox = nullptr;
    QWidget* CapClose = nullptr;
    QWidget* CapMax = nullptr;
    QLabel* CapMaxGlyph = nullptr;
    QWidget* CapMin = nullptr;
    QWidget* TopGrip = nullptr;
    bool TopGripHot = false;
    bool TopGripOn = true;  // the own top bar wants the handle; it shows when it also has room
    QTimer* TopGripTimer = nullptr;
    QWidget* QuickBox = nullptr;
    QWidget* PopBtn = nullptr;
    QWidget* StayOnTop = nullptr;  // pop-outs
    int Extra = 0;                 // taken at the right by a listener of the last placing
};
TTopBarWidgets& TopBarOf(TMainForm& form);
QList<QLabel*> ZoomLabels(TMainForm& form, bool statusZoom);

}  // namespace pelidor
