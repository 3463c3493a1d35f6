// Moving single items: reordering favourites and collections, moving an item into another
// collection (or a new one), taking it out, moving a document into favourites, the menu of
// an item that is not found here, and the rows that tie the main list to the items.

#include "core/Remote.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/collections/DocsMoveRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

namespace pelidor {

namespace {

// The explicit ClearAndSelect leaves this row as the one selected row, however the view's
// selection mode treats a new current row. The caller checks that the row exists.
void SelectListRow(QListView* list, qint32 row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->setCurrentIndex(index);
    list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

}  // namespace

QString TDocsMoving::ItemKey(const TDocRef& ref)
{
    return ItemKeyOf(ref);
}

// A negative index stands for the shown collection. The result can still be negative when none is
// shown, so callers check it before indexing.
qint32 TDocsMoving::CollOrShown(qint32 coll)
{
    return coll >= 0 ? coll : FPage.ShownCollIndex();
}

// ---- rows and items ---------------------------------------------------------------------------

bool TDocsMoving::ItemOfRow(qint32 row, qint32& coll, qint32& item) const
{
    coll = item = -1;
    const qint32 shown = FPage.FCollNo;
    // Any search text but blanks turns the mapping off, so tags are read against the collection's
    // tables only while nothing is searched for.
    if (shown < 0 || shown >= FPage.Profile().Collections.size() || !FPage.FUi.SearchBox->text().trimmed().isEmpty() ||
        row < 0 ||
        row >= FPage.FUi.ListModel->Count())
        return false;
    ItemOfTag(FPage.CollShow().CollTables(), FPage.FUi.ListModel->TagAt(row), coll, item);
    // The tables date from when the rows were made, so the positions are checked against the
    // profile as it is now. When this gives false the outputs may still hold a position outside
    // the lists; callers must go by the result.
    return coll >= 0 && coll < FPage.Profile().Collections.size() && item >= 0 &&
           item < FPage.Profile().Collections[coll].Items.size() && !FPage.Profile().IsLocked(coll);
}

// Walks the rows and maps each tag back through the current tables. Its answer fits the profile
// only while rows and items agree: the methods that remove an item call it before the removal, and
// RestoreRowSelection calls it for the refilled list.
qint32 TDocsMoving::RowOfItem(qint32 coll, qint32 item) const
{
    if (coll < 0 || item < 0)
        return -1;
    for (qint32 row = 0; row < FPage.FUi.ListModel->Count(); ++row) {
        qint32 c = -1;
        qint32 i = -1;
        if (ItemOfTag(FPage.CollShow().CollTables(), FPage.FUi.ListModel->TagAt(row), c, i) && c == coll && i == item)
            return row;
    }
    return -1;
}

// Leaves a selection request in the FSel fields for the refill that ShowCurrent starts; the
// filling code collects it with TakeKeptRow. coll and item name the item to select, row is the
// fallback place, and -1 leaves either out. The request lasts no longer than this call, even when
// ShowCurrent throws, so a later unrelated refill cannot pick up an old row.
void TDocsMoving::ShowKeepingRow(qint32 coll, qint32 item, qint32 row)
{
    FSelPending = true;
    FSelColl = coll;
    FSelItem = item;
    FSelRow = row;
    try {
        FPage.Search().ShowCurrent();
    } catch (...) {
        FSelPending = false;
        throw;
    }
    FSelPending = false;
}

// Hands the request over as a copy and clears the flag, so that one fill uses it up and a second
// one inside the same ShowCurrent gets Pending false. The copy stays usable after ShowKeepingRow
// has returned.
TDocsMoving::TKeptRow TDocsMoving::TakeKeptRow()
{
    TKeptRow kept{FSelPending, FSelColl, FSelItem, FSelRow};
    FSelPending = false;
    return kept;
}

bool TDocsMoving::RestoreRowSelection(const TKeptRow& kept)
{
    if (!kept.Pending)
        return false;
    // The item itself comes first, wherever it now stands; the old row number counts only when the
    // item is not shown or none was named.
    qint32 chosen = kept.Coll >= 0 ? RowOfItem(kept.Coll, kept.Item) : -1;
    if (chosen < 0 && kept.Row >= 0 && FPage.FUi.ListModel->Count() > 0) {
        QList<qint32> tags;
        tags.reserve(FPage.FUi.ListModel->Count());
        for (qint32 row = 0; row < FPage.FUi.ListModel->Count(); ++row)
            tags << FPage.FUi.ListModel->TagAt(row);
        chosen = RowTakingPlace(tags, kept.Row);
    }
    // Headings and muted rows are not selected. The false result also covers the case that nothing
    // was asked for, so the caller can choose a selection of its own.
    if (chosen < 0 || chosen >= FPage.FUi.ListModel->Count() || !IsItemTag(FPage.FUi.ListModel->TagAt(chosen)))
        return false;
    SelectListRow(FPage.FUi.List, chosen);
    return true;
}

QString TDocsMoving::ItemPhrase(const TDocRef& ref) const
{
    QString title;
    if (!ref.ChecklistId.isEmpty()) {
        const qint32 at = FPage.Profile().ChecklistIndex(ref.ChecklistId);
        if (at >= 0)
            title = FPage.Profile().Checklists[at].Title;
    }
    // A path is looked up for documents and folders alone; the other kinds are worded from their
    // title, name or link.
    const bool plain = ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty();
    return ItemPhraseOf(ref, title, plain ? FPage.Search().RefPath(ref) : QString());
}

// Wraps act so that it runs on the item meant when the menu was built. The collection's id and the
// item's key are taken now, and the positions are worked out again when the action runs: an item
// picked at index 2 that has meanwhile slid to 3 reaches act as 3. For favourites act gets -1 as
// the collection.
std::function<void()> TDocsMoving::ItemAction(TOrderList list, qint32 index, qint32 coll,
                                            std::function<void(qint32 index, qint32 coll)> act)
{
    // Both stay empty for an index outside its list or for olNone; the action then finds nothing
    // and reports that the item is gone.
    QString collId, key;
    if (list == olFavorites && index >= 0 && index < FPage.Profile().Favorites.size()) {
        key = ItemKey(FPage.Profile().Favorites[index]);
    } else if (list == olCollection) {
        // "The shown collection" is settled here, when the menu is built, so showing another one
        // later does not redirect the action.
        const qint32 c = CollOrShown(coll);
        if (c >= 0 && c < FPage.Profile().Collections.size() && index >= 0 &&
            index < FPage.Profile().Collections[c].Items.size()) {
            collId = FPage.Profile().Collections[c].Id;
            key = ItemKey(FPage.Profile().Collections[c].Items[index]);
        }
    }
    return [this, list, index, collId, key, act = std::move(act)] {
        qint32 c = -1;
        qint32 again = -1;
        if (list == olFavorites) {
            again = FindItemAgain(FPage.Profile().Favorites, key, index);
        } else if (!collId.isEmpty()) {
            c = FPage.Profile().CollectionIndex(collId);
            if (c >= 0)
                again = FindItemAgain(FPage.Profile().Collections[c].Items, key, index);
        }
        if (again < 0) {
            FPage.ShowStatus(ItemGoneText(), true);
            FPage.FocusSearch();
            return;
        }
        act(again, c);
    };
}

// ---- reordering -------------------------------------------------------------------------------

qint32 TDocsMoving::OrderCount(TOrderList list, qint32 coll)
{
    // A count of 0 stands for "cannot be reordered", as for a locked or hidden collection:
    // MoveEntries then offers nothing and MoveInOrder returns at once.
    if (list == olFavorites)
        return qint32(FPage.Profile().Favorites.size());
    const qint32 c = CollOrShown(coll);
    if (list != olCollection || !FPage.CollShow().CollectionShown() || c < 0 ||
        c >= FPage.Profile().Collections.size() ||
        FPage.Profile().IsLocked(c))
        return 0;
    return qint32(FPage.Profile().Collections[c].Items.size());
}

void TDocsMoving::AddMoveItems(QStringList& items, TPageActions& actions, TOrderList list, qint32 index, qint32 coll)
{
    if (list == olNone)
        return;
    const qint32 count = OrderCount(list, coll);
    for (const TMoveEntry& entry : MoveEntries(index, count)) {
        items << entry.Caption;
        actions << MoveAction(list, index, entry.To, coll);
    }
}

std::function<void()> TDocsMoving::MoveAction(TOrderList list, qint32 from, qint32 to, qint32 coll)
{
    // The place is kept as a step (up, down) or an end (top, bottom), so that it still
    // means the same when the item is found at another place.
    const qint32 count = OrderCount(list, coll);
    // A distance of one counts as a step even when it reaches the end. In a list of 4, from 2 to 3
    // is "down" and from 0 to 3 is "bottom". If the item picked for "down" is later found at 3 of
    // 5, it goes to 4.
    const bool toEnd = to == count - 1 && to - from != 1;
    const bool toTop = to == 0 && from - to != 1;
    const qint32 step = to - from;
    return ItemAction(list, from, coll, [this, list, toEnd, toTop, step](qint32 index, qint32 c) {
        // The count is read again because the list may have grown or shrunk since the menu was
        // built. index + step may fall outside the list; MoveInOrder clamps it.
        const qint32 target = toTop ? 0 : toEnd ? OrderCount(list, c) - 1 : index + step;
        MoveInOrder(list, index, target, c);
        FPage.FocusSearch();
    });
}

void TDocsMoving::MoveInOrder(TOrderList list, qint32 from, qint32 to, qint32 coll)
{
    const qint32 count = OrderCount(list, coll);
    // This also turns away a count of 0, for which the clamp below would get an upper bound under
    // its lower one.
    if (from < 0 || from >= count)
        return;
    to = std::clamp<qint32>(to, 0, count - 1);
    if (to == from)
        return;
    if (list == olFavorites) {
        FPage.Profile().Favorites.move(from, to);
        FPage.SaveProfile();
        FPage.FillFavorites();
        // The list has just been refilled, so the row is checked against the model before it is
        // selected.
        if (to < FPage.FUi.FavModel->Count())
            SelectListRow(FPage.FUi.FavList, to);
        return;
    }
    // OrderCount gave more than 0 for this collection, so the index is known to be valid and the
    // collection not locked.
    const qint32 c = CollOrShown(coll);
    TDocCollection record = FPage.Profile().Collections[c];
    record.Items.move(from, to);
    FPage.Profile().Collections[c] = record;
    FPage.SaveProfile();
    // to is the item's index after the move, so it names the item for the selection as well. No
    // fallback row is given: if the item is not shown, nothing is selected by this request.
    ShowKeepingRow(c, to, -1);
}

// ---- taking out and moving to favourites -----------------------------------------------------------

void TDocsMoving::TakeOutItem(qint32 index, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (!FPage.CollShow().CollectionShown() || c < 0 || c >= FPage.Profile().Collections.size() ||
        FPage.CollAdd().CollLocked(c) || index < 0 ||
        index >= FPage.Profile().Collections[c].Items.size())
        return;
    TDocCollection record = FPage.Profile().Collections[c];
    // The phrase and the row must be taken before the removal, while index still means this item
    // and the tables still match the rows.
    const QString phrase = ItemPhrase(record.Items[index]);
    const qint32 row = RowOfItem(c, index);
    record.Items.removeAt(index);
    FPage.Profile().Collections[c] = record;
    FPage.SaveProfile();
    FPage.ShowStatus(TookItemOutText(phrase, record.Name), false);
    FPage.CollList().FillCollections();
    // The item is gone, so only its old row is passed on: the item row that moves up into its
    // place is selected, or the nearest one before it when it was the last.
    ShowKeepingRow(-1, -1, row);
    FPage.FocusSearch();
}

// Neither saves nor looks for a duplicate; MoveToFavorites does both. Only the folder id, path and
// time are filled in, so a collection item's sheet and cell are not carried over.
void TDocsMoving::AddToFavorites(const QString& path)
{
    TDocRef favorite;
    FPage.Search().PathToRef(path, favorite.RootId, favorite.RelPath, true);
    favorite.At = docprofile::NowDays();
    FPage.Profile().Favorites << favorite;
}

void TDocsMoving::MoveToFavorites(qint32 index, const QString& path, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (!FPage.CollShow().CollectionShown() || c < 0 || c >= FPage.Profile().Collections.size() ||
        FPage.CollAdd().CollLocked(c) || index < 0 ||
        index >= FPage.Profile().Collections[c].Items.size())
        return;
    const qint32 row = RowOfItem(c, index);
    TDocCollection record = FPage.Profile().Collections[c];
    // A copy, not a reference: the item is removed from the record below, and its sheet is still
    // needed for the status text.
    const TDocRef ref = record.Items[index];
    // path is where the document is on this computer. An empty one is refused like a folder or a
    // link, and nothing has been changed at this point.
    if (!IsPlainFileRef(ref) || path.isEmpty()) {
        FPage.ShowStatus(FavoritesOnlyDocsText(), false);
        FPage.FocusSearch();
        return;
    }
    // A document that is a favourite already is just taken out of the collection, so no second
    // favourite is made.
    const bool wasFavorite = FPage.IsFavorite(path);
    if (!wasFavorite)
        AddToFavorites(path);
    record.Items.removeAt(index);
    FPage.Profile().Collections[c] = record;
    // One save covers both changes, the new favourite and the shorter collection.
    FPage.SaveProfile();
    FPage.ShowStatus(MovedToFavoritesText(FileNameOf(path), record.Name, wasFavorite, ref.Sheet), false);
    FPage.FillFavorites();
    FPage.FillPlaces();
    ShowKeepingRow(-1, -1, row);
    FPage.FocusSearch();
}

// ---- moving into another collection ----------------------------------------------------------

void TDocsMoving::AddMoveToItem(QStringList& captions, TPageActions& actions, TOrderList list, qint32 index,
                              const QPoint& at, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (list != olCollection || index < 0 || !FPage.CollShow().CollectionShown() || c < 0 ||
        c >= FPage.Profile().Collections.size() ||
        FPage.Profile().IsLocked(c) || index >= FPage.Profile().Collections[c].Items.size())
        return;
    captions << QStringLiteral("Move to another collection...");
    // The picker gets the item's position as found at that moment, while the global point is kept
    // from the first menu so that both open at the same place.
    actions << ItemAction(list, index, c, [this, at](qint32 i, qint32 found) { ShowMoveToPicker(i, at, found); });
}

void TDocsMoving::ShowMoveToPicker(qint32 index, const QPoint& at, qint32 coll)
{
    const qint32 ci = CollOrShown(coll);
    if (!FPage.FHost.TextMenu || !FPage.CollShow().CollectionShown() || ci < 0 ||
        ci >= FPage.Profile().Collections.size() ||
        FPage.Profile().IsLocked(ci) || index < 0 || index >= FPage.Profile().Collections[ci].Items.size())
        return;
    const TDocRef ref = FPage.Profile().Collections[ci].Items[index];
    const QString sourceId = FPage.Profile().Collections[ci].Id;
    QStringList captions{MoveToHeading(ItemPhrase(ref))};
    // Captions and actions run in parallel, so the heading needs an entry too; its empty action
    // marks a line that does nothing. Whatever adds a caption below must add an action with it.
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    FPage.CollList().CollectionOrder(order, depths);
    for (qint32 i = 0; i < order.size(); ++i) {
        const qint32 c = order[i];
        // A checklist is offered only the collections of the same owner. MoveItemTo tests the
        // source, lock and owner again, since the profile may change before a target is picked.
        if (c == ci || FPage.Profile().IsLocked(c) || (!ref.ChecklistId.isEmpty() &&
            !FPage.Profile().SameOwnerTree(ci, c)))
            continue;
        captions << PickerCaption(FPage.Profile().Collections[c].Name, depths[i]);
        actions << MoveToAction(index, FPage.Profile().Collections[c].Id, ci);
    }
    captions << QStringLiteral("New collection...");
    const QString key = ItemKey(ref);
    // The name is typed some time after the pick, so this action keeps the source's id and the
    // item's key and looks both up when the answer arrives, as ItemAction does for the direct
    // moves.
    actions << [this, sourceId, key, index] {
        FPage.AskBar().ShowAsk(NewCollectionQuestion(), {}, [this, sourceId, key, index](const QString& answer) {
            const qint32 source = FPage.Profile().CollectionIndex(sourceId);
            const qint32 again = source < 0 ? -1 : FindItemAgain(FPage.Profile().Collections[source].Items, key, index);
            if (!FPage.CollShow().CollectionShown() || again < 0) {
                if (FPage.CollShow().CollectionShown())
                    FPage.ShowStatus(ItemGoneText(), true);
                return;
            }
            TDocCollection made;
            made.Id = NewGuidText();
            made.Name = answer;
            // Appending leaves the existing indexes as they are, source among them, and MoveItemTo
            // then finds the new collection by its id.
            FPage.Profile().Collections << made;
            MoveItemTo(again, made.Id, source, -1, false);
        });
    };
    const QPointF point = FPage.window()->mapFromGlobal(at);
    // The lists are locals of this call, so the deferred call takes copies of them and of the
    // point already mapped to the window.
    FPage.Later([this, captions, actions, point] { FPage.FHost.TextMenu(captions, actions, point); });
}

// The target is held by id, while ItemAction follows the item in its source collection. The -1
// puts the item at the end of the target.
std::function<void()> TDocsMoving::MoveToAction(qint32 index, const QString& targetId, qint32 coll)
{
    return ItemAction(olCollection, index, coll, [this, targetId](qint32 i, qint32 c) {
        MoveItemTo(i, targetId, c, -1, false);
    });
}

// Moves an item, or with keep puts a copy in the target and leaves the source alone. The item's
// place in the target is to when that fits, else the end.
void TDocsMoving::MoveItemTo(qint32 index, const QString& targetId, qint32 coll, qint32 to, bool keep)
{
    const qint32 src = CollOrShown(coll);
    if (!FPage.CollShow().CollectionShown() || src < 0 || src >= FPage.Profile().Collections.size() ||
        FPage.CollAdd().CollLocked(src) || index < 0 ||
        index >= FPage.Profile().Collections[src].Items.size())
        return;
    const qint32 dst = FPage.Profile().CollectionIndex(targetId);
    // Moving within one collection must stop here: the item would be found in the target as its
    // own duplicate, not inserted, and then removed from the source, and so be lost.
    if (dst < 0 || dst == src || FPage.CollAdd().CollLocked(dst))
        return;
    TDocCollection source = FPage.Profile().Collections[src];
    TDocCollection target = FPage.Profile().Collections[dst];
    const TDocRef ref = source.Items[index];
    if (!ref.ChecklistId.isEmpty() && !FPage.Profile().SameOwnerTree(src, dst)) {
        FPage.ShowStatus(ChecklistOwnerText(), false);
        FPage.FocusSearch();
        return;
    }
    // When the target already has the item, pos is the place of that one; it stays as it is, and a
    // move merely takes the item out of the source.
    qint32 pos = SameItemIndex(target.Items, ref);
    const bool found = pos >= 0;
    const QString phrase = ItemPhrase(ref);
    const qint32 row = RowOfItem(src, index);
    if (keep && found) {
        FPage.ShowStatus(HasAlreadyText(target.Name, phrase), false);
        FPage.FocusSearch();
        return;
    }
    if (!found) {
        // to may equal the size, which appends. In a target of 3 items, 1 inserts before the
        // second one, and both 3 and -1 give place 3.
        pos = to >= 0 && to <= target.Items.size() ? to : qint32(target.Items.size());
        target.Items.insert(pos, ref);
        FPage.Profile().Collections[dst] = target;
    }
    if (!keep) {
        source.Items.removeAt(index);
        FPage.Profile().Collections[src] = source;
    }
    FPage.SaveProfile();
    FPage.ShowStatus(MovedItemText(phrase, source.Name, target.Name, keep, found), false);

    // Chooses what is selected after the refill. If the target is the shown collection or lies
    // below it, the item is selected at its new place; otherwise a kept item stays selected in the
    // source. A moved item that is no longer shown leaves both at -1, and the neighbour of its old
    // row is taken.
    qint32 selColl = -1;
    qint32 selItem = -1;
    const qint32 shown = FPage.ShownCollIndex();
    const QStringList tree = shown >= 0 ? FPage.Profile().CollectionTree(FPage.Profile().Collections[shown].Id) : QStringList();
    if (pos >= 0 && tree.contains(targetId, Qt::CaseInsensitive)) {
        selColl = dst;
        selItem = pos;
    } else if (keep) {
        selColl = src;
        selItem = index;
    }
    FPage.FillPlaces();
    ShowKeepingRow(selColl, selItem, row);
    FPage.FocusSearch();
}

// ---- the menu of an item that is not here -----------------------------------------------------

void TDocsMoving::ShowMissingMenu(qint32 index, const QPoint& at, qint32 coll)
{
    if (!FPage.FHost.TextMenu)
        return;
    // Settled once, so that removing, moving and reordering work on the same collection even if
    // another one is shown later.
    const qint32 ci = CollOrShown(coll);
    QStringList captions{QStringLiteral("Remove from this collection")};
    TPageActions actions{ItemAction(olCollection, index, ci, [this](qint32 i, qint32 c) { TakeOutItem(i, c); })};
    // This and AddMoveItems add nothing when the collection is locked or not shown, so the menu
    // can be down to its first entry.
    AddMoveToItem(captions, actions, olCollection, index, at, ci);
    AddMoveItems(captions, actions, olCollection, index, ci);
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

std::function<void()> TDocsMoving::TakeOutAction(const QString& path, qint32 index, qint32 coll)
{
    // Without an item index there is no key to follow, so the path says what to take out;
    // otherwise the very item is followed, which tells apart two items of one file with different
    // sheets.
    if (index < 0)
        return [this, path] { FPage.CollAdd().TakeOutByPath(path); };
    return ItemAction(olCollection, index, coll, [this](qint32 i, qint32 c) { TakeOutItem(i, c); });
}

}  // namespace pelidor
