// The Computers table after one keystroke, at 20,000 and 200,000 synthetic computers,
// sorted by "Offline for" and by "Customer": the kept filter, the kept sorted order
// walked for the shown computers, the model reset of a shown grid, its layout and the
// paint of its visible cells with their tints. A click on a column title adds the sorted
// order of the new column, over the sort keys the list brought with it (made off the UI
// thread when the list was prepared). The anchor: the kept filter alone for the same search.

#include "../tests/fixtures/SyntheticComputers.h"
#include "BenchMain.h"

#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/DateTime.h"
#include "workbench/computers/ComputerTree.h"
#include "workbench/computers/ComputersTable.h"
#include "workbench/computers/ComputersTableView.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace pelidor;

namespace {

struct TPage {
    TAppSettings Settings;
    TComputerFilter Filter;
    TTableOrder Order;
    TComputersTableModel Model;
    QTableView View;

    TPage() : Model(Settings, nullptr)
    {
        Settings.LoadDefaults();
        Settings.HealthColors = true;
        View.setModel(&Model);
        View.setItemDelegate(new TTableTintDelegate([] { return -1; }, &View));
        View.verticalHeader()->hide();
        View.resize(1000, 800);
        View.show();
    }
};

TPage& Page(int count)
{
    static std::unique_ptr<TPage> page;
    static int madeFor = 0;
    if (madeFor == 0)
        bench::AtEnd([] { page.reset(); });
    if (madeFor != count) {
        page.reset();
        RegisterTableSortColumns();
        ComputerStore().Replace(test::SyntheticComputerList(count));
        ComputerStore().SortKeys();  // made off the UI thread with a new list
        page = std::make_unique<TPage>();
        SetHealthSettings(&page->Settings);
        page->Filter.Build(ComputerStore().Computers(), AllSearchAreas);
        madeFor = count;
    }
    return *page;
}

const TTableOrder& OrderOf(TPage& page, int tag, bool rebuild)
{
    const JsonValue* computers = ComputerStore().Computers();
    if (rebuild || !page.Order.IsFor(computers, tag, false))
        page.Order.Build(
            computers, ComputerStore().SortKeys(), tag, false, [computers](int i) { return ComputerStore().IsFavorite(&computers->At(i)); },
            QDateTime::currentDateTimeUtc());
    return page.Order;
}

// One build as the table makes it for a search text, up to the painted grid.
void Rebuild(TPage& page, const QString& search, int tag, bool newSort)
{
    const TSearchQuery query = ParseSearchQuery(search, true);
    const std::vector<int> shown = ShownComputers(page.Filter, query, {}, nullptr);
    const JsonValue* computers = ComputerStore().Computers();
    std::vector<int> rows = SortedRows(OrderOf(page, tag, newSort), shown, computers->Count());
    page.Model.SetRows(std::make_shared<const std::vector<int>>(std::move(rows)), tag, false);
    page.View.doItemsLayout();
    page.View.viewport()->repaint();
}

void Keystroke(benchmark::State& state, int count, int tag)
{
    TPage& page = Page(count);
    Rebuild(page, QStringLiteral("kunde"), tag, true);
    for (auto _ : state)
        Rebuild(page, QStringLiteral("kunde"), tag, false);
    state.counters["rows"] = page.Model.rowCount();
}

// A click on a title: the new column's order is made, then the build.
void TitleClick(benchmark::State& state, int count, int tag)
{
    TPage& page = Page(count);
    for (auto _ : state)
        Rebuild(page, QString(), tag, true);
    state.counters["rows"] = page.Model.rowCount();
}

void FilterOnly(benchmark::State& state, int count)
{
    TPage& page = Page(count);
    const TSearchQuery query = ParseSearchQuery(QStringLiteral("kunde"), true);
    size_t passed = 0;
    for (auto _ : state)
        passed = page.Filter.Filter(query, {}).size();
    state.counters["rows"] = double(passed);
}

void Register()
{
    for (const int count : {20000, 200000}) {
        const auto name = [count](const char* what) { return std::string(what) + "/" + std::to_string(count); };
        benchmark::RegisterBenchmark(name("BM_AnchorFilterOnly").c_str(), FilterOnly, count)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_KeystrokeByOfflineFor").c_str(), Keystroke, count, 11)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_KeystrokeByCustomer").c_str(), Keystroke, count, 2)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_TitleClickOfflineFor").c_str(), TitleClick, count, 11)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_TitleClickCustomer").c_str(), TitleClick, count, 2)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
