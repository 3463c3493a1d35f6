/*
 * Holds the rows of a document list and paints them. A list arrives in SetList, directly or by way
 * of SetRows and SetChangedRows, and Measure then derives the font scales, the tag-to-row table
 * and the two flags that sizeHint and ApplyViewLayout depend on. Later updates alter FData in
 * place and signal rows without a reset. An entry of FData.Order that is 0 or more indexes Hits; a
 * negative one means Extras[-1 - entry], so -1 is the first extra and -3 the third. The delegate
 * reads the model directly rather than through data(), and ApplyViewLayout has to run again after
 * the rows, the tile size or the zoom change.
 */
#include "documents/page/DocsRowModel.h"

#include "core/LookServices.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace pelidor {

// ---- the model ----------------------------------------------------------------------------

TDocRowModel::TDocRowModel(QObject* parent, TUiPart part) : QAbstractListModel(parent), FPart(part) {}

void TDocRowModel::Remeasure()
{
    // Measure comes first, because the signals below make the view ask for sizes again and those
    // are computed from the scales it refreshes.
    Measure();
    if (Count() > 0)
        Q_EMIT dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole});
    // A changed size hint alone does not move the other rows; this makes the view lay all of them
    // out anew.
    Q_EMIT layoutChanged();
}

void TDocRowModel::SetRows(QList<TDocRow> rows, TDocView view, double tile)
{
    // Rows the view does not show are dropped before the list is built, so row indexes count shown
    // rows only.
    rows.removeIf([view](const TDocRow& row) { return !RowShownIn(row, view); });
    SetList(TListRows::FromRows(std::move(rows)), view, tile);
}

bool TDocRowModel::SetChangedRows(QList<TDocRow> rows, TDocView view, double tile)
{
    // The same filter as in SetRows has to run before the comparison, since FData holds only rows
    // that passed it.
    rows.removeIf([view](const TDocRow& row) { return !RowShownIn(row, view); });
    // Only a list made wholly of extras can count as equal; one with hits is always replaced.
    // Returning here leaves FFills alone, so a fill started earlier still counts as current.
    if (view == FView && tile == FTile && FData.Hits.isEmpty() && FData.Extras == rows &&
        qsizetype(FData.Order.size()) == rows.size())
        return false;
    SetList(TListRows::FromRows(std::move(rows)), view, tile);
    return true;
}

void TDocRowModel::SetList(TListRows rows, TDocView view, double tile)
{
    // Everything up to endResetModel happens inside the reset, Measure included, because a view
    // may ask for rows and sizes as soon as the reset ends. The marks row and the picks are row
    // indexes into the old list, so they are dropped with it.
    beginResetModel();
    ++FFills;
    FView = view;
    FTile = tile;
    FData = std::move(rows);
    FMarksRow = -1;
    FPicked.clear();
    Measure();
    endResetModel();
}

bool TDocRowModel::TakeSameRows(const TListRows& rows, TDocView view, double tile)
{
    const TListRows& now = FData;
    // Equal Order and equally long Hits mean that the same index stands for the same row in both
    // lists, which is what lets the loop below compare hit by hit.
    if (view != FView || tile != FTile || rows.Order != now.Order || rows.Extras != now.Extras ||
        rows.Shown != now.Shown || rows.Favorites != now.Favorites || rows.Hits.size() != now.Hits.size() ||
        bool(rows.Note) != bool(now.Note) || bool(rows.Location) != bool(now.Location))
        return false;
    std::vector<qint32> changed;  // hit indexes
    // This pass only compares and collects. Nothing is written until every hit has matched, so a
    // false return leaves the shown list untouched.
    for (qint32 i = 0; i < rows.Hits.size(); ++i) {
        const TDocHit& hit = rows.Hits[i];
        const TDocHit& shown = now.Hits[i];
        if (hit.Path != shown.Path || hit.Name != shown.Name)
            return false;
        // A negative size means not known. With 500 shown, an incoming -1 is no change, while 700
        // is.
        if (hit.Modified != shown.Modified || (hit.Size >= 0 && hit.Size != shown.Size))
            changed.push_back(i);
    }
    if (changed.empty())
        return true;
    std::vector<bool> hitChanged(size_t(rows.Hits.size()), false);
    for (const qint32 i : changed) {
        FData.Hits[i].Modified = rows.Hits[i].Modified;
        if (rows.Hits[i].Size >= 0)
            FData.Hits[i].Size = rows.Hits[i].Size;
        hitChanged[size_t(i)] = true;
    }
    // Order is walked from row to hit, as the changed indexes are hit indexes and not rows. The
    // flags per hit keep this to one pass, however many hits changed.
    for (qint32 r = 0; r < Count(); ++r) {
        const qint32 at = FData.Order[size_t(r)];
        if (at >= 0 && hitChanged[size_t(at)])
            Q_EMIT dataChanged(index(r), index(r));
    }
    return true;
}

void TDocRowModel::SetPicked(std::vector<bool> picked)
{
    // Padding or cutting to the row count makes the comparison below one of like with like: with 5
    // rows, {true} becomes true and four times false.
    picked.resize(size_t(Count()), false);
    if (picked == FPicked)
        return;
    FPicked = std::move(picked);
    if (Count() > 0)
        Q_EMIT dataChanged(index(0), index(Count() - 1));
}

void TDocRowModel::SetMarksRow(qint32 row)
{
    if (row == FMarksRow)
        return;
    const qint32 old = FMarksRow;
    FMarksRow = row;
    // Both the row that loses the marks and the one that gains them are redrawn. Either may be -1,
    // or lie past the end, and is then skipped.
    for (qint32 r : {old, row})
        if (r >= 0 && r < Count())
            Q_EMIT dataChanged(index(r), index(r));
}

void TDocRowModel::Measure()
{
    // The scales are read before the loop because RowHeight takes them. Heights here are in units,
    // without the zoom, which sizeHint applies.
    FScale.Main = UiFontRatio(FPart);
    FScale.Details = UiFontRatio(upRowDetails);
    FScale.Headings = UiFontRatio(upListHeadings);
    FRowOfTag.clear();
    FTileCells = false;
    FUniform = true;
    int height = -1;
    // Hits share a height, so a long list is measured with one or two built rows instead of one
    // for each hit. A description line makes a hit row taller only in the details view, hence the
    // second slot.
    int hitHeights[2] = {-1, -1};  // without and with a description line
    const bool tiles = IsTileView(FView);
    const bool notes = bool(FData.Note) && FView == dvDetails;
    for (qint32 r = 0; r < FData.Count(); ++r) {
        const qint32 at = FData.Order[size_t(r)];
        qint32 tag = at;
        int h = -1;
        if (at >= 0) {
            int& hitHeight = hitHeights[notes && FData.HitHasNote(at) ? 1 : 0];
            h = hitHeight;
            // In a tile view hits go on being built until a row with a kind turns up, since only
            // the built row tells whether there are tiles at all. After that the stored height
            // serves.
            if (hitHeight < 0 || (tiles && !FTileCells)) {
                const TDocRow row = FData.Row(r);
                h = hitHeight = RowHeight(row, FView, FTile, FScale);
                FTileCells = FTileCells || (tiles && RowHasKind(row));
            }
        } else {
            const TDocRow& row = FData.Extras[-1 - at];
            tag = row.Tag;
            h = RowHeight(row, FView, FTile, FScale);
            FTileCells = FTileCells || (tiles && row.Style == TRowStyle::Item && RowHasKind(row));
        }
        // A hit's tag is its own index, an extra's is the one it carries. Gaps in the table hold
        // -1, rows with a negative tag are left out, and where two rows share a tag the later one
        // wins.
        if (tag >= 0) {
            if (size_t(tag) >= FRowOfTag.size())
                FRowOfTag.resize(size_t(tag) + 1, -1);
            FRowOfTag[size_t(tag)] = r;
        }
        // Comparing neighbours is enough: heights 30, 30, 44 differ at the third row, and a single
        // difference settles it. An empty list stays uniform.
        if (height >= 0 && h != height)
            FUniform = false;
        height = h;
    }
}

void TDocRowModel::SetTile(double tile)
{
    if (FTile == tile)
        return;
    // The tile size enters the row heights and cell widths, so a change needs a new measure and
    // layout, but the rows, picks and marks stay.
    FTile = tile;
    Remeasure();
}

qint32 TDocRowModel::RowOfTag(qint32 tag) const
{
    // Covers negative tags, tags past the table and gaps inside it, which all give -1.
    return tag >= 0 && size_t(tag) < FRowOfTag.size() ? FRowOfTag[size_t(tag)] : -1;
}

void TDocRowModel::SetTagStats(const QList<qint32>& tags, const std::vector<double>& when,
                              const std::vector<qint64>& sizes)
{
    // Starting with first past the end and last at -1 leaves the range empty until a row changes,
    // so no signal goes out when none does.
    qint32 first = Count(), last = -1;
    for (qint32 k = 0; k < tags.size() && size_t(k) < when.size() && size_t(k) < sizes.size(); ++k) {
        const qint32 row = RowOfTag(tags[k]);
        // A tag without a row is given 0 here, which looks like a hit and is skipped by the next
        // test together with the real hits. Only extras are updated.
        const qint32 at = row >= 0 ? FData.Order[size_t(row)] : 0;
        if (at >= 0)
            continue;
        TDocRow& shown = FData.Extras[-1 - at];
        const TDocRow before = shown;
        SetRowStat(shown, when[size_t(k)], sizes[size_t(k)]);
        if (shown == before)
            continue;  // read again, the same: the row is not drawn again
        first = std::min(first, row);
        last = std::max(last, row);
    }
    // One signal covers the span from the first to the last changed row: changes in rows 3 and 7
    // redraw 3 to 7.
    if (last >= first)
        Q_EMIT dataChanged(index(first), index(last));
}

void TDocRowModel::SetRowSize(qint32 row, qint64 size)
{
    if (row < 0 || row >= Count())
        return;
    const qint32 at = FData.Order[size_t(row)];
    // Only hits take a size this way; an extra row is left as it is. An equal size returns early
    // and saves a redraw.
    if (at < 0 || FData.Hits[at].Size == size)
        return;
    FData.Hits[at].Size = size;
    Q_EMIT dataChanged(index(row), index(row));
}

int TDocRowModel::rowCount(const QModelIndex& parent) const
{
    // A list model must report no children below a valid index, or views would take the rows for a
    // tree.
    return parent.isValid() ? 0 : Count();
}

QVariant TDocRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return Row(index.row()).Title;
    case Qt::ToolTipRole:
    case HintRole: return RowHint(Row(index.row()), FView);
    case TagRole: return TagAt(index.row());
    default: return {};
    }
}

Qt::ItemFlags TDocRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= Count())
        return Qt::NoItemFlags;
    // Rows without a tag, such as one whose tag is -1, stay enabled but cannot be selected.
    return TagAt(index.row()) >= 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// ---- the delegate -------------------------------------------------------------------------

namespace {

// These markers stand in the Ext field in place of an extension. An extension that starts with a
// dot can never equal one of them.
const QString kFolder = QStringLiteral("<folder>");
const QString kChecklist = QStringLiteral("<checklist>");
const QString kComputers = QStringLiteral("<computers>");
const QString kWeb = QStringLiteral("<web>");

bool IsKindMarker(const QString& ext)
{
    return ext == kFolder || ext == kChecklist || ext == kComputers || ext == kWeb;
}

QColor TypeColorOf(const QString& ext)
{
    if (ext == kFolder)
        return ToQColor(ThemeWarnColor());
    if (ext == kChecklist)
        return ToQColor(ThemeChecklistBadgeColor());
    if (ext == kComputers)
        return ToQColor(ThemeAccentColor());
    if (ext == kWeb)
        return ToQColor(ThemeGoodColor());
    // DocTypeOf is given a file name, so ".abc" is passed as "x.abc". Type 4 and numbers not
    // listed fall to the muted colour.
    switch (DocTypeOf(QStringLiteral("x") + ext)) {
    case 0: return QColor(0x21, 0x73, 0x46);
    case 1: return QColor(0x2B, 0x57, 0x9A);
    case 2: return QColor(0xC4, 0x16, 0x1C);
    case 3: return QColor(0xC4, 0x3E, 0x1C);
    case 6: return QColor(0x00, 0x78, 0xD4);
    case 5: return ToQColor(AccentSwatchColor(3));
    case 7: return ToQColor(AccentSwatchColor(9));
    case 8: return ToQColor(AccentSwatchColor(4));
    case 9: return ToQColor(AccentSwatchColor(6));
    case 10: return ToQColor(AccentSwatchColor(8));
    default: return ToQColor(ThemeMutedTextColor());
    }
}

// Fonts in units: the painter is scaled by the zoom.
QFont SizedFont(const QFont& base, double points, bool bold, const QString& family = {})
{
    QFont font = base;
    if (!family.isEmpty())
        font.setFamily(family);
    // A pixel size is not scaled again by the screen's DPI, and it must be a whole number above 0:
    // 11 at a scale of 1.25 is 13.75 and becomes 14, while anything below 1 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setBold(bold);
    return font;
}

}  // namespace

// The texts as drawn (elided to their width) so far, by font, width and text: a row drawn
// again (hovered, scrolled back to, the same list shown again) is not measured again. It
// starts again empty when it holds kMost texts.
struct TDocRowDelegate::TElidedTexts {
    // Equality and hash must cover the same three fields. A field added to one and not the other
    // would give wrong hits or needless misses.
    struct TKey {
        QFont Font;
        double Width = 0;
        QString Text;
        bool operator==(const TKey&) const = default;
        friend size_t qHash(const TKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.Font, key.Width, key.Text);
        }
    };
    static constexpr qsizetype kMost = 4096;
    QHash<TKey, QString> Texts;

    QString Elided(const QString& text, const QFont& font, double width)
    {
        TKey key{font, width, text};
        if (const auto known = Texts.constFind(key); known != Texts.constEnd())
            return *known;
        // Dropping all texts at once bounds the memory without tracking their age. The 4097th
        // distinct text empties the table and becomes its first entry; rows still in view are
        // simply measured again.
        if (Texts.size() >= kMost)
            Texts.clear();
        QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
        Texts.insert(std::move(key), shown);
        return shown;
    }
};

namespace {

// The width is in units, like the font, so the cut text stays valid under the scaled painter. A
// rectangle without width draws nothing, and neither does an empty text.
void DrawText(TDocRowDelegate::TElidedTexts& elided, QPainter* p, const QRectF& r, const QString& text,
              const QFont& font, const QColor& color, int align = Qt::AlignLeft | Qt::AlignVCenter)
{
    if (r.width() <= 0 || text.isEmpty())
        return;
    p->setFont(font);
    p->setPen(color);
    p->drawText(r, align | Qt::TextSingleLine, elided.Elided(text, font, r.width()));
}

}  // namespace

QStringList CaptionLines(const QString& text, const QFontMetricsF& metrics, double width, int maxLines)
{
    QStringList lines;
    if (maxLines < 1 || width <= 0 || text.trimmed().isEmpty())
        return lines;
    // The pieces between the places where a line may break, each with its trailing blanks.
    QStringList words;
    // The finder gives the places where a line may break, so "Annual report 2023" becomes "Annual
    // ", "report " and "2023".
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (breaks.toNextBoundary() >= 0) {
        const qsizetype at = breaks.position();
        if (at > from)
            words << text.mid(from, at - from);
        from = at;
    }
    if (from < text.size())
        words << text.mid(from);
    // Blanks at the end are not counted, so a word is not pushed to the next line merely for the
    // space after it.
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line.trimmed()) <= width; };
    const auto elided = [&](const QString& line) {
        return metrics.elidedText(line.trimmed(), Qt::ElideRight, width);
    };
    qsizetype k = 0;
    while (k < words.size() && lines.size() < maxLines) {
        QString line;
        qsizetype j = k;
        // Takes as many pieces as fit, from k up to but not including j. If the width holds
        // "Annual report" but no more, j stops at 2 and "2023" starts the next line.
        while (j < words.size() && fits(line + words[j]))
            line += words[j++];
        // The order of the cases matters. A remainder that fits whole is never elided, and on the
        // last permitted line all the text left over is joined, so that the ellipsis shows more
        // was there.
        if (j == words.size()) {
            lines << line.trimmed();
        } else if (lines.size() == maxLines - 1) {
            lines << elided(QStringList(words.mid(k)).join(QString()));  // the rest does not fit
        } else if (j == k) {
            lines << elided(words[k]);  // a word wider than the line has it to itself
            // Steps past the word too wide for the line; otherwise k would stay where it is and
            // the same word would fill every line left.
            ++j;
        } else {
            lines << line.trimmed();
        }
        k = j;
    }
    return lines;
}

TKindBadge KindBadge(const QString& ext, TBadgePlace place)
{
    const bool font = !FindIconFont().isEmpty();
    const double glyph = place == TBadgePlace::Tile ? 22 : (place == TBadgePlace::Names ? 10 : 14);
    TKindBadge badge;
    badge.Color = TypeColorOf(ext);
    badge.TextColor = Qt::white;
    badge.Bold = true;
    // A glyph is used only when the icon font is installed and has that code; otherwise the
    // letters stand in. The last argument is the letter size for both Details and Names.
    auto kind = [&](char16_t code, const QString& letters, double letterSize, double detailsLetters) {
        if (font && !IconFontText(code).isEmpty()) {
            badge.Text = IconFontText(code);
            badge.Size = glyph;
            badge.Glyph = true;
            badge.Bold = false;
        } else {
            badge.Text = letters;
            badge.Size = place == TBadgePlace::Tile ? letterSize : detailsLetters;
        }
    };
    if (ext == kChecklist) {
        badge.TextColor = ToQColor(ThemeChecklistMarkColor());
        kind(0xE9D5, QStringLiteral("\u2713"), 22, glyph);
    } else if (ext == kComputers) {
        kind(0xE7F4, QStringLiteral("PC"), 11, 8);
    } else if (ext == kWeb) {
        kind(0xE774, QStringLiteral("WWW"), 11, 7);
    } else if (ext == kFolder) {
        // A tile without an icon shows the letters; a row the folder glyph.
        if (place == TBadgePlace::Tile) {
            badge.Text = QStringLiteral("DIR");
            badge.Size = 11;
        } else {
            kind(0xE8B7, QStringLiteral("DIR"), 11, 8);
        }
    } else {
        // Skips the dot and keeps at most four letters: ".docx" gives "DOCX" and ".numbers" gives
        // "NUMB". An empty extension leaves a plain coloured square.
        badge.Text = ext.mid(1, 4).toUpper();
        badge.Size = place == TBadgePlace::Tile ? 11 : (place == TBadgePlace::Names ? 6 : 8);
    }
    return badge;
}

// The model is held as a bare pointer and used without a null test, so it has to outlive the
// delegate's use by a view.
TDocRowDelegate::TDocRowDelegate(TDocRowModel* model, TIconSource icons, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model), FIcons(std::move(icons)), FElided(std::make_unique<TElidedTexts>())
{
}

// Defined here because the unique_ptr can only delete TElidedTexts where that type is complete.
TDocRowDelegate::~TDocRowDelegate() = default;

QSize TDocRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= FModel->Count())
        return {};
    const TDocRow row = FModel->Row(index.row());
    const double zoom = ContentZoomScale();
    const int height = int(std::lround(RowHeight(row, FModel->View(), FModel->Tile(), FModel->Scale()) * zoom));
    // Only a real tile gets the cell width. Other rows, also those in a tile view, take the width
    // the view offers, never below 0.
    if (IsTileView(RowView(row, FModel->View())) && row.Style == TRowStyle::Item && FModel->HasTileCells())
        return QSize(int(std::lround(TileItemWidth(FModel->Tile()) * zoom)), height);
    return QSize(std::max(0, option.rect.width()), height);
}

// A picked row: the accent's overlay over the whole row with a thin accent edge, and an
// accent bar down its left side.
static void DrawPickMark(QPainter* p, const QRect& rect)
{
    const double zoom = ContentZoomScale();
    const QColor accent = ToQColor(ThemeAccentColor());
    QPainterPath box;
    // Half a pixel inwards puts the one-pixel outline on whole pixels inside the row. This runs
    // before the painter is scaled, so the zoom is multiplied in by hand.
    box.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2 * zoom, 2 * zoom);
    p->fillPath(box, ToQColor(ThemeAccentOverlayColor()));
    p->setPen(QPen(accent, 1));
    p->drawPath(box);
    p->fillRect(QRectF(rect.left(), rect.top(), 4 * zoom, rect.height()), accent);
}

void TDocRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= FModel->Count())
        return;
    const TDocRow row = FModel->Row(index.row());
    // Every way out below this line has to call restore, or the offset and scale would carry over
    // to the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    if (option.state & QStyle::State_Selected) {
        p->fillRect(option.rect, ToQColor(ThemeAccentTintColor()));
    } else if (option.state & QStyle::State_MouseOver && row.Tag >= 0) {
        // Hover is the selection tint at half its opacity, and only for rows with a tag.
        QColor hover = ToQColor(ThemeAccentTintColor());
        hover.setAlpha(hover.alpha() / 2);
        p->fillRect(option.rect, hover);
    }
    if (FModel->Picked(index.row()))
        DrawPickMark(p, option.rect);
    // Everything below is laid out in units.
    const double zoom = ContentZoomScale();
    p->translate(option.rect.topLeft());
    p->scale(zoom, zoom);
    // Divides the zoom out again: a row 500 pixels wide at zoom 1.25 is laid out as 400 units,
    // which the scaled painter turns back into 500 pixels.
    const QRectF rect(0, 0, option.rect.width() / zoom, option.rect.height() / zoom);
    const QColor text = ToQColor(ThemeTextColor());
    const QColor muted = ToQColor(ThemeMutedTextColor());
    const TRowScale& scale = FModel->Scale();
    const QFont base = option.font;
    const QString family = UiFontFamily(FModel->Part());
    const QString detailFamily = UiFontFamily(upRowDetails);
    if (row.Style == TRowStyle::Heading) {
        const TRowParts parts = RowLayout(row, FModel->View(), rect, FModel->Tile(), scale);
        DrawText(*FElided, p, parts.value(QStringLiteral("title")), row.Title,
                 SizedFont(base, 13 * scale.Headings, true, UiFontFamily(upListHeadings)), text,
                 Qt::AlignLeft | Qt::AlignTop);
        p->restore();
        return;
    }
    // The row's own view can differ from the model's, so a row in a tile list may be drawn by the
    // plain row branch. RowLayout still takes the model's view.
    const TDocView view = RowView(row, FModel->View());
    const bool marks = index.row() == FModel->MarksRow();
    const QColor titleColor = row.Dimmed ? muted : text;
    const QString iconFamily = FindIconFont();
    auto drawBadge = [&](const QRectF& area, const TKindBadge& badge, int align) {
        QFont font = SizedFont(base, badge.Size, badge.Bold, badge.Glyph ? iconFamily : QString());
        DrawText(*FElided, p, area, badge.Text, font, badge.TextColor, align);
    };
    if (IsTileView(view)) {
        const TRowParts parts = RowLayout(row, FModel->View(), rect, FModel->Tile(), scale);
        const QRectF box = parts.value(QStringLiteral("iconbox"));
        const int iconSize = int(std::min(FModel->Tile(), 48.0));
        const QPixmap thumb = FThumbs ? FThumbs(row) : QPixmap();
        // A thumbnail wins over the icon, and the icon is not even asked for when there is one.
        // Either source may be unset.
        const QPixmap icon = !thumb.isNull() ? thumb : (FIcons ? FIcons(row, iconSize) : QPixmap());
        if (!icon.isNull()) {
            // A thumbnail may fill the tile up to the height of its box, an icon at most 64 units.
            // The aspect ratio is kept: a 200 by 100 thumbnail with a side of 96 is drawn 96 by
            // 48.
            const double side = thumb.isNull() ? std::min(FModel->Tile(), 64.0) : std::min(FModel->Tile(), box.height());
            const QSizeF size = QSizeF(icon.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
            const QRectF at(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
            p->setOpacity(row.Dimmed ? 0.45 : 1.0);
            p->drawPixmap(at, icon, icon.rect());
            // The opacity is set back at once, as the caption is drawn with the same painter and
            // shows dimming by its colour.
            p->setOpacity(1.0);
        } else {
            const QRectF square(box.center().x() - 22, box.center().y() - 22, 44, 44);
            QPainterPath path;
            path.addRoundedRect(square, 4, 4);
            const TKindBadge badge = KindBadge(row.Ext, TBadgePlace::Tile);
            p->fillPath(path, badge.Color);
            drawBadge(square, badge, Qt::AlignCenter);
        }
        // The caption breaks between words only; a word too wide for the tile is elided.
        const QRectF title = parts.value(QStringLiteral("title"));
        const QFont captionFont = SizedFont(base, 12 * scale.Main, false, family);
        const QFontMetricsF metrics(captionFont);
        // Whole lines only: a title area 40 high with a line spacing of 15 takes 2. At least one
        // line is drawn even when the area is lower than that.
        const int fit = std::max(1, int(std::floor(title.height() / metrics.lineSpacing())));
        p->setFont(captionFont);
        p->setPen(titleColor);
        QRectF line(title.left(), title.top(), title.width(), metrics.lineSpacing());
        for (const QString& text : CaptionLines(row.Title, metrics, title.width(), fit)) {
            p->drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
            line.translate(0, metrics.lineSpacing());
        }
    } else {
        const int iconSize = RowIconSize(row, view);
        // The icon is fetched before the layout because RowLayout needs to know whether there is
        // one.
        const QPixmap icon = FIcons && RowHasKind(row) ? FIcons(row, iconSize) : QPixmap();
        const TRowParts parts = RowLayout(row, FModel->View(), rect, FModel->Tile(), scale, !icon.isNull());
        // A row with Coll.On draws its initials on a filled tile, whatever icon was found for it.
        if (row.Coll.On) {
            const QRectF tile = parts.value(QStringLiteral("tile"));
            QPainterPath path;
            path.addRoundedRect(tile, 3, 3);
            p->fillPath(path, QColor::fromRgba(row.Coll.Fill));
            DrawText(*FElided, p, tile, row.Coll.Initials, SizedFont(base, 8, true), QColor::fromRgba(row.Coll.Ink),
                     Qt::AlignCenter);
            if (parts.contains(QStringLiteral("fold"))) {
                // The icon font's chevrons where it has both, else the plain triangles.
                const bool glyph =
                    !iconFamily.isEmpty() && !IconFontText(0xE76C).isEmpty() && !IconFontText(0xE70D).isEmpty();
                const QString mark = glyph ? IconFontText(row.Coll.Fold ? 0xE76C : 0xE70D)
                                           : (row.Coll.Fold ? QStringLiteral("\u25B8") : QStringLiteral("\u25BE"));
                DrawText(*FElided, p, parts.value(QStringLiteral("fold")), mark,
                         SizedFont(base, (glyph ? 9 : 12), false, glyph ? iconFamily : QString()), muted,
                         Qt::AlignCenter);
            }
            if (parts.contains(QStringLiteral("share")))
                DrawText(*FElided, p, parts.value(QStringLiteral("share")), row.Coll.Share,
                         SizedFont(base, row.Coll.ShareSize, false, row.Coll.ShareFont),
                         QColor::fromRgba(row.Coll.ShareColor), Qt::AlignRight | Qt::AlignVCenter);
        } else if (parts.contains(QStringLiteral("tile"))) {
            const QRectF badgeRect = parts.value(QStringLiteral("tile"));
            if (!icon.isNull()) {
                const QRectF at(badgeRect.left(), badgeRect.center().y() - iconSize / 2.0, iconSize, iconSize);
                p->setOpacity(row.Dimmed ? 0.45 : 1.0);
                p->drawPixmap(at, icon, icon.rect());
                p->setOpacity(1.0);
                if (parts.contains(QStringLiteral("openwith")))
                    DrawText(*FElided, p, parts.value(QStringLiteral("openwith")), QStringLiteral("\u25BE"),
                             SizedFont(base, 9, false), muted, Qt::AlignHCenter | Qt::AlignBottom);
            } else {
                QPainterPath path;
                path.addRoundedRect(badgeRect, 3, 3);
                const TKindBadge badge =
                    KindBadge(row.Ext, view == dvNames ? TBadgePlace::Names : TBadgePlace::Details);
                p->fillPath(path, badge.Color);
                drawBadge(badgeRect, badge, Qt::AlignCenter);
                // The open-with mark sits inside the badge here, in a strip 10 units high that
                // ends 1 unit above its lower edge. The four kind markers never carry it.
                if (!IsKindMarker(row.Ext) && RowHasOpenWithMark(row, view, rect.height()))
                    DrawText(*FElided, p, QRectF(badgeRect.left(), badgeRect.bottom() - 11, badgeRect.width(), 10),
                             QStringLiteral("\u25BE"), SizedFont(base, 8, true), Qt::white, Qt::AlignCenter);
            }
        }
        const bool item = row.Style == TRowStyle::Item;
        // Bold is for items that are not dimmed; other rows get a smaller, regular title.
        const QFont titleFont = SizedFont(base, (item ? 13 : 12) * scale.Main, item && !row.Dimmed, family);
        DrawText(*FElided, p, parts.value(QStringLiteral("title")), row.Title, titleFont, titleColor);
        const QFont lineFont = SizedFont(base, 11 * scale.Details, false, detailFamily);
        if (parts.contains(QStringLiteral("detail")))
            DrawText(*FElided, p, parts.value(QStringLiteral("detail")), RowDetail(row), lineFont, muted);
        if (parts.contains(QStringLiteral("note"))) {
            QFont noteFont = SizedFont(base, 11 * scale.Details, false, detailFamily);
            noteFont.setItalic(true);
            DrawText(*FElided, p, parts.value(QStringLiteral("note")), row.Note, noteFont, ToQColor(ThemeAccentColor()),
                     Qt::AlignLeft | Qt::AlignTop);
        }
        if (parts.contains(QStringLiteral("right")))
            DrawText(*FElided, p, parts.value(QStringLiteral("right")), RowRight(row), lineFont, muted,
                     Qt::AlignRight | Qt::AlignVCenter);
        if (parts.contains(QStringLiteral("star")) && (row.StarOn || marks))
            DrawText(*FElided, p, parts.value(QStringLiteral("star")),
                     row.StarOn ? QStringLiteral("\u2605") : QStringLiteral("\u2606"), SizedFont(base, 12, false),
                     row.StarOn ? ToQColor(ThemeWarnColor()) : muted, Qt::AlignCenter);
        if (parts.contains(QStringLiteral("more")) && marks)
            DrawText(*FElided, p, parts.value(QStringLiteral("more")), QStringLiteral("..."), SizedFont(base, 12, true),
                     muted, Qt::AlignCenter);
        p->restore();
        return;
    }
    // Only tiles reach this point. Their star and "..." are drawn last, so they lie over the
    // picture.
    const TRowParts parts = RowLayout(row, FModel->View(), rect, FModel->Tile(), scale);
    if (parts.contains(QStringLiteral("star")) && (row.StarOn || marks))
        DrawText(*FElided, p, parts.value(QStringLiteral("star")),
                 row.StarOn ? QStringLiteral("\u2605") : QStringLiteral("\u2606"),
                 SizedFont(base, 12, false), row.StarOn ? ToQColor(ThemeWarnColor()) : muted, Qt::AlignCenter);
    if (parts.contains(QStringLiteral("more")) && marks)
        DrawText(*FElided, p, parts.value(QStringLiteral("more")), QStringLiteral("..."), SizedFont(base, 12, true),
                 muted, Qt::AlignCenter);
    p->restore();
}

void ApplyViewLayout(QListView* list, const TDocRowModel& model)
{
    const bool tiles = model.HasTileCells();
    const double zoom = ContentZoomScale();
    // The mode is set before the rest because QListView may change flow, wrapping and movement
    // along with it; the calls after it then fix each one.
    list->setViewMode(tiles ? QListView::IconMode : QListView::ListMode);
    list->setFlow(tiles ? QListView::LeftToRight : QListView::TopToBottom);
    list->setWrapping(tiles);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    // Rows of one height are measured once; others are laid out in batches, the first at once.
    list->setUniformItemSizes(!tiles && model.Uniform());
    list->setLayoutMode(model.Uniform() && !tiles ? QListView::SinglePass : QListView::Batched);
    list->setBatchSize(500);
    list->setSpacing(tiles ? 4 : 0);
    // The cell is the zoomed tile plus 4 pixels: a tile of 48 at zoom 1.25 gives a height of (48 +
    // 64) * 1.25 + 4 = 144. The empty QSize removes a grid left from an earlier tile view.
    list->setGridSize(tiles ? QSize(int(std::lround(TileItemWidth(model.Tile()) * zoom)) + 4,
                                    int(std::lround((model.Tile() + 64) * zoom)) + 4)
                            : QSize());
}

}  // namespace pelidor
