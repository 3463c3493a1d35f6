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

#define PELIDOR_BENCHMARK_MAIN()                                                          \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        pelidor::SettleLocalTimeZone();                                                   \
        QCoreApplication app(argc, argv);                                                 \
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

// The same for benchmarks of widgets: an application with widgets on the offscreen platform.
#define PELIDOR_WIDGET_BENCHMARK_MAIN()                                                   \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        pelidor::SettleLocalTimeZone();                                                   \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                          \
        QTemporaryDir root;                                                               \
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {           \
            const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name); \
            QDir().mkpath(folder);                                                        \
            qputenv(name, QFile::encodeName(folder));                                     \
        }                                                                                 \
        QApplication app(argc, argv);                                                     \
        benchmark::Initialize(&argc, argv);                                               \
        benchmark::RunSpecifiedBenchmarks();                                              \
        benchmark::Shutdown();                                                            \
        return 0;                                                                         \
    }
