// The Documents page's main list filled with 200,000 search hits in Details and in Tiles,
// with one layout of the view and its visible rows painted; it stays under 50 ms, and the
// page holds as many widgets for 200,000 rows as for 20 (printed as the "widgets"
// counter). The anchor: a plain QListView over a QStringListModel of the same 200,000
// names, set and laid out the same way.

#include "BenchMain.h"

#include "core/ComputerSettings.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>


using namespace pelidor;

namespace {

const int Hits = bench::Sized(200000);

const QList<TDocHit>& ManyHits()
{
    static QList<TDocHit> hits;
    if (hits.isEmpty()) {
        const char* exts[] = {".pdf", ".docx", ".xlsx", ".txt", ".png", ".zip"};
        hits.reserve(Hits);
        for (int i = 0; i < Hits; ++i) {
            TDocHit hit;
            hit.Name = QStringLiteral("Offer %1 for Müller & Co").arg(i) + QLatin1String(exts[i % 6]);
            hit.Path = QStringLiteral("/srv/docs/customer %1/").arg(i % 500) + hit.Name;
            hit.Modified = 46000 + (i % 400) / 10.0;
            hit.Size = 1000 + i;
            hits << hit;
        }
    }
    return hits;
}

TDocsPage& Page(TDocView view)
{
    static TDocsPage* pages[4] = {};  // kept to the end of the process
    TDocsPage*& page = pages[view];
    if (!page) {
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), ViewText(view));
        page = new TDocsPage(nullptr, TPageHost());
        page->resize(1280, 900);
        page->show();
        QApplication::processEvents();
    }
    return *page;
}

void Paint(QListView* list)
{
    list->doItemsLayout();
    list->viewport()->repaint();
}

void Fill(benchmark::State& state, TDocView view)
{
    TDocsPage& page = Page(view);
    page.FillList(QStringLiteral("Results"), ManyHits().mid(0, 20), false, {});
    Paint(page.Ui().List);
    const qsizetype few = page.findChildren<QWidget*>().size();
    for (auto _ : state) {
        page.FillList(QStringLiteral("Results"), ManyHits(), false, {});
        Paint(page.Ui().List);
    }
    state.counters["rows"] = double(page.ListModel().Count());
    state.counters["widgets"] = double(page.findChildren<QWidget*>().size());
    state.counters["widgets20"] = double(few);
}

void AnchorPlainList(benchmark::State& state)
{
    QStringList names;
    names.reserve(Hits);
    for (const TDocHit& hit : ManyHits())
        names << hit.Name;
    QListView list;
    QStringListModel model;
    list.setModel(&model);
    list.setUniformItemSizes(false);
    list.resize(700, 800);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        model.setStringList(names);
        Paint(&list);
    }
    state.counters["rows"] = double(model.rowCount());
}

void Register()
{
    benchmark::RegisterBenchmark("BM_AnchorPlainList/200000", AnchorPlainList)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DocsFillDetails/200000", [](benchmark::State& s) { Fill(s, dvDetails); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DocsFillTiles/200000", [](benchmark::State& s) { Fill(s, dvTiles); })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
