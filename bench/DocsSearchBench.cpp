// One keystroke in the Documents page's search box, from the moment the search timer fires
// (its 150 ms wait left out) to the filled and painted main list: ShowCurrent, RunSearch
// with Recent first, the index search on its thread, the merge, SortHits and FillList.
// The page holds the snapshot of the synthetic tree (DocTree.h: 200,000 files), 300
// recent files and 1,000 descriptions in its profile (searched once descriptions are),
// and shows at most 200 results. Queries: one word, two words, "a | b", "!word" (every
// file matches) and a word that also matches folder paths with Folder names on.
//
// The anchor: the index search alone (SearchSnapshot) of the same query over the same
// snapshot, on the calling thread, as bench/DocSearchBench measures it; the ratio shows
// what the page adds to it. Each runs 5 times (PELIDOR_BENCH_RUNS changes it); the
// medians, the ratio and the 16 ms a keystroke may take are printed at the end.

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
#include <QLineEdit>
#include <QListView>
#include <chrono>
#include <cstdio>
#include <map>

using namespace pelidor;

namespace {

struct TQuery {
    const char* Name;
    const char* Text;
    bool Folders;
};
const TQuery kQueries[] = {
    {"one word", "contract", false},
    {"two words", "contract 2024", false},
    {"a | b", "contract | rechnung", false},
    {"!word", "!draft", false},
    {"folder word", "kunde", true},
};

std::map<std::string, std::vector<double>> gOurs;    // seconds per keystroke
std::map<std::string, std::vector<double>> gAnchor;  // seconds per index search
std::map<std::string, qint32> gRows;
QString gTree;
qint32 gEntries = 0;

IDocSnapshot Snap()
{
    static const IDocSnapshot snap = [] {
        gTree = bench::DocTreeFolder();
        IDocSnapshot s = bench::IndexDocTree(gTree, QStringLiteral("{BENCH}"), QStringLiteral("Bench"));
        gEntries = s->Count;
        return s;
    }();
    return snap;
}

TDocsPage& Page()
{
    static TDocsPage* page = nullptr;
    if (page)
        return *page;
    const IDocSnapshot snap = Snap();
    page = &bench::LoadedDocsPage();
    TDocProfile& profile = page->Profile();
    TDocRoot root;
    root.Id = QStringLiteral("{BENCH}");
    root.Name = QStringLiteral("Bench");
    root.FullPath = gTree;
    profile.Roots = {root};
    profile.MaxResults = 200;
    const qint32 recent = std::min<qint32>(300, snap->Count);
    const qint32 notes = std::min<qint32>(1000, snap->Count);
    const qint32 base = gTree.size() + 1;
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
    page->SetOwnSnapshot(snap);
    page->Reading().MergeRecent();
    QApplication::processEvents();
    return *page;
}

// The timer fires; the answer comes back through the event loop, which sleeps meanwhile as
// it does in the program, and fills the list; the filled list is painted.
void Search(TDocsPage& page)
{
    bool filled = false;
    const QMetaObject::Connection fill =
        QObject::connect(&page.ListModel(), &QAbstractItemModel::modelReset, [&filled] { filled = true; });
    page.Search().SearchTimerFired();
    while (!filled)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(fill);
    page.Ui().List->viewport()->repaint();
}

void Keystroke(benchmark::State& state, const TQuery& query)
{
    TDocsPage& page = Page();
    page.Profile().MatchFolders = query.Folders;
    page.Ui().SearchBox->setText(QString::fromUtf8(query.Text));
    Search(page);  // the rows' icons and fonts are made once
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Search(page);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        gOurs[query.Name].push_back(seconds);
        gRows[query.Name] = page.ListModel().Count();
    }
}

void Anchor(benchmark::State& state, const TQuery& query)
{
    const IDocSnapshot snap = Snap();
    const IAlivePtr token = NewAlive();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        qint32 total = 0;
        const QList<TDocHit> hits =
            SearchSnapshot(*snap, QString::fromUtf8(query.Text), -1, 200, {}, query.Folders, token, total);
        benchmark::DoNotOptimize(hits);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        gAnchor[query.Name].push_back(seconds);
    }
}

void Register()
{
    for (const TQuery& query : kQueries) {
        const std::string name = std::string(query.Name);
        benchmark::RegisterBenchmark(("BM_AnchorIndexSearch/" + name).c_str(),
                                     [&query](benchmark::State& s) { Anchor(s, query); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(bench::Runs());
        benchmark::RegisterBenchmark(("BM_DocsKeystroke/" + name).c_str(),
                                     [&query](benchmark::State& s) { Keystroke(s, query); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(bench::Runs());
    }
}

void PrintSummary()
{
    if (gOurs.empty())
        return;
    std::printf("\nMedians of %d runs over %s (%d files), 300 recent files, at most 200 results:\n", bench::Runs(),
                qPrintable(gTree), gEntries);
    std::printf("  %-12s %10s %10s %7s %6s\n", "query", "keystroke", "anchor", "ratio", "rows");
    bool within = true;
    for (const TQuery& query : kQueries) {
        const double ours = bench::Median(gOurs[query.Name]) * 1000;
        const double anchor = bench::Median(gAnchor[query.Name]) * 1000;
        within = within && ours <= 16;
        std::printf("  %-12s %7.2f ms %7.2f ms %7.2f %6d\n", query.Name, ours, anchor, anchor > 0 ? ours / anchor : 0.0,
                    gRows[query.Name]);
    }
    std::printf("  (anchor: the index search alone; a keystroke may take 16 ms: %s)\n",
                within ? "every query within it" : "NOT every query within it");
}

struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
