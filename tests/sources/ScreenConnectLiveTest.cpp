/*
 * Checks the way from the ScreenConnect settings to a list of machines: the base address, the
 * session filter, the conversion of one session into a report row, and the request itself. The
 * conversions are tested as tables without a server. The other tests run against a FixtureServer,
 * whose address the fixture puts in place of the product address before a pull and takes away
 * afterwards. Refusals arrive as EScreenConnectReport, which ErrorOf turns into text for
 * comparison. The log goes to a file in the test environment, so a test can check what was written
 * there.
 */
#include "sources/ScreenConnectLive.h"

#include "core/Async.h"
#include "core/Basics.h"
#include "fixtures/FixtureServer.h"
#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace pelidor;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureServer;

namespace {

using test::J;

// Both texts are read as UTF-8. An empty Out means that the input gives no usable result.
struct TextCase {
    const char* In;
    const char* Out;
};

class ScreenConnectBaseUrlTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(ScreenConnectBaseUrlTest, AlwaysHttps)
{
    EXPECT_EQ(ScreenConnectBaseUrl(QString::fromUtf8(GetParam().In)), QString::fromUtf8(GetParam().Out)) << GetParam().In;
}
// Path and fragment are cut off, and http becomes https while a port stays, so port 8040 is kept.
// A bare name gets the domain put before its port: "acme:8443" becomes
// acme.screenconnect.com:8443. An address without a host gives an empty text.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenConnectBaseUrlTest,
                         ::testing::Values(TextCase{"https://help.example.com/Host#Access", "https://help.example.com"},
                                           TextCase{"HTTP://help.example.com:8040/", "https://help.example.com:8040"},
                                           TextCase{"  acme ", "https://acme.screenconnect.com"},
                                           TextCase{"acme:8443", "https://acme.screenconnect.com:8443"},
                                           TextCase{"https:///path", ""},
                                           TextCase{"   ", ""}));

TEST(ScreenConnectSessionFilter, TakesOnlyPlainIds)
{
    // These two lengths stand on either side of the limit: 64 characters pass, 65 do not.
    const QString id64(64, QLatin1Char('a'));
    const QString id65(65, QLatin1Char('a'));
    // Two of the eight ids pass. An id is placed between single quotes in the filter, so one with
    // a quote, a blank or a letter outside ASCII is dropped as a whole instead of being escaped.
    EXPECT_EQ(SessionIdFilter({QStringLiteral("3f2a-01"), QStringLiteral("has blank"), QStringLiteral("x' OR '1'='1"),
                               QString(), id65, id64, QStringLiteral("B\"C"), QString::fromUtf8("\xC3\xA9t\xC3\xA9")}),
              QStringLiteral("SessionID = '3f2a-01' OR SessionID = '") + id64 + QLatin1Char('\''));
    // When no id is left the filter is empty. PullScreenConnectSessions takes an empty filter as a
    // request for the Access sessions in general, so a caller has to tell the two apart.
    EXPECT_EQ(SessionIdFilter({QStringLiteral("a b")}), QString());
}

// Both notations, /Date(milliseconds)/ and ISO text, end in one UTC form of fixed width, so that
// normalized times of the same form also sort in time order as text.
class ScreenConnectSessionTimeTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(ScreenConnectSessionTimeTest, Normalizes)
{
    EXPECT_EQ(NormalizeSessionTime(QString::fromUtf8(GetParam().In)), QString::fromUtf8(GetParam().Out)) << GetParam().In;
}
INSTANTIATE_TEST_SUITE_P(Cases, ScreenConnectSessionTimeTest,
                         ::testing::Values(TextCase{"/Date(1709648536789)/", "2024-03-05T14:22:16.000Z"},
                                           TextCase{"/Date(1709648536789+0100)/", "2024-03-05T14:22:16.000Z"},
                                           TextCase{"/Date(1709648536789-0100)/", ""},
                                           TextCase{"/Date(-1500)/", "1969-12-31T23:59:59.000Z"},  // toward zero
                                           TextCase{"/Date()/", ""},
                                           TextCase{"/Date(-2300000000000)/", ""},  // 1897
                                           TextCase{"2024-03-05T15:22:16.25+01:00", "2024-03-05T14:22:16.250Z"},
                                           TextCase{"2024-03-05T14:22:16", "2024-03-05T14:22:16.000Z"},
                                           TextCase{"1899-12-31T00:00:00Z", ""},
                                           TextCase{"3/5/2024 2:22:16 PM", ""},  // not a session form
                                           TextCase{"", ""}));

TEST(ScreenConnectSessionRow, ReadsTheMembersOfASession)
{
    // Several values have a blank first choice, so that the second source must be used: SessionID
    // yields to SessionId, the blank list CustomPropertyValues to CustomProperty1 and
    // CustomProperty2, and the empty GuestMachineName to GuestInfo.MachineName.
    const JsonValue session = J(R"({
      "SessionID": "", "SessionId": " 3F2A ", "Name": "Front desk", "SessionType": "access",
      "CustomPropertyValues": [null, "  "], "CustomProperty1": " Smith ", "CustomProperty2": "Main St",
      "GuestInfo": {"MachineName": "FD-01", "OperatingSystemName": "Windows 11", "OperatingSystemVersion": "23H2",
                    "SystemMemoryTotalMegabytes": "8191.9", "HardwareNetworkAddress": "00-11-22-33-44-55",
                    "LastActivityTime": "2024-03-07T00:00:00Z"},
      "GuestMachineName": "", "GuestMachineSerialNumber": "SN-1", "GuestProcessorName": "i5",
      "LastGuestConnectedEventTime": "/Date(1709648536000)/", "LastGuestDisconnectedEventTime": "2024-03-05T14:00:00Z"
    })");
    TReportRow row;
    ASSERT_TRUE(SessionToRow(session, row));
    EXPECT_EQ(row.Values[rgSessionId], QStringLiteral("3F2A"));
    EXPECT_EQ(row.Values[rgName], QStringLiteral("Front desk"));
    EXPECT_EQ(row.Values[rgCompany], QStringLiteral("Smith"));
    EXPECT_EQ(row.Values[rgLocation], QStringLiteral("Main St"));
    EXPECT_EQ(row.Values[rgHost], QStringLiteral("FD-01"));
    EXPECT_EQ(row.Values[rgOsName], QStringLiteral("Windows 11"));
    EXPECT_EQ(row.Values[rgOsVersion], QStringLiteral("23H2"));
    // The fraction is cut off, not rounded: 8191.9 gives 8191.
    EXPECT_EQ(row.Values[rgMemoryMb], QStringLiteral("8191"));
    EXPECT_EQ(row.Values[rgCount], QStringLiteral("1"));
    EXPECT_EQ(row.Values[rgSerial], QStringLiteral("SN-1"));
    EXPECT_EQ(row.Values[rgMac], QStringLiteral("00-11-22-33-44-55"));
    EXPECT_EQ(row.Values[rgProcessor], QStringLiteral("i5"));
    // The connect event is at 14:22:16 UTC and the disconnect at 14:00:00 on the same day. The
    // later event is the connect, so the machine counts as connected.
    EXPECT_EQ(row.Values[rgConnected], QStringLiteral("yes"));
    // The last activity on 7 March is later than both connection events of 5 March.
    EXPECT_EQ(row.Seen, QStringLiteral("2024-03-07T00:00:00.000Z"));
    EXPECT_EQ(row.Count, 1);
    // The list keeps the order of the session and holds names only, also of members that are
    // empty. GuestInfo is opened one level deep with its name as prefix, while the array
    // CustomPropertyValues is listed by name alone.
    EXPECT_EQ(SessionFieldList(session),
              QStringLiteral("SessionID, SessionId, Name, SessionType, CustomPropertyValues, CustomProperty1, CustomProperty2, "
                             "GuestInfo.MachineName, GuestInfo.OperatingSystemName, GuestInfo.OperatingSystemVersion, "
                             "GuestInfo.SystemMemoryTotalMegabytes, GuestInfo.HardwareNetworkAddress, "
                             "GuestInfo.LastActivityTime, GuestMachineName, GuestMachineSerialNumber, GuestProcessorName, "
                             "LastGuestConnectedEventTime, LastGuestDisconnectedEventTime"));
}

// Connected and Memory are compared only when Usable is true, so the refused cases leave them
// empty.
struct SessionCase {
    const char* Label;
    const char* Session;
    bool Usable;
    const char* Connected;
    const char* Memory;
};

class ScreenConnectSessionCaseTest : public ::testing::TestWithParam<SessionCase> {};
TEST_P(ScreenConnectSessionCaseTest, Decides)
{
    TReportRow row;
    const bool usable = SessionToRow(J(GetParam().Session), row);
    EXPECT_EQ(usable, GetParam().Usable) << GetParam().Label;
    if (usable) {
        EXPECT_EQ(row.Values[rgConnected], QString::fromUtf8(GetParam().Connected)) << GetParam().Label;
        EXPECT_EQ(row.Values[rgMemoryMb], QString::fromUtf8(GetParam().Memory)) << GetParam().Label;
    }
}
// A session needs a name or a host, must not be ended or deleted, and must not be of type Support.
// A missing type and the number 2 are accepted. Connected is empty when neither event is known and
// "no" when the times are equal: 1000000000000 milliseconds is exactly 2001-09-09T01:46:40Z.
// Memory that cannot be read as a number, such as "16,5", becomes "0". The cases are named by
// index, because the labels contain blanks and test names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenConnectSessionCaseTest,
    ::testing::Values(
        SessionCase{"no type", R"({"Name": "A"})", true, "", "0"},
        SessionCase{"type 2", R"({"Name": "A", "SessionType": 2})", true, "", "0"},
        SessionCase{"support session", R"({"Name": "A", "SessionType": "Support"})", false, "", ""},
        SessionCase{"ended", R"({"Name": "A", "IsEnded": true})", false, "", ""},
        SessionCase{"deleted as text", R"({"Name": "A", "IsDeleted": "True"})", false, "", ""},
        SessionCase{"neither name nor host", R"({"SessionID": "x"})", false, "", ""},
        SessionCase{"host only", R"({"GuestMachineName": "PC"})", true, "", "0"},
        SessionCase{"equal times are offline",
                    R"({"Name": "A", "LastGuestConnectedEventTime": "/Date(1000000000000)/", "LastGuestDisconnectedEventTime": "2001-09-09T01:46:40Z"})",
                    true, "no", "0"},
        SessionCase{"only a disconnect", R"({"Name": "A", "LastGuestDisconnectedEventTime": "2024-01-01T00:00:00Z"})", true,
                    "no", "0"},
        SessionCase{"memory not a number", R"({"Name": "A", "GuestSystemMemoryTotalMegabytes": "lots"})", true, "", "0"},
        SessionCase{"memory with a fraction", R"({"Name": "A", "GuestSystemMemoryTotalMegabytes": 16383.99})", true, "",
                    "16383"},
        SessionCase{"memory with a comma", R"({"Name": "A", "GuestSystemMemoryTotalMegabytes": "16,5"})", true, "", "0"}),
    [](const auto& info) { return std::to_string(info.index); });

// ---- against the fixture server -------------------------------------------------

const QString kPath = QStringLiteral("/App_Extensions/2d558935-686a-4bd0-9991-07539f5fe749/Service.ashx/GetSessionsByFilter");
// Tests search the log and the raw bytes on the wire for this text, so it must not occur there for
// another reason.
const QString kSecret = QStringLiteral("s3cr3t-Value");

// EnvTest is the base class, so Env exists before the constructor below asks it for a path.
class ScreenConnectLiveTest : public test::EnvTest {
protected:
    ScreenConnectLiveTest()
    {
        // Without this, the pull would build an https address from the instance name and never
        // reach the fixture server.
        pelidor::testing::SetScreenConnectLoopbackAddress(Server.BaseUrl());
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    }
    // Address and log path are not members of the fixture and would outlast it. Left in place,
    // they would point a later test at a server and a folder that belong to this one.
    ~ScreenConnectLiveTest() override
    {
        pelidor::testing::SetScreenConnectLoopbackAddress(QString());
        SetLogPath(QString());
    }
    // A later call replaces the answer of an earlier one for the same path, and tests that ask
    // several times rely on this.
    void Answer(int status, const QByteArray& body) { Server.On(QStringLiteral("POST"), kPath, FixtureAnswer::Json(status, body)); }
    // Gives the message of the refusal. An exception of another type is not caught and fails the
    // test, and a pull that succeeds gives a fixed text that matches no expected message.
    QString ErrorOf(const QString& filter = QString(), const QString& instance = QStringLiteral("acme"),
                    const QString& secret = kSecret)
    {
        try {
            PullScreenConnectSessions(instance, secret, filter);
        } catch (const EScreenConnectReport& e) {
            return e.Message();
        }
        return QStringLiteral("(no EScreenConnectReport)");
    }
    QString Log() const { return QString::fromUtf8(test::ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    // As a member it is constructed before the constructor body runs, which needs its BaseUrl.
    FixtureServer Server;
};

TEST_F(ScreenConnectLiveTest, PostsTheFilterWithTheSecretAndReadsAnArray)
{
    Answer(200, R"([
      {"SessionID": "AAA-1", "Name": "Front desk", "CustomPropertyValues": ["Smith", "Main St"], "GuestMachineName": "FD-01",
       "GuestHardwareNetworkAddress": "00:11:22:33:44:55"},
      {"SessionID": "aaa-1", "Name": "Front desk", "CustomPropertyValues": ["Smith Two"]},
      {"SessionID": "BBB-2", "Name": "Lab", "SessionType": "Support"},
      "not a session"
    ])");
    const JsonValue machines = PullScreenConnectSessions(QStringLiteral("acme"), kSecret, QString());
    // Four elements become one machine. AAA-1 and aaa-1 share a key once it is in lower case, so
    // their sessions are counted together and their companies joined. BBB-2 is dropped for its
    // type, and the text is no session.
    ASSERT_EQ(machines.Count(), 1);
    EXPECT_EQ(JStr(machines.At(0), u"key"), QStringLiteral("id:aaa-1"));
    EXPECT_EQ(JInt(machines.At(0), u"sessions"), 2);
    EXPECT_EQ(JStr(machines.At(0), u"company"), QStringLiteral("Smith / Smith Two"));
    EXPECT_EQ(JStr(machines.At(0), u"macs"), QStringLiteral("001122334455"));

    // One pull is one request. LastRequest below therefore shows the one that was answered.
    ASSERT_EQ(Server.RequestCount(), 1);
    const test::FixtureRequest request = Server.LastRequest();
    EXPECT_EQ(request.Method, QStringLiteral("POST"));
    EXPECT_EQ(request.Path, kPath);
    EXPECT_EQ(request.Header(u"CTRLAuthHeader"), kSecret);
    EXPECT_EQ(request.Header(u"Content-Type"), QStringLiteral("application/json"));
    EXPECT_EQ(request.Header(u"Accept"), QStringLiteral("application/json"));
    // The empty filter was replaced by a condition on the session type. The service gets its
    // arguments as a JSON array, here with the filter as its single element.
    EXPECT_EQ(request.Body, QByteArray(R"(["SessionType = 'Access'"])"));

    // The log names the fields of the first session and never the secret.
    EXPECT_TRUE(Log().contains(QStringLiteral("ScreenConnect session fields: SessionID, Name, CustomPropertyValues, "
                                              "GuestMachineName, GuestHardwareNetworkAddress")));
    EXPECT_FALSE(Log().contains(kSecret));
}

TEST_F(ScreenConnectLiveTest, ReadsTheFirstArrayOfAnObjectAndEscapesTheFilter)
{
    // The array inside "meta" must be passed over, as only direct members of the object are looked
    // at. "Sessions" comes before "Other", so it is the one that is read.
    Answer(200, R"({"count": 1, "meta": {"x": []}, "Sessions": [{"SessionID": "C-3", "Name": "Lab"}], "Other": []})");
    // The added part ends in a backslash followed by a quote, the pair that would break the JSON
    // string if only one of them were escaped.
    const QString filter = SessionIdFilter({QStringLiteral("C-3")}) + QStringLiteral(" OR Name = \"x\\\"");
    const JsonValue machines = PullScreenConnectSessions(QStringLiteral("acme"), kSecret, filter);
    ASSERT_EQ(machines.Count(), 1);
    EXPECT_EQ(JStr(machines.At(0), u"key"), QStringLiteral("id:c-3"));
    // Quotes and backslashes a caller passes in are escaped: the body stays one JSON string.
    const QByteArray body = Server.LastRequest().Body;
    EXPECT_EQ(body, QByteArray(R"(["SessionID = 'C-3' OR Name = \"x\\\""])"));
    // Reading the body back must give the filter unchanged, which shows that escaping neither lost
    // nor doubled a character.
    const JsonValue parsed = JsonValue::Parse(body);
    ASSERT_EQ(parsed.Count(), 1);
    EXPECT_EQ(parsed.At(0).Text(), filter);
}

TEST_F(ScreenConnectLiveTest, ReportsRefusalsAndBadAnswers)
{
    struct Case {
        int Status;
        QByteArray Body;
        QString Message;
    };
    // The status is judged before the body: 403 with "{}" and 500 with "[]" give their status
    // message although both bodies are JSON. With status 200, an object without an array and a
    // plain text have the wrong shape. "[1, 2]" is an array but holds no object, so it counts as
    // no sessions. Two objects that cannot be used are counted, and the fields of the first are
    // named to help find the cause.
    const std::vector<Case> cases = {
        {401, "", QStringLiteral("ScreenConnect did not accept the secret. It must be exactly the RESTfulAuthenticationSecret in the RESTful API Manager settings.")},
        {403, "{}", QStringLiteral("ScreenConnect did not accept the secret. It must be exactly the RESTfulAuthenticationSecret in the RESTful API Manager settings.")},
        {404, "", QStringLiteral("ScreenConnect has no RESTful API Manager at this address. Check the instance in Settings and that the extension is Active.")},
        {500, "[]", QStringLiteral("ScreenConnect answered 500.")},
        {200, "<html>", QStringLiteral("ScreenConnect's answer was not JSON.")},
        {200, R"({"a": 1})", QStringLiteral("ScreenConnect's session list has an unexpected shape.")},
        {200, "\"text\"", QStringLiteral("ScreenConnect's session list has an unexpected shape.")},
        {200, "[1, 2]", QStringLiteral("ScreenConnect sent no sessions.")},
        {200, R"([{"Name": "A", "IsEnded": true}, {"SessionType": "Support"}])",
         QStringLiteral("ScreenConnect sent 2 sessions, but none could be used. Fields of the first one: Name, IsEnded")},
    };
    for (const Case& c : cases) {
        Answer(c.Status, c.Body);
        EXPECT_EQ(ErrorOf(), c.Message) << c.Status << " " << c.Body.constData();
    }
}

TEST_F(ScreenConnectLiveTest, ARefetchOfDeletedSessionsGivesNoMachines)
{
    Answer(200, R"([{"SessionID": "D-1", "Name": "A", "IsDeleted": true}, {"SessionID": "D-2", "Name": "B", "IsEnded": true}])");
    // The filter asks for sessions by id, so finding none usable is a result and not an error. The
    // caller gets an empty array and can tell that they are gone.
    const JsonValue machines =
        PullScreenConnectSessions(QStringLiteral("acme"), kSecret, SessionIdFilter({QStringLiteral("D-1"), QStringLiteral("D-2")}));
    EXPECT_TRUE(machines.IsArray());
    EXPECT_EQ(machines.Count(), 0);
    // Without a filter the same answer is an error.
    EXPECT_TRUE(ErrorOf().startsWith(QStringLiteral("ScreenConnect sent 2 sessions, but none could be used.")));
    // With a filter and no session at all: the sessions asked for are gone.
    Answer(200, "[]");
    EXPECT_EQ(PullScreenConnectSessions(QStringLiteral("acme"), kSecret, QStringLiteral("SessionID = 'x'")).Count(), 0);
}

TEST_F(ScreenConnectLiveTest, NeedsTheSettingsAndAnAnswer)
{
    const QString settings = QStringLiteral("Set the ScreenConnect instance and the RESTful API secret in Settings first.");
    // A blank instance or an empty secret stops the pull before anything is sent, which the
    // request count of 0 confirms.
    EXPECT_EQ(ErrorOf(QString(), QStringLiteral(" "), kSecret), settings);
    EXPECT_EQ(ErrorOf(QString(), QStringLiteral("acme"), QString()), settings);
    EXPECT_EQ(Server.RequestCount(), 0);

    Server.On(QStringLiteral("POST"), kPath, FixtureAnswer::Dropped());
    // The message names the address that was asked and the class of the error.
    EXPECT_EQ(ErrorOf(), QStringLiteral("Cannot reach ScreenConnect at ") + Server.BaseUrl() + QStringLiteral(" (EHttpError)"));
}

// A listener on 127.0.0.1 that takes one connection, keeps the first bytes sent and
// closes it.
class FirstBytesListener {
public:
    // Everything the thread reads is set up before it starts: the socket listens and the port is
    // known, so a client may connect as soon as the constructor returns.
    FirstBytesListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing leaves the port at 0, which lets the system choose a free one. getsockname then
        // writes the chosen port back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(FSocket, 1) != 0
            || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen";
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] {
            const int client = ::accept(FSocket, nullptr, nullptr);
            // accept also returns with an error when the destructor shuts the socket down before a
            // client came.
            if (client < 0)
                return;
            // Two seconds at most for a client that connects but sends nothing. Otherwise the join
            // in Bytes would wait without end.
            timeval timeout{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            char buffer[4096];
            // One read is enough, because only the start of the conversation is checked.
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n > 0)
                FBytes = QByteArray(buffer, int(n));
            ::close(client);
        });
    }
    // On Linux, shutdown wakes a thread that is blocked in accept, so the join that follows can
    // finish when no client came.
    ~FirstBytesListener()
    {
        ::shutdown(FSocket, SHUT_RDWR);
        ::close(FSocket);
        // Bytes may have joined the thread already, and joining twice is an error. A thread that
        // is still joinable when destroyed ends the program.
        if (FThread.joinable())
            FThread.join();
    }
    int Port() const { return FPort; }
    // Waits until the client has sent something, closed the connection or let the timeout pass.
    // With no client at all it blocks, so call it after the request. A second call returns the
    // same bytes.
    QByteArray Bytes()
    {
        if (FThread.joinable())
            FThread.join();
        return FBytes;
    }

private:
    int FSocket = -1;
    int FPort = 0;
    std::thread FThread;
    // Written by the thread without a lock. Read it only after the join, which is what makes the
    // write visible.
    QByteArray FBytes;
};

TEST_F(ScreenConnectLiveTest, TheProductAddressIsAlwaysHttps)
{
    // Without the loopback stand-in, an instance written with http:// is still asked over
    // https: the first bytes on the wire open a secure channel, and the secret is not among them.
    pelidor::testing::SetScreenConnectLoopbackAddress(QString());
    FirstBytesListener listener;
    const QString instance = QStringLiteral("http://127.0.0.1:%1/Host").arg(listener.Port());
    // The listener closes without answering the handshake, so the pull must fail. The message
    // shows that http was changed to https and that the path was dropped.
    EXPECT_EQ(ErrorOf(QString(), instance),
              QStringLiteral("Cannot reach ScreenConnect at https://127.0.0.1:%1 (EHttpError)").arg(listener.Port()));
    const QByteArray bytes = listener.Bytes();
    // Stops the test here when nothing arrived, since at(0) needs at least one byte.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.at(0), char(0x16));  // a TLS handshake record
    EXPECT_FALSE(bytes.contains(kSecret.toUtf8()));
    EXPECT_FALSE(bytes.contains("POST"));

    // The stand-in takes only addresses on this machine.
    EXPECT_THROW(pelidor::testing::SetScreenConnectLoopbackAddress(QStringLiteral("http://example.com")), EScreenConnectReport);
    // The host is this machine, but the scheme is not accepted, so a local address alone is not
    // enough.
    EXPECT_THROW(pelidor::testing::SetScreenConnectLoopbackAddress(QStringLiteral("ftp://127.0.0.1/")), EScreenConnectReport);
}

TEST_F(ScreenConnectLiveTest, RunsOnABackgroundTask)
{
    Answer(200, R"([{"SessionID": "E-1", "Name": "Bg"}])");
    // Empty until the callback has run, so the wait can tell "not finished" from any result.
    std::optional<JsonValue> result;
    RunInBackground(
        nullptr, [] { return std::optional<JsonValue>(PullScreenConnectSessions(QStringLiteral("acme"), kSecret, QString())); },
        [&](JsonValue* value) { result = value ? *value : JsonValue(); }, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(JStr(result->At(0), u"key"), QStringLiteral("id:e-1"));
}

}  // namespace
