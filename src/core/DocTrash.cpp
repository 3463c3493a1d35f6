/*
 * Moves collection trees and checklists from the profile's live lists into Trash, puts them back,
 * and drops entries that are too old. An entry holds full copies of the removed items, so
 * restoring reads them from there. Both trashing methods change nothing for an unknown id or an
 * item with a non-empty Owner. Restoring skips ids already present in the live lists, then removes
 * the entry.
 */
#include "platform/Text.h"
#include "core/DocTrash.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace pelidor {


void TDocProfile::TrashCollection(const QString& id)
{
    const qint32 index = CollectionIndex(id);
    if (index < 0 || !Collections[index].Owner.isEmpty())
        return;
    const TDocCollection& top = Collections[index];
    TTrashEntry entry;
    entry.Id = id;
    entry.Kind = TrashKindCollection;
    entry.Name = top.Name;
    entry.DeletedAt = docprofile::NowDays();
    entry.WasShared = top.Shared;
    entry.CollectionId = top.ParentId;

    // The tree's collections in tree order, then out of the list.
    QList<qsizetype> taken;
    // Copies are taken before anything is removed, because the stored positions hold only while
    // Collections is unchanged.
    for (const QString& treeId : CollectionTree(id)) {
        const qint32 at = CollectionIndex(treeId);
        if (at < 0)
            continue;
        entry.Collections.append(Collections[at]);
        taken.append(at);
    }
    // Positions must be unique and removed from the highest down: with 2 and 5, removing 2 first
    // would shift 5 to 4, and a repeated position would delete an unrelated collection.
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    for (qsizetype i = taken.size() - 1; i >= 0; --i)
        Collections.removeAt(taken[i]);

    // The own checklists that no remaining collection uses go with the tree.
    QSet<QString> used;
    // Runs after the tree has left Collections, so only the remaining collections count as users.
    // Ids are lowered to compare without ASCII case.
    for (const TDocCollection& c : std::as_const(Collections))
        for (const TDocRef& item : c.Items)
            if (!item.ChecklistId.isEmpty())
                used.insert(AsciiLower(item.ChecklistId));
    for (const TDocCollection& c : entry.Collections)
        for (const TDocRef& item : c.Items) {
            if (item.ChecklistId.isEmpty() || used.contains(AsciiLower(item.ChecklistId)))
                continue;
            // The lookup is repeated for each item because removals shift positions; a checklist
            // already moved by an earlier item is no longer found and is not stored twice.
            const qint32 at = ChecklistIndex(item.ChecklistId);
            if (at < 0 || !Checklists[at].Owner.isEmpty())
                continue;
            entry.Checklists.append(Checklists[at]);
            Checklists.removeAt(at);
        }

    Trash.prepend(entry);
}

void TDocProfile::TrashChecklist(const QString& id, const QString& collectionId)
{
    const qint32 index = ChecklistIndex(id);
    if (index < 0 || !Checklists[index].Owner.isEmpty())
        return;
    TTrashEntry entry;
    entry.Id = id;
    entry.Kind = TrashKindChecklist;
    entry.Name = Checklists[index].Title;
    entry.DeletedAt = docprofile::NowDays();
    entry.CollectionId = collectionId;
    entry.Checklists.append(Checklists[index]);

    // References are dropped only from collections with an empty Owner; the others keep theirs.
    for (TDocCollection& c : Collections)
        if (c.Owner.isEmpty())
            c.Items.removeIf([&](const TDocRef& item) { return SameTextAscii(item.ChecklistId, id); });

    Checklists.removeAt(index);
    Ticks.remove(AsciiLower(id));
    Trash.prepend(entry);
}

QString TDocProfile::RestoreTrash(qint32 index)
{
    if (index < 0 || index >= Trash.size())
        return {};
    // A copy, so it stays valid until the entry is removed at the end.
    const TTrashEntry entry = Trash[index];
    QString result;

    for (const TChecklist& c : entry.Checklists)
        if (ChecklistIndex(c.Id) < 0)
            Checklists.append(c);

    if (entry.Kind == TrashKindCollection) {
        for (const TDocCollection& c : entry.Collections)
            if (CollectionIndex(c.Id) < 0)
                Collections.append(c);
        const qint32 at = CollectionIndex(entry.Id);
        if (at >= 0) {
            // A collection whose parent no longer exists becomes a top-level one. This comes first
            // because the sharing test below reads ParentId: the tree is shared again only if it
            // was before and SharedTopOf finds nothing for its parent.
            if (CollectionIndex(Collections[at].ParentId) < 0)
                Collections[at].ParentId.clear();
            Collections[at].Shared = entry.WasShared && SharedTopOf(Collections[at].ParentId).isEmpty();
        }
        result = entry.Id;
    } else {
        qint32 target = entry.CollectionId.isEmpty() ? -1 : CollectionIndex(entry.CollectionId);
        // Without a usable collection to return to, a new one is appended, so its index is the
        // last one.
        if (target < 0 || !Collections[target].Owner.isEmpty()) {
            TDocCollection restored;
            restored.Id = NewGuidText();
            restored.Name = RestoredCollectionName;
            restored.Color = -1;
            Collections.append(restored);
            target = qint32(Collections.size() - 1);
        }
        TDocRef item;
        item.ChecklistId = entry.Id;
        item.At = docprofile::NowDays();
        Collections[target].Items.append(item);
        result = Collections[target].Id;
    }

    Trash.removeAt(index);
    return result;
}

bool TDocProfile::PurgeTrash()
{
    const double now = docprofile::NowDays();
    bool removed = false;
    // Runs backwards so that removeAt does not shift entries still to be checked.
    for (qsizetype i = Trash.size() - 1; i >= 0; --i) {
        // The limit is 2,592,000,000 ms; one millisecond more purges the entry. A time of zero or
        // less never does.
        const double deletedAt = Trash[i].DeletedAt;
        // Compared in whole milliseconds, so that rounding of the day fractions cannot
        // make an entry deleted exactly 30 days ago look older.
        if (deletedAt > 0 && std::llround((now - deletedAt) * 86400000.0) > std::llround(TrashKeepDays * 86400000.0)) {
            Trash.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

}  // namespace pelidor
