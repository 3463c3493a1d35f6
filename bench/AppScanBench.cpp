// The installed-program scan's hot paths. FindCatalogAll: every catalogue row looked up in
// a scan that found 50,000 program names (held to 100 ms); its anchor looks each row's
// program items up in the same map by name alone, the least any row lookup costs.
// FindProgramsSnapshot: a name search over that scan and a document index of 200,000
// entries (held to 150 ms); its anchor is one pass over the index's folded names looking
// for the words, the least any search of the index costs. RealScan: the whole scan of
// this computer, timed once per repetition, beside the shell tools that read the same
// package list, desktop entries and PATH folders (dpkg-query, find and cat, ls): the scan
// is held to at most their time (ratio <= 1). The scan reads dpkg's database itself, so the
// bench first checks once that it gives the packages dpkg-query lists here. Run pinned:
//   taskset -c 6,7 build/bench/AppScanBench --benchmark_filter=RealScan

#include "apps/AppCatalog.h"
#include "apps/AppLaunch.h"
#include "apps/AppScan.h"
#include "documents/index/DocIndex.h"
#include "platform/Text.h"

#include "BenchMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <memory>

using namespace pelidor;

namespace {

const int Names = bench::Sized(50000);
const int Entries = bench::Sized(200000);

// 50,000 program names in 500 folders; every 100th is a catalogue program's Linux name.
const TAppScanData& Scan()
{
    static const TAppScanData data = [] {
        TAppScanData d;
        const std::vector<TCatalogApp>& rows = CatalogApps();
        for (int i = 0; i < Names; ++i) {
            const QString folder = QStringLiteral("/bench/vendor%1/bin").arg(i % 500);
            QString name = QStringLiteral("tool%1-helper").arg(i);
            if (i % 100 == 0) {
                name = SplitList(rows[size_t(i / 100) % rows.size()].Exes).value(0);
                if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
                    name.chop(4);
            }
            d.AddExe(folder + u'/' + name, kSourceProgramFiles);
        }
        for (int i = 0; i < 300; ++i)
            d.Shortcuts.append({QStringLiteral("Program %1").arg(i), QStringLiteral("/bench/p%1").arg(i),
                                QStringLiteral("/bench/p%1.desktop").arg(i)});
        for (int i = 0; i < 2000; ++i)
            d.Uninstalls.append({QStringLiteral("package-%1").arg(i), QString(), QStringLiteral("/bench/pk%1").arg(i),
                                 QStringLiteral("package-%1").arg(i), true});
        return d;
    }();
    return data;
}

const TDocSnapshot& Snapshot()
{
    static const std::unique_ptr<TDocSnapshot> snap = [] {
        auto s = std::make_unique<TDocSnapshot>();
        std::vector<qint32> dirs;
        for (int d = 0; d < 2000; ++d)
            dirs.push_back(s->AddDir(QStringLiteral("/bench/docs/folder%1").arg(d), 0));
        for (int i = 0; i < Entries; ++i) {
            const std::string name = i % 10 == 0 ? "Setup Tool " + std::to_string(i) + ".exe"
                                                 : "Report " + std::to_string(i) + ".docx";
            s->AddEntry(name, dirs[size_t(i) % dirs.size()], 0, 1000);
        }
        return s;
    }();
    return *snap;
}

void FindCatalogAll(benchmark::State& state)
{
    const TAppScanData& data = Scan();
    for (auto _ : state)
        for (const TCatalogApp& row : CatalogApps())
            benchmark::DoNotOptimize(FindCatalogApp(row, data, {}));
    state.SetLabel(QStringLiteral("%1 rows, %2 names").arg(CatalogApps().size()).arg(data.Exes.size()).toStdString());
}
BENCHMARK(FindCatalogAll)->Unit(benchmark::kMillisecond);

void AnchorCatalogNameLookups(benchmark::State& state)
{
    const TAppScanData& data = Scan();
    for (auto _ : state)
        for (const TCatalogApp& row : CatalogApps())
            for (const QString& item : SplitList(row.Exes))
                benchmark::DoNotOptimize(data.Exes.value(AsciiLower(item)));
}
BENCHMARK(AnchorCatalogNameLookups)->Unit(benchmark::kMillisecond);

void FindProgramsSnapshot(benchmark::State& state)
{
    const TAppScanData& data = Scan();
    const TDocSnapshot& snap = Snapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPrograms(&data, &snap, QStringLiteral("setup tool 7")));
    state.SetLabel(QStringLiteral("%1 index entries, %2 names").arg(snap.Count).arg(data.Exes.size()).toStdString());
}
BENCHMARK(FindProgramsSnapshot)->Unit(benchmark::kMillisecond);

void AnchorIndexPass(benchmark::State& state)
{
    const TDocSnapshot& snap = Snapshot();
    const std::string words[] = {"setup", "tool", "7"};
    for (auto _ : state) {
        int hits = 0;
        for (qint32 i = 0; i < snap.Count; ++i) {
            const std::string_view low = snap.LowBytes(snap.Entries[size_t(i)]);
            bool all = true;
            for (const std::string& w : words)
                all = all && low.find(w) != std::string_view::npos;
            hits += all;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(AnchorIndexPass)->Unit(benchmark::kMillisecond);

// The shell tools that read what the scan's main sources read: dpkg-query's list, the
// desktop entries found and read, and the PATH folders listed; one shell, run to its end.
double ShellToolsSeconds(const TScanSetup& setup)
{
    QStringList words{QStringLiteral("dpkg-query -W -f '${db:Status-Abbrev}\\t${Package}\\t${Version}\\n' >/dev/null;"),
                      QStringLiteral("find")};
    for (const QString& folder : setup.ApplicationFolders + setup.DesktopFolders)
        words << QStringLiteral("'%1'").arg(folder);
    words << QStringLiteral("-name '*.desktop' -type f -exec cat {} + >/dev/null 2>&1; ls");
    for (const QString& folder : setup.PathFolders)
        words << QStringLiteral("'%1'").arg(folder);
    words << QStringLiteral(">/dev/null 2>&1; true");
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), words.join(u' ')});
    shell.waitForFinished(60000);
    return timer.nsecsElapsed() / 1e9;
}

// The scan reads dpkg's database itself: the packages it reads are held against dpkg-query's
// own list of them on this computer, once, before the timed runs.
void CheckDpkgDatabase(const TScanSetup& setup)
{
    QList<TPackage> read;
    QByteArray output;
    if (!ReadDpkgDatabase(setup.DpkgFolder, read)
        || !setup.Tools->Run(QStringLiteral("dpkg-query"),
                             {QStringLiteral("-W"), QStringLiteral("-f"),
                              QStringLiteral("${db:Status-Abbrev}\t${Package}\t${Version}\n")},
                             kToolTimeoutMs, output)) {
        std::fprintf(stderr, "No dpkg database here to check.\n");
        return;
    }
    const QList<TPackage> listed = ParseDpkgList(output);
    if (read == listed) {
        std::fprintf(stderr, "dpkg's database read as dpkg-query lists it: %d packages.\n", int(read.size()));
        return;
    }
    qsizetype i = 0;
    while (i < read.size() && i < listed.size() && read[i] == listed[i])
        ++i;
    std::fprintf(stderr, "dpkg's database read NOT as dpkg-query lists it (%d against %d packages; first difference at %d: %s).\n",
                 int(read.size()), int(listed.size()), int(i),
                 qPrintable(i < read.size() ? read[i].Name + u' ' + read[i].Version : QStringLiteral("(end)")));
}

// Each repetition times the scan and then, side by side, the shell tools: the scan's time
// is the figure, the tools' time and the ratio are counters (medians over the repetitions).
void RealScan(benchmark::State& state)
{
    const TScanSetup setup = SystemScanSetup();
    static const bool checked = (CheckDpkgDatabase(setup), true);
    (void)checked;
    for (auto _ : state) {
        TAppScanData data;
        QElapsedTimer timer;
        timer.start();
        RunAppScan(data, setup, nullptr);
        const double scan = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(scan);
        const double tools = ShellToolsSeconds(setup);
        state.counters["tools_ms"] = tools * 1000;
        state.counters["ratio"] = scan / tools;
        state.SetLabel(QStringLiteral("%1 program files, %2 packages, %3 entries, %4 games")
                           .arg(data.Sources.size())
                           .arg(data.Uninstalls.size())
                           .arg(data.Shortcuts.size())
                           .arg(data.Games.size())
                           .toStdString());
    }
}

void Register()
{
    bench::RegisterTimedRuns("RealScan", RealScan);
}

}  // namespace

PELIDOR_BENCHMARK_MAIN_OF(QCoreApplication, (void)0, Register());
