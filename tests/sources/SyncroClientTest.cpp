/*
 * Checks how a single Syncro request is built, sent, retried and turned into an error sentence.
 * Plain tests cover the pure parts: subdomain, token, base address and page count. The fixture
 * tests send real HTTP requests to a local SyncroFixture server, while a manual clock records the
 * pauses instead of waiting them out, so a test compares both the requests the server saw and the
 * milliseconds slept. The shutdown flag and the test base address outlive a single client, so
 * whatever a test changes there has to be put back before the next one runs.
 */
#include "sources/SyncroClient.h"

#include "core/Basics.h"
#include "fixtures/SyncroFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <numeric>
#include <thread>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace, where QString lives. Being static, it does not clash with the same helper in another
// test source.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureRequest;
using pelidor::test::SyncroFixture;

namespace {

// Runs f and answers the message of the E it throws, or a marker text that matches no expected
// sentence. An exception of another type is not caught and fails the test.
template <typename E, typename F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

class SyncroClientTest : public test::EnvTest {
protected:
    // Some tests set the shutdown flag, and with it set every later Get would throw EAbort.
    void TearDown() override { pelidor::testing::ResetProcessState(); }

    JsonValue Get(const QString& path)
    {
        THttpClient client = NewSyncroClient(SyncroFixture::Token());
        return SyncroGet(client, SyncroFixture::Subdomain(), path);
    }

    // Sums all pauses since the test began. A test that looks at one step has to take the
    // difference.
    int SleptMs() const
    {
        const std::vector<int> sleeps = Clock->Sleeps();
        return std::accumulate(sleeps.begin(), sleeps.end(), 0);
    }

    SyncroFixture Fixture;
    // Declared before Scope, because members are initialised in this order and Scope takes this
    // clock.
    std::shared_ptr<test::ManualClock> Clock = std::make_shared<test::ManualClock>();
    test::ClockScope Scope{Clock};
};

}  // namespace

TEST(SyncroClientSubdomain, NormalisesThenChecks)
{
    EXPECT_EQ(CheckSyncroSubdomain(QStringLiteral("ACME")), QStringLiteral("acme"));
    // A pasted address is cut down to its first host label: scheme, domain and path go, and the
    // rest becomes lower case.
    EXPECT_EQ(CheckSyncroSubdomain(QStringLiteral("https://Acme-IT.syncromsp.com/customers")), QStringLiteral("acme-it"));
    EXPECT_EQ(CheckSyncroSubdomain(QStringLiteral("  acme01 ")), QStringLiteral("acme01"));
    const QString empty = QStringLiteral("Enter the Syncro subdomain in Settings first.");
    const QString chars = QStringLiteral("The Syncro subdomain may only hold letters, digits and dashes.");
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { CheckSyncroSubdomain(QStringLiteral("   ")); }), empty);
    // Nothing is left between the scheme and the domain, so this counts as empty and not as a
    // wrong character.
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { CheckSyncroSubdomain(QStringLiteral("https://.syncromsp.com")); }), empty);
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { CheckSyncroSubdomain(QStringLiteral("ac_me")); }), chars);
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { CheckSyncroSubdomain(QStringLiteral("ac me")); }), chars);
    // The name becomes part of the host in SyncroBaseAddress, so a dot or an @ must not get
    // through.
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { CheckSyncroSubdomain(QStringLiteral("evil.com@acme")); }), chars);
}

TEST(SyncroClientSetup, ClientCarriesTheServiceSettings)
{
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { NewSyncroClient(QStringLiteral(" \t ")); }),
              QStringLiteral("Enter the Syncro API token in Settings first."));
    const THttpClient client = NewSyncroClient(QStringLiteral("  tok-1  "));
    EXPECT_EQ(client.Header(QStringLiteral("Authorization")), QStringLiteral("Bearer tok-1"));
    EXPECT_EQ(client.Header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    EXPECT_EQ(client.ConnectTimeout(), 10000);
    EXPECT_EQ(client.AnswerTimeout(), 60000);
    EXPECT_EQ(SyncroBaseAddress(QStringLiteral("acme")), QStringLiteral("https://acme.syncromsp.com/api/v1"));
}

TEST(SyncroClientSetup, TestAddressAcceptsOnlyLoopback)
{
    // The last entry only begins like the loopback address; comparing the start of the text would
    // let it in.
    for (const char* bad : {"http://example.com:8080", "http://10.0.0.1", "file:///tmp", "http://127.0.0.1.evil.com"})
        EXPECT_THROW(pelidor::testing::SetSyncroTestBaseAddress(QString::fromLatin1(bad)), ESyncroPoc) << bad;
    // A refused address leaves the real one in force.
    EXPECT_EQ(SyncroBaseAddress(QStringLiteral("acme")), QStringLiteral("https://acme.syncromsp.com/api/v1"));
    pelidor::testing::SetSyncroTestBaseAddress(QStringLiteral("http://127.0.0.1:4321/"));
    // The slash at the end of the test address is dropped, otherwise the result would hold
    // "//api".
    EXPECT_EQ(SyncroBaseAddress(QStringLiteral("acme")), QStringLiteral("http://127.0.0.1:4321/api/v1"));
    // An empty address brings the real service back. This test has no TearDown to do that for it.
    pelidor::testing::SetSyncroTestBaseAddress(QString());
    EXPECT_EQ(SyncroBaseAddress(QStringLiteral("acme")), QStringLiteral("https://acme.syncromsp.com/api/v1"));
}

TEST(SyncroClientPages, TotalPagesBelowOneCountsAsOne)
{
    const struct {
        const char* json;
        int pages;
    } cases[] = {
        {R"({"meta":{"total_pages":3}})", 3},   {R"({"meta":{"total_pages":0}})", 1},
        {R"({"meta":{"total_pages":-2}})", 1},  {R"({"meta":{"total_pages":"x"}})", 1},
        {R"({"meta":{}})", 1},                  {R"({})", 1},
        {R"({"meta":{"total_pages":1500}})", 1500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncroTotalPages(JsonValue::Parse(QByteArray(c.json))), c.pages) << c.json;
}

TEST_F(SyncroClientTest, GetSendsBearerTokenAndAnswersTheObject)
{
    Fixture.AddCustomer(R"({"id":1,"business_name":"Fjord"})");
    const JsonValue answer = Get(QStringLiteral("/customers?page=1"));
    EXPECT_EQ(answer.Find(u"customers")->Count(), 1);
    const FixtureRequest request = Fixture.Server().LastRequest();
    EXPECT_EQ(request.Path, QStringLiteral("/api/v1/customers?page=1"));
    EXPECT_EQ(request.Header(u"Authorization"), QStringLiteral("Bearer ") + SyncroFixture::Token());
    EXPECT_EQ(request.Header(u"Accept"), QStringLiteral("application/json"));
    // A request that succeeds at once does not pause. The 400 ms between pages come from the
    // callers.
    EXPECT_TRUE(Clock->Sleeps().empty());
}

TEST_F(SyncroClientTest, FailuresBecomeTheirSentences)
{
    // Sentences quote the path together with its query. A refused token and an answer that is no
    // JSON object raise a plain ESyncroPoc; the other HTTP failures raise ESyncroStatus with the
    // code. The 302 row also shows that redirects are not followed.
    const struct {
        FixtureAnswer answer;
        int status;  // 0: a plain ESyncroPoc
        const char* message;
    } cases[] = {
        {FixtureAnswer::Json(401, "{}"), 0, "Syncro did not accept the API token (401)."},
        {FixtureAnswer::Json(403, "{}"), 403, "The API token has no permission for /customer_assets/7?x=1 (403)."},
        {FixtureAnswer::Json(404, "{}"), 404, "Syncro does not know /customer_assets/7?x=1 (404). Check the subdomain."},
        {FixtureAnswer::Json(500, "{}"), 500, "Syncro answered 500 for /customer_assets/7?x=1."},
        {FixtureAnswer::Json(302, ""), 302, "Syncro answered 302 for /customer_assets/7?x=1."},
        {FixtureAnswer::Json(200, "[1,2]"), 0, "Syncro did not answer JSON for /customer_assets/7?x=1."},
        {FixtureAnswer::Json(200, ""), 0, "Syncro did not answer JSON for /customer_assets/7?x=1."},
        {FixtureAnswer::Text(200, "<html>busy</html>", QStringLiteral("text/html")), 0,
         "Syncro did not answer JSON for /customer_assets/7?x=1."},
        {FixtureAnswer::Json(204, "\"text\""), 0, "Syncro did not answer JSON for /customer_assets/7?x=1."},
    };
    for (const auto& c : cases) {
        Fixture.SetAssetAnswer(7, c.answer);
        try {
            Get(QStringLiteral("/customer_assets/7?x=1"));
            ADD_FAILURE() << "nothing raised for " << c.message;
        } catch (const ESyncroStatus& e) {
            // ESyncroStatus derives from ESyncroPoc, so its handler has to come first or the
            // status would never be compared.
            EXPECT_EQ(e.Status, c.status) << c.message;
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        } catch (const ESyncroPoc& e) {
            EXPECT_EQ(c.status, 0) << c.message;
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST_F(SyncroClientTest, RefusedTokenIsNamedAndNeverRetried)
{
    THttpClient client = NewSyncroClient(QStringLiteral("wrong-token"));
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { SyncroGet(client, QStringLiteral("acme"), QStringLiteral("/customers?page=1")); }),
              QStringLiteral("Syncro did not accept the API token (401)."));
    // One request only: unlike a 429, a 401 is final.
    EXPECT_EQ(Fixture.Server().RequestCount(), 1);
}

TEST_F(SyncroClientTest, RetryAfterIsHonouredBetweenOneAnd120Seconds)
{
    // Whole seconds from 1 to 120 are used, with blanks around them ignored. Anything else falls
    // back to 5 seconds and is not clamped, so "121" waits 5000 ms and not 120000.
    const struct {
        const char* header;  // nullptr: no header
        int waitMs;
    } cases[] = {
        {"1", 1000}, {"120", 120000}, {" 7 ", 7000}, {"0", 5000}, {"-3", 5000},
        {"121", 5000}, {"soon", 5000}, {"2.5", 5000}, {nullptr, 5000},
    };
    Fixture.AddCustomer(R"({"id":1})");
    for (const auto& c : cases) {
        Fixture.Server().ClearRequests();
        // The clock keeps the sleeps of earlier rows, so each row measures its own share.
        const int before = SleptMs();
        Fixture.ThrottleNext(1, c.header ? QString::fromLatin1(c.header) : QString());
        EXPECT_NO_THROW(Get(QStringLiteral("/customers?page=1")));
        EXPECT_EQ(SleptMs() - before, c.waitMs) << (c.header ? c.header : "(missing)");
        // The busy answer and the one retry that succeeds.
        EXPECT_EQ(Fixture.Server().RequestCount(), 2);
    }
}

TEST_F(SyncroClientTest, SixBusyAnswersGiveUpAfter75Seconds)
{
    Fixture.ThrottleNext(6);
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { Get(QStringLiteral("/customers?page=1")); }),
              QStringLiteral("Syncro kept saying too many requests (429). Try again in a minute."));
    // Six pauses of 5 seconds would make only 30, so the pause without a header must grow from one
    // attempt to the next.
    EXPECT_EQ(SleptMs(), 75000);
    EXPECT_EQ(Fixture.Server().RequestCount(), 6);

    // Five busy answers and a sixth that succeeds.
    Fixture.Server().ClearRequests();
    // The six busy answers above are used up, so this count starts afresh. Five of them still
    // leave the sixth and last attempt to succeed.
    Fixture.ThrottleNext(5);
    EXPECT_NO_THROW(Get(QStringLiteral("/customers?page=1")));
    EXPECT_EQ(Fixture.Server().RequestCount(), 6);
}

TEST_F(SyncroClientTest, ShutdownDuringRetryPauseAborts)
{
    Fixture.ThrottleNext(3, QStringLiteral("30"));
    // Raises the flag from inside the pause, so the client has to look at it again before it sends
    // the next request.
    Clock->OnSleep = [](int) { SetShuttingDown(); };
    EXPECT_THROW(Get(QStringLiteral("/customers?page=1")), EAbort);
    EXPECT_EQ(Fixture.Server().RequestCount(), 1);
}

TEST_F(SyncroClientTest, ShutdownCancelsARequestUnderWay)
{
    FixtureAnswer slow = FixtureAnswer::Json(200, R"({"asset":{}})");
    slow.DelayMs = 20000;
    Fixture.SetAssetAnswer(9, slow);
    std::thread stopper([&] {
        // Waits in real time until the server has seen the request, so that the flag hits it under
        // way. After 500 rounds of 10 ms, about 5 seconds, it gives up waiting and sets the flag
        // anyway, so the join below cannot hang.
        for (int i = 0; i < 500 && Fixture.Server().RequestCount() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SetShuttingDown();
    });
    const auto started = std::chrono::steady_clock::now();
    // Keep this an EXPECT: an ASSERT would return on failure with the thread not joined, and
    // destroying a joinable std::thread ends the process.
    EXPECT_THROW(Get(QStringLiteral("/customer_assets/9")), EAbort);
    stopper.join();
    // The answer would have taken 20 seconds; the cancelled request returned long before.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // Once the flag is set no request goes out at all.
    const int sent = Fixture.Server().RequestCount();
    EXPECT_THROW(Get(QStringLiteral("/customer_assets/9")), EAbort);
    EXPECT_EQ(Fixture.Server().RequestCount(), sent);
}

TEST_F(SyncroClientTest, UnreachableServiceNamesTheHostAndFailureClass)
{
    // A port that nothing listens on: bind one, note it, close it.
    int port = 0;
    {
        test::FixtureServer closed;
        port = closed.Port();
    }
    // Replaces the fixture's address with the closed port. The message must still name the Syncro
    // host and not the loopback address.
    pelidor::testing::SetSyncroTestBaseAddress(QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { Get(QStringLiteral("/customers?page=1")); }),
              QStringLiteral("Cannot reach acme.syncromsp.com (EHttpError)"));
}

TEST_F(SyncroClientTest, ConnectionTestCountsCustomersAndAssets)
{
    Fixture.AddCustomer(R"({"id":1})");
    Fixture.AddCustomer(R"({"id":2})");
    Fixture.AddAsset(R"({"id":10})");
    EXPECT_EQ(TestSyncroConnection(QStringLiteral("ACME"), SyncroFixture::Token()),
              QStringLiteral("Syncro test connection works: 2 customers and 1 assets can be read."));
    EXPECT_EQ(Fixture.Paths(), (QStringList{QStringLiteral("/customers?page=1"), QStringLiteral("/customer_assets?page=1")}));
    // One pause between the two requests and none after the last.
    EXPECT_EQ(SleptMs(), 400);

    // Neither answer holds a total, so the sentence says "some". The empty assets list shows that
    // the number is not taken from the length of the array.
    Fixture.Server().On(QStringLiteral("GET"), QStringLiteral("/api/v1/customers"), FixtureAnswer::Json(200, "{}"));
    Fixture.Server().On(QStringLiteral("GET"), QStringLiteral("/api/v1/customer_assets"),
                        FixtureAnswer::Json(200, R"({"assets":[]})"));
    EXPECT_EQ(TestSyncroConnection(QStringLiteral("acme"), SyncroFixture::Token()),
              QStringLiteral("Syncro test connection works: some customers and some assets can be read."));

    // Takes the fixed answers away, so that the fixture itself answers again and refuses the
    // unknown token.
    Fixture.Server().RemoveRoutes();
    EXPECT_EQ(MessageOf<ESyncroPoc>([] { TestSyncroConnection(QStringLiteral("acme"), QStringLiteral("nope")); }),
              QStringLiteral("Syncro did not accept the API token (401)."));
}
