/*
 * Runs preview programs away from the UI thread, one detached thread for each job. Execute tries
 * the job's programs in order until one shows the file, reports the outcome to the ticket's owner,
 * then serves queued resizes and page turns until the pane lets go. Most calls into a program go
 * through GuardedCall, which asks a slow call to stop but cannot force it. Results and the host's
 * deletion are queued to the UI thread, in that order. The file also keeps the factory in force,
 * the time scale and the count of running workers, each shared between threads.
 */
#include "documents/preview/NativePreviewWorker.h"

#include "core/Basics.h"
#include "documents/preview/NativePreview.h"
#include "documents/preview/PdfPreview.h"
#include "documents/preview/PreviewHandlers.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUuid>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <thread>

namespace pelidor {

namespace {

// The program's words for a result, trimmed, without one final ".".
QString TrimmedMessage(const THResult& result)
{
    QString text = result.Message.trimmed();
    // Callers add their own full stop after the text, so one is taken off here; "Failed.." keeps
    // one of its two.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

}  // namespace

QString HResultText(const THResult& result)
{
    const QString text = TrimmedMessage(result);
    return text.isEmpty() ? QStringLiteral("no reason given") : text;
}

// ---- time ------------------------------------------------------------------

namespace {

std::atomic<double> gTimeScale{1.0};

}  // namespace

void SetNativeTimeScale(double scale)
{
    gTimeScale.store(scale > 0 ? scale : 1.0);
}

int ScaledNativeMs(int milliseconds)
{
    // Never below 1, so a tiny test scale still leaves a real wait: 3000 ms at 0.0001 rounds to 0
    // and becomes 1.
    return std::max(1, int(std::lround(milliseconds * gTimeScale.load())));
}

// ---- the guard -------------------------------------------------------------

TGuarded GuardedCall(int limitMs, const std::function<THResult(const TCancelToken&)>& action)
{
    // The token carries the unscaled limit, while the guard below waits for the scaled one. The
    // guard uses these locals by reference, which holds because it is joined before they go.
    TCancelToken token(limitMs);
    std::mutex lock;
    std::condition_variable doneChanged;
    bool done = false;
    bool fired = false;
    std::thread guard([&] {
        std::unique_lock held(lock);
        // The wait tests done first, so an action that finishes before the guard gets here is not
        // missed. Nothing is killed on a timeout: an action that ignores its token keeps the
        // calling thread until it returns.
        if (!doneChanged.wait_for(held, std::chrono::milliseconds(ScaledNativeMs(limitMs)), [&] { return done; })) {
            fired = true;
            token.Cancel();
        }
    });
    TGuarded out;
    // No exception may get past this point, since destroying the guard thread before it is joined
    // would end the process.
    try {
        out.Result = action(token);
    } catch (const std::exception& e) {
        out.Result = {HrFail, ExceptionMessage(e)};
    } catch (...) {
        out.Result = {HrFail, {}};
    }
    {
        std::lock_guard held(lock);
        done = true;
    }
    doneChanged.notify_all();
    guard.join();
    // Read after the join, so no lock is needed. Fired can be true beside a successful Result when
    // the action finished late; callers have to look at both.
    out.Fired = fired;
    return out;
}

// ---- the factory in force --------------------------------------------------

namespace {

std::mutex gFactoryLock;
std::shared_ptr<IPreviewHandlerFactory> gFactory;

}  // namespace

std::shared_ptr<IPreviewHandlerFactory> CurrentHandlerFactory()
{
    std::lock_guard lock(gFactoryLock);
    // The caller gets its own reference, so a job's factory stays alive even if another is set
    // meanwhile.
    return gFactory ? gFactory : SystemHandlerFactory();
}

void SetHandlerFactory(std::shared_ptr<IPreviewHandlerFactory> factory)
{
    std::lock_guard lock(gFactoryLock);
    gFactory = std::move(factory);
}

// ---- the ticket ------------------------------------------------------------

void TPreviewTicket::Post(TWorkerMessage message)
{
    {
        std::lock_guard lock(FLock);
        FQueue.push_back(message);
    }
    FPosted.notify_all();
}

TWorkerMessage TPreviewTicket::Next()
{
    std::unique_lock lock(FLock);
    // Cancelled is part of the condition, so a worker that starts waiting after the pane let go
    // does not sleep. Messages still queued are handed out before the quit made up below.
    FPosted.wait(lock, [this] { return !FQueue.empty() || Cancelled.load(); });
    if (FQueue.empty())
        return {TWorkerMessage::wmQuit};
    const TWorkerMessage message = FQueue.front();
    FQueue.pop_front();
    return message;
}

// ---- the worker ------------------------------------------------------------

namespace {

// The count of running workers. Never destroyed: a worker that outlives the program's end
// (a program stuck past every limit) still finds them.
std::mutex& CountLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
std::condition_variable& CountChanged()
{
    static auto* changed = new std::condition_variable;
    return *changed;
}
int gWorkers = 0;

// A result in words alone, for the log: "the reason", or "it failed" when the program gave none.
QString ResultWords(const THResult& result)
{
    const QString text = TrimmedMessage(result);
    return text.isEmpty() ? QStringLiteral("it failed") : text;
}

QString TimedOut(bool fired)
{
    return fired ? QStringLiteral(", timed out") : QString();
}

class TPreviewWorker {
public:
    // FExt reads the path from FJob, not from the moved parameter, so FJob must stay declared
    // before FExt.
    explicit TPreviewWorker(TWorkerJob job) : FJob(std::move(job)), FExt(QLatin1Char('.') + QFileInfo(FJob.Ticket->Path).suffix().toLower()) {}

    void Execute()
    {
        bool ok = false;
        QString reason;
        try {
            for (const QString& clsid : FJob.Clsids) {
                if (Cancelled())
                    break;
                // TryOne clears the reason at its start, so the pane is told about the last
                // program tried; earlier failures are in the log.
                ok = TryOne(clsid, reason);
                if (ok)
                    break;
                ReleaseAll();
            }
        } catch (const std::exception& e) {
            // Reached by exceptions from outside the guard, such as those from Offers or
            // SetColors; inside it they become HrFail.
            ok = false;
            reason = QStringLiteral("the preview program failed: ") + ExceptionMessage(e);
            WriteLog(QStringLiteral("Preview: ") + ExceptionClassName(e) + QStringLiteral(" on the preview thread: ") +
                     ExceptionMessage(e));
        }
        // Told before Loop, which does not return until the pane lets go.
        if (!Cancelled())
            Tell(ok, reason);
        if (ok)
            Loop();
        ReleaseAll();
        // The host widget that the pane handed over when it let go is destroyed on the UI thread.
        ToUiThread([ticket = FJob.Ticket] {
            // After a failure this call is queued behind the one from Tell, whose NativeResult
            // calls Stop and so fills Host first. When the pane let go by itself, Stop filled Host
            // before setting Cancelled.
            if (QWidget* host = ticket->Host.data()) {
                ticket->Host = nullptr;
                delete host;
            }
        });
    }

private:
    bool Cancelled() const { return FJob.Ticket->Cancelled.load(); }

    bool TryOne(const QString& clsid, QString& reason)
    {
        reason.clear();
        const QString name = PreviewProgramName(clsid);
        QElapsedTimer started;
        started.start();
        if (QUuid::fromString(clsid).isNull()) {
            reason = name + QStringLiteral(" is registered wrongly (") + clsid + QStringLiteral(").");
            WriteLog(QStringLiteral("Preview: bad program id for ") + FExt + QStringLiteral(": ") + clsid);
            return false;
        }
        TCreated created;
        const TGuarded made = GuardedCall(NativeStartLimitMs, [&](const TCancelToken& cancel) {
            // Kept outside the action because the guard passes back a THResult alone. The action
            // runs on this same thread, so no lock is needed.
            created = FJob.Factory->Create(clsid, cancel);
            return created.Result;
        });
        // A program that arrives after the limit is refused too, even if its result says success.
        if (made.Fired || made.Result.Failed() || !created.Object) {
            reason = made.Fired ? name + QStringLiteral(" did not start in time.")
                                : name + QStringLiteral(" could not be started: ") + HResultText(made.Result) +
                                      QLatin1Char('.');
            WriteLog(QStringLiteral("Preview: %1 for %2 could not be started: %3%4")
                         .arg(name, FExt, ResultWords(made.Result), TimedOut(made.Fired)));
            return false;
        }
        if (!created.Handler) {
            reason = name + QStringLiteral(" is not a preview program Pelidorion can use.");
            WriteLog(QStringLiteral("Preview: %1 for %2 is not a preview program.").arg(name, FExt));
            return false;
        }
        // From here ReleaseAll unloads the program, also when a later step fails.
        FHandler = std::move(created.Handler);

        // Stays as it is when the program offers none of the ways; the reason then ends in "no
        // reason given".
        THResult init{HrNoInterface, {}};
        QString way;
        // The order is the order of trying, and interfaces below is matched to it by index, so
        // both lists must change together.
        const std::pair<TInitWay, const char*> ways[] = {
            {TInitWay::Stream, "stream"}, {TInitWay::File, "file"}, {TInitWay::Item, "item"}};
        const char* interfaces[] = {"reading the file as a stream", "reading the file by its path",
                                    "reading the file as an item"};
        for (int i = 0; i < 3 && way.isEmpty() && !Cancelled(); ++i) {
            if (!FHandler->Offers(ways[i].first))
                continue;
            const TGuarded step = GuardedCall(NativeStartLimitMs, [&](const TCancelToken& cancel) {
                return FHandler->Initialize(ways[i].first, FJob.Ticket->Path, cancel);
            });
            init = step.Result;
            // A success that came after the limit is turned into a failure, so the next way is
            // tried.
            if (step.Fired && !init.Failed())
                init = {HrCancelled, QStringLiteral("The call was cancelled")};
            if (!init.Failed())
                way = QLatin1String(ways[i].second);
            else
                WriteLog(QStringLiteral("Preview: %1 for %2: %3 failed: %4")
                             .arg(name, FExt, QLatin1String(interfaces[i]), HResultText(init)));
        }
        if (way.isEmpty()) {
            // After a cancel the reason stays empty, since Execute then reports nothing.
            if (!Cancelled())
                reason = name + QStringLiteral(" would not read the file: ") + HResultText(init) + QLatin1Char('.');
            return false;
        }
        if (Cancelled())
            return false;
        // Runs without a guard, so no limit ends a program that hangs here.
        FHandler->SetColors(FJob.Back, FJob.Text);
        // One limit covers both calls: 7 s spent in SetWindow leaves 3 s for DoPreview.
        const TGuarded shown = GuardedCall(NativeStartLimitMs, [&](const TCancelToken& cancel) {
            THResult result = FHandler->SetWindow(FJob.Host, FJob.Size, cancel);
            if (!result.Failed())
                result = FHandler->DoPreview(cancel);
            return result;
        });
        if (shown.Fired || shown.Result.Failed()) {
            reason = shown.Fired ? name + QStringLiteral(" took too long and was stopped.")
                                 : name + QStringLiteral(" could not show this file: ") + HResultText(shown.Result) +
                                       QLatin1Char('.');
            WriteLog(QStringLiteral("Preview: %1 for %2 could not show the file: %3%4")
                         .arg(name, FExt, HResultText(shown.Result), TimedOut(shown.Fired)));
            return false;
        }
        WriteLog(QStringLiteral("Preview: %1 shown by %2 (%3, %4 ms).").arg(FExt, name, way).arg(started.elapsed()));
        return true;
    }

    void Loop()
    {
        while (!Cancelled()) {
            const TWorkerMessage message = FJob.Ticket->Next();
            if (message.Kind == TWorkerMessage::wmQuit)
                break;
            if (!FHandler)
                continue;
            // The result is not looked at, so a failed or late call leaves the preview running.
            // Quit was handled above, so what is not a resize is a page turn: wmPage with A = -1
            // becomes Scroll(-1).
            GuardedCall(NativeCallLimitMs, [&](const TCancelToken& cancel) {
                return message.Kind == TWorkerMessage::wmResize ? FHandler->SetRect(QSize(message.A, message.B), cancel)
                                                                : FHandler->Scroll(message.A, cancel);
            });
        }
    }

    void ReleaseAll()
    {
        // Moving the handler out leaves FHandler null, so the second call that Execute makes after
        // a failed program does nothing.
        std::unique_ptr<IPreviewHandler> handler = std::move(FHandler);
        if (!handler)
            return;
        const TGuarded released = GuardedCall(NativeCallLimitMs, [&](const TCancelToken& cancel) {
            const THResult result = handler->Unload(cancel);
            // Destroyed inside the action so that the destructor shares Unload's time limit. If
            // Unload throws, the local pointer destroys it when this method ends.
            handler.reset();
            return result;
        });
        if (released.Fired)
            WriteLog(QStringLiteral("Preview: letting go of the preview took too long and was stopped."));
    }

    void Tell(bool ok, const QString& reason)
    {
        ToUiThread([ticket = FJob.Ticket, ok, reason] {
            // Checked again here because the pane may let go while the call is queued. Owner is a
            // QPointer cleared on the UI thread, so it must not be read on the worker.
            if (ticket->Cancelled.load() || !ticket->Owner)
                return;
            ticket->Owner->NativeResult(ticket, ok, reason);
        });
    }

    TWorkerJob FJob;
    const QString FExt;
    std::unique_ptr<IPreviewHandler> FHandler;
};

}  // namespace

void StartPreviewWorker(TWorkerJob job)
{
    {
        std::lock_guard lock(CountLock());
        // Counted before the thread exists, so a wait begun right after this function cannot miss
        // the new worker.
        ++gWorkers;
    }
    std::thread([job = std::move(job)]() mutable {
        // The worker object is a temporary, destroyed at the end of this statement and so before
        // the count falls.
        TPreviewWorker(std::move(job)).Execute();
        // Told under the lock, so that no waiter goes on before the worker is done with it.
        std::lock_guard lock(CountLock());
        --gWorkers;
        CountChanged().notify_all();
    }).detach();
}

int NativeWorkerCount()
{
    std::lock_guard lock(CountLock());
    return gWorkers;
}

bool WaitForNativeWorkers(int milliseconds)
{
    std::unique_lock lock(CountLock());
    // Returns false if workers are still running when the time is up. This wait is not scaled by
    // SetNativeTimeScale.
    return CountChanged().wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return gWorkers == 0; });
}

}  // namespace pelidor
