// Building the document index against fd-find: by default over the synthetic tree of
// scripts/make-doc-tree (200,000 files in about 10,000 folders; PELIDOR_DOC_TREE_FILES
// changes the size), with the wanted types of the Documents page; PELIDOR_DOC_TREE=/usr
// reads a real folder with every type wanted (DocTree.h). The anchor is
// `fdfind -HI -t f . FOLDER` (Debian package fd-find) walking the same tree: each
// repetition runs fd-find and then the build, so both see the same load. Then the build
// on one listing thread, and saving the snapshot to file-index.dat and loading it back.
// Growth builds the synthetic trees of 200,000 and 1,000,000 files (made once under /tmp,
// about 240 MB on disk together), fd-find before each build, and prints how the elapsed,
// processor and system times of both grow from the smaller tree to the larger (medians
// and the median of the runs' own growth ratios), the build's page faults, the bytes per
// entry of both snapshots and one word searched over the larger one's names; both also
// read an empty folder each run, and the growth is printed again net of that fixed start.
// Each runs 5 times (PELIDOR_BENCH_RUNS changes it); the medians of the elapsed and the
// processor time (user and system, all threads), the ratios of the build's medians to
// fd-find's, the listing threads and the snapshot's bytes per entry are printed at the
// end. Run it pinned to the cores to compare on, e.g.
// `taskset -c 0,1 bench/DocIndexBench`, or only the growth:
// `taskset -c 6,7 bench/DocIndexBench --benchmark_filter=Growth`.

#include "core/Basics.h"
#include "documents/index/IndexBuilder.h"
#include "documents/index/IndexFile.h"
#include "documents/index/IndexSearch.h"

#include "BenchMain.h"
#include "DocTree.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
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

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// takeSeconds, when given, gets the time of the snapshot's last step (TakeSnapshot).
std::unique_ptr<TDocSnapshot> Build(int threads, const QString& folder, const QStringList& wanted,
                                    double* takeSeconds = nullptr)
{
    TIndexBuilder builder(NewAlive(), wanted, nullptr);
    builder.FThreads = threads;
    TFoundRoot root;
    root.Id = QStringLiteral("bench");
    root.Name = QStringLiteral("Bench");
    root.Path = folder;
    builder.Snap().Roots = {root};
    builder.IndexRoot(0, folder);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TDocSnapshot> s = builder.TakeSnapshot();
    if (takeSeconds)
        *takeSeconds = Seconds(start);
    return s;
}

std::unique_ptr<TDocSnapshot> Build(int threads)
{
    return Build(threads, Tree().Folder, Wanted());
}

// The snapshot's memory: records, name pool, folded names and folders.
double BytesPerEntry(const TDocSnapshot& s)
{
    return double(s.MemoryBytes()) / std::max(1, s.Count);
}

// What this process or its finished children used so far.
struct rusage Usage(int who)
{
    struct rusage use {};
    ::getrusage(who, &use);
    return use;
}

// Processor seconds in the system (kernel) alone.
double SystemSeconds(const struct rusage& use)
{
    return double(use.ru_stime.tv_sec) + double(use.ru_stime.tv_usec) / 1e6;
}

// Processor seconds, user and system.
double CpuSeconds(const struct rusage& use)
{
    return double(use.ru_utime.tv_sec) + double(use.ru_utime.tv_usec) / 1e6 + SystemSeconds(use);
}

double CpuSeconds(int who)
{
    return CpuSeconds(Usage(who));
}

// Runs fd-find over the folder and notes its elapsed time, processor time and system
// time under "fdfind", "fdfind cpu" and "fdfind system", each after the prefix; false
// when it is not installed.
bool RunFdFind(const QString& folder, const std::string& prefix)
{
    static const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    if (fd.isEmpty())
        return false;
    const auto start = std::chrono::steady_clock::now();
    const struct rusage before = Usage(RUSAGE_CHILDREN);
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(fd, {QStringLiteral("-HI"), QStringLiteral("-t"), QStringLiteral("f"), QStringLiteral("."), folder});
    p.waitForFinished(-1);
    gTimes[prefix + "fdfind"].push_back(Seconds(start));
    const struct rusage after = Usage(RUSAGE_CHILDREN);
    gTimes[prefix + "fdfind cpu"].push_back(CpuSeconds(after) - CpuSeconds(before));
    gTimes[prefix + "fdfind system"].push_back(SystemSeconds(after) - SystemSeconds(before));
    return true;
}

bool RunFdFind()
{
    return RunFdFind(Tree().Folder, "");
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
    TDocRoot place;
    place.Id = QStringLiteral("bench");
    const QList<TDocRoot> places{place};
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

// ---- growth ------------------------------------------------------------------------

// The two synthetic trees the growth is measured between (a hundredth of them in a quick run).
const std::array<int, 2> kGrowthFiles{bench::Sized(200000), bench::Sized(1000000)};
std::array<qint32, 2> gGrowthEntries{};
std::array<double, 2> gGrowthBytes{};
// Each tree's last snapshot: kept while the tree is read again, as the Documents page keeps
// its index while it makes the next one (so that neither build takes over the other's
// memory); the larger one's is searched.
std::array<std::unique_ptr<TDocSnapshot>, 2> gKept;

const std::array<bench::TDocTree, 2>& GrowthTrees()
{
    static const std::array<bench::TDocTree, 2> trees{bench::DocTree(kGrowthFiles[0]), bench::DocTree(kGrowthFiles[1])};
    return trees;
}

std::string SizeKey(const char* what, size_t tree)
{
    return (tree == 0 ? "small " : "large ") + std::string(what);
}

// Each run walks both trees, the smaller first, each with fd-find and then the build, so
// that the four figures of a run see the same load.
void Growth(benchmark::State& state)
{
    static const bool warm = [] {
        for (const bench::TDocTree& tree : GrowthTrees()) {
            RunFdFind(tree.Folder, "warm-up ");
            Build(DefaultListingThreads(), tree.Folder, kWanted);
        }
        bench::AtEnd([] { gKept = {}; });
        return true;
    }();
    (void)warm;
    static const QTemporaryDir empty;
    for (auto _ : state) {
        // The fixed start of each: fd-find and the build over an empty folder.
        RunFdFind(empty.path(), "empty ");
        const auto emptyStart = std::chrono::steady_clock::now();
        Build(DefaultListingThreads(), empty.path(), kWanted);
        gTimes["empty build"].push_back(Seconds(emptyStart));
        double seconds = 0;
        for (size_t t = 0; t < 2; ++t) {
            const QString& folder = GrowthTrees()[t].Folder;
            if (!RunFdFind(folder, SizeKey("", t)))
                state.SkipWithError("fdfind was not found (Debian package fd-find)");
            const auto start = std::chrono::steady_clock::now();
            const struct rusage before = Usage(RUSAGE_SELF);
            double take = 0;
            std::unique_ptr<TDocSnapshot> s = Build(DefaultListingThreads(), folder, kWanted, &take);
            const double build = Seconds(start);
            const struct rusage after = Usage(RUSAGE_SELF);
            gTimes[SizeKey("build", t)].push_back(build);
            gTimes[SizeKey("build cpu", t)].push_back(CpuSeconds(after) - CpuSeconds(before));
            gTimes[SizeKey("build system", t)].push_back(SystemSeconds(after) - SystemSeconds(before));
            gTimes[SizeKey("snapshot's last step", t)].push_back(take);
            gTimes[SizeKey("page faults", t)].push_back(double(after.ru_minflt - before.ru_minflt));
            seconds += build;
            gGrowthEntries[t] = s->Count;
            gGrowthBytes[t] = BytesPerEntry(*s);
            gKept[t] = std::move(s);
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(Growth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

// One word over the larger tree's names, as the Documents page searches.
void GrowthSearch(benchmark::State& state)
{
    const TDocSnapshot* large = gKept[1].get();
    if (!large) {
        state.SkipWithError("runs only after Growth");
        return;
    }
    const IAlivePtr token = NewAlive();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qint32 total = 0;
        benchmark::DoNotOptimize(SearchSnapshot(*large, QStringLiteral("contract"), -1, 100, {}, false, token, total));
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        gTimes["one word"].push_back(seconds);
    }
}
BENCHMARK(GrowthSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void PrintGrowth()
{
    const auto median = [](const std::string& name) { return bench::Median(gTimes[name]); };
    const auto growth = [&](const char* what) { return median(SizeKey(what, 1)) / median(SizeKey(what, 0)); };
    const QLocale locale(QLocale::English);
    std::printf("\nGrowth from %s to %s files (%d and %d entries), medians of %zu runs, %d listing threads:\n",
                qPrintable(locale.toString(kGrowthFiles[0])), qPrintable(locale.toString(kGrowthFiles[1])),
                gGrowthEntries[0], gGrowthEntries[1], gTimes[SizeKey("build", 0)].size(), DefaultListingThreads());
    std::printf("  %-22s %10s %10s %8s\n", "", "smaller", "larger", "growth");
    for (const char* what : {"build", "fdfind", "build cpu", "fdfind cpu", "build system", "fdfind system",
                             "snapshot's last step"})
        if (!gTimes[SizeKey(what, 0)].empty())
            std::printf("  %-22s %7.1f ms %7.1f ms %7.2fx\n", what, median(SizeKey(what, 0)) * 1000,
                        median(SizeKey(what, 1)) * 1000, growth(what));
    std::printf("  %-22s %10.0f %10.0f\n", "build page faults", median(SizeKey("page faults", 0)),
                median(SizeKey("page faults", 1)));
    if (!gTimes[SizeKey("fdfind", 0)].empty()) {
        std::vector<double> own;
        std::printf("  each run, growth of build / fdfind:");
        for (size_t i = 0; i < gTimes[SizeKey("build", 0)].size() && i < gTimes[SizeKey("fdfind", 0)].size(); ++i) {
            const double build = gTimes[SizeKey("build", 1)][i] / gTimes[SizeKey("build", 0)][i];
            const double fd = gTimes[SizeKey("fdfind", 1)][i] / gTimes[SizeKey("fdfind", 0)][i];
            own.push_back(build / fd);
            std::printf(" %.2f/%.2f", build, fd);
        }
        std::printf("\n");
        std::printf("  growth build / fdfind   %6.2f  (of the medians)\n", growth("build") / growth("fdfind"));
        std::printf("  growth build / fdfind   %6.2f  (median of the runs' own ratios)\n", bench::Median(own));
        std::printf("  growth cpu build / fdfind %4.2f  (processor time, user and system)\n",
                    growth("build cpu") / growth("fdfind cpu"));
        if (!gTimes["empty fdfind"].empty()) {
            // What a start costs that does not grow with the tree (a process, its threads),
            // taken off both trees' times.
            const auto net = [&](const char* what, const char* empty) {
                const double fixed = median(empty);
                return (median(SizeKey(what, 1)) - fixed) / (median(SizeKey(what, 0)) - fixed);
            };
            const double build = net("build", "empty build");
            const double fd = net("fdfind", "empty fdfind");
            std::printf("  fixed start (an empty folder): build %.1f ms, fdfind %.1f ms\n",
                        median("empty build") * 1000, median("empty fdfind") * 1000);
            std::printf("  growth net of it: build %.2fx, fdfind %.2fx, build / fdfind %.2f\n", build, fd, build / fd);
        }
    }
    std::printf("  snapshot bytes per entry %.1f and %.1f\n", gGrowthBytes[0], gGrowthBytes[1]);
    if (!gTimes["one word"].empty())
        std::printf("  one word over the larger tree's %d names %.2f ms\n", gGrowthEntries[1], median("one word") * 1000);
}

void PrintSummary()
{
    if (!gTimes[SizeKey("build", 0)].empty())
        PrintGrowth();
    if (gTimes["build"].empty() && gTimes["build, one thread"].empty() && gTimes["save"].empty())
        return;
    std::printf("\nMedians of %zu runs over %s, %d entries in the index, %d listing threads:\n", gTimes["build"].size(),
                gTreeText.c_str(), gEntries, DefaultListingThreads());
    for (const char* name : {"build", "fdfind", "build cpu", "fdfind cpu", "build, one thread", "save", "load"})
        if (!gTimes[name].empty())
            std::printf("  %-18s %8.1f ms\n", name, bench::Median(gTimes[name]) * 1000);
    if (gTimes["build"].empty()) {
    } else if (gTimes["fdfind"].empty()) {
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
