// The computer list on the UI thread: taking a list of 20,000 synthetic computers into
// the store (ScreenConnect step, branch tags, local notes, older keys), deriving the
// facts a table row shows, and building the search text of every record.

#include "../tests/fixtures/SyntheticComputers.h"

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "sources/ScreenConnectStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "BenchData.h"
#include "BenchMain.h"

using namespace pelidor;

namespace {

// Times three kinds of work over one shared synthetic list, which is made on first use and kept
// until the process ends. The store benchmark seeds its side data first, then hands the store a
// new copy of the list in each iteration. The other two read the shared records directly, without
// going through the store, and add up text lengths so that the work has a used result.
const int ComputerCount = bench::Sized(20000);

// Callers get a reference to the one list, so pointers into it stay valid between benchmarks;
// whoever needs to move from it must copy it first.
const JsonValue& Sample()
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    return list;
}

// Stored ScreenConnect machines: every other one has the serial number of a computer
// in the list, the rest are known to ScreenConnect only.
JsonValue Machines(int count)
{
    const JsonValue* computers = JArr(Sample(), u"computers");
    JsonValue machines = JsonValue::Array();
    for (int i = 0; i < count; ++i) {
        JsonValue m = JsonValue::Object();
        const QString key = QStringLiteral("id:sc-%1").arg(i);
        m.Add(QStringLiteral("key"), JsonValue::String(key));
        // Drops the three characters "id:", so key "id:sc-4" gives session "sc-4".
        m.Add(QStringLiteral("session_id"), JsonValue::String(key.mid(3)));
        if (i % 2 == 0) {
            // Steps through the list by sevens: machine 2 takes computer 14, machine 1998 takes
            // 13986 of 20,000. The modulo wraps the index on a shorter list, where computers may
            // then repeat; an empty list would divide by zero.
            const JsonValue& c = computers->At((i * 7) % computers->Count());
            m.Add(QStringLiteral("name"), JsonValue::String(JStr(c, u"name")));
            m.Add(QStringLiteral("serial"), JsonValue::String(JStr(c, u"serial")));
            m.Add(QStringLiteral("company"), JsonValue::String(JStr(c, u"customer")));
        } else {
            m.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("LOOSE-%1").arg(i)));
            m.Add(QStringLiteral("host"), JsonValue::String(QStringLiteral("loose-%1").arg(i)));
            // Only odd numbers get here, so the remainder takes 20 values, 1 to 39.
            m.Add(QStringLiteral("company"), JsonValue::String(QStringLiteral("Walk-in %1").arg(i % 40)));
        }
        machines.Append(std::move(m));
    }
    return machines;
}

void BM_Replace(benchmark::State& state)
{
    // Both stores are filled before the loop, which keeps their cost out of the measured time.
    bench::SeedBranchDb(Sample());
    SaveScreenConnectMachines(Machines(int(state.range(0))));
    TComputerStore& store = ComputerStore();
    int notified = 0;
    const int handle = store.Subscribe([&notified](int) { ++notified; });
    for (auto _ : state) {
        // Replace takes the list by move, so each iteration needs its own copy, made while the
        // clock is paused.
        state.PauseTiming();
        JsonValue list = Sample();
        state.ResumeTiming();
        store.Replace(std::move(list));
        benchmark::DoNotOptimize(store.Computers());
    }
    // The callback holds a reference to a local counter and must be gone before this function
    // returns.
    store.Unsubscribe(handle);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
    // A total over all iterations of the run, not an average.
    state.counters["notified"] = notified;
    state.SetLabel(QStringLiteral("%1 stored ScreenConnect machines").arg(state.range(0)).toStdString());
}
BENCHMARK(BM_Replace)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

// What one table row of the Computers page derives from its record.
void BM_FactsOfEveryComputer(benchmark::State& state)
{
    const JsonValue* computers = JArr(Sample(), u"computers");
    qint64 chars = 0;
    for (auto _ : state) {
        for (int i = 0; i < computers->Count(); ++i) {
            const JsonValue* r = &computers->At(i);
            chars += ComputerStatus(r).size() + ComputerKind(r).size() + OsShortName(JStr(r, u"os")).size()
                     + CpuShortName(JStr(r, u"cpu")).size() + BitLockerKeyText(r).size()
                     + BitLockerKeyYesNo(r).size() + BitLockerProtectionText(r).size() + TpmText(r).size()
                     + PresenceLabel(r, QStringLiteral("screenconnect")).size() + BytesTextOf(r, u"ram_bytes").size()
                     + TagsTextOf(r).size() + (MissesBitLockerKey(r) ? 1 : 0);
        }
    }
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
}
BENCHMARK(BM_FactsOfEveryComputer)->Unit(benchmark::kMillisecond);

void BM_SearchTextOfEveryComputer(benchmark::State& state)
{
    const JsonValue* computers = JArr(Sample(), u"computers");
    // The label below describes this mask in words, so change both together.
    const TSearchAreas areas = state.range(0) ? AllSearchAreas : SearchAreasFromInt(1 + 2 + 8192);
    qint64 chars = 0;
    for (auto _ : state)
        for (int i = 0; i < computers->Count(); ++i)
            chars += SearchTextOf(&computers->At(i), areas).size();
    benchmark::DoNotOptimize(chars);
    state.SetItemsProcessed(state.iterations() * ComputerCount);
    state.SetLabel(state.range(0) ? "all areas" : "name, customer, hostname");
}
BENCHMARK(BM_SearchTextOfEveryComputer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_BENCHMARK_MAIN()
