// Moving single items: reordering favourites and collections, moving an item into another
// collection (or a new one), taking it out, moving a document into favourites, the menu of
// an item that is not found here, and the rows that tie the main list to the items.

#include "core/Remote.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/collections/DocsMoveRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

namespace pelidor {

namespace {

void SelectListRow(QListView* list, qint32 row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->setCurrentIndex(index);
    list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

}  // namespace

QString TDocsPage::ItemKey(const TDocRef& ref)
{
    return ItemKeyOf(ref);
}

qint32 TDocsPage::CollOrShown(qint32 coll)
{
    return coll >= 0 ? coll : ShownCollIndex();
}

// ---- rows and items ---------------------------------------------------------------------------

bool TDocsPage::ItemOfRow(qint32 row, qint32& coll, qint32& item) const
{
    coll = item = -1;
    const qint32 shown = FCollNo;
    if (shown < 0 || shown >= FProfile->Collections.size() || !FSearch->text().trimmed().isEmpty() || row < 0 ||
        row >= FListModel->Count())
        return false;
    ItemOfTag(FCollTables, FListModel->TagAt(row), coll, item);
    return coll >= 0 && coll < FProfile->Collections.size() && item >= 0 &&
           item < FProfile->Collections[coll].Items.size() && !FProfile->IsLocked(coll);
}

qint32 TDocsPage::RowOfItem(qint32 coll, qint32 item) const
{
    if (coll < 0 || item < 0)
        return -1;
    for (qint32 row = 0; row < FListModel->Count(); ++row) {
        qint32 c = -1;
        qint32 i = -1;
        if (ItemOfTag(FCollTables, FListModel->TagAt(row), c, i) && c == coll && i == item)
            return row;
    }
    return -1;
}

void TDocsPage::ShowKeepingRow(qint32 coll, qint32 item, qint32 row)
{
    FSelPending = true;
    FSelColl = coll;
    FSelItem = item;
    FSelRow = row;
    try {
        ShowCurrent();
    } catch (...) {
        FSelPending = false;
        throw;
    }
    FSelPending = false;
}

bool TDocsPage::RestoreRowSelection()
{
    if (!FSelPending)
        return false;
    FSelPending = false;
    qint32 chosen = FSelColl >= 0 ? RowOfItem(FSelColl, FSelItem) : -1;
    if (chosen < 0 && FSelRow >= 0 && FListModel->Count() > 0) {
        QList<qint32> tags;
        tags.reserve(FListModel->Count());
        for (qint32 row = 0; row < FListModel->Count(); ++row)
            tags << FListModel->TagAt(row);
        chosen = RowTakingPlace(tags, FSelRow);
    }
    if (chosen < 0 || chosen >= FListModel->Count() || !IsItemTag(FListModel->TagAt(chosen)))
        return false;
    SelectListRow(FList, chosen);
    return true;
}

QString TDocsPage::ItemPhrase(const TDocRef& ref) const
{
    QString title;
    if (!ref.ChecklistId.isEmpty()) {
        const qint32 at = FProfile->ChecklistIndex(ref.ChecklistId);
        if (at >= 0)
            title = FProfile->Checklists[at].Title;
    }
    const bool plain = ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty();
    return ItemPhraseOf(ref, title, plain ? RefPath(ref) : QString());
}

std::function<void()> TDocsPage::ItemAction(TOrderList list, qint32 index, qint32 coll,
                                            std::function<void(qint32 index, qint32 coll)> act)
{
    QString collId, key;
    if (list == olFavorites && index >= 0 && index < FProfile->Favorites.size()) {
        key = ItemKey(FProfile->Favorites[index]);
    } else if (list == olCollection) {
        const qint32 c = CollOrShown(coll);
        if (c >= 0 && c < FProfile->Collections.size() && index >= 0 && index < FProfile->Collections[c].Items.size()) {
            collId = FProfile->Collections[c].Id;
            key = ItemKey(FProfile->Collections[c].Items[index]);
        }
    }
    return [this, list, index, collId, key, act = std::move(act)] {
        qint32 c = -1;
        qint32 again = -1;
        if (list == olFavorites) {
            again = FindItemAgain(FProfile->Favorites, key, index);
        } else if (!collId.isEmpty()) {
            c = FProfile->CollectionIndex(collId);
            if (c >= 0)
                again = FindItemAgain(FProfile->Collections[c].Items, key, index);
        }
        if (again < 0) {
            ShowStatus(ItemGoneText(), true);
            FocusSearch();
            return;
        }
        act(again, c);
    };
}

// ---- reordering -------------------------------------------------------------------------------

qint32 TDocsPage::OrderCount(TOrderList list, qint32 coll)
{
    if (list == olFavorites)
        return qint32(FProfile->Favorites.size());
    const qint32 c = CollOrShown(coll);
    if (list != olCollection || !CollectionShown() || c < 0 || c >= FProfile->Collections.size() ||
        FProfile->IsLocked(c))
        return 0;
    return qint32(FProfile->Collections[c].Items.size());
}

void TDocsPage::AddMoveItems(QStringList& items, TPageActions& actions, TOrderList list, qint32 index, qint32 coll)
{
    if (list == olNone)
        return;
    const qint32 count = OrderCount(list, coll);
    for (const TMoveEntry& entry : MoveEntries(index, count)) {
        items << entry.Caption;
        actions << MoveAction(list, index, entry.To, coll);
    }
}

std::function<void()> TDocsPage::MoveAction(TOrderList list, qint32 from, qint32 to, qint32 coll)
{
    // The place is kept as a step (up, down) or an end (top, bottom), so that it still
    // means the same when the item is found at another place.
    const qint32 count = OrderCount(list, coll);
    const bool toEnd = to == count - 1 && to - from != 1;
    const bool toTop = to == 0 && from - to != 1;
    const qint32 step = to - from;
    return ItemAction(list, from, coll, [this, list, toEnd, toTop, step](qint32 index, qint32 c) {
        const qint32 target = toTop ? 0 : toEnd ? OrderCount(list, c) - 1 : index + step;
        MoveInOrder(list, index, target, c);
        FocusSearch();
    });
}

void TDocsPage::MoveInOrder(TOrderList list, qint32 from, qint32 to, qint32 coll)
{
    const qint32 count = OrderCount(list, coll);
    if (from < 0 || from >= count)
        return;
    to = std::clamp<qint32>(to, 0, count - 1);
    if (to == from)
        return;
    if (list == olFavorites) {
        FProfile->Favorites.move(from, to);
        SaveProfile();
        FillFavorites();
        if (to < FFavModel->Count())
            SelectListRow(FFavList, to);
        return;
    }
    const qint32 c = CollOrShown(coll);
    TDocCollection record = FProfile->Collections[c];
    record.Items.move(from, to);
    FProfile->Collections[c] = record;
    SaveProfile();
    ShowKeepingRow(c, to, -1);
}

// ---- taking out and moving to favourites -----------------------------------------------------------

void TDocsPage::TakeOutItem(qint32 index, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (!CollectionShown() || c < 0 || c >= FProfile->Collections.size() || CollLocked(c) || index < 0 ||
        index >= FProfile->Collections[c].Items.size())
        return;
    TDocCollection record = FProfile->Collections[c];
    const QString phrase = ItemPhrase(record.Items[index]);
    const qint32 row = RowOfItem(c, index);
    record.Items.removeAt(index);
    FProfile->Collections[c] = record;
    SaveProfile();
    ShowStatus(TookItemOutText(phrase, record.Name), false);
    FillCollections();
    ShowKeepingRow(-1, -1, row);
    FocusSearch();
}

void TDocsPage::AddToFavorites(const QString& path)
{
    TDocRef favorite;
    PathToRef(path, favorite.RootId, favorite.RelPath, true);
    favorite.At = docprofile::NowDays();
    FProfile->Favorites << favorite;
}

void TDocsPage::MoveToFavorites(qint32 index, const QString& path, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (!CollectionShown() || c < 0 || c >= FProfile->Collections.size() || CollLocked(c) || index < 0 ||
        index >= FProfile->Collections[c].Items.size())
        return;
    const qint32 row = RowOfItem(c, index);
    TDocCollection record = FProfile->Collections[c];
    const TDocRef ref = record.Items[index];
    if (!IsPlainFileRef(ref) || path.isEmpty()) {
        ShowStatus(FavoritesOnlyDocsText(), false);
        FocusSearch();
        return;
    }
    const bool wasFavorite = IsFavorite(path);
    if (!wasFavorite)
        AddToFavorites(path);
    record.Items.removeAt(index);
    FProfile->Collections[c] = record;
    SaveProfile();
    ShowStatus(MovedToFavoritesText(FileNameOf(path), record.Name, wasFavorite, ref.Sheet), false);
    FillFavorites();
    FillPlaces();
    ShowKeepingRow(-1, -1, row);
    FocusSearch();
}

// ---- moving into another collection ----------------------------------------------------------

void TDocsPage::AddMoveToItem(QStringList& captions, TPageActions& actions, TOrderList list, qint32 index,
                              const QPoint& at, qint32 coll)
{
    const qint32 c = CollOrShown(coll);
    if (list != olCollection || index < 0 || !CollectionShown() || c < 0 || c >= FProfile->Collections.size() ||
        FProfile->IsLocked(c) || index >= FProfile->Collections[c].Items.size())
        return;
    captions << QStringLiteral("Move to another collection...");
    actions << ItemAction(list, index, c, [this, at](qint32 i, qint32 found) { ShowMoveToPicker(i, at, found); });
}

void TDocsPage::ShowMoveToPicker(qint32 index, const QPoint& at, qint32 coll)
{
    const qint32 ci = CollOrShown(coll);
    if (!FHost.TextMenu || !CollectionShown() || ci < 0 || ci >= FProfile->Collections.size() ||
        FProfile->IsLocked(ci) || index < 0 || index >= FProfile->Collections[ci].Items.size())
        return;
    const TDocRef ref = FProfile->Collections[ci].Items[index];
    const QString sourceId = FProfile->Collections[ci].Id;
    QStringList captions{MoveToHeading(ItemPhrase(ref))};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    for (qint32 i = 0; i < order.size(); ++i) {
        const qint32 c = order[i];
        if (c == ci || FProfile->IsLocked(c) || (!ref.ChecklistId.isEmpty() && !FProfile->SameOwnerTree(ci, c)))
            continue;
        captions << PickerCaption(FProfile->Collections[c].Name, depths[i]);
        actions << MoveToAction(index, FProfile->Collections[c].Id, ci);
    }
    captions << QStringLiteral("New collection...");
    const QString key = ItemKey(ref);
    actions << [this, sourceId, key, index] {
        ShowAsk(NewCollectionQuestion(), {}, [this, sourceId, key, index](const QString& answer) {
            const qint32 source = FProfile->CollectionIndex(sourceId);
            const qint32 again = source < 0 ? -1 : FindItemAgain(FProfile->Collections[source].Items, key, index);
            if (!CollectionShown() || again < 0) {
                if (CollectionShown())
                    ShowStatus(ItemGoneText(), true);
                return;
            }
            TDocCollection made;
            made.Id = NewGuidText();
            made.Name = answer;
            FProfile->Collections << made;
            MoveItemTo(again, made.Id, source, -1, false);
        });
    };
    const QPointF point = window()->mapFromGlobal(at);
    Later([this, captions, actions, point] { FHost.TextMenu(captions, actions, point); });
}

std::function<void()> TDocsPage::MoveToAction(qint32 index, const QString& targetId, qint32 coll)
{
    return ItemAction(olCollection, index, coll, [this, targetId](qint32 i, qint32 c) {
        MoveItemTo(i, targetId, c, -1, false);
    });
}

void TDocsPage::MoveItemTo(qint32 index, const QString& targetId, qint32 coll, qint32 to, bool keep)
{
    const qint32 src = CollOrShown(coll);
    if (!CollectionShown() || src < 0 || src >= FProfile->Collections.size() || CollLocked(src) || index < 0 ||
        index >= FProfile->Collections[src].Items.size())
        return;
    const qint32 dst = FProfile->CollectionIndex(targetId);
    if (dst < 0 || dst == src || CollLocked(dst))
        return;
    TDocCollection source = FProfile->Collections[src];
    TDocCollection target = FProfile->Collections[dst];
    const TDocRef ref = source.Items[index];
    if (!ref.ChecklistId.isEmpty() && !FProfile->SameOwnerTree(src, dst)) {
        ShowStatus(ChecklistOwnerText(), false);
        FocusSearch();
        return;
    }
    qint32 pos = SameItemIndex(target.Items, ref);
    const bool found = pos >= 0;
    const QString phrase = ItemPhrase(ref);
    const qint32 row = RowOfItem(src, index);
    if (keep && found) {
        ShowStatus(HasAlreadyText(target.Name, phrase), false);
        FocusSearch();
        return;
    }
    if (!found) {
        pos = to >= 0 && to <= target.Items.size() ? to : qint32(target.Items.size());
        target.Items.insert(pos, ref);
        FProfile->Collections[dst] = target;
    }
    if (!keep) {
        source.Items.removeAt(index);
        FProfile->Collections[src] = source;
    }
    SaveProfile();
    ShowStatus(MovedItemText(phrase, source.Name, target.Name, keep, found), false);

    qint32 selColl = -1;
    qint32 selItem = -1;
    const qint32 shown = ShownCollIndex();
    const QStringList tree = shown >= 0 ? FProfile->CollectionTree(FProfile->Collections[shown].Id) : QStringList();
    if (pos >= 0 && tree.contains(targetId, Qt::CaseInsensitive)) {
        selColl = dst;
        selItem = pos;
    } else if (keep) {
        selColl = src;
        selItem = index;
    }
    FillPlaces();
    ShowKeepingRow(selColl, selItem, row);
    FocusSearch();
}

// ---- the menu of an item that is not here -----------------------------------------------------

void TDocsPage::ShowMissingMenu(qint32 index, const QPoint& at, qint32 coll)
{
    if (!FHost.TextMenu)
        return;
    const qint32 ci = CollOrShown(coll);
    QStringList captions{QStringLiteral("Remove from this collection")};
    TPageActions actions{ItemAction(olCollection, index, ci, [this](qint32 i, qint32 c) { TakeOutItem(i, c); })};
    AddMoveToItem(captions, actions, olCollection, index, at, ci);
    AddMoveItems(captions, actions, olCollection, index, ci);
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

std::function<void()> TDocsPage::TakeOutAction(const QString& path, qint32 index, qint32 coll)
{
    if (index < 0)
        return [this, path] { TakeOutByPath(path); };
    return ItemAction(olCollection, index, coll, [this](qint32 i, qint32 c) { TakeOutItem(i, c); });
}

}  // namespace pelidor
