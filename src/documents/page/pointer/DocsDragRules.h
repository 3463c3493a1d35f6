#pragma once
// Dragging on the Documents page, without widgets: when a press becomes a drag, where a
// drop among rows or tiles lands (the slot and its line), and what the status line says
// while the pointer is over a target.
//
// The page drags with its own mouse handling on the lists' viewports (no drag objects):
// a press arms, a move of 8 pixels across or down starts the drag, the release drops.

#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>

namespace pelidor {

// A drag starts once the pointer is 8 or more pixels from the press, across or down.
bool DragMovedFar(const QPoint& start, const QPoint& now);

// One row of the dragged-from list as a drop place: its bounds (global), whether it is a
// tile, and its slot (the index an item dropped before it takes; -1 for a row that takes
// no drop) with the collection of that slot.
struct TSlotRow {
    QRectF Rect;
    bool Tile = false;
    qint32 Slot = -1;
    qint32 Coll = -1;
};

// Where a drop at a point lands: the slot (-1 none), the line's y, the slot's collection,
// and for tiles the vertical line's x (-1 for a horizontal line) and height.
struct TDropSpot {
    qint32 Slot = -1;
    double LineY = 0;
    qint32 Coll = -1;
    double X = -1;
    double H = 0;
};
TDropSpot DropSpotAt(const QList<TSlotRow>& rows, const QPointF& at);

// The index an item dropped at the slot moves to within its own list (it leaves its old
// place first, so a slot after it is one less).
inline qint32 ReorderTarget(qint32 from, qint32 slot)
{
    return from < slot ? slot - 1 : slot;
}

// Whether a press on a collection item drags all the picked items: more than one picked,
// the pressed one among them, and Shift not held (Shift drags only the pressed item).
bool DragCarriesPicks(bool collectionItem, qint32 picked, bool rowPicked, bool shift);

// "the %d picked items" or "it".
QString DragWhatText(bool multi, qint32 picked);

// The log line when a drag starts: a collection of the collections list, the picked
// items, or a document.
QString DragLogText(bool collection, bool multi, qint32 picked);

// The status over a collection of the collections list: a move (or with Ctrl a put) when
// the collection takes the dragged item, else an add.
QString DropOnCollText(const QString& what, const QString& collName, bool canDrop, bool ctrl, bool multi);

// The status over a slot among the rows: for picked items, or for an item landing in
// another collection; empty for a reorder within the same list.
QString DropSlotText(const QString& what, const QString& collName, bool multi, bool otherColl, bool ctrl);

}  // namespace pelidor
