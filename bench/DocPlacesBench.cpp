// Document places on this computer: the folder-marker search over a home folder of
// 1,110 folders with no marker to find (the whole bounded walk), one read and one write
// of "this-computer.ini" holding 300 values, and one listing of the system's volumes.

#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "platform/Env.h"

#include "BenchMain.h"

using namespace pelidor;

namespace {

class NoVolumes : public IVolumeProvider {
public:
    QList<TVolumeEntry> Volumes() const override { return {}; }
};

void MarkerSearch(benchmark::State& state)
{
    const QString home = Env::HomeFolder() + QStringLiteral("/walk");
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            for (int c = 0; c < 10; ++c)
                QDir().mkpath(QStringLiteral("%1/a%2/b%3/c%4").arg(home).arg(a).arg(b).arg(c));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    SetVolumeProvider(std::make_shared<NoVolumes>());
    const QStringList ids{QStringLiteral("{00000000-0000-0000-0000-000000000001}")};
    for (auto _ : state)
        benchmark::DoNotOptimize(FindMarkedFolders(ids));
    SetVolumeProvider(nullptr);
    qputenv("HOME", oldHome);
    state.counters["folders"] = 1110;
}
BENCHMARK(MarkerSearch)->Unit(benchmark::kMillisecond);

void ComputerIni(benchmark::State& state)
{
    for (int i = 0; i < 300; ++i)
        WriteComputerValue(QStringLiteral("Apps"), QStringLiteral("app.%1").arg(i), QStringLiteral("/opt/app%1/bin/app").arg(i));
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadComputerValue(QStringLiteral("Apps"), QStringLiteral("app.150")));
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("TreeWidth"), QString::number(++n));
    }
}
BENCHMARK(ComputerIni)->Unit(benchmark::kMicrosecond);

void SystemVolumes(benchmark::State& state)
{
    const std::shared_ptr<IVolumeProvider> provider = NewSystemVolumeProvider();
    for (auto _ : state)
        benchmark::DoNotOptimize(provider->Volumes());
}
BENCHMARK(SystemVolumes)->Unit(benchmark::kMicrosecond);

}  // namespace

PELIDOR_BENCHMARK_MAIN()
