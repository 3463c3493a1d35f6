#pragma once
// The rows of one list of the Documents page as a list model, and the delegate that
// draws them in the four views. The rows are data (DocsPageRules.h); no row owns a
// widget, so a list of 200,000 rows costs one view and one delegate. Both live on the UI
// thread; the delegate keeps the texts it cut to their widths, so that a row drawn again is
// not measured again.

#include "documents/page/DocsPageRules.h"
#include "look/InterfaceFonts.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <vector>

class QListView;

namespace pelidor {

class TDocRowModel final : public QAbstractListModel {
public:
    // part: the interface-font part the list's rows follow.
    explicit TDocRowModel(QObject* parent = nullptr, TUiPart part = upDocs);

    enum { TagRole = Qt::UserRole + 1, HintRole };

    // Replaces every row (headings the view does not show are left out).
    void SetRows(QList<TDocRow> rows, TDocView view, double tile);
    // SetRows where the rows (those the view shows) differ from the shown ones, or the view or
    // tile does; true then. Equal rows stay as they are, with their pick and marks.
    bool SetChangedRows(QList<TDocRow> rows, TDocView view, double tile);
    // Replaces every row with a built list (its hit rows are made when asked for).
    void SetList(TListRows rows, TDocView view, double tile);
    // Takes a built list in place of the shown one where it shows the same rows in the same
    // view: only hits whose dates or sizes differ change (a size not known keeps the shown
    // one), each as a change of its row, without a reset. False, and nothing taken, where it
    // shows other rows.
    bool TakeSameRows(const TListRows& rows, TDocView view, double tile);
    void SetTile(double tile);
    // How many times the rows were replaced (a fill started earlier checks that none came since).
    quint64 Fills() const { return FFills; }
    qint32 Count() const { return FData.Count(); }
    TDocRow Row(qint32 row) const { return FData.Row(row); }
    qint32 TagAt(qint32 row) const { return FData.TagAt(row); }
    const TListRows& List() const { return FData; }
    QList<TDocRow> Rows() const { return FData.All(); }
    TDocView View() const { return FView; }
    double Tile() const { return FTile; }
    // The row index of a tag, -1 when none.
    qint32 RowOfTag(qint32 tag) const;
    // Gives the rows of the tags their files' dates and sizes (a date-and-size answer, per
    // tag), as one change of the rows they change (none where all come out as shown); their
    // texts are made when the rows are drawn.
    void SetTagStats(const QList<qint32>& tags, const std::vector<double>& when, const std::vector<qint64>& sizes);
    // Gives a hit's row its size (the size job's answer).
    void SetRowSize(qint32 row, qint64 size);
    // True when any row is drawn as a tile.
    bool HasTileCells() const { return FTileCells; }
    // True when every row has the same height (the view then measures one).
    bool Uniform() const { return FUniform; }
    TUiPart Part() const { return FPart; }
    const TRowScale& Scale() const { return FScale; }
    // The interface fonts or the zoom changed: the rows are measured again.
    void Remeasure();
    // The row that shows its star and "..." marks (the hovered one); -1 none. A favourite's
    // star shows on every row.
    void SetMarksRow(qint32 row);
    qint32 MarksRow() const { return FMarksRow; }
    // The rows that carry the pick mark (true per row); a new list has none.
    void SetPicked(std::vector<bool> picked);
    bool Picked(qint32 row) const { return row >= 0 && row < qint32(FPicked.size()) && FPicked[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TListRows FData;
    TUiPart FPart = upDocs;
    TRowScale FScale;
    TDocView FView = dvDetails;
    double FTile = 48;
    std::vector<qint32> FRowOfTag;  // tags 0 and up -> row
    bool FTileCells = false;
    bool FUniform = true;
    qint32 FMarksRow = -1;
    std::vector<bool> FPicked;
    quint64 FFills = 0;
    void Measure();
};

// The coloured badge of a row without an icon: an icon-font glyph for the four kinds
// (the letters "\u2713", "PC", "WWW", "DIR" where no icon font is installed), else the
// extension's letters. Sizes in points.
enum class TBadgePlace { Details, Names, Tile };
struct TKindBadge {
    QColor Color;
    QColor TextColor;
    QString Text;
    double Size = 8;
    bool Bold = true;
    bool Glyph = false;  // drawn in the icon font
};
TKindBadge KindBadge(const QString& ext, TBadgePlace place);

// The lines of a tile's caption in a width of at most maxLines: broken only where a line
// may break (after a blank or a hyphen), a word wider than the width elided on a line of
// its own, and the last line elided when text is left over.
QStringList CaptionLines(const QString& text, const QFontMetricsF& metrics, double width, int maxLines);

// Draws the rows through RowLayout, in units scaled by the zoom; icons come from the page
// (cached by key).
class TDocRowDelegate final : public QStyledItemDelegate {
public:
    using TIconSource = std::function<QPixmap(const TDocRow& row, int size)>;
    TDocRowDelegate(TDocRowModel* model, TIconSource icons, QObject* parent = nullptr);
    ~TDocRowDelegate() override;
    // A tile's own picture (a thumbnail or a large icon), drawn at the tile size in place of
    // the icon; null when it has none (yet).
    using TThumbSource = std::function<QPixmap(const TDocRow& row)>;
    void SetThumbs(TThumbSource thumbs) { FThumbs = std::move(thumbs); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDocRowModel* FModel;
    TIconSource FIcons;
    TThumbSource FThumbs;

public:
    struct TElidedTexts;

private:
    std::unique_ptr<TElidedTexts> FElided;  // the texts drawn so far, elided to their widths
};

// Lays the view out for the model's view: columns of tiles, or one column of rows (also
// for a tile view that holds only text rows).
void ApplyViewLayout(QListView* list, const TDocRowModel& model);

}  // namespace pelidor
