// Dragging's rules without a page: when a press becomes a drag, where a drop among rows and
// tiles lands, when a drag carries the picked items, and the status texts.

#include "documents/page/pointer/DocsDragRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Rows 20 high from y = 100, each taking a drop at its index in collection 3.
QList<TSlotRow> ListRows(int count)
{
    QList<TSlotRow> rows;
    for (int k = 0; k < count; ++k)
        rows << TSlotRow{QRectF(0, 100 + 20 * k, 300, 20), false, k, 3};
    return rows;
}

}  // namespace

TEST(DocsDragRules, SevenPixelsIsAClickEightEitherWayADrag)
{
    const QPoint start(50, 50);
    const struct {
        QPoint to;
        bool drag;
    } cases[] = {
        {{57, 57}, false}, {{43, 43}, false}, {{58, 50}, true}, {{50, 42}, true}, {{42, 57}, true}, {{50, 50}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DragMovedFar(start, c.to), c.drag) << c.to.x() << "," << c.to.y();
}

TEST(DocsDragRules, ADropAmongRowsTakesTheSlotOfTheFirstRowBelowItsMiddle)
{
    const QList<TSlotRow> rows = ListRows(6);
    // Above row 1's middle: before row 1, the line at its top.
    TDropSpot spot = DropSpotAt(rows, QPointF(10, 125));
    EXPECT_EQ(spot.Slot, 1);
    EXPECT_EQ(spot.LineY, 120);
    EXPECT_EQ(spot.Coll, 3);
    EXPECT_EQ(spot.X, -1);
    // The third item let go below the fifth (in the lower half of the fifth row): slot 5,
    // and it lands at index 4 as it left its place above.
    spot = DropSpotAt(rows, QPointF(10, 100 + 20 * 4 + 15));
    EXPECT_EQ(spot.Slot, 5);
    EXPECT_EQ(ReorderTarget(2, spot.Slot), 4);
    EXPECT_EQ(ReorderTarget(4, 1), 1);
    // Below the last row: after the last item, the line at its bottom.
    spot = DropSpotAt(rows, QPointF(10, 400));
    EXPECT_EQ(spot.Slot, 6);
    EXPECT_EQ(spot.LineY, 220);
    // Rows that take no drop (headings, other lists' rows) are passed over.
    QList<TSlotRow> mixed = ListRows(3);
    mixed[1].Slot = -1;
    spot = DropSpotAt(mixed, QPointF(10, 125));
    EXPECT_EQ(spot.Slot, 2);
    EXPECT_EQ(DropSpotAt({}, QPointF(10, 125)).Slot, -1);
}

TEST(DocsDragRules, BetweenTilesTheLineStandsAtATilesLeftOrRightEdge)
{
    // Two rows of two tiles, 100 wide and 80 high.
    QList<TSlotRow> tiles;
    for (int k = 0; k < 4; ++k)
        tiles << TSlotRow{QRectF(100 * (k % 2), 80 * (k / 2), 100, 80), true, k, 0};
    TDropSpot spot = DropSpotAt(tiles, QPointF(30, 40));  // left half of the first tile
    EXPECT_EQ(spot.Slot, 0);
    EXPECT_EQ(spot.X, 0);
    EXPECT_EQ(spot.H, 80);
    spot = DropSpotAt(tiles, QPointF(170, 40));  // right half of the second tile: after it
    EXPECT_EQ(spot.Slot, 2);
    EXPECT_EQ(spot.X, 0);                         // before the third, at its left edge
    EXPECT_EQ(spot.LineY, 80);
    spot = DropSpotAt(tiles, QPointF(190, 150));  // right half of the last tile
    EXPECT_EQ(spot.Slot, 4);
    EXPECT_EQ(spot.X, 200);
    EXPECT_EQ(spot.LineY, 80);
}

TEST(DocsDragRules, OnlyAnUnshiftedPressOnAPickedItemCarriesThePicks)
{
    EXPECT_TRUE(DragCarriesPicks(true, 3, true, false));
    EXPECT_FALSE(DragCarriesPicks(true, 3, true, true));    // Shift drags only the pressed item
    EXPECT_FALSE(DragCarriesPicks(true, 3, false, false));  // the pressed one is not picked
    EXPECT_FALSE(DragCarriesPicks(true, 1, true, false));
    EXPECT_FALSE(DragCarriesPicks(false, 3, true, false));
}

TEST(DocsDragRules, StatusTexts)
{
    EXPECT_EQ(DragWhatText(true, 3), QStringLiteral("the 3 picked items"));
    EXPECT_EQ(DragWhatText(false, 3), QStringLiteral("it"));
    EXPECT_EQ(DragLogText(true, false, 0), QStringLiteral("Documents: dragging a collection."));
    EXPECT_EQ(DragLogText(false, true, 3), QStringLiteral("Documents: dragging the 3 picked items."));
    EXPECT_EQ(DragLogText(false, false, 3), QStringLiteral("Documents: dragging a document."));
    EXPECT_EQ(DropOnCollText(QStringLiteral("it"), QStringLiteral("Printers"), true, false, false),
              QStringLiteral("Let go to move it to Printers. Hold Ctrl to keep it here too."));
    EXPECT_EQ(DropOnCollText(QStringLiteral("the 2 picked items"), QStringLiteral("Printers"), true, true, true),
              QStringLiteral("Let go to put the 2 picked items in Printers too (they stay here as well)."));
    EXPECT_EQ(DropOnCollText(QStringLiteral("it"), QStringLiteral("Printers"), false, true, false),
              QStringLiteral("Let go to add it to Printers."));
    EXPECT_EQ(DropSlotText(QStringLiteral("it"), QStringLiteral("Site"), false, true, false),
              QStringLiteral("Let go to move it to Site. Hold Ctrl to keep it where it is too."));
    EXPECT_EQ(DropSlotText(QStringLiteral("it"), QStringLiteral("Site"), false, true, true),
              QStringLiteral("Let go to put it in Site too (it stays where it is as well)."));
    EXPECT_EQ(DropSlotText(QStringLiteral("the 2 picked items"), QStringLiteral("Site"), true, false, false),
              QStringLiteral("Let go to move the 2 picked items here. Hold Ctrl to keep them where they are too."));
    EXPECT_EQ(DropSlotText(QStringLiteral("it"), QStringLiteral("Site"), false, false, true), QString());
}
