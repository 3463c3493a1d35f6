/*
 * Reloads one device along one of three paths, chosen by the backend setting: "demo" gives only a
 * status message, "syncro" reads the sources from here, and other values go to the server through
 * RunApi. On the "syncro" path a plan is made from the record and settings, a worker turns it into
 * a JSON object, and the UI thread merges and sums up that object. The same plan serves both ends,
 * so the answer is compared with the ids that were asked for. The replaceable source functions are
 * the only global state here and are guarded by a mutex.
 */
#include "workbench/detail/DeviceReload.h"

#include "app/PageWindow.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "sources/ScreenConnectLive.h"
#include "sources/ScreenConnectStore.h"
#include "sources/SyncroDownload.h"

#include <memory>
#include <mutex>

namespace pelidor {

namespace {

// Guards gSources, because a reload reads it on a worker while SetDeviceSources may run on another
// thread.
std::mutex gSourcesLock;
testing::TDeviceSources gSources;

// Copies the pair under the lock and fills an empty member with the real function, so one source
// can be replaced alone. The lock is released on return, before either source is called.
testing::TDeviceSources Sources()
{
    std::lock_guard<std::mutex> lock(gSourcesLock);
    testing::TDeviceSources sources = gSources;
    if (!sources.Syncro)
        sources.Syncro = ReloadSyncroDevice;
    if (!sources.ScreenConnect)
        sources.ScreenConnect = PullScreenConnectSessions;
    return sources;
}

// The prefix ends up behind the source name in the summary, as in "Syncro failed: timeout".
QString Failed(const std::exception& e)
{
    return QStringLiteral("failed: ") + ExceptionMessage(e);
}

}  // namespace

namespace testing {
void SetDeviceSources(TDeviceSources sources)
{
    std::lock_guard<std::mutex> lock(gSourcesLock);
    gSources = std::move(sources);
}
}  // namespace testing

TDeviceReloadPlan PlanDeviceReload(const JsonValue& record, const TAppSettings& settings)
{
    TDeviceReloadPlan plan;
    plan.Name = JStr(record, u"name");
    // A record marked this way keeps SyncroId at 0, even if it still holds an old id.
    if (!JBool(record, u"not_in_syncro")) {
        bool ok = false;
        const qint64 id = JStr(record, u"syncro_id").toLongLong(&ok);
        plan.SyncroId = ok ? id : 0;
    }
    // With "id:abc,x:def" only "abc" is taken: parts without the "id:" prefix are skipped and
    // mid(3) cuts the prefix off.
    for (const QString& part : JStr(record, u"screenconnect_keys").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1String("id:")))
            plan.SessionIds << part.mid(3);
    // Only an id that the filter really asks for can be missing from the answer.
    for (const QString& id : plan.SessionIds)
        if (!SessionIdFilter({id}).isEmpty())
            plan.AskedIds << id;
    plan.Filter = SessionIdFilter(plan.SessionIds);
    plan.SyncroSubdomain = settings.SyncroSubdomain;
    plan.SyncroToken = settings.SyncroToken;
    plan.ScreenConnectServer = settings.ScreenConnectServer;
    plan.ScreenConnectSecret = settings.ScreenConnectSecret;
    // Without a server address or a secret ScreenConnect cannot be asked. AskedIds is emptied
    // together with the filter, so it never lists ids that no request covers.
    if (!plan.Filter.isEmpty() && (TrimText(plan.ScreenConnectServer).isEmpty() || plan.ScreenConnectSecret.isEmpty())) {
        plan.Filter.clear();
        plan.AskedIds.clear();
    }
    return plan;
}

// Each source has its own try block, so a failure in one still leaves the other's result in the
// object.
JsonValue ReloadDeviceWork(const TDeviceReloadPlan& plan)
{
    const testing::TDeviceSources sources = Sources();
    JsonValue result = JsonValue::Object();
    if (plan.SyncroId > 0) {
        try {
            result.Add(QStringLiteral("syncro"),
                       JsonValue::String(sources.Syncro(plan.SyncroSubdomain, plan.SyncroToken, plan.SyncroId)));
        } catch (const EAbort&) {
            // Caught ahead of std::exception, so that an abort ends the whole run and is not
            // recorded as a failed source.
            throw;
        } catch (const std::exception& e) {
            result.Add(QStringLiteral("syncro"), JsonValue::String(Failed(e)));
        }
    }
    if (!plan.Filter.isEmpty()) {
        try {
            result.Add(QStringLiteral("machines"),
                       sources.ScreenConnect(plan.ScreenConnectServer, plan.ScreenConnectSecret, plan.Filter));
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // The error text gets a different member name than the machine array, which lets
            // ReloadDeviceSummary tell the two outcomes apart.
            result.Add(QStringLiteral("screenconnect"), JsonValue::String(Failed(e)));
        }
    }
    return result;
}

QString ReloadDeviceSummary(const JsonValue& result, const TDeviceReloadPlan& plan,
                            const std::function<void(const std::exception&)>& reportError)
{
    QString summary;
    const QString syncro = JStr(result, u"syncro");
    if (!syncro.isEmpty())
        summary = QStringLiteral("Syncro ") + syncro;
    const JsonValue* machines = result.Find(u"machines");
    const QString comma = QStringLiteral(", ");
    // An empty array also counts as an answer and takes this branch; only a missing or different
    // value leads to the error text.
    if (machines && machines->IsArray()) {
        // The summary is extended only after the merge has succeeded. If it throws, the Syncro
        // part stays as it was, without a trailing comma.
        try {
            const QStringList missing = MissingSessionKeys(plan.AskedIds, machines);
            MergeScreenConnectMachines(machines, missing);
            if (!summary.isEmpty())
                summary += comma;
            summary += missing.isEmpty() ? QStringLiteral("ScreenConnect updated")
                                         : QStringLiteral("ScreenConnect: deleted there, removed");
        } catch (const std::exception& e) {
            if (reportError)
                reportError(e);
        }
    } else {
        const QString failed = JStr(result, u"screenconnect");
        if (!failed.isEmpty()) {
            if (!summary.isEmpty())
                summary += comma;
            summary += QStringLiteral("ScreenConnect ") + failed;
        }
    }
    return summary.isEmpty() ? QStringLiteral("no source to read it from") : summary;
}

// For example, {"sources": {"a": "updated", "b": "failed"}} gives "a updated, b failed". Without a
// "sources" object the text is empty, and ReloadDevice then leaves out the brackets.
QString ServerReloadSources(const JsonValue& answer)
{
    QStringList parts;
    const JsonValue* sources = JObj(answer, u"sources");
    for (int i = 0; sources && i < sources->Count(); ++i)
        parts << sources->NameAt(i) + QLatin1Char(' ') + sources->At(i).Text();
    return parts.join(QStringLiteral(", "));
}

void ReloadDevice(TPageWindow& form, int id)
{
    const JsonValue* record = ComputerStore().Find(id);
    if (!record) {
        form.ShowStatus(QStringLiteral("This device is no longer in the list."), true);
        return;
    }
    // The callbacks below get copies of the name and the id, not the record pointer, since the
    // store may change before they run.
    const QString name = JStr(record, u"name");
    const QString backend = form.Settings().BackendUrl;
    if (SameTextAscii(backend, u"demo")) {
        form.ShowStatus(QStringLiteral("Demo data: there is no source to read ") + name + QStringLiteral(" from."), false);
        return;
    }
    form.ShowStatus(QStringLiteral("Reading ") + name + QStringLiteral(" again from its sources..."), false);
    form.LogLine(QStringLiteral("Reload one device: ") + name);

    // The callbacks hold this plain pointer, so the window has to exist when they run.
    TPageWindow* window = &form;
    if (!SameTextAscii(backend, u"syncro")) {
        form.RunApi([id](TPelidorApi& api) -> std::optional<JsonValue> { return api.ReloadComputer(id); },
                    [window, name](JsonValue* answer) {
                        const QString sources = answer ? ServerReloadSources(*answer) : QString();
                        window->ShowStatus(QStringLiteral("Read again: ") + name +
                                               (sources.isEmpty() ? QString()
                                                                  : QStringLiteral(" (") + sources + QLatin1Char(')')),
                                           false);
                        window->RefreshComputers();
                    });
        return;
    }

    // Both lambdas share one plan. It is const, so the worker and the UI thread can read it
    // without a lock.
    auto plan = std::make_shared<const TDeviceReloadPlan>(PlanDeviceReload(*record, form.Settings()));
    RunInBackground(
        form.Alive(), [plan]() -> std::optional<JsonValue> { return ReloadDeviceWork(*plan); },
        [window, plan](JsonValue* result) {
            const QString summary =
                ReloadDeviceSummary(result ? *result : JsonValue::Object(), *plan, [window](const std::exception& e) {
                    window->ReportError(QStringLiteral("Saving screenconnect.json"), e);
                });
            const QString text = plan->Name + QStringLiteral(" (") + summary + QLatin1Char(')');
            window->ShowStatus(QStringLiteral("Read again: ") + text, false);
            window->LogLine(QStringLiteral("Reload one device: ") + text);
            // The list is read again even when a source failed, because the other one may have
            // brought new data.
            window->RefreshComputers();
        },
        [window](const QString& text, bool isError) { window->ShowStatus(text, isError); });
}

}  // namespace pelidor
