// The collections list's rules without a page: the tree order, the line under a name, moving
// among siblings, the drop spot of a dragged collection, the fold keys, tiles and marks.

#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/DocsPageRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// The name is "Name " plus the id, so a rule that mixed up ids and names would give a wrong text
// here. The items are empty references, because the rules under test look only at how many there
// are.
TDocCollection Coll(const QString& id, const QString& parent = {}, int items = 0)
{
    TDocCollection c;
    c.Id = id;
    c.Name = QStringLiteral("Name ") + id;
    c.ParentId = parent;
    for (int i = 0; i < items; ++i)
        c.Items << TDocRef{};
    return c;
}

// "index@depth" for each place of the tree order.
QStringList Order(const QList<TDocCollection>& colls)
{
    // CollectionOrderOf fills two parallel lists: order[k] is an index into colls and depths[k]
    // its indent. The size check demands that no collection is lost or listed twice, whatever its
    // parent id says, since a lost one could not be reached in the list.
    QList<qint32> order, depths;
    CollectionOrderOf(colls, order, depths);
    EXPECT_EQ(order.size(), colls.size());
    QStringList out;
    for (qsizetype k = 0; k < order.size(); ++k)
        out << colls[order[k]].Id + QLatin1Char('@') + QString::number(depths[k]);
    return out;
}

}  // namespace

TEST(DocsCollListRules, TreeOrderIsDepthFirstAndPlacesTheUnreachedAtTheTop)
{
    struct Case {
        const char* Name;
        QList<TDocCollection> Colls;
        QStringList Want;
    };
    // In the first case B comes before a because it stands first in the list. d names "b" and so
    // follows B at depth 1, then come a and its children c and e in list order. The other cases
    // have parents that lead to no top: the walk from the tops misses those records, and they are
    // appended at depth 0 in list order.
    const Case cases[] = {
        {"children follow their parent, siblings in list order, ids in any case",
         {Coll("B"), Coll("a"), Coll("c", "A"), Coll("d", "b"), Coll("e", "A")},
         {"B@0", "d@1", "a@0", "c@1", "e@1"}},
        {"a missing parent: the orphan and its child at depth 0 after the reached ones",
         {Coll("x", "gone"), Coll("y", "x"), Coll("top"), Coll("kid", "top")},
         {"top@0", "kid@1", "x@0", "y@0"}},
        {"a cycle of parents is listed once, at depth 0",
         {Coll("p", "q"), Coll("q", "p"), Coll("top")},
         {"top@0", "p@0", "q@0"}},
        {"a collection that is its own parent",
         {Coll("self", "SELF"), Coll("top")},
         {"top@0", "self@0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Order(c.Colls), c.Want) << c.Name;
}

TEST(DocsCollListRules, TwentyTwoLevelsShowTwentyOneAsATreeAndTheRestAtTheEnd)
{
    // A single chain of 23, where each level names the one before it as its parent. With
    // kMostCollDepth at 20 the walk takes levels 0 to 20. Level 21 is too deep and goes to the end
    // at depth 0, and so does 22, which is not nested under 21 again.
    QList<TDocCollection> colls;
    for (int level = 0; level < 23; ++level)
        colls << Coll(QString::number(level), level ? QString::number(level - 1) : QString());
    QStringList want;
    // arg replaces both "%1" marks at once, so level 3 gives "3@3".
    for (int level = 0; level <= kMostCollDepth; ++level)
        want << QStringLiteral("%1@%1").arg(level);
    want << QStringLiteral("21@0") << QStringLiteral("22@0");
    EXPECT_EQ(Order(colls), want);
}

TEST(DocsCollListRules, LineCountsItemsEveryCollectionInsideAndSharing)
{
    // The flag asks for the count of what is inside, which the list needs for a folded row. It
    // counts at every depth: a holds b, and b holds c and d, so a has 3 inside and b has 2. The
    // items are not added up, so a stays at "1 item" although b has 2. Index 5 is past the end and
    // gives an empty text.
    TDocProfile p;
    p.Collections = {Coll("a", {}, 1), Coll("b", "a", 2), Coll("c", "b"), Coll("d", "b"), Coll("lone", {}, 0)};
    EXPECT_EQ(CollLineText(p, 0, false), QStringLiteral("1 item"));
    EXPECT_EQ(CollLineText(p, 0, true), QStringLiteral("1 item, 3 collections inside"));
    EXPECT_EQ(CollLineText(p, 1, true), QStringLiteral("2 items, 2 collections inside"));
    EXPECT_EQ(CollLineText(p, 4, false), QStringLiteral("0 items"));
    EXPECT_EQ(CollLineText(p, 5, false), QString());

    // t, k and k2 form a chain of own collections under a shared top, while f and g belong to
    // colleagues. k2 has to look past its parent k to find the shared t, and its line gives that
    // top's name without repeating the edit right.
    p.Collections = {Coll("t"), Coll("k", "t"), Coll("k2", "k"), Coll("f"), Coll("g")};
    p.Collections[0].Shared = true;
    p.Collections[0].Name = QStringLiteral("Phones");
    p.Collections[3].Owner = QStringLiteral("Ann");
    // For a colleague's collection the right comes from CanEdit, for an own shared one from
    // ShareEdit. g leaves CanEdit at its default, which must read as "read only".
    p.Collections[3].CanEdit = true;
    p.Collections[4].Owner = QStringLiteral("Bo");
    EXPECT_EQ(CollLineText(p, 0, false), QStringLiteral("0 items, shared with everybody, read only"));
    EXPECT_EQ(CollLineText(p, 2, false), QStringLiteral("0 items, shared with Phones"));
    EXPECT_EQ(CollLineText(p, 0, true), QStringLiteral("0 items, 2 collections inside, shared with everybody, read only"));
    EXPECT_EQ(CollLineText(p, 3, false), QStringLiteral("0 items, shared by Ann, can edit"));
    EXPECT_EQ(CollLineText(p, 4, false), QStringLiteral("0 items, shared by Bo, read only"));
    p.Collections[0].ShareEdit = true;
    EXPECT_EQ(CollLineText(p, 0, false), QStringLiteral("0 items, shared with everybody, can edit"));
    // A child of an own shared top folded to one inside.
    p.Collections.removeAt(2);
    EXPECT_EQ(CollLineText(p, 0, true), QStringLiteral("0 items, 1 collection inside, shared with everybody, can edit"));
}

TEST(DocsCollListRules, MovingPutsTheRecordBeforeOrAfterTheTarget)
{
    // Joins the ids into one word, so that a whole order can be compared at a glance.
    const auto ids = [](const QList<TDocCollection>& colls) {
        QString out;
        for (const TDocCollection& c : colls)
            out += c.Id;
        return out;
    };
    struct Case {
        qint32 From, Target;
        bool After;
        const char* Want;
    };
    // From and Target both count in the list as it was before the move. In {0, 2, false} taking a
    // out leaves b, c, d and shifts c from 2 to 1, so a has to go in at 1 to stand before c,
    // giving "bacd". Moving upwards, as in {3, 1, false}, shifts nothing before the target.
    const Case cases[] = {{0, 2, false, "bacd"}, {0, 2, true, "bcad"}, {3, 1, false, "adbc"},
                          {3, 1, true, "abdc"},  {2, 0, false, "cabd"}, {1, 3, true, "acdb"}};
    for (const Case& c : cases) {
        QList<TDocCollection> colls{Coll("a"), Coll("b"), Coll("c"), Coll("d")};
        EXPECT_TRUE(MoveCollectionIn(colls, c.From, c.Target, c.After));
        EXPECT_EQ(ids(colls), QString::fromLatin1(c.Want)) << c.From << " " << c.Target << " " << c.After;
    }
    // A move onto itself, a target just past the end and a negative source are refused with false,
    // and the list keeps its order.
    QList<TDocCollection> colls{Coll("a"), Coll("b")};
    EXPECT_FALSE(MoveCollectionIn(colls, 1, 1, true));
    EXPECT_FALSE(MoveCollectionIn(colls, 0, 2, true));
    EXPECT_FALSE(MoveCollectionIn(colls, -1, 0, true));
    EXPECT_EQ(ids(colls), QStringLiteral("ab"));
}

TEST(DocsCollListRules, SiblingsAndAncestors)
{
    // Parent ids match in any case, so b with "A" and d with "a" are siblings. SiblingsOf includes
    // the asked collection itself, and an index out of range gives an empty list. AncestorsOf goes
    // from the nearest upwards: e gives d (3), then a (0).
    const QList<TDocCollection> colls{Coll("a"), Coll("b", "A"), Coll("c"), Coll("d", "a"), Coll("e", "d")};
    EXPECT_EQ(SiblingsOf(colls, 2), (QList<qint32>{0, 2}));
    EXPECT_EQ(SiblingsOf(colls, 3), (QList<qint32>{1, 3}));
    EXPECT_TRUE(SiblingsOf(colls, 5).isEmpty());
    EXPECT_EQ(AncestorsOf(colls, 4), (QList<qint32>{3, 0}));
    EXPECT_TRUE(AncestorsOf(colls, 0).isEmpty());
    EXPECT_TRUE(HasSubCollectionsIn(colls, 0));
    EXPECT_FALSE(HasSubCollectionsIn(colls, 2));
    EXPECT_FALSE(HasSubCollectionsIn(colls, 9));
    // A cycle ends after 20 steps.
    EXPECT_EQ(AncestorsOf({Coll("p", "q"), Coll("q", "p")}, 0).size(), kMostCollDepth);
}

TEST(DocsCollListRules, ADraggedCollectionLandsAmongItsSiblingsOnly)
{
    // Rows 20 high: a (0), its child x (20), b (40), c (60).
    const QList<TDocCollection> colls{Coll("a"), Coll("b"), Coll("c"), Coll("x", "a")};
    // Each row is a collection's index with its top and bottom. The last row, with -1, stands for
    // an entry that is no collection. x is drawn between a and b but has another parent, so it can
    // never be the target when c is dragged.
    const QList<TCollDropRow> rows{{0, 0, 20}, {3, 20, 40}, {1, 40, 60}, {2, 60, 80}, {-1, 80, 100}};
    struct Case {
        double Y;
        qint32 Want;
        bool After;
        double AtY;
    };
    // The target is the first sibling whose middle lies below the pointer. At 15 the middle of a
    // (10) is passed and b (50) is next, so the line is drawn at 40, under a's child and not
    // through a's tree. At 75 the last middle (70) is passed too, which leaves "after c" at 80,
    // and the row without a collection at 95 gives the same.
    const Case cases[] = {{5, 0, false, 0},    {15, 1, false, 40}, {30, 1, false, 40},
                          {55, 2, false, 60},  {75, 2, true, 80},  {95, 2, true, 80}};
    for (const Case& c : cases) {
        // Both outputs start with values that most cases must change, so a call that forgot to set
        // them would show up.
        bool after = true;
        double y = -1;
        EXPECT_EQ(CollDropSpotOf(colls, 2, rows, c.Y, after, y), c.Want) << c.Y;
        EXPECT_EQ(after, c.After) << c.Y;
        EXPECT_EQ(y, c.AtY) << c.Y;
    }
    bool after = true;
    double y = -1;
    // An index that is not in the list gives -1 and still resets after to false, so the caller
    // does not keep the value of an earlier call.
    EXPECT_EQ(CollDropSpotOf(colls, 9, rows, 5, after, y), -1);
    EXPECT_FALSE(after);
    // The child's only sibling is itself.
    EXPECT_EQ(CollDropSpotOf(colls, 3, rows, 70, after, y), 3);
    EXPECT_TRUE(after);
    EXPECT_EQ(y, 40);
}

TEST(DocsCollListRules, FoldKeys)
{
    struct Case {
        const char* Name;
        int Key;
        const char* Text;
        Qt::KeyboardModifiers Mods;
        bool Over, Edit;
        TFoldKey Want;
        char Pending;
    };
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    // Pending is the character still expected from a keypad key. Only a keypad key that was used
    // sets it. A typed key leaves it null, and so does a refused one such as Ctrl with the keypad
    // minus, or the next real character would be lost.
    const Case cases[] = {
        {"keypad minus folds", Qt::Key_Minus, "-", pad, true, false, TFoldKey::Fold, '-'},
        {"keypad plus opens", Qt::Key_Plus, "+", pad, true, false, TFoldKey::Unfold, '+'},
        {"typed minus folds", Qt::Key_Minus, "-", {}, true, false, TFoldKey::Fold, 0},
        {"a character alone", 0, "+", {}, true, false, TFoldKey::Unfold, 0},
        {"Shift is allowed", Qt::Key_Plus, "+", Qt::ShiftModifier, true, false, TFoldKey::Unfold, 0},
        {"Ctrl is not", Qt::Key_Minus, "-", Qt::ControlModifier | pad, true, false, TFoldKey::None, 0},
        {"Alt is not", 0, "-", Qt::AltModifier, true, false, TFoldKey::None, 0},
        {"away from the list", Qt::Key_Minus, "-", pad, false, false, TFoldKey::None, 0},
        {"an edit box wants it", Qt::Key_Minus, "-", pad, true, true, TFoldKey::None, 0},
        {"other keys", Qt::Key_A, "a", {}, true, false, TFoldKey::None, 0},
    };
    for (const Case& c : cases) {
        // A default QChar is null, and fromLatin1(0) is null as well, so a Pending of 0 in the
        // table means that nothing is awaited.
        QChar pending;
        const TFoldKeyInput in{c.Key, QString::fromLatin1(c.Text), c.Mods, c.Over, c.Edit};
        EXPECT_EQ(FoldKeyOf(in, pending), c.Want) << c.Name;
        EXPECT_EQ(pending, QChar::fromLatin1(c.Pending)) << c.Name;
    }
    // The character a keypad key leaves behind is swallowed once, even away from the list;
    // any other key ends the wait.
    QChar pending = QLatin1Char('-');
    EXPECT_EQ(FoldKeyOf({0, QStringLiteral("-"), {}, false, false}, pending), TFoldKey::Swallow);
    EXPECT_TRUE(pending.isNull());
    // The same input as two lines above, but the wait is over, so it counts as an ordinary key
    // away from the list.
    EXPECT_EQ(FoldKeyOf({0, QStringLiteral("-"), {}, false, false}, pending), TFoldKey::None);
    pending = QLatin1Char('-');
    // "+" is not the awaited "-", so it is judged by the usual rules and opens. The wait must end
    // here too, or a later "-" would be swallowed wrongly.
    EXPECT_EQ(FoldKeyOf({0, QStringLiteral("+"), {}, true, false}, pending), TFoldKey::Unfold);
    EXPECT_TRUE(pending.isNull());
}

TEST(DocsCollListRules, TilesAndFoldMarks)
{
    // The swatch depends on the name alone, without regard to case, so changing only the capitals
    // keeps the colour. The result must stay within 0 to 9.
    EXPECT_EQ(AutoTileSwatch(QStringLiteral("Phone Service")), AutoTileSwatch(QStringLiteral("PHONE service")));
    EXPECT_GE(AutoTileSwatch(QStringLiteral("Printers")), 0);
    EXPECT_LT(AutoTileSwatch(QStringLiteral("Printers")), 10);
    // h = ("A" * 31 + "B") mod 10 = (65 * 31 + 66) mod 10 = 1
    EXPECT_EQ(AutoTileSwatch(QStringLiteral("ab")), 1);
    struct Case {
        const char* Name;
        const char* Want;
    };
    // A single word gives its first three letters, several words give the first letter of up to
    // three of them. Space, hyphen and underscore all part words: "a-b_c d" has four, and d is
    // dropped. Separators alone at the ends add nothing, so "--x--" is just X.
    const Case cases[] = {{"  ", ""},       {"printers", "PRI"},  {"Ab", "AB"},       {"phone service", "PS"},
                          {"a-b_c d", "ABC"}, {"one two three four", "OTT"}, {"--x--", "X"}};
    for (const Case& c : cases)
        EXPECT_EQ(TileInitials(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Want)) << c.Name;
    // The mark of depth 1 stands at 18..34; a click 2 beside it still counts.
    EXPECT_TRUE(OnFoldMark(16, 1));
    EXPECT_TRUE(OnFoldMark(36, 1));
    EXPECT_FALSE(OnFoldMark(15.5, 1));
    EXPECT_FALSE(OnFoldMark(36.5, 1));
    // The ids come out sorted, so the stored text does not depend on the order in which they were
    // given.
    EXPECT_EQ(CollapsedText({QStringLiteral("b"), QStringLiteral("a")}), QStringLiteral("a,b"));
    EXPECT_EQ(CollapsedText({}), QString());
}

TEST(DocsCollListRules, ACollectionRowIsIndentedByItsDepthWithItsMarkBeforeTheTile)
{
    const QRectF rect(0, 0, 300, 48);
    for (const int depth : {0, 1, 3}) {
        TDocRow row;
        row.Title = QStringLiteral("Phones");
        row.Detail = QStringLiteral("0 items");
        row.Coll.On = true;
        row.Coll.Depth = depth;
        // 1 is folded, 0 is open, and -1 means there is nothing inside to fold.
        row.Coll.Fold = 1;
        row.Coll.Share = QStringLiteral("sharing");
        row.Coll.ShareWidth = 44;
        const TRowParts parts = RowLayout(row, dvTiles, rect, 96);
        const QRectF tile = parts.value(QStringLiteral("tile"));
        // Each depth adds 16. At depth 1 the mark covers 18 to 34 and the tile begins at 34, so
        // the two touch without overlapping. The badge takes its width from the row and ends 6
        // before the right edge: 300 - 6 - 44 = 250, where the title has to stop.
        EXPECT_EQ(tile, QRectF(18 + 16 * depth, 8, 34, 32)) << depth;
        EXPECT_EQ(parts.value(QStringLiteral("fold")), QRectF(16 * depth + 2, 0, 16, 48)) << depth;
        EXPECT_EQ(parts.value(QStringLiteral("share")), QRectF(250, 0, 44, 48)) << depth;
        const QRectF title = parts.value(QStringLiteral("title"));
        EXPECT_GT(title.left(), tile.right()) << depth;
        EXPECT_LE(title.right(), 250) << depth;
        EXPECT_TRUE(parts.contains(QStringLiteral("detail"))) << depth;
        // No mark for a collection without collections inside, no badge when not shared.
        row.Coll.Fold = -1;
        row.Coll.Share.clear();
        const TRowParts plain = RowLayout(row, dvDetails, rect, 96);
        EXPECT_FALSE(plain.contains(QStringLiteral("fold")));
        EXPECT_FALSE(plain.contains(QStringLiteral("share")));
        // Without a badge its room goes back to the title, which then runs to the full width.
        EXPECT_EQ(plain.value(QStringLiteral("title")).right(), 300);
    }
}
