/*
 * Turns plain values (text, widths, points, paths, times) into the decisions behind the page's
 * type chips, row clicks and paging, without touching a widget. For a click, RowKindOf sorts the
 * row and RowZonesAt finds the marks under the point; ListRowAction weighs a kind and zones of
 * that sort and names one action. Its double-click question comes in as a callback, and
 * TClickMemory holds the rule for that. The path and tick in TClickMemory are the only state that
 * changes from one call to the next.
 */
#include "documents/page/pointer/DocsPointerRules.h"

#include "checklists/server/ChecklistRuns.h"
#include "core/Profile.h"
#include "documents/index/DocIndex.h"

#include <QRegularExpression>
#include <limits>

namespace pelidor {

// ---- file-type chips ----------------------------------------------------------------------

std::vector<bool> ParseHiddenTypes(const QString& text)
{
    // One flag per family, so the result has full length even for empty text; unknown words are
    // skipped and repeated ones change nothing.
    std::vector<bool> hidden(DocTypeCount, false);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString word = part.trimmed();
        for (int family = 0; family < DocTypeCount; ++family)
            if (word.compare(DocTypeKeys(family), Qt::CaseInsensitive) == 0)
                hidden[size_t(family)] = true;
    }
    return hidden;
}

// The keys come out in family order, whatever order the parsed text had. A vector shorter than
// DocTypeCount is accepted, its missing families counting as shown.
QString HiddenTypesText(const std::vector<bool>& hidden)
{
    QStringList keys;
    for (int family = 0; family < DocTypeCount && size_t(family) < hidden.size(); ++family)
        if (hidden[size_t(family)])
            keys << DocTypeKeys(family);
    return keys.join(QLatin1Char(','));
}

bool AnyTypeHidden(const std::vector<bool>& hidden)
{
    for (bool flag : hidden)
        if (flag)
            return true;
    return false;
}

QString TypeChipHint(int family)
{
    if (family == DocTypeOther)
        return QStringLiteral(
            "Click to leave out every file that is not one of "
            "the types on the left (grey: left "
            "out). Click again to search them again.");
    return QStringLiteral("Click to leave out ") + DocTypeNames(family) + QStringLiteral(" files (") +
           DocTypeExts(family) +
           QStringLiteral(
               ") from the search and Recent (grey: left out). Click "
               "again to search them again.");
}

// Lays the chips left to right and wraps when the next would pass rowWidth. gaps[i] is the space
// before chip i, dropped at the start of a line. With rowWidth 100, widths 50, 60, 30 and gaps 0,
// 8, 8, the second chip needs 118 and wraps to x 0; the third ends at 98 and stays beside it at x
// 68.
TChipFlow FlowChipRow(const QList<double>& widths, const QList<double>& gaps, double rowWidth, double lineStep,
                      double controlHeight)
{
    TChipFlow flow;
    double top = 0;
    double used = 0;
    bool lineHasOne = false;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const double gap = lineHasOne && i < gaps.size() ? gaps[i] : 0;
        // A chip wider than the row still gets placed, since a line's first chip never wraps; a
        // rowWidth of 0 or less turns wrapping off.
        if (rowWidth > 0 && lineHasOne && used + gap + widths[i] > rowWidth) {
            top += lineStep;
            used = 0;
            flow.Places << QPointF(0, top);
            used = widths[i];
            continue;
        }
        flow.Places << QPointF(used + gap, top);
        used += gap + widths[i];
        lineHasOne = true;
    }
    // With no chips the height is still one control high.
    flow.Height = top + controlHeight;
    return flow;
}

// ---- hit zones of a row -------------------------------------------------------------------

bool InTilePicture(const TRowParts& parts, double x)
{
    const auto tile = parts.constFind(QStringLiteral("tile"));
    // Only x is tested, with 3 units of slack on the right; a row without a "tile" part has no
    // picture zone.
    return tile != parts.constEnd() && x <= tile->right() + 3;
}

TRowZones RowZonesAt(const TRowParts& parts, const QPointF& at, bool moreShown)
{
    TRowZones zones;
    const QString star = QStringLiteral("star");
    const QString more = QStringLiteral("more");
    const bool hasStar = parts.contains(star);
    const bool hasMore = parts.contains(more);
    // A mark's zone starts a little left of it and runs to the next mark on its right, or to
    // the row's end; in a tile's strip it ends just under the strip.
    constexpr double kNone = std::numeric_limits<double>::max();
    // A missing mark starts at the largest double, so the comparisons below never let it cut the
    // other mark's zone short.
    const double starFrom = hasStar ? parts.value(star).left() - 6 : kNone;
    const double moreFrom = hasMore ? parts.value(more).left() - 4 : kNone;
    const bool inStrip =
        !parts.contains(QStringLiteral("strip")) || at.y() <= parts.value(QStringLiteral("strip")).bottom() + 2;
    // With star.left 100 and more.left 120 the zones start at 94 and 116: x 110 hits the star, x
    // 118 the "..." mark. While moreShown is false, x 118 still belongs to the star.
    if (hasStar && inStrip)
        zones.OnStar = at.x() >= starFrom && !(moreShown && moreFrom > starFrom && at.x() >= moreFrom);
    if (hasMore && moreShown && inStrip)
        zones.OnMore = at.x() >= moreFrom && !(starFrom > moreFrom && at.x() >= starFrom);
    // If both zones start at the same x, both tests pass, and "..." wins.
    if (zones.OnMore)
        zones.OnStar = false;
    zones.OnPicture = InTilePicture(parts, at.x());
    return zones;
}

// ---- a click on a main-list row -------------------------------------------------------------

TRowKind RowKindOf(const QString& path, bool browsedFolder, bool collectionShown, bool folderItem)
{
    // What the path itself tells comes before the folder flags, so a checklist, computers or web
    // link row keeps its kind in any view.
    if (IsChecklistKey(path))
        return TRowKind::Checklist;
    if (IsComputersRef(path))
        return TRowKind::Shortcut;
    if (IsWebLinkRef(path))
        return TRowKind::WebLink;
    if (browsedFolder && !collectionShown)
        return TRowKind::BrowsedFolder;
    if (folderItem && collectionShown)
        return TRowKind::FolderItem;
    return TRowKind::Document;
}

// secondClick may remember the click, so it must be asked only when a left click has no other use.
// Menu, picture and star clicks return before it and leave the click memory alone.
TRowDo ListRowAction(const TRowClick& click, const std::function<bool()>& secondClick)
{
    const bool left = click.Button == Qt::LeftButton;
    const bool right = click.Button == Qt::RightButton;
    const bool menu = right || (left && click.Zones.OnMore);
    auto opens = [&] { return left && secondClick(); };
    switch (click.Kind) {
    case TRowKind::Checklist:
        if (menu)
            return TRowDo::ChecklistMenu;
        return left ? TRowDo::OpenChecklist : TRowDo::Nothing;  // the first click opens, in either mode
    case TRowKind::Shortcut:
        if (menu)
            return TRowDo::ShortcutMenu;
        return opens() ? TRowDo::OpenShortcut : TRowDo::Nothing;
    case TRowKind::WebLink:
        if (menu)
            return TRowDo::WebLinkMenu;
        return opens() ? TRowDo::OpenWebLink : TRowDo::Nothing;
    case TRowKind::BrowsedFolder:
        // Without HasMore a right click does nothing here, and a left click in the "..." zone
        // counts as an ordinary click.
        if (menu && click.HasMore)
            return TRowDo::FolderMenu;
        return opens() ? TRowDo::BrowseTo : TRowDo::Nothing;
    case TRowKind::FolderItem:
        if (menu)
            return TRowDo::FolderMenu;
        return opens() ? TRowDo::OpenFolder : TRowDo::Nothing;
    case TRowKind::Document:
        // The order settles overlaps: "..." beats the picture, and the picture beats the star. A
        // right click opens the menu wherever it lands.
        if (left && click.Zones.OnMore)
            return TRowDo::DocMenu;
        if (left && click.Zones.OnPicture)
            return TRowDo::AppDrop;
        if (left && click.Zones.OnStar)
            return TRowDo::ToggleFavorite;
        if (right)
            return TRowDo::DocMenu;
        return opens() ? TRowDo::Open : TRowDo::Nothing;
    }
    return TRowDo::Nothing;
}

// ---- the double-click rule ----------------------------------------------------------------

bool TClickMemory::IsSecondClick(const QString& path, bool doubleClickMode, quint64 now, int doubleMs)
{
    // In single-click mode every click opens, and the memory is left as it was.
    if (!doubleClickMode)
        return true;
    // Unsigned: a clock that went back gives a huge difference, which is no double click.
    if (!FPath.isEmpty() && path == FPath && now - FTick <= quint64(std::max(0, doubleMs))) {
        // Forgetting the path makes a third quick click a first one again. With doubleMs 500,
        // clicks at 1000, 1400 and 1500 give false, true, false.
        FPath.clear();
        return true;
    }
    // A late click or one on another row becomes the new first click. An empty path is stored too,
    // but never matches as a second click.
    FPath = path;
    FTick = now;
    return false;
}

// ---- keys of the search box ---------------------------------------------------------------

int TileColumns(int listWidth, int cellWidth)
{
    // Whole columns only: 1000 / 300 gives 3. A list narrower than a cell still has one column,
    // and a cell width of 0 avoids the division.
    return cellWidth > 0 ? std::max(1, listWidth / cellWidth) : 1;
}

int PageRows(int viewHeight, int rowHeight, int columns)
{
    // Counts rows, not lines: a view 650 high with rows of 100 and 3 columns pages by 6 * 3 = 18.
    // The result is at least 1, so a page key always has a step to move.
    const int lines = rowHeight > 0 ? std::max(1, viewHeight / rowHeight) : 1;
    return lines * std::max(1, columns);
}

}  // namespace pelidor
