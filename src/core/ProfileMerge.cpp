/*
 * Merges two changed copies of a profile text with the help of the text both started from. The
 * three texts are parsed into profiles, their lists and maps are joined record by record under a
 * key, and the result is written out as text again. Comparing a side with the base tells a change
 * or removal from a record left alone; when both sides changed the same record, this computer's
 * version wins. A changed record also survives its removal on the other side.
 */
#include "core/ProfileMerge.h"

#include "core/Profile.h"

#include <QHash>
#include <QSet>

namespace pelidor {

namespace {

template <class T>
using TKeyOf = QString (*)(const T&);

// The pointers lead into the given list, which must outlive the index and stay unchanged. With
// duplicate keys the first record counts, as in the profile's own lookups.
template <class T>
QHash<QString, const T*> IndexOf(const QList<T>& list, TKeyOf<T> key)
{
    QHash<QString, const T*> at;
    for (const T& item : list)
        if (!at.contains(key(item)))
            at.insert(key(item), &item);
    return at;
}

// Both sides hold the record: this computer's change wins unless it left the record alone.
template <class T>
T JoinRecord(const T* base, const T& mine, const T& theirs)
{
    // The record is taken whole, without mixing fields. From base 1, mine 1 and theirs 2 comes 2;
    // from base 1, mine 3 and theirs 2 comes 3. With no base record, mine wins.
    return base && *base == mine ? theirs : mine;
}

// The list in this computer's order, then what only the other side has, in its order.
// For a list kept newest first (`when` given), each of those goes before the first older
// record instead.
template <class T>
QList<T> MergeList(const QList<T>& base, const QList<T>& mine, const QList<T>& theirs, TKeyOf<T> key,
                   T (*join)(const T*, const T&, const T&) = JoinRecord<T>, double (*when)(const T&) = nullptr)
{
    const QHash<QString, const T*> inBase = IndexOf(base, key);
    const QHash<QString, const T*> inTheirs = IndexOf(theirs, key);
    const QHash<QString, const T*> inMine = IndexOf(mine, key);
    QList<T> out;
    // Take base A, B, C, mine A, C, D and theirs A, changed B, E. This loop joins A, drops C,
    // which is unchanged here and gone there, and keeps D. The second loop adds the changed B and
    // then E, giving A, D, B, E.
    for (const T& m : mine) {
        const QString k = key(m);
        const T* b = inBase.value(k);
        if (const T* t = inTheirs.value(k))
            out.append(join(b, m, *t));
        else if (!b || !(*b == m))
            out.append(m);  // added here, or changed here while removed there
    }
    QSet<QString> taken;
    for (const T& t : theirs) {
        const QString k = key(t);
        if (inMine.contains(k) || taken.contains(k))
            continue;
        taken.insert(k);
        const T* b = inBase.value(k);
        if (b && *b == t)
            continue;  // removed here
        // Added there, or changed there while removed here.
        qsizetype at = out.size();
        // Equal times go after the records already placed: a record of time 5 put into 9, 5, 3
        // lands at index 2. This relies on the list already being newest first.
        if (when) {
            at = 0;
            while (at < out.size() && when(out[at]) >= when(t))
                ++at;
        }
        out.insert(at, t);
    }
    return out;
}

// Follows the rules of MergeList for keyed values. A value is taken whole, so the ticks of one
// checklist come from one side and are not combined step by step.
template <class V>
QMap<QString, V> MergeMap(const QMap<QString, V>& base, const QMap<QString, V>& mine, const QMap<QString, V>& theirs)
{
    QMap<QString, V> out;
    for (auto it = mine.begin(); it != mine.end(); ++it) {
        const auto b = base.find(it.key());
        const bool same = b != base.end() && *b == *it;
        if (theirs.contains(it.key()))
            out.insert(it.key(), same ? theirs.value(it.key()) : *it);
        else if (!same)
            out.insert(it.key(), *it);
    }
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        if (mine.contains(it.key()))
            continue;
        const auto b = base.find(it.key());
        if (b == base.end() || !(*b == *it))
            out.insert(it.key(), *it);
    }
    return out;
}

// Folds A to Z just as the profile's id lookups do, so ids that differ only in case meet as one
// record.
QString IdKey(const QString& id)
{
    return AsciiLower(id);
}

QString RootKey(const TDocRoot& r) { return IdKey(r.Id); }
QString ChecklistKey(const TChecklist& c) { return IdKey(c.Id); }
QString CollectionKey(const TDocCollection& c) { return IdKey(c.Id); }
QString RunKey(const TCheckRun& r) { return IdKey(r.Id); }
QString CompRunKey(const TCompRun& r) { return IdKey(r.Id); }
QString TrashKey(const TTrashEntry& e) { return IdKey(e.Id); }
QString OpenWithKey(const TOpenWithApp& a) { return AsciiLower(a.Ext); }
QString NoteKey(const TDocNote& n) { return docprofile::DocKey(n.Ref.RootId, n.Ref.RelPath); }
double RefTime(const TDocRef& r) { return r.At; }
double TrashTime(const TTrashEntry& e) { return e.DeletedAt; }

// What a reference opens: a saved search, a web link, a checklist, else a document.
QString RefKey(const TDocRef& r)
{
    // The prefix keeps the sorts apart, so a web link and a checklist with the same id become "w:"
    // and "c:" keys and do not replace each other.
    if (!r.FilterId.isEmpty())
        return QStringLiteral("f:") + IdKey(r.FilterId);
    if (!r.WebId.isEmpty())
        return QStringLiteral("w:") + IdKey(r.WebId);
    if (!r.ChecklistId.isEmpty())
        return QStringLiteral("c:") + IdKey(r.ChecklistId);
    return QStringLiteral("d:") + docprofile::DocKey(r.RootId, r.RelPath);
}

// A collection both sides hold: its own fields as a record, its items one by one.
TDocCollection JoinCollection(const TDocCollection* base, const TDocCollection& mine, const TDocCollection& theirs)
{
    // Works on a copy without its items. Otherwise an item added here would count as a changed
    // record and discard a new name given on the other side.
    const auto fieldsOf = [](TDocCollection c) {
        c.Items.clear();
        return c;
    };
    const TDocCollection baseFields = base ? fieldsOf(*base) : TDocCollection();
    TDocCollection out = JoinRecord(base ? &baseFields : nullptr, fieldsOf(mine), fieldsOf(theirs));
    // Without a base the item list starts from an empty one, so nothing counts as removed and the
    // items of both sides are kept.
    out.Items = MergeList(base ? base->Items : QList<TDocRef>(), mine.Items, theirs.Items, RefKey);
    return out;
}

}  // namespace

QString MergeProfileTexts(const QString& base, const QString& mine, const QString& theirs)
{
    TDocProfile b;
    TDocProfile m;
    TDocProfile t;
    // A text that is no JSON object raises EProfileText here, before anything is merged. A blank
    // text reads as a profile with default values.
    b.FromText(base);
    m.FromText(mine);
    t.FromText(theirs);

    // Starting from this computer's profile means that whatever is not replaced below keeps its
    // value from here.
    TDocProfile out = m;
    out.Roots = MergeList(b.Roots, m.Roots, t.Roots, RootKey);
    out.Favorites = MergeList(b.Favorites, m.Favorites, t.Favorites, RefKey);
    out.Recent = MergeList(b.Recent, m.Recent, t.Recent, RefKey, JoinRecord<TDocRef>, RefTime);
    // Two full lists of 100 with nothing in common merge to 200; the oldest at the end are cut to
    // restore the limit of AddRecent.
    while (out.Recent.size() > 100)
        out.Recent.removeLast();
    out.OpenWith = MergeList(b.OpenWith, m.OpenWith, t.OpenWith, OpenWithKey);
    out.Collections = MergeList(b.Collections, m.Collections, t.Collections, CollectionKey, JoinCollection);
    out.Links = MergeList(b.Links, m.Links, t.Links, RootKey);
    out.Checklists = MergeList(b.Checklists, m.Checklists, t.Checklists, ChecklistKey);
    out.Ticks = MergeMap(b.Ticks, m.Ticks, t.Ticks);
    out.Runs = MergeList(b.Runs, m.Runs, t.Runs, RunKey);
    out.CompRuns = MergeList(b.CompRuns, m.CompRuns, t.CompRuns, CompRunKey);
    out.Trash = MergeList(b.Trash, m.Trash, t.Trash, TrashKey, JoinRecord<TTrashEntry>, TrashTime);
    out.ShareSync = MergeMap(b.ShareSync, m.ShareSync, t.ShareSync);
    out.Notes = MergeList(b.Notes, m.Notes, t.Notes, NoteKey);

    // An option takes the other side's change only where this computer's is known unchanged.
    if (!TrimText(base).isEmpty()) {
        // result still holds this computer's value. With 200 in the base, 200 here and 500 there,
        // MaxResults becomes 500; with 100 here it stays 100. A blank base would read as the
        // default 200 and make a 200 chosen here look unchanged, hence the test above.
        const auto pick = [](auto& result, const auto& was, const auto& other) {
            if (result == was)
                result = other;
        };
        pick(out.NotesInFiles, b.NotesInFiles, t.NotesInFiles);
        pick(out.ExtMode, b.ExtMode, t.ExtMode);
        pick(out.CustomExts, b.CustomExts, t.CustomExts);
        pick(out.MarkFolders, b.MarkFolders, t.MarkFolders);
        pick(out.HiddenTypes, b.HiddenTypes, t.HiddenTypes);
        pick(out.MatchFolders, b.MatchFolders, t.MatchFolders);
        pick(out.OpenDoubleClick, b.OpenDoubleClick, t.OpenDoubleClick);
        pick(out.SortBy, b.SortBy, t.SortBy);
        pick(out.SortDesc, b.SortDesc, t.SortDesc);
        pick(out.MaxResults, b.MaxResults, t.MaxResults);
    }
    return out.ToText();
}

}  // namespace pelidor
