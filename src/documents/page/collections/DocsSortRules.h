#pragma once
// Sorting a collection's items, without widgets: the natural comparison of names, the six
// orders, and the plan that puts the sorted items back into the places they took, each
// collection keeping its own places. A sort is planned on copies and checked against the
// profile first: when an item is no longer where the sort found it, nothing is written.
//
// The one change of a sort, or of moving, putting or taking out picked items, is kept as
// an undo record: the item lists of the touched collections before and after. An undo is
// allowed only while every touched collection still holds exactly the "after" list.
//
// Items are compared by a key function (the page's item key), given to each call.

#include "core/Profile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

using TItemKeyOf = std::function<QString(const TDocRef&)>;

// The sort modes, 0 to 5.
enum TSortMode { smAToZ, smZToA, smOldest, smNewest, smSmallest, smLargest };
constexpr int kSortModes = 6;
// "A to Z", "Z to A", "Date: oldest first", ... ; empty outside 0..5.
QString SortModeCaption(int mode);
inline bool SortReadsDates(int mode) { return mode == smOldest || mode == smNewest; }
inline bool SortReadsSizes(int mode) { return mode == smSmallest || mode == smLargest; }

// Negative, 0 or positive: digit runs compare by their numbers (leading zeros dropped),
// other characters one by one without regard to case, in the locale's order.
int NaturalCompare(QStringView a, QStringView b);

// One item being sorted.
struct TSortEntry {
    qint32 Coll = -1;   // the collection's index when the sort began
    QString CollId;
    qint32 Pos = -1;    // the item's index in the collection's items
    TDocRef Ref;        // a copy of the item
    QString Name;       // the sort name
    QString Path;       // a plain document's path; empty for anything else
    double Date = 0;    // 0 until read
    qint64 Size = -1;   // -1 until read
};

// The name an item sorts by: a checklist's title, a shortcut's or web link's name, a file's
// or folder's name (refPath: the item's path here), else the name of its folder.
QString SortNameOf(const TDocProfile& profile, const TDocRef& ref, const QString& refPath);

// The entries' order for the mode (indexes into entries): a stable sort, entries without a
// date or size last in both directions.
QList<qint32> SortOrder(int mode, const QList<TSortEntry>& entries);

// Whether every entry's item is still at its place in its collection.
bool EntriesInPlace(const TDocProfile& profile, const QList<TSortEntry>& entries, const TItemKeyOf& keyOf);

// The new item lists of the collections a sort touches, in order of first appearance.
struct TSortPlan {
    QList<qint32> Colls;
    QList<QList<TDocRef>> Items;
    bool Changed = false;   // some place gets another item
    qint32 Missing = 0;     // entries without a date (modes 2, 3) or size (modes 4, 5)
};
TSortPlan PlanSort(const TDocProfile& profile, int mode, const QList<TSortEntry>& entries, const TItemKeyOf& keyOf);

// A reading's answer put into the entries: slots[k] is the entry of answer k. Dates count
// above 0, sizes from 0.
void TakeDates(QList<TSortEntry>& entries, const QList<qint32>& slots, const std::vector<double>& dates);
void TakeSizes(QList<TSortEntry>& entries, const QList<qint32>& slots, const std::vector<qint64>& sizes);

// The last undoable change of the collections.
struct TCollUndo {
    QString What;      // "sort", "move", "put in", "remove"; empty when there is nothing to undo
    QStringList Ids;   // the touched collections
    QList<QList<TDocRef>> Before, After;  // per id, in the same order
};
// For each id, a copy of the collection's items; empty for an id that is not there.
QList<QList<TDocRef>> SnapshotItemsOf(const TDocProfile& profile, const QStringList& ids);
// Whether the undo may set the collections back: each still there, not locked, and holding
// exactly its "after" items.
bool UndoAllowed(const TDocProfile& profile, const TCollUndo& undo, const TItemKeyOf& keyOf);

// Texts of the sort menu and its outcome.
QString SortMenuHeading(const QString& collName, qint32 picked);
QString SortedText(qint32 count, int mode, qint32 missing);
QString InOrderAlreadyText(qint32 count, int mode);
QString SortLogLine(qint32 count, int mode);
QString UndoneText(const QString& what);
QString UndoRefusedText(const QString& what);

}  // namespace pelidor
