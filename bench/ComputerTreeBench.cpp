// The Computers list after one keystroke with 20,000 synthetic computers: the filter
// kept between keystrokes, "Only favorites", the customer groups and their rows, and the
// model reset of the list view that shows them.

#include "../tests/fixtures/SyntheticComputers.h"

#include "computers/ComputerStore.h"
#include "computers/SearchQuery.h"
#include "core/Basics.h"
#include "platform/DateTime.h"
#include "workbench/ComputerTree.h"
#include "workbench/TreeModel.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pelidor;

namespace {

constexpr int ComputerCount = 20000;

struct TPage {
    TComputerFilter Filter;
    TTreeState State;
    TTreeModel Model;
    QListView View;
    int Rows = 0;

    TPage()
    {
        View.setModel(&Model);
        View.setUniformItemSizes(true);
        View.resize(600, 800);
    }
};

TPage& Page()
{
    static TPage* page = [] {
        ComputerStore().Replace(test::SyntheticComputerList(ComputerCount));
        const JsonValue* computers = ComputerStore().Computers();
        // Every hundredth computer is a favourite.
        for (int i = 0; i < computers->Count(); i += 100)
            ComputerStore().SetFavorite(JInt(computers->At(i), u"id"), true);
        auto* p = new TPage;
        p->Filter.Build(computers, AllSearchAreas);
        return p;
    }();
    return *page;
}

// One rebuild as the page makes it for a search text.
void Rebuild(TPage& page, const QString& search, bool onlyFavorites)
{
    TComputerStore& store = ComputerStore();
    const TSearchQuery query = ParseSearchQuery(search, true);
    TTreeInput input;
    input.View = 0;
    input.Computers = store.Computers();
    input.Filtered = onlyFavorites || !query.IsEmpty();
    input.OnlyFavorites = onlyFavorites;
    input.RowText = [&store](const JsonValue& r) { return ComputerRowText(r, store.IsFavorite(&r)); };
    for (const int row : page.Filter.Filter(query, {})) {
        const JsonValue* record = page.Filter.Record(row);
        if (record->IsObject() && (!onlyFavorites || store.IsFavorite(record)))
            input.Shown.push_back(row);
    }
    TTreeRows rows = BuildTreeRows(page.State, input);
    page.Rows = int(rows.Texts.size());
    page.Model.SetTexts(std::move(rows.Texts));
}

void BM_KeystrokeMatchingMost(benchmark::State& state)
{
    TPage& page = Page();
    for (auto _ : state)
        Rebuild(page, QStringLiteral("kunde"), false);
    state.counters["rows"] = page.Rows;
}
BENCHMARK(BM_KeystrokeMatchingMost)->Unit(benchmark::kMillisecond);

void BM_KeystrokeMatchingSome(benchmark::State& state)
{
    TPage& page = Page();
    for (auto _ : state)
        Rebuild(page, QStringLiteral("windows 11 | laptop"), false);
    state.counters["rows"] = page.Rows;
}
BENCHMARK(BM_KeystrokeMatchingSome)->Unit(benchmark::kMillisecond);

void BM_UnfilteredGroupsClosed(benchmark::State& state)
{
    TPage& page = Page();
    for (auto _ : state)
        Rebuild(page, QString(), false);
    state.counters["rows"] = page.Rows;
}
BENCHMARK(BM_UnfilteredGroupsClosed)->Unit(benchmark::kMillisecond);

void BM_OnlyFavorites(benchmark::State& state)
{
    TPage& page = Page();
    for (auto _ : state)
        Rebuild(page, QStringLiteral("kunde"), true);
    state.counters["rows"] = page.Rows;
}
BENCHMARK(BM_OnlyFavorites)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    pelidor::SettleLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
