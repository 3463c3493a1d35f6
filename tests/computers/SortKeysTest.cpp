#include "computers/SortKeys.h"

#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pelidor;

namespace {

// The ranks agree with comparing the upper-cased texts, for texts that differ only past
// the packed head, in case, at the end, or by a NUL character.
TEST(SortKeysTest, RanksFollowTheFoldedOrder)
{
    const std::vector<QString> texts = {
        QStringLiteral("Kunde 12 Müller & Co"), QStringLiteral("kunde 12 müller & co"), QStringLiteral("Kunde 12 Müller"),
        QStringLiteral("KUNDE 12 MÜLLER & CP"), QStringLiteral("PC-10"),  QStringLiteral("pc-9"),
        QStringLiteral("a"),                    QString(QStringLiteral("a")) + QChar(0), QString(),
        QStringLiteral(""),                     QStringLiteral("Z"),     QStringLiteral("_"),
        QStringLiteral("ÅRHUS"),                QStringLiteral("århus"), QStringLiteral("abcdefghijklmnopq"),
        QStringLiteral("ABCDEFGHIJKLMNOPR"),    QStringLiteral("abcdefghijkl"),
    };
    const std::vector<int> ranks = FoldedTextRanks(texts);
    ASSERT_EQ(ranks.size(), texts.size());
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = 0; b < texts.size(); ++b) {
            const int expected = AsciiUpper(texts[a]).compare(AsciiUpper(texts[b]));
            const int got = ranks[a] - ranks[b];
            EXPECT_EQ(expected < 0, got < 0) << texts[a].toStdString() << " / " << texts[b].toStdString();
            EXPECT_EQ(expected == 0, got == 0) << texts[a].toStdString() << " / " << texts[b].toStdString();
        }
    // Ranks count from 0 without gaps.
    std::vector<int> sorted = ranks;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted.front(), 0);
    EXPECT_EQ(sorted.back(), int(sorted.size()) - 1);
    EXPECT_TRUE(FoldedTextRanks({}).empty());
}

// The quick reading gives what the general reader gives, and refuses what it refuses.
TEST(SortKeysTest, TimesReadAsTheGeneralReaderReadsThem)
{
    const char* const cases[] = {
        "2026-02-14T09:15:00.000Z", "2026-02-14T09:15:00Z",      "2026-02-14t09:15z",        "2026-02-14 09:15:07,5Z",
        "2026-02-14T09:15:00+01:00", "2026-02-14T09:15:00-0530",  "2026-02-14T09:15:00+02",   "2024-02-29T23:59:59.999Z",
        "1969-12-31T23:59:59Z",      "2026-02-14T09:15:00",       " 2026-02-14T09:15:00Z ",   "2026-02-14",
        "2023-02-29T10:00:00Z",      "2026-13-01T10:00:00Z",      "2026-02-14T24:00:00Z",     "2026-02-14T09:60:00Z",
        "2026-02-14T09:15:61Z",      "2026-02-14T09:15:00+24:00", "2026-02-14T09:15:00+01:60", "0000-01-01T00:00:00Z",
        "2026-02-14T09:15:00.Z",     "2026-02-14T09:15:00+1:00",  "2026-02-14T09:15:00ZZ",    "yesterday",
        "",                          "2026-02-14T09:15:00.123456789+00:30",
    };
    for (const char* text : cases) {
        const QString value = QString::fromLatin1(text);
        QDateTime when;
        const bool expected = ParseIso8601(value, when);
        qint64 msecs = 0;
        EXPECT_EQ(IsoTimeMsecs(value, msecs), expected) << text;
        if (expected)
            EXPECT_EQ(msecs, when.toMSecsSinceEpoch()) << text;
    }
}

}  // namespace
