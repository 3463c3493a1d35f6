// Sorting's rules without a page: the natural comparison, the six orders, the plan that
// keeps every collection's places, the check that nothing moved, and when an undo may run.

#include "documents/page/collections/DocsSortRules.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Runs the sorting rules on hand-built profiles, without a page. Entries takes picked items out of
// a collection together with their positions, SortOrder or PlanSort arranges them, and Rels turns
// planned items back into paths for comparing. This function gives an item its identity and is
// handed to PlanSort, EntriesInPlace and UndoAllowed, so the caller decides what counts as the
// same item. Positions hold just for the state of the profile they were taken from, which the
// later tests check by changing copies of it.
QString Key(const TDocRef& ref)
{
    // The separators keep the parts apart: path "a" with sheet "b" gives "{R}|a|b", which path
    // "ab" without a sheet cannot give. The path is lower-cased, so two spellings of it are one
    // item; root id and sheet are compared as they stand.
    return ref.RootId + QLatin1Char('|') + ref.RelPath.toLower() + QLatin1Char('|') + ref.Sheet;
}

// The root is the same for all of these items, so their keys differ by path and sheet alone.
TDocRef Doc(const QString& rel, const QString& sheet = {})
{
    TDocRef ref;
    ref.RootId = QStringLiteral("{R}");
    ref.RelPath = rel;
    ref.Sheet = sheet;
    return ref;
}

TDocCollection Coll(const QString& id, const QStringList& rels)
{
    TDocCollection c;
    c.Id = id;
    c.Name = id;
    for (const QString& rel : rels)
        c.Items << Doc(rel);
    return c;
}

// Entries of the items at the positions of the collection, named by their paths.
QList<TSortEntry> Entries(const TDocProfile& profile, qint32 coll, const QList<qint32>& positions)
{
    QList<TSortEntry> entries;
    for (const qint32 pos : positions) {
        TSortEntry e;
        e.Coll = coll;
        e.CollId = profile.Collections[coll].Id;
        e.Pos = pos;
        // A copy of the item, so the entry still knows what it found after the profile has
        // changed. The position must exist, since it is used here unchecked.
        e.Ref = profile.Collections[coll].Items[pos];
        // The whole path serves as the name to sort by; date and size keep their defaults until a
        // test sets them.
        e.Name = e.Ref.RelPath;
        entries << e;
    }
    return entries;
}

QStringList Rels(const QList<TDocRef>& items)
{
    QStringList rels;
    for (const TDocRef& ref : items)
        rels << ref.RelPath;
    return rels;
}

// Reduces a comparison to -1, 0 or 1, because the tests rely on its sign and not on its size.
int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

TEST(DocsSortRules, NaturalCompareTakesNumbersWholeAndLettersWithoutCase)
{
    // In "Report 9" and "Report 10" the digits are read as 9 and 10, so the first is smaller
    // although the character '9' comes after '1'. In "x10y" and "x9z" the numbers decide before y
    // and z are looked at.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Report 9", "Report 10", -1},
        {"report 2", "Report 10", -1},
        {"Report 10", "report 2", 1},
        {"Item 007 b", "Item 7 c", -1},  // leading zeros dropped: what follows decides
        {"Item 007", "Item 7", 0},
        {"abc", "ABC", 0},
        {"a", "ab", -1},                 // the one with fewer characters left is smaller
        {"x10y", "x9z", 1},
        {"0", "00", 0},
        {"file12", "file12", 0},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(NaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.sign) << c.a << " / " << c.b;
        // The swapped call must give the opposite sign; a comparison that contradicts itself
        // cannot yield a dependable order.
        EXPECT_EQ(Sign(NaturalCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(DocsSortRules, OrdersPutEntriesWithoutDateOrSizeLastInBothDirectionsAndKeepTiesInEntryOrder)
{
    // Entry 1 has no date (0) and entry 2 no size (-1). Entries 0 and 3 share the size 5, and
    // entries 0 and 2 differ in name by case alone.
    QList<TSortEntry> e(4);
    const char* names[] = {"b", "a", "B", "c"};
    const double dates[] = {300, 0, 100, 200};
    const qint64 sizes[] = {5, 9, -1, 5};
    for (int k = 0; k < 4; ++k) {
        e[k].Name = QString::fromLatin1(names[k]);
        e[k].Date = dates[k];
        e[k].Size = sizes[k];
    }
    EXPECT_EQ(SortOrder(smAToZ, e), (QList<qint32>{1, 0, 2, 3}));  // "b" and "B" tie: entry order
    // Not the reverse of the order above, which would be 3, 2, 0, 1: the tied entries 0 and 2 stay
    // in entry order in this direction too.
    EXPECT_EQ(SortOrder(smZToA, e), (QList<qint32>{3, 0, 2, 1}));
    EXPECT_EQ(SortOrder(smOldest, e), (QList<qint32>{2, 3, 0, 1}));
    // Entry 1 without a date is last here as it is under smOldest, so the direction is applied to
    // dated entries alone.
    EXPECT_EQ(SortOrder(smNewest, e), (QList<qint32>{0, 3, 2, 1}));
    EXPECT_EQ(SortOrder(smSmallest, e), (QList<qint32>{0, 3, 1, 2}));
    // 9 comes first, then the two of size 5 in entry order, then the entry without a size.
    EXPECT_EQ(SortOrder(smLargest, e), (QList<qint32>{1, 0, 3, 2}));
    // Same name: the sheet and cell decide.
    QList<TSortEntry> sheets(2);
    sheets[0].Name = sheets[1].Name = QStringLiteral("Book.xlsx");
    sheets[0].Ref.Sheet = QStringLiteral("Sheet10");
    sheets[1].Ref.Sheet = QStringLiteral("Sheet9");
    // The sheet names are compared naturally as well: 9 comes before 10, so entry 1 leads.
    EXPECT_EQ(SortOrder(smAToZ, sheets), (QList<qint32>{1, 0}));
}

TEST(DocsSortRules, PickedItemsFillExactlyTheirPlacesAndEachCollectionKeepsItsOwn)
{
    TDocProfile profile;
    profile.Collections = {Coll(QStringLiteral("{A}"), {"g", "f", "z", "e", "d", "c", "a", "b"}),
                           Coll(QStringLiteral("{B}"), {"y", "x"})};
    // Picked at 2 ("z") and 6 ("a"): only those places change.
    TSortPlan plan = PlanSort(profile, smAToZ, Entries(profile, 0, {2, 6}), Key);
    // Colls holds the indexes of the collections the entries came from, and Items runs parallel to
    // it.
    ASSERT_EQ(plan.Colls, QList<qint32>{0});
    EXPECT_TRUE(plan.Changed);
    // The planned list is the whole collection, unpicked items included: "a" takes place 2, "z"
    // takes place 6, and the other six stay.
    EXPECT_EQ(Rels(plan.Items[0]), (QStringList{"g", "f", "a", "e", "d", "c", "z", "b"}));

    // Everything of two collections: nothing crosses between them.
    QList<TSortEntry> all = Entries(profile, 0, {0, 1, 2, 3, 4, 5, 6, 7}) + Entries(profile, 1, {0, 1});
    plan = PlanSort(profile, smAToZ, all, Key);
    ASSERT_EQ(plan.Colls, (QList<qint32>{0, 1}));
    // Sorted as one run of ten, {A} would end in "x" and {B} would hold "y" and "z". Sorting
    // within each collection keeps "z" in {A}.
    EXPECT_EQ(Rels(plan.Items[0]), (QStringList{"a", "b", "c", "d", "e", "f", "g", "z"}));
    EXPECT_EQ(Rels(plan.Items[1]), (QStringList{"x", "y"}));

    // In that order already: nothing changes.
    profile.Collections[1].Items = plan.Items[1];
    plan = PlanSort(profile, smAToZ, Entries(profile, 1, {0, 1}), Key);
    EXPECT_FALSE(plan.Changed);
}

TEST(DocsSortRules, MissingCountsEntriesWithoutTheReadValue)
{
    TDocProfile profile;
    profile.Collections = {Coll(QStringLiteral("{A}"), {"a", "b", "c"})};
    QList<TSortEntry> e = Entries(profile, 0, {0, 1, 2});
    // The second list names the entries and the third gives their values in the same order: entry
    // 0 gets 46000.5 and entry 2 gets 0. Entry 1 is not asked about and keeps its default.
    TakeDates(e, {0, 2}, {46000.5, 0});  // "c" was not found
    TakeSizes(e, {1}, {-1});
    EXPECT_EQ(e[0].Date, 46000.5);
    EXPECT_EQ(e[2].Date, 0);
    EXPECT_EQ(e[1].Size, -1);
    // Entry 1 was never given a date and entry 2 got 0, so two are missing.
    EXPECT_EQ(PlanSort(profile, smNewest, e, Key).Missing, 2);
    // Entry 1 got -1, and entries 0 and 2 were never given a size, which counts as missing too.
    EXPECT_EQ(PlanSort(profile, smLargest, e, Key).Missing, 3);
    // Sorting by name needs no value read from the files, so nothing can be missing.
    EXPECT_EQ(PlanSort(profile, smAToZ, e, Key).Missing, 0);
}

TEST(DocsSortRules, EntriesAreInPlaceOnlyWhileEveryItemIsWhereTheSortFoundIt)
{
    TDocProfile profile;
    profile.Collections = {Coll(QStringLiteral("{A}"), {"a", "b", "c"})};
    const QList<TSortEntry> e = Entries(profile, 0, {0, 2});
    EXPECT_TRUE(EntriesInPlace(profile, e, Key));
    TDocProfile moved = profile;
    // The list becomes b, a, c. "c" is still at 2, but one item out of place is enough to refuse.
    moved.Collections[0].Items.move(0, 1);
    EXPECT_FALSE(EntriesInPlace(moved, e, Key));
    TDocProfile shorter = profile;
    // Position 2 now lies past the end; the check has to answer false and not read there.
    shorter.Collections[0].Items.removeLast();
    EXPECT_FALSE(EntriesInPlace(shorter, e, Key));
    TDocProfile renamedId = profile;
    // The items are unchanged, but index 0 now belongs to another collection, so the id is
    // compared as well as the index.
    renamedId.Collections[0].Id = QStringLiteral("{OTHER}");
    EXPECT_FALSE(EntriesInPlace(renamedId, e, Key));
    TDocProfile otherCase = profile;
    otherCase.Collections[0].Id = QStringLiteral("{a}");
    EXPECT_TRUE(EntriesInPlace(otherCase, e, Key));
}

TEST(DocsSortRules, AnUndoRunsOnlyWhileEveryTouchedCollectionHoldsItsAfterItems)
{
    TDocProfile profile;
    profile.Collections = {Coll(QStringLiteral("{A}"), {"b", "a"}), Coll(QStringLiteral("{B}"), {"x"})};
    TCollUndo undo;
    undo.What = QStringLiteral("sort");
    undo.Ids = {QStringLiteral("{A}"), QStringLiteral("{B}")};
    // Taken before the move and After taken behind it: {A} goes from b, a to a, b, while {B} is
    // the same in both.
    undo.Before = SnapshotItemsOf(profile, undo.Ids);
    profile.Collections[0].Items.move(0, 1);
    undo.After = SnapshotItemsOf(profile, undo.Ids);
    EXPECT_TRUE(UndoAllowed(profile, undo, Key));

    TDocProfile handMoved = profile;
    // Moving by hand back to b, a restores the Before state, yet the undo is refused because it
    // compares with After.
    handMoved.Collections[0].Items.move(0, 1);
    EXPECT_FALSE(UndoAllowed(handMoved, undo, Key));
    TDocProfile added = profile;
    // The sort changed nothing in {B}, but its id is in the undo, so a new item there blocks the
    // undo as well.
    added.Collections[1].Items << Doc(QStringLiteral("new"));
    EXPECT_FALSE(UndoAllowed(added, undo, Key));
    TDocProfile deleted = profile;
    deleted.Collections.removeAt(1);
    EXPECT_FALSE(UndoAllowed(deleted, undo, Key));
    TDocProfile locked = profile;
    // The items still match After; an owner who is someone else is reason enough to refuse.
    locked.Collections[1].Owner = QStringLiteral("sam");
    EXPECT_FALSE(UndoAllowed(locked, undo, Key));
    TDocProfile renamed = profile;
    renamed.Collections[0].Name = QStringLiteral("New name");  // the items are as they were
    EXPECT_TRUE(UndoAllowed(renamed, undo, Key));
    // An id that is gone has no items in a snapshot.
    EXPECT_EQ(SnapshotItemsOf(deleted, undo.Ids)[1].size(), 0);
}

TEST(DocsSortRules, SortNameOfEachKindOfItem)
{
    TDocProfile profile;
    TChecklist checklist;
    checklist.Id = QStringLiteral("{C}");
    checklist.Title = QStringLiteral("New PC");
    profile.Checklists = {checklist};
    TDocRoot root;
    root.Id = QStringLiteral("{R}");
    root.Name = QStringLiteral("Customers");
    profile.Roots = {root};
    TDocRef check;
    // Written in the other case than the checklist's own id, and still found.
    check.ChecklistId = QStringLiteral("{c}");
    TDocRef lost;
    lost.ChecklistId = QStringLiteral("{GONE}");
    TDocRef shortcut;
    shortcut.FilterId = QStringLiteral("{F}");
    shortcut.FilterName = QStringLiteral("  ");
    TDocRef web;
    web.WebId = QStringLiteral("{W}");
    web.WebName = QStringLiteral("Portal");
    TDocRef rootOnly;
    // No path inside the root, so the name has to come from the root itself.
    rootOnly.RootId = QStringLiteral("{R}");
    rootOnly.IsFolder = true;
    EXPECT_EQ(SortNameOf(profile, check, {}), QStringLiteral("New PC"));
    // The checklist is not in the profile, so there is no title to use and the name is empty.
    EXPECT_EQ(SortNameOf(profile, lost, {}), QString());
    EXPECT_EQ(SortNameOf(profile, shortcut, {}), QStringLiteral("Computers"));
    EXPECT_EQ(SortNameOf(profile, web, {}), QStringLiteral("Portal"));
    EXPECT_EQ(SortNameOf(profile, Doc(QStringLiteral("a/Plan.pdf")), QStringLiteral("/d/a/Plan.pdf")),
              QStringLiteral("Plan.pdf"));
    // Without a full path the name is the last part of the relative one, and the closing slash is
    // dropped first: "a/Sub/" gives "Sub", not an empty name.
    EXPECT_EQ(SortNameOf(profile, Doc(QStringLiteral("a/Sub/")), {}), QStringLiteral("Sub"));  // not here
    EXPECT_EQ(SortNameOf(profile, rootOnly, {}), QStringLiteral("Customers"));
}
