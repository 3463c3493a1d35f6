// What one keystroke in the Documents page's search box asks of the collections, on the UI
// thread: the matching checklists among 1,000 checklists of 20 steps (MatchingChecklists),
// the matching web links among 5,000 (MatchingWebLinks) and the matching descriptions among
// 10,000 (SearchNotes); each may take 5 ms. Then a shown collection of 20,000 items whose
// documents carry those descriptions (ShowCollectionItems, painted), which may take 50 ms:
// no row may look its description up by walking every description.
//
// The anchors: for the three searches, the plainest look at the same texts (a QString
// contains, ignoring case, over each text once); for the shown collection, the same
// collection without any description. Each runs 5 times (PELIDOR_BENCH_RUNS changes it);
// the medians, the ratios and the limits are printed at the end. "SearchNotes, first key" is
// the first keystroke after the descriptions changed, which also makes their lookup table
// (held against the same anchor).

#include "documents/index/DocIndex.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/notes/DocsNotes.h"

#include "BenchDocsPage.h"
#include "BenchMain.h"
#include "documents/page/collections/DocsCollShow.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace pelidor;
using pelidor::bench::Folder;
using pelidor::bench::Id;
using pelidor::bench::Median;
using pelidor::bench::Timed;

namespace {

const QString kRoot = QStringLiteral("{BENCH}");
const QString kShown = QStringLiteral("{SHOWN}");
const QString kTyped = QStringLiteral("toner");

std::map<std::string, std::vector<double>> gOurs;
std::map<std::string, std::vector<double>> gAnchor;
std::map<std::string, qint64> gCount;

QString DocRel(int n)
{
    return QStringLiteral("Customers/%1/Report %2.pdf").arg(n / 500).arg(n);
}

// A text that names the typed word in one of fifty.
QString Words(const char* what, int n)
{
    return QStringLiteral("%1 %2 for the %3 at site %4").arg(QLatin1String(what)).arg(n)
        .arg(n % 50 == 0 ? QStringLiteral("printer toner") : QStringLiteral("network switch"))
        .arg(n % 97);
}

void FillProfile(TDocProfile& profile)
{
    TDocRoot root;
    root.Id = kRoot;
    root.Name = QStringLiteral("Bench");
    root.FullPath = Folder();
    profile.Roots = {root};

    // 1,000 checklists of 20 steps and 5,000 web links in 100 collections.
    const int checklists = bench::Sized(1000);
    const int links = bench::Sized(5000);
    const int colls = 100;
    for (int c = 0; c < colls; ++c) {
        TDocCollection coll;
        coll.Id = Id("c", c);
        coll.Name = QStringLiteral("Customer %1").arg(c);
        profile.Collections << coll;
    }
    for (int k = 0; k < checklists; ++k) {
        TChecklist list;
        list.Id = Id("k", k);
        list.Title = Words("Checklist", k);
        for (int s = 0; s < 20; ++s) {
            TCheckStep step;
            step.Id = Id("s", k * 20 + s);
            step.Text = Words("Step", k * 20 + s);
            step.Note = QStringLiteral("Ask the customer first.");
            list.Steps << step;
        }
        profile.Checklists << list;
        TDocRef ref;
        ref.ChecklistId = list.Id;
        profile.Collections[k % colls].Items << ref;
    }
    for (int w = 0; w < links; ++w) {
        TDocRef ref;
        ref.WebId = Id("w", w);
        ref.WebName = Words("Portal", w);
        ref.WebUrl = QStringLiteral("https://portal%1.example.com/path/%2").arg(w % 300).arg(w);
        profile.Collections[w % colls].Items << ref;
    }

    // The shown collection of 20,000 documents.
    TDocCollection shown;
    shown.Id = kShown;
    shown.Name = QStringLiteral("Everything");
    const int items = bench::Sized(20000);
    for (int n = 0; n < items; ++n) {
        TDocRef ref;
        ref.RootId = kRoot;
        ref.RelPath = DocRel(n);
        shown.Items << ref;
    }
    profile.Collections << shown;
}

// 10,000 descriptions, on half of the shown collection's documents and on others.
QList<TDocNote> Notes()
{
    QList<TDocNote> notes;
    const int count = bench::Sized(10000);
    for (int n = 0; n < count; ++n) {
        TDocNote note;
        note.Ref.RootId = kRoot;
        note.Ref.RelPath = DocRel(n * 2);
        note.Ref.At = 46000;
        note.Text = Words("Report", n);
        note.By = QStringLiteral("Anna");
        notes << note;
    }
    return notes;
}

TDocsPage& Page()
{
    static TDocsPage* page = nullptr;
    if (page)
        return *page;
    page = &bench::LoadedDocsPage();
    FillProfile(page->Profile());
    page->Profile().Notes = Notes();
    bench::FindBenchFolder(*page, kRoot);
    return *page;
}

void Register()
{
    const auto add = [](const std::string& name, std::function<void(benchmark::State&)> run) {
        benchmark::RegisterBenchmark(name.c_str(), std::move(run))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(bench::Runs());
    };
    // One keystroke's search, and its anchor over the same texts.
    const auto search = [&](const std::string& name, std::function<qint64(TDocsPage&)> ours,
                            std::function<QStringList(const TDocProfile&)> texts) {
        add("BM_" + name, [name, ours](benchmark::State& state) {
            TDocsPage& page = Page();
            ours(page);  // what is made once, before the first keystroke
            for (auto _ : state) {
                qint64 found = 0;
                const double seconds = Timed([&] { found = ours(page); });
                state.SetIterationTime(seconds);
                gOurs[name].push_back(seconds);
                gCount[name] = found;
            }
        });
        add("BM_Anchor" + name, [name, texts](benchmark::State& state) {
            const QStringList all = texts(Page().Profile());
            for (auto _ : state) {
                qint64 found = 0;
                const double seconds = Timed([&] {
                    for (const QString& text : all)
                        found += text.contains(kTyped, Qt::CaseInsensitive) ? 1 : 0;
                });
                benchmark::DoNotOptimize(found);
                state.SetIterationTime(seconds);
                gAnchor[name].push_back(seconds);
            }
        });
    };
    search(
        "MatchingChecklists", [](TDocsPage& page) { return qint64(page.Checklists().MatchingChecklists(kTyped).size()); },
        [](const TDocProfile& profile) {
            QStringList texts;
            for (const TChecklist& list : profile.Checklists) {
                texts << list.Title;
                for (const TCheckStep& step : list.Steps)
                    texts << step.Text + QLatin1Char(' ') + step.Note;
            }
            return texts;
        });
    search(
        "MatchingWebLinks", [](TDocsPage& page) { return qint64(page.WebLinks().MatchingWebLinks(kTyped).size()); },
        [](const TDocProfile& profile) {
            QStringList texts;
            for (const TDocCollection& coll : profile.Collections)
                for (const TDocRef& ref : coll.Items)
                    if (!ref.WebId.isEmpty())
                        texts << ref.WebName + QLatin1Char(' ') + ref.WebUrl;
            return texts;
        });
    search(
        "SearchNotes", [](TDocsPage& page) { return qint64(page.Notes().SearchNotes(kTyped).size()); },
        [](const TDocProfile& profile) {
            QStringList texts;
            for (const TDocNote& note : profile.Notes)
                texts << note.Text + QLatin1Char(' ') + note.Ref.RelPath;
            return texts;
        });

    // The first keystroke after the descriptions changed also makes their lookup table.
    add("BM_SearchNotesFirstKey", [](benchmark::State& state) {
        TDocsPage& page = Page();
        for (auto _ : state) {
            page.Notes().ForgetNoteIndex();
            const double seconds = Timed([&] { page.Notes().SearchNotes(kTyped); });
            state.SetIterationTime(seconds);
            gOurs["SearchNotes, first key"].push_back(seconds);
        }
    });

    // The shown collection with and without its descriptions.
    const auto shown = [](benchmark::State& state, bool notes) {
        TDocsPage& page = Page();
        const QList<TDocNote> kept = page.Profile().Notes;
        if (!notes)
            page.Profile().Notes.clear();
        page.SetShownCollIndex(page.Profile().CollectionIndex(kShown));
        page.CollShow().ShowCollectionItems();  // the rows' icons and fonts are made once
        for (auto _ : state) {
            const double seconds = Timed([&] {
                page.CollShow().ShowCollectionItems();
                page.Ui().List->viewport()->repaint();
            });
            state.SetIterationTime(seconds);
            (notes ? gOurs : gAnchor)["ShowCollectionItems"].push_back(seconds);
            gCount["ShowCollectionItems"] = page.ListModel().Count();
        }
        page.Profile().Notes = kept;
    };
    add("BM_AnchorShowCollectionItems/20000", [shown](benchmark::State& s) { shown(s, false); });
    add("BM_ShowCollectionItems/20000", [shown](benchmark::State& s) { shown(s, true); });
}

void PrintSummary()
{
    if (gOurs.empty())
        return;
    std::printf("\nMedians of %d runs:\n", bench::Runs());
    std::printf("  %-20s %10s %10s %8s %7s %7s\n", "work", "ours", "anchor", "ratio", "limit", "found");
    bool within = true;
    for (const auto& [name, limit] : std::vector<std::pair<std::string, double>>{
             {"MatchingChecklists", 5}, {"MatchingWebLinks", 5}, {"SearchNotes", 5}, {"SearchNotes, first key", 5},
             {"ShowCollectionItems", 50}}) {
        const double ours = Median(gOurs[name]) * 1000;
        const double anchor = Median(gAnchor[name.substr(0, name.find(','))]) * 1000;
        within = within && ours <= limit;
        std::printf("  %-20s %7.2f ms %7.2f ms %8.2f %4.0f ms %7lld\n", name.c_str(), ours, anchor,
                    anchor > 0 ? ours / anchor : 0.0, limit, static_cast<long long>(gCount[name]));
    }
    std::printf("  (anchors: a plain contains over the same texts; the collection without descriptions): %s\n",
                within ? "all within their limits" : "NOT all within their limits");
}

struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
