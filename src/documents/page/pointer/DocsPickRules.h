#pragma once
// The rules of picking several items of a shown collection, as plain data beside the widget
// (DocsPicking.cpp draws them).
//
// A pick is held as a key, the collection's id in lower case, "#" and the item's key
// (ItemKeyOf), never as a row: picks survive refills, sorting and moves within the shown
// tree, and a refill keeps only those some row still has. Rows whose key is empty (headings,
// items of a colleague's read-only collection) cannot be picked.

#include "core/Profile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

struct TPicks {
    QSet<QString> Keys;
    QString Anchor;  // the key Shift ranges start from; empty for none
};

QString PickKeyOf(const QString& collId, const TDocRef& ref);

// rowKeys: the pick key of every row of the list, empty where a row cannot be picked.

// The row alone is picked (nothing when it has no key) and becomes the anchor.
void PickOnlyKey(TPicks& picks, const QString& key);
// A Ctrl or Shift pick of the row; selected is the list's selected row before it. Shift
// picks the range from the anchor (found again by its key, else the selected row, else the
// row itself) to the row, adding to the picks with Ctrl, replacing them without; a Shift
// pick never moves an anchor that was found. Ctrl alone toggles the row and makes it the
// anchor. Gives whether the row is picked afterwards (false for a row without a key).
bool PickRowWithKeys(TPicks& picks, const QStringList& rowKeys, qint32 row, bool shift, bool ctrl, qint32 selected);
// Every row with a key, the first as the anchor; gives how many.
qint32 PickAllKeys(TPicks& picks, const QStringList& rowKeys);
// Drops the picks and the anchor no row has any more; gives whether picks remain.
bool PruneKeys(TPicks& picks, const QStringList& rowKeys);

// An item of a collection by its indexes.
struct TPickedItem {
    qint32 Coll = -1;
    qint32 Item = -1;
};

// Moves (or with keep puts) the picked items into the target at pos (-1 or beyond the end:
// at the end) as one block in their order, each item once: one the target holds already
// is only taken out of where it was. Without keep the target's own picked items leave
// their places first, and pos counts places as they were before. Changes only colls.
struct TMovedPicks {
    qint32 Inserted = 0;
    qint32 Already = 0;
    QList<TDocRef> Refs;  // the picked references in their order
};
TMovedPicks MovePickedItems(QList<TDocCollection>& colls, const QList<TPickedItem>& picked, qint32 target,
                            qint32 pos, bool keep);
// Takes the picked items that take allows out of their collections; gives how many.
qint32 RemovePickedItems(QList<TDocCollection>& colls, const QList<TPickedItem>& picked,
                         const std::function<bool(const TDocRef& ref)>& take);
// The collections of the picked items (with the target first when it is at least 0), each
// once, in order of first appearance.
QList<qint32> TouchedCollections(const QList<TPickedItem>& picked, qint32 target);
// Whether the collection holds an item with the key of every reference.
bool HoldsEvery(const TDocCollection& collection, const QList<TDocRef>& refs);

// The texts.
// sorts: the picked items are a collection's, which Sort can sort (documents of a search are not).
QString PickedText(qint32 n, bool sorts = true);
QString OnlyOwnPickText();
QString MultiMenuHeading(qint32 n);
QString MultiPickerHeading(qint32 n, bool keep);
QString HasThemAlreadyText(const QString& target);
// undo: the undo record's name when the change can be undone, else empty.
QString MovedPickedText(qint32 n, qint32 inserted, qint32 already, const QString& target, bool keep, bool all,
                        const QString& undo);
QString TookPickedOutText(qint32 n, const QString& undo);
QString PickedFavoritesText(qint32 added, qint32 docs, bool move, bool undo);
QString PickedNoDocsText();
QString CopiedPathsText(qint32 n);
QString NoPathsText();
QString PickedChecklistOwnerText();
// The lines of the paths joined with CR LF, trailing blanks and breaks cut.
QString JoinPathLines(const QStringList& lines);

}  // namespace pelidor
