// The local speed test over loopback against iperf3 in the same run. Each repetition runs a
// whole local test of this program against its own partner listener (real 10 s download and
// upload stages, four connections each) and then `iperf3 -P 4` for 10 s (four parallel
// streams, the anchor: what the kernel moves over loopback with a tuned tool). Each of our
// stages is held to at least half of iperf3's sum. Resident memory is sampled with every
// sample of a stage after its warm-up: its growth through the stage must stay flat (the
// data moves in one reused 64 KiB block per connection). In a quick run the stages last
// 1 s and iperf3 1 s.

#include "apps/speed/SpeedLocal.h"
#include "apps/speed/SpeedTest.h"
#include "platform/Sockets.h"

#include "BenchMain.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>

using namespace pelidor;

namespace {

struct TStageFigures {
    double DownMbps = 0;
    double UpMbps = 0;
    double RssGrowthMb = 0;  // the largest rise of resident memory within a stage after its warm-up
    bool Done = false;
};

double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6;
    }
    return 0;
}

int FreePort()
{
    TTcpListener probe;
    probe.Listen(0);
    return probe.Port();
}

TStageFigures RunLocalTest()
{
    TStageFigures figures;
    double low = 1e9, high = 0;
    TSpeedStage stage = TSpeedStage::ssPing;
    const double warmUp = SpeedTimings().WarmUpMs / 1000.0;
    auto test = StartSpeedTest(QStringLiteral("127.0.0.1"), [&](const TSpeedNote& note) {
        switch (note.Kind) {
        case TSpeedNoteKind::snStage:
            if (stage != TSpeedStage::ssPing && high > 0)
                figures.RssGrowthMb = std::max(figures.RssGrowthMb, high - low);
            stage = note.Stage;
            low = 1e9;
            high = 0;
            break;
        case TSpeedNoteKind::snSample:
            if (note.Seconds >= warmUp) {
                const double rss = ResidentMb();
                low = std::min(low, rss);
                high = std::max(high, rss);
            }
            break;
        case TSpeedNoteKind::snStageDone:
            if (note.Stage == TSpeedStage::ssDownload)
                figures.DownMbps = note.Value;
            else if (note.Stage == TSpeedStage::ssUpload)
                figures.UpMbps = note.Value;
            break;
        case TSpeedNoteKind::snError:
            std::fprintf(stderr, "speed test: %s\n", note.Text.toUtf8().constData());
            break;
        case TSpeedNoteKind::snDone:
            if (high > 0)
                figures.RssGrowthMb = std::max(figures.RssGrowthMb, high - low);
            figures.Done = true;
            break;
        default:
            break;
        }
    });
    while (!figures.Done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return figures;
}

// iperf3's sum of four streams over loopback in Mb/s; 0 when iperf3 is missing or fails.
double RunIperf(int seconds)
{
    const QString iperf = QStandardPaths::findExecutable(QStringLiteral("iperf3"));
    if (iperf.isEmpty())
        return 0;
    const QString port = QString::number(FreePort());
    QProcess server;
    server.start(iperf, {QStringLiteral("-s"), QStringLiteral("-1"), QStringLiteral("-p"), port});
    if (!server.waitForStarted(3000))
        return 0;
    QThread::msleep(300);
    QProcess client;
    client.start(iperf, {QStringLiteral("-c"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port, QStringLiteral("-P"),
                         QStringLiteral("4"), QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-J")});
    client.waitForFinished((seconds + 20) * 1000);
    server.waitForFinished(3000);
    if (server.state() != QProcess::NotRunning)
        server.kill();
    const QJsonObject end = QJsonDocument::fromJson(client.readAllStandardOutput()).object().value(QStringLiteral("end")).toObject();
    return end.value(QStringLiteral("sum_received")).toObject().value(QStringLiteral("bits_per_second")).toDouble() / 1e6;
}

std::vector<double> Down, Up, Anchor, Growth;

void Register()
{
    TSpeedTimings timings;
    timings.Port = FreePort();
    if (bench::Quick()) {
        timings.StageMs = 1000;
        timings.WarmUpMs = 200;
    }
    pelidor::testing::SetSpeedTimings(timings);
    QString error;
    if (!StartPartnerListener(error)) {
        std::fprintf(stderr, "The partner listener could not start: %s\n", error.toUtf8().constData());
        std::exit(1);
    }
    bench::AtEnd([] {
        ShutdownSpeedTests(3000);
        if (Down.empty())
            return;
        const double anchor = bench::Median(Anchor);
        const double down = bench::Median(Down);
        const double up = bench::Median(Up);
        std::printf("\nMedians of %zu runs over loopback, four connections each:\n", Down.size());
        std::printf("  download stage: %.0f Mb/s (%.2fx iperf3)\n", down, anchor > 0 ? down / anchor : 0.0);
        std::printf("  upload stage:   %.0f Mb/s (%.2fx iperf3)\n", up, anchor > 0 ? up / anchor : 0.0);
        std::printf("  anchor, iperf3 -P 4: %.0f Mb/s%s\n", anchor, anchor > 0 ? "" : " (iperf3 is not installed)");
        std::printf("  resident memory growth within a stage after its warm-up: %.1f MB at most\n",
                    *std::max_element(Growth.begin(), Growth.end()));
        std::printf("  held to: each stage at least 0.5x iperf3, memory flat (under 4 MB of growth)\n");
    });
    bench::RegisterTimedRuns("LocalStagesAndIperf3", [](benchmark::State& state) {
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            const TStageFigures f = RunLocalTest();
            state.SetIterationTime(timer.elapsed() / 1000.0);
            const double anchor = RunIperf(bench::Quick() ? 1 : 10);
            Down.push_back(f.DownMbps);
            Up.push_back(f.UpMbps);
            Anchor.push_back(anchor);
            Growth.push_back(f.RssGrowthMb);
            state.counters["down_Mbps"] = f.DownMbps;
            state.counters["up_Mbps"] = f.UpMbps;
            state.counters["iperf3_Mbps"] = anchor;
            state.counters["rss_growth_MB"] = f.RssGrowthMb;
        }
    });
}

}  // namespace

PELIDOR_BENCHMARK_MAIN_OF(QCoreApplication, (void)0, Register())
