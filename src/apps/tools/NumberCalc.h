#pragma once
// The number calculator's arithmetic: a small integer expression language (| ^ & << >>
// + - * / % and unary + - ~, brackets) over 64-bit values that wrap around like the
// machine's registers, numbers in a chosen base with prefixes for one number ("$", 0x,
// 0b, 0o, 0d), and writing a value in decimal, hex, binary or octal for a bit width.
//
// All wrapping arithmetic is done on unsigned 64-bit values, so no signed overflow
// happens anywhere; the smallest value divided by -1 gives itself and its remainder 0.
// ">>" is a logical shift (zeros come in from the top).

#include <QString>
#include <cstdint>

namespace pelidor {

enum TNumBase { nbDec, nbHex, nbBin, nbOct };

int NumBaseRadix(TNumBase base);
// "Decimal", "Hex", "Binary", "Octal".
QString NumBaseName(TNumBase base);

// The reader of one expression. Positions count from 0 here.
struct TNumParser {
    QString Text;
    qsizetype Pos = 0;
    TNumBase Base = nbDec;
    QString Error;  // the first error recorded
    int Depth = 0;  // brackets open now
    static constexpr int kMaxDepth = 500;

    void SkipSpaces();
    QChar Peek();
    QChar PeekAt(qsizetype offset) const;
    bool Fail(const QString& message);
    bool ParseOr(int64_t& value);
    bool ParseXor(int64_t& value);
    bool ParseAnd(int64_t& value);
    bool ParseShift(int64_t& value);
    bool ParseAdd(int64_t& value);
    bool ParseMul(int64_t& value);
    bool ParseUnary(int64_t& value);
    bool ParsePrimary(int64_t& value);
    bool ParseNumber(int64_t& value);
};

// The whole text; false with the message of the first error.
bool EvaluateNumber(const QString& text, TNumBase base, int64_t& value, QString& message);

// 0..15 for 0-9, A-F, a-f; -1 for anything else.
int DigitValue(QChar c);
int64_t KeepLowBits(int64_t value, int width);
int64_t SignExtend(int64_t value, int width);
// Whether the value fits the width signed or unsigned (8 bits: -128 to 255).
bool FitsInBits(int64_t value, int width);
int CountSetBits(int64_t value, int width);
// A blank before every n-th character from the right, never at the front.
QString GroupDigits(const QString& text, int n);
QString UInt64ToDecimal(uint64_t value);
// Decimal: signed for the width; hex and binary padded to the width; octal unpadded.
QString FormatInBase(int64_t value, TNumBase base, int width, bool grouped);

}  // namespace pelidor
