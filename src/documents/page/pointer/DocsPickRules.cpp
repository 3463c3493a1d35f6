/*
 * Keeps the set of picked items as text keys and carries out what is done to them together:
 * moving, putting, removing and telling the result. Picks are held by key rather than by row, so
 * they can be matched again after the rows change; callers pass one key per row, with an empty key
 * for a row that cannot be picked. The moving functions work on collection and item indexes
 * instead, which hold only as long as the collections stay unchanged. The last part builds the
 * messages from the counts these functions return.
 */
#include "documents/page/pointer/DocsPickRules.h"

#include "documents/page/collections/DocsMoveRules.h"

#include <algorithm>

namespace pelidor {

// The collection's id is part of the key, so the same document in two collections gives two
// separate picks. Lower case makes ids that differ only in case give one key.
QString PickKeyOf(const QString& collId, const TDocRef& ref)
{
    return collId.toLower() + QLatin1Char('#') + ItemKeyOf(ref);
}

void PickOnlyKey(TPicks& picks, const QString& key)
{
    // An empty key simply lets go of everything, the anchor included.
    picks.Keys.clear();
    picks.Anchor = key;
    if (!key.isEmpty())
        picks.Keys.insert(key);
}

// Returns whether the row is picked afterwards, so false means either that it was just let go or
// that it cannot be picked.
bool PickRowWithKeys(TPicks& picks, const QStringList& rowKeys, qint32 row, bool shift, bool ctrl, qint32 selected)
{
    const QString key = row >= 0 && row < rowKeys.size() ? rowKeys[row] : QString();
    if (key.isEmpty())
        return false;
    if (!shift) {
        // QSet::remove tells whether the key was there, which makes this a toggle. The row becomes
        // the anchor even when it was just let go.
        if (!picks.Keys.remove(key))
            picks.Keys.insert(key);
        picks.Anchor = key;
        return picks.Keys.contains(key);
    }
    // The anchor is looked up by key, so a range still starts at the same item after the rows were
    // sorted anew.
    qint32 anchor = picks.Anchor.isEmpty() ? -1 : qint32(rowKeys.indexOf(picks.Anchor));
    if (anchor < 0) {
        // Without a usable anchor the range starts at the selected row if that one can be picked,
        // else at the clicked row, which gives a range of one. The choice is stored, so the next
        // Shift click extends from the same place.
        anchor = selected >= 0 && selected < rowKeys.size() && !rowKeys[selected].isEmpty() ? selected : row;
        picks.Anchor = rowKeys[anchor];
    }
    // Shift alone replaces the picks by the range; with Ctrl the range is added to them.
    if (!ctrl)
        picks.Keys.clear();
    // The range runs either way: anchor 5 and row 2 pick rows 2 to 5, passing over those without a
    // key.
    for (qint32 r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
        if (!rowKeys[r].isEmpty())
            picks.Keys.insert(rowKeys[r]);
    return true;
}

qint32 PickAllKeys(TPicks& picks, const QStringList& rowKeys)
{
    picks = {};
    for (const QString& key : rowKeys) {
        if (key.isEmpty())
            continue;
        if (picks.Keys.isEmpty())
            picks.Anchor = key;
        picks.Keys.insert(key);
    }
    // Counts distinct keys, so a key that stands on two rows counts once.
    return qint32(picks.Keys.size());
}

// Lets go of picks whose rows are gone and returns whether any remain. The anchor is judged by its
// row alone, so it may stay without being picked itself.
bool PruneKeys(TPicks& picks, const QStringList& rowKeys)
{
    if (picks.Keys.isEmpty())
        return false;
    QSet<QString> shown;
    shown.reserve(rowKeys.size());
    for (const QString& key : rowKeys)
        if (!key.isEmpty() && picks.Keys.contains(key))
            shown.insert(key);
    picks.Keys = std::move(shown);
    if (!picks.Anchor.isEmpty() && !rowKeys.contains(picks.Anchor))
        picks.Anchor.clear();
    return !picks.Keys.isEmpty();
}

TMovedPicks MovePickedItems(QList<TDocCollection>& colls, const QList<TPickedItem>& picked, qint32 target,
                            qint32 pos, bool keep)
{
    TMovedPicks out;
    // A target that does not exist changes nothing and returns empty results.
    if (target < 0 || target >= colls.size())
        return out;
    // The references are copied before anything is removed, because the indexes are no longer
    // right afterwards. Each entry must point at an existing item.
    for (const TPickedItem& p : picked)
        out.Refs << colls[p.Coll].Items[p.Item];
    qint32 insertAt = pos >= 0 && pos <= colls[target].Items.size() ? pos : qint32(colls[target].Items.size());
    if (!keep) {
        for (const TPickedItem& p : picked)
            if (p.Coll == target && p.Item < insertAt)
                --insertAt;
        RemovePickedItems(colls, picked, {});
    }
    QList<TDocRef>& items = colls[target].Items;
    insertAt = std::clamp<qint32>(insertAt, 0, qint32(items.size()));
    // Collected after the removal, so items picked in the target itself do not count as already
    // there when they move.
    QSet<QString> keys;
    for (const TDocRef& ref : items)
        keys.insert(ItemKeyOf(ref));
    for (const TDocRef& ref : out.Refs) {
        const QString key = ItemKeyOf(ref);
        // Adding each key as it goes in means an item picked in two collections lands once and
        // counts once in Already. On a move such a duplicate has left its old place all the same.
        if (keys.contains(key)) {
            ++out.Already;
            continue;
        }
        keys.insert(key);
        // Adding the count so far keeps the items in the order they were picked.
        items.insert(insertAt + out.Inserted, ref);
        ++out.Inserted;
    }
    return out;
}

qint32 RemovePickedItems(QList<TDocCollection>& colls, const QList<TPickedItem>& picked,
                         const std::function<bool(const TDocRef& ref)>& take)
{
    // From the back of each collection, so that the indexes still to come stay right.
    QList<TPickedItem> order = picked;
    std::sort(order.begin(), order.end(), [](const TPickedItem& a, const TPickedItem& b) {
        return a.Coll != b.Coll ? a.Coll < b.Coll : a.Item > b.Item;
    });
    qint32 removed = 0;
    for (const TPickedItem& p : order) {
        // Entries that fit no item are skipped. Each item may be listed only once: after a removal
        // the same index stands for the item that followed.
        if (p.Coll < 0 || p.Coll >= colls.size() || p.Item < 0 || p.Item >= colls[p.Coll].Items.size())
            continue;
        // An empty function takes every item; otherwise it is asked while the item is still in
        // place, and a false answer leaves it there.
        if (take && !take(colls[p.Coll].Items[p.Item]))
            continue;
        colls[p.Coll].Items.removeAt(p.Item);
        ++removed;
    }
    return removed;
}

QList<qint32> TouchedCollections(const QList<TPickedItem>& picked, qint32 target)
{
    QList<qint32> touched;
    // The target comes first and each collection is listed once, even when items were picked in it
    // too; a negative target means there is none.
    if (target >= 0)
        touched << target;
    for (const TPickedItem& p : picked)
        if (!touched.contains(p.Coll))
            touched << p.Coll;
    return touched;
}

bool HoldsEvery(const TDocCollection& collection, const QList<TDocRef>& refs)
{
    QSet<QString> keys;
    for (const TDocRef& ref : collection.Items)
        keys.insert(ItemKeyOf(ref));
    // An empty list of references gives true.
    return std::all_of(refs.begin(), refs.end(), [&](const TDocRef& ref) { return keys.contains(ItemKeyOf(ref)); });
}

QString PickedText(qint32 n, bool sorts)
{
    if (n < 2)
        return {};
    return QStringLiteral("%1 items picked. Right-click one of them for what to do with all of them%2 Esc lets go of "
                          "them.")
        .arg(n)
        .arg(sorts ? QStringLiteral("; Sort sorts only these.") : QStringLiteral("."));
}

QString OnlyOwnPickText()
{
    return QStringLiteral("Only your own collection's items can be picked.");
}

QString MultiMenuHeading(qint32 n)
{
    return QStringLiteral("%1 items picked").arg(n);
}

QString MultiPickerHeading(qint32 n, bool keep)
{
    return keep ? QStringLiteral("Put the %1 picked items in this one too:").arg(n)
                : QStringLiteral("Move the %1 picked items to:").arg(n);
}

QString HasThemAlreadyText(const QString& target)
{
    return target + QStringLiteral(" has them already.");
}

namespace {

QString UndoHint(const QString& undo)
{
    return undo.isEmpty() ? QString() : QStringLiteral(" Undo ") + undo + QStringLiteral(" is in the Sort menu.");
}

}  // namespace

QString MovedPickedText(qint32 n, qint32 inserted, qint32 already, const QString& target, bool keep, bool all,
                        const QString& undo)
{
    if (keep) {
        // The number is filled in before the name, so a percent sign and digit in a collection's
        // name is not taken for a placeholder.
        QString text = QStringLiteral("Put %1 items in %2 too; they are still where they were.").arg(inserted).arg(target);
        if (already > 0)
            text += QStringLiteral(" %1 were in it already.").arg(already);
        return text + UndoHint(undo);
    }
    if (all)
        return QStringLiteral("Moved the %1 picked items.").arg(n) + UndoHint(undo);
    // Names all n items, not just the inserted ones, since each has left its place. With 5 moved
    // and 2 already there, it says 5 and then adds the note about the 2.
    QString text = QStringLiteral("Moved %1 items to %2.").arg(n).arg(target);
    if (already > 0)
        text += QStringLiteral(" %1 were in it already, so they were only taken out of where they were.").arg(already);
    return text + UndoHint(undo);
}

QString TookPickedOutText(qint32 n, const QString& undo)
{
    return QStringLiteral("Took %1 items out of the collection.").arg(n) + UndoHint(undo);
}

QString PickedFavoritesText(qint32 added, qint32 docs, bool move, bool undo)
{
    QString text = QStringLiteral("Added %1 documents to favorites.").arg(added);
    // What was not added was there before: 5 documents with 3 added gives 2.
    if (docs - added > 0)
        text += QStringLiteral(" %1 were there already.").arg(docs - added);
    if (move)
        text += undo ? QStringLiteral(" They left the collection (Undo remove puts them back).")
                     : QStringLiteral(" They left the collection.");
    return text;
}

QString PickedNoDocsText()
{
    return QStringLiteral("Favorites are for documents; folders and checklists go in collections.");
}

QString CopiedPathsText(qint32 n)
{
    return QStringLiteral("Copied %1 paths, one per line.").arg(n);
}

QString NoPathsText()
{
    return QStringLiteral("None of them has a path on this computer.");
}

QString PickedChecklistOwnerText()
{
    return QStringLiteral("A checklist can only move between collections of the same owner.");
}

QString JoinPathLines(const QStringList& lines)
{
    QString text = lines.join(QStringLiteral("\r\n"));
    qsizetype end = text.size();
    // Cuts white space off the end only, so empty entries at the end leave no blank lines, while
    // those in between stay.
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    return text;
}

}  // namespace pelidor
