// ScreenConnect: importing a 50,000-row report, and applying 2,000 stored machines to a
// list of 20,000 computers (matching plus the rows of unclaimed machines).

#include "sources/ScreenConnectReport.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include "BenchMain.h"
#include <cstdlib>

using namespace pelidor;

namespace {

// Every bench run works in its own temporary folders, never in the real home.
QTemporaryDir& Sandbox()
{
    static QTemporaryDir dir;
    // The lambda runs once, on the first call, and from then on HOME and the two XDG variables
    // point into the temporary folder. Call Sandbox() before any code that looks up a settings or
    // data folder, or that lookup still sees the old home.
    static const bool pointed = [] {
        const QByteArray root = dir.path().toUtf8();
        setenv("HOME", root.constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        return true;
    }();
    (void)pointed;
    return dir;
}

// Spreads the four bytes of n, highest first, over the last four octets, so different numbers give
// different addresses: Mac(1000000) is 02:00:00:0f:42:40, as 1000000 is 0x0F4240.
QString Mac(int n)
{
    return QStringLiteral("02:00:%1:%2:%3:%4")
        .arg((n >> 24) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((n >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((n >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(n & 0xFF, 2, 16, QLatin1Char('0'));
}

QString WriteReport(int rows)
{
    const QString path = Sandbox().path() + QStringLiteral("/report-%1.csv").arg(rows);
    QByteArray csv = "SessionID,Name,CustomProperty1,CustomProperty2,GuestMachineName,GuestOperatingSystemName,"
                     "GuestOperatingSystemVersion,GuestProcessorName,GuestSystemMemoryTotalMegabytes,"
                     "GuestMachineSerialNumber,GuestHardwareNetworkAddress,IsGuestConnected,GuestLastActivityTime\r\n";
    for (int i = 0; i < rows; ++i) {
        // Each arg() call fills the lowest marker number left, in all its places, so the calls
        // must keep the order of the numbers. Row 13 reads "Desk 13, floor 3" (quoted because of
        // its comma), Customer 13, Site 1, PC-13, True, 2/14/2024 2:13:16 PM. Days stay within 1
        // to 28, so the date exists in every month.
        csv += QStringLiteral("%1-4a5b-8c9d-%2,\"Desk %3, floor %4\",Customer %5,Site %6,PC-%3,Windows 11 Pro,10.0.22631,"
                              "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz,16384,SN%3X,%7,%8,%9/%10/2024 %11:%12:16 PM\r\n")
                   .arg(i, 8, 16, QLatin1Char('0'))
                   .arg(i * 7, 12, 16, QLatin1Char('0'))
                   .arg(i)
                   .arg(i % 5)
                   .arg(i % 1000)
                   .arg(i % 3)
                   .arg(Mac(i))
                   .arg(i % 2 ? QStringLiteral("True") : QStringLiteral("False"))
                   .arg(1 + i % 12)
                   .arg(1 + i % 28)
                   .arg(1 + i % 12)
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    QFile file(path);
    // A report cut short would give a time for fewer rows, so a failed write ends the whole run.
    // The file is closed as it goes out of scope, before the importer opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
        std::abort();
    return path;
}

void BM_ImportReport(benchmark::State& state)
{
    const QString path = WriteReport(int(state.range(0)));
    for (auto _ : state) {
        JsonValue machines = ImportScreenConnectReports({path});
        benchmark::DoNotOptimize(machines);
        // Every row has its own SessionID, so one machine per row is expected, and another count
        // marks the run as failed instead of reporting its time.
        if (machines.Count() != state.range(0))
            state.SkipWithError("unexpected machine count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportReport)->Arg(50000)->Unit(benchmark::kMillisecond);

// 20,000 computers of 1,000 customers; 2,000 machines of which a quarter each match by
// serial, MAC, host and not at all.
JsonValue MakeComputers(int count)
{
    JsonValue computers = JsonValue::Array();
    for (int i = 0; i < count; ++i) {
        // The id, name and serial use i + 1 but the MAC uses i, and MakeMachines counts on that
        // offset when it aims at a computer.
        const QString text = QStringLiteral(
                                 R"({"id": %1, "syncro_id": %1, "name": "WS-%1", "hostname": "ws-%1.corp.local", "customer_id": %2,
                                    "customer": "Customer %2 Holdings", "location": "HQ", "serial": "SER%1Z", "macs": "%3",
                                    "online": false, "status": "offline", "os": "Windows 11", "tags": [], "description": ""})")
                                 .arg(i + 1)
                                 .arg(i % 1000)
                                 .arg(NormalizeMac(Mac(1000000 + i)));
        computers.Append(JsonValue::Parse(text));
    }
    return computers;
}

JsonValue MakeMachines(int count, int computers)
{
    JsonValue machines = JsonValue::Array();
    for (int i = 0; i < count; ++i) {
        // 37 shares no factor with 20,000, so 2,000 machines aim at 2,000 different computers.
        // Machine 4 gets 1 + 148 = 149 and so the serial SER149Z.
        const int target = 1 + (i * 37) % computers;
        JsonValue m = JsonValue::Object();
        m.Add(QStringLiteral("key"), JsonValue::String(QStringLiteral("id:%1-session").arg(i)));
        m.Add(QStringLiteral("sessions"), JsonValue::Number(qint64(1)));
        m.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("Machine %1").arg(i)));
        m.Add(QStringLiteral("company"), JsonValue::String(QStringLiteral("Customer %1").arg(i % 1000)));
        switch (i % 4) {
        case 0:
            m.Add(QStringLiteral("serial"), JsonValue::String(QStringLiteral("SER%1Z").arg(target)));
            break;
        case 1:
            // Takes the one off again: machine 1 has target 38, whose computer was made with
            // Mac(1000037).
            m.Add(QStringLiteral("macs"), JsonValue::String(NormalizeMac(Mac(1000000 + target - 1))));
            break;
        case 2:
            m.Add(QStringLiteral("host"), JsonValue::String(QStringLiteral("WS-%1").arg(target)));
            break;
        default:
            // Matches nothing: no computer is named LAPTOP, and with 20,000 computers their
            // addresses end at Mac(1019999), well below 5000000.
            m.Add(QStringLiteral("host"), JsonValue::String(QStringLiteral("LAPTOP-%1").arg(i)));
            m.Add(QStringLiteral("macs"), JsonValue::String(NormalizeMac(Mac(5000000 + i / 2))));
            break;
        }
        // Online goes by threes and the kind of match by fours, so each kind has machines of both
        // states.
        m.Add(QStringLiteral("online"), JsonValue::String(i % 3 ? QStringLiteral("no") : QStringLiteral("yes")));
        m.Add(QStringLiteral("last_seen"), JsonValue::String(QStringLiteral("2024-03-05T14:%1:16.000Z").arg(i % 60, 2, 10, QLatin1Char('0'))));
        machines.Append(std::move(m));
    }
    return machines;
}

void BM_ApplyScreenConnectStore(benchmark::State& state)
{
    // Called for its effect alone: the folders must be redirected before the stores are reset and
    // saved.
    Sandbox();
    pelidor::testing::ResetScreenConnectStores();
    SaveScreenConnectMachines(MakeMachines(int(state.range(0)), int(state.range(1))));
    const JsonValue list = MakeComputers(int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        // The store is applied to the list in place, so each iteration starts from the unchanged
        // one; otherwise later iterations would work on computers already filled in. The pause
        // keeps this copy out of the time.
        JsonValue computers = list;
        state.ResumeTiming();
        ApplyScreenConnectStore(&computers);
        benchmark::DoNotOptimize(computers);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_ApplyScreenConnectStore)->Args({2000, 20000})->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_BENCHMARK_MAIN()
