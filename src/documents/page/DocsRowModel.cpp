#include "documents/page/DocsRowModel.h"

#include "core/LookServices.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

namespace pelidor {

// ---- the model ----------------------------------------------------------------------------

TDocRowModel::TDocRowModel(QObject* parent) : QAbstractListModel(parent) {}

void TDocRowModel::SetRows(QList<TDocRow> rows, TDocView view, double tile)
{
    rows.removeIf([view](const TDocRow& row) { return !RowShownIn(row, view); });
    SetList(TListRows::FromRows(std::move(rows)), view, tile);
}

void TDocRowModel::SetList(TListRows rows, TDocView view, double tile)
{
    beginResetModel();
    FView = view;
    FTile = tile;
    FData = std::move(rows);
    Measure();
    endResetModel();
}

void TDocRowModel::Measure()
{
    FRowOfTag.clear();
    FTileCells = false;
    FUniform = true;
    int height = -1;
    int hitHeight = -1;
    const bool tiles = IsTileView(FView);
    for (qint32 r = 0; r < FData.Count(); ++r) {
        const qint32 at = FData.Order[size_t(r)];
        qint32 tag = at;
        int h = hitHeight;
        if (at >= 0) {
            if (hitHeight < 0 || (tiles && !FTileCells)) {
                const TDocRow row = FData.Row(r);
                h = hitHeight = RowHeight(row, FView, FTile);
                FTileCells = FTileCells || (tiles && !row.Ext.isEmpty());
            }
        } else {
            const TDocRow& row = FData.Extras[-1 - at];
            tag = row.Tag;
            h = RowHeight(row, FView, FTile);
            FTileCells = FTileCells || (tiles && row.Style == TRowStyle::Item && !row.Ext.isEmpty());
        }
        if (tag >= 0) {
            if (size_t(tag) >= FRowOfTag.size())
                FRowOfTag.resize(size_t(tag) + 1, -1);
            FRowOfTag[size_t(tag)] = r;
        }
        if (height >= 0 && h != height)
            FUniform = false;
        height = h;
    }
}

void TDocRowModel::SetTile(double tile)
{
    if (FTile == tile)
        return;
    FTile = tile;
    Measure();
    if (Count() > 0)
        Q_EMIT dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole});
    Q_EMIT layoutChanged();
}

qint32 TDocRowModel::RowOfTag(qint32 tag) const
{
    return tag >= 0 && size_t(tag) < FRowOfTag.size() ? FRowOfTag[size_t(tag)] : -1;
}

void TDocRowModel::SetRightText(qint32 row, const QString& text)
{
    if (row < 0 || row >= Count())
        return;
    const qint32 at = FData.Order[size_t(row)];
    if (at >= 0)
        return;
    TDocRow& extra = FData.Extras[-1 - at];
    if (extra.Right == text && !extra.StatRight)
        return;
    extra.Right = text;
    extra.StatRight = false;
    Q_EMIT dataChanged(index(row), index(row));
}

void TDocRowModel::SetRowSize(qint32 row, qint64 size)
{
    if (row < 0 || row >= Count())
        return;
    const qint32 at = FData.Order[size_t(row)];
    if (at < 0 || FData.Hits[at].Size == size)
        return;
    FData.Hits[at].Size = size;
    Q_EMIT dataChanged(index(row), index(row));
}

int TDocRowModel::rowCount(const QModelIndex& parent) const
{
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
    return TagAt(index.row()) >= 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// ---- the delegate -------------------------------------------------------------------------

namespace {

QColor TypeColorOf(const QString& ext)
{
    if (ext == QLatin1String("<folder>"))
        return ToQColor(ThemeWarnColor());
    if (ext == QLatin1String("<checklist>"))
        return ToQColor(ThemeChecklistBadgeColor());
    if (ext == QLatin1String("<computers>"))
        return ToQColor(ThemeAccentColor());
    if (ext == QLatin1String("<web>"))
        return ToQColor(ThemeGoodColor());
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

QString BadgeText(const QString& ext)
{
    if (ext == QLatin1String("<folder>"))
        return QStringLiteral("DIR");
    if (ext == QLatin1String("<checklist>"))
        return QStringLiteral("\u2713");
    if (ext == QLatin1String("<computers>"))
        return QStringLiteral("PC");
    if (ext == QLatin1String("<web>"))
        return QStringLiteral("WWW");
    return ext.mid(1, 4).toUpper();
}

QFont SizedFont(const QFont& base, double points, bool bold)
{
    QFont font = base;
    font.setPixelSize(std::max(1, ToPixels(points)));
    font.setBold(bold);
    return font;
}

void DrawText(QPainter* p, const QRectF& r, const QString& text, const QFont& font, const QColor& color,
              int align = Qt::AlignLeft | Qt::AlignVCenter)
{
    if (r.width() <= 0 || text.isEmpty())
        return;
    p->setFont(font);
    p->setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, int(r.width()));
    p->drawText(r, align | Qt::TextSingleLine, shown);
}

}  // namespace

TDocRowDelegate::TDocRowDelegate(TDocRowModel* model, TIconSource icons, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model), FIcons(std::move(icons))
{
}

QSize TDocRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= FModel->Count())
        return {};
    const TDocRow row = FModel->Row(index.row());
    const int height = RowHeight(row, FModel->View(), FModel->Tile());
    if (IsTileView(RowView(row, FModel->View())) && row.Style == TRowStyle::Item && FModel->HasTileCells())
        return QSize(TileItemWidth(FModel->Tile()), height);
    return QSize(std::max(0, option.rect.width()), height);
}

void TDocRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= FModel->Count())
        return;
    const TDocRow row = FModel->Row(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF rect = option.rect;
    const QColor text = ToQColor(ThemeTextColor());
    const QColor muted = ToQColor(ThemeMutedTextColor());
    if (option.state & QStyle::State_Selected) {
        p->fillRect(rect, ToQColor(ThemeAccentTintColor()));
    } else if (option.state & QStyle::State_MouseOver && row.Tag >= 0) {
        QColor hover = ToQColor(ThemeAccentTintColor());
        hover.setAlpha(hover.alpha() / 2);
        p->fillRect(rect, hover);
    }
    const TRowParts parts = RowLayout(row, FModel->View(), rect, FModel->Tile());
    const QFont base = option.font;
    if (row.Style == TRowStyle::Heading) {
        DrawText(p, parts.value(QStringLiteral("title")), row.Title, SizedFont(base, 13, true), text);
        p->restore();
        return;
    }
    const TDocView view = RowView(row, FModel->View());
    const QColor titleColor = row.Dimmed ? muted : text;
    if (IsTileView(view)) {
        const QRectF box = parts.value(QStringLiteral("iconbox"));
        const int iconSize = int(std::min(FModel->Tile(), 48.0));
        const QPixmap icon = FIcons ? FIcons(row, iconSize) : QPixmap();
        if (!icon.isNull()) {
            const QSizeF size = QSizeF(icon.size()).scaled(QSizeF(iconSize, iconSize), Qt::KeepAspectRatio);
            const QRectF at(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
            p->setOpacity(row.Dimmed ? 0.45 : 1.0);
            p->drawPixmap(at, icon, icon.rect());
            p->setOpacity(1.0);
        } else {
            const QRectF square(box.center().x() - 22, box.center().y() - 22, 44, 44);
            QPainterPath path;
            path.addRoundedRect(square, 4, 4);
            p->fillPath(path, TypeColorOf(row.Ext));
            DrawText(p, square, BadgeText(row.Ext), SizedFont(base, 11, true), Qt::white, Qt::AlignCenter);
        }
        const QRectF title = parts.value(QStringLiteral("title"));
        p->setFont(SizedFont(base, 12, false));
        p->setPen(titleColor);
        p->drawText(title, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, row.Title);
    } else {
        if (parts.contains(QStringLiteral("tile"))) {
            const QRectF badge = parts.value(QStringLiteral("tile"));
            const int iconSize = view == dvNames ? 16 : (RowHasDetail(row) ? 32 : 20);
            const QPixmap icon = FIcons ? FIcons(row, iconSize) : QPixmap();
            if (!icon.isNull()) {
                const QRectF at(badge.left(), badge.center().y() - iconSize / 2.0, iconSize, iconSize);
                p->setOpacity(row.Dimmed ? 0.45 : 1.0);
                p->drawPixmap(at, icon, icon.rect());
                p->setOpacity(1.0);
            } else {
                QPainterPath path;
                path.addRoundedRect(badge, 3, 3);
                p->fillPath(path, TypeColorOf(row.Ext));
                DrawText(p, badge, BadgeText(row.Ext), SizedFont(base, view == dvNames ? 6 : 8, true), Qt::white,
                         Qt::AlignCenter);
            }
        }
        const QFont titleFont = SizedFont(base, row.Style == TRowStyle::Text ? 12 : 13,
                                          row.Style == TRowStyle::Item && !row.Dimmed);
        DrawText(p, parts.value(QStringLiteral("title")), row.Title, titleFont, titleColor);
        if (parts.contains(QStringLiteral("detail")))
            DrawText(p, parts.value(QStringLiteral("detail")), RowDetail(row), SizedFont(base, 11, false), muted);
        if (parts.contains(QStringLiteral("right")))
            DrawText(p, parts.value(QStringLiteral("right")), RowRight(row), SizedFont(base, 11, false), muted,
                     Qt::AlignRight | Qt::AlignVCenter);
    }
    if (parts.contains(QStringLiteral("star")))
        DrawText(p, parts.value(QStringLiteral("star")), row.StarOn ? QStringLiteral("\u2605") : QStringLiteral("\u2606"),
                 SizedFont(base, 12, false), row.StarOn ? ToQColor(ThemeWarnColor()) : muted, Qt::AlignCenter);
    if (parts.contains(QStringLiteral("more")))
        DrawText(p, parts.value(QStringLiteral("more")), QStringLiteral("..."), SizedFont(base, 12, true), muted,
                 Qt::AlignCenter);
    p->restore();
}

void ApplyViewLayout(QListView* list, const TDocRowModel& model)
{
    const bool tiles = model.HasTileCells();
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
    list->setGridSize(tiles ? QSize(TileItemWidth(model.Tile()) + 4, int(model.Tile()) + 64 + 4) : QSize());
}

}  // namespace pelidor
