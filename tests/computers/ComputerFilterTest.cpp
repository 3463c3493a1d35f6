/*
 * Checks how computer records are searched and narrowed by filter chips, first through functions
 * that look at one record and then through TComputerFilter, which keeps prepared texts for a whole
 * list. The record functions serve as the yardstick: the same query and chips must give the same
 * rows either way. A kept filter is built once from a list and answers from what it took then, so
 * a changed record counts after Update or UpdateBranchTags was called for its row. The fixture
 * fixes the locale and clears the health settings, because both are shared by the whole process
 * and would carry over from one test to the next.
 */
#include "computers/ComputerFilter.h"

#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "fixtures/SyntheticComputers.h"
#include "support/TestEnv.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pelidor;

namespace {

// Literals here hold accented letters and raw UTF-8 escapes such as the four bytes of an emoji, so
// they are decoded as UTF-8 explicitly.
QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// The tests hand the address of the result to the chip functions, so the value has to be kept in a
// named local that outlives those calls.
JsonValue Record(const char* json)
{
    return JsonValue::Parse(QByteArray(json));
}

// The defaults give an active group chip, so a table row names the match or the state only where
// that is what it tests.
TFilterChip Chip(TFilterKind kind, const char* value, TChipMatch match = TChipMatch::cmGroup, bool active = true)
{
    TFilterChip chip;
    chip.Kind = kind;
    chip.Value = U(value);
    chip.Match = match;
    chip.Active = active;
    return chip;
}

// The limits of settings.ini [Health] when nothing is set.
TAppSettings DefaultHealth()
{
    TAppSettings s;
    s.LoadDefaults();
    return s;
}

// Gives the tests a fixed locale and no health limits. A test that needs limits sets them itself,
// and TearDown takes them away again.
class SearchQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default constructed QLocale is the current default, so it has to be taken before
        // setDefault replaces it.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Without settings the findings that depend on limits stay out: a Windows 10 record is not
        // reported as old until DefaultHealth is set.
        SetHealthSettings(nullptr);
    }
    void TearDown() override
    {
        SetHealthSettings(nullptr);
        QLocale::setDefault(FOldLocale);
    }

private:
    QLocale FOldLocale;
};

}  // namespace

// Runs each query against the joined search text of one record. Alternatives around "|" widen,
// further words narrow, and a word after "!" excludes whatever side it stands on: "fjord | berg
// !backup" fails for PC-Fjord although "fjord" is found, since its description holds "Backup".
// Quoted words must stand together in that order, so "main clinic" is found and "clinic main" is
// not. An empty query matches.
TEST_F(SearchQueryTest, MatchesRecordSearchTexts)
{
    const JsonValue fjord = Record(R"({"name":"PC-Fjord","customer":"Nordsjø AS","description":"Backup server"})");
    const JsonValue berg = Record(R"({"name":"PC-Berg","customer":"Bergen Røntgen","syncro_notes":"daily backup"})");
    const JsonValue clinic = Record(R"({"name":"XRAY-1","location":"Main Clinic","os":"Windows 11 Pro"})");
    // Record points at one of the locals above, so the table must not outlive them.
    struct Case {
        const char* Query;
        const JsonValue* Record;
        bool Match;
    } const cases[] = {
        {"fjord | berg !backup", &fjord, false},  // fjord passes, but backup is excluded
        {"fjord | berg !backup", &berg, false},
        {"fjord | berg", &berg, true},
        {"fjord berg", &berg, false},
        {"\"main clinic\" xray", &clinic, true},
        {"\"clinic main\" xray", &clinic, false},
        {"nordsjo", &fjord, true},   // folded on both sides
        {"RØNTGEN", &berg, true},
        {"!berg", &fjord, true},
        {"!berg", &berg, false},
        {"", &clinic, true},
        {"windows 11 | nothing", &clinic, true},
        {"pc- !fjord", &berg, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Query);
        EXPECT_EQ(MatchSearchQuery(SearchTextOf(c.Record, AllSearchAreas), ParseSearchQuery(U(c.Query), true)), c.Match);
    }
}

// Pins the three readings of a record for a chip: the list of values, the group value that gathers
// similar records, and the full text. Blank or missing data gives a placeholder in brackets rather
// than an empty string, so that such records can be picked by a chip as well.
TEST_F(SearchQueryTest, ChipValuesOfRecords)
{
    // The customer is blanks only, the OS has blanks at both ends and one of the three remote
    // flags is false, so trimming, the placeholder and the skipping of unset flags are covered by
    // one record.
    const JsonValue r = Record(R"({"customer":"  ","os":" Windows 11 Pro ","cpu":"Intel(R) Core(TM) i7-8700 CPU",
        "online":true,"remote":{"syncro":false,"splashtop":true,"rustdesk":true},"bitlocker_state":"key"})");
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkCustomer), QStringLiteral("(no customer)"));
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkStatus), QStringLiteral("online"));
    // The group value drops the edition, " Windows 11 Pro " giving "Windows 11", while the full
    // text below is merely trimmed and keeps "Pro".
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkOs), QStringLiteral("Windows 11"));
    EXPECT_EQ(ChipTextOf(&r, TFilterKind::fkOs), QStringLiteral("Windows 11 Pro"));
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkCpu), QStringLiteral("Core i7"));
    EXPECT_EQ(ChipValuesOf(&r, TFilterKind::fkRemote), (QStringList{"Splashtop", "RustDesk"}));
    // Where a kind has several values the group value is the first of them, and the text joins
    // them with a comma and a blank.
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkRemote), QStringLiteral("Splashtop"));
    EXPECT_EQ(ChipTextOf(&r, TFilterKind::fkRemote), QStringLiteral("Splashtop, RustDesk"));
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkBitLocker), QStringLiteral("Key in Syncro"));
    // The answer is Yes although remote.syncro is false, so this chip does not follow the remote
    // access flag.
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkSyncro), QStringLiteral("Yes"));
    EXPECT_EQ(ChipGroupValueOf(&r, TFilterKind::fkScreenConnect), QStringLiteral("No"));
    EXPECT_EQ(ChipValuesOf(&r, TFilterKind::fkProblem), QStringList{"(no problem)"});

    // No remote member at all leads to the placeholder for remote access, and the state "no key"
    // is a problem that needs no health limits.
    const JsonValue bare = Record(R"({"os":"Microsoft Windows 10 Pro","bitlocker_state":"no key"})");
    EXPECT_EQ(ChipValuesOf(&bare, TFilterKind::fkRemote), QStringList{"(no remote access)"});
    EXPECT_EQ(ChipValuesOf(&bare, TFilterKind::fkProblem), QStringList{"BitLocker key missing"});
    const TAppSettings s = DefaultHealth();
    SetHealthSettings(&s);
    // The same record as two lines before: with the default limits in place Windows 10 counts as
    // old, and the finding is added behind the BitLocker one.
    EXPECT_EQ(ChipTextOf(&bare, TFilterKind::fkProblem), QStringLiteral("BitLocker key missing, Old Windows"));
}

// Chips of one kind widen the choice and different kinds narrow it. With customer Acme and status
// "detecting", the chips Bolt and Acme pass together, but adding the status "online" fails the
// record. Chips that are switched off are left out, so a list of inactive chips passes like an
// empty one.
TEST_F(SearchQueryTest, MatchesChipsByKindAndMatch)
{
    // Group value and full text differ for this OS, "Windows 11" against "Windows 11 Pro", which
    // is what separates a group chip from an exact one in the cases below. A contains chip has its
    // blanks trimmed, so " 11 PRO " is found, and one that is blank altogether matches nothing.
    const JsonValue r = Record(R"({"customer":"Acme","os":"Windows 11 Pro","status":"detecting"})");
    using K = TFilterKind;
    using M = TChipMatch;
    struct Case {
        const char* Name;
        QList<TFilterChip> Chips;
        bool Match;
    } const cases[] = {
        {"group OS", {Chip(K::fkOs, "Windows 11")}, true},
        {"group OS, other case", {Chip(K::fkOs, "WINDOWS 11")}, true},
        {"exact OS against the full text", {Chip(K::fkOs, "Windows 11", M::cmExact)}, false},
        {"exact OS, full text", {Chip(K::fkOs, "windows 11 pro", M::cmExact)}, true},
        {"contains OS", {Chip(K::fkOs, " 11 PRO ", M::cmContains)}, true},
        {"contains blank value", {Chip(K::fkOs, "  ", M::cmContains)}, false},
        {"contains in the group value", {Chip(K::fkCustomer, "cm", M::cmContains)}, true},
        {"inactive chips never matter", {Chip(K::fkOs, "Linux", M::cmGroup, false)}, true},
        {"no chips", {}, true},
        {"two customers widen", {Chip(K::fkCustomer, "Bolt"), Chip(K::fkCustomer, "acme")}, true},
        {"kinds narrow", {Chip(K::fkCustomer, "Bolt"), Chip(K::fkCustomer, "Acme"), Chip(K::fkStatus, "online")}, false},
        {"kinds narrow, both hold",
         {Chip(K::fkCustomer, "Bolt"), Chip(K::fkCustomer, "Acme"), Chip(K::fkStatus, "Detecting")}, true},
        {"problem chip", {Chip(K::fkProblem, "(no problem)")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MatchesChips(&r, c.Chips), c.Match);
        // The expected value is worked out from the chips themselves; for the empty list any_of
        // gives false, so no chips means none active.
        EXPECT_EQ(AnyChipActive(c.Chips), std::any_of(c.Chips.begin(), c.Chips.end(), [](auto& x) { return x.Active; }));
    }
    // ASCII letters only: an accented capital is another letter.
    const JsonValue accented = Record(R"({"customer":"Åsen"})");
    EXPECT_FALSE(MatchesChip(&accented, Chip(K::fkCustomer, "åsen")));
    // Here the first letter is the same capital on both sides and the difference lies in s, e and
    // n, which are ASCII and compare without regard to case.
    EXPECT_TRUE(MatchesChip(&accented, Chip(K::fkCustomer, "ÅSEN")));
}

// The summary speaks for one kind, the first in display order that has an active chip. Two values
// are written out, three become "A + 2 more", a contains value stands in quotes, and a plain Yes
// or No gets its kind's caption in front since it would say nothing alone.
TEST_F(SearchQueryTest, SummaryAndCaptions)
{
    using K = TFilterKind;
    using M = TChipMatch;
    struct Case {
        QList<TFilterChip> Chips;
        const char* Summary;
    } const cases[] = {
        {{}, ""},
        {{Chip(K::fkCustomer, "A", M::cmGroup, false)}, ""},
        {{Chip(K::fkCustomer, " A "), Chip(K::fkCustomer, "B"), Chip(K::fkCustomer, "C")}, "A + 2 more"},
        {{Chip(K::fkCustomer, "A"), Chip(K::fkCustomer, "B", M::cmContains)}, "A, \"B\""},
        {{Chip(K::fkSyncro, "No")}, "In Syncro: No"},
        {{Chip(K::fkRemote, "RustDesk"), Chip(K::fkOs, "Windows 11")}, "Windows 11"},  // the first kind in display order
        {{Chip(K::fkProblem, "Old Windows"), Chip(K::fkStatus, "online", M::cmGroup, false)}, "Old Windows"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChipsSummary(c.Chips), U(c.Summary));

    // "(all)" tells a group chip of the OS from an exact one, whose caption has no such ending. A
    // customer group chip, checked last, goes without it.
    EXPECT_EQ(FilterChipCaption(Chip(K::fkOs, "Windows 11")), QStringLiteral("OS: Windows 11 (all)"));
    EXPECT_EQ(FilterChipCaption(Chip(K::fkCpu, "i7", M::cmContains)), QStringLiteral("CPU contains: i7"));
    EXPECT_EQ(FilterChipCaption(Chip(K::fkOs, "Windows 11 Pro", M::cmExact)), QStringLiteral("OS: Windows 11 Pro"));
    EXPECT_EQ(FilterChipCaption(Chip(K::fkCustomer, "Acme")), QStringLiteral("Customer: Acme"));
}

// A stored chip is state, caption and value with "|" between them. A "~" before the value means
// contains, "=" means exact, and no sign means group. These texts are kept, so a change of the
// format has to go on reading the old ones.
TEST_F(SearchQueryTest, StoredChipsRoundTripAndBadTextsFail)
{
    using K = TFilterKind;
    using M = TChipMatch;
    // The customer "A|B" holds the separator itself, so the parser must split at the first two
    // bars and leave the rest to the value.
    for (const TFilterChip& chip : {Chip(K::fkCpu, "i7", M::cmContains, false), Chip(K::fkScreenConnect, "Yes"),
                                    Chip(K::fkOs, "Windows 11 Pro", M::cmExact), Chip(K::fkCustomer, "A|B")}) {
        const QString text = FilterChipText(chip);
        TFilterChip back;
        EXPECT_TRUE(ParseFilterChip(text, back)) << text.toStdString();
        // Compares the whole chip, so a lost match or active state is noticed as well as a wrong
        // value.
        EXPECT_EQ(back, chip) << text.toStdString();
    }
    EXPECT_EQ(FilterChipText(Chip(K::fkCpu, "i7", M::cmContains, false)), QStringLiteral("off|CPU|~i7"));

    TFilterChip chip;
    // State word and caption are read without regard to case: "ON" and "in syncro" stand for what
    // the writer spells "on" and "In Syncro".
    EXPECT_TRUE(ParseFilterChip(QStringLiteral("ON|in syncro|No"), chip));
    EXPECT_TRUE(chip.Active);
    EXPECT_EQ(chip.Kind, K::fkSyncro);

    // In turn an unknown caption, an empty value, a match sign with no value behind it, a missing
    // third part and a text without separators.
    for (const char* bad : {"on|Nonsense|x", "on|OS|", "on|OS|~", "on|OS", "nothing"}) {
        EXPECT_FALSE(ParseFilterChip(U(bad), chip)) << bad;
    }
    // An unknown caption leaves the other fields filled.
    ParseFilterChip(QStringLiteral("on|Nonsense|=x"), chip);
    // The "=" has been taken off the value and turned into cmExact, although the call as a whole
    // failed.
    EXPECT_EQ(chip.Value, QStringLiteral("x"));
    EXPECT_EQ(chip.Match, M::cmExact);
    EXPECT_TRUE(chip.Active);
}

// The filter a page keeps between keystrokes gives what the record functions give.
TEST_F(SearchQueryTest, KeptFilterAgreesWithTheRecordFunctions)
{
    // With the clock standing still, a finding that depends on the time, such as a long offline
    // period, cannot change between the building of the filter and the questions to the record
    // functions.
    test::ClockScope clock(std::make_shared<test::ManualClock>(QDateTime(QDate(2026, 3, 20), QTime(12, 0))));
    const TAppSettings s = DefaultHealth();
    SetHealthSettings(&s);
    // Build gets a pointer to the computers in this value and Update later gets a row number
    // alone, so the list has to stay in place as long as the filter is used.
    JsonValue list = test::SyntheticComputerList(1500);
    JsonValue* computers = JArr(&list, u"computers");
    // Texts beyond the first plane take the UTF-16 way; both ways must agree.
    computers->At(3).Set(QStringLiteral("name"), JsonValue::String(U("PC-\xF0\x9F\x98\x80 Søren")));
    computers->At(4).Set(QStringLiteral("description"), JsonValue::String(U("Laptop \xF0\x9F\x98\x80")));
    // The same areas go to the filter and to SearchTextOf below; with different ones the two sides
    // would search different texts.
    const TSearchAreas areas{TSearchArea::saName, TSearchArea::saCustomer, TSearchArea::saOS, TSearchArea::saTags,
                             TSearchArea::saDescription};
    TComputerFilter filter;
    filter.Build(computers, areas);
    ASSERT_EQ(filter.Count(), computers->Count());

    using K = TFilterKind;
    using M = TChipMatch;
    // Covers no chips, two values of one kind, three kinds at once, exact beside contains, and an
    // inactive chip among active ones. Each set is combined with each query.
    const QList<QList<TFilterChip>> chipSets = {
        {},
        {Chip(K::fkProblem, "Low disk space"), Chip(K::fkProblem, "offline a long time")},
        {Chip(K::fkOs, "Windows 11"), Chip(K::fkRemote, "splashtop", M::cmContains), Chip(K::fkStatus, "online")},
        {Chip(K::fkCpu, "Intel(R) Core(TM) Ultra 7 155H", M::cmExact), Chip(K::fkBitLocker, "no", M::cmContains)},
        {Chip(K::fkCustomer, "Kunde 7 Müller & Co"), Chip(K::fkCustomer, "kunde 1", M::cmContains),
         Chip(K::fkScreenConnect, "Yes", M::cmGroup, false), Chip(K::fkSyncro, "No")},
    };
    // Words of one byte up to past sixteen, at a text's start and end and across two of its
    // members, and words no text holds.
    const char* const queries[] = {"", "kunde 1 | muller !spare", "\"pc-01\" windows", "!laptop", "søren|århus", "\xF0\x9F\x98\x80",
                                   "laptop !\xF0\x9F\x98\x80", "e", "7|z", "pc-0", "\"microsoft windows 11 pro\"",
                                   "\"& co \"", "\"laptop muller\"", "zzzz|qq", "\"verylongwordnobodyhas\""};
    int passed = 0;
    for (const char* text : queries)
        for (const QList<TFilterChip>& chips : chipSets) {
            const TSearchQuery query = ParseSearchQuery(U(text), true);
            // The slow way: ask the record functions for each row. Rows are collected in ascending
            // order, which is therefore also the order Filter must return.
            std::vector<int> expected;
            for (int i = 0; i < computers->Count(); ++i) {
                const JsonValue* record = &computers->At(i);
                if (MatchSearchQuery(SearchTextOf(record, areas), query) && MatchesChips(record, chips))
                    expected.push_back(i);
            }
            EXPECT_EQ(filter.Filter(query, chips), expected) << text;
            passed += int(expected.size());
        }
    // The empty query with the empty chip set passes all 1500 records on its own, so exceeding
    // 1500 proves that at least one other combination selects something too.
    EXPECT_GT(passed, 1500);  // the cases select something
    EXPECT_EQ(filter.Filter(ParseSearchQuery(U("\xF0\x9F\x98\x80"), true), {}), (std::vector<int>{3, 4}));

    // A record that changes is taken again by Update.
    JsonValue& first = computers->At(0);
    first.Set(QStringLiteral("customer"), JsonValue::String(QStringLiteral("Zebra Ltd")));
    const TSearchQuery zebra = ParseSearchQuery(QStringLiteral("zebra"), true);
    const QList<TFilterChip> chip{Chip(K::fkCustomer, "Zebra Ltd")};
    // The record already says Zebra Ltd, but the filter still answers from the texts and chip
    // values it took in Build.
    EXPECT_FALSE(filter.Matches(0, zebra, chip));
    filter.Update(0);
    EXPECT_TRUE(filter.Matches(0, zebra, chip));
    EXPECT_EQ(filter.Filter(zebra, chip), std::vector<int>{0});
}

// The rows a kept filter gives for a table of queries over a small list: words inside one
// value, phrases across two and three values, blanks at a text's end, negations, folded
// letters that grow (ligatures), texts beyond the first plane, empty values and records
// that are not objects. Rows taken again by Update answer as if the filter were built anew.
TEST_F(SearchQueryTest, KeptFilterRowsForQueries)
{
    // Row 4 has nothing but empty values and row 5 is null. Both still take a row number, so the
    // rows of the filter stay the same as the places in the list.
    JsonValue computers = JsonValue::Parse(QByteArray(R"([
        {"name":"PC-Fjord","customer":"Nordsjø AS","location":"Main Clinic","os":"Windows 11 Pro","description":"Backup server","online":true},
        {"name":"PC-Berg","customer":"Bergen Røntgen","os":"Windows 10 Pro","syncro_notes":"daily backup","tags":["spare","Æsir"]},
        {"name":"XRAY-1","customer":"Nordsjø AS","location":"Main Clinic","os":"Windows 11 Pro","serial":"SN-1","online":true},
        {"name":"Mac 1","customer":"Bergen Røntgen","os":"macOS 14","description":"Straße \u00e9 \ud83d\ude00"},
        {"name":"","customer":"","os":""},
        null
    ])"));
    const TSearchAreas areas{TSearchArea::saName,   TSearchArea::saCustomer, TSearchArea::saLocation, TSearchArea::saStatus,
                             TSearchArea::saOS,     TSearchArea::saSerial,   TSearchArea::saTags,     TSearchArea::saDescription};
    TComputerFilter filter;
    filter.Build(&computers, areas);
    ASSERT_EQ(filter.Count(), 6);
    struct Case {
        const char* Query;
        std::vector<int> Rows;
    };
    // Not const, because the end of the test rewrites the rows. Each value is followed by one
    // blank and an empty value adds none, so a phrase can cross from one value to the next while
    // two blanks together find nothing. Rows 4 and 5 read "offline", which is why the single
    // letter "o" finds them. The phrase "1 pro" is found in "Windows 11 Pro" but not in "Windows
    // 10 Pro".
    std::vector<Case> cases = {
        {"", {0, 1, 2, 3, 4, 5}},
        {"nordsjo", {0, 2}},
        {"\"as main\"", {0, 2}},                  // customer, location
        {"\"clinic online windows\"", {0, 2}},    // three values
        {"\"pro backup\"", {0}},                  // os, description
        {"\"pro sn-1\"", {2}},                    // os, serial
        {"\"1 bergen\"", {3}},                    // name, customer
        {"\"en offline\"", {1, 3}},
        {"\"server \"", {0}},                     // the blank after the last value
        {"\" \"", {0, 1, 2, 3, 4, 5}},            // the blank after a value: null reads "offline"
        {"\"offline \"", {1, 3, 4, 5}},
        {"\"  \"", {}},
        {"\"1 pro\"", {0, 2}},
        {"\"11 pro backup server\"", {0}},
        {"\"main clinic\" xray", {2}},
        {"\"clinic main\"", {}},
        {"!windows", {3, 4, 5}},
        {"windows !\"11 pro\"", {1}},
        {"backup | xray", {0, 1, 2}},
        {"backup !daily | mac", {0, 3}},
        {"aesir", {1}},                           // a ligature folds to two letters
        {"\"spare, aesir\"", {1}},              // a list's items
        {"\"aesir daily\"", {1}},
        {"strasse", {3}},
        {"\"strasse e \xF0\x9F\x98\x80\"", {3}},
        {"\xF0\x9F\x98\x80", {3}},
        {"!\xF0\x9F\x98\x80 pc-", {0, 1}},
        {"pc-", {0, 1}},
        {"PC-BERG", {1}},
        {"mac 1 offline", {3}},
        {"o", {0, 1, 2, 3, 4, 5}},
        {"zzz", {}},
        {"zzz | \"xq\"", {}},
        {"!zzz", {0, 1, 2, 3, 4, 5}},
        {"1 & 4", {3}},
    };
    // Asks the filter in both ways, for the whole list and row by row, and compares its kept texts
    // with those made from the records now. It reads cases and computers by reference, so the
    // second call sees the changed table and list.
    const auto check = [&](const char* when) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(when) + ": " + c.Query);
            const TSearchQuery query = ParseSearchQuery(U(c.Query), true);
            EXPECT_EQ(filter.Filter(query, {}), c.Rows);
            for (int row = 0; row < filter.Count(); ++row)
                EXPECT_EQ(filter.Matches(row, query, {}), std::count(c.Rows.begin(), c.Rows.end(), row) == 1) << row;
        }
        for (int row = 0; row < filter.Count(); ++row)
            EXPECT_EQ(filter.SearchText(row), SearchTextOf(&computers.At(row), areas)) << row;
    };
    check("built");

    // A row taken again through other values and back to its own, and a row that takes the
    // values of another row.
    JsonValue& berg = computers.At(1);
    // A copy is needed, as berg refers to the record inside the list and changes with it.
    const JsonValue bergWas = berg;
    // Customer and note change together: Other and note 0, Nordsjø AS and note 1, then Other and
    // note 2. The text grows and shrinks over the rounds, and Other comes back after it was gone.
    for (int i = 0; i < 3; ++i) {
        berg.Set(QStringLiteral("syncro_notes"), JsonValue::String(QStringLiteral("note %1").arg(i)));
        berg.Set(QStringLiteral("customer"), JsonValue::String(i % 2 ? QStringLiteral("Nordsjø AS") : QStringLiteral("Other")));
        filter.Update(1);
        EXPECT_EQ(filter.SearchText(1), SearchTextOf(&berg, areas));
    }
    EXPECT_EQ(filter.Filter(ParseSearchQuery(QStringLiteral("\"note 2\""), true), {}), std::vector<int>{1});
    EXPECT_EQ(filter.Filter(ParseSearchQuery(QStringLiteral("\"pc-berg other\""), true), {}), std::vector<int>{1});
    // Nothing from the first record or the middle round may still be found. The rows 0 and 2 do
    // hold "nordsjo" but not "pc-berg", so they do not answer either.
    EXPECT_TRUE(filter.Filter(ParseSearchQuery(QStringLiteral("\"note 1\"|daily|nordsjo pc-berg"), true), {}).empty());
    berg = bergWas;
    filter.Update(1);
    computers.At(4) = computers.At(3);
    filter.Update(4);
    // Row 4 now equals row 3, so it has to appear exactly where row 3 does. The rows {0, 3} of the
    // query with "mac" become {0, 3, 4}, and upper_bound keeps them ascending as Filter returns
    // them.
    for (Case& c : cases)
        if (std::count(c.Rows.begin(), c.Rows.end(), 3) != std::count(c.Rows.begin(), c.Rows.end(), 4)) {
            std::erase(c.Rows, 4);
            if (std::count(c.Rows.begin(), c.Rows.end(), 3))
                c.Rows.insert(std::upper_bound(c.Rows.begin(), c.Rows.end(), 4), 4);
        }
    check("updated");
}

// Branch tags read again for some rows: the kept filter takes the rows' tags alone and then
// answers as one built anew, for tags that fold (accents, a ligature that grows), tags beyond
// the first plane, tags that come and go, a row already kept as UTF-16, and areas that
// leave the tags out.
TEST_F(SearchQueryTest, KeptFilterFollowsBranchTagsReadAgain)
{
    // Row 1 has no tags to begin with, row 2 has an emoji in its name and row 4 is no object, so
    // the update meets a missing member, a wide text and a neighbour without data.
    const char* const list = R"([
        {"name":"PC-1","customer":"Nordsjø AS","branch_tags":"Lager > Hylle","os":"Windows 11"},
        {"name":"PC-2","customer":"Bergen","os":"Windows 10"},
        {"name":"PC-3 \ud83d\ude00","customer":"Bergen","branch_tags":"Kontor","os":"macOS"},
        {"name":"PC-4","customer":"Nordsjø AS","branch_tags":"Kontor","os":"Windows 11"},
        null,
        {"name":"PC-6","customer":"Bergen","branch_tags":"Verksted","os":"Windows 11"}
    ])";
    struct Change {
        int Row;
        const char* Tags;  // nullptr: the member goes
    };
    // Accents with a ligature, tags where there were none, an emoji in the tags, tags taken away,
    // and a sharp s that folds to two letters. Row 4 is left alone.
    const std::vector<Change> changes = {
        {0, "Lagerhåll > Æsir"}, {1, "Kontor"}, {2, "Lager \xF0\x9F\x98\x80"}, {3, nullptr}, {5, "Straße"}};
    // "hylle" and "verksted" stand in the old tags alone, so they would show tags that were not
    // dropped. The phrase "nordsjo as lagerhall" crosses from the customer into the new tags.
    const char* const queries[] = {"", "lager", "lagerhall", "aesir", "\"hylle\"", "kontor", "!kontor",
                                   "strasse", "\xF0\x9F\x98\x80", "\"nordsjo as lagerhall\"", "verksted"};
    const TSearchAreas withTags{TSearchArea::saName, TSearchArea::saCustomer, TSearchArea::saBranchTags,
                                TSearchArea::saLastUser, TSearchArea::saOS};
    const TSearchAreas withoutTags{TSearchArea::saName, TSearchArea::saCustomer, TSearchArea::saOS};
    for (const TSearchAreas& areas : {withTags, withoutTags, AllSearchAreas}) {
        SCOPED_TRACE(areas.Bits());
        // Parsed anew for each set of areas, since the changes below alter the records.
        JsonValue computers = JsonValue::Parse(QByteArray(list));
        TComputerFilter kept;
        // Built before the changes, so this filter holds the old tags until UpdateBranchTags is
        // called.
        kept.Build(&computers, areas);
        std::vector<int> rows;
        for (const Change& change : changes) {
            JsonValue& record = computers.At(change.Row);
            if (change.Tags)
                record.Set(QStringLiteral("branch_tags"), JsonValue::String(U(change.Tags)));
            else
                record.Remove(QStringLiteral("branch_tags"));
            rows.push_back(change.Row);
        }
        // Called once with all changed rows, after the records themselves have their new tags,
        // because the tags are read from the records.
        kept.UpdateBranchTags(rows);
        TComputerFilter fresh;
        fresh.Build(&computers, areas);
        for (int row = 0; row < computers.Count(); ++row)
            EXPECT_EQ(kept.SearchText(row), fresh.SearchText(row)) << row;
        for (const char* text : queries) {
            const TSearchQuery query = ParseSearchQuery(U(text), true);
            EXPECT_EQ(kept.Filter(query, {}), fresh.Filter(query, {})) << text;
        }
    }
}
