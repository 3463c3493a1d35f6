// The Documents page's collections: filling the collections list with 1,000 collections
// (FillCollections), and showing one collection whose tree holds 20,000 items
// (ShowCollectionItems: a top collection with 99 collections below it over three levels,
// 200 documents each, a tenth of them not on this computer), each up to the painted list.
// Each may take 50 ms.
//
// The anchor: the main list filled with as many search results (FillList of 1,000 and of
// 20,000 hits, painted), the page's plainest fill of the same number of rows; the ratio
// shows what the collections add to it. Each runs 5 times (PELIDOR_BENCH_RUNS changes it);
// the medians, the ratios and the limit are printed at the end.

#include "documents/index/DocIndex.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include "BenchDocsPage.h"
#include "BenchMain.h"
#include "documents/page/collections/DocsCollList.h"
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
const QString kTop = QStringLiteral("{TOP}");

std::map<std::string, std::vector<double>> gOurs;
std::map<std::string, std::vector<double>> gAnchor;
std::map<std::string, qint32> gRows;

// 1,000 collections: 90 tops, each with 3 children of 2 children, and the tree shown: the
// top with 99 collections below it, 200 documents each.
void FillProfile(TDocProfile& profile)
{
    TDocRoot root;
    root.Id = kRoot;
    root.Name = QStringLiteral("Bench");
    root.FullPath = Folder();
    profile.Roots = {root};
    QList<TDocCollection>& list = profile.Collections;
    const int tops = bench::Sized(90);
    for (int t = 0; t < tops; ++t) {
        TDocCollection top;
        top.Id = Id("t", t);
        top.Name = QStringLiteral("Customer %1").arg(t);
        list << top;
        for (int c = 0; c < 3; ++c) {
            TDocCollection child;
            child.Id = Id("c", t * 3 + c);
            child.Name = QStringLiteral("Site %1").arg(c);
            child.ParentId = top.Id;
            list << child;
            for (int g = 0; g < 2; ++g) {
                TDocCollection grand;
                grand.Id = Id("g", (t * 3 + c) * 2 + g);
                grand.Name = QStringLiteral("Room %1").arg(g);
                grand.ParentId = child.Id;
                list << grand;
            }
        }
    }
    const int perColl = bench::Sized(200);
    int n = 0;
    auto withItems = [&](TDocCollection c) {
        for (int i = 0; i < perColl; ++i, ++n) {
            TDocRef ref;
            ref.RootId = n % 10 == 9 ? QStringLiteral("{ELSEWHERE}") : kRoot;
            ref.RelPath = QStringLiteral("Customers/%1/Report %2.pdf").arg(n / 500).arg(n);
            c.Items << ref;
        }
        return c;
    };
    TDocCollection top;
    top.Id = kTop;
    top.Name = QStringLiteral("Everything");
    list << withItems(top);
    for (int s = 0; s < 9; ++s) {
        TDocCollection sub;
        sub.Id = Id("s", s);
        sub.Name = QStringLiteral("Branch %1").arg(s);
        sub.ParentId = kTop;
        list << withItems(sub);
        for (int l = 0; l < 10; ++l) {
            TDocCollection leaf;
            leaf.Id = Id("l", s * 10 + l);
            leaf.Name = QStringLiteral("Desk %1").arg(l);
            leaf.ParentId = sub.Id;
            list << withItems(leaf);
        }
    }
}

TDocsPage& Page()
{
    static TDocsPage* page = nullptr;
    if (page)
        return *page;
    page = &bench::LoadedDocsPage();
    FillProfile(page->Profile());
    bench::FindBenchFolder(*page, kRoot);
    return *page;
}

QList<TDocHit> Hits(int count)
{
    QList<TDocHit> hits;
    hits.reserve(count);
    for (int i = 0; i < count; ++i) {
        TDocHit hit;
        hit.Path = Folder() + QStringLiteral("/Customers/%1/Report %2.pdf").arg(i / 500).arg(i);
        hit.Name = QStringLiteral("Report %1.pdf").arg(i);
        hit.Modified = 46000 + i;
        hit.Size = 1000 + i;
        hits << hit;
    }
    return hits;
}

void Collections(benchmark::State& state)
{
    TDocsPage& page = Page();
    for (auto _ : state) {
        const double seconds = Timed([&] {
            page.CollList().FillCollections();
            page.repaint();
        });
        state.SetIterationTime(seconds);
        gOurs["collections list"].push_back(seconds);
        gRows["collections list"] = page.Profile().Collections.size();
    }
}

void ShowTree(benchmark::State& state)
{
    TDocsPage& page = Page();
    page.SetShownCollIndex(page.Profile().CollectionIndex(kTop));
    page.CollShow().ShowCollectionItems();  // the rows' icons and fonts are made once
    for (auto _ : state) {
        const double seconds = Timed([&] {
            page.CollShow().ShowCollectionItems();
            page.Ui().List->viewport()->repaint();
        });
        state.SetIterationTime(seconds);
        gOurs["collection shown"].push_back(seconds);
        gRows["collection shown"] = page.ListModel().Count();
    }
}

// whole: the whole page is painted, as after the collections list's fill.
void Anchor(benchmark::State& state, const std::string& name, int count, bool whole)
{
    TDocsPage& page = Page();
    const QList<TDocHit> hits = Hits(count);
    page.FillList(QStringLiteral("Results"), hits, false, {});
    for (auto _ : state) {
        const double seconds = Timed([&] {
            page.FillList(QStringLiteral("Results"), hits, false, {});
            if (whole)
                page.repaint();
            else
                page.Ui().List->viewport()->repaint();
        });
        state.SetIterationTime(seconds);
        gAnchor[name].push_back(seconds);
    }
}

void Register()
{
    const auto add = bench::RegisterTimedRuns;
    add("BM_AnchorFillList/1000", [](benchmark::State& s) { Anchor(s, "collections list", bench::Sized(1000), true); });
    add("BM_FillCollections/1000", Collections);
    add("BM_AnchorFillList/20000", [](benchmark::State& s) { Anchor(s, "collection shown", bench::Sized(20000), false); });
    add("BM_ShowCollectionItems/20000", ShowTree);
}

void PrintSummary()
{
    if (gOurs.empty())
        return;
    std::printf("\nMedians of %d runs, each filled list painted:\n", bench::Runs());
    std::printf("  %-18s %10s %10s %7s %7s\n", "fill", "ours", "anchor", "ratio", "rows");
    bool within = true;
    for (const char* name : {"collections list", "collection shown"}) {
        const double ours = Median(gOurs[name]) * 1000;
        const double anchor = Median(gAnchor[name]) * 1000;
        within = within && ours <= 50;
        std::printf("  %-18s %7.2f ms %7.2f ms %7.2f %7d\n", name, ours, anchor, anchor > 0 ? ours / anchor : 0.0,
                    gRows[name]);
    }
    std::printf("  (anchor: the main list filled with as many search results; each may take 50 ms: %s)\n",
                within ? "both within it" : "NOT both within it");
}

struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
