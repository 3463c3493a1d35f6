/*
 * Checks how a list of computers becomes the rows of the tree, grouped by customer (view 0) or by
 * branch (view 1), and how a computer is found from a key or a typed text. The rows come back as
 * parallel lists of texts, ids and keys, in which a group row has id 0 and a computer row an empty
 * key. A TTreeState goes into each build and remembers which groups were toggled; the build itself
 * may clear it, so the order of builds within a test matters. The branch tests also share a
 * process-wide branch store, which their fixture resets.
 */
#include "workbench/ComputerTree.h"

#include "computers/BranchDb.h"
#include "computers/ComputerFacts.h"
#include "computers/SearchQuery.h"
#include "core/Basics.h"
#include "fixtures/SyntheticComputers.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"

using namespace pelidor;
using pelidor::test::JsonArrayOf;
using pelidor::test::EnvTest;

namespace {

// Without branch tags the member is left out altogether, so such a computer is in no branch.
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
    // The input points to the caller's list and branch store and copies neither here, so both must
    // outlive the build. The tests therefore pass named variables.
    TTreeInput input;
    input.View = view;
    input.Computers = &list;
    input.Branches = db;
    // An empty search gives an empty query, which leaves Filtered false; the state of the groups
    // and the count line depend on that flag.
    const TSearchQuery query = ParseSearchQuery(search, true);
    input.Filtered = !query.IsEmpty();
    // Shown holds positions in the list, not computer ids. An entry that is not an object is left
    // out but still takes up a position.
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).IsObject() && MatchSearchQuery(SearchTextOf(&list.At(i), AllSearchAreas), query))
            input.Shown.push_back(i);
    input.RowText = [](const JsonValue& r) { return ComputerRowText(r, false); };
    return input;
}

TEST(ComputerTreeRows, RowTextsShowTheFavouriteStarAndTheStatus)
{
    const JsonValue pc = Computer(1, "PC-01", "Acme", false);
    EXPECT_EQ(ComputerRowText(pc, false), QStringLiteral("PC-01   [offline]"));
    EXPECT_EQ(ComputerRowText(pc, true), QStringLiteral("\u2605 PC-01   [offline]"));
    // The computer is still offline, but a status of its own takes the place of the online or
    // offline word.
    JsonValue withStatus = pc;
    withStatus.Set(QStringLiteral("status"), JsonValue::String(QStringLiteral("detecting")));
    EXPECT_EQ(ComputerRowText(withStatus, false), QStringLiteral("PC-01   [detecting]"));
}

TEST(ComputerTreeRows, CustomersAreGroupedAndSortedIgnoringCase)
{
    // One customer written in two cases, its computers spread over the list: one group.
    const JsonValue list = JsonArrayOf({Computer(1, "b-pc", "Acme"), Computer(2, "Zeta", "Berg"), Computer(3, "A-PC", "ACME"),
                                 Computer(4, "c-pc", "acme"), JsonValue::String(QStringLiteral("not a computer"))});
    TTreeState state;
    const TTreeRows rows = BuildTreeRows(state, Input(list, 0));
    const QStringList expected = {
        QStringLiteral("\u25BE ACME  (3)"),       QStringLiteral("        A-PC   [online]"),
        QStringLiteral("        b-pc   [online]"), QStringLiteral("        c-pc   [online]"),
        QStringLiteral("\u25BE Berg  (1)"),       QStringLiteral("        Zeta   [online]"),
    };
    EXPECT_EQ(rows.Texts, expected);
    // Ids run alongside the texts: 0 for the two headings, and the computers' ids in the order of
    // their names, ignoring case (A-PC is 3, b-pc is 1, c-pc is 4).
    EXPECT_EQ(rows.Ids, (QList<int>{0, 3, 1, 4, 0, 2}));
    // The key is the customer's name in upper case, so all spellings share one key. The heading
    // shows a spelling found in the records, as "Berg" does.
    EXPECT_EQ(rows.Keys[0], QStringLiteral("c:ACME"));
    EXPECT_EQ(rows.Keys[4], QStringLiteral("c:BERG"));
    // The non-object entry is not shown but counts in the total.
    EXPECT_EQ(rows.CountLine, QStringLiteral("All 5 computers"));
}

TEST(ComputerTreeRows, EmptyCustomerFormsItsOwnGroup)
{
    const JsonValue list = JsonArrayOf({Computer(1, "PC", "")});
    TTreeState state;
    // The heading is the arrow, a space, the empty name and then two spaces before the count,
    // which makes three spaces in a row.
    EXPECT_EQ(BuildTreeRows(state, Input(list, 0)).Texts.first(), QStringLiteral("\u25BE   (1)"));
}

TEST(ComputerTreeRows, GroupsCloseByDefaultAboveTenCustomersAndOpenWhenFiltered)
{
    JsonValue list = JsonValue::Array();
    // Eleven customers with one computer each, just over the ten up to which groups start open.
    // The numbers are padded to two digits so that the names sort as the numbers do.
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
    // 11 headings and 11 computers, since all the names contain "pc".
    EXPECT_EQ(rows.Texts.size(), 22);
    EXPECT_EQ(rows.CountLine, QStringLiteral("11 of 11 computers"));
    // Closing one group, then narrowing a search that still filters keeps it closed.
    state.Toggle(QStringLiteral("c:CUSTOMER 03"));
    rows = BuildTreeRows(state, Input(list, 0, QStringLiteral("pc-")));
    EXPECT_EQ(rows.Texts.size(), 21);
    EXPECT_TRUE(rows.Texts.contains(QStringLiteral("\u25B8 Customer 03  (1)")));
    // Clearing the search returns every group to its default (closed) state.
    rows = BuildTreeRows(state, Input(list, 0));
    // The build without a search emptied the toggles. Otherwise the toggle would now mean the
    // opposite and open Customer 03, because the default is closed again.
    EXPECT_TRUE(state.Toggled.isEmpty());
    EXPECT_EQ(rows.Texts.size(), 11);
    // A toggled group opens; switching views empties the toggles.
    state.Toggle(QStringLiteral("c:CUSTOMER 05"));
    // 11 headings and the one computer of the opened group.
    EXPECT_EQ(BuildTreeRows(state, Input(list, 0)).Texts.size(), 12);
    // Built only for its effect on the state: the change from view 0 to view 1 clears the toggles.
    BuildTreeRows(state, Input(list, 1));
    EXPECT_TRUE(state.Toggled.isEmpty());
}

TEST(ComputerTreeRows, ASyntheticListGivesEachCustomerOneGroupInOrderWithItsCount)
{
    test::TSyntheticOptions options;
    options.CustomerCount = 40;
    const JsonValue data = test::SyntheticComputerList(1500, options);
    // The result points into data, which must stay alive as long as the list is used.
    const JsonValue* list = JArr(data, u"computers");
    ASSERT_NE(list, nullptr);
    TTreeState state;
    TTreeRows rows = BuildTreeRows(state, Input(*list, 0));
    // More than ten customers: closed groups only, each customer once, sorted, counts adding up.
    QStringList keys;
    int counted = 0;
    for (int i = 0; i < rows.Texts.size(); ++i) {
        // Id 0 marks a group row, so this fails if a computer shows in a closed group.
        ASSERT_EQ(rows.Ids[i], 0) << rows.Texts[i].toStdString();
        EXPECT_TRUE(rows.Texts[i].startsWith(QStringLiteral("\u25B8 ")));
        keys << rows.Keys[i];
        // Takes the number from the end of the heading: from "Name  (37)" the part after the last
        // "  (" is "37)", and without its last character that is 37. Taking the last match keeps
        // brackets within a customer's name out of it.
        counted += rows.Texts[i].section(QStringLiteral("  ("), -1).chopped(1).toInt();
    }
    QStringList sorted = keys;
    // Comparing the keys with a sorted copy free of duplicates catches both a customer with two
    // groups and groups out of order.
    sorted.removeDuplicates();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(counted, 1500);
    EXPECT_EQ(rows.CountLine, QStringLiteral("All 1500 computers"));

    // A search opens the groups it leaves; every shown computer has its row.
    rows = BuildTreeRows(state, Input(*list, 0, QStringLiteral("windows 11")));
    EXPECT_GT(rows.Shown, 0);
    // In this view a computer has a single row, and computer rows are those with an empty key, so
    // their number must equal the number shown.
    EXPECT_EQ(rows.Keys.count(QString()), rows.Shown);
    EXPECT_EQ(rows.ShownIds.size(), rows.Shown);
    EXPECT_EQ(rows.CountLine, QStringLiteral("%1 of 1500 computers").arg(rows.Shown));
}

TEST(ComputerTreeRows, CountLines)
{
    // A total of 0 gives the hint to run a sync whether or not there is a list, and even when a
    // filter is on. The favorites note is added after the usual filtered line.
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

// BranchDb() hands out one store for the whole process. It is reset on both sides of a test, so
// branches left by an earlier test cannot appear here and these do not reach later ones.
class BranchTreeTest : public EnvTest {
protected:
    void SetUp() override { pelidor::testing::ResetBranchDb(); }
    void TearDown() override { pelidor::testing::ResetBranchDb(); }
};

TEST_F(BranchTreeTest, ComputersSitUnderEveryBranchTheyArePlacedInAndCountOnceForTheParent)
{
    TBranchDb& db = BranchDb();
    const int customers = db.AddBranch(0, QStringLiteral("Customers"));
    const int servers = db.AddBranch(customers, QStringLiteral("Servers"));
    const int backup = db.AddBranch(customers, QStringLiteral("Backup"));
    // In the tags a semicolon separates the placements and " > " separates the levels of one path.
    // The NAS is thus in two branches, App in one and Loose in none.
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
    // The NAS has a row under both Backup and Servers, yet Customers counts 2 computers, not 3.
    // Each level is indented by eight more spaces, and Backup comes before Servers by name
    // although it was added later.
    EXPECT_EQ(rows.Texts, expected);
    // Branch keys are made from the branch's id, unlike customer keys, which are made from the
    // name. Computers in no branch share the fixed key "b:none".
    EXPECT_EQ(rows.Keys[0], QStringLiteral("b:%1").arg(customers));
    EXPECT_EQ(rows.Keys[1], QStringLiteral("b:%1").arg(backup));
    EXPECT_EQ(rows.Keys[3], QStringLiteral("b:%1").arg(servers));
    EXPECT_EQ(rows.Keys[6], QStringLiteral("b:none"));
    EXPECT_TRUE(state.BranchDefaultOpen);

    // The selected branch is marked; selecting opens it even when branches are closed by default.
    state.SelectedBranchId = servers;
    // The default is set to closed first, so that the open state checked below has to come from
    // OpenBranchNode.
    state.BranchDefaultOpen = false;
    state.OpenBranchNode(servers);
    EXPECT_TRUE(state.IsGroupOpen(QStringLiteral("b:%1").arg(servers), false));
    EXPECT_TRUE(BuildTreeRows(state, Input(list, 1, QString(), &db)).Texts[3].endsWith(QStringLiteral("   \u25C2 selected")));
}

TEST_F(BranchTreeTest, EmptyBranchesHideWhenFilteredOrAskedTo)
{
    TBranchDb& db = BranchDb();
    const int full = db.AddBranch(0, QStringLiteral("Full"));
    db.AddBranch(0, QStringLiteral("Empty"));
    const JsonValue list = JsonArrayOf({Computer(1, "PC", "Acme", true, "Full")});
    TTreeState state;
    // Three rows: the Empty heading, the Full heading and its computer. With the only computer
    // placed in a branch, there is no group for those in none.
    EXPECT_EQ(BuildTreeRows(state, Input(list, 1, QString(), &db)).Texts.size(), 3);
    TTreeInput hide = Input(list, 1, QString(), &db);
    hide.HideEmptyBranches = true;
    EXPECT_EQ(BuildTreeRows(state, hide).Texts, (QStringList{QStringLiteral("\u25BE Full  (1)"),
                                                             QStringLiteral("        PC   [online]")}));
    // A search hides empty branches even without the flag. Empty sorts before Full, so its key
    // would come first if it were still shown.
    EXPECT_EQ(BuildTreeRows(state, Input(list, 1, QStringLiteral("pc"), &db)).Keys.first(),
              QStringLiteral("b:%1").arg(full));
}

TEST(ComputerLookup, FindsByKeyThenByAUniqueName)
{
    JsonValue a = Computer(7, "Twin", "Acme");
    a.Add(QStringLiteral("syncro_id"), JsonValue::String(QStringLiteral("123")));
    a.Add(QStringLiteral("screenconnect_keys"), JsonValue::String(QStringLiteral("id:abc, name:twin")));
    const JsonValue list = JsonArrayOf({a, Computer(8, "twin", "Berg"), Computer(9, "Solo", "Berg")});
    // A key is the source's name, a colon and the id there, compared without regard to case. For
    // ScreenConnect it may be any entry of the comma-separated list.
    EXPECT_EQ(FindComputerId(&list, QStringLiteral("SYNCRO:123"), QString()), 7);
    EXPECT_EQ(FindComputerId(&list, QStringLiteral("screenconnect:id:abc"), QString()), 7);
    EXPECT_EQ(FindComputerId(&list, QString(), QStringLiteral("TWIN")), 0);  // two computers share it
    // No computer has this key, so the name decides; it is enough because only one computer is
    // called Solo. The 0 above is the answer when a name is shared, rather than a pick of the
    // first.
    EXPECT_EQ(FindComputerId(&list, QStringLiteral("syncro:999"), QStringLiteral("solo")), 9);
    EXPECT_EQ(FindComputerId(nullptr, QStringLiteral("x"), QStringLiteral("y")), 0);

    // Typed text is trimmed and may be a name, a Syncro id or the computer's own id: "123" is the
    // Syncro id of computer 7, while "8" is an own id. Blank or unmatched text gives 0, the value
    // for no computer.
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("  solo ")), 9);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("123")), 7);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("8")), 8);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("   ")), 0);
    EXPECT_EQ(ComputerIdFromText(&list, QStringLiteral("nobody")), 0);
}

}  // namespace
