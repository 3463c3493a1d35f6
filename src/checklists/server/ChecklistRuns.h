#pragma once
// Where the program's checklists meet the server: the history of a checklist (the
// completions every technician sent), sending this computer's completions, and runs of
// a checklist for computers (started, ticked and annotated step by step, completed or
// taken away). Nothing is cached: every operation asks the server again.
//
// Every server operation runs on a thread of its own, counted as background work, and
// returns at once; its outcome comes back on the UI thread through the callback unless
// the caller's alive token has been killed meanwhile (no token: always delivered).
// Without an active server link every operation fails with
// "This needs the Pelidorion server (Server mode)."
//
// Checklist and run ids are sent in share-id form (trimmed, no braces, lower case);
// step ids unchanged. Bodies are compact ASCII JSON; times are ISO 8601 local time with
// milliseconds and the offset ("Z" when zero).

#include "core/Async.h"
#include "core/Profile.h"
#include "platform/Errors.h"
#include "platform/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pelidor {

class TPelidorApi;

class EChecklists : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EChecklists"; }
};

// The error text of every server operation without an active server link.
inline const QString kNeedsServerText = QStringLiteral("This needs the Pelidorion server (Server mode).");

// An error text is empty when the operation worked.
using TRunsDone = std::function<void(const QList<TCheckRun>& runs, const QString& error)>;
using TSentDone = std::function<void(const QStringList& sentIds)>;
using TCompRunsDone = std::function<void(const QList<TCompRun>& runs, const QString& error)>;
using TCallDone = std::function<void(const QString& error)>;

// ---- small operations (any thread, no server) ------------------------------------------

// The key begins with "checklist:" (ASCII case ignored).
bool IsChecklistKey(const QString& key);
QString ChecklistKey(const QString& id);
// The text after "checklist:", or empty when the key is no checklist key.
QString ChecklistIdOfKey(const QString& key);
// The signed-in name with an active server link, else the user's login name, else "unknown".
QString TechnicianName();
// This computer's name.
QString LocalComputerName();
// A client for the active server link; raises EChecklists without one.
std::unique_ptr<TPelidorApi> ServerApi();
// One URL-encoded part of a path or query value.
QString UrlPart(const QString& text);

// ---- the server's run objects ----------------------------------------------------------
// (Named apart from the profile's readers of the same records: the server's members differ.)

// Local day count of an ISO 8601 text; 0 for an empty or unreadable one.
double ParseRunTime(const QString& text);
TCheckRun CheckRunFromServer(const JsonValue& object);
TCompRun CompRunFromServer(const JsonValue& object);
// One run per object element of the answer's "runs" array.
QList<TCompRun> CompRunsFromServer(const JsonValue& answer);

// ---- history and completions -----------------------------------------------------------

// The completed runs of a checklist (runs for computers left out). done must be given.
void StartLoadRuns(IAlivePtr token, const QString& checklistId, TRunsDone done);
// Sends each completion; done gets the ids (as given) of those the server accepted.
void StartSendRuns(IAlivePtr token, const QList<TCheckRun>& runs, TSentDone done);

// ---- runs for computers ----------------------------------------------------------------

// Any request; the answer's "runs", or the answer itself when it has an "id", become the
// runs. A change that worked (any method but GET) tells the run-change listeners, also
// when the token has died. done may be empty.
void StartRunsCall(IAlivePtr token, const QString& method, const QString& path, const QString& body,
                   TCompRunsDone done);
void StartLoadChecklistCompRuns(IAlivePtr token, const QString& checklistId, TCompRunsDone done);
// One "asset_key" pair per non-empty key; with none, nothing is asked and done gets an
// empty list.
void StartLoadComputerRuns(IAlivePtr token, const QStringList& assetKeys, TCompRunsDone done);
void StartCreateCompRuns(IAlivePtr token, const QString& checklistId, const QString& title,
                         const QList<TCompRun>& runs, const QList<TCheckStep>& steps, TCompRunsDone done);
// The body is the caller's JSON object text, sent unchanged.
void StartRunStepChange(IAlivePtr token, const QString& runId, const QString& stepId, const QString& body,
                        TCallDone done);
void StartCompleteCompRun(IAlivePtr token, const QString& runId, qint32 stepsTotal, TCompRunsDone done);
void StartCancelCompRun(IAlivePtr token, const QString& runId, TCallDone done);

// ---- run-change listeners (UI thread) --------------------------------------------------

// Handles start at 1.
qint32 SubscribeRunChanges(std::function<void()> proc);
void UnsubscribeRunChanges(qint32 handle);
void NotifyRunChanges();

namespace testing {
// Empties the run-change listener table; only tests call this.
void ResetRunChanges();
}

}  // namespace pelidor
