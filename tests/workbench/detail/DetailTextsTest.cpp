/*
 * Pins down the exact texts, list orders and pixel sizes of a computer's detail view. A test turns
 * a JSON literal into a record, hands its address to the functions under test and compares the
 * result with a literal, so a change in wording, punctuation or line breaks fails here. Tables of
 * cases run through one loop and stream the case name or input to show which entry failed. Dates
 * depend on two settings that the fixture holds for the length of a test: the default locale and
 * the time zone. The pure size calculations at the end need neither.
 */
#include "workbench/detail/DetailTexts.h"

#include "core/Settings.h"
#include "support/TestEnv.h"

#include <QLocale>

using namespace pelidor;

// Lets GoogleTest print a readable string when a comparison fails. It is found by
// argument-dependent lookup, which searches the namespace of QString, so it has to stay in the
// global namespace; inside the unnamed namespace below it would not be found.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Callers keep the result in a named variable because the functions under test take a pointer to
// it. The text ends at its first zero byte, as the QByteArray is built from a plain C string.
JsonValue Record(const char* json)
{
    return JsonValue::Parse(QByteArray(json));
}

// English (US) dates, Berlin local time.
class DetailTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is the current default, so it must be read before the next
        // line replaces it. The default is shared by the whole process and would otherwise leak
        // into later tests.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(FOldLocale); }

    // As a member it is in place before SetUp runs and is released after TearDown. The expected
    // times count on its offsets: one hour ahead of UTC in winter, two in summer.
    pelidor::test::ZoneScope Zone{"Europe/Berlin"};

private:
    QLocale FOldLocale;
};

const char* const kFull = R"({"id":101,"syncro_id":5501,"name":"ACME-FRONT-01","hostname":"acme-front-01",
  "screenconnect_name":"FRONT01","customer":"Acme Dental","location":"Main office","purpose":"Reception",
  "purpose_overridden":true,"manufacturer":"Dell Inc.","model":"OptiPlex 7050","os":"Microsoft Windows 10 Pro",
  "serial":"7XK2J3","last_user":"ACME\\anna","cpu":"Intel Core i5-7500","ram_bytes":8589934592,
  "disk_total_bytes":274877906944,"disk_free_bytes":107374182400,"online":true,"online_from":"screenconnect",
  "last_seen":"2026-03-14T08:00:00Z","syncro_notes":"  Front desk PC.\r\nPrinter on USB.  ",
  "bitlocker_state":"key","bitlocker_drives":"C:","bitlocker_checked":"2026-03-13T07:00:00Z",
  "bitlocker_protection":"on","bitlocker_percent":"100",
  "bitlocker_volumes":[{"mount_point":"C:","protection_status":"On","encryption_status":"FullyEncrypted",
                        "encryption_percentage":"100"}],
  "tpm_status":"Ready","tpm_version":"2.0","bitlocker_history_count":2,"sources":"Syncro, ScreenConnect"})";

}  // namespace

TEST_F(DetailTextsTest, SeenTextShowsTimesInLocalShortForm)
{
    // The date follows the US locale while the hour stays in 24-hour form. An offset in the input
    // is honoured: 08:30+02:00 is 06:30 UTC, which is 08:30 again in Berlin in July. Text that is
    // no valid date, such as month 13, comes back unchanged instead of being dropped.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"", "never"},
        {"2026-02-01T08:30:00Z", "2/1/26 09:30"},
        {"2026-07-01T08:30:00Z", "7/1/26 10:30"},  // summer time
        {"2026-07-01T08:30:00+02:00", "7/1/26 08:30"},
        {"yesterday", "yesterday"},
        {"2026-13-45T99:00", "2026-13-45T99:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeenText(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(DetailTextsTest, ShortFindingCutsToAChipCaption)
{
    // The 45 letters lie above the length limit and the 40 taken from them lie within it. A
    // caption that is too long keeps 38 characters and gains three dots, 41 in all.
    const QString fortyFive = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs");
    ASSERT_EQ(fortyFive.size(), 45);
    const QString forty = fortyFive.left(40);
    // Outer blanks go, and just one closing dot is removed, so two dots leave one. The dot goes
    // before the length is judged: 40 letters plus a dot are 41 characters, yet they come back as
    // the 40 letters without an ellipsis.
    const struct {
        QString In;
        QString Out;
    } cases[] = {
        {QStringLiteral("Low disk space: 4 GB free of 238 GB (1.7%). Limit in Settings: 10%."),
         QStringLiteral("Low disk space")},
        {QStringLiteral("Offline for 41 days (more than 30 days, set in Settings)."), QStringLiteral("Offline for 41 days")},
        {QStringLiteral("Note (a: b) more"), QStringLiteral("Note")},  // " (" is cut first
        {QStringLiteral("  Plain sentence.  "), QStringLiteral("Plain sentence")},
        {QStringLiteral("Two dots.."), QStringLiteral("Two dots.")},
        {fortyFive, fortyFive.left(38) + QStringLiteral("...")},
        {forty + QLatin1Char('.'), forty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortFinding(c.In), c.Out) << c.In.toStdString();
}

TEST_F(DetailTextsTest, SecuritySummaryOfVolumesWithoutTpmIsThreeLines)
{
    // The second array entry is no object and is skipped without leaving an empty line. Drive D
    // has no encryption status or percentage, so its line ends after the protection state with no
    // stray commas.
    const JsonValue record = Record(R"({"id":1,"bitlocker_state":"key","bitlocker_drives":"C:, D:",
        "bitlocker_volumes":[{"mount_point":"C:","protection_status":"On","encryption_status":"FullyEncrypted",
                              "encryption_percentage":"100"},
                             "not an object",
                             {"mount_point":"D:","protection_status":"Off"}]})");
    // The volume text ends with a line break so that more lines can follow it. The summary below
    // drops that last break, which would otherwise count as a further line in the height.
    EXPECT_EQ(BitLockerVolumesText(&record), QStringLiteral("  C: On, FullyEncrypted, 100%\r\n  D: Off\r\n"));
    const QString summary = SecuritySummaryText(&record);
    EXPECT_EQ(summary, QStringLiteral("BitLocker key: Key in Syncro (C:, D:)\r\n  C: On, FullyEncrypted, 100%\r\n  D: Off"));
    // Three lines give 60 and a single line gives 24 in the next test, which fits 18 for a further
    // line.
    EXPECT_EQ(SecurityTextHeight(summary), 60);
    // The signature joins the drive list and the number of old keys with a bar; a record without a
    // history count gives 0.
    EXPECT_EQ(KeySignature(&record), QStringLiteral("C:, D:|0"));
}

TEST_F(DetailTextsTest, SecuritySummaryVariants)
{
    const JsonValue full = Record(kFull);
    // The check time 07:00 UTC appears as 08:00, since Berlin is still on winter time on 13 March.
    // The stored protection value "on" is shown with a capital.
    EXPECT_EQ(SecuritySummaryText(&full), QStringLiteral("BitLocker key: Key in Syncro (C:), checked 3/13/26 08:00\r\n"
                                                         "Protection: On\r\n"
                                                         "  C: On, FullyEncrypted, 100%\r\n"
                                                         "TPM: Ready (2.0)\r\n"
                                                         "Old keys kept: 2 (press History)"));
    EXPECT_EQ(KeySignature(&full), QStringLiteral("C:|2"));

    // Being outside Syncro overrides the rest: the three old keys in this record are not
    // mentioned, and one sentence replaces the whole summary.
    const JsonValue outside = Record(R"({"id":-4,"not_in_syncro":true,"bitlocker_history_count":3})");
    EXPECT_EQ(SecuritySummaryText(&outside),
              QStringLiteral("BitLocker data comes from Syncro. This computer is not in Syncro (yet)."));

    // Absent protection, volume, TPM and history data add no lines, so the key line stands alone.
    // A null record, further down, gives an empty text instead of "Not checked yet".
    const JsonValue bare = Record(R"({"id":7,"name":"LONELY"})");
    EXPECT_EQ(SecuritySummaryText(&bare), QStringLiteral("BitLocker key: Not checked yet"));
    EXPECT_EQ(SecurityTextHeight(SecuritySummaryText(&bare)), 24);

    EXPECT_EQ(SecuritySummaryText(nullptr), QString());
    EXPECT_EQ(KeySignature(nullptr), QString());
    EXPECT_EQ(BitLockerVolumesText(nullptr), QString());
}

TEST_F(DetailTextsTest, FactsOfSampleAndEdgeRecords)
{
    const struct {
        const char* Name;
        const char* Json;
        // The values stand in row order: hostname, status, last seen, customer, location, purpose,
        // system, form factor, model, serial, last user. Give a string for each row, even an empty
        // one. If FactRowCount grows, entries left out would be null pointers, and the visibility
        // check below reads through them.
        std::array<const char*, FactRowCount> Values;
        const char* SubLine;
    } cases[] = {
        {"sample", kFull,
         {"acme-front-01", "online (ScreenConnect is connected)", "3/14/26 09:00", "Acme Dental", "Main office",
          "Reception (set by hand)", "Microsoft Windows 10 Pro", "Desktop", "Dell Inc. OptiPlex 7050", "7XK2J3",
          "ACME\\anna"},
         "online  \u00B7  Acme Dental  \u00B7  Microsoft Windows 10 Pro"},
        {"only id and name", R"({"id":7,"name":"LONELY"})",
         {"not known", "offline", "never", "", "", "", "", "", "", "", ""},
         "offline, last seen never"},
        {"no OS", R"({"id":8,"name":"NOOS","model":"Latitude 5420","status":"Offline","last_seen":"2026-01-02T10:00:00Z"})",
         {"not known", "Offline", "1/2/26 11:00", "", "", "", "", "Laptop", "Latitude 5420", "", ""},
         "Offline, last seen 1/2/26 11:00"},
        {"ScreenConnect only",
         R"({"id":-3,"name":"SC-ONLY","screenconnect_name":"RECEPTION-PC","not_in_syncro":true,"online":true,
             "online_from":"screenconnect","customer":"Acme Dental"})",
         {"not known", "online (ScreenConnect is connected)", "never", "Acme Dental", "", "", "", "", "", "", ""},
         "online  \u00B7  Acme Dental"},
        {"online through the RMM", R"({"id":9,"online":true,"online_from":"syncro","purpose_overridden":false,"purpose":"Till"})",
         {"not known", "online", "never", "", "", "Till", "", "", "", "", ""},
         "online"},
    };
    for (const auto& c : cases) {
        const JsonValue record = Record(c.Json);
        const auto values = FactValues(&record);
        for (int r = 0; r < FactRowCount; ++r) {
            EXPECT_EQ(values[r], QString::fromUtf8(c.Values[r])) << c.Name << ", row " << r;
            // The first four rows stay visible even when blank; from row 4 on, a row needs text to
            // show.
            EXPECT_EQ(FactRowShows(r, values[r], true), r < 4 || *c.Values[r] != 0) << c.Name << ", row " << r;
        }
        EXPECT_EQ(SubLineText(&record), QString::fromUtf8(c.SubLine)) << c.Name;
    }
    // Without a record even the rows that otherwise say "not known" or "never" are blank.
    for (const QString& value : FactValues(nullptr))
        EXPECT_TRUE(value.isEmpty());
    // A false last argument hides a row even if it is one of the first four and has text.
    EXPECT_FALSE(FactRowShows(0, QStringLiteral("x"), false));
}

TEST_F(DetailTextsTest, SyncroNotesAreTrimmedAndSizeTheirMemo)
{
    const JsonValue full = Record(kFull);
    EXPECT_EQ(SyncroNotesOf(&full), QStringLiteral("Front desk PC.\r\nPrinter on USB."));
    // The heights fit 17 for a line plus 12: two lines give 46 and are raised to 60, five give 97.
    // Thirty line breaks make 31 lines, 539 by that sum, and are held at 220.
    EXPECT_EQ(SyncroMemoHeight(SyncroNotesOf(&full)), 60);  // 2 lines: 46, at least 60
    EXPECT_EQ(SyncroMemoHeight(QStringLiteral("1\n2\n3\n4\n5")), 97);
    EXPECT_EQ(SyncroMemoHeight(QString(30, QLatin1Char('\n'))), 220);
}

TEST_F(DetailTextsTest, WarningChipsOneEachOrOneSummaryInLowMode)
{
    TAppSettings settings;
    settings.LoadDefaults();
    // Local time, chosen just short of a full day. The record was last seen on 1 February at 09:30
    // in Berlin, and 41 days later would be 14 March at 09:30. At 09:26:53 only 40 whole days have
    // passed, which is the number the caption shows.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 26, 53));
    // 4 GB free of 256 GB (bad), 4 GB of memory (warning), 40 days offline, Windows 10.
    const JsonValue record = Record(R"({"id":5,"name":"OLD-PC","os":"Microsoft Windows 10 Pro","online":false,
        "last_seen":"2026-02-01T08:30:00Z","ram_bytes":4294967296,"disk_total_bytes":274877906944,
        "disk_free_bytes":4294967296,"bitlocker_state":"key"})");
    const QList<TWarnFinding> findings = WarnFindings(&record, &settings, now);
    // Stops the test here if the count differs, since the code below reads findings 0 to 3 by
    // index. The state "key" keeps BitLocker out of the list.
    ASSERT_EQ(findings.size(), 4);

    const QList<TWarnChip> chips = WarnChips(findings, false);
    ASSERT_EQ(chips.size(), 4);
    // Chips keep the order of the findings, so the three arrays are matched by index. The Windows
    // caption is exactly 40 characters long and must still come through uncut.
    const QString captions[] = {QStringLiteral("Low disk space"), QStringLiteral("Little memory"),
                                QStringLiteral("Offline for 40 days"),
                                QStringLiteral("Windows 10 support ended in October 2025")};
    // The tab is where a click leads: disk and memory to Details, offline and system support to
    // Overview. A missing key leads to Security, as checked further down.
    const TDetailTab tabs[] = {TDetailTab::dtDetails, TDetailTab::dtDetails, TDetailTab::dtOverview,
                               TDetailTab::dtOverview};
    const THealthLevel levels[] = {THealthLevel::hlBad, THealthLevel::hlWarn, THealthLevel::hlWarn,
                                   THealthLevel::hlWarn};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chips[i].Caption, captions[i]);
        EXPECT_EQ(chips[i].Tab, tabs[i]);
        EXPECT_EQ(chips[i].Level, levels[i]);
        EXPECT_EQ(chips[i].Hint, findings[i].Text + QStringLiteral(" Click to see more."));
    }

    // Low mode folds several findings into one chip. It takes the worst level and the tab of the
    // finding that has it, here the disk, and its hint lists the full texts on separate lines
    // without the invitation to click.
    const QList<TWarnChip> low = WarnChips(findings, true);
    ASSERT_EQ(low.size(), 1);
    EXPECT_EQ(low[0].Caption, QStringLiteral("4 things worth a look"));
    EXPECT_EQ(low[0].Level, THealthLevel::hlBad);
    EXPECT_EQ(low[0].Tab, TDetailTab::dtDetails);
    EXPECT_EQ(low[0].Hint, findings[0].Text + QLatin1Char('\n') + findings[1].Text + QLatin1Char('\n') +
                               findings[2].Text + QLatin1Char('\n') + findings[3].Text);

    // Level ties go to the first finding in kind order: offline before the missing key.
    const JsonValue keyless = Record(R"({"id":6,"os":"Microsoft Windows 11 Pro","online":false,
        "last_seen":"2026-02-01T08:30:00Z","bitlocker_state":"no key"})");
    const QList<TWarnFinding> two = WarnFindings(&keyless, &settings, now);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1].Kind, THealthKind::hkBitLocker);
    EXPECT_EQ(WarnChips(two, false)[1].Tab, TDetailTab::dtSecurity);
    // value(0) returns a default chip for an empty list, so a wrong result fails the comparisons
    // instead of reading out of range.
    const TWarnChip summary = WarnChips(two, true).value(0);
    EXPECT_EQ(summary.Level, THealthLevel::hlWarn);
    EXPECT_EQ(summary.Tab, TDetailTab::dtOverview);

    // One finding gives the same chip in both modes.
    const QList<TWarnFinding> one{findings[1]};
    EXPECT_EQ(WarnChips(one, true).value(0).Caption, QStringLiteral("Little memory"));

    // Changes the settings shared by the checks above, so it has to come after those that expect
    // findings. Switching off the colours suppresses the findings themselves, and null settings do
    // the same.
    settings.HealthColors = false;
    EXPECT_TRUE(WarnFindings(&record, &settings, now).isEmpty());
    EXPECT_TRUE(WarnFindings(&record, nullptr, now).isEmpty());
    EXPECT_TRUE(WarnFindings(nullptr, &settings, now).isEmpty());
    EXPECT_TRUE(WarnChips({}, true).isEmpty());
}

TEST_F(DetailTextsTest, WarningSignatureChangesWithFindingsAndLowMode)
{
    // The finding adds a number, its text and a bar, and the low mode flag closes the signature.
    // Without findings only the flag is left, with no bar before it.
    const QList<TWarnFinding> one{{THealthKind::hkRam, THealthLevel::hlWarn, QStringLiteral("x")}};
    EXPECT_EQ(WarnSignature(one, true), QStringLiteral("1x|True"));
    EXPECT_EQ(WarnSignature(one, false), QStringLiteral("1x|False"));
    EXPECT_EQ(WarnSignature({}, false), QStringLiteral("False"));
}

TEST_F(DetailTextsTest, CustomFieldLookups)
{
    // Two names match "RustDesk ID" once blanks and case are ignored. The first one wins, although
    // the second is spelled exactly as asked, and its value is trimmed at the ends while the inner
    // blanks stay.
    const JsonValue answer = Record(R"({"fields":{" rustdesk id ":" 123 456 ","RustDesk ID":"second",
        "Splashtop UUID":"st-business://com.splashtop.business?account=&uuid=0A1B2C3D-4E5F&sessiontype=remote",
        "ScreenConnect GUID":"  ","Empty":null}})");
    EXPECT_EQ(CustomFieldValue(&answer, QStringLiteral("RustDesk ID")), QStringLiteral("123 456"));
    EXPECT_EQ(CustomFieldValue(&answer, QStringLiteral("  RUSTDESK id")), QStringLiteral("123 456"));
    EXPECT_EQ(CustomFieldValue(&answer, QStringLiteral("Missing")), QString());
    // A blank field name finds nothing, and neither does a "fields" value that is an array instead
    // of an object.
    EXPECT_EQ(CustomFieldValue(&answer, QStringLiteral("  ")), QString());
    EXPECT_EQ(CustomFieldValue(nullptr, QStringLiteral("RustDesk ID")), QString());
    const JsonValue noFields = Record(R"({"fields":[1]})");
    EXPECT_EQ(CustomFieldValue(&noFields, QStringLiteral("RustDesk ID")), QString());

    // The field holds a whole link; just the uuid parameter is taken, up to the next ampersand.
    EXPECT_EQ(SplashtopUuidOf(&answer, QStringLiteral("Splashtop UUID")), QStringLiteral("0A1B2C3D-4E5F"));

    // An id needs at least 8 characters made of hex digits and dashes: "abcdef1" is too short and
    // "abcdefg1" fails on the g. The field with " (Syncro link)" after its name is then tried. Its
    // closing bracket and quote would end a plain raw string, hence the j delimiter in those two
    // cases.
    const struct {
        const char* Json;
        const char* Uuid;
    } splashtop[] = {
        {R"({"fields":{"Splashtop UUID":"abcdef12"}})", "abcdef12"},
        {R"({"fields":{"Splashtop UUID":"abcdef1"}})", ""},  // 7 characters
        {R"j({"fields":{"Splashtop UUID":"abcdefg1","Splashtop UUID (Syncro link)":"11112222-3333"}})j", "11112222-3333"},
        {R"j({"fields":{"Splashtop UUID (Syncro link)":"nope nope"}})j", ""},
    };
    for (const auto& c : splashtop) {
        const JsonValue fields = Record(c.Json);
        EXPECT_EQ(SplashtopUuidOf(&fields, QStringLiteral("Splashtop UUID")), QString::fromUtf8(c.Uuid)) << c.Json;
    }

    // The session id of the record must look like hex with dashes, so "8f1c-zz" is refused. Text
    // from the custom field is taken as it stands, whatever its form. A blank field counts as
    // absent and leads back to the session.
    const JsonValue session = Record(R"({"screenconnect_session":"8F1C2D3E-0000-4bbb"})");
    const JsonValue badSession = Record(R"({"screenconnect_session":"8f1c-zz"})");
    const JsonValue keyField = Record(R"({"fields":{"ScreenConnect GUID":"any text at all"}})");
    EXPECT_EQ(ScreenConnectKeyOf(&session, nullptr, QStringLiteral("ScreenConnect GUID")),
              QStringLiteral("8F1C2D3E-0000-4bbb"));
    EXPECT_EQ(ScreenConnectKeyOf(&badSession, nullptr, QStringLiteral("ScreenConnect GUID")), QString());
    EXPECT_EQ(ScreenConnectKeyOf(&badSession, &keyField, QStringLiteral("ScreenConnect GUID")),
              QStringLiteral("any text at all"));
    EXPECT_EQ(ScreenConnectKeyOf(&session, &answer, QStringLiteral("ScreenConnect GUID")),  // blank field
              QStringLiteral("8F1C2D3E-0000-4bbb"));
}

TEST_F(DetailTextsTest, IdsBlockTakesTheFirstIdOfEachSource)
{
    // The table below stores pointers to these three objects, so they have to outlive it.
    TFieldIds none;
    TFieldIds loaded;
    loaded.Loaded = true;
    loaded.Splashtop = QStringLiteral("11112222-3333");
    loaded.RustDesk = QStringLiteral(" 123456789 ");
    TFieldIds pending;
    pending.Pending = true;

    // The Syncro id comes from the argument, not from the "ids" object (5501, not 999), and is
    // dropped for a record outside Syncro. Names in "ids" match in any case, and an unknown one
    // such as Veeam is listed last. In the key list just the lower-case prefix "id:" counts, so
    // AAA and BBB stay while "ID:ccc" is skipped. Loaded fields win over "ids", and a pending read
    // adds a placeholder line.
    const struct {
        const char* Name;
        const char* Json;
        const char* SyncroId;
        const TFieldIds* Fields;
        const char* Ids;
    } cases[] = {
        {"session and ids", R"({"screenconnect_session":"abc-1","ids":{"syncro":"999","RUSTDESK":"42","Veeam":"v7"}})",
         "5501", &none, "IDs:\r\n  Syncro: 5501\r\n  ScreenConnect: abc-1\r\n  RustDesk: 42\r\n  Veeam: v7"},
        {"keys without a session", R"({"screenconnect_keys":"id:AAA,host:box,ID:ccc,id:BBB"})", "", &none,
         "IDs:\r\n  ScreenConnect: AAA, BBB"},
        {"id of the ids object", R"({"ids":{"screenconnect":"  CCC  ","splashtop":""}})", "", &none,
         "IDs:\r\n  ScreenConnect: CCC"},
        {"not in the RMM", R"({"not_in_syncro":true,"screenconnect_keys":"id:S1"})", "77", &none,
         "IDs:\r\n  ScreenConnect: S1"},
        {"nothing", R"({"id":7})", "", &none, "IDs: none known"},
        {"fields loaded", R"({"ids":{"rustdesk":"other","Splashtop":"other"}})", "1", &loaded,
         "IDs:\r\n  Syncro: 1\r\n  Splashtop: 11112222-3333\r\n  RustDesk: 123456789"},
        {"fields pending", R"({"id":3})", "3", &pending,
         "IDs:\r\n  Syncro: 3\r\n  (RustDesk and Splashtop: reading Syncro's fields...)"},
    };
    for (const auto& c : cases) {
        const JsonValue record = Record(c.Json);
        EXPECT_EQ(IdsText(&record, QString::fromUtf8(c.SyncroId), *c.Fields), QString::fromUtf8(c.Ids)) << c.Name;
    }
}

TEST_F(DetailTextsTest, DetailsTextOfAFullRecord)
{
    const JsonValue record = Record(kFull);
    // True adds the star after the name. The warning text brings its own line break, and a blank
    // line follows it. The id block comes last and is passed in ready-made, so it ends the text
    // without a break.
    const QString text = DetailsText(&record, true, QStringLiteral("- Check this.\r\n"), QStringLiteral("IDs: none known"));
    EXPECT_EQ(text, QStringLiteral("ACME-FRONT-01  \u2605\r\n"
                                   "\r\n"
                                   "Worth a look:\r\n"
                                   "- Check this.\r\n"
                                   "\r\n"
                                   "Notes from Syncro:\r\n"
                                   "Front desk PC.\r\n"
                                   "Printer on USB.\r\n"
                                   "\r\n"
                                   "Hostname: acme-front-01\r\n"
                                   "ScreenConnect name: FRONT01\r\n"
                                   "Status: online (ScreenConnect is connected)\r\n"
                                   "Last seen: 3/14/26 09:00\r\n"
                                   "Customer: Acme Dental\r\n"
                                   "Location: Main office\r\n"
                                   "Purpose: Reception (set by hand)\r\n"
                                   "Manufacturer: Dell Inc.\r\n"
                                   "Model: OptiPlex 7050\r\n"
                                   "Form factor: Desktop\r\n"
                                   "Operating system: Microsoft Windows 10 Pro\r\n"
                                   "Serial: 7XK2J3\r\n"
                                   "CPU: Intel Core i5-7500\r\n"
                                   "RAM: 8 GB\r\n"
                                   "Disk: 256 GB, free 100 GB\r\n"
                                   "BitLocker key: Key in Syncro (C:), checked 3/13/26 08:00\r\n"
                                   "BitLocker protection: On\r\n"
                                   "  C: On, FullyEncrypted, 100%\r\n"
                                   "TPM: Ready (2.0)\r\n"
                                   "Old BitLocker keys kept: 2 (press History)\r\n"
                                   "Sources: Syncro, ScreenConnect\r\n"
                                   "IDs: none known"));
}

TEST_F(DetailTextsTest, DetailsTextOfSparseRecords)
{
    const JsonValue bare = Record(R"({"id":7,"name":"LONELY"})");
    // Basic lines such as Customer or Serial stay even with nothing after the colon, whereas
    // memory, disk, CPU and TPM lines are left out. The form factor reads "(Unknown)" here, though
    // the fact row for the same record is blank. Sources falls back to "Syncro".
    EXPECT_EQ(DetailsText(&bare, false, QString(), QStringLiteral("IDs: none known")),
              QStringLiteral("LONELY\r\n\r\nHostname: not known\r\nStatus: offline\r\nLast seen: never\r\nCustomer: \r\n"
                             "Location: \r\nPurpose: \r\nManufacturer: \r\nModel: \r\nForm factor: (Unknown)\r\n"
                             "Operating system: \r\nSerial: \r\nBitLocker key: Not checked yet\r\nSources: Syncro\r\n"
                             "IDs: none known"));

    const JsonValue outside = Record(R"({"id":-3,"name":"SC-ONLY","not_in_syncro":true,
        "match_note":"Another session of the same machine","sources":"ScreenConnect"})");
    const QString text = DetailsText(&outside, false, QString(), QStringLiteral("IDs: none known"));
    // Only this passage is compared. The line breaks around it prove that the three lines are
    // whole and directly follow one another. The full text is streamed because a failed
    // EXPECT_TRUE would not show it.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nBitLocker key: Not in Syncro\r\nIn Syncro: No (Another session of "
                                             "the same machine). When it is a Syncro computer, link it on the Alerts "
                                             "page (Missing from a source).\r\nSources: ScreenConnect\r\n")))
        << text.toStdString();
}

TEST_F(DetailTextsTest, FlowRowsAndHeights)
{
    const QSizeF button(100, 30);
    // With a gap of 8, two buttons need 100 + 8 + 100 = 208; a width of 207.5 still takes them and
    // 207.4 does not. A child wider than the space keeps its row, and the next one wraps. Rows
    // share the tallest height: 22 and 30 give 30 + 6 + 30 = 66. Without any height a row counts
    // 24, so three rows at least make 3 * 24 + 2 * 6 = 84.
    const struct {
        const char* Name;
        QList<QSizeF> Children;
        double Width;
        int MinRows;
        QList<int> Rows;
        double Height;
    } cases[] = {
        {"nothing", {}, 300, 0, {}, 0},
        {"nothing, one row at least", {}, 300, 1, {}, 24},
        {"two rows", {button, button, button}, 250, 0, {0, 0, 1}, 66},
        {"fits to half a unit", {button, button, button}, 207.5, 0, {0, 0, 1}, 66},
        {"one short", {button, button, button}, 207.4, 0, {0, 1, 2}, 102},
        {"wide first child", {QSizeF(400, 22), button}, 250, 0, {0, 1}, 66},
        {"no heights", {QSizeF(50, 0), QSizeF(50, 0)}, 300, 3, {0, 0}, 84},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowRows(c.Children, c.Width, 8), c.Rows) << c.Name;
        EXPECT_DOUBLE_EQ(FlowHeight(c.Children, c.Width, 8, 6, c.MinRows), c.Height) << c.Name;
    }
}

TEST_F(DetailTextsTest, RowSizes)
{
    // The box of one tag per line shows three lines even while it holds fewer.
    EXPECT_EQ(BranchRowHeight(0), 67);
    EXPECT_EQ(BranchRowHeight(1), 67);
    EXPECT_EQ(BranchRowHeight(3), 67);
    // One line more than the minimum adds 19, so 4 lines give 67 + 19 = 86. Growth stops at 6
    // lines with 124, and 10 lines get no more.
    EXPECT_EQ(BranchRowHeight(4), 86);
    EXPECT_EQ(BranchRowHeight(6), 124);
    EXPECT_EQ(BranchRowHeight(10), 124);
    EXPECT_EQ(BranchBoxHeight(30, 1, 24, false, false), 148);
    EXPECT_EQ(BranchBoxHeight(48, 5, 24, true, true), 18 + 124 + 34 + 24 + 158 + 108);
    // The width fits a text measured at size 12, scaled to the real size, plus 24: at size 18, 50
    // becomes 75 and the button 99. Fractions round up, so 74.2 gives 75, and a short text still
    // gets 56.
    EXPECT_EQ(TabButtonWidth(50, 12), 74);
    EXPECT_EQ(TabButtonWidth(50.2, 0), 75);   // no size: 12
    EXPECT_EQ(TabButtonWidth(50, 18), 99);
    EXPECT_EQ(TabButtonWidth(10, 12), 56);
    EXPECT_EQ(DetailTabOf(3), TDetailTab::dtSecurity);
    // A number outside the known tabs, too high or negative, falls back to Overview.
    EXPECT_EQ(DetailTabOf(7), TDetailTab::dtOverview);
    EXPECT_EQ(DetailTabOf(-1), TDetailTab::dtOverview);
}
