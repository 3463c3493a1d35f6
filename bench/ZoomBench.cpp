// One step of a zoom glide over the main window with every page built on the sample data:
// the keeper's walk over every widget, the layouts it invalidates and the repaint, as
// the glide timer runs them every 15 ms. A glide keeps most of its ten steps while one
// step stays well under 20 ms. The anchor: the same window re-laid out and repainted
// after a plain resize by one pixel, with no zoom change. PELIDOR_BENCH_LOOK=fluent
// measures the window in the Windows 11 look (its page headers fit their descriptions).

#include "BenchMain.h"
#include "BenchWindow.h"

#include "app/MainForm.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QTabWidget>

#include <memory>

using namespace pelidor;

namespace {

TMainForm& Window()
{
    static const bool fluent = qEnvironmentVariable("PELIDOR_BENCH_LOOK") == QLatin1String("fluent");
    if (fluent)
        pelidor::testing::SetLookFlags(false, true);
    return bench::SampleDataWindow(QSize(1280, 900));
}

int CountWidgets(QWidget* root)
{
    return int(root->findChildren<QWidget*>().size());
}

void ZoomStep(benchmark::State& state)
{
    TMainForm& form = Window();
    int i = 0;
    for (auto _ : state) {
        SetContentZoom(++i % 2 ? 125 : 120);
        ApplyZoomEverywhere(false);
        QApplication::processEvents();
    }
    SetContentZoom(100);
    ApplyZoomEverywhere(true);
    QApplication::processEvents();
    state.counters["widgets"] = CountWidgets(form.ZoomRoot());
}

void AnchorResize(benchmark::State& state)
{
    TMainForm& form = Window();
    int i = 0;
    for (auto _ : state) {
        form.resize(1280 + (++i % 2), 900);
        QApplication::processEvents();
    }
    state.counters["widgets"] = CountWidgets(form.ZoomRoot());
}

}  // namespace

BENCHMARK(AnchorResize)->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond);

PELIDOR_WIDGET_BENCHMARK_MAIN();
