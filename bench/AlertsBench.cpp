// The Alerts page's two grids over 20,000 synthetic computers in the main window: a
// refill after the store changed (the same list again), and a refill while a filter is
// typed (the rows change), each with the grid laid out and its visible cells painted.
// Both stay well under the 250 ms that the window logs as slow. The anchors: the page's
// rules alone for the same list (MissingKeyComputers, ScAttentionItems).

#include "../tests/fixtures/SyntheticComputers.h"
#include "BenchMain.h"
#include "BenchWindow.h"

#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "sources/LocalBackend.h"
#include "workbench/alerts/AlertsPage.h"
#include "workbench/alerts/AlertsPageBitLocker.h"
#include "workbench/alerts/AlertsPageSources.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>

#include <memory>

using namespace pelidor;

namespace {

const int Count = bench::Sized(20000);

TAlertsPage& Page()
{
    static TMainForm* form = nullptr;
    if (!form) {
        InstallWorkbench();
        InstallLocalBackend();
        bench::UseSampleData();  // replaced below
        form = &bench::BenchWindow(QSize(1280, 900));
        // The sample list the window reads at start goes in first, then the synthetic one.
        for (int i = 0; i < 500 && !ComputerStore().HasData(); ++i) {
            WaitForBackgroundWork(10);
            QApplication::processEvents();
        }
        WaitForBackgroundWork(5000);
        QApplication::processEvents();
        ComputerStore().Replace(test::SyntheticComputerList(Count));
        form->ShowPage(piAlerts);
        QApplication::processEvents();
        if (ComputerStore().Computers()->Count() < Count)
            qFatal("The synthetic list did not stay in the store.");
    }
    return *AlertsPageOf(*form);
}

void Paint(QTableView* grid)
{
    grid->doItemsLayout();
    grid->viewport()->repaint();
}

void FillAlertsAgain(benchmark::State& state)
{
    TAlertsPage& page = Page();
    page.AlertViewClick(0);
    for (auto _ : state) {
        page.FillAlerts();
        Paint(page.AlertGrid());
    }
    state.counters["rows"] = double(page.AlertIds().size());
}

void FillAlertsTyping(benchmark::State& state)
{
    TAlertsPage& page = Page();
    page.AlertViewClick(0);
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        page.AlertFilter()->setText(typed ? QStringLiteral("k") : QString());  // runs FillAlerts
        Paint(page.AlertGrid());
    }
    page.AlertFilter()->clear();
    state.counters["rows"] = double(page.AlertIds().size());
}

void FillScAgain(benchmark::State& state)
{
    TAlertsPage& page = Page();
    page.AlertViewClick(1);
    page.ScAll()->setChecked(true);
    for (auto _ : state) {
        page.FillScGrid();
        Paint(page.ScGrid());
    }
    state.counters["rows"] = double(page.ScIds().size());
}

void FillScTyping(benchmark::State& state)
{
    TAlertsPage& page = Page();
    page.AlertViewClick(1);
    page.ScAll()->setChecked(true);
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        page.ScFilter()->setText(typed ? QStringLiteral("k") : QString());  // runs FillScGrid
        Paint(page.ScGrid());
    }
    page.ScFilter()->clear();
    state.counters["rows"] = double(page.ScIds().size());
}

void AnchorMissingKeys(benchmark::State& state)
{
    Page();
    size_t rows = 0;
    for (auto _ : state)
        rows = size_t(MissingKeyComputers(ComputerStore().Computers(), QString()).size());
    state.counters["rows"] = double(rows);
}

void AnchorScItems(benchmark::State& state)
{
    Page();
    size_t rows = 0;
    for (auto _ : state)
        rows = size_t(ScAttentionItems(ComputerStore().Computers(), QStringLiteral("syncro"), QString(), true).size());
    state.counters["rows"] = double(rows);
}

void Register()
{
    benchmark::RegisterBenchmark("BM_AnchorMissingKeyComputers/20000", AnchorMissingKeys)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillAlertsAgain/20000", FillAlertsAgain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillAlertsTyping/20000", FillAlertsTyping)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_AnchorScAttentionItems/20000", AnchorScItems)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillScGridAgain/20000", FillScAgain)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillScGridTyping/20000", FillScTyping)->Unit(benchmark::kMillisecond);
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
