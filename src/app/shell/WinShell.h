#pragma once
// The program's one connection to the desktop outside its windows: the tray icon with
// its menu and notices, the global hot key, and the messages of other copies and of the
// installer (SingleInstance.h). TWinShell decides nothing itself: every gesture ends in
// one of the actions its owner gave it, queued to run after the event that caused it;
// only the hot key acts at once.
//
// The tray icon and the hot-key grab sit behind small interfaces (ITrayIcon,
// IHotkeyGrabber) so that tests drive the shell with fakes; the real ones are Qt's
// QSystemTrayIcon and a key grab on the X11 root window.

#include "app/shell/Hotkey.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace pelidor {

class TInstanceListener;

// ---- the tray icon --------------------------------------------------------------------

enum TTrayCommand { tcNone = 0, tcShow = 1, tcExit = 2, tcCloseWindows = 3 };

struct TTrayMenuItem {
    QString Caption;  // empty for a separator
    TTrayCommand Command = tcNone;
    bool Bold = false;
};

enum class TTrayClick { Left, Double, Right, Other };

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // Whether the desktop shows tray icons at all.
    virtual bool Available() const = 0;
    // Adds the icon; true when the desktop took it.
    virtual bool Add(const QString& tip) = 0;
    virtual void Remove() = 0;
    virtual void ShowNotice(const QString& title, const QString& text) = 0;
    // The menu for the next right click.
    virtual void SetMenu(const QList<TTrayMenuItem>& items) = 0;
    // Set by the shell: a click on the icon, a chosen menu command.
    std::function<void(TTrayClick)> OnClick;
    std::function<void(TTrayCommand)> OnCommand;
};

// ---- the hot-key grab ----------------------------------------------------------------

enum class TGrabResult { Grabbed, InUse, Unavailable };

class IHotkeyGrabber {
public:
    virtual ~IHotkeyGrabber() = default;
    virtual TGrabResult Grab(const THotkey& hotkey) = 0;
    virtual void Release() = 0;
    // Set by the shell: the grabbed key was pressed.
    std::function<void()> OnPressed;
};

std::unique_ptr<ITrayIcon> NewSystemTrayIcon();

// The X11 grab where the program runs on X11; elsewhere a grabber that answers Unavailable.
std::unique_ptr<IHotkeyGrabber> NewHotkeyGrabber();

// ---- the shell ------------------------------------------------------------------------

class TWinShell : public QObject {
public:
    // Null devices are the real ones. The listener for other copies starts here.
    TWinShell(std::function<void()> onShow, std::function<void()> onExit, std::unique_ptr<ITrayIcon> tray = nullptr,
              std::unique_ptr<IHotkeyGrabber> grabber = nullptr, bool listen = true);
    // Releases the hot key, stops listening and removes the tray icon last.
    ~TWinShell() override;

    // Run when the hot key is pressed (else the show action), directly.
    std::function<void()> OnHotkey;

    // Empty on success or for a blank text, else the sentence for the user. Any text
    // first lets go of the hot key held before.
    QString SetHotkey(const QString& text);
    bool HotkeyRegistered() const { return FHotkeyRegistered; }

    void ShowTrayIcon();
    bool TrayAdded() const { return FTrayAdded; }
    // Title cut to 63 characters, text to 255; nothing without an icon.
    void Notify(const QString& title, const QString& text);

    // The menu's "Close all computer windows"; the row is there only while this is set.
    void SetCloseWindowsAction(std::function<void()> action);
    QList<TTrayMenuItem> TrayMenu() const;

    // What the desktop and other copies send; each queues its action.
    void TrayClicked(TTrayClick click);
    void MenuCommand(TTrayCommand command);
    void ShowWindowRequested();
    void QuitRequested();
    void HotkeyPressed();

private:
    void Later(std::function<void()> action);

    std::function<void()> FOnShow;
    std::function<void()> FOnExit;
    std::function<void()> FOnCloseWindows;
    std::unique_ptr<ITrayIcon> FTray;
    std::unique_ptr<IHotkeyGrabber> FGrabber;
    std::unique_ptr<TInstanceListener> FListener;
    bool FTrayAdded = false;
    bool FHotkeyRegistered = false;
};

// The tip of the tray icon.
inline constexpr const char* TrayTip = "Pelidorion";

}  // namespace pelidor
