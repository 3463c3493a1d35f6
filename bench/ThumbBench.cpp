// The UI thread's share of the tile pictures: one pass of the thumbnail timer over a
// Pictures list of 2,000 rows (scrolling noticed, every row's key looked up, the want list
// handed to the worker), and one picture arriving (a 256-pixel image made a pixmap and kept,
// the oldest of 700 dropped). Each must stay under 2 ms. The pictures are made by a renderer
// that waits on the worker, so the passes see the same rows every time; the "ui_renders"
// counter shows that no picture was made on the UI thread.
//
// The anchor: the same list walked for its rows' rectangles alone, with nothing asked of the
// cache; the ratio shows what working out the want list adds to it.

#include "BenchMain.h"

#include "core/ComputerSettings.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/thumbs/Thumbs.h"
#include "documents/page/thumbs/DocsTilePictures.h"

#include <QApplication>
#include <QListView>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace pelidor;

namespace {

const int Rows = bench::Sized(2000);

std::mutex gLock;
std::condition_variable gRelease;
bool gReleased = false;
std::atomic<int> gUiRenders{0};
QThread* gUiThread = nullptr;
double gPass = 0, gAnchor = 0, gReceive = 0;  // microseconds, the last run's mean

QImage HeldRender(const TThumbJob&)
{
    if (QThread::currentThread() == gUiThread)
        ++gUiRenders;
    std::unique_lock lock(gLock);
    gRelease.wait(lock, [] { return gReleased; });
    return {};
}

TDocsPage& Page()
{
    static TDocsPage* page = nullptr;
    if (!page) {
        gUiThread = QThread::currentThread();
        SetThumbRenderer(HeldRender);
        WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), QStringLiteral("pictures"));
        page = new TDocsPage(nullptr, TPageHost());
        page->resize(1280, 900);
        page->show();
        QList<TDocHit> hits;
        for (int i = 0; i < Rows; ++i) {
            TDocHit hit;
            hit.Name = QStringLiteral("Site photo %1.jpg").arg(i);
            hit.Path = QStringLiteral("/srv/docs/customer %1/").arg(i % 50) + hit.Name;
            hit.Modified = 46000 + i / 100.0;
            hit.Size = 100000 + i;
            hits << hit;
        }
        page->FillList(QStringLiteral("Results"), hits, false, {});
        page->Ui().List->doItemsLayout();
        QApplication::processEvents();
        bench::AtEnd([] {
            {
                std::lock_guard lock(gLock);
                gReleased = true;
            }
            gRelease.notify_all();
            delete page;
            page = nullptr;
            WaitForThumbWorkers(5000);
            SetThumbRenderer(nullptr);
            std::printf("ThumbBench: one pass over %d tile rows %.0f us (anchor %.0f us, ratio %.2f), one arrival "
                        "%.0f us; each at most 2000 us; pictures made on the UI thread: %d\n",
                        Rows, gPass, gAnchor, gAnchor > 0 ? gPass / gAnchor : 0, gReceive, gUiRenders.load());
        });
    }
    return *page;
}

void Pass(benchmark::State& state)
{
    TDocsPage& page = Page();
    QElapsedTimer timer;
    qint64 total = 0, runs = 0;
    for (auto _ : state) {
        timer.start();
        page.TilePictures().WantThumbs();
        page.TilePictures().ThumbTimerFired();
        total += timer.nsecsElapsed();
        ++runs;
    }
    gPass = total / 1000.0 / std::max<qint64>(1, runs);
    state.counters["wanted"] = double(page.TilePictures().ThumbCache().LastJobs().size());
    state.counters["ui_renders"] = gUiRenders.load();
}

void AnchorRects(benchmark::State& state)
{
    TDocsPage& page = Page();
    QListView* list = page.Ui().List;
    const QRect seen = list->viewport()->rect();
    QElapsedTimer timer;
    qint64 total = 0, runs = 0;
    for (auto _ : state) {
        timer.start();
        int meeting = 0;
        for (int r = 0; r < page.ListModel().Count(); ++r)
            meeting += list->visualRect(page.ListModel().index(r)).intersects(seen) ? 1 : 0;
        benchmark::DoNotOptimize(meeting);
        total += timer.nsecsElapsed();
        ++runs;
    }
    gAnchor = total / 1000.0 / std::max<qint64>(1, runs);
}

void Receive(benchmark::State& state)
{
    TThumbCache cache([](const QString&) {});
    QImage picture(256, 192, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < TThumbCache::MaxKept; ++i)
        cache.Receive(QStringLiteral("/old/%1.jpg|256").arg(i), picture);
    QElapsedTimer timer;
    qint64 total = 0, runs = 0, n = 0;
    for (auto _ : state) {
        const QString key = QStringLiteral("/new/%1.jpg|256").arg(++n);
        timer.start();
        cache.Receive(key, picture);
        total += timer.nsecsElapsed();
        ++runs;
    }
    gReceive = total / 1000.0 / std::max<qint64>(1, runs);
    state.counters["kept"] = cache.Kept();
}

void Register()
{
    benchmark::RegisterBenchmark("BM_AnchorRowRects/2000", AnchorRects)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ThumbPass/2000", Pass)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ThumbReceive", Receive)->Unit(benchmark::kMicrosecond);
}

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
