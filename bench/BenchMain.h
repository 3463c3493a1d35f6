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

namespace pelidor::bench {
// Points HOME and the XDG folders into the folder, so that no benchmark touches the real home.
inline void UseTemporaryHome(const QTemporaryDir& root)
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString folder = root.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}
}  // namespace pelidor::bench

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
        pelidor::bench::UseTemporaryHome(root);                                           \
        benchmark::Initialize(&argc, argv);                                               \
        benchmark::RunSpecifiedBenchmarks();                                              \
        benchmark::Shutdown();                                                            \
        return 0;                                                                         \
    }

// The same for benchmarks that draw widgets: a widgets application on the offscreen
// platform, Register() called before the benchmarks are read.
#define PELIDOR_WIDGETS_BENCHMARK_MAIN(Register)                                          \
    int main(int argc, char** argv)                                                       \
    {                                                                                     \
        pelidor::SettleLocalTimeZone();                                                   \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                          \
        QTemporaryDir root;                                                               \
        pelidor::bench::UseTemporaryHome(root);                                           \
        QApplication app(argc, argv);                                                     \
        Register();                                                                       \
        benchmark::Initialize(&argc, argv);                                               \
        benchmark::RunSpecifiedBenchmarks();                                              \
        benchmark::Shutdown();                                                            \
        return 0;                                                                         \
    }
