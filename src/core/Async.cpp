/*
 * Runs work away from the UI thread and brings its answer back there. RunApi adds a server client
 * to the work and passes it to RunInBackground, which runs it on the shared pool through
 * RunCatching and queues Deliver with DeliverToUi. RunOnThread gives work a thread of its own,
 * which TOtherCoreThread can start on another core. Shutdown and the alive token are tested on
 * arrival, since either can change while an answer is queued.
 */
#include "core/Async.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelidor {

IAlivePtr NewAlive()
{
    return std::make_shared<TAlive>();
}

namespace {

// The worker fills this before it is queued and does not touch it afterwards. No Result and no
// Error together mean a success without an answer.
struct Outcome {
    std::optional<JsonValue> Result;
    QString Error;
};

void Deliver(const IAlivePtr& alive, const TApiDone& done, const TStatusProc& status, Outcome& outcome)
{
    if (ShuttingDown())
        return;
    if (alive && !alive->IsAlive())
        return;
    if (!outcome.Error.isEmpty()) {
        if (status)
            status(outcome.Error, true);
        return;
    }
    // Shown before done runs, so that the error text below can replace it if done throws.
    if (status)
        status(QStringLiteral("Updated ") + ClockText(CurrentClock()->Now()), false);
    try {
        done(outcome.Result ? &*outcome.Result : nullptr);
    } catch (const std::exception& e) {
        if (status)
            status(QStringLiteral("Showing the answer: ") + ExceptionMessage(e), true);
    } catch (...) {
        if (status)
            status(QStringLiteral("Showing the answer: an unknown error"), true);
    }
}

}  // namespace

void DeliverToUi(IAlivePtr alive, std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued even when the caller is on the UI thread, so call never runs inside DeliverToUi
    // itself.
    QMetaObject::invokeMethod(
        app,
        [alive = std::move(alive), call = std::move(call)]() {
            if (ShuttingDown() || (alive && !alive->IsAlive()))
                return;
            call();
        },
        Qt::QueuedConnection);
}

namespace {

// What a TOtherCoreThread runs, and the cores it may use once started.
struct TThreadStart {
    std::function<void()> Body;
    cpu_set_t Cores;
    bool Widen = false;  // it was started on fewer cores than Cores
};

// The scheduler's attributes of a thread (struct sched_attr of the kernel).
struct TSchedAttr {
    // The kernel reads and writes this struct as raw memory, so the order and widths of the fields
    // must stay: 56 bytes in all.
    quint32 Size = sizeof(TSchedAttr);
    quint32 Policy = 0;
    quint64 Flags = 0;
    qint32 Nice = 0;
    quint32 Priority = 0;
    quint64 Runtime = 0;  // for threads of the normal policy: the slice, in nanoseconds (0: the default)
    quint64 Deadline = 0;
    quint64 Period = 0;
    quint32 UtilMin = 0;
    quint32 UtilMax = 0;
};

// The shortest slice the scheduler grants: a thread made or woken then takes its core
// from a task that holds it at once, instead of when that task's slice ends (on a busy
// machine, a few milliseconds).
constexpr quint64 kShortSlice = 100000;

// While it lives, the calling thread runs with the short slice, and so does every thread
// it starts meanwhile (they keep it); then it goes back to the default slice. Nothing
// where the thread has another policy or a slice of its own, or the system has no slices.
class TShortSliceScope {
public:
    TShortSliceScope()
    {
        TSchedAttr attr;
        // Where the short slice is already in place FSet stays false, so an inner scope does not
        // take the slice away from the outer one when it ends.
        if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0 || attr.Policy != SCHED_OTHER
            || attr.Runtime == kShortSlice)
            return;
        attr.Size = sizeof attr;
        attr.Flags = 0;
        attr.Runtime = kShortSlice;
        FSet = ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
        FAttr = attr;
    }
    ~TShortSliceScope()
    {
        if (!FSet)
            return;
        FAttr.Runtime = 0;
        ::syscall(SYS_sched_setattr, 0, &FAttr, 0);
    }

private:
    TSchedAttr FAttr;
    bool FSet = false;
};

void* RunThreadStart(void* arg)
{
    const std::unique_ptr<TThreadStart> start(static_cast<TThreadStart*>(arg));
    if (start->Widen)
        ::pthread_setaffinity_np(::pthread_self(), sizeof start->Cores, &start->Cores);
    start->Body();
    return nullptr;
}

}  // namespace

TOtherCoreThread::TOtherCoreThread(std::function<void()> body)
{
    static_assert(sizeof(FThread) >= sizeof(pthread_t));
    auto start = std::make_unique<TThreadStart>();
    start->Body = std::move(body);
    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    CPU_ZERO(&start->Cores);
    const int here = ::sched_getcpu();
    // The order matters: the core number is checked before it indexes the set, and the set is
    // filled before it is read. A single allowed core is left alone, since removing it would leave
    // none.
    if (here >= 0 && here < CPU_SETSIZE && ::sched_getaffinity(0, sizeof start->Cores, &start->Cores) == 0
        && CPU_ISSET(here, &start->Cores) && CPU_COUNT(&start->Cores) > 1) {
        // With cores 0 to 3 allowed and the caller on 2, the thread starts on 0, 1 and 3, and
        // RunThreadStart then widens it to all four.
        cpu_set_t others = start->Cores;
        CPU_CLR(here, &others);
        start->Widen = ::pthread_attr_setaffinity_np(&attr, sizeof others, &others) == 0;
    }
    pthread_t thread;
    int failed;
    {
        const TShortSliceScope shortSlice;
        failed = ::pthread_create(&thread, &attr, RunThreadStart, start.get());
    }
    ::pthread_attr_destroy(&attr);
    if (failed)
        throw std::system_error(failed, std::generic_category(), "A thread could not be started");
    // The new thread owns the data now and may already have freed it; release only drops the
    // pointer.
    start.release();
    FThread = static_cast<unsigned long>(thread);
    FJoinable = true;
}

TOtherCoreThread::~TOtherCoreThread()
{
    if (FJoinable)
        ::pthread_join(static_cast<pthread_t>(FThread), nullptr);
}

void TOtherCoreThread::Detach()
{
    if (FJoinable)
        ::pthread_detach(static_cast<pthread_t>(FThread));
    FJoinable = false;
}

void RunOnThread(const QString& logPrefix, std::function<void()> work, bool otherCore)
{
    BeginBackgroundWork();
    auto run = [logPrefix, work = std::move(work)]() {
        // An exception that left the thread function would end the process, and EndBackgroundWork
        // below must be reached after a failure too.
        try {
            work();
        } catch (const std::exception& e) {
            WriteLog(logPrefix + QStringLiteral(": ") + ExceptionClassName(e) + QStringLiteral(": ") +
                     ExceptionMessage(e));
        } catch (...) {
            WriteLog(logPrefix + QStringLiteral(": unknown error: an unexpected error occurred."));
        }
        EndBackgroundWork();
    };
    // Detached within the same expression; otherwise the temporary's destructor would join and
    // hold the caller until the work ends.
    if (otherCore)
        TOtherCoreThread(std::move(run)).Detach();
    else
        std::thread(std::move(run)).detach();
}

std::optional<JsonValue> RunCatching(const TBackgroundWork& work, QString& error)
{
    try {
        if (ShuttingDown())
            throw EAbort();
        return work();
    } catch (const EAbort&) {
        error = QStringLiteral("Stopped.");
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
        // Deliver takes an empty text for success, so a failure without a message is given its
        // class name.
        if (error.isEmpty())
            error = ExceptionClassName(e);
    } catch (...) {
        error = QStringLiteral("The work failed with an unknown error.");
    }
    return std::nullopt;
}

void RunInBackground(IAlivePtr alive, TBackgroundWork work, TApiDone done, TStatusProc status)
{
    if (status)
        status(QStringLiteral("Loading..."), false);
    QThreadPool::globalInstance()->start([alive = std::move(alive), work = std::move(work), done = std::move(done),
                                          status = std::move(status)]() mutable {
        // Shared, because the queued std::function must be copyable and the answer is not to be
        // copied with it.
        auto outcome = std::make_shared<Outcome>();
        BeginBackgroundWork();
        outcome->Result = RunCatching(work, outcome->Error);
        // The count goes down before the delivery, so a UI thread that waits for it does not wait
        // for a call queued to itself.
        EndBackgroundWork();
        if (ShuttingDown())
            return;
        DeliverToUi(alive, [alive, done = std::move(done), status = std::move(status), outcome]() {
            Deliver(alive, done, status, *outcome);
            outcome->Result.reset();
        });
    });
}

void RunApi(const TAppSettings& settings, IAlivePtr alive, TApiWork work, TApiDone done, TStatusProc status)
{
    // Copied now, because the settings may have changed or gone by the time the worker starts.
    const QString base = settings.BackendUrl;
    const QString token = settings.ApiToken;
    RunInBackground(
        std::move(alive),
        [base, token, work = std::move(work)]() -> std::optional<JsonValue> {
            TPelidorApi api(base, token);
            return work(api);
        },
        std::move(done), std::move(status));
}

}  // namespace pelidor
