/*
 * Runs the checklist run operations against a fixture server and checks the requests, the parsed
 * answers and who is told about them. Each start call works in the background and answers through
 * a callback on the UI thread; a successful change also tells the subscribed listeners, which the
 * fixture counts in Changes. Loads and failures leave that count alone. The fixtures reset link,
 * listeners and log path around each test, since all of these are process-wide.
 */
#include "checklists/server/ChecklistRuns.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "support/EnvVar.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <semaphore>

using namespace pelidor;
using namespace pelidor::test;

namespace {

bool OnUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What a TCompRunsDone or TCallDone received.
struct Outcome {
    // The callbacks hold a pointer to this object, so it must stay in place until the answer has
    // come or can no longer come.
    bool Called = false;
    bool OnUi = false;
    QList<TCompRun> Runs;
    QString Error;

    // For operations that answer with runs. The underscore keeps the method apart from the field
    // Runs.
    TCompRunsDone Runs_()
    {
        return [this](const QList<TCompRun>& runs, const QString& error) {
            Called = true;
            OnUi = OnUiThread();
            Runs = runs;
            Error = error;
        };
    }
    // For operations that report only an error; Runs stays empty with this one.
    TCallDone Call()
    {
        return [this](const QString& error) {
            Called = true;
            OnUi = OnUiThread();
            Error = error;
        };
    }
    bool Wait() { return WaitUntil([this] { return Called; }); }
};

// Shared setup: clean state, a log file inside the test's folder that Log can read back, and one
// listener that counts change messages.
class ChecklistRunBase : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetProcessState();
        pelidor::testing::ResetServerState();
        pelidor::testing::ResetRunChanges();
        SetLocalBackend({});
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        // Subscribed right after the reset, so it gets the first handle. It captures the fixture,
        // which is why TearDown has to remove it before the fixture is gone.
        SubscribeRunChanges([this] { ++Changes; });
    }
    void TearDown() override
    {
        // Jobs end first, then their queued answers run, and only then are listeners and state
        // reset. A late change message would otherwise reach a fixture that no longer exists.
        EXPECT_TRUE(WaitForBackgroundWork(5000));
        QCoreApplication::processEvents();
        pelidor::testing::ResetRunChanges();
        pelidor::testing::ResetServerState();
        SetSignedInName(QString());
        SetLogPath(QString());
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }
    // Lets the queued answers of finished jobs run.
    void Settle()
    {
        // Both steps are needed: the end of a job only queues its answer, and processing the
        // events delivers it.
        WaitForBackgroundWork(5000);
        QCoreApplication::processEvents();
    }

    // Starts at 0 for every test, because the test framework makes a new fixture object each time.
    int Changes = 0;
};

class ChecklistRunServer : public ChecklistRunBase {
protected:
    void SetUp() override
    {
        // The base resets the server state, so it must run before the link is set.
        ChecklistRunBase::SetUp();
        ResetServerConn(Server.BaseUrl());
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
        // Any request a test has not registered succeeds with an empty object, so tests only
        // describe the answers they care about.
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    }
    FixtureServer Server;
};

// Sets no link, so every operation here meets the case without a server.
class ChecklistRunOffline : public ChecklistRunBase {};

}  // namespace

// ---- small operations ---------------------------------------------------------------------

TEST(ChecklistRunKeys, Keys)
{
    // The prefix is matched without regard to case, but the id keeps its own. An empty result
    // stands for both a foreign key and a key without an id.
    EXPECT_EQ(ChecklistIdOfKey(QStringLiteral("Checklist:ABC")), "ABC");
    EXPECT_EQ(ChecklistIdOfKey(QStringLiteral("list:ABC")), "");
    EXPECT_EQ(ChecklistIdOfKey(QStringLiteral("checklist:")), "");
    EXPECT_EQ(ChecklistKey(QString()), "checklist:");
    // The id goes in untouched: braces and upper case stay, unlike in the request paths further
    // down.
    EXPECT_EQ(ChecklistKey(QStringLiteral("{A-1}")), "checklist:{A-1}");
    EXPECT_TRUE(IsChecklistKey(QStringLiteral("CHECKLIST:x")));
    EXPECT_FALSE(IsChecklistKey(QStringLiteral("checklist")));
    // A space becomes "+", as in form encoding, while ":" and "&" become percent codes.
    EXPECT_EQ(UrlPart(QStringLiteral("syncro:12 a&b")), "syncro%3A12+a%26b");
}

TEST_F(ChecklistRunOffline, TechnicianName)
{
    SetSignedInName(QStringLiteral("Anna"));
    // The signed-in name is ignored while there is no server link. Only after SetServerLink does
    // "Anna" count.
    EXPECT_EQ(TechnicianName(), Env::UserName().isEmpty() ? QStringLiteral("unknown") : Env::UserName());
    SetServerLink(true, QStringLiteral("http://127.0.0.1:1"), QStringLiteral("t"));
    EXPECT_EQ(TechnicianName(), "Anna");
    SetSignedInName(QString());
    // Linked but without a signed-in name, there must still be some name to show.
    EXPECT_FALSE(TechnicianName().isEmpty());
    EXPECT_EQ(LocalComputerName(), Env::ComputerName());
}

// ---- reading the server's run objects --------------------------------------------------------

TEST(ChecklistRunReaders, ComputerRuns)
{
    // Good entries are mixed with wrong types at every level, to show that one bad value costs
    // only itself and not the whole answer.
    const JsonValue answer = JsonValue::Parse(QByteArray(R"({"runs":[
        {"id":"r1","checklist_id":"c1","title":"Setup","instance_key":"syncro:12","computer_name":"PC-12",
         "status":"Done","started_at":"2026-03-14T08:00:00.000Z","started_by_name":"anna",
         "completed_at":"","technician_name":"bo","steps_done":"2","steps_total":3.5,
         "steps":[{"step_id":"s1","text":"Plug in","ticked":true,"ticked_by_name":"anna","result":"ok","result_by_name":"bo"},
                  "junk",
                  {"step_id":"s2","ticked":"true"}]},
        7,
        {"id":"r2","status":"done","steps":{"step_id":"x"}}]})"));
    const QList<TCompRun> runs = CompRunsFromServer(answer);
    // The bare 7 between the two objects is skipped.
    ASSERT_EQ(runs.size(), 2);
    const TCompRun& r = runs[0];
    EXPECT_EQ(r.AssetKey, "syncro:12");
    EXPECT_EQ(r.ComputerName, "PC-12");
    EXPECT_FALSE(r.Done);  // "Done" is no "done"
    QDateTime started;
    ASSERT_TRUE(ParseIso8601(QStringLiteral("2026-03-14T08:00:00.000Z"), started));
    // StartedAt is a number of days, so the expected value takes the same way from text through
    // QDateTime to days.
    EXPECT_EQ(r.StartedAt, DaysFromDateTime(started));
    EXPECT_EQ(r.StartedBy, "anna");
    // An empty date reads as 0, which stands for no date.
    EXPECT_EQ(r.CompletedAt, 0);
    EXPECT_EQ(r.CompletedBy, "bo");
    // A count may come as text, so "2" gives 2, but 3.5 is no whole number and gives 0.
    EXPECT_EQ(r.StepsDone, 2);
    EXPECT_EQ(r.StepsTotal, 0);
    // The text "junk" is no step object and is dropped; the steps around it keep their order.
    ASSERT_EQ(r.Steps.size(), 2);
    EXPECT_EQ(r.Steps[0], (TRunStep{QStringLiteral("s1"), QStringLiteral("Plug in"), true, QStringLiteral("anna"),
                                    QStringLiteral("ok"), QStringLiteral("bo")}));
    EXPECT_FALSE(r.Steps[1].Ticked);  // the text "true" is not the literal
    EXPECT_TRUE(runs[1].Done);
    // Its steps came as a single object instead of an array, which reads as no steps.
    EXPECT_TRUE(runs[1].Steps.isEmpty());
    EXPECT_TRUE(CompRunsFromServer(JsonValue::Parse(QByteArray(R"({"runs":{}})"))).isEmpty());
}

TEST(ChecklistRunReaders, CompletedRun)
{
    const TCheckRun run = CheckRunFromServer(JsonValue::Parse(QByteArray(
        R"({"id":"x","checklist_id":"c","title":"T","technician_name":"anna","computer":"PC","instance_key":"id:7",
            "steps_done":4,"steps_total":5,"completed_at":"garbage"})")));
    // The unreadable date gives 0 and the other fields survive. The last value, Sent, is true
    // without being in the JSON: a run that came from the server needs no sending.
    EXPECT_EQ(run, (TCheckRun{QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("T"), QStringLiteral("anna"),
                              QStringLiteral("PC"), 0, QStringLiteral("id:7"), 4, 5, true}));
}

// ---- history and completions -----------------------------------------------------------------

TEST_F(ChecklistRunServer, HistoryLeavesOutRunsForComputers)
{
    // Of the four entries, "c1" names a computer in computer_name and is left out, and "x" is no
    // object. "h2" stays, because an empty computer_name counts as none.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/checklists/abc-1/runs"),
              FixtureAnswer::Json(200, R"({"runs":[{"id":"h1","computer":"PC"},{"id":"c1","computer_name":"PC-12"},)"
                                       R"("x",{"id":"h2","computer_name":""}]})"));
    bool called = false, onUi = false;
    QList<TCheckRun> runs;
    // A start value that differs from the expected empty text, so the check below proves that the
    // callback set it.
    QString error = QStringLiteral("unset");
    // The id is trimmed, freed of its braces and put in lower case, so " {ABC-1} " asks for abc-1.
    StartLoadRuns(nullptr, QStringLiteral(" {ABC-1} "), [&](const QList<TCheckRun>& r, const QString& e) {
        called = true;
        onUi = OnUiThread();
        runs = r;
        error = e;
    });
    ASSERT_TRUE(WaitUntil([&] { return called; }));
    EXPECT_TRUE(onUi);
    EXPECT_EQ(error, "");
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].Id, "h1");
    EXPECT_EQ(runs[1].Id, "h2");
    EXPECT_TRUE(runs[0].Sent);
    EXPECT_EQ(Server.LastRequest().Method, "GET");
    EXPECT_EQ(Changes, 0);
}

TEST_F(ChecklistRunServer, CompletionsAreSentOneByOne)
{
    // Only the second completion's path fails. The first and third fall to the default answer and
    // succeed.
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/checklists/cl-2/runs"), FixtureAnswer::Text(500, "full"));
    const QDateTime at(QDate(2026, 5, 1), QTime(14, 3, 9, 250));
    const TCheckRun first{QStringLiteral("{ABC-1}"), QStringLiteral("{CL-1}"), QStringLiteral("Caf\u00e9"),
                          QStringLiteral("anna"), QStringLiteral("PC-1"), DaysFromDateTime(at), QString(), 3, 4, false};
    TCheckRun second = first;
    second.Id = QStringLiteral("r-2");
    // This id leads to the failing path registered above, once it is in lower case.
    second.ChecklistId = QStringLiteral("CL-2");
    TCheckRun third = first;
    third.Id = QStringLiteral("r-3");
    third.InstanceKey = QStringLiteral("syncro:12");
    bool called = false;
    QStringList sent;
    StartSendRuns(nullptr, {first, second, third}, [&](const QStringList& ids) {
        called = true;
        sent = ids;
    });
    ASSERT_TRUE(WaitUntil([&] { return called; }));
    // The third run is still sent after the second has failed. The ids come back as the caller
    // wrote them, braces included, so it can find its own records again.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("{ABC-1}"), QStringLiteral("r-3")}));
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Path, "/api/v1/checklists/cl-1/runs");
    EXPECT_EQ(requests[0].BodyText(), R"({"id":"abc-1","title":"Caf\u00E9","computer":"PC-1","completed_at":")" +
                                          IsoLocalText(at) + R"(","steps_done":3,"steps_total":4})");
    // With an instance key the field does appear, placed just before the step counts.
    EXPECT_TRUE(requests[2].BodyText().contains(R"("instance_key":"syncro:12","steps_done":3)"));
    EXPECT_FALSE(requests[0].BodyText().contains("anna"));  // no body names the technician
    // The callback only lists what was sent, so the reason for a failed completion can be found in
    // the log alone.
    EXPECT_TRUE(Log().contains("Checklists: a completion could not be sent: The backend answered 500: full"));
}

// ---- runs for computers ------------------------------------------------------------------------

TEST_F(ChecklistRunServer, StartTickCompleteAndTakeAway)
{
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/checklists/cl-9/computer-runs"),
              FixtureAnswer::Json(200, R"({"runs":[{"id":"r-1","instance_key":"syncro:12","status":"open"}]})"));
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/checklist-runs/r-1/complete"),
              FixtureAnswer::Json(200, R"({"id":"r-1","status":"done","steps_done":2})"));

    Outcome created;
    TCompRun run;
    // Braces and capitals are used on purpose: the body below must carry "r-1", while the step id
    // "S1" is passed on unchanged.
    run.Id = QStringLiteral("{R-1}");
    run.AssetKey = QStringLiteral("syncro:12");
    run.ComputerName = QStringLiteral("PC-12");
    TCheckStep step;
    step.Id = QStringLiteral("S1");
    step.Text = QStringLiteral("Plug \u00e9 in");
    StartCreateCompRuns(nullptr, QStringLiteral("{CL-9}"), QStringLiteral("Check"), {run}, {step}, created.Runs_());
    ASSERT_TRUE(created.Wait());
    EXPECT_TRUE(created.OnUi);
    EXPECT_EQ(created.Error, "");
    ASSERT_EQ(created.Runs.size(), 1);
    EXPECT_EQ(created.Runs[0].AssetKey, "syncro:12");
    FixtureRequest r = Server.LastRequest();
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/api/v1/checklists/cl-9/computer-runs");
    EXPECT_EQ(r.BodyText(), R"({"title":"Check","computers":[{"run_id":"r-1","asset_key":"syncro:12","name":"PC-12"}],)"
                            R"("steps":[{"id":"S1","text":"Plug \u00E9 in"}]})");
    // One change message for each successful change, so the count goes up by one with every
    // operation in this test.
    EXPECT_EQ(Changes, 1);

    Outcome ticked;
    // The step id keeps its case but is encoded: the space becomes "+" and the slash "%2F". A
    // plain slash would split the path into one more part.
    StartRunStepChange(nullptr, QStringLiteral("{R-1}"), QStringLiteral("S 1/x"), QStringLiteral(R"({"ticked":true})"),
                       ticked.Call());
    ASSERT_TRUE(ticked.Wait());
    EXPECT_EQ(ticked.Error, "");
    r = Server.LastRequest();
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/api/v1/checklist-runs/r-1/steps/S+1%2Fx");
    EXPECT_EQ(r.BodyText(), R"({"ticked":true})");
    EXPECT_EQ(Changes, 2);

    Outcome result;
    StartRunStepChange(nullptr, QStringLiteral("r-1"), QStringLiteral("S1"), QStringLiteral(R"({"result":"12 GB"})"),
                       result.Call());
    ASSERT_TRUE(result.Wait());
    EXPECT_EQ(Server.LastRequest().Path, "/api/v1/checklist-runs/r-1/steps/S1");
    EXPECT_EQ(Server.LastRequest().BodyText(), R"({"result":"12 GB"})");

    Outcome completed;
    StartCompleteCompRun(nullptr, QStringLiteral("{R-1}"), 5, completed.Runs_());
    ASSERT_TRUE(completed.Wait());
    // The server answers with a single run object here, not with a "runs" array, and it is handed
    // on as a list of one.
    ASSERT_EQ(completed.Runs.size(), 1);
    EXPECT_TRUE(completed.Runs[0].Done);
    r = Server.LastRequest();
    EXPECT_EQ(r.Path, "/api/v1/checklist-runs/r-1/complete");
    // Built instead of written out, because the computer's name differs between machines and may
    // need escaping.
    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("computer"), JsonValue::String(Env::ComputerName()));
    body.Add(QStringLiteral("steps_total"), JsonValue::Number(qint64(5)));
    EXPECT_EQ(r.BodyText(), body.ToCompactText());

    Outcome cancelled;
    StartCancelCompRun(nullptr, QStringLiteral("{R-1}"), cancelled.Call());
    ASSERT_TRUE(cancelled.Wait());
    EXPECT_EQ(cancelled.Error, "");
    r = Server.LastRequest();
    EXPECT_EQ(r.Method, "DELETE");
    EXPECT_EQ(r.Path, "/api/v1/checklist-runs/r-1");
    EXPECT_EQ(r.Body, QByteArray());
    // Five successful changes: create, tick, result, complete and cancel.
    EXPECT_EQ(Changes, 5);
}

// The server's user header and a completion's "computer" carry the name the program uses
// for this computer: HOSTNAME where it is set, else the system's host name.
TEST_F(ChecklistRunServer, TheHeaderAndACompletionNameThisComputerAsTheProgramDoes)
{
    // A null HostName means HOSTNAME is not set, in which case the system's host name is expected.
    const struct {
        const char* HostName;
        QString Expected;
    } cases[] = {{"Desk-07", QStringLiteral("Desk-07")}, {nullptr, QSysInfo::machineHostName()}};
    for (const auto& c : cases) {
        const EnvVar hostName("HOSTNAME", c.HostName);
        EXPECT_EQ(Env::ComputerName(), c.Expected);
        Outcome completed;
        StartCompleteCompRun(nullptr, QStringLiteral("r-1"), 3, completed.Runs_());
        ASSERT_TRUE(completed.Wait());
        const FixtureRequest r = Server.LastRequest();
        const JsonValue body = JsonValue::Parse(r.Body);
        EXPECT_EQ(JStr(body, u"computer"), c.Expected) << r.BodyText().toStdString();
        // Only the end of the header is compared. The piece is encoded as a whole, so the spaces
        // around "on" have to match in their encoded form too.
        EXPECT_TRUE(r.Header(u"X-Pelidor-User").endsWith(UrlEncode(QStringLiteral(" on ") + c.Expected)))
            << r.Header(u"X-Pelidor-User").toStdString();
    }
}

TEST_F(ChecklistRunServer, LoadsAskWithoutTellingTheListeners)
{
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computer-checklist-runs"),
              FixtureAnswer::Json(200, R"({"runs":[{"id":"a"},{"id":"b"}]})"));
    Outcome byComputer;
    // The empty key is dropped and each remaining one becomes its own asset_key parameter, in the
    // given order.
    StartLoadComputerRuns(nullptr, {QString(), QStringLiteral("syncro:12"), QStringLiteral("id:7")}, byComputer.Runs_());
    ASSERT_TRUE(byComputer.Wait());
    EXPECT_EQ(Server.LastRequest().Path, "/api/v1/computer-checklist-runs?asset_key=syncro%3A12&asset_key=id%3A7");
    EXPECT_EQ(byComputer.Runs.size(), 2);

    Outcome byChecklist;
    StartLoadChecklistCompRuns(nullptr, QStringLiteral("{CL-9}"), byChecklist.Runs_());
    ASSERT_TRUE(byChecklist.Wait());
    EXPECT_EQ(Server.LastRequest().Path, "/api/v1/checklists/cl-9/computer-runs");
    EXPECT_EQ(Server.LastRequest().Method, "GET");
    EXPECT_TRUE(byChecklist.Runs.isEmpty());  // {} has neither runs nor an id

    Outcome none;
    // With nothing but empty keys there is nothing to ask for. The answer is an empty list without
    // an error, and the request count below stays at 2.
    StartLoadComputerRuns(nullptr, {QString(), QString()}, none.Runs_());
    EXPECT_FALSE(none.Called);  // always queued
    ASSERT_TRUE(none.Wait());
    EXPECT_EQ(none.Error, "");
    EXPECT_TRUE(none.Runs.isEmpty());
    EXPECT_EQ(Server.RequestCount(), 2);
    EXPECT_EQ(Changes, 0);

    Outcome general;  // a change answered with neither runs nor an id still tells the listeners
    // The method is given in lower case and still counts as a change, so the listeners are told.
    StartRunsCall(nullptr, QStringLiteral("post"), QStringLiteral("/api/v1/anything"), QStringLiteral("{}"),
                  general.Runs_());
    ASSERT_TRUE(general.Wait());
    EXPECT_TRUE(general.Runs.isEmpty());
    EXPECT_EQ(general.Error, "");
    EXPECT_EQ(Changes, 1);
}

TEST_F(ChecklistRunServer, FailuresReachTheCallbackOnTheUiThread)
{
    Server.SetDefault(FixtureAnswer::Text(500, "nope"));
    Outcome change;
    StartRunStepChange(nullptr, QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("{}"), change.Call());
    ASSERT_TRUE(change.Wait());
    EXPECT_TRUE(change.OnUi);
    EXPECT_EQ(change.Error, "The backend answered 500: nope");
    Outcome load;
    // Switched only after the first answer has come, so each operation meets exactly one kind of
    // failure.
    Server.SetDefault(FixtureAnswer::Dropped());
    StartLoadChecklistCompRuns(nullptr, QStringLiteral("c"), load.Runs_());
    ASSERT_TRUE(load.Wait());
    // Only the beginning is compared, because the address that follows depends on the fixture
    // server.
    EXPECT_TRUE(load.Error.startsWith("Cannot reach the backend at ")) << load.Error.toStdString();
    EXPECT_TRUE(load.Runs.isEmpty());
    EXPECT_EQ(Changes, 0);  // a failed change tells nobody
}

TEST_F(ChecklistRunServer, AClosedViewGetsNothingButTheListenersHear)
{
    const IAlivePtr token = NewAlive();
    Outcome change, load;
    StartCancelCompRun(token, QStringLiteral("r"), change.Call());
    StartLoadComputerRuns(token, {QStringLiteral("id:1")}, load.Runs_());
    bool history = false;
    StartLoadRuns(token, QStringLiteral("c"), [&](const QList<TCheckRun>&, const QString&) { history = true; });
    // The event loop has not run since the three starts, so no answer can have been delivered yet,
    // even if a job is already done.
    token->Kill();
    // The requests go out although the view is closed. Their arrival alone says nothing about the
    // answers, so Settle then waits for the jobs and runs what they queued.
    ASSERT_TRUE(WaitUntil([&] { return Server.RequestCount() == 3; }));
    Settle();
    EXPECT_FALSE(change.Called);
    EXPECT_FALSE(load.Called);
    EXPECT_FALSE(history);
    // Only the cancelling is a change. The two loads tell nobody, closed view or not.
    EXPECT_EQ(Changes, 1);
}

TEST_F(ChecklistRunOffline, WithoutTheServerEveryOperationSaysSo)
{
    Outcome call;
    StartCompleteCompRun(nullptr, QStringLiteral("r"), 1, call.Runs_());
    ASSERT_TRUE(call.Wait());
    EXPECT_EQ(call.Error, "This needs the Pelidorion server (Server mode).");
    bool loaded = false;
    QString error;
    StartLoadRuns(nullptr, QStringLiteral("c"), [&](const QList<TCheckRun>& runs, const QString& e) {
        // Becomes true only if the list is empty, so the wait below checks that as well.
        loaded = runs.isEmpty();
        error = e;
    });
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    EXPECT_EQ(error, "This needs the Pelidorion server (Server mode).");
    bool sent = false;
    // This callback has no room for an error: an empty list of ids is all the caller gets, and the
    // reason goes to the log.
    StartSendRuns(nullptr, {TCheckRun{}}, [&](const QStringList& ids) { sent = ids.isEmpty(); });
    ASSERT_TRUE(WaitUntil([&] { return sent; }));
    EXPECT_TRUE(Log().contains("Checklists: completions not sent: This needs the Pelidorion server (Server mode)."));
    EXPECT_EQ(Changes, 0);
}

TEST_F(ChecklistRunOffline, BackgroundJobsAreCountedAndTheirErrorsLogged)
{
    // Holds the job in place, so that the count of 1 below does not depend on how fast the job
    // runs.
    std::binary_semaphore release(0);
    std::atomic<bool> onOtherThread{false};
    // The job uses these local variables by reference, so the test must not return before it has
    // ended.
    RunOnThread(QStringLiteral("Checklists"), [&] {
        onOtherThread = !OnUiThread();
        release.acquire();
        // An exception that leaves the job must not end the program. It is logged as job name,
        // exception type and message.
        throw EFileError(QStringLiteral("disk gone"));
    });
    EXPECT_EQ(BackgroundWorkCount(), 1);
    release.release();
    ASSERT_TRUE(WaitForBackgroundWork(5000));
    EXPECT_TRUE(onOtherThread);
    EXPECT_TRUE(Log().contains("Checklists: EFileError: disk gone"));
}

TEST_F(ChecklistRunOffline, Listeners)
{
    // The fixture's own listener has handle 1.
    int second = 0;
    // Captured by reference: the handle is not known until the next subscription, but it is in
    // place when the listeners are called.
    qint32 third = 0;
    const qint32 handle = SubscribeRunChanges([&] {
        ++second;
        UnsubscribeRunChanges(third);
    });
    // Taken off the list by the listener before it, this one must be skipped even though the pass
    // has already begun.
    third = SubscribeRunChanges([] { FAIL() << "unsubscribed during the pass"; });
    EXPECT_EQ(handle, 2);
    EXPECT_EQ(third, 3);
    NotifyRunChanges();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(second, 1);
    UnsubscribeRunChanges(handle);
    // A handle that was never given out is ignored.
    UnsubscribeRunChanges(42);
    NotifyRunChanges();
    EXPECT_EQ(second, 1);
    // The fixture's own listener heard both passes, so removing others during and after a pass did
    // not disturb it.
    EXPECT_EQ(Changes, 2);
}
