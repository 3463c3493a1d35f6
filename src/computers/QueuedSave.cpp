#include "computers/QueuedSave.h"

#include "core/Async.h"
#include "core/Basics.h"
#include "platform/Errors.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace pelidor {

struct TQueuedSave::TState {
    QString What;
    std::mutex Lock;
    std::condition_variable Idle;  // told when a write ends and when the writer stops
    TWrite Next;                   // the newest write not begun
    bool Writing = false;          // a write runs (on the writer thread or in WriteNow)
    bool WriterRuns = false;
    QString FailureLogged;  // the failure told last, until a write succeeds

    // A write ended: the next may begin.
    void Ended(bool failed)
    {
        Writing = false;
        if (!failed)
            FailureLogged.clear();
        Idle.notify_all();
    }

    // Writer thread: runs the queued writes until none is left.
    void RunWriter()
    {
        std::unique_lock lock(Lock);
        for (;;) {
            Idle.wait(lock, [this] { return !Writing; });  // a WriteNow under way ends first
            if (!Next)
                break;
            TWrite write = std::exchange(Next, nullptr);
            Writing = true;
            lock.unlock();
            bool failed = false;
            try {
                write();
            } catch (const std::exception& e) {
                failed = true;
                const QString text = ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e);
                bool tell = false;
                {
                    std::lock_guard guard(Lock);
                    tell = text != FailureLogged;
                    FailureLogged = text;
                }
                if (tell)
                    WriteLog(QStringLiteral("Saving ") + What + QStringLiteral(": ") + text);
            }
            write = nullptr;  // what it held goes before the next write begins
            lock.lock();
            Ended(failed);
        }
        WriterRuns = false;
        Idle.notify_all();
    }
};

TQueuedSave::TQueuedSave(QString what) : FState(std::make_shared<TState>())
{
    FState->What = std::move(what);
}

TQueuedSave::~TQueuedSave()
{
    Wait();
}

void TQueuedSave::Queue(TWrite write)
{
    std::lock_guard guard(FState->Lock);
    FState->Next = std::move(write);
    if (FState->WriterRuns)
        return;
    FState->WriterRuns = true;
    try {
        RunOnThread(QStringLiteral("Saving ") + FState->What, [state = FState] { state->RunWriter(); });
    } catch (...) {  // no thread could be made: nothing runs, and the owner hears why
        FState->WriterRuns = false;
        FState->Next = nullptr;
        throw;
    }
}

void TQueuedSave::WriteNow(const TWrite& write)
{
    {
        std::unique_lock lock(FState->Lock);
        FState->Next = nullptr;
        FState->Idle.wait(lock, [this] { return !FState->Writing; });
        FState->Writing = true;
    }
    try {
        write();
    } catch (...) {
        std::lock_guard guard(FState->Lock);
        FState->Ended(true);
        throw;
    }
    std::lock_guard guard(FState->Lock);
    FState->Ended(false);
}

void TQueuedSave::Wait()
{
    std::unique_lock lock(FState->Lock);
    FState->Idle.wait(lock, [this] { return !FState->WriterRuns && !FState->Writing; });
}

}  // namespace pelidor
