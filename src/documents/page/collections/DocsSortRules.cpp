/*
 * Decides the order of collection items and rearranges copies of the item lists, leaving the
 * profile itself untouched. The mode picks the comparison: names go through the natural
 * comparison, dates and sizes through a plain one that puts unknown values last. The sorted
 * entries are then dealt back into the places the same collection gave up. Entries carry
 * collection and item indexes taken earlier, so they have to be checked against the profile before
 * a plan is made from them. The undo check compares item keys in the same way, and the remaining
 * functions build the texts for the outcome.
 */
#include "documents/page/collections/DocsSortRules.h"

#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <QCollator>
#include <QHash>
#include <algorithm>

namespace pelidor {

namespace {

// Only ASCII digits count, so digits of other scripts are compared as ordinary characters.
bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Two characters without regard to case, in the locale's order (ASCII letters by their
// lower-case form, which is the same order, without asking the collator).
int CompareChars(QChar a, QChar b)
{
    if (a == b)
        return 0;
    const char16_t x = a.unicode();
    const char16_t y = b.unicode();
    if (IsAsciiLetter(x) && IsAsciiLetter(y))
        return int(x | 0x20) - int(y | 0x20);
    // Characters that differ only in case are settled here, before the collator is needed.
    if (a.toCaseFolded() == b.toCaseFolded())
        return 0;
    // One collator per thread, built at the first comparison that needs it and then reused, since
    // a sort makes many comparisons.
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(QStringView(&a, 1), QStringView(&b, 1));
}

}  // namespace

QString SortModeCaption(int mode)
{
    // The captions stand in the order of TSortMode, because the mode is the index. A new mode
    // needs its caption at the same position.
    static const char* const captions[kSortModes] = {"A to Z", "Z to A", "Date: oldest first", "Date: newest first",
                                                     "Size: smallest first", "Size: largest first"};
    return mode >= 0 && mode < kSortModes ? QString::fromLatin1(captions[mode]) : QString();
}

int NaturalCompare(QStringView a, QStringView b)
{
    const QChar* x = a.data();
    const QChar* y = b.data();
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < na && j < nb) {
        // Equal characters are skipped cheaply, but not digits: a digit run has to be measured
        // whole, or "12" and "105" would be compared from their second digits.
        if (x[i] == y[j] && !IsDigit(x[i])) {
            ++i;
            ++j;
            continue;
        }
        if (IsDigit(x[i]) && IsDigit(y[j])) {
            qsizetype ei = i;
            while (ei < na && IsDigit(x[ei]))
                ++ei;
            qsizetype ej = j;
            while (ej < nb && IsDigit(y[ej]))
                ++ej;
            // Leading zeros go, but the last digit stays, so "000" becomes "0" and still counts as
            // a number.
            while (ei - i > 1 && x[i] == u'0')
                ++i;
            while (ej - j > 1 && y[j] == u'0')
                ++j;
            // Without leading zeros the longer run is the larger number: "007" against "12" is one
            // digit against two, so 7 comes first. No run is converted to an integer, so long ones
            // can not overflow.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j)
                if (x[i] != y[j])
                    return x[i].unicode() < y[j].unicode() ? -1 : 1;
            j = ej;
            continue;
        }
        const int r = CompareChars(x[i], y[j]);
        if (r != 0)
            return r;
        ++i;
        ++j;
    }
    // At least one side is used up here, so the shorter name comes first. The result is 0 for
    // "file07" and "file7", which differ only in zeros.
    return int((na - i) - (nb - j));
}

QString SortNameOf(const TDocProfile& profile, const TDocRef& ref, const QString& refPath)
{
    // The kinds are tried in a fixed order and the first that applies gives the name. A checklist
    // that is no longer in the profile gives an empty name, which sorts before any other from A to
    // Z.
    if (!ref.ChecklistId.isEmpty()) {
        const qint32 c = profile.ChecklistIndex(ref.ChecklistId);
        return c >= 0 ? profile.Checklists[c].Title : QString();
    }
    if (!ref.FilterId.isEmpty()) {
        const QString name = ref.FilterName.trimmed();
        return name.isEmpty() ? QStringLiteral("Computers") : name;
    }
    if (!ref.WebId.isEmpty())
        return WebLinkTitle(ref);
    QString name = FileNameOf(WithoutTrailingSeparator(refPath));
    if (name.isEmpty())
        name = FileNameOf(WithoutTrailingSeparator(ref.RelPath));
    if (!name.isEmpty())
        return name;
    // Neither path gave a name, so the reference's root id is looked up, first among the links and
    // then among the roots.
    const qint32 link = profile.LinkIndex(ref.RootId);
    if (link >= 0)
        return profile.Links[link].Name;
    const qint32 root = profile.RootIndex(ref.RootId);
    return root >= 0 ? profile.Roots[root].Name : QString();
}

QList<qint32> SortOrder(int mode, const QList<TSortEntry>& entries)
{
    QList<qint32> order(entries.size());
    for (qint32 k = 0; k < order.size(); ++k)
        order[k] = k;
    if (mode == smAToZ || mode == smZToA) {
        // The names side by side, so that the comparisons do not go through the entries; the
        // sheet and cell that part two entries of the same name are made only for a tie.
        std::vector<QStringView> names;
        names.reserve(entries.size());
        for (const TSortEntry& e : entries)
            names.push_back(e.Name);
        const auto place = [&](qint32 k) { return entries[k].Ref.Sheet + QLatin1Char(' ') + entries[k].Ref.Cell; };
        // Z to A turns the sign instead of reversing the finished list, so entries that compare
        // equal keep their given order in both directions.
        const int sign = mode == smZToA ? -1 : 1;
        std::stable_sort(order.begin(), order.end(), [&](qint32 i, qint32 j) {
            int r = NaturalCompare(names[i], names[j]);
            // For the same name, the sheet and cell decide by the natural comparison too: "S A2"
            // comes before "S A10".
            if (r == 0 && !(entries[i].Ref.Sheet.isEmpty() && entries[i].Ref.Cell.isEmpty() &&
                            entries[j].Ref.Sheet.isEmpty() && entries[j].Ref.Cell.isEmpty()))
                r = NaturalCompare(place(i), place(j));
            return sign * r < 0;
        });
        return order;
    }
    const auto before = [&](qint32 i, qint32 j) {
        const TSortEntry& x = entries[i];
        const TSortEntry& y = entries[j];
        int r = 0;
        switch (mode) {
        case smOldest:
        case smNewest: {
            const bool dx = x.Date > 0;
            const bool dy = y.Date > 0;
            // An entry with a date goes before one without. This returns before the sign is turned
            // for newest first, which keeps undated entries last in both directions.
            if (dx != dy)
                return dx;
            r = x.Date < y.Date ? -1 : (x.Date > y.Date ? 1 : 0);
            if (mode == smNewest)
                r = -r;
            break;
        }
        default: {
            const bool nx = x.Size < 0;
            const bool ny = y.Size < 0;
            // The same rule for sizes: x goes first when only y is unknown. A size of 0 is a known
            // size.
            if (nx != ny)
                return ny;
            r = x.Size < y.Size ? -1 : (x.Size > y.Size ? 1 : 0);
            if (mode == smLargest)
                r = -r;
            break;
        }
        }
        return r < 0;
    };
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

bool EntriesInPlace(const TDocProfile& profile, const QList<TSortEntry>& entries, const TItemKeyOf& keyOf)
{
    for (const TSortEntry& e : entries) {
        if (e.Coll < 0 || e.Coll >= profile.Collections.size())
            return false;
        const TDocCollection& c = profile.Collections[e.Coll];
        // The index alone is not enough, as another collection may stand there by now, so the id
        // has to match as well.
        if (c.Id.compare(e.CollId, Qt::CaseInsensitive) != 0 || e.Pos < 0 || e.Pos >= c.Items.size())
            return false;
        const TDocRef& item = c.Items[e.Pos];
        if (!(item == e.Ref) && keyOf(item) != keyOf(e.Ref))  // the same reference has the same key
            return false;
    }
    return true;
}

// Sorts all entries together, then splits the result by collection. Positions are used as indexes
// without a check, so EntriesInPlace must have accepted the entries for this profile.
TSortPlan PlanSort(const TDocProfile& profile, int mode, const QList<TSortEntry>& entries, const TItemKeyOf& keyOf)
{
    TSortPlan plan;
    // Each collection's entries in sorted order, and its places in ascending order.
    QHash<qint32, qint32> slot;
    QList<QList<qint32>> sorted;
    QList<QList<qint32>> places;
    for (const TSortEntry& e : entries) {
        if (!slot.contains(e.Coll)) {
            slot.insert(e.Coll, plan.Colls.size());
            plan.Colls << e.Coll;
            sorted.append(QList<qint32>());
            places.append(QList<qint32>());
        }
        places[slot.value(e.Coll)] << e.Pos;
    }
    for (const qint32 k : SortOrder(mode, entries))
        sorted[slot.value(entries[k].Coll)] << k;
    for (qint32 c = 0; c < plan.Colls.size(); ++c) {
        QList<qint32>& at = places[c];
        // With entries from places 5, 1 and 3, the first in sorted order goes to 1, the next to 3
        // and the last to 5. Items at other places do not move.
        std::sort(at.begin(), at.end());
        QList<TDocRef> items = profile.Collections[plan.Colls[c]].Items;
        for (qint32 k = 0; k < at.size(); ++k) {
            const TDocRef& ref = entries[sorted[c][k]].Ref;
            // Compared before the place is overwritten. Once one difference is found, no more keys
            // are made.
            if (!plan.Changed && !(items[at[k]] == ref) && keyOf(items[at[k]]) != keyOf(ref))
                plan.Changed = true;
            items[at[k]] = ref;
        }
        plan.Items << items;
    }
    for (const TSortEntry& e : entries)
        if ((SortReadsDates(mode) && !(e.Date > 0)) || (SortReadsSizes(mode) && e.Size < 0))
            ++plan.Missing;
    return plan;
}

void TakeDates(QList<TSortEntry>& entries, const QList<qint32>& slots, const std::vector<double>& dates)
{
    // Stops at the shorter list. With slots 0 and 3 and dates 0 and 45000, entry 3 gets 45000 and
    // entry 0 keeps what it had.
    for (qsizetype k = 0; k < slots.size() && k < qsizetype(dates.size()); ++k)
        if (dates[k] > 0)
            entries[slots[k]].Date = dates[k];
}

void TakeSizes(QList<TSortEntry>& entries, const QList<qint32>& slots, const std::vector<qint64>& sizes)
{
    for (qsizetype k = 0; k < slots.size() && k < qsizetype(sizes.size()); ++k)
        if (sizes[k] >= 0)
            entries[slots[k]].Size = sizes[k];
}

QList<QList<TDocRef>> SnapshotItemsOf(const TDocProfile& profile, const QStringList& ids)
{
    QList<QList<TDocRef>> items;
    for (const QString& id : ids) {
        const qint32 c = profile.CollectionIndex(id);
        // An unknown id still adds an empty list, so that the lists stay in step with the ids.
        items << (c >= 0 ? profile.Collections[c].Items : QList<TDocRef>());
    }
    return items;
}

bool UndoAllowed(const TDocProfile& profile, const TCollUndo& undo, const TItemKeyOf& keyOf)
{
    // The lists are read by the index of the id, so their lengths must agree before the loop.
    if (undo.What.isEmpty() || undo.Before.size() != undo.Ids.size() || undo.After.size() != undo.Ids.size())
        return false;
    for (qint32 k = 0; k < undo.Ids.size(); ++k) {
        const qint32 c = profile.CollectionIndex(undo.Ids[k]);
        if (c < 0 || profile.IsLocked(c))
            return false;
        const QList<TDocRef>& now = profile.Collections[c].Items;
        const QList<TDocRef>& after = undo.After[k];
        if (now.size() != after.size())
            return false;
        // The keys are compared place by place, so a mere change of order also refuses the undo.
        for (qint32 i = 0; i < now.size(); ++i)
            if (keyOf(now[i]) != keyOf(after[i]))
                return false;
    }
    return true;
}

QString SortMenuHeading(const QString& collName, qint32 picked)
{
    // One picked item has nothing to be sorted against, so fewer than two means the whole
    // collection.
    if (picked < 2)
        return QStringLiteral("Sort everything in ") + collName + QLatin1Char(':');
    return QStringLiteral("Sort the %1 picked items (in the places they have):").arg(picked);
}

QString SortedText(qint32 count, int mode, qint32 missing)
{
    QString text = QStringLiteral("Sorted %1 items, %2.").arg(count).arg(SortModeCaption(mode));
    // The second sentence appears only when entries lacked the value the mode sorts by. Sorts by
    // name count none.
    if (missing > 0)
        text += QStringLiteral(" %1 without a date or size (folders, checklists, files not found) are last.")
                    .arg(missing);
    return text + QStringLiteral(" Undo sort is in the Sort menu.");
}

QString InOrderAlreadyText(qint32 count, int mode)
{
    return QStringLiteral("The %1 items are in that order already (%2).").arg(count).arg(SortModeCaption(mode));
}

QString SortLogLine(qint32 count, int mode)
{
    return QStringLiteral("Documents: sorted %1 collection items (%2).").arg(count).arg(SortModeCaption(mode));
}

QString UndoneText(const QString& what)
{
    return QStringLiteral("Undid the last ") + what + QLatin1Char('.');
}

QString UndoRefusedText(const QString& what)
{
    return QStringLiteral("Can not undo the last ") + what + QStringLiteral(": the collection was changed after it.");
}

}  // namespace pelidor
