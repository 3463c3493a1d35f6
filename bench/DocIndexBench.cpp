// Building the document index against fd-find: by default over the synthetic tree of
// scripts/make-doc-tree (200,000 files in about 10,000 folders; PELIDOR_DOC_TREE_FILES
// changes the size), with the wanted types of the Documents page; PELIDOR_DOC_TREE=/usr
// reads a real folder with every type wanted (DocTree.h). The anchor is
// `fdfind -HI -t f . FOLDER` (Debian package fd-find) walking the same tree: each
// repetition runs fd-find and then the build, so both see the same load. Then the build
// on one listing thread, and saving the snapshot to file-index.dat and loading it back.
// Each runs 5 times (PELIDOR_BENCH_RUNS changes it); the medians of the elapsed and the
// processor time (user and system, all threads), the ratios of the build's medians to
// fd-find's, the listing threads and the snapshot's bytes per entry are printed at the
// end. Run it pinned to the cores to compare on, e.g.
// `taskset -c 0,1 bench/DocIndexBench`.

#include "core/Basics.h"
#include "documents/index/IndexBuilder.h"
#include "documents/index/IndexFile.h"

#include "BenchMain.h"
#include "DocTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include <sys/resource.h>

using namespace pelidor;

namespace {

const QStringList kWanted{".pdf", ".docx", ".xlsx", ".doc", ".xls", ".pptx", ".txt", ".jpg", ".png",
                          ".msg", ".zip", ".csv", ".odt", ".mp4", ".md"};

std::map<std::string, std::vector<double>> gTimes;  // seconds of each run
double gBytesPerEntry = 0;
qint32 gEntries = 0;
std::string gTreeText;

const bench::TDocTree& Tree()
{
    static const bench::TDocTree tree = [] {
        bench::TDocTree t = bench::DocTree();
        gTreeText = t.Folder.toStdString() + (t.Synthetic ? " (wanted types)" : " (every type)");
        return t;
    }();
    return tree;
}

const QStringList& Wanted()
{
    static const QStringList none;
    return Tree().Synthetic ? kWanted : none;
}

std::unique_ptr<TDocSnapshot> Build(int threads)
{
    TIndexBuilder builder(NewAlive(), Wanted(), nullptr);
    builder.FThreads = threads;
    TFoundRoot root;
    root.Id = QStringLiteral("bench");
    root.Name = QStringLiteral("Bench");
    root.Path = Tree().Folder;
    builder.Snap().Roots = {root};
    builder.IndexRoot(0, Tree().Folder);
    return builder.TakeSnapshot();
}

// The snapshot's memory: records, name pool, folded names and folders.
double BytesPerEntry(const TDocSnapshot& s)
{
    return double(s.MemoryBytes()) / std::max(1, s.Count);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Processor seconds (user and system) of this process or of its finished children.
double CpuSeconds(int who)
{
    struct rusage use {};
    ::getrusage(who, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

bool RunFdFind()
{
    static const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    if (fd.isEmpty())
        return false;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(fd, {QStringLiteral("-HI"), QStringLiteral("-t"), QStringLiteral("f"), QStringLiteral("."), Tree().Folder});
    p.waitForFinished(-1);
    gTimes["fdfind"].push_back(Seconds(start));
    gTimes["fdfind cpu"].push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    return true;
}

void BuildIndex(benchmark::State& state)
{
    static const bool warm = [] {  // a warm cache for every run
        Tree();
        RunFdFind();
        gTimes["fdfind"].clear();
        gTimes["fdfind cpu"].clear();
        Build(DefaultListingThreads());
        return true;
    }();
    (void)warm;
    for (auto _ : state) {
        if (!RunFdFind())
            state.SkipWithError("fdfind was not found (Debian package fd-find)");
        const auto start = std::chrono::steady_clock::now();
        const double cpu = CpuSeconds(RUSAGE_SELF);
        const std::unique_ptr<TDocSnapshot> s = Build(DefaultListingThreads());
        const double seconds = Seconds(start);
        gTimes["build cpu"].push_back(CpuSeconds(RUSAGE_SELF) - cpu);
        state.SetIterationTime(seconds);
        gTimes["build"].push_back(seconds);
        gEntries = s->Count;
        gBytesPerEntry = BytesPerEntry(*s);
    }
    state.counters["entries"] = gEntries;
}
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void BuildIndexOneThread(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Build(1));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        gTimes["build, one thread"].push_back(seconds);
    }
}
BENCHMARK(BuildIndexOneThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void SaveAndLoad(benchmark::State& state)
{
    std::unique_ptr<TDocSnapshot> s = Build(DefaultListingThreads());
    const QList<TDocRoot> places{TDocRoot{QStringLiteral("bench")}};
    const QString signature = IndexSignature(places, Wanted());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SaveIndex(*s, places, Wanted(), false);
        const double save = Seconds(start);
        start = std::chrono::steady_clock::now();
        bool damaged = false;
        const std::unique_ptr<TDocSnapshot> back = LoadIndex(signature, damaged);
        const double load = Seconds(start);
        if (!back || back->Count != s->Count)
            state.SkipWithError("the saved index did not load back");
        gTimes["save"].push_back(save);
        gTimes["load"].push_back(load);
        state.SetIterationTime(save + load);
    }
    state.counters["file MB"] = double(QFileInfo(IndexFilePath()).size()) / 1e6;
}
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void PrintSummary()
{
    if (gTimes.empty())
        return;
    std::printf("\nMedians of %zu runs over %s, %d entries in the index, %d listing threads:\n", gTimes["build"].size(),
                gTreeText.c_str(), gEntries, DefaultListingThreads());
    for (const char* name : {"build", "fdfind", "build cpu", "fdfind cpu", "build, one thread", "save", "load"})
        if (!gTimes[name].empty())
            std::printf("  %-18s %8.1f ms\n", name, bench::Median(gTimes[name]) * 1000);
    if (gTimes["fdfind"].empty()) {
        std::printf("  fdfind was not found: install the Debian package fd-find to compare.\n");
    } else {
        std::printf("  build / fdfind     %8.2f\n", bench::Median(gTimes["build"]) / bench::Median(gTimes["fdfind"]));
        std::vector<double> ratios;
        std::printf("  each run, build / fdfind ms:");
        for (size_t i = 0; i < gTimes["build"].size() && i < gTimes["fdfind"].size(); ++i) {
            ratios.push_back(gTimes["build"][i] / gTimes["fdfind"][i]);
            std::printf(" %.0f/%.0f", gTimes["build"][i] * 1000, gTimes["fdfind"][i] * 1000);
        }
        std::printf("\n");
        std::printf("  build / fdfind     %8.2f  (median of the runs' own ratios)\n", bench::Median(ratios));
        std::printf("  cpu build / fdfind %8.2f  (processor time, user and system)\n",
                    bench::Median(gTimes["build cpu"]) / bench::Median(gTimes["fdfind cpu"]));
    }
    if (!gTimes["load"].empty() && !gTimes["build"].empty())
        std::printf("  load / build       %8.2f\n", bench::Median(gTimes["load"]) / bench::Median(gTimes["build"]));
    std::printf("  snapshot bytes per entry %.1f\n", gBytesPerEntry);
}

// Printed once the benchmarks are done.
struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_BENCHMARK_MAIN()
