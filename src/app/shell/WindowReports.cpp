/*
 * Turns window facts into report text and a few repairs, with every question to the window system
 * going through one shared IWindowView. The public functions take a copy of that view from View(),
 * ask it for TWinFacts by handle, and format most single windows through Line(). The view
 * installed here by default answers for Qt's top-level widgets first and falls back to X11
 * properties for other handles. The view is made on first use and can be swapped under a lock,
 * while a report already running keeps the one it started with. Handle 0 means no window
 * throughout.
 */
#include "app/shell/WindowReports.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <cxxabi.h>
#include <mutex>
#include <typeinfo>
#include <unistd.h>

#ifdef PELIDOR_HAVE_XCB
#include "app/shell/X11.h"
#endif

namespace pelidor {

namespace {

// Class names without namespace, as WidgetClassName gives them. StrayWindows passes over these
// through IsOwnWindowKind, so a new kind of own window has to be added here or it will be listed
// as a stray.
const char* const kKnownKinds[] = {"TComputerWindow", "TToolWindow", "TPopOutWindow", "TPreviewWindow",
                                   "TTextWindow", "TKeyHistoryWindow"};
// The shorter list CoverReport uses. The text and key history windows are in the list above but
// not here, so they do count as covers when they lie over the main window.
const char* const kNotCovering[] = {"TComputerWindow", "TToolWindow", "TPopOutWindow", "TPreviewWindow"};

// The array length is deduced from the argument, so a list can grow without a count to keep in
// step. Case is ignored in the comparison.
template <size_t N>
bool OneOf(const QString& name, const char* const (&list)[N])
{
    for (const char* kind : list)
        if (name.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// 96 dpi counts as 100 percent, so 144 gives 150. Halves show at 108, where 112.5 becomes 112, and
// at 132, where 137.5 becomes 138.
int Percent(int dpi)
{
    // Rounded to the nearest, halves to the even number.
    return int(std::nearbyint(dpi * 100.0 / 96.0));
}

#ifdef PELIDOR_HAVE_XCB
using x11::Atom;
using x11::Property;
using x11::RootOf;

// Reads a raw property value as 32-bit words in the machine's own byte order, the form in which
// xcb hands over 32-bit properties. Leftover bytes are dropped: 10 bytes give two words, and fewer
// than 4 give an empty list, which the callers read as "property not there".
QList<quint32> Words(const QByteArray& bytes)
{
    QList<quint32> list;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4)
        list << *reinterpret_cast<const quint32*>(bytes.constData() + i);
    return list;
}

// Other programs' windows, as the window manager lists them (EWMH), topmost first.
QList<quint64> ManagedWindows()
{
    QList<quint64> list;
    xcb_connection_t* c = x11::Connection();
    if (!c)
        return list;
    // EWMH keeps this list from the bottom window to the top one, hence the backward loop below:
    // ids A, B, C come out as C, B, A. An empty result tells TopLevels and WindowAt to rely on Qt
    // alone.
    const QList<quint32> ids =
        Words(Property(c, RootOf(c), Atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
    for (qsizetype i = ids.size() - 1; i >= 0; --i)
        list << ids.at(i);
    return list;
}

// Facts for a window that is not one of Qt's top-level widgets, pieced together from separate X
// requests. Only the geometry is required; a later request that fails leaves its field at a
// default. Enabled stays true, and Framework and Dialog stay false, so such a window is never
// taken for a stray or a switched-off one.
std::optional<TWinFacts> ManagedFacts(quint64 handle)
{
    xcb_connection_t* c = x11::Connection();
    if (!c || handle == 0)
        return std::nullopt;
    const xcb_window_t window = xcb_window_t(handle);
    // No geometry means the server does not know the window, for instance because it has closed
    // since its handle was read. xcb replies are allocated with malloc, so each one is released
    // with free.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return std::nullopt;
    TWinFacts f;
    f.Handle = handle;
    f.Root = handle;
    f.LastPopup = handle;
    f.OwnProcess = false;
    QPoint at(geometry->x, geometry->y);
    const QSize size(geometry->width, geometry->height);
    free(geometry);
    // Geometry is relative to the parent window, which is often a frame the window manager put
    // around it. Translating the window's own 0,0 to the root gives the true screen position; if
    // that fails, the relative one stands.
    if (xcb_translate_coordinates_reply_t* moved = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, RootOf(c), 0, 0), nullptr)) {
        at = QPoint(moved->dst_x, moved->dst_y);
        free(moved);
    }
    f.Rect = f.Client = QRect(at, size);
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        f.Visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
    }
    // WM_CLASS holds two strings, each ended by a zero byte: the instance name, then the class
    // name. "xterm", "XTerm" gives "XTerm"; the instance name is used only when the second part is
    // empty.
    const QList<QByteArray> wmClass = Property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    f.ClassName = QString::fromLocal8Bit(wmClass.value(1).isEmpty() ? wmClass.value(0) : wmClass.value(1));
    const QList<quint32> pid = Words(Property(c, window, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL));
    // A window without _NET_WM_PID gets process 0, which never equals getpid(), so the next line
    // counts it as another program's.
    f.Pid = pid.isEmpty() ? 0 : qint64(pid.first());
    f.OwnProcess = f.Pid == qint64(getpid());
    const QList<quint32> owner = Words(Property(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW));
    f.Owner = owner.isEmpty() ? 0 : owner.first();
    const QList<quint32> states = Words(Property(c, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM));
    f.Minimized = states.contains(Atom(c, "_NET_WM_STATE_HIDDEN"));
    f.Topmost = states.contains(Atom(c, "_NET_WM_STATE_ABOVE"));
    f.Maximized = states.contains(Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    return f;
}

quint64 ActiveManagedWindow()
{
    xcb_connection_t* c = x11::Connection();
    if (!c)
        return 0;
    const QList<quint32> active = Words(Property(c, RootOf(c), Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    return active.isEmpty() ? 0 : active.first();
}
#else
QList<quint64> ManagedWindows()
{
    return {};
}
std::optional<TWinFacts> ManagedFacts(quint64)
{
    return std::nullopt;
}
quint64 ActiveManagedWindow()
{
    return 0;
}
#endif

// The program's own windows as Qt knows them.
class QtWindowView final : public IWindowView {
public:
    // Own widgets are described from Qt's state, any other handle from ManagedFacts. OwnProcess is
    // not set below because its default of true already fits a widget found here.
    std::optional<TWinFacts> Facts(quint64 handle) const override
    {
        QWidget* w = WidgetOfHandle(handle);
        if (!w)
            return ManagedFacts(handle);
        TWinFacts f;
        f.Handle = handle;
        f.ClassName = WidgetClassName(w);
        f.Pid = qint64(getpid());
        // Rect includes the window manager's frame and Client does not. NudgeWindow relies on
        // that, since QWidget::move also places the frame's corner.
        f.Rect = w->frameGeometry();
        f.Client = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        f.Visible = w->isVisible();
        f.Enabled = w->isEnabled();
        f.Minimized = w->isMinimized();
        f.Maximized = w->isMaximized();
        f.Topmost = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        f.Layered = w->windowOpacity() < 1.0 || w->testAttribute(Qt::WA_TranslucentBackground);
        f.ClickThrough = w->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                         w->windowFlags().testFlag(Qt::WindowTransparentForInput);
        const Qt::WindowType type = w->windowType();
        f.ToolWindow = type == Qt::Tool;
        f.Dialog = qobject_cast<QDialog*>(w) || w->isModal();
        // Only plain windows and tool windows that are not dialogs are Framework, and StrayWindows
        // looks at nothing else. Popups, tooltips and modal windows drop out here.
        f.Framework = (type == Qt::Window || type == Qt::Tool) && !f.Dialog;
        if (QWidget* parent = w->parentWidget())
            f.Owner = WidgetHandle(parent->window());
        f.Root = handle;
        f.LastPopup = handle;
        // A popup counts only if its parent lies in this window. The modal widget is looked at
        // second, so it wins when both belong here. ReenableWindow uses the result to see whether
        // something is still open on top.
        for (QWidget* popup : {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
            if (popup && popup != w && popup->parentWidget() && popup->parentWidget()->window() == w)
                f.LastPopup = WidgetHandle(popup);
        // The screen's logical dpi times its pixel ratio: 96 at ratio 2 gives 192, which
        // MonitorsReport shows as 200%.
        if (QScreen* screen = w->screen())
            f.Dpi = qRound(screen->logicalDotsPerInchX() * screen->devicePixelRatio());
        NativeClient(w, f.Client);
        return f;
    }
    QList<quint64> TopLevels() const override
    {
        // Qt keeps no stacking order: popups and tooltips lie above topmost windows, those
        // above the active window, and that above the rest.
        QList<quint64> layers[4];
        const QWidget* active = QApplication::activeWindow();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // WidgetHandle gives 0 for a widget whose native window has not been made yet, and
            // such a widget cannot be named in a report, so it is left out.
            const quint64 handle = WidgetHandle(w);
            if (!handle)
                continue;
            const Qt::WindowType type = w->windowType();
            // The tests run from the top layer down and the first match decides, so a popup that
            // also has the stay-on-top hint is in layer 0. Within a layer the order is just the
            // one Qt lists them in.
            const int layer = type == Qt::Popup || type == Qt::ToolTip                ? 0
                              : w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 1
                              : w == active                                          ? 2
                                                                                     : 3;
            layers[layer] << handle;
        }
        QList<quint64> own = layers[0] + layers[1] + layers[2] + layers[3];
        // Where the window manager keeps a stacking list, it gives the order; the
        // program's unmanaged windows (popups, tooltips) lie above it.
        const QList<quint64> managed = ManagedWindows();
        if (managed.isEmpty())
            return own;
        QList<quint64> list;
        // Own windows missing from the managed list go in front, and hidden widgets can be among
        // them. Position alone therefore does not prove that a window is on screen; callers check
        // Visible as well.
        for (const quint64 handle : own)
            if (!managed.contains(handle))
                list << handle;
        return list + managed;
    }
    // With a stacking list, the first window from the top that is visible, takes the mouse and
    // contains the point is the answer, so another program's window can be returned. Without a
    // list, only Qt's own top-level windows can be found.
    quint64 WindowAt(const QPoint& screen) const override
    {
        QWidget* w = QApplication::topLevelAt(screen);
        const QList<quint64> managed = ManagedWindows();
        if (managed.isEmpty())
            return w ? WidgetHandle(w) : 0;
        for (const quint64 handle : TopLevels()) {
            const std::optional<TWinFacts> f = Facts(handle);
            if (f && f->Visible && !f->ClickThrough && f->Rect.contains(screen))
                return handle;
        }
        return 0;
    }
    quint64 Foreground() const override
    {
        // An active window of another program is the answer as it stands. When the active one is
        // the program's own, Qt is asked instead, so that an open popup is named before the window
        // beneath it.
        const quint64 active = ActiveManagedWindow();
        if (active != 0 && !WidgetOfHandle(active))
            return active;
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeWindow();
        return w ? WidgetHandle(w) : 0;
    }
    quint64 Capture() const override
    {
        // The grabber may be a child widget without a handle of its own, so its top-level window
        // is reported. KeyboardFocus does the same.
        QWidget* w = QWidget::mouseGrabber();
        return w ? WidgetHandle(w->window()) : 0;
    }
    quint64 KeyboardFocus() const override
    {
        QWidget* w = QApplication::focusWidget();
        return w ? WidgetHandle(w->window()) : 0;
    }
    std::optional<QPoint> Pointer() const override
    {
#ifdef PELIDOR_HAVE_XCB
        // With an X connection the position comes in root coordinates, the same ones NativeClient
        // uses for the inside of a window, so CursorInClient can subtract one from the other. A
        // failed query gives no position at all and does not fall through to QCursor.
        if (xcb_connection_t* c = x11::Connection()) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
            if (reply) {
                const QPoint p(reply->root_x, reply->root_y);
                free(reply);
                return p;
            }
            return std::nullopt;
        }
#endif
        return QCursor::pos();
    }
    QList<TMonitorFacts> Monitors() const override
    {
        QList<TMonitorFacts> list;
        QScreen* primary = QGuiApplication::primaryScreen();
        for (QScreen* screen : QGuiApplication::screens())
            list << TMonitorFacts{screen->geometry(), screen->availableGeometry(),
                                  qRound(screen->logicalDotsPerInchX() * screen->devicePixelRatio()), screen == primary};
        return list;
    }
    QString ExeName(qint64 pid) const override
    {
        // /proc/<pid>/exe is a link to the running program. The target is empty when the process
        // has gone or the link may not be read, and also for process 0.
        const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        return target.isEmpty() ? QStringLiteral("unknown program") : QFileInfo(target).fileName();
    }
    // The four repairs look the handle up with WidgetOfHandle, which searches only this program's
    // top-level widgets. A handle of another program, or of a window since destroyed, finds
    // nothing and the call has no effect.
    void SetVisible(quint64 handle, bool visible) override
    {
        if (QWidget* w = WidgetOfHandle(handle))
            w->setVisible(visible);
    }
    void SetEnabled(quint64 handle, bool enabled) override
    {
        if (QWidget* w = WidgetOfHandle(handle))
            w->setEnabled(enabled);
    }
    void Repaint(quint64 handle) override
    {
        // update() only schedules a paint; it happens once control is back in the event loop.
        if (QWidget* w = WidgetOfHandle(handle))
            w->update();
    }
    void MoveTo(quint64 handle, const QPoint& topLeft) override
    {
        if (QWidget* w = WidgetOfHandle(handle))
            w->move(topLeft);
    }

private:
    // The X server's own answer for where the inside starts, where there is one.
    static void NativeClient(QWidget* w, QRect& client)
    {
#ifdef PELIDOR_HAVE_XCB
        xcb_connection_t* c = x11::Connection();
        QWindow* window = w->windowHandle();
        // The platform window must exist before winId() is called below, because winId() would
        // otherwise create it, and reading facts must not change the window. Only the corner of
        // the client area is replaced; its size stays as Qt gave it.
        if (!c || !window || !window->handle())
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), root, 0, 0), nullptr);
        if (reply) {
            client.moveTopLeft(QPoint(reply->dst_x, reply->dst_y));
            free(reply);
        }
#else
        Q_UNUSED(w);
        Q_UNUSED(client);
#endif
    }
};

// Guards the pointer gView, not the view it points to. A null gView means that the real view is to
// be made on next use.
std::mutex gViewLock;
std::shared_ptr<IWindowView> gView;

// Returns a shared copy, so a report that holds it can finish on the same view even if
// SetWindowView installs another meanwhile. The lock is released before the view is used.
std::shared_ptr<IWindowView> View()
{
    std::lock_guard lock(gViewLock);
    if (!gView)
        gView = std::make_shared<QtWindowView>();
    return gView;
}

// The one-line form shared by the reports. It reads the facts afresh, so a window that closed
// after its handle was collected shows up as "no longer a window" rather than with old values.
QString Line(const IWindowView& view, quint64 handle)
{
    if (handle == 0)
        return QStringLiteral("none");
    const std::optional<TWinFacts> f = view.Facts(handle);
    if (!f)
        return QStringLiteral("%1 (no longer a window)").arg(handle, 0, 16);
    const QString owner = f->OwnProcess ? QStringLiteral("this app")
                                        : QStringLiteral("ANOTHER program %1 (process %2)")
                                              .arg(view.ExeName(f->Pid))
                                              .arg(f->Pid);
    // Each flag brings its own leading space, because the format below has none after the last
    // comma: "size 800x600, visible topmost". Enabled is mentioned only when it is off, the other
    // flags only when they are on.
    QString flags = f->Visible ? QStringLiteral(" visible") : QStringLiteral(" hidden");
    if (!f->Enabled)
        flags += QStringLiteral(" SWITCHED-OFF");
    if (f->Minimized)
        flags += QStringLiteral(" minimized");
    if (f->Topmost)
        flags += QStringLiteral(" topmost");
    if (f->Layered)
        flags += QStringLiteral(" layered");
    if (f->ClickThrough)
        flags += QStringLiteral(" click-through");
    if (f->ToolWindow)
        flags += QStringLiteral(" toolwindow");
    if (f->AppWindow)
        flags += QStringLiteral(" appwindow");
    if (f->Owner != 0)
        flags += QStringLiteral(" owned");
    return QStringLiteral("%1 class %2, %3, at %4,%5 size %6x%7,%8")
        .arg(handle, 0, 16)
        .arg(f->ClassName.left(255), owner)
        .arg(f->Rect.left())
        .arg(f->Rect.top())
        .arg(f->Rect.width())
        .arg(f->Rect.height())
        .arg(flags);
}

}  // namespace

// The reference does not keep the view alive. It is meant for use while that view stays installed;
// the functions below hold the shared pointer instead.
IWindowView& WindowView()
{
    return *View();
}

// Passing null clears the pointer, and the next View() call then builds a new real view.
void SetWindowView(std::shared_ptr<IWindowView> view)
{
    std::lock_guard lock(gViewLock);
    gView = std::move(view);
}

bool IsOwnWindowKind(const QString& className)
{
    return OneOf(className, kKnownKinds);
}

QString WidgetClassName(const QObject* object)
{
    if (!object)
        return QString();
    int status = 0;
    // typeid on the dereferenced object gives its real class, even when that class has no Q_OBJECT
    // macro. The name is then demangled and cut after the last "::", so "pelidor::TToolWindow"
    // becomes "TToolWindow", the form the lists at the top hold.
    const char* mangled = typeid(*object).name();
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    // __cxa_demangle allocates the text with malloc when it is given no buffer. On failure it
    // returns null, which free accepts, and the mangled name is used instead.
    free(plain);
    const qsizetype colon = name.lastIndexOf(QStringLiteral("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

// internalWinId() reads the handle without creating a native window, which winId() would do.
// Asking for a report therefore leaves an unshown form as it was.
quint64 WidgetHandle(const QWidget* window)
{
    return window ? quint64(window->internalWinId()) : 0;
}

QWidget* WidgetOfHandle(quint64 handle)
{
    // Zero has to be turned away first: a widget with no native window also has handle 0 and would
    // match. Without an application object there are no widgets to search.
    if (handle == 0 || !qApp)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (quint64(w->internalWinId()) == handle)
            return w;
    return nullptr;
}

QString JoinReportLines(const QStringList& lines)
{
    QString text = lines.join(QStringLiteral("\r\n"));
    qsizetype end = text.size();
    // Only the end is trimmed, so the indent of a first line stays, as in CoverReport. A list that
    // is empty or all blank gives an empty string.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString ProcessExeName(qint64 pid)
{
    return View()->ExeName(pid);
}

QString WindowReport(quint64 handle)
{
    return Line(*View(), handle);
}

QString FormWindowReport(const QWidget* form)
{
    const quint64 handle = WidgetHandle(form);
    const std::shared_ptr<IWindowView> view = View();
    const std::optional<TWinFacts> f = handle ? view->Facts(handle) : std::nullopt;
    if (!f)
        return QStringLiteral("no window handle");
    bool onMonitor = false;
    // Touching a monitor by a single pixel is enough to count as on it.
    for (const TMonitorFacts& m : view->Monitors())
        onMonitor = onMonitor || m.Bounds.intersects(f->Rect);
    return QStringLiteral("at %1,%2 size %3x%4, %5, %6, %7")
        .arg(f->Rect.left())
        .arg(f->Rect.top())
        .arg(f->Rect.width())
        .arg(f->Rect.height())
        .arg(f->Visible ? QStringLiteral("visible") : QStringLiteral("NOT visible"),
             f->Minimized ? QStringLiteral("minimized") : QStringLiteral("not minimized"),
             onMonitor ? QStringLiteral("on a monitor") : QStringLiteral("OFF every monitor"));
}

QString PointerWindowReport(const QWidget* mainForm)
{
    const std::shared_ptr<IWindowView> view = View();
    const QPoint pointer = view->Pointer().value_or(QPoint());
    const quint64 main = WidgetHandle(mainForm);
    const quint64 under = view->WindowAt(pointer);
    const std::optional<TWinFacts> underFacts = under ? view->Facts(under) : std::nullopt;
    // The report compares top windows, so the main window counts as under the pointer also when
    // the handle found there is a part of it. With nothing under the pointer root is 0 and can
    // never match.
    const quint64 root = underFacts ? underFacts->Root : 0;
    QStringList lines;
    lines << QStringLiteral("Mouse pointer at screen %1,%2").arg(pointer.x()).arg(pointer.y());
    lines << QStringLiteral("Window under it: ") + Line(*view, under);
    if (root != 0 && root != under)
        lines << QStringLiteral("Its top window: ") + Line(*view, root);
    lines << QStringLiteral("Main window: ") + Line(*view, main);
    lines << (main != 0 && root == main
                  ? QStringLiteral("The main window is the one under the pointer.")
                  : QStringLiteral("The main window is NOT the one under the pointer: something lies over it there."));
    const std::optional<TWinFacts> mainFacts = main ? view->Facts(main) : std::nullopt;
    const QList<quint64> tops = view->TopLevels();
    if (mainFacts) {
        lines << QStringLiteral("Visible windows above the main window that overlap it:");
        int listed = 0;
        const qsizetype at = tops.indexOf(main);
        // From the main window upwards: the list holds the topmost first.
        for (qsizetype i = (at < 0 ? tops.size() : at) - 1; i >= 0 && listed < 25; --i) {
            const std::optional<TWinFacts> f = view->Facts(tops.at(i));
            if (f && f->Visible && f->Rect.intersects(mainFacts->Rect)) {
                lines << QStringLiteral("   ") + Line(*view, tops.at(i));
                ++listed;
            }
        }
        if (listed == 0)
            lines << QStringLiteral("   none");
    }
    lines << QStringLiteral("Windows of this app:");
    for (const quint64 handle : tops) {
        // The limit counts the lines of the whole report, so a long list of covering windows above
        // leaves less room for this one.
        if (lines.size() >= 40)
            break;
        const std::optional<TWinFacts> f = view->Facts(handle);
        if (f && f->OwnProcess)
            lines << QStringLiteral("   ") + Line(*view, handle);
    }
    return JoinReportLines(lines);
}

// Samples the main window's inside at 80 points and counts, for each foreign top window found
// there, how many points it takes. The report is empty when nothing covers it, and also when the
// main window is hidden or minimized or when the foreground window is not the program's own.
QString CoverReport(quint64 mainWindow)
{
    const std::shared_ptr<IWindowView> view = View();
    const std::optional<TWinFacts> main = mainWindow ? view->Facts(mainWindow) : std::nullopt;
    if (!main || !main->Visible || main->Minimized)
        return QString();
    const std::optional<TWinFacts> front = view->Facts(view->Foreground());
    if (!front || !front->OwnProcess)
        return QString();
    const QRect client = main->Client;
    // From 20 pixels up, the division below still gives different positions for every column and
    // row; in a smaller area points would begin to fall together.
    if (client.width() < 20 || client.height() < 20)
        return QString();
    QList<quint64> order;
    QList<int> counts;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 8; ++j) {
            // The middle of each cell in a grid of 10 by 8. For an inside 200 wide and 160 high,
            // starting at 0,0, the columns are 10, 30 up to 190 and the rows 10, 30 up to 150, so
            // the edges themselves are not tested.
            const QPoint p(client.left() + (2 * i + 1) * client.width() / 20,
                           client.top() + (2 * j + 1) * client.height() / 16);
            const quint64 at = view->WindowAt(p);
            if (at == 0 || at == mainWindow)
                continue;
            const std::optional<TWinFacts> f = view->Facts(at);
            quint64 cover = f && f->Root != 0 && f->Root != mainWindow ? f->Root : at;
            if (cover == mainWindow)
                continue;
            const std::optional<TWinFacts> c = view->Facts(cover);
            // The program's own windows beside it and its own dialogs (open on purpose,
            // they take the clicks while they are up) are not covers.
            if (c && (OneOf(c->ClassName, kNotCovering) || (c->OwnProcess && c->Dialog)))
                continue;
            // order and counts run side by side: the count at index k belongs to the window at
            // index k. Windows are listed in the order the points first met them.
            const qsizetype k = order.indexOf(cover);
            if (k < 0) {
                order << cover;
                counts << 1;
            } else {
                ++counts[k];
            }
        }
    QStringList lines;
    for (qsizetype k = 0; k < order.size(); ++k)
        lines << QStringLiteral("   %1 of 80 test points covered by %2").arg(counts.at(k)).arg(Line(*view, order.at(k)));
    return JoinReportLines(lines);
}

QString FocusReport(quint64 mainWindow)
{
    const std::shared_ptr<IWindowView> view = View();
    QStringList lines;
    const std::optional<TWinFacts> main = mainWindow ? view->Facts(mainWindow) : std::nullopt;
    if (main) {
        lines << QStringLiteral("Main window: ") + Line(*view, mainWindow);
        lines << (main->Enabled ? QStringLiteral("   switched on (takes clicks)")
                                : QStringLiteral("   SWITCHED OFF by the window system (takes no clicks)"));
        lines << QStringLiteral("   inside area %1x%2").arg(main->Client.width()).arg(main->Client.height());
        if (main->LastPopup != 0 && main->LastPopup != mainWindow)
            lines << QStringLiteral("   last popup of it: ") + Line(*view, main->LastPopup);
        quint64 owner = main->Owner;
        // Follows the chain of owners upwards. The limit of 5 ends the loop even if two windows
        // name each other as owner.
        for (int k = 0; k < 5 && owner != 0; ++k) {
            lines << QStringLiteral("   owned by: ") + Line(*view, owner);
            const std::optional<TWinFacts> f = view->Facts(owner);
            owner = f ? f->Owner : 0;
        }
    } else {
        lines << QStringLiteral("Main window: not found");
    }
    // Any of these three may be 0, which Line writes as "none".
    lines << QStringLiteral("Window in use (foreground): ") + Line(*view, view->Foreground());
    lines << QStringLiteral("Window holding the mouse (capture): ") + Line(*view, view->Capture());
    lines << QStringLiteral("Window with the keyboard: ") + Line(*view, view->KeyboardFocus());
    return JoinReportLines(lines);
}

QString MonitorsReport(quint64 mainWindow)
{
    const std::shared_ptr<IWindowView> view = View();
    QStringList lines{QStringLiteral("Monitors as the window system sees them:")};
    for (const TMonitorFacts& m : view->Monitors())
        lines << QStringLiteral("   monitor at %1,%2 size %3x%4, work area at %5,%6 size %7x%8, scaling %9%10")
                     .arg(m.Bounds.left())
                     .arg(m.Bounds.top())
                     .arg(m.Bounds.width())
                     .arg(m.Bounds.height())
                     .arg(m.Work.left())
                     .arg(m.Work.top())
                     .arg(m.Work.width())
                     .arg(m.Work.height())
                     .arg(m.Dpi > 0 ? QString::number(Percent(m.Dpi)) + QLatin1Char('%') : QStringLiteral("unknown"),
                          m.Primary ? QStringLiteral(", main monitor") : QString());
    // Dpi is 0 when it is not known, as for facts read from X alone, and the line is then left
    // out.
    if (const std::optional<TWinFacts> main = mainWindow ? view->Facts(mainWindow) : std::nullopt; main && main->Dpi > 0)
        lines << QStringLiteral("Scaling of the main window: %1%").arg(Percent(main->Dpi));
    return JoinReportLines(lines);
}

QList<quint64> StrayWindows(quint64 mainWindow)
{
    const std::shared_ptr<IWindowView> view = View();
    // A handle that no longer names a window is treated like 0, which switches on the check by
    // class name below.
    if (mainWindow != 0 && !view->Facts(mainWindow))
        mainWindow = 0;
    QList<quint64> strays;
    for (const quint64 handle : view->TopLevels()) {
        const std::optional<TWinFacts> f = view->Facts(handle);
        if (!f || !f->OwnProcess || !f->Visible || !f->Framework || IsOwnWindowKind(f->ClassName) ||
            handle == mainWindow || f->Rect.width() <= 0 || f->Rect.height() <= 0)
            continue;
        // With no handle to compare against, the main window can be told only by its class, and
        // without this test it would be returned as a stray itself. When the handle is known, a
        // second TMainForm is not spared.
        if (mainWindow == 0 && f->ClassName.compare(QLatin1String("TMainForm"), Qt::CaseInsensitive) == 0)
            continue;
        strays << handle;
    }
    return strays;
}

// Hides the window it is given without checking that it is a stray; choosing the handle is up to
// the caller, normally from StrayWindows.
void HideStrayWindow(quint64 handle)
{
    const std::shared_ptr<IWindowView> view = View();
    if (view->Facts(handle))
        view->SetVisible(handle, false);
}

// False also for 0 and for a window that has gone, so false does not prove that the window is
// there.
bool IsWindowDisabled(quint64 handle)
{
    const std::optional<TWinFacts> f = handle ? View()->Facts(handle) : std::nullopt;
    return f && !f->Enabled;
}

bool ReenableWindow(quint64 handle)
{
    if (!IsWindowDisabled(handle))
        return false;
    const std::shared_ptr<IWindowView> view = View();
    const std::optional<TWinFacts> f = view->Facts(handle);
    // While a popup of this window is visible and takes input, the window stays switched off and
    // the answer is false. A popup that is hidden, gone or itself switched off does not hold the
    // repair back.
    if (f && f->LastPopup != 0 && f->LastPopup != handle) {
        const std::optional<TWinFacts> popup = view->Facts(f->LastPopup);
        if (popup && popup->Visible && popup->Enabled)
            return false;
    }
    // True means the window was found switched off and the request was passed on; the state is not
    // read again afterwards.
    view->SetEnabled(handle, true);
    return true;
}

void RepaintWindow(quint64 handle)
{
    const std::shared_ptr<IWindowView> view = View();
    if (handle && view->Facts(handle))
        view->Repaint(handle);
}

void NudgeWindow(quint64 handle)
{
    const std::shared_ptr<IWindowView> view = View();
    const std::optional<TWinFacts> f = handle ? view->Facts(handle) : std::nullopt;
    if (!f || f->Minimized || f->Maximized)
        return;
    // One pixel right and straight back, so a window at 100,50 goes to 101,50 and ends at 100,50.
    // Both moves use the position read before the first one, so no drift builds up.
    view->MoveTo(handle, f->Rect.topLeft() + QPoint(1, 0));
    view->MoveTo(handle, f->Rect.topLeft());
}

bool CursorInClient(quint64 handle, QPoint& point)
{
    // Cleared first, so a failure leaves 0,0. When the pointer is known but outside, the point is
    // still filled in and may be negative: inside corner 100,50 and pointer 130,45 give 30,-5 and
    // false.
    point = QPoint();
    const std::shared_ptr<IWindowView> view = View();
    const std::optional<TWinFacts> f = handle ? view->Facts(handle) : std::nullopt;
    const std::optional<QPoint> pointer = view->Pointer();
    if (!f || !pointer)
        return false;
    point = *pointer - f->Client.topLeft();
    return QRect(QPoint(0, 0), f->Client.size()).contains(point);
}

// Gives the offset to add to inside coordinates to get screen ones, the reverse of the subtraction
// in CursorInClient. On false the point is 0,0, which could also be a real position, so the result
// has to be checked.
bool ClientOriginOnScreen(quint64 handle, QPoint& point)
{
    point = QPoint();
    const std::optional<TWinFacts> f = handle ? View()->Facts(handle) : std::nullopt;
    if (!f)
        return false;
    point = f->Client.topLeft();
    return true;
}

}  // namespace pelidor
