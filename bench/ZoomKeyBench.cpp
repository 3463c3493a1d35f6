// A zoom step as the user sees it: Ctrl+plus (or Ctrl+minus back) pressed on the main
// window at 1200 x 760 on the Computers page with the sample data (every page built), until
// the window is painted. Two figures: the first painted frame after the key, and the whole
// step (its settled step painted and nothing left to lay out or paint); they differ when a
// step glides. The anchor: the same window resized by one pixel until it is painted, the
// least a new layout of it costs. The medians of the repetitions and the ratios to the
// anchor are printed at the end:
//   build/bench/ZoomKeyBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "BenchMain.h"
#include "BenchWindow.h"

#include "app/MainForm.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

using namespace pelidor;

namespace {

const QSize WindowSize(1200, 760);

// Counts what a window is sent to lay out and paint: each update request delivered paints
// and flushes it.
class TPaintCounter : public QObject {
public:
    int Painted = 0;
    int LaidOut = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++Painted;
        else if (event->type() == QEvent::LayoutRequest)
            ++LaidOut;
        return false;
    }
};

TPaintCounter& Paints()
{
    static TPaintCounter* counter = new TPaintCounter;
    return *counter;
}

// Whether the last zoom step announced was the settled one.
bool& Settled()
{
    static bool settled = false;
    return settled;
}

void Warm(TMainForm& form);

TMainForm& Window()
{
    static TMainForm* form = nullptr;
    if (!form) {
        form = &bench::SampleDataWindow(WindowSize);
        form->resize(WindowSize);
        form->installEventFilter(&Paints());
        QObject::connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, [](bool settled) { Settled() = settled; });
        QApplication::processEvents();
        Warm(*form);
    }
    return *form;
}

// Runs the events until `ready` holds and the window has been painted after that; with
// `drained`, also until a pass of the events leaves nothing more to lay out or paint.
void WaitForPaint(const std::function<bool()>& ready, bool drained)
{
    QElapsedTimer guard;
    guard.start();
    int paintedAt = -1;
    while (guard.elapsed() < 5000) {
        if (paintedAt < 0 && ready())
            paintedAt = Paints().Painted;
        if (paintedAt >= 0 && Paints().Painted > paintedAt)
            break;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    while (drained && guard.elapsed() < 5000) {
        const int painted = Paints().Painted, laidOut = Paints().LaidOut;
        QApplication::processEvents();
        if (Paints().Painted == painted && Paints().LaidOut == laidOut)
            break;
    }
}

void PressZoomKey(TMainForm& form, bool up)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    const int key = up ? Qt::Key_Plus : Qt::Key_Minus;
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, up ? QStringLiteral("+") : QStringLiteral("-"));
    QApplication::sendEvent(target, &press);
}

// A step there and back before the first measure, so that the fonts of the next size are
// loaded as they are after the first step of a session.
void Warm(TMainForm& form)
{
    for (bool up : {true, false}) {
        Settled() = false;
        PressZoomKey(form, up);
        WaitForPaint([] { return Settled(); }, true);
    }
}

// One step up from 100 % or back down per iteration, timed from the key to the paint:
// of the first frame, or of the settled one with nothing left to lay out or paint.
void ZoomKey(benchmark::State& state, bool whole)
{
    TMainForm& form = Window();
    bool up = true;
    for (auto _ : state) {
        Settled() = false;
        QElapsedTimer clock;
        clock.start();
        PressZoomKey(form, up);
        if (whole)
            WaitForPaint([] { return Settled(); }, true);
        else
            WaitForPaint([] { return true; }, false);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        WaitForPaint([] { return Settled(); }, true);
        state.ResumeTiming();
        up = !up;
    }
    if (!up) {
        PressZoomKey(form, false);
        WaitForPaint([] { return Settled(); }, true);
    }
    state.counters["zoom"] = ContentZoomPercent();
    state.counters["width"] = form.width();
    state.counters["height"] = form.height();
}

void ZoomKeyFirstFrame(benchmark::State& state) { ZoomKey(state, false); }
void ZoomKeyWholeStep(benchmark::State& state) { ZoomKey(state, true); }

void AnchorResize(benchmark::State& state)
{
    TMainForm& form = Window();
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        form.resize(WindowSize.width() + (++i % 2), WindowSize.height());
        WaitForPaint([] { return true; }, true);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    form.resize(WindowSize);
    QApplication::processEvents();
    state.counters["width"] = form.width();
    state.counters["height"] = form.height();
}

// The console output, plus the medians and the ratios to the anchor at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FMedians[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                FMedians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto anchor = FMedians.find("AnchorResize");
        if (anchor == FMedians.end() || anchor->second <= 0)
            return;
        std::printf("anchor (resize to paint): median %.1f ms\n", anchor->second);
        for (const auto& [name, median] : FMedians)
            if (name != anchor->first)
                std::printf("%s: median %.1f ms, %.2f x the anchor\n", name.c_str(), median, median / anchor->second);
    }

private:
    std::map<std::string, double> FMedians;
};

// The offscreen platform with a 1920 x 1080 screen (its own is 800 x 600, smaller than the
// window), unless another platform was asked for.
void UseLargeOffscreenScreen(const QTemporaryDir& root)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const QString path = root.filePath(QStringLiteral("offscreen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return bench::UseOffscreenUnlessSet();
    file.write(R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

}  // namespace

BENCHMARK(AnchorResize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(ZoomKeyFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(ZoomKeyWholeStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char** argv)
{
    pelidor::SettleLocalTimeZone();
    QTemporaryDir root;
    bench::UseTemporaryHome(root);
    UseLargeOffscreenScreen(root);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::RunEndFunctions();
    return 0;
}
