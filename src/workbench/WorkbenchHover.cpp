/*
 * Tells the hover helper what opens, closes or is tracked under the pointer on the workbench
 * pages. RegisterWorkbenchHover adds one registration per hover step; each gets a window and its
 * helper, finds the page through WorkbenchOf and does nothing where the page is not built. The
 * callbacks it leaves behind can run after a page is gone, so they hold QPointers and test them
 * first. FitFilterRow stands apart: it is the arithmetic that wraps the filter pickers.
 */
#include "workbench/WorkbenchHover.h"

#include "app/PageWindow.h"
#include "app/menus/WindowHover.h"
#include "look/HoverHelper.h"
#include "workbench/computers/BranchBar.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/today/TodayPage.h"
#include "workbench/Workbench.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace pelidor {

namespace {

// A picker as a drop-down of its own pick panel.
void AddPickerHover(THoverHelper& hover, TComputersPage& page, TFilterKind kind)
{
    // A kind without an entry gives null here and gets no drop-down.
    QLineEdit* edit = page.PickEdits().value(int(kind));
    if (!edit)
        return;
    QPointer<TComputersPage> alive(&page);
    // The pickers share one panel, so "shown" alone is not enough. With the panel open for another
    // kind this is false, and the open callback below calls ShowPickPanel for its own kind.
    auto isOpen = [alive, kind] { return alive && alive->PickPanelShown() && alive->PickKind() == kind; };
    hover.AddDropDown(
        edit, isOpen,
        [alive, kind, isOpen] {
            if (alive && !isOpen())
                alive->ShowPickPanel(kind);
        },
        [alive] {
            if (alive)
                alive->HidePickPanel();
        },
        [alive]() -> QWidget* { return alive ? alive->PickPanel() : nullptr; });
}

// registration is a plain function pointer, so the lambdas passed in cannot capture anything; what
// they need has to come from the page.
void RegisterComputersPage(THoverStep step, void (*registration)(THoverHelper&, TComputersPage&))
{
    AddHoverRegistration(step, [registration](TPageWindow& form, THoverHelper& hover) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            registration(hover, *page);
    });
}

}  // namespace

// Registers nothing without a pick button. FBranchPickList is used untested, so it must exist
// whenever FPickButton does.
void TDetailPanel::RegisterHover(THoverHelper* hover)
{
    if (!hover || !FPickButton)
        return;
    hover->TrackRows(FBranchPickList);
    QPointer<TDetailPanel> alive(this);
    hover->AddDropDown(
        FPickButton, [alive] { return alive && alive->FBranchPickList->isVisible(); },
        [alive] {
            if (alive && !alive->FBranchPickList->isVisible())
                alive->PickClick();
        },
        [alive] {
            if (alive)
                alive->ShowPickList(false);
        },
        [alive]() -> QWidget* { return alive ? alive->FBranchPickList : nullptr; });
}

void TrackTableHover(TComputersTable& table, QWidget* control, const QPoint& clientPoint)
{
    QTableView* grid = table.Grid();
    if (!grid)
        return;
    // Stays -1 unless a row is found, and SetHoverRow still gets it at the end; that is what
    // clears the old hover row when the pointer leaves the table.
    int row = -1;
    QWidget* form = grid->window();
    const bool onTable = control && (control == grid || grid->isAncestorOf(control));
    if (onTable && grid->isVisible()) {
        const QRect rect(grid->mapTo(form, QPoint(0, 0)), grid->size());
        if (rect.contains(clientPoint)) {
            // The rectangle test works in window coordinates, but rowAt counts from the top of the
            // viewport, so the point is converted once more.
            const QPoint local = grid->viewport()->mapFrom(form, clientPoint);
            row = grid->rowAt(local.y());
            if (row < 0 || row >= table.RowCount())
                row = -1;
        }
    }
    table.SetHoverRow(row);
}

TFilterRowPlaces FitFilterRow(int width, const QList<int>& least)
{
    // A row with no room at all lays the pickers out as at three quarters.
    const QList<QRect> usual = FilterRowPlaces(std::max(width, 65), {});
    TFilterRowPlaces places;
    int x = 0;
    int y = 0;
    // Example: width 300, FilterRowPlaces gives 140 at 0 and 152 at 148, least is 100 and 200. The
    // first stays 140 wide and x becomes 148. The second ends at 300, so it is the rest picker; it
    // needs 200, 148 + 200 is past 300, and it goes to x 0, y 34 with the full 300.
    for (qsizetype i = 0; i < usual.size(); ++i) {
        // The last picker that takes the rest of the row takes what the others left.
        const bool rest = usual[i].right() + 1 == width;
        int w = std::max(rest ? width - x : usual[i].width(), least.value(i));
        // With x at 0 a picker never wraps: one wider than the whole row would only leave an empty
        // line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += 34;
            if (rest)
                w = std::max(width, least.value(i));
        }
        places.Rects << QRect(x, y, w, 30);
        x += w + 8;
    }
    // y is the top of the last line: one line gives 30, two give 64.
    places.Height = y + 30;
    return places;
}

void RegisterWorkbenchHover()
{
    // The initializer of a function's static runs once per process, so further calls add no second
    // set of registrations.
    static const bool once = [] {
        RegisterComputersPage(THoverStep::Pickers, [](THoverHelper& hover, TComputersPage& page) {
            for (TFilterKind kind : FilterKindOrder)
                AddPickerHover(hover, page, kind);
        });
        AddHoverRegistration(THoverStep::NeedsList, [](TPageWindow& form, THoverHelper& hover) {
            if (TTodayPage* today = WorkbenchOf(form).Today; today && today->NeedsList())
                hover.TrackRows(today->NeedsList());
        });
        RegisterComputersPage(THoverStep::SearchArea, [](THoverHelper& hover, TComputersPage& page) {
            QPushButton* button = page.AreaButton();
            if (!button)
                return;
            QPointer<TComputersPage> alive(&page);
            hover.AddDropDown(
                button, [alive] { return alive && alive->AreaPanelShown(); },
                [alive] {
                    if (alive && !alive->AreaPanelShown())
                        alive->ShowAreaPanel();
                },
                [alive] {
                    if (alive)
                        alive->HideAreaPanel();
                },
                [alive]() -> QWidget* { return alive ? alive->AreaPanel() : nullptr; });
        });
        RegisterComputersPage(THoverStep::BranchVars, [](THoverHelper& hover, TComputersPage& page) {
            TBranchBar* bar = page.BranchBar();
            if (!bar || !bar->VarsButton())
                return;
            QPointer<TBranchBar> alive(bar);
            // isHidden reads the row's own flag. isVisible would also be false while the page
            // around an open row is not shown.
            auto shown = [alive] { return alive && alive->VarRow() && !alive->VarRow()->isHidden(); };
            hover.AddDropDown(
                bar->VarsButton(), shown,
                [alive, shown] {
                    if (alive && !shown())
                        alive->BranchVarsClick();
                },
                [alive] {
                    if (!alive || !alive->VarRow())
                        return;
                    // Hidden first, so that the bar is laid out with the row already gone.
                    alive->VarRow()->hide();
                    alive->LayOutBranchBar();
                },
                [alive]() -> QWidget* { return alive ? alive->VarRow() : nullptr; });
        });
        RegisterComputersPage(THoverStep::Detail, [](THoverHelper& hover, TComputersPage& page) {
            if (page.Detail())
                page.Detail()->RegisterHover(&hover);
        });
        RegisterComputersPage(THoverStep::TableTracker, [](THoverHelper& hover, TComputersPage& page) {
            if (!page.Table())
                return;
            QPointer<TComputersTable> table(page.Table());
            hover.AddTracker([table](QWidget* control, const QPoint& clientPoint) {
                if (table)
                    TrackTableHover(*table, control, clientPoint);
            });
        });
        AddHoverRegistration(THoverStep::Hint, [](TPageWindow& form, THoverHelper& hover) {
            TComputersPage* page = WorkbenchOf(form).Computers;
            QPointer<TComputersTable> table(page ? page->Table() : nullptr);
            QPointer<TPageWindow> alive(&form);
            // The helper has one HintProvider, which is assigned and not added to, so the table's
            // hints and the page hints have to share this function.
            hover.HintProvider = [table, alive](QWidget* control, const QPoint& clientPoint) -> QString {
                if (table && control && (control == table->Grid() || table->Grid()->isAncestorOf(control)))
                    return table->TableCellHint(clientPoint);
                if (alive && PageHintAt())
                    return PageHintAt()(*alive, control, clientPoint);
                return {};
            };
        });
        return true;
    }();
    (void)once;
}

}  // namespace pelidor
