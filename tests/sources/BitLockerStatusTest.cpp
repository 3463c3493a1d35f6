/*
 * Checks how an asset's BitLocker data becomes a short state, a detail object and an entry in the
 * status file, and how a refresh pass over downloaded records keeps that file current. The plain
 * tests feed parsed JSON straight to the conversion functions. The fixture tests add a server with
 * set answers, a manual clock and a configuration folder, because the pass depends on all three:
 * it picks records by the age of their entries, pauses between requests, and writes its results
 * both into the records and into the file. Direct loads and saves of the file are made while
 * holding BitLockerStatusLock.
 */
#include "sources/BitLockerStatus.h"

#include "core/Basics.h"
#include "fixtures/SyncroFixture.h"
#include "sources/ComputerRecord.h"
#include "sources/SyncroClient.h"
#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <numeric>

// QString lies in the global namespace, so this has to as well for GoogleTest to find it by
// argument-dependent lookup.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureRequest;
using pelidor::test::SyncroFixture;

namespace {

using test::J;

// Comparing compact text also checks the order of members. A null pointer becomes "(none)", so a
// missing value fails the comparison instead of crashing the test.
std::string Compact(const JsonValue* value)
{
    return value ? value->ToCompact().toStdString() : std::string("(none)");
}

// Builds records with just an id and an operating system, in the order given, so a test can
// address them by index: records.At(0) is the first pair.
JsonValue Records(const QList<std::pair<int, const char*>>& idAndOs)
{
    JsonValue list = JsonValue::Array();
    for (const auto& [id, os] : idAndOs) {
        JsonValue r = JsonValue::Object();
        r.Add(QStringLiteral("syncro_id"), JsonValue::Number(qint64(id)));
        r.Add(QStringLiteral("os"), JsonValue::String(QString::fromLatin1(os)));
        list.Append(std::move(r));
    }
    return list;
}

class BitLockerStatusTest : public test::EnvTest {
protected:
    // One test sets the process-wide shutdown flag, which must not reach the tests after it.
    void TearDown() override { pelidor::testing::ResetProcessState(); }

    // The records are changed in place. By default the pass treats them as the complete download,
    // which lets it remove entries of assets that are not among them.
    void Pass(JsonValue& records, TBitLockerPass scope = TBitLockerPass::WholeDownload, const SyncroProgress& progress = {})
    {
        THttpClient client = NewSyncroClient(SyncroFixture::Token());
        RefreshBitLocker(client, SyncroFixture::Subdomain(), records, progress, scope);
    }

    JsonValue Stored()
    {
        std::lock_guard guard(BitLockerStatusLock());
        return LoadBitLockerStatus();
    }

    QStringList AskedIds() const
    {
        // The path starts with a slash, so section 0 is empty, section 1 is "customer_assets" and
        // section 2 is the id: "/customer_assets/4/bitlocker" gives "4". The order is that of the
        // requests.
        QStringList ids;
        for (const QString& p : Fixture.Paths())
            if (p.endsWith(QLatin1String("/bitlocker")))
                ids << p.section(QLatin1Char('/'), 2, 2);
        return ids;
    }

    // The start is fixed in UTC and then converted, so the times in these tests hold in any time
    // zone. The clock advances with the pauses of the code under test.
    std::shared_ptr<test::ManualClock> Clock = std::make_shared<test::ManualClock>(
        QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC).toLocalTime());
    test::ClockScope Scope{Clock};
    SyncroFixture Fixture;
};

}  // namespace

// ---- summary and detail ----------------------------------------------------------------

TEST(BitLockerStatusSummary, StateAndDrives)
{
    // "not supported" needs a real false and no volumes: with a volume, or with the text "FALSE",
    // the state is "no key". In the last row C: occurs twice and is listed once, E: has no key and
    // is left out, and the quote in the drive name is removed.
    const struct {
        const char* json;  // nullptr: no object
        const char* state;
        const char* drives;
    } cases[] = {
        {nullptr, "not reported", ""},
        {R"({"supported":false,"volumes":[]})", "not supported", ""},
        {R"({"supported":false})", "not supported", ""},
        {R"({"supported":false,"volumes":[{"mount_point":"C:","recovery_keys":[]}]})", "no key", ""},
        {R"({"supported":"FALSE"})", "no key", ""},
        {R"({"supported":true})", "no key", ""},
        {R"({"volumes":[{"mount_point":"C:","recovery_keys":[{"id":1}]},{"mount_point":"D\"x","recovery_keys":[{"id":2}]},
                        {"mount_point":"C:","recovery_keys":[{"id":3}]},{"mount_point":"E:","recovery_keys":[]}]})",
         "key", "C:,Dx"},
    };
    for (const auto& c : cases) {
        const JsonValue value = c.json ? J(c.json) : JsonValue();
        // A null pointer stands for an asset without BitLocker data, which differs from an empty
        // object.
        const TBitLockerSummary summary = BitLockerSummary(c.json ? &value : nullptr);
        EXPECT_EQ(summary.State, QString::fromLatin1(c.state)) << (c.json ? c.json : "none");
        EXPECT_EQ(summary.Drives, QString::fromLatin1(c.drives)) << (c.json ? c.json : "none");
    }
}

TEST(BitLockerStatusSummary, DetailProtectionAndLowestPercent)
{
    // Protection is "on" or "off" only when the volumes agree, ignoring case and blanks; "On"
    // beside anything else is "partly". The percentage is the lowest whole number that is not
    // negative, also when given as text: of 100, "45", "x", 12.5 and -1 the result is 45.
    const struct {
        const char* json;
        const char* protection;
        const char* percent;
    } cases[] = {
        {R"({"volumes":[{"protection_status":" On "},{"protection_status":"on"}]})", "on", ""},
        {R"({"volumes":[{"protection_status":"On"},{"protection_status":"Off"}]})", "partly", ""},
        {R"({"volumes":[{"protection_status":"OFF"}]})", "off", ""},
        {R"({"volumes":[{"protection_status":"On"},{"protection_status":"Suspended"}]})", "partly", ""},
        {R"({"volumes":[{"protection_status":"Unknown"}]})", "unknown", ""},
        {R"({"supported":false,"volumes":[]})", "", ""},
        {R"({"supported":true})", "unknown", ""},
        {R"({"volumes":[{"encryption_percentage":100},{"encryption_percentage":"45"},{"encryption_percentage":"x"},
                        {"encryption_percentage":12.5},{"encryption_percentage":-1}]})", "unknown", "45"},
    };
    for (const auto& c : cases) {
        const JsonValue value = J(c.json);
        const JsonValue detail = BitLockerDetail(&value);
        EXPECT_EQ(JStr(detail, u"bitlocker_protection"), QString::fromLatin1(c.protection)) << c.json;
        EXPECT_EQ(JStr(detail, u"bitlocker_percent"), QString::fromLatin1(c.percent)) << c.json;
    }

    // The bare 5 is no volume object and is left out of the list, yet it counts as a volume
    // without a status, so the protection is "partly" although C: is on. The unknown member x is
    // dropped.
    const JsonValue full = J(R"({"tpm_status":"Ready","tpm_specification_version":"2.0","volumes":[
        {"mount_point":"C:","protection_status":"On","encryption_status":"FullyEncrypted","encryption_percentage":100,"x":1}, 5]})");
    // The cast allows taking the address of the temporary, which lives until the end of the whole
    // expression; Compact returns its own string.
    EXPECT_EQ(Compact(&static_cast<const JsonValue&>(BitLockerDetail(&full))),
              R"({"bitlocker_volumes":[{"mount_point":"C:","protection_status":"On","encryption_status":"FullyEncrypted",)"
              R"("encryption_percentage":"100"}],"tpm_status":"Ready","tpm_version":"2.0","bitlocker_protection":"partly",)"
              R"("bitlocker_percent":"100"})");
    // Without data these three members are still present, while the TPM members are absent.
    const JsonValue none = BitLockerDetail(nullptr);
    EXPECT_EQ(Compact(&none), R"({"bitlocker_volumes":[],"bitlocker_protection":"","bitlocker_percent":""})");
}

TEST(BitLockerStatusSummary, FindsTheAssetsOwnObjectWithVolumes)
{
    // An object without volumes does not count as BitLocker data, even under the right name.
    EXPECT_EQ(FindBitLockerData(J(R"({"properties":{"bitlocker":{"supported":true}}})")), nullptr);
    // The result points into the searched document, so it is kept in a variable while found is in
    // use. The member name matches in any letter case.
    const JsonValue nested = J(R"({"properties":{"x":{"BitLocker":{"volumes":[],"n":1}}}})");
    const JsonValue* found = FindBitLockerData(nested);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(JStr(found, u"n"), QStringLiteral("1"));
    // Deeper than four levels below the asset is not searched.
    EXPECT_EQ(FindBitLockerData(J(R"({"a":{"b":{"c":{"d":{"e":{"bitlocker":{"volumes":[]}}}}}}})")), nullptr);
    // The groups a, b, c and d are the four allowed levels; e in the line above is one too many.
    EXPECT_NE(FindBitLockerData(J(R"({"a":{"b":{"c":{"d":{"bitlocker":{"volumes":[]}}}}}})")), nullptr);
}

TEST(BitLockerStatusSummary, ApplyMovesStateToTheEndAndReplacesDetailInPlace)
{
    JsonValue record = J(R"({"id":1,"bitlocker_state":"old","tpm_status":"x","name":"PC"})");
    const JsonValue detail = J(R"({"tpm_status":"Ready","bitlocker_percent":"5"})");
    // The old bitlocker_state is removed and added at the end, whereas tpm_status keeps its place
    // with a new value. Detail members the record did not have, here bitlocker_percent, follow
    // last.
    ApplyBitLockerFields(record, QStringLiteral("key"), QStringLiteral("C:"), QStringLiteral("2026-03-14T12:00:00.000Z"), &detail);
    EXPECT_EQ(Compact(&record), R"({"id":1,"tpm_status":"Ready","name":"PC","bitlocker_state":"key","bitlocker_drives":"C:",)"
                                R"("bitlocker_checked":"2026-03-14T12:00:00.000Z","bitlocker_percent":"5"})");
}

// ---- the status file ------------------------------------------------------------------------

TEST_F(BitLockerStatusTest, StoreReplacesOneEntryAndWritesCompactUtf8WithMark)
{
    const JsonValue detail = J(R"({"bitlocker_volumes":[{"mount_point":"Å:"}]})");
    StoreBitLockerStatus(QStringLiteral("7"), QStringLiteral("key"), QStringLiteral("Å:"), QStringLiteral("t1"), &detail);
    StoreBitLockerStatus(QStringLiteral("8"), QStringLiteral("no key"), QString(), QStringLiteral("t2"), nullptr);
    // The second entry for 7 replaces the first as a whole: its detail is gone, not merged, and 7
    // now stands behind 8 in the file.
    StoreBitLockerStatus(QStringLiteral("7"), QStringLiteral("not reported"), QString(), QStringLiteral("t3"), nullptr);
    EXPECT_EQ(BitLockerStatusFileName(), Env.ConfigFolder() + QStringLiteral("/bitlocker-status.json"));
    const QByteArray bytes = test::ReadFileBytes(BitLockerStatusFileName());
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") +
                         R"({"8":{"state":"no key","drives":"","checked_at":"t2"},"7":{"state":"not reported","drives":"","checked_at":"t3"}})");

    // The record holds the id as a number and the file as a member name; both must lead to the
    // same entry.
    JsonValue record = J(R"({"syncro_id":8})");
    EXPECT_TRUE(ApplyStoredBitLocker(record));
    EXPECT_EQ(JStr(record, u"bitlocker_state"), QStringLiteral("no key"));
    JsonValue other = J(R"({"syncro_id":9})");
    // Without an entry the record stays as it was. The same record is used again below, once asset
    // 9 has been stored.
    EXPECT_FALSE(ApplyStoredBitLocker(other));
    EXPECT_EQ(other.Find(u"bitlocker_state"), nullptr);

    StoreBitLockerStatus(QStringLiteral("9"), QStringLiteral("key"), QStringLiteral("Å:"), QStringLiteral("t4"), &detail);
    // Letters outside ASCII are written as escapes, in the drives as well as in the detail.
    EXPECT_TRUE(test::ReadFileBytes(BitLockerStatusFileName()).contains(R"("drives":"\u00C5:")"));
    EXPECT_TRUE(ApplyStoredBitLocker(other));
    EXPECT_EQ(Compact(other.Find(u"bitlocker_volumes")), R"([{"mount_point":"\u00C5:"}])");
}

TEST_F(BitLockerStatusTest, DamagedFileIsKeptAsideBeforeItIsReplaced)
{
    // The first text is JSON cut off in the middle, the second is valid JSON but a list instead of
    // an object. Both read as empty, and the next store moves the bytes to the .bad file. In the
    // second round that file already exists and must be overwritten.
    for (const QByteArray& damaged : {QByteArray("{\"7\":{\"state\""), QByteArray("[1,2]")}) {
        test::WriteFileBytes(BitLockerStatusFileName(), damaged);
        EXPECT_EQ(Stored().Count(), 0);
        StoreBitLockerStatus(QStringLiteral("1"), QStringLiteral("key"), QString(), QStringLiteral("t"), nullptr);
        EXPECT_EQ(test::ReadFileBytes(BitLockerStatusFileName() + QStringLiteral(".bad")), damaged);
        EXPECT_EQ(Stored().Count(), 1);
    }
}

TEST_F(BitLockerStatusTest, StaleAfter24WholeHoursEitherWay)
{
    EXPECT_EQ(NowUtcText(), QStringLiteral("2026-03-14T12:00:00.000Z"));
    // Measured from 12:00 UTC, 23 hours 59 minutes is still fresh and exactly 24 hours is stale,
    // both for past and for future times. 13:00 at +01:00 is the present moment. A time that
    // cannot be read counts as stale, so the asset is asked again.
    const struct {
        const char* checked;
        bool stale;
    } cases[] = {
        {"2026-03-13T12:01:00.000Z", false}, {"2026-03-13T12:00:00.000Z", true}, {"2026-03-15T11:59:00Z", false},
        {"2026-03-15T12:00:00Z", true},      {"2026-03-14T13:00:00+01:00", false}, {"yesterday", true},
        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBitLockerCheckStale(QString::fromLatin1(c.checked)), c.stale) << c.checked;
}

// ---- the pass -----------------------------------------------------------------------------------

TEST_F(BitLockerStatusTest, PassAsksOnlyDueWindowsComputersNeverAskedFirst)
{
    {
        std::lock_guard guard(BitLockerStatusLock());
        // At 12:00 on the 14th, entry 2 is 23 hours old and still fresh; 3 and 4 are more than two
        // days old.
        SaveBitLockerStatus(J(R"({
            "2":{"state":"key","drives":"C:","checked_at":"2026-03-13T13:00:00.000Z"},
            "3":{"state":"no key","drives":"","checked_at":"2026-03-12T09:00:00.000Z"},
            "4":{"state":"no key","drives":"","checked_at":"2026-03-11T09:00:00.000Z"},
            "6":{"state":"key","drives":"","checked_at":"unreadable"}})"));
    }
    Fixture.SetBitLocker(1, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{11}})));
    // Letter case does not matter for the Windows test, and record 4 shows that an unknown system
    // is asked too. Record n has index n - 1.
    JsonValue records = Records({{1, "Windows 11 Pro"}, {2, "Windows 10"}, {3, "windows server"}, {4, ""},
                                 {5, "Ubuntu 22.04"}, {6, "Windows 11"}, {7, "Windows 11"}});
    // A state already in the record means the download brought its own data, so no request is made
    // for asset 7.
    ReplaceMember(records.At(6), QStringLiteral("bitlocker_state"), JsonValue::String(QStringLiteral("key")));

    std::vector<std::pair<QString, int>> progress;
    Pass(records, TBitLockerPass::WholeDownload, [&](const QString& text, int percent) { progress.emplace_back(text, percent); });

    // Never asked (1), then the oldest check first (4, 3; 6 has no readable time and "1unreadable"
    // sorts after the dates). 2 is fresh, 5 is not Windows, 7 carried its own data.
    EXPECT_EQ(AskedIds(), (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("6")}));
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_EQ(progress[0], std::make_pair(QStringLiteral("Syncro test sync: BitLocker check 1 of 4..."), 90));
    // The percentage counts finished requests: at the fourth, three of four are done, and 90 + 10
    // * 3 / 4 = 97.5 is rounded to 98.
    EXPECT_EQ(progress[3], std::make_pair(QStringLiteral("Syncro test sync: BitLocker check 4 of 4..."), 98));

    EXPECT_EQ(JStr(records.At(0), u"bitlocker_state"), QStringLiteral("key"));
    EXPECT_EQ(JStr(records.At(0), u"bitlocker_drives"), QStringLiteral("C:"));
    EXPECT_EQ(JStr(records.At(0), u"tpm_version"), QStringLiteral("2.0"));
    EXPECT_EQ(JStr(records.At(1), u"bitlocker_checked"), QStringLiteral("2026-03-13T13:00:00.000Z"));  // reused
    EXPECT_EQ(JStr(records.At(3), u"bitlocker_state"), QStringLiteral("not reported"));  // 404
    EXPECT_EQ(JStr(records.At(4), u"bitlocker_state"), QStringLiteral("not supported"));
    // The state of a system other than Windows follows without a request, so there is no check
    // time and, as seen below, no entry in the file.
    EXPECT_EQ(JStr(records.At(4), u"bitlocker_checked"), QString());
    EXPECT_EQ(records.At(3).Find(u"bitlocker_volumes"), nullptr);  // a failed request stores no detail

    const JsonValue stored = Stored();
    // The pause of 400 ms comes before the request, so even the first answer is dated 400 ms after
    // the start.
    EXPECT_EQ(JStr(JObj(stored, u"1"), u"checked_at"), QStringLiteral("2026-03-14T12:00:00.400Z"));
    // In the file the detail lies in its own group "extra"; in the record its members stand beside
    // the others.
    EXPECT_NE(JObj(JObj(stored, u"1"), u"extra"), nullptr);
    EXPECT_EQ(JObj(stored, u"5"), nullptr);
    // The sum is compared, not the single sleeps, so the pause may be split into shorter ones.
    std::vector<int> sleeps = Clock->Sleeps();
    EXPECT_EQ(std::accumulate(sleeps.begin(), sleeps.end(), 0), 4 * 400);
}

TEST_F(BitLockerStatusTest, AtMost150RequestsPerPass)
{
    QList<std::pair<int, const char*>> ids;
    for (int id = 1; id <= 200; ++id)
        ids.append({id, "Windows 11 Pro"});
    // No answers are set, so each request gets a 404, which does not end the pass. With 200 due
    // records only the limit can stop it.
    JsonValue records = Records(ids);
    std::vector<std::pair<QString, int>> progress;
    Pass(records, TBitLockerPass::WholeDownload, [&](const QString& text, int percent) { progress.emplace_back(text, percent); });
    EXPECT_EQ(Fixture.Server().RequestCount(), 150);
    ASSERT_EQ(progress.size(), 150u);
    EXPECT_EQ(progress.front(), std::make_pair(QStringLiteral("Syncro test sync: BitLocker check 1 of 150..."), 90));
    EXPECT_EQ(progress.back(), std::make_pair(QStringLiteral("Syncro test sync: BitLocker check 150 of 150..."), 100));
    EXPECT_EQ(Stored().Count(), 150);
    int untouched = 0;
    for (int i = 0; i < records.Count(); ++i)
        untouched += records.At(i).Find(u"bitlocker_state") ? 0 : 1;
    // Records beyond the limit get no state at all, so 200 - 150 = 50 remain without one.
    EXPECT_EQ(untouched, 50);
}

TEST_F(BitLockerStatusTest, ErrorRunsEndThePass)
{
    // A 401 or 403 ends the pass at once, other failures only at the fifth in a row. The failure
    // that ends it gives its record no state: five 500s leave four records "not reported". With a
    // 200 in between, 4 + 4 = 8 are marked and the tenth request stops the pass.
    const struct {
        const char* what;
        std::vector<int> statuses;  // per asset in order; the rest answer 404
        int asked;
        int notReported;
    } cases[] = {
        {"404 never stops", {404, 404, 404, 404, 404, 404, 404, 404}, 8, 8},
        {"fifth 500 in a row stops", {500, 500, 500, 500, 500, 500}, 5, 4},
        {"403 stops at once", {200, 403, 200}, 2, 0},
        {"an answer resets the run", {500, 500, 500, 500, 200, 500, 500, 500, 500, 500}, 10, 8},
        {"a 404 resets the run", {502, 502, 502, 502, 404, 502, 502, 502}, 8, 8},
        {"refused token stops", {200, 401, 200}, 2, 0},
    };
    for (const auto& c : cases) {
        // The cases use the same ids from 10 up. With the status file of the previous case, those
        // assets would be fresh and not asked, so each case gets its own environment and an empty
        // request list.
        test::TempEnv env;
        Fixture.Server().ClearRequests();
        QList<std::pair<int, const char*>> ids;
        for (int i = 0; i < int(c.statuses.size()); ++i) {
            const int status = c.statuses[size_t(i)];
            ids.append({10 + i, "Windows 10"});  // two digits: the queue's text order is the numeric one
            Fixture.SetBitLocker(10 + i, status == 200 ? FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({}, {}))
                                                       : FixtureAnswer::Json(status, "{}"));
        }
        JsonValue records = Records(ids);
        Pass(records);
        EXPECT_EQ(Fixture.Server().RequestCount(), c.asked) << c.what;
        int notReported = 0;
        for (int i = 0; i < records.Count(); ++i)
            if (JStr(records.At(i), u"bitlocker_state") == QLatin1String("not reported"))
                ++notReported;
        EXPECT_EQ(notReported, c.notReported) << c.what;
        // The record that stopped the pass is left untouched.
        if (c.asked < int(c.statuses.size())) {
            // Requests follow the order of the records here, so index asked - 1 is the record
            // whose answer ended the pass.
            EXPECT_EQ(records.At(c.asked - 1).Find(u"bitlocker_checked"), nullptr) << c.what;
        }
    }
}

TEST_F(BitLockerStatusTest, PassMergesSoNewerEntriesWrittenMeanwhileSurvive)
{
    {
        std::lock_guard guard(BitLockerStatusLock());
        SaveBitLockerStatus(J(R"({"50":{"state":"key","drives":"C:","checked_at":"2026-03-01T00:00:00.000Z"},
                                  "3":{"state":"no key","drives":"","checked_at":"2026-03-01T00:00:00.000Z"}})"));
    }
    // C: without keys gives "no key", while the lookup below stores "key", so the state shows
    // which of the two wrote an entry.
    for (int id : {1, 2, 3})
        Fixture.SetBitLocker(id, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{}})));
    // While the pass asks asset 2, a key lookup stores asset 1 (asked just before: its
    // answer is now newer), asset 99 (not in this download) and an old time for asset 3.
    Fixture.SetOnRequest([](const FixtureRequest& request) {
        if (!request.Path.endsWith(QLatin1String("/customer_assets/2/bitlocker")))
            return;
        // Asset 1 was asked one pause earlier, so the present time is newer than the pass's answer
        // and must win. The entry for 3 is from 2 March and loses to the answer the pass gets
        // after this request.
        StoreBitLockerStatus(QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("C:"), NowUtcText(), nullptr);
        StoreBitLockerStatus(QStringLiteral("99"), QStringLiteral("key"), QStringLiteral("D:"), NowUtcText(), nullptr);
        StoreBitLockerStatus(QStringLiteral("3"), QStringLiteral("key"), QStringLiteral("E:"),
                             QStringLiteral("2026-03-02T00:00:00.000Z"), nullptr);
    });
    JsonValue records = Records({{1, "Windows 11"}, {2, "Windows 11"}, {3, "Windows 11"}});
    Pass(records);

    const JsonValue stored = Stored();
    QStringList names;
    for (int i = 0; i < stored.Count(); ++i)
        names << stored.NameAt(i);
    // Sorted because the order of entries in the file is not what is tested.
    names.sort();
    // 50 left the account and nobody touched it meanwhile: removed. 99 arrived meanwhile: kept.
    EXPECT_EQ(names, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("99")}));
    EXPECT_EQ(JStr(JObj(stored, u"1"), u"state"), QStringLiteral("key"));          // the lookup's newer entry
    // The newer entry wins as a whole: the lookup stored no detail, and none is added from the
    // pass's answer.
    EXPECT_EQ(JObj(JObj(stored, u"1"), u"extra"), nullptr);
    EXPECT_EQ(JStr(JObj(stored, u"2"), u"state"), QStringLiteral("no key"));       // the pass's answer
    EXPECT_EQ(JStr(JObj(stored, u"3"), u"state"), QStringLiteral("no key"));       // the pass's answer is newer
    EXPECT_EQ(JStr(JObj(stored, u"99"), u"drives"), QStringLiteral("D:"));
}

TEST_F(BitLockerStatusTest, PassOverSomeDevicesKeepsTheOtherEntries)
{
    {
        std::lock_guard guard(BitLockerStatusLock());
        SaveBitLockerStatus(J(R"({"50":{"state":"key","drives":"C:","checked_at":"2026-03-01T00:00:00.000Z"}})"));
    }
    JsonValue records = Records({{1, "Windows 11"}});
    // A list of some devices does not show that asset 50 is gone, so its entry stays, unlike in
    // the test above.
    Pass(records, TBitLockerPass::SomeDevices);
    const JsonValue stored = Stored();
    EXPECT_NE(JObj(stored, u"50"), nullptr);
    EXPECT_EQ(JStr(JObj(stored, u"1"), u"state"), QStringLiteral("not reported"));
}

TEST_F(BitLockerStatusTest, ShutdownLeavesThePassWithoutSaving)
{
    JsonValue records = Records({{1, "Windows 11"}, {2, "Windows 11"}, {3, "Windows 11"}});
    Fixture.SetOnRequest([](const FixtureRequest& request) {
        // The flag is set during the second request, when asset 1 already has its answer.
        if (request.Path.contains(QLatin1String("/2/")))
            SetShuttingDown();
    });
    EXPECT_THROW(Pass(records), EAbort);
    // The results are saved at the end of the pass, so leaving it with EAbort drops the answer for
    // asset 1 as well.
    EXPECT_FALSE(QFile::exists(BitLockerStatusFileName()));
}
