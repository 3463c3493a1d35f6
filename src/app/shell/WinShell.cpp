/*
 * Turns tray clicks, menu commands, a global hot key and the requests of other copies into calls
 * of the actions the owner handed in. The constructor ties the callbacks of the tray icon and the
 * grabber to the shell's handlers. These pass their action to Later, which posts it to the event
 * loop, except HotkeyPressed, which calls it directly. FTrayAdded and FHotkeyRegistered record
 * what the desktop currently holds for the shell, so that notices and the clean-up act only on
 * that. The X11 grab further down finds its key through a native event filter; without an X11
 * connection a grabber that refuses takes its place.
 */
#include "app/shell/WinShell.h"

#include "app/shell/SingleInstance.h"
#include "core/Basics.h"
#include "app/shell/Desktop.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMetaObject>
#include <QSystemTrayIcon>

namespace pelidor {

namespace {

// Both limits count UTF-16 units, as QString::left does; a shorter text passes unchanged.
constexpr int NoticeTitleLength = 63;
constexpr int NoticeTextLength = 255;

class TQtTrayIcon final : public ITrayIcon {
public:
    TQtTrayIcon()
    {
        FIcon.setIcon(ProgramIcon());
        FIcon.setContextMenu(&FMenu);
        QObject::connect(&FIcon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!OnClick)
                return;
            switch (reason) {
            case QSystemTrayIcon::Trigger: OnClick(TTrayClick::Left); break;
            case QSystemTrayIcon::DoubleClick: OnClick(TTrayClick::Double); break;
            case QSystemTrayIcon::Context: OnClick(TTrayClick::Right); break;
            default: OnClick(TTrayClick::Other); break;
            }
        });
    }
    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool Add(const QString& tip) override
    {
        // The tray is looked for first because Qt's visible flag tells what was asked of the icon,
        // not whether a tray is there to show it.
        if (!Available())
            return false;
        FIcon.setToolTip(tip);
        FIcon.show();
        return FIcon.isVisible();
    }
    void Remove() override { FIcon.hide(); }
    void ShowNotice(const QString& title, const QString& text) override
    {
        FIcon.showMessage(title, text, QSystemTrayIcon::Information);
    }
    void SetMenu(const QList<TTrayMenuItem>& items) override
    {
        // Clearing deletes the old actions together with their connections. The shell queues what
        // a command starts, so a rebuild caused by a command does not delete the action that is
        // still sending its signal.
        FMenu.clear();
        for (const TTrayMenuItem& item : items) {
            if (item.Caption.isEmpty()) {
                FMenu.addSeparator();
                continue;
            }
            QAction* action = FMenu.addAction(item.Caption);
            if (item.Bold) {
                QFont font = action->font();
                font.setBold(true);
                action->setFont(font);
                FMenu.setDefaultAction(action);
            }
            // Copied out because the list item is gone by the time the user picks the row.
            const TTrayCommand command = item.Command;
            QObject::connect(action, &QAction::triggered, [this, command] {
                if (OnCommand)
                    OnCommand(command);
            });
        }
    }

private:
    QMenu FMenu;
    // Declared after FMenu so that it is destroyed first: the icon only points to the menu and
    // does not own it.
    QSystemTrayIcon FIcon;
};

}  // namespace

std::unique_ptr<ITrayIcon> NewSystemTrayIcon()
{
    return std::make_unique<TQtTrayIcon>();
}

// ---- the shell ------------------------------------------------------------------------

TWinShell::TWinShell(std::function<void()> onShow, std::function<void()> onExit, std::unique_ptr<ITrayIcon> tray,
                     std::unique_ptr<IHotkeyGrabber> grabber, bool listen)
    : FOnShow(std::move(onShow)),
      FOnExit(std::move(onExit)),
      FTray(tray ? std::move(tray) : NewSystemTrayIcon()),
      FGrabber(grabber ? std::move(grabber) : NewHotkeyGrabber())
{
    // The callbacks hold a bare this, so neither device may outlive the shell, which owns them
    // both.
    FTray->OnClick = [this](TTrayClick click) { TrayClicked(click); };
    FTray->OnCommand = [this](TTrayCommand command) { MenuCommand(command); };
    // No close action can be set yet, so this first menu has only Show, the separator and Exit;
    // SetCloseWindowsAction builds it anew.
    FTray->SetMenu(TrayMenu());
    FGrabber->OnPressed = [this] { HotkeyPressed(); };
    if (listen)
        FListener = std::make_unique<TInstanceListener>([this] { ShowWindowRequested(); }, [this] { QuitRequested(); });
}

TWinShell::~TWinShell()
{
    if (FHotkeyRegistered)
        FGrabber->Release();
    FHotkeyRegistered = false;
    FListener.reset();
    if (FTrayAdded)
        FTray->Remove();
    FTrayAdded = false;
}

QString TWinShell::SetHotkey(const QString& text)
{
    // The old key goes before the new text is even parsed. A text that is refused, for whatever
    // reason, therefore leaves no hot key at all; the earlier one is not restored.
    if (FHotkeyRegistered)
        FGrabber->Release();
    FHotkeyRegistered = false;
    if (text.trimmed().isEmpty())
        return {};
    THotkey hotkey;
    if (!ParseHotkey(text, hotkey))
        return QStringLiteral("The hotkey \"%1\" is not understood. Use for example Ctrl+Alt+S or Ctrl+Shift+F9.").arg(text);
    switch (FGrabber->Grab(hotkey)) {
    case TGrabResult::Grabbed: FHotkeyRegistered = true; return {};
    case TGrabResult::InUse:
        return QStringLiteral("The hotkey %1 is already used by another program. Pick another one in Settings.").arg(text);
    case TGrabResult::Unavailable: break;
    }
    return QStringLiteral("Global hotkeys are not available on this system, so %1 does nothing here.").arg(text);
}

void TWinShell::ShowTrayIcon()
{
    // The result is kept because Notify stays silent and the destructor skips Remove when the
    // desktop has no icon of ours.
    FTrayAdded = FTray->Add(QLatin1String(TrayTip));
}

void TWinShell::Notify(const QString& title, const QString& text)
{
    if (!FTrayAdded)
        return;
    FTray->ShowNotice(title.left(NoticeTitleLength), text.left(NoticeTextLength));
}

void TWinShell::SetCloseWindowsAction(std::function<void()> action)
{
    FOnCloseWindows = std::move(action);
    FTray->SetMenu(TrayMenu());
}

QList<TTrayMenuItem> TWinShell::TrayMenu() const
{
    QList<TTrayMenuItem> items;
    items.append({QStringLiteral("Show Pelidorion"), tcShow, true});
    if (FOnCloseWindows)
        items.append({QStringLiteral("Close all computer windows"), tcCloseWindows, false});
    items.append({QString(), tcNone, false});
    items.append({QStringLiteral("Exit"), tcExit, false});
    return items;
}

void TWinShell::TrayClicked(TTrayClick click)
{
    // A right click opens the menu, which the tray icon does itself.
    if (click == TTrayClick::Left || click == TTrayClick::Double)
        Later(FOnShow);
}

void TWinShell::MenuCommand(TTrayCommand command)
{
    switch (command) {
    case tcShow: Later(FOnShow); break;
    case tcExit: Later(FOnExit); break;
    case tcCloseWindows:
        if (FOnCloseWindows)
            Later(FOnCloseWindows);
        break;
    case tcNone: break;
    }
}

void TWinShell::ShowWindowRequested()
{
    Later(FOnShow);
}

void TWinShell::QuitRequested()
{
    WriteLog(QStringLiteral("Asked to quit by an install, update or uninstall."));
    Later(FOnExit);
}

void TWinShell::HotkeyPressed()
{
    // On X11 this runs inside nativeEventFilter, so a slow action holds up event handling until it
    // returns.
    if (OnHotkey)
        OnHotkey();
    else if (FOnShow)
        FOnShow();
}

void TWinShell::Later(std::function<void()> action)
{
    if (!action)
        return;
    // With this as the context object, Qt drops a call still waiting when the shell is destroyed.
    // The action travels as a copy, so replacing FOnCloseWindows meanwhile does not change what
    // was already queued.
    QMetaObject::invokeMethod(this, [action = std::move(action)] { action(); }, Qt::QueuedConnection);
}

}  // namespace pelidor

// ---- the hot-key grab on X11 ------------------------------------------------------------

#ifdef PELIDOR_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif

namespace pelidor {

namespace {

class TNoGrabber final : public IHotkeyGrabber {
public:
    TGrabResult Grab(const THotkey&) override { return TGrabResult::Unavailable; }
    void Release() override {}
};

#ifdef PELIDOR_HAVE_XCB
class TX11Grabber final : public IHotkeyGrabber, public QAbstractNativeEventFilter {
public:
    // The connection is borrowed from Qt and not closed here. The key is grabbed on the root
    // window of the first screen in the setup data.
    explicit TX11Grabber(xcb_connection_t* connection)
        : FConnection(connection), FRoot(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
    {
        qApp->installNativeEventFilter(this);
    }
    ~TX11Grabber() override
    {
        Release();
        // The application object may already be gone when the grabber is destroyed late in the
        // shutdown.
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    TGrabResult Grab(const THotkey& hotkey) override
    {
        Release();
        const xcb_keycode_t code = KeycodeOf(X11Keysym(hotkey.Key));
        if (code == 0)
            return TGrabResult::Unavailable;
        // X11 matches the modifier state of a grab exactly, so Num Lock or Caps Lock would hide
        // the key from a single grab; hence one grab for each mask in the list.
        const QList<uint16_t> masks = X11GrabMasks(hotkey.Modifiers);
        for (const uint16_t mask : masks) {
            // The check waits for the server's answer: null means the grab was taken, anything
            // else is an error block that we must free.
            xcb_generic_error_t* error = xcb_request_check(
                FConnection, xcb_grab_key_checked(FConnection, 1, FRoot, mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            if (error) {
                free(error);
                // Release does nothing while FCode is 0, so the code and the masks are stored
                // first. It then undoes the grabs that succeeded before this one; ungrabbing a
                // mask that was not held does no harm.
                FCode = code;
                FMasks = masks;
                Release();
                return TGrabResult::InUse;
            }
        }
        FCode = code;
        FMask = masks.first();
        FMasks = masks;
        return TGrabResult::Grabbed;
    }

    void Release() override
    {
        if (FCode == 0)
            return;
        for (const uint16_t mask : FMasks)
            xcb_ungrab_key(FConnection, FCode, FRoot, mask);
        // Ungrab requests are only buffered by xcb; the flush sends them now, so that other
        // programs can have the key.
        xcb_flush(FConnection);
        // Zero means no key is held and also turns the event filter off, so FMask may keep its old
        // value.
        FCode = 0;
        FMasks.clear();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (FCode == 0 || type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by another client; the low seven bits are the kind.
        const uint8_t kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Bits 2 (Caps Lock) and 16 (usually Num Lock) are ignored. With Ctrl+Alt, 4 + 8 = 12, a
        // press under Num Lock has state 28, and 28 without those bits is 12 again. FMask must
        // therefore be free of both bits.
        if (key->detail != FCode || (key->state & ~uint16_t(2 | 16)) != FMask)
            return false;
        if (kind == XCB_KEY_RELEASE) {
            FReleasedAt = key->time;
            return true;
        }
        // A repeat of a held key comes with the time of the release just before it.
        if (key->time != FReleasedAt && OnPressed)
            OnPressed();
        return true;
    }

private:
    xcb_keycode_t KeycodeOf(uint32_t keysym)
    {
        if (keysym == 0)
            return 0;
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        // Keycodes lie between 8 and 255, so the count is at most 248 and fits the uint8_t of the
        // request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            FConnection, xcb_get_keyboard_mapping(FConnection, setup->min_keycode, uint8_t(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        // The reply is a table with perCode symbols for each keycode. The first keycode with the
        // symbol in any column wins: with min_keycode 8, a match in row 30 gives 38.
        for (int i = 0; i < count && found == 0; ++i)
            for (int j = 0; j < perCode; ++j)
                if (syms[i * perCode + j] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + i);
                    break;
                }
        free(reply);
        return found;
    }

    xcb_connection_t* FConnection;
    xcb_window_t FRoot;
    xcb_keycode_t FCode = 0;
    uint16_t FMask = 0;
    QList<uint16_t> FMasks;
    xcb_timestamp_t FReleasedAt = 0;
};
#endif

}  // namespace

std::unique_ptr<IHotkeyGrabber> NewHotkeyGrabber()
{
#ifdef PELIDOR_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Qt returns no X11 interface on other platforms such as Wayland, and then the refusing
    // grabber below is used.
    if (x11 && x11->connection())
        return std::make_unique<TX11Grabber>(x11->connection());
#endif
    return std::make_unique<TNoGrabber>();
}

}  // namespace pelidor
