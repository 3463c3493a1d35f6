#pragma once
// Pop-out windows: the Computers page (and the Documents page, where the main window has
// one) opened in extra windows, as many as the technician likes. A pop-out is a main
// window made for one page: no menu, tray, hot key or watchdog, a read-only copy of the
// settings, and the main window behind it for data. It opens cascaded from the window it
// was opened from, with that window's size (75 % of it when that window is maximised),
// wholly inside a screen's work area (PlaceCascaded).
//
// Its chrome: a frameless window with a move area along the top (drag to move, double-
// click for its own maximise, which fills the screen's work area), "Stay on top", and
// caption buttons that act on the window itself.

#include "app/MainForm.h"
#include "app/shell/MainFormShell.h"  // PopOutWindows, CloseAllPopOuts

#include <QPointer>
#include <QRect>
#include <QString>

class QCheckBox;

namespace pelidor {

class TEmbeddedPage;

// A window of one page with a main window behind it.
class TPopOutWindow : public TMainForm {
public:
    // main: the main window behind it; page: piComputers or piDocuments; nav: the
    // Documents page's place to open at.
    TPopOutWindow(TMainForm* main, int page, const QString& nav);
    ~TPopOutWindow() override;
    static TPopOutWindow* CreatePopOut(TMainForm* main, int page, const QString& nav);
};

// True when the form is a pop-out window.
bool IsPopOut(const TMainForm& form);
// The main window behind a pop-out; the form itself otherwise.
TMainForm& MainWindowOf(TPageWindow& form);

// Whether the page may pop out from this window (a pop-out asks its main window): the
// Computers page, or the Documents page when the main window has one; only when the page
// is open to the user.
bool CanPopOut(TPageWindow& form, int page);
// Shows the top bar's pop-out button exactly when the current page (a pop-out: its own)
// may pop out; re-places the top bar when that changes.
void UpdatePopButton(TMainForm& form);
// From now on the button follows the window's shown page.
void FollowShownPage(TMainForm& form);
// The button's click: the opening is queued so that the click ends first.
void PopButtonClick(TMainForm& form);
// Opens the current page (a pop-out: its own) in a new pop-out; nothing when it may not
// pop out. Says "<page> opened in a new window." in the status line.
void DoPopOut(TMainForm& form);
// Creates, places and shows a pop-out for a page, opened from caller. Its main window is
// the caller's main window even when the caller is a pop-out.
TMainForm* OpenPopOut(TPageWindow& caller, int page, const QString& nav);
// Copies the Computers page's view (chips, toggled groups, sort, search areas, "Only
// favorites", search text, view, the detail panel's computer) from origin to target.
void CopyComputersView(TMainForm& target, TMainForm& origin);
// The cascade step of the nth open pop-out (1 based): 1 to 8, so the ninth is the first.
int PopOutCascadeStep(int openCount);

// "Documents" for piDocuments, "Computers" for every other index.
QString PopOutPageTitle(int page);

// The favourite-apps bar of a pop-out works on the main window.
TMainForm& QuickBarOwner(TMainForm& form);
// The owner's Apps page; null without one.
TEmbeddedPage* QuickBarApps(TMainForm& form);
// The owner has an Apps page that is open to the user.
bool AppsPageOpen(TMainForm& form);
// The Apps tab's index in the owner; -1 without an Apps page.
int AppsTabIndex(TMainForm& form);

// The pop-out's chrome, for the window and the tests; null in a main window.
struct TPopOutChrome {
    QWidget* MoveArea = nullptr;    // "PopOutMoveArea"
    QCheckBox* OnTop = nullptr;     // "StayOnTop"
    QRect Normal;                   // bounds before the own maximise
    bool Maxed = false;
};
TPopOutChrome* PopOutChromeOf(TMainForm& form);
// "Stay on top" switched.
void StayOnTopChanged(TMainForm& form, bool on);
// The own maximise: fills the work area of the window's screen, or goes back.
void ToggleSoloMaximized(TMainForm& form);

// The step "the pop-out page" of a pop-out window: its page shown, its title, its chrome
// and its button.
void BuildPopOutPage(TMainForm& form);
// Switches the pop-out's own page frame on (TMainFormParts::PopOuts). Once, before the
// first window.
void InstallPopOuts();

}  // namespace pelidor
