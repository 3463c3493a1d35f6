/*
 * Exercises the lookup of one asset's BitLocker recovery keys against a Syncro server fixture.
 * Each test first gives the fixture its answers, then runs the lookup for asset 42, which returns
 * the key text and refills Report, and then compares the outcome, in some tests also the requests
 * made and the entry left in the status file. The lookup begins with the BitLocker listing and its
 * reveals, and falls back to the asset's own fields when these yield no key. One rule holds for
 * the whole class: a report may give states and counts, but no key.
 */
#include "sources/BitLockerKey.h"

#include "core/Basics.h"
#include "fixtures/SyncroFixture.h"
#include "sources/BitLockerStatus.h"
#include "sources/SyncroClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints readable text.
// It is static because the other test file defines the same function.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::SyncroFixture;

namespace {

const QString kKey1 = QStringLiteral("111111-222222-333333-444444-555555-666666-777777-888888");
const QString kKey2 = QStringLiteral("999999-888888-777777-666666-555555-444444-333333-222222");

FixtureAnswer Revealed(const QString& key)
{
    // The blanks around %1 are deliberate: tests expect the bare key back, which proves that the
    // password is trimmed.
    return FixtureAnswer::Json(200, QStringLiteral(R"({"id":1,"recovery_password":" %1 "})").arg(key).toUtf8());
}

class BitLockerKeyTest : public test::EnvTest {
protected:
    void TearDown() override
    {
        // Whatever happened, no report held a key.
        EXPECT_FALSE(Report.contains(QStringLiteral("111111-")));
        // These are the first groups of kKey1 and kKey2. A test that brings in another key needs
        // its own line here.
        EXPECT_FALSE(Report.contains(QStringLiteral("999999-")));
        pelidor::testing::ResetProcessState();
    }

    // Empty arguments select the defaults of the fallback: the path /customer_assets/42 and a scan
    // of the whole answer. Report is replaced on each call, not appended to, so one test can fetch
    // several times.
    QString Fetch(const QString& pathTemplate = QString(), const QString& field = QString())
    {
        return FetchSyncroBitLockerKey(QStringLiteral("acme"), SyncroFixture::Token(), pathTemplate, field, 42, Report);
    }

    JsonValue Stored42()
    {
        // The file is read under the status lock, and the entry is returned as a copy because the
        // loaded document ends with this function. A missing entry becomes a default JsonValue,
        // which tests compare against to prove that nothing was stored.
        std::lock_guard guard(BitLockerStatusLock());
        const JsonValue status = LoadBitLockerStatus();
        const JsonValue* entry = JObj(status, u"42");
        return entry ? *entry : JsonValue();
    }

    QString Report;
    // Clock must be declared before Scope, since members are initialised in declaration order and
    // Scope takes the pointer.
    std::shared_ptr<test::ManualClock> Clock = std::make_shared<test::ManualClock>();
    test::ClockScope Scope{Clock};
    SyncroFixture Fixture;
};

}  // namespace

TEST_F(BitLockerKeyTest, OneRevealedKeyIsTheBareKey)
{
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{7}})));
    Fixture.SetRecoveryKey(42, 7, Revealed(kKey1));
    EXPECT_EQ(Fetch(), kKey1);
    EXPECT_EQ(Report, QStringLiteral("BitLocker lookup for asset 42: GET /customer_assets/42/bitlocker answered: 1 volume(s), "
                                     "1 recovery key(s), 1 revealed, 0 without a password"));
    // The exact list proves the order, listing before reveal, and that a revealed key makes the
    // custom field request unnecessary.
    EXPECT_EQ(Fixture.Paths(), (QStringList{QStringLiteral("/customer_assets/42/bitlocker"),
                                            QStringLiteral("/customer_assets/42/bitlocker_recovery_keys/7")}));
    const JsonValue stored = Stored42();
    EXPECT_EQ(JStr(stored, u"state"), QStringLiteral("key"));
    EXPECT_EQ(JStr(stored, u"drives"), QStringLiteral("C:"));
    // The status file records that a key exists and on which drive, but not its digits.
    EXPECT_FALSE(test::ReadFileBytes(BitLockerStatusFileName()).contains("111111"));
}

TEST_F(BitLockerKeyTest, SeveralKeysComeWithTheirMountPoints)
{
    // C: has the ids 7 and 0, D: has 8 and 9. Id 0 is not counted, which leaves 3 keys. Key 9
    // answers with a blank password: it is not revealed, but neither is it counted as "without a
    // password", which is what a 404 gives.
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:"), QStringLiteral("D:")},
                                                                                     {{7, 0}, {8, 9}})));
    Fixture.SetRecoveryKey(42, 7, Revealed(kKey1));
    Fixture.SetRecoveryKey(42, 8, Revealed(kKey2));
    Fixture.SetRecoveryKey(42, 9, FixtureAnswer::Json(200, R"({"recovery_password":"  "})"));
    EXPECT_EQ(Fetch(), QStringLiteral("C: ") + kKey1 + QStringLiteral("\r\nD: ") + kKey2);
    EXPECT_TRUE(Report.endsWith(QStringLiteral(" answered: 2 volume(s), 3 recovery key(s), 2 revealed, 0 without a password")));
}

TEST_F(BitLockerKeyTest, KeyIdsThatAreNoPositiveNumbersAreSkipped)
{
    // Of the six entries only "12" survives, because a positive number is also accepted as text.
    // The rest are zero, no number, negative, without an id, or no object at all.
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, R"({"bitlocker":{"volumes":[{"mount_point":"C:",
        "recovery_keys":[{"id":0},{"id":"abc"},{"id":-4},{"id":"12"},{"nothing":1},5]}]}})"));
    Fixture.SetRecoveryKey(42, 12, Revealed(kKey1));
    EXPECT_EQ(Fetch(), kKey1);
    EXPECT_TRUE(Report.endsWith(QStringLiteral("1 recovery key(s), 1 revealed, 0 without a password")));
}

TEST_F(BitLockerKeyTest, WithoutRevealedKeysTheCustomFieldRouteRuns)
{
    // The reveal answers 404 (a key without a password); the custom field holds the key.
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{7}})));
    // The field holds the same key twice within other text, and the result is the key once. The
    // empty volumes list is there for the name listing in the report, which shows its size.
    Fixture.SetAssetAnswer(42, FixtureAnswer::Json(200, QStringLiteral(R"({"asset":{"id":42,"properties":{
        "BitLocker Key":"C: %1 and again %1","bitlocker":{"volumes":[]}}}})").arg(kKey1).toUtf8()));
    // The path lacks its leading slash, and the field name has blanks and other letter case. Both
    // must still match.
    EXPECT_EQ(Fetch(QStringLiteral("customer_assets/[ASSET_ID]"), QStringLiteral(" bitlocker key ")), kKey1);
    EXPECT_EQ(Report, QStringLiteral("BitLocker lookup for asset 42: GET /customer_assets/42/bitlocker answered: 1 volume(s), "
                                     "1 recovery key(s), 0 revealed, 1 without a password; then GET /customer_assets/42 "
                                     "answered; field \"bitlocker key\" filled; 1 recovery key(s) found; BitLocker-related "
                                     "fields (names only):\r\n"
                                     "   asset.properties.BitLocker Key = (looks like a recovery key)\r\n"
                                     "   asset.properties.bitlocker = group\r\n"
                                     "   asset.properties.bitlocker.volumes = list of 0"));
}

TEST_F(BitLockerKeyTest, BitLockerAnswerFailureStoresNotReportedAndTriesTheField)
{
    Fixture.SetBitLocker(42, FixtureAnswer::Json(404, "{}"));
    Fixture.SetAssetAnswer(42, FixtureAnswer::Json(200, R"({"id":42,"properties":{"Disk key":"in the red folder"}})"));
    // The manual clock moves only when the code sleeps, so the stored time can be compared
    // exactly.
    const QString askedAt = NowUtcText();
    // The field text does not have the form of a recovery key, yet a named field is returned as it
    // stands and counts as one key.
    EXPECT_EQ(Fetch(QString(), QStringLiteral("Disk key")), QStringLiteral("in the red folder"));
    EXPECT_EQ(Report, QStringLiteral("BitLocker lookup for asset 42: GET /customer_assets/42/bitlocker failed (404); then GET "
                                     "/customer_assets/42 answered; field \"Disk key\" filled; 1 recovery key(s) found; "
                                     "no BitLocker-related fields in the answer"));
    EXPECT_EQ(JStr(Stored42(), u"state"), QStringLiteral("not reported"));
    EXPECT_EQ(JStr(Stored42(), u"checked_at"), askedAt);  // stored before the pause of the field route
}

TEST_F(BitLockerKeyTest, EmptyFieldNameScansTheWholeAnswer)
{
    Fixture.SetBitLocker(42, FixtureAnswer::Json(403, "{}"));  // not stored: the token may not read it
    Fixture.SetAssetAnswer(42, FixtureAnswer::Json(200, QStringLiteral(R"({"asset":{"notes":["x %1","%2"],"more":{"a":"%1"}}})")
                                                            .arg(kKey1, kKey2)
                                                            .toUtf8()));
    // kKey1 occurs twice and once behind "x ". The scan goes through lists and groups, takes just
    // the keys, drops the repeat and keeps the order of first appearance. The placeholder matches
    // in any letter case.
    EXPECT_EQ(Fetch(QStringLiteral("  /customer_assets/[Asset_Id] ")), kKey1 + QStringLiteral("\r\n") + kKey2);
    EXPECT_TRUE(Report.contains(QStringLiteral("failed (403); then GET /customer_assets/42 answered; no field name set; "
                                               "2 recovery key(s) found; no BitLocker-related fields in the answer")))
        << Report.toStdString();
    EXPECT_EQ(Stored42(), JsonValue());

    Fixture.SetAssetAnswer(42, FixtureAnswer::Json(200, R"({"asset":{"properties":{"Other":"x"}}})"));
    // The 403 set above still applies. A named field that is missing gives an empty result, not an
    // exception.
    EXPECT_EQ(Fetch(QString(), QStringLiteral("Missing")), QString());
    EXPECT_TRUE(Report.contains(QStringLiteral("field \"Missing\" missing or empty; 0 recovery key(s) found")));
}

TEST_F(BitLockerKeyTest, TokenThatMayNotRevealEndsWithItsMessage)
{
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{7, 8}})));
    Fixture.SetRecoveryKey(42, 7, FixtureAnswer::Json(403, "{}"));
    try {
        Fetch();
        ADD_FAILURE() << "nothing raised";
    } catch (const ESyncroStatus&) {
        ADD_FAILURE() << "the status passed through unchanged";
    } catch (const ESyncroPoc& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("the Syncro API token may not reveal BitLocker keys. In Syncro, edit the token and "
                                              "tick \"Assets - View BitLocker Recovery Key\"."));
    }
    // The volume has two keys, but the count is 1: the first reveal ends the lookup before key 8
    // is reached.
    EXPECT_TRUE(Report.endsWith(QStringLiteral("GET /customer_assets/42/bitlocker answered: 1 recovery key(s); reveal failed (403)")));
    EXPECT_EQ(JStr(Stored42(), u"state"), QStringLiteral("key"));  // stored before the reveal
}

TEST_F(BitLockerKeyTest, FailuresThatEndTheLookup)
{
    // Another status on a reveal passes on unchanged.
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{7}})));
    Fixture.SetRecoveryKey(42, 7, FixtureAnswer::Json(500, "{}"));
    try {
        Fetch();
        ADD_FAILURE() << "nothing raised";
    } catch (const ESyncroStatus& e) {
        EXPECT_EQ(e.Status, 500);
    }
    EXPECT_TRUE(Report.endsWith(QStringLiteral("reveal failed (500)")));

    // A BitLocker answer that is no JSON ends it before the custom field.
    Fixture.SetBitLocker(42, FixtureAnswer::Json(200, "oops"));
    // The report stops after the path, with neither "answered" nor "failed", because the text is
    // added only once the answer has been read.
    EXPECT_THROW(Fetch(), ESyncroPoc);
    EXPECT_EQ(Report, QStringLiteral("BitLocker lookup for asset 42: GET /customer_assets/42/bitlocker"));

    // A failing custom-field request is written into the report.
    Fixture.SetBitLocker(42, FixtureAnswer::Json(500, "{}"));
    Fixture.SetAssetAnswer(42, FixtureAnswer::Json(404, "{}"));
    // Both routes fail here. The exception comes from the second one, while the report keeps both
    // failures.
    EXPECT_THROW(Fetch(), ESyncroStatus);
    EXPECT_TRUE(Report.endsWith(QStringLiteral("failed (500); then GET /customer_assets/42 failed: Syncro does not know "
                                               "/customer_assets/42 (404). Check the subdomain.")));

    // A blank token is refused before the lookup starts, and the report left by the previous call
    // is cleared.
    EXPECT_THROW(FetchSyncroBitLockerKey(QStringLiteral("acme"), QStringLiteral(" "), QString(), QString(), 42, Report), ESyncroPoc);
    EXPECT_EQ(Report, QString());
}
