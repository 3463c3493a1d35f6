/*
 * Checks the conversions of local times to day counts and back, and the writing and reading of ISO
 * 8601 texts. Both tests set their zone with a ZoneScope before they build a QDateTime, since the
 * expected offsets and clock changes hold for that zone alone. Tables of cases then go through the
 * functions.
 */
#include "platform/DateTime.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ZoneScope;


TEST(DateTime, DayCountsRoundTripAcrossClockChanges)
{
    ZoneScope zone("Europe/Prague");
    struct Case { QDateTime local; double days; };
    // Day 0 is midnight of 1899-12-30. A fraction runs forward in time for negative counts too:
    // -1.25 is day -1, the 29th, plus a quarter of a day, so 06:00. Noon is .5 even on a day of 23
    // hours.
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 31), QTime(0, 0)), 1.0},
        {QDateTime(QDate(1899, 12, 30), QTime(12, 0)), 0.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
        {QDateTime(QDate(2026, 3, 29), QTime(12, 0)), 46110.5},   // the day the clocks go forward
        {QDateTime(QDate(2026, 10, 25), QTime(18, 0)), 46320.75}, // and back
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DaysFromDateTime(c.local), c.days) << qPrintable(c.local.toString());
        EXPECT_EQ(DateTimeFromDays(c.days), c.local) << c.days;
    }
    // Zero stands for "no date" in both directions.
    EXPECT_FALSE(DateTimeFromDays(0).isValid());
    EXPECT_EQ(DaysFromDateTime(QDateTime()), 0);
    // a fraction that rounds up to midnight gives the next day
    EXPECT_EQ(DateTimeFromDays(46110.99999999999), QDateTime(QDate(2026, 3, 30), QTime(0, 0)));
}

TEST(DateTime, IsoTexts)
{
    ZoneScope zone("Europe/Prague");
    const QDateTime summer(QDate(2026, 7, 1), QTime(9, 26, 53, 7));
    EXPECT_EQ(IsoLocalText(summer), QStringLiteral("2026-07-01T09:26:53.007+02:00"));
    EXPECT_EQ(IsoUtcText(summer), QStringLiteral("2026-07-01T07:26:53.007Z"));
    {
        ZoneScope utc("UTC");
        EXPECT_EQ(IsoLocalText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), QStringLiteral("2026-01-02T03:04:05.000Z"));
    }
    struct Case { const char* text; QDateTime local; };
    // Texts with an offset are turned into local time: 10:26 at +0300 is 07:26 UTC, so 09:26 in
    // Prague. Without an offset the text is local already, and digits past the milliseconds are
    // dropped.
    const Case good[] = {
        {"2026-07-01T07:26:53.007Z", summer},
        {"2026-07-01T09:26:53.0071234+02:00", summer},
        {"2026-07-01T10:26:53.007+0300", summer},
        {"2026-07-01 09:26:53.007", summer},
        {"2026-07-01", QDateTime(QDate(2026, 7, 1), QTime(0, 0))},
        {"2026-07-01T05:26:53.007-02", summer},
    };
    for (const Case& c : good) {
        QDateTime parsed;
        ASSERT_TRUE(ParseIso8601(QString::fromLatin1(c.text), parsed)) << c.text;
        EXPECT_EQ(parsed, c.local) << c.text;
        EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime) << c.text;
    }
    for (const char* bad : {"", "yesterday", "2026-13-01", "2026-02-30T00:00:00Z", "2026-07-01T25:00:00Z", "2026-07-01T10:00:00+25:00"}) {
        QDateTime parsed;
        EXPECT_FALSE(ParseIso8601(QString::fromLatin1(bad), parsed)) << bad;
    }
}
