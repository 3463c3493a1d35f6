/*
 * Gives frameless windows their own dragging, edge resizing and caption buttons, and lays out the
 * main window's top bar and zoom controls. A TFrameKeeper per window filters the application's
 * events and calls the handlers stored in it; for a main window these lead to IsCaptionPoint and
 * CaptionPressed. BuildTopBar makes the widgets, ApplyTopBar switches between the own bar and the
 * desktop's frame, and PlaceTopBar lays everything out again after a resize or zoom. Widgets and
 * labels live in a TTopBarState found as a child of the form, so BuildTopBar has to run before the
 * bar shows anything. Work that could close or change a window in the middle of an event is mostly
 * posted to the event loop.
 */
#include "app/shell/TopBar.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/update/Update.h"
#include "core/LookServices.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace pelidor {

namespace {

QString Bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// ---- the frameless window: caption points, edges, minimise, navigation ------------

// One per window that asked for any of the services; watches the window's own events
// and, for presses, those of its widgets.
class TFrameKeeper : public QObject {
public:
    // The window is the parent, so the keeper ends with it. The filter sits on the application
    // because presses go to the child widgets, and a filter on the window alone would miss them.
    explicit TFrameKeeper(QWidget* window) : QObject(window), FWindow(window)
    {
        setObjectName(QStringLiteral("FrameKeeper"));
        qApp->installEventFilter(this);
    }

    static TFrameKeeper& Of(QWidget* window)
    {
        // Only direct children are searched, so the keeper of a dialog parented to this window is
        // not mistaken for the window's own.
        if (auto* found = window->findChild<TFrameKeeper*>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly))
            return *found;
        return *new TFrameKeeper(window);
    }

    // Switches the edge and caption handling only; Minimize and Navigate work whether it is set or
    // not.
    bool On = false;
    // Takes a point in device pixels from the window's corner, not in Qt's logical ones.
    std::function<bool(int, int)> IsCaption;
    std::function<void()> Pressed;
    // A true result means the handler dealt with the request, and the window's minimized state is
    // then taken away again.
    std::function<bool()> Minimize;
    std::function<void(bool)> Navigate;
    // The smallest size before zoom and screen limits, kept so that ZoomChanged can work it out
    // afresh at another zoom.
    QSize MinUnits;
    // The size the window had before the zoom's smallest size grew it, and the size it was
    // grown to (both empty when it was not grown, or was sized since).
    QSize OwnSize, GrownTo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == FWindow && type == QEvent::WindowStateChange) {
            if (Minimize && FWindow->isMinimized()) {
                QPointer<QWidget> window = FWindow;
                // Posted because the state change is still being delivered here. Both the state
                // and the handler are tested again, since either can change before the timer runs.
                QTimer::singleShot(0, this, [this, window] {
                    if (window && window->isMinimized() && Minimize && Minimize())
                        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                });
            }
            return false;
        }
        // This filter sees the events of the whole application, so the types that don't matter
        // leave before any cast or mapping.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseMove && type != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (type == QEvent::KeyPress)
            return Key(widget, static_cast<QKeyEvent*>(event));
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (Navigate && (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton) && Owns(widget)) {
            // The press is swallowed and the release acts, so one click navigates once. Moves
            // carry no button of their own and pass by this branch.
            if (type == QEvent::MouseButtonRelease) {
                const bool back = mouse->button() == Qt::BackButton;
                // The timer gets its own copy of the handler, so replacing Navigate in the
                // meantime does not disturb it; the keeper as context cancels the call when the
                // window goes.
                auto action = Navigate;
                QTimer::singleShot(0, this, [action, back] { action(back); });
            }
            return true;  // no control sees the button
        }
        // Releases pass through untouched, so a control that saw the press also sees its end.
        if (widget->window() != FWindow || !On || type == QEvent::MouseButtonRelease)
            return false;
        const QPoint at = widget->mapTo(FWindow, mouse->position().toPoint());
        const Qt::Edges edges = FrameEdgeAt(FWindow->size(), at, IsFormMaximized(FWindow));
        if (type == QEvent::MouseMove) {
            // With a button held the cursor is left alone, so it does not flicker between shapes
            // during a drag inside a control.
            if (mouse->buttons() == Qt::NoButton)
                ShowEdgeCursor(edges);
            return false;
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Edges are tested before the caption, so the topmost strip resizes instead of moving. A
        // double-click there is no resize and goes on to the caption test.
        if (edges && type == QEvent::MouseButtonPress) {
            if (QWindow* handle = FWindow->windowHandle())
                handle->startSystemResize(edges);
            return true;
        }
        // The point is turned into device pixels for IsCaption: at a ratio of 1.5, x = 100 is
        // passed as 150, and IsCaptionPoint divides it back to 100.
        const double scale = WindowScale(FWindow);
        if (!IsCaption || !IsCaption(int(at.x() * scale), int(at.y() * scale)))
            return false;
        if (type == QEvent::MouseButtonDblClick) {
            PostCaptionCommand(FWindow, 1);
            return true;
        }
        // Posted so that the handler, which may close menus, runs outside this event filter.
        if (Pressed)
            QTimer::singleShot(0, this, Pressed);
        if (QWindow* handle = FWindow->windowHandle())
            handle->startSystemMove();
        // The press ends here, so the widget under the caption point never gets it.
        return true;
    }

private:
    bool Owns(QWidget* widget) const
    {
        // Climbs from window to parent window, so a dialog opened over FWindow counts as its own
        // too. A top-level window without a parent ends the walk.
        for (QWidget* w = widget->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            if (w == FWindow)
                return true;
        return false;
    }

    bool Key(QWidget* widget, QKeyEvent* key)
    {
        if (!Navigate || (key->key() != Qt::Key_Back && key->key() != Qt::Key_Forward) || !Owns(widget))
            return false;
        const bool back = key->key() == Qt::Key_Back;
        // The Back and Forward keys act on the press, unlike the mouse buttons; the handler is
        // copied and posted in the same way.
        auto action = Navigate;
        QTimer::singleShot(0, this, [action, back] { action(back); });
        return true;
    }

    void ShowEdgeCursor(Qt::Edges edges)
    {
        Qt::CursorShape shape = Qt::ArrowCursor;
        // Corners are compared as exact pairs first, since the single-edge tests further down
        // would match them too.
        if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        if (edges) {
            FWindow->setCursor(shape);
            FEdgeCursor = true;
        } else if (FEdgeCursor) {
            // Only a cursor set here is taken away, so one that the window set for itself before
            // any edge was touched is not cleared on each move.
            FWindow->unsetCursor();
            FEdgeCursor = false;
        }
    }

    QWidget* FWindow;
    bool FEdgeCursor = false;
};

}  // namespace

void SetOwnTopBar(QWidget* window, bool on, std::function<bool(int x, int y)> isCaption, std::function<void()> pressed)
{
    if (!window)
        return;
    TFrameKeeper& keeper = TFrameKeeper::Of(window);
    // A second call replaces both handlers, even where the frame itself stays as it is.
    keeper.IsCaption = std::move(isCaption);
    keeper.Pressed = std::move(pressed);
    keeper.On = on;
    if (bool(window->windowFlags() & Qt::FramelessWindowHint) != on) {
        // Changing the flag hides a visible window, so the state is read first and the window
        // shown again afterwards.
        const bool shown = window->isVisible();
        window->setWindowFlag(Qt::FramelessWindowHint, on);
        window->setMouseTracking(on);
        if (shown)
            window->show();
    }
    AppendMainLog(QStringLiteral("Top bar on=") + Bool(on) + QStringLiteral(": ") + TopBarReport(window));
}

bool OwnTopBarOn(const QWidget* window)
{
    auto* keeper = window ? window->findChild<TFrameKeeper*>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly)
                          : nullptr;
    return keeper && keeper->On;
}

QString TopBarReport(const QWidget* window)
{
    // internalWinId() only looks for a native handle, whereas winId() would create one as a side
    // effect of a report.
    if (!window || !window->internalWinId())
        return QStringLiteral("no window handle");
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    const bool frameless = window->windowFlags() & Qt::FramelessWindowHint;
    auto* keeper = window->findChild<TFrameKeeper*>(QStringLiteral("FrameKeeper"), Qt::FindDirectChildrenOnly);
    return QStringLiteral("window %1 at %2,%3 size %4x%5; inside %6x%7 starting %8,%9 from the window corner; "
                          "caption style %10, sizing frame %11; hook %12, on %13")
        .arg(quint64(window->internalWinId()), 0, 16)
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.width())
        .arg(frame.height())
        .arg(inside.width())
        .arg(inside.height())
        .arg(inside.left() - frame.left())
        .arg(inside.top() - frame.top())
        .arg(Bool(!frameless), Bool(!frameless), Bool(keeper != nullptr), Bool(keeper && keeper->On));
}

bool CanDrawOwnTopBar()
{
    return true;
}

bool IsFormMaximized(const QWidget* window)
{
    return window && (window->windowState() & Qt::WindowMaximized);
}

// Button 0 minimizes, 1 toggles between maximized and normal, and any other number closes. It runs
// from the event loop, so a caption button is not torn down by a close while its own mouse handler
// is still on the stack.
void PostCaptionCommand(QWidget* window, int button)
{
    if (!window)
        return;
    QPointer<QWidget> target = window;
    QTimer::singleShot(0, window, [target, button] {
        if (!target)
            return;
        if (button == 0)
            target->showMinimized();
        else if (button == 1)
            IsFormMaximized(target) ? target->showNormal() : target->showMaximized();
        else
            target->close();
    });
}

double WindowScale(const QWidget* window)
{
    const double ratio = window ? window->devicePixelRatioF() : 1.0;
    // Callers divide by this, so a null window or a ratio that is not positive gives 1.
    return ratio > 0 ? ratio : 1.0;
}

// Says which edges a press at p would drag, in logical pixels of the window; none for a maximized
// window or a point outside it. The top strip is settled first, then the sides and bottom, whose
// ends widen into corners so that they are easier to hit.
Qt::Edges FrameEdgeAt(const QSize& window, const QPoint& p, bool maximized)
{
    const int w = window.width(), h = window.height();
    if (maximized || p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
        return {};
    // The top band: 6 with corners of twice that.
    const int top = 6;
    // In a window 800 wide, x from 0 to 11 is the top left corner, 12 to 787 the top edge and 788
    // to 799 the top right corner.
    if (p.y() < top) {
        if (p.x() < 2 * top)
            return Qt::TopEdge | Qt::LeftEdge;
        if (p.x() < w - 2 * top)
            return Qt::TopEdge;
        return Qt::TopEdge | Qt::RightEdge;
    }
    const int band = 5, corner = 16;
    Qt::Edges edges;
    if (p.x() < band)
        edges |= Qt::LeftEdge;
    else if (p.x() >= w - band)
        edges |= Qt::RightEdge;
    if (p.y() >= h - band)
        edges |= Qt::BottomEdge;
    // Leaving here keeps the 16-pixel corner reach from applying inside the window; it only counts
    // along a border.
    if (!edges)
        return {};
    // A point at x = 2, y = 10 lies on the left edge and within 16 of the top, so it becomes the
    // top left corner although it is below the top band.
    if (edges == Qt::LeftEdge || edges == Qt::RightEdge) {
        if (p.y() < corner)
            edges |= Qt::TopEdge;
        else if (p.y() >= h - corner)
            edges |= Qt::BottomEdge;
    } else if (edges == Qt::BottomEdge) {
        if (p.x() < corner)
            edges |= Qt::LeftEdge;
        else if (p.x() >= w - corner)
            edges |= Qt::RightEdge;
    }
    return edges;
}

QSize MinWindowPixels(int width, int height)
{
    // Zooming out never lowers the minimum: 800 x 600 becomes 1000 x 750 at a scale of 1.25 but
    // stays 800 x 600 at 0.8.
    const double scale = std::max(1.0, ContentZoomScale());
    return QSize(RoundHalfEven(width * scale), RoundHalfEven(height * scale));
}

// Sets the zoomed minimum and, for a visible normal window, grows it or lets it shrink back. With
// units of 800 x 600 and a window of 900 x 700, zoom 150% asks for 1200 x 900, so OwnSize becomes
// 900 x 700 and GrownTo 1200 x 900. Back at 100% the size is 900 x 700 again and both are cleared.
void SetMinWindowSize(QWidget* window, int width, int height)
{
    if (!window)
        return;
    TFrameKeeper& keeper = TFrameKeeper::Of(window);
    // Kept as given, before zoom and screen limits, or each later zoom change would start from an
    // already changed figure.
    keeper.MinUnits = QSize(width, height);
    QSize min = MinWindowPixels(width, height);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect();
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    // The minimum covers the inside only, so the frame's share is taken off the screen's work
    // area. A negative difference counts as no frame.
    if (work.isValid())
        min = min.boundedTo(work.size() - frameExtra.expandedTo(QSize(0, 0)));
    // Read before setMinimumSize, which may already grow the window; afterwards the size it had
    // would be lost.
    const QSize old = window->size();
    const QPoint corner = window->frameGeometry().topLeft();
    const bool normal = !window->isMaximized() && !window->isMinimized() && window->isVisible();
    // A window sized since the smallest size grew it keeps that size as its own.
    if (normal && keeper.GrownTo.isValid() && old != keeper.GrownTo)
        keeper.OwnSize = keeper.GrownTo = QSize();
    window->setMinimumSize(min);  // Qt grows a smaller window at once
    // A maximized, minimized or hidden window gets the new minimum but no move, and its size is
    // not recorded as its own.
    if (!normal)
        return;
    // Grown by the smallest size before: back towards its own size as far as the new one allows.
    const QSize size = (keeper.GrownTo.isValid() ? keeper.OwnSize : old).expandedTo(min);
    if (size == old)
        return;
    // Back at its own size the window counts as never grown, so the next growth records a fresh
    // size.
    if (keeper.GrownTo.isValid() && size == keeper.OwnSize) {
        keeper.OwnSize = keeper.GrownTo = QSize();
    } else {
        // OwnSize is recorded at the first growth only; going from 150% to 200% changes GrownTo
        // and still remembers the size before 150%.
        if (!keeper.GrownTo.isValid())
            keeper.OwnSize = old;
        keeper.GrownTo = size;
    }
    // The box includes the frame, since move() places the frame's corner while resize() sets the
    // inside.
    QRect box(corner, size + frameExtra);
    if (work.isValid()) {
        if (box.right() > work.right())
            box.moveRight(work.right());
        if (box.bottom() > work.bottom())
            box.moveBottom(work.bottom());
        // Left and top are corrected last and so win: a window larger than the work area keeps its
        // top left corner on the screen.
        if (box.left() < work.left())
            box.moveLeft(work.left());
        if (box.top() < work.top())
            box.moveTop(work.top());
    }
    window->move(box.topLeft());
    window->resize(size);
    AppendMainLog(QStringLiteral("Window %1 was %2x%3, made %4x%5 (the smallest size).")
                      .arg(quint64(window->internalWinId()), 0, 16)
                      .arg(old.width())
                      .arg(old.height())
                      .arg(window->width())
                      .arg(window->height()));
}

void SetMinWindowSizeLater(QWidget* window, int width, int height)
{
    if (!window)
        return;
    QPointer<QWidget> target = window;
    // The window is the timer's context, so nothing runs once it is gone.
    QTimer::singleShot(0, window, [target, width, height] {
        if (!target)
            return;
        // Caught here because an exception must not travel through Qt's event loop.
        try {
            SetMinWindowSize(target, width, height);
        } catch (const std::exception& e) {
            AppendMainLog(QStringLiteral("Setting the smallest window size: ") + QString::fromUtf8(e.what()));
        }
    });
}

void SetMinimizeHandler(QWidget* window, std::function<bool()> handler)
{
    if (window)
        TFrameKeeper::Of(window).Minimize = std::move(handler);
}

// Keeps one handler for the whole process. The signals are connected on the first call only, and
// later calls just swap the stored action; an empty one silences it.
void SetDisplayChangeHandler(std::function<void()> action)
{
    static QObject* watcher = nullptr;
    static std::function<void()> current;
    current = std::move(action);
    if (watcher)
        return;
    watcher = new QObject(qApp);
    auto queue = [] {
        if (current)
            QTimer::singleShot(0, qApp, [] {
                // Tested again, because the action may have been cleared between the signal and
                // this run.
                if (current)
                    current();
            });
    };
    auto watchScreen = [queue](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, watcher, queue);
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, watcher, queue);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    // A screen plugged in later needs its own connections, or changes of its geometry and scale
    // would go unnoticed.
    QObject::connect(qApp, &QGuiApplication::screenAdded, watcher, [queue, watchScreen](QScreen* screen) {
        watchScreen(screen);
        queue();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, watcher, queue);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, watcher, queue);
}

void SetNavHandler(QWidget* window, std::function<void(bool back)> action)
{
    if (window)
        TFrameKeeper::Of(window).Navigate = std::move(action);
}

// ---- the main window's top bar -----------------------------------------------------------

TTopBarEvents* TopBarEvents()
{
    // One object serves all windows, which is why its signals carry the form they are about.
    static TTopBarEvents events;
    return &events;
}

void SetTopBarExtra(TMainForm& form, int extra)
{
    // Counts only when called from a handler of Placed: PlaceTopBar sets the value to 0 just
    // before that signal and reads it right after.
    TopBarOf(form).Extra = extra;
}

TTopBarSeams& TopBarSeams()
{
    static TTopBarSeams seams;
    return seams;
}

namespace {

// Marks a widget as a place to drag the window by; IsCaptionPoint compares the TagText property
// with it.
const QString DragTag = QStringLiteral("drag");

// The top bar's widgets and the zoom labels of one window.
class TTopBarState : public QObject {
public:
    explicit TTopBarState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("TopBarState")); }
    TTopBarWidgets Bar;
    // Guarded pointers, because a label can be deleted with its control while this list stays;
    // ZoomLabels skips the empty ones.
    QList<QPointer<QLabel>> ContentLabels, StatusLabels;
    QMetaObject::Connection ZoomLink;
};

TTopBarState& StateOf(TMainForm& form)
{
    // Found by name among the direct children and made on first use, with the form as owner, so
    // callers need no set-up step and no clean-up.
    if (auto* found = form.findChild<TTopBarState*>(QStringLiteral("TopBarState"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TTopBarState(&form);
}

bool IconFontUsable()
{
    // The name alone is not enough: the family must also be installed, or the buttons would show
    // empty boxes, so they fall back to plain text.
    const QString family = IconFontName();
    return !family.isEmpty() && QFontDatabase::families().contains(family);
}

// A caption button: a rectangle without border whose fill lights under the pointer and
// shows pressed while the left button is down, with a centred glyph.
class TCaptionButton : public QWidget {
public:
    TCaptionButton(QWidget* parent, QChar glyph, const QString& fallback, bool isClose, std::function<void()> click)
        : QWidget(parent), FClose(isClose), FClick(std::move(click))
    {
        // Three of these fill the 138 x 32 caption box, and PlaceTopBar counts on 46 for the
        // pop-out button as well.
        setFixedSize(46, 32);
        setAttribute(Qt::WA_Hover, true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Glyph = new QLabel(this);
        Glyph->setTextFormat(Qt::PlainText);
        Glyph->setAlignment(Qt::AlignCenter);
        // Without this the label that covers the button would take the presses itself.
        Glyph->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QFont font = Glyph->font();
        if (IconFontUsable()) {
            font.setFamily(IconFontName());
            font.setPixelSize(12);
            Glyph->setText(IconFontText(glyph.unicode()));
        } else {
            font.setPixelSize(13);
            font.setBold(true);
            Glyph->setText(fallback);
        }
        Glyph->setFont(font);
        layout->addWidget(Glyph);
        Paint();
    }

    QLabel* Glyph = nullptr;
    bool PressedLook = true;  // the pop-out button lights but shows no pressed look

protected:
    void enterEvent(QEnterEvent*) override { SetLook(true, false); }
    void leaveEvent(QEvent*) override { SetLook(false, false); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            SetLook(true, PressedLook);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The button clicks only when the release is still over it, so dragging off before letting
        // go cancels.
        const bool inside = rect().contains(event->position().toPoint());
        // The look is reset before the click and no member is used after it, so the action may
        // change or hide the window freely.
        SetLook(false, false);
        if (inside && FClick)
            FClick();
        else
            SetLook(inside, false);
    }
    void paintEvent(QPaintEvent*) override
    {
        // At rest nothing is painted, and whatever lies behind the button shows through.
        if (!FHot && !FDown)
            return;
        QPainter painter(this);
        TAlphaColor fill = FClose ? (FDown ? ThemeClosePressColor() : ThemeCloseHoverColor())
                                  : (FDown ? ThemeCaptionPressColor() : ThemeCaptionHoverColor());
        painter.fillRect(rect(), ToQColor(fill));
    }

private:
    void SetLook(bool hot, bool down)
    {
        FHot = hot;
        FDown = down;
        Paint();
        update();
    }
    void Paint()
    {
        // The close button's own glyph colour goes with its lit fill only; at rest it has the
        // accent colour of the others.
        SetLabelColor(Glyph, FClose && (FHot || FDown) ? ThemeCloseGlyphColor() : ThemeAccentColor());
    }

    bool FClose;
    bool FHot = false, FDown = false;
    std::function<void()> FClick;
};

// The move handle: 12 dots in two rows of six, lit under the pointer.
class TMoveHandle : public QWidget {
public:
    explicit TMoveHandle(QWidget* parent) : QWidget(parent) {}
    bool Hot = false;

    // Where the dots lie, in pixels of the handle.
    QRect DotsRect() const
    {
        const double s = width() / 48.0;
        // Rounds outwards to whole pixels: a 48-wide handle gives 7,4 with 34 x 10, and a 72-wide
        // one (s = 1.5) gives 11,6 with 50 x 15. PlaceTopBar keeps page titles clear of this area
        // rather than of the whole handle.
        return QRectF(kDots.topLeft() * s, kDots.size() * s).toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const double s = width() / 48.0;  // units to pixels, as the keeper sized the handle
        painter.scale(s, s);
        // After this the dots are drawn from 0,0 in units; the last column starts at 30 and ends
        // at 33, the width of kDots.
        painter.translate(kDots.topLeft());
        QColor colour = ToQColor(Hot ? ThemeAccentColor() : ThemeMutedTextColor());
        if (!Hot)
            colour.setAlphaF(0.55f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 6; ++column)
                painter.drawEllipse(QRectF(column * 6, row * 6, 3, 3));
    }

private:
    // Two rows of six dots of 3 units, 6 apart, in the middle of the 48 x 18 handle.
    static constexpr QRectF kDots{(48 - 33) / 2.0, (18 - 9) / 2.0, 33, 9};
};

// Lights or dims the move handle and runs its timer only while it is lit. Calls that change
// nothing return early, so it may be called for each caption test.
void SetGripHot(TMainForm& form, bool hot)
{
    TTopBarWidgets& bar = TopBarOf(form);
    if (!bar.TopGrip || bar.TopGripHot == hot)
        return;
    bar.TopGripHot = hot;
    // The cast relies on BuildTopBar, which puts a TMoveHandle into TopGrip.
    static_cast<TMoveHandle*>(bar.TopGrip)->Hot = hot;
    bar.TopGrip->update();
    if (bar.TopGripTimer) {
        if (hot)
            bar.TopGripTimer->start();
        else
            bar.TopGripTimer->stop();
    }
}

// Runs every 200 ms while the handle is lit and dims it once the pointer has left, so the light
// does not depend on a leave event reaching the handle.
void GripTimer(TMainForm& form)
{
    TTopBarWidgets& bar = TopBarOf(form);
    try {
        if (!bar.TopGrip || !bar.TopGripHot) {
            bar.TopGripTimer->stop();
            return;
        }
        if (!bar.TopGrip->rect().contains(bar.TopGrip->mapFromGlobal(QCursor::pos())))
            SetGripHot(form, false);
    } catch (...) {
        // Dimming also stops the timer, so a failure does not repeat five times a second.
        SetGripHot(form, false);
    }
}

// Decides where a press belongs to a control instead of moving the window. A new kind of control
// in the top strip has to match here, by type, by the Clickable property or by a hand cursor, or
// pressing it drags the window.
bool IsClickable(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
        qobject_cast<const QSplitter*>(w) || qobject_cast<const QSplitterHandle*>(w) ||
        qobject_cast<const QSizeGrip*>(w))
        return true;
    // Controls with a click of their own: the caption buttons, and labels that show a hand.
    if (dynamic_cast<const TCaptionButton*>(w) || w->property("Clickable").toBool())
        return true;
    // The attribute shows that the widget set a cursor itself; one inherited from its parent does
    // not make it clickable.
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

}  // namespace

TTopBarWidgets& TopBarOf(TMainForm& form)
{
    return StateOf(form).Bar;
}

QList<QLabel*> ZoomLabels(TMainForm& form, bool statusZoom)
{
    QList<QLabel*> out;
    for (const QPointer<QLabel>& label : statusZoom ? StateOf(form).StatusLabels : StateOf(form).ContentLabels)
        if (label)
            out.append(label);
    return out;
}

// Makes the parts of the bar once per form; what shows and where is left to ApplyTopBar and
// PlaceTopBar at the end. The parts are children of the zoom root, and their sizes are given in
// unzoomed units.
void BuildTopBar(TMainForm& form)
{
    QWidget* root = form.ZoomRoot();
    TTopBarWidgets& bar = TopBarOf(form);
    // The button and timer lambdas hold this guarded pointer instead of the form, so a late click
    // on a form that is gone does nothing.
    QPointer<TMainForm> guard = &form;
    bar.CaptionBox = new QWidget(root);
    bar.CaptionBox->setObjectName(QStringLiteral("WindowButtons"));
    // Three buttons of 46 make the 138 that PlaceTopBar also uses.
    bar.CaptionBox->setFixedSize(138, 32);
    auto* row = new QHBoxLayout(bar.CaptionBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto caption = [&](QChar glyph, const QString& fallback, bool isClose, int command, const QString& hint) {
        auto* button = new TCaptionButton(bar.CaptionBox, glyph, fallback, isClose, [guard, command] {
            if (!guard)
                return;
            // The main window's commands are posted. A pop-out acts directly, and when it has a
            // chrome of its own its maximizing goes through ToggleSoloMaximized instead of the
            // window state.
            if (!guard->IsPopOut()) {
                PostCaptionCommand(guard, command);
            } else if (command == 0) {
                guard->showMinimized();
            } else if (command == 1) {
                if (PopOutChromeOf(*guard))
                    ToggleSoloMaximized(*guard);
                else
                    PostCaptionCommand(guard, 1);
            } else {
                guard->close();
            }
        });
        button->setToolTip(hint);
        return button;
    };
    auto* min = caption(QChar(0xE921), QStringLiteral("_"), false, 0, QStringLiteral("Minimize"));
    auto* max = caption(QChar(0xE922), QStringLiteral("[ ]"), false, 1,
                        QStringLiteral("Maximize (or double-click the top of the window)"));
    auto* close = caption(QChar(0xE8BB), QStringLiteral("X"), true, 2,
                          QStringLiteral("Close. Pelidorion keeps running in the tray (hold Shift to quit). Alt+F4 "
                                         "does the same."));
    close->setProperty("CloseButton", true);
    row->addWidget(min);
    row->addWidget(max);
    row->addWidget(close);
    bar.CapMin = min;
    bar.CapMax = max;
    // Kept apart from the button so that UpdateMaxGlyph can swap the picture between maximize and
    // restore.
    bar.CapMaxGlyph = max->Glyph;
    bar.CapClose = close;

    auto* grip = new TMoveHandle(root);
    grip->setObjectName(QStringLiteral("MoveHandle"));
    grip->setProperty("TagText", DragTag);
    // The same 48 x 18 units that TMoveHandle's dot layout is based on; DotsRect and the painting
    // derive their scale from the width.
    grip->setFixedSize(48, 18);
    grip->setToolTip(QStringLiteral("Drag here, or anywhere along the top of the window, to move it. Double-click "
                                    "to maximize or restore it."));
    bar.TopGrip = grip;
    bar.TopGripHot = false;
    // A child of the handle, so it cannot fire after the handle is deleted.
    bar.TopGripTimer = new QTimer(grip);
    bar.TopGripTimer->setInterval(200);
    QObject::connect(bar.TopGripTimer, &QTimer::timeout, grip, [guard] {
        if (guard)
            GripTimer(*guard);
    });

    // The favourite apps lie over the update bar's buttons: between its own pieces the box
    // lets the pointer through.
    bar.QuickBox = NewPassThroughBox(root);
    bar.QuickBox->setObjectName(QStringLiteral("FavoriteApps"));
    bar.QuickBox->setFixedHeight(32);
    bar.QuickBox->hide();

    auto* pop = new TCaptionButton(root, QChar(0xE8A7), QStringLiteral("+"), false, [guard] {
        if (guard)
            PopButtonClick(*guard);
    });
    pop->setObjectName(QStringLiteral("PopOutButton"));
    pop->PressedLook = false;
    // Only the icon font's glyph is enlarged; the fallback "+" keeps the size set by the button.
    if (IconFontUsable()) {
        QFont font = pop->Glyph->font();
        font.setPixelSize(18);
        pop->Glyph->setFont(font);
    }
    pop->setToolTip(QStringLiteral("Open this page in a new window of its own, with only this page in it. Open as "
                                   "many as you like."));
    pop->hide();
    bar.PopBtn = pop;

    // The window's resize re-places the bar.
    class TResizeWatch : public QObject {
    public:
        // The form owns the watcher, which is why a plain reference to it is enough.
        TResizeWatch(TMainForm& form) : QObject(&form), FForm(form) { form.installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            // A state change counts as well as a resize, because the maximize button's glyph and
            // hint depend on it.
            if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) {
                try {
                    PlaceTopBar(FForm);
                    UpdateMaxGlyph(FForm);
                } catch (const std::exception& e) {
                    FForm.ReportError(QStringLiteral("Placing the top bar"), e);
                }
            }
            // The event is only observed; the form still has to handle it.
            return false;
        }
        TMainForm& FForm;
    };
    new TResizeWatch(form);
    // The window starts frameless unless the desktop's frame is asked for, so that it
    // is not shown twice.
    if (!form.IsPopOut())
        form.setWindowFlag(Qt::FramelessWindowHint, CanDrawOwnTopBar() && !form.Settings().WindowsTitleBar);
    // Sent before the first placing, so parts that a listener adds to the bar are laid out with
    // the rest.
    Q_EMIT TopBarEvents()->Built(&form);
    PlaceTopBar(form);
    ApplyTopBar(form);
}

// Brings the bar in line with the title bar setting and can be called repeatedly. A pop-out skips
// the switch and only has its bar placed and its glyph updated.
void ApplyTopBar(TMainForm& form)
{
    TTopBarWidgets& bar = TopBarOf(form);
    if (!form.IsPopOut()) {
        const bool on = CanDrawOwnTopBar() && !form.Settings().WindowsTitleBar;
        // Only a change is applied: showing a part that shows already would lay it out at
        // once, ahead of the window while the window is being built.
        if (bar.CaptionBox && bar.CaptionBox->isHidden() == on)
            bar.CaptionBox->setVisible(on);
        bar.TopGripOn = on;  // PlaceTopBar shows or hides the handle
        // Before the native window exists the handlers are not installed; a call after its
        // creation does that.
        if (form.internalWinId()) {
            QPointer<TMainForm> guard = &form;
            SetOwnTopBar(
                &form, on, [guard](int x, int y) { return guard && IsCaptionPoint(*guard, x, y); },
                [guard] {
                    if (guard)
                        CaptionPressed(*guard);
                });
        }
    }
    PlaceTopBar(form);
    UpdateMaxGlyph(form);
}

// Lays the bar out from the right edge to the left, in unzoomed units. fx is the left end of what
// is placed so far and m the right end of the menu. With w = 1000, m = 200, the caption box and
// pop-out button shown and nothing else at the right, fx goes from 1000 to 862 to 816, and the
// handle sits centred at 476.
void PlaceTopBar(TMainForm& form)
{
    TTopBarWidgets& bar = TopBarOf(form);
    QWidget* root = form.ZoomRoot();
    if (!root)
        return;
    const double scale = ContentZoomScale();
    const double w = root->width() / scale;
    double m = 0;
    // The menu's right edge is measured in the root's pixels and divided by the zoom, to match the
    // other figures here.
    if (QWidget* menu = form.MenuPanel(); menu && menu->isVisible())
        m = menu->mapTo(root, QPoint(menu->width(), 0)).x() / scale;
    auto place = [&](QWidget* widget, double x, double y) {
        if (widget)
            widget->move(ToPixels(x), ToPixels(y));
    };
    // 1.
    double fx = w;
    // The room the update bar must leave free at the right: 8, plus 138 for the caption box and 46
    // for the pop-out button when shown, so 192 with both.
    double reserve = 8;
    if (bar.CaptionBox) {
        const double x = w - 138;
        place(bar.CaptionBox, x, 0);
        // Asks for the hidden flag instead of visibility, so the room is also counted before the
        // window is first shown.
        if (!bar.CaptionBox->isHidden()) {
            fx = x;
            reserve += 138;
        }
    }
    // 2.
    if (bar.PopBtn && !bar.PopBtn->isHidden()) {
        place(bar.PopBtn, fx - 46, 0);
        fx -= 46;
        reserve += 46;
    }
    // 3.
    if (bar.StayOnTop && !bar.StayOnTop->isHidden()) {
        const double width = bar.StayOnTop->width() / scale;
        place(bar.StayOnTop, fx - width - 8, 1);
        fx = fx - width - 8;
    }
    // 4.
    double gx = RoundHalfEven((w - 48) / 2);
    // The centred handle first moves left to keep 24 clear of the buttons, then right to keep 24
    // clear of the menu. The menu's limit comes last and wins.
    if (gx + 48 > fx - 24)
        gx = RoundHalfEven(fx - 24 - 48);
    if (gx < m + 24)
        gx = RoundHalfEven(m + 24);
    place(bar.TopGrip, gx, 1);
    // A window too narrow for the handle between the menu and the buttons at the right
    // hides it rather than lay it over them.
    if (bar.TopGrip) {
        // With w = 400, m = 200 and both button groups shown, fx is 216 and gx ends at 224; 224 +
        // 48 is past 216, so the handle is hidden.
        const bool show = bar.TopGripOn && gx + 48 <= fx;
        if (bar.TopGrip->isHidden() == show)
            bar.TopGrip->setVisible(show);
    }
    // 5.
    bar.Extra = 0;
    Q_EMIT TopBarEvents()->Placed(&form, int(m), int(fx));
    const int extra = bar.Extra;
    // 6.
    for (QWidget* widget : {bar.CaptionBox, bar.PopBtn, bar.StayOnTop, bar.QuickBox, bar.TopGrip})
        if (widget)
            widget->raise();
    // The page titles keep clear of what the bar shows: the buttons as a whole, the move
    // handle by its dots.
    QList<QRect> taken;
    const auto take = [&](QWidget* widget, const QRect& part) {
        if (widget && !widget->isHidden())
            taken << part.translated(widget->mapTo(root, QPoint(0, 0)));
    };
    for (QWidget* widget : {bar.CaptionBox, bar.PopBtn, bar.StayOnTop})
        take(widget, widget ? widget->rect() : QRect());
    if (auto* grip = static_cast<TMoveHandle*>(bar.TopGrip))
        take(grip, grip->DotsRect());
    // The box is wider than what it shows, so only its pieces are reported and the titles may use
    // the gaps between them.
    if (bar.QuickBox && !bar.QuickBox->isHidden())
        for (QWidget* piece : bar.QuickBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            take(piece, piece->rect());
    form.KeepPageTitlesClearOf(taken);
    // 7.
    SetUpdateBarPadding(form, int(reserve) + extra);
}

void UpdateMaxGlyph(TMainForm& form)
{
    TTopBarWidgets& bar = TopBarOf(form);
    if (!bar.CapMax)
        return;
    const TPopOutChrome* chrome = form.IsPopOut() ? PopOutChromeOf(form) : nullptr;
    // A pop-out with its own chrome keeps a Maxed flag of its own, so the window state is asked
    // only where there is no such chrome.
    const bool maximized = chrome ? chrome->Maxed : IsFormMaximized(&form);
    // Without the icon font the fallback text stays the same in both states, and only the hint
    // tells them apart.
    if (bar.CapMaxGlyph && IconFontUsable())
        bar.CapMaxGlyph->setText(IconFontText(maximized ? 0xE923 : 0xE922));
    bar.CapMax->setToolTip(maximized
                               ? QStringLiteral("Restore down to the size it had before (or double-click the top of the "
                                                "window)")
                               : QStringLiteral("Maximize (or double-click the top of the window)"));
}

// Says whether a press at this point, in device pixels from the window's corner, should move the
// window. It walks from the widget under the point up to the form; a drag tag settles it as yes
// and a clickable control as no. Each call that gets past the height test also updates the light
// of the move handle.
bool IsCaptionPoint(TMainForm& form, int x, int y)
{
    if (!form.internalWinId() || (!form.IsPopOut() && form.Settings().WindowsTitleBar))
        return false;
    double scale = WindowScale(&form);
    if (!(scale > 0))
        scale = 1;
    const QPoint at(int(x / scale), int(y / scale));
    // The strip is 64 units high and grows with the zoom: 96 logical pixels at 150%.
    if (at.y() < 0 || at.y() >= 64 * ContentZoomScale())
        return false;
    TTopBarWidgets& bar = TopBarOf(form);
    // Bare form area gives null here, the walk is skipped and the point counts as caption.
    QWidget* hit = form.childAt(at);
    bool caption = true;
    // The widget that stopped the walk; it is reset on each step, so it stays null when the walk
    // reaches the form.
    QWidget* ended = nullptr;
    for (QWidget* w = hit; w && w != &form; w = w->parentWidget()) {
        ended = w;
        // Tested before IsClickable, so a tagged widget drags the window even inside a clickable
        // parent.
        if (w->property("TagText").toString() == DragTag)
            break;
        if (IsClickable(w)) {
            caption = false;
            break;
        }
        ended = nullptr;
    }
    SetGripHot(form, ended && ended == bar.TopGrip);
    return caption;
}

// The frame keeper swallows a caption press, so no other widget learns of it; open menus and the
// pick panel are closed from here instead.
void CaptionPressed(TMainForm& form)
{
    try {
        CloseMenu(form);
        if (TopBarSeams().HidePickPanel)
            TopBarSeams().HidePickPanel(form);
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Closing lists after a press on the top bar"), e);
    }
}

// Builds minus button, percentage and plus button for either the content zoom or the bottom line's
// own zoom, chosen by statusZoom. The label is registered with the form's state, through which
// RefreshZoomLabels reaches it later.
QWidget* BuildZoomControl(TMainForm& form, QWidget* parent, bool large, bool statusZoom)
{
    auto* box = new QWidget(parent);
    box->setObjectName(statusZoom ? QStringLiteral("StatusZoomControl") : QStringLiteral("ZoomControl"));
    if (large)
        box->setFixedSize(124, 30);
    else
        box->setFixedWidth(92);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, large ? 0 : 2, 0, large ? 0 : 2);
    row->setSpacing(0);
    auto button = [&](const QString& text, const QString& hint, int direction) {
        auto* b = new QPushButton(text, box);
        b->setFlat(true);
        // Without focus on click, the caret stays in the box the user was typing in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(large ? 30 : 22);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; border: none; background: transparent; }"));
        b->setProperty("tagText", QStringLiteral("no-icon"));  // "+" is the caption, not a keyword
        QFont font = b->font();
        font.setPixelSize(large ? 16 : 14);
        b->setFont(font);
        QPalette palette = b->palette();
        palette.setColor(QPalette::ButtonText, ToQColor(ThemeTextColor()));
        b->setPalette(palette);
        b->setToolTip(hint);
        QObject::connect(b, &QPushButton::clicked, b, [statusZoom, direction] {
            statusZoom ? StepStatusZoom(direction) : StepContentZoom(direction);
        });
        return b;
    };
    const bool bold = large || statusZoom;
    QLabel* label = NewLabel(box, QString(), large || statusZoom ? 14 : 12,
                             bold ? ThemeTextColor() : ThemeMutedTextColor(), bold);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    // The label must take the mouse itself, since a click on it resets the zoom.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    label->setCursor(Qt::PointingHandCursor);
    // Lets IsClickable recognise the label, so that pressing it in the top strip does not start a
    // window move.
    label->setProperty("Clickable", true);
    label->setToolTip(statusZoom ? QStringLiteral("Size of the bottom line. It stays this size when you zoom. Click "
                                                  "to go back to 100%.")
                                 : QStringLiteral("Zoom: the size of everything in Pelidorion. Click to go back to "
                                                  "100% (Ctrl + 0). The bottom line keeps its own size (Ctrl + Shift "
                                                  "+ mouse wheel)."));
    // QLabel has no click signal, so a filter owned by the label catches the release of the left
    // button and glides the zoom back to 100.
    class TLabelClick : public QObject {
    public:
        TLabelClick(QLabel* label, bool status) : QObject(label), FStatus(status) { label->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                FStatus ? GlideStatusZoom(100) : GlideContentZoom(100);
                return true;
            }
            return false;
        }
        bool FStatus;
    };
    new TLabelClick(label, statusZoom);
    row->addWidget(button(QStringLiteral("\u2212"),
                          statusZoom ? QStringLiteral("Bottom line smaller (or Ctrl + Shift + mouse wheel down)")
                                     : QStringLiteral("Zoom out: everything smaller (Ctrl + Minus, or Ctrl + mouse "
                                                      "wheel down)"),
                          -1));
    row->addWidget(label, 1);
    row->addWidget(button(QStringLiteral("+"),
                          statusZoom ? QStringLiteral("Bottom line bigger (or Ctrl + Shift + mouse wheel up)")
                                     : QStringLiteral("Zoom in: everything bigger (Ctrl + Plus, or Ctrl + mouse wheel "
                                                      "up)"),
                          1));
    (statusZoom ? StateOf(form).StatusLabels : StateOf(form).ContentLabels).append(label);
    label->setText(statusZoom ? StatusZoomText() : ContentZoomText());
    return box;
}

void RefreshZoomLabels(TMainForm& form)
{
    for (QLabel* label : ZoomLabels(form, false))
        label->setText(ContentZoomText());
    for (QLabel* label : ZoomLabels(form, true))
        label->setText(StatusZoomText());
}

// Runs for each zoom change. Labels and layout follow at once, while saving, the status message
// and the smallest window size wait until the zoom has settled, so a glide does not write the
// settings at each step.
void ZoomChanged(TMainForm& form, bool settled)
{
    try {
        RefreshZoomLabels(form);
        PlaceTopBar(form);
        CloseMenu(form);
        // Pop-outs stop here: the zoom is shared, and the main window alone stores it.
        if (!settled || form.IsPopOut())
            return;
        TAppSettings& settings = form.Settings();
        // The comparison keeps a settled zoom that ended where it began from saving and from
        // showing a message.
        if (settings.StatusZoom != StatusZoomPercent()) {
            settings.StatusZoom = StatusZoomPercent();
            form.SaveSettings(true);
            form.ShowStatus(QStringLiteral("Bottom line ") + StatusZoomText() +
                                QStringLiteral(". Ctrl + Shift + mouse wheel changes it."),
                            false);
        }
        if (settings.Zoom != ContentZoomPercent()) {
            settings.Zoom = ContentZoomPercent();
            form.SaveSettings(true);
            form.ShowStatus(QStringLiteral("Zoom ") + ContentZoomText() +
                                QStringLiteral(". Ctrl + 0 goes back to 100%. The bottom line keeps its size."),
                            false);
        }
        // Of() makes a keeper when the form has none; its MinUnits is then an invalid QSize, which
        // counts as empty, and no minimum is set.
        const QSize min = TFrameKeeper::Of(&form).MinUnits;
        if (!min.isEmpty())
            SetMinWindowSize(&form, min.width(), min.height());
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Zooming"), e);
    }
}

void SetUpWindowZoom(TMainForm& form)
{
    // The saved percentages are applied by the main window only, or opening a pop-out would reset
    // the zoom for the whole program. They go in before the connection below, so this form's
    // ZoomChanged does not run for them through it.
    if (!form.IsPopOut()) {
        SetContentZoom(form.Settings().Zoom);
        SetStatusZoom(form.Settings().StatusZoom);
    }
    QPointer<TMainForm> guard = &form;
    StateOf(form).ZoomLink = QObject::connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, &form,
                                              [guard](bool settled) {
                                                  if (guard)
                                                      ZoomChanged(*guard, settled);
                                              });
    WatchZoomInput([](QWidget* window) {
        auto* form = dynamic_cast<TMainForm*>(window);
        // False only for a main form that has a modal dialog; other kinds of window give true.
        return !form || !form->ModalDialog();
    });
}

}  // namespace pelidor
