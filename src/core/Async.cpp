#include "core/Async.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <thread>

namespace pelidor {

IAlivePtr NewAlive()
{
    return std::make_shared<TAlive>();
}

namespace {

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
    QMetaObject::invokeMethod(
        app,
        [alive = std::move(alive), call = std::move(call)]() {
            if (ShuttingDown() || (alive && !alive->IsAlive()))
                return;
            call();
        },
        Qt::QueuedConnection);
}

void RunOnThread(const QString& logPrefix, std::function<void()> work)
{
    BeginBackgroundWork();
    std::thread([logPrefix, work = std::move(work)]() {
        try {
            work();
        } catch (const std::exception& e) {
            WriteLog(logPrefix + QStringLiteral(": ") + ExceptionClassName(e) + QStringLiteral(": ") +
                     ExceptionMessage(e));
        } catch (...) {
            WriteLog(logPrefix + QStringLiteral(": unknown error: an unexpected error occurred."));
        }
        EndBackgroundWork();
    }).detach();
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
        auto outcome = std::make_shared<Outcome>();
        BeginBackgroundWork();
        outcome->Result = RunCatching(work, outcome->Error);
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
