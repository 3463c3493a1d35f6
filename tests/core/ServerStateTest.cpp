/*
 * Checks the record of how the tracked server is doing and what it last said about the user. An
 * HTTP status and its text become a state, RecordServerResult files that state under a server
 * address, and GetServerConn returns the outcome with its times and a change counter. This state
 * is shared by the process, so the fixture resets it around each test, and a manual clock supplies
 * the times so that they can be compared closely.
 */
#include "core/ServerState.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"

using namespace pelidor;
using namespace pelidor::test;

namespace {

class ServerStateTest : public ::testing::Test {
protected:
    void SetUp() override { pelidor::testing::ResetServerState(); }
    void TearDown() override { pelidor::testing::ResetServerState(); }

    double Now() const { return DaysFromDateTime(Clock->Now()); }

    // Must stay above Scope, whose initialiser uses it: members are built in declaration order.
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();
    ClockScope Scope{Clock};
};

const QString kUrl = QStringLiteral("https://pelidor.example/base");

}  // namespace

TEST_F(ServerStateTest, StatusMapsToState)
{
    struct Case {
        int Status;
        const char* Text;
        TServerState State;
    };
    // Most answers count as online, even a 500 with the word database in its text. 502 and 504
    // mean down, and 503 depends on the text: database in whichever case gives ssDatabaseDown,
    // while maintenance or no text stays online.
    const Case cases[] = {
        {200, "", ssOnline},
        {204, "", ssOnline},
        {301, "", ssOnline},
        {400, "", ssOnline},
        {401, "", ssKeyRejected},
        {403, "", ssOnline},
        {404, "", ssOnline},
        {500, "database down", ssOnline},
        {502, "", ssServerDown},
        {504, "", ssServerDown},
        {503, "The DataBase is unavailable", ssDatabaseDown},
        {503, "{\"detail\":\"database\"}", ssDatabaseDown},
        {503, "maintenance", ssOnline},
        {503, "", ssOnline},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateOfStatus(c.Status, QString::fromLatin1(c.Text)), c.State) << c.Status << " " << c.Text;
}

TEST_F(ServerStateTest, NormalizeServerUrl)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  https://a.example/  "), QStringLiteral("https://a.example")},
        {QStringLiteral("\thttps://a.example///\r\n"), QStringLiteral("https://a.example")},
        {QStringLiteral("https://a.example/x"), QStringLiteral("https://a.example/x")},
        {QStringLiteral("///"), QString()},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeServerUrl(in), out) << in.toStdString();
}

TEST_F(ServerStateTest, FailuresKeepTheirStartAndASuccessClearsThem)
{
    ResetServerConn(kUrl + QStringLiteral("/"));
    TServerConn conn = GetServerConn();
    EXPECT_EQ(conn.Url, kUrl);
    EXPECT_EQ(conn.State, ssUnknown);
    // The reset itself counts as one change; the two different failures below bring the counter to
    // 3.
    EXPECT_EQ(conn.Changes, 1);

    const double first = Now();
    RecordServerResult(kUrl, ssServerDown, QStringLiteral("HTTP 502"));
    Clock->Advance(60000);
    const double second = Now();
    RecordServerResult(kUrl, ssNoAnswer, QStringLiteral("Connection refused"));
    conn = GetServerConn();
    EXPECT_EQ(conn.State, ssNoAnswer);
    // The start of the failing spell stays at the first failure, although the state moved from
    // down to no answer a minute later. LastTry follows the newest result.
    EXPECT_DOUBLE_EQ(conn.FailingSince, first);
    EXPECT_DOUBLE_EQ(conn.LastTry, second);
    EXPECT_EQ(conn.LastOk, 0);
    EXPECT_EQ(conn.Detail, QStringLiteral("Connection refused"));
    EXPECT_EQ(conn.Changes, 3);

    // The same state again changes nothing that a display compares.
    RecordServerResult(kUrl, ssNoAnswer, QStringLiteral("Connection refused"));
    EXPECT_EQ(GetServerConn().Changes, 3);

    // A 500 is an answer: online.
    Clock->Advance(60000);
    RecordServerResult(kUrl, StateOfStatus(500, QStringLiteral("oops")), QStringLiteral("HTTP 500"));
    conn = GetServerConn();
    EXPECT_EQ(conn.State, ssOnline);
    EXPECT_DOUBLE_EQ(conn.LastOk, Now());
    EXPECT_EQ(conn.FailingSince, 0);
    EXPECT_TRUE(conn.Detail.isEmpty());
    EXPECT_EQ(conn.Changes, 4);
}

TEST_F(ServerStateTest, OnlyTheTrackedServerIsRecorded)
{
    RecordServerResult(kUrl, ssOnline, QString());  // nothing tracked yet
    EXPECT_EQ(GetServerConn().LastTry, 0);

    ResetServerConn(kUrl);
    RecordServerResult(QStringLiteral("https://other.example"), ssKeyRejected, QStringLiteral("HTTP 401"));
    EXPECT_EQ(GetServerConn().State, ssUnknown);
    EXPECT_EQ(GetServerConn().LastTry, 0);

    // Scheme and host differ in case and the address ends in two slashes, yet it names the tracked
    // server, so the result counts.
    RecordServerResult(QStringLiteral("HTTPS://Pelidor.Example/base//"), ssKeyRejected, QStringLiteral("HTTP 401"));
    EXPECT_EQ(GetServerConn().State, ssKeyRejected);
    EXPECT_EQ(GetServerConn().Detail, QStringLiteral("HTTP 401"));
}

TEST_F(ServerStateTest, ResetClearsAndCountsEveryTime)
{
    ResetServerConn(kUrl);
    RecordServerResult(kUrl, ssOnline, QString());
    ASSERT_NE(GetServerConn().LastOk, 0);
    const qint32 before = GetServerConn().Changes;
    ResetServerConn(kUrl);
    ResetServerConn(kUrl);
    const TServerConn conn = GetServerConn();
    // Two resets in a row add two, even though the second finds nothing to clear.
    EXPECT_EQ(conn.Changes, before + 2);
    EXPECT_EQ(conn.LastOk, 0);
    EXPECT_EQ(conn.LastTry, 0);
    EXPECT_EQ(conn.State, ssUnknown);
    EXPECT_EQ(conn.Url, kUrl);
}

TEST_F(ServerStateTest, AreasText)
{
    // An empty list and a missing one differ: [] gives none, while no list or a value that is not
    // a list gives empty text. Entries that are not strings are written as text, so 3 and true
    // appear in the result.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"areas":["msp","office"]})", "msp,office"},
        {R"({"areas":[]})", "none"},
        {R"({"areas":[3,"x",true]})", "3,x,true"},
        {R"({"areas":"msp"})", ""},
        {R"({"name":"a"})", ""},
    };
    for (const auto& [json, text] : cases) {
        const JsonValue answer = JsonValue::Parse(QByteArray(json));
        EXPECT_EQ(AreasText(&answer), QString::fromLatin1(text)) << json;
    }
    EXPECT_EQ(AreasText(nullptr), QString());
}

TEST_F(ServerStateTest, StoreServerMe)
{
    // A null answer stores nothing: Stamp stays 0 and Known stays false.
    StoreServerMe(nullptr);
    EXPECT_EQ(GetServerMe().Stamp, 0);
    EXPECT_FALSE(GetServerMe().Known);

    const JsonValue first = JsonValue::Parse(QByteArray(R"({"admin":true,"can_publish":false,"areas":["msp"]})"));
    StoreServerMe(&first);
    TServerMe me = GetServerMe();
    EXPECT_TRUE(me.Known);
    EXPECT_TRUE(me.Admin);
    EXPECT_FALSE(me.CanPublish);
    EXPECT_EQ(me.Areas, QStringLiteral("msp"));
    EXPECT_EQ(me.Stamp, 1);

    // This answer has no admin field, so the earlier true must not survive: a new answer replaces
    // the record instead of merging into it.
    const JsonValue second = JsonValue::Parse(QByteArray(R"({"can_publish":true})"));
    StoreServerMe(&second);
    me = GetServerMe();
    EXPECT_FALSE(me.Admin);
    EXPECT_TRUE(me.CanPublish);
    EXPECT_TRUE(me.Areas.isEmpty());  // no "areas": every page allowed
    EXPECT_EQ(me.Stamp, 2);
}

TEST_F(ServerStateTest, ServerLink)
{
    EXPECT_FALSE(GetServerLink().Active);
    SetServerLink(true, QStringLiteral("  https://s.example/ "), QStringLiteral("\ttok "));
    TServerLink link = GetServerLink();
    EXPECT_TRUE(link.Active);
    // Outer blanks go but the trailing slash stays, unlike in NormalizeServerUrl.
    EXPECT_EQ(link.Url, QStringLiteral("https://s.example/"));
    EXPECT_EQ(link.Token, QStringLiteral("tok"));

    // Being active needs an address; a token alone leaves the link off.
    SetServerLink(true, QStringLiteral("   "), QStringLiteral("tok"));
    EXPECT_FALSE(GetServerLink().Active);
    // Switched off, the link still remembers its address.
    SetServerLink(false, QStringLiteral("https://s.example"), QString());
    EXPECT_FALSE(GetServerLink().Active);
    EXPECT_EQ(GetServerLink().Url, QStringLiteral("https://s.example"));
}
