/*
 * Checks the counting functions on small hand-made lists of computer records: poor health, missing
 * or unknown BitLocker keys, and absence from a source. Each list mixes records that count with
 * near misses that differ in one member, so a wrong total points to one rule. Entries that are not
 * objects are mixed in too, since the counts have to pass over them. Time and settings are fixed
 * by the tests, not taken from the machine.
 */
#include "workbench/ComputerCounts.h"

#include "core/Settings.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"


using namespace pelidor;
using pelidor::test::DefaultSettings;
using pelidor::test::JsonArrayOf;
using pelidor::test::ClockScope;
using pelidor::test::ManualClock;

namespace {

// Builds an object with just the members given. A member left out is truly absent, which several
// counts treat differently from a member with a value.
JsonValue Record(std::initializer_list<std::pair<const char*, JsonValue>> members)
{
    JsonValue record = JsonValue::Object();
    for (const auto& [name, value] : members)
        record.Add(QString::fromLatin1(name), value);
    return record;
}

JsonValue Str(const char* text)
{
    return JsonValue::String(QString::fromUtf8(text));
}

// Bytes in one binary gigabyte, 2 to the power of 30. The 64-bit type matters: 100 * GB does not
// fit in 32 bits.
constexpr qint64 GB = 1073741824;

TEST(ComputerCounts, HealthCountSkipsDeletedRecordsAndOtherEntriesAndFollowsTheSwitch)
{
    // 2 of 100 GB free is low; the roomy record below has 80 of 100 free and must not count.
    const JsonValue lowDisk = Record({{"disk_total_bytes", JsonValue::Number(100 * GB)},
                                      {"disk_free_bytes", JsonValue::Number(2 * GB)}});
    // The copy keeps the same low disk figures, so only the deletion mark can keep it out of the
    // count.
    JsonValue deleted = lowDisk;
    deleted.Add(QStringLiteral("deleted_in_syncro"), JsonValue::Bool(true));
    const JsonValue roomy = Record({{"disk_total_bytes", JsonValue::Number(100 * GB)},
                                    {"disk_free_bytes", JsonValue::Number(80 * GB)}});
    // Six entries, of which only the two plain low-disk records count: the others are deleted,
    // roomy, a string and a null.
    const JsonValue list = JsonArrayOf({lowDisk, lowDisk, deleted, roomy, Str("not a computer"), JsonValue::Null()});
    TAppSettings settings = DefaultSettings();
    EXPECT_EQ(HealthCount(&list, THealthKind::hkDisk, &settings), 2);
    // The records carry no memory figures, and a missing figure is not counted as poor health.
    EXPECT_EQ(HealthCount(&list, THealthKind::hkRam, &settings), 0);
    EXPECT_EQ(HealthCount(nullptr, THealthKind::hkDisk, &settings), 0);
    EXPECT_EQ(HealthCount(&lowDisk, THealthKind::hkDisk, &settings), 0);  // not an array
    // With the health colours switched off the same list that gave 2 gives 0.
    settings.HealthColors = false;
    EXPECT_EQ(HealthCount(&list, THealthKind::hkDisk, &settings), 0);
}

TEST(ComputerCounts, HealthCountOfOfflineUsesTheClock)
{
    // At this fixed time the first computer was last seen 46 days ago and the second 6 days ago,
    // so only the first is offline for too long. The third was seen longest ago, but it is online
    // and so does not count.
    ClockScope scope(std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC)));
    const JsonValue list = JsonArrayOf({Record({{"online", JsonValue::Bool(false)}, {"last_seen", Str("2026-11-20T08:15:00Z")}}),
                                  Record({{"online", JsonValue::Bool(false)}, {"last_seen", Str("2026-12-30T08:15:00Z")}}),
                                  Record({{"online", JsonValue::Bool(true)}, {"last_seen", Str("2026-10-01T08:15:00Z")}})});
    const TAppSettings settings = DefaultSettings();
    EXPECT_EQ(HealthCount(&list, THealthKind::hkOffline, &settings), 1);
}

TEST(ComputerCounts, MissingAndUnknownKeysCountWindowsThatIsNotHome)
{
    const JsonValue list = JsonArrayOf({
        Record({{"os", Str("Windows 11 Pro")}, {"bitlocker_state", Str("no key")}}),         // missing
        Record({{"os", Str("Windows Server 2022")}, {"bitlocker_state", Str("not reported")}}),  // missing
        Record({{"os", Str("Windows 11 Pro")}, {"bitlocker_state", Str("key")}}),            // has one
        Record({{"os", Str("Windows 11 Pro")}}),                                             // not checked
        Record({{"os", Str("Windows 10 Pro")}, {"bitlocker_state", Str("")}}),               // not checked
        Record({{"os", Str("Windows 11 Home")}, {"bitlocker_state", Str("no key")}}),        // no BitLocker
        Record({{"os", Str("Windows 11 Home")}}),
        Record({{"os", Str("Debian 12")}}),
        Record({{"os", Str("Windows 11 Pro")}, {"deleted_in_syncro", JsonValue::Bool(true)}}),
        Record({{"os", Str("Windows 11 Pro")},
                {"bitlocker_state", Str("no key")},
                {"deleted_in_syncro", JsonValue::Bool(true)}}),
        Record({{"os", Str("Windows 11 Pro")}, {"not_in_syncro", JsonValue::Bool(true)}}),
        Str("Windows 11 Pro"),
    });
    // The two missing ones are the Pro with "no key" and the server with "not reported". The two
    // unknown ones are the Pro without the state member and the one where it is empty. Home,
    // Debian, deleted, not-in-Syncro and non-object entries stay out of both counts.
    EXPECT_EQ(MissingKeyCount(&list), 2);
    EXPECT_EQ(UnknownKeyCount(&list), 2);
    EXPECT_EQ(MissingKeyCount(nullptr), 0);
    EXPECT_EQ(UnknownKeyCount(nullptr), 0);
}

TEST(ComputerCounts, NotInSourceCountsDeletedOnesAndNothingWhileTheSourceIsEmpty)
{
    const JsonValue inBoth = Record({{"screenconnect_name", Str("PC-1")}});
    // Absence from Syncro is an explicit mark on the record, while absence from ScreenConnect
    // shows as a missing screenconnect_name. That is why an empty record stands for a computer
    // that is only in Syncro.
    const JsonValue onlyScreenConnect =
        Record({{"not_in_syncro", JsonValue::Bool(true)}, {"screenconnect_name", Str("PC-2")}});
    const JsonValue onlySyncro = Record({});
    JsonValue deletedOnlySyncro = Record({{"deleted_in_syncro", JsonValue::Bool(true)}});
    // A presence of "check" leaves it open whether the computer is in Syncro, so it must not count
    // as missing there.
    JsonValue presence = JsonValue::Object();
    presence.Add(QStringLiteral("syncro"), Str("check"));
    const JsonValue undecided = Record({{"presence", presence}, {"screenconnect_name", Str("PC-3")}});

    // The two numbers are the expected counts for each source. In the first list three computers
    // lack a ScreenConnect name, the deleted one included, and the string is skipped. In the
    // second, the two marked records count for Syncro and the undecided one does not.
    const struct {
        JsonValue List;
        int Syncro;
        int ScreenConnect;
    } cases[] = {
        {JsonArrayOf({inBoth, onlySyncro, onlySyncro, deletedOnlySyncro, Str("x")}), 0, 3},
        {JsonArrayOf({inBoth, onlyScreenConnect, onlyScreenConnect, undecided}), 2, 0},
        // Nothing is in ScreenConnect yet: no device counts as missing there.
        {JsonArrayOf({onlySyncro, deletedOnlySyncro}), 0, 0},
        // Nothing is in Syncro either.
        {JsonArrayOf({onlyScreenConnect}), 0, 0},
        {JsonArrayOf({}), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotInSourceCount(&c.List, QStringLiteral("syncro")), c.Syncro) << c.List.ToCompactText().toStdString();
        EXPECT_EQ(NotInSourceCount(&c.List, QStringLiteral("screenconnect")), c.ScreenConnect)
            << c.List.ToCompactText().toStdString();
    }
    EXPECT_EQ(NotInSourceCount(nullptr, QStringLiteral("syncro")), 0);
}

}  // namespace
