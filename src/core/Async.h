#pragma once
// Running server and disk work off the UI thread, and the one way back to it. Short
// server calls run on the shared thread pool (RunInBackground, RunApi); long disk or
// network work that must not hold a pool thread runs on a thread of its own
// (RunOnThread), started on another core than the caller's where the user waits for it
// (TOtherCoreThread). Whatever runs off the UI thread hands its answer back with DeliverToUi
// (RunInBackground does so itself): the answer is taken on the UI thread only while the
// asker's alive token lives and the program is not shutting down, so an answer never
// reaches a page or window that has gone.

#include "platform/Json.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace pelidor {

class TAppSettings;
class TPelidorApi;

// An alive flag that a page or window holds and kills when it closes.
class IAlive {
public:
    virtual ~IAlive() = default;
    virtual bool IsAlive() const = 0;
    virtual void Kill() = 0;
};
using IAlivePtr = std::shared_ptr<IAlive>;

class TAlive final : public IAlive {
public:
    bool IsAlive() const override { return FAlive.load(); }
    void Kill() override { FAlive.store(false); }

private:
    std::atomic<bool> FAlive{true};
};

IAlivePtr NewAlive();

using TBackgroundWork = std::function<std::optional<JsonValue>()>;
using TApiWork = std::function<std::optional<JsonValue>(TPelidorApi& api)>;
// The result belongs to the mechanism and is freed after the call: keep a copy (or move it out).
using TApiDone = std::function<void(JsonValue* result)>;
using TStatusProc = std::function<void(const QString& text, bool isError)>;

// Queues the call to the UI thread (from any thread); it runs only while alive lives (an
// empty alive: always) and the program is not shutting down.
void DeliverToUi(IAlivePtr alive, std::function<void()> call);

// Runs the work on a thread of its own, counted as background work from before the thread
// starts (so that a wait for background work right after the call already sees it). An
// exception that escapes the work is logged as logPrefix + ": " + its class + ": " + its
// message. The work hands its answer back with DeliverToUi. otherCore: the thread starts
// on another core than the caller's (TOtherCoreThread), for work the user waits for while
// the caller goes on working.
void RunOnThread(const QString& logPrefix, std::function<void()> work, bool otherCore = false);

// A thread that starts on another core than the calling thread's, where the process may
// use another, and may then run on any of them. A new thread otherwise waits behind the
// thread that made it while that one keeps its core, until the scheduler moves it: on a
// busy machine a few milliseconds. It runs with the shortest slice the scheduler grants,
// so that it takes a core from a task of a busy machine at once rather than at the end of
// that task's slice (the threads it starts keep that slice). The body must not throw.
// Joined when destroyed, unless detached.
class TOtherCoreThread {
public:
    explicit TOtherCoreThread(std::function<void()> body);
    // Lets it run on alone: it is not joined then.
    void Detach();
    ~TOtherCoreThread();
    TOtherCoreThread(const TOtherCoreThread&) = delete;
    TOtherCoreThread& operator=(const TOtherCoreThread&) = delete;

private:
    unsigned long FThread = 0;  // pthread_t
    bool FJoinable = false;
};

// Runs the work on the calling thread: its answer, or none and the error's text in error
// ("Stopped." when the program is shutting down or the work was stopped).
std::optional<JsonValue> RunCatching(const TBackgroundWork& work, QString& error);
// Call on the UI thread. alive and status may be empty; done must be given.
void RunInBackground(IAlivePtr alive, TBackgroundWork work, TApiDone done, TStatusProc status);
// As RunInBackground with a server client made on the worker from the settings' back end
// as it stands now.
void RunApi(const TAppSettings& settings, IAlivePtr alive, TApiWork work, TApiDone done, TStatusProc status);

}  // namespace pelidor
