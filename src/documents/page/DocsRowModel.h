#pragma once
// The rows of one list of the Documents page as a list model, and the delegate that
// draws them in the four views. The rows are data (DocsPageRules.h); no row owns a
// widget, so a list of 200,000 rows costs one view and one delegate.

#include "documents/page/DocsPageRules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

class QListView;

namespace pelidor {

class TDocRowModel final : public QAbstractListModel {
public:
    explicit TDocRowModel(QObject* parent = nullptr);

    enum { TagRole = Qt::UserRole + 1, HintRole };

    // Replaces every row (headings the view does not show are left out).
    void SetRows(const QList<TDocRow>& rows, TDocView view, double tile);
    void SetTile(double tile);
    const QList<TDocRow>& Rows() const { return FRows; }
    TDocView View() const { return FView; }
    double Tile() const { return FTile; }
    // The row index of a tag, -1 when none.
    qint32 RowOfTag(qint32 tag) const;
    // Changes a row's right text (a date-and-size answer).
    void SetRightText(qint32 row, const QString& text);
    // True when any row is drawn as a tile.
    bool HasTileCells() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<TDocRow> FRows;
    TDocView FView = dvDetails;
    double FTile = 48;
};

// Draws the rows through RowLayout; icons come from the page (cached by key).
class TDocRowDelegate final : public QStyledItemDelegate {
public:
    using TIconSource = std::function<QPixmap(const TDocRow& row, int size)>;
    TDocRowDelegate(TDocRowModel* model, TIconSource icons, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDocRowModel* FModel;
    TIconSource FIcons;
};

// Lays the view out for the model's view: columns of tiles, or one column of rows (also
// for a tile view that holds only text rows).
void ApplyViewLayout(QListView* list, const TDocRowModel& model);

}  // namespace pelidor
