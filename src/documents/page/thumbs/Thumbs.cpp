/*
 * Keeps finished thumbnails for the UI thread and has a detached thread make the ones still
 * lacking. Want drops the keys already answered and hands the rest to the worker, starting one if
 * needed; Run renders job by job and Deliver posts each result to the UI thread, where Receive
 * stores and announces it. A null picture is an answer too, so a file that gave none is not tried
 * again while its key is kept. The job list is guarded by the worker's mutex; the cache's own maps
 * have no lock and rely on staying on the UI thread.
 */
#include "documents/page/thumbs/Thumbs.h"

#include "core/Async.h"
#include "core/Basics.h"
#include "documents/page/thumbs/ThumbRender.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pelidor {

namespace {

std::mutex GRendererLock;
TThumbRenderer GRenderer;
std::atomic<int> GWorkers{0};

qint64 NowMs()
{
    return CurrentClock()->Now().toMSecsSinceEpoch();
}

}  // namespace

// Caches copy the renderer in their constructor, so a change here reaches only caches made
// afterwards.
void SetThumbRenderer(TThumbRenderer renderer)
{
    std::lock_guard lock(GRendererLock);
    GRenderer = std::move(renderer);
}

int ThumbWorkerCount()
{
    return GWorkers.load();
}

// Polls every 2 ms and then reads the count once more, so the result is right even when the last
// worker ends just at the time limit.
bool WaitForThumbWorkers(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (GWorkers.load() > 0 && timer.elapsed() < milliseconds)
        QThread::msleep(2);
    return GWorkers.load() == 0;
}

// Rounds up to the next step so that nearby tile sizes share one key and one picture: 97 gives
// 160, 257 gives 400. Above 400 the answer stays 400.
int ThumbSizeFor(double pixels)
{
    if (pixels <= 96)
        return 96;
    if (pixels <= 160)
        return 160;
    if (pixels <= 256)
        return 256;
    return 400;
}

// The way from a worker back to its cache; Owner is read and cleared on the UI thread only.
struct TThumbLink {
    TThumbCache* Owner = nullptr;
};

// The state a worker thread shares with the cache: the job list under its mutex, the wake
// as a condition variable, the quit flag and the start of the current job as atomics.
class TThumbWorker {
public:
    TThumbWorker(std::shared_ptr<TThumbLink> link, TThumbRenderer renderer)
        : FLink(std::move(link)), FRenderer(std::move(renderer))
    {
    }

    static std::shared_ptr<TThumbWorker> Start(std::shared_ptr<TThumbLink> link, TThumbRenderer renderer)
    {
        auto worker = std::make_shared<TThumbWorker>(std::move(link), std::move(renderer));
        // Counted before the thread exists, so a caller waiting for zero cannot miss a worker that
        // is just starting; the catch takes the count back if no thread could be made.
        ++GWorkers;
        try {
            // The thread's own shared pointer keeps the worker alive after the cache has let go of
            // it, which is what allows detaching instead of joining.
            std::thread([worker] {
                worker->Run();
                --GWorkers;
            }).detach();
        } catch (...) {
            --GWorkers;
            throw;
        }
        return worker;
    }

    // Replaces the whole waiting list rather than adding to it. The job being rendered has already
    // left the list and goes on.
    void SetJobs(std::vector<TThumbJob> jobs)
    {
        {
            std::lock_guard lock(FLock);
            FJobs.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
        }
        FWake.notify_one();
    }

    void Quit()
    {
        {
            std::lock_guard lock(FLock);
            // Set under the lock although it is atomic: otherwise the worker could test the flag,
            // miss the change and the wake-up, and sleep on until its timeout.
            FQuit.store(true);
        }
        FWake.notify_one();
    }

    bool Stuck() const
    {
        const qint64 since = FBusySince.load();
        return since != 0 && NowMs() - since > TThumbCache::StuckMs;
    }

    // Leaves out the job being rendered, which Run has already taken off the list.
    int Waiting() const
    {
        std::lock_guard lock(FLock);
        return int(FJobs.size());
    }

private:
    void Run()
    {
        while (!FQuit.load()) {
            TThumbJob job;
            {
                std::unique_lock lock(FLock);
                if (FJobs.empty())
                    FWake.wait_for(lock, std::chrono::milliseconds(2000),
                                   [this] { return FQuit.load() || !FJobs.empty(); });
                if (FQuit.load())
                    return;
                if (FJobs.empty())
                    continue;
                job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            // At least 1, because 0 means idle to Stuck.
            FBusySince.store(std::max<qint64>(1, NowMs()));
            QImage image;
            try {
                // Rendered without the lock held, so SetJobs, Quit and Waiting never block the UI
                // thread for the length of a job.
                image = FRenderer ? FRenderer(job) : QImage();
            } catch (...) {
                image = QImage();
            }
            FBusySince.store(0);
            if (FQuit.load())
                return;
            if (ShuttingDown())
                continue;
            // An empty or oversized picture is still delivered, as null, so that its key counts as
            // answered.
            if (image.width() <= 0 || image.height() <= 0 || image.width() > 4096 || image.height() > 4096)
                image = QImage();
            Deliver(job.Key, image);
        }
    }

    void Deliver(const QString& key, const QImage& image)
    {
        DeliverToUi({}, [link = FLink, key, image] {
            if (link->Owner)
                link->Owner->Receive(key, image);
        });
    }

    const std::shared_ptr<TThumbLink> FLink;
    const TThumbRenderer FRenderer;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TThumbJob> FJobs;
    std::atomic<bool> FQuit{false};
    std::atomic<qint64> FBusySince{0};  // clock milliseconds; 0 while idle
};

TThumbCache::TThumbCache(TOnReady onReady) : FLink(std::make_shared<TThumbLink>()), FOnReady(std::move(onReady))
{
    FLink->Owner = this;
    {
        std::lock_guard lock(GRendererLock);
        FRenderer = GRenderer;
    }
    if (!FRenderer)
        FRenderer = SystemThumbRenderer();
}

TThumbCache::~TThumbCache()
{
    // Cleared before anything else: deliveries already queued then find no owner. The worker is
    // not waited for and may still be rendering when the cache is gone.
    FLink->Owner = nullptr;
    if (FWorker)
        FWorker->Quit();
    FWorker.reset();
}

// For px 96, modified 1.5 and size 2048 the key is the path followed by "|96|129600000|2048"; an
// icon's key ends in "|96|icon" and ignores both file values. The longest tail is well under 64
// characters, so the results of to_chars need no check.
QString TThumbCache::KeyOf(const QString& path, int px, bool iconOnly, double modified, qint64 size)
{
    // Made for every tile on every pass: numbers are written in place, one allocation in all.
    char digits[64];
    char* at = digits;
    *at++ = '|';
    at = std::to_chars(at, digits + sizeof digits, px).ptr;
    if (iconOnly) {
        std::memcpy(at, "|icon", 5);
        at += 5;
    } else {
        // A thumbnail shows the file's content: it belongs to the file as it was.
        if (modified > 0) {
            *at++ = '|';
            at = std::to_chars(at, digits + sizeof digits, qint64(std::llround(modified * 86400000.0))).ptr;
        }
        if (size >= 0) {
            *at++ = '|';
            at = std::to_chars(at, digits + sizeof digits, size).ptr;
        }
    }
    const QLatin1StringView tail(digits, at - digits);
    QString key;
    key.reserve(path.size() + tail.size());
    key.append(path).append(tail);
    return key;
}

bool TThumbCache::Lookup(const QString& key, QPixmap& picture) const
{
    const auto found = FPics.constFind(key);
    if (found == FPics.constEnd())
        return false;
    picture = *found;
    return true;
}

void TThumbCache::Want(const std::vector<TThumbWant>& wanted)
{
    std::vector<TThumbJob> jobs;
    jobs.reserve(wanted.size());
    for (const TThumbWant& want : wanted) {
        TThumbJob job{want.Path, want.Px, want.IconOnly,
                      want.Key.isEmpty() ? KeyOf(want.Path, want.Px, want.IconOnly, want.Modified, want.Size)
                                         : want.Key};
        if (!FPics.contains(job.Key))
            jobs.push_back(std::move(job));
    }
    // Copied before the list is moved into the worker below.
    FLastJobs = jobs;
    // With a worker running, an empty list must still go through, since that is what cancels its
    // waiting jobs.
    if (jobs.empty() && !FWorker)
        return;
    if (FWorker && FWorker->Stuck()) {
        FWorker->Quit();  // it ends after its job; its picture is not delivered
        FWorker.reset();
    }
    if (!FWorker) {
        FWorker = TThumbWorker::Start(FLink, FRenderer);
        ++FStarted;
    }
    FWorker->SetJobs(std::move(jobs));
}

int TThumbCache::WaitingJobs() const
{
    return FWorker ? FWorker->Waiting() : 0;
}

void TThumbCache::Receive(const QString& key, const QImage& image)
{
    // A key can arrive twice: Want queues a job again if it is still being rendered. The first
    // answer stays, and FOrder keeps one entry for each key in FPics, which the dropping below
    // relies on.
    if (FPics.contains(key))
        return;
    QPixmap picture;
    if (!image.isNull())
        picture = QPixmap::fromImage(image);
    FPics.insert(key, picture);
    FOrder.push_back(key);
    while (FOrder.size() > size_t(MaxKept)) {
        FPics.remove(FOrder.front());
        FOrder.pop_front();
    }
    // Called last, so the callback already finds the picture through Lookup.
    if (FOnReady)
        FOnReady(key);
}

// Both containers go together to stay in step. The worker and its waiting jobs are left alone, so
// pictures may still arrive afterwards.
void TThumbCache::Clear()
{
    FPics.clear();
    FOrder.clear();
}

}  // namespace pelidor
