/*
 * Exchanges checklist completions and runs for computers with the server. Requests are built as
 * JSON, sent from a job thread, and the answers become TCheckRun and TCompRun records delivered on
 * the UI thread. Calls about runs for computers pass through StartRunsCall, which after a
 * successful change first tells the listeners and then answers the asker. Loading the history and
 * sending completions have jobs of their own and tell no listeners. The listener table has no
 * lock, so subscribing, unsubscribing and notifying belong on the UI thread.
 */
#include "checklists/server/ChecklistRuns.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "core/SharedItems.h"
#include "platform/DateTime.h"
#include "platform/Env.h"

#include <map>

namespace pelidor {

namespace {

const QString kChecklistPrefix = QStringLiteral("checklist:");

// The table is built at first use, so it is ready however early a subscription comes. Being
// ordered by handle, it is walked in the order of subscription.
std::map<qint32, std::function<void()>>& Listeners()
{
    static std::map<qint32, std::function<void()>> table;
    return table;
}
// Raised before it is handed out, so the first handle is 1.
qint32 gLastHandle = 0;

bool Alive(const IAlivePtr& token)
{
    // No token counts as alive, which lets a caller ask for an answer without owning one.
    return !token || token->IsAlive();
}

QString ErrorText(const std::exception& e)
{
    QString text = ExceptionMessage(e);
    // StartRunsCall takes an empty error for success and would announce a change that failed, so
    // an exception without a message gives its class name.
    return text.isEmpty() ? ExceptionClassName(e) : text;
}

const QString kUnknownError = QStringLiteral("The server operation failed with an unknown error.");

QString RunTimeText(double when)
{
    // 0 stands for no time and is sent as an empty text; ParseRunTime turns an empty text back
    // into 0.
    return when == 0 ? QString() : IsoLocalText(DateTimeFromDays(when));
}

QString CompletionBody(const TCheckRun& run)
{
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("id"), JsonValue::String(NormalShareId(run.Id)));
    o.Add(QStringLiteral("title"), JsonValue::String(run.Title));
    o.Add(QStringLiteral("computer"), JsonValue::String(run.Computer));
    o.Add(QStringLiteral("completed_at"), JsonValue::String(RunTimeText(run.At)));
    // This field is left out when it is empty, while the others are sent even without a value.
    if (!run.InstanceKey.isEmpty())
        o.Add(QStringLiteral("instance_key"), JsonValue::String(run.InstanceKey));
    o.Add(QStringLiteral("steps_done"), JsonValue::Number(qint64(run.StepsDone)));
    o.Add(QStringLiteral("steps_total"), JsonValue::Number(qint64(run.StepsTotal)));
    return o.ToCompactText();
}

// Lists the computers and the steps side by side rather than steps per computer, so every run of
// one request starts with the same steps. Each run keeps the id the caller gave it. Of a step only
// its id and text are sent.
QString StartRunsBody(const QString& title, const QList<TCompRun>& runs, const QList<TCheckStep>& steps)
{
    JsonValue computers = JsonValue::Array();
    for (const TCompRun& run : runs) {
        JsonValue c = JsonValue::Object();
        c.Add(QStringLiteral("run_id"), JsonValue::String(NormalShareId(run.Id)));
        c.Add(QStringLiteral("asset_key"), JsonValue::String(run.AssetKey));
        c.Add(QStringLiteral("name"), JsonValue::String(run.ComputerName));
        computers.Append(std::move(c));
    }
    JsonValue stepArray = JsonValue::Array();
    for (const TCheckStep& step : steps) {
        JsonValue s = JsonValue::Object();
        s.Add(QStringLiteral("id"), JsonValue::String(step.Id));
        s.Add(QStringLiteral("text"), JsonValue::String(step.Text));
        stepArray.Append(std::move(s));
    }
    JsonValue o = JsonValue::Object();
    o.Add(QStringLiteral("title"), JsonValue::String(title));
    o.Add(QStringLiteral("computers"), std::move(computers));
    o.Add(QStringLiteral("steps"), std::move(stepArray));
    return o.ToCompactText();
}

// The address of one run. Step changes and completion append to it, and cancelling uses it as it
// stands.
QString RunPath(const QString& runId)
{
    return QStringLiteral("/api/v1/checklist-runs/") + UrlPathPart(NormalShareId(runId));
}

// Serves two calls: GET lists a checklist's runs for computers, and POST starts new ones.
QString ChecklistCompRunsPath(const QString& checklistId)
{
    return QStringLiteral("/api/v1/checklists/") + UrlPathPart(NormalShareId(checklistId)) +
           QStringLiteral("/computer-runs");
}

bool IsGet(const QString& method)
{
    return method.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0;
}

// Adapts a callback that wants just the error to StartRunsCall; runs found in the answer are
// dropped.
TCompRunsDone CallDoneOnly(TCallDone done)
{
    return [done = std::move(done)](const QList<TCompRun>&, const QString& error) {
        if (done)
            done(error);
    };
}

}  // namespace

// ---- small operations ------------------------------------------------------------------

bool IsChecklistKey(const QString& key)
{
    return key.startsWith(kChecklistPrefix, Qt::CaseInsensitive);
}

QString ChecklistKey(const QString& id)
{
    return kChecklistPrefix + id;
}

QString ChecklistIdOfKey(const QString& key)
{
    // IsChecklistKey ignores case, so the prefix is cut by its length and not by its text:
    // "Checklist:ab1" loses 10 characters and gives "ab1". A key of another kind gives an empty
    // id.
    return IsChecklistKey(key) ? key.mid(kChecklistPrefix.size()) : QString();
}

QString TechnicianName()
{
    QString name;
    // The signed-in name counts only while the server link is active. An empty name falls through
    // to the user name of the system and then to a fixed word, so the result is never empty.
    if (GetServerLink().Active)
        name = GetSignedInName();
    if (name.isEmpty())
        name = Env::UserName();
    if (name.isEmpty())
        name = QStringLiteral("unknown");
    return name;
}

QString LocalComputerName()
{
    return Env::ComputerName();
}

// Reads the link afresh for each call, so a job started after a new sign-in uses the new address
// and token. It throws without an active link, so call it inside the try that turns failures into
// error text.
std::unique_ptr<TPelidorApi> ServerApi()
{
    const TServerLink link = GetServerLink();
    if (!link.Active)
        throw EChecklists(kNeedsServerText);
    return std::make_unique<TPelidorApi>(link.Url, link.Token);
}

QString UrlPart(const QString& text)
{
    return UrlEncode(text);
}

// ---- run objects -----------------------------------------------------------------------

double ParseRunTime(const QString& text)
{
    QDateTime local;
    // A missing time and one that cannot be parsed both become 0, so one bad field does not cost
    // the whole record.
    if (text.isEmpty() || !ParseIso8601(text, local))
        return 0;
    return DaysFromDateTime(local);
}

TCheckRun CheckRunFromServer(const JsonValue& object)
{
    TCheckRun run;
    run.Id = JStr(object, u"id");
    run.ChecklistId = JStr(object, u"checklist_id");
    run.Title = JStr(object, u"title");
    run.ByName = JStr(object, u"technician_name");
    run.Computer = JStr(object, u"computer");
    run.InstanceKey = JStr(object, u"instance_key");
    run.StepsDone = JInt(object, u"steps_done");
    run.StepsTotal = JInt(object, u"steps_total");
    run.At = ParseRunTime(JStr(object, u"completed_at"));
    // A run read from the server is by that fact already there, so it is marked as sent.
    run.Sent = true;
    return run;
}

TCompRun CompRunFromServer(const JsonValue& object)
{
    TCompRun run;
    run.Id = JStr(object, u"id");
    run.ChecklistId = JStr(object, u"checklist_id");
    run.Title = JStr(object, u"title");
    // The key comes back as "instance_key", though StartRunsBody sends it as "asset_key".
    run.AssetKey = JStr(object, u"instance_key");
    run.ComputerName = JStr(object, u"computer_name");
    // Just the exact text "done" counts; a missing or different status leaves the run open.
    run.Done = JStr(object, u"status") == QLatin1String("done");
    run.StartedAt = ParseRunTime(JStr(object, u"started_at"));
    run.StartedBy = JStr(object, u"started_by_name");
    run.CompletedAt = ParseRunTime(JStr(object, u"completed_at"));
    run.CompletedBy = JStr(object, u"technician_name");
    run.StepsDone = JInt(object, u"steps_done");
    run.StepsTotal = JInt(object, u"steps_total");
    if (const JsonValue* steps = JArr(object, u"steps"))
        for (int i = 0; i < steps->Count(); ++i) {
            const JsonValue& s = steps->At(i);
            if (!s.IsObject())
                continue;
            TRunStep step;
            step.StepId = JStr(s, u"step_id");
            step.Text = JStr(s, u"text");
            const JsonValue* ticked = s.Find(u"ticked");
            // Takes nothing but a JSON true. A missing field, a 1 or the text "true" leaves the
            // step unticked.
            step.Ticked = ticked && ticked->IsBool() && ticked->BoolValue();
            step.TickedBy = JStr(s, u"ticked_by_name");
            step.Result = JStr(s, u"result");
            step.ResultBy = JStr(s, u"result_by_name");
            run.Steps.append(step);
        }
    return run;
}

// Elements that are not objects are skipped, and an answer without a "runs" array gives an empty
// list, not an error.
QList<TCompRun> CompRunsFromServer(const JsonValue& answer)
{
    QList<TCompRun> runs;
    if (const JsonValue* array = JArr(answer, u"runs"))
        for (int i = 0; i < array->Count(); ++i)
            if (array->At(i).IsObject())
                runs.append(CompRunFromServer(array->At(i)));
    return runs;
}

// ---- history and completions -----------------------------------------------------------

void StartLoadRuns(IAlivePtr token, const QString& checklistId, TRunsDone done)
{
    RunOnThread(QStringLiteral("Checklists"), [token = std::move(token), id = checklistId,
                                               done = std::move(done)]() {
        auto runs = std::make_shared<QList<TCheckRun>>();
        QString error;
        try {
            const auto api = ServerApi();
            const JsonValue answer = api->GetChecklistRuns(NormalShareId(id));
            if (const JsonValue* array = JArr(answer, u"runs"))
                for (int i = 0; i < array->Count(); ++i) {
                    const JsonValue& element = array->At(i);
                    // An element with a computer_name is a run for a computer, the kind
                    // CompRunFromServer reads, and is kept out of this history.
                    if (element.IsObject() && JStr(element, u"computer_name").isEmpty())
                        runs->append(CheckRunFromServer(element));
                }
        } catch (const std::exception& e) {
            error = ErrorText(e);
        } catch (...) {
            error = kUnknownError;
        }
        DeliverToUi(token, [done, runs, error]() {
            if (done)
                done(*runs, error);
        });
    });
}

void StartSendRuns(IAlivePtr token, const QList<TCheckRun>& runs, TSentDone done)
{
    RunOnThread(QStringLiteral("Checklists"), [token = std::move(token), runs, done = std::move(done)]() {
        QStringList sent;
        try {
            // One connection object serves all the runs. Without an active link this throws past
            // the loop, and the caller gets an empty list.
            const auto api = ServerApi();
            for (const TCheckRun& run : runs) {
                // Each run has its own try, so one refusal does not hold up the rest: if the
                // second of three fails, the first and third are still reported as sent.
                try {
                    api->PostChecklistRun(NormalShareId(run.ChecklistId), CompletionBody(run));
                    // Added only after the post has returned, so the list names no run whose
                    // sending failed. The id goes back exactly as the caller gave it, so it can be
                    // matched.
                    sent.append(run.Id);
                } catch (const std::exception& e) {
                    WriteLog(QStringLiteral("Checklists: a completion could not be sent: ") + ErrorText(e));
                }
            }
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Checklists: completions not sent: ") + ErrorText(e));
        } catch (...) {
            WriteLog(QStringLiteral("Checklists: completions not sent: ") + kUnknownError);
        }
        DeliverToUi(token, [done, sent]() {
            if (done)
                done(sent);
        });
    });
}

// ---- runs for computers ----------------------------------------------------------------

void StartRunsCall(IAlivePtr token, const QString& method, const QString& path, const QString& body,
                   TCompRunsDone done)
{
    RunOnThread(QStringLiteral("Checklists"), [token = std::move(token), method, path, body,
                                               done = std::move(done)]() {
        auto runs = std::make_shared<QList<TCompRun>>();
        QString error;
        try {
            const auto api = ServerApi();
            const JsonValue answer = api->Call(method, path, body);
            // The server answers with a list under "runs" or with one run as the object itself,
            // known by its id. An answer with neither, as a deletion may give, leaves the list
            // empty without an error.
            if (JArr(answer, u"runs"))
                *runs = CompRunsFromServer(answer);
            else if (!JStr(answer, u"id").isEmpty())
                runs->append(CompRunFromServer(answer));
        } catch (const std::exception& e) {
            // An exception while reading the answer may come after runs were stored, so the list
            // is emptied and an error always arrives without runs.
            runs->clear();
            error = ErrorText(e);
        } catch (...) {
            runs->clear();
            error = kUnknownError;
        }
        // The changes are told even where the asker has gone; its answer only while it lives.
        DeliverToUi(nullptr, [token, method, done, runs, error]() {
            // Reads are not announced. A listener that reloads with a GET would otherwise set
            // itself off again and again.
            if (error.isEmpty() && !IsGet(method))
                NotifyRunChanges();
            // Tested after the listeners have run, because one of them may have closed the view
            // that asked.
            if (!Alive(token))
                return;
            if (done)
                done(*runs, error);
        });
    });
}

void StartLoadChecklistCompRuns(IAlivePtr token, const QString& checklistId, TCompRunsDone done)
{
    StartRunsCall(std::move(token), QStringLiteral("GET"), ChecklistCompRunsPath(checklistId), QString(),
                  std::move(done));
}

void StartLoadComputerRuns(IAlivePtr token, const QStringList& assetKeys, TCompRunsDone done)
{
    QStringList pairs;
    for (const QString& key : assetKeys)
        if (!key.isEmpty())
            pairs.append(QStringLiteral("asset_key=") + UrlPart(key));
    // With no usable key the answer is an empty list without an error, and the server is not
    // called, so this works without a link too.
    if (pairs.isEmpty()) {
        DeliverToUi(std::move(token), [done = std::move(done)]() {
            if (done)
                done({}, QString());
        });
        return;
    }
    StartRunsCall(std::move(token), QStringLiteral("GET"),
                  QStringLiteral("/api/v1/computer-checklist-runs?") + pairs.join(QLatin1Char('&')), QString(),
                  std::move(done));
}

void StartCreateCompRuns(IAlivePtr token, const QString& checklistId, const QString& title,
                         const QList<TCompRun>& runs, const QList<TCheckStep>& steps, TCompRunsDone done)
{
    StartRunsCall(std::move(token), QStringLiteral("POST"), ChecklistCompRunsPath(checklistId),
                  StartRunsBody(title, runs, steps), std::move(done));
}

void StartRunStepChange(IAlivePtr token, const QString& runId, const QString& stepId, const QString& body,
                        TCallDone done)
{
    // The caller supplies the finished JSON body, so ticking a step and entering a result can
    // share this function. Unlike the run id, the step id is not normalised.
    StartRunsCall(std::move(token), QStringLiteral("POST"),
                  RunPath(runId) + QStringLiteral("/steps/") + UrlPathPart(stepId), body, CallDoneOnly(std::move(done)));
}

void StartCompleteCompRun(IAlivePtr token, const QString& runId, qint32 stepsTotal, TCompRunsDone done)
{
    JsonValue o = JsonValue::Object();
    // Names the computer this program runs on, which need not be the one the run was started for.
    o.Add(QStringLiteral("computer"), JsonValue::String(LocalComputerName()));
    o.Add(QStringLiteral("steps_total"), JsonValue::Number(qint64(stepsTotal)));
    StartRunsCall(std::move(token), QStringLiteral("POST"), RunPath(runId) + QStringLiteral("/complete"),
                  o.ToCompactText(), std::move(done));
}

void StartCancelCompRun(IAlivePtr token, const QString& runId, TCallDone done)
{
    StartRunsCall(std::move(token), QStringLiteral("DELETE"), RunPath(runId), QString(),
                  CallDoneOnly(std::move(done)));
}

// ---- listeners -------------------------------------------------------------------------

qint32 SubscribeRunChanges(std::function<void()> proc)
{
    // Handles only count upwards, so unsubscribing late or twice cannot remove somebody else's
    // entry.
    const qint32 handle = ++gLastHandle;
    Listeners()[handle] = std::move(proc);
    return handle;
}

void UnsubscribeRunChanges(qint32 handle)
{
    Listeners().erase(handle);
}

void NotifyRunChanges()
{
    // Works from a list of handles taken beforehand, because a listener may subscribe or
    // unsubscribe while it runs and so change the map under a direct loop. A listener added during
    // the round is first called in the next one.
    std::vector<qint32> handles;
    for (const auto& entry : Listeners())
        handles.push_back(entry.first);
    for (const qint32 handle : handles) {
        const auto it = Listeners().find(handle);
        // An earlier listener of this round may have removed this one, which must then no longer
        // be called.
        if (it == Listeners().end())
            continue;
        const std::function<void()> proc = it->second;  // the procedure may unsubscribe itself
        if (proc)
            proc();
    }
}

namespace testing {
void ResetRunChanges()
{
    Listeners().clear();
    // Numbering starts again at 1, so a handle kept from before the reset may now belong to a new
    // listener and must not be used.
    gLastHandle = 0;
}
}  // namespace testing

}  // namespace pelidor
