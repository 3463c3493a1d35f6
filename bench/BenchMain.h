#pragma once
// The benchmarks' entry point: the program's time-zone setting, a Qt application object,
// and a temporary home so that no benchmark reads or writes the real one.

#include "platform/DateTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#define PELIDOR_BENCHMARK_MAIN() PELIDOR_BENCHMARK_MAIN_WITH(QCoreApplication)

// The same with another application class (QApplication for benchmarks that make widgets,
// which then draw on the offscreen platform).
#define PELIDOR_BENCHMARK_MAIN_WITH(Application)                                          \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        pelidor::SettleLocalTimeZone();                                                   \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                               \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                      \
        Application app(argc, argv);                                                      \
        QTemporaryDir root;                                                               \
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {           \
            const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name); \
            QDir().mkpath(folder);                                                        \
            qputenv(name, QFile::encodeName(folder));                                     \
        }                                                                                 \
        benchmark::Initialize(&argc, argv);                                               \
        benchmark::RunSpecifiedBenchmarks();                                              \
        benchmark::Shutdown();                                                            \
        return 0;                                                                         \
    }
