/*
 * Checks the Today page at three depths: the functions that turn a summary and a computer list
 * into cards and "needs a look" rows, the same results prepared ahead as facts, and the page in a
 * real window. The first tests build small JSON records and compare whole results; many set the
 * clock, since days offline and sync times depend on it. The window tests save demo settings
 * before they make a TMainForm, then wait for the store to hold data and settle the event loop
 * before reading the page. The last group puts TSummaryBackend in place of the local back end and
 * takes the window's list swap apart into Prepare and HandOver, so that events can be placed
 * between the two.
 */
#include "workbench/today/TodayPage.h"

#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "computers/SortKeys.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "core/Settings.h"
#include "fixtures/SyntheticComputers.h"
#include "look/Zoom.h"
#include "sources/ComputerRecord.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"
#include "support/WindowState.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QUuid>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pelidor {
// Splits the window's way of taking in a list into two steps a test can call: Prepare builds the
// answer and HandOver swaps it in. What a test does between them happens while the list is "on its
// way".
class TMainFormTestAccess {
public:
    static TListSnapshot Snapshot(TMainForm& form) { return form.ListSnapshot(); }
    // The list prepared as the window prepares one, with the pages' parts, whose makers are
    // asked here as when the window asks for a list.
    static std::shared_ptr<TListAnswer> Prepare(TMainForm& form, JsonValue list)
    {
        // A fresh id per call gives each answer a text of its own, even when two lists are equal.
        auto answer = std::make_shared<TListAnswer>();
        answer->Text = QUuid::createUuid().toString();
        const TListPartWorks works = form.ListPartWorks();
        answer->List = TComputerStore::PrepareList(std::move(list), form.ListSnapshot());
        // The records were moved into the prepared list, so the parts must read them from there;
        // the parameter is no longer usable. Each part also gets the sort keys made for this same
        // list, which the facts need to fit it.
        const JsonValue* computers = ComputersOf(*answer->List->Data);
        for (const auto& [name, work] : works)
            answer->Parts.insert(name, work(computers, *answer->List->SortKeys));
        return answer;
    }
    static void HandOver(TMainForm& form, const std::shared_ptr<TListAnswer>& answer)
    {
        // Counting FListAsked up and passing the new number makes this answer the one asked for
        // last.
        form.HandOverList(++form.FState->FListAsked, answer, false);
    }
};
}  // namespace pelidor

using namespace pelidor;
using pelidor::test::DefaultSettings;
using pelidor::test::JsonArrayOf;
using pelidor::test::LocaleScope;
using pelidor::test::ClockScope;
using pelidor::test::EnvTest;
using pelidor::test::ManualClock;
using pelidor::test::WaitUntil;
using pelidor::test::ZoneScope;

namespace {

constexpr qint64 GB = 1073741824;

JsonValue Str(const QString& text)
{
    return JsonValue::String(text);
}

// A computer record: id, name, customer and OS, then further members.
JsonValue Computer(int id, const QString& name, const QString& customer, const QString& os,
                   std::initializer_list<std::pair<const char*, JsonValue>> more = {})
{
    JsonValue record = JsonValue::Object();
    record.Add(QStringLiteral("id"), JsonValue::Number(qint64(id)));
    record.Add(QStringLiteral("name"), Str(name));
    record.Add(QStringLiteral("customer"), Str(customer));
    record.Add(QStringLiteral("os"), Str(os));
    // Online is the default, so a record counts as offline only where a test passes online as
    // false.
    record.Add(QStringLiteral("online"), JsonValue::Bool(true));
    // Set rather than Add, because a further member may replace one from above, as online does in
    // the offline tests.
    for (const auto& [member, value] : more)
        record.Set(QString::fromLatin1(member), value);
    return record;
}

// Findings under the default limits (disk 10 GB or 10%, memory 8 GB, offline 30 days).
std::pair<const char*, JsonValue> DiskTotal() { return {"disk_total_bytes", JsonValue::Number(100 * GB)}; }
// Against the fixed total of 100 GB the number is also the percentage: 8 or 9 GB is an amber
// finding and 2 GB a red one.
std::pair<const char*, JsonValue> DiskFree(qint64 gb) { return {"disk_free_bytes", JsonValue::Number(gb * GB)}; }
std::pair<const char*, JsonValue> Ram(qint64 gb) { return {"ram_bytes", JsonValue::Number(gb * GB)}; }
// A record with neither NoKey nor HasKey counts as not checked, which is a third state and not a
// missing key.
std::pair<const char*, JsonValue> NoKey() { return {"bitlocker_state", Str(QStringLiteral("no key"))}; }
std::pair<const char*, JsonValue> HasKey() { return {"bitlocker_state", Str(QStringLiteral("key"))}; }
// A deleted computer is left out of the needs list whatever else is wrong with it.
std::pair<const char*, JsonValue> Deleted() { return {"deleted_in_syncro", JsonValue::Bool(true)}; }

// An empty lastSyncJson leaves the last_sync member out altogether, which the cards show as
// "never"; that differs from an empty object, which shows as failed.
JsonValue Summary(const QString& lastSyncJson = {}, int detecting = 0)
{
    JsonValue summary = JsonValue::Object();
    summary.Add(QStringLiteral("computers"), JsonValue::Number(qint64(40)));
    summary.Add(QStringLiteral("detecting"), JsonValue::Number(qint64(detecting)));
    summary.Add(QStringLiteral("online"), JsonValue::Number(qint64(31)));
    summary.Add(QStringLiteral("offline"), JsonValue::Number(qint64(9)));
    summary.Add(QStringLiteral("customers"), JsonValue::Number(qint64(6)));
    summary.Add(QStringLiteral("without_purpose"), JsonValue::Number(qint64(12)));
    if (!lastSyncJson.isEmpty())
        summary.Add(QStringLiteral("last_sync"), JsonValue::Parse(lastSyncJson));
    return summary;
}

QStringList Titles(const QList<TTodayCard>& cards)
{
    QStringList titles;
    for (const TTodayCard& card : cards)
        titles << card.Title;
    return titles;
}

// The pointer leads into the list passed in, so that list must outlive it. It is null when no card
// has the title.
const TTodayCard* CardOf(const QList<TTodayCard>& cards, const QString& title)
{
    for (const TTodayCard& card : cards)
        if (card.Title == title)
            return &card;
    return nullptr;
}

// ---- the cards ----------------------------------------------------------------------

TEST(TodayCards, ListedComputersGiveEveryCardWithItsNumbersColoursAndTargets)
{
    // One device is missing from Syncro, two from ScreenConnect; one key is missing and
    // one not checked; one disk and one memory finding.
    const JsonValue list = JsonArrayOf({
        Computer(1, "A", "X", "Windows 11 Pro", {NoKey(), DiskTotal(), DiskFree(2), {"screenconnect_name", Str("A")}}),
        Computer(2, "B", "X", "Windows 11 Pro", {Ram(4)}),
        Computer(3, "C", "X", "Windows 11 Pro", {HasKey(), {"not_in_syncro", JsonValue::Bool(true)}}),
        Str("not a computer"),
    });
    // No summary is given here, so online, offline and customers show 0 even though the records
    // say online. The computer count comes from the list: 4, with the string entry counted too.
    const TAppSettings settings = DefaultSettings();
    const TTodayCards result = TodayCards(nullptr, true, &list, settings);
    EXPECT_FALSE(result.ReadList);
    EXPECT_TRUE(result.SyncFailed.isEmpty());
    // A has a ScreenConnect name, B and C have none, which gives the 2 in the last card. B carries
    // no BitLocker state and is the one not checked.
    const QList<TTodayCard> expected = {
        {"Computers", "4", ThemeTextColor(), "all sources", TTodayGo::tgAll},
        {"Online now", "0", ThemeGoodColor(), {}, TTodayGo::tgOnline},
        {"Offline", "0", ThemeBadColor(), {}, TTodayGo::tgOffline},
        {"Customers", "0", ThemeAccentColor(), {}, TTodayGo::tgCustomers},
        {"Without a purpose", "0", ThemeWarnColor(), {}, TTodayGo::tgNone},
        {"Low disk space", "1", ThemeWarnColor(), "computers under the limit", TTodayGo::tgDisk},
        {"Little memory", "1", ThemeWarnColor(), "for their Windows version", TTodayGo::tgRam},
        {"Last Syncro sync", "never", ThemeTextColor(), {}, TTodayGo::tgNone},
        {"Alerts", "1", ThemeBadColor(), "BitLocker key missing (1 not checked)", TTodayGo::tgBitLocker},
        {"Not in Syncro", "1", ThemeWarnColor(), "devices", TTodayGo::tgNotInSyncro},
        {"Not in ScreenConnect", "2", ThemeWarnColor(), "devices", TTodayGo::tgNotInScreenConnect},
    };
    EXPECT_EQ(result.Cards.size(), expected.size());
    // A wrong number of cards is reported above without ending the test, so the loop stays within
    // the shorter of the two lists.
    for (qsizetype i = 0; i < std::min(result.Cards.size(), expected.size()); ++i) {
        const TTodayCard& card = result.Cards[i];
        EXPECT_EQ(card.Title, expected[i].Title);
        EXPECT_EQ(card.Value, expected[i].Value) << card.Title.toStdString();
        EXPECT_EQ(card.ValueColor, expected[i].ValueColor) << card.Title.toStdString();
        EXPECT_EQ(card.Note, expected[i].Note) << card.Title.toStdString();
        EXPECT_EQ(card.Go, expected[i].Go) << card.Title.toStdString();
    }
}

TEST(TodayCards, SummaryNumbersDetectingAndTheListThatIsNotThereYet)
{
    const TAppSettings settings = DefaultSettings();
    const JsonValue summary = Summary();
    // The second argument says whether a list is there. Without one, the cards that need the
    // computers are left out, the Alerts card waits, and ReadList asks for the list to be read.
    TTodayCards result = TodayCards(&summary, false, nullptr, settings);
    EXPECT_TRUE(result.ReadList);
    EXPECT_EQ(Titles(result.Cards), QStringList({"Computers", "Online now", "Offline", "Customers",
                                                 "Without a purpose", "Last Syncro sync", "Alerts"}));
    EXPECT_EQ(result.Cards[0].Value, QLatin1String("40"));
    EXPECT_TRUE(result.Cards[0].Note.isEmpty());
    EXPECT_EQ(result.Cards[1].Value, QLatin1String("31"));
    EXPECT_EQ(result.Cards[2].Value, QLatin1String("9"));
    EXPECT_EQ(result.Cards[3].Value, QLatin1String("6"));
    EXPECT_EQ(result.Cards[4].Value, QLatin1String("12"));
    const TTodayCard waiting{"Alerts", "...", ThemeMutedTextColor(), "Loading the computer list", TTodayGo::tgNone};
    EXPECT_EQ(result.Cards[6], waiting);

    // A list without a "computers" array counts as the summary says; nobody misses a key.
    result = TodayCards(&summary, true, nullptr, settings);
    EXPECT_FALSE(result.ReadList);
    EXPECT_EQ(result.Cards[0].Value, QLatin1String("40"));
    const TTodayCard* alerts = CardOf(result.Cards, "Alerts");
    ASSERT_TRUE(alerts);
    EXPECT_EQ(alerts->Value, QLatin1String("0"));
    EXPECT_EQ(alerts->ValueColor, ThemeGoodColor());
    EXPECT_EQ(alerts->Note, QLatin1String("BitLocker key missing"));

    // While the server still detects who is online both cards wait and cannot be clicked.
    const JsonValue detecting = Summary({}, 3);
    // Three computers are still being detected. Cards 1 and 2 are the online and offline ones; the
    // summary's 31 and 9 are not shown meanwhile.
    result = TodayCards(&detecting, false, nullptr, settings);
    for (int i : {1, 2}) {
        EXPECT_EQ(result.Cards[i].Value, QLatin1String("detecting"));
        EXPECT_EQ(result.Cards[i].ValueColor, ThemeMutedTextColor());
        EXPECT_EQ(result.Cards[i].Go, TTodayGo::tgNone);
    }

    // Missing members count 0.
    result = TodayCards(nullptr, false, nullptr, settings);
    EXPECT_EQ(result.Cards[0].Value, QLatin1String("0"));
    EXPECT_EQ(result.Cards[1].Go, TTodayGo::tgOnline);
}

TEST(TodayCards, HealthSwitchOffHidesTheTwoHealthCardsAndEmptySourcesHideNotIn)
{
    TAppSettings settings = DefaultSettings();
    // This computer has no not_in_syncro flag and no ScreenConnect name, and both "Not in" cards
    // stay away. "Little memory" shows although its count is 0, so the health cards depend on the
    // switch and not on findings.
    const JsonValue list = JsonArrayOf({Computer(1, "A", "X", "Windows 11 Pro", {DiskTotal(), DiskFree(2), HasKey()})});
    EXPECT_EQ(Titles(TodayCards(nullptr, true, &list, settings).Cards),
              QStringList({"Computers", "Online now", "Offline", "Customers", "Without a purpose", "Low disk space",
                           "Little memory", "Last Syncro sync", "Alerts"}));
    settings.HealthColors = false;
    EXPECT_EQ(Titles(TodayCards(nullptr, true, &list, settings).Cards),
              QStringList({"Computers", "Online now", "Offline", "Customers", "Without a purpose", "Last Syncro sync",
                           "Alerts"}));
}

TEST(TodayCards, LastSyncCardForEachStatus)
{
    // Zone and locale are fixed because the card prints local time and date: 05:30 at +01:00 has
    // to come out as 04:30, and the date with the day first.
    ZoneScope zone("UTC");
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const TAppSettings settings = DefaultSettings();
    // Status is the text for the window's status row and is empty unless the sync failed. A finish
    // time that cannot be read still counts as done, without a time. A status that is not known,
    // which includes "OK" in capitals and a missing one, counts as failed, with whatever error
    // text there is after the prefix.
    const struct {
        const char* LastSync;
        const char* Value;
        const char* Note;
        bool Bad;
        const char* Status;
    } cases[] = {
        {"", "never", "", false, ""},
        {R"({"status":"ok","finished_at":"2026-11-30T05:30:00+00:00","computers_seen":11})", "05:30",
         "30/11/2026  11 computers", false, ""},
        {R"({"status":"ok","finished_at":"2026-11-30T05:30:00+01:00"})", "04:30", "30/11/2026  0 computers", false,
         ""},
        {R"({"status":"ok","finished_at":"soon","computers_seen":7})", "done", "7 computers", false, ""},
        {R"({"status":"ok"})", "done", "0 computers", false, ""},
        {R"({"status":"running","computers_seen":7})", "running", "", false, ""},
        {R"({"status":"failed","error":"Syncro said 401."})", "failed", "", true, "Last sync failed: Syncro said 401."},
        {R"({"status":"OK","finished_at":"2026-11-30T05:30:00Z"})", "failed", "", true, "Last sync failed: "},
        {R"({})", "failed", "", true, "Last sync failed: "},
    };
    for (const auto& c : cases) {
        const JsonValue summary = Summary(QString::fromUtf8(c.LastSync));
        const TTodayCards result = TodayCards(&summary, false, nullptr, settings);
        const TTodayCard* card = CardOf(result.Cards, "Last Syncro sync");
        ASSERT_TRUE(card) << c.LastSync;
        EXPECT_EQ(card->Value, QLatin1String(c.Value)) << c.LastSync;
        EXPECT_EQ(card->Note, QLatin1String(c.Note)) << c.LastSync;
        EXPECT_EQ(card->ValueColor, c.Bad ? ThemeBadColor() : ThemeTextColor()) << c.LastSync;
        EXPECT_EQ(card->Go, TTodayGo::tgNone);
        EXPECT_EQ(result.SyncFailed, QLatin1String(c.Status)) << c.LastSync;
    }

    // The C locale's short time carries seconds; the card shows hours and minutes.
    LocaleScope plain(QLocale::c());
    const JsonValue summary = Summary(R"({"status":"ok","finished_at":"2026-11-30T05:30:00+00:00"})");
    EXPECT_EQ(CardOf(TodayCards(&summary, false, nullptr, settings).Cards, "Last Syncro sync")->Value,
              QLatin1String("05:30"));
}

TEST(TodayCards, CardAreaHeightFollowsWidthAndCount)
{
    // A card takes 220 x 120 with a gap of 16, so the columns are (width + 16) / 236 rounded down,
    // at least one, and the height is rows x 136 - 16. Width 1164 gives 1180 / 236 = 5 columns; 11
    // cards then need 3 rows, 3 x 136 - 16 = 392. With no cards the height of one row stays.
    const struct {
        int Width, Cards, Height;
    } cases[] = {
        {100, 11, 1480},  // narrow: one card a row, 11 x 136 - 16
        {0, 11, 1480},    {-50, 3, 392},   {100, 0, 120},  {1200, 0, 120},  {219, 1, 120},
        {455, 2, 256},    // 455 + 16 = 471 < 472: still one column
        {456, 2, 120},    // two columns
        {456, 3, 256},    {1164, 11, 392},  // five columns: three rows
        {1400, 11, 256},  // six columns
        {2580, 11, 120},  // eleven columns
    };
    for (const auto& c : cases)
        EXPECT_EQ(TodayCardsHeight(c.Width, c.Cards), c.Height) << c.Width << " " << c.Cards;
}

// ---- the Needs-a-look list --------------------------------------------------------------

TEST(TodayNeeds, WorstLevelThenKindThenCustomerAndNameIgnoringCase)
{
    const JsonValue list = JsonArrayOf({
        Computer(1, "x", "beta", "Windows 11 Pro", {DiskTotal(), DiskFree(2)}),  // red disk
        Computer(2, "b", "Alpha", "Windows 11 Pro", {DiskTotal(), DiskFree(8)}),  // amber disk
        Computer(3, "A", "alpha", "Windows 11 Pro", {DiskTotal(), DiskFree(8)}),  // amber disk
        Computer(4, "d", "aaa", "Windows 11 Pro", {Ram(6)}),                      // amber memory
        Computer(5, "e", "aaa", "Windows 7 Professional"),                        // red Windows
        Computer(6, "f", "Alph", "Windows 11 Pro", {DiskTotal(), DiskFree(9)}),  // amber disk, shorter customer
        Computer(7, "quiet", "aaa", "Windows 11 Pro", {HasKey()}),
        Computer(8, "gone", "aaa", "Windows 7", {Deleted(), DiskTotal(), DiskFree(1), NoKey()}),
        Str("not a computer"),
    });
    // The red ones lead: 1 before 5, because disk space comes before the Windows version although
    // customer "aaa" sorts before "beta". Among the amber disks "Alph" precedes "alpha", and then
    // name A precedes b. Computer 4 is last since memory comes after disk space. Computer 7 has no
    // finding, 8 is deleted, and the string is skipped.
    const QList<TNeed> needs = TodayNeeds(&list, DefaultSettings());
    QList<int> ids;
    for (const TNeed& need : needs)
        ids << JInt(need.C, u"id");
    EXPECT_EQ(ids, QList<int>({1, 5, 6, 3, 2, 4}));
    EXPECT_TRUE(TodayNeeds(nullptr, DefaultSettings()).isEmpty());
}

TEST(TodayNeeds, WorstFindingIsTheFirstOfTheHighestLevel)
{
    const TAppSettings settings = DefaultSettings();
    // Amber disk space and a red Windows version: the red one, one more.
    const JsonValue list = JsonArrayOf({
        Computer(1, "Old", "X", "Windows 7 Professional", {DiskTotal(), DiskFree(8)}),
        // Three amber findings: memory, BitLocker, Windows 10; memory comes first.
        Computer(2, "Ten", "X", "Windows 10 Pro", {Ram(6), NoKey()}),
    });
    // More counts the findings besides the one shown, of whatever level: computer 1 has two
    // findings, so 1; computer 2 has three, so 2.
    const QList<TNeed> needs = TodayNeeds(&list, settings);
    ASSERT_EQ(needs.size(), 2);
    EXPECT_EQ(needs[0].Level, THealthLevel::hlBad);
    EXPECT_EQ(needs[0].Kind, THealthKind::hkOs);
    EXPECT_EQ(needs[0].More, 1);
    EXPECT_EQ(needs[1].Level, THealthLevel::hlWarn);
    EXPECT_EQ(needs[1].Kind, THealthKind::hkRam);
    EXPECT_EQ(needs[1].More, 2);

    const QList<TNeedRow> rows = NeedsRows(needs, settings);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Reason,
              QLatin1String("This Windows no longer gets security updates from Microsoft  (+1 more)"));
    EXPECT_TRUE(rows[0].Bad);
    EXPECT_EQ(rows[0].Go, TTodayGo::tgOldWindows);
    EXPECT_EQ(rows[0].Id, 1);
    EXPECT_TRUE(rows[0].Online);
    // The hint lists the findings in full, the worst first, with "!" before a red one and "-"
    // before an amber one. The reason in the row is the short form of the first, without its full
    // stop.
    EXPECT_EQ(rows[0].Hint, QStringLiteral("Old: ! This Windows no longer gets security updates from Microsoft.\n- "
                                           "Low disk space: 8 GB free of 100 GB (8%). Limit in Settings: 10% or 10 "
                                               "GB.\n\nClick to open it on the Computers page."));
    EXPECT_EQ(rows[1].Reason, QStringLiteral("Little memory: 6 GB, where Windows 10 and 11 should have at least 8 GB"
                                             "  (+2 more)"));
    EXPECT_FALSE(rows[1].Bad);
    EXPECT_EQ(rows[1].Go, TTodayGo::tgRam);
}

// The Needs list from the facts read with the list (off the UI thread) is TodayNeeds' list
// at the time it is shown: offline computers cross their limits as time goes on, the
// health switch and limits are those read with, and customer and name ranks of the whole
// list order them as TodayNeeds' own ranks do.
TEST(TodayNeeds, TheFactsReadWithTheListGiveTodayNeedsAtTheTimeTheyAreShown)
{
    // Sets only the time last seen. A record becomes offline through away, so computer 5, with a
    // very old time but still online, must get no offline finding.
    const auto offline = [](const char* seen) {
        return std::pair<const char*, JsonValue>{"last_seen", Str(QString::fromLatin1(seen))};
    };
    const std::pair<const char*, JsonValue> away{"online", JsonValue::Bool(false)};
    // Computer 2 is one second short of 30 days at the start. Computer 6 has a time that cannot be
    // read and computer 7 one in the future; neither gets an offline finding, and they are listed
    // for their memory and their Windows version.
    const JsonValue list = JsonArrayOf({
        Computer(1, "b", "Alpha", "Windows 11 Pro", {away, offline("2026-12-05T12:00:00Z")}),   // 31 days at start
        Computer(2, "a", "alpha", "Windows 11 Pro", {away, offline("2026-12-06T12:00:01Z")}),   // crosses 30 days
        Computer(3, "c", "ALPHA", "Windows 11 Pro", {away, offline("2026-10-07 12:00:00")}),   // no offset: UTC
        Computer(4, "d", "Beta", "Windows 11 Pro", {away, offline("2026-12-20T14:00:00+02:00"), NoKey()}),
        Computer(5, "e", "beta", "Windows 11 Pro", {offline("2026-01-01T00:00:00Z"), DiskTotal(), DiskFree(8)}),
        Computer(6, "f", "Gamma", "Windows 11 Pro", {away, offline("not a time"), Ram(3)}),
        Computer(7, "g", "gamma", "Windows 10 Pro", {away, offline("2027-02-01T00:00:00Z")}),  // seen later
        Computer(8, "h", "Alpha", "Windows 7", {away, Deleted(), offline("2026-01-01T00:00:00Z")}),
        Computer(9, "B", "alpha", "Windows 11 Pro", {away, offline("2026-12-05T12:00:00Z")}),
        Computer(10, "quiet", "Alpha", "Windows 11 Pro", {HasKey()}),
        Str("not a computer"),
    });
    // The facts take their order from these keys, so the keys must be built from the same list.
    TListSortKeys keys;
    keys.Build(&list, {});
    const auto ids = [](const QList<TNeed>& needs) {
        QList<int> out;
        for (const TNeed& need : needs)
            out << JInt(need.C, u"id");
        return out;
    };
    // Count is the full number of needs while First holds at most limit of them. The ids are
    // asserted first, because the loop indexes both lists; a failure there leaves this lambda, not
    // the test.
    const auto same = [&](const TTodayNeeds& prepared, const QList<TNeed>& direct, int limit) {
        EXPECT_EQ(prepared.Count, direct.size());
        const QList<TNeed> first = direct.mid(0, limit);
        ASSERT_EQ(ids(prepared.First), ids(first));
        for (qsizetype i = 0; i < first.size(); ++i) {
            EXPECT_EQ(prepared.First[i].Level, first[i].Level) << i;
            EXPECT_EQ(prepared.First[i].Kind, first[i].Kind) << i;
            EXPECT_EQ(prepared.First[i].Why, first[i].Why) << i;
            EXPECT_EQ(prepared.First[i].More, first[i].More) << i;
        }
    };
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC));
    ClockScope scope(clock);
    for (const bool health : {true, false}) {
        TAppSettings settings = DefaultSettings();
        settings.HealthColors = health;
        // Made once per pass and then asked at several times: the facts must hold what was read,
        // not a verdict for the moment of reading.
        const TTodayNeedFacts facts = TodayNeedFacts(&list, keys, settings);
        same(TodayNeedsOf(facts, settings, NeedsRowLimit, QDateTime()), TodayNeeds(&list, settings), NeedsRowLimit);
        // Two seconds are enough, since computer 2 was last seen one second after noon exactly 30
        // days before.
        clock->Advance(2000);  // computer 2 is now more than 30 days away
        same(TodayNeedsOf(facts, settings, NeedsRowLimit, QDateTime()), TodayNeeds(&list, settings), NeedsRowLimit);
        // A limit below the number of needs checks that the cut keeps the first rows and the full
        // count.
        same(TodayNeedsOf(facts, settings, 3, QDateTime()), TodayNeeds(&list, settings), 3);
        clock->Advance(qint64(60) * 86400000);  // red for some, more days for all
        same(TodayNeedsOf(facts, settings, NeedsRowLimit, QDateTime()), TodayNeeds(&list, settings), NeedsRowLimit);
        // Puts the clock back, so that the second pass starts from the same moment and the ids
        // below are those of the start time.
        clock->Advance(-qint64(60) * 86400000 - 2000);
    }
    const TAppSettings settings = DefaultSettings();
    const TTodayNeeds needs = TodayNeedsOf(TodayNeedFacts(&list, keys, settings), settings, NeedsRowLimit, QDateTime());
    // 6 is red for its memory; the rest are amber in the order of their kinds: disk space (5),
    // offline (1, 9, 3), BitLocker (4), Windows version (7). Within offline the customer is the
    // same but for its case, and the names b, B and c decide. Computer 2 is missing because it is
    // still short of 30 days.
    EXPECT_EQ(ids(needs.First), QList<int>({6, 5, 1, 9, 3, 4, 7}));
    // The card counts taken from the facts are those counted over the list.
    for (const bool health : {true, false}) {
        TAppSettings counted = DefaultSettings();
        counted.HealthColors = health;
        const TTodayNeedFacts facts = TodayNeedFacts(&list, keys, counted);
        // The same counts are made once from the records and once with the facts at hand; with
        // health colours off, disk and memory must be 0 both ways, while the missing key of
        // computer 4 still counts.
        const TTodayListCounts direct = TodayListCounts(&list, counted);
        const TTodayListCounts fromFacts = TodayListCounts(&list, counted, &facts);
        EXPECT_EQ(TodayCardsOf(nullptr, true, &fromFacts, counted).Cards, TodayCardsOf(nullptr, true, &direct, counted).Cards);
        EXPECT_EQ(direct.MissingKeys, 1);
        EXPECT_EQ(direct.LittleRam, health ? 1 : 0);
        EXPECT_EQ(direct.LowDisk, health ? 1 : 0);
    }
    // Facts read for another list (its keys do not fit) hold nothing.
    EXPECT_TRUE(TodayNeedFacts(&list, TListSortKeys(), settings).Computers.empty());
}

// The Needs list made with a list off the UI thread holds, rows and count, from the time it
// was made until the first moment it may come out otherwise: there it is made again.
TEST(TodayNeeds, TheListMadeWithTheFactsHoldsUntilAFindingChanges)
{
    const std::pair<const char*, JsonValue> away{"online", JsonValue::Bool(false)};
    const auto seen = [](const char* when) {
        return std::pair<const char*, JsonValue>{"last_seen", Str(QString::fromLatin1(when))};
    };
    const JsonValue list = JsonArrayOf({
        Computer(1, "a", "Alpha", "Windows 11 Pro", {away, seen("2026-12-01T06:00:00Z")}),   // listed, days grow
        Computer(2, "b", "Alpha", "Windows 11 Pro", {away, seen("2026-12-06T18:00:00Z")}),   // crosses 30 days
        Computer(3, "c", "Beta", "Windows 11 Pro", {seen("2026-01-01T00:00:00Z"), Ram(3)}),  // online
    });
    TListSortKeys keys;
    keys.Build(&list, {});
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC));
    ClockScope scope(clock);
    // Moves the clock to a given moment, backwards too, since the difference may be negative.
    const auto at = [&](qint64 msecs) { clock->Advance(msecs - clock->Now().toMSecsSinceEpoch()); };
    for (const bool health : {true, false}) {
        TAppSettings settings = DefaultSettings();
        settings.HealthColors = health;
        // The pass before may have left the clock on the next day.
        at(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        const TTodayNeedsShown shown = TodayNeedsShown(TodayNeedFacts(&list, keys, settings), settings, clock->Now());
        // Makes rows and count afresh from the list at the clock's present time, as the measure
        // for the ones made earlier.
        const auto direct = [&] {
            const QList<TNeed> needs = TodayNeeds(&list, settings);
            return std::pair{NeedsRows(needs, settings), int(needs.size())};
        };
        EXPECT_EQ(std::pair(shown.Rows, shown.Count), direct());
        // A list made at one moment does not hold for a time before it, for instance after the
        // clock was set back.
        EXPECT_FALSE(shown.HoldsAt(shown.MadeMsecs - 1));
        if (!health) {  // only missing keys: nothing changes with time
            EXPECT_TRUE(shown.HoldsAt(shown.MadeMsecs + qint64(400) * 86400000));
            continue;
        }
        // Computer 2 passes 30 days first (05 Jan 18:00), before computer 1's 36th day (06:00 on the 6th).
        EXPECT_EQ(shown.UntilMsecs, QDateTime(QDate(2027, 1, 5), QTime(18, 0, 0, 1), Qt::UTC).toMSecsSinceEpoch());
        // The last moment at which the list holds and the first at which it does not are both
        // compared with a fresh one. This shows that UntilMsecs is neither too late nor earlier
        // than needed.
        at(shown.UntilMsecs - 1);
        EXPECT_TRUE(shown.HoldsAt(shown.UntilMsecs - 1));
        EXPECT_EQ(std::pair(shown.Rows, shown.Count), direct());
        at(shown.UntilMsecs);
        EXPECT_FALSE(shown.HoldsAt(shown.UntilMsecs));
        EXPECT_NE(std::pair(shown.Rows, shown.Count), direct());
        // Made again then, it holds until computer 1's days offline grow.
        const TTodayNeedsShown later = TodayNeedsShown(TodayNeedFacts(&list, keys, settings), settings, clock->Now());
        // No extra millisecond here: the days shown are whole days, and the count goes from 35 to
        // 36 exactly when the 36th is complete.
        EXPECT_EQ(later.UntilMsecs, QDateTime(QDate(2027, 1, 6), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch());
        at(later.UntilMsecs - 1);
        EXPECT_EQ(std::pair(later.Rows, later.Count), direct());
        at(later.UntilMsecs);
        EXPECT_NE(std::pair(later.Rows, later.Count), direct());
    }
}

// A row about long absence opens the long-offline target, not tgOffline, which the Offline card
// uses for whoever is offline at the moment.
TEST(TodayNeeds, RowTargetsFollowTheKind)
{
    EXPECT_EQ(NeedGo(THealthKind::hkDisk), TTodayGo::tgDisk);
    EXPECT_EQ(NeedGo(THealthKind::hkRam), TTodayGo::tgRam);
    EXPECT_EQ(NeedGo(THealthKind::hkOffline), TTodayGo::tgOfflineLong);
    EXPECT_EQ(NeedGo(THealthKind::hkBitLocker), TTodayGo::tgBitLocker);
    EXPECT_EQ(NeedGo(THealthKind::hkOs), TTodayGo::tgOldWindows);
}

TEST(TodayNeeds, WithHealthColorsOffOnlyMissingKeysAreListed)
{
    TAppSettings settings = DefaultSettings();
    settings.HealthColors = false;
    // The first computer also has a red Windows version and a nearly full disk. With the switch
    // off these count neither as its finding nor towards More, so its row is amber with 0 more.
    const JsonValue list = JsonArrayOf({
        Computer(1, "Disk and key", "X", "Windows 7 Professional", {DiskTotal(), DiskFree(1), NoKey()}),
        Computer(2, "Disk only", "X", "Windows 11 Pro", {DiskTotal(), DiskFree(1), HasKey()}),
        Computer(3, "Deleted", "X", "Windows 11 Pro", {NoKey(), Deleted()}),
    });
    const QList<TNeed> needs = TodayNeeds(&list, settings);
    ASSERT_EQ(needs.size(), 1);
    EXPECT_EQ(needs[0].Kind, THealthKind::hkBitLocker);
    EXPECT_EQ(needs[0].More, 0);
    const QList<TNeedRow> rows = NeedsRows(needs, settings);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Go, TTodayGo::tgBitLocker);
    EXPECT_FALSE(rows[0].Bad);
    EXPECT_TRUE(rows[0].Hint.startsWith(QLatin1String("Disk and key: - No BitLocker recovery key in Syncro: ")))
        << rows[0].Hint.toStdString();
    EXPECT_TRUE(rows[0].Hint.endsWith(QLatin1String(".\n\nClick to open it on the Computers page.")));
}

TEST(TodayNeeds, AtMostTwoHundredRowsAndTheCountLine)
{
    JsonValue list = JsonValue::Array();
    // The names are padded to three digits so that their text order is the number order; without
    // it PC10 would come before PC2 and the last row would not be PC200.
    for (int i = 1; i <= 250; ++i)
        list.Append(Computer(i, QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0')), "X", "Windows 11 Pro", {NoKey()}));
    const TAppSettings settings = DefaultSettings();
    const QList<TNeed> needs = TodayNeeds(&list, settings);
    EXPECT_EQ(needs.size(), 250);
    const QList<TNeedRow> rows = NeedsRows(needs, settings);
    ASSERT_EQ(rows.size(), NeedsRowLimit);
    EXPECT_EQ(rows.first().Name, QLatin1String("PC001"));
    EXPECT_EQ(rows.last().Name, QLatin1String("PC200"));

    // Without a list the loading text wins over whatever count is given. The note on the first 200
    // starts at 201, since at 200 the rows are complete.
    const struct {
        bool HasList;
        int Needs;
        const char* Text;
    } cases[] = {
        {false, 0, "loading the computer list..."},
        {false, 12, "loading the computer list..."},
        {true, 0, "nothing right now"},
        {true, 1, "1 computer"},
        {true, 2, "2 computers"},
        {true, 200, "200 computers"},
        {true, 201, "201 computers, the first 200 shown"},
        {true, 250, "250 computers, the first 200 shown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NeedsCountText(c.HasList, c.Needs), QLatin1String(c.Text)) << c.Needs;
}

TEST(TodayNeeds, AmpersandsStayAsTyped)
{
    // Both texts hold an ampersand, which the rows must pass on single and not doubled for a Qt
    // label.
    const JsonValue list = JsonArrayOf({Computer(1, "R&D PC", "Berg & Sønn", "Windows 11 Pro", {NoKey()})});
    const TAppSettings settings = DefaultSettings();
    const QList<TNeedRow> rows = NeedsRows(TodayNeeds(&list, settings), settings);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Name, QStringLiteral("R&D PC"));
    EXPECT_EQ(rows[0].Customer, QStringLiteral("Berg & Sønn"));
}

TEST(TodayNeeds, ShortFormOfAFinding)
{
    // The short form is the first sentence, trimmed and without one closing full stop or colon. It
    // also ends at a space and bracket that no digit follows: "(8%)" stays and "(more than" is
    // cut. A dot inside "1.2.3" does not end the sentence, as no space follows it.
    const struct {
        const char* Why;
        const char* Short;
    } cases[] = {
        {"Low disk space: 8 GB free of 100 GB (8%). Limit in Settings: 10% or 10 GB.",
         "Low disk space: 8 GB free of 100 GB (8%)"},
        {"Offline for 40 days (more than 30 days, set in Settings).", "Offline for 40 days"},
        {"Windows 10 support ended in October 2025 (security updates only with paid Extended Security Updates). "
         "Plan the move to Windows 11.",
         "Windows 10 support ended in October 2025"},
        {"A (1) b (2) c (x) d (3)", "A (1) b (2) c"},
        {"Ends in a bracket (", "Ends in a bracket"},
        {"Digit then letter (9 left) (see below)", "Digit then letter (9 left)"},
        {"No gap(here). Rest", "No gap(here)"},
        {"Heading:", "Heading"},
        {"Two dots..", "Two dots."},
        {"  \tPadded.  ", "Padded"},
        {"First. Second. Third.", "First"},
        {"Version 1.2.3 is old.", "Version 1.2.3 is old"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortReason(QString::fromUtf8(c.Why)), QString::fromUtf8(c.Short)) << c.Why;
}

// ---- the page in a window ------------------------------------------------------------

class TodayPageTest : public EnvTest {
protected:
    // The settings are saved before a test makes its window, which then starts on the demo data.
    // They are loaded first so that the other settings keep their values. The back end and the
    // workbench are put in after the reset and before the window needs them.
    void SetUp() override
    {
        Reset();
        InstallLocalBackend();
        InstallWorkbench();
        TAppSettings settings;
        settings.Load();
        settings.Mode = QStringLiteral("standalone");
        settings.StandaloneData = QStringLiteral("demo");
        settings.Save();
    }
    void TearDown() override
    {
        // Background work must have ended before the shared state is reset under it; the wait
        // gives up after 5 seconds. The zoom is put back because one test here changes it.
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
        ResetZoom();
    }
    static void Reset() { pelidor::test::ResetWindowState(); }
    static void Settle() { pelidor::test::SettleWindows(); }
    // The page is looked up through the window's workbench, so InstallWorkbench must have run
    // before the window was made; the reference is good while the window lives.
    static TTodayPage& Page(TMainForm& form)
    {
        TTodayPage* page = WorkbenchOf(form).Today;
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // Pairs card and widget by position, which relies on the widgets being children of the area in
    // card order. Returns null when no card has the title.
    static QWidget* CardWidget(TTodayPage& page, const QString& title)
    {
        const QList<TTodayCard> cards = page.Cards();
        const QList<QWidget*> widgets =
            page.CardArea()->findChildren<QWidget*>(QStringLiteral("TodayCard"), Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < cards.size() && i < widgets.size(); ++i)
            if (cards[i].Title == title)
                return widgets[i];
        return nullptr;
    }
    static void Click(QWidget* widget) { pelidor::test::ClickMiddle(widget); }
};

TEST_F(TodayPageTest, SampleDataFillsTheCardsAndTheList)
{
    ZoneScope zone("UTC");
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Three sample computers were last seen on 20 November, 46 days before.
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC)));
    // Declared after the scopes and so destroyed before them: the window never outlives the clock
    // and locale it was made under.
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    Settle();
    form.ShowPage(piToday);
    Settle();
    TTodayPage& page = Page(form);
    const QList<TTodayCard> expected = {
        {"Computers", "11", ThemeTextColor(), "all sources", TTodayGo::tgAll},
        {"Online now", "8", ThemeGoodColor(), {}, TTodayGo::tgOnline},
        {"Offline", "3", ThemeBadColor(), {}, TTodayGo::tgOffline},
        {"Customers", "3", ThemeAccentColor(), {}, TTodayGo::tgCustomers},
        {"Without a purpose", "7", ThemeWarnColor(), {}, TTodayGo::tgNone},
        {"Low disk space", "0", ThemeWarnColor(), "computers under the limit", TTodayGo::tgDisk},
        {"Little memory", "0", ThemeWarnColor(), "for their Windows version", TTodayGo::tgRam},
        {"Last Syncro sync", "05:30", ThemeTextColor(), "30/11/2026  11 computers", TTodayGo::tgNone},
        {"Alerts", "0", ThemeGoodColor(), "BitLocker key missing (8 not checked)", TTodayGo::tgBitLocker},
    };
    EXPECT_EQ(page.Cards(), expected);

    // From 20 November to 5 January is 10 + 31 + 5 = 46 days. The findings are alike, so customer
    // and then name set the order.
    QStringList rows;
    for (const TNeedRow& row : page.NeedRows())
        rows << row.Customer + QLatin1Char('/') + row.Name + QLatin1Char('/') + row.Reason;
    EXPECT_EQ(rows, QStringList({"Berg Bygg AS/BB-TABLET/Offline for 46 days", "Fjord Dental AS/FD-XRAY/Offline for 46 days",
                                 "Nordlys Regnskap/NR-PC02/Offline for 46 days"}));
    EXPECT_EQ(page.NeedsList()->count(), 3);
    // The tooltip keeps the bracket "(more ..." that the short reason in the row has lost.
    EXPECT_TRUE(page.NeedsList()->item(0)->toolTip().contains(QLatin1String("BB-TABLET: - Offline for 46 days (more")));
    EXPECT_EQ(page.NeedsCount()->text(), QLatin1String("3 computers"));
    EXPECT_EQ(page.NeedsList()->objectName(), QLatin1String("TodayNeedsList"));

    // A failed sync shows in the status row.
    const JsonValue failed = Summary(R"({"status":"failed","error":"Syncro is down."})");
    page.ShowSummary(&failed);
    EXPECT_EQ(form.StatusText(), QLatin1String("Last sync failed: Syncro is down."));
    // The summary given says 40 computers, but a list is loaded, so the card stays at the list's
    // 11.
    EXPECT_EQ(page.Cards()[0].Value, QLatin1String("11"));
    EXPECT_EQ(page.Cards()[7].Value, QLatin1String("failed"));
    // The same answer again keeps the cards as they are.
    const QPointer<QWidget> kept = CardWidget(page, "Computers");
    ASSERT_TRUE(kept);
    page.ShowSummary(&failed);
    EXPECT_EQ(CardWidget(page, "Computers"), kept.data());
}

TEST_F(TodayPageTest, CardsAndRowsOpenTheComputersPageAfterTheClick)
{
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC)));
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    form.ShowPage(piToday);
    Settle();
    TTodayPage& page = Page(form);

    // Cards that lead nowhere take no pointer and no click.
    QWidget* purpose = CardWidget(page, "Without a purpose");
    ASSERT_NE(purpose, nullptr);
    EXPECT_TRUE(purpose->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_NE(purpose->cursor().shape(), Qt::PointingHandCursor);
    // Tried both ways: a click on the widget, which the attribute lets through, and a direct call
    // with the empty target.
    Click(purpose);
    page.CardClick(TTodayGo::tgNone);
    QApplication::processEvents();
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piToday));

    QWidget* offline = CardWidget(page, "Offline");
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(offline->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(offline->toolTip(), QLatin1String("Click to see the computers that are offline"));
    Click(offline);
    // The page is changed by a queued call, so right after the click the old page is still in
    // front and the change has to be waited for.
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piToday));  // not inside the click
    ASSERT_TRUE(WaitUntil([&] { return form.Tabs()->currentIndex() == piComputers; }));

    form.ShowPage(piToday);
    Settle();
    ASSERT_EQ(page.NeedsList()->count(), 3);
    // Three rows have the indexes 0 to 2; an index outside them must be ignored.
    page.NeedsItemClick(3);  // beyond the rows
    page.NeedsItemClick(-1);
    QApplication::processEvents();
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piToday));
    page.NeedsItemClick(0);
    // The list is rebuilt before the queued call runs: the call still carries its row.
    page.FillNeedsTable();
    ASSERT_TRUE(WaitUntil([&] { return form.Tabs()->currentIndex() == piComputers; }));
}

// A card's or a row's click sets a chip on the Computers page: every list the window
// prepares comes with the values of those chips' kinds made, beside the active chips' own.
TEST_F(TodayPageTest, EveryListBringsTheValuesOfTheChipsThatCardsAndRowsSet)
{
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    // Customer is a kind that comes from an active chip; status comes from an active chip and from
    // the online and offline cards, which is why it is counted below: it must be there once, not
    // twice.
    form.Settings().Filters = {
        FilterChipText({TFilterKind::fkCustomer, QStringLiteral("Berg Bygg AS"), true, TChipMatch::cmGroup}),
        FilterChipText({TFilterKind::fkStatus, QStringLiteral("online"), true, TChipMatch::cmGroup})};
    const QList<TFilterKind> kinds = TMainFormTestAccess::Snapshot(form).ChipKinds;
    int set = 0;
    // Goes through the targets by number, so a new one is covered without a change here. Those
    // without a chip are skipped, and set makes sure that not all of them were.
    for (int go = 0; go < TodayGoCount; ++go) {
        TFilterChip chip;
        if (!TodayGoChip(TTodayGo(go), chip))
            continue;
        ++set;
        EXPECT_TRUE(kinds.contains(chip.Kind)) << go;
    }
    EXPECT_GT(set, 0);
    EXPECT_TRUE(kinds.contains(TFilterKind::fkCustomer));
    EXPECT_EQ(kinds.count(TFilterKind::fkStatus), 1);
    // Kinds that no card, row or active chip sets are left to the chip that asks for them.
    EXPECT_FALSE(kinds.contains(TFilterKind::fkCpu));
}

// ---- a new list while the page is in front or behind ------------------------------------

// The summary the local back end answers: its "customers" tell the reads apart. Every read
// is counted; one may be held until released, and reads may fail.
class TSummaryBackend {
public:
    TSummaryBackend()
    {
        // The lambda holds this, so another back end must be installed before this object goes.
        // Requests for other paths are answered as usual.
        SetLocalBackend(
            [this](const QString& path, const QString& body, bool syncro) -> QByteArray {
                if (path != u"/api/v1/summary")
                    return AnswerLocallyUtf8(path, body, syncro);
                std::unique_lock guard(FLock);
                // Counted before the hold and the failure, so a held or failing read counts as
                // well.
                ++FReads;
                // The answer is built before the hold, so a later call of Answer cannot change its
                // customers. FFail, however, is looked at after the hold.
                JsonValue summary = Summary();
                summary.Set(QStringLiteral("customers"), JsonValue::Number(qint64(FCustomers)));
                // The exchange takes the flag back at once, so one read is held and those after it
                // pass.
                if (std::exchange(FHoldNext, false)) {
                    FHeld = true;
                    // Waiting gives up the lock, so Answer and other reads can go on meanwhile.
                    // The 10 seconds keep a test that forgets Release from hanging.
                    FChanged.wait_for(guard, std::chrono::seconds(10), [this] { return !FHeld; });
                }
                // This message is what the status row shows when the summary fails.
                if (FFail)
                    throw EPelidorApi(QStringLiteral("The summary could not be read."));
                return summary.ToCompact();
            },
            &BuildComputerList);
    }
    // A read still waiting would otherwise go on using the lock and the condition of an object
    // that is gone.
    ~TSummaryBackend() { Release(); }
    // What the reads answer from now on; the next one, with holdNext, waits until Release
    // (with its answer read already).
    void Answer(int customers, bool fail = false, bool holdNext = false)
    {
        std::lock_guard guard(FLock);
        FCustomers = customers;
        FFail = fail;
        FHoldNext = holdNext;
    }
    int Reads() const { return FReads; }
    bool Holding() const { return FHeld; }
    void Release()
    {
        {
            // Changed under the lock, so that the waiting thread cannot miss it between its check
            // and going to sleep. With nothing held the call does no harm.
            std::lock_guard guard(FLock);
            FHeld = false;
        }
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FCustomers = 0;
    bool FFail = false;
    bool FHoldNext = false;
    // Atomic because the tests poll both values without taking FLock.
    std::atomic<int> FReads = 0;
    std::atomic<bool> FHeld = false;
};

class TodayNewListTest : public TodayPageTest {
protected:
    void SetUp() override
    {
        // The base class installs the usual local back end, so it has to run before Backend takes
        // its place. The customers are set to 1 before the window is made, so its first summary
        // already has the number the tests start from.
        TodayPageTest::SetUp();
        Backend = std::make_unique<TSummaryBackend>();
        Backend->Answer(1);
        Form = std::make_unique<TMainForm>();
        ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        Form->ShowPage(piToday);
        Settle();
    }
    void TearDown() override
    {
        // A held read is let go first, or the waits below would run against it. The window goes
        // before the shared state is reset, and the usual back end returns before Backend, which
        // the installed lambda points to, is destroyed.
        Backend->Release();
        Form.reset();
        TodayPageTest::TearDown();
        InstallLocalBackend();
    }
    // The cards, rows and count line of the page filled from scratch on the UI thread: the
    // shown list read whole, with the summary whose customers are given.
    void ExpectRebuilt(int customers)
    {
        // Expected values come from the functions tested above, run on the store's present list
        // with the window's present settings. Facts prepared under older limits therefore show up
        // as a difference.
        TTodayPage& page = Page(*Form);
        JsonValue summary = Summary();
        summary.Set(QStringLiteral("customers"), JsonValue::Number(qint64(customers)));
        const TAppSettings& settings = Form->Settings();
        const JsonValue* computers = ComputerStore().Computers();
        EXPECT_EQ(page.Cards(), TodayCards(&summary, ComputerStore().HasData(), computers, settings).Cards);
        const QList<TNeed> needs = TodayNeeds(computers, settings);
        EXPECT_EQ(page.NeedRows(), NeedsRows(needs, settings));
        EXPECT_EQ(page.NeedsCount()->text(), NeedsCountText(true, int(needs.size())));
        EXPECT_EQ(page.NeedsList()->count(), page.NeedRows().size());
    }
    // Declared before Form, so that if members are left to their destructors the window goes
    // first.
    std::unique_ptr<TSummaryBackend> Backend;
    std::unique_ptr<TMainForm> Form;
};

// A new list shows on the page as a fill from scratch gives it, whatever happened while it
// was on its way: the page brought to the front or sent behind, the summary's answer before
// or after the swap, other health limits, a summary that could not be read. While the page
// stays in front, the summary is read once, with the list, and nothing on the UI thread.
TEST_F(TodayNewListTest, ANewListShowsAsAFillFromScratchWhateverHappenedOnItsWay)
{
    // Holds the time still, so that the days offline on the page and in the rebuilt list cannot
    // differ.
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC)));
    TTodayPage& page = Page(*Form);
    struct TCase {
        const char* Name;
        bool FrontAsked;   // the page in front when the list is asked for
        bool FrontSwap;    // ... when it is swapped in (else it is shown afterwards)
        bool AnswerFirst;  // the summary read with the list answers before the swap
        bool OtherLimits;  // the disk limit changes while the list is on its way
        bool Fails;        // the summary cannot be read
        int Reads;         // summary reads until the page shows the list (-1: not counted)
    };
    // Where the page stays in front, the 1 is the read made with the list, so the swap adds none.
    // Where it is behind throughout, the 1 is the read made when it is shown. Coming to the front
    // or changing limits on the way may add reads, so those are not counted.
    const TCase cases[] = {
        {"in front, answer after the swap", true, true, false, false, false, 1},
        {"in front, answer before the swap", true, true, true, false, false, 1},
        {"sent behind on its way, shown later", true, false, false, false, false, -1},
        {"brought to the front on its way", false, true, false, false, false, -1},
        {"other limits on its way", true, true, false, true, false, -1},
        {"other limits, answer first", true, true, true, true, false, -1},
        {"the summary cannot be read", true, true, true, false, true, 1},
        {"behind throughout, shown later", false, false, false, false, false, 1},
    };
    // Matches the customers set in SetUp. Each case counts this up by one and the list size by 40
    // (340, 380, ...), so the numbers on the page tell which summary and which list it shows.
    int customers = 1;
    int size = 300;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->ShowPage(c.FrontAsked ? piToday : piComputers);
        Settle();
        const int shownCustomers = customers;
        Backend->Answer(++customers, c.Fails);
        const int reads = Backend->Reads();
        const QString status = Form->StatusText();
        // With the page in front, preparing the list also starts the summary read that belongs to
        // it.
        const auto answer = TMainFormTestAccess::Prepare(*Form, test::SyntheticComputerList(size += 40));
        // The prepared facts were read with the old disk limit, so the page may not use them as
        // they are and must count again.
        if (c.OtherLimits)
            Form->Settings().HealthDiskGB += 5;
        if (c.AnswerFirst) {
            // A counted read is not yet an answer that has arrived, so the background work must
            // have ended too.
            ASSERT_TRUE(WaitUntil([&] { return Backend->Reads() > reads && BackgroundWorkCount() == 0; }));
            QApplication::processEvents();  // the answer, shown with the list before
            if (!c.Fails) {
                ASSERT_EQ(CardOf(page.Cards(), "Customers")->Value, QString::number(customers));
            }
        }
        if (c.FrontSwap != c.FrontAsked)
            Form->ShowPage(c.FrontSwap ? piToday : piComputers);
        // Taken after the change of page, just before the swap, so that only the swap could change
        // the cards of a page behind.
        const QList<TTodayCard> before = page.Cards();
        TMainFormTestAccess::HandOver(*Form, answer);
        Settle();
        if (!c.FrontSwap) {
            EXPECT_EQ(page.Cards(), before);  // a page behind waits to be shown
            Form->ShowPage(piToday);
            // The newest list's counts at once, before the summary read on showing answers.
            EXPECT_EQ(CardOf(page.Cards(), "Computers")->Value, QString::number(ComputerStore().Computers()->Count()));
            Settle();
        }
        if (c.Reads >= 0) {
            EXPECT_EQ(Backend->Reads() - reads, c.Reads);
        }
        if (c.Fails) {
            // The list's counts show with the summary read before, the error in the status row.
            EXPECT_EQ(Form->StatusText(), QLatin1String("The summary could not be read."));
            // The status text from before the case differs, so the message belongs to this failure
            // and is not left over.
            EXPECT_NE(status, Form->StatusText());
            ExpectRebuilt(shownCustomers);
            // Both the back end and the counter return to the number still shown. With 7 customers
            // shown, the failing case asks for 8 and goes back to 7, and the next case asks for 8
            // again.
            Backend->Answer(customers = shownCustomers);
        } else {
            ExpectRebuilt(customers);
        }
        // With no rows the comparisons above would hold without having checked anything.
        ASSERT_GT(page.NeedRows().size(), 0);
    }
    // Every computer's branch tags read again (the list shown was read while the page was
    // behind): nothing here reads them, nothing is read.
    const int reads = Backend->Reads();
    const QList<TTodayCard> cards = page.Cards();
    // Neither the cards nor the rows use branch tags, so this notice must cause no summary read
    // and leave the cards as they were.
    ComputerStore().BranchesChanged();
    Settle();
    EXPECT_EQ(Backend->Reads(), reads);
    EXPECT_EQ(page.Cards(), cards);
    ExpectRebuilt(customers);
}

// A read asked for later answers first: the summary read with the list, answering after it,
// does not take its place.
TEST_F(TodayNewListTest, AnOlderSummaryAnsweringLastIsLeftOut)
{
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC)));
    TTodayPage& page = Page(*Form);
    // The next read will be held with 2 as its customers; it is the one that Prepare starts.
    Backend->Answer(2, false, true);
    const auto answer = TMainFormTestAccess::Prepare(*Form, test::SyntheticComputerList(200));
    // Without this wait the held place could go to the read that Refresh makes.
    ASSERT_TRUE(WaitUntil([&] { return Backend->Holding(); }));
    // Reaches only later reads: the held one has its 2 already.
    Backend->Answer(3);
    page.Refresh();
    // Card 3 is Customers; its 3 shows that the later read has answered while the older one still
    // waits.
    ASSERT_TRUE(WaitUntil([&] { return !page.Cards().isEmpty() && page.Cards()[3].Value == u"3"; }));
    // The list is swapped in before the release, so its own summary arrives last and would put 2
    // back if the page took answers as they come.
    TMainFormTestAccess::HandOver(*Form, answer);
    Backend->Release();
    Settle();
    ExpectRebuilt(3);
}

TEST_F(TodayPageTest, CardAreaFitsItsWidthAndAListIsReadWhenNoneIsLoaded)
{
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    form.ShowPage(piToday);
    Settle();
    TTodayPage& page = Page(form);
    QWidget* area = page.CardArea();
    const int cards = int(page.Cards().size());
    ASSERT_GT(cards, 0);
    // The layout follows the window's width only once it is shown.
    form.show();
    QList<int> heights;
    for (int width : {600, 1000, 1800}) {
        form.resize(width, 900);
        // The condition is never true, so this simply runs the event loop for 50 ms and lets the
        // resize reach the cards.
        WaitUntil([] { return false; }, 50);
        EXPECT_EQ(area->height(), TodayCardsHeight(area->width(), cards)) << width;
        heights << area->height();
    }
    // A wider window holds more columns and so fewer rows; this rules out a height that merely
    // agrees with a width that did not change.
    EXPECT_GT(heights[0], heights[1]);
    EXPECT_GT(heights[1], heights[2]);

    // Without a list the Alerts card waits and the list is read.
    pelidor::testing::ResetComputerStore();
    const JsonValue summary = Summary();
    // Showing a summary while the store is empty is what starts the read of the list, awaited at
    // the end. The checks between run before its data can be shown.
    page.ShowSummary(&summary);
    EXPECT_EQ(page.Cards().last().Value, QLatin1String("..."));
    EXPECT_EQ(page.NeedsCount()->text(), QLatin1String("loading the computer list..."));
    EXPECT_EQ(page.NeedsList()->count(), 0);
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
}

}  // namespace

TEST_F(TodayPageTest, CardsAndRowsFollowTheZoomWithoutOverlapping)
{
    // Three sample computers were last seen long before: they are listed.
    ClockScope clock(std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC)));
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    form.ShowPage(piToday);
    form.resize(1800, 900);
    form.show();
    Settle();
    TTodayPage& page = Page(form);
    QWidget* area = page.CardArea();
    // Found once and measured at each zoom, so the cards must be resized in place and not made
    // anew.
    const QList<QWidget*> cards = area->findChildren<QWidget*>(QStringLiteral("TodayCard"), Qt::FindDirectChildrenOnly);
    ASSERT_GE(cards.size(), 5);
    auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("TodayScroll"));
    ASSERT_NE(scroll, nullptr);
    // Goes up and then back to 100, so shrinking is checked as well as growing.
    for (int zoom : {120, 150, 200, 100}) {
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        Settle();
        const double scale = zoom / 100.0;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            // A card is 220 x 120 at 100 percent, the size that TodayCardsHeight reckons with.
            EXPECT_EQ(cards[i]->size(), QSize(ToPixels(220), ToPixels(120))) << zoom;
            EXPECT_TRUE(area->rect().contains(cards[i]->geometry())) << zoom << " card " << i;
            // Shown whole without scrolling sideways where one card fits at all.
            if (scroll->viewport()->width() >= ToPixels(220)) {
                EXPECT_LE(cards[i]->geometry().right(), scroll->viewport()->width()) << zoom << " card " << i;
            }
            // Starting at i + 1 compares each pair once and no card with itself.
            for (qsizetype j = i + 1; j < cards.size(); ++j)
                EXPECT_FALSE(cards[i]->geometry().intersects(cards[j]->geometry())) << zoom << " " << i << "/" << j;
        }
        // The area can be wider than what is visible, and the columns must follow the visible
        // part.
        const int shown = std::min(area->width(), scroll->viewport()->width());
        // TodayCardsHeight works in unzoomed units, so the width is divided by the scale first and
        // the height scaled afterwards. At 200 percent a visible width of 912 pixels is 456 units,
        // just enough for two columns.
        EXPECT_EQ(area->height(), ToPixels(TodayCardsHeight(int(shown / scale), int(cards.size())))) << zoom;
        // The rows grow with the zoom.
        ASSERT_GT(page.NeedsList()->count(), 0);
        EXPECT_EQ(page.NeedsList()->visualItemRect(page.NeedsList()->item(0)).height(), ToPixels(28)) << zoom;
    }
}
