// The collections list of the Documents page: the collections as an indented tree, each
// with its coloured tile, its count line and its sharing badge, then "New collection..."
// and the Deleted row; folding (kept per computer in "Collapsed"), the fold keys over the
// list, and moving a collection among its siblings. The rules live in DocsCollListRules.h.

#include "documents/page/DocsPage.h"

#include "core/SharedItems.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsTileColors.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>

namespace pelidor {

using namespace docs;

namespace {

// Row tags at or above this are collections: the one at index 7 has tag 100007, and subtracting
// gives the index back. The other rows use negative tags. A tag holds an index, not an id, so it
// is good only until the collections change order and the list is filled again.
constexpr qint32 kCollTag = 100000;
// Only the wording of the Deleted row uses this here; it removes nothing by itself.
constexpr int kTrashDays = 30;

// The sharing badge of a row: its glyphs as the icon font draws them, or its words where
// the font has no such glyphs.
void SetShareBadge(TRowCollTile& tile, bool mine, const QString& owner, bool edit, QString& hint)
{
    const TShareBadge badge = ShareBadgeLook(mine, owner, edit);
    tile.Share = badge.Text;
    tile.ShareFont = badge.FontFamily;
    tile.ShareSize = badge.FontSize;
    tile.ShareWidth = badge.Width;
    tile.ShareColor = badge.Color;
    hint = badge.Hint;
    // Without an icon font the badge text is already plain words and is kept as it came.
    if (badge.FontFamily.isEmpty())
        return;
    QString drawn;
    for (const QChar c : badge.Text) {
        const QChar shown = IconFontChar(c.unicode());
        // One missing glyph turns the whole badge into words, since half a set of signs would
        // mislead. The font is cleared so the words are not drawn in the icon font, and the size
        // and width are set anew: 44 for "shared" or "sharing", 66 with ", edit" added. The glyphs
        // gather in a separate string, so the tile is not left half changed.
        if (shown.isNull()) {
            tile.Share = (mine ? QStringLiteral("sharing") : QStringLiteral("shared")) +
                         (edit ? QStringLiteral(", edit") : QString());
            tile.ShareFont.clear();
            tile.ShareSize = 9;
            tile.ShareWidth = edit ? 66 : 44;
            return;
        }
        drawn += shown;
    }
    tile.Share = drawn;
}

}  // namespace

// ---- the rows ---------------------------------------------------------------------------------

void TDocsCollList::CollectionOrder(QList<qint32>& order, QList<qint32>& depths) const
{
    CollectionOrderOf(FPage.Profile().Collections, order, depths);
}

// The index is used unchecked, so coll must be a valid place in the collections.
void TDocsCollList::AddCollTile(TDocRow& row, qint32 coll, qint32 depth, int fold) const
{
    const TAlphaColor fill = FPage.TileColors().TileColor(coll);
    row.Coll.On = true;
    row.Coll.Depth = depth;
    row.Coll.Fill = fill;
    row.Coll.Ink = ReadableTextColor(fill);
    row.Coll.Initials = TileInitials(FPage.Profile().Collections[coll].Name);
    row.Coll.Fold = fold;
}

// Rebuilds all rows from the profile and the set of folded ids, then restores the selection from
// what the page shows. The other methods here change that state first and call this last. It does
// nothing while the list view is not made.
void TDocsCollList::FillCollections()
{
    if (!FPage.FUi.Colls)
        return;
    const QList<TDocCollection>& colls = FPage.Profile().Collections;
    // A shown collection is never hidden inside a folded one.
    const qint32 shown = FPage.ShownCollIndex();
    if (shown >= 0 && shown < colls.size()) {
        bool opened = false;
        // The removal stands before the "or" on purpose: the other way round, the first success
        // would short-circuit the rest and leave outer ancestors folded.
        for (const qint32 up : AncestorsOf(colls, shown))
            opened = FPage.FCollapsed.remove(colls[up].Id.toLower()) || opened;
        if (opened)
            SaveFolded();
    }
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    // Which collections have collections inside, found once for the whole list.
    QSet<QString> parents;
    // Ids are lowercased here, in the lookups below and in FCollapsed, so two spellings of one id
    // meet. An id added in another case would not be found.
    for (const TDocCollection& c : colls)
        if (!c.ParentId.isEmpty())
            parents.insert(c.ParentId.toLower());
    QList<TDocRow> rows;
    rows.reserve(order.size() + 2);
    int skipDepth = -1;
    for (qsizetype k = 0; k < order.size(); ++k) {
        const qint32 i = order[k];
        const qint32 depth = depths[k];
        // Rows below a folded collection are dropped by depth, which needs each parent to come
        // directly before everything inside it. With depths 0, 1, 2, 1 and the second row folded,
        // skipDepth is 1: the row at depth 2 is skipped, and the next one at depth 1 ends the
        // skipping and is shown.
        if (skipDepth >= 0) {
            if (depth > skipDepth)
                continue;
            skipDepth = -1;
        }
        const TDocCollection& c = colls[i];
        const bool inside = !c.Id.isEmpty() && parents.contains(c.Id.toLower());
        // An id may stay in FCollapsed after its last inner collection is gone; such a row then
        // shows no fold sign and hides nothing.
        const bool folded = inside && FPage.FCollapsed.contains(c.Id.toLower());
        if (folded)
            skipDepth = depth;
        TDocRow row;
        row.Tag = kCollTag + i;
        row.Title = c.Name;
        row.Detail = CollLineText(FPage.Profile(), i, folded);
        const bool foreign = !c.Owner.isEmpty();
        if (foreign || c.Shared) {
            // The edit sign means different things by side: for a received collection it is what
            // this user may do, for an own one what the others were given.
            SetShareBadge(row.Coll, !foreign, c.Owner, foreign ? c.CanEdit : c.ShareEdit, row.Hint);
            const QString now = FPage.Sharing().ShareLine(i);
            // The current sharing state goes into the hint, which CollHintAt shows over the badge.
            if (!now.isEmpty())
                row.Hint += QStringLiteral("\n\nNow: ") + now + QStringLiteral(".");
        }
        AddCollTile(row, i, depth, inside ? int(folded) : -1);
        rows << std::move(row);
    }
    TDocRow add;
    add.Tag = -3;
    add.Title = QStringLiteral("New collection...");
    add.Dimmed = true;
    if (colls.isEmpty())
        add.Detail = QStringLiteral("A group of documents by purpose, such as Phone Service");
    rows << add;
    // This row must stay last, because the selection below finds it as the final row of the model.
    if (!FPage.Profile().Trash.isEmpty()) {
        TDocRow trash;
        trash.Tag = -4;
        trash.Title = QStringLiteral("Deleted (") + QString::number(FPage.Profile().Trash.size()) + QStringLiteral(")");
        trash.Detail = QStringLiteral("Put back what you deleted in the last ") + QString::number(kTrashDays) +
                       QStringLiteral(" days");
        trash.Dimmed = !FPage.FTrashShown;
        trash.Hint = QStringLiteral("Collections and checklists you deleted, kept ") + QString::number(kTrashDays) +
                     QStringLiteral(" days: click to see them and put one back");
        rows << trash;
    }
    {
        // Swapping the rows and clearing the selection must not look like the user choosing
        // something, so the selection model is silent for this block. The block ends before the
        // selection is set below, so that change does send its signals.
        const QSignalBlocker quiet(FPage.FUi.Colls->selectionModel());
        FPage.ShowChangedRows(FPage.FUi.Colls, *FPage.FUi.CollModel, rows, dvDetails, 48);
        FPage.FUi.Colls->clearSelection();
    }
    qint32 select = -1;
    if (FPage.FTrashShown && !FPage.Profile().Trash.isEmpty())
        select = FPage.FUi.CollModel->Count() - 1;
    // A shown collection wins over the Deleted row because it is looked up second. Its row is
    // there to be found, as the folds above it were opened at the start.
    if (shown >= 0 && shown < colls.size())
        select = FPage.FUi.CollModel->RowOfTag(kCollTag + shown);
    if (select >= 0) {
        const QModelIndex index = FPage.FUi.CollModel->index(select);
        FPage.FUi.Colls->setCurrentIndex(index);
        FPage.FUi.Colls->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
}

// ---- folding ----------------------------------------------------------------------------------

bool TDocsCollList::HasSubCollections(qint32 coll) const
{
    return HasSubCollectionsIn(FPage.Profile().Collections, coll);
}

bool TDocsCollList::IsFolded(qint32 coll) const
{
    // The bounds are tested before the index is used, and a stored fold counts only while the
    // collection still holds others, the same rule the rows follow.
    return coll >= 0 && coll < FPage.Profile().Collections.size() &&
           FPage.FCollapsed.contains(FPage.Profile().Collections[coll].Id.toLower()) && HasSubCollections(coll);
}

void TDocsCollList::SaveFolded()
{
    // The whole set is written each time, so FCollapsed must be changed before this is called.
    WriteComputerValue(kSection, QStringLiteral("Collapsed"), CollapsedText(FPage.FCollapsed));
}

void TDocsCollList::SetFolded(qint32 coll, bool folded)
{
    // This also takes care of a menu action whose collection has gone meanwhile: AddCollapseItems
    // passes on the index it looks up without testing it.
    if (coll < 0 || coll >= FPage.Profile().Collections.size())
        return;
    const QString id = FPage.Profile().Collections[coll].Id;
    if (folded)
        FPage.FCollapsed.insert(id.toLower());
    else
        FPage.FCollapsed.remove(id.toLower());
    SaveFolded();
    const qint32 shown = FPage.ShownCollIndex();
    // Folding over the shown collection moves the page up to the folded one. Without that,
    // FillCollections would find the shown collection hidden and open the fold again at once. The
    // shown index therefore changes before the list is filled, and the page's content is refreshed
    // after it.
    if (folded && shown >= 0 && shown != coll && shown < FPage.Profile().Collections.size()) {
        const QString shownId = FPage.Profile().Collections[shown].Id;
        const QStringList inside = FPage.Profile().CollectionTree(id);
        const bool within = std::any_of(inside.begin(), inside.end(),
                                        [&](const QString& each) { return each.compare(shownId,
                                            Qt::CaseInsensitive) == 0; });
        if (within) {
            FPage.SetShownCollIndex(coll);
            FillCollections();
            FPage.Search().ShowCurrent();
            return;
        }
    }
    FillCollections();
}

void TDocsCollList::FoldAll(bool fold)
{
    // Starting from an empty set is all that opening needs. When folding, it also drops ids that
    // no longer belong to a collection with others inside.
    FPage.FCollapsed.clear();
    const QList<TDocCollection>& colls = FPage.Profile().Collections;
    if (fold)
        for (qint32 i = 0; i < colls.size(); ++i)
            if (HasSubCollections(i))
                FPage.FCollapsed.insert(colls[i].Id.toLower());
    SaveFolded();
    const qint32 shown = FPage.ShownCollIndex();
    // As in SetFolded, the page must leave a collection about to be hidden, here for the outermost
    // one. With C inside B inside A and C shown, the ancestors run B, A, so the last one, A, is
    // shown instead. A parent id that leads to no ancestor leaves the shown collection as it is.
    if (fold && shown >= 0 && shown < colls.size() && !colls[shown].ParentId.isEmpty()) {
        const QList<qint32> up = AncestorsOf(colls, shown);
        const qint32 top = up.isEmpty() ? shown : up.last();
        if (top != shown) {
            FPage.SetShownCollIndex(top);
            FillCollections();
            FPage.Search().ShowCurrent();
            return;
        }
    }
    FillCollections();
}

void TDocsCollList::AddCollapseItems(QStringList& captions, TPageActions& actions, qint32 coll)
{
    // The menu may outlive the page, so the actions hold a guarded pointer and do nothing once the
    // page is gone.
    const QPointer<TDocsPage> self(&FPage);
    if (HasSubCollections(coll)) {
        const bool folded = IsFolded(coll);
        // The id is kept rather than the index, which may point at another collection by the time
        // the action runs. The fold state is kept too, so the action does what its caption
        // promised.
        const QString id = FPage.Profile().Collections[coll].Id;
        captions << (folded ? QStringLiteral("Show the collections inside") : QStringLiteral("Hide the collections inside"));
        actions << [self, id, folded] {
            if (!self)
                return;
            self->CollList().SetFolded(self->FProfile->CollectionIndex(id), !folded);
            self->FocusSearch();
        };
    }
    captions << QStringLiteral("Fold all collections") << QStringLiteral("Open all collections");
    // Captions and actions pair up by position, so true must come first to match "Fold all
    // collections".
    for (const bool fold : {true, false})
        actions << [self, fold] {
            if (!self)
                return;
            self->CollList().FoldAll(fold);
            self->FocusSearch();
        };
}

bool TDocsCollList::CollectionsKey(QWidget* focused, const QPoint& mouse, int& key, QString& text,
                               Qt::KeyboardModifiers shift)
{
    TFoldKeyInput in;
    in.Key = key;
    in.Text = text;
    in.Modifiers = shift;
    if (FPage.FUi.Colls && FPage.FUi.Colls->isVisible()) {
        // The list's area is worked out in window coordinates, so the mouse point must be given in
        // those too.
        const QRect area(FPage.FUi.Colls->mapTo(FPage.FUi.Colls->window(), QPoint(0, 0)), FPage.FUi.Colls->size());
        in.OverList = area.contains(mouse);
    }
    // The search box claims the keys only once something is typed in it; while it is empty they
    // can still fold the list. Other input fields claim them whenever they have the focus.
    if (focused == FPage.FUi.SearchBox)
        in.EditWantsKeys = !FPage.FUi.SearchBox->text().isEmpty();
    else
        in.EditWantsKeys = qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
                           qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused);
    // FFoldKeyChar lasts from one call to the next, so the character following a keypad fold key
    // can be recognised and come back as Swallow.
    const TFoldKey what = FoldKeyOf(in, FFoldKeyChar);
    if (what == TFoldKey::None)
        return false;
    // Key and text are the caller's own, and clearing them keeps a used key from being handled
    // again. A swallowed character is used up in the same way but folds nothing.
    key = 0;
    text.clear();
    if (what != TFoldKey::Swallow)
        FoldAll(what == TFoldKey::Fold);
    return true;
}

// ---- order among siblings ---------------------------------------------------------------------

QList<qint32> TDocsCollList::SiblingCollections(qint32 coll) const
{
    return SiblingsOf(FPage.Profile().Collections, coll);
}

void TDocsCollList::MoveCollection(qint32 from, qint32 target, bool after)
{
    QList<TDocCollection>& colls = FPage.Profile().Collections;
    if (from < 0 || from >= colls.size() || target < 0 || target >= colls.size() || from == target)
        return;
    // Both ends are tested, since the move changes the order around the target as well.
    if (FPage.CollAdd().CollLocked(from) || FPage.CollAdd().CollLocked(target))
        return;
    if (!FPage.Profile().SameOwnerTree(from, target))
        return;
    if (!colls[from].Owner.isEmpty() && colls[from].ParentId.isEmpty())
        return;  // a colleague's top stays where the colleague put it
    // The page remembers what it shows by index, and a move shifts indexes: taking the first of
    // four siblings behind the last turns the shown index 2 into 1. The id is noted before the
    // move and looked up again after it. A move that changes nothing returns before anything is
    // saved.
    const qint32 shown = FPage.ShownCollIndex();
    const QString shownId = shown >= 0 && shown < colls.size() ? colls[shown].Id : QString();
    if (!MoveCollectionIn(colls, from, target, after))
        return;
    if (!shownId.isEmpty())
        FPage.SetShownCollIndex(FPage.Profile().CollectionIndex(shownId));
    FPage.SaveProfile();
    FillCollections();
}

std::function<void()> TDocsCollList::CollMoveAction(qint32 from, qint32 target, bool after)
{
    // The two are found again by their ids when the action runs: the list may have changed
    // meanwhile (another window, a reload); when one is gone nothing moves.
    const QList<TDocCollection>& colls = FPage.Profile().Collections;
    if (from < 0 || from >= colls.size() || target < 0 || target >= colls.size())
        return [] {};
    const QPointer<TDocsPage> self(&FPage);
    // Both ids are copied into the action, because the reference to the collections must not be
    // relied on later.
    return [self, fromId = colls[from].Id, targetId = colls[target].Id, after] {
        if (!self)
            return;
        const qint32 now = self->FProfile->CollectionIndex(fromId);
        const qint32 to = self->FProfile->CollectionIndex(targetId);
        if (now >= 0 && to >= 0)
            self->CollList().MoveCollection(now, to, after);
        self->FocusSearch();
    };
}

qint32 TDocsCollList::CollDropSpot(qint32 dragged, const QPoint& global, bool& after, double& y) const
{
    // Both results are set before any early return, so the caller gets defined values even when
    // the answer is -1.
    after = false;
    y = 0;
    if (!FPage.FUi.Colls || !FPage.FUi.Colls->isVisible())
        return -1;
    QWidget* port = FPage.FUi.Colls->viewport();
    const QPoint origin = port->mapToGlobal(QPoint(0, 0));
    if (!QRect(FPage.FUi.Colls->mapToGlobal(QPoint(0, 0)), FPage.FUi.Colls->size()).contains(global))
        return -1;
    QList<TCollDropRow> rows;
    for (qint32 r = 0; r < FPage.FUi.CollModel->Count(); ++r) {
        const qint32 tag = FPage.FUi.CollModel->TagAt(r);
        // "New collection..." and Deleted have negative tags and are no place to drop on.
        if (tag < kCollTag)
            continue;
        const QRect cell = FPage.FUi.Colls->visualRect(FPage.FUi.CollModel->index(r));
        if (!cell.isValid())
            continue;
        // visualRect counts from the viewport, so its global top is added. QRect's bottom is the
        // last pixel inside: a row at 96 that is 48 high ends at 143, and adding 1 gives 144,
        // where the next row begins, so no gap is left between rows.
        rows << TCollDropRow{tag - kCollTag, double(origin.y() + cell.top()), double(origin.y() + cell.bottom() + 1)};
    }
    return CollDropSpotOf(FPage.Profile().Collections, dragged, rows, global.y(), after, y);
}

QString TDocsCollList::CollHintAt(const QPoint& at) const
{
    const QModelIndex index = FPage.FUi.Colls->indexAt(at);
    if (!index.isValid())
        return {};
    const TDocRow row = FPage.FUi.CollModel->Row(index.row());
    if (row.Tag == -4)
        return row.Hint;
    // Collections without a badge and the "New collection..." row have no hint of their own.
    if (row.Tag < kCollTag || row.Coll.Share.isEmpty())
        return {};
    const double zoom = ContentZoomScale();
    const QRect cell = FPage.FUi.Colls->visualRect(index);
    // The cell is in zoomed pixels while the layout is computed unzoomed, so size and point are
    // both divided. At zoom 1.5 a cell of 300 by 72 is laid out as 200 by 48, and a point 30 in is
    // tested at 20. The 48 and dvDetails must match what FillCollections passes for the rows, or
    // the badge is looked for in the wrong place.
    const TRowParts parts = RowLayout(row, dvDetails, QRectF(0, 0, cell.width() / zoom, cell.height() / zoom), 48,
                                      FPage.FUi.CollModel->Scale());
    return parts.value(QStringLiteral("share")).contains(QPointF(at - cell.topLeft()) / zoom) ? row.Hint : QString();
}

// ---- what tests look at -----------------------------------------------------------------------

const TDocRowModel& TDocsCollList::CollectionsModel() const
{
    return *FPage.FUi.CollModel;
}

}  // namespace pelidor
