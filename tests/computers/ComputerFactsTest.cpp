/*
 * Checks the functions that turn a computer's JSON record into the texts shown and searched:
 * status, kind, short system and processor names, BitLocker and TPM state, sizes, times and search
 * text. Most tests walk a table of small records or strings and compare each result exactly. Sizes
 * follow the default locale and times the local time zone, so the fixture fixes both for each test
 * and puts the old ones back. The later tests build on the earlier facts, as the search text is
 * put together from kinds, sizes, times and BitLocker labels.
 */
#include "computers/ComputerFacts.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace pelidor;

namespace {

// Returns the value itself, while the functions under test take a pointer, so each caller keeps
// the record in a local variable as long as it is used.
JsonValue Record(const char* json)
{
    return JsonValue::Parse(QByteArray(json));
}

QString U(const char* text)
{
    return QString::fromUtf8(text);
}

// Fixes the locale and the time zone the facts depend on, for one test.
class ComputerFactsTest : public ::testing::Test {
protected:
    // Remembers the locale and the time zone before changing them, since both belong to the whole
    // process and would leak into other tests.
    void SetUp() override
    {
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const char* tz = std::getenv("TZ");
        // An unset TZ differs from an empty one, so whether it was set is kept apart from its
        // text.
        FHadTz = tz != nullptr;
        if (tz)
            FOldTz = tz;
        // Must come after FOldTz has its copy, because setenv may change the storage that getenv
        // pointed into. Oslo has summer time, one hour ahead of UTC in winter and two in summer,
        // so the time tests can tell the two apart.
        SetTimeZone("Europe/Oslo");
    }
    void TearDown() override
    {
        if (FHadTz)
            SetTimeZone(FOldTz.c_str());
        else {
            // Setting TZ to an empty text would not bring back the system's own zone; the variable
            // has to be removed.
            unsetenv("TZ");
            tzset();
        }
        QLocale::setDefault(FOldLocale);
    }
    static void SetTimeZone(const char* zone)
    {
        // The 1 lets setenv replace an existing value. tzset then makes the C library read the
        // variable again.
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    QLocale FOldLocale;
    bool FHadTz = false;
    std::string FOldTz;
};

}  // namespace

// A status text that is not empty wins over the online flag, which may be a boolean or the text
// "TRUE"; without either, a computer is offline. A form factor that is not blank wins for the kind
// and is only trimmed. Otherwise the kind is guessed from system, maker, model and name, and the
// order of the guesses matters: a Windows Server on VMware is a "Server", not a virtual machine,
// and ANNES-LAPTOP is a "Laptop" despite its EliteDesk model.
TEST_F(ComputerFactsTest, StatusAndKindOfRecords)
{
    const struct {
        const char* Record;
        const char* Status;
        const char* Kind;
    } cases[] = {
        {R"({"online":true})", "online", "(Unknown)"},
        {R"({"online":"TRUE","status":""})", "online", "(Unknown)"},
        {R"({"online":true,"status":"detecting"})", "detecting", "(Unknown)"},
        {R"({})", "offline", "(Unknown)"},
        {R"({"form_factor":"  Notebook  ","os":"Windows Server 2022"})", "offline", "Notebook"},
        {R"({"manufacturer":"Dell Inc.","model":"Latitude 5440"})", "offline", "Laptop"},
        {R"({"os":"Windows 11 Pro"})", "offline", "(Unknown)"},
        {R"({"os":"Debian 12"})", "offline", "(Unknown)"},
        {R"({"os":"Linux"})", "offline", "Linux machine"},
        {R"({"os":"Microsoft Windows Server 2019","manufacturer":"VMware, Inc."})", "offline", "Server"},
        {R"({"os":"Windows 10","manufacturer":"QEMU","model":"Standard PC"})", "offline", "Virtual machine"},
        {R"({"os":"Android 14","model":"iPad Pro"})", "offline", "Phone"},
        {R"({"os":"iPadOS 17"})", "offline", "Tablet"},
        {R"({"manufacturer":"Microsoft Corporation","model":"Surface Pro 9"})", "offline", "Tablet"},
        {R"({"name":"ANNES-LAPTOP","manufacturer":"HP","model":"EliteDesk 800"})", "offline", "Laptop"},
        {R"({"manufacturer":"HP","model":"EliteDesk 800 G6"})", "offline", "Desktop"},
        {R"({"os":"macOS 14.4","manufacturer":"Apple Inc.","model":"Mac mini"})", "offline", "Desktop"},
        {R"({"os":"Darwin 23"})", "offline", "Mac"},
        {R"({"form_factor":"   ","os":"Ubuntu Linux"})", "offline", "Linux machine"},
    };
    // A missing record gives the same texts as an empty one.
    EXPECT_EQ(ComputerStatus(nullptr), QStringLiteral("offline"));
    EXPECT_EQ(ComputerKind(nullptr), QStringLiteral("(Unknown)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Record);
        const JsonValue r = Record(c.Record);
        EXPECT_EQ(ComputerStatus(&r), U(c.Status));
        EXPECT_EQ(ComputerKind(&r), U(c.Kind));
    }
}

TEST_F(ComputerFactsTest, ShortNamesOfOperatingSystemsAndProcessors)
{
    // Known systems shrink to family and version, without edition or "R2". For a server the year
    // is searched for, not just the first number: in "Windows Server 3019 build 1990" the 3019 is
    // passed over and 1990 taken. Unknown names keep their first two words, with runs of blanks
    // made one, and blank text becomes "(unknown)".
    const struct {
        const char* Text;
        const char* Short;
    } oses[] = {
        {"Microsoft Windows Server 2022 Standard", "Windows Server 2022"},
        {"Microsoft Windows(R) Server 2008 R2", "Windows Server 2008"},
        {"Windows Server Datacenter", "Windows Server"},
        {"Windows Server 3019 build 1990", "Windows Server 1990"},
        {"Microsoft Windows 11 Pro", "Windows 11"},
        {"Windows 10 Enterprise LTSC", "Windows 10"},
        {"Windows 8.1 Pro", "Windows 8.1"},
        {"Windows 8 Pro", "Windows 8"},
        {"Windows 7 Professional", "Windows 7"},
        {"macOS 14.4 Sonoma", "macOS"},
        {"Mac OS X 10.15", "macOS"},
        {"Debian 12", "Linux"},
        {"Red Hat Enterprise 9", "Linux"},
        {"FreeBSD 14.1 RELEASE", "FreeBSD 14.1"},
        {"  Solaris  ", "Solaris"},
        {"ChromeOS  flex 120", "ChromeOS flex"},
        {" \t ", "(unknown)"},
    };
    for (const auto& c : oses) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(OsShortName(U(c.Text)), U(c.Short));
    }
    // Processors shrink to family and tier, so "Core i7-8700" gives "Core i7". A family without a
    // tier number stays alone, as "Ryzen" does for "AMD Ryzen PRO". Anything not recognized falls
    // back to its first two words, which is how "Intel Core i4-1000" ends as "Intel Core".
    const struct {
        const char* Text;
        const char* Short;
    } cpus[] = {
        {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "Core i7"},
        {"Intel(R) Core(TM) Ultra 7 155H", "Core Ultra 7"},
        {"AMD Ryzen 5 5600X 6-Core Processor", "Ryzen 5"},
        {"Apple M2 Pro", "Apple M2"},
        {"Intel(R) Xeon(R) Silver 4310", "Xeon"},
        {"AMD EPYC 7302P 16-Core Processor", "EPYC"},
        {"AMD Ryzen Threadripper PRO 5975WX", "Ryzen Threadripper"},
        {"Intel(R) Pentium(R) Gold G6400", "Pentium"},
        {"Intel(R) Celeron(R) N4020", "Celeron"},
        {"Intel(R) Atom(TM) x5-Z8350", "Atom"},
        {"Intel Core i5", "Core i5"},
        {"Intel Core i4-1000", "Intel Core"},  // only i3, i5, i7 and i9
        {"AMD Ryzen PRO", "Ryzen"},
        {"ARMv8 (64-bit) Processor", "ARMv8 (64-bit)"},
        {"Snapdragon", "Snapdragon"},
        {"  ", "(unknown)"},
    };
    for (const auto& c : cpus) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CpuShortName(U(c.Text)), U(c.Short));
    }
}

// Each record goes through five functions that read different fields, so one row can give texts
// that seem to disagree. BitLockerProblemText goes by protection and state without asking whether
// a key is there: the first row has its key and still gets the text about a missing one.
// MissesBitLockerKey is the one that decides whether there is a problem.
TEST_F(ComputerFactsTest, BitLockerLabelsForEachState)
{
    // Misses is true only for "no key" or "not reported" on a Windows edition that has BitLocker.
    // It is false for Home, Ubuntu, computers deleted or absent in Syncro, a key in the custom
    // field, and a state not yet checked. The percentage is shown only where it adds something: on
    // with 100 gives "On", off with 0 gives "Off", but off with 12 gives "Off, 12% encrypted".
    const struct {
        const char* Record;
        const char* KeyText;
        const char* YesNo;
        const char* Protection;
        const char* Problem;
        bool Misses;
    } cases[] = {
        {R"({"os":"Windows 11 Pro","bitlocker_state":"key","bitlocker_protection":"on","bitlocker_percent":"100"})",
         "Key in Syncro", "Yes", "On", "Encrypted, but Syncro has no recovery key", false},
        {R"({"os":"Windows 11 Pro","bitlocker_state":"no key","bitlocker_protection":"partly","bitlocker_percent":"37"})",
         "No recovery key", "No", "Partly on, 37% encrypted", "Encrypted, but Syncro has no recovery key", true},
        {R"({"os":"Windows 10 Pro","bitlocker_state":"no key","bitlocker_protection":"off","bitlocker_percent":"0"})",
         "No recovery key", "No", "Off", "BitLocker is off: the drive is not encrypted", true},
        {R"({"os":"Windows 10 Pro","bitlocker_state":"no key","bitlocker_protection":"on","bitlocker_percent":"80"})",
         "No recovery key", "No", "On, 80% encrypted", "Encrypted, but Syncro has no recovery key", true},
        {R"({"os":"Windows 10 Pro","bitlocker_state":"not reported"})", "Not reported by Syncro", "No", "",
         "Syncro has no BitLocker data for it yet", true},
        {R"({"os":"Windows 11 Home","bitlocker_state":"no key"})", "No recovery key", "No", "",
         "No recovery key in Syncro", false},
        {R"({"os":"Windows 11 Pro","bitlocker_state":"no key","deleted_in_syncro":true})", "No recovery key", "No",
         "", "No recovery key in Syncro", false},
        {R"({"os":"Ubuntu","bitlocker_state":"no key"})", "No recovery key", "No", "", "No recovery key in Syncro",
         false},
        {R"({"os":"Windows 11 Pro","bitlocker_state":"no key","bitlocker_field":true,"bitlocker_protection":"weird"})",
         "Key in custom field", "Yes", "Unknown", "No recovery key in Syncro", false},
        {R"({"os":"Windows 11 Pro","bitlocker_state":"not supported","bitlocker_protection":"on"})",
         "BitLocker not supported", "n/a", "n/a", "Encrypted, but Syncro has no recovery key", false},
        {R"({"os":"Windows 11 Pro","not_in_syncro":true,"bitlocker_state":"no key"})", "Not in Syncro", "", "",
         "No recovery key in Syncro", false},
        {R"({"os":"Windows 11 Pro","bitlocker_protection":"off","bitlocker_percent":"12"})", "Not checked yet", "?",
         "Off, 12% encrypted", "BitLocker is off: the drive is not encrypted", false},
    };
    // No record means no missing key, so a null pointer is not reported as a problem.
    EXPECT_FALSE(MissesBitLockerKey(nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Record);
        const JsonValue r = Record(c.Record);
        EXPECT_EQ(BitLockerKeyText(&r), U(c.KeyText));
        EXPECT_EQ(BitLockerKeyYesNo(&r), U(c.YesNo));
        EXPECT_EQ(BitLockerProtectionText(&r), U(c.Protection));
        EXPECT_EQ(BitLockerProblemText(&r), U(c.Problem));
        EXPECT_EQ(MissesBitLockerKey(&r), c.Misses);
    }
    // The system name is matched without regard to case, both for Pro and for excluding Home.
    EXPECT_TRUE(IsBitLockerOs(QStringLiteral("WINDOWS 11 PRO")));
    EXPECT_FALSE(IsBitLockerOs(QStringLiteral("Windows 11 HOME")));
}

TEST_F(ComputerFactsTest, TpmPresenceRemoteAndTags)
{
    const JsonValue full = Record(R"({"tpm_status":"Ready","tpm_version":"2.0","screenconnect_name":"pc",
        "presence":{"syncro":"check"},"remote":{"syncro":true,"screenconnect":"true","rustdesk":false},
        "tags":["a", 5, "", "b"]})");
    const JsonValue bare = Record(R"({"tpm_version":"2.0","not_in_syncro":true,"remote":{}})");
    // The version appears only behind a status; the second record has a version alone and gives an
    // empty text.
    EXPECT_EQ(TpmText(&full), QStringLiteral("Ready (2.0)"));
    EXPECT_EQ(TpmText(&bare), QString());

    // An explicit entry under "presence" comes first, so "check" wins here. Without one,
    // ScreenConnect counts as present when the record has a name for it.
    EXPECT_EQ(PresenceIn(&full, QStringLiteral("syncro")), QStringLiteral("check"));
    EXPECT_EQ(PresenceLabel(&full, QStringLiteral("syncro")), QStringLiteral("Check"));
    EXPECT_EQ(PresenceIn(&full, QStringLiteral("screenconnect")), QStringLiteral("yes"));
    EXPECT_EQ(PresenceIn(&bare, QStringLiteral("syncro")), QStringLiteral("no"));
    EXPECT_EQ(PresenceIn(&bare, QStringLiteral("screenconnect")), QStringLiteral("no"));
    // Syncro is the default home of a computer: presence there is "yes" unless the record says
    // not_in_syncro, and so also without a record. A source that is not known gives "no".
    EXPECT_EQ(PresenceIn(nullptr, QStringLiteral("syncro")), QStringLiteral("yes"));
    EXPECT_EQ(PresenceLabel(&bare, QStringLiteral("other")), QStringLiteral("No"));

    // One entry for each tool index below RemoteToolCount; the loop reads this array by that
    // index, so a new tool needs an entry here. The text "true" counts like the boolean, and a
    // tool the record does not mention counts as absent.
    const bool expected[] = {true, true, false, false};
    for (int i = 0; i < RemoteToolCount; ++i) {
        EXPECT_EQ(HasRemoteTool(&full, i), expected[i]) << i;
        EXPECT_FALSE(HasRemoteTool(&bare, i)) << i;
    }
    // Indexes just outside the range on both sides must give false and not read past a table.
    EXPECT_FALSE(HasRemoteTool(&full, -1));
    EXPECT_FALSE(HasRemoteTool(&full, 4));

    // No separator while the text built so far is empty.
    EXPECT_EQ(TagsTextOf(&full), QStringLiteral("a, 5, , b"));
    const JsonValue leadingEmpty = Record(R"({"tags":["", "x"]})");
    EXPECT_EQ(TagsTextOf(&leadingEmpty), QStringLiteral("x"));
    // Commas and semicolons both separate, blanks are dropped, and of tags equal but for case the
    // first spelling stays, so "A" disappears after "a".
    EXPECT_EQ(SplitTags(QStringLiteral(" a, b;A;; c")), (QStringList{"a", "b", "c"}));
    // The first and second tag differ in their first letter, whose case is not ignored. "ØST" is
    // dropped, because it differs from "Øst" only in S and T.
    EXPECT_EQ(SplitTags(U("Øst;øst , ;ØST")), (QStringList{U("Øst"), U("øst")}));  // ASCII letters only
}

// Sizes step by 1024 and are cut to about three significant digits without trailing zeros: 1234567
// / 1048576 is 1.177 and gives "1.18 MB", 150.29 MB gives "150 MB", and 7.798 GB gives "7.8 GB".
// Zero and negative counts give no text. TB is the last unit, so 2^50 bytes stay "1024 TB".
TEST_F(ComputerFactsTest, ByteCountsAcrossUnits)
{
    const struct {
        qint64 Count;
        const char* Point;
        const char* Comma;
    } cases[] = {
        {0, "", ""},
        {-1, "", ""},
        {1, "1 B", "1 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KB", "1 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {10 * 1024 + 512, "10.5 KB", "10,5 KB"},
        {1234567, "1.18 MB", "1,18 MB"},
        {150 * 1024 * 1024 + 300 * 1024, "150 MB", "150 MB"},
        {qint64(17179869184), "16 GB", "16 GB"},
        {qint64(8373063680), "7.8 GB", "7,8 GB"},
        {qint64(1) << 40, "1 TB", "1 TB"},
        {qint64(1) << 50, "1024 TB", "1024 TB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        // The default locale is switched between two calls with the same count, so the decimal
        // sign has to be looked up at each call.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(FormatBytes(c.Count), U(c.Point));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FormatBytes(c.Count), U(c.Comma));
    }
    // The loop leaves the German locale behind, so it is set back before the checks on records.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Text that is no number, a negative count and a missing record all give an empty text.
    const JsonValue r = Record(R"({"ram_bytes":17179869184,"disk_total_bytes":"x","disk_free_bytes":-1})");
    EXPECT_EQ(BytesTextOf(&r, u"ram_bytes"), QStringLiteral("16 GB"));
    EXPECT_EQ(BytesTextOf(&r, u"disk_total_bytes"), QString());
    EXPECT_EQ(BytesTextOf(&r, u"disk_free_bytes"), QString());
    EXPECT_EQ(BytesTextOf(nullptr, u"ram_bytes"), QString());
}

// The result is the stored text followed by the local time to the minute, so a search can find
// either. The "offset" record shows the day changing: 23:30 at two hours behind UTC is 01:30 UTC
// on the 16th, which is 03:30 in Oslo. Text that is no time is returned alone, and an empty or
// missing field gives nothing.
TEST_F(ComputerFactsTest, TimeTextsInLocalTime)
{
    const JsonValue r = Record(R"({"winter":"2026-01-15T10:05:00Z","summer":"2026-07-15T10:05:00.123+00:00",
        "offset":"2026-07-15T23:30:00-02:00","bad":"yesterday","empty":""})");
    EXPECT_EQ(TimeTextOf(&r, u"winter"), QStringLiteral("2026-01-15T10:05:00Z 2026-01-15 11:05"));
    EXPECT_EQ(TimeTextOf(&r, u"summer"), QStringLiteral("2026-07-15T10:05:00.123+00:00 2026-07-15 12:05"));
    EXPECT_EQ(TimeTextOf(&r, u"offset"), QStringLiteral("2026-07-15T23:30:00-02:00 2026-07-16 03:30"));
    EXPECT_EQ(TimeTextOf(&r, u"bad"), QStringLiteral("yesterday"));
    EXPECT_EQ(TimeTextOf(&r, u"empty"), QString());
    EXPECT_EQ(TimeTextOf(&r, u"missing"), QString());
}

// Each text that is not empty is followed by one blank, so the result ends with one. Everything is
// lower case and accents are folded, so "Müller" is found as "muller". The zero disk_free_bytes
// and the empty syncro_notes leave no trace, not even a blank.
TEST_F(ComputerFactsTest, SearchTextFollowsTheAreasInTheirOrder)
{
    const JsonValue r = Record(R"({"name":"PC-01","screenconnect_name":"pc01","hostname":"Host-1",
        "customer":"Müller AS","location":"Oslo","online":true,"os":"Windows 11 Pro","cpu":"Core",
        "ram_bytes":17179869184,"disk_total_bytes":1099511627776,"disk_free_bytes":0,"serial":"SN1",
        "tags":["Kasse","Lager"],"description":"Desk","syncro_notes":"","branch_tags":"Kunder > Müller",
        "last_user":"AD\\Kari","purpose":"Server","asset_type":"Syncro Device","manufacturer":"Dell Inc.",
        "model":"OptiPlex 7090","agent_version":"1.2","ip":"10.0.0.5","last_seen":"2026-01-15T10:05:00Z",
        "bitlocker_state":"key"})");
    using A = TSearchArea;
    EXPECT_EQ(SearchTextOf(&r, {A::saName}), QStringLiteral("pc-01 pc01 "));
    // The areas are asked for in another order than they come out. "desktop" is not stored in the
    // record: it is the kind guessed from the OptiPlex model, next to the stored purpose "server".
    EXPECT_EQ(SearchTextOf(&r, {A::saOther, A::saName, A::saHostname}),
              QStringLiteral("pc-01 pc01 host-1 server desktop syncro device dell inc. optiplex 7090 1.2 10.0.0.5 "
                             "2026-01-15t10:05:00z 2026-01-15 11:05 key in syncro "));
    EXPECT_EQ(SearchTextOf(&r, AllSearchAreas),
              QStringLiteral("pc-01 pc01 host-1 muller as oslo online windows 11 pro core 16 gb 1 tb sn1 kasse, lager "
                             "desk kunder > muller ad\\kari server desktop syncro device dell inc. optiplex 7090 1.2 "
                             "10.0.0.5 2026-01-15t10:05:00z 2026-01-15 11:05 key in syncro "));
    // An empty set searches nothing here, unlike a stored 0, which is read as all areas.
    EXPECT_EQ(SearchTextOf(&r, TSearchAreas()), QString());
    // Even without a record the status, the kind and the BitLocker text have their default words,
    // and these can be searched.
    EXPECT_EQ(SearchTextOf(nullptr, {A::saStatus, A::saOther}), QStringLiteral("offline (unknown) not checked yet "));
}

TEST_F(ComputerFactsTest, SearchAreasAsStoredIntegers)
{
    using A = TSearchArea;
    // Each area is one bit, and the fifteen of them fill 0 to 32767. Bits above are ignored: 32768
    // + 4 leaves 4, the location. If nothing is left, as with 0 or 32768, all areas are taken, so
    // a setting never searches nowhere. Since the numbers are stored, an area has to keep its bit.
    const struct {
        int Stored;
        TSearchAreas Areas;
    } cases[] = {
        {0, AllSearchAreas},
        {-1, AllSearchAreas},
        {32768, AllSearchAreas},
        {5, {A::saName, A::saLocation}},
        {32768 + 4, {A::saLocation}},
        {16384, {A::saBranchTags}},
        {32767, AllSearchAreas},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(SearchAreasFromInt(c.Stored), c.Areas);
    }
    EXPECT_EQ(SearchAreasToInt(AllSearchAreas), 32767);
    // The bits are simply added, 32 + 8192 = 8224, whatever order the set is written in.
    EXPECT_EQ(SearchAreasToInt({A::saCpu, A::saHostname}), 32 + 8192);
    // This does not survive a round trip: an empty set is stored as 0 and comes back as all areas.
    EXPECT_EQ(SearchAreasToInt(TSearchAreas()), 0);
    // Captions are looked up by area or index, so these samples fail if a table and its enum slip
    // out of step.
    EXPECT_EQ(SearchAreaCaptions(A::saDescription), QStringLiteral("Description and notes"));
    EXPECT_EQ(SearchAreaCaptions(A::saBranchTags), QStringLiteral("Branch tags"));
    EXPECT_EQ(RemoteToolCaptions(0), QStringLiteral("Syncro remote"));
    // The caption is a UTF-16 array ended by a zero, which fromUtf16 relies on when no length is
    // given.
    EXPECT_EQ(QString::fromUtf16(PresenceSources[1].Caption), QStringLiteral("ScreenConnect"));
}
