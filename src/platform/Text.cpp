/*
 * Trims, folds, compares and parses text by UTF-16 unit, independently of the user's locale.
 * CountOf is the exception: it is meant for display and formats its number by the default locale.
 * Inputs are views that stay unchanged, and results are new strings or plain values.
 */
#include "platform/Text.h"

#include <QLocale>

#include <algorithm>

namespace pelidor {

QString TrimText(QStringView text)
{
    // Everything up to U+0020 is cut, control characters included; a no-break space (U+00A0)
    // stays.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin).toString();
}

QString TrimTextRight(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 0x20)
        --end;
    return text.left(end).toString();
}

}  // namespace pelidor

namespace pelidor {

QString AsciiLower(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = QChar(AsciiLowerChar(c.unicode()));
    return out;
}

QString AsciiUpper(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = QChar(AsciiUpperChar(c.unicode()));
    return out;
}

bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLowerChar(a[i].unicode()) != AsciiLowerChar(b[i].unicode()))
            return false;
    return true;
}

int CompareTextAscii(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = AsciiUpperChar(a[i].unicode());
        const char16_t y = AsciiUpperChar(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool TextToInt32(QStringView text, qint32& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Refuses empty text and a lone sign.
    if (i == n)
        return false;
    qint64 result = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
        // Stopping here keeps long digit strings from overflowing the 64-bit sum. 2147483648
        // itself must pass, because with a minus it is the lowest valid number; without one the
        // range check below refuses it.
        if (result > qint64(2147483648LL))
            return false;
    }
    if (negative)
        result = -result;
    if (result > 2147483647LL || result < -2147483648LL)
        return false;
    // Written only on success, so the caller's value survives a failed parse.
    value = qint32(result);
    return true;
}

QString CountOf(qint64 count, QStringView one, QStringView many)
{
    QString text = QLocale().toString(qlonglong(count));
    text += QLatin1Char(' ');
    // Only exactly 1 takes the singular; 0 and -1 take the plural.
    text += count == 1 ? one : many;
    return text;
}

}  // namespace pelidor
