// The rules of the Alerts page without a window: the BitLocker list and its count line,
// the CSV files, the key access log, the "Missing from a source" list and its count
// line, and the decisions with their refusals.

#include "workbench/alerts/AlertsPageBitLocker.h"
#include "workbench/alerts/AlertsPageCsv.h"
#include "workbench/alerts/AlertsPageSources.h"

#include "core/Basics.h"
#include "support/TestEnv.h"
#include "workbench/alerts/AlertsFixture.h"

#include <QLocale>

using namespace pelidor;
using pelidor::test::AlertRecord;
using pelidor::test::AlertsComputers;
using pelidor::test::LocaleScope;
using pelidor::test::Member;
using pelidor::test::ZoneScope;

namespace {

// Keeps the order of the records, so comparing the names also checks the sorting.
QStringList Names(const QList<const JsonValue*>& records)
{
    QStringList names;
    for (const JsonValue* record : records)
        names << JStr(record, u"name");
    return names;
}

// The locale and zone are pinned because the list separator, the time separator and the printed
// hours depend on them; both scopes last as long as one test. List owns the records, and the rule
// functions hand back pointers into it, so it must outlive their results.
class AlertsRulesTest : public ::testing::Test {
protected:
    LocaleScope Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    ZoneScope Zone{"UTC"};
    JsonValue List = AlertsComputers();
};

// ---- the BitLocker view -------------------------------------------------------------------

TEST_F(AlertsRulesTest, MissingKeysAreSortedAndASmallLetterFilterFindsAccentedCapitals)
{
    // Sorted code by code with only a to z folded: "É" comes after "Z".
    EXPECT_EQ(Names(MissingKeyComputers(&List, QString())), (QStringList{"pc-02", "PC-01"}));
    // "émile" in the locale's lower case matches "ÉMILE SA"; the name is tried too.
    EXPECT_EQ(Names(MissingKeyComputers(&List, QStringLiteral("  émile "))), QStringList{"PC-01"});
    // The filter is matched without regard to case, so it finds both spellings. The order stays by
    // customer, Zeta before ÉMILE SA, and not by computer name.
    EXPECT_EQ(Names(MissingKeyComputers(&List, QStringLiteral("PC-0"))), (QStringList{"pc-02", "PC-01"}));
    // HOME-1 has the "no key" state too, but a Home edition is left out before the filter has a
    // say.
    EXPECT_TRUE(MissingKeyComputers(&List, QStringLiteral("home")).isEmpty());
    EXPECT_TRUE(MissingKeyComputers(nullptr, QString()).isEmpty());
    // With a filter set the line reads "shown of total", and the note passed in is left out.
    EXPECT_EQ(AlertsCountLine(true, QStringLiteral("émile"), 1, 2, QStringLiteral(" note")),
              QStringLiteral("1 of 2 computers without a BitLocker key"));
}

TEST_F(AlertsRulesTest, CountLinesAndTheNoteOnKeysNotCheckedYet)
{
    // The source is compared without its outer spaces and without regard to case, so " Syncro "
    // picks the Syncro wording. A server address picks the advice to run a sync.
    const QString syncroNote = UncheckedKeyNote(3, QStringLiteral(" Syncro "));
    EXPECT_EQ(syncroNote, QStringLiteral("  (3 Windows computers not checked yet, shown as ? in the table. Each Syncro "
                                         "refresh checks up to 150 more; Reveal checks one right away.)"));
    const QString serverNote = UncheckedKeyNote(3, QStringLiteral("https://pelidor.example"));
    EXPECT_EQ(serverNote, QStringLiteral("  (3 Windows computers not checked yet, shown as ? in the table. Run a sync "
                                         "on the backend to check them.)"));
    // With nothing left to check there is no note at all, so callers can append the result as it
    // is.
    EXPECT_EQ(UncheckedKeyNote(0, QStringLiteral("syncro")), QString());

    struct Case {
        bool HasList;
        const char* Filter;
        int Shown;
        QString Note;
        QString Line;
    };
    const QString none = QStringLiteral("No alerts: every Windows computer checked has a BitLocker key.");
    // Each case gets the same total of 4. Without a list the line says it is loading, whatever the
    // other values are. A filter that matches nothing must give "0 of 4" and not the all-clear
    // line, since the four computers are still there.
    for (const Case& c : {
             Case{false, "", 0, syncroNote, QStringLiteral("Loading the computer list...")},
             Case{true, "", 0, syncroNote, none + syncroNote},
             Case{true, "", 0, serverNote, none + serverNote},
             Case{true, "", 4, QString(), QStringLiteral("4 computers without a BitLocker key")},
             Case{true, "", 4, serverNote, QStringLiteral("4 computers without a BitLocker key") + serverNote},
             Case{true, " x ", 0, serverNote, QStringLiteral("0 of 4 computers without a BitLocker key")},
         })
        EXPECT_EQ(AlertsCountLine(c.HasList, QString::fromLatin1(c.Filter), c.Shown, 4, c.Note), c.Line);
}

TEST_F(AlertsRulesTest, GridCellsWriteTheLastSeenTimeWithTheLocalesTimeSeparator)
{
    // At() goes by place in the fixture's list, not by id: place 0 holds the record with id 2.
    const JsonValue& pc02 = List.At(0);
    const QStringList cells = AlertRowCells(&pc02);
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[0], QStringLiteral("Zeta"));
    EXPECT_EQ(cells[6], QStringLiteral("2026-03-14 08:05"));
    // Takes over from the fixture's locale until the end of this test. Only the separator inside
    // the time changes; the date keeps its dashes.
    LocaleScope finnish{QLocale(QLocale::Finnish, QLocale::Finland)};
    EXPECT_EQ(TimeSeparator(), QStringLiteral("."));
    // The second argument asks for seconds. Text that is no ISO time gives an empty string, so a
    // caller who wants to keep the raw text must do that itself.
    EXPECT_EQ(FormatIsoStamp(QStringLiteral("2026-03-14T08:05:09Z"), true), QStringLiteral("2026-03-14 08.05.09"));
    EXPECT_EQ(FormatIsoStamp(QStringLiteral("yesterday")), QString());
}

// ---- the CSV files --------------------------------------------------------------------------

TEST_F(AlertsRulesTest, CsvQuotesEveryFieldEndsEveryLineAndDefusesFormulas)
{
    // A leading =, +, -, @, tab or carriage return would let a spreadsheet read the cell as a
    // formula, so an apostrophe goes in front. The same signs further in, as in "mid=dle-", stay
    // untouched.
    const QList<QStringList> lines{{QStringLiteral("Customer"), QStringLiteral("Note")},
                                   {QStringLiteral("Say \"hi\""), QStringLiteral("a,b;c")},
                                   {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("-1+2")},
                                   {QStringLiteral("@SUM(A1)"), QStringLiteral("+x")},
                                   {QStringLiteral("\tTab"), QStringLiteral("mid=dle-")}};
    // The bytes open with the UTF-8 byte order mark, which tells spreadsheet programs the
    // encoding. Inner quotes are doubled after the apostrophe rule: =HYPERLINK("x") becomes
    // "'=HYPERLINK(""x"")". Quoting also keeps "a,b;c" one field although it holds the separator.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "\"Customer\";\"Note\"\r\n"
                                "\"Say \"\"hi\"\"\";\"a,b;c\"\r\n"
                                "\"'=HYPERLINK(\"\"x\"\")\";\"'-1+2\"\r\n"
                                "\"'@SUM(A1)\";\"'+x\"\r\n"
                                "\"'\tTab\";\"mid=dle-\"\r\n";
    EXPECT_EQ(CsvBytes(lines, QLatin1Char(';')), expected);
    EXPECT_EQ(CsvQuote(QStringLiteral("\rx")), QStringLiteral("\"'\rx\""));
    EXPECT_EQ(CsvQuote(QString()), QStringLiteral("\"\""));
    EXPECT_EQ(CsvQuote(QStringLiteral("Ünïcode")), QStringLiteral("\"Ünïcode\""));
}

TEST_F(AlertsRulesTest, TheListSeparatorFollowsTheLocalesDecimalSeparator)
{
    EXPECT_EQ(CsvListSeparator(), QLatin1Char(','));
    LocaleScope german{QLocale(QLocale::German, QLocale::Germany)};
    // German writes 1,5 with a comma, so a comma between fields would clash with decimals and the
    // semicolon is used.
    EXPECT_EQ(CsvListSeparator(), QLatin1Char(';'));
}

TEST_F(AlertsRulesTest, AlertsCsvLinesAndFileName)
{
    const QList<QStringList> lines = AlertsCsvLines(MissingKeyComputers(&List, QString()));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].join(u'|'), QStringLiteral("Customer|Computer|Hostname|OS|Serial|Problem|BitLocker status|TPM|"
                                                   "Last seen|Syncro asset id"));
    EXPECT_EQ(lines[1].mid(0, 5).join(u'|'), QStringLiteral("Zeta|pc-02|PC02|Windows 10 Pro|S2"));
    EXPECT_EQ(lines[1][8], QStringLiteral("2026-03-14 08:05"));
    EXPECT_EQ(lines[1][9], QStringLiteral("902"));
    EXPECT_EQ(lines[2][2], QStringLiteral("PC01"));

    const QDateTime now(QDate(2026, 3, 14), QTime(9, 26, 53));
    // The outer spaces go first, then each character a Windows file name can't hold becomes a
    // dash: the slash, the colon, both quotes, the star and the question mark. Inner spaces stay,
    // which gives "Acme-Nord- -a-b--". The time is cut to hours and minutes.
    EXPECT_EQ(AlertsCsvName(QStringLiteral(" Acme/Nord: \"a*b?\" "), now),
              QStringLiteral("BitLocker missing keys-Acme-Nord- -a-b-- 2026-03-14 0926.csv"));
    EXPECT_EQ(AlertsCsvName(QString(), now), QStringLiteral("BitLocker missing keys 2026-03-14 0926.csv"));
    EXPECT_EQ(ScCsvName(ScSourceAt(1), now), QStringLiteral("Missing from ScreenConnect 2026-03-14 0926.csv"));
}

// ---- the key access log ----------------------------------------------------------------------

TEST_F(AlertsRulesTest, AccessLogShowsOldKeysKeepsAnUnreadableTimeAndSaysWhenEmpty)
{
    const QString head = QStringLiteral("Who revealed or copied a BitLocker recovery key in the app, newest first.\r\n"
                                        "The keys themselves are never written to this log.\r\n\r\n");
    // Covers a full entry, an array item that is no object and is skipped, a time that can't be
    // read and is printed as it came, and an entry without computer or customer.
    const JsonValue answer = JsonValue::Parse(QStringLiteral(R"({"entries": [
        {"at": "2026-03-14T08:05:09Z", "action": "history", "user_name": "ann", "computer": "PC-01",
         "customer": "Acme", "detail": "2 keys", "client_ip": "10.0.0.7"},
        "not an entry",
        {"at": "last Tuesday", "action": "reveal", "user_name": "bob", "computer": "PC-02", "customer": "Zeta"},
        {"at": "2026-03-13T10:00:00Z", "action": "copy-to-clipboard", "user_name": "cy"}
    ]})"));
    // The action is padded to eight characters and followed by two spaces, so "reveal" gets four
    // and "old keys" two. A longer, unknown action is printed whole and pushes its line to the
    // right. Detail and address are added only when present, while the brackets for the customer
    // are written even when empty.
    EXPECT_EQ(AccessLogText(&answer),
              head + QStringLiteral("2026-03-14 08:05:09   old keys  ann   PC-01 (Acme)   2 keys   10.0.0.7\r\n"
                                    "last Tuesday   reveal    bob   PC-02 (Zeta)\r\n"
                                    "2026-03-13 10:00:00   copy-to-clipboard  cy    ()\r\n"));
    const QString nobody = head + QStringLiteral("Nobody has looked at a key yet.\r\n");
    // An empty array, a missing member and a member of the wrong type all read as no entries, as
    // does no answer at all below.
    for (const char* text : {R"({"entries": []})", R"({"other": 1})", R"({"entries": "none"})"}) {
        const JsonValue empty = JsonValue::Parse(QString::fromLatin1(text));
        EXPECT_EQ(AccessLogText(&empty), nobody) << text;
    }
    EXPECT_EQ(AccessLogText(nullptr), nobody);
}

// ---- Missing from a source ---------------------------------------------------------------------

TEST_F(AlertsRulesTest, DevicesOneSourceLacksComeFirstThenThoseToCheck)
{
    const QString syncro = ScSourceAt(0).Key;
    const QString sc = ScSourceAt(1).Key;
    // An index beyond the known sources falls back to the first one, Syncro.
    EXPECT_EQ(ScSourceAt(7).Key, syncro);
    EXPECT_EQ(Names(ScAttentionItems(&List, syncro, QString(), false)), (QStringList{"SC-LAPTOP", "Front desk"}));
    // Show all: the devices in the source follow; the deleted one never shows.
    EXPECT_EQ(Names(ScAttentionItems(&List, syncro, QString(), true)),
              (QStringList{"SC-LAPTOP", "Front desk", "HOME-1", "PC-03", "NAS-PC", "pc-02", "PC-01"}));
    // OLD-1 is left out here as well. HOME-1 does count, unlike in the BitLocker list, because the
    // edition plays no part in which source knows a device.
    EXPECT_EQ(Names(ScAttentionItems(&List, sc, QString(), false)), (QStringList{"HOME-1", "PC-03", "pc-02", "PC-01"}));
    // A filter that only the ScreenConnect name matches.
    EXPECT_EQ(Names(ScAttentionItems(&List, syncro, QStringLiteral("frontdesk"), false)), QStringList{"Front desk"});
    // The computer's name is "pc-02" with a dash, so only its hostname PC02 can match.
    EXPECT_EQ(Names(ScAttentionItems(&List, sc, QStringLiteral("pc02"), false)), QStringList{"pc-02"});
}

TEST_F(AlertsRulesTest, CountLinesOfTheBox)
{
    const TScSource syncro = ScSourceAt(0);
    const TScSource sc = ScSourceAt(1);
    // The total of 8 covers the fixture's records with the deleted OLD-1 among them; only the
    // entry that is no object is left out. So the total is one more than the list with everything
    // shown.
    EXPECT_EQ(ScCountLine(&List, syncro, QString(), 2, QString()),
              QStringLiteral("1 not in Syncro, 1 to check, of 8 devices"));
    // A filter adds only the "1 shown." in front; the other numbers still describe the whole list.
    // The last argument is the time ScreenConnect was read and appears only when given.
    EXPECT_EQ(ScCountLine(&List, syncro, QStringLiteral(" frontdesk "), 1, QStringLiteral("2026-03-14 09:26")),
              QStringLiteral("1 shown. 1 not in Syncro, 1 to check, of 8 devices (ScreenConnect read 2026-03-14 09:26)"));
    // Five and not the four of the list above, because OLD-1 is counted here.
    EXPECT_EQ(ScCountLine(&List, sc, QString(), 5, QString()),
              QStringLiteral("5 not in ScreenConnect, 0 to check, of 8 devices"));

    // Without ScreenConnect data every device is "no" there.
    const JsonValue plain = test::JsonArrayOf({AlertRecord(1, "A", "X", "Windows 11 Pro")});
    EXPECT_EQ(ScCountLine(&plain, sc, QString(), 1, QString()),
              QStringLiteral("No ScreenConnect machines yet: press Read from ScreenConnect, or Import reports and pick "
                             "the Machine Inventory and Access Session List exports."));
    // The source's own devices are missing this time, so the line says nothing is loaded instead
    // of calling each device missing. A null list reads the same.
    const JsonValue onlySc = test::JsonArrayOf({AlertRecord(-1, "A", "X", "", {{"not_in_syncro", JsonValue::Bool(true)}})});
    EXPECT_EQ(ScCountLine(&onlySc, syncro, QString(), 1, QString()), QStringLiteral("No devices from Syncro loaded yet."));
    EXPECT_EQ(ScCountLine(nullptr, syncro, QString(), 0, QString()), QStringLiteral("No devices from Syncro loaded yet."));
}

TEST_F(AlertsRulesTest, BoxCellsAndCsvLines)
{
    const QList<const JsonValue*> devices = ScAttentionItems(&List, ScSourceAt(0).Key, QString(), false);
    // Cell 7 holds the state in the chosen source. On the page the match note is joined to
    // "Check", while the CSV keeps state and note in columns of their own.
    EXPECT_EQ(ScRowCells(devices[0], ScSourceAt(0))[7], QStringLiteral("Not in Syncro"));
    EXPECT_EQ(ScRowCells(devices[1], ScSourceAt(0))[7], QStringLiteral("Check: two computers fit"));
    const QList<QStringList> lines = ScCsvLines(devices, ScSourceAt(0));
    EXPECT_EQ(lines[0].join(u'|'),
              QStringLiteral("Customer|Name|Hostname|ScreenConnect name|OS|Last seen|Sources|In Syncro|Note"));
    EXPECT_EQ(lines[2].join(u'|'),
              QStringLiteral("Zeta|Front desk||FRONTDESK-SC|Windows 10 Pro||ScreenConnect|Check|two computers fit"));
}

// ---- decisions -----------------------------------------------------------------------------------

TEST_F(AlertsRulesTest, EveryRefusalOfADecision)
{
    // These are places in the fixture's list: 5 is SC-LAPTOP, 6 Front desk, 1 PC-01 and 2 PC-03,
    // which carries no ScreenConnect keys.
    const JsonValue* scOnly = &List.At(5);
    const JsonValue* check = &List.At(6);
    const JsonValue* rmm = &List.At(1);
    const JsonValue* bothNoKeys = &List.At(2);
    // Marked as not in Syncro but without a ScreenConnect key. It is refused for both kinds of
    // decision, each with its own message.
    JsonValue noKeyDevice = AlertRecord(-9, "Bare", "X", "", {{"not_in_syncro", JsonValue::Bool(true)}});
    const QString pick = QStringLiteral("Pick a device in the list first.");
    const QString linkOnly = QStringLiteral(
        "Link is for a device only ScreenConnect knows. Pick one of those (In Syncro No or Check).");
    const QString typeName = QStringLiteral(
        "Type the name of a Syncro computer (as in the Computers table) in the box next to Link first.");
    const QString noMachine = QStringLiteral("This device has no ScreenConnect machine to decide about.");
    struct Case {
        const JsonValue* Device;
        const char* Decision;
        const char* Typed;
        QString Error;
    };
    // The checks have an order: first that a device is picked, then that it suits the decision,
    // and last the typed name. So a valid "PC-01" does not help when there is no device. "90" is
    // refused because it is only the start of the asset ids 901 and 902.
    for (const Case& c : {
             Case{nullptr, "link", "PC-01", pick},
             Case{nullptr, "auto", "", pick},
             Case{rmm, "link", "PC-01", linkOnly},
             Case{&noKeyDevice, "link", "PC-01", linkOnly},
             Case{scOnly, "link", "", typeName},
             Case{scOnly, "link", "no such pc", typeName},
             Case{scOnly, "link", "Front desk", typeName},  // itself only in ScreenConnect
             Case{scOnly, "link", "90", typeName},           // an asset id must match whole
             Case{bothNoKeys, "separate", "", noMachine},
             Case{&noKeyDevice, "auto", "", noMachine},
         }) {
        const TScDecision plan = PlanScDecision(&List, c.Device, QString::fromLatin1(c.Decision), QString::fromLatin1(c.Typed));
        EXPECT_EQ(plan.Error, c.Error) << c.Decision << " " << c.Typed;
        // Each case here is a refusal, so this asks for an empty key list: a caller that
        // overlooked the error would still have nothing to send.
        EXPECT_TRUE(plan.Error.isEmpty() || plan.Keys.isEmpty());
    }
    // A typed name in other capitals, or the asset id exactly, finds the computer.
    for (const char* typed : {" pc-01 ", "901", "1"}) {
        // "901" is the Syncro asset id and "1" the record's own id; both lead to the same computer
        // as its name does. The outer spaces of a typed name are ignored.
        const TScDecision plan = PlanScDecision(&List, check, QStringLiteral("link"), QString::fromLatin1(typed));
        EXPECT_EQ(plan.Error, QString()) << typed;
        EXPECT_EQ(plan.Keys, QStringList{"id:bbb"});
        EXPECT_EQ(plan.TargetId, 1);
        EXPECT_EQ(plan.Label, QStringLiteral("Front desk = PC-01"));
    }
    const TScDecision two = PlanScDecision(&List, &List.At(7), QStringLiteral("separate"), QString());
    // The stored text is "id:c1,,id:c2". It is split at the commas and the empty piece dropped, so
    // the decision covers both machines of the computer. No typed name is needed, and the label is
    // the device's name alone.
    EXPECT_EQ(two.Keys, (QStringList{"id:c1", "id:c2"}));
    EXPECT_EQ(two.Label, QStringLiteral("NAS-PC"));
}

TEST_F(AlertsRulesTest, WhatADecisionSendsOrKeeps)
{
    EXPECT_EQ(ScDecisionBody(QStringLiteral("id:a"), QStringLiteral("link"), 7),
              QStringLiteral(R"({"key":"id:a","decision":"link","computer_id":7})"));
    // The computer id is sent only with a link; here the 7 is passed in and left out of the body.
    EXPECT_EQ(ScDecisionBody(QStringLiteral("id:a"), QStringLiteral("separate"), 7),
              QStringLiteral(R"({"key":"id:a","decision":"separate"})"));
    EXPECT_EQ(ScLinkValue(QStringLiteral("link"), 7), QStringLiteral("7"));
    EXPECT_EQ(ScLinkValue(QStringLiteral("separate"), 7), QStringLiteral("separate"));
    // "auto" gives no text, which sets it apart from the two decisions that have a value to keep.
    EXPECT_EQ(ScLinkValue(QStringLiteral("auto"), 7), QString());
    EXPECT_EQ(ScDecisionDoneText(QStringLiteral("separate"), QStringLiteral("A")),
              QStringLiteral("Not the same: A (its ScreenConnect machine is now a device of its own)"));
    // Without a list no machine can match, so the count is zero.
    EXPECT_EQ(CountMachinesMatching(nullptr, QStringLiteral("none")), 0);
}

}  // namespace
