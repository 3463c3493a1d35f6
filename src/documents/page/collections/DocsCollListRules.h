#pragma once
// The rules of the collections list on the Documents page, without widgets: the tree order
// every list of collections uses, the line under a collection's name, the automatic tile
// colour and initials, which collections unfold when one inside them is shown, moving a
// collection among its siblings, where a dragged collection lands, and which keys fold.
//
// The tree order walks depth first from the top collections, siblings in profile order, at
// most 21 levels (0 to 20); whatever the walk does not reach (a missing parent, a deeper
// level, a cycle of parents) follows at depth 0 in profile order, so every collection
// stands in the order exactly once. Collection ids are compared without regard to case.

#include "core/Profile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <Qt>

namespace pelidor {

// The deepest level the tree order shows as a tree.
inline constexpr int kMostCollDepth = 20;

// The profile indexes in display order and the depth of each.
void CollectionOrderOf(const QList<TDocCollection>& colls, QList<qint32>& order, QList<qint32>& depths);
bool HasSubCollectionsIn(const QList<TDocCollection>& colls, qint32 index);
// The collections whose ParentId equals this one's (itself included), in list order; empty
// for an index outside the list.
QList<qint32> SiblingsOf(const QList<TDocCollection>& colls, qint32 index);
// The indexes of the collection's ancestors, nearest first: the walk up through ParentId
// while it names a collection, at most 20 steps.
QList<qint32> AncestorsOf(const QList<TDocCollection>& colls, qint32 index);

// "3 items, 1 collection inside, shared by Ann, can edit": the line under a collection's name.
QString CollLineText(const TDocProfile& profile, qint32 index, bool folded);

// The automatic tile colour's swatch (0..9) of a name: the same for names that differ only
// in the case of the letters a to z, and the same on every computer.
int AutoTileSwatch(const QString& name);
// Up to three letters: the first three of one word, else the first of each word.
QString TileInitials(const QString& name);

// The value of "Collapsed": the folded ids joined by "," (sorted, so it stays the same).
QString CollapsedText(const QSet<QString>& collapsed);

// Takes the collection at from out of the list and puts it just before or after target.
// False (the list untouched) for indexes outside the list or the same one.
bool MoveCollectionIn(QList<TDocCollection>& colls, qint32 from, qint32 target, bool after);

// A row of the collections list as drag and drop sees it: its collection (-1 for none) and
// its top and bottom.
struct TCollDropRow {
    qint32 Coll = -1;
    double Top = 0;
    double Bottom = 0;
};
// Where the dragged collection lands for a pointer at y: before the first sibling whose
// middle lies below y, else after the last sibling above it; -1 when no row is a sibling.
qint32 CollDropSpotOf(const QList<TDocCollection>& colls, qint32 dragged, const QList<TCollDropRow>& rows, double y,
                      bool& after, double& atY);

// Whether a click x (row units) lies on the fold mark of a row at this depth (2 to spare on
// either side).
bool OnFoldMark(double x, int depth);

// The fold keys: "-" folds every collection, "+" opens them all, on the keypad or typed,
// with Shift at most. A keypad key leaves its character behind to be swallowed.
enum class TFoldKey { None, Swallow, Fold, Unfold };
struct TFoldKeyInput {
    int Key = 0;
    QString Text;
    Qt::KeyboardModifiers Modifiers;
    bool OverList = false;      // the list is shown and the pointer is over it
    bool EditWantsKeys = false; // the focus is in an edit box (the search box only when it holds text)
};
// pending: the character a keypad key left behind ('\0' for none); updated.
TFoldKey FoldKeyOf(const TFoldKeyInput& in, QChar& pending);

}  // namespace pelidor
