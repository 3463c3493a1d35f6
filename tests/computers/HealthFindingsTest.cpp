/*
 * Checks the rules that turn a computer's JSON record into a health level and a sentence for the
 * user. Small builders make records with just the members one check reads; the check takes the
 * record by pointer, plus settings and a text to fill. The fixture pins what else the results
 * depend on: clock, time zone, locale, registered settings and look. The check tests walk a table
 * around the limits and then compare complete sentences. The later tests cover the combined
 * summary, the list of finding names, the colours and the size text.
 */
#include "computers/HealthFindings.h"

#include "core/LookServices.h"
#include "core/Settings.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace pelidor;

namespace {

// The "GB" in the finding texts is this binary unit: 40 * GiB is expected to read "40 GB". The
// 64-bit type carries over to products such as 2048 * GiB, which would overflow a 32-bit int.
constexpr qint64 GiB = qint64(1) << 30;

// The limits of settings.ini [Health] when nothing is set.
TAppSettings DefaultHealth()
{
    TAppSettings s;
    s.LoadDefaults();
    return s;
}

// Holds no "os" member, so a test that needs one adds it to the result, as the summary test does.
// The arguments are stored unchecked, which lets the table pass a total of -1 or more free space
// than the disk has.
JsonValue Disk(qint64 total, qint64 free)
{
    JsonValue r = JsonValue::Object();
    r.Add(QStringLiteral("disk_total_bytes"), JsonValue::Number(total));
    r.Add(QStringLiteral("disk_free_bytes"), JsonValue::Number(free));
    return r;
}

JsonValue Ram(const char* os, qint64 bytes)
{
    JsonValue r = JsonValue::Object();
    r.Add(QStringLiteral("os"), JsonValue::String(QString::fromUtf8(os)));
    r.Add(QStringLiteral("ram_bytes"), JsonValue::Number(bytes));
    return r;
}

JsonValue Os(const char* os)
{
    JsonValue r = JsonValue::Object();
    r.Add(QStringLiteral("os"), JsonValue::String(QString::fromUtf8(os)));
    return r;
}

// A fixed clock, the locale and a time zone east of UTC for every test.
class HealthFindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // getenv returns a pointer into the environment, which the setenv below may invalidate, so
        // the value is copied into a string first. FHadTz is kept apart from the text because an
        // unset TZ and an empty one are different states to restore.
        const char* tz = std::getenv("TZ");
        FHadTz = tz != nullptr;
        if (tz)
            FOldTz = tz;
        setenv("TZ", "Europe/Oslo", 1);
        // The C library picks up a changed TZ for its local time functions here; TearDown repeats
        // the call after it has put the old value back.
        tzset();
        SetHealthSettings(nullptr);
        pelidor::testing::ResetLookServices();
    }
    void TearDown() override
    {
        // A test may have registered a settings object that lives on its own stack. That object is
        // gone by now, so the registration is cleared before other code can reach it.
        SetHealthSettings(nullptr);
        pelidor::testing::ResetLookServices();
        if (FHadTz)
            setenv("TZ", FOldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        QLocale::setDefault(FOldLocale);
    }

    // "now" is 2026-03-14 09:26:53 local time.
    std::shared_ptr<test::ManualClock> FClock = std::make_shared<test::ManualClock>();
    // Must stay below FClock: members are initialised in the order of their declaration, and the
    // scope needs the finished clock. Both exist before SetUp runs, so the records built in a test
    // share one "now".
    test::ClockScope FClockScope{FClock};
    QDateTime NowUtc() const { return FClock->Now().toUTC(); }
    // Builds a record last seen ms milliseconds before the fixture's "now"; a negative ms puts it
    // in the future. "online" is false throughout, so a case that passes a status shows whether
    // the status outweighs that flag.
    JsonValue SeenBefore(qint64 ms, const char* status = nullptr, bool withZone = true) const
    {
        JsonValue r = JsonValue::Object();
        QString text = IsoUtcText(NowUtc().addMSecs(-ms));
        if (!withZone)
            text.chop(1);  // the "Z"
        r.Add(QStringLiteral("last_seen"), JsonValue::String(text));
        r.Add(QStringLiteral("online"), JsonValue::Bool(false));
        if (status)
            r.Add(QStringLiteral("status"), JsonValue::String(QString::fromUtf8(status)));
        return r;
    }

private:
    QLocale FOldLocale;
    bool FHadTz = false;
    std::string FOldTz;
};

// In milliseconds, the unit SeenBefore takes: 24 * 60 * 60 * 1000.
constexpr qint64 Day = 86400000;

}  // namespace

TEST_F(HealthFindingsTest, DiskLevelsAroundEachLimit)
{
    // Setting one limit to 0 switches that limit off, so the next two objects test the GB rule and
    // the percent rule apart. With the defaults both apply, and 100 GB or more of free space
    // clears a disk that is low by percentage alone.
    TAppSettings gbOnly = DefaultHealth();
    gbOnly.HealthDiskPercent = 0;
    TAppSettings percentOnly = DefaultHealth();
    percentOnly.HealthDiskGB = 0;
    const TAppSettings defaults = DefaultHealth();
    // A limit itself still passes and half of it is where the warning turns bad. For 10 % of 200
    // GB, 20 GB free gives no finding, one byte less warns, 10 GB still warns, and one byte less
    // than that is bad.
    struct Case {
        const TAppSettings* Settings;
        qint64 Total, Free;
        THealthLevel Level;
    } cases[] = {
        {&defaults, 500 * GiB, 40 * GiB, THealthLevel::hlWarn},   // 8 % of a small disk
        {&defaults, 500 * GiB, 4 * GiB, THealthLevel::hlBad},     // below 10 GB / 2
        {&defaults, 2048 * GiB, 150 * GiB, THealthLevel::hlNone}, // 7.3 %, but 100 GB or more free
        {&defaults, 1024 * GiB, 100 * GiB, THealthLevel::hlNone},      // 9.8 %, 100 GB free
        {&defaults, 1024 * GiB, 100 * GiB - 1, THealthLevel::hlWarn},
        {&defaults, 2048 * GiB, 100 * GiB - 1, THealthLevel::hlBad},   // 4.9 %
        {&gbOnly, 1000 * GiB, 10 * GiB, THealthLevel::hlNone},
        {&gbOnly, 1000 * GiB, 10 * GiB - 1, THealthLevel::hlWarn},
        {&gbOnly, 1000 * GiB, 5 * GiB, THealthLevel::hlWarn},
        {&gbOnly, 1000 * GiB, 5 * GiB - 1, THealthLevel::hlBad},
        {&percentOnly, 200 * GiB, 20 * GiB, THealthLevel::hlNone},     // exactly 10 %
        {&percentOnly, 200 * GiB, 20 * GiB - 1, THealthLevel::hlWarn},
        {&percentOnly, 200 * GiB, 10 * GiB, THealthLevel::hlWarn},     // exactly 5 %
        {&percentOnly, 200 * GiB, 10 * GiB - 1, THealthLevel::hlBad},
        {&defaults, -1, 0, THealthLevel::hlNone},
        {&defaults, 100 * GiB, 200 * GiB, THealthLevel::hlNone},       // free larger than total
        {&defaults, 100 * GiB, 0, THealthLevel::hlBad},                // a full disk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("total %1 free %2").arg(c.Total).arg(c.Free).toStdString());
        const JsonValue r = Disk(c.Total, c.Free);
        QString text;
        EXPECT_EQ(CheckDisk(&r, *c.Settings, text), c.Level);
        // A level and its sentence go together: a finding without words, or words without a
        // finding, fails here.
        EXPECT_EQ(text.isEmpty(), c.Level == THealthLevel::hlNone);
    }

    const JsonValue warn = Disk(500 * GiB, 40 * GiB);
    QString text;
    CheckDisk(&warn, defaults, text);
    EXPECT_EQ(text, QStringLiteral("Low disk space: 40 GB free of 500 GB (8%). Limit in Settings: 10% or 10 GB."));

    // A missing free size means unknown and gives no finding, unlike the free size of 0 in the
    // table, which is a full disk.
    JsonValue noFree = JsonValue::Object();
    noFree.Add(QStringLiteral("disk_total_bytes"), JsonValue::Number(500 * GiB));
    EXPECT_EQ(CheckDisk(&noFree, defaults, text), THealthLevel::hlNone);
}

TEST_F(HealthFindingsTest, RamByWindowsClass)
{
    const TAppSettings s = DefaultHealth();
    // The limit depends on the Windows class found in the name, so 3 GB is bad on Windows Server
    // but a warning on Windows 7. For the 8 GB class a warning starts below 90 %, which tolerates
    // memory the machine does not report: 7.8 GB passes. A size of 0 counts as unknown, and a
    // system that is not Windows has no limit and an empty label.
    struct Case {
        const char* Os;
        qint64 Bytes;
        THealthLevel Level;
        const char* Label;
    } cases[] = {
        {"Microsoft Windows 11 Pro", qint64(7.8 * GiB), THealthLevel::hlNone, "Windows 10 and 11"},
        {"Microsoft Windows 11 Pro", 7730941133, THealthLevel::hlNone, "Windows 10 and 11"},  // 8 GB x 0.9, rounded up
        {"Microsoft Windows 11 Pro", 7730941132, THealthLevel::hlWarn, "Windows 10 and 11"},
        {"Microsoft Windows 10 Pro", 4 * GiB, THealthLevel::hlWarn, "Windows 10 and 11"},
        {"Microsoft Windows 11 Pro", qint64(3.5 * GiB), THealthLevel::hlBad, "Windows 10 and 11"},
        {"Microsoft Windows Server 2019 Standard", 3 * GiB, THealthLevel::hlBad, "Windows Server"},
        {"Microsoft Windows Server 2019 Standard", 6 * GiB, THealthLevel::hlWarn, "Windows Server"},
        {"Microsoft Windows 7 Professional", 3 * GiB, THealthLevel::hlWarn, "older Windows"},
        {"Microsoft Windows 7 Professional", qint64(1.7 * GiB), THealthLevel::hlBad, "older Windows"},
        {"Ubuntu 22.04.4 LTS", 1 * GiB, THealthLevel::hlNone, ""},
        {"Microsoft Windows 11 Pro", 0, THealthLevel::hlNone, "Windows 10 and 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Os) + " " + std::to_string(c.Bytes));
        const JsonValue r = Ram(c.Os, c.Bytes);
        QString text, label;
        EXPECT_EQ(CheckRam(&r, s, text), c.Level);
        // The label is checked apart from the level, because a case with no finding would not show
        // which class was chosen.
        RamLimitFor(QString::fromUtf8(c.Os), s, label);
        EXPECT_EQ(label, QString::fromUtf8(c.Label));
    }
    const JsonValue r = Ram("Microsoft Windows 10 Pro", 4 * GiB);
    QString text;
    CheckRam(&r, s, text);
    EXPECT_EQ(text, QStringLiteral("Little memory: 4 GB, where Windows 10 and 11 should have at least 8 GB (Settings)."));
}

TEST_F(HealthFindingsTest, OfflineAgeAgainstNow)
{
    const TAppSettings s = DefaultHealth();
    // Both limits are exclusive: exactly 30 days gives nothing and exactly 90 days is still a
    // warning. In the two cases with a status, "Online" silences a 91-day-old record although its
    // flag says false, while "detecting" does not.
    struct Case {
        const char* Name;
        JsonValue Record;
        THealthLevel Level;
    } cases[] = {
        {"31 days", SeenBefore(31 * Day), THealthLevel::hlWarn},
        {"30 days exactly", SeenBefore(30 * Day), THealthLevel::hlNone},
        {"30 days and a second", SeenBefore(30 * Day + 1000), THealthLevel::hlWarn},
        {"90 days exactly", SeenBefore(90 * Day), THealthLevel::hlWarn},
        {"91 days", SeenBefore(91 * Day), THealthLevel::hlBad},
        {"in the future", SeenBefore(-Day), THealthLevel::hlNone},
        {"online", SeenBefore(91 * Day, "Online"), THealthLevel::hlNone},
        {"detecting", SeenBefore(91 * Day, "detecting"), THealthLevel::hlBad},
        // No offset: UTC. Read as local time (an hour ahead here) it would be under 30 days.
        {"no offset", SeenBefore(30 * Day + 30 * 60000, nullptr, false), THealthLevel::hlWarn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString text;
        EXPECT_EQ(CheckOffline(&c.Record, s, text), c.Level);
    }

    QString text;
    // The extra half day shows that the text counts whole days and drops the rest: 31.5 days reads
    // as 31.
    const JsonValue old = SeenBefore(31 * Day + Day / 2);
    CheckOffline(&old, s, text);
    EXPECT_EQ(text, QStringLiteral("Offline for 31 days (more than 30 days, set in Settings)."));
    // An explicit "now" wins over the clock.
    EXPECT_EQ(CheckOffline(&old, s, text, NowUtc().addDays(-10)), THealthLevel::hlNone);

    // A time that cannot be parsed is treated as unknown, not as very old.
    JsonValue unreadable = JsonValue::Object();
    unreadable.Add(QStringLiteral("last_seen"), JsonValue::String(QStringLiteral("last Tuesday")));
    EXPECT_EQ(CheckOffline(&unreadable, s, text), THealthLevel::hlNone);

    TAppSettings off = s;
    // A limit of 0 days switches the check off, even for a record that was a warning just above.
    off.HealthOfflineDays = 0;
    EXPECT_EQ(CheckOffline(&old, off, text), THealthLevel::hlNone);
}

TEST_F(HealthFindingsTest, WindowsSupportAndBitLocker)
{
    const TAppSettings s = DefaultHealth();
    // The names come with and without the "Microsoft" prefix, and both forms must be recognised. A
    // year alone is not enough: "Server 2008 appliance" lacks the word Windows and gives nothing.
    struct Case {
        const char* Os;
        THealthLevel Level;
    } cases[] = {
        {"Windows 8.1 Pro", THealthLevel::hlBad},
        {"Microsoft Windows Server 2012 R2 Standard", THealthLevel::hlBad},
        {"Microsoft Windows XP Professional", THealthLevel::hlBad},
        {"Microsoft Windows 10 Pro", THealthLevel::hlWarn},
        {"Microsoft Windows Server 2016 Datacenter", THealthLevel::hlWarn},
        {"Microsoft Windows 11 Pro", THealthLevel::hlNone},
        {"Microsoft Windows Server 2019 Standard", THealthLevel::hlNone},
        {"Ubuntu 22.04 LTS", THealthLevel::hlNone},
        {"Server 2008 appliance", THealthLevel::hlNone},  // not Windows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Os);
        const JsonValue r = Os(c.Os);
        QString text;
        EXPECT_EQ(CheckWindowsSupport(&r, s, text), c.Level);
    }
    QString text;
    const JsonValue seven = Os("Windows 7 Home Premium");
    CheckWindowsSupport(&seven, s, text);
    EXPECT_EQ(text, QStringLiteral("This Windows no longer gets security updates from Microsoft."));

    JsonValue noKey = Os("Microsoft Windows 11 Pro");
    noKey.Add(QStringLiteral("bitlocker_state"), JsonValue::String(QStringLiteral("no key")));
    // The protection state supplies the second half of the sentence. The summary test leaves this
    // member out and gets a more general ending.
    noKey.Add(QStringLiteral("bitlocker_protection"), JsonValue::String(QStringLiteral("off")));
    EXPECT_EQ(CheckBitLocker(&noKey, s, text), THealthLevel::hlWarn);
    EXPECT_EQ(text, QStringLiteral("No BitLocker recovery key in Syncro: BitLocker is off: the drive is not encrypted."));
    JsonValue withKey = Os("Microsoft Windows 11 Pro");
    withKey.Add(QStringLiteral("bitlocker_state"), JsonValue::String(QStringLiteral("key")));
    EXPECT_EQ(CheckBitLocker(&withKey, s, text), THealthLevel::hlNone);
}

TEST_F(HealthFindingsTest, SummaryNamesAndSwitchedOff)
{
    TAppSettings s = DefaultHealth();
    JsonValue r = Disk(500 * GiB, 40 * GiB);                                           // disk warning
    r.Add(QStringLiteral("os"), JsonValue::String(QStringLiteral("Windows 8.1 Pro")));  // bad OS
    r.Add(QStringLiteral("bitlocker_state"), JsonValue::String(QStringLiteral("no key")));

    // The summary puts the bad finding first, marked "!", and the warnings after it, marked "-".
    // Lines end in CR LF, the last one included.
    const QString summary = HealthSummary(&r, &s);
    EXPECT_EQ(summary, QStringLiteral("! This Windows no longer gets security updates from Microsoft.\r\n"
                                      "- Low disk space: 40 GB free of 500 GB (8%). Limit in Settings: 10% or 10 GB.\r\n"
                                      "- No BitLocker recovery key in Syncro: No recovery key in Syncro.\r\n"));
    EXPECT_TRUE(HealthSummary(nullptr, &s).isEmpty());
    EXPECT_TRUE(HealthSummary(&r, nullptr).isEmpty());

    // Without registered settings only the BitLocker name can be listed.
    EXPECT_EQ(HealthFindingNames(&r), QStringList{QStringLiteral("BitLocker key missing")});
    // The names follow a fixed order, not the severity: the bad Windows finding comes last here
    // but first in the summary. HealthFindingNames takes no settings argument and relies on the
    // registered object.
    SetHealthSettings(&s);
    EXPECT_EQ(HealthFindingNames(&r), (QStringList{QStringLiteral("Low disk space"), QStringLiteral("BitLocker key missing"),
                                                   QStringLiteral("Old Windows")}));

    // The registration keeps a pointer, so this change to s takes effect without registering
    // again. With colours off the levels and the summary go empty, yet the missing key stays in
    // the list of names, since that entry does not depend on these settings.
    s.HealthColors = false;
    QString text;
    EXPECT_EQ(CheckHealth(&r, THealthKind::hkOs, &s, text), THealthLevel::hlNone);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(HealthSummary(&r, &s).isEmpty());
    EXPECT_EQ(HealthFindingNames(&r), QStringList{QStringLiteral("BitLocker key missing")});

    s.HealthColors = true;
    // A deleted record yields no names, not even the missing key that survived the switched-off
    // settings above.
    r.Add(QStringLiteral("deleted_in_syncro"), JsonValue::Bool(true));
    EXPECT_TRUE(HealthFindingNames(&r).isEmpty());
    EXPECT_TRUE(HealthFindingNames(nullptr).isEmpty());
}

TEST_F(HealthFindingsTest, LevelColoursFollowTheLook)
{
    // The top byte is the tint alpha and the lower three are the colour: alpha 64 is 0x40 and 96
    // is 0x60. An alpha of 300 is held at 255, or 0xFF, so it cannot spill out of its byte. No
    // finding gives plain 0, fully transparent.
    EXPECT_EQ(HealthLevelColor(THealthLevel::hlNone), 0u);
    EXPECT_EQ(HealthLevelColor(THealthLevel::hlWarn), 0x40F59E0Bu);  // the classic look's alpha 64
    SetThemeTintAlpha(96);
    EXPECT_EQ(HealthLevelColor(THealthLevel::hlBad), 0x60EF4444u);
    SetThemeTintAlpha(300);
    EXPECT_EQ(HealthLevelColor(THealthLevel::hlBad), 0xFFEF4444u);
}

TEST_F(HealthFindingsTest, GbTextUsesTheUsersDecimalSeparator)
{
    EXPECT_EQ(GbText(40 * GiB), QStringLiteral("40 GB"));
    EXPECT_EQ(GbText(GiB + GiB / 2), QStringLiteral("1.5 GB"));
    // Sizes are rounded to one decimal and a zero decimal is dropped: 7.96 becomes 8.0 and reads
    // "8 GB".
    EXPECT_EQ(GbText(qint64(7.96 * GiB)), QStringLiteral("8 GB"));
    // TearDown restores the default locale, so the German comma does not reach later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GbText(GiB * 13 / 10), QStringLiteral("1,3 GB"));
}
