// The checklist view's computer picker over 20,000 synthetic computers: one keystroke's fill
// (the computers filtered on search texts prepared once per list, the typed names merged in
// order, the groups counted and at most 1000 rows put into the list's model), with a search
// that keeps most computers and one that keeps few; and the preparation that runs once per
// change of the computer list. The anchor: the Computers page's filter build over the same
// list (every computer's search text), which the page does for every new list.
//
// BM_NewList/20000 and /200000: a new list prepared off the UI thread (with the picker's
// part, as the window prepares it) is swapped into the store while a closed picker listens.
// Each run times on the UI thread the picker's share of the swap (its store listener taking
// the part) and, as the anchor, the rest of the swap itself; BM_NewListWithoutPart times the
// picker's share when the list came without its part (a list the store is given whole, as a
// change of mode empties it) and the picker is open (the records' facts it reads for its own
// thread). bench/NewListBench times every page's share in the window. The medians of the runs are told
// at the end. Run pinned: taskset -c 6,7 ChecklistPickerBench --benchmark_filter=NewList

#include "../tests/fixtures/SyntheticComputers.h"

#include "checklists/ChecklistPicker.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "sources/ComputerRecord.h"

#include "BenchMain.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <map>

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(20000);

TComputerPicker& Picker()
{
    static TComputerPicker* picker = [] {
        ComputerStore().Replace(test::SyntheticComputerList(ComputerCount));
        auto* made = new TComputerPicker(nullptr);
        made->resize(800, 600);
        made->Open(QStringLiteral("Onboarding"), {});
        bench::AtEnd([made] { delete made; });
        return made;
    }();
    return *picker;
}

// range 0: "kunde 1" typed after "kunde " (most computers stay); 1: "pc-0123" (a few).
void BM_PickerKeystroke(benchmark::State& state)
{
    TComputerPicker& picker = Picker();
    const QString before = state.range(0) == 0 ? QStringLiteral("kunde ") : QStringLiteral("pc-012");
    const QString typed = state.range(0) == 0 ? QStringLiteral("kunde 1") : QStringLiteral("pc-0123");
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        picker.SearchBox()->setText(before);
        state.ResumeTiming();
        picker.SearchBox()->setText(typed);  // the fill runs on the text change
        rows = size_t(picker.Rows().size());
    }
    state.counters["rows"] = double(rows);
    state.counters["computers"] = double(picker.Shown());
}
BENCHMARK(BM_PickerKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PickerPrepare(benchmark::State& state)
{
    const JsonValue list = test::SyntheticComputerList(ComputerCount);
    for (auto _ : state)
        benchmark::DoNotOptimize(checklist::PreparePickSources(JArr(list, u"computers")).Count());
}
BENCHMARK(BM_PickerPrepare)->Unit(benchmark::kMillisecond);

void BM_AnchorFilterBuild(benchmark::State& state)
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    TComputerFilter filter;
    for (auto _ : state) {
        filter.Build(JArr(list, u"computers"), AllSearchAreas);
        benchmark::DoNotOptimize(filter.Count());
    }
}
BENCHMARK(BM_AnchorFilterBuild)->Unit(benchmark::kMillisecond);

std::map<std::string, std::vector<double>> gTimes;  // milliseconds per run, by name

// One swap of a freshly prepared list of n computers with a picker listening; the store
// listeners before and after the picker's time its share.
void NewList(benchmark::State& state, int n, bool withPart)
{
    static std::map<int, JsonValue> lists;
    if (!lists.count(n))
        lists[n] = test::SyntheticComputerList(n);
    for (auto _ : state) {
        TPreparedList prepared = TComputerStore::PrepareList(lists[n], ComputerStore().TakeSnapshot());
        std::shared_ptr<const TListPart> part =
            withPart ? MakePickerListPart(ComputersOf(*prepared.Data)) : nullptr;
        QElapsedTimer clock;
        qint64 before = 0, after = 0;
        const int first = ComputerStore().Subscribe([&](int) { before = clock.nsecsElapsed(); });
        auto picker = std::make_unique<TComputerPicker>(nullptr);
        picker->ListPart = [&part](TListPartChanges&) { return std::dynamic_pointer_cast<const TPickListPart>(part); };
        picker->resize(800, 600);
        if (!withPart) {
            picker->Open(QStringLiteral("Onboarding"), {});
            WaitForBackgroundWork(60000);
            QCoreApplication::processEvents();
        }
        const int last = ComputerStore().Subscribe([&](int) { after = clock.nsecsElapsed(); });
        clock.start();
        const bool adopted = ComputerStore().Adopt(prepared);
        const qint64 swap = clock.nsecsElapsed();
        ComputerStore().Unsubscribe(first);
        ComputerStore().Unsubscribe(last);
        if (!adopted)
            state.SkipWithError("the list was not adopted");
        const double pickerMs = double(after - before) / 1e6;
        const std::string key = (withPart ? "part " : "no part ") + std::to_string(n);
        gTimes["picker " + key].push_back(pickerMs);
        gTimes["swap " + key].push_back(double(swap) / 1e6 - pickerMs);
        state.SetIterationTime(double(swap) / 1e9);
        picker.reset();
        WaitForBackgroundWork(60000);
        QCoreApplication::processEvents();
    }
}

void Register()
{
    for (int n : {bench::Sized(20000), bench::Sized(200000)}) {
        bench::RegisterTimedRuns(("BM_NewList/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { NewList(s, n, true); });
        bench::RegisterTimedRuns(("BM_NewListWithoutPart/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { NewList(s, n, false); });
    }
}

struct TSummary {
    ~TSummary()
    {
        if (gTimes.empty())
            return;
        std::printf("\nUI thread on a new computer list, medians of %d runs (ms):\n", bench::Runs());
        std::printf("  %-9s %12s %12s %12s\n", "computers", "list swap", "picker", "ratio");
        for (int n : {bench::Sized(20000), bench::Sized(200000)})
            for (const char* kind : {"part ", "no part "}) {
                const std::string key = kind + std::to_string(n);
                if (!gTimes.count("swap " + key))
                    continue;
                const double swap = bench::Median(gTimes["swap " + key]);
                const double picker = bench::Median(gTimes["picker " + key]);
                std::printf("  %-9d %9.3f ms %9.3f ms %11.3f   %s\n", n, swap, picker, swap > 0 ? picker / swap : 0.0,
                            *kind == 'p' ? "(the window's part, picker closed)" : "(list without its part, picker open)");
            }
        std::printf("  (anchor: the list swap itself, the store's Adopt less the picker's share)\n");
    }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
