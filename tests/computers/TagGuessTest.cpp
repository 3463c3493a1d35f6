/*
 * Runs typed tags through the edit distance and the tag guess, against a tree of four branches.
 * BranchDb() is shared by the tests, so the fixture empties and refills it before each one and
 * empties it again afterwards. The guess cases all use the same computer values, so a differing
 * result comes from the typed text alone.
 */
#include "computers/TagGuess.h"

#include "computers/BranchDb.h"
#include "support/TestEnv.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Decodes as UTF-8 so that a letter such as Æ, two bytes in the literal, counts as one character
// in a distance.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Customers(1) > Acme(2) > PCs(3), Laptops(4) under Acme; the computer's customer is Acme.
class TagGuessTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale copies the current default, so it must be taken before
        // setDefault replaces it.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        pelidor::testing::ResetBranchDb();
        // The numbers are parent ids, 0 for the top level: both PCs and Laptops name 2, Acme.
        BranchDb().AddBranches({0, 1, 2, 2}, {"Customers", "Acme", "PCs", "Laptops"});
    }
    void TearDown() override
    {
        pelidor::testing::ResetBranchDb();
        QLocale::setDefault(FOldLocale);
    }
    const TBranchVarValues Acme{QStringLiteral("Acme"), QStringLiteral("Laptop"), QString(), QString()};

private:
    QLocale FOldLocale;
};

}  // namespace

TEST(TagGuessDistance, CountsSingleCharacterEdits)
{
    // Case is ignored, and swapped neighbours cost two edits, as "ab" to "ba" shows.
    struct Case {
        const char* A;
        const char* B;
        int Distance;
    } const cases[] = {
        {"kitten", "sitting", 3}, {"Laptopz", "laptops", 1}, {"", "abc", 3}, {"abc", "", 3},
        {"ÆØÅ", "æøå", 0},        {"Pcz", "PCs", 1},          {"ab", "ba", 2}, {"flaw", "lawn", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditDistance(U(c.A), U(c.B)), c.Distance) << c.A << " / " << c.B;
}

TEST_F(TagGuessTest, GuessesForMisspeltAndNewTags)
{
    // Pcz and Laptopz are each one edit from a branch, yet only the longer is corrected; Pcz stays
    // a new name under Acme (2). NewParent is 0 both for a new top-level name, as with Lab, and
    // for no new name, so NewName tells them apart.
    struct Case {
        const char* Typed;
        const char* Tag;
        const char* NewName;
        qint32 NewParent;
        const char* Spelling;
    } const cases[] = {
        {"PCs Customers", "Customers > PCs", "", 0, ""},
        {"Customers : acme : PCs", "Customers > [%Customer%] > PCs", "", 0, ""},
        {"Customers > Acme > Pcz", "Customers > [%Customer%] > Pcz", "Pcz", 2, ""},
        {"Customers > Acme > Laptopz", "Customers > [%Customer%] > Laptops", "", 0, "Laptopz is Laptops"},
        {"Custmers > Acme > Laptopz", "Customers > [%Customer%] > Laptops", "", 0,
         "Custmers is Customers, Laptopz is Laptops"},
        {"Acme Laptops", "[%Customer%] > Laptops", "", 0, ""},
        {"%ComputerTypes% > Acme", "", "", 0, ""},                          // places nowhere, no new word
        {"Foo > Bar", "", "", 0, ""},                                       // two new words
        {"Lab", "Lab", "Lab", 0, ""},
        {"[%Foo%]", "", "", 0, ""},                                         // a branch name cannot hold "[%"
        {"Customers > Zebra Stripes", "Customers > Zebra Stripes", "Zebra Stripes", 1, ""},
        {"", "", "", 0, ""},
        {" ; > : ", "", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        const TTagGuess guess = BranchDb().GuessTag(U(c.Typed), Acme);
        EXPECT_EQ(guess.Tag, U(c.Tag));
        EXPECT_EQ(guess.NewName, U(c.NewName));
        EXPECT_EQ(guess.NewParent, c.NewParent);
        EXPECT_EQ(guess.Spelling, U(c.Spelling));
    }
}

TEST_F(TagGuessTest, AGuessChangesNothing)
{
    // Uses a tag that yields a new name, where an added branch would show in the count or the
    // file.
    const QByteArray before = test::ReadFileBytes(TBranchDb::FileName());
    BranchDb().GuessTag(QStringLiteral("Customers > Acme > Pcz"), Acme);
    EXPECT_EQ(BranchDb().Count(), 4);
    EXPECT_EQ(test::ReadFileBytes(TBranchDb::FileName()), before);
}
