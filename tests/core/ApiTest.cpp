/*
 * Checks the backend client TPelidorApi against a local FixtureServer, by comparing the requests
 * the server recorded and the connection state the client left behind. The plain TEST cases call
 * the text helpers directly; the TEST_F cases share ApiTest, which resets the process-wide state
 * around each test and points it at its own server. A test first sets the answer, then runs a
 * call, then reads the last request, the raised exception or GetServerConn(). Test limits for size
 * and time are global too, so a test that changes one relies on TearDown or resets it itself.
 */
#include "core/Api.h"

#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "platform/Http.h"
#include "support/EnvVar.h"
#include "support/TestEnv.h"

#include <QFile>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The client compares method names exactly, so the tests pass this one spelling both to Call and
// to the fixture's answer table.
const QString kGet = QStringLiteral("GET");

// googletest builds a new ApiTest for each test, so Server starts without recorded requests or
// answers. The client's connection state, hooks and limits outlive the object, which is why SetUp
// and TearDown reset them by hand.
class ApiTest : public EnvTest {
protected:
    void SetUp() override
    {
        // The general reset comes before ResetServerConn, which then names this fixture's address
        // as the server whose state is tracked. Without that last step the client would treat
        // Server as a foreign address and record nothing, as
        // ClientForAnotherServerLeavesTheStateAlone shows for a second server.
        pelidor::testing::ResetServerState();
        TPelidorApi::SetLocalBackend({});
        TPelidorApi::SetRemoteFlagsHook({});
        ResetServerConn(Server.BaseUrl());
    }
    void TearDown() override
    {
        pelidor::testing::ResetServerState();
        // The neutral value of the divisor is 1, while 0 takes the test limits for size and time
        // out of force. They are reset here as well as in some tests, because a failing ASSERT
        // leaves the test body before its own reset.
        pelidor::testing::SetApiTimeoutDivisor(1);
        pelidor::testing::SetApiAnswerLimit(0);
        pelidor::testing::SetApiDeadline(0);
        TPelidorApi::SetLocalBackend({});
        TPelidorApi::SetRemoteFlagsHook({});
    }

    // Runs the call and gives the EPelidorApi it raises (fails the test when none).
    template <class F>
    EPelidorApi Refusal(F call)
    {
        // Only EPelidorApi is caught. An EHttpError or EFileError passes through and fails the
        // test, so a wrong exception type cannot pass as a refusal.
        try {
            call();
        } catch (const EPelidorApi& e) {
            return e;
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a value must
        // still be returned. Its empty message makes the caller's text comparison fail as well.
        ADD_FAILURE() << "no EPelidorApi";
        return EPelidorApi(QString());
    }

    // As a member it is constructed before SetUp runs, so BaseUrl() is ready there, and it stays
    // alive until after TearDown.
    FixtureServer Server;
};

}  // namespace

TEST(ApiTexts, UserHeaderText)
{
    struct Case {
        const char* User;
        const char* Domain;
        const char* Computer;
        const char* Text;
    };
    // The domain is left out when it is empty or equals the computer without regard to case, as
    // "pc-07" and "PC-07" show. An empty computer drops the " on " part. An empty user beside a
    // known computer keeps the leading blank, and "unknown" appears when all three are empty.
    const Case cases[] = {
        {"tech1", "OFFICE", "PC-07", "OFFICE\\tech1 on PC-07"},
        {"tech1", "pc-07", "PC-07", "tech1 on PC-07"},  // a local account: the domain is the computer
        {"tech1", "", "PC-07", "tech1 on PC-07"},
        {"tech1", "OFFICE", "", "OFFICE\\tech1"},
        {"", "", "PC-07", " on PC-07"},
        {"tech1", "", "", "tech1"},
        {"", "", "", "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserHeaderTextOf(QString::fromUtf8(c.User), QString::fromUtf8(c.Domain), QString::fromUtf8(c.Computer)),
                  QString::fromUtf8(c.Text))
            << c.User << "|" << c.Domain << "|" << c.Computer;
    }
}

TEST(ApiTexts, UrlEncode)
{
    // A blank becomes "+", and other characters outside the unreserved set become the percent
    // codes of their UTF-8 bytes in upper-case hex: U+00F6 is the two bytes C3 B6, so it gives
    // "%C3%B6". The first row lists what passes unchanged; note that "~" is not among it and turns
    // into "%7E".
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("AZaz09!$'()*-.@_"), "AZaz09!$'()*-.@_"},
        {QStringLiteral("a b"), "a+b"},
        {QStringLiteral("docs/main"), "docs%2Fmain"},
        {QStringLiteral("~+&=?#%:,;\"<>"), "%7E%2B%26%3D%3F%23%25%3A%2C%3B%22%3C%3E"},
        {QStringLiteral("J\u00F6rg Wei\u00DF"), "J%C3%B6rg+Wei%C3%9F"},
        {QString::fromUtf16(u"\U0001F600"), "%F0%9F%98%80"},  // a surrogate pair is one character
        {QStringLiteral("\t\n"), "%09%0A"},
        {QString(), ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UrlEncode(in), QString::fromLatin1(out)) << in.toStdString();
}

// URL handling resolves "." and ".." as steps within a path, so an id with such a text would
// address another resource. UrlPathPart differs from UrlEncode just there.
TEST(ApiTexts, UrlPathPartLeavesNoDotSegment)
{
    // Dots are encoded when they are the whole text, "." or ".."; in "0.1.300", "..." or ".hidden"
    // they stay. In "../x" the encoded slash already keeps the dots from standing alone. "%2E"
    // becomes "%252E", so one decoding gives back the caller's text and not a dot.
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("."), "%2E"},
        {QStringLiteral(".."), "%2E%2E"},
        {QStringLiteral("0.1.300"), "0.1.300"},
        {QStringLiteral("pic 1.png"), "pic+1.png"},
        {QStringLiteral("..."), "..."},
        {QStringLiteral(".hidden"), ".hidden"},
        {QStringLiteral("../x"), "..%2Fx"},
        {QStringLiteral("%2E"), "%252E"},
        {QStringLiteral("ab-c_9"), "ab-c_9"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UrlPathPart(in), QString::fromLatin1(out)) << in.toStdString();
}

TEST_F(ApiTest, RequestFrameSendsTheHeadersAndOneSlash)
{
    Server.SetDefault(FixtureAnswer::Json(200, R"({"computers":3})"));
    // The address carries blanks on both sides and three slashes at the end, the token a blank on
    // each side. All are trimmed, so the path below has a single slash after the host and the
    // header has one blank before "tok-1".
    TPelidorApi api(QStringLiteral("  ") + Server.BaseUrl() + QStringLiteral("///  "), QStringLiteral(" tok-1 "));
    const JsonValue answer = api.GetSummary();
    EXPECT_EQ(JsonInt(answer, u"computers"), 3);

    const FixtureRequest request = Server.LastRequest();
    EXPECT_EQ(request.Method, kGet);
    EXPECT_EQ(request.Path, QStringLiteral("/api/v1/summary"));
    EXPECT_EQ(request.Header(u"Accept"), QStringLiteral("application/json"));
    EXPECT_EQ(request.Header(u"Content-Type"), QStringLiteral("application/json"));
    EXPECT_EQ(request.Header(u"Authorization"), QStringLiteral("Bearer tok-1"));
    EXPECT_EQ(request.Header(u"X-Pelidor-User"), UrlEncode(UserHeaderText()));
    // The version is written out here and again in UploadsAndPublishing, so both literals must
    // follow when the version the client sends changes.
    EXPECT_EQ(request.Header(u"X-Pelidor-Version"), QStringLiteral("0.1.255"));
    EXPECT_TRUE(request.Body.isEmpty());

    // One successful answer is enough to move the tracked state to ssOnline and to set LastOk,
    // with no separate connection check.
    const TServerConn conn = GetServerConn();
    EXPECT_EQ(conn.State, ssOnline);
    EXPECT_NE(conn.LastOk, 0);
}

TEST_F(ApiTest, RequestFrameEdgeCases)
{
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));

    // An empty token still sends the bearer word (the server trims the blank after it).
    TPelidorApi noToken(Server.BaseUrl(), QString());
    noToken.Call(QStringLiteral("POST"), QStringLiteral("/x"), QStringLiteral("{}"));
    EXPECT_EQ(Server.LastRequest().Header(u"Authorization"), QStringLiteral("Bearer"));
    EXPECT_EQ(Server.LastRequest().Method, QStringLiteral("POST"));
    EXPECT_EQ(Server.LastRequest().Body, QByteArray("{}"));

    // The method text is compared exactly: "post" is a GET without a body.
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    // The given body is dropped without an error, so a caller who misspells the method gets a
    // plain read in place of a write.
    api.Call(QStringLiteral("post"), QStringLiteral("/x"), QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(Server.LastRequest().Method, kGet);
    EXPECT_TRUE(Server.LastRequest().Body.isEmpty());

    // The body travels as UTF-8.
    api.Call(QStringLiteral("PUT"), QStringLiteral("/x"), QStringLiteral("{\"n\":\"K\u00F6\"}"));
    EXPECT_EQ(Server.LastRequest().Body, QByteArray("{\"n\":\"K\xC3\xB6\"}"));

    // A 204 and a body of blanks are empty objects.
    Server.On(kGet, QStringLiteral("/none"), FixtureAnswer::Json(204, ""));
    Server.On(kGet, QStringLiteral("/blank"), FixtureAnswer::Json(200, " \r\n "));
    // Callers can read members from the result without first asking whether there was a body.
    // PublishRelease is stricter: there an empty body raises.
    for (const char* path : {"/none", "/blank"}) {
        const JsonValue value = api.Call(kGet, QString::fromLatin1(path));
        EXPECT_TRUE(value.IsObject()) << path;
        EXPECT_EQ(value.Count(), 0) << path;
    }
}

TEST_F(ApiTest, UserHeaderIsUrlEncoded)
{
    // The header text is built from the environment at the time of the request, so the variable
    // has to be set before GetMe runs.
    EnvVar user("USER", QStringLiteral("J\u00F6rg Wei\u00DF"));
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    TPelidorApi(Server.BaseUrl(), QStringLiteral("t")).GetMe();
    // Only the start is compared, because the text that follows the user name depends on the
    // computer the test runs on.
    EXPECT_TRUE(Server.LastRequest().Header(u"X-Pelidor-User").startsWith(QLatin1String("J%C3%B6rg+Wei%C3%9F")))
        << Server.LastRequest().Header(u"X-Pelidor-User").toStdString();
}

TEST_F(ApiTest, RefusalsCarryTheirSentenceStatusAndState)
{
    // Status and Body are what the server sends; Message, StatusCode and State are what the client
    // must make of them. StatusCode is separate from Status because an unusable 200 is reported as
    // 0.
    struct Case {
        int Status;
        QByteArray Body;
        QString Message;
        int StatusCode;
        TServerState State;
    };
    const QString body500 = QStringLiteral(R"({"detail":"boom"})");
    // The 401 row has a fixed sentence, while the other error rows quote the whole body. A 503
    // means ssDatabaseDown only with the body "Database unavailable"; with "maintenance" the state
    // stays ssOnline. 502 and 504 give ssServerDown, but 500 counts as online, since the backend
    // itself replied. The three 200 rows separate text that is no JSON from valid JSON that is not
    // an object.
    const Case cases[] = {
        {401, R"({"detail":"bad key"})", QStringLiteral("The backend did not accept the API token. Check Settings."), 401,
         ssKeyRejected},
        {403, "forbidden", QStringLiteral("The backend answered 403: forbidden"), 403, ssOnline},
        {426, "upgrade Pelidorion", QStringLiteral("The backend answered 426: upgrade Pelidorion"), 426, ssOnline},
        {500, body500.toUtf8(), QStringLiteral("The backend answered 500: ") + body500, 500, ssOnline},
        {502, "bad gateway", QStringLiteral("The backend answered 502: bad gateway"), 502, ssServerDown},
        {503, "Database unavailable", QStringLiteral("The backend answered 503: Database unavailable"), 503,
         ssDatabaseDown},
        {503, "maintenance", QStringLiteral("The backend answered 503: maintenance"), 503, ssOnline},
        {504, "", QStringLiteral("The backend answered 504: "), 504, ssServerDown},
        {200, "not json", QStringLiteral("The backend answer was not JSON."), 0, ssOnline},
        {200, "[1,2]", QStringLiteral("Unexpected answer from the backend."), 0, ssOnline},
        {200, "\"text\"", QStringLiteral("Unexpected answer from the backend."), 0, ssOnline},
    };
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        SCOPED_TRACE(c.Body.toStdString());
        // Without this reset a row would start from the state the row before it left, and an
        // ssOnline result could be a leftover.
        ResetServerConn(Server.BaseUrl());
        // The flag is process-wide and has to start false in each row, so that a true value after
        // the call can only come from this row's answer.
        ServerRefusedVersion().store(false);
        Server.SetDefault(FixtureAnswer::Json(c.Status, c.Body));
        const EPelidorApi e = Refusal([&] { api.GetSummary(); });
        EXPECT_EQ(ServerRefusedVersion().load(), c.Status == 426);  // the main window answers it with an update check
        EXPECT_EQ(e.Message(), c.Message);
        EXPECT_EQ(e.StatusCode, c.StatusCode);
        // For an unusable 200 the exception carries neither status nor body, so code that handles
        // the error cannot tell from it what was received.
        EXPECT_EQ(e.Body, c.StatusCode ? QString::fromUtf8(c.Body) : QString());
        const TServerConn conn = GetServerConn();
        EXPECT_EQ(conn.State, c.State);
        // The detail names the status for the failing states, for example "HTTP 502" with
        // ssServerDown, and is empty while online, even after a 403 or 500.
        EXPECT_EQ(conn.Detail, c.State == ssOnline ? QString() : QStringLiteral("HTTP %1").arg(c.Status));
        EXPECT_NE(conn.LastTry, 0);
    }
    // The last row leaves the flag false anyway; this line keeps that true for later tests if the
    // rows are reordered or a 426 row is added at the end.
    ServerRefusedVersion().store(false);
}

TEST_F(ApiTest, NoAnswerIsRecordedAndReported)
{
    Server.SetDefault(FixtureAnswer::Dropped());
    // The slash added here must not show up in the message: the expected text holds the trimmed
    // address, which equals Server.BaseUrl().
    TPelidorApi api(Server.BaseUrl() + QStringLiteral("/"), QStringLiteral("t"));
    const EPelidorApi e = Refusal([&] { api.GetComputers(); });
    const TServerConn conn = GetServerConn();
    EXPECT_EQ(conn.State, ssNoAnswer);
    EXPECT_FALSE(conn.Detail.isEmpty());
    EXPECT_NE(conn.FailingSince, 0);
    // The message and the recorded detail share one text, so the detail is read from the
    // connection state instead of being spelled out, as its wording comes from the HTTP layer.
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot reach the backend at %1 (%2)").arg(Server.BaseUrl(), conn.Detail));
    // Zero stands for "no HTTP answer", which lets callers tell a lost connection from a refusal
    // with a status.
    EXPECT_EQ(e.StatusCode, 0);
}

TEST_F(ApiTest, ClientForAnotherServerLeavesTheStateAlone)
{
    FixtureServer other;
    // For the tracked server a 502 would mean ssServerDown, so an unchanged ssUnknown below shows
    // that the client compared the addresses before it recorded anything.
    other.SetDefault(FixtureAnswer::Json(502, "down"));
    TPelidorApi api(other.BaseUrl(), QStringLiteral("t"));
    EXPECT_THROW(api.GetMe(), EPelidorApi);
    EXPECT_EQ(GetServerConn().State, ssUnknown);
    EXPECT_EQ(GetServerConn().LastTry, 0);
}

TEST_F(ApiTest, NoServerAndLocalBackEnd)
{
    // The counter is kept from before the first call, because resets may have moved it; the check
    // at the end needs only that it did not move since.
    const qint32 changes = GetServerConn().Changes;
    // An empty address and the word "none" mean the same, and the word is matched after trimming
    // and without regard to case. The refusal is raised in the call, not in the constructor.
    for (const QString& base : {QString(), QStringLiteral(" none "), QStringLiteral("NONE")}) {
        const EPelidorApi e = Refusal([&] { TPelidorApi(base, QStringLiteral("t")).GetSummary(); });
        EXPECT_EQ(e.Message(), QStringLiteral("Pelidorion is not connected to a server. Open Settings, Where Pelidorion works."));
        EXPECT_EQ(e.StatusCode, 0);
    }

    // Without a local back end installed the answer is missing, so it is no JSON.
    EXPECT_EQ(Refusal([] { TPelidorApi(QStringLiteral("demo"), {}).GetSummary(); }).Message(),
              QStringLiteral("The local answer was not JSON."));

    // Holds one call as the local back end receives it. The method name is not passed on, so a
    // local back end has to tell calls apart by path and body.
    struct Seen {
        QString Path, Body;
        bool Syncro;
    };
    std::vector<Seen> seen;
    // The callback is stored globally and refers to the local vector, so no demo or syncro call
    // may run after this test body ends. TearDown replaces it before the next test starts.
    TPelidorApi::SetLocalBackend([&](const QString& path, const QString& body, bool syncro) {
        seen.push_back({path, body, syncro});
        if (path == QLatin1String("/api/v1/summary"))
            return QByteArrayLiteral(R"({"computers":11})");
        return path == QLatin1String("/api/v1/me") ? QByteArrayLiteral("oops") : QByteArrayLiteral("{}");
    });
    // "DEMO" and "Syncro/" show that the two words ignore case and a trailing slash. The word
    // chosen arrives as the last argument of the callback: false for demo, true for syncro.
    EXPECT_EQ(JsonInt(TPelidorApi(QStringLiteral("DEMO"), {}).GetSummary(), u"computers"), 11);
    TPelidorApi(QStringLiteral("Syncro/"), {}).SaveNotes(4, QStringLiteral("{\"tags\":\"a\"}"));
    // ASSERT is needed here, since the lines below index the vector. The demo call made before the
    // callback was installed is not among the two.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Path, QStringLiteral("/api/v1/summary"));
    EXPECT_FALSE(seen[0].Syncro);
    EXPECT_TRUE(seen[1].Syncro);
    EXPECT_EQ(seen[1].Path, QStringLiteral("/api/v1/computers/4/notes"));
    EXPECT_EQ(seen[1].Body, QStringLiteral("{\"tags\":\"a\"}"));
    EXPECT_EQ(Refusal([] { TPelidorApi(QStringLiteral("demo"), {}).GetMe(); }).Message(),
              QStringLiteral("The local answer was not JSON."));

    // Local and unconnected clients must leave the network and the tracked state untouched, even
    // when their calls raise.
    EXPECT_EQ(Server.RequestCount(), 0);
    EXPECT_EQ(GetServerConn().Changes, changes);
    EXPECT_EQ(GetServerConn().LastTry, 0);
}

TEST_F(ApiTest, KeyTravelsOnlyOverHttpsOrToThisComputer)
{
    // The address appears in both sentences as the caller gave it, with its case, port and path,
    // so each expected text is built from the row's own address.
    const QString remote = QStringLiteral(
        "Pelidorion sends its key only over https. The server address %1 uses plain http to another computer.");
    const QString notHttps = QStringLiteral(
        "The server address %1 does not use https. Pelidorion talks to its server only over https.");
    struct Case {
        QString Base;
        QString Message;
    };
    const Case cases[] = {
        {QStringLiteral("http://pelidor.example"), remote.arg(QStringLiteral("http://pelidor.example"))},
        {QStringLiteral("HTTP://10.0.0.5:8000/api"), remote.arg(QStringLiteral("HTTP://10.0.0.5:8000/api"))},
        {QStringLiteral("http://127.0.0.1@pelidor.example"), remote.arg(QStringLiteral("http://127.0.0.1@pelidor.example"))},
        {QStringLiteral("pelidor.example"), remote.arg(QStringLiteral("pelidor.example"))},
        {QStringLiteral("ftp://127.0.0.1"), notHttps.arg(QStringLiteral("ftp://127.0.0.1"))},
        {QStringLiteral("http://128.0.0.1"), remote.arg(QStringLiteral("http://128.0.0.1"))},
        {QStringLiteral("http://[::2]:8000"), remote.arg(QStringLiteral("http://[::2]:8000"))},
        {QStringLiteral("http://[::ffff:10.0.0.1]"), remote.arg(QStringLiteral("http://[::ffff:10.0.0.1]"))},
    };
    const QString file = Env.Path(QStringLiteral("release.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Base.toStdString());
        TPelidorApi api(c.Base, QStringLiteral("secret"));
        EXPECT_EQ(Refusal([&] { api.GetMe(); }).Message(), c.Message);
        // Downloads build their request on a separate way from GetMe but have to apply the same
        // address rule, with the same sentence, and leave no file behind.
        EXPECT_EQ(Refusal([&] { api.DownloadRelease(QStringLiteral("1.0"), file); }).Message(), c.Message);
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_EQ(GetServerConn().LastTry, 0);

    // Plain http to this computer is allowed, by name or address.
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    const QString port = QString::number(Server.Port());
    for (const QString& base : {QStringLiteral("http://localhost:") + port, QStringLiteral("http://127.0.0.1:") + port}) {
        EXPECT_NO_THROW(TPelidorApi(base, QStringLiteral("t")).GetMe()) << base.toStdString();
    }
    // One request for each of the two addresses, so both spellings really reached the fixture.
    EXPECT_EQ(Server.RequestCount(), 2);
}

TEST_F(ApiTest, EveryEndpointSendsItsMethodPathAndBody)
{
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    // A body supplied by the caller has to arrive character for character; the client neither
    // parses nor reformats it.
    const QString caller = QStringLiteral(R"({"x":[1,2]})");
    // Run holds the call itself, so one loop can check endpoints with different parameters. Path
    // includes the query, and Body is compared as text, which makes blanks and the order of the
    // members count.
    struct Case {
        const char* Name;
        std::function<void(TPelidorApi&)> Run;
        const char* Method;
        QString Path;
        QString Body;
    };
    const Case cases[] = {
        {"GetSummary", [](TPelidorApi& a) { a.GetSummary(); }, "GET", "/api/v1/summary", ""},
        {"GetGroups", [](TPelidorApi& a) { a.GetGroups("customer", "  a b/c "); }, "GET",
         "/api/v1/groups?by=customer&search=a+b%2Fc", ""},
        {"GetGroups blank", [](TPelidorApi& a) { a.GetGroups("site", "  "); }, "GET", "/api/v1/groups?by=site", ""},
        {"GetComputers", [](TPelidorApi& a) { a.GetComputers(); }, "GET", "/api/v1/computers", ""},
        {"SaveNotes", [&](TPelidorApi& a) { a.SaveNotes(42, caller); }, "PUT", "/api/v1/computers/42/notes", caller},
        {"GetCustomFields", [](TPelidorApi& a) { a.GetCustomFields(-3); }, "GET", "/api/v1/computers/-3/custom-fields", ""},
        {"GetBitLockerKey", [](TPelidorApi& a) { a.GetBitLockerKey(7, "view key"); }, "GET",
         "/api/v1/computers/7/bitlocker-key?action=view+key", ""},
        {"GetBitLockerHistory", [](TPelidorApi& a) { a.GetBitLockerHistory(7); }, "GET",
         "/api/v1/computers/7/bitlocker-key/history", ""},
        {"ReportBitLockerAccess", [](TPelidorApi& a) { a.ReportBitLockerAccess(7, "copy", QStringLiteral("K\u00F6\n")); },
         "POST", "/api/v1/computers/7/bitlocker-access", R"({"action":"copy","detail":"K\u00F6\n"})"},
        {"GetBitLockerAccessLog", [](TPelidorApi& a) { a.GetBitLockerAccessLog(); }, "GET",
         "/api/v1/bitlocker/access-log?limit=1000", ""},
        {"StartSync", [](TPelidorApi& a) { a.StartSync(); }, "POST", "/api/v1/sync", ""},
        {"QuickSync", [](TPelidorApi& a) { a.QuickSync(); }, "POST", "/api/v1/sync/quick", ""},
        {"ImportScreenConnect", [&](TPelidorApi& a) { a.ImportScreenConnect(caller); }, "POST",
         "/api/v1/screenconnect/import", caller},
        {"GetScreenConnectMachines", [](TPelidorApi& a) { a.GetScreenConnectMachines(); }, "GET",
         "/api/v1/screenconnect/machines", ""},
        {"SyncScreenConnect", [](TPelidorApi& a) { a.SyncScreenConnect(); }, "POST", "/api/v1/screenconnect/sync", ""},
        {"LinkScreenConnect", [&](TPelidorApi& a) { a.LinkScreenConnect(caller); }, "POST", "/api/v1/screenconnect/link",
         caller},
        {"ReloadComputer", [](TPelidorApi& a) { a.ReloadComputer(5); }, "POST", "/api/v1/computers/5/reload", "{}"},
        {"GetMe", [](TPelidorApi& a) { a.GetMe(); }, "GET", "/api/v1/me", ""},
        {"GetTechnicians", [](TPelidorApi& a) { a.GetTechnicians(); }, "GET", "/api/v1/admin/technicians", ""},
        {"SetTechnicianAreas", [](TPelidorApi& a) { a.SetTechnicianAreas(9, true, false); }, "PUT",
         "/api/v1/admin/technicians/9/areas", R"({"msp": true, "office": false})"},
        {"AddTechnician",
         [](TPelidorApi& a) { a.AddTechnician(QStringLiteral("Ann \u00C5"), "a@x.example", true, false, false, true); },
         "POST", "/api/v1/admin/technicians",
         R"({"name":"Ann \u00C5","email":"a@x.example","msp":true,"office":false,"admin":false,"can_publish":true})"},
        {"SetTechnicianFlag", [](TPelidorApi& a) { a.SetTechnicianFlag(9, "can_publish", true); }, "PUT",
         "/api/v1/admin/technicians/9/can_publish", R"({"on": true})"},
        {"SetTechnicianFlag off", [](TPelidorApi& a) { a.SetTechnicianFlag(9, "disabled", false); }, "PUT",
         "/api/v1/admin/technicians/9/disabled", R"({"on": false})"},
        {"NewTechnicianKey", [](TPelidorApi& a) { a.NewTechnicianKey(9); }, "POST", "/api/v1/admin/technicians/9/new-key",
         "{}"},
        {"GetAdminLog", [](TPelidorApi& a) { a.GetAdminLog(); }, "GET", "/api/v1/admin/log?limit=50", ""},
        {"GetSetting", [](TPelidorApi& a) { a.GetSetting("docs/main"); }, "GET", "/api/v1/me/settings/docs%2Fmain", ""},
        {"PutSetting first", [](TPelidorApi& a) { a.PutSetting("documents", "t\"1", -1); }, "PUT",
         "/api/v1/me/settings/documents", R"({"text":"t\"1","base_version":null})"},
        {"PutSetting", [](TPelidorApi& a) { a.PutSetting("apps", "", 12); }, "PUT", "/api/v1/me/settings/apps",
         R"({"text":"","base_version":12})"},
        {"ListSettings", [](TPelidorApi& a) { a.ListSettings(); }, "GET", "/api/v1/me/settings", ""},
        {"GetShared all", [](TPelidorApi& a) { a.GetShared(""); }, "GET", "/api/v1/shared", ""},
        {"GetShared", [](TPelidorApi& a) { a.GetShared("doc~x"); }, "GET", "/api/v1/shared?kind=doc%7Ex", ""},
        {"PutShared", [&](TPelidorApi& a) { a.PutShared("{ab}", caller); }, "PUT", "/api/v1/shared/%7Bab%7D", caller},
        {"StopSharing", [](TPelidorApi& a) { a.StopSharing("a b"); }, "DELETE", "/api/v1/shared/a+b", ""},
        {"PostChecklistRun", [&](TPelidorApi& a) { a.PostChecklistRun("c/1", caller); }, "POST",
         "/api/v1/checklists/c%2F1/runs", caller},
        {"GetChecklistRuns", [](TPelidorApi& a) { a.GetChecklistRuns("c 1"); }, "GET", "/api/v1/checklists/c+1/runs", ""},
        {"Call", [](TPelidorApi& a) { a.Call("GET", "/api/v1/customer-items?status=all&limit=5000"); }, "GET",
         "/api/v1/customer-items?status=all&limit=5000", ""},
        {"GetLatestRelease", [](TPelidorApi& a) { a.GetLatestRelease(); }, "GET", "/api/v1/app/latest", ""},
    };
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing before each row lets the count of 1 prove that the endpoint sent exactly one
        // request, and that LastRequest belongs to this row.
        Server.ClearRequests();
        ASSERT_NO_THROW(c.Run(api));
        ASSERT_EQ(Server.RequestCount(), 1);
        const FixtureRequest request = Server.LastRequest();
        EXPECT_EQ(request.Method, QString::fromLatin1(c.Method));
        EXPECT_EQ(request.Path, c.Path);
        EXPECT_EQ(request.BodyText(), c.Body);
        EXPECT_EQ(request.Header(u"Content-Type"), QStringLiteral("application/json"));
    }
}

TEST_F(ApiTest, EndpointRules)
{
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));

    // GetSetting: 404 is "none", every other refusal raises.
    Server.SetDefault(FixtureAnswer::Json(404, R"({"detail":"Not Found"})"));
    // A setting never saved is a normal case for callers, so it comes back as an empty optional
    // and they need no handler for it. The next answers show that a 500 still raises and a 200
    // fills the optional.
    EXPECT_FALSE(api.GetSetting(QStringLiteral("documents")).has_value());
    Server.SetDefault(FixtureAnswer::Json(500, "broken"));
    EXPECT_EQ(Refusal([&] { api.GetSetting(QStringLiteral("documents")); }).Message(),
              QStringLiteral("The backend answered 500: broken"));
    Server.SetDefault(FixtureAnswer::Json(200, R"({"version":3})"));
    const std::optional<JsonValue> setting = api.GetSetting(QStringLiteral("documents"));
    ASSERT_TRUE(setting.has_value());
    EXPECT_EQ(JsonInt(*setting, u"version"), 3);

    // The flag word goes into the path unencoded, so only the known words pass.
    Server.ClearRequests();
    // The words are matched with case, so "Admin" fails, and "admin/../x" would otherwise change
    // the path. SetTechnicianFlag raises before it sends anything, which the request count of 0
    // confirms.
    for (const char* word : {"Admin", "admin/../x", "", "name"})
        EXPECT_THROW(api.SetTechnicianFlag(1, QString::fromLatin1(word), true), EPelidorApi) << word;
    EXPECT_EQ(Server.RequestCount(), 0);

    // Methods that return nothing still raise on refusal.
    Server.SetDefault(FixtureAnswer::Json(403, "no"));
    EXPECT_THROW(api.StopSharing(QStringLiteral("a")), EPelidorApi);
    EXPECT_THROW(api.ReportBitLockerAccess(1, QStringLiteral("view"), QString()), EPelidorApi);

    // The computer list gets its remote flags before it is returned.
    Server.SetDefault(FixtureAnswer::Json(200, R"({"computers":[{"id":1}]})"));
    // The hook changes the parsed answer in place. Both calls below receive the same JSON, so the
    // difference in "flagged" shows that GetComputers runs the hook and GetSummary does not.
    TPelidorApi::SetRemoteFlagsHook([](JsonValue& answer) { answer.Set(QStringLiteral("flagged"), JsonValue::Bool(true)); });
    EXPECT_TRUE(JsonBool(api.GetComputers(), u"flagged"));
    EXPECT_FALSE(JsonBool(api.GetSummary(), u"flagged"));
}

TEST_F(ApiTest, CheckConnectionStoresTheRightsAndSwallowsErrors)
{
    Server.On(kGet, QStringLiteral("/api/v1/me"),
              FixtureAnswer::Json(200, R"({"name":"Ann","admin":true,"can_publish":true,"areas":["office"]})"));
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    // CheckConnection returns nothing; its result has to be read from GetServerMe() and
    // GetServerConn(). The stamp counts stored answers from the reset in SetUp, hence 1.
    api.CheckConnection();
    TServerMe me = GetServerMe();
    EXPECT_TRUE(me.Known);
    EXPECT_TRUE(me.Admin);
    EXPECT_EQ(me.Areas, QStringLiteral("office"));
    EXPECT_EQ(me.Stamp, 1);

    // Setting the same method and path again replaces the earlier answer. The failed check changes
    // the connection state but keeps the rights already stored, so the stamp stays at 1.
    Server.On(kGet, QStringLiteral("/api/v1/me"), FixtureAnswer::Json(401, "{}"));
    EXPECT_NO_THROW(api.CheckConnection());
    EXPECT_EQ(GetServerMe().Stamp, 1);
    EXPECT_EQ(GetServerConn().State, ssKeyRejected);

    // With no server configured the request inside raises at once, and that error is swallowed
    // too, so callers may run the check without looking at the settings first.
    EXPECT_NO_THROW(TPelidorApi(QString(), QString()).CheckConnection());
}

TEST_F(ApiTest, CheckConnectionWaitsLessThanOtherRequests)
{
    // Time-outs divided by 100: 150 ms for the check, 600 ms for other requests.
    pelidor::testing::SetApiTimeoutDivisor(100);
    FixtureAnswer slow = FixtureAnswer::Json(200, R"({"areas":[]})");
    // The delay has to lie between the two limits: 350 ms is over the 150 ms of the check and
    // under the 600 ms of other requests. The same slow answer therefore fails the check and
    // satisfies GetMe.
    slow.DelayMs = 350;
    Server.On(kGet, QStringLiteral("/api/v1/me"), slow);
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    api.CheckConnection();
    EXPECT_EQ(GetServerConn().State, ssNoAnswer);
    EXPECT_FALSE(GetServerMe().Known);

    // The quick limit ends with the check.
    EXPECT_NO_THROW(api.GetMe());
    EXPECT_EQ(GetServerConn().State, ssOnline);
}

TEST_F(ApiTest, UploadsAndPublishing)
{
    const QString file = Env.Path(QStringLiteral("picture.png"));
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. Eight signature bytes, " binary ", the zero and " data" make 8 + 8 + 1 + 5 = 22.
    const QByteArray bytes("\x89PNG\r\n\x1A\n binary \0 data", 22);
    WriteFileBytes(file, bytes);
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    const qint32 changes = GetServerConn().Changes;

    // This answer and the default are alike, so the checks below rest on the recorded request and
    // not on which of the two was served.
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/checklist-files/pic 1.png"), FixtureAnswer::Json(200, "{}"));
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    api.UploadChecklistFile(QStringLiteral("pic 1.png"), file);
    FixtureRequest request = Server.LastRequest();
    EXPECT_EQ(request.Method, QStringLiteral("PUT"));
    EXPECT_EQ(request.Path, QStringLiteral("/api/v1/checklist-files/pic+1.png"));
    EXPECT_EQ(request.Body, bytes);
    EXPECT_EQ(request.Header(u"Content-Type"), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(request.Header(u"Accept"), QStringLiteral("application/json"));
    EXPECT_EQ(request.Header(u"Authorization"), QStringLiteral("Bearer t"));
    EXPECT_EQ(request.Header(u"X-Pelidor-Version"), QStringLiteral("0.1.255"));
    EXPECT_FALSE(request.Header(u"X-Pelidor-User").isEmpty());

    // A refused transfer names the "detail" alone; a normal request names the whole body.
    Server.SetDefault(FixtureAnswer::Json(500, R"({"detail":"disk full"})"));
    // The message is shortened to the detail, but Body still carries the whole answer for code
    // that wants to parse it.
    EPelidorApi e = Refusal([&] { api.UploadChecklistFile(QStringLiteral("p"), file); });
    EXPECT_EQ(e.Message(), QStringLiteral("The backend answered 500: disk full"));
    EXPECT_EQ(e.StatusCode, 500);
    EXPECT_EQ(e.Body, QStringLiteral(R"({"detail":"disk full"})"));
    Server.SetDefault(FixtureAnswer::Json(401, R"({"detail":"x"})"));
    EXPECT_EQ(Refusal([&] { api.UploadChecklistFile(QStringLiteral("p"), file); }).Message(),
              QStringLiteral("The backend did not accept the API token. Check Settings."));

    // A local file that cannot be read raises EFileError, not EPelidorApi, so callers of an upload
    // have two kinds of error to handle.
    EXPECT_THROW(api.UploadChecklistFile(QStringLiteral("p"), Env.Path(QStringLiteral("missing.png"))), EFileError);

    // Publishing sends the notes encoded and returns the answer object.
    Server.SetDefault(FixtureAnswer::Json(200, R"({"version":"1.2","sha256":"ab"})"));
    // The notes travel in a header, which cannot hold a line break as it is, so they are encoded
    // like a query value: "&" becomes "%26" and the newline "%0A". The version goes into the path,
    // with its blank as "+".
    const JsonValue release = api.PublishRelease(file, QStringLiteral("1.2 beta"), QStringLiteral("Fixes & more\nK\u00F6"));
    EXPECT_EQ(JsonStr(release, u"sha256"), QStringLiteral("ab"));
    request = Server.LastRequest();
    EXPECT_EQ(request.Path, QStringLiteral("/api/v1/app/releases/1.2+beta"));
    EXPECT_EQ(request.Header(u"X-Release-Notes"), QStringLiteral("Fixes+%26+more%0AK%C3%B6"));
    EXPECT_EQ(request.Body, bytes);
    // Publishing needs a real object in return. An empty body, which Call would turn into an empty
    // object, raises here, and text that is no JSON gets the same sentence as an array.
    for (const QByteArray& body : {QByteArray("[]"), QByteArray(""), QByteArray("nope")}) {
        Server.SetDefault(FixtureAnswer::Json(200, body));
        EXPECT_EQ(Refusal([&] { api.PublishRelease(file, QStringLiteral("1"), QString()); }).Message(),
                  QStringLiteral("Unexpected answer from the backend."));
    }

    // File transfers leave the connection state alone.
    EXPECT_EQ(GetServerConn().Changes, changes);
    EXPECT_EQ(GetServerConn().LastTry, 0);
}

TEST_F(ApiTest, Downloads)
{
    const QString target = Env.Path(QStringLiteral("pic.png"));
    // DownloadChecklistFile collects the data under this name beside the target first, so the old
    // picture survives until the new one is complete.
    const QString part = target + QStringLiteral(".part");
    WriteFileBytes(target, "old picture");
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));

    // Refused: neither a part file nor a changed target.
    Server.SetDefault(FixtureAnswer::Json(404, R"({"detail":"Not Found"})"));
    EPelidorApi e = Refusal([&] { api.DownloadChecklistFile(QStringLiteral("pic.png"), target); });
    // Unlike uploads, a refused download ignores the "detail" of the answer and uses a fixed
    // sentence after the status.
    EXPECT_EQ(e.Message(), QStringLiteral("The backend answered 404: The picture could not be loaded"));
    EXPECT_EQ(e.StatusCode, 404);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old picture"));

    // Received: the new picture replaces the old one and the part file is gone.
    Server.SetDefault(FixtureAnswer::Text(200, "new picture", QStringLiteral("image/png")));
    api.DownloadChecklistFile(QStringLiteral("a/b.png"), target);
    EXPECT_EQ(Server.LastRequest().Path, QStringLiteral("/api/v1/checklist-files/a%2Fb.png"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new picture"));
    EXPECT_FALSE(QFile::exists(part));

    // A broken transfer passes the client's error unchanged and keeps the target.
    Server.SetDefault(FixtureAnswer::Dropped());
    // A normal request wraps such an error in "Cannot reach the backend"; a download lets
    // EHttpError through, so callers must catch it beside EPelidorApi.
    EXPECT_THROW(api.DownloadChecklistFile(QStringLiteral("pic.png"), target), EHttpError);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new picture"));
    EXPECT_FALSE(QFile::exists(part));

    // Only the body of a 200 within the limit becomes the picture.
    FixtureAnswer moved = FixtureAnswer::Text(302, "<html>moved</html>", QStringLiteral("text/html"));
    moved.Headers = {{QStringLiteral("Location"), QStringLiteral("/login")}};
    Server.SetDefault(moved);
    e = Refusal([&] { api.DownloadChecklistFile(QStringLiteral("pic.png"), target); });
    EXPECT_EQ(e.Message(), QStringLiteral("The backend answered 302: The picture could not be loaded"));
    EXPECT_EQ(e.StatusCode, 302);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new picture"));
    EXPECT_FALSE(QFile::exists(part));
    // The limit is in bytes, and "a larger picture" has 16, twice the 8 allowed. The sentence
    // names 1 MB even for so small a test limit.
    pelidor::testing::SetApiAnswerLimit(8);
    Server.SetDefault(FixtureAnswer::Text(200, "a larger picture", QStringLiteral("image/png")));
    // Refusal() catches only EPelidorApi, so this EHttpError needs its own try block, with
    // ADD_FAILURE for the case that nothing is raised.
    try {
        api.DownloadChecklistFile(QStringLiteral("pic.png"), target);
        ADD_FAILURE() << "no error";
    } catch (const EHttpError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The answer from 127.0.0.1 is larger than 1 MB."));
    }
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new picture"));
    EXPECT_FALSE(QFile::exists(part));
    pelidor::testing::SetApiAnswerLimit(0);

    // Releases are written straight into the target, which a refusal removes.
    const QString setup = Env.Path(QStringLiteral("setup.bin"));
    Server.SetDefault(FixtureAnswer::Text(200, "release bytes", QStringLiteral("application/octet-stream")));
    api.DownloadRelease(QStringLiteral("1.2 beta"), setup);
    EXPECT_EQ(Server.LastRequest().Path, QStringLiteral("/api/v1/app/download/1.2+beta"));
    EXPECT_EQ(Server.LastRequest().Header(u"Authorization"), QStringLiteral("Bearer t"));
    EXPECT_EQ(ReadFileBytes(setup), QByteArray("release bytes"));
    Server.SetDefault(FixtureAnswer::Json(403, R"({"detail":"no"})"));
    e = Refusal([&] { api.DownloadRelease(QStringLiteral("1.2"), setup); });
    EXPECT_EQ(e.Message(), QStringLiteral("The backend answered 403: The download was refused"));
    EXPECT_EQ(e.StatusCode, 403);
    EXPECT_FALSE(QFile::exists(setup));

    // Without a server there is nothing to download from.
    for (const QString& base : {QString(), QStringLiteral("none"), QStringLiteral("Demo"), QStringLiteral("SYNCRO")}) {
        EXPECT_EQ(Refusal([&] { TPelidorApi(base, {}).DownloadRelease(QStringLiteral("1"), setup); }).Message(),
                  QStringLiteral("Updates come from the Pelidorion server. Pelidorion is not connected to one."));
    }
    EXPECT_FALSE(QFile::exists(setup));
    EXPECT_EQ(GetServerConn().LastTry, 0);
}

// Runs the rule of UrlPathPart through whole endpoints, so one that builds its path with UrlEncode
// alone would fail here. For example, StopSharing("..") must send "/api/v1/shared/%2E%2E" and not
// address the folder above.
TEST_F(ApiTest, IdsNeverReachTheServerAsDotSegments)
{
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    const QString file = Env.Path(QStringLiteral("up.bin"));
    WriteFileBytes(file, "bytes");
    // Prefix and Suffix surround the encoded id in the expected path, so GetChecklistRuns("..")
    // must request "/api/v1/checklists/%2E%2E/runs".
    struct Case {
        const char* Name;
        std::function<void(TPelidorApi&, const QString&)> Run;
        QString Prefix;
        QString Suffix;
    };
    const Case cases[] = {
        {"PutShared", [](TPelidorApi& a, const QString& id) { a.PutShared(id, "{}"); }, "/api/v1/shared/", ""},
        {"StopSharing", [](TPelidorApi& a, const QString& id) { a.StopSharing(id); }, "/api/v1/shared/", ""},
        {"PostChecklistRun", [](TPelidorApi& a, const QString& id) { a.PostChecklistRun(id, "{}"); },
         "/api/v1/checklists/", "/runs"},
        {"GetChecklistRuns", [](TPelidorApi& a, const QString& id) { a.GetChecklistRuns(id); }, "/api/v1/checklists/",
         "/runs"},
        {"GetSetting", [](TPelidorApi& a, const QString& id) { a.GetSetting(id); }, "/api/v1/me/settings/", ""},
        {"UploadChecklistFile", [&](TPelidorApi& a, const QString& id) { a.UploadChecklistFile(id, file); },
         "/api/v1/checklist-files/", ""},
        {"DownloadChecklistFile",
         [&](TPelidorApi& a, const QString& id) { a.DownloadChecklistFile(id, Env.Path(QStringLiteral("down.png"))); },
         "/api/v1/checklist-files/", ""},
        {"DownloadRelease", [&](TPelidorApi& a, const QString& id) { a.DownloadRelease(id, Env.Path(QStringLiteral("r"))); },
         "/api/v1/app/download/", ""},
    };
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    for (const Case& c : cases) {
        // Each pair holds the id passed in and the text expected on the wire. Both are C strings,
        // which also lets the trace message join them to the endpoint's name.
        for (const auto& [id, sent] : {std::pair{".", "%2E"}, std::pair{"..", "%2E%2E"}}) {
            SCOPED_TRACE(std::string(c.Name) + " " + id);
            Server.ClearRequests();
            ASSERT_NO_THROW(c.Run(api, QString::fromLatin1(id)));
            ASSERT_EQ(Server.RequestCount(), 1);
            EXPECT_EQ(Server.LastRequest().Path, c.Prefix + QString::fromLatin1(sent) + c.Suffix);
        }
    }
}

TEST_F(ApiTest, AnswersAreBoundedInSizeAndTime)
{
    TPelidorApi api(Server.BaseUrl(), QStringLiteral("t"));
    // JSON requests put the HTTP layer's error between these parentheses, which is why the
    // expected texts below end in ".)".
    const QString prefix = QStringLiteral("Cannot reach the backend at %1 (").arg(Server.BaseUrl());

    // A JSON answer over the limit ends the request; one at the limit is read.
    pelidor::testing::SetApiAnswerLimit(64);
    // The text around the name takes 11 bytes, 9 before and 2 after, so 53 letters fill the limit
    // of 64 exactly. Below, cutting the last 2 bytes and adding 3 gives 65, one byte too many.
    const QByteArray fits = R"({"name":")" + QByteArray(64 - 11, 'x') + R"("})";
    ASSERT_EQ(fits.size(), 64);
    Server.On(kGet, QStringLiteral("/api/v1/me"), FixtureAnswer::Json(200, fits));
    EXPECT_EQ(JsonStr(api.GetMe(), u"name").size(), 64 - 11);
    Server.On(kGet, QStringLiteral("/api/v1/me"), FixtureAnswer::Json(200, fits.chopped(2) + R"(x"})"));
    EXPECT_EQ(Refusal([&] { api.GetMe(); }).Message(),
              prefix + QStringLiteral("The answer from 127.0.0.1 is larger than 1 MB.)"));
    // The next answer is 14 + 400 + 2 = 416 bytes long. With the limit of 64 still in force it
    // would fail for its size and never reach the deadline.
    pelidor::testing::SetApiAnswerLimit(0);

    // An answer that trickles in never stays silent long, but the deadline ends it.
    pelidor::testing::SetApiDeadline(300);
    FixtureAnswer trickle = FixtureAnswer::Json(200, R"({"computers":[)" + QByteArray(400, ' ') + "]}");
    trickle.TrickleMs = 20;
    Server.On(kGet, QStringLiteral("/api/v1/computers"), trickle);
    EXPECT_EQ(Refusal([&] { api.GetComputers(); }).Message(),
              prefix + QStringLiteral("The request to 127.0.0.1 did not finish within 300 milliseconds.)"));
    // Part of the answer had arrived, yet an unfinished request is recorded like one without any
    // answer.
    EXPECT_EQ(GetServerConn().State, ssNoAnswer);
}
