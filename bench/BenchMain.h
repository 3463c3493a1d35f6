#pragma once
// The benchmarks' entry point: the program's time-zone setting, a Qt application object,
// and a temporary home so that no benchmark reads or writes the real one.

#include "platform/DateTime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// main() with an application of the given class, after `before` and the temporary home.
#define PELIDOR_BENCHMARK_MAIN_OF(Application, before)                                    \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        pelidor::SettleLocalTimeZone();                                                   \
        before;                                                                           \
        QTemporaryDir root;                                                               \
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {           \
            const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name); \
            QDir().mkpath(folder);                                                        \
            qputenv(name, QFile::encodeName(folder));                                     \
        }                                                                                 \
        Application app(argc, argv);                                                      \
        benchmark::Initialize(&argc, argv);                                               \
        benchmark::RunSpecifiedBenchmarks();                                              \
        benchmark::Shutdown();                                                            \
        return 0;                                                                         \
    }

#define PELIDOR_BENCHMARK_MAIN() PELIDOR_BENCHMARK_MAIN_OF(QCoreApplication, (void)0)
// For benchmarks of widgets: an application with widgets on the offscreen platform.
#define PELIDOR_WIDGET_BENCHMARK_MAIN() \
    PELIDOR_BENCHMARK_MAIN_OF(QApplication, qputenv("QT_QPA_PLATFORM", "offscreen"))
