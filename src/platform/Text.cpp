#include "platform/Text.h"

#include <algorithm>

namespace pelidor {

QString TrimText(QStringView text)
{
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
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace pelidor
