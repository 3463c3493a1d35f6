// Searching the document index over the names of the synthetic tree (DocTree.h): one
// word ranked by its match levels, newest first, counted and cut to 100 hits, against
// `grep -F -i -c` of the same word over a flat file of the same names when grep is
// installed (process start included, as a user would run it); then a query of two
// groups, a query with an excluded word, a query of an excluded word alone (nearly every
// name matches), and one word matched against names and folder paths. Each runs 5 times
// (PELIDOR_BENCH_RUNS changes it); the medians (elapsed, and processor time of all
// threads) and the ratio to grep are printed at the end. Run it pinned to the cores to compare on,
// e.g. `taskset -c 0,1 bench/DocSearchBench`; PELIDOR_DOC_TREE_FILES=1000000 searches a
// million names.

#include "core/Basics.h"
#include "documents/index/IndexBuilder.h"
#include "documents/index/IndexSearch.h"

#include "BenchMain.h"
#include "DocTree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include <sys/resource.h>

using namespace pelidor;

namespace {

std::map<std::string, std::vector<double>> gTimes;  // seconds of each run
std::map<std::string, qint32> gTotals;
std::map<std::string, std::vector<double>> gCpu;  // processor seconds of each run, all threads
qint32 gEntries = 0;
std::string gTreeText;

const TDocSnapshot& Snap()
{
    static const IDocSnapshot snap = [] {
        const QString tree = bench::DocTreeFolder();
        gTreeText = tree.toStdString();
        IDocSnapshot s = bench::IndexDocTree(tree, QStringLiteral("bench"), QString());
        gEntries = s->Count;
        return s;
    }();
    return *snap;
}

void Search(benchmark::State& state, const char* name, const QString& query, bool folders)
{
    const TDocSnapshot& snap = Snap();
    const IAlivePtr token = NewAlive();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        struct rusage before {}, after {};
        ::getrusage(RUSAGE_SELF, &before);
        qint32 total = 0;
        const QList<TDocHit> hits = SearchSnapshot(snap, query, -1, 100, {}, folders, token, total);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::getrusage(RUSAGE_SELF, &after);
        const auto cpu = [](const struct rusage& u) {
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        gCpu[name].push_back(cpu(after) - cpu(before));
        benchmark::DoNotOptimize(hits);
        state.SetIterationTime(seconds);
        gTimes[name].push_back(seconds);
        gTotals[name] = total;
    }
}

void OneWord(benchmark::State& state) { Search(state, "one word", QStringLiteral("contract"), false); }
BENCHMARK(OneWord)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void TwoGroups(benchmark::State& state) { Search(state, "two groups", QStringLiteral("contract 2024 | rechnung final"), false); }
BENCHMARK(TwoGroups)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void Excluded(benchmark::State& state) { Search(state, "excluded word", QStringLiteral("report !draft"), false); }
BENCHMARK(Excluded)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void OnlyExcluded(benchmark::State& state) { Search(state, "!word alone", QStringLiteral("!draft"), false); }
BENCHMARK(OnlyExcluded)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void Folders(benchmark::State& state) { Search(state, "with folders", QStringLiteral("kunde"), true); }
BENCHMARK(Folders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void Grep(benchmark::State& state)
{
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (grep.isEmpty()) {
        state.SkipWithError("grep was not found");
        return;
    }
    const TDocSnapshot& snap = Snap();
    QTemporaryDir dir;
    const QString names = dir.filePath(QStringLiteral("names.txt"));
    {
        QFile f(names);
        f.open(QIODevice::WriteOnly);
        for (qint32 i = 0; i < snap.Count; ++i) {
            const std::string_view n = snap.NameBytes(snap.Entries[size_t(i)]);
            f.write(n.data(), qint64(n.size()));
            f.write("\n", 1);
        }
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.start(grep, {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("contract"), names});
        p.waitForFinished(-1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gTotals["grep"] = p.readAllStandardOutput().trimmed().toInt();
        state.SetIterationTime(seconds);
        gTimes["grep"].push_back(seconds);
    }
}
BENCHMARK(Grep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(bench::Runs());

void PrintSummary()
{
    if (gTimes.empty())
        return;
    std::printf("\nMedians of %d runs over the names of %s (%d entries), 100 hits:\n", bench::Runs(), gTreeText.c_str(), gEntries);
    for (const char* name : {"one word", "two groups", "excluded word", "!word alone", "with folders", "grep"})
        if (!gTimes[name].empty())
            std::printf("  %-14s %8.2f ms  %7d matches  %8.2f ms processor time\n", name, bench::Median(gTimes[name]) * 1000,
                        gTotals[name], bench::Median(gCpu[name]) * 1000);
    if (gTimes["grep"].empty())
        std::printf("  grep was not found: nothing to compare with.\n");
    else
        std::printf("  one word / grep %7.2f\n", bench::Median(gTimes["one word"]) / bench::Median(gTimes["grep"]));
}

struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_BENCHMARK_MAIN()
