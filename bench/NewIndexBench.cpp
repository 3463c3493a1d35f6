// The Documents page's share of the UI thread when a new index of 1,000,000 files comes,
// against the swap of the page's snapshot itself. The page is shown at 1280 x 900 with the
// index of the synthetic tree (DocTree.h) as its one document folder, 300 recent files, 50
// favourites, 1,000 descriptions and a collection of 200 files, in one of its views:
//   Recent       nothing typed, no place or collection picked;
//   search       a word typed ("contract");
//   place        the folder's place picked;
//   collection   the collection picked;
//   tree folder  a folder of the tree listed (its path in the search box).
// Roads, each handing over a copy of the index made on a thread of its own (the copying is
// not timed; what the copy holds comes from a worker's heap, as a reading's list does) and
// delivered as a job's thread delivers it: the list, then the preparation the page gives the
// job, posted one after the other from a thread of its own:
//   reading      as a reading's end does (TDocsReading::ApplyIndex);
//   watcher      as the watcher's refresh does (TDocsReading::TakeRefreshed).
// In the delivered turn the hand-over call is timed as a whole, and so is, as the anchor,
// the swap alone (the page taking the new snapshot's pointer, TDocsPage::ExchangeOwnSnapshot,
// then undone): each between two reads of the clock, each after a read of a buffer larger
// than the caches (so both start cold, as after other work; the reads of the clock, some
// 30 ns each, are in both). The later turns the hand-over leads to mark their steps
// (TDocsReading::StepSeam: the preparation, the new list's answer, the answers of a search
// or listing it starts), and each step's time is told. The longest piece of work on the UI
// thread after the hand-over until the page settled is told too (a tick probe,
// BenchProbe.h), with the UI thread's own CPU time in the piece that used the most of it
// ("later piece, CPU": what the thread did, without its waits for a core). Medians of five
// runs (PELIDOR_BENCH_RUNS) are printed at the end with each one's ratio to the swap.
// Run pinned: taskset -c 2,3 build/bench/NewIndexBench

#include "core/Async.h"
#include "core/Basics.h"
#include "documents/index/DocIndex.h"
#include "documents/page/DocsPage.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"

#include "BenchDocsPage.h"
#include "BenchMain.h"
#include "BenchProbe.h"
#include "DocTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace pelidor;

namespace {

const int FileCount = bench::Sized(1000000);
const QString RootId = QStringLiteral("{BENCH}");

const char* const kViews[] = {"Recent", "search", "place", "collection", "tree folder"};
const char* const kRoads[] = {"reading", "watcher"};

const bench::TDocTree& Tree()
{
    static const bench::TDocTree tree = bench::DocTree(FileCount);
    return tree;
}

const IDocSnapshot& Base()
{
    static const IDocSnapshot base = bench::IndexDocTree(Tree().Folder, RootId, QStringLiteral("Bench"));
    return base;
}

// A new index like the base one, made on a thread of its own.
IDocSnapshot NewIndex()
{
    IDocSnapshot made;
    std::thread worker([&made] { made = MakeSnapshotRef(std::make_unique<TDocSnapshot>(*Base())); });
    worker.join();
    return made;
}

TDocRef RefOf(const TDocSnapshot& snap, qint32 entry, double at)
{
    TDocRef ref;
    ref.RootId = RootId;
    ref.RelPath = snap.Path(entry).mid(Tree().Folder.size() + 1);
    ref.At = at;
    return ref;
}

// The page with the index, its recent files, favourites, descriptions and collection.
TDocsPage& Page()
{
    static TDocsPage* made = nullptr;
    if (made)
        return *made;
    const TDocSnapshot& snap = *Base();
    TDocsPage& page = bench::LoadedDocsPage();
    bench::RunUntilSettled([] { return true; }, 500);  // what the page's start asked has come
    TDocProfile& profile = page.Profile();
    TDocRoot root;
    root.Id = RootId;
    root.Name = QStringLiteral("Bench");
    root.FullPath = Tree().Folder;
    profile.Roots = {root};
    profile.MaxResults = 200;
    TDocCollection coll;
    coll.Id = QStringLiteral("{COLL}");
    coll.Name = QStringLiteral("Audit");
    const auto pick = [&snap](qint32 i, qint32 step) { return qint32((qint64(i) * step) % std::max(1, snap.Count)); };
    for (qint32 i = 0; i < 1000; ++i) {
        const TDocRef ref = RefOf(snap, pick(i, 7919), 46000 - i);
        if (i < 300)
            profile.Recent << ref;
        if (i < 50)
            profile.Favorites << RefOf(snap, pick(i, 104729), 0);
        if (i < 200)
            coll.Items << RefOf(snap, pick(i, 15485863), 0);
        TDocNote note;
        note.Ref = ref;
        note.Text = QStringLiteral("Contract signed by the customer, kept for the audit %1").arg(i);
        profile.Notes << note;
    }
    profile.Collections = {coll};
    page.SaveProfile();  // else a check of the profile's file takes the saved one back
    bench::RunUntilSettled([&page] { return !page.Saving(); }, 300);
    page.Reading().StopReading();  // the page reads no folders of its own meanwhile
    page.Reading().ApplyIndex(NewIndex());
    bench::RunUntilSettled([] { return true; }, 500);
    made = &page;
    return page;
}

// The view as a click on its row or a typed text shows it.
void ShowView(TDocsPage& page, const std::string& view)
{
    page.Ui().SearchTimer->stop();
    const QSignalBlocker quiet(page.Ui().SearchBox);
    page.Ui().SearchBox->setText(view == "search"        ? QStringLiteral("contract")
                                 : view == "tree folder" ? QFileInfo(Base()->Path(Base()->Count / 2)).path()
                                                         : QString());
    page.SetShownCollIndex(view == "collection" ? 0 : -1);
    page.SetShownPlaceIndex(view == "place" ? 0 : -1);
    page.FillPlaces();
    page.Search().ShowCurrent();
    bench::RunUntilSettled([] { return true; }, 300);
}

// The CPU time the calling thread has used (ns).
qint64 ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads a buffer larger than the caches: what the UI thread touches next comes from memory.
void EvictCaches()
{
    static const std::vector<unsigned char> buffer(size_t(64) << 20, 1);
    unsigned sum = 0;
    for (size_t i = 0; i < buffer.size(); i += 64)
        sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

QElapsedTimer gClock;
std::vector<std::pair<std::string, qint64>> gMarks;  // step ("" ends one), when (ns)

std::map<std::string, std::vector<double>> gTimes;  // "road view step" -> ms per run
std::map<std::string, QString> gTitles;             // "road view" -> the list's title

void Run(benchmark::State& state, const std::string& road, const std::string& view)
{
    TDocsPage& page = Page();
    ShowView(page, view);
    const QString title = page.ListTitle();
    const bool reading = road == "reading";
    const std::function<void()> preparation = page.Reading().PreparationTurn();
    for (auto _ : state) {
        const IDocSnapshot fresh = NewIndex();
        gMarks.clear();
        bench::TTickProbe probe;
        // The UI thread's CPU time between two ticks of the probe's timer, the most of it.
        qint64 cpuTick = ThreadCpuNs();
        double cpuLongest = 0;
        QObject::connect(&probe.Timer, &QTimer::timeout, [&cpuTick, &cpuLongest] {
            const qint64 now = ThreadCpuNs();
            cpuLongest = std::max(cpuLongest, double(now - cpuTick) / 1e6);
            cpuTick = now;
        });
        qint64 swap = 0, whole = 0;
        bool handed = false;
        const auto handOver = [&] {
            IDocSnapshot list = fresh;
            EvictCaches();
            qint64 start = gClock.nsecsElapsed();
            IDocSnapshot held = page.ExchangeOwnSnapshot(std::move(list));
            swap = gClock.nsecsElapsed() - start;
            list = page.ExchangeOwnSnapshot(std::move(held));
            EvictCaches();
            start = gClock.nsecsElapsed();
            if (reading)
                page.Reading().ApplyIndex(std::move(list), TDocsReading::TPreparation::PostedByDeliverer);
            else
                page.Reading().TakeRefreshed(std::move(list), 12, QStringLiteral("bench"),
                                             TDocsReading::TPreparation::PostedByDeliverer);
            whole = gClock.nsecsElapsed() - start;
            handed = true;
            probe.Last = probe.Watch.nsecsElapsed();  // the pieces after the hand-over
            probe.Longest = 0;
            cpuTick = ThreadCpuNs();
            cpuLongest = 0;
        };
        std::thread([&handOver, &preparation] {
            DeliverToUi(nullptr, handOver);
            DeliverToUi(nullptr, preparation);
        }).join();
        bench::RunUntilSettled([&handed] { return handed; }, 500);
        if (!handed || page.Snapshot() != fresh || page.Profile().Roots.size() != 1)
            state.SkipWithError("The new index was not taken, or the page's profile was read again.");
        const std::string key = road + " " + view + " ";
        std::map<std::string, qint64> spent;
        for (size_t k = 0; k + 1 < gMarks.size(); ++k)
            if (!gMarks[k].first.empty())
                spent[gMarks[k].first] += gMarks[k + 1].second - gMarks[k].second;
        for (const auto& [step, ns] : spent)
            gTimes[key + step].push_back(double(ns) / 1e6);
        gTimes[key + "swap"].push_back(double(swap) / 1e6);
        gTimes[key + "(whole hand-over call)"].push_back(double(whole) / 1e6);
        gTimes[key + "(later piece)"].push_back(probe.Longest);
        gTimes[key + "(later piece, CPU)"].push_back(cpuLongest);
        gTitles[road + " " + view] = page.ListTitle() == title ? title : title + QStringLiteral(" -> ") + page.ListTitle();
        state.SetIterationTime(double(whole) / 1e9);
    }
}

void Register()
{
    gClock.start();
    TDocsReading::StepSeam() = [](const char* step) {
        gMarks.emplace_back(step ? step : "", gClock.nsecsElapsed());
    };
    bench::AtEnd([] { TDocsReading::StepSeam() = nullptr; });
    for (const char* road : kRoads)
        for (const char* view : kViews)
            bench::RegisterTimedRuns((std::string("BM_NewIndexPage/") + road + "/" + view).c_str(),
                                     [road = std::string(road), view = std::string(view)](benchmark::State& s) {
                                         Run(s, road, view);
                                     });
}

// Each step of the road and view with its median, the swap's and the ratio, then the list shown.
void PrintView(const std::string& road, const std::string& view)
{
    const std::string key = road + " " + view + " ";
    const auto swapAt = gTimes.find(key + "swap");
    if (swapAt == gTimes.end())
        return;
    const double swap = bench::Median(swapAt->second);
    for (auto it = gTimes.lower_bound(key); it != gTimes.end() && it->first.rfind(key, 0) == 0; ++it) {
        const double ours = bench::Median(it->second);
        if (it != swapAt)
            std::printf("  %-8s %-12s %-28s %10.4f %10.4f %9.1f\n", road.c_str(), view.c_str(),
                        it->first.substr(key.size()).c_str(), ours, swap, swap > 0 ? ours / swap : 0.0);
    }
    std::printf("  %-8s %-12s list: %s\n", road.c_str(), view.c_str(), qPrintable(gTitles[road + " " + view]));
}

struct TSummary {
    ~TSummary()
    {
        if (gTimes.empty())
            return;
        std::printf("\nUI thread on a new index of %d files, medians of %d runs (ms); ratio = ours / the swap\n",
                    Base() ? Base()->Count : 0, bench::Runs());
        std::printf("  %-8s %-12s %-28s %10s %10s %9s\n", "road", "view", "step", "ours", "swap", "ratio");
        for (const char* road : kRoads)
            for (const char* view : kViews)
                PrintView(road, view);
        std::printf("  (anchor: the swap, the page taking the new snapshot's pointer, timed as the hand-over call is;\n"
                    "   \"later piece\": the longest piece of work on the UI thread after the hand-over until the page\n"
                    "   settled)\n");
    }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
