#pragma once
// Running server and disk work off the UI thread: the work runs on the shared thread
// pool and its result comes back to the UI thread, where it is shown unless the
// program is shutting down or the page that asked has gone away.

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

// Call on the UI thread. alive and status may be empty; done must be given.
void RunInBackground(IAlivePtr alive, TBackgroundWork work, TApiDone done, TStatusProc status);
// As RunInBackground with a server client made on the worker from the settings' back end
// as it stands now.
void RunApi(const TAppSettings& settings, IAlivePtr alive, TApiWork work, TApiDone done, TStatusProc status);

}  // namespace pelidor
