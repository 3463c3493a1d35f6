// Picking several items of the shown collection (Ctrl, Shift, the arrow keys, Ctrl+A), the
// marks of the picked rows, and what can be done with all of them at once: move or put them
// into another collection, to the top or bottom of their own, take them out, add their
// documents to favourites, copy their paths.

#include "core/Remote.h"
#include "documents/page/collections/DocsMoveRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

namespace pelidor {

namespace {

void MarkRows(TDocRowModel& model, const QStringList& rowKeys, const QSet<QString>& picked)
{
    std::vector<bool> marks(size_t(rowKeys.size()), false);
    if (!picked.isEmpty())
        for (qint32 row = 0; row < rowKeys.size(); ++row)
            marks[size_t(row)] = !rowKeys[row].isEmpty() && picked.contains(rowKeys[row]);
    model.SetPicked(std::move(marks));
}

void SelectRow(QListView* list, qint32 row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->setCurrentIndex(index);
    list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

}  // namespace

// ---- keys and marks ---------------------------------------------------------------------------

QString TDocsPage::PickKey(qint32 coll, qint32 item) const
{
    if (coll < 0 || coll >= FProfile->Collections.size() || item < 0 ||
        item >= FProfile->Collections[coll].Items.size())
        return {};
    return PickKeyOf(FProfile->Collections[coll].Id, FProfile->Collections[coll].Items[item]);
}

QString TDocsPage::PickKeyOfRow(qint32 row) const
{
    qint32 coll = -1;
    qint32 item = -1;
    return ItemOfRow(row, coll, item) ? PickKey(coll, item) : QString();
}

QStringList TDocsPage::RowPickKeys() const
{
    // As PickKeyOfRow for every row, with each collection's id and lock looked at once.
    const qint32 count = FListModel->Count();
    QStringList keys(count);
    const qint32 shown = FCollNo;
    if (shown < 0 || shown >= FProfile->Collections.size() || !FSearch->text().trimmed().isEmpty())
        return keys;
    QHash<qint32, QString> prefixes;  // empty for a locked collection
    for (qint32 row = 0; row < count; ++row) {
        qint32 coll = -1;
        qint32 item = -1;
        if (!ItemOfTag(FCollTables, FListModel->TagAt(row), coll, item) || coll >= FProfile->Collections.size() ||
            item >= FProfile->Collections[coll].Items.size())
            continue;
        auto prefix = prefixes.constFind(coll);
        if (prefix == prefixes.constEnd())
            prefix = prefixes.insert(coll, FProfile->IsLocked(coll)
                                               ? QString()
                                               : FProfile->Collections[coll].Id.toLower() + QLatin1Char('#'));
        if (!prefix->isEmpty())
            keys[row] = *prefix + ItemKeyOf(FProfile->Collections[coll].Items[item]);
    }
    return keys;
}

qint32 TDocsPage::RowOfPickKey(const QString& key) const
{
    return key.isEmpty() ? -1 : qint32(RowPickKeys().indexOf(key));
}

int TDocsPage::PickedCount() const
{
    return int(FPicks.Keys.size());
}

bool TDocsPage::PickedKey(const QString& key) const
{
    return !key.isEmpty() && FPicks.Keys.contains(key);
}

void TDocsPage::ShowPickMarks()
{
    MarkRows(*FListModel, RowPickKeys(), FPicks.Keys);
}

// ---- picking ----------------------------------------------------------------------------------

void TDocsPage::PickOnly(qint32 row)
{
    PickOnlyKey(FPicks, PickKeyOfRow(row));
    ShowPickMarks();
}

void TDocsPage::PickWithKeys(qint32 row, Qt::KeyboardModifiers shift)
{
    const QStringList keys = RowPickKeys();
    if (row < 0 || row >= keys.size() || keys[row].isEmpty())
        return;
    const bool picked = PickRowWithKeys(FPicks, keys, row, shift.testFlag(Qt::ShiftModifier),
                                        shift.testFlag(Qt::ControlModifier), SelectedRow());
    MarkRows(*FListModel, keys, FPicks.Keys);
    if (picked)
        SelectRow(FList, row);
    else
        FList->clearSelection();
    ShowStatus(PickedText(PickedCount()), false);
    FocusSearch();
}

void TDocsPage::AnchorPicks(const QString& key)
{
    if (FPicks.Anchor.isEmpty())
        FPicks.Anchor = key;
}

void TDocsPage::PickAll()
{
    const QStringList keys = RowPickKeys();
    const qint32 n = PickAllKeys(FPicks, keys);
    MarkRows(*FListModel, keys, FPicks.Keys);
    ShowStatus(n < 2 ? OnlyOwnPickText() : PickedText(n), false);
}

void TDocsPage::ClearPicks()
{
    FPicks = {};
    ShowPickMarks();
    ShowStatus({}, false);
}

void TDocsPage::PrunePicks()
{
    if (FPicks.Keys.isEmpty())
        return;
    const QStringList keys = RowPickKeys();
    if (!PruneKeys(FPicks, keys))
        return;
    MarkRows(*FListModel, keys, FPicks.Keys);
    const qint32 selected = SelectedRow();
    if (selected >= 0 && selected < keys.size() && FPicks.Keys.contains(keys[selected]))
        return;
    for (qint32 row = 0; row < keys.size(); ++row) {
        if (!keys[row].isEmpty() && FPicks.Keys.contains(keys[row])) {
            SelectRow(FList, row);
            return;
        }
    }
}

void TDocsPage::PickedItems(QList<qint32>& colls, QList<qint32>& items) const
{
    colls.clear();
    items.clear();
    if (FPicks.Keys.isEmpty() || !const_cast<TDocsPage*>(this)->CollectionShown())
        return;
    for (qint32 row = 0; row < FListModel->Count(); ++row) {
        qint32 coll = -1;
        qint32 item = -1;
        if (ItemOfRow(row, coll, item) && FPicks.Keys.contains(PickKey(coll, item))) {
            colls << coll;
            items << item;
        }
    }
}

namespace {

// The picked items in row order.
QList<TPickedItem> PickedOf(const TDocsPage& page)
{
    QList<qint32> colls, items;
    page.PickedItems(colls, items);
    QList<TPickedItem> picked;
    for (qint32 i = 0; i < colls.size(); ++i)
        picked << TPickedItem{colls[i], items[i]};
    return picked;
}

}  // namespace

// ---- the menu of the picked items ---------------------------------------------------------------

void TDocsPage::ShowMultiMenu(const QPoint& at)
{
    QList<qint32> colls, items;
    PickedItems(colls, items);
    if (!FHost.TextMenu || colls.isEmpty())
        return;
    const qint32 n = qint32(colls.size());
    const qint32 ci = colls.first();
    const bool same = std::all_of(colls.begin(), colls.end(), [ci](qint32 c) { return c == ci; });
    qint32 docs = 0;
    for (qint32 i = 0; i < n; ++i) {
        const TDocRef& ref = FProfile->Collections[colls[i]].Items[items[i]];
        if (IsPlainFileRef(ref) && !RefPath(ref).isEmpty())
            ++docs;
    }
    const QString collId = FProfile->Collections[ci].Id;
    QStringList captions{MultiMenuHeading(n)};
    TPageActions actions{nullptr};
    const auto add = [&](const QString& caption, std::function<void()> action) {
        captions << caption;
        actions << std::move(action);
    };
    add(QStringLiteral("Sort them..."), [this, at] { ShowSortMenu(at); });
    add(QStringLiteral("Remove them from the collection"), [this] { RemovePicked(false); });
    add(QStringLiteral("Move them to another collection..."), [this, at] { ShowMultiPicker(at, false); });
    add(QStringLiteral("Put them in another collection too..."), [this, at] { ShowMultiPicker(at, true); });
    if (same) {
        // Their collection is found again by its id: the list may change under the menu.
        const auto toEnd = [this, collId](qint32 pos) {
            return [this, collId, pos] {
                const qint32 c = FProfile->CollectionIndex(collId);
                if (c >= 0)
                    MovePicked(c, pos, false);
            };
        };
        add(QStringLiteral("Move them to the top"), toEnd(0));
        add(QStringLiteral("Move them to the bottom"), toEnd(-1));
    }
    if (docs > 0) {
        add(QStringLiteral("Add the documents to favorites"), [this] { PickedToFavorites(false); });
        add(QStringLiteral("Move the documents to favorites"), [this] { PickedToFavorites(true); });
    }
    add(QStringLiteral("Copy their paths"), [this] { CopyPickedPaths(); });
    if (!LastUndo().What.isEmpty())
        add(QStringLiteral("Undo ") + LastUndo().What, [this] { UndoLast(); });
    add(QStringLiteral("Let go of the picked items (Esc)"), [this] {
        ClearPicks();
        FocusSearch();
    });
    FHost.TextMenu(captions, actions, QPointF(window()->mapFromGlobal(at)));
}

void TDocsPage::CopyPickedPaths()
{
    QList<qint32> colls, items;
    PickedItems(colls, items);
    QStringList lines;
    for (qint32 i = 0; i < colls.size(); ++i) {
        const TDocRef& ref = FProfile->Collections[colls[i]].Items[items[i]];
        if (!ref.ChecklistId.isEmpty() || !ref.FilterId.isEmpty())
            continue;
        const QString line = !ref.WebId.isEmpty() ? ref.WebUrl : RefPath(ref);
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty()) {
        ShowStatus(NoPathsText(), false);
    } else {
        CopyText(JoinPathLines(lines));
        ShowStatus(CopiedPathsText(qint32(lines.size())), false);
    }
    FocusSearch();
}

void TDocsPage::ShowMultiPicker(const QPoint& at, bool keep)
{
    QList<qint32> colls, items;
    PickedItems(colls, items);
    if (!FHost.TextMenu || !CollectionShown() || colls.isEmpty())
        return;
    QList<TDocRef> refs;
    for (qint32 i = 0; i < colls.size(); ++i)
        refs << FProfile->Collections[colls[i]].Items[items[i]];
    QStringList captions{MultiPickerHeading(qint32(refs.size()), keep)};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    CollectionOrder(order, depths);
    for (qint32 i = 0; i < order.size(); ++i) {
        const qint32 c = order[i];
        if (FProfile->IsLocked(c) || HoldsEvery(FProfile->Collections[c], refs))
            continue;
        captions << PickerCaption(FProfile->Collections[c].Name, depths[i]);
        actions << MultiPickAction(c, keep);
    }
    captions << QStringLiteral("New collection...");
    actions << [this, keep] {
        ShowAsk(NewCollectionQuestion(), {}, [this, keep](const QString& answer) {
            if (!CollectionShown())
                return;
            TDocCollection made;
            made.Id = NewGuidText();
            made.Name = answer;
            FProfile->Collections << made;
            MovePicked(qint32(FProfile->Collections.size()) - 1, -1, keep);
        });
    };
    const QPointF point = window()->mapFromGlobal(at);
    Later([this, captions, actions, point] { FHost.TextMenu(captions, actions, point); });
}

std::function<void()> TDocsPage::MultiPickAction(qint32 target, bool keep)
{
    const QString id = target >= 0 && target < FProfile->Collections.size() ? FProfile->Collections[target].Id : QString();
    return [this, id, keep] {
        const qint32 c = id.isEmpty() ? -1 : FProfile->CollectionIndex(id);
        if (c >= 0)
            MovePicked(c, -1, keep);
        else
            FocusSearch();
    };
}

// ---- acting on the picked items -----------------------------------------------------------------

void TDocsPage::MovePicked(qint32 target, qint32 pos, bool keep)
{
    if (!CollectionShown() || target < 0 || target >= FProfile->Collections.size() || CollLocked(target))
        return;
    const QList<TPickedItem> picked = PickedOf(*this);
    if (picked.isEmpty())
        return;
    QList<TDocRef> refs;
    for (const TPickedItem& p : picked)
        refs << FProfile->Collections[p.Coll].Items[p.Item];
    const bool allIn =
        std::all_of(picked.begin(), picked.end(), [target](const TPickedItem& p) { return p.Coll == target; });
    for (const TPickedItem& p : picked) {
        if (!keep && CollLocked(p.Coll)) {
            FocusSearch();
            return;
        }
        if (!FProfile->Collections[p.Coll].Items[p.Item].ChecklistId.isEmpty() &&
            !FProfile->SameOwnerTree(p.Coll, target)) {
            ShowStatus(PickedChecklistOwnerText(), false);
            FocusSearch();
            return;
        }
    }
    const QString name = FProfile->Collections[target].Name;
    if (keep && (allIn || HoldsEvery(FProfile->Collections[target], refs))) {
        ShowStatus(HasThemAlreadyText(name), false);
        FocusSearch();
        return;
    }
    const qint32 row = RowOfItem(picked.first().Coll, picked.first().Item);
    RecordUndo(keep ? QStringLiteral("put in") : QStringLiteral("move"),
               keep ? QList<qint32>{target} : TouchedCollections(picked, target));
    const TMovedPicks moved = MovePickedItems(FProfile->Collections, picked, target, pos, keep);
    RecordUndoAfter();
    SaveProfile();
    if (!keep) {
        FPicks = {};
        for (const TDocRef& ref : moved.Refs) {
            const QString key = PickKeyOf(FProfile->Collections[target].Id, ref);
            if (FPicks.Anchor.isEmpty())
                FPicks.Anchor = key;
            FPicks.Keys.insert(key);
        }
    }
    ShowStatus(MovedPickedText(qint32(picked.size()), moved.Inserted, moved.Already, name, keep, allIn, LastUndo().What),
               false);
    FillPlaces();
    ShowKeepingRow(-1, -1, row);
    FocusSearch();
}

void TDocsPage::RemovePicked(bool documentsOnly)
{
    if (!CollectionShown())
        return;
    const QList<TPickedItem> picked = PickedOf(*this);
    if (picked.isEmpty())
        return;
    for (qint32 c : TouchedCollections(picked, -1))
        if (CollLocked(c))
            return;
    const qint32 row = RowOfItem(picked.first().Coll, picked.first().Item);
    const auto take = [this, documentsOnly](const TDocRef& ref) {
        return !documentsOnly || (IsPlainFileRef(ref) && !RefPath(ref).isEmpty());
    };
    RecordUndo(QStringLiteral("remove"), TouchedCollections(picked, -1));
    const qint32 removed = RemovePickedItems(FProfile->Collections, picked, take);
    RecordUndoAfter();
    SaveProfile();
    ShowStatus(TookPickedOutText(removed, LastUndo().What), false);
    FillPlaces();
    ShowKeepingRow(-1, -1, row);
    FocusSearch();
}

void TDocsPage::PickedToFavorites(bool move)
{
    if (!CollectionShown())
        return;
    QList<qint32> colls, items;
    PickedItems(colls, items);
    qint32 docs = 0;
    qint32 added = 0;
    for (qint32 i = 0; i < colls.size(); ++i) {
        const TDocRef& ref = FProfile->Collections[colls[i]].Items[items[i]];
        const QString path = IsPlainFileRef(ref) ? RefPath(ref) : QString();
        if (path.isEmpty())
            continue;
        ++docs;
        if (!IsFavorite(path)) {
            AddToFavorites(path);
            ++added;
        }
    }
    if (docs == 0) {
        ShowStatus(PickedNoDocsText(), false);
        FocusSearch();
        return;
    }
    if (move)
        RemovePicked(true);
    else
        SaveProfile();
    FillFavorites();
    ShowStatus(PickedFavoritesText(added, docs, move, move), false);
    FocusSearch();
}

}  // namespace pelidor
