// The RMM download without the service's pauses: turning 10,000 assets (agent inventory,
// custom fields, a BitLocker object on every fourth) into computer records, sorting them
// by customer, location and name, and writing the protected cache; and the whole of it in
// one go.

#include "sources/SyncroAsset.h"
#include "sources/SyncroCache.h"
#include "sources/SyncroDownload.h"

#include "BenchMain.h"

#include <vector>

using namespace pelidor;

namespace {

// The assets made, the space reserved and the items per second all follow this one count, so they
// stay in step when it changes.
const int kAssets = bench::Sized(10000);

JsonValue MakeAsset(int i)
{
    // Starts with a comma because it is appended after the last member of "properties"; for the
    // other assets the empty string leaves the JSON valid. Its own marker is filled here, as no
    // arg() call follows its insertion below.
    const QString bitlocker =
        i % 4 == 0 ? QStringLiteral(R"(,"bitlocker":{"supported":true,"tpm_status":"Ready","tpm_specification_version":"2.0",
                                     "last_checked_at":"2026-03-13T08:00:00Z","volumes":[{"mount_point":"C:","protection_status":"On",
                                     "encryption_status":"FullyEncrypted","encryption_percentage":100,"recovery_keys":[{"id":%1}]}]})")
                         .arg(i + 1)
                   : QString();
    // Markers are filled from the lowest number up, so the arg() calls must keep this order, and a
    // digit must not directly follow a marker, or it is read as part of the number. Asset 28
    // becomes id 29, WS-29, customer 28, minute 28, offline alert true, Site 8, a GUID ending in
    // 00000000001c, MAC 02:00:00:00:00:1c, and a BitLocker object with key id 29.
    const QString text =
        QStringLiteral(R"({"id":%1,"name":"WS-%1","customer_id":%2,"asset_type":"Syncro Device","asset_serial":"SER%1Z",
            "customer":{"id":%2,"business_name":"Customer %2 AS","email":"it@customer%2.example"},
            "rmm_store":{"updated_at":"2026-03-14T07:%3:00Z","triggers":{"agent_offline_triggered":%4}},
            "properties":{"Location":"Site %5","notes":"Front desk","ScreenConnect GUID":"00000000-0000-4000-8000-%6",
              "Room":%5,"Splashtop":"st-business://com.splashtop.business?account=&uuid=%6",
              "kabuto_information":{"last_synced_at":"2026-03-14T07:%3:00Z","last_user":"CORP\\user%1",
                "general":{"name":"ws-%1","manufacturer":"Dell Inc.","model":"OptiPlex 7090","form_factor":"Desktop",
                           "agent_version":"1.0.180","ip":"10.%5.%3.1"},
                "os":{"name":"Microsoft Windows 11 Pro","last_boot_time":"2026-03-10T06:00:00Z"},
                "cpu":{"name":"Intel(R) Core(TM) i5-10500 CPU @ 3.10GHz","cores":6},"ram":"16 GB",
                "network_adapters":[{"name":"Ethernet","mac_address":"02:00:00:%7"},{"name":"Wi-Fi","mac_address":null}],
                "drives":[{"name":"C:","size":"476 GB","free":"210 GB"},{"name":"D:","size":"931 GB","free":"800 GB"}],
                "installed_software":[{"name":"Office"},{"name":"Chrome"},{"name":"7-Zip"}]}%8}})")
            .arg(i + 1)
            .arg(i % 1000)
            .arg(i % 60, 2, 10, QLatin1Char('0'))
            .arg(i % 7 ? QStringLiteral("false") : QStringLiteral("true"))
            .arg(i % 20)
            .arg(i, 12, 16, QLatin1Char('0'))
            .arg(QStringLiteral("%1:%2:%3")
                     .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                     .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                     .arg(i & 0xFF, 2, 16, QLatin1Char('0')))
            .arg(bitlocker);
    return JsonValue::Parse(text);
}

const std::vector<JsonValue>& Assets()
{
    // Built on the first call and then shared by all the benchmarks, which only read it. A
    // benchmark that times the conversion calls Assets() before its loop, so that making and
    // parsing the JSON is not counted.
    static const std::vector<JsonValue> assets = [] {
        std::vector<JsonValue> list;
        list.reserve(kAssets);
        for (int i = 0; i < kAssets; ++i)
            list.push_back(MakeAsset(i));
        return list;
    }();
    return assets;
}

TCustomerNames Customers()
{
    TCustomerNames names;
    // Only even ids get an entry, so assets of odd customers have just the business name they
    // carry themselves. The two sources differ in their text: customer 8 is "Customer 8 Holdings"
    // here and "Customer 8 AS" in the asset.
    for (int c = 0; c < 1000; c += 2)  // half of them named by the customers pages
        names.insert(c, QStringLiteral("Customer %1 Holdings").arg(c));
    return names;
}

std::vector<JsonValue> Convert()
{
    // The names are built anew on each call, so their 500 insertions are part of the time wherever
    // Convert() runs inside a loop.
    const TCustomerNames customers = Customers();
    std::vector<JsonValue> records;
    records.reserve(kAssets);
    for (const JsonValue& asset : Assets())
        records.push_back(AssetToComputer(asset, customers));
    return records;
}

// Takes the records by value and moves each one into the array, so a caller that is done with its
// vector should pass it with std::move or as a temporary to spare the copy.
JsonValue DownloadObject(std::vector<JsonValue> records)
{
    JsonValue computers = JsonValue::Array();
    for (JsonValue& r : records)
        computers.Append(std::move(r));
    JsonValue download = JsonValue::Object();
    download.Add(QStringLiteral("computers"), std::move(computers));
    download.Add(QStringLiteral("customers"), JsonValue::Number(qint64(1000)));
    download.Add(QStringLiteral("last_sync"), JsonValue::Parse(QByteArray(
        R"({"status":"ok","started_at":"2026-03-14T08:00:00.000Z","finished_at":"2026-03-14T08:09:00.000Z","computers_seen":10000,"error":""})")));
    return download;
}

void BM_AssetsToRecords(benchmark::State& state)
{
    Assets();
    // Done ahead of the loop, so that loading the overrides is not counted as conversion.
    LoadSyncroFieldOverrides();
    for (auto _ : state) {
        std::vector<JsonValue> records = Convert();
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_AssetsToRecords)->Unit(benchmark::kMillisecond);

void BM_SortRecords(benchmark::State& state)
{
    const std::vector<JsonValue> records = Convert();
    for (auto _ : state) {
        state.PauseTiming();
        // Sorting works in place, so without a fresh copy every iteration after the first would
        // sort a sorted list. The records come in asset order, where those of one customer lie
        // 1,000 apart. As 20 divides 1,000, they also share one site, which leaves the name to
        // order them.
        std::vector<JsonValue> copy = records;
        state.ResumeTiming();
        SortComputers(copy);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_SortRecords)->Unit(benchmark::kMillisecond);

void BM_SaveCache(benchmark::State& state)
{
    // Converted and wrapped once, so the loop times the saving alone; the records are left
    // unsorted.
    const JsonValue download = DownloadObject(Convert());
    for (auto _ : state)
        SaveSyncroCache(download);
    state.SetItemsProcessed(state.iterations() * kAssets);
    // Read after the loop, so it is the size on disk of the last cache written.
    state.counters["bytes"] = double(QFile(SyncroCacheFileName()).size());
}
BENCHMARK(BM_SaveCache)->Unit(benchmark::kMillisecond);

void BM_LoadCache(benchmark::State& state)
{
    // Writes the cache it is going to read, so this benchmark also works when it is run alone or
    // in another order.
    SaveSyncroCache(DownloadObject(Convert()));
    for (auto _ : state) {
        std::optional<JsonValue> download = LoadSyncroCache();
        benchmark::DoNotOptimize(download);
    }
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond);

// Conversion, sort and save as one download does them after its pages arrived.
void BM_ConvertSortSave(benchmark::State& state)
{
    // Makes the shared assets first; otherwise the first iteration would also pay for building
    // them.
    Assets();
    for (auto _ : state) {
        std::vector<JsonValue> records = Convert();
        SortComputers(records);
        // The records are not used again after the sort, so they are moved into the download
        // rather than copied, which would add to the time.
        SaveSyncroCache(DownloadObject(std::move(records)));
    }
    state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_ConvertSortSave)->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_BENCHMARK_MAIN()
