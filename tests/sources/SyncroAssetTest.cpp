/*
 * Checks how a Syncro asset, a loosely shaped JSON object, is read into a computer record and how
 * the single readers behind it behave. Whole sample assets go through AssetToComputer first, and
 * their members are compared with expected JSON. After that come sizes, purposes, customer names,
 * the lookup functions, custom fields and the path overrides from settings.ini. The overrides are
 * held outside the assets and take effect only after LoadSyncroFieldOverrides, and the readers ask
 * them before they search by name. A test that needs the normal search therefore needs an empty
 * override list.
 */
#include "sources/SyncroAsset.h"

#include "core/Settings.h"
#include "support/JsonText.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <limits>

// GoogleTest finds a PrintTo through the namespace of the printed type. QString is a global type,
// so this has to stand outside pelidor and the unnamed namespace, or failures would not show the
// text in readable form.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;

namespace {

using test::J;

// Eight groups of six digits, the form that counts as a recovery key. The BitLocker test further
// down shows that seven groups do not.
const char* const kKey = "123456-234567-345678-456789-567890-678901-789012-890123";

// Writes settings.ini with a [SyncroFields] section and loads the overrides.
void UseOverrides(const QString& lines)
{
    // The section header comes last before the given lines, so they all land in [SyncroFields].
    // The file is written whole, which drops the overrides of an earlier call, and the load
    // afterwards is what makes the new ones count.
    test::WriteFileBytes(TAppSettings::FileName(), (QStringLiteral("[Server]\nMode=standalone\n[SyncroFields]\n") + lines).toUtf8());
    LoadSyncroFieldOverrides();
}

// The override list is shared by the whole program, so each test starts with a load in its own
// environment. Otherwise a path set by an earlier test would replace the searches that the
// expected values here rest on.
class SyncroAssetTest : public test::EnvTest {
protected:
    void SetUp() override { LoadSyncroFieldOverrides(); }  // no settings.ini: no overrides
    void TearDown() override { LoadSyncroFieldOverrides(); }
};

// ---- whole assets ------------------------------------------------------------------

const char* const kDesktop = R"({
  "id": 1001, "name": "FD-RECEPTION", "customer_id": 11, "asset_type": "Syncro Device", "asset_serial": "SN-1001",
  "customer": {"id": 11, "business_name": "Embedded Name"},
  "rmm_store": {"updated_at": "2026-03-14T07:05:00Z", "triggers": {"agent_offline_triggered": false}},
  "properties": {
    "Location": " Main clinic ", "notes": "Front desk PC", "Room": 12, "Empty": "", "Flag": true, "Nothing": null,
    "kabuto_information": {
      "last_synced_at": "2026-03-14T07:00:00Z", "last_user": "ACME\\anna",
      "general": {"name": "FD-RECEPTION-HOST", "manufacturer": "Dell Inc.", "model": "OptiPlex 7090",
                  "form_factor": "Desktop", "agent_version": "1.0.180", "ip": "10.0.0.21"},
      "os": {"name": "Microsoft Windows 11 Pro", "last_boot_time": "2026-03-10T06:00:00Z"},
      "cpu": {"name": "Intel Core i5-10500"}, "ram": "16 GB",
      "network_adapters": [{"mac_address": "00:11:22:33:44:55"}, {"mac_address": "00-11-22-33-44-55"}],
      "fixed_disks_total": {"size_gb": "476.9", "free_gb": "210.5"}
    }
  }
})";

// Customer 77 is not in the name list of the test, so the name comes from the embedded person,
// trimmed and joined to "Kari Berg". The id is text and still becomes the number 2002. The outer
// last_check_in wins over the older last_seen inside properties. Two equal disk entries are two
// drives: 250 GB + 250 GB gives 536870912000 bytes. The recovery_keys list does not reach
// bitlocker_volumes.
const char* const kServer = R"({
  "id": "2002", "name": "SRV-FILE01", "customer_id": 77, "asset_type": "Syncro Device",
  "customer": {"id": 77, "firstname": " Kari", "lastname": "Berg "},
  "Online": "Yes", "last_check_in": "2026-03-14T08:00:00Z",
  "properties": {
    "last_seen": "2026-01-01T00:00:00Z", "os_name": "Windows Server 2022", "ram_mb": 512,
    "disks": [{"size": "250 GB", "free": "100 GB"}, {"size": "250 GB", "free": "100 GB"}],
    "bitlocker": {"supported": true, "tpm_status": "Ready", "tpm_specification_version": "2.0",
                  "last_checked_at": "2026-03-12T10:00:00Z",
                  "volumes": [{"mount_point": "C:", "protection_status": "On", "encryption_status": "FullyEncrypted",
                               "encryption_percentage": 100, "recovery_keys": [{"id": 5}]}]}
  }
})";

// The offline trigger is the text "TRUE" and wins over online: true. The last_ping of 09:00 at
// +01:00 is the same moment as the check_time of 08:00 UTC; the one that comes first is kept, in
// its own spelling. The impossible date in seen_text is passed over. The Splashtop UUID is cut out
// of the link and added to the fields, while the two members about BitLocker stay out of them.
const char* const kLaptop = R"({
  "id": 3003, "name": "fd-laptop3", "customer_id": 11,
  "rmm_store": {"triggers": {"agent_offline_triggered": "TRUE"}},
  "properties": {
    "online": true, "memory": 8192,
    "hardware_info": {"chassis": {"formfactor": "Laptop"}},
    "remote": {"links": ["x", "st-business://com.splashtop.business?account=&uuid=0A1B2C3D4E5F&extra=1"]},
    "BitLocker key": "see vault", "Notes2": "key 123456-234567-345678-456789-567890-678901-789012-890123",
    "cpu": [{"model": "Intel Core i7-1265U"}],
    "agent": {"heartbeat_at": "2026-03-14T06:00:00Z", "last_ping": "2026-03-14T09:00:00+01:00",
              "check_time": "2026-03-14T08:00:00.000Z", "seen_text": "2026-13-99T99:99"}
  }
})";

// The raw string needs the delimiter j because the form factor ends in a bracket followed by a
// quote, which would close a plain one. Customer 12 has neither a listed nor an embedded name and
// becomes "Customer 12". No member tells an online state, so online is left out of the record and
// is not set to false.
const char* const kMac = R"j({
  "id": 4004, "name": "Design-Mac", "customer_id": 12,
  "properties": {"os_name": "macOS 14.2", "device_name": " studio-mac ", "cpu_name": "Apple M2",
                 "total_memory": "17179869184", "form_factor": "Desktop (all-in-one)",
                 "volumes": [{"capacity": "1 TB", "available": "512 GiB"}]}
})j";

// The comma in "1,5 TB" is read as a decimal sign: 1.5 * 1099511627776 = 1649267441664 bytes. The
// value "maybe" reads neither as online nor as offline, so the search goes on to connected, and
// "down" decides.
const char* const kLinux = R"({
  "id": 5005, "name": "BB-NAS-BACKUP", "customer_id": 13,
  "properties": {"Operating System": "Debian 12", "computer_name": "nas01", "hdd_size": "1,5 TB", "hdd_free": "800 GB",
                 "live": "maybe", "connected": "down"}
})";

// Wrong types and nulls still give a full record: ids that are no number become 0, texts become
// empty, and unknown sizes become -1, so that they differ from a real zero.
const char* const kMissing = R"({"id": "abc", "name": null, "customer_id": null, "properties": "none"})";

// No size here is usable. The partition has a size of 0, so its free space of 3 is not taken
// either, and the total in TB is too large for 64 bits. JONAS-PC has "nas" inside a word, which
// must not make it a backup device.
const char* const kOddSizes = R"({
  "id": 7007, "name": "JONAS-PC", "customer_id": 13,
  "properties": {"ram": "lots", "drives": [{"size": "n/a", "free": "0"}, {"size": "-5 GB"}],
                 "system_partition": {"size_gb": 0, "free_gb": 3}, "disk_total": "9999999999999999999999 TB"}
})";

// Only the listed members are compared, so a new member of the record does not break these cases.
// The test of the member order below is the one that notices it.
struct AssetCase {
    const char* What;
    const char* Asset;
    std::vector<std::pair<const char*, const char*>> Members;  // member -> compact JSON; nullptr: absent
};

// Test names and failure reports name the case, not its bytes.
void PrintTo(const AssetCase& c, std::ostream* out) { *out << c.What; }

class SyncroAssetRecordTest : public SyncroAssetTest, public ::testing::WithParamInterface<AssetCase> {};

}  // namespace

TEST_P(SyncroAssetRecordTest, MembersAsRead)
{
    const AssetCase& c = GetParam();
    // Customers 12 and 77 are left out on purpose, so that the Mac and the server have to fall
    // back to other names. Customer 11 is listed and also embedded in the desktop asset, which
    // shows that this list wins.
    const TCustomerNames customers{{11, QStringLiteral("Fjord Dental AS")}, {13, QStringLiteral("Berg Bygg AS")}};
    const JsonValue record = AssetToComputer(J(c.Asset), customers);
    for (const auto& [member, expected] : c.Members) {
        const JsonValue* value = record.Find(QString::fromLatin1(member));
        if (!expected) {
            EXPECT_EQ(value, nullptr) << c.What << ": " << member;
            continue;
        }
        // A missing member ends the test for this asset, because the next line follows the
        // pointer. Members after it are then not checked.
        ASSERT_NE(value, nullptr) << c.What << ": " << member;
        // Comparing JSON text keeps types apart: the number 1001 and the text "1001" do not pass
        // for each other.
        EXPECT_EQ(value->ToCompact().toStdString(), std::string(expected)) << c.What << ": " << member;
    }
}

// The desktop sizes show the rounding to whole bytes: 476.9 GB * 1073741824 is 512067475865.6 and
// is stored as 512067475866. Its location is trimmed to "Main clinic", while fields keeps the text
// with its spaces. Of its properties, numbers turn into text in fields, and empty texts, booleans,
// nulls and objects are left out. The two spellings of its MAC address become one entry.
INSTANTIATE_TEST_SUITE_P(
    Assets, SyncroAssetRecordTest,
    ::testing::Values(
        AssetCase{"desktop",
                  kDesktop,
                  {{"id", "1001"}, {"syncro_id", "1001"}, {"name", R"("FD-RECEPTION")"}, {"hostname", R"("FD-RECEPTION-HOST")"},
                   {"customer_id", "11"}, {"customer", R"("Fjord Dental AS")"}, {"location", R"("Main clinic")"},
                   {"purpose_code", R"("")"}, {"purpose", R"x("(No purpose yet)")x"}, {"purpose_overridden", "false"},
                   {"os", R"("Microsoft Windows 11 Pro")"}, {"serial", R"("SN-1001")"}, {"macs", R"("001122334455")"},
                   {"asset_type", R"("Syncro Device")"}, {"last_seen", R"("2026-03-14T07:00:00Z")"},
                   {"last_user", R"("ACME\\anna")"}, {"manufacturer", R"("Dell Inc.")"}, {"model", R"("OptiPlex 7090")"},
                   {"form_factor", R"("Desktop")"}, {"agent_version", R"("1.0.180")"}, {"ip", R"("10.0.0.21")"},
                   {"last_boot", R"("2026-03-10T06:00:00Z")"}, {"heartbeat", R"("2026-03-14T07:05:00Z")"},
                   {"cpu", R"("Intel Core i5-10500")"}, {"ram_bytes", "17179869184"},
                   {"disk_total_bytes", "512067475866"}, {"disk_free_bytes", "226022653952"}, {"online", "true"},
                   {"online_from", R"("syncro")"}, {"deleted_in_syncro", "false"}, {"tags", "[]"}, {"description", R"("")"},
                   {"syncro_notes", R"("Front desk PC")"},
                   {"fields", R"({"Location":" Main clinic ","notes":"Front desk PC","Room":"12"})"},
                   {"bitlocker_field", "false"}, {"bitlocker_state", nullptr}}},
        AssetCase{"server with embedded BitLocker data",
                  kServer,
                  {{"id", "2002"}, {"customer", R"("Kari Berg")"}, {"location", R"x("(No location)")x"},
                   {"purpose_code", R"("server")"}, {"purpose", R"("Server")"}, {"os", R"("Windows Server 2022")"},
                   {"last_seen", R"("2026-03-14T08:00:00Z")"}, {"heartbeat", R"("2026-03-14T08:00:00Z")"},
                   {"ram_bytes", "536870912"}, {"disk_total_bytes", "536870912000"}, {"disk_free_bytes", "214748364800"},
                   {"online", "true"}, {"serial", R"("")"}, {"macs", R"("")"}, {"form_factor", R"("")"},
                   {"bitlocker_state", R"("key")"}, {"bitlocker_drives", R"("C:")"},
                   {"bitlocker_checked", R"("2026-03-12T10:00:00Z")"},
                   {"bitlocker_volumes",
                    R"([{"mount_point":"C:","protection_status":"On","encryption_status":"FullyEncrypted","encryption_percentage":"100"}])"},
                   {"tpm_status", R"("Ready")"}, {"tpm_version", R"("2.0")"}, {"bitlocker_protection", R"("on")"},
                   {"bitlocker_percent", R"("100")"}}},
        AssetCase{"laptop",
                  kLaptop,
                  {{"name", R"("fd-laptop3")"}, {"customer", R"("Fjord Dental AS")"}, {"online", "false"},
                   {"form_factor", R"("Laptop")"}, {"ram_bytes", "8589934592"}, {"cpu", R"("Intel Core i7-1265U")"},
                   {"heartbeat", R"("2026-03-14T09:00:00+01:00")"}, {"last_seen", R"("")"},
                   {"fields", R"x({"memory":"8192","Splashtop UUID (Syncro link)":"0A1B2C3D4E5F"})x"}, {"bitlocker_field", "true"}}},
        AssetCase{"Mac",
                  kMac,
                  {{"customer", R"("Customer 12")"}, {"os", R"("macOS 14.2")"}, {"hostname", R"("studio-mac")"},
                   {"cpu", R"("Apple M2")"}, {"ram_bytes", "17179869184"}, {"form_factor", R"x("Desktop (all-in-one)")x"},
                   {"disk_total_bytes", "1099511627776"}, {"disk_free_bytes", "549755813888"}, {"online", nullptr},
                   {"online_from", nullptr}}},
        AssetCase{"Linux",
                  kLinux,
                  {{"customer", R"("Berg Bygg AS")"}, {"os", R"("Debian 12")"}, {"hostname", R"("nas01")"},
                   {"purpose_code", R"("onsite-backup")"}, {"purpose", R"("On-site backup")"},
                   {"disk_total_bytes", "1649267441664"}, {"disk_free_bytes", "858993459200"}, {"online", "false"}}},
        AssetCase{"missing members",
                  kMissing,
                  {{"id", "0"}, {"syncro_id", "0"}, {"name", R"("")"}, {"customer_id", "0"}, {"customer", R"("Customer 0")"},
                   {"location", R"x("(No location)")x"}, {"purpose", R"x("(No purpose yet)")x"}, {"os", R"("")"},
                   {"macs", R"("")"}, {"last_seen", R"("")"}, {"heartbeat", R"("")"}, {"cpu", R"("")"},
                   {"ram_bytes", "-1"}, {"disk_total_bytes", "-1"}, {"disk_free_bytes", "-1"}, {"online", nullptr},
                   {"fields", "{}"}, {"bitlocker_field", "false"}, {"bitlocker_state", nullptr}}},
        AssetCase{"odd sizes",
                  kOddSizes,
                  {{"purpose_code", R"("")"}, {"ram_bytes", "-1"}, {"disk_total_bytes", "-1"}, {"disk_free_bytes", "-1"}}}));

TEST_F(SyncroAssetTest, RecordMembersComeInTheirOrder)
{
    // The server asset is used because it yields the optional online and BitLocker members, which
    // other samples lack. Without them their places in the order would go unchecked.
    const JsonValue record = AssetToComputer(J(kServer), {});
    QStringList names;
    for (int i = 0; i < record.Count(); ++i)
        names << record.NameAt(i);
    EXPECT_EQ(names.join(u','),
              QStringLiteral("id,syncro_id,name,hostname,customer_id,customer,location,purpose_code,purpose,"
                             "purpose_overridden,os,serial,macs,asset_type,last_seen,last_user,manufacturer,model,"
                             "form_factor,agent_version,ip,last_boot,heartbeat,cpu,ram_bytes,disk_total_bytes,"
                             "disk_free_bytes,online,online_from,deleted_in_syncro,tags,description,syncro_notes,fields,"
                             "bitlocker_field,bitlocker_state,bitlocker_drives,bitlocker_checked,bitlocker_volumes,"
                             "tpm_status,tpm_version,bitlocker_protection,bitlocker_percent"));
}

// ---- sizes, purposes, texts --------------------------------------------------------------

TEST(SyncroAssetSizes, ParseSizeBytes)
{
    // A unit in the text comes first, and units are powers of 1024. A bare number under a name
    // that tells nothing goes by its size: 4095 is taken as GB, 4096 up to 9999999 as MB, and from
    // 10000000 on as bytes. Halves round to the even number, so 2.5 gives 2 and 3.5 gives 4. Words
    // may follow the size but not come before it, and what cannot be read, is negative or does not
    // fit gives -1.
    const struct {
        const char* text;
        // The member name supplies the unit when the text has none: 300 under free_kb is 300 *
        // 1024 = 307200 bytes.
        const char* name;
        qint64 bytes;
    } cases[] = {
        {"16 GB", "ram", 17179869184LL},       {"512", "ram_mb", 536870912LL},
        {"8", "ram", 8589934592LL},            {"8192", "memory", 8589934592LL},
        {"17179869184", "ram_bytes", 17179869184LL}, {"1,5 TB", "hdd_size", 1649267441664LL},
        {"16GiB", "x", 17179869184LL},         {"  2 kb ", "x", 2048LL},
        {"100 b", "x", 100LL},                 {"4095", "x", 4396972769280LL},
        {"4096", "x", 4294967296LL},           {"9999999", "x", 10485758951424LL},
        {"10000000", "x", 10000000LL},         {"300", "free_kb", 307200LL},
        {"2.5 B", "x", 2LL},                   {"3.5 B", "x", 4LL},
        {"16 GB RAM", "x", 17179869184LL},     {"16 Gigs", "x", 17179869184LL},
        {"n/a", "ram", -1},                    {"", "ram", -1},
        {"-5 GB", "ram", -1},                  {"about 8 GB", "ram", -1},
        {"9999999999999999999999 TB", "x", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSizeBytes(QString::fromLatin1(c.text), QString::fromLatin1(c.name)), c.bytes)
            << c.text << " / " << c.name;
}

// One drive of 8388607 TB is 2^63 - 2^40 bytes and just fits, but a second one would overflow, so
// the sum stays at the largest value. Total and free space are capped apart from each other: in
// the last case the total is capped while the free sum is still exact. If no drive tells its free
// space, the result is -1, but a free value of "0" counts as a real zero.
TEST_F(SyncroAssetTest, DriveSumsStopAtTheLargestByteCount)
{
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    const struct {
        const char* disks;
        qint64 total;
        qint64 free;
    } cases[] = {
        {R"([{"size":"250 GB","free":"100 GB"},{"size":"250 GB","free":"0"}])", 536870912000LL, 107374182400LL},
        {R"([{"size":"8388607 TB","free":"8388607 TB"},{"size":"8388607 TB","free":"8388607 TB"}])", kMost, kMost},
        {R"([{"size":"8388607 TB"},{"size":"1 GB"},{"size":"8388607 TB"}])", kMost, -1},
        {R"([{"size":"8388607 TB","free":"8388607 TB"},{"size":"8388607 TB","free":"1 GB"}])", kMost, 9223370938416889856LL},
    };
    for (const auto& c : cases) {
        // The joined text is a temporary that lives until the end of this statement, so the
        // pointer is good while J parses it. Only the two sums are kept afterwards.
        const TDiskBytes disk = AssetDiskBytes(J((QByteArray(R"({"disks":)") + c.disks + '}').constData()));
        EXPECT_EQ(disk.Total, c.total) << c.disks;
        EXPECT_EQ(disk.Free, c.free) << c.disks;
    }
}

TEST(SyncroAssetPurpose, PatternsMatchWholeWordsOnly)
{
    // Case is ignored, and a word may carry digits at its end, as in SRV01, but no further
    // letters, as in SRVC or SENSORS. The rules have an order: NAS-SRV fits both backup and
    // server, and backup wins. OBSERVER and DCARLSEN-LT hold a pattern only as part of a longer
    // word and get no code.
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"DC01", "server"},           {"srv-app", "server"},          {"SRV01", "server"},
        {"FILE-SERVER-2", "server"},  {"NAS-SRV", "onsite-backup"},   {"BB-NAS-BACKUP", "onsite-backup"},
        {"FD-BACKUP01", "onsite-backup"}, {"bkp_01", "onsite-backup"}, {"3CX-SBC", "3cx-sbc"},
        {"pbx.3cx", "3cx-sbc"},       {"YARD-SENSOR", "sensor"},      {"office-pc", ""},
        {"JONAS-PC", ""},             {"DCARLSEN-LT", ""},            {"OBSERVER", ""},
        {"SRVC-TECH", ""},            {"BACKUPPER", ""},              {"SENSORS", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const TPurpose purpose = PurposeOfName(QString::fromLatin1(c.name));
        EXPECT_EQ(purpose.Code, QString::fromLatin1(c.code)) << c.name;
    }
    EXPECT_EQ(PurposeOfName(QStringLiteral("NAS-SRV")).Label, QStringLiteral("On-site backup"));
    EXPECT_EQ(PurposeOfName(QStringLiteral("x-sensor")).Label, QStringLiteral("Site sensor"));
    EXPECT_EQ(PurposeOfName(QStringLiteral("x-3cx")).Label, QStringLiteral("3CX SBC"));
    EXPECT_EQ(PurposeOfName(QStringLiteral("dc1")).Label, QStringLiteral("Server"));
    EXPECT_EQ(PurposeOfName(QStringLiteral("JONAS-PC")).Label, QStringLiteral("(No purpose yet)"));
}

// A business name of spaces or null counts as missing, and so the person's name is next. With only
// a first or a last name there is no stray space beside it.
TEST(SyncroAssetNames, CustomerNameFallsBackToPersonThenId)
{
    EXPECT_EQ(CustomerNameOf(J(R"({"id":5,"business_name":"  Fjord AS "})")), QStringLiteral("Fjord AS"));
    EXPECT_EQ(CustomerNameOf(J(R"({"id":5,"business_name":" ","firstname":"Ola"})")), QStringLiteral("Ola"));
    EXPECT_EQ(CustomerNameOf(J(R"({"id":5,"business_name":null,"lastname":"Nordmann"})")), QStringLiteral("Nordmann"));
    EXPECT_EQ(CustomerNameOf(J(R"({"id":5})")), QStringLiteral("Customer 5"));
}

// ---- lookup primitives ----------------------------------------------------------------------

TEST(SyncroAssetLookup, PathsAreExactSearchesIgnoreAsciiCase)
{
    // The sample holds traps for each lookup: an object and a scalar under the same name, names
    // that differ only in case or outer spaces, and a cpu inside the customer that comes before
    // the one to be found.
    const JsonValue asset = J(R"({"A":{"b":{"c":" x "}},"properties":{" Location ":{"x":1},"location":"Oslo","LOCATION":"Bergen"},
                                  "customer":{"cpu":"hidden"},"deep":{"CPU":"found","cpu":{"n":1}}})");
    EXPECT_EQ(NestedText(asset, {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}), QStringLiteral(" x "));
    EXPECT_EQ(NestedText(asset, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), QString());
    EXPECT_EQ(NestedText(asset, {QStringLiteral("A"), QStringLiteral("b")}), QString());  // an object is no scalar
    // Unlike NestedText, which returned " x " for the same place, this trims both the path and the
    // result. An empty step between two dots matches nothing.
    EXPECT_EQ(DottedPathText(asset, QStringLiteral(" A.b.c ")), QStringLiteral("x"));
    EXPECT_EQ(DottedPathText(asset, QStringLiteral("A..b.c")), QString());
    EXPECT_EQ(DottedPathText(asset, QStringLiteral("  ")), QString());
    // The first scalar member whose name matches (the object named the same is passed over).
    EXPECT_EQ(PropertyText(asset, QStringLiteral(" location")), QStringLiteral("Oslo"));
    // The embedded customer is never searched.
    const JsonValue* hit = FindScalarDeep(asset, {QStringLiteral("cpu")}, 5);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Text(), QStringLiteral("found"));
    // The last argument limits how deep the search goes. With 0 only the top level is looked at,
    // and cpu lies one level further in.
    EXPECT_EQ(FindScalarDeep(asset, {QStringLiteral("cpu")}, 0), nullptr);
    // Looks for an object or array, so it passes over the text under CPU, which the scalar search
    // returned, and takes the object under cpu.
    const JsonValue* container = FindContainerDeep(asset, QStringLiteral("cpu"), 5);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->IsObject());
}

TEST(SyncroAssetLookup, OuterLevelWinsOverAliasOrder)
{
    // Any of the last-seen names at the top wins over all of them deeper in.
    const JsonValue asset = J(R"({"properties":{"last_seen":"2026-01-01T00:00:00Z"},"last_check_in":"2026-03-14T08:00:00Z"})");
    // The date inside properties comes first in the text, and its name may come first among the
    // aliases, but the level decides before either of them.
    EXPECT_EQ(AssetLastSeen(asset), QStringLiteral("2026-03-14T08:00:00Z"));
    // Online aliases: a value that reads neither way passes on to the next alias.
    EXPECT_TRUE(AssetOnline(J(R"({"Online":"Yes"})")).Online);
    // Surrounding spaces and case do not matter for the value, so " Disconnected " reads as
    // offline. Found tells that some alias gave an answer; Online means nothing without it.
    const TAssetOnline passed = AssetOnline(J(R"({"online":"perhaps","agent_status":" Disconnected "})"));
    EXPECT_TRUE(passed.Found);
    EXPECT_FALSE(passed.Online);
    EXPECT_FALSE(AssetOnline(J(R"({"online":"perhaps"})")).Found);
    // The agent's offline trigger is asked before the online members, so it overrules the plain
    // true beside it.
    const TAssetOnline trigger = AssetOnline(J(R"({"online":true,"rmm_store":{"triggers":{"agent_offline_triggered":"TRUE"}}})"));
    EXPECT_TRUE(trigger.Found);
    EXPECT_FALSE(trigger.Online);
}

TEST(SyncroAssetLookup, NewestAgentTimeKeepsTheFirstOfEqualTimes)
{
    // Both valid times are 08:00 UTC, so only the order decides between them. The later dates of
    // 2030 lie in the embedded customer and in a list, where they must not count, and "tomorrow"
    // is no time at all.
    const JsonValue asset = J(R"({"a":{"updated_at":"2026-03-14T08:00:00Z"},"b":{"last_ping":"2026-03-14T09:00:00+01:00"},
                                  "customer":{"updated_at":"2030-01-01T00:00:00Z"},"list":[{"seen":"2030-01-01T00:00:00Z"}],
                                  "c":{"check":"tomorrow"}})");
    const TAgentTime newest = NewestAgentTime(asset);
    EXPECT_EQ(newest.Text, QStringLiteral("2026-03-14T08:00:00Z"));
    EXPECT_EQ(newest.Path, QStringLiteral("a.updated_at"));
    // Without any time the path is empty, which a caller can use to tell that nothing was found.
    EXPECT_EQ(NewestAgentTime(J(R"({"x":1})")).Path, QString());
}

TEST(SyncroAssetFields, BitLockerFieldsStayOutOfTheCustomFields)
{
    const JsonValue asset = J(R"({"properties":{"BitLocker key":"in the vault","Recovery Key ID":"42","Other":"x 123456-234567-345678-456789-567890-678901-789012-890123",
                                  "Room":7,"Owner":"Kari","On":true}})");
    // A field is left out if its name speaks of BitLocker or a recovery key, or if its text holds
    // a key, as Other does. The boolean On is left out like the flag of the desktop sample.
    EXPECT_EQ(CustomFieldsOf(asset).ToCompact(), QByteArray(R"({"Room":"7","Owner":"Kari"})"));
    EXPECT_TRUE(HasKeyInCustomField(asset));
    // A telling name alone is not enough here: the text must hold a key in full form.
    EXPECT_FALSE(HasKeyInCustomField(J(R"({"properties":{"BitLocker key":"in the vault","n":123456}})")));
    // The same key stands twice in the text, as arg fills both places, and is returned once.
    EXPECT_EQ(RecoveryKeysIn(QStringLiteral("a %1 b %1 c").arg(QString::fromLatin1(kKey))), QStringList{QString::fromLatin1(kKey)});
    EXPECT_FALSE(HoldsRecoveryKey(QStringLiteral("123456-234567-345678-456789-567890-678901-789012")));
}

// ---- the [SyncroFields] overrides -----------------------------------------------------------

TEST_F(SyncroAssetTest, OverridesReplaceTheWholeSearch)
{
    // The asset holds normal aliases beside the custom paths, such as "Alias CPU" and 4 GB of
    // memory, so a reader that still searched by name would return a wrong value and be noticed.
    const JsonValue asset = J(R"({"online":true,"cpu_name":"Alias CPU","ram_gb":4,
                                  "properties":{"grp":{"on":"offline","cpu":" Custom CPU ","ram_gb":16,"seen":"yesterday",
                                  "kind":"Tower","host":"h1","free":"10 GB"}},
                                  "disks":[{"size":"250 GB","free":"100 GB"}]})");
    UseOverrides(QStringLiteral("online = properties.grp.on\nCPU=properties.grp.cpu\nRam=properties.grp.ram_gb\n"
                                "LastSeen=properties.grp.seen\nComputerType=properties.grp.kind\nHostname=properties.grp.host\n"
                                "DiskFree=properties.grp.free\n"));
    // Names of overrides ignore case, and spaces around the equals sign do not matter: the line
    // was written as "online = ...".
    EXPECT_EQ(SyncroFieldOverride(QStringLiteral("ONLINE")), QStringLiteral("properties.grp.on"));
    const TAssetOnline online = AssetOnline(asset);
    EXPECT_TRUE(online.Found);
    EXPECT_FALSE(online.Online);
    EXPECT_EQ(AssetCpu(asset), QStringLiteral("Custom CPU"));
    EXPECT_EQ(AssetRamBytes(asset), 17179869184LL);  // the path's ending decides the unit
    // A text from an override is returned as it stands, even if it is no date.
    EXPECT_EQ(AssetLastSeen(asset), QStringLiteral("yesterday"));
    EXPECT_EQ(AssetFormFactor(asset), QStringLiteral("Tower"));
    EXPECT_EQ(AssetHostname(asset), QStringLiteral("h1"));
    const TDiskBytes disk = AssetDiskBytes(asset);
    EXPECT_EQ(disk.Total, -1);  // only DiskFree set: the lists are not searched
    EXPECT_EQ(disk.Free, 10737418240LL);

    // A path that finds nothing gives nothing; there is no fallback.
    UseOverrides(QStringLiteral("Online=properties.missing\nCpu=properties.none\n"));
    // The asset still has online: true at the top, but a set path shuts out the search even when
    // it leads nowhere.
    EXPECT_FALSE(AssetOnline(asset).Found);
    EXPECT_EQ(AssetCpu(asset), QString());

    // A settings file that cannot be read leaves the list empty.
    QFile::remove(TAppSettings::FileName());
    // A folder under the file's name exists but cannot be opened as a file. The file has to be
    // removed first, since a folder cannot take its place otherwise.
    QDir().mkpath(TAppSettings::FileName());
    LoadSyncroFieldOverrides();
    // The load empties the list before it reads, so the overrides set above do not outlive a
    // failed read.
    EXPECT_EQ(SyncroFieldOverride(QStringLiteral("Online")), QString());
    // With no override left, the search by name is back and finds the outer online member.
    EXPECT_TRUE(AssetOnline(asset).Online);
}
