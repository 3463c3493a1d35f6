#pragma once
// Small text rules shared by every module.

#include <QString>
#include <QStringView>

namespace pelidor {

// Trimming removes every character up to U+0020 (blanks and control characters) at both ends.
QString TrimText(QStringView text);
QString TrimTextRight(QStringView text);

// "Without regard to case" in its default meaning: the ASCII letters only.
inline char16_t AsciiLowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
inline char16_t AsciiUpperChar(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
QString AsciiLower(QStringView text);
QString AsciiUpper(QStringView text);
bool SameTextAscii(QStringView a, QStringView b);
// Order with a to z folded to upper case; a text sorts before its longer continuation.
int CompareTextAscii(QStringView a, QStringView b);

// The text as a signed 32-bit integer (optional sign and decimal digits only); false otherwise.
bool TextToInt32(QStringView text, qint32& value);

// A count and its noun in the form that fits it: "1 folder", "2 folders", "1,204 files"
// (the number as the locale writes it).
QString CountOf(qint64 count, QStringView one, QStringView many);

}  // namespace pelidor
