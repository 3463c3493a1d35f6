// One keystroke in the Documents page's search box, from the moment the search timer fires
// (its 150 ms wait left out) to the filled and painted main list: ShowCurrent, RunSearch
// with Recent first, the index search on its thread, the merge, SortHits and FillList.
// The page holds the snapshot of a synthetic tree (DocTree.h) of 200,000 and then of
// 1,000,000 files (PELIDOR_DOCS_SEARCH_SIZES, a comma list, changes them), 300 recent
// files and 1,000 descriptions in its profile, and shows at most 200 results. Queries: one
// word, two words, "a | b", "!word" (nearly every file matches) and a word that also
// matches folder paths with Folder names on.
//
// The anchor: `grep -c` (LC_ALL=C, -i -F) over the same names, one a line, in a file made
// once per size: the file names for the name queries, the whole paths for the folder word;
// two words are two greps in a pipe. Beside it, the index search alone (SearchSnapshot) of
// the same query, on the calling thread, shows what the page adds. Each runs 5 times
// (PELIDOR_BENCH_RUNS changes it); the medians, the ratio to grep and the 16 ms a
// keystroke may take are printed at the end, with the cores the run may use (the search
// reads a long list on that many threads, at most four: pin the run with taskset to give
// a keystroke its budget) and the machine's load average when the run started and ended.
// The page's own readings and their timers are stopped, so that nothing but the keystroke
// runs; a keystroke that did not show the bench's list (its title or row count changed
// between runs) is counted and printed. Where each keystroke's time went (its steps, as
// medians) is printed after the table.

#include "core/Basics.h"
#include "documents/index/IndexBuilder.h"
#include "documents/index/IndexSearch.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include "BenchDocsPage.h"
#include "BenchMain.h"
#include "DocTree.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string_view>

using namespace pelidor;

namespace {

struct TQuery {
    const char* Name;
    const char* Text;
    bool Folders;
    const char* Grep;  // the anchor's shell command; %1 the names file, %2 the paths file
};
const TQuery kQueries[] = {
    {"one word", "contract", false, "grep -c -i -F contract %1"},
    {"two words", "contract 2024", false, "grep -i -F contract %1 | grep -c -i -F 2024"},
    {"a | b", "contract | rechnung", false, "grep -c -i -F -e contract -e rechnung %1"},
    {"!word", "!draft", false, "grep -c -i -v -F draft %1"},
    {"folder word", "kunde", true, "grep -c -i -F kunde %2"},
};

struct TSize {
    int Files = 0;
    QString Tree;
    IDocSnapshot Snap;
    QString NamesFile, PathsFile;
};

std::vector<int> Sizes()
{
    std::vector<int> sizes;
    for (const QString& part : qEnvironmentVariable("PELIDOR_DOCS_SEARCH_SIZES").split(u',', Qt::SkipEmptyParts))
        if (part.trimmed().toInt() > 0)
            sizes.push_back(part.trimmed().toInt());
    if (sizes.empty())
        sizes = {200000, 1000000};
    for (int& n : sizes)
        n = bench::Sized(n);
    return sizes;
}

// The load average over the last minute, five and fifteen minutes.
std::string LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> parts = file.readLine().split(' ');
    return parts.size() >= 3 ? (parts[0] + ' ' + parts[1] + ' ' + parts[2]).toStdString() : std::string("unknown");
}

std::string gLoadAtStart;

std::map<int, TSize> gSizes;
// Per size and query: seconds per keystroke, per index search, per grep.
std::map<std::pair<int, std::string>, std::vector<double>> gOurs, gIndex, gGrep;
std::map<std::pair<int, std::string>, qint32> gRows;
std::map<std::pair<int, std::string>, QString> gTitles;
// Keystrokes whose list was not the one of the first run of their query.
int gOddRuns = 0;

TSize& SizeOf(int files)
{
    TSize& size = gSizes[files];
    if (size.Snap)
        return size;
    size.Files = files;
    size.Tree = bench::DocTree(files).Folder;
    size.Snap = bench::IndexDocTree(size.Tree, QStringLiteral("{BENCH}"), QStringLiteral("Bench"));
    // The names, one a line, for grep.
    size.NamesFile = bench::Folder() + QStringLiteral("/names-%1.txt").arg(files);
    size.PathsFile = bench::Folder() + QStringLiteral("/paths-%1.txt").arg(files);
    QFile names(size.NamesFile), paths(size.PathsFile);
    if (names.open(QIODevice::WriteOnly) && paths.open(QIODevice::WriteOnly)) {
        for (qint32 i = 0; i < size.Snap->Count; ++i) {
            names.write(size.Snap->Name(i).toUtf8() + '\n');
            paths.write(size.Snap->Path(i).toUtf8() + '\n');
        }
    }
    return size;
}

// The page with the size's snapshot, its recent files and descriptions.
TDocsPage& PageFor(int files)
{
    static int shown = 0;
    TDocsPage& page = bench::LoadedDocsPage();
    if (shown == files)
        return page;
    shown = files;
    const TSize& size = SizeOf(files);
    const IDocSnapshot& snap = size.Snap;
    TDocProfile& profile = page.Profile();
    TDocRoot root;
    root.Id = QStringLiteral("{BENCH}");
    root.Name = QStringLiteral("Bench");
    root.FullPath = size.Tree;
    profile.Roots = {root};
    profile.MaxResults = 200;
    profile.Recent.clear();
    profile.Notes.clear();
    const qint32 recent = std::min<qint32>(300, snap->Count);
    const qint32 notes = std::min<qint32>(1000, snap->Count);
    const qint32 base = size.Tree.size() + 1;
    for (qint32 i = 0; i < std::max(recent, notes); ++i) {
        const qint32 entry = qint32((qint64(i) * 7919) % std::max(1, snap->Count));
        TDocRef ref;
        ref.RootId = root.Id;
        ref.RelPath = snap->Path(entry).mid(base);
        ref.At = 46000 - i;
        if (i < recent)
            profile.Recent << ref;
        if (i < notes) {
            TDocNote note;
            note.Ref = ref;
            note.Text = QStringLiteral("Contract signed by the customer, kept for the audit %1").arg(i);
            profile.Notes << note;
        }
    }
    page.Reading().StopReading();  // the page reads no folders of its own meanwhile
    for (QTimer* timer : {page.Ui().ReindexTimer, page.Ui().WatchTimer, page.Ui().ChangeTimer})
        timer->stop();
    page.SetOwnSnapshot(snap);
    page.Reading().MergeRecent();
    QApplication::processEvents();
    return page;
}

// Where a keystroke's time goes, in seconds from the timer's firing: the timer's own work
// on the UI thread (the search started, descriptions and Recent matched), the search begun
// and ended on its thread, the answer taken on the UI thread, the list filled, and the
// paint done.
struct TSteps {
    double Fired = 0, Begun = 0, Ended = 0, Answer = 0, Filled = 0, Painted = 0;
};
std::map<std::pair<int, std::string>, std::vector<TSteps>> gSteps;
std::atomic<qint64> gBegunAt{0}, gEndedAt{0};  // steady clock, ns: the search on its thread

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The timer fires; the answer comes back through the event loop, which sleeps meanwhile as
// it does in the program, and fills the list; the filled list is painted.
TSteps Search(TDocsPage& page)
{
    TSteps steps;
    const qint64 start = NowNs();
    const auto since = [start](qint64 at) { return double(at - start) / 1e9; };
    bool filled = false;
    const QMetaObject::Connection fill = QObject::connect(&page.ListModel(), &QAbstractItemModel::modelReset,
                                                          [&] { filled = true; steps.Filled = since(NowNs()); });
    TDocsReading::StepSeam() = [&](const char* step) {
        if (step && std::string_view(step) == "search answer")
            steps.Answer = since(NowNs());
    };
    gBegunAt = 0;
    gEndedAt = 0;
    testing::SetSearchProbe([](const QString&) { gBegunAt = NowNs(); });
    testing::SetSearchEndProbe([] { gEndedAt = NowNs(); });
    page.Search().SearchTimerFired();
    steps.Fired = since(NowNs());
    while (!filled)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(fill);
    page.Ui().List->viewport()->repaint();
    steps.Painted = since(NowNs());
    steps.Begun = gBegunAt ? since(gBegunAt) : 0;
    steps.Ended = gEndedAt ? since(gEndedAt) : 0;
    testing::SetSearchProbe(nullptr);
    testing::SetSearchEndProbe(nullptr);
    TDocsReading::StepSeam() = nullptr;
    return steps;
}

void Keystroke(benchmark::State& state, int files, const TQuery& query)
{
    TDocsPage& page = PageFor(files);
    page.Profile().MatchFolders = query.Folders;
    page.Ui().SearchBox->setText(QString::fromUtf8(query.Text));
    Search(page);  // the rows' icons and fonts are made once
    const auto key = std::make_pair(files, std::string(query.Name));
    const qint32 rows = page.ListModel().Count();
    const QString title = page.ListTitle();
    for (auto _ : state) {
        TSteps steps;
        const double seconds = bench::Timed([&] { steps = Search(page); });
        state.SetIterationTime(seconds);
        gSteps[key].push_back(steps);
        gOurs[key].push_back(seconds);
        gRows[key] = page.ListModel().Count();
        gTitles[key] = page.ListTitle();
        if (gRows[key] != rows || gTitles[key] != title || page.Snapshot() != SizeOf(files).Snap)
            ++gOddRuns;
    }
}

void IndexAlone(benchmark::State& state, int files, const TQuery& query)
{
    const IDocSnapshot snap = SizeOf(files).Snap;
    const IAlivePtr token = NewAlive();
    const auto key = std::make_pair(files, std::string(query.Name));
    for (auto _ : state) {
        const double seconds = bench::Timed([&] {
            qint32 total = 0;
            const QList<TDocHit> hits =
                SearchSnapshot(*snap, QString::fromUtf8(query.Text), -1, 200, {}, query.Folders, token, total);
            benchmark::DoNotOptimize(hits);
        });
        state.SetIterationTime(seconds);
        gIndex[key].push_back(seconds);
    }
}

void Grep(benchmark::State& state, int files, const TQuery& query)
{
    const TSize& size = SizeOf(files);
    // Not arg(): a command with only %2 would get the names file there.
    const QString command = QString::fromLatin1(query.Grep)
                                .replace(QLatin1String("%1"), size.NamesFile)
                                .replace(QLatin1String("%2"), size.PathsFile);
    const auto key = std::make_pair(files, std::string(query.Name));
    for (auto _ : state) {
        QProcess grep;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        grep.setProcessEnvironment(env);
        const double seconds = bench::Timed([&] {
            grep.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
            grep.waitForFinished(-1);
        });
        state.SetIterationTime(seconds);
        gGrep[key].push_back(seconds);
    }
}

void Register()
{
    gLoadAtStart = LoadAverage();
    for (const int files : Sizes())
        for (const TQuery& query : kQueries) {
            const std::string name = std::to_string(files) + "/" + query.Name;
            const auto add = [&](const char* kind, void (*run)(benchmark::State&, int, const TQuery&)) {
                benchmark::RegisterBenchmark((std::string(kind) + name).c_str(),
                                             [files, &query, run](benchmark::State& s) { run(s, files, query); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Repetitions(bench::Runs());
            };
            add("BM_AnchorGrepCount/", Grep);
            add("BM_IndexSearch/", IndexAlone);
            add("BM_DocsKeystroke/", Keystroke);
        }
}

void PrintSummary()
{
    if (gOurs.empty())
        return;
    std::printf("\nMedians of %d runs; 300 recent files, 1,000 descriptions, at most 200 results.\n", bench::Runs());
    std::printf("Anchor: grep -c (LC_ALL=C, -i -F) over the same names, one a line (paths for the folder word).\n");
    std::printf("Cores this run may use: %d. Load average (1, 5, 15 min) at the start: %s; at the end: %s.\n",
                AllowedCores(), gLoadAtStart.c_str(), LoadAverage().c_str());
    bool within = true;
    for (const auto& [files, size] : gSizes) {
        std::printf("\n%s: %d files\n", qPrintable(size.Tree), size.Snap ? size.Snap->Count : 0);
        std::printf("  %-12s %10s %10s %10s %9s %6s\n", "query", "keystroke", "index", "grep -c", "ks/grep", "rows");
        for (const TQuery& query : kQueries) {
            const auto key = std::make_pair(files, std::string(query.Name));
            if (!gOurs.count(key))
                continue;
            const double ours = bench::Median(gOurs[key]) * 1000;
            const double index = bench::Median(gIndex[key]) * 1000;
            const double grep = bench::Median(gGrep[key]) * 1000;
            within = within && ours <= 16;
            std::printf("  %-12s %7.2f ms %7.2f ms %7.2f ms %9.2f %6d  %s\n", query.Name, ours, index, grep,
                        grep > 0 ? ours / grep : 0.0, gRows[key], qPrintable(gTitles[key]));
        }
    }
    std::printf("\nWhere a keystroke's time goes (medians, ms from the timer's firing): the timer's own work done,\n"
                "the search begun and ended on its thread, its answer taken on the UI thread, the list filled,\n"
                "painted.\n");
    for (const auto& [key, runs] : gSteps) {
        const auto median = [&runs](double TSteps::*field) {
            std::vector<double> v;
            for (const TSteps& s : runs)
                v.push_back(s.*field * 1000);
            return bench::Median(v);
        };
        std::printf("  %8d %-12s fired %5.2f  begun %5.2f  ended %5.2f  answer %5.2f  filled %5.2f  painted %5.2f\n",
                    key.first, key.second.c_str(), median(&TSteps::Fired), median(&TSteps::Begun),
                    median(&TSteps::Ended), median(&TSteps::Answer), median(&TSteps::Filled), median(&TSteps::Painted));
    }
    if (gOddRuns > 0)
        std::printf("\n%d keystroke(s) did not show the list of their query's first run: figures not valid.\n",
                    gOddRuns);
    std::printf("\n(a keystroke may take 16 ms: %s)\n", within ? "every query within it" : "NOT every query within it");
}

struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
