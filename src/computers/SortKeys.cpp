#include "computers/SortKeys.h"

#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <array>

namespace pelidor {

namespace {

// The first units of a folded text packed into numbers, so that most comparisons read
// no text: two heads that differ order their texts; equal heads need the rest.
constexpr int kHeadUnits = 12;

struct TDistinct {
    std::array<quint64, kHeadUnits / 4> Head{};
    const QChar* Text = nullptr;
    qsizetype Size = 0;
    int Id = 0;  // index into the distinct texts
};

TDistinct MakeDistinct(const QString& text, int id)
{
    TDistinct d;
    d.Text = text.constData();
    d.Size = text.size();
    d.Id = id;
    for (int k = 0; k < kHeadUnits; ++k) {
        const quint64 unit = k < d.Size ? AsciiUpperChar(d.Text[k].unicode()) : 0;
        d.Head[size_t(k / 4)] = (d.Head[size_t(k / 4)] << 16) | unit;
    }
    return d;
}

// Folded comparison of the units past the head (the heads being equal).
int CompareTails(const TDistinct& a, const TDistinct& b)
{
    const qsizetype size = std::min(a.Size, b.Size);
    for (qsizetype i = kHeadUnits; i < size; ++i) {
        const char16_t x = AsciiUpperChar(a.Text[i].unicode());
        const char16_t y = AsciiUpperChar(b.Text[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.Size == b.Size ? 0 : a.Size < b.Size ? -1 : 1;
}

int Compare(const TDistinct& a, const TDistinct& b)
{
    if (a.Head != b.Head)
        return a.Head < b.Head ? -1 : 1;
    return CompareTails(a, b);
}

int Digits(const QChar* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
qint64 DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// "yyyy-MM-ddTHH:mm[:ss[.f...]]" followed by "Z" or an offset, nothing around it. 0: not
// this form (the general reader decides); 1: read; -1: this form, but no valid time.
int ReadUsualIso(const QString& text, qint64& msecs)
{
    const qsizetype size = text.size();
    const QChar* p = text.constData();
    if (size < 17 || p[4] != u'-' || p[7] != u'-' || (p[10] != u'T' && p[10] != u't' && p[10] != u' ')
        || p[13] != u':')
        return 0;
    const int y = Digits(p, 4), mo = Digits(p + 5, 2), d = Digits(p + 8, 2);
    const int h = Digits(p + 11, 2), mi = Digits(p + 14, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0)
        return 0;
    qsizetype at = 16;
    int s = 0, ms = 0;
    if (at < size && p[at] == u':') {
        if (at + 3 > size || (s = Digits(p + at + 1, 2)) < 0)
            return 0;
        at += 3;
        if (at < size && (p[at] == u'.' || p[at] == u',')) {
            const qsizetype first = ++at;
            while (at < size && p[at] >= u'0' && p[at] <= u'9')
                ++at;
            if (at == first)
                return 0;
            for (qsizetype i = first; i < first + 3; ++i)
                ms = ms * 10 + (i < at ? p[i].unicode() - u'0' : 0);
        }
    }
    if (at >= size)
        return 0;  // no zone: local time, read by the general reader
    int offset = 0;
    if ((p[at] == u'Z' || p[at] == u'z') && at + 1 == size) {
        offset = 0;
    } else if (p[at] == u'+' || p[at] == u'-') {
        const qsizetype rest = size - at - 1;
        int oh = -1, om = 0;
        if (rest == 2)
            oh = Digits(p + at + 1, 2);
        else if (rest == 4)
            oh = Digits(p + at + 1, 2), om = Digits(p + at + 3, 2);
        else if (rest == 5 && p[at + 3] == u':')
            oh = Digits(p + at + 1, 2), om = Digits(p + at + 4, 2);
        if (oh < 0 || om < 0)
            return 0;
        if (oh > 23 || om > 59)
            return -1;
        offset = (oh * 3600 + om * 60) * (p[at] == u'-' ? -1 : 1);
    } else {
        return 0;
    }
    if (y == 0 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return -1;
    msecs = ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms - qint64(offset) * 1000;
    return 1;
}

}  // namespace

std::vector<int> FoldedTextRanks(const std::vector<QString>& texts)
{
    // One entry per exact text first: lists repeat customers, places and systems a lot.
    std::vector<int> idOf(texts.size());
    std::vector<TDistinct> distinct;
    {
        QHash<QStringView, int> ids;
        ids.reserve(qsizetype(std::min<size_t>(texts.size(), 1 << 20)));
        for (size_t i = 0; i < texts.size(); ++i) {
            const auto it = ids.constFind(QStringView(texts[i]));
            if (it != ids.cend()) {
                idOf[i] = *it;
                continue;
            }
            const int id = int(distinct.size());
            ids.insert(QStringView(texts[i]), id);
            distinct.push_back(MakeDistinct(texts[i], id));
            idOf[i] = id;
        }
    }
    std::sort(distinct.begin(), distinct.end(), [](const TDistinct& a, const TDistinct& b) { return Compare(a, b) < 0; });
    std::vector<int> rankOfId(distinct.size());
    int rank = -1;
    for (size_t i = 0; i < distinct.size(); ++i) {
        if (i == 0 || Compare(distinct[i - 1], distinct[i]) != 0)
            ++rank;
        rankOfId[size_t(distinct[i].Id)] = rank;
    }
    std::vector<int> ranks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOfId[size_t(idOf[i])];
    return ranks;
}

bool IsoTimeMsecs(const QString& text, qint64& msecs)
{
    const int usual = ReadUsualIso(text, msecs);
    if (usual != 0)
        return usual > 0;
    QDateTime when;
    if (!ParseIso8601(text, when))
        return false;
    msecs = when.toMSecsSinceEpoch();
    return true;
}

}  // namespace pelidor
