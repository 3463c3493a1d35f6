/*
 * Works out where top-level windows should sit and puts them there. The geometry functions take
 * rectangles and a monitor list, pick a monitor by overlap and then by distance, and return a
 * rectangle without touching a window. The window operations, apart from BringFormToFront, go
 * through Placeable first; those that need a layout ask WindowSystem() for it, run the geometry
 * over it and apply the result. Where a place is set, the maximised state is taken off before the
 * geometry and put back after it, so the normal place underneath is the new one. The window system
 * slot is the only state kept between calls.
 */
#include "app/shell/WindowPlacement.h"

#include "core/Settings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelidor {

namespace {

// Shared by UsableStoredPlace and EnsureFormOnScreen: below either limit a stored place is not
// applied, and a window already on screen is rescued.
constexpr int MinPlaceWidth = 200;
constexpr int MinPlaceHeight = 150;

bool Overlaps(const TPlaceRect& a, const TPlaceRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

qint64 OverlapArea(const TPlaceRect& a, const TPlaceRect& b)
{
    // This test must come first: for rectangles apart on both axes the two differences below are
    // both negative, and their product would look like a real area.
    if (!Overlaps(a, b))
        return 0;
    return qint64(std::min(a.Right, b.Right) - std::max(a.Left, b.Left)) *
           qint64(std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top));
}

// The gap between two rectangles (0 when they touch or overlap), squared.
qint64 GapSquared(const TPlaceRect& a, const TPlaceRect& b)
{
    // For rectangles in normal order at most one of the two differences is positive. Spans 0..100
    // and 150..200 give 50; overlapping spans give 0. The sum stays squared, since only the order
    // of the gaps matters.
    const qint64 dx = std::max({0, b.Left - a.Right, a.Left - b.Right});
    const qint64 dy = std::max({0, b.Top - a.Bottom, a.Top - b.Bottom});
    return dx * dx + dy * dy;
}

// Pulls a span of the given length back inside [low, high): first off the far end,
// then off the near one.
int KeepInside(int start, int length, int low, int high)
{
    // The near edge is checked last, so it wins when the span is too long: start 50, length 120 in
    // 0..100 goes to -20, then to 0. Callers cap the length first, so that both ends fit.
    if (start + length > high)
        start = high - length;
    if (start < low)
        start = low;
    return start;
}

QPoint CentreOf(const TPlaceRect& r)
{
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// x * num / den in 64 bits, rounded to the nearest whole number, halves away from zero.
qint64 ScaleRounded(qint64 x, qint64 num, qint64 den)
{
    // The product is formed in whole numbers before the one division, so nothing is rounded on the
    // way. den must not be 0; CarryToWorkArea passes at least 1.
    return std::llround(double(x * num) / double(den));
}

// The real window system. It keeps no copy of the layout: each call asks Qt again, so an operation
// sees the screens as they are at that moment.
class TQtWindowSystem final : public IWindowSystem {
public:
    TMonitorList Monitors() const override
    {
        TMonitorList list;
        // The primary goes in first because CentreWindow and EnsureFormOnScreen take
        // monitors.first() as the primary; the loop then skips it so that it is not listed twice.
        // Without a primary screen the list holds whatever screens() returns.
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            list.append({TPlaceRect::FromQRect(primary->geometry()), TPlaceRect::FromQRect(primary->availableGeometry())});
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != primary)
                list.append({TPlaceRect::FromQRect(screen->geometry()), TPlaceRect::FromQRect(screen->availableGeometry())});
        return list;
    }
    std::optional<QPoint> Pointer() const override
    {
        if (!QGuiApplication::primaryScreen())
            return std::nullopt;
        return QCursor::pos();
    }
    bool CanPlaceWindows() const override
    {
        // A prefix test, so that platform names such as "wayland-egl" count too.
        return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    }
};

// Holds null until WindowSystem() or SetWindowSystem() fills it. The static inside the function is
// made on first use, so it does not depend on the order in which other globals are set up.
std::shared_ptr<IWindowSystem>& WindowSystemSlot()
{
    static std::shared_ptr<IWindowSystem> system;
    return system;
}

// The common gate of the operations that place or read windows. Null is tested before the widget
// is used, and child widgets are refused because their geometry is relative to their parent, not
// to the screen.
bool Placeable(const QWidget* window)
{
    return window && window->isWindow() && WindowSystem().CanPlaceWindows();
}

// The four margins between the client rectangle and the visible frame (never negative).
struct TMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Compares the outer frame with the client rectangle, edge by edge. A frame at 100, 816 wide,
// around a client at 108, 800 wide, gives 8 on the left and 916 - 908 = 8 on the right.
TMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    TMargins m;
    m.Left = std::max(0, client.left() - frame.left());
    m.Top = std::max(0, client.top() - frame.top());
    m.Right = std::max(0, (frame.left() + frame.width()) - (client.left() + client.width()));
    m.Bottom = std::max(0, (frame.top() + frame.height()) - (client.top() + client.height()));
    return m;
}

TPlaceRect VisibleFrame(const QWidget* window)
{
    return TPlaceRect::FromQRect(window->frameGeometry());
}

// Moves and sizes the window so that its visible frame covers r; no activation.
void PlaceFrameOn(QWidget* window, const TPlaceRect& r)
{
    // setGeometry takes the client rectangle, so the margins come off first. For r = 0, 0, 960,
    // 1040 and margins 8, 31, 8, 8 the client goes to 8, 31 with 944 x 1001. The margins are
    // measured afresh on each call, and a side never drops below 1.
    const TMargins m = FrameMargins(window);
    window->setGeometry(r.Left + m.Left, r.Top + m.Top, std::max(1, r.Width() - m.Left - m.Right),
                        std::max(1, r.Height() - m.Top - m.Bottom));
}

void RestoreIfMaximizedOrMinimized(QWidget* window)
{
    // Clears just these two flags and keeps others, such as full screen. SnapWindow calls it
    // before it reads the frame and places the window.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void CentreWindow(QWidget* window, const TMonitorList& monitors)
{
    if (monitors.isEmpty())
        return;
    // The state is cleared before the geometry is set, so the centred box is applied to a normal
    // window. The window keeps its size unless the work area is smaller.
    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const TPlaceRect box = CentredIn(window->width(), window->height(), monitors.first().Work);
    window->setGeometry(box.ToQRect());
}

}  // namespace

// ---- the geometry -----------------------------------------------------------------

bool LiesOnMonitor(const TPlaceRect& r, const TMonitorList& monitors)
{
    // Tests the whole monitor, not its work area, so a place hidden under a panel still counts;
    // FitToMonitor can pull it out later. An overlap of one pixel is enough.
    return std::any_of(monitors.cbegin(), monitors.cend(), [&](const TMonitor& m) { return Overlaps(r, m.Bounds); });
}

// Overlap decides first, and distance is looked at only when no monitor overlaps. Both passes keep
// the earlier entry on a tie, so the primary wins over an equal one. The answer is -1 only for an
// empty list.
int NearestMonitor(const TPlaceRect& r, const TMonitorList& monitors)
{
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 area = OverlapArea(r, monitors[i].Bounds);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0)
        return best;
    qint64 bestGap = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const qint64 gap = GapSquared(r, monitors[i].Bounds);
        if (best < 0 || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}

int MonitorAtPoint(const QPoint& p, const TMonitorList& monitors)
{
    // The point becomes a 1 x 1 rectangle, because an empty one has no area and could not win the
    // overlap pass.
    return NearestMonitor({p.x(), p.y(), p.x() + 1, p.y() + 1}, monitors);
}

TPlaceRect FitToMonitor(const TPlaceRect& r, const TMonitorList& monitors)
{
    const int index = NearestMonitor(r, monitors);
    if (index < 0)
        return r;
    const TPlaceRect& work = monitors[index].Work;
    // The size is cut down before the position is corrected, as KeepInside needs a length that
    // fits. A place of 1800 x 900 at 500, 300 in a work area of 1920 x 1040 keeps its size and
    // moves to 120, 140.
    const int width = std::min(r.Width(), work.Width());
    const int height = std::min(r.Height(), work.Height());
    const int left = KeepInside(r.Left, width, work.Left, work.Right);
    const int top = KeepInside(r.Top, height, work.Top, work.Bottom);
    return {left, top, left + width, top + height};
}

bool UsableStoredPlace(const TPlaceRect& r, const TMonitorList& monitors)
{
    return r.Width() >= MinPlaceWidth && r.Height() >= MinPlaceHeight && LiesOnMonitor(r, monitors);
}

TPlaceRect OpeningPlace(const QSize& size, const QPoint& cascade, const std::optional<TPlaceRect>& stored,
                        const TMonitorList& monitors)
{
    // Without monitors UsableStoredPlace is false, so a stored place then falls through to the
    // index check below and comes back unchanged.
    if (stored && UsableStoredPlace(*stored, monitors))
        return FitToMonitor(*stored, monitors);
    const TPlaceRect wanted{cascade.x(), cascade.y(), cascade.x() + std::max(0, size.width()),
                            cascade.y() + std::max(0, size.height())};
    const int index = NearestMonitor(wanted, monitors);
    if (index < 0)
        return stored ? *stored : wanted;
    const TPlaceRect& work = monitors[index].Work;
    const int width = std::min(wanted.Width(), work.Width());
    const int height = std::min(wanted.Height(), work.Height());
    // Each axis is treated alone. In a work area of 1920 x 1040, a 900 x 700 window at 1100, 200
    // would end at 2000, so its left restarts at 0, while its top stays at 200 because 900 fits.
    int left = std::max(wanted.Left, work.Left);
    int top = std::max(wanted.Top, work.Top);
    if (left + width > work.Right)
        left = work.Left;
    if (top + height > work.Bottom)
        top = work.Top;
    return {left, top, left + width, top + height};
}

TPlaceRect CentredIn(int width, int height, const TPlaceRect& work)
{
    // Capping the size first keeps the spare space from going negative. An odd spare pixel ends up
    // on the right or bottom: 1021 spare gives 510 before and 511 after.
    width = std::min(width, work.Width());
    height = std::min(height, work.Height());
    const int left = work.Left + (work.Width() - width) / 2;
    const int top = work.Top + (work.Height() - height) / 2;
    return {left, top, left + width, top + height};
}

TPlaceRect RescuePlace(const TPlaceRect& work)
{
    // In a work area of 0, 0, 1920, 1040 this gives 730, 140, 1190, 900.
    const int height = std::min(760, work.Height());
    const int left = work.Left + (work.Width() - 460) / 2;
    const int top = work.Top + (work.Height() - height) / 2;
    return {left, top, left + 460, top + height};
}

TPlaceRect AroundPointer(int width, int height, const QPoint& pointer, const TPlaceRect& work)
{
    width = std::min(width, work.Width());
    height = std::min(height, work.Height());
    // With the pointer at x = 1900 and a width of 800 in 0..1920, the start 1500 is pulled back to
    // 1120, so near an edge the pointer is no longer in the middle.
    const int left = KeepInside(pointer.x() - width / 2, width, work.Left, work.Right);
    const int top = KeepInside(pointer.y() - height / 2, height, work.Top, work.Bottom);
    return {left, top, left + width, top + height};
}

TPlaceRect SnapRect(TSnapSpot spot, const TPlaceRect& work)
{
    // Both halves use the same middle line, so they meet without a gap or an overlap. A width of
    // 1921 splits into 960 and 961. Adding the half to Left keeps this right for monitors that do
    // not start at 0.
    const int midX = work.Left + (work.Right - work.Left) / 2;
    const int midY = work.Top + (work.Bottom - work.Top) / 2;
    TPlaceRect r = work;
    switch (spot) {
    case snLeft: r.Right = midX; break;
    case snRight: r.Left = midX; break;
    case snTop: r.Bottom = midY; break;
    case snBottom: r.Top = midY; break;
    case snTopLeft: r.Right = midX; r.Bottom = midY; break;
    case snTopRight: r.Left = midX; r.Bottom = midY; break;
    case snBottomLeft: r.Right = midX; r.Top = midY; break;
    case snBottomRight: r.Left = midX; r.Top = midY; break;
    // Both keep the whole work area.
    case snNone:
    case snMax: break;
    }
    return r;
}

TSnapSpot SnapSpotOf(const TPlaceRect& frame, const TPlaceRect& work, bool maximized)
{
    if (maximized)
        return snMax;
    // Relies on the enum order: the halves and quarters run without a gap from snLeft to
    // snBottomRight. In a work area of 1920 x 1040 a frame of 2, 0, 958, 1040 still counts as
    // snLeft.
    for (int spot = snLeft; spot <= snBottomRight; ++spot) {
        const TPlaceRect r = SnapRect(TSnapSpot(spot), work);
        if (std::abs(r.Left - frame.Left) <= 3 && std::abs(r.Top - frame.Top) <= 3 &&
            std::abs(r.Right - frame.Right) <= 3 && std::abs(r.Bottom - frame.Bottom) <= 3)
            return TSnapSpot(spot);
    }
    return snNone;
}

int NeighbourMonitor(int from, TScreenDir dir, const TMonitorList& monitors)
{
    if (from < 0 || from >= monitors.size())
        return -1;
    const QPoint c = CentreOf(monitors[from].Bounds);
    int best = -1;
    qint64 bestScore = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        if (i == from)
            continue;
        const QPoint d = CentreOf(monitors[i].Bounds);
        qint64 forward = 0, side = 0;
        switch (dir) {
        case scrLeft: forward = c.x() - d.x(); side = std::abs(d.y() - c.y()); break;
        case scrRight: forward = d.x() - c.x(); side = std::abs(d.y() - c.y()); break;
        case scrUp: forward = c.y() - d.y(); side = std::abs(d.x() - c.x()); break;
        case scrDown: forward = d.y() - c.y(); side = std::abs(d.x() - c.x()); break;
        }
        // Drops monitors that are not ahead, or that lie more than twice as far to the side as
        // ahead: 300 ahead and 1080 aside fails, as 600 < 1080.
        if (forward < 1 || 2 * forward < side)
            continue;
        // Distance to the side costs double, so a monitor straight ahead beats one equally far
        // ahead but shifted. 1920 ahead and 660 aside scores 3240. On equal scores the earlier
        // monitor in the list stays.
        const qint64 score = forward + 2 * side;
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

TPlaceRect CarryToWorkArea(const TPlaceRect& frame, const TPlaceRect& from, const TPlaceRect& to)
{
    // What is kept is the share of free space before the frame. A frame 960 wide at 480 in 0..1920
    // has 480 of 960 free pixels on its left; in 1920..4480 there are 1600 free, so it lands at
    // 1920 + 800 = 2720. The lower limit of 1 avoids dividing by zero when the frame fills the old
    // work area.
    const int w = std::min(frame.Width(), to.Width());
    const int h = std::min(frame.Height(), to.Height());
    qint64 x = to.Left + ScaleRounded(std::max(0, frame.Left - from.Left), std::max(1, to.Width() - w),
                                      std::max(1, from.Width() - w));
    qint64 y = to.Top + ScaleRounded(std::max(0, frame.Top - from.Top), std::max(1, to.Height() - h),
                                     std::max(1, from.Height() - h));
    // A frame that hung over the old right edge would be scaled past the new one. In the same
    // layout a left of 1200 gives 3920, which is cut to 4480 - 960 = 3520.
    x = std::clamp<qint64>(x, to.Left, std::max<qint64>(to.Left, to.Right - w));
    y = std::clamp<qint64>(y, to.Top, std::max<qint64>(to.Top, to.Bottom - h));
    return {int(x), int(y), int(x) + w, int(y) + h};
}

// ---- the window system ----------------------------------------------------------------

IWindowSystem& WindowSystem()
{
    // Fills an empty slot on demand, which is also how a null passed to SetWindowSystem brings the
    // real one back. The slot owns the object, so the reference should not be kept across a
    // SetWindowSystem call.
    std::shared_ptr<IWindowSystem>& slot = WindowSystemSlot();
    if (!slot)
        slot = std::make_shared<TQtWindowSystem>();
    return *slot;
}

void SetWindowSystem(std::shared_ptr<IWindowSystem> system)
{
    WindowSystemSlot() = std::move(system);
}

// ---- window operations ------------------------------------------------------------------

bool GetNormalPlacement(const QWidget* window, TPlaceRect& rect, bool& maximized)
{
    // The results are reset before any check, so a caller that gets false still has defined
    // values.
    rect = {};
    maximized = false;
    if (!Placeable(window))
        return false;
    const QRect normal = window->normalGeometry();
    if (!normal.isValid())
        return false;
    rect = TPlaceRect::FromQRect(normal);
    maximized = window->isMaximized();
    return true;
}

bool SetNormalPlacement(QWidget* window, const TPlaceRect& rect, bool maximized)
{
    if (!Placeable(window))
        return false;
    const TMonitorList monitors = WindowSystem().Monitors();
    if (!UsableStoredPlace(rect, monitors))
        return false;
    // The place has just passed UsableStoredPlace with the same monitors, so OpeningPlace takes
    // its stored branch and the size and point given here do not matter.
    const TPlaceRect fitted = OpeningPlace(rect.ToQRect().size(), rect.ToQRect().topLeft(), rect, monitors);
    const Qt::WindowStates plain = window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    // The order matters: back to normal, then the geometry, then maximised. The fitted rectangle
    // thus becomes the place the window returns to when it is un-maximised.
    window->setWindowState(plain);
    window->setGeometry(fitted.ToQRect());
    if (maximized)
        window->setWindowState(plain | Qt::WindowMaximized);
    return true;
}

void PlaceCascaded(QWidget* window, const QPoint& cascade)
{
    if (!Placeable(window))
        return;
    // The rule places the visible frame (the window's own size where the system draws none).
    const TMargins m = FrameMargins(window);
    // OpeningPlace is given the outer size, so that title bar and borders also end up inside the
    // work area; the margins come off again for resize, which sets the client size.
    const QSize frame(window->width() + m.Left + m.Right, window->height() + m.Top + m.Bottom);
    const TPlaceRect place = OpeningPlace(frame, cascade, std::nullopt, WindowSystem().Monitors());
    window->resize(std::max(1, place.Width() - m.Left - m.Right), std::max(1, place.Height() - m.Top - m.Bottom));
    window->move(place.Left, place.Top);  // a top-level window's move places its frame
}

void SaveWindowPlacement(const QWidget* window, TAppSettings& settings)
{
    TPlaceRect rect;
    bool maximized = false;
    // When the place cannot be read, the settings keep the values of the last successful save.
    if (!GetNormalPlacement(window, rect, maximized))
        return;
    settings.WinLeft = rect.Left;
    settings.WinTop = rect.Top;
    settings.WinRight = rect.Right;
    settings.WinBottom = rect.Bottom;
    settings.WinMaximized = maximized;
}

void RestoreWindowPlacement(QWidget* window, const TAppSettings& settings, bool centred)
{
    if (!Placeable(window))
        return;
    const TMonitorList monitors = WindowSystem().Monitors();
    const TPlaceRect stored{settings.WinLeft, settings.WinTop, settings.WinRight, settings.WinBottom};
    // The stored place is tested here as well, so that one on a monitor that is gone leads to
    // centring instead of a silent refusal by SetNormalPlacement.
    if (centred || !settings.HasWindowPosition() || !LiesOnMonitor(stored, monitors)) {
        CentreWindow(window, monitors);
        return;
    }
    SetNormalPlacement(window, stored, settings.WinMaximized);
}

bool EnsureFormOnScreen(QWidget* window)
{
    if (!Placeable(window))
        return false;
    bool changed = false;
    // Showing comes first, so the checks below judge a window that is on screen. From here on
    // "changed" remembers that the answer is true even if the window need not move.
    if (!window->isVisible()) {
        window->showNormal();
        changed = true;
    }
    // A minimised window is left minimised, and its frame is not judged.
    if (window->isMinimized())
        return changed;
    const TMonitorList monitors = WindowSystem().Monitors();
    const TPlaceRect frame = VisibleFrame(window);
    if (frame.Width() >= MinPlaceWidth && frame.Height() >= MinPlaceHeight && LiesOnMonitor(frame, monitors))
        return changed;
    if (monitors.isEmpty())
        return changed;
    // The window must be normal before its frame is placed; the rescued window does not go back to
    // maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    PlaceFrameOn(window, RescuePlace(monitors.first().Work));
    window->show();
    return true;
}

void BringFormToFront(QWidget* window)
{
    // Does not ask Placeable, since it sets no position; it therefore also runs where windows
    // cannot be placed.
    if (!window)
        return;
    window->show();
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

bool MoveToPointerMonitor(QWidget* window)
{
    if (!Placeable(window))
        return false;
    IWindowSystem& system = WindowSystem();
    const std::optional<QPoint> pointer = system.Pointer();
    const TMonitorList monitors = system.Monitors();
    if (!pointer || monitors.isEmpty())
        return false;
    // The list is not empty here, so the target is a valid index.
    const int target = MonitorAtPoint(*pointer, monitors);
    const TPlaceRect work = monitors[target].Work;
    if (window->isMaximized()) {
        // A maximised window already on the pointer's monitor is left as it is.
        if (NearestMonitor(VisibleFrame(window), monitors) == target)
            return false;
        const QRect normal = window->normalGeometry();
        // The normal rectangle is moved to the target monitor before maximising again, so the
        // window fills that monitor and also returns to it when un-maximised.
        const TPlaceRect box = CentredIn(normal.width(), normal.height(), work);
        const Qt::WindowStates plain = window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
        window->setWindowState(plain);
        window->setGeometry(box.ToQRect());
        window->setWindowState(plain | Qt::WindowMaximized);
        return true;
    }
    // The size is read before the minimised flag is cleared below; for a minimised window it comes
    // from the normal geometry.
    const QRect normal = window->isMinimized() ? window->normalGeometry() : window->geometry();
    const TPlaceRect box = AroundPointer(normal.width(), normal.height(), *pointer, work);
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->setGeometry(box.ToQRect());
    return true;
}

void SnapWindow(QWidget* window, TSnapSpot spot)
{
    if (!Placeable(window) || spot == snNone)
        return;
    // snMax is a switch: a second click un-maximises. It needs no monitor list, as the system does
    // the sizing.
    if (spot == snMax) {
        if (window->isMaximized())
            window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        else
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    }
    RestoreIfMaximizedOrMinimized(window);
    const TMonitorList monitors = WindowSystem().Monitors();
    // The visible frame picks the monitor, so a window across two monitors snaps on the one that
    // shows more of it.
    const int index = NearestMonitor(VisibleFrame(window), monitors);
    if (index < 0)
        return;
    PlaceFrameOn(window, SnapRect(spot, monitors[index].Work));
}

bool MoveWindowToScreen(QWidget* window, TScreenDir dir)
{
    if (!Placeable(window))
        return false;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    const TMonitorList monitors = WindowSystem().Monitors();
    const int from = NearestMonitor(VisibleFrame(window), monitors);
    if (from < 0)
        return false;
    const int to = NeighbourMonitor(from, dir, monitors);
    if (to < 0)
        return false;
    const TPlaceRect w = monitors[from].Work;
    const TPlaceRect t = monitors[to].Work;
    // Taken before the maximised flag is cleared, because that flag is what makes the answer
    // snMax.
    const TSnapSpot spot = SnapSpotOf(VisibleFrame(window), w, window->isMaximized());
    if (spot == snMax)
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    // A snapped window takes the same half or quarter of the new work area, whatever its size,
    // instead of being scaled by CarryToWorkArea.
    if (spot != snNone && spot != snMax) {
        // Twice: the frame margins may change once the window is on the other monitor.
        PlaceFrameOn(window, SnapRect(spot, t));
        PlaceFrameOn(window, SnapRect(spot, t));
        return true;
    }
    // The frame is read again here, since a maximised window has just been set back to normal. Its
    // normal place is carried over first and the maximised state follows, so that it fills the new
    // monitor.
    const TPlaceRect target = CarryToWorkArea(VisibleFrame(window), w, t);
    PlaceFrameOn(window, target);
    PlaceFrameOn(window, target);
    if (spot == snMax)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

}  // namespace pelidor
