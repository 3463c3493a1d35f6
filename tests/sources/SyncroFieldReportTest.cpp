/*
 * Checks how the JSON of a Syncro asset becomes a readable text report, and that passwords,
 * recovery keys and custom text do not get through. The listing tests parse a JSON text, run one
 * listing function over it and compare the complete list of lines, so order and omissions count as
 * much as wording. The later tests go through the full report, from a faked service answer or from
 * parsed JSON. Those depend on state outside the test object, namely the clock, the bytes
 * formatter and the field overrides loaded from the settings file, which the fixture class sets up
 * and puts back.
 */
#include "sources/SyncroFieldReport.h"

#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "fixtures/SyncroFixture.h"
#include "sources/SyncroAsset.h"
#include "sources/SyncroClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

// GoogleTest finds this overload through the type of its argument, and QString lives in the global
// namespace, so it has to stand here and not in the unnamed namespace below. A failed comparison
// then shows the text in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::SyncroFixture;

namespace {

// Eight groups of six digits, the form of a BitLocker recovery key. Some tests store it under
// harmless names, so that hiding it has to follow from the value and not just from the name.
const QString kKey = QStringLiteral("123456-234567-345678-456789-567890-678901-789012-890123");

JsonValue J(const QString& text)
{
    return JsonValue::Parse(text);
}

QStringList AllFields(const QString& json)
{
    QStringList lines;
    // The empty first argument is the path so far, which makes the printed paths start at the
    // top-level member names.
    ListAllFields(QString(), J(json), lines);
    return lines;
}

QStringList BitLockerFields(const QString& json)
{
    QStringList lines;
    ListBitLockerFields(QString(), J(json), lines);
    return lines;
}

// Needed by the tests that build a whole report: the overrides and the formatter are set through
// free functions, so they would outlive one test and change the result of the next.
class SyncroFieldReportTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        LoadSyncroFieldOverrides();
        SetSyncroBytesFormatter(FormatBytes);
    }
    void TearDown() override
    {
        SetSyncroBytesFormatter({});
        // The file has to be emptied before the reload that reads it. In the other order the
        // [SyncroFields] entries of one test would stay in force for the next.
        test::WriteFileBytes(TAppSettings::FileName(), QByteArray());
        LoadSyncroFieldOverrides();
    }

    // Noon UTC handed over as local time, so the report prints 2026-03-14T12:00:00.000Z whatever
    // time zone the machine uses. Clock is declared before Scope because members are initialised
    // in that order and Scope takes it.
    std::shared_ptr<test::ManualClock> Clock = std::make_shared<test::ManualClock>(
        QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC).toLocalTime());
    test::ClockScope Scope{Clock};
};

}  // namespace

TEST(SyncroFieldReportNames, WordLists)
{
    // A bare "key" is too general to count as BitLocker-related, while "key_protector" does count.
    // Case does not matter, and a match may sit anywhere in the dotted path.
    EXPECT_TRUE(IsBitLockerRelatedName(QStringLiteral("properties.TPM_Version")));
    EXPECT_TRUE(IsBitLockerRelatedName(QStringLiteral("x.key_protector")));
    EXPECT_FALSE(IsBitLockerRelatedName(QStringLiteral("properties.key")));
    EXPECT_TRUE(IsSecretLikeName(QStringLiteral("properties.RustDesk Password")));
    EXPECT_TRUE(IsSecretLikeName(QStringLiteral("properties.ScreenConnect GUID")));
    EXPECT_FALSE(IsSecretLikeName(QStringLiteral("properties.Room")));
    EXPECT_TRUE(IsStatusLikeName(QStringLiteral("rmm_store.triggers.agent_offline_triggered")));
    EXPECT_FALSE(IsStatusLikeName(QStringLiteral("name")));
}

TEST(SyncroFieldReportLists, AllFieldsShowHideOrSummarise)
{
    const QString longStatus = QStringLiteral("s").repeated(100);
    // Values directly under properties are custom fields: Room is the number 12 and still comes
    // out as (text), though a date such as Last check is shown. Deeper groups show their values
    // unless something gives a secret away. In seen_at a valid date comes first and the key after
    // it, so a check of the beginning alone would leak the key.
    const QStringList lines = AllFields(
        QStringLiteral(R"({"id":9,"name":"PC","flag":false,"gone":null,
          "properties":{"Password":"hunter2","Last check":"2026-03-14T08:00:00Z","Room":12,"Owner":"a very long custom text",
                        "kabuto_information":{"general":{"ram":16384,"os_status":"%1","model":"OptiPlex"}},
                        "agent":{"status_note":"key %2","seen_at":"2026-03-14 10:00 %2"},
                        "remote":{"connect_url":"https://x"}},
          "list":[{"a":"b","on":true},{"a":"c"}],"nums":[1,2],"none":[]})")
            .arg(longStatus, kKey));
    // The 100 characters of os_status are cut to 80. A list of objects gives its length and the
    // members of its first element, so the second "a" has no line; a list of numbers gives its
    // length alone. Lines keep the order of the JSON text.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("   id = 9"),
                         QStringLiteral("   name = (text)"),
                         QStringLiteral("   flag = false"),
                         QStringLiteral("   gone = (empty)"),
                         QStringLiteral("   properties.Password = (hidden)"),
                         QStringLiteral(">> properties.Last check = 2026-03-14T08:00:00Z"),
                         QStringLiteral("   properties.Room = (text)"),
                         QStringLiteral("   properties.Owner = (text)"),
                         QStringLiteral("   properties.kabuto_information.general.ram = 16384"),
                         QStringLiteral(">> properties.kabuto_information.general.os_status = ") + longStatus.left(80),
                         QStringLiteral("   properties.kabuto_information.general.model = OptiPlex"),
                         QStringLiteral(">> properties.agent.status_note = (hidden)"),
                         QStringLiteral(">> properties.agent.seen_at = (hidden)"),
                         QStringLiteral("   properties.remote.connect_url = (hidden)"),
                         QStringLiteral("list = list of 2"),
                         QStringLiteral("   list[0].a = (text)"),
                         QStringLiteral("   list[0].on = true"),
                         QStringLiteral("nums = list of 2"),
                         QStringLiteral("none = list of 0"),
                     }));
    // Members below the sixth level of objects are not listed.
    EXPECT_EQ(AllFields(QStringLiteral(R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":1},"y":3},"x":2}}}}}})")),
              (QStringList{QStringLiteral("   a.b.c.d.e.f.y = 3"), QStringLiteral("   a.b.c.d.e.x = 2")}));
}

TEST(SyncroFieldReportLists, BitLockerFieldsNamesOnly)
{
    // A related name brings in everything below it, so mount_point is listed under bitlocker,
    // while Room has no line. Unlike the full listing, this one walks all three volumes. A blank
    // string counts as (empty), and the space after the key in "Recovery key" does not keep it
    // from being recognised.
    const QStringList lines = BitLockerFields(QStringLiteral(R"({"properties":{"Room":1,"bitlocker":{"supported":true,"tpm":null,
        "volumes":[{"mount_point":"C:","recovery_password":"%1","protection_status":"On"},
                   {"mount_point":" "},{"mount_point":"E:"}]}},"Recovery key":"%1 "})")
                                                  .arg(kKey));
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("   properties.bitlocker = group"),
                         QStringLiteral("   properties.bitlocker.supported = true"),
                         QStringLiteral("   properties.bitlocker.tpm = (empty)"),
                         QStringLiteral("   properties.bitlocker.volumes = list of 3"),
                         QStringLiteral("   properties.bitlocker.volumes[0].mount_point = (text, not a key)"),
                         QStringLiteral("   properties.bitlocker.volumes[0].recovery_password = (looks like a recovery key)"),
                         QStringLiteral("   properties.bitlocker.volumes[0].protection_status = (text, not a key)"),
                         QStringLiteral("   properties.bitlocker.volumes[1].mount_point = (empty)"),
                         QStringLiteral("   properties.bitlocker.volumes[2].mount_point = (text, not a key)"),
                         QStringLiteral("   Recovery key = (looks like a recovery key)"),
                     }));
    EXPECT_TRUE(BitLockerFields(QStringLiteral(R"({"name":"PC","properties":{"Room":1}})")).isEmpty());
}

TEST(SyncroFieldReportLists, BitLockerFieldsStopPast60LinesAndTenElements)
{
    QString many;
    for (int i = 0; i < 70; ++i)
        many += QStringLiteral("\"v%1\":%1,").arg(i);
    // The comma after the last member would make the JSON invalid.
    many.chop(1);
    const QStringList lines = BitLockerFields(QStringLiteral(R"({"bitlocker_a":{%1},"bitlocker_b":{"x":1}})").arg(many));
    EXPECT_EQ(lines.size(), 72);  // the group, its 70 members, the next group line, nothing below it
    EXPECT_EQ(lines.last(), QStringLiteral("   bitlocker_b = group"));

    QString volumes;
    for (int i = 0; i < 12; ++i)
        volumes += QStringLiteral(R"({"mount_point":"%1:"},)").arg(QChar(u'C' + i));
    volumes.chop(1);
    // Twelve volumes, C to N, go in and elements 0 to 9 come out. The 2 in the expected size is
    // the bitlocker group line and the line with the length of the list.
    const QStringList listed = BitLockerFields(QStringLiteral(R"({"bitlocker":{"volumes":[%1]}})").arg(volumes));
    EXPECT_EQ(listed.size(), 2 + 10);
    EXPECT_EQ(listed.last(), QStringLiteral("   bitlocker.volumes[9].mount_point = (text, not a key)"));
}

TEST_F(SyncroFieldReportTest, ReportOfOneAssetFromTheService)
{
    SyncroFixture fixture;
    // Text stands where typed values might be expected: "false" on the offline trigger means not
    // offline, hence Online: True, and "8 GB" is read as 8 * 2^30 = 8589934592 bytes before it is
    // formatted.
    const QByteArray asset = R"({"id":9,"name":"PC","rmm_store":{"triggers":{"agent_offline_triggered":"false"}},
        "properties":{"cpu_name":"Intel i5","ram":"8 GB","kabuto_information":{"last_synced_at":"2026-03-14T07:00:00Z"}}})";
    fixture.SetAssetAnswer(9, FixtureAnswer::Json(200, "{\"asset\":" + asset + "}"));
    // The upper part prints the CPU name because the app reads it, while the field list below
    // withholds the same custom field as (text). Values that were not found leave gaps, as on the
    // Disk line. The empty last element makes the joined text end with a line break.
    const QString expected = QStringList{
        QStringLiteral("What the app reads from this asset:"),
        QStringLiteral("   Online: True (from Syncro's agent offline alert, rmm_store.triggers.agent_offline_triggered = false)"),
        QStringLiteral("   Last seen: 2026-03-14T07:00:00Z"),
        QStringLiteral("   Newest agent time:  ()"),
        QStringLiteral("   Checked at (UTC): 2026-03-14T12:00:00.000Z"),
        QStringLiteral("   CPU: Intel i5"),
        QStringLiteral("   RAM: ") + FormatBytes(8LL << 30),
        QStringLiteral("   Disk: , free "),
        QString(),
        QStringLiteral("To pick a field by hand, add it to settings.ini, for example:"),
        QStringLiteral("   [SyncroFields]"),
        QStringLiteral("   Online=properties.some_group.online"),
        QStringLiteral("   (also LastSeen, Cpu, Ram, DiskTotal, DiskFree), then Sync now."),
        QString(),
        QStringLiteral("BitLocker-related fields (names only; a key is never shown):"),
        QStringLiteral("   none: this Syncro answer has no BitLocker fields"),
        QString(),
        QStringLiteral("All fields (>> marks status-like ones; text of custom fields, passwords and keys is never shown):"),
        QStringLiteral("   id = 9"),
        QStringLiteral("   name = (text)"),
        QStringLiteral("   rmm_store.triggers.agent_offline_triggered = false"),
        QStringLiteral("   properties.cpu_name = (text)"),
        QStringLiteral("   properties.ram = (text)"),
        QStringLiteral("   properties.kabuto_information.last_synced_at = 2026-03-14T07:00:00Z"),
        QString()}.join(QStringLiteral("\r\n"));
    EXPECT_EQ(SyncroAssetReport(QStringLiteral("ACME"), SyncroFixture::Token(), 9), expected);
    EXPECT_EQ(fixture.Paths(), QStringList{QStringLiteral("/customer_assets/9")});

    // The same answer without the "asset" wrapper.
    fixture.SetAssetAnswer(9, FixtureAnswer::Json(200, asset));
    EXPECT_EQ(SyncroAssetReport(QStringLiteral("acme"), SyncroFixture::Token(), 9), expected);

    // An error status reaches the caller as an exception and not as report text.
    fixture.SetAssetAnswer(9, FixtureAnswer::Json(404, "{}"));
    EXPECT_THROW(SyncroAssetReport(QStringLiteral("acme"), SyncroFixture::Token(), 9), ESyncroStatus);
}

TEST_F(SyncroFieldReportTest, ValuesReadThroughOverridesNeverShowSecrets)
{
    // Two overrides point at values that must be hidden for different reasons: Cpu because of its
    // name, admin_password, and LastSeen because of its value, a key under the harmless name note.
    // The file must be written before the load.
    test::WriteFileBytes(TAppSettings::FileName(),
                         "[SyncroFields]\nOnline=properties.grp.on\nCpu=properties.grp.admin_password\nLastSeen=properties.grp.note\n");
    LoadSyncroFieldOverrides();
    const JsonValue asset = J(QStringLiteral(R"({"properties":{"grp":{"on":"no","admin_password":"hunter2","note":"%1"}}})").arg(kKey));
    const QStringList lines = AssetReportLines(asset);
    EXPECT_EQ(lines.at(1), QStringLiteral("   Online: False (from properties.grp.on)"));
    EXPECT_EQ(lines.at(2), QStringLiteral("   Last seen: (hidden)"));
    EXPECT_EQ(lines.at(5), QStringLiteral("   CPU: (hidden)"));
    // Searching the joined text also covers the lines not checked one by one above.
    const QString all = lines.join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(all.contains(kKey));

    // The overrides are dropped first, so that the built-in lookup decides the next two answers:
    // an empty asset has no online flag to read, and the word "up" in is_online counts as true.
    test::WriteFileBytes(TAppSettings::FileName(), QByteArray());
    LoadSyncroFieldOverrides();
    EXPECT_EQ(AssetReportLines(J(QStringLiteral("{}"))).at(1),
              QStringLiteral("   Online: no Syncro flag found, guessed from Last seen"));
    EXPECT_EQ(AssetReportLines(J(QStringLiteral(R"({"is_online":"up"})"))).at(1), QStringLiteral("   Online: True (from Syncro)"));
}
