// Sorting a collection tree and keeping picks over a refill, on a shown Documents page whose
// collection tree holds 20,000 items (a top collection with 99 collections below it, 200
// documents each, in reverse order):
// - "sort A to Z": StartSort of everything, A to Z: the plan, the check, the write-back and
//   the refill of the main list, painted. Its anchor: the same refill alone
//   (ShowCollectionItems of the tree, painted), which the sort ends with.
// - "prune picks": the refill with all 20,000 items picked (Ctrl+A), whose end keeps the
//   picks still shown and paints their marks. Its anchor: the same refill with no picks.
// What the sort or the picks add is the difference to the anchor; each may take 50 ms.
// Each runs 5 times (PELIDOR_BENCH_RUNS changes it); medians are printed at the end.

#include "documents/index/DocIndex.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include "BenchDocsPage.h"
#include "BenchMain.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsSortRules.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/pointer/DocsPointer.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace pelidor;

namespace {

const QString kRoot = QStringLiteral("{SORT}");
const QString kTop = QStringLiteral("{TREE}");

std::map<std::string, std::vector<double>> gTimes;
qint32 gItems = 0;

QString Folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// The tree's collections with their items in reverse name order.
QList<TDocCollection> Tree()
{
    QList<TDocCollection> tree;
    const int perColl = bench::Sized(200);
    int n = 100 * perColl;
    const auto add = [&](const QString& id, const QString& name, const QString& parent) {
        TDocCollection c;
        c.Id = id;
        c.Name = name;
        c.ParentId = parent;
        for (int i = 0; i < perColl; ++i, --n) {
            TDocRef ref;
            ref.RootId = kRoot;
            ref.RelPath = QStringLiteral("Customers/%1/Report %2 of site %3.pdf").arg(n % 37).arg(n).arg(n % 11);
            c.Items << ref;
        }
        tree << c;
    };
    add(kTop, QStringLiteral("Everything"), {});
    for (int s = 0; s < 9; ++s) {
        const QString branch = QStringLiteral("{B-%1}").arg(s);
        add(branch, QStringLiteral("Branch %1").arg(s), kTop);
        for (int l = 0; l < 10; ++l)
            add(QStringLiteral("{D-%1}").arg(s * 10 + l), QStringLiteral("Desk %1").arg(l), branch);
    }
    return tree;
}

TDocsPage& Page()
{
    static TDocsPage* page = nullptr;
    if (page)
        return *page;
    page = &bench::LoadedDocsPage();
    TDocRoot root;
    root.Id = kRoot;
    root.Name = QStringLiteral("Sorting");
    root.FullPath = Folder();
    page->Profile().Roots = {root};
    page->Profile().Collections = Tree();
    auto snapshot = std::make_unique<TDocSnapshot>();
    TFoundRoot found;
    found.Id = kRoot;
    found.Name = root.Name;
    found.Path = Folder();
    snapshot->Roots = {found};
    page->SetOwnSnapshot(MakeSnapshotRef(std::move(snapshot)));
    page->SetShownCollIndex(page->Profile().CollectionIndex(kTop));
    page->CollShow().ShowCollectionItems();  // the rows' icons and fonts are made once
    QApplication::processEvents();
    for (const TDocCollection& c : page->Profile().Collections)
        gItems += c.Items.size();
    return *page;
}

double Timed(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Refill(TDocsPage& page)
{
    page.CollShow().ShowCollectionItems();
    page.Ui().List->viewport()->repaint();
}

void Record(benchmark::State& state, const std::string& name, const std::function<void()>& work)
{
    const double seconds = Timed(work);
    state.SetIterationTime(seconds);
    gTimes[name].push_back(seconds);
}

void SortAToZ(benchmark::State& state)
{
    TDocsPage& page = Page();
    const QList<TDocCollection> unsorted = Tree();
    for (auto _ : state) {
        page.Profile().Collections = unsorted;
        Refill(page);
        Record(state, "sort A to Z", [&] {
            page.CollSort().StartSort(smAToZ);
            page.Ui().List->viewport()->repaint();
        });
    }
    QApplication::processEvents();
}

void Picks(benchmark::State& state, bool picked)
{
    TDocsPage& page = Page();
    page.Profile().Collections = Tree();
    Refill(page);
    if (picked)
        page.Pointer().SearchKeyDown(Qt::Key_A, Qt::ControlModifier);  // picks every item
    for (auto _ : state)
        Record(state, picked ? "prune picks" : "refill, no picks", [&] { Refill(page); });
    page.Pointer().SearchKeyDown(Qt::Key_Escape, Qt::NoModifier);
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2] * 1000;
}

void Register()
{
    const auto add = bench::RegisterTimedRuns;
    add("BM_AnchorRefill/20000", [](benchmark::State& s) { Picks(s, false); });
    add("BM_SortAToZ/20000", SortAToZ);
    add("BM_PrunePicks/20000", [](benchmark::State& s) { Picks(s, true); });
}

struct TSummary {
    ~TSummary()
    {
        if (gTimes.empty())
            return;
        const double anchor = Median(gTimes["refill, no picks"]);
        std::printf("\nMedians of %d runs over %d items, the main list painted:\n", bench::Runs(), gItems);
        std::printf("  %-12s %10s %10s %7s %10s\n", "", "ours", "anchor", "ratio", "added");
        bool within = true;
        for (const char* name : {"sort A to Z", "prune picks"}) {
            const double ours = Median(gTimes[name]);
            within = within && ours - anchor <= 50;
            std::printf("  %-12s %7.2f ms %7.2f ms %7.2f %7.2f ms\n", name, ours, anchor,
                        anchor > 0 ? ours / anchor : 0.0, ours - anchor);
        }
        std::printf("  (anchor: the refill of the same tree without picks; what each adds may take 50 ms: %s)\n",
                    within ? "both within it" : "NOT both within it");
    }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
