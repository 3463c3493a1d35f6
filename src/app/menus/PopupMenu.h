#pragma once
// The window's own popup menus. Every right-click menu, "More" menu and picker of a main
// window is one panel that the window draws over its content: rows of captions (an item
// has an action, a row without one is a muted heading), with keyword icons, fold arrows
// for nested rows and a block of colour swatches under a heading. A shade over the whole
// zoom root holds the panel and closes the menu on a press outside it.
//
// A chosen row's action never runs inside the click: a call is queued that closes the
// menu, sets the ask card's anchor to the point the menu was opened at, runs the action
// and clears the anchor again, also when the action raises. A click that follows a press
// on a fold arrow within 400 ms chooses nothing; the arrow queues the fold procedure and
// the menu stays open (the procedure normally shows the fold menu again, rebuilt in place).
//
// PlanMenu holds the rules of size and place as plain data (units of the zoom root); the
// widgets are made once per window and refilled on each showing.

#include "look/IconGlyphs.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QWidget;

namespace pelidor {

class TMainForm;
class TPageWindow;

using TMenuActions = QList<std::function<void()>>;

// What a menu shows. At: the point in the window's coordinates (pixels).
struct TMenuRequest {
    QStringList Items;
    TMenuActions Actions;
    QPointF At;
    QList<TMenuIcon> Icons;
    QList<int> Folds;   // per row: below -1 no fold column, -1 an empty cell, 0 folded, 1 unfolded
    QList<int> Depths;  // per row
    std::function<void(int row)> OnFold;
    QString Heading;    // of the swatch block
    QList<TMenuSwatch> Swatches;
};

struct TMenuRowPlan {
    bool Heading = false;
    TMenuIcon Icon;
    int Fold = -2;
    int Depth = 0;
    int Height = 0;
};

struct TMenuPlan {
    QList<TMenuRowPlan> Rows;
    bool IconColumn = false;
    double Width = 0;
    double SwatchHeight = 0;
    double Height = 0;
    bool Scrolls = false;  // the rows are higher than the room the panel has
    QPointF Place;         // top left in the zoom root
};

// A row is a heading when it has no action.
bool IsMenuHeading(const TMenuRequest& request, int row);
// The height of the swatch block (0 without swatches).
double SwatchBlockHeight(int swatches);
// Size and place of the panel. client: the room in units; at: the point in units;
// iconFont: an icon font is installed.
TMenuPlan PlanMenu(const TMenuRequest& request, const QSizeF& client, const QPointF& at, bool iconFont);

// The menus of a window. items/actions: row captions and actions by index; at: a point
// of the window (pixels).
void ShowMenu(TMainForm& form, const QStringList& items, const TMenuActions& actions, const QPointF& at,
              const QList<TMenuIcon>& icons = {});
void ShowTextMenu(TMainForm& form, const QStringList& items, const TMenuActions& actions, const QPointF& at);
void ShowFoldMenu(TPageWindow& window, const QStringList& items, const TMenuActions& actions, const QList<int>& folds,
                  const QList<int>& depths, std::function<void(int row)> onFold, const QPointF& at);
void ShowSwatchMenu(TMainForm& form, const QString& heading, const QList<TMenuSwatch>& swatches,
                    const QStringList& items, const TMenuActions& actions, const QPointF& at);
// Hides the menu; nothing when it was never made.
void CloseMenu(TMainForm& form);
bool MenuShown(TPageWindow& window);
// Closes the menu when it is shown; whether it was (Esc and the window's overlays).
bool CloseMenuIfShown(TMainForm& form);

// The choice of a row, as a click on it: nothing within 400 ms of a fold-arrow press,
// else the queued call. Swatches the same without the 400 ms rule.
void ChooseMenuRow(TMainForm& form, int row);
void ChooseMenuSwatch(TMainForm& form, int index);
// The queued part of a choice: close, anchor, action, anchor cleared (also when it raises).
void RunMenuAction(TMainForm& form, const std::function<void()>& action);

// The menu's controls, null until the first menu of the window.
struct TMenuWidgets {
    QWidget* Shade = nullptr;
    QWidget* Panel = nullptr;
    QWidget* SwatchBox = nullptr;
    QListWidget* List = nullptr;
};
TMenuWidgets MenuWidgetsOf(TMainForm& form);

// Switches the window's popup menu of captions and actions on (TMainFormParts::PopupMenus:
// TMainForm::TextMenu shows it).
void InstallPopupMenus();

}  // namespace pelidor
