#pragma once
// Where windows sit: saving and restoring a window's normal place and maximised state,
// rescuing a window that is off every monitor, bringing one forward on the monitor
// under the mouse pointer, snapping the main window to a half or quarter of its
// monitor, and moving it to the neighbouring monitor.
//
// The rule every opening window follows (OpeningPlace): it opens wholly inside the work
// area of one monitor. A stored place counts when it is at least 200 x 150 and lies on a
// monitor; it is then fitted onto the work area of the monitor nearest to it (never larger
// than that work area, pulled back inside it). Without one, the window opens at its
// cascade point, shrunk to the work area, and a cascade that would run past the work
// area's right or bottom edge starts again at its left or top. Rectangles here are Windows-style (left, top,
// right, bottom; right and bottom just outside), in the window's client coordinates as
// Qt keeps them (QWidget::normalGeometry); the "visible frame" is frameGeometry.
//
// The geometry is plain functions over a list of monitors (TMonitor) so that tests
// run them over any screen layout; the window operations read the monitors and the
// pointer through IWindowSystem, which tests replace. Where the window system refuses
// to place windows (Wayland) the operations do nothing and answer false.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>

class QWidget;

namespace pelidor {

class TAppSettings;

struct TPlaceRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPlaceRect&) const = default;
    static TPlaceRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
};

// One monitor: its whole rectangle and its work area (without panels and docks).
struct TMonitor {
    TPlaceRect Bounds;
    TPlaceRect Work;
};
// The primary monitor comes first.
using TMonitorList = QList<TMonitor>;

enum TSnapSpot { snNone, snLeft, snRight, snTop, snBottom, snTopLeft, snTopRight, snBottomLeft, snBottomRight, snMax };
enum TScreenDir { scrLeft, scrRight, scrUp, scrDown };

// ---- the geometry -----------------------------------------------------------------

// Whether the rectangle overlaps some monitor.
bool LiesOnMonitor(const TPlaceRect& r, const TMonitorList& monitors);
// The monitor overlapping the rectangle most, else the closest one; -1 without monitors.
int NearestMonitor(const TPlaceRect& r, const TMonitorList& monitors);
int MonitorAtPoint(const QPoint& p, const TMonitorList& monitors);
// At most as large as the nearest monitor's work area, pulled back inside it.
TPlaceRect FitToMonitor(const TPlaceRect& r, const TMonitorList& monitors);
// Where a window opens, wholly inside the work area of one monitor. stored: the window's
// place from last time; it wins when it is at least 200 x 150 and lies on a monitor, fitted
// to the work area of the monitor nearest to it. Otherwise a window of the given size opens
// with its top left at the cascade point, on the monitor nearest to that rectangle, shrunk
// to the work area's size; where it would reach past the work area's right (bottom) edge
// its left (top) moves to the work area's left (top), and a point left of or above the
// work area is pulled inside. Without monitors: the stored place, else the cascade
// rectangle, unchanged.
TPlaceRect OpeningPlace(const QSize& size, const QPoint& cascade, const std::optional<TPlaceRect>& stored,
                        const TMonitorList& monitors);
// Whether a stored place is one to apply: at least 200 x 150 and on a monitor.
bool UsableStoredPlace(const TPlaceRect& r, const TMonitorList& monitors);
// A window of that size centred in the work area (each side at most the work area's).
TPlaceRect CentredIn(int width, int height, const TPlaceRect& work);
// The place of a rescued window: 460 x 760 (or the work area's height) centred.
TPlaceRect RescuePlace(const TPlaceRect& work);
// A window of that size centred on the pointer, kept inside the work area.
TPlaceRect AroundPointer(int width, int height, const QPoint& pointer, const TPlaceRect& work);
TPlaceRect SnapRect(TSnapSpot spot, const TPlaceRect& work);
// snMax when maximised, else the first snap rectangle within 3 px of the frame on every edge.
TSnapSpot SnapSpotOf(const TPlaceRect& frame, const TPlaceRect& work, bool maximized);
// The neighbouring monitor in the direction (lowest forward + 2 x side distance), or -1.
int NeighbourMonitor(int from, TScreenDir dir, const TMonitorList& monitors);
// The frame kept at the same relative place when it moves from work area W to T.
TPlaceRect CarryToWorkArea(const TPlaceRect& frame, const TPlaceRect& from, const TPlaceRect& to);

// ---- the window system ----------------------------------------------------------------

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    virtual TMonitorList Monitors() const = 0;
    virtual std::optional<QPoint> Pointer() const = 0;
    // False where programs may not place their windows (Wayland).
    virtual bool CanPlaceWindows() const = 0;
};
// The screens Qt knows; tests put a fake in (null brings the real one back).
IWindowSystem& WindowSystem();
void SetWindowSystem(std::shared_ptr<IWindowSystem> system);

// ---- window operations ------------------------------------------------------------------

// The normal (not maximised) place and the maximised flag; false (an empty rectangle,
// not maximised) for no window or where places cannot be read.
bool GetNormalPlacement(const QWidget* window, TPlaceRect& rect, bool& maximized);
// False and no change for no window, a rectangle under 200 x 150 or on no monitor;
// otherwise fits it, applies it with the maximised state and answers true. Works on a
// window that is not shown yet (it appears there).
bool SetNormalPlacement(QWidget* window, const TPlaceRect& rect, bool maximized);

// Gives a window that is about to open its cascade place: its visible frame at OpeningPlace
// of the frame's size and the point, without a stored place. Nothing where windows cannot
// be placed.
void PlaceCascaded(QWidget* window, const QPoint& cascade);

// The main window's place in and out of the settings (WinLeft ... WinMaximized).
void SaveWindowPlacement(const QWidget* window, TAppSettings& settings);
// centred: Ctrl or Shift was held at the start. Without a stored place (or one that
// lies on no monitor) the window is centred in the primary work area, normal.
void RestoreWindowPlacement(QWidget* window, const TAppSettings& settings, bool centred);

// Shows a hidden window; puts one that is too small or off every monitor in the middle
// of the primary work area. True when it showed or moved the window.
bool EnsureFormOnScreen(QWidget* window);
// Shows, un-minimises, raises and activates the window.
void BringFormToFront(QWidget* window);
// A maximised window stays maximised on the pointer's monitor; another is centred on the
// pointer inside that monitor's work area. False when nothing was done.
bool MoveToPointerMonitor(QWidget* window);
void SnapWindow(QWidget* window, TSnapSpot spot);
bool MoveWindowToScreen(QWidget* window, TScreenDir dir);

}  // namespace pelidor
