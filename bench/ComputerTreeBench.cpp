// The Computers list after one keystroke, at 20,000 and 200,000 synthetic computers: the
// filter and favourites kept between keystrokes, the rows over the kept order, the
// model reset of a shown list view, its layout and the paint of its visible rows, as the
// page does them. A new list adds the kept order of the view, over the sort keys the list
// brought with it. The anchor: the kept filter alone for the same search.

#include "../tests/fixtures/SyntheticComputers.h"
#include "BenchMain.h"

#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "platform/DateTime.h"
#include "computers/SortKeys.h"
#include "workbench/computers/ComputerTree.h"
#include "workbench/computers/ComputersTable.h"
#include "workbench/computers/TreeModel.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace pelidor;

namespace {

struct TPage {
    TComputerFilter Filter;
    TTreeOrder Order;
    TTreeState State;
    TTreeRowList Rows;
    std::vector<char> Favorites;
    TTreeModel Model;
    QListView View;

    TPage()
    {
        Model.SetTextSource([this](int row) {
            return TreeRowText(Rows, row, ComputerStore().Computers(), [](const JsonValue& record) {
                return ComputerRowText(record, ComputerStore().IsFavorite(&record));
            });
        });
        View.setModel(&Model);
        View.setUniformItemSizes(true);
        View.resize(600, 800);
        View.show();
    }
};

// The page over a list of count computers, every hundredth a favourite; the list is
// made when the count changes.
TPage& Page(int count)
{
    static std::unique_ptr<TPage> page;
    static int madeFor = 0;
    if (madeFor == 0)
        bench::AtEnd([] { page.reset(); });
    if (madeFor != count) {
        page.reset();
        ComputerStore().Replace(test::SyntheticComputerList(count));
        const JsonValue* computers = ComputerStore().Computers();
        for (int i = 0; i < computers->Count(); i += 100)
            ComputerStore().SetFavorite(JInt(computers->At(i), u"id"), true);
        page = std::make_unique<TPage>();
        page->Filter.Build(computers, AllSearchAreas);
        page->Order.Build(computers, ComputerStore().SortKeys(), 0);
        page->Favorites = FavoriteMask(page->Filter);
        madeFor = count;
    }
    return *page;
}

// One rebuild as the page makes it for a search text, up to the painted view.
void Rebuild(TPage& page, const QString& search, bool onlyFavorites)
{
    const TSearchQuery query = ParseSearchQuery(search, true);
    TTreeInput input;
    input.View = 0;
    input.Computers = ComputerStore().Computers();
    input.Filtered = onlyFavorites || !query.IsEmpty();
    input.OnlyFavorites = onlyFavorites;
    input.Shown = ShownComputers(page.Filter, query, {}, onlyFavorites ? &page.Favorites : nullptr);
    page.Rows = BuildTreeRowList(page.State, page.Order, input);
    page.Model.SetRowCount(page.Rows.Count());
    page.View.doItemsLayout();
    page.View.viewport()->repaint();
}

void Keystroke(benchmark::State& state, int count, const QString& search, bool onlyFavorites)
{
    TPage& page = Page(count);
    for (auto _ : state)
        Rebuild(page, search, onlyFavorites);
    state.counters["rows"] = page.Rows.Count();
}

// The anchor: the kept filter's pass for the search that matches nearly everything.
void FilterOnly(benchmark::State& state, int count)
{
    TPage& page = Page(count);
    const TSearchQuery query = ParseSearchQuery(QStringLiteral("kunde"), true);
    size_t passed = 0;
    for (auto _ : state)
        passed = page.Filter.Filter(query, {}).size();
    state.counters["rows"] = double(passed);
}

// What a new list costs the page once, on top of a keystroke: the kept order of its view,
// over the sort keys the list brought (made off the UI thread, below).
void NewListOrder(benchmark::State& state, int count)
{
    TPage& page = Page(count);
    for (auto _ : state)
        page.Order.Build(ComputerStore().Computers(), ComputerStore().SortKeys(), 0);
    state.counters["rows"] = double(page.Order.Order.size());
}

// The sort keys of a new list with the table's columns, as the list is prepared off the
// UI thread: no UI-thread work, shown for what preparing a list costs more.
void SortKeysOffThread(benchmark::State& state, int count)
{
    Page(count);
    const TSortColumns columns = TableSortColumns();
    for (auto _ : state) {
        TListSortKeys keys;
        keys.Build(ComputerStore().Computers(), columns);
        benchmark::DoNotOptimize(keys.Count());
    }
}

void Register()
{
    for (const int count : {20000, 200000}) {
        const auto name = [count](const char* what) { return std::string(what) + "/" + std::to_string(count); };
        benchmark::RegisterBenchmark(name("BM_AnchorFilterOnly").c_str(), FilterOnly, count)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_KeystrokeMatchingMost").c_str(), Keystroke, count,
                                     QStringLiteral("kunde"), false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_KeystrokeMatchingSome").c_str(), Keystroke, count,
                                     QStringLiteral("windows 11 | laptop"), false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_UnfilteredGroupsClosed").c_str(), Keystroke, count, QString(), false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_OnlyFavorites").c_str(), Keystroke, count, QStringLiteral("kunde"), true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_NewListOrder").c_str(), NewListOrder, count)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_SortKeysOffThread").c_str(), SortKeysOffThread, count)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
