// Picking a PDF of 200 pages in the Documents page's preview: from the start of the preview
// (the pick's last step) to the first page painted in the preview's host. The preview runs
// on its worker, which hands the file to a PDF drawing process of the built program: the
// process opens the file with the PDF module and draws the first page, the picture comes
// back over the process's socket and then through the UI thread's queue. Meanwhile a 5 ms
// timer on the UI thread measures the longest pause the window would have shown (the list
// stays responsive).
//
// The first pick starts a drawing process, as the program's first PDF does; a process that
// finished its file waits for the next one, so later picks find one running.
//
// The anchor: the PDF module alone opening the same file and drawing its first page at the
// same size on the calling thread; the ratio shows what the worker, the guards, the process
// and the queue add to it. Each runs 5 times (PELIDOR_BENCH_RUNS changes it); the medians,
// the ratio and the 300 ms a pick may take are printed at the end.

#include "documents/preview/NativePreview.h"
#include "documents/preview/PdfPreview.h"

#include "BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

using namespace pelidor;

namespace {

std::vector<double> gOurs, gAnchor;  // seconds
std::vector<qint64> gPauses;         // longest UI-thread pause of each pick, ms
QString gPdf;
const QSize kBody(560, 420);

// 200 A4 pages of running text with a heading and a box, written once.
QString Pdf()
{
    if (!gPdf.isEmpty())
        return gPdf;
    static QTemporaryDir dir;
    gPdf = dir.filePath(QStringLiteral("manual.pdf"));
    QPdfWriter writer(gPdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont body = painter.font();
    body.setPixelSize(10);
    QFont heading = body;
    heading.setPixelSize(22);
    heading.setBold(true);
    const int pages = bench::Sized(200);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.setFont(heading);
        painter.drawText(QPoint(50, 70), QStringLiteral("Chapter %1: the network of the branch office").arg(page));
        painter.drawRect(QRect(50, 90, 495, 120));
        painter.setFont(body);
        for (int line = 0; line < 50; ++line)
            painter.drawText(QPoint(50, 240 + line * 11),
                             QStringLiteral("Line %1 of page %2: the switch in the basement is patched to the "
                                            "firewall, and the access points hang off port %3.")
                                 .arg(line + 1)
                                 .arg(page)
                                 .arg(line % 24 + 1));
    }
    return gPdf;
}

struct TPane {
    TPane()
    {
        Form.resize(kBody + QSize(40, 40));
        Body = new QWidget(&Form);
        Body->setGeometry(QRect(QPoint(20, 20), kBody));
        Native = new TNativePreview(Body);
        Form.show();
        QApplication::processEvents();
    }
    QWidget Form;
    QWidget* Body;
    TNativePreview* Native;
};

TPane& Pane()
{
    static TPane* pane = nullptr;
    if (!pane) {
        SetHandlerFactory(SystemHandlerFactory(QStringLiteral(PELIDOR_PROGRAM)));
        pane = new TPane;
        bench::AtEnd([] {
            pane->Native->Stop();
            WaitForNativeWorkers(10000);
            delete pane;
            pane = nullptr;
        });
    }
    return *pane;
}

void Pick(benchmark::State& state)
{
    const QString path = Pdf();
    TPane& pane = Pane();
    bool done = false, shown = false;
    pane.Native->OnResult = [&](const QString&, bool ok, const QString&) {
        done = true;
        shown = ok;
    };
    for (auto _ : state) {
        done = false;
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        const auto start = std::chrono::steady_clock::now();
        sinceTick.start();
        tick.start();
        QString why;
        if (!pane.Native->Start(path, why)) {
            state.SkipWithError(qPrintable(why));
            break;
        }
        // The first page reaches the host ahead of the outcome, through the same queue.
        while (!done)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (shown)
            pane.Native->Host()->repaint();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tick.stop();
        if (!shown) {
            state.SkipWithError("the PDF was not shown");
            break;
        }
        state.SetIterationTime(seconds);
        gOurs.push_back(seconds);
        gPauses.push_back(std::max(longest, sinceTick.elapsed()) - 5);
        pane.Native->Stop();
        WaitForNativeWorkers(10000);
        QApplication::processEvents();
    }
}

void Anchor(benchmark::State& state)
{
    const QString path = Pdf();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPdfDocument doc;
        doc.load(path);
        const QSizeF points = doc.pagePointSize(0);
        const double scale = std::min((kBody.width() - 10) / points.width(), (kBody.height() - 10) / points.height());
        const QImage page = doc.render(0, (points * scale).toSize());
        benchmark::DoNotOptimize(page);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        gAnchor.push_back(seconds);
    }
}

void Register()
{
    benchmark::RegisterBenchmark("BM_AnchorPdfFirstPage", Anchor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(bench::Runs());
    benchmark::RegisterBenchmark("BM_PdfPreviewPick", Pick)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(bench::Runs());
}

double MedianMs(std::vector<double> runs)
{
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2] * 1000;
}

void PrintSummary()
{
    if (gOurs.empty() || gAnchor.empty())
        return;
    const double ours = MedianMs(gOurs);
    const double anchor = MedianMs(gAnchor);
    const qint64 pause = *std::max_element(gPauses.begin(), gPauses.end());
    std::printf("\nMedians of %d runs, a PDF of %d pages in a %d x %d preview:\n", bench::Runs(), bench::Sized(200),
                kBody.width(), kBody.height());
    std::printf("  %-22s %7.2f ms\n  %-22s %7.2f ms\n  %-22s %7.2f\n  %-22s %7lld ms\n", "pick to first page", ours,
                "anchor", anchor, "ratio", anchor > 0 ? ours / anchor : 0.0, "longest UI pause", qint64(pause));
    std::printf("  (anchor: the PDF module alone, in this process on the calling thread; a pick may take 300 ms: %s)\n",
                ours <= 300 ? "within it" : "NOT within it");
}

struct TSummary {
    ~TSummary() { PrintSummary(); }
} gSummary;

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN_THEN(Register)
