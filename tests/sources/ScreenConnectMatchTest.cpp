/*
 * Checks how ScreenConnect machines are tied to Syncro computers, from the normalized keys up to
 * complete runs over two lists. MatchScreenConnect changes both arrays in place: a machine gets
 * its verdict and the computer it belongs to, a computer gets names, state and presence. Links
 * made by hand are in a store outside both arrays and are looked up by machine key, so the
 * fixtures empty the stores before and after each test. A run first has to take back what an
 * earlier run wrote, which is why some tests match the same arrays several times.
 */
#include "sources/ScreenConnectMatch.h"

#include "core/Basics.h"
#include "platform/Env.h"
#include "sources/ScreenConnectReport.h"
#include "sources/ScreenConnectStore.h"
#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

using test::J;

// ---- normalisations --------------------------------------------------------------

struct TextCase {
    // Read as UTF-8. An empty Out means that the text gives no key, so it cannot tie a machine to
    // a computer.
    const char* In;
    const char* Out;
};

class ScreenConnectSerialTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(ScreenConnectSerialTest, NormalizesSerials)
{
    EXPECT_EQ(NormalizeSerial(QString::fromUtf8(GetParam().In)), QString::fromUtf8(GetParam().Out)) << GetParam().In;
}
// Only ASCII letters and digits are kept, in upper case, and the result is judged afterwards.
// "ab-12" leaves 4 characters and is refused, "abc-12" leaves 5 and passes. "a.a.a.a.a" is long
// enough with AAAAA but repeats one character. Filler texts are refused only as a whole, so a
// longer serial that begins like one stays.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenConnectSerialTest,
                         ::testing::Values(TextCase{"sn-100 200", "SN100200"},
                                           TextCase{"TO BE FILLED BY O.E.M.", ""},
                                           TextCase{"Default string", ""},
                                           TextCase{"VMware-56 4d", "VMWARE564D"},  // more than the placeholder
                                           TextCase{"0123456789", ""},
                                           TextCase{"ab-12", ""},  // 4 characters are too few
                                           TextCase{"abc-12", "ABC12"},
                                           TextCase{"0000000", ""},
                                           TextCase{"a.a.a.a.a", ""},
                                           TextCase{"Se\xC3\xB1or 12345", "SEOR12345"}));

class ScreenConnectNameTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(ScreenConnectNameTest, NormalizesNames)
{
    EXPECT_EQ(NormalizeName(QString::fromUtf8(GetParam().In)), QString::fromUtf8(GetParam().Out)) << GetParam().In;
}
// Blanks and punctuation are taken off at both ends only. The dot inside "PC.01" and the one after
// "DR" stay, and a name made of dots alone becomes empty.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenConnectNameTest,
                         ::testing::Values(TextCase{"  front-desk.  ", "FRONT-DESK"},
                                           TextCase{"\t'-:pc.01:-'\r\n", "PC.01"},
                                           TextCase{"Dr. Jones", "DR. JONES"},
                                           TextCase{"...", ""}));

TEST(ScreenConnectKeys, TokensRunsAndCompanies)
{
    // The whole name comes first, then its parts, split at blanks, brackets and slashes but not at
    // the hyphen. "PC" and "X" are too short, and the second RECEPTION-PC is a repeat.
    EXPECT_EQ(NameTokens(QStringLiteral("Reception-PC (front) [PC] x/Reception-pc")),
              (QStringList{QStringLiteral("RECEPTION-PC (FRONT) [PC] X/RECEPTION-PC"), QStringLiteral("RECEPTION-PC"),
                           QStringLiteral("FRONT")}));
    // The minimum length holds for the whole name as well.
    EXPECT_EQ(NameTokens(QStringLiteral("PC")), QStringList());
    // The run 123 is too short, and 4711 is listed once although it occurs twice.
    EXPECT_EQ(NumberRuns(QStringLiteral("Till 4711, 123 and 20240305 / 4711")),
              (QStringList{QStringLiteral("4711"), QStringLiteral("20240305")}));
    // The key keeps letters and digits in lower case and joins them, so blanks and punctuation
    // make no difference.
    EXPECT_EQ(CompanyKey(QStringLiteral("Smith & Sons, Inc.")), QStringLiteral("smithsonsinc"));
    // Filler words such as "the", "law", "office", "inc" and "of" are left out, since they would
    // make unrelated firms look alike. The second "Smith" is a repeat.
    EXPECT_EQ(CompanyTokens(QStringLiteral("The Smith & Sons Law Office, Inc. of Smith")),
              (QStringList{QStringLiteral("smith"), QStringLiteral("sons")}));
    // A company text may have several parts divided by a slash. A part that begins with an
    // exclamation mark is a note, so a text needs at least one other part that is not blank.
    EXPECT_TRUE(HasRealCompany(QStringLiteral("!old / Acme")));
    EXPECT_FALSE(HasRealCompany(QStringLiteral(" !old /  ")));
    EXPECT_FALSE(HasRealCompany(QString()));
}

// Company is the text from ScreenConnect and may hold several parts. Customer is the name on the
// computer.
struct FitCase {
    const char* Company;
    const char* Customer;
    bool Fits;
};

class ScreenConnectCompanyFitsTest : public ::testing::TestWithParam<FitCase> {};
TEST_P(ScreenConnectCompanyFitsTest, Decides)
{
    EXPECT_EQ(CompanyFits(QString::fromUtf8(GetParam().Company), QString::fromUtf8(GetParam().Customer)), GetParam().Fits)
        << GetParam().Company << " | " << GetParam().Customer;
}
// One fitting part is enough: "Alpha / Beta" fits "Beta Ltd" through Beta. A part fits by an equal
// key, by one key inside the other, or by a shared word that is no filler. For example,
// smithdental lies inside smithdentalgroupinc. "Bakery-Miller GmbH" and "Miller's Bakery" have no
// such overlap but share "bakery". An empty name on either side fits nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenConnectCompanyFitsTest,
    ::testing::Values(FitCase{"Acme", "ACME", true},                       // same key
                      FitCase{"Acme", "Acme Corporation", true},           // the part inside the customer
                      FitCase{"Smith Dental Group Inc", "Smith Dental", true},  // the customer inside the part
                      FitCase{"Abc", "Abcd Ltd", false},                   // 3 characters are too short to be inside
                      FitCase{"Miller", "Bakery Miller", true},
                      FitCase{"Bakery-Miller GmbH", "Miller's Bakery", true},  // a shared word
                      FitCase{"The Law Office", "Law Office of Jones", false},  // only filler words shared
                      FitCase{"!Miller", "Bakery Miller", false},          // a note is no company
                      FitCase{"!old / Miller", "Bakery Miller", true},
                      FitCase{"Alpha / Beta", "Beta Ltd", true},
                      FitCase{"Acme", "   ", false},
                      FitCase{"", "Acme", false}));

// ---- the rules -------------------------------------------------------------------

const char* kComputers = R"([
  {"id": 1, "name": "RECEPTION-PC", "hostname": "", "customer": "Smith Dental", "serial": "SN100200", "macs": "001122334455"},
  {"id": 2, "name": "Dr Jones Laptop", "hostname": "JONES-LT", "customer": "Smith Dental", "serial": "SN100300"},
  {"id": 3, "name": "SERVER", "hostname": "ACME-SRV", "customer": "Acme Corp"},
  {"id": 4, "name": "ACME-SRV", "hostname": "", "customer": "Acme Holdings"},
  {"id": 5, "name": "Kiosk 4711", "customer": "Bakery Miller"},
  {"id": 6, "name": "Till 4711", "customer": "Bakery Miller"},
  {"id": 7, "name": "Warehouse 5522", "customer": "Fresh Foods"},
  {"id": 8, "name": "OLD-PC", "customer": "Acme Corp", "serial": "SN777777", "deleted_in_syncro": true},
  {"id": 9, "name": "SC-ONLY", "not_in_syncro": true},
  {"id": 10, "name": "PC", "customer": "Tiny"},
  {"id": 11, "name": "ALPHA-BOX", "customer": "Alpha Inc", "serial": "DUPSERIAL1"},
  {"id": 12, "name": "Beta box", "customer": "Beta LLC", "serial": "DUPSERIAL1", "macs": "AABBCCDDEE01,AABBCCDDEE02"},
  {"id": 13, "name": "Gamma box", "customer": "Gamma", "macs": "aa:bb:cc:dd:ee:02"},
  "not an object"
])";

// The computers above collide on purpose: 3 and 4 share the name ACME-SRV, one as host name and
// one as name, 11 and 12 a serial, 12 and 13 a network card in different notation, and 5 and 6 a
// customer and a number. Changing one of them can change the verdict of several cases.
struct RuleCase {
    const char* Label;
    const char* Machine;
    const char* Match;
    // Compared exactly also when empty, so a case without a note checks that none is written.
    const char* Note;
    int ComputerId;  // 0: unmatched (null)
};

class ScreenConnectRuleTest : public test::EnvTest, public ::testing::WithParamInterface<RuleCase> {
protected:
    // The four links cover the outcomes of a lookup: a computer that can be used, the mark
    // "separate", an id that is not in the list, and a computer that is deleted in Syncro.
    ScreenConnectRuleTest()
    {
        pelidor::testing::ResetScreenConnectStores();
        SaveScreenConnectLink(QStringLiteral("id:manual"), QStringLiteral("2"));
        SaveScreenConnectLink(QStringLiteral("id:marked"), QStringLiteral("separate"));
        SaveScreenConnectLink(QStringLiteral("id:unknown"), QStringLiteral("99"));
        SaveScreenConnectLink(QStringLiteral("id:to-deleted"), QStringLiteral("8"));
    }
    ~ScreenConnectRuleTest() override { pelidor::testing::ResetScreenConnectStores(); }
};

TEST_P(ScreenConnectRuleTest, GivesTheVerdict)
{
    const RuleCase c = GetParam();
    // Parsed anew for each case, because matching writes into the computers and one case would
    // otherwise see the results of another.
    JsonValue computers = J(kComputers);
    JsonValue machines = JsonValue::Array();
    machines.Append(J(c.Machine));
    MatchScreenConnect(&machines, &computers);
    const JsonValue& m = machines.At(0);
    EXPECT_EQ(JStr(m, u"match"), QString::fromUtf8(c.Match)) << c.Label;
    EXPECT_EQ(JStr(m, u"match_note"), QString::fromUtf8(c.Note)) << c.Label;
    // An unmatched machine still has "computer_id", with the value null, but no "device_id" at
    // all. Readers of the list can therefore rely on the first member being there.
    if (c.ComputerId == 0) {
        ASSERT_NE(m.Find(u"computer_id"), nullptr);
        EXPECT_TRUE(m.Find(u"computer_id")->IsNull()) << c.Label;
        EXPECT_EQ(m.Find(u"device_id"), nullptr) << c.Label;
        EXPECT_EQ(JStr(m, u"computer"), QString()) << c.Label;
        EXPECT_EQ(JStr(m, u"customer"), QString()) << c.Label;
    } else {
        EXPECT_EQ(JInt(m, u"computer_id"), c.ComputerId) << c.Label;
        // The id must be a JSON number, not a text with digits.
        EXPECT_TRUE(m.Find(u"computer_id")->IsNumber()) << c.Label;
        EXPECT_EQ(JInt(m, u"device_id"), c.ComputerId) << c.Label;
        // Name and customer are looked up by id in the list that was matched, so the table has to
        // give only the id.
        const JsonValue* computer = nullptr;
        for (int i = 0; i < computers.Count(); ++i)
            if (JInt(computers.At(i), u"id") == c.ComputerId)
                computer = &computers.At(i);
        ASSERT_NE(computer, nullptr);
        EXPECT_EQ(JStr(m, u"computer"), JStr(*computer, u"name")) << c.Label;
        EXPECT_EQ(JStr(m, u"customer"), JStr(*computer, u"customer")) << c.Label;
    }
}

// A link made by hand goes before the serial, serial and MAC before the host, and the host before
// the name. When several computers fit, the company narrows them: DUPSERIAL1 with "Beta" gives 12.
// If that fails, a serial leaves the decision to later rules, so "Delta" with host ALPHA-BOX ends
// at 11. A host that stays open ends as "ambiguous", even though the name RECEPTION-PC alone would
// give 1. The number for the last rule may come from the name or the host, as with ST-4711.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScreenConnectRuleTest,
    ::testing::Values(
        RuleCase{"linked by hand", R"({"key": "id:manual", "serial": "SN100200"})", "manual", "Linked by hand", 2},
        RuleCase{"marked separate beats a serial", R"({"key": "id:marked", "serial": "SN100200"})", "none",
                 "Marked by hand as not in Syncro", 0},
        RuleCase{"a link to an unknown id is ignored for the rules",
                 R"({"key": "id:unknown", "serial": "SN100300"})", "serial", "Same serial number", 2},
        RuleCase{"a link to a deleted computer is no link", R"({"key": "id:to-deleted", "name": "OLD-PC"})", "none", "", 0},
        RuleCase{"serial", R"({"key": "k", "serial": "sn-100 200", "host": "JONES-LT"})", "serial", "Same serial number", 1},
        RuleCase{"placeholder serial falls through to the host",
                 R"({"key": "k", "serial": "TO BE FILLED BY O.E.M.", "host": "jones-lt."})", "host", "", 2},
        RuleCase{"serial narrowed by company", R"({"key": "k", "serial": "DUPSERIAL1", "company": "Beta"})", "serial",
                 "Same serial number", 12},
        RuleCase{"serial that no company narrows leaves the later rules",
                 R"({"key": "k", "serial": "DUPSERIAL1", "company": "Delta", "host": "ALPHA-BOX"})", "host", "", 11},
        RuleCase{"deleted computers take no part", R"({"key": "k", "serial": "SN777777", "name": "OLD-PC"})", "none", "", 0},
        RuleCase{"mac", R"({"key": "k", "macs": "001122334455", "host": "JONES-LT"})", "mac",
                 "Same network card (MAC address)", 1},
        RuleCase{"macs narrowed by company", R"({"key": "k", "macs": "AABBCCDDEE01,AABBCCDDEE02", "company": "Gamma"})",
                 "mac", "Same network card (MAC address)", 13},
        RuleCase{"host", R"({"key": "k", "host": " jones-lt ", "name": "RECEPTION-PC"})", "host", "", 2},
        RuleCase{"host on two computers", R"({"key": "k", "host": "acme-srv", "name": "RECEPTION-PC"})", "ambiguous",
                 "Host name acme-srv fits SERVER (Acme Corp), ACME-SRV (Acme Holdings)", 0},
        RuleCase{"host narrowed by company", R"({"key": "k", "host": "ACME-SRV", "company": "Holdings"})", "host", "", 4},
        RuleCase{"name token", R"j({"key": "k", "name": "Reception-PC (front)"})j", "name", "", 1},
        RuleCase{"name tokens on two computers", R"({"key": "k", "name": "SERVER / ACME-SRV"})", "ambiguous",
                 "The name fits SERVER (Acme Corp), ACME-SRV (Acme Holdings)", 0},
        RuleCase{"a two-letter name never matches", R"({"key": "k", "name": "PC", "company": "Tiny"})", "none", "", 0},
        RuleCase{"customer and number", R"({"key": "k", "name": "Scanner 5522", "company": "Fresh Foods Inc"})",
                 "likely", "Same customer and number", 7},
        RuleCase{"customer and number on two computers", R"({"key": "k", "name": "Station", "host": "ST-4711", "company": "Miller"})",
                 "ambiguous", "Same customer and number: Kiosk 4711 (Bakery Miller), Till 4711 (Bakery Miller)", 0},
        RuleCase{"a number without a fitting customer", R"({"key": "k", "name": "Station 4711", "company": "Other Ltd"})",
                 "none", "", 0},
        RuleCase{"rows added for the list take no part", R"({"key": "k", "name": "SC-ONLY"})", "none", "", 0},
        RuleCase{"nothing fits", R"({"key": "k", "name": "Nothing", "company": "Nobody"})", "none", "", 0}),
    [](const auto& info) { return std::to_string(info.index); });

// ---- writing into the computers, undoing, duplicates ------------------------------

class ScreenConnectMatchTest : public test::EnvTest {
protected:
    // A link left over for a key such as id:1 would decide before the names do.
    ScreenConnectMatchTest() { pelidor::testing::ResetScreenConnectStores(); }
    ~ScreenConnectMatchTest() override { pelidor::testing::ResetScreenConnectStores(); }
};

TEST_F(ScreenConnectMatchTest, WritesIntoTheComputersAndUndoesItOnTheNextRun)
{
    // The rows are an offline computer without a host name, an online one with a host name, a row
    // added for the list, and a deleted computer. Each takes a different way when results are
    // written.
    const char* computersText = R"([
      {"id": 1, "name": "PC1", "hostname": "", "customer": "Acme", "online": false, "status": "offline", "online_from": "syncro"},
      {"id": 2, "name": "PC2", "hostname": "pc2.local", "customer": "Acme", "online": true, "status": "online", "online_from": "syncro"},
      {"id": 3, "name": "PC3", "customer": "Acme", "not_in_syncro": true},
      {"id": 4, "name": "PC4", "customer": "Acme", "deleted_in_syncro": true}
    ])";
    JsonValue computers = J(computersText);
    // The first two machines both belong to PC1, one by its host, the other by the word PC1 in its
    // name, since SPARE-HOST fits nothing. The third finds PC2 by name.
    JsonValue machines = J(R"([
      {"key": "id:1", "name": "PC1", "host": " PC1 ", "online": "yes", "company": "Acme / !note"},
      {"key": "id:2", "name": "PC1 spare", "host": "SPARE-HOST", "online": "no", "company": "Acme"},
      {"key": "id:3", "name": "PC2", "online": "yes", "company": "Acme Two"}
    ])");
    MatchScreenConnect(&machines, &computers);

    // This reference is used again after the later runs. That works only while MatchScreenConnect
    // changes the elements in place and does not rebuild the array.
    const JsonValue& a = computers.At(0);
    // Names of several machines are joined in the order of the machine list.
    EXPECT_EQ(JStr(a, u"screenconnect_name"), QStringLiteral("PC1 / PC1 spare"));
    EXPECT_EQ(JStr(a, u"sources"), QStringLiteral("Syncro, ScreenConnect"));
    // The second machine's "Acme" is already among the parts and is not added again.
    EXPECT_EQ(JStr(a, u"screenconnect_company"), QStringLiteral("Acme / !note"));
    // The empty host name is filled from the first machine, with the blanks removed. The member
    // hostname_from marks it as borrowed, which the undo needs to tell it from a host name that
    // Syncro delivered.
    EXPECT_EQ(JStr(a, u"hostname"), QStringLiteral("PC1"));
    EXPECT_EQ(JStr(a, u"hostname_from"), QStringLiteral("screenconnect"));
    // One connected machine is enough, although the second one says "no". The former status and
    // its origin are kept in separate members, so that a later run can put them back.
    EXPECT_TRUE(JBool(a, u"online"));
    EXPECT_EQ(JStr(a, u"status"), QStringLiteral("online"));
    EXPECT_EQ(JStr(a, u"online_from"), QStringLiteral("screenconnect"));
    EXPECT_EQ(JStr(a, u"status_before_screenconnect"), QStringLiteral("offline"));
    EXPECT_EQ(JStr(a, u"online_from_before_screenconnect"), QStringLiteral("syncro"));
    EXPECT_EQ(JStr(a, u"screenconnect_keys"), QStringLiteral("id:1,id:2"));
    EXPECT_EQ(a.Find(u"presence")->ToCompactText(), QStringLiteral(R"({"syncro":"yes","screenconnect":"yes"})"));

    // Already online: state and origin stay; a host name that exists stays.
    const JsonValue& b = computers.At(1);
    EXPECT_EQ(JStr(b, u"online_from"), QStringLiteral("syncro"));
    // Nothing was overwritten here, so there must be no saved state that an undo could bring back.
    EXPECT_EQ(b.Find(u"status_before_screenconnect"), nullptr);
    EXPECT_EQ(JStr(b, u"hostname"), QStringLiteral("pc2.local"));
    EXPECT_EQ(JStr(b, u"screenconnect_company"), QStringLiteral("Acme Two"));

    // Rows of the list stay untouched; deleted computers are written as unmatched.
    EXPECT_EQ(computers.At(2).Find(u"screenconnect_name"), nullptr);
    const JsonValue& d = computers.At(3);
    EXPECT_EQ(JStr(d, u"sources"), QStringLiteral("Syncro"));
    EXPECT_EQ(d.Find(u"presence")->ToCompactText(), QStringLiteral(R"({"syncro":"yes","screenconnect":"no"})"));

    // A second run gives the same result.
    const QByteArray firstComputers = computers.ToCompact();
    const QByteArray firstMachines = machines.ToCompact();
    MatchScreenConnect(&machines, &computers);
    EXPECT_EQ(machines.ToCompact(), firstMachines);
    for (int i = 0; i < computers.Count(); ++i)  // member order may move; values may not
        for (const char16_t* member : {u"hostname", u"online", u"status", u"online_from", u"screenconnect_keys"})
            EXPECT_EQ(JStr(computers.At(i), member), JStr(JsonValue::Parse(firstComputers).At(i), member));

    // Without machines everything taken from ScreenConnect is undone.
    JsonValue none = JsonValue::Array();
    // An empty array is a valid list and starts a full run, unlike a null pointer, which leaves
    // the computers as they are.
    MatchScreenConnect(&none, &computers);
    // The borrowed host name goes back to empty, and state and origin return to the values saved
    // before the first run.
    EXPECT_EQ(JStr(a, u"hostname"), QString());
    EXPECT_EQ(JStr(a, u"hostname_from"), QString());
    EXPECT_FALSE(JBool(a, u"online"));
    EXPECT_EQ(JStr(a, u"status"), QStringLiteral("offline"));
    EXPECT_EQ(JStr(a, u"online_from"), QStringLiteral("syncro"));
    EXPECT_EQ(JStr(a, u"screenconnect_name"), QString());
    EXPECT_EQ(JStr(a, u"sources"), QStringLiteral("Syncro"));
}

TEST_F(ScreenConnectMatchTest, FindsDuplicatesAmongUnmatchedMachines)
{
    SaveScreenConnectLink(QStringLiteral("id:linked"), QStringLiteral("12345"));  // a link to a missing computer
    // With no computers at hand no machine can be matched, so only the search for duplicates can
    // change a verdict from "none".
    JsonValue computers = JsonValue::Array();
    // The first four share network cards in a chain: old, newest and mid have 001122334455, and
    // nic2 meets only mid through AABBCCDDEE01. The order in the list differs from the order in
    // time, so the head cannot simply be the first element.
    JsonValue machines = J(R"([
      {"key": "id:old",    "name": "Old",    "macs": "001122334455", "last_seen": "2024-01-01T00:00:00.000Z"},
      {"key": "id:newest", "name": "Newest", "macs": "001122334455", "last_seen": "2024-03-01T00:00:00.000Z"},
      {"key": "id:mid",    "name": "Mid",    "macs": "AABBCCDDEE01,001122334455", "last_seen": "2024-02-01T00:00:00.000Z"},
      {"key": "id:nic2",   "name": "Nic2",   "macs": "AABBCCDDEE01", "last_seen": "2023-01-01T00:00:00.000Z"},
      {"key": "id:linked", "name": "Linked", "macs": "001122334455", "last_seen": "2025-01-01T00:00:00.000Z"},
      {"key": "id:h1", "name": "H1", "host": "desk-1", "company": "Alpha", "last_seen": "2024-01-01T00:00:00.000Z"},
      {"key": "id:h2", "name": "H2", "host": "DESK-1.", "company": "ALPHA", "last_seen": "2024-01-02T00:00:00.000Z"},
      {"key": "id:h3", "name": "H3", "host": "desk-1", "company": "Beta", "last_seen": "2024-01-03T00:00:00.000Z"},
      {"key": "id:s1", "name": "S1", "serial": "SERIAL-0001", "same_as": "stale"},
      {"key": "id:s2", "name": "S2", "serial": "serial 0001"}
    ])");
    MatchScreenConnect(&machines, &computers);

    // Joins verdict, target key and target name, so one comparison covers them. The key must be in
    // the list, because the pointer is used without a check.
    auto verdict = [&](const char* key) {
        const JsonValue* m = FindMachineByKey(&machines, QString::fromUtf8(key));
        return JStr(*m, u"match") + QLatin1Char('|') + JStr(*m, u"same_as") + QLatin1Char('|') + JStr(*m, u"same_as_name");
    };
    // The machine seen last on 1 March leads the group and keeps its own verdict.
    EXPECT_EQ(verdict("id:newest"), QStringLiteral("none||"));
    EXPECT_EQ(verdict("id:mid"), QStringLiteral("duplicate|id:newest|Newest"));
    EXPECT_EQ(verdict("id:old"), QStringLiteral("duplicate|id:newest|Newest"));
    // Only a MAC of a duplicate ties it to the group: it points at the group's head.
    EXPECT_EQ(verdict("id:nic2"), QStringLiteral("duplicate|id:newest|Newest"));
    // The link keeps this machine out of the groups even though its computer is missing. Seen last
    // in 2025, it would otherwise be the head of the first group.
    EXPECT_EQ(verdict("id:linked"), QStringLiteral("none||"));
    // An equal host counts only together with an equal company. H3 is the newest of the three but
    // belongs to Beta, so H2 leads H1.
    EXPECT_EQ(verdict("id:h3"), QStringLiteral("none||"));  // same host, other company
    EXPECT_EQ(verdict("id:h2"), QStringLiteral("none||"));
    // "desk-1" and "DESK-1." are equal after normalizing, and the company is compared without
    // letter case.
    EXPECT_EQ(verdict("id:h1"), QStringLiteral("duplicate|id:h2|H2"));
    // Equal last-seen times: the greater key comes first; a stale same_as goes.
    EXPECT_EQ(verdict("id:s2"), QStringLiteral("none||"));
    // Both serials become SERIAL0001, although one is written with a hyphen and the other with a
    // blank.
    EXPECT_EQ(verdict("id:s1"), QStringLiteral("duplicate|id:s2|S2"));
    const JsonValue* dup = FindMachineByKey(&machines, QStringLiteral("id:old"));
    EXPECT_EQ(JStr(*dup, u"match_note"), QStringLiteral("Another session of the same machine"));
    // A duplicate points to another machine, not to a computer, so its computer_id stays null like
    // that of an unmatched one.
    EXPECT_TRUE(dup->Find(u"computer_id")->IsNull());
}

TEST_F(ScreenConnectMatchTest, SkipsMissingArraysAndOddElements)
{
    // A number and a null stand before the only usable computer, so a run must step over them
    // without losing its place.
    JsonValue computers = J(R"([1, null, {"id": 1, "name": "PC-ONE"}])");
    JsonValue machines = J(R"(["x", {"key": "k", "name": "pc-one"}])");
    // With either list missing, the call does nothing at all. The computer has no "presence"
    // afterwards, not even one that says "no".
    MatchScreenConnect(nullptr, &computers);
    MatchScreenConnect(&machines, nullptr);
    EXPECT_EQ(computers.At(2).Find(u"presence"), nullptr);
    MatchScreenConnect(&machines, &computers);
    // The odd elements do not stop the run: the machine after the text still finds PC-ONE by its
    // name, and the text itself stays in its position.
    EXPECT_EQ(JStr(machines.At(1), u"match"), QStringLiteral("name"));
    EXPECT_EQ(machines.At(0).Text(), QStringLiteral("x"));
    EXPECT_EQ(JStr(computers.At(2), u"screenconnect_keys"), QStringLiteral("k"));
}

}  // namespace
