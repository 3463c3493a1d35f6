// The Computers page's pick panel over 20,000 synthetic computers: opening it for the
// Customer and OS kinds (the values gathered from every computer, counted and sorted,
// the rows made and put into a list widget), and one keystroke of filtering what was
// gathered. The anchor: the kept filter's build over the same list (every computer's
// search text), which the page does for every new list.

#include "../tests/fixtures/SyntheticComputers.h"

#include "computers/ComputerFilter.h"
#include "core/Basics.h"
#include "workbench/computers/FilterChips.h"

#include "BenchMain.h"

#include <QListWidget>

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(20000);

const JsonValue* Computers()
{
    static const JsonValue list = test::SyntheticComputerList(ComputerCount);
    return JArr(list, u"computers");
}

void Fill(QListWidget& list, const QList<TChipPickRow>& rows)
{
    list.clear();
    for (const TChipPickRow& row : rows)
        new QListWidgetItem(row.Caption, &list);
}

// kind: the TFilterKind's value.
void BM_OpenPickPanel(benchmark::State& state)
{
    const auto kind = TFilterKind(state.range(0));
    QListWidget list;
    list.setUniformItemSizes(true);
    Computers();
    size_t rows = 0;
    for (auto _ : state) {
        const TPickValues values = GatherPickValues(Computers(), kind);
        const QList<TChipPickRow> shown = PickRows(kind, QString(), values, {});
        Fill(list, shown);
        rows = size_t(shown.size());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OpenPickPanel)->Arg(int(TFilterKind::fkCustomer))->Arg(int(TFilterKind::fkOs))->Unit(benchmark::kMillisecond);

// One keystroke in the Customer edit: "kunde 1" typed after "kunde ".
void BM_PickKeystroke(benchmark::State& state)
{
    const auto kind = TFilterKind(state.range(0));
    const TPickValues values = GatherPickValues(Computers(), kind);
    const QString typed = kind == TFilterKind::fkOs ? QStringLiteral("win") : QStringLiteral("kunde 1");
    QListWidget list;
    list.setUniformItemSizes(true);
    size_t rows = 0;
    for (auto _ : state) {
        const QList<TChipPickRow> shown = PickRows(kind, typed, values, {});
        Fill(list, shown);
        rows = size_t(shown.size());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PickKeystroke)->Arg(int(TFilterKind::fkCustomer))->Arg(int(TFilterKind::fkOs))->Unit(benchmark::kMillisecond);

void BM_AnchorFilterBuild(benchmark::State& state)
{
    TComputerFilter filter;
    for (auto _ : state) {
        filter.Build(Computers(), AllSearchAreas);
        benchmark::DoNotOptimize(filter.Count());
    }
}
BENCHMARK(BM_AnchorFilterBuild)->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN()
