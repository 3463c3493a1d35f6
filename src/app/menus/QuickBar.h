#pragma once
// The favourite-apps bar in a window's top bar: one 26-unit cell per favourite of the
// main window's Apps page, on both sides of the move handle, and a More cell at the
// right end. Cells that do not fit go into the More menu or, with QuickAppsTwoRows and a
// page title block at least 56 down, into a second row under the bar. A click starts the
// app; a right-click offers start, run as administrator, move, remove and the way to the
// favourites on the Apps page. Only cells that change rows animate (a drop with a bounce
// and a fade-in); a rebuild and a cell coming back from hidden into the top row stand in
// place at once.
//
// A pop-out window carries the same bar, fed from its main window's Apps page. What the
// bar asks of the Apps page and of the pop-out windows comes through TQuickBarHooks; with
// no Apps page the bar stays hidden and its actions do nothing.
//
// The rules (where the cells go, which cell animates, what the menus hold) are plain data
// below the widgets; placing allocates nothing, it moves, shows and hides the cells of the
// last rebuild. Sizes are units of the zoom root.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace pelidor {

class TMainForm;

// A favourite as the Apps page gives it.
struct TQuickApp {
    QString Id;
    QString Name;
    QPixmap Picture;  // null: the letter tile
    QString Letter;
    QColor Color;     // the letter tile's colour
    bool Website = false;
    bool Tool = false;  // built into the program
};

// What the bar asks of the Apps page.
class IQuickBarApps {
public:
    virtual ~IQuickBarApps() = default;
    virtual QList<TQuickApp> QuickApps() = 0;
    virtual void LaunchById(const QString& id, bool asAdmin) = 0;
    // delta -1 or +1; no change at the ends.
    virtual void MoveFavoriteById(const QString& id, int delta) = 0;
    virtual void RemoveFavoriteById(const QString& id) = 0;
    virtual void ShowFavoritesGroup() = 0;
};

// What the bar asks of the windows, for the tests: the program fills none and each left empty
// gives the form beside it (the tests put fake windows and a fake Apps page in).
struct TQuickBarHooks {
    // The window whose Apps page feeds the bar; empty: QuickBarOwner (a pop-out's main window).
    std::function<TMainForm*(TMainForm& form)> Owner;
    // That window's Apps page (null: none, the bar is hidden); empty: the owner's embedded
    // Apps page where it is an IQuickBarApps and open to the user (AppsPageOpen).
    std::function<IQuickBarApps*(TMainForm& owner)> Apps;
    // With Apps set: the owner's Apps page is open to the user; empty: whenever Apps answers.
    std::function<bool(TMainForm& owner)> AppsPageOpen;
    // The open pop-out windows of a main window; empty: the process's list of pop-outs.
    std::function<QList<TMainForm*>(TMainForm& form)> PopOutWindows;
};
TQuickBarHooks& QuickBarHooks();

// ---- the rules --------------------------------------------------------------------------

constexpr int QuickCellSize = 26;
constexpr int QuickMoreWidth = 24;

// What placing needs, in units of the window: L and R the left and right limits, GL and
// GR the handle's edges.
struct TQuickBarLimits {
    int Count = 0;
    int MoreWidth = QuickMoreWidth;
    int Left = 0;
    int Right = 0;
    int HandleLeft = 0;
    int HandleRight = 0;
    bool HandleShown = true;
    int TitleRight = 0;
    int TitleBottom = 56;
    bool TwoRows = false;
};

struct TQuickBarPlan {
    int Top = 0;        // cells in the top row
    int LeftCount = 0;  // of them left of the handle
    int Second = 0;     // cells in the second row
    int Shown = 0;      // Top + Second; the More menu lists the favourites from here on
    int Height = 32;
    int HandleX = 0;    // (GL - 24): the right end of the cells left of the handle
    bool Visible = false;
    int Width = 0;      // of the bar
    int Taken = 0;      // the width the bar takes right of the handle
};
TQuickBarPlan PlanQuickBar(const TQuickBarLimits& limits);

// A cell's place: row 0 hidden, 1 the top row, 2 the second row; x in the window, y in the bar.
struct TQuickCellPlace {
    int Row = 0;
    int X = 0;
    int Y = 0;
};
TQuickCellPlace QuickCellPlace(const TQuickBarPlan& plan, const TQuickBarLimits& limits, int index);

// How a cell gets to its new row.
enum class TQuickMove {
    Stay,       // same row: nothing to do
    AtOnce,     // put in place at full opacity
    DropDown,   // from 12 above, into the second row, fading in
    DropUp,     // from 12 below, into the top row, fading in
    Hide,
};
TQuickMove QuickCellMove(int oldRow, int newRow, bool fresh);

// The More cell's hint for n favourites of which `shown` stand in the bar.
QString QuickMoreHint(int count, int shown);
// A cell's hint.
QString QuickCellHint(const TQuickApp& app);

// A menu as data: captions, and per row what it does.
enum class TQuickAction { None, Start, StartAsAdmin, MoveLeft, MoveRight, Remove, ShowFavorites };
struct TQuickMenuRow {
    QString Caption;
    TQuickAction Action = TQuickAction::None;
    int App = -1;          // the favourite it acts on
    char16_t Glyph = 0;    // the More menu's icons
    bool Picture = false;  // the app's picture is the icon
};
// The right-click menu of cell k of `count`.
QList<TQuickMenuRow> QuickCellMenu(const TQuickApp& app, int k, int count);
// The More menu.
QList<TQuickMenuRow> QuickMoreMenu(const QList<TQuickApp>& apps, int shown);

// ---- the window's bar ------------------------------------------------------------------

// Makes the bar anew (pop-outs first, when the form is the main window); failures are
// reported and leave the bar as far as it was made.
void RebuildQuickBar(TMainForm& form);
// Places the bar between left and right (units), around the move handle; the width it
// takes right of the handle.
int PlaceQuickBar(TMainForm& form, int left, int right);
// A right press at a global point: true when it lay on the bar and was handled.
bool QuickRightClickAt(TMainForm& form, const QPoint& global);
void QuickMoreClick(TMainForm& form);
void EditFavoriteApps(TMainForm& form);
// The right edge of the shown page's title text, and the bottom of its title block, in
// units of the window; 0 and 56 without one.
int PageTitleRight(TMainForm& form);
int PageTitleBottom(TMainForm& form);

// What the last placing did, for the window and the tests.
struct TQuickBarState {
    int Count = 0;
    int Shown = 0;
    QList<int> Rows;
    QList<QWidget*> Cells;
    QWidget* More = nullptr;
    int Animations = 0;  // drops started since the last rebuild
};
TQuickBarState QuickBarState(TMainForm& form);

// Lets the bar follow every window's top bar (it is made with the bar and placed in the
// room the bar leaves) and puts it into the keys' seams; RemoveQuickBar takes it out.
void InstallQuickBar();
void RemoveQuickBar();

}  // namespace pelidor
