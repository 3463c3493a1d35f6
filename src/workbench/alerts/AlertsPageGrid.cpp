/*
 * Supplies a table model that makes its cells on demand and a layout that wraps its items. SetRows
 * stores only the row keys and a maker function; when a view asks data() for a cell, Row() runs
 * the maker for that row and keeps the result. A generation number tells current cells from those
 * made before the last SetRows. The layout computes positions in one routine, Place, which serves
 * both measuring and moving the items.
 */
#include "workbench/alerts/AlertsPageGrid.h"

#include "look/Zoom.h"

#include <QAccessible>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>

namespace pelidor {

TTextGridModel::TTextGridModel(const QList<TGridColumn>& columns, QObject* parent)
    : QAbstractTableModel(parent), FColumns(columns)
{
}

namespace {

// The rows whose cells are kept; past it the cells made are dropped and made again.
constexpr qsizetype kMadeRowsKept = 256;

}  // namespace

void TTextGridModel::SetRows(QList<int> keys, TRowMaker make, QAbstractItemView* shownIn)
{
    // The cells made before are of older records: they are made again when next asked for
    // (and freed then, a row at a time).
    FMake = std::move(make);
    // Outdates all kept cells at once without walking through them. It comes before the views are
    // told, so that they cannot be given old cells.
    ++FGeneration;
    // QList compares quickly when both lists share their data, which is what SameKeys provides
    // for.
    if (keys == FKeys) {
        // The repaint asks data() for the visible cells only, and these are made again because of
        // the new generation.
        if (shownIn && !QAccessible::isActive())
            shownIn->viewport()->update();
        else if (!FKeys.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(int(FKeys.size()) - 1, int(FColumns.size()) - 1));
        return;
    }
    // The keys may change only between these two calls, since rowCount() follows them. The reset
    // makes views drop their selection.
    beginResetModel();
    FKeys = std::move(keys);
    endResetModel();
}

QStringList TTextGridModel::Row(int row) const
{
    // The maker is thus called with valid row numbers only.
    if (row < 0 || row >= FKeys.size())
        return {};
    auto made = FMade.find(row);
    if (made != FMade.end() && made->Generation == FGeneration)
        return made->Cells;
    QStringList cells = FMake ? FMake(row) : QStringList();
    // An empty result is not kept, so the maker is asked again the next time.
    if (cells.isEmpty())
        return cells;
    // An outdated entry is overwritten in place, which does not make the table grow.
    if (made != FMade.end()) {
        *made = {FGeneration, cells};
    } else {
        // All rows are dropped at once instead of the oldest; those still on screen are made again
        // at the next paint. With the limit at 256, the 257th row starts over with itself as the
        // only entry.
        if (FMade.size() >= kMadeRowsKept)
            FMade.clear();
        FMade.insert(row, {FGeneration, cells});
    }
    return cells;
}

QList<int> SameKeys(const QList<int>& made, const QList<int>& shown)
{
    // Equal lists yield the shown one, not the made one: the content is the same, but only the
    // shown one shares its data with the model.
    return made == shown ? shown : made;
}

int TTextGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(FKeys.size());
}

int TTextGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TTextGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FKeys.size())
        return {};
    const QStringList row = Row(index.row());
    // A row with fewer cells than there are columns shows blanks at its end.
    return index.column() < row.size() ? row[index.column()] : QString();
}

QVariant TTextGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < FColumns.size())
        return FColumns[section].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

QTableView* NewTextGrid(QWidget* parent, TTextGridModel* model, const QString& name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    // The view does not take ownership of the model, which lives as long as its own parent.
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The selected row keeps its colour while another control has the focus.
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    grid->setPalette(palette);
    return grid;
}

void SizeGridColumns(QTableView* grid, const QList<TGridColumn>& columns)
{
    if (!grid)
        return;
    // The header has sections only once the model is set. The widths are in units, so this must
    // run again when the zoom changes.
    for (int i = 0; i < columns.size(); ++i)
        grid->horizontalHeader()->resizeSection(i, ToPixels(columns[i].Width));
    grid->verticalHeader()->setDefaultSectionSize(ToPixels(24));
}

TFlowLayout::TFlowLayout(QWidget* parent, int spacing, int lineSpacing) : QLayout(parent), FLineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

TFlowLayout::~TFlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. QLayout does not delete the
    // items of a derived layout itself.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    FItems << item;
}

QLayoutItem* TFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems[index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

int TFlowLayout::heightForWidth(int width) const
{
    // A trial run of the same placement that setGeometry applies, so the height asked for matches
    // the lines made.
    return Place(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : FItems) {
        const QSize hint = item->sizeHint();
        // The preferred width is that of all items on a single line.
        width += hint.width() + (width > 0 ? spacing() : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : FItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Place(rect, true);
}

int TFlowLayout::Place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a line stays there even when it is too wide, or it would wrap forever.
        // QRect::right() is one less than the true edge, hence the +1. In a width of 100 with
        // spacing 8, items of 60 and 40 do not share a line: the second would end at 68 + 40 =
        // 108.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + FLineSpacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        lineHeight = std::max(lineHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The top margin is already in y. Without margins, lines of 24 and 20 with a line spacing of 6
    // give 50.
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace pelidor
