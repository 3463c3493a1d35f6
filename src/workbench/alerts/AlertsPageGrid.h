#pragma once
// The pieces the Alerts page's two views share: a read-only grid of texts (a table view
// over rows of cells, so that 20,000 rows fill in one model reset) and a row of controls
// that wraps onto further lines where the page is too narrow for it.

#include <QAbstractTableModel>
#include <QHash>
#include <QLayout>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QTableView;

namespace pelidor {

struct TGridColumn {
    QString Caption;
    int Width = 100;  // units
};

// The grid's rows are made when they are first asked for (shown, copied), so that a
// list of 20,000 rows fills in the time of finding them. A row is named by a key (the
// computer's id); the maker turns a row number into its cells. The cells made are kept
// for a few hundred rows at most (the rows on screen) and made again after new rows, so
// that new rows cost the grid nothing that grows with the list: keys that share the very
// data of the keys shown (rows made off the UI thread hand them back so, SameKeys) are
// the same rows at once.
class TTextGridModel : public QAbstractTableModel {
public:
    using TRowMaker = std::function<QStringList(int row)>;

    TTextGridModel(const QList<TGridColumn>& columns, QObject* parent);
    // Replaces every row: one reset when the keys differ; the same keys keep the view's
    // scroll and selection and only make the cells again. The view that shows the grid, where
    // given, then only draws them again unless an assistive technology listens (a change
    // notice over every cell costs more than the swap of a new list); without it, or where
    // one listens, the views are told that every cell changed.
    void SetRows(QList<int> keys, TRowMaker make, QAbstractItemView* shownIn = nullptr);
    const QList<int>& Keys() const { return FKeys; }
    // The cells of a row; empty outside the rows.
    QStringList Row(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TGridColumn> FColumns;
    QList<int> FKeys;
    TRowMaker FMake;
    // The cells made, by row; those of an older generation are made again when asked for.
    struct TMadeRow {
        quint64 Generation = 0;
        QStringList Cells;
    };
    mutable QHash<int, TMadeRow> FMade;
    quint64 FGeneration = 0;
};

// Any thread: made, or shown where it holds the same keys (sharing its data).
QList<int> SameKeys(const QList<int>& made, const QList<int>& shown);

// A read-only grid with whole-row selection that stays visible, fixed column order and
// the columns' widths at the zoom now shown.
QTableView* NewTextGrid(QWidget* parent, TTextGridModel* model, const QString& name);
void SizeGridColumns(QTableView* grid, const QList<TGridColumn>& columns);

// Lays its items out left to right at their size hints, wrapping to a new line where
// the next one would not fit.
class TFlowLayout : public QLayout {
public:
    TFlowLayout(QWidget* parent, int spacing, int lineSpacing);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(FItems.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int Place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> FItems;
    int FLineSpacing;
};

}  // namespace pelidor
