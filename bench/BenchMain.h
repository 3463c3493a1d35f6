#pragma once
// The benchmarks' entry point: the program's heaps and time-zone setting, a Qt application
// object, and a temporary home so that no benchmark reads or writes the real one.

#include "platform/DateTime.h"
#include "platform/HeapTrim.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace pelidor::bench {
// What a benchmark keeps in statics (pages, windows, lists) is freed by a function given
// here: main calls them, the last given first, after the last figure and before the
// application object goes.
inline std::vector<std::function<void()>>& EndFunctions()
{
    static std::vector<std::function<void()>> functions;
    return functions;
}
inline void AtEnd(std::function<void()> free)
{
    EndFunctions().push_back(std::move(free));
}
inline void RunEndFunctions()
{
    auto& functions = EndFunctions();
    while (!functions.empty()) {
        const std::function<void()> free = std::move(functions.back());
        functions.pop_back();
        free();
    }
}

// The median of the runs' figures (0 for none).
inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// PELIDOR_BENCH_QUICK=1 (bench/run-quick.sh, `make sanitize-bench`): a run that only shows
// that every bench works and ends cleanly, on a hundredth of the data.
inline bool Quick()
{
    static const bool quick = qEnvironmentVariableIntValue("PELIDOR_BENCH_QUICK") > 0;
    return quick;
}
// n, or a hundredth of it (at least 1) in a quick run.
inline int Sized(int n)
{
    return Quick() ? std::max(1, n / 100) : n;
}
// The repetitions of a bench that reports medians: PELIDOR_BENCH_RUNS, else 5.
inline int Runs()
{
    const int runs = qEnvironmentVariableIntValue("PELIDOR_BENCH_RUNS");
    return runs > 0 ? runs : 5;
}

// A bench that times one run per repetition itself (manual time, milliseconds), so that the
// medians can be told at the end.
inline void RegisterTimedRuns(const char* name, std::function<void(benchmark::State&)> run)
{
    benchmark::RegisterBenchmark(name, std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(Runs());
}

// Points HOME and the XDG folders into the folder, so that no benchmark touches the real home.
inline void UseTemporaryHome(const QTemporaryDir& root)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}

// Widgets draw on the offscreen platform unless another one was asked for.
inline void UseOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
}  // namespace pelidor::bench

// main() with an application of the given class: `before` runs ahead of it, `after` once it
// exists (benchmarks registered at run time), both after the temporary home is set.
#define PELIDOR_BENCHMARK_MAIN_OF(Application, before, after)                             \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        pelidor::BoundHeaps();                                                            \
        pelidor::SettleLocalTimeZone();                                                   \
        QTemporaryDir root;                                                               \
        pelidor::bench::UseTemporaryHome(root);                                           \
        before;                                                                           \
        Application app(argc, argv);                                                      \
        after;                                                                            \
        benchmark::Initialize(&argc, argv);                                               \
        benchmark::RunSpecifiedBenchmarks();                                              \
        benchmark::Shutdown();                                                            \
        pelidor::bench::RunEndFunctions();                                                \
        return 0;                                                                         \
    }

#define PELIDOR_BENCHMARK_MAIN() PELIDOR_BENCHMARK_MAIN_OF(QCoreApplication, (void)0, (void)0)
// For benchmarks of widgets: an application with widgets, on the offscreen platform.
#define PELIDOR_WIDGET_BENCHMARK_MAIN() \
    PELIDOR_BENCHMARK_MAIN_OF(QApplication, pelidor::bench::UseOffscreenUnlessSet(), (void)0)
// The same, with Register() called once the application exists.
#define PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register) \
    PELIDOR_BENCHMARK_MAIN_OF(QApplication, pelidor::bench::UseOffscreenUnlessSet(), Register())
