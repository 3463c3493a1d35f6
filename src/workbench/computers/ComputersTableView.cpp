/*
 * Shows the list of computers as a grid whose columns can be sorted, moved, hidden and fitted, and
 * keeps grid, settings and detail panel in step. Build takes the shown list indexes, puts them in
 * the order of the chosen sort and hands them to the model, which reads cells from the store as
 * the view asks for them. Sorted orders are kept per column and direction until the list or a
 * computer changes; a long list is sorted on the pool and built again when the result is back.
 * Rows are bare list indexes, so they count only for the list serial they were built with. A
 * header section's logical index is the column's tag, its visual index the display place.
 */
#include "workbench/computers/ComputersTableView.h"

#include "app/MainFormParts.h"
#include "computers/ColumnHealth.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/detail/DeviceReload.h"

#include <QAccessible>
#include <QEvent>
#include <algorithm>
#include <cmath>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace pelidor {

namespace {

QDateTime Now()
{
    return CurrentClock()->Now();
}

// The tree's right button: the press keeps the selection, the release shows the menu.
class TTreeMenuFilter : public QObject {
public:
    TTreeMenuFilter(TComputersPage& page, QObject* parent) : QObject(parent), FPage(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        if (type == QEvent::MouseButtonRelease) {
            // The event comes in the list viewport's coordinates, the menu is placed in the
            // form's.
            const QPoint at = static_cast<QWidget*>(watched)->mapTo(&FPage.Form(), mouse->position().toPoint());
            const TTextMenu menu = TreeReloadMenu(FPage);
            FPage.Form().TextMenu(menu.Items, menu.Actions, at);
        }
        // Press, double-click and release of the right button all end here, so the list never
        // handles them and its selection stays as it was.
        return true;
    }

private:
    TComputersPage& FPage;
};

}  // namespace

// ---- the delegate -------------------------------------------------------------------------

void TTableTintDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base class would let the style highlight the single cell under the mouse. The copy drops
    // that state, and the whole hovered row gets its wash here instead.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_MouseOver;
    // A selected row gets neither wash nor tint, so the selection colour stays readable. In other
    // rows the wash goes down first and the health tint over it.
    if (!(option.state & QStyle::State_Selected)) {
        const quint32 tint = index.data(TComputersTableModel::TintRole).toUInt();
        if (FHoverRow && index.row() == FHoverRow())
            painter->fillRect(option.rect, ToQColor(ThemeAccentWashColor()));
        if (tint != 0)
            painter->fillRect(option.rect, ToQColor(tint));
    }
    // Painted last: the fills above would otherwise cover the text.
    QStyledItemDelegate::paint(painter, plain, index);
}

// ---- the model --------------------------------------------------------------------------

bool TComputersTableModel::SetRows(std::shared_ptr<const std::vector<int>> rows, int sortCol, bool sortDesc)
{
    // A null list becomes an empty one, because the row methods dereference FRows without a check.
    if (!rows)
        rows = std::make_shared<const std::vector<int>>();
    const bool sameSort = sortCol == FSortCol && sortDesc == FSortDesc;
    // The same shared vector is recognised by its pointer, which spares comparing long lists item
    // by item. Equal rows cause no reset, since a reset would cost the view its selection and its
    // scroll position.
    const bool reset = rows != FRows && *rows != *FRows;
    if (reset)
        beginResetModel();
    FRows = std::move(rows);
    FSortCol = sortCol;
    FSortDesc = sortDesc;
    if (reset)
        endResetModel();
    // The arrow of the sorted column is part of its title text, so the old and the new column both
    // have to be read again.
    if (!sameSort)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, TableColumnCount - 1);
    // False tells the caller that the rows stayed; the cells in them may still have changed and
    // need a redraw.
    return reset;
}

int TComputersTableModel::IndexOfRow(int row) const
{
    return row >= 0 && row < int(FRows->size()) ? (*FRows)[size_t(row)] : -1;
}

const JsonValue* TComputersTableModel::Record(int row) const
{
    // The index was taken from the list the rows were built for. It is checked against the present
    // list, which may be shorter by now, and an entry that is no object counts as no record.
    const int index = IndexOfRow(row);
    const JsonValue* computers = ComputerStore().Computers();
    if (index < 0 || !computers || index >= computers->Count() || !computers->At(index).IsObject())
        return nullptr;
    return &computers->At(index);
}

QString TComputersTableModel::CellText(int row, int tag) const
{
    // The row number comes from the place in the grid, not from the record: the first row shows 1
    // under any sort or filter.
    if (tag == TableNumberTag)
        return row >= 0 && row < int(FRows->size()) ? QString::number(row + 1) : QString();
    const JsonValue* record = Record(row);
    if (!record)
        return {};
    // The favourite lookup is made for tag 12 alone; the && spares it for the other columns.
    return TableCellText(*record, tag, tag == 12 && ComputerStore().IsFavorite(record), Now());
}

quint32 TComputersTableModel::CellTint(int row, int tag, QString* finding) const
{
    THealthKind kind;
    // A column without a health check ends here before any record is read. kind is set only when
    // ColumnHealthKind says yes, and finding is left untouched on this early return, so callers
    // pass in an empty string.
    const JsonValue* record = ColumnHealthKind(tag, kind) ? Record(row) : nullptr;
    if (!record)
        return 0;
    QString text;
    // A tint of 0 means no colour, and then the finding is emptied too: a balloon appears only on
    // a coloured cell.
    const quint32 tint = HealthLevelColor(CheckHealth(record, kind, &FSettings, text, Now()));
    if (finding)
        *finding = tint != 0 ? text : QString();
    return tint;
}

QVariant TComputersTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellText(index.row(), index.column());
    case TintRole: return CellTint(index.row(), index.column());
    case Qt::ToolTipRole: {
        QString finding;
        CellTint(index.row(), index.column(), &finding);
        return finding.isEmpty() ? QVariant() : QVariant(finding);
    }
    default: return {};
    }
}

QVariant TComputersTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= TableColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        QString title = TableColumnTitle(section);
        if (section == FSortCol)
            title += FSortDesc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
        return title;
    }
    if (role == Qt::ToolTipRole)
        return TableColumnHint(section);
    return {};
}

// ---- the table ------------------------------------------------------------------------------

TComputersTable::TComputersTable(TComputersPage& page, QWidget* parent)
    : QWidget(parent), FPage(page), FSettings(page.Form().Settings()), FAlive(NewAlive())
{
    setObjectName(QStringLiteral("Table"));
    RegisterTableSortColumns();
    // The saved column number is taken unchecked; Build turns one outside the columns into 0.
    FSortCol = FSettings.TableSortColumn;
    FSortDesc = FSettings.TableSortDesc;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FModel = new TComputersTableModel(FSettings, this);
    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setModel(FModel);
    // The delegate asks for the hovered row at each paint, so SetHoverRow needs no more than a
    // repaint.
    FGrid->setItemDelegate(new TTableTintDelegate([this] { return FHoverRow; }, FGrid));
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setWordWrap(false);
    FGrid->setCornerButtonEnabled(false);
    FGrid->verticalHeader()->hide();
    FitRowHeight();
    // Zoomed far in, the page scrolls before the grid shows fewer than about four rows.
    FGrid->setMinimumHeight(130);
    // Without tracking, the viewport would get mouse moves only while a button is held.
    FGrid->viewport()->setMouseTracking(true);
    FGrid->viewport()->installEventFilter(this);
    TrackUiGrid(FGrid);

    QHeaderView* header = FGrid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(20);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double-click on the line between two titles fits the column left of it by the
    // table's own rule, not the view's.
    disconnect(header, &QHeaderView::sectionHandleDoubleClicked, FGrid, nullptr);
    // Done before the signals below are connected, so restoring the saved layout does not save it
    // again.
    ApplyLayout(MakeTableColumns(FSettings.TableColumns));

    connect(header, &QHeaderView::sectionClicked, this, [this](int tag) { TableHeaderClick(tag); });
    // Moves made in code raise this signal too. They run under FArranging and save for themselves.
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!FArranging)
            ColumnMoved();
    });
    // Hiding a section reports a size of 0. That must not reach FWidths, which still has to know
    // the width for when the column is shown again.
    connect(header, &QHeaderView::sectionResized, this, [this](int tag, int, int size) {
        // The widths are kept in units: a width set here in code is one already.
        if (FArranging || tag < 0 || tag >= TableColumnCount || size <= 0 || size == ToPixels(FWidths[tag]))
            return;
        FWidths[tag] = PixelsToUnits(size);
        // A width dragged by hand goes out with the next save of the settings.
        FSettings.TableColumns = TableColumnsText(Layout());
    });
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int tag) {
        FitColumn(tag);
        SaveTableColumns();
    });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        QHeaderView* h = Header();
        // Right of the last title there is no section and the index is -1: no menu there.
        const int tag = h->logicalIndexAt(at);
        if (tag >= 0)
            ShowMenu(HeaderMenu(tag), h->viewport()->mapTo(&FPage.Form(), at));
    });
    // The row signal, not the cell one: moving sideways within a row leaves the panel alone.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { TableSelChanged(); });
    connect(FGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const int id = RowId(index.row()))
            FPage.ShowComputerWindow(id);
    });
    // A zoom step scales the columns with their texts.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] { ZoomWidths(); });
    layout->addWidget(FGrid, 1);
    BuildColourKey();
    layout->addWidget(FKey);
}

QHeaderView* TComputersTable::Header() const
{
    return FGrid->horizontalHeader();
}

// The key is a column of rows whose first item is the line with the two colours. PlaceKeyNote and
// NeededHeight take that item by its place and cast it, so it has to stay first.
void TComputersTable::BuildColourKey()
{
    FKey = new QWidget(this);
    FKey->setObjectName(QStringLiteral("ColourKey"));
    auto* rows = new QVBoxLayout(FKey);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(2);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rows->addLayout(row);
    const struct {
        THealthLevel Level;
        const char* Text;
    } levels[] = {{THealthLevel::hlWarn, "worth a look"}, {THealthLevel::hlBad, "needs attention"}};
    for (const auto& level : levels) {
        auto* square = new QLabel(FKey);
        square->setFixedSize(14, 14);
        square->setAttribute(Qt::WA_TransparentForMouseEvents);
        square->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2;")
                                  .arg(ToQColor(HealthLevelColor(level.Level)).name(QColor::HexArgb),
                                       ToQColor(ThemeLineColor()).name()));
        row->addWidget(square, 0, Qt::AlignVCenter);
        row->addSpacing(6);
        QLabel* text = NewLabel(FKey, QString::fromUtf8(level.Text), 12, ThemeTextColor(), false);
        text->setFixedWidth(text->sizeHint().width());
        row->addWidget(text, 0, Qt::AlignVCenter);
        if (level.Level == THealthLevel::hlWarn)
            row->addSpacing(12);
    }
    row->addSpacing(12);
    // Measured before the note joins the row: KeyNoteBeside adds the note's own width to this one
    // to see whether both fit on one line.
    FKeyLevelsWidth = row->sizeHint().width();
    FKeyNote = NewLabel(FKey, QStringLiteral("Rest the mouse on a coloured cell to see why. The limits are in Settings."),
                        12, ThemeMutedTextColor(), false);
    FKeyNote->setObjectName(QStringLiteral("ColourKeyNote"));
    FKeyNote->setWordWrap(true);
    FKeyNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FitWrappedHeight(FKeyNote, 18);
    row->addWidget(FKeyNote, 1);
    // The key's width decides where the note stands, so the filter places it again at each resize
    // of the key.
    FKey->installEventFilter(this);
    FKey->setVisible(FSettings.HealthColors);
}

// The note stands right of the two colours when the key is wide enough for its text on
// one line, else on lines of its own below them; folded, it is in the key's balloon
// instead of below.
bool TComputersTable::KeyNoteBeside() const
{
    // Taken from the text and not from the label, whose size depends on where it stands at the
    // moment.
    const int noteWidth = FKeyNote->fontMetrics().horizontalAdvance(FKeyNote->text()) + 8;
    return FKey->width() >= FKeyLevelsWidth + noteWidth;
}

void TComputersTable::PlaceKeyNote()
{
    auto* rows = static_cast<QVBoxLayout*>(FKey->layout());
    auto* row = static_cast<QHBoxLayout*>(rows->itemAt(0)->layout());
    const bool beside = KeyNoteBeside();
    const bool folded = !beside && FFold >= 1;
    FKeyNote->setVisible(!folded);
    FKey->setToolTip(folded ? FKeyNote->text() : QString());
    // The note already stands where it belongs. This runs at every resize, and moving it
    // regardless would pile up stretches in the row.
    if (beside == (row->indexOf(FKeyNote) >= 0))
        return;
    if (beside) {
        // Back in the row, the note takes over the free space itself. The loop below then drops
        // the stretch that held its place, but spares the fixed gaps, which do not expand.
        rows->removeWidget(FKeyNote);
        row->addWidget(FKeyNote, 1);
    } else {
        row->removeWidget(FKeyNote);
        // The stretch takes the note's place, so the colours stay at the left instead of spreading
        // over the width.
        row->addStretch(1);
        rows->addWidget(FKeyNote);
    }
    // A stretch left behind by an earlier move goes.
    for (int i = row->count() - 1; i >= 0; --i)
        if (row->itemAt(i)->spacerItem() && row->itemAt(i)->spacerItem()->expandingDirections() && beside)
            delete row->takeAt(i);
}

// Folds the table in steps as room gets short. From 1 the note is hidden unless it fits beside the
// colours, from 2 the rows have less padding, from 3 the whole key is gone. NeededHeight works
// with the same steps, so a change here has to be made there too.
void TComputersTable::SetFold(int fold)
{
    fold = std::clamp(fold, 0, MostFold);
    if (fold == FFold)
        return;
    FFold = fold;
    PlaceKeyNote();
    FKey->setVisible(FSettings.HealthColors && FFold < 3);
    FitRowHeight();
}

void TComputersTable::FitRowHeight()
{
    const int height = FGrid->fontMetrics().height() + ToPixels(FFold >= 2 ? 4 : 8);
    // Set only when it differs, which spares the view a new layout of its rows.
    if (FGrid->verticalHeader()->defaultSectionSize() != height)
        FGrid->verticalHeader()->setDefaultSectionSize(height);
}

// Works out the height for a number of rows at some fold without applying that fold. With a font
// 16 pixels high and a padding of 8 pixels, ten rows take 240; at fold 2 with a padding of 4 they
// take 200. The horizontal scroll bar is counted whether it shows or not.
int TComputersTable::NeededHeight(int rows, int fold) const
{
    QHeaderView* header = Header();
    const int grid = rows * (FGrid->fontMetrics().height() + ToPixels(fold >= 2 ? 4 : 8)) + 2 * FGrid->frameWidth() +
                     std::max(header->height(), header->minimumHeight()) +
                     FGrid->horizontalScrollBar()->sizeHint().height();
    if (!FSettings.HealthColors || fold >= 3)
        return grid;
    auto* keyRows = static_cast<QVBoxLayout*>(FKey->layout());
    int key = keyRows->contentsMargins().top() + keyRows->itemAt(0)->sizeHint().height();
    // Below the colours the note takes room only at fold 0, as from fold 1 it is hidden there.
    // Beside them it adds no line.
    if (fold == 0 && !KeyNoteBeside())
        key += keyRows->spacing() + FKeyNote->heightForWidth(FKey->width());
    return grid + key;
}

QString TComputersTable::KeyText() const
{
    return QStringLiteral("Amber cells are worth a look, red cells need attention. ") + FKeyNote->text();
}

void TComputersTable::ApplyLayout(const TTableLayout& layout)
{
    // The move and resize handlers keep still while this is set; otherwise each step below would
    // be taken for the user's.
    FArranging = true;
    QHeaderView* header = Header();
    for (int place = 0; place < int(layout.size()); ++place) {
        const TTableColumn& column = layout[size_t(place)];
        // Places are filled from the left, so those before this one are final. The column's
        // present place is asked anew each time because earlier moves have shifted it. Tags index
        // FWidths unchecked and have to lie in 0 to 24.
        header->moveSection(header->visualIndex(column.Tag), place);
        FWidths[column.Tag] = column.Width;
        // The width is given while the section is visible, and hiding comes last: a hidden section
        // has size 0.
        header->setSectionHidden(column.Tag, false);
        header->resizeSection(column.Tag, ToPixels(column.Width));
        header->setSectionHidden(column.Tag, !column.Visible);
    }
    FArranging = false;
}

// Order and visibility come from the header, the widths from FWidths. The header's own sizes would
// be 0 for hidden columns and in zoomed pixels for the rest.
TTableLayout TComputersTable::Layout() const
{
    TTableLayout layout;
    const QHeaderView* header = Header();
    for (int place = 0; place < header->count(); ++place) {
        const int tag = header->logicalIndex(place);
        layout.push_back({tag, FWidths[tag], !header->isSectionHidden(tag)});
    }
    return layout;
}

void TComputersTable::SaveTableColumns()
{
    // Set before the try, so the layout holds for this session even when writing it fails.
    FSettings.TableColumns = TableColumnsText(Layout());
    try {
        FPage.Form().SaveSettings(true);
    } catch (const std::exception& e) {
        // This runs from signal handlers and menu actions, so a failed save is reported here and
        // not thrown on through Qt.
        FPage.Form().ReportError(QStringLiteral("Saving the table columns"), e);
    }
}

int TComputersTable::VisibleColumnCount() const
{
    int count = 0;
    for (int tag = 0; tag < TableColumnCount; ++tag)
        if (!Header()->isSectionHidden(tag))
            ++count;
    return count;
}

void TComputersTable::ColumnMoved()
{
    SaveTableColumns();
}

void TComputersTable::Rebuild()
{
    FPage.BuildTree();
}

// ---- building -------------------------------------------------------------------------------

namespace {

// A sort of 200,000 takes tens of milliseconds: from here on it leaves the UI thread.
int gSortInBackgroundFrom = 20000;

}  // namespace

namespace testing {
// Lists of at least this many entries are sorted on the pool. With 0 even a short list goes there,
// as soon as there is a list.
void SetTableSortInBackgroundFrom(int count)
{
    gSortInBackgroundFrom = count;
}
}  // namespace testing

void TComputersTable::KeepOrdersFor(const JsonValue* computers)
{
    TComputerStore& store = ComputerStore();
    // The address alone does not prove it is the same list, so the serial has to match as well.
    if (computers != FOrdersFor || store.ListSerial() != FOrdersSerial) {
        FOrders.clear();
        FOrdersFor = computers;
        FOrdersSerial = store.ListSerial();
        FShownSort = {-1, false};
        // Forgetting the running sort makes its late result be dropped when it comes back.
        FSorting = {-1, false};
    }
}

// Adds an order made elsewhere to the kept ones. It has to belong to the store's present list;
// that is not checked here. Orders of an older list go first, or the next OrderFor would throw
// this one out with them.
void TComputersTable::TakeSorted(int sortCol, bool sortDesc, std::shared_ptr<const std::vector<int>> order)
{
    const JsonValue* computers = ComputerStore().Computers();
    KeepOrdersFor(computers);
    FOrders[{sortCol, sortDesc}].Share(computers, sortCol, sortDesc, std::move(order));
}

// Gives the order to show now, which for a long list may still be that of the previous sort. Null
// means nothing has been sorted for this list yet. The pointer leads into FOrders and holds until
// that is cleared.
const TTableOrder* TComputersTable::OrderFor(const JsonValue* computers)
{
    TComputerStore& store = ComputerStore();
    const TListSortKeys& keys = store.SortKeys();
    KeepOrdersFor(computers);
    const std::pair<int, bool> sort{FSortCol, FSortDesc};
    if (const auto it = FOrders.find(sort); it != FOrders.end() && it->second.IsFor(computers, FSortCol, FSortDesc)) {
        FShownSort = sort;
        return &it->second;
    }
    const auto favorite = [computers](int index) { return ComputerStore().IsFavorite(&computers->At(index)); };
    // Short lists, and no list at all, are sorted on the spot, so the order returned is that of
    // the chosen sort.
    if (!computers || computers->Count() < gSortInBackgroundFrom) {
        TTableOrder& order = FOrders[sort];
        order.Build(computers, keys, FSortCol, FSortDesc, favorite, Now());
        FShownSort = sort;
        return &order;
    }
    // Typing in the filter builds again and again while a sort is running; the same sort is
    // started only once.
    if (FSorting != sort) {
        FSorting = sort;
        SortInBackground(computers, sort);
    }
    // FShownSort stays at the old sort here, and Build reads from that whether the chosen order is
    // ready.
    const auto shown = FOrders.find(FShownSort);
    return shown != FOrders.end() ? &shown->second : nullptr;
}

void TComputersTable::SortInBackground(const JsonValue* computers, std::pair<int, bool> sort)
{
    // The keys are copied here; the pool only sorts the copy.
    auto input = std::make_shared<TTableSortInput>(TableSortInput(
        computers, ComputerStore().SortKeys(), sort.first, sort.second,
        [computers](int index) { return ComputerStore().IsFavorite(&computers->At(index)); }, Now()));
    auto order = std::make_shared<std::vector<int>>();
    // The serial at the start, compared with the one current when the result arrives.
    const quint64 serial = FOrdersSerial;
    RunInBackground(
        FAlive,
        [input, order]() -> std::optional<JsonValue> {
            *order = SortTableRows(*input);
            // The sorted indexes travel in the vector both lambdas share; this empty value merely
            // fills the job's return type.
            return JsonValue();
        },
        [this, computers, sort, serial, order](JsonValue*) {
            // The list may be gone by now: its pointer is compared here, not followed.
            if (computers != FOrdersFor || serial != FOrdersSerial || FSorting != sort)
                return;  // another list, or another sort asked for since
            FSorting = {-1, false};
            FOrders[sort].Take(computers, sort.first, sort.second, std::move(*order));
            // The user may still be waiting for this sort. The build with the last shown rows then
            // finds the order just taken and replaces the old one on screen.
            if (std::pair<int, bool>{FSortCol, FSortDesc} == sort)
                Build(FLastShown, FLastFiltered, FLastOnlyFavorites);
        },
        {});
}

void TComputersTable::StoreChanged(int id)
{
    // Branch tags read again move no computer in any column: the kept orders stay.
    if (id == 0 && ComputerStore().BranchTagsChangedAt())
        return;
    // One changed computer may sort elsewhere or carry another id now.
    FOrders.clear();
    // The serial is left alone: RowId can go on reading the rows on screen until the next build,
    // as long as the list itself is the same.
    FOrdersFor = nullptr;
    FShownSort = {-1, false};
    FSorting = {-1, false};
}

// Puts the shown computers on the grid in the chosen order, then restores selection, scroll
// position, count line and panel. sorted, when given, holds the same rows already in order and
// spares the walk.
void TComputersTable::Build(const std::vector<int>& shown, bool filtered, bool onlyFavorites,
                            std::shared_ptr<const std::vector<int>> sorted)
{
    FKey->setVisible(FSettings.HealthColors && FFold < 3);
    TDetailPanel* detail = FPage.Detail();
    // Read before the rows change: the selection is put back by this id, as row numbers mean
    // something else afterwards.
    const int detailId = detail ? detail->ComputerId() : 0;
    if (FSortCol < 0 || FSortCol >= TableColumnCount)
        FSortCol = 0;
    FLastFiltered = filtered;
    FLastOnlyFavorites = onlyFavorites;
    const JsonValue* computers = ComputerStore().Computers();
    const TTableOrder* order = OrderFor(computers);
    // Kept for the build again when the sort made on the pool for this build is back.
    if (FSorting == std::pair<int, bool>{FSortCol, FSortDesc} && &shown != &FLastShown)
        FLastShown = shown;
    // A ready-made list is used only if the chosen order is the one in force. Otherwise the shown
    // rows are picked from the order at hand: from 4, 1, 3, 0, 2 with 0, 1 and 2 shown come 1, 0,
    // 2. Without any order they stay as they came.
    std::shared_ptr<const std::vector<int>> rows =
        sorted && order && FShownSort == std::pair<int, bool>{FSortCol, FSortDesc} ? std::move(sorted)
        : order ? std::make_shared<const std::vector<int>>(SortedRows(*order, shown, computers ? computers->Count() : 0))
                : std::make_shared<const std::vector<int>>(shown);
    const int shownCount = int(rows->size());
    const int scroll = FGrid->verticalScrollBar()->value();
    // A reset changes the current row. With this set, TableSelChanged does not pass such changes
    // on to the panel as if the user had clicked.
    FBuildingTable = true;
    try {
        if (!FModel->SetRows(std::move(rows), FSortCol, FSortDesc))
            FPage.RedrawKeptRows(true);
    } catch (...) {
        // Left set, the flag would cut the grid's selection off from the panel for good.
        FBuildingTable = false;
        throw;
    }
    // As after a reset of the grid: the detail panel's computer selected and current, or
    // nothing.
    const int row = RowOfId(detailId);
    QItemSelectionModel* selection = FGrid->selectionModel();
    if (row < 0) {
        // Cleared only when there is something to clear, which avoids needless signals and
        // repaints.
        if (selection->hasSelection() || selection->currentIndex().isValid())
            selection->clear();
    } else if (const QModelIndex at = FModel->index(row, Header()->logicalIndex(0));
               selection->currentIndex() != at || selection->selectedRows().size() != 1 || !selection->isRowSelected(row)) {
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    FBuildingTable = false;
    // Put back last, because both a reset and a new current row can scroll the grid. A value
    // beyond a now shorter list is cut to the scroll bar's range.
    FGrid->verticalScrollBar()->setValue(scroll);
    // The count line is written again only when what it tells changed.
    const std::tuple<bool, int, int, bool, bool> counted{computers != nullptr, computers ? computers->Count() : 0,
                                                        shownCount, filtered, onlyFavorites};
    if (FCountLineFor != counted) {
        FCountLine = TreeCountLine(computers != nullptr, std::get<1>(counted), shownCount, filtered, onlyFavorites);
        FCountLineFor = counted;
    }
    // The panel follows the store itself: it is told only when its computer is no longer shown.
    const int show = row >= 0 ? detailId : 0;
    if (detail && detail->ComputerId() != show)
        detail->ShowComputer(show);
}

int TComputersTable::RowCount() const
{
    return FModel->rowCount();
}

int TComputersTable::RowId(int row) const
{
    // The rows are list indexes of the list they were built for: read while it is current.
    const int index = FModel->IndexOfRow(row);
    if (index < 0 || ComputerStore().ListSerial() != FOrdersSerial)
        return 0;
    const TListSortKeys& keys = ComputerStore().SortKeys();
    return index < keys.Count() ? keys.Id(index) : 0;
}

// One entry per row, 0 where no id can be read, so the places in the list match the rows of the
// grid.
QList<int> TComputersTable::RowIds() const
{
    QList<int> ids;
    for (int row = 0; row < RowCount(); ++row)
        ids << RowId(row);
    return ids;
}

// Walks the rows from the top, so the time grows with the rows shown. Gives -1 when the computer
// is filtered out or the rows belong to another list.
int TComputersTable::RowOfId(int id) const
{
    if (id == 0 || ComputerStore().ListSerial() != FOrdersSerial)
        return -1;
    const TListSortKeys& keys = ComputerStore().SortKeys();
    for (int row = 0; row < RowCount(); ++row) {
        const int index = FModel->IndexOfRow(row);
        if (index >= 0 && index < keys.Count() && keys.Id(index) == id)
            return row;
    }
    return -1;
}

void TComputersTable::TableSelChanged()
{
    if (FBuildingTable)
        return;
    // Without a current row the index gives row -1 and RowId answers 0: the panel then keeps its
    // computer.
    const int id = RowId(FGrid->currentIndex().row());
    if (id != 0 && FPage.Detail())
        FPage.Detail()->ShowComputer(id);
}

void TComputersTable::TableHeaderClick(int tag)
{
    if (tag == TableNumberTag || tag < 0 || tag >= TableColumnCount)
        return;
    if (tag == FSortCol) {
        FSortDesc = !FSortDesc;
    } else {
        // A newly chosen column starts ascending; a second click on the same title turns it round.
        FSortCol = tag;
        FSortDesc = false;
    }
    FSettings.TableSortColumn = FSortCol;
    FSettings.TableSortDesc = FSortDesc;
    // Saves all the settings, so the two sort fields have to be set before it.
    SaveTableColumns();
    Rebuild();
}

void TComputersTable::HealthColorsChange()
{
    if (ComputerStore().HasData())
        FPage.BuildTree();
    if (TDetailPanel* detail = FPage.Detail())
        detail->ShowComputer(detail->ComputerId());
}

QString TComputersTable::TableCellHint(const QPoint& windowPoint) const
{
    if (!FGrid->isVisible())
        return {};
    const QPoint at = FGrid->viewport()->mapFrom(&FPage.Form(), windowPoint);
    const QModelIndex index = FGrid->indexAt(at);
    // Stays empty over a cell without colour and outside the cells. The finding comes from the
    // same check as the tint, so text and colour agree.
    QString finding;
    if (index.isValid())
        FModel->CellTint(index.row(), index.column(), &finding);
    return finding;
}

void TComputersTable::RowsRedrawn()
{
    // Cells are read from the store at each paint, so a repaint is enough for the eye. Assistive
    // tools learn of changes through the model's signals, which are sent only while such a tool is
    // active.
    if (QAccessible::isActive())
        FModel->RowsChanged();
    else
        FGrid->viewport()->update();
}

void TComputersTable::SetHoverRow(int row)
{
    if (row == FHoverRow)
        return;
    FHoverRow = row;
    FGrid->viewport()->update();
}

bool TComputersTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FKey && event->type() == QEvent::Resize)
        PlaceKeyNote();
    if (watched == FGrid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                const QPoint at = mouse->position().toPoint();
                ShowMenu(GridMouseUp(at), FGrid->viewport()->mapTo(&FPage.Form(), at));
                // The release is used up by the menu and does not reach the grid.
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- fitting ----------------------------------------------------------------------------------

void TComputersTable::FitColumn(int tag)
{
    // The callers save afterwards, so fitting all columns writes the settings once.
    if (tag < 0 || tag >= TableColumnCount)
        return;
    // Measured at the zoom shown, fitted in units.
    const QFontMetrics cells(FGrid->font());
    std::vector<int> widths;
    widths.reserve(size_t(RowCount()));
    // All rows of the table are measured, not just those in view, so the time grows with the list.
    for (int row = 0; row < RowCount(); ++row)
        widths.push_back(PixelsToUnits(cells.horizontalAdvance(FModel->CellText(row, tag))));
    QFont bold = Header()->font();
    bold.setBold(true);
    const int title = PixelsToUnits(QFontMetrics(bold).horizontalAdvance(TableColumnTitle(tag)));
    // The few widest cells do not count: of 100 widths index 96 is taken, leaving out the three
    // largest. With 150 for the cells and 60 for the title the width is 150 + 20 = 170; in a grid
    // of 240 it is held to two thirds, 160.
    FWidths[tag] =
        FittedColumnWidth(WidthPercentile97(std::move(widths)), title, PixelsToUnits(FGrid->viewport()->width()));
    FArranging = true;
    Header()->resizeSection(tag, ToPixels(FWidths[tag]));
    FArranging = false;
}

// Turns screen pixels into the widths kept at no zoom: 150 pixels at a scale of 1.5 are 100 units.
// A scale of 0 or less leaves the number as it is.
int TComputersTable::PixelsToUnits(int pixels)
{
    const double scale = ContentZoomScale();
    return scale > 0 ? int(std::lround(pixels / scale)) : pixels;
}

// Sizes start from the kept units at each step and are not read back, so rounding does not add up
// over many zooms. Hidden columns are passed over; ToggleColumn sizes them when they return.
void TComputersTable::ZoomWidths()
{
    FArranging = true;
    for (int tag = 0; tag < TableColumnCount; ++tag)
        if (FWidths[tag] > 0 && Header()->sectionSize(tag) != ToPixels(FWidths[tag]) && !Header()->isSectionHidden(tag))
            Header()->resizeSection(tag, ToPixels(FWidths[tag]));
    FArranging = false;
}

// ---- menus --------------------------------------------------------------------------------------

void TComputersTable::ShowMenu(const TTextMenu& menu, const QPoint& windowPoint)
{
    FPage.Form().TextMenu(menu.Items, menu.Actions, windowPoint);
}

TTextMenu TComputersTable::HeaderMenu(int tag)
{
    // The fit, hide and move actions read this field when clicked, while each column line carries
    // its own tag.
    FHeaderCol = tag;
    TTextMenu menu;
    menu.Add(QStringLiteral("Fit this column to its contents"), [this] { FitThisColumn(); });
    menu.Add(QStringLiteral("Fit all columns"), [this] { FitAllColumns(); });
    menu.Add(QStringLiteral("Hide this column"), [this] { HideThisColumn(); });
    menu.Add(QStringLiteral("Move left"), [this] { MoveColumn(-1); });
    menu.Add(QStringLiteral("Move right"), [this] { MoveColumn(+1); });
    menu.Add(QStringLiteral("Columns to show (click to switch):"), {});
    const TTableLayout layout = Layout();
    const QStringList lines = ColumnMenuLines(layout);
    // The captions come in the layout's order, one per column, so one index serves both lists.
    for (size_t i = 0; i < layout.size(); ++i) {
        const int columnTag = layout[i].Tag;
        menu.Add(lines[int(i)], [this, columnTag] { ToggleColumn(columnTag); });
    }
    menu.Add(QStringLiteral("Reset columns"), [this] { ResetColumns(); });
    return menu;
}

void TComputersTable::FitThisColumn()
{
    FitColumn(FHeaderCol);
    SaveTableColumns();
}

void TComputersTable::FitAllColumns()
{
    // Layout gives a copy, so resizing columns does not disturb the loop. Hidden columns keep
    // their width.
    for (const TTableColumn& column : Layout())
        if (column.Visible)
            FitColumn(column.Tag);
    SaveTableColumns();
}

void TComputersTable::HideThisColumn()
{
    // The last shown column cannot be hidden: the menu opens only on a title, so without one there
    // would be no way back.
    if (FHeaderCol < 0 || FHeaderCol >= TableColumnCount || Header()->isSectionHidden(FHeaderCol) ||
        VisibleColumnCount() <= 1)
        return;
    FArranging = true;
    Header()->setSectionHidden(FHeaderCol, true);
    FArranging = false;
    SaveTableColumns();
}

void TComputersTable::MoveColumn(int direction)
{
    if (FHeaderCol < 0 || FHeaderCol >= TableColumnCount)
        return;
    const int place = Header()->visualIndex(FHeaderCol);
    // Hidden columns are stepped over, or the move would seem to do nothing: from place 2 with
    // place 3 hidden, right leads to 4. At the edge the answer is -1 and nothing moves.
    const int target = NextVisiblePlace(Layout(), place, direction);
    if (target < 0)
        return;
    FArranging = true;
    Header()->moveSection(place, target);
    FArranging = false;
    SaveTableColumns();
    Rebuild();
}

void TComputersTable::ToggleColumn(int tag)
{
    if (tag < 0 || tag >= TableColumnCount)
        return;
    // The state before the click. Given to setSectionHidden as it is, it turns that state round.
    const bool visible = !Header()->isSectionHidden(tag);
    if (visible && VisibleColumnCount() <= 1)
        return;
    FArranging = true;
    // The size the header remembers for a hidden section may come from another zoom, as ZoomWidths
    // skips it. The kept width is therefore given anew, before and after showing.
    if (!visible)
        Header()->resizeSection(tag, ToPixels(FWidths[tag]));
    Header()->setSectionHidden(tag, visible);
    if (!visible)
        Header()->resizeSection(tag, ToPixels(FWidths[tag]));
    FArranging = false;
    SaveTableColumns();
    Rebuild();
}

void TComputersTable::ResetColumns()
{
    // Order, visibility and widths go back to the defaults; the sort stays.
    ApplyLayout(DefaultTableColumns());
    SaveTableColumns();
    Rebuild();
}

TTextMenu TComputersTable::GridMouseUp(const QPoint& viewportPoint)
{
    // The menu actions read these two when clicked. The column is kept as its display place and
    // the row as its number in the grid, with -1 for none.
    FCtxCol = -1;
    FCtxRow = -1;
    const QModelIndex index = FGrid->indexAt(viewportPoint);
    if (index.isValid()) {
        FCtxCol = Header()->visualIndex(index.column());
        FCtxRow = index.row();
        // The clicked row becomes the current one, and through TableSelChanged the panel follows.
        // A click in the row already current leaves the selection alone.
        if (FGrid->currentIndex().row() != index.row()) {
            FGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
            FGrid->scrollTo(index);
        }
    } else if (FGrid->currentIndex().isValid()) {
        // A click beside the cells falls back on the current row: copying the row and reloading
        // still work, while copying a cell asks for one.
        FCtxRow = FGrid->currentIndex().row();
    }
    TTextMenu menu;
    menu.Add(QStringLiteral("Copy cell"), [this] { CopyCellClick(); });
    menu.Add(QStringLiteral("Copy row (one value per line)"), [this] { CopyRowClick(); });
    menu.Add(QStringLiteral("Reload this device from all its sources"), [this] { ReloadRowClick(); });
    return menu;
}

void TComputersTable::CopyCellClick()
{
    // Checked at the click, since the table may have been built again with fewer rows while the
    // menu was open.
    if (FCtxRow < 0 || FCtxRow >= RowCount() || FCtxCol < 0 || FCtxCol >= TableColumnCount) {
        FPage.Form().ShowStatus(QStringLiteral("Right-click the cell to copy."), true);
        return;
    }
    const QString text = FModel->CellText(FCtxRow, Header()->logicalIndex(FCtxCol));
    CopyText(text);
    FPage.Form().ShowStatus(QStringLiteral("Copied: ") + text, false);
}

void TComputersTable::CopyRowClick()
{
    if (FCtxRow < 0 || FCtxRow >= RowCount()) {
        FPage.Form().ShowStatus(QStringLiteral("Right-click the row to copy."), true);
        return;
    }
    QStringList cells;
    // Values go out in display order, without hidden columns and the row number.
    for (const TTableColumn& column : Layout())
        if (column.Visible && column.Tag != TableNumberTag)
            cells << FModel->CellText(FCtxRow, column.Tag);
    CopyText(cells.join(QStringLiteral("\r\n")));
    // Looked up only for the name in the status line; the cells are already copied if it finds
    // nothing.
    const JsonValue* record = ComputerStore().Find(RowId(FCtxRow));
    FPage.Form().ShowStatus(record ? QStringLiteral("Copied the row of ") + JStr(record, u"name")
                                   : QStringLiteral("Copied the row."),
                            false);
}

void TComputersTable::ReloadRowClick()
{
    // RowId gives 0 for a row outside the table and for rows of an older list, so neither starts a
    // reload.
    const int id = RowId(FCtxRow);
    if (FCtxRow < 0 || FCtxRow >= RowCount() || id == 0) {
        FPage.Form().ShowStatus(QStringLiteral("Right-click the device to read again."), true);
        return;
    }
    ReloadDevice(FPage.Form(), id);
}

// ---- the tree's menu ------------------------------------------------------------------------------

TTextMenu TreeReloadMenu(TComputersPage& page)
{
    TTextMenu menu;
    menu.Add(QStringLiteral("Reload the selected device from all its sources"), [&page] {
        // The device is read when the caption is clicked, not when the menu is made. The page is
        // held by reference and has to outlive the menu.
        const int id = page.Detail() ? page.Detail()->ComputerId() : 0;
        if (id == 0) {
            page.Form().ShowStatus(QStringLiteral("Click a device first, then right-click it."), true);
            return;
        }
        ReloadDevice(page.Form(), id);
    });
    return menu;
}

void InstallTreeReloadMenu(TComputersPage& page, QListView* list)
{
    // Mouse events go to the viewport, so the filter sits there. The list owns the filter and
    // takes it along when it is destroyed; the page must live at least as long.
    list->viewport()->installEventFilter(new TTreeMenuFilter(page, list));
}

}  // namespace pelidor
