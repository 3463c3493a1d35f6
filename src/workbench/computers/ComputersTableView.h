#pragma once
// The Table view of the Computers page: a grid over a model (cells are made when the
// grid draws them), the health tints and the hover wash from a delegate, the colour key
// under the grid, and the title and cell menus. Column order, visibility and widths
// live in the grid's header and go to the setting TableColumns; the sort lives here and
// in TableSortColumn / TableSortDesc.
//
// The page hands each build the shown computers (list indexes); the table keeps the
// sorted order of the list per sort column, so a keystroke only walks it. A new list may
// bring its order and the shown rows sorted where it was prepared, shared rather than
// copied; rows the same as those shown only draw their cells again (the page says when:
// a new list's in its turn after the store's notice). A large list is
// otherwise sorted on the thread pool: until its order is back the table shows the rows in the
// order shown before (or in list order), then builds again with the new one.

#include "core/Async.h"
#include "workbench/computers/ComputersTable.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QWidget>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

class QHeaderView;
class QLabel;
class QListView;
class QTableView;

namespace pelidor {

class TAppSettings;
class TComputersPage;
class TPageWindow;

// The rows of the table: list indexes in sorted order. Texts, tints and hints are made
// when the grid asks for them.
class TComputersTableModel : public QAbstractTableModel {
public:
    static constexpr int TintRole = Qt::UserRole + 1;

    TComputersTableModel(const TAppSettings& settings, QObject* parent)
        : QAbstractTableModel(parent), FSettings(settings)
    {
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(FRows->size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : TableColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows and the sort shown in the titles: one reset of the grid; false where the rows
    // are the same list indexes in the same order (a new list of the same computers): the
    // grid keeps its selection and scroll place, and the caller has it draw its cells again
    // (a change notice makes the grid measure every changed cell first).
    bool SetRows(std::shared_ptr<const std::vector<int>> rows, int sortCol, bool sortDesc);
    // One change notice over every cell (for an assistive technology, which reads it).
    void RowsChanged()
    {
        if (!FRows->empty())
            Q_EMIT dataChanged(index(0, 0), index(int(FRows->size()) - 1, TableColumnCount - 1));
    }
    // The list index of a row; -1 outside.
    int IndexOfRow(int row) const;
    // Every row's list index, in row order.
    const std::shared_ptr<const std::vector<int>>& Rows() const { return FRows; }
    // The record of a row; null outside or when the list changed under it.
    const JsonValue* Record(int row) const;
    QString CellText(int row, int tag) const;
    // The tint of a cell (0 for none) and, for a tinted health cell, its finding.
    quint32 CellTint(int row, int tag, QString* finding = nullptr) const;

private:
    const TAppSettings& FSettings;
    std::shared_ptr<const std::vector<int>> FRows = std::make_shared<const std::vector<int>>();
    int FSortCol = 0;
    bool FSortDesc = false;
};

// Paints the hover wash of the row under the pointer and a cell's health tint under its
// text; a selected row keeps the selection's own colours.
class TTableTintDelegate : public QStyledItemDelegate {
public:
    TTableTintDelegate(std::function<int()> hoverRow, QObject* parent)
        : QStyledItemDelegate(parent), FHoverRow(std::move(hoverRow))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<int()> FHoverRow;
};

class TComputersTable : public QWidget {
public:
    TComputersTable(TComputersPage& page, QWidget* parent);
    ~TComputersTable() override { FAlive->Kill(); }

    // Fills the grid with the shown computers (list indexes of the store's list), sorted,
    // keeping the detail panel's computer selected and the scroll place; sorted: the shown
    // computers already in the order of the sort now (the list's part), when given.
    void Build(const std::vector<int>& shown, bool filtered, bool onlyFavorites,
               std::shared_ptr<const std::vector<int>> sorted = nullptr);
    // Keeps an order of the store's list sorted elsewhere (the list's part) for the sort.
    void TakeSorted(int sortCol, bool sortDesc, std::shared_ptr<const std::vector<int>> order);
    QString CountLine() const { return FCountLine; }
    // The rows stay, their texts may have changed: told as changed only where an assistive
    // technology listens, else the grid draws them again.
    void RowsRedrawn();
    // The store changed (0: a whole new list): the kept orders are made again, unless only
    // branch tags were read again (TComputerStore::BranchTagsChangedAt).
    void StoreChanged(int id);

    // ---- columns -----------------------------------------------------------------
    TTableLayout Layout() const;
    void SaveTableColumns();
    int VisibleColumnCount() const;
    void FitColumn(int tag);
    void TableHeaderClick(int tag);
    // The health colours were switched or their limits changed (TWindowEvents::
    // HealthColorsChanged; the settings hold the new state): the list and the shown computer
    // are drawn again.
    void HealthColorsChange();

    // ---- rows --------------------------------------------------------------------
    int RowCount() const;
    // The computer id of a row; 0 outside.
    int RowId(int row) const;
    QList<int> RowIds() const;
    // The hint of the cell under a point of the window: the health finding of a tinted
    // cell; empty for none.
    QString TableCellHint(const QPoint& windowPoint) const;
    void SetHoverRow(int row);
    int HoverRow() const { return FHoverRow; }

    // ---- menus -------------------------------------------------------------------
    // The title menu of a column (it becomes the pressed title).
    TTextMenu HeaderMenu(int tag);
    // Sets the right-clicked cell from a point of the grid's viewport (the current row
    // when no cell is there) and selects its row; the cell menu.
    TTextMenu GridMouseUp(const QPoint& viewportPoint);
    void FitThisColumn();
    void FitAllColumns();
    void HideThisColumn();
    void MoveColumn(int direction);
    void ToggleColumn(int tag);
    void ResetColumns();
    void CopyCellClick();
    void CopyRowClick();
    void ReloadRowClick();
    int CtxCol() const { return FCtxCol; }
    int CtxRow() const { return FCtxRow; }

    // ---- room ----------------------------------------------------------------------
    // Where the page is too low for the rows it wants, the table gives up room in steps
    // (its fold): 1 the colour key's note goes into the key's balloon, 2 the rows stand
    // closer, 3 the colour key goes too (KeyText then belongs in the count line's
    // balloon). 0 shows everything.
    static constexpr int MostFold = 3;
    void SetFold(int fold);
    int Fold() const { return FFold; }
    // The height the table needs to show rows whole rows at a fold.
    int NeededHeight(int rows, int fold) const;
    QString KeyText() const;
    // The rows' height follows the grid's font, its zoom and the fold.
    void FitRowHeight();

    // ---- parts, for the page and the tests ------------------------------------------
    QTableView* Grid() const { return FGrid; }
    QHeaderView* Header() const;
    TComputersTableModel* Model() const { return FModel; }
    QWidget* ColourKey() const { return FKey; }
    int SortCol() const { return FSortCol; }
    bool SortDesc() const { return FSortDesc; }
    void SetSort(int col, bool desc)
    {
        FSortCol = col;
        FSortDesc = desc;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildColourKey();
    void PlaceKeyNote();
    bool KeyNoteBeside() const;
    void ApplyLayout(const TTableLayout& layout);
    // A width in pixels at the zoom shown, in units.
    static int PixelsToUnits(int pixels);
    // Gives the shown columns their widths at the zoom shown.
    void ZoomWidths();
    void TableSelChanged();
    void ColumnMoved();
    void Rebuild();
    void ShowMenu(const TTextMenu& menu, const QPoint& windowPoint);
    // The kept order of the sort now; else the order shown before, or nullptr (list order)
    // while the sort's own order is made on the pool.
    const TTableOrder* OrderFor(const JsonValue* computers);
    // Lets go of the kept orders when they were made for another list.
    void KeepOrdersFor(const JsonValue* computers);
    void SortInBackground(const JsonValue* computers, std::pair<int, bool> sort);
    int RowOfId(int id) const;

    TComputersPage& FPage;
    TAppSettings& FSettings;
    QTableView* FGrid = nullptr;
    TComputersTableModel* FModel = nullptr;
    QWidget* FKey = nullptr;
    QLabel* FKeyNote = nullptr;
    int FKeyLevelsWidth = 0;
    int FFold = 0;
    int FSortCol = 0;
    bool FSortDesc = false;
    bool FBuildingTable = false;
    bool FArranging = false;  // the header is changed by the table itself
    int FHoverRow = -1;
    int FHeaderCol = 0;
    int FCtxCol = -1;
    int FCtxRow = -1;
    int FWidths[TableColumnCount] = {};  // the width of each column in units, also while hidden
    QString FCountLine;
    std::optional<std::tuple<bool, int, int, bool, bool>> FCountLineFor;  // what FCountLine tells
    // The kept sorted orders of the current list, per sort column and direction (a row's
    // id is read from the list's sort keys).
    std::map<std::pair<int, bool>, TTableOrder> FOrders;
    const JsonValue* FOrdersFor = nullptr;
    quint64 FOrdersSerial = 0;  // the store's list serial of FOrdersFor
    std::pair<int, bool> FShownSort{-1, false};  // the order the rows are in now
    std::pair<int, bool> FSorting{-1, false};    // the sort made on the pool now
    // The last build's arguments, for the build again when a sort is back (the shown
    // computers only while that sort is on the pool).
    std::vector<int> FLastShown;
    bool FLastFiltered = false;
    bool FLastOnlyFavorites = false;
    IAlivePtr FAlive;
};

// Lists of at least this many computers are sorted on the thread pool (tests set it).
namespace testing {
void SetTableSortInBackgroundFrom(int count);
}

// The tree's right-click menu: its one entry reads the device in the detail panel again.
// The right button does not change the tree's selection.
TTextMenu TreeReloadMenu(TComputersPage& page);
void InstallTreeReloadMenu(TComputersPage& page, QListView* list);

}  // namespace pelidor
