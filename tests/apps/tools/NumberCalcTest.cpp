/*
 * Checks the number calculator from both ends: sums given as text are evaluated to a signed 64-bit
 * value, and such values are written out again for a chosen base and bit width. Most checks are
 * tables of input and expected output, run by one loop each, so a new case is one more row. The
 * rows fix the rules that are easy to break: operator precedence, when a prefix outranks the
 * chosen base, wrapping at 64 bits and the exact wording of the messages. The evaluator reports
 * failure by returning false and filling the message.
 */
#include "apps/tools/NumberCalc.h"

#include <gtest/gtest.h>
#include <limits>

using namespace pelidor;

namespace {

// C++ has no single literal for this value: the minus would be applied to 9223372036854775808,
// which does not fit int64_t.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct TSum {
    const char* Text;
    TNumBase Base;
    int64_t Value;
};

struct TFault {
    const char* Text;
    TNumBase Base;
    const char* Message;
};

}  // namespace

TEST(NumberCalcTest, EvaluatesWithPrecedenceBasesAndPrefixes)
{
    // A prefix counts only where its letter is not a digit of the chosen base: "0b1" is 1 in
    // decimal but 0x0B1 in hex, and "0d10" is 10 in binary but 0xD10 in hex. From loosest to
    // tightest the operators are |, ^, &, shifts, then + and -, so "1 << 2 + 1" is 1 << 3 = 8. A
    // right shift fills with zeros, which turns -1 >> 1 into the largest value. Literals go up to
    // 2^64 - 1 and keep their bits, so 18446744073709551615 reads as -1.
    const TSum sums[] = {
        {"0xFF + 1", nbDec, 256},
        {"0xFF + 1", nbBin, 256},
        {"0d10 + 1", nbBin, 11},
        {"0d10", nbHex, 0xD10},
        {"0b1", nbHex, 0x0B1},
        {"0b1", nbDec, 1},
        {"$ff", nbDec, 255},
        {"0o17", nbDec, 15},
        {"FF 00", nbHex, 0xFF00},
        {"1010 1010", nbBin, 0xAA},
        {"1_000_000", nbDec, 1000000},
        {"1 + 2 * 3", nbDec, 7},
        {"(1 + 2) * 3", nbDec, 9},
        {"1 | 2 ^ 3 & 6", nbDec, 1 | (2 ^ (3 & 6))},
        {"1 << 2 + 1", nbDec, 8},
        {"-7 / 2", nbDec, -3},
        {"-7 % 2", nbDec, -1},
        {"7 % -2", nbDec, 1},
        {"--5", nbDec, 5},
        {"~0", nbDec, -1},
        {"-~+1", nbDec, 2},
        {"-1 >> 1", nbDec, std::numeric_limits<int64_t>::max()},
        {"1 << 63", nbDec, kMin},
        {"18446744073709551615", nbDec, -1},
        {"FFFFFFFFFFFFFFFF", nbHex, -1},
        {"9223372036854775807 + 1", nbDec, kMin},
        {"-9223372036854775808 - 1", nbDec, std::numeric_limits<int64_t>::max()},
        {"0x7FFFFFFFFFFFFFFF * 2", nbDec, -2},
        // The smallest value over -1 wraps instead of trapping.
        {"-9223372036854775808 / -1", nbDec, kMin},
        {"-9223372036854775808 % -1", nbDec, 0},
        {"-(-9223372036854775808)", nbDec, kMin},
    };
    for (const TSum& sum : sums) {
        int64_t value = 0;
        QString message;
        EXPECT_TRUE(EvaluateNumber(QString::fromLatin1(sum.Text), sum.Base, value, message)) << sum.Text << ": "
                                                                                             << message.toStdString();
        EXPECT_EQ(value, sum.Value) << sum.Text;
    }
}

TEST(NumberCalcTest, EachFaultHasItsOwnMessage)
{
    // Blanks may split digits in hex and binary but not in decimal, so "1 000" stops at the first
    // 0 of the second group. Only the first character that does not fit is quoted: "12kg" names
    // the k. A number missing after a prefix and one missing at the end of the sum have different
    // messages.
    const TFault faults[] = {
        {"", nbDec, "Type a number or a sum."},
        {"   ", nbDec, "Type a number or a sum."},
        {"1 << 64", nbDec, "A shift must be by 0 to 63 places."},
        {"1 >> -1", nbDec, "A shift must be by 0 to 63 places."},
        {"5 / 0", nbDec, "Cannot divide by 0."},
        {"5 % (3 - 3)", nbDec, "Cannot divide by 0."},
        {"18446744073709551616", nbDec, "The number is too big (more than 64 bits)."},
        {"1FFFFFFFFFFFFFFFF", nbHex, "The number is too big (more than 64 bits)."},
        {"1 000", nbDec, "\"0\" is not understood here."},
        {"12kg", nbDec, "\"k\" is not a decimal digit."},
        {"1.5", nbDec, "\".\" is not a decimal digit."},
        {"102", nbBin, "\"2\" is not a binary digit."},
        {"0o8", nbDec, "\"8\" is not a octal digit."},
        {"0xG", nbDec, "\"G\" is not a hex digit."},
        {"0x", nbDec, "A number is missing."},
        {"(1 + 2", nbDec, "A bracket ) is missing."},
        {"1 + 2)", nbDec, "There is a ) too many."},
        {"1 +", nbDec, "A number is missing at the end."},
        {"1 < 2", nbDec, "\"<\" is not understood here."},
        {"*5", nbDec, "\"*\" is not understood here."},
    };
    for (const TFault& fault : faults) {
        int64_t value = 0;
        QString message;
        EXPECT_FALSE(EvaluateNumber(QString::fromLatin1(fault.Text), fault.Base, value, message)) << fault.Text;
        EXPECT_EQ(message, QString::fromLatin1(fault.Message)) << fault.Text;
    }
}

TEST(NumberCalcTest, DeepNestingIsRefusedNotOverflowed)
{
    int64_t value = 0;
    QString message;
    // Coming back with false is the point: unlimited recursion over 100000 brackets could use up
    // the stack. The same number of minus signs is accepted, and as it is even, they cancel out to
    // 1.
    EXPECT_FALSE(EvaluateNumber(QString(100000, QLatin1Char('(')) + QLatin1Char('1'), nbDec, value, message));
    EXPECT_TRUE(EvaluateNumber(QString(100000, QLatin1Char('-')) + QLatin1Char('1'), nbDec, value, message));
    EXPECT_EQ(value, 1);
}

TEST(NumberCalcTest, WritesEachBaseForTheWidth)
{
    struct TCase {
        int64_t Value;
        TNumBase Base;
        int Width;
        bool Grouped;
        const char* Text;
    };
    // The value is cut to the width first: 300 is 0x12C, its low 8 bits are 0x2C, and that is 44.
    // Decimal then reads the top bit as a sign, so 200 in 8 bits is 200 - 256 = -56. Hex and
    // binary are padded to the full width and grouped by 4; decimal and octal are not padded and
    // are grouped by 3.
    const TCase cases[] = {
        {255, nbDec, 32, true, "255"},
        {255, nbHex, 32, true, "0000 00FF"},
        {255, nbBin, 32, true, "0000 0000 0000 0000 0000 0000 1111 1111"},
        {255, nbOct, 32, true, "377"},
        {255, nbHex, 32, false, "000000FF"},
        {255, nbBin, 32, false, "00000000000000000000000011111111"},
        {200, nbDec, 8, false, "-56"},
        {300, nbDec, 8, false, "44"},
        {300, nbHex, 8, false, "2C"},
        {-200, nbDec, 8, false, "56"},
        {1234567, nbDec, 64, true, "1 234 567"},
        {kMin, nbDec, 64, true, "-9 223 372 036 854 775 808"},
        {kMin, nbDec, 64, false, "-9223372036854775808"},
        {-1, nbHex, 16, false, "FFFF"},
        {-1, nbOct, 64, true, "1 777 777 777 777 777 777 777"},
        {0, nbOct, 32, false, "0"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatInBase(c.Value, c.Base, c.Width, c.Grouped), QString::fromLatin1(c.Text)) << c.Text;
    EXPECT_EQ(GroupDigits(QStringLiteral("123456"), 3), QStringLiteral("123 456"));
    EXPECT_EQ(UInt64ToDecimal(0), QStringLiteral("0"));
}

TEST(NumberCalcTest, FitsEitherSignedOrUnsigned)
{
    // A value fits if either reading can hold it, so 8 bits take -128 to 255.
    EXPECT_TRUE(FitsInBits(-128, 8));
    EXPECT_TRUE(FitsInBits(255, 8));
    EXPECT_FALSE(FitsInBits(256, 8));
    EXPECT_FALSE(FitsInBits(-129, 8));
    EXPECT_TRUE(FitsInBits(4294967295, 32));
    EXPECT_FALSE(FitsInBits(4294967296, 32));
    EXPECT_TRUE(FitsInBits(kMin, 64));
    EXPECT_EQ(CountSetBits(-1, 8), 8);
    EXPECT_EQ(CountSetBits(-1, 64), 64);
    // Only the low 8 bits are counted, so the 1 at bit 8 of 0x101 is left out.
    EXPECT_EQ(CountSetBits(0x101, 8), 1);
    EXPECT_EQ(SignExtend(200, 8), -56);
    EXPECT_EQ(SignExtend(0x7F, 8), 127);
    EXPECT_EQ(KeepLowBits(-1, 16), 0xFFFF);
}
