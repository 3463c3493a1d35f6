/*
 * Checks how search text is split into groups, words and exclusions, and how each word is folded.
 * Each row is parsed once and compared with both lists. The fixture pins the default locale for
 * the run and puts the old one back, since that setting is shared by the process.
 */
#include "core/SearchQuery.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

class SearchQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(FOldLocale); }

private:
    QLocale FOldLocale;
};

}  // namespace

TEST_F(SearchQueryTest, ParsesWordsGroupsExclusionsAndQuotes)
{
    // Each inner list of Includes is one group between bars, so fjord | berg gives two groups and
    // a&b gives one group of two words. Fold picks between full folding, where Ærø becomes aero,
    // and lower-casing of A to Z alone.
    struct Case {
        const char* Text;
        bool Fold;
        QList<QStringList> Includes;
        QStringList Excludes;
    } const cases[] = {
        {"fjord | berg !backup", true, {{"fjord"}, {"berg"}}, {"backup"}},
        {"\"main clinic\" xray", true, {{"main clinic", "xray"}}, {}},
        {"x \"main clinic", true, {{"x", "main clinic"}}, {}},  // an unclosed quote takes the rest
        {"a\"b c\"d", true, {{"ab cd"}}, {}},                   // a quote inside a word
        {"a&b", true, {{"a", "b"}}, {}},
        {"|a", true, {{"a"}}, {}},
        {"a||b|", true, {{"a"}, {"b"}}, {}},
        {"!", true, {}, {}},
        {"! a", true, {{"a"}}, {}},
        {"!!x", true, {}, {"!x"}},
        {"!\"two words\" rest", true, {{"rest"}}, {"two words"}},
        {"  \t & | \"\" \"\" ", true, {}, {}},
        {"Ærø Müller", true, {{"aero", "muller"}}, {}},
        {"Ærø Müller", false, {{"Ærø", "müller"}}, {}},  // only A to Z lower-cased
        {"PC-01\tHOST", false, {{"pc-01", "host"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const TSearchQuery q = ParseSearchQuery(U(c.Text), c.Fold);
        EXPECT_EQ(q.Includes, c.Includes);
        EXPECT_EQ(q.Excludes, c.Excludes);
        EXPECT_EQ(q.IsEmpty(), c.Includes.isEmpty() && c.Excludes.isEmpty());
    }
}
