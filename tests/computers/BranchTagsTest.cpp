/*
 * Checks how branch tags are parsed, printed, filled with values and renamed as plain text, and
 * how BranchDb resolves them against a tree of branches. The text tests need no tree. The others
 * run on a fixture that clears the branch database and builds the same fifteen branches before
 * each test, so the numbers they expect are ids from that tree. Two tests also reset the database
 * halfway, so that the next BranchDb() call has to read back what was saved.
 */
#include "computers/BranchTags.h"

#include "computers/BranchDb.h"
#include "support/TestEnv.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// The tables hold narrow literals, and decoding them as UTF-8 keeps names such as "Kontor Øst"
// intact whatever the locale is.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The order of the arguments is the order of the variable indexes the tests use: customer 0, kind
// 1, maker 2, model 3. Values left out are empty, which counts as having no value.
TBranchVarValues Values(const char* customer, const char* kind = "", const char* maker = "", const char* model = "")
{
    return {U(customer), U(kind), U(maker), U(model)};
}

// The tree of the tests:
//   Customers(1) > Acme(2) > Office(3) > PCs(4)
//   Customers(1) > Bolt(5) > PCs(6), Laptop(7)
//   Acme(8)
//   Red(9) > Blue(10) > Desk(11)
//   Blue(12) > Red(13) > Desk(14)
//   "[%Manufacturer%] > PCs"(15), a name only a hand-edited file holds
class BranchTagsTest : public test::EnvTest {
protected:
    // Builds the tree on an empty database. A failed ASSERT here makes gtest skip the test body,
    // so no test runs against ids that are off.
    void SetUp() override
    {
        // A default-constructed QLocale copies the current default, so this has to come before
        // setDefault.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The parents below are given as ids, which fit only if numbering starts at 1; leftover
        // branches would shift them.
        pelidor::testing::ResetBranchDb();
        TBranchDb& db = BranchDb();
        // The first list holds the parent of each name in the second, 0 meaning the top. A parent
        // may be created earlier in the same call: "Office" is third with parent 2, the "Acme"
        // just before it. A new branch goes at the end, or the ids in the tests change.
        const QList<qint32> ids = db.AddBranches({0, 1, 2, 3, 1, 5, 5, 0, 0, 9, 10, 0, 12, 13, 0},
                                                 {"Customers", "Acme", "Office", "PCs", "Bolt", "PCs", "Laptop", "Acme",
                                                  "Red", "Blue", "Desk", "Blue", "Red", "Desk", "[%Manufacturer%] > PCs"});
        ASSERT_EQ(ids.size(), 15);
        ASSERT_EQ(ids.last(), 15);
    }
    void TearDown() override
    {
        pelidor::testing::ResetBranchDb();
        QLocale::setDefault(FOldLocale);
    }

private:
    QLocale FOldLocale;
};

}  // namespace

// Tags are split at semicolons and line breaks, and blank ones vanish. Printing a parsed tag evens
// out the spacing but keeps its form: ">" for top down, ":" for the old form with the branch name
// first. A tag without a branch name, such as ">" or ":Acme", yields nothing.
TEST(BranchTagText, ParsesTheFormsOfATag)
{
    struct Case {
        const char* Text;
        QStringList Shapes;  // BranchTagText of each tag
    } const cases[] = {
        {"a;b\r\nc", {"a", "b", "c"}},
        {" Customers>Acme >PCs ", {"Customers > Acme > PCs"}},
        {">Acme>PCs", {"> Acme > PCs"}},
        {"* > Acme > PCs", {"* > Acme > PCs"}},
        {"> * > PCs", {"> * > PCs"}},     // "*" after the top mark is an ordinary part
        {"Acme > * > PCs", {"Acme > * > PCs"}},
        {"PCs: Acme ::Customers", {"PCs:Acme:Customers"}},
        {">", {}},
        {"* >", {}},
        {"*", {"*"}},                      // an old-form tag named "*"
        {":Acme", {}},
        {" ; \n ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        QStringList shapes;
        for (const TBranchTag& tag : ParseBranchTags(U(c.Text)))
            shapes.append(BranchTagText(tag));
        EXPECT_EQ(shapes, c.Shapes);
    }
    // The last part of a top-down tag is the branch itself and the parts before it are selectors,
    // so "* > Acme > PCs" has the one selector Acme. In the old form the branch comes first and
    // the selectors keep their written order. Raw keeps the text as typed, ">Top", where
    // BranchTagText would add a space.
    const QList<TBranchTag> tags = ParseBranchTags(QStringLiteral("* > Acme > PCs; >Top; PCs:A:B"));
    ASSERT_EQ(tags.size(), 3);
    EXPECT_TRUE(tags[0].AnyWhere && tags[0].TopDown && !tags[0].FromTop);
    EXPECT_EQ(tags[0].Selectors, QStringList{"Acme"});
    EXPECT_TRUE(tags[1].FromTop && tags[1].Selectors.isEmpty());
    EXPECT_EQ(tags[1].Raw, QStringLiteral(">Top"));
    EXPECT_FALSE(tags[2].TopDown);
    EXPECT_EQ(tags[2].Selectors, (QStringList{"A", "B"}));

    EXPECT_EQ(BranchTagsToLine(QStringLiteral(" a ;; b:c")), QStringLiteral("a; b:c"));
    EXPECT_EQ(BranchTagsToLines(QStringLiteral("a;b:c")), QStringLiteral("a\r\nb:c"));
}

TEST(BranchTagText, VariablesAndNames)
{
    // Case, brackets, plurals and a space inside the name do not matter, and both spellings of the
    // computer type become %FormFactor%.
    EXPECT_EQ(NormalizeBranchVars(QStringLiteral("[%customers%] %Form Factor% %COMPUTERTYPES% %computertype% %models%")),
              QStringLiteral("%Customer% %FormFactor% %FormFactor% %FormFactor% %Model%"));
    // The indexes come back ascending, not in the order of the text, where the model stands first.
    EXPECT_EQ(UsedBranchVars(QStringLiteral("%MODEL% by [%Manufacturers%] for %Customer%")), (QList<int>{0, 2, 3}));
    EXPECT_FALSE(HasBranchVars(QStringLiteral("50% off %Other%")));

    bool all = false;
    // The brackets go away with the variable and the value is trimmed.
    EXPECT_EQ(FillBranchVars(QStringLiteral("Backups [%Customer%]"), Values(" Acme "), all), QStringLiteral("Backups Acme"));
    EXPECT_TRUE(all);
    // An empty value is still filled in, leaving the blank before it; only the flag tells that
    // something was missing.
    EXPECT_EQ(FillBranchVars(QStringLiteral("Backups [%Customer%]"), Values(""), all), QStringLiteral("Backups "));
    EXPECT_FALSE(all);
    // The "s" after the closing percent sign is plain text, so "Laptop" becomes "Laptops".
    EXPECT_EQ(FillBranchVars(QStringLiteral("%Form Factor%s %Model%"), Values("", "Laptop", "", "T14"), all),
              QStringLiteral("Laptops T14"));
    EXPECT_TRUE(all);  // the customer is empty but not used
    // Only the variable with the given index is replaced, here 3 for the model; the customer stays
    // for a later fill.
    EXPECT_EQ(FillBranchVar(QStringLiteral("[%Model%] / %Customer%"), 3, QStringLiteral(" T14 ")),
              QStringLiteral("T14 / %Customer%"));

    const JsonValue record = JsonValue::Parse(
        QByteArray(R"({"customer":" Acme ","form_factor":" Notebook ","manufacturer":"LENOVO ","model":" ThinkPad T14"})"));
    EXPECT_EQ(BranchVarValuesOf(&record), Values("Acme", "Notebook", "LENOVO", "ThinkPad T14"));

    struct Case {
        const char* Name;
        const char* Message;
    } const names[] = {
        {"  ", "Type a branch name first."},
        {"A > B", "A branch name cannot contain ; : or > because those separate branch tags."},
        {"A:B", "A branch name cannot contain ; : or > because those separate branch tags."},
        {"Backups [%Customer%]", "A branch name cannot contain [% because that starts [%Customer%]."},
        {"50%", ""},
        {"Kontor Øst", ""},
    };
    for (const Case& c : names) {
        QString message;
        // An empty message in the table stands for a valid name, so its first character being the
        // terminator is the expected result.
        EXPECT_EQ(ValidBranchName(U(c.Name), message), *c.Message == 0) << c.Name;
        EXPECT_EQ(message, U(c.Message)) << c.Name;
    }

    // A name has to equal a whole part of a tag, apart from case and outer blanks; "ACME Two" is
    // therefore no use of "acme".
    EXPECT_TRUE(TagsUseName(QStringLiteral("x > ACME > PCs"), QStringLiteral(" acme ")));
    EXPECT_FALSE(TagsUseName(QStringLiteral("x > ACME Two > PCs"), QStringLiteral("acme")));
    // Renaming writes the whole text anew: the new name is trimmed, the empty tag between ";;" is
    // dropped and ">acme" gets its space, while "x:ACME" stays in the old form.
    EXPECT_EQ(RenameInTags(QStringLiteral("acme > PCs; x:ACME;; >acme"), QStringLiteral("Acme"), QStringLiteral(" Apex ")),
              QStringLiteral("Apex > PCs; x:Apex; > Apex"));
}

// Selectors may skip levels but must all be ancestors of the branch. A tag without selectors is
// narrowed to branches below one named like the customer: "PCs" finds 6 for Bolt. When that leaves
// nothing, as for Zed, every match stays, 4 and 6. A leading "*" turns the narrowing off. Top-down
// selectors must match in order, so "Red > Blue > Desk" finds only 11, while "Desk:Red:Blue" also
// finds 14.
TEST_F(BranchTagsTest, PlacementsOfTagsWithVariables)
{
    struct Case {
        const char* Tags;
        TBranchVarValues Values;
        QList<qint32> Ids;
    } const cases[] = {
        {"> Acme", Values(""), {8}},
        {"Acme > PCs", Values(""), {4}},
        {"* > Acme > PCs", Values(""), {4}},
        {"Customers > Acme > PCs", Values(""), {4}},  // Office skipped
        {"PCs:Customers:Acme", Values(""), {4}},      // selectors in any order
        {"PCs:Acme:Customers", Values(""), {4}},
        {"> Customers > PCs", Values("Bolt"), {4, 6}},  // no customer narrowing from the top
        {"> Acme > PCs", Values(""), {}},               // Acme under Customers is not at the top
        {"PCs", Values("Bolt"), {6}},
        {"PCs", Values("Zed"), {4, 6}},
        {"PCs", Values(""), {4, 6}},
        {"* > PCs", Values("Bolt"), {4, 6}},
        {"Customers > [%Customer%] > PCs", Values("Bolt"), {6}},
        {"Customers > [%Customer%] > PCs", Values("acme"), {4}},
        {"Customers > %Customers% > %FormFactor%", Values("Bolt", "Laptop"), {7}},
        {"Customers > %Customers% > %FormFactor%", Values("Bolt", ""), {}},
        {"%Manufacturer%", Values("Bolt"), {}},
        {"[%Manufacturer%] > PCs", Values("Bolt"), {15}},  // a selector without a value: the whole text as a name
        {"[%Manufacturer%] > PCs", Values("Bolt", "", "Dell"), {15}},  // no PCs under Dell: the same
        {"PCs:[%Model%]", Values("Bolt"), {}},
        {"PCs:Bolt; Customers > Bolt > PCs; Acme", Values("Bolt"), {6, 2, 8}},  // each once, first finding first
        {"Desk:Red:Blue", Values(""), {11, 14}},
        {"Red > Blue > Desk", Values(""), {11}},
        {"pcs", Values("Bolt"), {6}},
        {"   ", Values("Bolt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tags);
        // The lists are compared in order, so a change in the order of the findings fails here
        // too. In the case with three tags, the first two both find 6, and "Acme" then adds 2 and
        // 8, as neither lies below Bolt.
        EXPECT_EQ(BranchDb().Placements(U(c.Tags), c.Values), c.Ids);
    }
}

// Repeats the same lookups between changes, so an answer kept from before a change would show up
// as a failure.
TEST_F(BranchTagsTest, PlacementsFollowChangesOfTheTree)
{
    TBranchDb& db = BranchDb();
    const TBranchVarValues bolt = Values("Bolt");
    EXPECT_EQ(db.Placements(QStringLiteral("Customers > Bolt > Servers"), bolt), QList<qint32>{});
    const qint32 servers = db.AddBranch(5, QStringLiteral("Servers"));
    EXPECT_EQ(db.Placements(QStringLiteral("Customers > Bolt > Servers"), bolt), QList<qint32>{servers});
    db.RenameBranch(5, QStringLiteral("Bolt Ltd"));
    EXPECT_EQ(db.Placements(QStringLiteral("PCs"), bolt), (QList<qint32>{4, 6}));  // no ancestor named Bolt now
    // The rename touches the two lookups differently: the customer Bolt no longer narrows "PCs",
    // yet the tag that spells out Bolt still finds the branch.
    EXPECT_EQ(db.Placements(QStringLiteral("Customers > Bolt > Servers"), bolt), QList<qint32>{servers});
    // Deleting a branch takes its subtree along: 6 and the new "Servers" are gone, and only 4 is
    // left for "PCs".
    db.DeleteBranch(5);
    EXPECT_EQ(db.Placements(QStringLiteral("Customers > Bolt > Servers"), bolt), QList<qint32>{});
    EXPECT_EQ(db.Placements(QStringLiteral("PCs"), bolt), QList<qint32>{4});

    // A fresh run reads the same tree from the file.
    pelidor::testing::ResetBranchDb();
    EXPECT_EQ(BranchDb().Placements(QStringLiteral("PCs"), bolt), QList<qint32>{4});
}

// AsTopDown turns an old-form tag around with the help of the tree, so selectors come out in the
// order of the levels. Variables stay variables: "PCs:[%Customer%]" is looked up with Bolt but
// written back with [%Customer%]. Text with several tags, or a tag that finds no branch, comes
// back unchanged.
TEST_F(BranchTagsTest, TopDownRewrite)
{
    struct Case {
        const char* Tag;
        TBranchVarValues Values;
        const char* Result;
    } const cases[] = {
        {"PCs:Acme:Customers", Values(""), "Customers > Acme > PCs"},
        {"PCs:Office:Customers", Values(""), "Customers > Office > PCs"},
        {">Acme>PCs", Values(""), "> Acme > PCs"},
        {"PCs", Values(""), "PCs"},
        {"PCs:[%Customer%]", Values("Bolt"), "[%Customer%] > PCs"},
        {"PCs:nowhere", Values(""), "PCs:nowhere"},
        {"a; b", Values(""), "a; b"},
        {"Desk:Red:Blue", Values(""), "Desk:Red:Blue"},  // top down it would place in one Desk only
    };
    for (const Case& c : cases)
        EXPECT_EQ(BranchDb().AsTopDown(U(c.Tag), c.Values), U(c.Result)) << c.Tag;
}

TEST_F(BranchTagsTest, RenameFollowsThroughStoredTags)
{
    TBranchDb& db = BranchDb();
    db.SetTags(QStringLiteral("syncro:1"), QStringLiteral("acme > PCs; x:ACME"));
    db.SetTags(QStringLiteral("syncro:2"), QStringLiteral("Bolt > PCs"));
    db.SetTags(QStringLiteral("syncro:3"), QStringLiteral("Acme Two"));
    // Counts stored texts, not uses: "syncro:1" names Acme twice but adds one, and "Acme Two" is
    // another name.
    EXPECT_EQ(db.CountTagsUsing(QStringLiteral("Acme")), 1);
    EXPECT_EQ(db.CountTagsUsing(QStringLiteral("pcs")), 2);

    db.RenameTagsEverywhere(QStringLiteral("Acme"), QStringLiteral("Apex"));
    // Without this reset the checks would see only the tags in memory and not whether the rename
    // was saved.
    pelidor::testing::ResetBranchDb();
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("syncro:1")), QStringLiteral("Apex > PCs; x:Apex"));
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("syncro:2")), QStringLiteral("Bolt > PCs"));
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("syncro:3")), QStringLiteral("Acme Two"));

    // Renamed to nothing: the text is removed rather than stored empty.
    BranchDb().RenameTagsEverywhere(QStringLiteral("Acme Two"), QStringLiteral("  "));
    EXPECT_EQ(BranchDb().TagsOf(QStringLiteral("syncro:3")), QString());
}
