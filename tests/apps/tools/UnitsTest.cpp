/*
 * Checks the unit table, the conversion between two of its rows, and the writing and reading of
 * amounts. Units are looked up by symbol, converted by row number and compared as text, so most
 * conversion cases cover the formatting too. Two forms of output are kept apart: one for copying,
 * which ignores the locale, and one for display, which follows it. Reading follows the locale only
 * where a text is ambiguous.
 */
#include "apps/tools/Units.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace pelidor;
using pelidor::test::LocaleScope;

namespace {

int Row(const char* symbol)
{
    for (int i = 0; i < UnitCount; ++i)
        if (UnitTable()[i].Symbol == QString::fromUtf8(symbol))
            return i;
    ADD_FAILURE() << "no unit " << symbol;
    // The failure is already recorded; a valid row lets the test run on without reading outside
    // the table.
    return 0;
}

QString Convert(double amount, const char* from, const char* to)
{
    return FormatAmount(ConvertUnit(amount, Row(from), Row(to)));
}

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

}  // namespace

// Each category needs exactly one unit with factor 1 and offset 0, as conversions run through it.
// The category sizes must add up to the table's 105 rows.
TEST(UnitsTest, TableHasItsRowsAndBaseUnits)
{
    EXPECT_EQ(UnitTable().size(), 105u);
    int total = 0;
    for (int c = 0; c < UnitCategoryCount; ++c) {
        const QList<int> rows = UnitsOfCategory(c);
        total += int(rows.size());
        int bases = 0;
        for (int row : rows)
            bases += UnitTable()[row].Factor == 1 && UnitTable()[row].Offset == 0;
        EXPECT_EQ(bases, 1) << UnitCategoryName(c).toStdString();
    }
    EXPECT_EQ(total, 105);
    EXPECT_EQ(UnitsOfCategory(0).size(), 10);
    // Row numbers are what the units window stores as From, so a unit that moves in the table
    // would change the meaning of saved choices.
    EXPECT_EQ(UnitTable()[40].Symbol, QStringLiteral("°C"));
    EXPECT_EQ(UnitTable()[71].Factor, 92592592.5925926);
    EXPECT_EQ(UnitTable()[104].Name, QStringLiteral("Milliwatts"));
    EXPECT_EQ(UnitCategoryName(7), QStringLiteral("Data rate"));
}

TEST(UnitsTest, ConvertsThroughTheBaseUnit)
{
    // For example 1 Gbit/s is 1,000,000,000 bits, or 125 MB, a second; times 3600 seconds that is
    // 450 GB an hour.
    const struct {
        double Amount;
        const char* From;
        const char* To;
        const char* Result;
    } cases[] = {
        {0, "°C", "K", "273.15"},      {0, "°C", "°F", "32"},       {273.15, "K", "°C", "0"},
        {273.15, "K", "°F", "32"},     {-40, "°C", "°F", "-40"},    {-17.7777777777778, "°C", "°F", "0"},
        {1, "mi", "m", "1609.344"},    {1, "U", "mm", "44.45"},     {1, "Gbit/s", "MB/s", "125"},
        {1, "Gbit/s", "GB/h", "450"},  {1, "B", "PB", "1E-15"},     {1, "PB", "bit", "8E15"},
        {1, "TiB", "B", "1099511627776"}, {1, "mi²", "cm²", "25899881103"},
    };
    // The copied form is the same whatever the user's separators are.
    for (const QLocale& locale : {kEnglish, kGerman}) {
        LocaleScope scope(locale);
        for (const auto& c : cases)
            EXPECT_EQ(Convert(c.Amount, c.From, c.To), QString::fromLatin1(c.Result))
                << c.Amount << " " << c.From << " " << locale.name().toStdString();
    }
    // -17.7777777777778 times 1.8 plus 32 leaves a tiny remainder below zero. The conversion
    // itself must turn it into exactly 0, not only the formatting.
    EXPECT_EQ(ConvertUnit(-17.7777777777778, Row("°C"), Row("°F")), 0.0);
}

TEST(UnitsTest, WritesPlainWithinRangeAndExponentOutside)
{
    // Plain writing runs from 0.0001 to just below 1E15. Fractions are cut to ten significant
    // digits without trailing zeros, but whole digits are all kept: 123456789012345.6 becomes
    // 123456789012346.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {1500, "1500"},
        {0.3048, "0.3048"},
        {2222222.222222222, "2222222.222"},
        {0.1 + 0.2, "0.3"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {1e-7, "1E-7"},
        {2.5e-5, "2.5E-5"},
        {-3e16, "-3E16"},
        {0.0001, "0.0001"},
        {1099511627776.0, "1099511627776"},
        {123456789012345.6, "123456789012346"},
        {-1234.56789012345, "-1234.56789"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatAmount(value), QString::fromLatin1(text)) << text;
}

TEST(UnitsTest, ShowsWithTheUsersSeparators)
{
    {
        LocaleScope locale(kEnglish);
        EXPECT_EQ(FormatAmountForDisplay(1234567.5), QStringLiteral("1,234,567.5"));
        EXPECT_EQ(FormatAmountForDisplay(1099511627776.0), QStringLiteral("1,099,511,627,776"));
        EXPECT_EQ(FormatAmountForDisplay(-1234.5), QStringLiteral("-1,234.5"));
        // The exponent form gets no grouping; only its decimal separator follows the locale.
        EXPECT_EQ(FormatAmountForDisplay(1.5e20), QStringLiteral("1.5E20"));
        EXPECT_EQ(FormatAmountForDisplay(999), QStringLiteral("999"));
    }
    LocaleScope locale(kGerman);
    EXPECT_EQ(FormatAmountForDisplay(1234567.5), QStringLiteral("1.234.567,5"));
    EXPECT_EQ(FormatAmountForDisplay(1.5e20), QStringLiteral("1,5E20"));
}

TEST(UnitsTest, ReadsAmountsByTheUsersDecimalSeparator)
{
    struct TCase {
        const char* Text;
        double English;  // NAN: does not read
        double German;
    };
    // "1,500" is the ambiguous case: grouped thousands in English, a decimal comma in German.
    // "1,5" is 1.5 in both, as one digit is no group of thousands. With both signs present the
    // last one is the decimal separator.
    const TCase cases[] = {
        {"1.5", 1.5, 1.5},
        {"1,5", 1.5, 1.5},
        {"1 500", 1500, 1500},
        {"1\xC2\xA0" "500", 1500, 1500},
        {"1'500", 1500, 1500},
        {"1e6", 1e6, 1e6},
        {"-2.5E-3", -0.0025, -0.0025},
        {"1,500", 1500, 1.5},
        {"1,234,567", 1234567, 1234567},
        {"1.234,5", 1234.5, 1234.5},
        {"1,234.5", 1234.5, 1234.5},
        {"1.2.3", NAN, NAN},
        {"", NAN, NAN},
        {"abc", NAN, NAN},
        {"inf", NAN, NAN},
        {"1e999", NAN, NAN},
        {"0x10", NAN, NAN},
    };
    for (const auto& [locale, english] : {std::pair{kEnglish, true}, std::pair{kGerman, false}}) {
        LocaleScope scope(locale);
        for (const TCase& c : cases) {
            const double expected = english ? c.English : c.German;
            double value = 0;
            const bool ok = ParseAmount(QString::fromUtf8(c.Text), value);
            // Success is compared separately because NAN equals nothing, itself included. The
            // value counts only when reading succeeded and was expected to.
            EXPECT_EQ(ok, !std::isnan(expected)) << c.Text << (english ? " (en)" : " (de)");
            if (ok && !std::isnan(expected)) {
                EXPECT_DOUBLE_EQ(value, expected) << c.Text << (english ? " (en)" : " (de)");
            }
        }
    }
}
