/*
 * Checks the rows of the computer tree: how records are grouped, sorted, counted, opened and
 * closed, and how a computer is found from a key or typed text. Input turns a list and a search
 * into a build input, and a TTreeState passed from build to build carries the opened and closed
 * groups. The last part builds the rows a second way, slowly and straight from the records, and
 * demands that the rows made over a kept TTreeOrder are the same. The branch database and the
 * computer store are shared by the whole process, so the fixtures that use them reset them.
 */
#include "workbench/computers/ComputerTree.h"

#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "fixtures/SyntheticComputers.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"

#include "platform/Text.h"

#include <QHash>
#include <algorithm>
#include <numeric>

using namespace pelidor;
using pelidor::test::JsonArrayOf;
using pelidor::test::EnvTest;

namespace {

// Makes a record with just the fields the tree reads. Without tags the branch_tags field is left
// out altogether, so these tests also cover records that lack it.
JsonValue Computer(int id, const QString& name, const QString& customer, bool online = true,
                   const QString& branchTags = QString())
{
    JsonValue r = JsonValue::Object();
    r.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    r.Add(QStringLiteral("name"), JsonValue::String(name));
    r.Add(QStringLiteral("customer"), JsonValue::String(customer));
    r.Add(QStringLiteral("online"), JsonValue::Bool(online));
    if (!branchTags.isEmpty())
        r.Add(QStringLiteral("branch_tags"), JsonValue::String(branchTags));
    return r;
}

// The input of a build: every object of the list shown unless a search is given.
TTreeInput Input(const JsonValue& list, int view, const QString& search = QString(), TBranchDb* db = nullptr)
{
    TTreeInput input;
    input.View = view;
    // The input keeps only a pointer, so the list has to live until the rows are built.
    input.Computers = &list;
    input.Branches = db ? db->Tree() : nullptr;
    // An empty search gives an empty query, which every text matches. All objects are then shown
    // and Filtered stays false, which the tree treats differently from a search that happens to
    // match everything.
    const TSearchQuery query = ParseSearchQuery(search, true);
    input.Filtered = !query.IsEmpty();
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).IsObject() && MatchSearchQuery(SearchTextOf(&list.At(i), AllSearchAreas), query))
            input.Shown.push_back(i);
    // The favourite mark is fixed to false, so that the expected texts do not depend on what the
    // computer store holds.
    input.RowText = [](const JsonValue& r) { return ComputerRowText(r, false); };
    return input;
}

TEST(ComputerTreeRows, RowTextsShowTheFavouriteStarAndTheStatus)
{
    const JsonValue pc = Computer(1, "PC-01", "Acme", false);
    EXPECT_EQ(ComputerRowText(pc, false), QStringLiteral("PC-01   [offline]"));
    EXPECT_EQ(ComputerRowText(pc, true), QStringLiteral("\u2605 PC-01   [offline]"));
    // The record is still marked as offline; a status text, when there is one, takes precedence
    // over the online flag.
    JsonValue withStatus = pc;
    withStatus.Set(QStringLiteral("status"), JsonValue::String(QStringLiteral("detecting")));
    EXPECT_EQ(ComputerRowText(withStatus, false), QStringLiteral("PC-01   [detecting]"));
}

TEST(ComputerTreeRows, CustomersAreGroupedAndSortedIgnoringCase)
{
    // One customer written in two cases, its computers spread over the list: one group.
    const JsonValue list = JsonArrayOf({Computer(1, "b-pc", "Acme"), Computer(2, "Zeta", "Berg"), Computer(3, "A-PC", "ACME"),
                                 Computer(4, "c-pc", "acme"), JsonValue::String(QStringLiteral("not a computer"))});
    // The heading takes the spelling of the first computer in sorted order. A-PC sorts first and
    // is written "ACME", so the group reads ACME although the list begins with "Acme".
    TTreeState state;
    const TTreeRows rows = BuildTreeRows(state, Input(list, 0));
    const QStringList expected = {
        QStringLiteral("\u25BE ACME  (3)"),       QStringLiteral("        A-PC   [online]"),
        QStringLiteral("        b-pc   [online]"), QStringLiteral("        c-pc   [online]"),
        QStringLiteral("\u25BE Berg  (1)"),       QStringLiteral("        Zeta   [online]"),
    };
    EXPECT_EQ(rows.Texts, expected);
    // A heading has id 0. The others are record ids in name order, A-PC (3), b-pc (1), c-pc (4),
    // not positions in the list.
    EXPECT_EQ(rows.Ids, (QList<int>{0, 3, 1, 4, 0, 2}));
    // The key holds the customer in upper case, so a group stays opened or closed whichever
    // spelling its heading shows.
    EXPECT_EQ(rows.Keys[0], QStringLiteral("c:ACME"));
    EXPECT_EQ(rows.Keys[4], QStringLiteral("c:BERG"));
    // The non-object entry is not shown but counts in the total.
    EXPECT_EQ(rows.CountLine, QStringLiteral("All 5 computers"));
}

TEST(ComputerTreeRows, EmptyCustomerFormsItsOwnGroup)
{
    const JsonValue list = JsonArrayOf({Computer(1, "PC", "")});
    TTreeState state;
    // The three spaces are the one behind the arrow and the two before the count, with the empty
    // name between them.
    EXPECT_EQ(BuildTreeRows(state, Input(list, 0)).Texts.first(), QStringLiteral("\u25BE   (1)"));
}

TEST(ComputerTreeRows, GroupsCloseByDefaultAboveTenCustomersAndOpenWhenFiltered)
{
    JsonValue list = JsonValue::Array();
    // Eleven customers, one more than the ten up to which groups start open. The numbers are
    // padded to two digits so that text order and number order agree; unpadded, "Customer 10"
    // would come before "Customer 2".
    for (int i = 0; i < 11; ++i)
        list.Append(Computer(i + 1, QStringLiteral("PC-%1").arg(i), QStringLiteral("Customer %1").arg(i, 2, 10, QChar('0'))));
    TTreeState state;
    TTreeRows rows = BuildTreeRows(state, Input(list, 0));
    ASSERT_EQ(rows.Texts.size(), 11);  // group rows only
    EXPECT_TRUE(rows.Texts[0].startsWith(QStringLiteral("\u25B8 Customer 00")));
    EXPECT_EQ(rows.Shown, 11);
    EXPECT_EQ(rows.ShownIds.size(), 11);  // shown even inside closed groups

    // A search that matches opens every group by default.
    rows = BuildTreeRows(state, Input(list, 0, QStringLiteral("pc")));
    // Eleven headings plus one computer in each.
    EXPECT_EQ(rows.Texts.size(), 22);
    EXPECT_EQ(rows.CountLine, QStringLiteral("11 of 11 computers"));
    // Closing one group, then narrowing a search that still filters keeps it closed.
    state.Toggle(QStringLiteral("c:CUSTOMER 03"));
    rows = BuildTreeRows(state, Input(list, 0, QStringLiteral("pc-")));
    EXPECT_EQ(rows.Texts.size(), 21);
    EXPECT_TRUE(rows.Texts.contains(QStringLiteral("\u25B8 Customer 03  (1)")));
    // Clearing the search returns every group to its default (closed) state.
    rows = BuildTreeRows(state, Input(list, 0));
    EXPECT_TRUE(state.Toggled.isEmpty());
    EXPECT_EQ(rows.Texts.size(), 11);
    // A toggled group opens; switching views empties the toggles.
    state.Toggle(QStringLiteral("c:CUSTOMER 05"));
    // Eleven headings and the one computer of the opened group.
    EXPECT_EQ(BuildTreeRows(state, Input(list, 0)).Texts.size(), 12);
    BuildTreeRows(state, Input(list, 1));
    EXPECT_TRUE(state.Toggled.isEmpty());
}

TEST(ComputerTreeRows, ASyntheticListGivesEachCustomerOneGroupInOrderWithItsCount)
{
    test::TSyntheticOptions options;
    options.CustomerCount = 40;
    const JsonValue data = test::SyntheticComputerList(1500, options);
    const JsonValue* list = JArr(data, u"computers");
    ASSERT_NE(list, nullptr);
    TTreeState state;
    TTreeRows rows = BuildTreeRows(state, Input(*list, 0));
    // More than ten customers: closed groups only, each customer once, sorted, counts adding up.
    QStringList keys;
    int counted = 0;
    for (int i = 0; i < rows.Texts.size(); ++i) {
        ASSERT_EQ(rows.Ids[i], 0) << rows.Texts[i].toStdString();
        EXPECT_TRUE(rows.Texts[i].startsWith(QStringLiteral("\u25B8 ")));
        keys << rows.Keys[i];
        // Takes the count back out of the heading: "Name  (37)" gives "37)" behind the last "  (",
        // and chopping one character leaves 37. Reading from the end keeps a customer name with
        // brackets of its own from getting in the way.
        counted += rows.Texts[i].section(QStringLiteral("  ("), -1).chopped(1).toInt();
    }
    QStringList sorted = keys;
    // Duplicates are dropped before sorting, so the comparison fails for a customer that appears
    // twice as well as for one out of order.
    sorted.removeDuplicates();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(counted, 1500);
    EXPECT_EQ(rows.CountLine, QStringLiteral("All 1500 computers"));

    // A search opens the groups it leaves; every shown computer has its row.
    rows = BuildTreeRows(state, Input(*list, 0, QStringLiteral("windows 11")));
    EXPECT_GT(rows.Shown, 0);
    // Computer rows have an empty key and headings do not, so this counts the computer rows. In
    // the customer view a computer has one row only, hence the same number as Shown.
    EXPECT_EQ(rows.Keys.count(QString()), rows.Shown);
    EXPECT_EQ(rows.ShownIds.size(), rows.Shown);
    EXPECT_EQ(rows.CountLine, QStringLiteral("%1 of 1500 computers").arg(rows.Shown));
}

// An empty list gives the hint to run a sync even when a filter is on, as "0 of 0 computers" would
// not help anyone. The note about favourites belongs to a filtered list only.
TEST(ComputerTreeRows, CountLines)
{
    const struct {
        bool HasList;
        int Total, Shown;
        bool Filtered, OnlyFav;
        const char* Text;
    } cases[] = {
        {false, 0, 0, false, false, "No computers yet. Run a sync from the Today page."},
        {true, 0, 0, true, false, "No computers yet. Run a sync from the Today page."},
        {true, 12, 3, true, true, "3 of 12 computers (only favorites)"},
        {true, 12, 3, true, false, "3 of 12 computers"},
        {true, 12, 12, false, false, "All 12 computers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TreeCountLine(c.HasList, c.Total, c.Shown, c.Filtered, c.OnlyFav), QLatin1String(c.Text)) << c.Text;
}

class BranchTreeTest : public EnvTest {
protected:
    void SetUp() override { pelidor::testing::ResetBranchDb(); }
    void TearDown() override { pelidor::testing::ResetBranchDb(); }
};

// NAS is tagged for both Servers and Backup and gets a row in each, but Customers above them
// counts 2 (NAS and App), not 3. Loose has no tags and goes to the group at the end. Branches sort
// by name, so Backup stands before Servers although it was added later.
TEST_F(BranchTreeTest, ComputersSitUnderEveryBranchTheyArePlacedInAndCountOnceForTheParent)
{
    TBranchDb& db = BranchDb();
    const int customers = db.AddBranch(0, QStringLiteral("Customers"));
    const int servers = db.AddBranch(customers, QStringLiteral("Servers"));
    const int backup = db.AddBranch(customers, QStringLiteral("Backup"));
    const JsonValue list =
        JsonArrayOf({Computer(1, "NAS", "Acme", true, "Customers > Servers; Customers > Backup"), Computer(2, "Loose", "Acme"),
              Computer(3, "App", "Acme", false, "Customers > Servers")});
    TTreeState state;
    const TTreeRows rows = BuildTreeRows(state, Input(list, 1, QString(), &db));
    const QStringList expected = {
        QStringLiteral("\u25BE Customers  (2)"),
        QStringLiteral("        \u25BE Backup  (1)"),
        QStringLiteral("                NAS   [online]"),
        QStringLiteral("        \u25BE Servers  (2)"),
        QStringLiteral("                App   [offline]"),
        QStringLiteral("                NAS   [online]"),
        QStringLiteral("\u25BE (Not in any branch)  (1)"),
        QStringLiteral("        Loose   [online]"),
    };
    EXPECT_EQ(rows.Texts, expected);
    EXPECT_EQ(rows.Keys[0], QStringLiteral("b:%1").arg(customers));
    EXPECT_EQ(rows.Keys[1], QStringLiteral("b:%1").arg(backup));
    EXPECT_EQ(rows.Keys[3], QStringLiteral("b:%1").arg(servers));
    EXPECT_EQ(rows.Keys[6], QStringLiteral("b:none"));
    EXPECT_TRUE(state.BranchDefaultOpen);

    // The selected branch is marked; selecting opens it even when branches are closed by default.
    state.SelectedBranchId = servers;
    state.BranchDefaultOpen = false;
    state.OpenBranchNode(servers);
    EXPECT_TRUE(state.IsGroupOpen(QStringLiteral("b:%1").arg(servers), false));
    // Servers is row 3 whether it is open or closed itself, since the rows above it are Customers,
    // Backup and the NAS row under Backup.
    EXPECT_TRUE(BuildTreeRows(state, Input(list, 1, QString(), &db)).Texts[3].endsWith(QStringLiteral("   \u25C2 selected")));
}

// Three rows at first: both branches and the one computer. A search hides empty branches even
// without the setting, which the first key shows: Empty sorts before Full and would otherwise
// lead.
TEST_F(BranchTreeTest, EmptyBranchesHideWhenFilteredOrAskedTo)
{
    TBranchDb& db = BranchDb();
    const int full = db.AddBranch(0, QStringLiteral("Full"));
    db.AddBranch(0, QStringLiteral("Empty"));
    const JsonValue list = JsonArrayOf({Computer(1, "PC", "Acme", true, "Full")});
    TTreeState state;
    EXPECT_EQ(BuildTreeRows(state, Input(list, 1, QString(), &db)).Texts.size(), 3);
    TTreeInput hide = Input(list, 1, QString(), &db);
    hide.HideEmptyBranches = true;
    EXPECT_EQ(BuildTreeRows(state, hide).Texts, (QStringList{QStringLiteral("\u25BE Full  (1)"),
                                                             QStringLiteral("        PC   [online]")}));
    EXPECT_EQ(BuildTreeRows(state, Input(list, 1, QStringLiteral("pc"), &db)).Keys.first(),
              QStringLiteral("b:%1").arg(full));
}

// A key is tried first, in any case, against the fields that hold keys, and a name is the
// fallback. A name shared by two computers gives 0, meaning not found, because picking either
// could act on the wrong one. Typed text is trimmed and may be a name, a syncro_id or the
// computer's own id.
TEST(ComputerLookup, FindsByKeyThenByAUniqueName)
{
    JsonValue a = Computer(7, "Twin", "Acme");
    a.Add(QStringLiteral("syncro_id"), JsonValue::String(QStringLiteral("123")));
    a.Add(QStringLiteral("screenconnect_keys"), JsonValue::String(QStringLiteral("id:abc, name:twin")));
    const JsonValue list = JsonArrayOf({a, Computer(8, "twin", "Berg"), Computer(9, "Solo", "Berg")});
    EXPECT_EQ(FindComputerId(&list, QStringLiteral("SYNCRO:123"), QString()), 7);
    EXPECT_EQ(FindComputerId(&list, QStringLiteral("screenconnect:id:abc"), QString()), 7);
    EXPECT_EQ(FindComputerId(&list, QString(), QStringLiteral("TWIN")), 0);  // two computers share it
    EXPECT_EQ(FindComputerId(&list, QStringLiteral("syncro:999"), QStringLiteral("solo")), 9);
    EXPECT_EQ(FindComputerId(nullptr, QStringLiteral("x"), QStringLiteral("y")), 0);

    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("  solo ")), 9);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("123")), 7);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("8")), 8);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("   ")), 0);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("nobody")), 0);
}

// An order can be kept as long as a changed record still sorts between its neighbours in the same
// group. Order holds positions in the list: A (1) and B (0) under ACME, then C (2) under BERG.
TEST(ComputerTreeOrder, HoldsUntilAChangedComputerLeavesItsPlace)
{
    const JsonValue list = JsonArrayOf({Computer(1, "B", "Acme"), Computer(2, "A", "Acme"), Computer(3, "C", "Berg")});
    TTreeOrder order;
    order.Build(&list, 0);
    EXPECT_EQ(order.Order, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(order.GroupKeys, (QStringList{QStringLiteral("c:ACME"), QStringLiteral("c:BERG")}));
    EXPECT_EQ(order.IndexOfId(3), 2);
    EXPECT_EQ(order.IndexOfId(9), -1);

    JsonValue changed = list;
    changed.At(0).Set(QStringLiteral("online"), JsonValue::Bool(false));  // the status: same place
    changed.At(1).Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("a")));  // same key a to z
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(order.Holds(&changed, i)) << i;
    changed.At(1).Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("Bz")));  // now after "B"
    EXPECT_FALSE(order.Holds(&changed, 1));
    // Starts again from the untouched list, so that the renamed computer does not mix into the
    // check of the changed customer.
    changed = list;
    changed.At(2).Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Cedar")));  // another group
    EXPECT_FALSE(order.Holds(&changed, 2));
    // A position past the end of the list is answered with false, not read.
    EXPECT_FALSE(order.Holds(&changed, 7));
}

class TreeKeysTest : public EnvTest {};

// The order of a new list over the keys it brought from its preparing: customers, then
// names, a to z with ASCII letters in any case, other letters and digits by their code,
// list order between equal ones; a renamed computer takes its new place.
TEST_F(TreeKeysTest, ANewListSortsByItsPreparedKeysAsTheFoldedTextsRead)
{
    pelidor::testing::ResetComputerStore();
    // Chosen to sit on the edges of the ordering: pairs that differ only in ASCII case and so tie,
    // letters such as Å and å that are not folded and so do not, an empty name beside a single
    // blank, and names with leading signs or digits.
    const char* const names[] = {"pc-10", "PC-9", "Pc-10", "", " ", "Åse", "åse", "ase", "_lab", "Zed", "zed ", "émile", "Emile", "a1", "A10"};
    const char* const customers[] = {"Berg", "berg", "", "Ørsted", "orsted", "_x", "BERG "};
    JsonValue data = JsonValue::Object();
    JsonValue computers = JsonValue::Array();
    // Fifteen names over seven customers: customer 0 gets records 0, 7 and 14. The customers
    // therefore lie scattered over the list and have to be brought together by the sort.
    for (int i = 0; i < int(std::size(names)); ++i)
        computers.Append(Computer(i + 1, QString::fromUtf8(names[i]), QString::fromUtf8(customers[i % 7])));
    data.Add(QStringLiteral("computers"), std::move(computers));
    TPreparedList prepared = TComputerStore::PrepareList(std::move(data), ComputerStore().TakeSnapshot());
    ASSERT_TRUE(ComputerStore().Adopt(prepared));
    JsonValue* list = ComputerStore().Computers();
    // Works out the right order from the texts alone, without the prepared keys. It sorts list
    // positions stably, so equal keys keep list order, and in the branch view (1) the customer key
    // is empty, which leaves the name to decide.
    const auto expected = [&](int view) {
        std::vector<int> order(size_t(list->Count()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto key = [&](int i) {
                return std::make_pair(view == 0 ? AsciiUpper(JStr(list->At(i), u"customer")) : QString(),
                                      AsciiUpper(JStr(list->At(i), u"name")));
            };
            return key(a) < key(b);
        });
        return order;
    };
    for (const int view : {0, 1}) {
        TTreeOrder order;
        order.Build(list, ComputerStore().SortKeys(), view);
        EXPECT_EQ(order.Order, expected(view)) << view;
    }
    // The records are changed in place, so the store must be told before its sort keys are used
    // again. The change is told by id, and positions 3 and 4 hold ids 4 and 5. The empty name
    // becomes "pc-095", which sorts before "pc-10" since digits compare one by one.
    list->At(3).Set(QStringLiteral("name"), JsonValue::String(QStringLiteral("pc-095")));
    list->At(4).Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Berg")));
    ComputerStore().ComputerChanged(4);
    ComputerStore().ComputerChanged(5);
    for (const int view : {0, 1}) {
        TTreeOrder order;
        order.Build(list, ComputerStore().SortKeys(), view);
        EXPECT_EQ(order.Order, expected(view)) << view;
    }
}

// ---- the kept order against the rows built from the records alone ---------------------

// The rows as the tree built them from the records at every keystroke: shown computers
// sorted stably by customer then name, grouped, placed in branches.
TTreeRows ReferenceRows(TTreeState& state, const TTreeInput& input)
{
    // The keys are folded once here and then reused by the sort and the grouping. Record points
    // into the input's list, which must not change while the rows are built.
    struct TShown {
        const JsonValue* Record;
        QString CustomerKey;
        QString NameKey;
        int Id;
    };
    const auto groupText = [](const QString& indent, bool open, const QString& name, int count) {
        return QStringLiteral("%1%2 %3  (%4)").arg(indent, open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"),
                                                   name, QString::number(count));
    };
    TTreeRows rows;
    const auto group = [&rows](const QString& text, const QString& key) {
        rows.Texts << text;
        rows.Ids << 0;
        rows.Keys << key;
    };
    const auto computer = [&rows, &input](const QString& indent, const TShown& s) {
        rows.Texts << indent + QString(8, QLatin1Char(' ')) + input.RowText(*s.Record);
        rows.Ids << s.Id;
        rows.Keys << QString();
    };
    // Toggles are departures from a default, and the default differs between views and between
    // filtered and unfiltered. The old values have to be compared here, before the next lines
    // overwrite them.
    if (input.Filtered != state.LastBuildFiltered || input.View != state.LastGroupBy)
        state.Toggled.clear();
    state.LastBuildFiltered = input.Filtered;
    state.LastGroupBy = input.View;
    std::vector<TShown> shown;
    const bool byCustomer = input.View != 1;
    for (const int index : input.Shown) {
        const JsonValue* record = &input.Computers->At(index);
        shown.push_back({record, byCustomer ? AsciiUpper(JStr(record, u"customer")) : QString(),
                         AsciiUpper(JStr(record, u"name")), JInt(record, u"id")});
        rows.ShownIds.insert(shown.back().Id);
    }
    // In the branch view the customer keys are empty, so this sorts by name alone. Stability
    // matters in both views: computers with the same name stay in list order.
    std::stable_sort(shown.begin(), shown.end(), [](const TShown& a, const TShown& b) {
        if (const int c = a.CustomerKey.compare(b.CustomerKey); c != 0)
            return c < 0;
        return a.NameKey < b.NameKey;
    });
    rows.Shown = int(shown.size());
    if (byCustomer) {
        QHash<QString, int> counts;
        for (const TShown& s : shown)
            ++counts[s.CustomerKey];
        // Counts distinct customers among the shown computers: ten still start open, eleven start
        // closed.
        const bool defaultOpen = input.Filtered || counts.size() <= 10;
        // Points at the key of the group being written, and null means that no group has begun. A
        // plain empty string would not do, because an empty customer is a group of its own and
        // would lose its heading.
        const QString* groupKey = nullptr;
        bool open = false;
        for (const TShown& s : shown) {
            if (!groupKey || *groupKey != s.CustomerKey) {
                groupKey = &s.CustomerKey;
                const QString key = QStringLiteral("c:") + s.CustomerKey;
                open = state.IsGroupOpen(key, defaultOpen);
                group(groupText(QString(), open, JStr(s.Record, u"customer"), counts.value(s.CustomerKey)), key);
            }
            if (open)
                computer(QString(), s);
        }
    } else {
        TBranchDb& db = BranchDb();  // the database input.Branches was copied from
        QHash<int, int> counts;
        // Keeps pointers into shown, which is filled and sorted by now and must not grow or move
        // any more.
        QHash<int, std::vector<const TShown*>> direct;
        std::vector<const TShown*> noBranch;
        for (const TShown& s : shown) {
            const QList<qint32> placed = db.Placements(JStr(s.Record, u"branch_tags"), BranchVarValuesOf(s.Record));
            if (placed.isEmpty())
                noBranch.push_back(&s);
            // Collects the branches a computer counts for, so that it adds 1 to each at most once.
            // Tagged "Servers; Stock > Shelf 2", it adds 1 to Servers, Shelf 2 and Stock; with two
            // shelves of Stock it would still add only 1 to Stock.
            QSet<int> counted;
            for (const qint32 id : placed) {
                direct[id].push_back(&s);
                for (int current = id; current != 0 && db.Find(current); current = db.Find(current)->ParentId)
                    counted.insert(current);
            }
            for (const int id : counted)
                ++counts[id];
        }
        // Has to be set before the rows are added, as addRows reads it for each branch. Up to 30
        // branches start open, whatever number of them is shown.
        state.BranchDefaultOpen = input.Filtered || db.Count() <= 30;
        std::function<void(int, int)> addRows = [&](int parentId, int depth) {
            const QString indent(8 * depth, QLatin1Char(' '));
            for (TBranch* branch : db.Children(parentId)) {
                const int count = counts.value(branch->Id, 0);
                // Without a filter and with the setting off, empty branches stay. Otherwise a
                // count of 0 skips the branch with everything below it, which loses no computer,
                // because a computer further down would have counted here too.
                if (!((!input.Filtered && !input.HideEmptyBranches) || count > 0))
                    continue;
                const QString key = QStringLiteral("b:") + QString::number(branch->Id);
                const bool open = state.IsGroupOpen(key, state.BranchDefaultOpen);
                QString text = groupText(indent, open, branch->Name, count);
                if (branch->Id == state.SelectedBranchId)
                    text += QStringLiteral("   \u25C2 selected");
                group(text, key);
                if (!open)
                    continue;
                // Child branches come before the branch's own computers. The computers use the
                // branch's indent, and the helper moves them 8 further in, level with the child
                // branches.
                addRows(branch->Id, depth + 1);
                for (const TShown* s : direct.value(branch->Id))
                    computer(indent, *s);
            }
        };
        addRows(0, 0);
        if (!noBranch.empty()) {
            const QString key = QStringLiteral("b:none");
            // This group has a limit of its own: it starts open up to 50 computers, regardless of
            // the number of branches.
            const bool open = state.IsGroupOpen(key, input.Filtered || noBranch.size() <= 50);
            group(groupText(QString(), open, QStringLiteral("(Not in any branch)"), int(noBranch.size())), key);
            if (open)
                for (const TShown* s : noBranch)
                    computer(QString(), *s);
        }
    }
    rows.CountLine = TreeCountLine(true, input.Computers->Count(), rows.Shown, input.Filtered, input.OnlyFavorites);
    return rows;
}

// Adds the computer store to the branch database of the base fixture and takes the two down in the
// opposite order.
class KeptOrderTest : public BranchTreeTest {
protected:
    void SetUp() override
    {
        BranchTreeTest::SetUp();
        pelidor::testing::ResetComputerStore();
    }
    void TearDown() override
    {
        pelidor::testing::ResetComputerStore();
        BranchTreeTest::TearDown();
    }
};

// Sends the same cases through the slow builder and through the kept order with its filter, and
// compares the rows, the count line and the state left behind. The branch and record data are
// finished first, because the filter and the orders read the records when they are built.
TEST_F(KeptOrderTest, RowsOverTheKeptOrderMatchTheRowsBuiltFromTheRecords)
{
    TBranchDb& db = BranchDb();
    db.AddBranch(0, QStringLiteral("PCs"));
    db.AddBranch(0, QStringLiteral("Servers"));
    const int stock = db.AddBranch(0, QStringLiteral("Stock"));
    for (int shelf = 1; shelf <= 3; ++shelf)
        db.AddBranch(stock, QStringLiteral("Shelf %1").arg(shelf));

    test::TSyntheticOptions options;
    options.CustomerCount = 40;
    ComputerStore().Replace(test::SyntheticComputerList(1500, options));
    // The store's own list, so the changes below reach the records that the favourites and the
    // filter work on.
    JsonValue& list = *ComputerStore().Computers();
    const QStringList tags = {QStringLiteral("PCs"), QStringLiteral("Servers; Stock > Shelf 2"), QString(),
                              QStringLiteral("Nowhere")};
    for (int i = 0; i < list.Count(); ++i) {
        JsonValue& record = list.At(i);
        // One customer written in upper case too, names that tie a to z, branch tags.
        if (i % 5 == 0)
            record.Set(QStringLiteral("customer"), JsonValue::String(AsciiUpper(JStr(record, u"customer"))));
        // Every seventh computer is a twin in one case or the other. The folded names tie, so any
        // difference in how the two builders settle ties shows up in the ids.
        if (i % 7 == 0)
            record.Set(QStringLiteral("name"), JsonValue::String(i % 2 ? QStringLiteral("twin") : QStringLiteral("TWIN")));
        // The tags go round in fours: one branch, two branches at once, none, and a name that no
        // branch has. The last two make 750 computers outside the branches, far over the 50 up to
        // which that group starts open.
        record.Set(QStringLiteral("branch_tags"), JsonValue::String(tags[i % tags.size()]));
        if (i % 37 == 0)
            ComputerStore().SetFavorite(JInt(record, u"id"), true);
    }
    const auto chip = [](TFilterKind kind, const char* value, TChipMatch match = TChipMatch::cmGroup) {
        TFilterChip c;
        c.Kind = kind;
        c.Value = QString::fromUtf8(value);
        c.Match = match;
        c.Active = true;
        return c;
    };
    const QList<TFilterChip> offline = {chip(TFilterKind::fkStatus, "offline")};
    const QList<TFilterChip> customers = {chip(TFilterKind::fkCustomer, "kunde 1", TChipMatch::cmContains),
                                          chip(TFilterKind::fkCustomer, "Kunde 22 Müller & Co"),
                                          chip(TFilterKind::fkOs, "Windows 11")};
    // The sequence matters, since both states live through the whole table. Going from one case to
    // the next switches filters and views, and that is what tests the clearing of toggles.
    const struct {
        int View;
        const char* Search;
        QList<TFilterChip> Chips;
        bool OnlyFav;
    } cases[] = {
        {0, "", {}, false},                     {0, "kunde", {}, false},
        {0, "windows 11 | laptop", {}, false}, {0, "twin !pc-00", {}, false},
        {0, "", offline, false},                {0, "müller", customers, false},
        {0, "", {}, true},                      {0, "kunde", {}, true},
        {0, "nothing-like-this", {}, false},    {1, "", {}, false},
        {1, "kunde", {}, false},                {1, "windows 11 | laptop", offline, false},
        {1, "", {}, true},                      {1, "", customers, false},
    };
    // Each builder has its own state and gets the same toggles, so a state handled wrongly by one
    // of them shows as a difference.
    TTreeState fast;
    TTreeState reference;
    // One order for each view, indexed by View, built on first use and then reused for the
    // remaining cases. A fresh order each time would not test keeping it.
    TTreeOrder orders[2];
    TComputerFilter filter;
    filter.Build(&list, AllSearchAreas);
    const auto rowText = [](const JsonValue& r) { return ComputerRowText(r, ComputerStore().IsFavorite(&r)); };
    for (const auto& c : cases) {
        const QString label = QStringLiteral("view %1, \"%2\", %3 chips%4")
                                  .arg(c.View)
                                  .arg(QString::fromUtf8(c.Search))
                                  .arg(c.Chips.size())
                                  .arg(c.OnlyFav ? QStringLiteral(", only favourites") : QString());
        SCOPED_TRACE(label.toStdString());
        const TSearchQuery query = ParseSearchQuery(QString::fromUtf8(c.Search), true);
        TTreeInput input;
        input.View = c.View;
        input.Computers = &list;
        input.Branches = db.Tree();
        input.Filtered = c.OnlyFav || !query.IsEmpty() || AnyChipActive(c.Chips);
        input.OnlyFavorites = c.OnlyFav;
        input.RowText = rowText;
        // Finds the shown computers by asking each record in turn, as a check on the prepared
        // filter. The positions come out ascending, and the filter has to deliver the same order.
        for (int i = 0; i < list.Count(); ++i) {
            const JsonValue* r = &list.At(i);
            if (MatchSearchQuery(SearchTextOf(r, AllSearchAreas), query) && MatchesChips(r, c.Chips) &&
                (!c.OnlyFav || ComputerStore().IsFavorite(r)))
                input.Shown.push_back(i);
        }
        // Twice: as the view opens, and after its first group was opened or closed.
        for (int round = 0; round < 2; ++round) {
            const TTreeRows expected = ReferenceRows(reference, input);
            TTreeInput kept = input;
            const std::vector<char> favorites = FavoriteMask(filter);
            kept.Shown = ShownComputers(filter, query, c.Chips, c.OnlyFav ? &favorites : nullptr);
            ASSERT_EQ(kept.Shown, input.Shown);
            if (!orders[c.View].IsBuilt())
                orders[c.View].Build(&list, c.View);
            // Unfiltered, also as the page builds it: every computer shown, told by the order.
            TTreeState everyState = fast;
            std::vector<TTreeRowList> built;
            // A build may change the state it is given. The copy was taken before this call, so
            // both builds start from the same toggles.
            built.push_back(BuildTreeRowList(fast, orders[c.View], kept));
            if (!input.Filtered) {
                TTreeInput every = input;
                // With AllShown set the list stays empty; the build has to take the shown
                // computers from the order alone.
                every.Shown.clear();
                every.AllShown = true;
                built.push_back(BuildTreeRowList(everyState, orders[c.View], every));
            }
            for (const TTreeRowList& rows : built) {
                SCOPED_TRACE(rows.AllShown ? "every computer shown" : "the shown computers listed");
                QStringList texts;
                QList<int> ids;
                QStringList keys;
                for (int row = 0; row < rows.Count(); ++row) {
                    texts << TreeRowText(rows, row, &list, rowText);
                    ids << rows.Id(row);
                    keys << rows.Key(row);
                }
                // Stops at the first difference in the texts, since ids and keys of rows that do
                // not line up would only add noise.
                ASSERT_EQ(texts, expected.Texts);
                EXPECT_EQ(ids, expected.Ids);
                EXPECT_EQ(keys, expected.Keys);
                EXPECT_EQ(rows.Shown, expected.Shown);
                EXPECT_EQ(rows.CountLine, expected.CountLine);
                // ShownIds also holds computers inside closed groups, so this checks that being
                // shown does not depend on having a row.
                for (const int id : expected.ShownIds)
                    EXPECT_TRUE(rows.IsShown(orders[c.View], id)) << id;
            }
            if (!input.Filtered) {
                EXPECT_EQ(everyState.Toggled, fast.Toggled);
                EXPECT_EQ(everyState.BranchDefaultOpen, fast.BranchDefaultOpen);
            }
            EXPECT_EQ(fast.Toggled, reference.Toggled);
            EXPECT_EQ(fast.BranchDefaultOpen, reference.BranchDefaultOpen);
            // A search without hits leaves no rows, so there is no first group to toggle and a
            // second round would repeat the first.
            if (expected.Keys.isEmpty())
                break;
            // The first row is a heading, so its key is not empty. Toggling it in both states
            // makes the second round compare the rows with that group switched the other way.
            fast.Toggle(expected.Keys.first());
            reference.Toggle(expected.Keys.first());
        }
    }
}

}  // namespace
