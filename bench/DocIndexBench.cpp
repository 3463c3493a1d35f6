// The document index over the synthetic tree of scripts/make-doc-tree (200,000 files in
// about 10,000 folders; PELIDOR_DOC_TREE_FILES changes the size, PELIDOR_DOC_TREE the
// folder): building the snapshot (walk, stat, names), with the parallel listing and on
// one thread, against `fdfind -HI -t f` walking the same tree when fd-find is installed;
// then saving the snapshot to file-index.dat and loading it back. Each runs 5 times; the
// medians, the ratio to fd-find and the snapshot's bytes per entry are printed at the end.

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

using namespace pelidor;

namespace {

const QStringList kWanted{".pdf", ".docx", ".xlsx", ".doc", ".xls", ".pptx", ".txt", ".jpg", ".png",
                          ".msg", ".zip", ".csv", ".odt", ".mp4", ".md"};

std::map<std::string, std::vector<double>> gTimes;  // seconds of each run
double gBytesPerEntry = 0;
qint32 gEntries = 0;
std::string gTreeText;

QString TreeFolder()
{
    const QString folder = bench::DocTreeFolder();
    gTreeText = folder.toStdString();
    return folder;
}

const QString& Tree()
{
    static const QString folder = TreeFolder();
    return folder;
}

std::unique_ptr<TDocSnapshot> Build(int threads)
{
    TIndexBuilder builder(NewAlive(), kWanted, nullptr);
    builder.FThreads = threads;
    TFoundRoot root;
    root.Id = QStringLiteral("bench");
    root.Name = QStringLiteral("Bench");
    root.Path = Tree();
    builder.Snap().Roots = {root};
    builder.IndexRoot(0, Tree());
    return builder.TakeSnapshot();
}

template <class Work>
void Timed(benchmark::State& state, const char* name, Work&& work)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        gTimes[name].push_back(seconds);
    }
}

void BuildIndex(benchmark::State& state)
{
    Tree();
    Build(DefaultListingThreads());  // a warm cache for every run
    Timed(state, "build", [] {
        const std::unique_ptr<TDocSnapshot> s = Build(DefaultListingThreads());
        gEntries = s->Count;
        qint64 bytes = qint64(s->Entries.capacity() * sizeof(TDocEntry)) + s->NamePool.capacity();
        for (qint32 d = 0; d < s->DirCount; ++d)
            bytes += (s->Dirs[d].capacity() + s->DirsLow[d].capacity()) * 2 + 4;
        gBytesPerEntry = double(bytes) / std::max(1, s->Count);
    });
    state.counters["entries"] = gEntries;
}
BENCHMARK(BuildIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

void BuildIndexOneThread(benchmark::State& state)
{
    Timed(state, "build, one thread", [] { benchmark::DoNotOptimize(Build(1)); });
}
BENCHMARK(BuildIndexOneThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

void FdFind(benchmark::State& state)
{
    const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    if (fd.isEmpty()) {
        state.SkipWithError("fdfind was not found (Debian package fd-find)");
        return;
    }
    const QStringList args{QStringLiteral("-HI"), QStringLiteral("-t"), QStringLiteral("f"), QStringLiteral("."), Tree()};
    Timed(state, "fdfind", [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(fd, args);
        p.waitForFinished(-1);
    });
}
BENCHMARK(FdFind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

void SaveAndLoad(benchmark::State& state)
{
    std::unique_ptr<TDocSnapshot> s = Build(DefaultListingThreads());
    const QList<TDocRoot> places{TDocRoot{QStringLiteral("bench")}};
    const QString signature = IndexSignature(places, kWanted);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SaveIndex(*s, places, kWanted, false);
        const double save = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        bool damaged = false;
        const std::unique_ptr<TDocSnapshot> back = LoadIndex(signature, damaged);
        const double load = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!back || back->Count != s->Count)
            state.SkipWithError("the saved index did not load back");
        gTimes["save"].push_back(save);
        gTimes["load"].push_back(load);
        state.SetIterationTime(save + load);
    }
    state.counters["file MB"] = double(QFileInfo(IndexFilePath()).size()) / 1e6;
}
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

void PrintSummary()
{
    if (gTimes.empty())
        return;
    std::printf("\nMedians of %zu runs over %s (%d entries in the index):\n", gTimes["build"].size(), gTreeText.c_str(), gEntries);
    for (const char* name : {"build", "build, one thread", "fdfind", "save", "load"})
        if (!gTimes[name].empty())
            std::printf("  %-18s %8.1f ms\n", name, bench::Median(gTimes[name]) * 1000);
    if (gTimes["fdfind"].empty())
        std::printf("  fdfind was not found: install the Debian package fd-find to compare.\n");
    else
        std::printf("  build / fdfind     %8.2f\n", bench::Median(gTimes["build"]) / bench::Median(gTimes["fdfind"]));
    if (!gTimes["load"].empty())
        std::printf("  load / build       %8.2f\n", bench::Median(gTimes["load"]) / bench::Median(gTimes["build"]));
    std::printf("  snapshot bytes per entry %.1f\n", gBytesPerEntry);
}

// Printed once the benchmarks are done.
struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_BENCHMARK_MAIN()
