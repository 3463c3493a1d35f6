// Picking several items of the shown collection (Ctrl, Shift, the arrow keys, Ctrl+A), the
// marks of the picked rows, and what can be done with all of them at once: move or put them
// into another collection, to the top or bottom of their own, take them out, add their
// documents to favourites, copy their paths.

#include "core/Remote.h"
#include "documents/page/collections/DocsMoveRules.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/pointer/DocsPickRules.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/collections/DocsCollMenuRules.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

namespace pelidor {

namespace {

// Builds one flag per row, so the marks always fit the list the keys were read from. With no picks
// every flag stays false, which takes earlier marks off. Row keys "c#a", "" and "c#b" with "c#b"
// picked give false, false, true.
void MarkRows(TDocRowModel& model, const QStringList& rowKeys, const QSet<QString>& picked)
{
    std::vector<bool> marks(size_t(rowKeys.size()), false);
    if (!picked.isEmpty())
        for (qint32 row = 0; row < rowKeys.size(); ++row)
            marks[size_t(row)] = !rowKeys[row].isEmpty() && picked.contains(rowKeys[row]);
    model.SetPicked(std::move(marks));
}

// Starts the keys of result rows, which have no collection id. PickedPaths gets the path back by
// cutting exactly this many characters off the key.
const QString kFileKey = QStringLiteral("file:");

// The pick key of a document row of a search, folder or Recent list; empty for other rows.
QString ResultKey(const TListRows& rows, qint32 row)
{
    // Order maps a row to its place in Hits. A row outside the list and a row with a negative
    // entry both end at -1 and so get an empty key, which the rest of the class reads as "cannot
    // be picked".
    const qint32 at = row >= 0 && row < rows.Count() ? rows.Order[size_t(row)] : -1;
    return at >= 0 ? kFileKey + rows.Hits[at].Path : QString();
}

// Leaves exactly this row selected: ClearAndSelect drops any other selected row, whatever the
// change of the current index did. The picks are kept apart from this selection and are not
// changed here.
void SelectRow(QListView* list, qint32 row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->setCurrentIndex(index);
    list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

}  // namespace

// ---- keys and marks ---------------------------------------------------------------------------

QString TDocsPicking::PickKey(qint32 coll, qint32 item) const
{
    // Indexes can be out of date after a change to the collections, so both are checked. A bad one
    // gives the empty key instead of reading past a list.
    if (coll < 0 || coll >= FPage.Profile().Collections.size() || item < 0 ||
        item >= FPage.Profile().Collections[coll].Items.size())
        return {};
    return PickKeyOf(FPage.Profile().Collections[coll].Id, FPage.Profile().Collections[coll].Items[item]);
}

// Decides which of the two kinds of key the rows have. The trash, a checklist and a shown
// collection each rule it out, so this and CollectionShown are never true together, and
// PickedItems and PickedPaths never both give something.
bool TDocsPicking::ResultsShown() const
{
    const QString kind = FPage.ListKind();
    return (kind == QLatin1String("Results") || kind == QLatin1String("Folder")) && !FPage.FTrashShown &&
           !FPage.ChecklistShown() && !FPage.CollShow().CollectionShown();
}

bool TDocsPicking::CanPick() const
{
    return FPage.CollShow().CollectionShown() || ResultsShown();
}

// The key of one row, read straight from what the list shows now. For many rows RowPickKeys does
// the same work with fewer lookups.
QString TDocsPicking::PickKeyOfRow(qint32 row) const
{
    if (ResultsShown())
        return ResultKey(FPage.FUi.ListModel->List(), row);
    qint32 coll = -1;
    qint32 item = -1;
    return FPage.Moving().ItemOfRow(row, coll, item) ? PickKey(coll, item) : QString();
}

// Gives exactly one entry per list row, in row order, so that a place in the result is a row
// number. RowOfPickKey, the Shift ranges and the marks rely on that, so a row that cannot be
// picked must keep its empty entry and not be left out.
QStringList TDocsPicking::RowPickKeys() const
{
    // As PickKeyOfRow for every row, with each collection's id and lock looked at once.
    const qint32 count = FPage.FUi.ListModel->Count();
    QStringList keys(count);
    if (ResultsShown()) {
        for (qint32 row = 0; row < count; ++row)
            keys[row] = ResultKey(FPage.FUi.ListModel->List(), row);
        return keys;
    }
    const qint32 shown = FPage.FCollNo;
    // With a search text in the box, or without a valid collection, every row keeps its empty key.
    // A text of blanks counts as no text.
    if (shown < 0 || shown >= FPage.Profile().Collections.size() || !FPage.FUi.SearchBox->text().trimmed().isEmpty())
        return keys;
    // The list can show items of several collections, such as nested ones, so the prefixes are
    // kept by collection index.
    QHash<qint32, QString> prefixes;  // empty for a locked collection
    for (qint32 row = 0; row < count; ++row) {
        qint32 coll = -1;
        qint32 item = -1;
        // A tag that leads to no item, or to one past the end of its collection, leaves the row's
        // key empty.
        if (!ItemOfTag(FPage.CollShow().CollTables(), FPage.FUi.ListModel->TagAt(row), coll, item) ||
            coll >= FPage.Profile().Collections.size() ||
            item >= FPage.Profile().Collections[coll].Items.size())
            continue;
        auto prefix = prefixes.constFind(coll);
        // The first row of a collection works out the prefix, later rows reuse it. An id "AB12"
        // gives "ab12#"; a locked collection stores an empty prefix, so its lock is not asked for
        // again either.
        if (prefix == prefixes.constEnd())
            prefix = prefixes.insert(coll, FPage.Profile().IsLocked(coll)
                                               ? QString()
                                               : FPage.Profile().Collections[coll].Id.toLower() + QLatin1Char('#'));
        if (!prefix->isEmpty())
            keys[row] = *prefix + ItemKeyOf(FPage.Profile().Collections[coll].Items[item]);
    }
    return keys;
}

// The empty key is ruled out first: rows that cannot be picked have empty keys too, and indexOf
// would give the first of them.
qint32 TDocsPicking::RowOfPickKey(const QString& key) const
{
    return key.isEmpty() ? -1 : qint32(RowPickKeys().indexOf(key));
}

int TDocsPicking::PickedCount() const
{
    return int(FPicks.Keys.size());
}

bool TDocsPicking::PickedKey(const QString& key) const
{
    return !key.isEmpty() && FPicks.Keys.contains(key);
}

// Reads the keys afresh, for callers that have no key list at hand. Marks belong to rows and picks
// to keys, so this has to run again whenever either has changed.
void TDocsPicking::ShowPickMarks()
{
    MarkRows(*FPage.FUi.ListModel, RowPickKeys(), FPicks.Keys);
}

// ---- picking ----------------------------------------------------------------------------------

void TDocsPicking::PickOnly(qint32 row)
{
    // For a row without a key this empties the picks, and the marks of the earlier ones go with
    // the next line.
    PickOnlyKey(FPicks, PickKeyOfRow(row));
    ShowPickMarks();
}

void TDocsPicking::PickWithKeys(qint32 row, Qt::KeyboardModifiers shift)
{
    // One reading of the keys serves the range and the marks, so both speak of the same rows.
    const QStringList keys = RowPickKeys();
    // A row without a key leaves the picks as they are, unlike PickOnly, which would empty them.
    if (row < 0 || row >= keys.size() || keys[row].isEmpty())
        return;
    // SelectedRow is read here, before SelectRow below changes it, because it is the range's start
    // when the anchor is not found. With the anchor at row 2, Shift on row 5 picks rows 2 to 5
    // that have keys.
    const bool picked = PickRowWithKeys(FPicks, keys, row, shift.testFlag(Qt::ShiftModifier),
                                        shift.testFlag(Qt::ControlModifier), FPage.SelectedRow());
    MarkRows(*FPage.FUi.ListModel, keys, FPicks.Keys);
    // A row that Ctrl has just let go must not go on looking chosen, so the selection is cleared
    // instead of moved to it.
    if (picked)
        SelectRow(FPage.FUi.List, row);
    else
        FPage.FUi.List->clearSelection();
    FPage.ShowStatus(PickedText(PickedCount(), !ResultsShown()), false);
    FPage.FocusSearch();
}

// An anchor that is already set stays. MoveAndPick calls this before every Shift step, and the
// range would shrink to the last step if each one moved its start.
void TDocsPicking::AnchorPicks(const QString& key)
{
    if (FPicks.Anchor.isEmpty())
        FPicks.Anchor = key;
}

void TDocsPicking::PickAll()
{
    const QStringList keys = RowPickKeys();
    const qint32 n = PickAllKeys(FPicks, keys);
    MarkRows(*FPage.FUi.ListModel, keys, FPicks.Keys);
    // Fewer than two picks means there was nothing to pick several of, so the status line tells
    // that instead of a count.
    FPage.ShowStatus(n < 2 ? OnlyOwnPickText() : PickedText(n), false);
}

void TDocsPicking::ClearPicks()
{
    // The anchor goes with the keys, so the next Shift range starts from the selected row.
    FPicks = {};
    ShowPickMarks();
    FPage.ShowStatus({}, false);
}

// Run after a refill, when the same items may stand in other rows. The keys find them again, the
// marks are worked out for the new rows, and the selection is brought back onto a pick.
void TDocsPicking::PrunePicks()
{
    if (FPicks.Keys.isEmpty())
        return;
    const QStringList keys = RowPickKeys();
    if (!PruneKeys(FPicks, keys))
        return;
    MarkRows(*FPage.FUi.ListModel, keys, FPicks.Keys);
    const qint32 selected = FPage.SelectedRow();
    // A selection that already stands on a picked row is left alone; otherwise the first picked
    // row from the top is selected and scrolled to.
    if (selected >= 0 && selected < keys.size() && FPicks.Keys.contains(keys[selected]))
        return;
    for (qint32 row = 0; row < keys.size(); ++row) {
        if (!keys[row].isEmpty() && FPicks.Keys.contains(keys[row])) {
            SelectRow(FPage.FUi.List, row);
            return;
        }
    }
}

// The two lists run in step: colls[i] and items[i] name one item. They follow the rows, not the
// order of picking, so a moved block keeps the order seen on screen. Outside a collection both
// come back empty.
void TDocsPicking::PickedItems(QList<qint32>& colls, QList<qint32>& items) const
{
    colls.clear();
    items.clear();
    if (FPicks.Keys.isEmpty() || !FPage.CollShow().CollectionShown())
        return;
    for (qint32 row = 0; row < FPage.FUi.ListModel->Count(); ++row) {
        qint32 coll = -1;
        qint32 item = -1;
        // The indexes are worked out from the present rows at each call and hold only until a
        // collection changes. Code that acts later must keep ids or ask again.
        if (FPage.Moving().ItemOfRow(row, coll, item) && FPicks.Keys.contains(PickKey(coll, item))) {
            colls << coll;
            items << item;
        }
    }
}

QStringList TDocsPicking::PickedPaths() const
{
    QStringList paths;
    if (FPicks.Keys.isEmpty() || !ResultsShown())
        return paths;
    // Cuts the prefix off again: "file:/docs/a.pdf" gives "/docs/a.pdf".
    for (const QString& key : RowPickKeys())
        if (!key.isEmpty() && FPicks.Keys.contains(key))
            paths << key.mid(kFileKey.size());
    return paths;
}

namespace {

// The picked items in row order.
QList<TPickedItem> PickedOf(const TDocsPicking& page)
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

void TDocsPicking::ShowMultiMenu(const QPoint& at)
{
    // PickedItems gives nothing for documents of a search, so they need a menu of their own.
    if (ResultsShown()) {
        ShowResultsMenu(at);
        return;
    }
    QList<qint32> colls, items;
    PickedItems(colls, items);
    if (!FPage.FHost.TextMenu || colls.isEmpty())
        return;
    const qint32 n = qint32(colls.size());
    const qint32 ci = colls.first();
    // Top and bottom are places within one collection, so those two entries are offered only when
    // every picked item lies in the same one.
    const bool same = std::all_of(colls.begin(), colls.end(), [ci](qint32 c) { return c == ci; });
    qint32 docs = 0;
    for (qint32 i = 0; i < n; ++i) {
        const TDocRef& ref = FPage.Profile().Collections[colls[i]].Items[items[i]];
        // Counts the plain files whose path can be found, by the same test PickedToFavorites uses.
        // At 0 the favourites entries are left out, since they would find nothing to do.
        if (IsPlainFileRef(ref) && !FPage.Search().RefPath(ref).isEmpty())
            ++docs;
    }
    const QString collId = FPage.Profile().Collections[ci].Id;
    QStringList captions{MultiMenuHeading(n)};
    // Captions and actions are matched by position. The heading takes the first place with a null
    // action, and add appends to both lists so that they stay in step.
    TPageActions actions{nullptr};
    const auto add = [&](const QString& caption, std::function<void()> action) {
        captions << caption;
        actions << std::move(action);
    };
    add(QStringLiteral("Sort them..."), [this, at] { FPage.CollSort().ShowSortMenu(at); });
    add(QStringLiteral("Remove them from the collection"), [this] { RemovePicked(false); });
    add(QStringLiteral("Move them to another collection..."), [this, at] { ShowMultiPicker(at, false); });
    add(QStringLiteral("Put them in another collection too..."), [this, at] { ShowMultiPicker(at, true); });
    if (same) {
        // Their collection is found again by its id: the list may change under the menu.
        const auto toEnd = [this, collId](qint32 pos) {
            return [this, collId, pos] {
                const qint32 c = FPage.Profile().CollectionIndex(collId);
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
    if (!FPage.CollSort().LastUndo().What.isEmpty())
        add(QStringLiteral("Undo ") + FPage.CollSort().LastUndo().What, [this] { FPage.CollSort().UndoLast(); });
    add(QStringLiteral("Let go of the picked items (Esc)"), [this] {
        ClearPicks();
        FPage.FocusSearch();
    });
    // The point arrives in screen coordinates, while the text menu is placed in the window's.
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

// The short menu for found documents. They are not items of a collection here, so nothing offers
// to sort, move or remove them.
void TDocsPicking::ShowResultsMenu(const QPoint& at)
{
    const qint32 n = qint32(PickedPaths().size());
    if (!FPage.FHost.TextMenu || n == 0)
        return;
    QStringList captions{MultiMenuHeading(n)};
    TPageActions actions{nullptr};
    const auto add = [&](const QString& caption, std::function<void()> action) {
        captions << caption;
        actions << std::move(action);
    };
    add(QStringLiteral("Put them in a collection..."), [this, at] { ShowResultsPicker(at); });
    add(QStringLiteral("Add the documents to favorites"), [this] { PickedToFavorites(false); });
    add(QStringLiteral("Copy their paths"), [this] { CopyPickedPaths(); });
    add(QStringLiteral("Let go of the picked items (Esc)"), [this] {
        ClearPicks();
        FPage.FocusSearch();
    });
    FPage.FHost.TextMenu(captions, actions, QPointF(FPage.window()->mapFromGlobal(at)));
}

void TDocsPicking::ShowResultsPicker(const QPoint& at)
{
    const QStringList paths = PickedPaths();
    if (!FPage.FHost.TextMenu || paths.isEmpty())
        return;
    QStringList captions{MultiPickerHeading(qint32(paths.size()), true)};
    TPageActions actions{nullptr};
    // The function makes one action for each collection id it is given. Each action holds its own
    // copy of the paths, so a list refilled while the picker is open does not change what is
    // added.
    FPage.CollAdd().AddPickerCollections(captions, actions, [this, paths](const QString& id) {
        return std::function<void()>([this, id, paths] {
            for (const QString& path : paths)
                FPage.CollAdd().AddDocToCollection(id, path);
            FPage.FocusSearch();
        });
    });
    const QPointF point = FPage.window()->mapFromGlobal(at);
    FPage.Later([this, captions, actions, point] { FPage.FHost.TextMenu(captions, actions, point); });
}

void TDocsPicking::CopyPickedPaths()
{
    // At most one of the two sources has anything, depending on what is shown, so their results
    // can go into one list without asking which.
    QList<qint32> colls, items;
    PickedItems(colls, items);
    QStringList lines = PickedPaths();
    for (qint32 i = 0; i < colls.size(); ++i) {
        const TDocRef& ref = FPage.Profile().Collections[colls[i]].Items[items[i]];
        // Checklists and filters have no path and are passed over, while a web link gives its
        // address. The status counts the lines copied, not the picks: four documents and one
        // checklist give 4.
        if (!ref.ChecklistId.isEmpty() || !ref.FilterId.isEmpty())
            continue;
        const QString line = !ref.WebId.isEmpty() ? ref.WebUrl : FPage.Search().RefPath(ref);
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty()) {
        FPage.ShowStatus(NoPathsText(), false);
    } else {
        CopyText(JoinPathLines(lines));
        FPage.ShowStatus(CopiedPathsText(qint32(lines.size())), false);
    }
    FPage.FocusSearch();
}

void TDocsPicking::ShowMultiPicker(const QPoint& at, bool keep)
{
    QList<qint32> colls, items;
    PickedItems(colls, items);
    if (!FPage.FHost.TextMenu || !FPage.CollShow().CollectionShown() || colls.isEmpty())
        return;
    QList<TDocRef> refs;
    for (qint32 i = 0; i < colls.size(); ++i)
        refs << FPage.Profile().Collections[colls[i]].Items[items[i]];
    QStringList captions{MultiPickerHeading(qint32(refs.size()), keep)};
    TPageActions actions{nullptr};
    QList<qint32> order, depths;
    FPage.CollList().CollectionOrder(order, depths);
    for (qint32 i = 0; i < order.size(); ++i) {
        const qint32 c = order[i];
        // A locked collection cannot take items, and one that holds every picked item would gain
        // none. One that holds two of three stays in the picker, since the third can still go
        // there.
        if (FPage.Profile().IsLocked(c) || HoldsEvery(FPage.Profile().Collections[c], refs))
            continue;
        captions << PickerCaption(FPage.Profile().Collections[c].Name, depths[i]);
        actions << MultiPickAction(c, keep);
    }
    captions << QStringLiteral("New collection...");
    actions << [this, keep] {
        // The answer comes later, when the page may show something else. MovePicked would then do
        // nothing and leave a new, empty collection behind, so this is checked before the
        // collection is made.
        FPage.AskBar().ShowAsk(NewCollectionQuestion(), {}, [this, keep](const QString& answer) {
            if (!FPage.CollShow().CollectionShown())
                return;
            TDocCollection made;
            made.Id = NewGuidText();
            made.Name = answer;
            FPage.Profile().Collections << made;
            // The new collection was added at the end, so its index is the last one and the
            // indexes of the others have not moved.
            MovePicked(qint32(FPage.Profile().Collections.size()) - 1, -1, keep);
        });
    };
    const QPointF point = FPage.window()->mapFromGlobal(at);
    FPage.Later([this, captions, actions, point] { FPage.FHost.TextMenu(captions, actions, point); });
}

// Keeps the target's id, not its index, because collections can be added or removed while the
// picker is open. A target that was out of range, or is gone by then, moves nothing.
std::function<void()> TDocsPicking::MultiPickAction(qint32 target, bool keep)
{
    const QString id = target >= 0 &&
        target < FPage.Profile().Collections.size() ? FPage.Profile().Collections[target].Id : QString();
    return [this, id, keep] {
        const qint32 c = id.isEmpty() ? -1 : FPage.Profile().CollectionIndex(id);
        if (c >= 0)
            MovePicked(c, -1, keep);
        else
            FPage.FocusSearch();
    };
}

// ---- acting on the picked items -----------------------------------------------------------------

void TDocsPicking::MovePicked(qint32 target, qint32 pos, bool keep)
{
    if (!FPage.CollShow().CollectionShown() || target < 0 || target >= FPage.Profile().Collections.size() ||
        FPage.CollAdd().CollLocked(target))
        return;
    const QList<TPickedItem> picked = PickedOf(*this);
    if (picked.isEmpty())
        return;
    QList<TDocRef> refs;
    for (const TPickedItem& p : picked)
        refs << FPage.Profile().Collections[p.Coll].Items[p.Item];
    // With keep this means there is nothing to do. Without keep it is a move within one
    // collection, as "to the top" does.
    const bool allIn =
        std::all_of(picked.begin(), picked.end(), [target](const TPickedItem& p) { return p.Coll == target; });
    // Every item is checked before the first one moves, so a refusal changes nothing and leaves no
    // undo record.
    for (const TPickedItem& p : picked) {
        // The lock of a source counts only for a move: putting items elsewhere leaves the source
        // as it was.
        if (!keep && FPage.CollAdd().CollLocked(p.Coll)) {
            FPage.FocusSearch();
            return;
        }
        if (!FPage.Profile().Collections[p.Coll].Items[p.Item].ChecklistId.isEmpty() &&
            !FPage.Profile().SameOwnerTree(p.Coll, target)) {
            FPage.ShowStatus(PickedChecklistOwnerText(), false);
            FPage.FocusSearch();
            return;
        }
    }
    const QString name = FPage.Profile().Collections[target].Name;
    if (keep && (allIn || HoldsEvery(FPage.Profile().Collections[target], refs))) {
        FPage.ShowStatus(HasThemAlreadyText(name), false);
        FPage.FocusSearch();
        return;
    }
    // Taken before the move, since afterwards these indexes may name another item. ShowKeepingRow
    // needs it at the end.
    const qint32 row = FPage.Moving().RowOfItem(picked.first().Coll, picked.first().Item);
    // The collections must be recorded before they change and again right after, with
    // RecordUndoAfter. Putting changes the target alone; moving changes the sources as well.
    FPage.CollSort().RecordUndo(keep ? QStringLiteral("put in") : QStringLiteral("move"),
               keep ? QList<qint32>{target} : TouchedCollections(picked, target));
    const TMovedPicks moved = MovePickedItems(FPage.Profile().Collections, picked, target, pos, keep);
    FPage.CollSort().RecordUndoAfter();
    FPage.SaveProfile();
    if (!keep) {
        // A pick key starts with its collection's id, so a moved item's old key, say "a1#k", fits
        // no row any more and has to become "b2#k". This comes before the list is filled again, or
        // the moved items would lose their picks. With keep the items stay in place and their keys
        // still hold.
        FPicks = {};
        for (const TDocRef& ref : moved.Refs) {
            const QString key = PickKeyOf(FPage.Profile().Collections[target].Id, ref);
            if (FPicks.Anchor.isEmpty())
                FPicks.Anchor = key;
            FPicks.Keys.insert(key);
        }
    }
    FPage.ShowStatus(MovedPickedText(qint32(picked.size()), moved.Inserted, moved.Already, name, keep, allIn,
                                     FPage.CollSort().LastUndo().What),
                     false);
    FPage.FillPlaces();
    FPage.Moving().ShowKeepingRow(-1, -1, row);
    FPage.FocusSearch();
}

void TDocsPicking::RemovePicked(bool documentsOnly)
{
    if (!FPage.CollShow().CollectionShown())
        return;
    const QList<TPickedItem> picked = PickedOf(*this);
    if (picked.isEmpty())
        return;
    // One locked source refuses the whole removal. The target of -1 leaves just the collections
    // the items are in.
    for (qint32 c : TouchedCollections(picked, -1))
        if (FPage.CollAdd().CollLocked(c))
            return;
    const qint32 row = FPage.Moving().RowOfItem(picked.first().Coll, picked.first().Item);
    // With documentsOnly, references that are no plain file, and files whose path is not found,
    // stay in the collection although they are picked.
    const auto take = [this, documentsOnly](const TDocRef& ref) {
        return !documentsOnly || (IsPlainFileRef(ref) && !FPage.Search().RefPath(ref).isEmpty());
    };
    FPage.CollSort().RecordUndo(QStringLiteral("remove"), TouchedCollections(picked, -1));
    const qint32 removed = RemovePickedItems(FPage.Profile().Collections, picked, take);
    FPage.CollSort().RecordUndoAfter();
    FPage.SaveProfile();
    FPage.ShowStatus(TookPickedOutText(removed, FPage.CollSort().LastUndo().What), false);
    FPage.FillPlaces();
    FPage.Moving().ShowKeepingRow(-1, -1, row);
    FPage.FocusSearch();
}

void TDocsPicking::PickedToFavorites(bool move)
{
    // Found documents can be added but not moved, for there is no collection to take them out of.
    // A move asked for here ends at the collection check below.
    if (ResultsShown() && !move) {
        const QStringList paths = PickedPaths();
        qint32 added = 0;
        for (const QString& path : paths) {
            // Favourites already there are not added twice but still count in the total: five
            // picked with two of them favourites reports 3 of 5.
            if (!FPage.IsFavorite(path)) {
                FPage.Moving().AddToFavorites(path);
                ++added;
            }
        }
        FPage.SaveProfile();
        FPage.FillFavorites();
        FPage.ShowStatus(PickedFavoritesText(added, qint32(paths.size()), false, false), false);
        FPage.FocusSearch();
        return;
    }
    if (!FPage.CollShow().CollectionShown())
        return;
    QList<qint32> colls, items;
    PickedItems(colls, items);
    qint32 docs = 0;
    qint32 added = 0;
    for (qint32 i = 0; i < colls.size(); ++i) {
        const TDocRef& ref = FPage.Profile().Collections[colls[i]].Items[items[i]];
        const QString path = IsPlainFileRef(ref) ? FPage.Search().RefPath(ref) : QString();
        if (path.isEmpty())
            continue;
        ++docs;
        if (!FPage.IsFavorite(path)) {
            FPage.Moving().AddToFavorites(path);
            ++added;
        }
    }
    if (docs == 0) {
        FPage.ShowStatus(PickedNoDocsText(), false);
        FPage.FocusSearch();
        return;
    }
    // The favourites have to be added first, because once the items are removed PickedItems finds
    // them no more. RemovePicked(true) tests each item as the loop above did, so it takes out the
    // documents counted there.
    if (move)
        RemovePicked(true);
    else
        FPage.SaveProfile();
    FPage.FillFavorites();
    // Comes after RemovePicked on purpose: that sets a status of its own, which this one replaces.
    FPage.ShowStatus(PickedFavoritesText(added, docs, move, move), false);
    FPage.FocusSearch();
}

}  // namespace pelidor
