/*
 * Holds what one running test shares between its own thread, its four transfer workers and the
 * object the caller keeps for stopping it. The caller has only the flag, while the run holds the
 * callback, the byte counter and the stage state. Workers report through atomics and one locked
 * string, and the run's thread reads these to make notes.
 */
#pragma once
// Inside the speed test (not for other modules): the test thread's state, shared by the
// internet side (SpeedTest.cpp) and the local side (SpeedLocal.cpp).

#include "apps/speed/SpeedTest.h"
#include "platform/Sockets.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace pelidor::speed {

// ShutdownSpeedTests waits for this to reach 0.
extern std::atomic<int> SpeedThreads;
extern std::atomic<bool> SpeedTestsStopping;

// Raises SpeedThreads for its lifetime.
struct TSpeedThreadCount {
    TSpeedThreadCount() { SpeedThreads.fetch_add(1); }
    ~TSpeedThreadCount() { SpeedThreads.fetch_sub(1); }
    // A copy would lower the count on destruction without ever having raised it.
    TSpeedThreadCount(const TSpeedThreadCount&) = delete;
    TSpeedThreadCount& operator=(const TSpeedThreadCount&) = delete;
};

class TSpeedFlag final : public ISpeedTest {
public:
    void Stop() override { FStopped.store(true); }
    // Joins this test's own stop with the process-wide one, so callers need only one check.
    bool Stopped() const override { return FStopped.load() || SpeedTestsStopping.load(); }

private:
    std::atomic<bool> FStopped{false};
};

class TSpeedRun {
public:
    TSpeedRun(QString host, QString service, TSpeedNotify notify, std::shared_ptr<TSpeedFlag> flag);
    void Execute();

    void Post(TSpeedNoteKind kind, TSpeedStage stage, double value = 0, double value2 = 0, double seconds = 0,
              const QString& text = QString());
    bool StopRequested() const { return FFlag->Stopped(); }
    bool StageOver() const { return FStageOver.load(std::memory_order_relaxed); }
    void AddBytes(qint64 count)
    {
        // Ignores zero and negative steps, so the total never falls within a stage. Relaxed order
        // is enough because no other data is published through the counter.
        if (count > 0)
            FBytes.fetch_add(count, std::memory_order_relaxed);
    }
    void NoteWorkerError(const QString& message);

private:
    void RunPing();
    void InternetPing();
    void LocalPing();
    double RunStage(TSpeedStage stage, const std::function<void()>& worker);
    void InternetDownload();
    void InternetUpload();
    void LocalTransfer(bool upload);
    TTcpSocket OpenPartner(char mode);

    // Declared first and so destroyed last: the count falls only after the callback and the other
    // members are gone.
    TSpeedThreadCount FCount;
    QString FHost;
    QString FService;
    TSpeedNotify FNotify;
    std::shared_ptr<TSpeedFlag> FFlag;
    std::atomic<qint64> FBytes{0};
    // Set by RunStage when measuring ends; workers poll it and stop counting.
    std::atomic<bool> FStageOver{false};
    // Guards FWorkerError, which four workers may write while the run's thread reads it.
    std::mutex FLock;
    QString FWorkerError;
    // While this is false, Execute goes on to no transfer.
    bool FPingOk = false;
};

// Sleeps the given milliseconds on the calling thread.
void Pause(int ms);

}  // namespace pelidor::speed
