/*
 * Evaluates typed whole-number sums and writes 64-bit values in four bases. The parser is a
 * recursive descent with one method per precedence level, from | (loosest) through ^, &, shifts, +
 * and -, then * / %, to signs and brackets. All levels share the position and the first error
 * message, and false travels up to EvaluateNumber, which also rejects leftover text. Sums wrap at
 * 64 bits; the functions after the parser narrow a result to a chosen width for display.
 */
#include "apps/tools/NumberCalc.h"

namespace pelidor {

namespace {

const QString kQuote = QStringLiteral("\"");

// Arithmetic goes through unsigned values because signed overflow is undefined in C++, while
// unsigned overflow wraps.
uint64_t U(int64_t v)
{
    return uint64_t(v);
}

int64_t S(uint64_t v)
{
    return int64_t(v);  // modular conversion (C++20)
}

// Together with DigitValue, which knows A to F, this covers every Latin letter, so ParseNumber can
// name a wrong letter as a bad digit.
bool IsLetterGToZ(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'g' && u <= u'z') || (u >= u'G' && u <= u'Z');
}

}  // namespace

int NumBaseRadix(TNumBase base)
{
    switch (base) {
    case nbHex: return 16;
    case nbBin: return 2;
    case nbOct: return 8;
    default: return 10;
    }
}

QString NumBaseName(TNumBase base)
{
    switch (base) {
    case nbHex: return QStringLiteral("Hex");
    case nbBin: return QStringLiteral("Binary");
    case nbOct: return QStringLiteral("Octal");
    default: return QStringLiteral("Decimal");
    }
}

// Gives 0 to 15 whatever the base; the caller must compare the result with its radix.
int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// ---- the parser ------------------------------------------------------------------------------

void TNumParser::SkipSpaces()
{
    while (Pos < Text.size() && (Text[Pos] == u' ' || Text[Pos] == u'\t'))
        ++Pos;
}

QChar TNumParser::Peek()
{
    // This moves Pos past blanks, so after a Peek the position is on the character returned. A
    // null character means the end of the text.
    SkipSpaces();
    return Pos < Text.size() ? Text[Pos] : QChar();
}

QChar TNumParser::PeekAt(qsizetype offset) const
{
    // Looks at the exact place without skipping blanks, so two-character signs must be written
    // together.
    const qsizetype at = Pos + offset;
    return at >= 0 && at < Text.size() ? Text[at] : QChar();
}

bool TNumParser::Fail(const QString& message)
{
    // The first message is kept, as it comes from nearest the cause. The result is false so that a
    // caller can fail and return in one statement.
    if (Error.isEmpty())
        Error = message;
    return false;
}

namespace {

// One left-associative level of single-character operators over the next level.
template <typename Next, typename Combine>
bool ParseLevel(TNumParser& parser, int64_t& value, char16_t op, Next next, Combine combine)
{
    // Reads one operand and then folds each further one into it from the left. The next level
    // takes all tighter operators first: 1 | 6 & 3 is 1 | 2 = 3.
    if (!next(value))
        return false;
    while (parser.Peek() == op) {
        ++parser.Pos;
        int64_t right = 0;
        if (!next(right))
            return false;
        value = S(combine(U(value), U(right)));
    }
    return true;
}

}  // namespace

bool TNumParser::ParseOr(int64_t& value)
{
    return ParseLevel(*this, value, u'|', [this](int64_t& v) { return ParseXor(v); },
                      [](uint64_t a, uint64_t b) { return a | b; });
}

bool TNumParser::ParseXor(int64_t& value)
{
    return ParseLevel(*this, value, u'^', [this](int64_t& v) { return ParseAnd(v); },
                      [](uint64_t a, uint64_t b) { return a ^ b; });
}

bool TNumParser::ParseAnd(int64_t& value)
{
    return ParseLevel(*this, value, u'&', [this](int64_t& v) { return ParseShift(v); },
                      [](uint64_t a, uint64_t b) { return a & b; });
}

bool TNumParser::ParseShift(int64_t& value)
{
    if (!ParseAdd(value))
        return false;
    for (;;) {
        const QChar c = Peek();
        // A single < or > is no operator here; it is left in place and EvaluateNumber reports it.
        if ((c != u'<' && c != u'>') || PeekAt(1) != c)
            return true;
        Pos += 2;
        int64_t count = 0;
        // The count is a whole sum, since + binds tighter than a shift: 1 << 2 + 1 is 8.
        if (!ParseAdd(count))
            return false;
        // Shifting a 64-bit value by 64 or more, or by a negative count, is undefined in C++.
        if (count < 0 || count > 63)
            return Fail(QStringLiteral("A shift must be by 0 to 63 places."));
        // The right shift works on unsigned bits, so zeros come in from the left: -1 >> 60 is 15.
        value = c == u'<' ? S(U(value) << count) : S(U(value) >> count);
    }
}

bool TNumParser::ParseAdd(int64_t& value)
{
    if (!ParseMul(value))
        return false;
    for (;;) {
        const QChar c = Peek();
        if (c != u'+' && c != u'-')
            return true;
        ++Pos;
        int64_t right = 0;
        if (!ParseMul(right))
            return false;
        // The largest value plus 1 wraps to the smallest.
        value = c == u'+' ? S(U(value) + U(right)) : S(U(value) - U(right));
    }
}

bool TNumParser::ParseMul(int64_t& value)
{
    if (!ParseUnary(value))
        return false;
    for (;;) {
        const QChar c = Peek();
        if (c != u'*' && c != u'/' && c != u'%')
            return true;
        ++Pos;
        int64_t right = 0;
        if (!ParseUnary(right))
            return false;
        if (c == u'*') {
            // The low 64 bits of a product are the same for signed and unsigned factors.
            value = S(U(value) * U(right));
            continue;
        }
        // Must come before the division, which would otherwise be undefined. Division is signed
        // and drops the fraction: -7 / 2 is -3 and -7 % 2 is -1.
        if (right == 0)
            return Fail(QStringLiteral("Cannot divide by 0."));
        if (right == -1)  // the smallest value over -1 leaves the range: it wraps
            value = c == u'/' ? S(0 - U(value)) : 0;
        else
            value = c == u'/' ? value / right : value % right;
    }
}

bool TNumParser::ParseUnary(int64_t& value)
{
    QString signs;  // read left to right, applied right to left
    // Signs are gathered in a loop, not by recursion, so a long row of them does not deepen the
    // call stack.
    for (QChar c = Peek(); c == u'+' || c == u'-' || c == u'~'; c = Peek()) {
        signs += c;
        ++Pos;
    }
    if (!ParsePrimary(value))
        return false;
    // The sign nearest the number acts first: -~5 is -(-6) = 6, while ~-5 is 4. A + changes
    // nothing.
    for (qsizetype i = signs.size() - 1; i >= 0; --i) {
        if (signs[i] == u'-')
            value = S(0 - U(value));
        else if (signs[i] == u'~')
            value = S(~U(value));
    }
    return true;
}

bool TNumParser::ParsePrimary(int64_t& value)
{
    const QChar c = Peek();
    if (c == u'(') {
        // Brackets nest through the call stack; a text nested deeper than anyone types is
        // refused before the stack runs out.
        if (++Depth > kMaxDepth)
            return Fail(QStringLiteral("This is not a number or a sum."));
        ++Pos;
        // Starts again at the loosest level, so any sum may stand in brackets.
        const bool inner = ParseOr(value);
        // Lowered on success and failure alike, so Depth counts only open brackets and not all
        // brackets read so far.
        --Depth;
        if (!inner)
            return false;
        if (Peek() != u')')
            return Fail(QStringLiteral("A bracket ) is missing."));
        ++Pos;
        return true;
    }
    if (c.isNull())
        return Fail(QStringLiteral("A number is missing at the end."));
    return ParseNumber(value);
}

bool TNumParser::ParseNumber(int64_t& value)
{
    SkipSpaces();
    // A prefix changes the base for this one number only, so 0x10 + 10 in decimal is 26.
    TNumBase base = Base;
    const QChar c0 = PeekAt(0), c1 = PeekAt(1).toLower();
    if (c0 == u'$') {
        base = nbHex;
        Pos += 1;
    } else if (c0 == u'0' && c1 == u'x') {
        base = nbHex;
        Pos += 2;
    } else if (c0 == u'0' && c1 == u'b' && Base != nbHex) {
        // In hex, b and d are digits, so 0b1 typed there is the number B1 (177) and not a binary
        // prefix; the same holds for 0d below. The letters x and o are not hex digits and need no
        // such test.
        base = nbBin;
        Pos += 2;
    } else if (c0 == u'0' && c1 == u'o') {
        base = nbOct;
        Pos += 2;
    } else if (c0 == u'0' && c1 == u'd' && Base != nbHex) {
        base = nbDec;
        Pos += 2;
    }
    const int radix = NumBaseRadix(base);
    const uint64_t max = ~uint64_t(0);
    uint64_t result = 0;
    int digits = 0;
    while (Pos < Text.size()) {
        const QChar c = Text[Pos];
        if (c == u'_') {
            ++Pos;
            continue;
        }
        // Accepts grouped hex and binary such as DEAD BEEF as one number, but only across a single
        // blank followed by a valid digit. In decimal and octal a blank ends the number.
        if (c == u' ' && digits > 0 && (base == nbHex || base == nbBin) && Pos + 1 < Text.size()) {
            const int next = DigitValue(Text[Pos + 1]);
            if (next >= 0 && next < radix) {
                ++Pos;
                continue;
            }
        }
        const int digit = DigitValue(c);
        if (digit >= 0 && digit < radix) {
            // Checks before calculating, because the product itself could wrap unnoticed. In
            // decimal 1844674407370955161 may still take a 5, which gives the largest 64-bit
            // value, but not a 6.
            if (result > max / uint64_t(radix) || result * uint64_t(radix) > max - uint64_t(digit))
                return Fail(QStringLiteral("The number is too big (more than 64 bits)."));
            result = result * uint64_t(radix) + uint64_t(digit);
            ++digits;
            ++Pos;
            continue;
        }
        // A digit too high for the base, a point or another letter is an error here; anything
        // else, such as an operator, just ends the number.
        if (digit >= radix || c == u'.' || IsLetterGToZ(c))
            return Fail(kQuote + c + kQuote + QStringLiteral(" is not a ") + NumBaseName(base).toLower() +
                        QStringLiteral(" digit."));
        break;
    }
    // Reached with nothing after a prefix, as in 0x, or with a character that cannot start a
    // number.
    if (digits == 0) {
        if (Pos < Text.size())
            return Fail(kQuote + Text[Pos] + kQuote + QStringLiteral(" is not understood here."));
        return Fail(QStringLiteral("A number is missing."));
    }
    // Numbers above the signed range keep their bits, so FFFFFFFFFFFFFFFF becomes -1.
    value = S(result);
    return true;
}

bool EvaluateNumber(const QString& text, TNumBase base, int64_t& value, QString& message)
{
    TNumParser parser;
    parser.Text = text.trimmed();
    parser.Base = base;
    if (parser.Text.isEmpty()) {
        message = QStringLiteral("Type a number or a sum.");
        return false;
    }
    int64_t result = 0;
    bool ok = parser.ParseOr(result);
    // ParseOr stops at the first character it cannot use, so success alone does not mean the whole
    // text was read: "1 2" in decimal stops before the 2.
    if (ok && !parser.Peek().isNull()) {
        const QChar c = parser.Peek();
        parser.Fail(c == u')' ? QStringLiteral("There is a ) too many.")
                              : kQuote + c + kQuote + QStringLiteral(" is not understood here."));
        ok = false;
    }
    if (!ok) {
        message = parser.Error.isEmpty() ? QStringLiteral("This is not a number or a sum.") : parser.Error;
        return false;
    }
    // The caller's value is written only on success; after a failure it keeps what it held.
    value = result;
    message.clear();
    return true;
}

// ---- bits and writing ----------------------------------------------------------------------------

int64_t KeepLowBits(int64_t value, int width)
{
    // A shift by 64 would be undefined, and at full width there is nothing to cut off.
    if (width >= 64)
        return value;
    return S(U(value) & ((uint64_t(1) << width) - 1));
}

int64_t SignExtend(int64_t value, int width)
{
    if (width >= 64)
        return value;
    const uint64_t low = U(KeepLowBits(value, width));
    // The width must be at least 1 here, or the shift count would be negative.
    const uint64_t sign = uint64_t(1) << (width - 1);
    // If the top bit of the width is set, all bits above it are filled with ones: at width 8, FF
    // becomes -1 and 7F stays 127.
    return S(low & sign ? low | ~((uint64_t(1) << width) - 1) : low);
}

bool FitsInBits(int64_t value, int width)
{
    if (width >= 64)
        return true;
    // Accepts both the signed and the unsigned reading of a width: for 8 bits that is -128 to 255.
    const int64_t low = -(int64_t(1) << (width - 1));
    const int64_t high = int64_t(1) << width;
    return value >= low && value < high;
}

int CountSetBits(int64_t value, int width)
{
    uint64_t bits = U(KeepLowBits(value, width));
    int count = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: 1100, 1000, 0 counts
    // 2.
    for (; bits; bits &= bits - 1)
        ++count;
    return count;
}

QString GroupDigits(const QString& text, int n)
{
    if (n <= 0)
        return text;
    QString result;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Groups are counted from the right, so a short one stands in front: 1234567 by 3 gives 1
        // 234 567.
        if (i > 0 && (size - i) % n == 0)
            result += QLatin1Char(' ');
        result += text[i];
    }
    return result;
}

QString UInt64ToDecimal(uint64_t value)
{
    return QString::number(qulonglong(value));
}

QString FormatInBase(int64_t value, TNumBase base, int width, bool grouped)
{
    if (base == nbDec) {
        // Only decimal shows a sign; the other bases show the bare bits. At width 8, -1 is written
        // -1, FF, 377 or 11111111.
        const int64_t signedValue = SignExtend(value, width);
        // Negating as unsigned also works for the smallest 64-bit value, whose magnitude has no
        // signed form.
        const uint64_t magnitude = signedValue < 0 ? 0 - U(signedValue) : U(signedValue);
        QString digits = UInt64ToDecimal(magnitude);
        // Grouped before the minus is put in front, so that the sign does not count as a digit.
        if (grouped)
            digits = GroupDigits(digits, 3);
        return signedValue < 0 ? QLatin1Char('-') + digits : digits;
    }
    const uint64_t bits = U(KeepLowBits(value, width));
    QString digits = QString::number(qulonglong(bits), NumBaseRadix(base)).toUpper();
    // Hex and binary are filled with zeros to the full width, so 10 at width 8 is 0A or 00001010;
    // octal stays unpadded.
    if (base == nbHex)
        digits = digits.rightJustified(width / 4, QLatin1Char('0'));
    else if (base == nbBin)
        digits = digits.rightJustified(width, QLatin1Char('0'));
    if (grouped)
        digits = GroupDigits(digits, base == nbOct ? 3 : 4);
    return digits;
}

}  // namespace pelidor
