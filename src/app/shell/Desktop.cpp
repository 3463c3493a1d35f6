/*
 * Ties the program to the desktop around it: key state, quitting, icons, other programs' windows
 * and the colour dialog. A quit signal travels through a pipe to the UI thread, which marks the
 * session as ending and closes the main window; EndMainLoop then closes the remaining windows and
 * leaves the loop. These steps share plain flags with RunMainLoop, so a signal that comes before
 * the loop is remembered and acted on once it runs. To find a file's window, X11 supplies the
 * candidates, PickFileWindow picks one by title and ActivateWindow brings it forward.
 */
#include "app/shell/Desktop.h"

#include "app/shell/WindowPlacement.h"
#include "core/Basics.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QColorDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleHints>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#ifdef PELIDOR_HAVE_XCB
#include <QGuiApplication>
#include "app/shell/X11.h"
#endif

namespace pelidor {

namespace {

std::function<Qt::KeyboardModifiers()>& KeyStateReader()
{
    static std::function<Qt::KeyboardModifiers()> reader;
    return reader;
}

Qt::KeyboardModifiers KeyState()
{
    if (KeyStateReader())
        return KeyStateReader()();
    return QGuiApplication::queryKeyboardModifiers();
}

std::atomic<bool> gSessionEnding{false};
// The read end comes first, the write end second. -1 means not yet made; once made, the pipe stays
// open and is used again after StopWatchingQuitSignals.
int gQuitPipe[2] = {-1, -1};
// Owned by the application object; the QPointer turns null when that deletes it, which lets
// WatchQuitSignals set up a new one.
QPointer<QSocketNotifier> gQuitNotifier;
bool gQuitAsked = false;  // a quit signal came and the main window is to close
bool gLoopRunning = false;
bool gLoopEnding = false;

// The signal's number goes through the pipe to the UI thread; nothing else is safe here.
void OnQuitSignal(int signal)
{
    // Both watched signals, 2 and 15, fit in a char. The pipe does not block, so a full one drops
    // the byte; the unread bytes in it still wake the UI thread.
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(gQuitPipe[1], &byte, 1);
}

QPointer<QWidget>& MainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Closes the main window as a real quit, and ends the loop also when the window is gone
// or its close did not end it.
void QuitForSignal()
{
    // Closing can delete the window. The QPointer then turns null, and EndMainLoop gets null
    // instead of a dangling pointer.
    const QPointer<QWidget> window = MainWindow();
    if (window)
        window->close();
    EndMainLoop(window);
}

void QuitSignalArrived()
{
    char byte = 0;
    int signal = 0;
    // Empties the pipe, so several signals in a row become one quit and the last one is named in
    // the log. The read end does not block, so read fails once nothing is left and the loop stops.
    while (::read(gQuitPipe[0], &byte, 1) > 0)
        signal = byte;
    if (signal == 0)
        return;
    WriteLog(QStringLiteral("Stop: %1 received; quitting.").arg(QLatin1String(signal == SIGINT ? "SIGINT" : "SIGTERM")));
    // Both marks are set before any window closes: code that runs during the close can already ask
    // IsWindowsShuttingDown, and if the loop is not running yet, gQuitAsked makes RunMainLoop
    // queue the quit.
    gQuitAsked = true;
    SetSessionEnding(true);
    if (gLoopRunning)
        QuitForSignal();
    else if (QWidget* box = QApplication::activeModalWidget())
        box->close();  // a box of the start: the start goes on, and its loop quits at once
}

TColorDialogRunner& ColorDialogRunner()
{
    static TColorDialogRunner runner;
    return runner;
}

QList<quint32>& CustomColours()
{
    static QList<quint32> colours(16, 0xFF000000u);
    return colours;
}

// A square picture of the icon, or null.
QPixmap IconPixmap(const QIcon& icon, int size)
{
    if (icon.isNull() || size < 1)
        return {};
    QPixmap picture = icon.pixmap(QSize(size, size));
    if (picture.isNull())
        return {};
    if (picture.size() != QSize(size, size))
        picture = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// Looks at the file name alone, so the file need not exist and is not opened. The theme's icon for
// the exact type comes first, then the one for its general kind, then the plain file icon.
QIcon IconByType(const QString& path)
{
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    return icon;
}

#ifdef PELIDOR_HAVE_XCB
using x11::Atom;
using x11::Property;
using x11::RootOf;

// Centres another program's window on the pointer, inside the work area of the
// pointer's monitor; a maximised one is left where it is.
void MoveToPointer(xcb_connection_t* c, xcb_window_t window)
{
    IWindowSystem& system = WindowSystem();
    const std::optional<QPoint> pointer = system.Pointer();
    const TMonitorList monitors = system.Monitors();
    if (!system.CanPlaceWindows() || !pointer || monitors.isEmpty())
        return;
    const QByteArray states = Property(c, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 16);
    const xcb_atom_t maximized = Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(states.constData());
    for (qsizetype i = 0; i < states.size() / qsizetype(sizeof(xcb_atom_t)); ++i)
        if (atoms[i] == maximized)
            return;
    // xcb replies are allocated with malloc and belong to the caller, so the size is copied out
    // before the free. None comes when the window has closed meanwhile.
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return;
    const int width = geometry->width, height = geometry->height;
    free(geometry);
    const TPlaceRect place =
        AroundPointer(width, height, *pointer, monitors[MonitorAtPoint(*pointer, monitors)].Work);
    // A place left of or above the origin is negative; the cast keeps its bits, and the X server
    // reads them as signed again.
    const uint32_t values[] = {uint32_t(place.Left), uint32_t(place.Top)};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
}

// The other programs' normal, visible top-level windows with a title, in the window
// manager's order.
QList<TTopWindow> OtherProgramsWindows()
{
    QList<TTopWindow> list;
    xcb_connection_t* c = x11::Connection();
    if (!c)
        return list;
    const xcb_window_t root = RootOf(c);
    const xcb_atom_t clients = Atom(c, "_NET_CLIENT_LIST"), name = Atom(c, "_NET_WM_NAME"),
                     utf8 = Atom(c, "UTF8_STRING"), pidAtom = Atom(c, "_NET_WM_PID"),
                     typeAtom = Atom(c, "_NET_WM_WINDOW_TYPE"), normal = Atom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    const QByteArray ids = Property(c, root, clients, XCB_ATOM_WINDOW, 4096);
    const auto* windows = reinterpret_cast<const xcb_window_t*>(ids.constData());
    const qint64 ownPid = ::getpid();
    for (qsizetype i = 0; i < ids.size() / qsizetype(sizeof(xcb_window_t)); ++i) {
        const xcb_window_t window = windows[i];
        const QByteArray pid = Property(c, window, pidAtom, XCB_ATOM_CARDINAL, 1);
        if (pid.size() == 4 && *reinterpret_cast<const uint32_t*>(pid.constData()) == uint32_t(ownPid))
            continue;
        const QByteArray types = Property(c, window, typeAtom, XCB_ATOM_ATOM, 16);
        // Of several types only the first counts, the one the window prefers; a window without a
        // type passes as normal.
        if (!types.isEmpty() && *reinterpret_cast<const xcb_atom_t*>(types.constData()) != normal)
            continue;
        const QByteArray transientFor = Property(c, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
        if (!transientFor.isEmpty())
            continue;
        // The reply is null if the window closed since the list was read; it then counts as not
        // viewable, and free accepts null.
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        QByteArray title = Property(c, window, name, utf8, 128);
        if (title.isEmpty())
            title = Property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 128);
        const QString text = QString::fromUtf8(title).left(511);
        if (!text.isEmpty())
            list.append({window, text});
    }
    return list;
}
#endif

}  // namespace

quint64 FormWnd(const QWidget* window)
{
    // internalWinId does not create a native window, as winId would; a widget that has none yet
    // gives 0.
    return window ? quint64(window->internalWinId()) : 0;
}

QIcon ProgramIcon()
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull() && qApp)
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

void SetWindowIcons(QWidget* window)
{
    if (window)
        window->setWindowIcon(ProgramIcon());
}

void ShowTaskbarButton(QWidget* window, bool show)
{
    if (!window)
        return;
    if (show && !window->isVisible())
        window->show();
    else if (!show && window->isVisible())
        window->hide();
}

bool IsShiftDown()
{
    return KeyState().testFlag(Qt::ShiftModifier);
}

bool IsCtrlOrShiftDown()
{
    return KeyState() & (Qt::ShiftModifier | Qt::ControlModifier);
}

void SetKeyStateReader(std::function<Qt::KeyboardModifiers()> reader)
{
    KeyStateReader() = std::move(reader);
}

bool IsWindowsShuttingDown()
{
    return gSessionEnding.load();
}

void SetSessionEnding(bool ending)
{
    gSessionEnding.store(ending);
}

void WatchSessionEnd(QWidget* mainWindow)
{
    MainWindow() = mainWindow;
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) {
        SetSessionEnding(true);
        if (MainWindow())
            MainWindow()->close();
    });
}

void WatchQuitSignals()
{
    if (gQuitNotifier || !qApp)
        return;
    // A pipe left from an earlier watch is used again. If none can be made, the function leaves
    // before it installs a handler, and the signals keep the action they had.
    if (gQuitPipe[0] < 0 && ::pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gQuitNotifier = new QSocketNotifier(gQuitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(gQuitNotifier, &QSocketNotifier::activated, qApp, [] { QuitSignalArrived(); });
    // Installed last, when the pipe and its reader exist; a handler in place earlier could write
    // to descriptor -1 and lose the signal. SA_RESTART lets many interrupted system calls go on
    // instead of failing.
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void StopWatchingQuitSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // The default actions are back before this, so no handler can add a byte while the pipe is
    // emptied. A byte left behind would make a later watch quit at once.
    delete gQuitNotifier.data();
    char byte;
    while (gQuitPipe[0] >= 0 && ::read(gQuitPipe[0], &byte, 1) > 0) {
    }
    gQuitAsked = false;
}

int RunMainLoop(QWidget& mainWindow)
{
    MainWindow() = &mainWindow;
    gLoopRunning = true;
    gLoopEnding = false;
    // An exit asked for before exec starts has no effect, so the quit is queued and runs once the
    // loop does.
    if (gQuitAsked)  // a quit signal came while the program was starting
        QMetaObject::invokeMethod(qApp, [] { QuitForSignal(); }, Qt::QueuedConnection);
    // The program ends by its main window's real quit only: closing the last other window
    // while the main window waits in the tray does not end it.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const int code = QApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    gLoopRunning = false;
    return code;
}

void EndMainLoop(QWidget* mainWindow)
{
    if (!gLoopRunning || gLoopEnding)
        return;
    // Set before the closing below, which can lead back here; the second call then returns at
    // once. RunMainLoop clears it.
    gLoopEnding = true;
    // Windows of other parts of the program (previews, notes, dialogs) would keep the
    // loop running once the main window is gone: they close as the user would close them.
    QList<QPointer<QWidget>> others;
    // The windows are gathered first because closing one can delete others, which the QPointers
    // then show as null. With a null mainWindow every visible top-level window is closed.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != mainWindow && window->isVisible())
            others << window;
    for (const QPointer<QWidget>& window : others)
        if (window)
            window->close();
    QCoreApplication::exit(0);
}

int ShellIconListSize(int size)
{
    if (size <= 16)
        return 16;
    if (size <= 32)
        return 32;
    return 48;
}

QPixmap ShellIconBitmap(const QString& path, int size, bool folder)
{
    if (size < 1 || (path.isEmpty() && !folder))
        return {};
    QFileIconProvider icons;
    return IconPixmap(folder ? icons.icon(QAbstractFileIconProvider::Folder) : icons.icon(QFileInfo(path)), size);
}

QPixmap ShellListIconBitmap(const QString& path, int size, bool byType, bool folder)
{
    if (size < 1 || (path.isEmpty() && !folder))
        return {};
    QIcon icon;
    if (folder)
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    else if (byType)
        icon = IconByType(path);
    else
        icon = QFileIconProvider().icon(QFileInfo(path));
    // The picture is taken at one of the three list sizes and then scaled: 24 is made smaller from
    // 32, 64 is enlarged from 48.
    const QPixmap fromList = IconPixmap(icon, ShellIconListSize(size));
    if (fromList.isNull() || fromList.width() == size)
        return fromList;
    return fromList.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A title with the full file name wins at once, even after an earlier window matched the base
// name; of the base matches the first is kept. For "budget.v2.ods" the base is "budget.v2". A base
// under five characters, such as "plan" from "plan.txt", is not tried, since it would fit too many
// unrelated titles. 0 means no match.
quint64 PickFileWindow(const QString& fileName, const QList<TTopWindow>& windows)
{
    const QString full = fileName.toLower();
    const QString baseName = QFileInfo(fileName).completeBaseName().toLower();
    const QString base = baseName.size() >= 5 ? baseName : QString();
    if (full.isEmpty())
        return 0;
    quint64 baseWindow = 0;
    for (const TTopWindow& window : windows) {
        const QString title = window.Title.left(511).toLower();
        if (title.isEmpty())
            continue;
        if (title.contains(full))
            return window.Id;
        if (!base.isEmpty() && baseWindow == 0 && title.contains(base))
            baseWindow = window.Id;
    }
    return baseWindow;
}

quint64 FindFileWindow(const QString& fileName)
{
#ifdef PELIDOR_HAVE_XCB
    return PickFileWindow(fileName, OtherProgramsWindows());
#else
    Q_UNUSED(fileName);
    return 0;
#endif
}

// True means that the window existed and the requests went out, not that the window manager
// followed them.
bool ActivateWindow(quint64 window)
{
#ifdef PELIDOR_HAVE_XCB
    xcb_connection_t* c = x11::Connection();
    if (!c || window == 0)
        return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr);
    if (!attributes)
        return false;  // not a window
    free(attributes);
    MoveToPointer(c, xcb_window_t(window));
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = Atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // from a pager: the window manager does not second-guess it
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, RootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // Without a window manager that takes the request, the window is raised directly.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, xcb_window_t(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // xcb buffers requests; without the flush they could wait until some later call.
    xcb_flush(c);
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

int DoubleClickTime()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool IsElevated()
{
    return ::geteuid() == 0;
}

// argb is written only on a confirmed choice, and then fully opaque. A colour of 0x00336699 is
// offered as 0xFF336699, and after a cancel the caller still has the original value.
bool ShowColorDialog(QWidget* owner, quint32& argb)
{
    const quint32 initial = argb | 0xFF000000u;
    quint32 chosen = initial;
    QList<quint32>& custom = CustomColours();
    bool confirmed = false;
    if (ColorDialogRunner()) {
        confirmed = ColorDialogRunner()(owner, initial, custom, chosen);
    } else {
        for (int i = 0; i < custom.size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor::fromRgba(custom[i]));
        QColorDialog dialog(QColor::fromRgba(initial), owner);
        dialog.setOption(QColorDialog::ShowAlphaChannel, false);
        confirmed = dialog.exec() == QDialog::Accepted;
        if (confirmed)
            chosen = dialog.selectedColor().rgba();
        // Copied back after a cancel as well, so custom colours the user mixed are there next
        // time.
        for (int i = 0; i < custom.size() && i < QColorDialog::customCount(); ++i)
            custom[i] = QColorDialog::customColor(i).rgba();
    }
    if (confirmed)
        argb = chosen | 0xFF000000u;
    return confirmed;
}

void SetColorDialogRunner(TColorDialogRunner runner)
{
    ColorDialogRunner() = std::move(runner);
}

}  // namespace pelidor
