/*
 * Runs work on pool threads and on threads of its own, then checks what comes back on the UI
 * thread: the result, the status texts and the count of running work. Answers are delivered
 * through the Qt event loop, so a test has to let events run, with WaitUntil or processEvents,
 * before it can see one. Semaphores hold the work back where a token or the shutdown flag must
 * change first. The last tests read thread affinity and scheduler attributes straight from the
 * kernel. The fixture drains the pool and the event queue after each test, because the shutdown
 * flag and work count belong to the whole process.
 */
#include "core/Async.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

struct StatusLog {
    std::vector<std::pair<QString, bool>> Lines;
    // The returned callback keeps a pointer to this log, so the log must stay in place until the
    // last status call has been made.
    TStatusProc Proc()
    {
        return [this](const QString& text, bool error) { Lines.emplace_back(text, error); };
    }
};

class Async : public EnvTest {
protected:
    void SetUp() override { pelidor::testing::ResetProcessState(); }
    // The order matters: a worker that is just finishing may still post to the UI thread, so the
    // pool is drained first, the posted events run next, and only then is the process state reset
    // for the following test.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        pelidor::testing::ResetProcessState();
    }
};

}  // namespace

TEST_F(Async, ResultArrivesOnTheUiThreadAfterLoading)
{
    StatusLog status;
    // Starts as true, so the later check for false also proves that the work ran and wrote its own
    // answer.
    std::atomic<bool> workOnUiThread{true};
    bool doneOnUiThread = false;
    QString received;
    RunInBackground(
        nullptr,
        [&]() -> std::optional<JsonValue> {
            workOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return JsonValue::Parse(QByteArray(R"({"answer":42})"));
        },
        [&](JsonValue* result) {
            doneOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            received = JStr(result, u"answer");
        },
        status.Proc());
    // No event has been processed yet, so the loading text must have been reported during the call
    // itself.
    ASSERT_EQ(status.Lines.size(), 1u);
    EXPECT_EQ(status.Lines[0], std::make_pair(QStringLiteral("Loading..."), false));
    ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
    EXPECT_FALSE(workOnUiThread);
    EXPECT_TRUE(doneOnUiThread);
    // The answer is the JSON number 42; JStr hands numbers over as text.
    EXPECT_EQ(received, QStringLiteral("42"));
    ASSERT_EQ(status.Lines.size(), 2u);
    EXPECT_TRUE(status.Lines[1].first.contains(QRegularExpression(QStringLiteral("^Updated \\d\\d:\\d\\d:\\d\\d$"))));
    EXPECT_FALSE(status.Lines[1].second);
    EXPECT_EQ(BackgroundWorkCount(), 0);
}

TEST_F(Async, NoResultStillCallsDone)
{
    bool called = false;
    // A pointer that is not null and is never dereferenced: only a callback that was really given
    // null can make the check below pass.
    JsonValue* seen = reinterpret_cast<JsonValue*>(1);
    RunInBackground(nullptr, []() -> std::optional<JsonValue> { return std::nullopt; },
                    [&](JsonValue* result) { called = true; seen = result; }, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return called; }));
    EXPECT_EQ(seen, nullptr);
}

TEST_F(Async, FailuresBecomeTheStatusText)
{
    // Each case pairs a way to fail with the exact text the user should see. An exception without
    // a message falls back to its class name, so the error line is not blank.
    struct Case { std::function<void()> raise; QString text; };
    const Case cases[] = {
        {[] { throw EPelidorApi(QStringLiteral("The backend answered 500: boom"), 500, QStringLiteral("boom")); },
         QStringLiteral("The backend answered 500: boom")},
        {[] { throw EAbort(); }, QStringLiteral("Stopped.")},
        {[] { throw std::runtime_error("plain failure"); }, QStringLiteral("plain failure")},
        {[] { throw Exception(QString()); }, QStringLiteral("Exception")},  // never silent success
    };
    for (const Case& c : cases) {
        StatusLog status;
        bool done = false;
        // c.raise() throws in each case, so the return after it is not reached; it only gives the
        // lambda a value of its declared type.
        RunInBackground(nullptr, [&]() -> std::optional<JsonValue> { c.raise(); return JsonValue(); },
                        [&](JsonValue*) { done = true; }, status.Proc());
        // Two lines are the loading text and then the error. The done callback must stay uncalled,
        // as there is no result to show.
        ASSERT_TRUE(WaitUntil([&] { return status.Lines.size() == 2; }));
        EXPECT_EQ(status.Lines[1], std::make_pair(c.text, true));
        EXPECT_FALSE(done);
    }
    // and without a status callback nothing is shown at all
    std::atomic<bool> ran{false};
    RunInBackground(nullptr, [&]() -> std::optional<JsonValue> { ran = true; throw std::runtime_error("x"); },
                    [](JsonValue*) { FAIL(); }, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
}

TEST_F(Async, DoneCallbackErrorsAreShown)
{
    StatusLog status;
    RunInBackground(nullptr, []() -> std::optional<JsonValue> { return JsonValue::Object(); },
                    [](JsonValue*) { throw Exception(QStringLiteral("bad answer")); }, status.Proc());
    // The error is the third line: the loading text and one more line come before it, so a failing
    // callback adds to the status already shown instead of replacing it.
    ASSERT_TRUE(WaitUntil([&] { return status.Lines.size() == 3; }));
    EXPECT_EQ(status.Lines[2], std::make_pair(QStringLiteral("Showing the answer: bad answer"), true));
}

TEST_F(Async, DeadTokenDropsTheResultQuietly)
{
    StatusLog status;
    IAlivePtr alive = NewAlive();
    // Holds the work until the token has been killed. Without it the result could arrive while the
    // token still lives, and the test would pass or fail by timing.
    std::binary_semaphore release(0);
    std::atomic<bool> finished{false};
    RunInBackground(
        alive,
        [&]() -> std::optional<JsonValue> {
            release.acquire();
            finished = true;
            return JsonValue::Object();
        },
        [](JsonValue*) { FAIL() << "done called for a dead token"; }, status.Proc());
    alive->Kill();
    release.release();
    // Both conditions are needed: finished is set inside the work, before its result is handled,
    // while the count reaches 0 only when the whole run has been accounted for.
    ASSERT_TRUE(WaitUntil([&] { return finished.load() && BackgroundWorkCount() == 0; }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Only the loading text from the start remains, so a dead token suppresses the closing status
    // line as well as the callback.
    ASSERT_EQ(status.Lines.size(), 1u);
    EXPECT_EQ(status.Lines[0].first, QStringLiteral("Loading..."));
}

TEST_F(Async, ShutdownDropsWorkAndDeliveries)
{
    StatusLog status;
    std::atomic<bool> ran{false};
    // set while the work runs: nothing is queued
    std::binary_semaphore release(0);
    // The work waits on the semaphore until the flag is set, so its result is certain to be
    // produced during shutdown.
    RunInBackground(nullptr, [&]() -> std::optional<JsonValue> { release.acquire(); return JsonValue(); },
                    [](JsonValue*) { FAIL(); }, status.Proc());
    SetShuttingDown();
    release.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // started after the flag: the work does not run
    RunInBackground(nullptr, [&]() -> std::optional<JsonValue> { ran = true; return JsonValue(); },
                    [](JsonValue*) { FAIL(); }, status.Proc());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    // Dropped work must be counted down too; otherwise a wait for background work at the end of
    // the program would run to its time limit.
    EXPECT_EQ(BackgroundWorkCount(), 0);
    // The number of lines is left open, since the second call may or may not announce itself. What
    // must not appear is a result or an error.
    for (const auto& line : status.Lines)
        EXPECT_EQ(line.first, QStringLiteral("Loading..."));
}

TEST_F(Async, ShutdownAfterQueueingDropsTheDelivery)
{
    std::atomic<bool> workDone{false};
    RunInBackground(nullptr, [&]() -> std::optional<JsonValue> { workDone = true; return JsonValue(); },
                    [](JsonValue*) { FAIL(); }, nullptr);
    // Waiting for the pool blocks this thread without running its event loop, so the delivery is
    // still pending when the flag is set. That makes the check at delivery time the one under
    // test, not the check before the work.
    QThreadPool::globalInstance()->waitForDone();  // queued, not yet delivered
    ASSERT_TRUE(workDone);
    SetShuttingDown();
    QCoreApplication::processEvents();
}

TEST_F(Async, RunApiKeepsTheBackEndOfItsStart)
{
    TAppSettings settings;
    settings.BackendUrl = QStringLiteral("none");
    StatusLog status;
    RunApi(settings, nullptr, [](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetMe(); },
           [](JsonValue*) { FAIL(); }, status.Proc());
    // Changed after the call has returned. The expected message belongs to the setting "none", so
    // the running call must have kept the settings it started with and not read this variable
    // again.
    settings.BackendUrl = QStringLiteral("https://127.0.0.1:9");  // loopback, nothing listens
    ASSERT_TRUE(WaitUntil([&] { return status.Lines.size() == 2; }));
    EXPECT_EQ(status.Lines[1],
              std::make_pair(QStringLiteral("Pelidorion is not connected to a server. Open Settings, Where Pelidorion works."), true));
}

// Work on a thread of its own (started anywhere, or on another core than the caller's):
// counted from the call on, its answer taken on the UI thread only while the asker lives,
// and an escaping exception logged under the caller's prefix.
TEST_F(Async, ThreadWorkIsCountedAndAnswersOnlyWhileTheAskerLives)
{
    for (const bool otherCore : {false, true}) {
        std::binary_semaphore release(0);
        IAlivePtr alive = NewAlive();
        IAlivePtr gone = NewAlive();
        std::atomic<bool> workOnUiThread{true};
        bool answered = false;
        bool answeredOnUiThread = false;
        // The tokens are captured by value so the thread holds its own pointers; the rest is
        // captured by reference, which works because the loop waits for the count to reach 0
        // before these locals go away.
        RunOnThread(QStringLiteral("Tests"), [&, alive, gone] {
            release.acquire();
            workOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            // Sent before the live answer, so a wrongly kept one has already been handed over when
            // the test sees the live answer.
            DeliverToUi(gone, [] { FAIL() << "an answer reached an asker that has gone"; });
            DeliverToUi(alive, [&] {
                answered = true;
                answeredOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            });
        }, otherCore);
        // The thread is still waiting on the semaphore or has not even started, so the count must
        // have been raised by the call itself.
        EXPECT_EQ(BackgroundWorkCount(), 1);
        gone->Kill();
        release.release();
        ASSERT_TRUE(WaitUntil([&] { return answered; })) << otherCore;
        EXPECT_FALSE(workOnUiThread.load());
        EXPECT_TRUE(answeredOnUiThread);
        // Waited for separately, because the answer is sent from inside the work and can arrive
        // before the thread has finished.
        ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    }
}

// A thread's scheduler attributes as the kernel reads and writes them.
struct TSchedAttrs {
    // Order and widths must match the kernel's structure, which is read and written as raw bytes:
    // 4+4+8+4+4+3*8+2*4 = 56 bytes, with no padding.
    quint32 Size, Policy;
    quint64 Flags;
    qint32 Nice;
    quint32 Priority;
    quint64 Runtime, Deadline, Period;
    quint32 UtilMin, UtilMax;
};

// The slice of the calling thread in nanoseconds as the scheduler reports it, or -1.
qint64 OwnSlice()
{
    TSchedAttrs attr{};
    // Thread id 0 means the calling thread. The structure starts zeroed, so a slice the kernel
    // does not fill in reads as 0, distinct from the -1 of a failed call.
    return ::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) == 0 ? qint64(attr.Runtime) : -1;
}

// Whether a thread of this process may ask for a slice of its own (a container's rules
// may forbid it; the threads then run with the default slice).
bool SlicesMayBeSet()
{
    bool may = false;
    // Tried on a short-lived thread, so the changed slice ends with it and the caller's attributes
    // stay as they were.
    std::thread([&may] {
        TSchedAttrs attr{};
        // Reading first keeps the policy, nice value and priority as they are when the structure
        // is written back; only the flags and the slice change.
        if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0)
            return;
        attr.Size = sizeof attr;
        attr.Flags = 0;
        // In nanoseconds, so 0.1 ms: the same slice the test below expects of a thread started on
        // another core.
        attr.Runtime = 100000;
        may = ::syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
    }).join();
    return may;
}

// A thread started on another core may then use every core its starter may (it is not left
// on the fewer it started on) and runs with the shortest slice while its starter keeps its
// own, and is joined when destroyed unless detached.
TEST_F(Async, AThreadStartedOnAnotherCoreMayUseTheStartersCoresAndIsJoined)
{
    cpu_set_t starter;
    ASSERT_EQ(::sched_getaffinity(0, sizeof starter, &starter), 0);
    const qint64 starterSlice = OwnSlice();
    cpu_set_t seen;
    // Cleared, so a thread that never read its affinity could not compare equal to the starter's
    // set.
    CPU_ZERO(&seen);
    qint64 slice = -1;
    std::atomic<bool> ran{false};
    {
        TOtherCoreThread thread([&] {
            ::sched_getaffinity(0, sizeof seen, &seen);
            slice = OwnSlice();
            // The delay makes joining visible: a destructor that did not wait would leave ran
            // false at the check after the block.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran = true;
        });
    }
    EXPECT_TRUE(ran.load());  // joined
    EXPECT_TRUE(CPU_EQUAL(&seen, &starter)) << CPU_COUNT(&seen) << " of " << CPU_COUNT(&starter) << " cores";
    EXPECT_EQ(OwnSlice(), starterSlice);
    if (starterSlice > 0 && SlicesMayBeSet()) {  // a system with slices that lets a thread ask for one
        EXPECT_EQ(slice, 100000);
    }

    std::binary_semaphore done(0);
    // The temporary is destroyed at the end of this statement, so the thread has to go on by
    // itself. The wait below is limited, so a thread that never runs fails the test instead of
    // hanging it.
    TOtherCoreThread(([&done] { done.release(); })).Detach();
    EXPECT_TRUE(done.try_acquire_for(std::chrono::seconds(5)));
}

TEST_F(Async, AnExceptionOfThreadWorkIsLoggedUnderItsPrefix)
{
    const QString log = Env.Path(QStringLiteral("pelidor.log"));
    SetLogPath(log);
    RunOnThread(QStringLiteral("Tests"), [] { throw Exception(QStringLiteral("the disk went away")); });
    // The log is read only once the count is 0, which relies on the exception being logged before
    // the work is counted as ended.
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    const QString text = QString::fromUtf8(ReadFileBytes(log));
    // The class name is asked for rather than spelled out, so the check holds however the name is
    // rendered.
    const QString kind = ExceptionClassName(Exception(QStringLiteral("any")));
    EXPECT_TRUE(text.contains(QStringLiteral("Tests: ") + kind + QStringLiteral(": the disk went away")))
        << qPrintable(text);
}
