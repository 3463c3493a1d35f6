// The icon and look pass as the main window's timer runs it every 800 ms, over the main
// window with every page built on the sample data and nothing changed since the last pass:
// it must find every button and write nothing, well under 5 ms. The anchor: the plain walk
// that lists every button of the same window, the least any such pass does.
// BENCH_LOOK=glossy or BENCH_LOOK=fluent builds the window in that look, so that the pass
// also looks at the painted buttons.

#include "BenchMain.h"
#include "BenchWindow.h"

#include "app/LookPass.h"
#include "app/MainForm.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "sources/LocalBackend.h"
#include "workbench/Workbench.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>

#include <memory>

using namespace pelidor;

namespace {

TMainForm& Window()
{
    static TMainForm* form = nullptr;
    if (!form) {
        InstallWorkbench();
        InstallLocalBackend();
        InstallLookPass();
        FindIconFont();
        const QByteArray look = qgetenv("BENCH_LOOK");
        pelidor::testing::SetLookFlags(look == "glossy", look == "fluent");
        bench::UseSampleData();
        form = &bench::BenchWindow(QSize(1280, 900));
        bench::ShowEveryPage(*form);
        RunLookPass(*form);  // the first pass gives the icons
        QApplication::processEvents();
    }
    return *form;
}

void LookPass(benchmark::State& state)
{
    TMainForm& form = Window();
    int writes = 0;
    for (auto _ : state)
        writes += RunLookPass(form);
    state.counters["writes"] = writes;
    state.counters["buttons"] = int(form.findChildren<QAbstractButton*>().size());
}

void AnchorButtonWalk(benchmark::State& state)
{
    TMainForm& form = Window();
    qsizetype found = 0;
    for (auto _ : state) {
        for (QWidget* window : QApplication::topLevelWidgets())
            found += window->findChildren<QAbstractButton*>().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["buttons"] = int(form.findChildren<QAbstractButton*>().size());
}

}  // namespace

BENCHMARK(AnchorButtonWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(LookPass)->Unit(benchmark::kMillisecond);

PELIDOR_WIDGET_BENCHMARK_MAIN();
