/*
 * Runs whole downloads and single-device reloads against a local Syncro server and compares the
 * result, the requests, the progress texts and the cache. A download reads all customer pages,
 * then all asset pages, then asks for BitLocker per Windows computer; it returns its result and
 * leaves saving to the caller. A reload needs a saved download, fetches one device and merges it
 * into the cache itself. The last tests change the cache or the BitLocker status from a server
 * hook in the middle of a request, to show that neither operation overwrites what the other
 * stored.
 */
#include "sources/SyncroDownload.h"

#include "core/Basics.h"
#include "fixtures/SyncroFixture.h"
#include "sources/LocalBackend.h"
#include "sources/SyncroCache.h"
#include "sources/SyncroClient.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

// Has to stand in the global namespace beside QString for GoogleTest to find it; failed
// comparisons then show readable text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::LocaleScope;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureRequest;
using pelidor::test::SyncroFixture;

namespace {

JsonValue J(const QByteArray& text)
{
    return JsonValue::Parse(text);
}

// Answers the message of the E that f throws. Exceptions of other types pass through and fail the
// test, and the marker text equals no expected sentence.
template <typename E, typename F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

// Builds the JSON of one asset by joining text, so the arguments must not hold quotes or
// backslashes. The default system is Windows, which makes a download or reload ask for BitLocker
// too; tests that do not want that request pass a Linux name. Without a location the property is
// left out, not sent empty.
QByteArray Asset(int id, const char* name, int customerId, const char* location = nullptr, const char* os = "Windows 11 Pro")
{
    QByteArray properties = QByteArray(R"("os_name":")") + os + '"';
    if (location)
        properties += QByteArray(R"(,"Location":")") + location + '"';
    return "{\"id\":" + QByteArray::number(id) + ",\"name\":\"" + name + "\",\"customer_id\":" + QByteArray::number(customerId) +
           ",\"asset_type\":\"Syncro Device\",\"properties\":{" + properties + "}}";
}

QStringList Names(const JsonValue& download)
{
    QStringList names;
    // A download without a computers array gives an empty list here instead of a crash.
    const JsonValue* computers = JArr(download, u"computers");
    for (int i = 0; computers && i < computers->Count(); ++i)
        names << JStr(computers->At(i), u"name");
    return names;
}

class SyncroDownloadTest : public test::EnvTest {
protected:
    void TearDown() override { pelidor::testing::ResetProcessState(); }

    // The upper-case subdomain goes through the normalising on every run. The result is not in the
    // cache until a test saves it.
    JsonValue Download(const SyncroProgress& progress = {})
    {
        return DownloadSyncroData(QStringLiteral("ACME"), SyncroFixture::Token(), progress);
    }
    QString Reload(qint64 id) { return ReloadSyncroDevice(QStringLiteral("acme"), SyncroFixture::Token(), id); }

    // A stored download with the given computers.
    static void StoreDownload(const QByteArray& computers)
    {
        // The odd last_sync values are markers: a reload that touched them would show up, because
        // "f" is no time a real run would write.
        SaveSyncroCache(J(R"({"computers":)" + computers +
                          R"(,"customers":2,"last_sync":{"status":"ok","started_at":"s","finished_at":"f","computers_seen":9,"error":""}})"));
    }

    int SleptMs() const
    {
        const std::vector<int> sleeps = Clock->Sleeps();
        return std::accumulate(sleeps.begin(), sleeps.end(), 0);
    }

    // Noon UTC handed over as local time, so the expected time stamps hold in whatever time zone
    // the tests run.
    std::shared_ptr<test::ManualClock> Clock = std::make_shared<test::ManualClock>(
        QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC).toLocalTime());
    test::ClockScope Scope{Clock};
    // Two entries per page, so five customers or five assets take three pages.
    SyncroFixture Fixture{2};
};

}  // namespace

TEST_F(SyncroDownloadTest, FullDownloadPagesSortsAndGoesIntoTheCache)
{
    LocaleScope locale(QLocale(QLocale::NorwegianBokmal, QLocale::Norway));
    Fixture.AddCustomer(R"({"id":1,"business_name":"Berg"})");
    Fixture.AddCustomer(R"({"id":2,"business_name":"Berg Bygg"})");
    Fixture.AddCustomer(R"({"id":3,"business_name":"Fjord"})");
    Fixture.AddCustomer(R"({"id":3,"business_name":"Fjord Dental"})");  // a later entry replaces an earlier one
    Fixture.AddCustomer(R"({"id":4,"firstname":"Kari","lastname":"Nordmann"})");
    Fixture.AddAsset(Asset(21, "AA", 2, "Yard"));
    Fixture.AddAsset(Asset(11, "Z-PC", 1, "Head office"));
    Fixture.AddAsset(Asset(12, "b-pc", 1, "Yard", "Debian 12"));
    Fixture.AddAsset(Asset(13, "A-PC", 1, "Yard"));
    Fixture.AddAsset(Asset(31, "X-RAY", 3));
    // Only asset 11 gets a BitLocker answer with a key. Asset 12 runs Debian and is not asked, and
    // 13, 21 and 31 are asked without an answer prepared for them.
    Fixture.SetBitLocker(11, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{7}})));

    std::vector<std::pair<QString, int>> progress;
    const JsonValue download = Download([&](const QString& text, int percent) { progress.emplace_back(text, percent); });

    // Sorted by customer, then location, then name: Z-PC comes first because "Head office"
    // precedes "Yard", and AA follows all of Berg because its customer is Berg Bygg.
    EXPECT_EQ(Names(download), (QStringList{QStringLiteral("Z-PC"), QStringLiteral("A-PC"), QStringLiteral("b-pc"),
                                            QStringLiteral("AA"), QStringLiteral("X-RAY")}));
    const JsonValue& computers = *JArr(download, u"computers");
    EXPECT_EQ(JStr(computers.At(0), u"customer"), QStringLiteral("Berg"));
    EXPECT_EQ(JStr(computers.At(4), u"customer"), QStringLiteral("Fjord Dental"));
    EXPECT_EQ(JStr(computers.At(0), u"bitlocker_state"), QStringLiteral("key"));
    EXPECT_EQ(JStr(computers.At(2), u"bitlocker_state"), QStringLiteral("not supported"));
    EXPECT_EQ(JStr(computers.At(1), u"bitlocker_state"), QStringLiteral("not reported"));
    // Five entries were sent but two share id 3, so four customers count.
    EXPECT_EQ(JInt(download, u"customers"), 4);
    const JsonValue* lastSync = JObj(download, u"last_sync");
    // The clock moves only by the recorded pauses: nine of 400 ms make 3600 ms, hence a finish at
    // 12:00:03.600.
    EXPECT_EQ(lastSync->ToCompact(),
              QByteArray(R"({"status":"ok","started_at":"2026-03-14T12:00:00.000Z","finished_at":"2026-03-14T12:00:03.600Z",)"
                         R"("computers_seen":5,"error":""})"));

    // All paging is over before the first BitLocker request goes out.
    EXPECT_EQ(Fixture.Paths().mid(0, 6),
              (QStringList{QStringLiteral("/customers?page=1"), QStringLiteral("/customers?page=2"),
                           QStringLiteral("/customers?page=3"), QStringLiteral("/customer_assets?page=1"),
                           QStringLiteral("/customer_assets?page=2"), QStringLiteral("/customer_assets?page=3")}));
    // The slash at the end matters: it matches the requests for a single device but not the pages,
    // which go on with a question mark.
    EXPECT_EQ(Fixture.CountPaths(QStringLiteral("/customer_assets/")), 4);  // the four Windows computers
    // Three customer pages and two asset pages pause 400 ms each, then one per BitLocker check.
    EXPECT_EQ(SleptMs(), 5 * 400 + 4 * 400);

    const std::vector<std::pair<QString, int>> pages(progress.begin(), progress.begin() + 6);
    // Customers fill 0 to 10 percent and assets 10 to 90, rounded to the nearest: page 3 of 3
    // customers gives 10 * 2 / 3 = 6.67, so 7, and page 2 of 3 assets gives 10 + 80 / 3 = 36.67,
    // so 37. The total is known only from the first answer, which is why each first page says "of
    // 1".
    EXPECT_EQ(pages, (std::vector<std::pair<QString, int>>{
                         {QStringLiteral("Syncro test sync: customers, page 1 of 1..."), 0},
                         {QStringLiteral("Syncro test sync: customers, page 2 of 3..."), 3},
                         {QStringLiteral("Syncro test sync: customers, page 3 of 3..."), 7},
                         {QStringLiteral("Syncro test sync: assets, page 1 of 1..."), 10},
                         {QStringLiteral("Syncro test sync: assets, page 2 of 3..."), 37},
                         {QStringLiteral("Syncro test sync: assets, page 3 of 3..."), 63}}));
    EXPECT_EQ(progress.back().first, QStringLiteral("Syncro test sync: BitLocker check 4 of 4..."));

    // Stored and read back as the local back end answers from it.
    SaveSyncroCache(download);
    EXPECT_EQ(*LoadSyncroCache(), download);
    const JsonValue list = BuildComputerList(true);
    EXPECT_EQ(JArr(list, u"computers")->Count(), 5);
}

TEST_F(SyncroDownloadTest, EmptyAccount)
{
    std::vector<std::pair<QString, int>> progress;
    const JsonValue download = Download([&](const QString& text, int percent) { progress.emplace_back(text, percent); });
    EXPECT_EQ(JArr(download, u"computers")->Count(), 0);
    EXPECT_EQ(JInt(download, u"customers"), 0);
    EXPECT_EQ(JInt(JObj(download, u"last_sync"), u"computers_seen"), 0);
    // With no computers there is no BitLocker step, so the texts end with the first asset page.
    EXPECT_EQ(progress, (std::vector<std::pair<QString, int>>{{QStringLiteral("Syncro test sync: customers, page 1 of 1..."), 0},
                                                              {QStringLiteral("Syncro test sync: assets, page 1 of 1..."), 10}}));
}

TEST_F(SyncroDownloadTest, PagesStopAfter1000)
{
    Fixture.SetReportedPages(1500);
    // Gives the assets a total of their own, so that only the customers run into the limit.
    Fixture.Server().On(QStringLiteral("GET"), QStringLiteral("/api/v1/customer_assets"),
                        FixtureAnswer::Json(200, R"({"assets":[],"meta":{"total_pages":1}})"));
    Download();
    EXPECT_EQ(Fixture.CountPaths(QStringLiteral("/customers?")), 1000);
    // The list counts from 0, so entry 999 is the thousandth and last customer page.
    EXPECT_EQ(Fixture.Paths().at(999), QStringLiteral("/customers?page=1000"));
}

TEST_F(SyncroDownloadTest, FailingPageFailsTheDownloadButBitLockerNeverDoes)
{
    Fixture.AddCustomer(R"({"id":1})");
    Fixture.AddAsset(Asset(11, "PC", 1));
    // An unreadable BitLocker answer must not cost the computer its place in the download.
    Fixture.SetBitLocker(11, FixtureAnswer::Json(200, "not json"));
    EXPECT_EQ(JArr(Download(), u"computers")->Count(), 1);

    // Fails an asset page after the customers were read: the download throws instead of returning
    // half a result.
    Fixture.Server().On(QStringLiteral("GET"), QStringLiteral("/api/v1/customer_assets?page=1"), FixtureAnswer::Json(502, ""));
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { Download(); }), QStringLiteral("Syncro answered 502 for /customer_assets?page=1."));
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { DownloadSyncroData(QStringLiteral("acme"), QStringLiteral("bad"), {}); }),
              QStringLiteral("Syncro did not accept the API token (401)."));
}

TEST_F(SyncroDownloadTest, FieldCatalogueListsNamesAndKinds)
{
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The two assets disagree on purpose. A null gives way to the text seen later, a date stays a
    // date although the other value is plain text, and an empty list still counts as a list.
    Fixture.AddAsset(R"({"id":1,"Flag":false,"note":null,"when":"2026-03-14 08:00","list":[{"x":1}],"props":{"a":"t","b":[]},
                        "customer":{"id":9}})");
    Fixture.AddAsset(R"({"id":2,"Flag":true,"note":"now text","when":"later","list":[]})");
    Download();
    const QByteArray bytes = test::ReadFileBytes(SyncroFieldsFileName());
    EXPECT_EQ(SyncroFieldsFileName(), Env.ConfigFolder() + QStringLiteral("/syncro-fields.txt"));
    // The file starts with a UTF-8 byte order mark and uses CRLF. Names are sorted without regard
    // to case, so Flag stands between customer.id and id. Objects appear only through their
    // members, as in props.a, and members of list entries get "[]", as in list[].x.
    EXPECT_EQ(bytes.toStdString(),
              std::string("\xEF\xBB\xBF"
                             "Fields Syncro sends for an asset, from the last Syncro test sync.\r\n"
                             "Looked at 2 assets. Only names and types are listed, plus the values of true/false and date fields.\r\n"
                             "\r\n"
                             "customer.id = number\r\n"
                             "Flag = true/false: both seen\r\n"
                             "id = number\r\n"
                             "list = list\r\n"
                             "list[].x = number\r\n"
                             "note = text\r\n"
                             "props.a = text\r\n"
                             "props.b = list\r\n"
                             "when = date, for example 2026-03-14 08:00\r\n"));
}

TEST_F(SyncroDownloadTest, ReloadNeedsAStoredDownloadWithComputers)
{
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { Reload(5); }), QStringLiteral("There is no Syncro download yet. Press Reload first."));
    SaveSyncroCache(J(R"({"customers":0})"));
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { Reload(5); }),
              QStringLiteral("The local copy of the Syncro download has no computers."));
    // Both refusals come before anything is sent.
    EXPECT_EQ(Fixture.Server().RequestCount(), 0);
}

TEST_F(SyncroDownloadTest, ReloadReplacesRemovesOrAppendsOneDevice)
{
    // Id 5 is stored twice, and the fixture knows neither asset 6 nor asset 7 yet.
    StoreDownload(R"([{"syncro_id":5,"name":"old five","customer_id":2,"customer":"Berg Bygg"},{"syncro_id":6,"name":"six"},
                      {"syncro_id":5,"name":"second five"},{"syncro_id":7,"name":"seven"}])");
    Fixture.AddAsset(Asset(5, "NEW-FIVE", 2, nullptr, "Ubuntu"));
    Fixture.AddAsset(Asset(8, "EIGHT", 1, nullptr, "Ubuntu"));

    EXPECT_EQ(Reload(5), QStringLiteral("updated"));
    JsonValue stored = *LoadSyncroCache();
    // The new record takes the place of the first match, and the second one with the same id is
    // dropped.
    EXPECT_EQ(Names(stored), (QStringList{QStringLiteral("NEW-FIVE"), QStringLiteral("six"), QStringLiteral("seven")}));
    EXPECT_EQ(JStr(JArr(stored, u"computers")->At(0), u"customer"), QStringLiteral("Berg Bygg"));  // from the stored records
    // A reload leaves the customer count and the times of the last full download as they were.
    EXPECT_EQ(JInt(stored, u"customers"), 2);
    EXPECT_EQ(JStr(JObj(stored, u"last_sync"), u"finished_at"), QStringLiteral("f"));

    // The fixture has no asset 7, so its record is removed. Asset 8 is not stored yet and goes to
    // the end.
    EXPECT_EQ(Reload(7), QStringLiteral("gone"));
    EXPECT_EQ(Reload(8), QStringLiteral("updated"));
    EXPECT_EQ(Names(*LoadSyncroCache()), (QStringList{QStringLiteral("NEW-FIVE"), QStringLiteral("six"), QStringLiteral("EIGHT")}));

    Fixture.SetAssetAnswer(6, FixtureAnswer::Json(500, "{}"));
    // Only a missing device counts as gone. A server error throws and leaves all three stored
    // records in place.
    EXPECT_THROW(Reload(6), ESyncroStatus);
    EXPECT_EQ(Names(*LoadSyncroCache()).size(), 3);
}

TEST_F(SyncroDownloadTest, ReloadAcceptsAnAnswerWithoutTheAssetWrapper)
{
    StoreDownload(R"([{"syncro_id":5,"name":"old"}])");
    // The asset stands at the top level here, without an "asset" object around it.
    Fixture.SetAssetAnswer(5, FixtureAnswer::Json(200, Asset(5, "BARE", 1, nullptr, "Debian")));
    EXPECT_EQ(Reload(5), QStringLiteral("updated"));
    EXPECT_EQ(Names(*LoadSyncroCache()), QStringList{QStringLiteral("BARE")});
}

TEST_F(SyncroDownloadTest, ReloadDoesNotOverwriteADownloadSavedMeanwhile)
{
    StoreDownload(R"([{"syncro_id":5,"name":"old five"}])");
    Fixture.AddAsset(Asset(5, "NEW-FIVE", 1, nullptr, "Debian"));
    // While the service answers the reload, a full download finishes and is saved.
    Fixture.SetOnRequest([](const FixtureRequest& request) {
        // Saves a newer download while the reload waits for its answer. Matching the end of the
        // path keeps other requests from triggering it.
        if (request.Path.endsWith(QLatin1String("/customer_assets/5")))
            StoreDownload(R"([{"syncro_id":4,"name":"four"},{"syncro_id":5,"name":"five from the download"},{"syncro_id":77,"name":"new"}])");
    });
    EXPECT_EQ(Reload(5), QStringLiteral("updated"));
    // The device is merged into the cache as it is after the answer. Writing back the copy read at
    // the start would lose "four" and "new".
    EXPECT_EQ(Names(*LoadSyncroCache()), (QStringList{QStringLiteral("four"), QStringLiteral("NEW-FIVE"), QStringLiteral("new")}));
}

TEST_F(SyncroDownloadTest, ReloadRacingTheBitLockerPassOfADownloadLosesNothing)
{
    StoreDownload(R"([{"syncro_id":1,"name":"one"}])");
    {
        // The lock guards the status shared by download and reload. The inner block releases it
        // before Download() starts.
        std::lock_guard guard(BitLockerStatusLock());
        // Asset 50 is not in the account, so the download has to drop this old entry.
        SaveBitLockerStatus(J(R"({"50":{"state":"key","drives":"C:","checked_at":"2026-03-01T00:00:00.000Z"}})"));
    }
    Fixture.AddCustomer(R"({"id":1,"business_name":"Berg"})");
    for (int id : {1, 2, 3}) {
        Fixture.AddAsset(Asset(id, qPrintable(QStringLiteral("PC%1").arg(id)), 1));
        Fixture.SetBitLocker(id, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("C:")}, {{}})));
    }
    // Asset 4 joins the account after the download listed its assets; a technician
    // reloads it while the download's BitLocker pass asks asset 2.
    Fixture.SetAssetAnswer(4, FixtureAnswer::Json(200, "{\"asset\":" + Asset(4, "PC4", 1) + "}"));
    Fixture.SetBitLocker(4, FixtureAnswer::Json(200, SyncroFixture::BitLockerAnswer({QStringLiteral("D:")}, {{9}})));
    QString reloaded;
    Fixture.SetOnRequest([&](const FixtureRequest& request) {
        // Reload(4) sends requests of its own through this hook. The path test lets them pass, and
        // the check on reloaded keeps the reload to a single run.
        if (!request.Path.endsWith(QLatin1String("/customer_assets/2/bitlocker")) || !reloaded.isEmpty())
            return;
        try {
            reloaded = Reload(4);
        } catch (const std::exception& e) {
            // Keeps the failure as text instead of letting it leave the hook, so the comparison
            // below shows the reason.
            reloaded = QStringLiteral("failed: ") + ExceptionMessage(e);
        }
    });

    const JsonValue download = Download();
    EXPECT_EQ(reloaded, QStringLiteral("updated"));

    std::lock_guard guard(BitLockerStatusLock());
    const JsonValue status = LoadBitLockerStatus();
    QStringList ids;
    for (int i = 0; i < status.Count(); ++i)
        ids << status.NameAt(i);
    ids.sort();
    // 50 is gone because the account no longer has it, yet 4 stays although the download never
    // listed it. A pass that wrote back only its own list would lose 4.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(JStr(JObj(status, u"4"), u"state"), QStringLiteral("key"));
    EXPECT_EQ(JStr(JObj(status, u"4"), u"drives"), QStringLiteral("D:"));
    // The reload's record went into the stored download, with its BitLocker state.
    const JsonValue stored = *LoadSyncroCache();
    // The download itself was not saved, so the cache holds the old record and the one the reload
    // appended.
    EXPECT_EQ(Names(stored), (QStringList{QStringLiteral("one"), QStringLiteral("PC4")}));
    EXPECT_EQ(JStr(JArr(stored, u"computers")->At(1), u"bitlocker_state"), QStringLiteral("key"));
    // Asset 4 came too late for the asset pages, so the returned download has only the three
    // listed ones.
    EXPECT_EQ(Names(download).size(), 3);
}

TEST_F(SyncroDownloadTest, ReloadWritesNothingWhenTheDownloadSavedMeanwhileHasNoComputers)
{
    StoreDownload(R"([{"syncro_id":5,"name":"old five"}])");
    Fixture.AddAsset(Asset(5, "NEW-FIVE", 1, nullptr, "Debian"));
    Fixture.SetOnRequest([](const FixtureRequest& request) {
        // The first check finds computers and passes; they vanish while the request is under way,
        // so the reload has to check again before it writes.
        if (request.Path.endsWith(QLatin1String("/customer_assets/5")))
            SaveSyncroCache(J(R"({"customers":1})"));
    });
    EXPECT_EQ(MessageOf<ESyncroPoc>([&] { Reload(5); }),
              QStringLiteral("The local copy of the Syncro download has no computers."));
    // The cache still equals what the hook saved, without a computers array added to it.
    EXPECT_EQ(*LoadSyncroCache(), J(R"({"customers":1})"));
}
