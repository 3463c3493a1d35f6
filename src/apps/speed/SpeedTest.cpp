/*
 * Runs a speed test on a detached thread: first the ping, then a download and an upload stage,
 * each with four workers. The workers only add to a byte counter, and the run's thread samples it,
 * works out speeds and posts notes to the UI thread. Stopping is cooperative: a flag is polled in
 * the loops and progress callbacks, and checked once more when a note is delivered. A count of
 * live runs lets shutdown wait for threads that nobody can join.
 */
#include "apps/speed/SpeedTest.h"

#include "apps/speed/SpeedLocal.h"
#include "apps/speed/SpeedRules.h"
#include "apps/speed/SpeedRun.h"
#include "apps/tools/ToolWindow.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "platform/Http.h"

#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace pelidor {

namespace speed {

std::atomic<int> SpeedThreads{0};
std::atomic<bool> SpeedTestsStopping{false};

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace speed

using namespace speed;

namespace {

// The one changeable table behind SpeedTimings and SetSpeedTimings. It is read without a lock, and
// RunStage keeps a reference to it, so replace it only while no test runs.
TSpeedTimings& Timings()
{
    static TSpeedTimings timings;
    return timings;
}

using SteadyClock = std::chrono::steady_clock;

double MsSince(SteadyClock::time_point start)
{
    // The steady clock does not jump when the system time is changed.
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

THttpClient MakeSpeedClient()
{
    THttpClient client;
    client.SetConnectTimeout(10000);
    client.SetAnswerTimeout(20000);
    client.SetSendTimeout(20000);
    client.SetAnswerLimit(0);  // the bodies go into a sink, never into memory
    client.SetHeader(QStringLiteral("User-Agent"), QStringLiteral("Pelidorion speed test"));
    return client;
}

}  // namespace

const TSpeedTimings& SpeedTimings()
{
    return Timings();
}

QString SpeedServiceBase()
{
    QString base = ReadToolValue(QStringLiteral("speed"), QStringLiteral("Service"), QString()).trimmed();
    if (base.isEmpty())
        base = kDefaultSpeedService;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

namespace {

bool IsDefaultService(const QUrl& url)
{
    // Only the host decides; scheme, port and path are not compared.
    return url.host().compare(QUrl(kDefaultSpeedService).host(), Qt::CaseInsensitive) == 0;
}

// The host and its port; the setting's text where it names no host.
QString ServiceHost(const QUrl& url, const QString& service)
{
    if (url.host().isEmpty())
        return service;
    return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

}  // namespace

QString SpeedServiceTarget(const QString& service)
{
    const QUrl url(service);
    return IsDefaultService(url) ? kDefaultSpeedTarget
                                 : QStringLiteral("the speed test service at ") + ServiceHost(url, service);
}

QString SpeedServiceInfo(const QString& service, const QString& rayLocation)
{
    const QUrl url(service);
    if (!IsDefaultService(url))
        return ServiceHost(url, service);
    return rayLocation.isEmpty() ? QStringLiteral("Cloudflare, nearest server")
                                 : QStringLiteral("Cloudflare, nearest server (%1)").arg(rayLocation);
}

// ---- the devices ------------------------------------------------------------------------

bool TJunkStream::seek(qint64 pos)
{
    // FPos is this device's own position, from which readData copies; it is set together with the
    // base class's position so that both agree after a rewind.
    FPos = std::clamp<qint64>(pos, 0, FSize);
    return QIODevice::seek(FPos);
}

qint64 TJunkStream::readData(char* data, qint64 count)
{
    // Limits the read to what is left; at the end this gives 0 bytes.
    count = std::max<qint64>(0, std::min(count, FSize - FPos));
    const char* junk = JunkBuffer();
    qint64 done = 0;
    while (done < count) {
        // The content depends only on the position modulo the block size, so a repeated read gives
        // the same bytes. Reading 100000 bytes from position 60000 copies 5536 to the end of the
        // block, then 65536, then 28928.
        const qint64 at = (FPos + done) % kJunkSize;
        const qint64 piece = std::min(count - done, kJunkSize - at);
        std::memcpy(data + done, junk + at, size_t(piece));
        done += piece;
    }
    FPos += count;
    return count;
}

// ---- the run ----------------------------------------------------------------------------

TSpeedRun::TSpeedRun(QString host, QString service, TSpeedNotify notify, std::shared_ptr<TSpeedFlag> flag)
    : FHost(std::move(host)), FService(std::move(service)), FNotify(std::move(notify)), FFlag(std::move(flag))
{
}

void TSpeedRun::Post(TSpeedNoteKind kind, TSpeedStage stage, double value, double value2, double seconds,
                     const QString& text)
{
    TSpeedNote note{kind, stage, value, value2, seconds, text};
    // The closure holds copies of the callback, the flag and the note, not the run, so it may be
    // delivered after the run is gone. The flag is tested at delivery, which is what drops notes
    // queued before a Stop.
    DeliverToUi({}, [notify = FNotify, flag = FFlag, note] {
        if (!flag->Stopped() && notify)
            notify(note);
    });
}

void TSpeedRun::NoteWorkerError(const QString& message)
{
    // Keeps the first message of a stage; errors from the other workers after it are ignored.
    std::lock_guard<std::mutex> lock(FLock);
    if (FWorkerError.isEmpty())
        FWorkerError = message;
}

void TSpeedRun::Execute()
{
    RunPing();
    // Without a completed ping no transfer is tried. RunPing has already posted the error, so only
    // the closing note remains.
    if (!FPingOk) {
        Post(TSpeedNoteKind::snDone, TSpeedStage::ssPing);
        return;
    }
    try {
        // An empty host selects the internet worker, otherwise the local one. RunStage's result is
        // not used here, so a download that moved nothing does not prevent the upload.
        if (!StopRequested())
            RunStage(TSpeedStage::ssDownload, [this] { FHost.isEmpty() ? InternetDownload() : LocalTransfer(false); });
        if (!StopRequested())
            RunStage(TSpeedStage::ssUpload, [this] { FHost.isEmpty() ? InternetUpload() : LocalTransfer(true); });
    } catch (const std::exception& e) {
        if (!StopRequested())
            Post(TSpeedNoteKind::snError, TSpeedStage::ssPing, 0, 0, 0, ExceptionMessage(e));
    }
    Post(TSpeedNoteKind::snDone, TSpeedStage::ssPing);
}

void TSpeedRun::RunPing()
{
    Post(TSpeedNoteKind::snStage, TSpeedStage::ssPing);
    try {
        if (FHost.isEmpty())
            InternetPing();
        else
            LocalPing();
    } catch (const std::exception& e) {
        // Errors after a stop are expected and are not reported. FPingOk stays false, which ends
        // the run in Execute.
        if (!StopRequested())
            Post(TSpeedNoteKind::snError, TSpeedStage::ssPing, 0, 0, 0, ExceptionMessage(e));
    }
}

void TSpeedRun::InternetPing()
{
    THttpClient client = MakeSpeedClient();
    TSinkStream sink;
    const QString url = FService + QStringLiteral("/__down?bytes=0");
    // This answer is not among the measured pings; it supplies the cf-ray header for the info
    // line.
    const THttpResponse first = client.Get(url, &sink);
    Post(TSpeedNoteKind::snInfo, TSpeedStage::ssPing, 0, 0, 0,
         SpeedServiceInfo(FService, RayLocation(first.Header(u"cf-ray"))));
    std::vector<double> pings;
    for (int i = 1; i <= 20; ++i) {
        // Returning here leaves FPingOk false, so a stop during the ping also skips both
        // transfers.
        if (StopRequested())
            return;
        const auto start = SteadyClock::now();
        const THttpResponse answer = client.Get(url, &sink);
        // Takes off the time the server says it spent itself: 18 ms measured with "dur=3.5" counts
        // as 14.5 ms. The floor of 0 covers a server that states more than was measured.
        const double ms = std::max(0.0, MsSince(start) - ServerTimingDuration(answer.Header(u"Server-Timing")));
        pings.push_back(ms);
        Post(TSpeedNoteKind::snPing, TSpeedStage::ssPing, ms, 0, i);
        Pause(Timings().PingPauseMs);
    }
    Post(TSpeedNoteKind::snStageDone, TSpeedStage::ssPing, MedianOf(pings), JitterOf(pings));
    FPingOk = true;
}

double TSpeedRun::RunStage(TSpeedStage stage, const std::function<void()>& worker)
{
    const TSpeedTimings& t = Timings();
    // The counter, the flag and the error carry over from the previous stage, so they must be
    // reset before any new worker starts.
    FBytes.store(0);
    FStageOver.store(false);
    {
        std::lock_guard<std::mutex> lock(FLock);
        FWorkerError.clear();
    }
    Post(TSpeedNoteKind::snStage, stage);
    // The point at time 0 with 0 bytes gives the first samples something to measure from.
    std::vector<double> times{0};
    std::vector<qint64> counts{0};
    const auto start = SteadyClock::now();
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        // The reference to worker stays valid because the threads are joined before this method
        // returns.
        workers.emplace_back([this, &worker] {
            // An exception leaving a thread's function would end the whole program, so each one
            // becomes text for the stage's error note.
            try {
                worker();
            } catch (const std::exception& e) {
                NoteWorkerError(ExceptionMessage(e));
            } catch (...) {
                NoteWorkerError(QStringLiteral("The transfer failed."));
            }
        });
    }
    // -1 marks that the warm-up has not ended yet; 0 is a real count, from a connection that has
    // moved nothing.
    qint64 warmBytes = -1;
    double warmTime = 0;
    double lastSample = 0;
    while (MsSince(start) < t.StageMs && !StopRequested()) {
        Pause(t.LoopMs);
        const double elapsed = MsSince(start);
        // The loop wakes more often than it samples, so a stop is noticed within about one LoopMs.
        if (elapsed - lastSample < t.SampleMs)
            continue;
        lastSample = elapsed;
        const double sec = elapsed / 1000;
        const qint64 b = FBytes.load();
        times.push_back(sec);
        counts.push_back(b);
        if (warmBytes < 0 && elapsed >= t.WarmUpMs) {
            warmBytes = b;
            warmTime = sec;
        }
        // Finds the newest sample at least WindowMs old, or the start if there is none. With the
        // default window, a sample at 1.5 s is compared with the one at 0.5 s, which smooths the
        // shown speed.
        size_t j = 0;
        for (size_t k = times.size() - 1; k-- > 0;) {
            if (times[k] <= sec - t.WindowMs / 1000.0) {
                j = k;
                break;
            }
        }
        const double span = sec - times[j];
        // Bytes to megabits per second: 12500000 bytes in 1 s give 100. A very short span gives 0,
        // since dividing by it would produce wild values.
        const double speedNow = span > 0.05 ? double(b - counts[j]) * 8 / span / 1e6 : 0;
        Post(TSpeedNoteKind::snSample, stage, speedNow, 0, sec);
        // Gives up early only if no byte has moved and a worker has reported an error; a merely
        // slow start runs on.
        if (b == 0 && elapsed > t.QuietEndMs) {
            std::lock_guard<std::mutex> lock(FLock);
            if (!FWorkerError.isEmpty())
                break;
        }
    }
    // Time and bytes are taken before the workers are told to end, so waiting for them does not
    // lower the speed.
    const double sec = MsSince(start) / 1000;
    const qint64 b = FBytes.load();
    FStageOver.store(true);
    // The stage ended before the warm-up did, so all of it is measured.
    if (warmBytes < 0) {
        warmBytes = 0;
        warmTime = 0;
    }
    // With 30 MB at 2 s and 130 MB at 10 s, 100 MB in 8 s give 100 Mb/s.
    const double speed = sec - warmTime > 0.5 ? double(b - warmBytes) * 8 / (sec - warmTime) / 1e6 : 0;
    // Must finish before the next stage clears FStageOver, or old workers would carry on into it.
    for (std::thread& w : workers)
        w.join();
    if (StopRequested())
        return 0;
    // One byte moved is enough for a result; worker errors are then not reported.
    if (b > 0) {
        Post(TSpeedNoteKind::snStageDone, stage, speed);
        return speed;
    }
    QString error;
    {
        std::lock_guard<std::mutex> lock(FLock);
        error = FWorkerError;
    }
    Post(TSpeedNoteKind::snError, stage, 0, 0, 0,
         error.isEmpty() ? QStringLiteral("Nothing could be sent or received.") : error);
    return 0;
}

namespace {

// The retry rule of both internet workers: repeats the request until the stage is over;
// a third failure in a row ends the worker with its error. The size grows fourfold while
// a request takes less than the quick time, up to the largest.
template <class Request>
void RepeatRequests(TSpeedRun& run, qint64 size, qint64 growBelow, double quickMs, Request request)
{
    int failures = 0;
    while (!run.StageOver() && !run.StopRequested()) {
        const auto start = SteadyClock::now();
        try {
            request(size);
            failures = 0;
        } catch (const std::exception&) {
            // At the end of a stage a broken-off request is normal and must not count as a
            // failure.
            if (run.StageOver() || run.StopRequested())
                return;
            // The rethrown error reaches the catch in RunStage's thread, which notes it.
            if (++failures >= 3)
                throw;
            Pause(Timings().RetryPauseMs);
        }
        // Larger requests spend less of the stage on round trips. Fast downloads go 1, 4, 16, 64,
        // 256 million bytes: growBelow is tested before multiplying, so the last step may pass it.
        if (MsSince(start) < quickMs && size < growBelow)
            size *= 4;
    }
}

}  // namespace

void TSpeedRun::InternetDownload()
{
    THttpClient client = MakeSpeedClient();
    TSinkStream sink;
    qint64 counted = 0;
    // The client reports a running total, so only the increase is added: 1000 and then 5000 add
    // 1000 and 4000. Keeping the maximum prevents bytes from counting twice if the total ever
    // drops.
    client.SetProgress([this, &counted](const THttpProgress& p) {
        if (!StageOver())
            AddBytes(p.Downloaded - counted);
        counted = std::max(counted, p.Downloaded);
        return !StageOver() && !StopRequested();
    });
    RepeatRequests(*this, 1000000, 100000000, 1500, [&](qint64 size) {
        // Each request's total begins at 0 again, so the mark must too.
        counted = 0;
        client.Get(FService + QStringLiteral("/__down?bytes=") + QString::number(size), &sink);
    });
}

void TSpeedRun::InternetUpload()
{
    THttpClient client = MakeSpeedClient();
    client.SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    TSinkStream sink;
    qint64 counted = 0;
    client.SetProgress([this, &counted](const THttpProgress& p) {
        if (!StageOver())
            AddBytes(p.Uploaded - counted);
        counted = std::max(counted, p.Uploaded);
        // Unlike the download, this does not look at the end of the stage: an upload under way is
        // left to go on, its further bytes uncounted, and RunStage waits for it.
        return !StopRequested();
    });
    RepeatRequests(*this, 250000, 25000000, 1000, [&](qint64 size) {
        counted = 0;
        // A new body for each request starts at position 0 with the current size.
        TJunkStream body(size);
        client.SendStream(QStringLiteral("POST"), FService + QStringLiteral("/__up"), &body, &sink);
    });
}

// ---- starting and stopping --------------------------------------------------------------

ISpeedTestPtr StartSpeedTest(const QString& host, TSpeedNotify notify)
{
    auto flag = std::make_shared<TSpeedFlag>();
    const QString trimmed = host.trimmed();
    if (SpeedTestsStopping.load())
        return flag;  // stopped from the start: nothing runs, nothing is told
    // The setting is read once, here on the caller's thread, so a later change does not affect a
    // running test.
    const QString service = trimmed.isEmpty() ? SpeedServiceBase() : QString();
    // Constructing the run already raises the thread count, so a shutdown right after this call
    // waits for it.
    auto run = std::make_shared<TSpeedRun>(trimmed, service, std::move(notify), flag);
    // The closure keeps the run alive until Execute returns. The caller holds only the flag, and
    // letting go of it does not stop the test.
    std::thread([run] { run->Execute(); }).detach();
    return flag;
}

int SpeedThreadCount()
{
    return SpeedThreads.load();
}

void ShutdownSpeedTests(int ms)
{
    // Raised first, so that no new test starts while the wait below is going on.
    SpeedTestsStopping.store(true);
    StopPartnerListener();
    const auto start = SteadyClock::now();
    // Returns when the time is up even if threads are still running.
    while (SpeedThreadCount() > 0 && MsSince(start) < ms)
        Pause(20);
}

namespace testing {

void SetSpeedTimings(const TSpeedTimings& timings)
{
    Timings() = timings;
}

void ResetSpeedTests()
{
    ShutdownSpeedTests(20000);
    // Lowered only after the wait, since running tests poll this flag to end.
    SpeedTestsStopping.store(false);
}

}  // namespace testing

}  // namespace pelidor
