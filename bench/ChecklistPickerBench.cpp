// The checklist view's computer picker over 20,000 synthetic computers: one keystroke's fill
// (the computers filtered on search texts prepared once per list, the typed names merged in
// order, the groups counted and at most 1000 rows put into the list's model), with a search
// that keeps most computers and one that keeps few; and the preparation that runs once per
// change of the computer list. The anchor: the Computers page's filter build over the same
// list (every computer's search text), which the page does for every new list.

#include "../tests/fixtures/SyntheticComputers.h"

#include "checklists/ChecklistPicker.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"

#include "BenchMain.h"

#include <QLineEdit>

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
        benchmark::DoNotOptimize(checklist::PreparePickSources(JArr(list, u"computers")).size());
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

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN()
