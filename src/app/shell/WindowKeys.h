#pragma once
// Keys and presses get their window-wide meaning before any control sees them. Qt hands
// a key to the focused control first (a list view eats letters before the window's own
// key handler), so each main window, pop-outs too, puts an application event filter in
// front: a key press or mouse press whose target lies in that window runs the rules
// below, and a handled one goes no further.
//
// Keys, in order: zoom keys (no modal dialog); Tab and paste in note boxes; F1 for the
// search help; Esc for the search help, then for the popup menu; the Documents page's
// collection keys; typing into the Computers search (skipped while a menu shows);
// Alt+Left/Right through the page history; Ctrl+Tab over the usable pages; the log line
// of a Ctrl+Alt key that no other program took; Ctrl+Shift+F12 for the diagnostics.
//
// Presses, in order: the Computers page's pick and Search-in panels; a right press with
// the popup menu open (inside: nothing; outside: the menu closes and the press goes on);
// right presses to the quick bar and the shown page; a left press on a page button (log,
// capture released, page switched, the button gets its press too); and the recovery of
// a keyboard focus that a press took away.
//
// The popup menu is the window's own (PopupMenu.h); what lives in other parts of the
// program comes through the hooks of TWindowKeyHooks, and an empty hook does nothing.

#include <QObject>
#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace pelidor {

class TMainForm;
class TPageWindow;

// The keys' and presses' upward calls into the workbench, so hooks: filled by the workbench
// (InstallWorkbench), both on a TPageWindow. Each left
// empty does nothing. The embedded pages and the quick bar are app's own and
// called directly.
struct TWindowKeyHooks {
    // The Computers page's pick and Search-in panels: true when the press was used there.
    std::function<bool(TPageWindow&, Qt::MouseButton button, const QPoint& global)> ComputersPanelsPress;
    // The Computers table, which gets the focus after a press when nothing had it.
    std::function<QWidget*(TPageWindow&)> ComputersGrid;
};
TWindowKeyHooks& WindowKeyHooks();

// The rules of one window; made by AttachWindowKeys, a child of its window.
class TWindowKeys : public QObject {
public:
    explicit TWindowKeys(TMainForm& form);
    ~TWindowKeys() override;

    // The key rules; true when the key was handled (key and text cleared where said).
    bool KeyDown(int& key, QString& text, Qt::KeyboardModifiers modifiers);
    // The press rules before the controls see the press; true when it was handled.
    bool MouseDown(Qt::MouseButton button, const QPoint& global);

    // The page Ctrl+Tab goes to from the shown one (forward or back); -1 for none.
    static int NextUsablePage(const TMainForm& form, int shown, bool back);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPressMark {
        quint64 Time = 0;
        QPoint Global;
        Qt::MouseButton Button = Qt::NoButton;
        bool operator==(const TPressMark&) const = default;
    };

    bool MenuShowing();
    bool InsideMenu(const QPoint& global);
    void RecoverFocus(bool hadFocus, QWidget* before);

    TMainForm& FForm;
    TPressMark FLastPress;
};

// Puts the rules in front of the window's keys and presses (once per window).
void AttachWindowKeys(TMainForm& form);

}  // namespace pelidor
