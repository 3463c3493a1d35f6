/*
 * Turns pointer positions and drag state into decisions and status texts, working on plain values
 * only, so nothing here touches a widget or keeps state between calls. The geometry comes in as
 * rows in list order with global bounds, and goes out as the slot plus the line to draw for it.
 * The text functions take the same flags that decide the drop, so a caller has to pass what the
 * release would act on.
 */
#include "documents/page/pointer/DocsDragRules.h"

#include <cstdlib>

namespace pelidor {

bool DragMovedFar(const QPoint& start, const QPoint& now)
{
    return std::abs(now.x() - start.x()) >= 8 || std::abs(now.y() - start.y()) >= 8;
}

TDropSpot DropSpotAt(const QList<TSlotRow>& rows, const QPointF& at)
{
    TDropSpot spot;
    const TSlotRow* last = nullptr;
    // The first row whose leading half is not yet passed wins, so the rows must come in list
    // order. With rows at y 0 to 20 and 20 to 40, a point at y 25 is past the first centre (10)
    // but before the second (30): it takes the second row's slot, with the line at 20.
    for (const TSlotRow& row : rows) {
        if (row.Slot < 0)
            continue;
        last = &row;
        const QRectF& r = row.Rect;
        if (!row.Tile) {
            spot.X = -1;
            if (at.y() < r.center().y()) {
                spot.Slot = row.Slot;
                spot.LineY = r.top();
                spot.Coll = row.Coll;
                return spot;
            }
            spot.LineY = r.bottom();
            continue;
        }
        spot.H = r.height();
        spot.LineY = r.top();
        // A point right of the last tile in a line matches no tile there; the first tile of the
        // next line takes it, because the point is above that tile's top.
        if (at.y() < r.top() || (at.y() < r.bottom() && at.x() < r.center().x())) {
            spot.Slot = row.Slot;
            spot.X = r.left();
            spot.Coll = row.Coll;
            return spot;
        }
        spot.X = r.right();
    }
    // Past every row the drop goes after the last one, and the line stays at the edge that row
    // left in the spot. Without a usable row the slot stays -1.
    if (last) {
        spot.Slot = last->Slot + 1;
        spot.Coll = last->Coll;
    }
    return spot;
}

bool DragCarriesPicks(bool collectionItem, qint32 picked, bool rowPicked, bool shift)
{
    return collectionItem && picked > 1 && rowPicked && !shift;
}

QString DragWhatText(bool multi, qint32 picked)
{
    return multi ? QStringLiteral("the %1 picked items").arg(picked) : QStringLiteral("it");
}

QString DragLogText(bool collection, bool multi, qint32 picked)
{
    if (collection)
        return QStringLiteral("Documents: dragging a collection.");
    if (multi)
        return QStringLiteral("Documents: dragging ") + DragWhatText(true, picked) + QLatin1Char('.');
    return QStringLiteral("Documents: dragging a document.");
}

QString DropOnCollText(const QString& what, const QString& collName, bool canDrop, bool ctrl, bool multi)
{
    if (canDrop && !ctrl)
        return QStringLiteral("Let go to move ") + what + QStringLiteral(" to ") + collName +
               QStringLiteral(". Hold Ctrl to keep ") + (multi ? QStringLiteral("them") : QStringLiteral("it")) +
               QStringLiteral(" here too.");
    if (canDrop)
        return QStringLiteral("Let go to put ") + what + QStringLiteral(" in ") + collName + QStringLiteral(" too (") +
               (multi ? QStringLiteral("they stay") : QStringLiteral("it stays")) + QStringLiteral(" here as well).");
    return QStringLiteral("Let go to add it to ") + collName + QLatin1Char('.');
}

QString DropSlotText(const QString& what, const QString& collName, bool multi, bool otherColl, bool ctrl)
{
    if (multi)
        return ctrl ? QStringLiteral("Let go to put ") + what + QStringLiteral(" in ") + collName +
                          QStringLiteral(" here too (they stay where they are as well).")
                    : QStringLiteral("Let go to move ") + what +
                          QStringLiteral(" here. Hold Ctrl to keep them where they are too.");
    if (!otherColl)
        return {};
    return ctrl ? QStringLiteral("Let go to put it in ") + collName + QStringLiteral(" too (it stays where it is as well).")
                : QStringLiteral("Let go to move it to ") + collName +
                      QStringLiteral(". Hold Ctrl to keep it where it is too.");
}

}  // namespace pelidor
