// The rules of picking several items without a page: Ctrl and Shift picks over a list of row
// keys, pruning after a refill, and moving the picked items as one block.

#include "documents/page/collections/DocsMoveRules.h"
#include "documents/page/pointer/DocsPickRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Rows: a heading (no key), then items k1 .. k5, a locked row (no key), k6.
const QStringList kRows = {"", "k1", "k2", "k3", "k4", "k5", "", "k6"};

// Order and repeats drop out here, so picks are compared by content alone.
QSet<QString> Set(const QStringList& keys)
{
    return QSet<QString>(keys.begin(), keys.end());
}

// The range runs from the anchor's row to the pressed row, in either direction. When no row has
// the anchor's key, the selected row takes its place and becomes the anchor; if that row has no
// key either, the pressed row does.
TEST(DocsPickRulesTest, ShiftRangesStartAtTheAnchorOrTheSelectedRowAndNeverMoveAFoundAnchor)
{
    struct Case {
        const char* Name;
        TPicks Before;
        qint32 Row;
        bool Ctrl;
        qint32 Selected;
        QStringList Picked;
        QString Anchor;
    };
    // In the fourth case no row has "gone", so row 5 starts the range. Rows 5 to 7 give k5 and k6,
    // because row 6 has no key, and "gone" falls out of the picks.
    const QList<Case> cases = {
        {"no anchor: the selected row", {}, 4, false, 2, {"k2", "k3", "k4"}, "k2"},
        {"no anchor, the selected row has no key: the row itself", {}, 4, false, 0, {"k4"}, "k4"},
        {"an anchor found: kept", {{"k5"}, "k5"}, 2, false, 7, {"k2", "k3", "k4", "k5"}, "k5"},
        {"an anchor no row has: the selected row", {{"gone"}, "gone"}, 7, false, 5, {"k5", "k6"}, "k5"},
        {"with Ctrl the range is added", {{"k1", "k6"}, "k4"}, 5, true, 0, {"k1", "k4", "k5", "k6"}, "k4"},
        {"without Ctrl the range replaces", {{"k1", "k6"}, "k4"}, 5, false, 0, {"k4", "k5"}, "k4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPicks picks = c.Before;
        EXPECT_TRUE(PickRowWithKeys(picks, kRows, c.Row, true, c.Ctrl, c.Selected));
        EXPECT_EQ(picks.Keys, Set(c.Picked));
        EXPECT_EQ(picks.Anchor, c.Anchor);
    }
}

TEST(DocsPickRulesTest, CtrlTogglesAndRowsWithoutKeysAreNotPicked)
{
    TPicks picks{{"k1", "k2"}, "k1"};
    // The result tells whether the row is picked afterwards: k2 is let go of, so it is false, yet
    // k2 becomes the anchor.
    EXPECT_FALSE(PickRowWithKeys(picks, kRows, 2, false, true, 2));
    EXPECT_EQ(picks.Keys, Set({"k1"}));
    EXPECT_EQ(picks.Anchor, QStringLiteral("k2"));
    EXPECT_TRUE(PickRowWithKeys(picks, kRows, 7, false, true, -1));
    EXPECT_EQ(picks.Keys, Set({"k1", "k6"}));
    const TPicks before = picks;
    // Row 6 has no key, so even Ctrl with Shift adds no range and the picks stay as they were.
    EXPECT_FALSE(PickRowWithKeys(picks, kRows, 6, true, true, 1));
    EXPECT_EQ(picks.Keys, before.Keys);
}

TEST(DocsPickRulesTest, AllAndPruneKeepOnlyRowsThatHaveKeys)
{
    TPicks picks;
    EXPECT_EQ(PickAllKeys(picks, kRows), 6);
    EXPECT_EQ(picks.Anchor, QStringLiteral("k1"));
    // Only k3 is both picked and listed. The anchor k1 is not listed, so it is emptied and cannot
    // start a later range.
    EXPECT_TRUE(PruneKeys(picks, {"k3", "", "k9"}));
    EXPECT_EQ(picks.Keys, Set({"k3"}));
    EXPECT_TRUE(picks.Anchor.isEmpty());
    // The result is true while a picked key is still listed and false when none is; it does not
    // report that something was dropped.
    EXPECT_FALSE(PruneKeys(picks, {"k9"}));
}

TDocRef Doc(const QString& rel)
{
    TDocRef ref;
    ref.RootId = QStringLiteral("{R1}");
    ref.RelPath = rel;
    return ref;
}

TDocCollection Coll(const QString& id, const QStringList& items)
{
    TDocCollection c;
    c.Id = id;
    for (const QString& item : items)
        c.Items << Doc(item);
    return c;
}

QStringList Names(const TDocCollection& c)
{
    QStringList names;
    for (const TDocRef& ref : c.Items)
        names << ref.RelPath;
    return names;
}

TEST(DocsPickRulesTest, PickedItemsMoveAsOneBlockInRowOrder)
{
    struct Case {
        const char* Name;
        // Pairs of collection index and item index, both counted before anything moves.
        QList<TPickedItem> Picked;
        qint32 Target;
        // The place in the target before the move, -1 for its end. With a and b picked, place 4
        // means before e; taking the two out shifts it to 2, which gives c d a b e f.
        qint32 Pos;
        bool Keep;
        QStringList Source, Target2;  // collections 0 and 1 afterwards
        // An item the target held already keeps its place there and counts as Already: b, c and e
        // into x c give 2 and 1.
        qint32 Inserted, Already;
    };
    // Collection 0: a b c d e f; collection 1: x c.
    const QList<Case> cases = {
        {"rows 3 and 5 to the top", {{0, 3}, {0, 5}}, 0, 0, false, {"d", "f", "a", "b", "c", "e"}, {"x", "c"}, 2, 0},
        {"to the bottom", {{0, 0}, {0, 2}}, 0, -1, false, {"b", "d", "e", "f", "a", "c"}, {"x", "c"}, 2, 0},
        {"before a place behind picked ones", {{0, 0}, {0, 1}}, 0, 4, false, {"c", "d", "a", "b", "e", "f"}, {"x", "c"},
         2, 0},
        {"three into a target holding one", {{0, 1}, {0, 2}, {0, 4}}, 1, -1, false, {"a", "d", "f"},
         {"x", "c", "b", "e"}, 2, 1},
        {"put: they stay", {{0, 1}, {0, 2}}, 1, 1, true, {"a", "b", "c", "d", "e", "f"}, {"x", "b", "c"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<TDocCollection> colls = {Coll("{A}", {"a", "b", "c", "d", "e", "f"}), Coll("{B}", {"x", "c"})};
        const TMovedPicks moved = MovePickedItems(colls, c.Picked, c.Target, c.Pos, c.Keep);
        EXPECT_EQ(Names(colls[0]), c.Source);
        EXPECT_EQ(Names(colls[1]), c.Target2);
        EXPECT_EQ(moved.Inserted, c.Inserted);
        EXPECT_EQ(moved.Already, c.Already);
        // Refs covers the items the target held already too, so its size is that of the picks, not
        // Inserted.
        EXPECT_EQ(moved.Refs.size(), c.Picked.size());
    }
}

TEST(DocsPickRulesTest, RemovingTakesOnlyWhatIsAllowedFromEveryCollection)
{
    QList<TDocCollection> colls = {Coll("{A}", {"a", "b", "c"}), Coll("{B}", {"x", "y"})};
    // The indices are unsorted and refer to the lists before removal: with a gone, {0, 2} must
    // still mean c.
    const QList<TPickedItem> picked = {{0, 0}, {1, 1}, {0, 2}, {1, 0}};
    EXPECT_EQ(RemovePickedItems(colls, picked, [](const TDocRef& ref) { return ref.RelPath != "x"; }), 3);
    EXPECT_EQ(Names(colls[0]), QStringList{"b"});
    EXPECT_EQ(Names(colls[1]), QStringList{"x"});
    EXPECT_EQ(TouchedCollections(picked, 5), (QList<qint32>{5, 0, 1}));
}

TEST(DocsPickRulesTest, CopiedPathsEndWithoutBlankLines)
{
    // The empty last entry and the trailing spaces are cut, so pasted text does not end in a blank
    // line.
    EXPECT_EQ(JoinPathLines({"/a", "https://b  ", ""}), QStringLiteral("/a\r\nhttps://b"));
}

}  // namespace
