/*
 * Checks the import of ScreenConnect CSV reports from the small text helpers up to whole files.
 * Value tables drive separator detection, CSV splitting, MAC normalization and time conversion,
 * with one test body per table. The import tests then write report files into a test environment,
 * run ScreenConnectReport's import on their paths and look up fields in the resulting JSON array
 * of machines. A few tests build rows by hand or read a raw file, to pin down the merging and
 * reading steps without the rest of the import. Failures are compared by their exact message, so
 * rewording one breaks tests here.
 */
#include "sources/ScreenConnectReport.h"

#include "core/Basics.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Expected can be a plain char because the separators in the table are ASCII, which QLatin1Char
// turns into the same character.
struct SeparatorCase {
    const char* Text;
    char Expected;
};

class ScreenConnectSeparatorTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(ScreenConnectSeparatorTest, DetectsTheSeparatorOfTheFirstLine)
{
    EXPECT_EQ(DetectSeparator(QString::fromUtf8(GetParam().Text)), QLatin1Char(GetParam().Expected));
}

// A tie goes to the comma before the semicolon and to the semicolon before the tab, so a later
// candidate needs a strictly higher count to win. In the case with the quoted line break, both the
// break and the two semicolons lie inside the quotes, which leaves one comma as the whole count;
// the semicolons of "y;y;y" belong to the next row. Empty text has nothing to count and falls back
// to the comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenConnectSeparatorTest,
    ::testing::Values(SeparatorCase{"Name,Company,Location", ','},
                      SeparatorCase{"Name;Company;Location", ';'},
                      SeparatorCase{"Name\tCompany\tLocation", '\t'},
                      SeparatorCase{"a,b;c;d", ';'},          // semicolons outnumber commas
                      SeparatorCase{"a;b,c", ','},            // equal counts: comma
                      SeparatorCase{"a;b;c\td\te", ';'},      // semicolons tie with tabs
                      SeparatorCase{"a\tb\tc;d,e", '\t'},     // tabs outnumber both
                      SeparatorCase{"\"x;y;z\",b", ','},      // separators inside quotes do not count
                      SeparatorCase{"a,b\nc;d;e;f", ','},     // only the first line counts
                      SeparatorCase{"\"multi\nline;;\",x\ny;y;y", ','},  // a quoted line break is not the end
                      SeparatorCase{"", ','}));

struct CsvCase {
    // Shown on failure, because the generated test names are bare indexes.
    const char* Name;
    const char* Text;
    // An empty outer list means no rows at all, which is different from one row holding one empty
    // field.
    std::vector<std::vector<const char*>> Rows;
};

class ScreenConnectCsvTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(ScreenConnectCsvTest, ParsesFieldsAndRows)
{
    // Nested Qt lists let a single comparison cover the number of rows, the number of fields in
    // each and their text.
    QList<QStringList> expected;
    for (const auto& row : GetParam().Rows) {
        QStringList r;
        for (const char* field : row)
            r.append(QString::fromUtf8(field));
        expected.append(r);
    }
    EXPECT_EQ(ParseCsv(QString::fromUtf8(GetParam().Text)), expected) << GetParam().Name;
}

// ParseCsv takes no separator argument, so the semicolon and tab cases also show that it picks the
// separator from the text. CR LF ends one row, not two, and a quote toggles quoting wherever it
// stands: in ab"c,d"e the comma becomes data and both quotes vanish, giving abc,de. The tests are
// named by index since gtest accepts only letters, digits and underscores there, and the case
// names contain blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenConnectCsvTest,
    ::testing::Values(
        CsvCase{"plain", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"trailing line break adds no row", "a,b\r\n", {{"a", "b"}}},
        CsvCase{"CR LF, CR and LF end rows", "a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        CsvCase{"quoted separators and doubled quotes", "\"x;y\";\"say \"\"hi\"\"\";z",
                {{"x;y", "say \"hi\"", "z"}}},
        CsvCase{"line breaks inside quotes stay in the field", "\"one\r\ntwo\",b\nc,d",
                {{"one\r\ntwo", "b"}, {"c", "d"}}},
        CsvCase{"a quote in the middle of a field starts quoting", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        CsvCase{"an empty line gives one empty field", "a\n\nb", {{"a"}, {""}, {"b"}}},
        CsvCase{"empty fields", ",,", {{"", "", ""}}},
        CsvCase{"tab separated", "a\tb c\td", {{"a", "b c", "d"}}},
        CsvCase{"unclosed quote keeps the rest", "a,\"b\nc", {{"a", "b\nc"}}},
        CsvCase{"empty text", "", {}}),
    [](const auto& info) { return std::to_string(info.index); });

// An empty Expected means that the text is rejected.
struct MacCase {
    const char* Text;
    const char* Expected;
};

class ScreenConnectMacTest : public ::testing::TestWithParam<MacCase> {};

TEST_P(ScreenConnectMacTest, NormalizesMacKeys)
{
    EXPECT_EQ(NormalizeMac(QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected));
}

// The results fit one order of steps: drop what is not a hexadecimal digit, raise to upper case,
// then require exactly 12 digits that are neither all 0 nor all F. Filtering has to come before
// counting: the case starting with zz has seven pairs, loses the two letters and passes with the
// 12 digits that remain.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenConnectMacTest,
                         ::testing::Values(MacCase{"00:1a:2B:3c:4D:5e", "001A2B3C4D5E"},
                                           MacCase{"00-1A-2B-3C-4D-5E", "001A2B3C4D5E"},
                                           MacCase{"001a.2b3c.4d5e", "001A2B3C4D5E"},
                                           MacCase{"001A2B3C4D5E", "001A2B3C4D5E"},
                                           MacCase{"00:00:00:00:00:00", ""},
                                           MacCase{"ff:ff:ff:ff:ff:ff", ""},
                                           MacCase{"00:1A:2B:3C:4D", ""},          // 10 digits
                                           MacCase{"00:1A:2B:3C:4D:5E:6F", ""},    // 14 digits
                                           MacCase{"zz:1A:2B:3C:4D:5E:6F", "1A2B3C4D5E6F"},  // letters beyond F are dropped
                                           MacCase{"", ""}));

// Duplicates are judged after normalization, so a bare upper-case address in the first text and
// its lower-case form with colons in the second give one entry. The result is the bare 12-digit
// form joined by commas without blanks.
TEST(ScreenConnectMacs, JoinMacsCollectsDistinctAddressesInOrder)
{
    // Two addresses written differently in one cell, in that order.
    EXPECT_EQ(JoinMacs(QString(), QStringLiteral("00-1a-2b-3c-4d-5e;AA:BB:CC:DD:EE:01")), QStringLiteral("001A2B3C4D5E,AABBCCDDEE01"));
    // Already known addresses are not repeated; the first text comes first.
    EXPECT_EQ(JoinMacs(QStringLiteral("AABBCCDDEE01"), QStringLiteral("aa:bb:cc:dd:ee:01, 00:1a:2b:3c:4d:5e")),
              QStringLiteral("AABBCCDDEE01,001A2B3C4D5E"));
    // Bare 12-digit forms count when nothing with separators was found (splitting allowed).
    EXPECT_EQ(JoinMacs(QStringLiteral("001A2B3C4D5E | aabbccddee01"), QString()), QStringLiteral("001A2B3C4D5E,AABBCCDDEE01"));
    // When separated addresses were found, bare ones in the same text are not looked at.
    EXPECT_EQ(JoinMacs(QStringLiteral("00:1a:2b:3c:4d:5e 112233445566"), QString()), QStringLiteral("001A2B3C4D5E"));
    // An address inside a longer run of hexadecimal digits is not one.
    EXPECT_EQ(JoinMacs(QStringLiteral("a00:1a:2b:3c:4d:5e"), QString()), QString());
    // An all-zero address has the right shape but is dropped, as in NormalizeMac, and two texts
    // without a usable address give an empty string with no stray comma.
    EXPECT_EQ(JoinMacs(QStringLiteral("00:00:00:00:00:00"), QStringLiteral("nothing here")), QString());
}

// Bare digits count only where the nearest member name names a MAC. The array under "MacAddresses"
// passes that on to its string element, while the object beside it is judged anew by its own
// member "inner". Levels are counted in member names from the root: a, b, c, d, e, mac makes six,
// and the branch starting at "v" makes seven. Results follow the order of the document, so the
// address below "a" comes last.
TEST(ScreenConnectMacs, MacsFromJsonSplitsOnlyUnderMacMembers)
{
    const JsonValue value = JsonValue::Parse(QByteArray(R"({
        "MacAddresses": ["001A2B3C4D5E", {"inner": "AABBCCDDEE01"}],
        "serial": "112233445566",
        "note": "nic 22-33-44-55-66-77",
        "nics": [{"mac": "00:00:00:00:00:00"}, {"primary_MAC": "33:44:55:66:77:88"}],
        "a": {"b": {"c": {"d": {"e": {"mac": "44:55:66:77:88:99"}}}}},
        "v": {"w": {"x": {"y": {"z": {"q": {"mac": "55:66:77:88:99:AA"}}}}}}
    })"));
    // "inner" does not name a MAC, so its bare digits are skipped; the separated form in
    // "note" counts anywhere; level 6 is read, level 7 is not.
    EXPECT_EQ(MacsFromJson(value), QStringLiteral("001A2B3C4D5E,223344556677,334455667788,445566778899"));
    // A string at the root has no member name to vouch for it, so its bare digits give nothing,
    // while the form with colons counts without one.
    EXPECT_EQ(MacsFromJson(JsonValue::String(QStringLiteral("001A2B3C4D5E"))), QString());
    EXPECT_EQ(MacsFromJson(JsonValue::String(QStringLiteral("00:1A:2B:3C:4D:5E"))), QStringLiteral("001A2B3C4D5E"));
}

// An empty Expected means that the text is not accepted as a time.
struct TimeCase {
    const char* Text;
    const char* Expected;
};

class ScreenConnectReportTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ScreenConnectReportTimeTest, NormalizesToIsoUtc)
{
    // The input is printed because several cases share one expected text, and a mismatch alone
    // would not tell which of them failed.
    EXPECT_EQ(NormalizeReportTime(QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected))
        << GetParam().Text;
}

// Slash dates are month first, and without AM or PM the hour is read on the 24-hour clock. With
// them, 12 AM is hour 0 and 12 PM stays 12. An offset is subtracted to reach UTC: 15:22:16 at
// +01:00 becomes 14:22:16, and 01:00 at -0230 becomes 03:30. Impossible dates such as 30 February
// are refused, not rolled over into March. The output has a fixed width with three digits of
// milliseconds, so comparing two results as text also orders them by time.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenConnectReportTimeTest,
    ::testing::Values(TimeCase{"3/5/2024 2:22:16 PM", "2024-03-05T14:22:16.000Z"},
                      TimeCase{" 12/31/2023 12:05:00 am ", "2023-12-31T00:05:00.000Z"},
                      TimeCase{"3/5/2024 12:00 PM", "2024-03-05T12:00:00.000Z"},
                      TimeCase{"3/5/2024 14:22:16", "2024-03-05T14:22:16.000Z"},
                      TimeCase{"3/5/2024", "2024-03-05T00:00:00.000Z"},
                      TimeCase{"2024-03-05T14:22:16Z", "2024-03-05T14:22:16.000Z"},
                      TimeCase{"2024-03-05T14:22:16.5", "2024-03-05T14:22:16.500Z"},  // no zone: UTC
                      TimeCase{"2024-03-05 14:22:16", "2024-03-05T14:22:16.000Z"},
                      TimeCase{"2024-03-05T15:22:16.123+01:00", "2024-03-05T14:22:16.123Z"},
                      TimeCase{"2024-03-05T01:00:00-0230", "2024-03-05T03:30:00.000Z"},
                      TimeCase{"5.3.2024 14:22", ""},                // not the United States form
                      TimeCase{"13/5/2024 2:22:16 PM", ""},          // no 13th month
                      TimeCase{"3/5/2024 13:22:16 PM", ""},          // 13 o'clock with PM
                      TimeCase{"2024-02-30T00:00:00Z", ""},
                      TimeCase{"yesterday", ""},
                      TimeCase{"   ", ""}));

// ---- import ---------------------------------------------------------------------

class ScreenConnectImportTest : public test::EnvTest {
protected:
    // The file name given here matters in the error tests, because the messages quote it without
    // its folder.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        return path;
    }
    // Turns the expected exception into its message so that a test can compare it in one line.
    // Exceptions outside EScreenConnectReport are not caught here and make the running test fail.
    static QString ErrorOf(const QStringList& paths)
    {
        try {
            ImportScreenConnectReports(paths);
        } catch (const EScreenConnectReport& e) {
            return e.Message();
        }
        // Reached only when the import returned normally. The text equals none of the expected
        // messages, so the comparison fails and says why.
        return QStringLiteral("(no EScreenConnectReport)");
    }
    // Records a missing key as a failure and still returns a value, so the caller's remaining
    // checks run without a null pointer. EXPECT_NE is needed instead of ASSERT_NE, which works
    // only in functions returning void.
    static const JsonValue& ByKey(const JsonValue& machines, const char* key)
    {
        const JsonValue* m = FindMachineByKey(&machines, QString::fromUtf8(key));
        // Static, so that the reference returned for a missing key stays valid after the call.
        static const JsonValue none;
        EXPECT_NE(m, nullptr) << key;
        return m ? *m : none;
    }
};

TEST_F(ScreenConnectImportTest, ReadsASemicolonSessionListWithAliasesAndQuotes)
{
    // A byte-order mark, "Session ID" and a host column whose header has a trailing blank.
    const QString path = Write(QStringLiteral("sessions.csv"),
                               "\xEF\xBB\xBF"
                               "Session ID;Name;Company;Location;GuestMachineName ;GuestLastActivityTime;IsGuestConnected\r\n"
                               "ABC-1;Front Desk;\"Smith; \"\"Sons\"\"\";Main St;FD-PC01;3/5/2024 2:22:16 PM;True\r\n"
                               "\"def-2\";\"Lab\r\nPC\";Acme;;LAB-7;2024-03-06T10:00:00+01:00;0\r\n"
                               ";;;;;;\r\n");
    // Three data rows give two machines: the row of bare semicolons has no id, host or name to be
    // keyed by.
    const JsonValue machines = ImportScreenConnectReports({path});
    ASSERT_EQ(machines.Count(), 2);
    // Sorted by company: Acme before Smith.
    EXPECT_EQ(JStr(machines.At(0), u"key"), QStringLiteral("id:def-2"));
    // The line break was inside quotes, so it neither ends the row nor gets trimmed or changed.
    EXPECT_EQ(JStr(machines.At(0), u"name"), QStringLiteral("Lab\r\nPC"));
    EXPECT_EQ(JStr(machines.At(0), u"last_seen"), QStringLiteral("2024-03-06T09:00:00.000Z"));
    // The connected column holds 0 in this row and True in the other; both spellings are folded
    // into no and yes.
    EXPECT_EQ(JStr(machines.At(0), u"online"), QStringLiteral("no"));
    const JsonValue& fd = machines.At(1);
    // The key lowers the id so that different spellings of it meet, while session_id below keeps
    // the spelling of the report.
    EXPECT_EQ(JStr(fd, u"key"), QStringLiteral("id:abc-1"));
    EXPECT_EQ(JStr(fd, u"session_id"), QStringLiteral("ABC-1"));
    EXPECT_EQ(JStr(fd, u"company"), QStringLiteral("Smith; \"Sons\""));
    EXPECT_EQ(JStr(fd, u"location"), QStringLiteral("Main St"));
    EXPECT_EQ(JStr(fd, u"host"), QStringLiteral("FD-PC01"));
    EXPECT_EQ(JStr(fd, u"last_seen"), QStringLiteral("2024-03-05T14:22:16.000Z"));
    EXPECT_EQ(JStr(fd, u"online"), QStringLiteral("yes"));
    EXPECT_EQ(JInt(fd, u"sessions"), 1);
}

TEST_F(ScreenConnectImportTest, ReadsAnInventoryWithEveryMachineColumn)
{
    const QString path = Write(
        QStringLiteral("inventory.csv"),
        "name,CustomProperty1,CustomProperty2,GuestMachineName,GuestMachineDomain,GuestOperatingSystemName,"
        "GuestOperatingSystemVersion,GuestProcessorName,GuestSystemMemoryTotalMegabytes,Count,"
        "GuestMachineSerialNumber,GuestHardwareNetworkAddress,GuestConnected,LastConnectedTime,GuestInfoUpdateTime\n"
        "Reception, Acme ,HQ,REC-01,ACME,Windows 11 Pro,10.0.22631,Intel i5,16384,3,"
        "SN-123,\"00-1a-2b-3c-4d-5e;aa:bb:cc:dd:ee:01\",1,3/5/2024 2:22:16 PM,3/6/2024 8:00:00 AM\n");
    const JsonValue machines = ImportScreenConnectReports({path});
    ASSERT_EQ(machines.Count(), 1);
    const JsonValue& m = machines.At(0);
    // There is no session id column, so the key is made of the name and the host, both in lower
    // case and joined by a bar.
    EXPECT_EQ(JStr(m, u"key"), QStringLiteral("host:reception|rec-01"));
    EXPECT_EQ(JInt(m, u"sessions"), 3);
    // The value comes from CustomProperty1, which serves as the company column here, and loses the
    // blanks around it.
    EXPECT_EQ(JStr(m, u"company"), QStringLiteral("Acme"));
    EXPECT_EQ(JStr(m, u"domain"), QStringLiteral("ACME"));
    // Name and version stand in two columns and are joined with a blank.
    EXPECT_EQ(JStr(m, u"os"), QStringLiteral("Windows 11 Pro 10.0.22631"));
    EXPECT_EQ(JStr(m, u"cpu"), QStringLiteral("Intel i5"));
    EXPECT_EQ(JInt(m, u"ram_mb"), 16384);
    // The memory size has to be stored as a JSON number, not as the text read from the cell.
    EXPECT_TRUE(m.Find(u"ram_mb")->IsNumber());
    EXPECT_EQ(JStr(m, u"serial"), QStringLiteral("SN-123"));
    EXPECT_EQ(JStr(m, u"macs"), QStringLiteral("001A2B3C4D5E,AABBCCDDEE01"));
    EXPECT_EQ(JStr(m, u"online"), QStringLiteral("yes"));
    EXPECT_EQ(JStr(m, u"last_seen"), QStringLiteral("2024-03-06T08:00:00.000Z"));  // the newest of both columns
}

TEST_F(ScreenConnectImportTest, MergesRowsOfOneSession)
{
    // The ids s1 and S1 differ only in case, so all three rows fall on one machine. Each column
    // then follows its own rule for combining values, and the rows are arranged so that the rules
    // give different winners.
    const QString path = Write(QStringLiteral("s.csv"),
                               "SessionID,Name,Company,IsGuestConnected,Count,GuestLastActivityTime,MacAddress,GuestOperatingSystemName\n"
                               "s1,PC,Alpha,,0,3/5/2024 1:00:00 PM,00:11:22:33:44:55,\n"
                               "S1,Other name,Beta,true,x,3/7/2024 1:00:00 PM,66:77:88:99:AA:BB,Linux\n"
                               "s1,PC,Alpha,no,2,3/6/2024 1:00:00 PM,00:11:22:33:44:55,Windows\n");
    const JsonValue machines = ImportScreenConnectReports({path});
    ASSERT_EQ(machines.Count(), 1);
    const JsonValue& m = machines.At(0);
    EXPECT_EQ(JStr(m, u"key"), QStringLiteral("id:s1"));
    EXPECT_EQ(JInt(m, u"sessions"), 4);                      // 0 and x count as 1, then 2
    EXPECT_EQ(JStr(m, u"name"), QStringLiteral("PC"));       // the first value wins
    // Companies are collected, not overwritten: Alpha, Beta, Alpha keeps the two distinct ones in
    // order of appearance.
    EXPECT_EQ(JStr(m, u"company"), QStringLiteral("Alpha / Beta"));
    EXPECT_EQ(JStr(m, u"online"), QStringLiteral("yes"));    // the first row with a value decides
    EXPECT_EQ(JStr(m, u"macs"), QStringLiteral("001122334455,66778899AABB"));
    // The blank cell of the first row does not count as a value, so Linux from the second row wins
    // over the later Windows.
    EXPECT_EQ(JStr(m, u"os"), QStringLiteral("Linux"));
    // The newest time stands in the middle row, so neither the first nor the last row could supply
    // it by position alone.
    EXPECT_EQ(JStr(m, u"last_seen"), QStringLiteral("2024-03-07T13:00:00.000Z"));
}

TEST_F(ScreenConnectImportTest, SessionCountsStopAtTheLargestCount)
{
    // The limit is the largest 32-bit signed int, which a plain sum would overflow. For s1 the sum
    // would be 4294967294 and is held at 2147483647; for s2 it reaches the limit exactly. For s3
    // the second cell is one too large to be a count, becomes 1 and still pushes the sum over the
    // limit. The pair with only a name ends at the count of its first row.
    const QString path = Write(QStringLiteral("s.csv"),
                               "SessionID,Name,GuestMachineName,Count\n"
                               "s1,PC,,2147483647\n"
                               "s1,PC,,2147483647\n"
                               "s2,PC2,,2147483646\n"
                               "s2,PC2,,1\n"
                               "s3,PC3,,2147483647\n"
                               "s3,PC3,,2147483648\n"  // not a count: 1
                               ",Host,HOST-1,2147483647\n"
                               ",Host,HOST-1,5\n"
                               ",Lonely,,2147483647\n"  // name only, no such machine
                               ",lonely,,2147483647\n");
    const JsonValue machines = ImportScreenConnectReports({path});
    for (const char* key : {"id:s1", "id:s2", "id:s3", "host:host|host-1", "name:lonely"})
        EXPECT_EQ(JInt(ByKey(machines, key), u"sessions"), 2147483647) << key;
}

// A row with an id is keyed by it even if another file has the same name and host, so Reception on
// REC-01 appears twice. Rows with only a name are applied after those with an id or host, and such
// a row goes to each machine of that name, ignoring case.
TEST_F(ScreenConnectImportTest, InventoryAndSessionListGiveSeparateMachinesAndNameRowsJoin)
{
    const QString sessions = Write(QStringLiteral("sessions.csv"),
                                   "SessionID,Name,GuestMachineName,Company\n"
                                   "id-9,Reception,REC-01,Acme\n");
    const QString inventory = Write(QStringLiteral("inventory.csv"),
                                    "Name,GuestMachineName,Company,Location\n"
                                    "Reception,REC-01,Acme,\n"
                                    "reception,,Acme Two,Floor 2\n"  // name only: joins both machines named so
                                    "Lonely,,Zed,\n"                 // name only, no such machine: keyed by name
                                    "lonely,,Zed,Cellar\n");
    const JsonValue machines = ImportScreenConnectReports({sessions, inventory});
    // Five rows make three machines: one by id, one by host and one by name.
    ASSERT_EQ(machines.Count(), 3);
    const JsonValue& byId = ByKey(machines, "id:id-9");
    const JsonValue& byHost = ByKey(machines, "host:reception|rec-01");
    const JsonValue& byName = ByKey(machines, "name:lonely");
    EXPECT_EQ(JStr(byId, u"company"), QStringLiteral("Acme / Acme Two"));
    EXPECT_EQ(JStr(byHost, u"company"), QStringLiteral("Acme / Acme Two"));
    // The host row left its location blank, so the row with only a name fills it.
    EXPECT_EQ(JStr(byHost, u"location"), QStringLiteral("Floor 2"));
    EXPECT_EQ(JInt(byId, u"sessions"), 1);   // the count of pass one stays
    EXPECT_EQ(JStr(byName, u"name"), QStringLiteral("Lonely"));
    EXPECT_EQ(JStr(byName, u"location"), QStringLiteral("Cellar"));
    // The second row finds the machine made by the first and joins it, which fills in the location
    // but adds no session.
    EXPECT_EQ(JInt(byName, u"sessions"), 1);
}

TEST_F(ScreenConnectImportTest, SortsByCompanyThenNameIgnoringCase)
{
    // The blank company sorts ahead of Alpha. Then a of BETA comes before b of beta, although the
    // file lists them the other way round.
    const QString path = Write(QStringLiteral("s.csv"),
                               "Name,Company\n"
                               "b,beta\n"
                               "B2,Alpha\n"
                               "a,BETA\n"
                               "c,\n");
    const JsonValue machines = ImportScreenConnectReports({path});
    QStringList names;
    for (int i = 0; i < machines.Count(); ++i)
        names.append(JStr(machines.At(i), u"name"));
    // The parentheses keep the commas inside the braces from being read as further arguments of
    // the macro.
    EXPECT_EQ(names, (QStringList{QStringLiteral("c"), QStringLiteral("B2"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ScreenConnectImportTest, ReportsFilesThatAreNoReports)
{
    const QString empty = Write(QStringLiteral("empty.csv"), "");
    const QString bomOnly = Write(QStringLiteral("bom.csv"), "\xEF\xBB\xBF");
    // Host is not accepted as a name for the host column, so this header has nothing to identify a
    // machine by.
    const QString noName = Write(QStringLiteral("other.csv"), "Host,Company\nPC,Acme\n");
    // The empty first line is itself taken as the header, so the real header below it is never
    // considered.
    const QString blankFirst = Write(QStringLiteral("blank.csv"), "\nName,Company\nPC,Acme\n");
    // The header is valid, but no row has a name: one is blank throughout and the other has only a
    // company. The error therefore speaks of the files as a whole and names none.
    const QString headerOnly = Write(QStringLiteral("header.csv"), "Name,Company\n,\n , Acme\n");
    const QString good = Write(QStringLiteral("good.csv"), "Name\nPC\n");

    EXPECT_EQ(ErrorOf({empty}), QStringLiteral("empty.csv is empty."));
    // The mark is removed before the check for emptiness, so a file with nothing else in it counts
    // as empty.
    EXPECT_EQ(ErrorOf({bomOnly}), QStringLiteral("bom.csv is empty."));
    EXPECT_EQ(ErrorOf({noName}),
              QStringLiteral("other.csv is not a ScreenConnect report: it has no Name or GuestMachineName column."));
    EXPECT_EQ(ErrorOf({blankFirst}),
              QStringLiteral("blank.csv is not a ScreenConnect report: it has no Name or GuestMachineName column."));
    EXPECT_EQ(ErrorOf({headerOnly}), QStringLiteral("No machines found in the files."));
    // The first error ends the import, even after a good file.
    EXPECT_EQ(ErrorOf({good, noName}),
              QStringLiteral("other.csv is not a ScreenConnect report: it has no Name or GuestMachineName column."));
    // A file that cannot be read passes its own error through.
    EXPECT_THROW(ImportScreenConnectReports({Env.Path(QStringLiteral("missing.csv"))}), EFileError);
}

TEST(ScreenConnectMergeRows, RowsWithoutIdHostOrNameMakeNoMachine)
{
    TReportRow row;
    row.Values[rgCompany] = QStringLiteral("Acme");
    // A try block is used because the message is compared too, which EXPECT_THROW alone cannot do.
    // The same text appears for a file with only a header, but here MergeRows is shown to raise it
    // without any file.
    try {
        MergeRows({row});
        FAIL() << "expected EScreenConnectReport";
    } catch (const EScreenConnectReport& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No machines found in the files."));
    }
}

TEST(ScreenConnectMergeRows, ACountBelowOneStillGivesOneSession)
{
    TReportRow row;
    row.Values[rgHost] = QStringLiteral("PC");
    // Setting Count directly bypasses the reading of a cell, so this shows that MergeRows itself
    // keeps the minimum of one session.
    row.Count = 0;
    const JsonValue machines = MergeRows({row});
    EXPECT_EQ(JInt(machines.At(0), u"sessions"), 1);
}

TEST(ScreenConnectReadFile, SkipsTheByteOrderMark)
{
    test::TempEnv env;
    const QString path = env.Path(QStringLiteral("x.csv"));
    // Two marks stand in front, and neither may remain: a leftover one would become part of the
    // first header cell, which would then no longer read Name. The last two bytes are one accented
    // letter in UTF-8 and would come out as two characters if decoded as Latin-1.
    test::WriteFileBytes(path, "\xEF\xBB\xBF\xEF\xBB\xBFName\n\xC3\xA9");
    EXPECT_EQ(ReadUtf8File(path), QString::fromUtf8("Name\n\xC3\xA9"));
}

}  // namespace
