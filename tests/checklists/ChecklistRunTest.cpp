/*
 * Drives the checklist view through runs for computers: starting, ticking, entering results,
 * completing and taking away. Without a server link each change goes into the documents profile at
 * once, with a call of OnChanged and a notice to the subscribers. With the link, the view shows a
 * change first and sends it in the background, and the runs it reads back replace what it shows;
 * the profile stays untouched. The view's callbacks are recorded in the fixture, so tests compare
 * status texts, menu captions and counters. Because answers come through background work and the
 * event loop, server tests must wait for both before they look.
 */
#include "checklists/ChecklistView.h"

#include "checklists/ChecklistPicker.h"
#include "checklists/ChecklistRules.h"
#include "checklists/ChecklistRunRules.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "look/Zoom.h"
#include "support/TestEnv.h"
#include "checklists/ChecklistTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace pelidor;
using namespace pelidor::checklist;
using namespace pelidor::test;

namespace {

// The id {A} appears as "a" in the server's paths and answers, so the server tests also depend on
// ids being matched without braces and case.
TChecklist Router()
{
    TChecklist checklist;
    checklist.Id = QStringLiteral("{A}");
    checklist.Title = QStringLiteral("Router");
    checklist.Steps = {Step("s1", "Reset"), Step("s2", "Update")};
    return checklist;
}

// Steps and StartedAt are left unset. The row button of such a run still reads 0/2, because the
// total then comes from the checklist's two steps.
TCompRun CompRun(const QString& id, const QString& key, const QString& computer, bool done = false)
{
    TCompRun run;
    run.Id = id;
    run.ChecklistId = QStringLiteral("{A}");
    run.Title = QStringLiteral("Router");
    run.AssetKey = key;
    run.ComputerName = computer;
    run.Done = done;
    run.StartedBy = QStringLiteral("Kim");
    return run;
}

TRunStep RunStep(const QString& id, const QString& text, bool ticked, const QString& result = QString())
{
    TRunStep step;
    step.StepId = id;
    step.Text = text;
    step.Ticked = ticked;
    step.Result = result;
    return step;
}

// Holds one view on a profile with one checklist and records what the view reports. The server
// tests build on it and add the link in their own SetUp.
class ChecklistRunTest : public EnvTest {
protected:
    void SetUp() override
    {
        // These settings belong to the whole process, so what an earlier test left behind must go
        // before the view is created.
        pelidor::testing::ResetProcessState();
        pelidor::testing::ResetServerState();
        pelidor::testing::ResetRunChanges();
        ResetZoom();
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        // The subscriber captures the fixture, so it must not be called after the fixture is gone;
        // TearDown resets the run changes for that reason.
        SubscribeRunChanges([this] { ++Notices; });
        Profile.Checklists = {Router()};
        View = std::make_unique<TChecklistView>(nullptr, &Profile);
        // Errors get "! " in front, so one string comparison checks both the text and whether it
        // was reported as an error.
        View->OnStatus = [this](const QString& text, bool error) { Statuses << (error ? "! " : "") + text; };
        View->OnChanged = [this] { ++Changed; };
        // No menu opens. Captions and actions are kept under the same index, which is how Choose
        // finds the action for a caption.
        View->OnMenu = [this](const QStringList& captions, const QList<TCheckAction>& actions, const QPointF&) {
            MenuCaptions = captions;
            MenuActions = actions;
        };
        // Answers within the call itself, with whatever Answer holds at that moment, so a test
        // must set Answer before it clicks.
        View->OnAskLines = [this](const QString& prompt, const QString& text,
                                  std::function<void(const QString&)> answer, bool, bool code) {
            Asked << prompt + "|" + text + (code ? "|code" : "");
            answer(Answer);
        };
        View->resize(700, 700);
    }
    void TearDown() override
    {
        // The view goes first, then the background work is waited for and its queued results are
        // processed. Work still running therefore ends while the profile and, in the server tests,
        // the server exist, and before the shared state is reset.
        View.reset();
        WaitForBackgroundWork(5000);
        QCoreApplication::processEvents();
        pelidor::testing::ResetRunChanges();
        pelidor::testing::ResetServerState();
        SetLogPath(QString());
    }
    // Work that ends may queue a call, and that call may queue another, so events are processed
    // three times. A handler can also start new background work, which this does not wait for;
    // tests that expect that use WaitUntil as well.
    void Settle()
    {
        WaitForBackgroundWork(5000);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }
    // The star marks the checked button, which is the run being shown or "My ticks".
    QStringList RowCaptions() const
    {
        QStringList captions;
        for (QPushButton* b : View->RunsRow()->findChildren<QPushButton*>())
            captions << b->text() + (b->isChecked() ? "*" : "");
        return captions;
    }
    QStringList BodyTexts() const
    {
        QStringList texts;
        for (const TCheckLabel* label : View->Body()->findChildren<TCheckLabel*>())
            if (!label->FullText().isEmpty())
                texts << label->FullText();
        return texts;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
    // without the action having run.
    void Choose(const QString& caption)
    {
        const qsizetype i = MenuCaptions.indexOf(caption);
        ASSERT_GE(i, 0) << caption.toStdString() << " in " << MenuCaptions.join('|').toStdString();
        MenuActions[i]();
    }

    // The view holds a pointer to the profile, so the profile is declared first: members are
    // destroyed in reverse order.
    TDocProfile Profile;
    std::unique_ptr<TChecklistView> View;
    QStringList Statuses;
    int Changed = 0;
    int Notices = 0;
    QStringList MenuCaptions;
    QList<TCheckAction> MenuActions;
    QStringList Asked;
    QString Answer;
};

}  // namespace

// ---- without a server link: the documents profile ----------------------------------------------

TEST_F(ChecklistRunTest, WithoutServerEveryChangeIsWrittenToTheProfileAtOnceWithOneNotice)
{
    View->ShowChecklist(QStringLiteral("{A}"));
    EXPECT_EQ(RowCaptions(), QStringList{"Start for computers..."});
    // Keys and names are parallel lists: the computer at an index has its key in the first and its
    // name in the second.
    View->StartRuns({QStringLiteral("id:1"), QStringLiteral("name:PC&2")},
                    {QStringLiteral("Reception"), QStringLiteral("PC&2")});
    ASSERT_EQ(Profile.CompRuns.size(), 2);
    // Each started run counts as a change of its own, so two computers give two calls and two
    // notices.
    EXPECT_EQ(Changed, 2);
    EXPECT_EQ(Notices, 2);
    const TCompRun first = Profile.CompRuns[0];
    // Ids of computer runs are lower-case GUIDs without braces, 32 digits and 4 hyphens, unlike
    // the ids that NewCompletion makes.
    EXPECT_EQ(first.Id, first.Id.toLower());
    EXPECT_FALSE(first.Id.contains('{'));
    EXPECT_EQ(first.Id.size(), 36);
    // The run takes its own copy of the steps with their texts, and the first run started becomes
    // the one shown.
    EXPECT_EQ(first.Steps.size(), 2);
    EXPECT_EQ(first.Steps[1].Text, "Update");
    EXPECT_EQ(first.StepsTotal, 2);
    EXPECT_EQ(View->ShownRunId(), first.Id);
    EXPECT_EQ(Statuses.last(), "Started \"Router\" for 2 computer(s). Click a computer above the steps to work on it.");
    // The ampersand is doubled because a button would otherwise take it as the mark of a shortcut
    // key. Status texts show it once.
    EXPECT_EQ(RowCaptions(), (QStringList{"My ticks", "Reception  0/2*", "PC&&2  0/2", "Start for computers..."}));
    EXPECT_FALSE(View->PollTimer()->isActive());

    Changed = Notices = 0;
    View->TickChanged(1, true);
    EXPECT_TRUE(Profile.CompRuns[0].Steps[1].Ticked);
    EXPECT_EQ(Profile.CompRuns[0].Steps[1].TickedBy, TechnicianName());
    EXPECT_TRUE(Profile.TicksOf(QStringLiteral("{A}")).isEmpty());  // not the own ticks
    // Taking a tick back also clears who set it.
    View->TickChanged(1, false);
    EXPECT_EQ(Profile.CompRuns[0].Steps[1].TickedBy, QString());
    View->TickChanged(0, true);
    EXPECT_EQ(Changed, 3);
    EXPECT_EQ(Notices, 3);

    // White space at the end of a result is cut off. With true as the last argument the new text
    // is put under the old one after an empty line, and the control character is dropped: "ok" and
    // "second" become "ok\r\n\r\nsecond".
    View->SetRunResult(0, QStringLiteral("ok\t \r\n"), false);
    View->SetRunResult(0, QStringLiteral("second\x01"), true);
    EXPECT_EQ(Profile.CompRuns[0].Steps[0].Result, "ok\r\n\r\nsecond");
    // A blank text empties the result, but ResultBy still records who did it.
    View->SetRunResult(1, QStringLiteral("   "), false);
    EXPECT_EQ(Profile.CompRuns[0].Steps[1].Result, QString());
    EXPECT_EQ(Profile.CompRuns[0].Steps[1].ResultBy, TechnicianName());

    Changed = Notices = 0;
    // CompleteRun accepts a run with open steps: step 0 is ticked and step 1 is not, so 1 of 2 is
    // stored. The check that all steps are ticked lies on the way through DoneClick.
    View->CompleteRun();
    const TCompRun done = Profile.CompRuns[0];
    EXPECT_TRUE(done.Done);
    EXPECT_EQ(done.StepsDone, 1);
    EXPECT_EQ(done.StepsTotal, 2);
    EXPECT_EQ(done.CompletedBy, TechnicianName());
    EXPECT_GT(done.CompletedAt, 0);
    EXPECT_EQ(Changed, 1);
    EXPECT_EQ(Notices, 1);
    // Completing goes back to the own ticks. The run stays in the profile as done but loses its
    // button in the row.
    EXPECT_TRUE(View->ShownRunId().isEmpty());
    EXPECT_EQ(Statuses.last(), "Completed \"Router\" for Reception. History lists it with its ticks and results.");
    EXPECT_TRUE(Log().contains("Checklists: completed a run for a computer."));
    EXPECT_EQ(RowCaptions(), (QStringList{"My ticks*", "PC&&2  0/2", "Start for computers..."}));

    // Taking the other run away asks once, at the More button.
    View->SelectRun(Profile.CompRuns[1].Id);
    Changed = Notices = 0;
    View->CancelRun();
    ASSERT_EQ(MenuCaptions, QStringList{"Yes, take the run for PC&&2 away (its ticks and results go too)"});
    // Opening the question changes nothing; the run goes when the menu entry is chosen.
    EXPECT_EQ(Profile.CompRuns.size(), 2);
    Choose(MenuCaptions[0]);
    EXPECT_EQ(Profile.CompRuns.size(), 1);
    EXPECT_EQ(Changed, 1);
    EXPECT_EQ(Notices, 1);
    EXPECT_EQ(Statuses.last(), "Took the run for PC&2 away.");
    // The completed run is still in the profile, but with no open run left there is nothing to
    // switch between, so "My ticks" goes too.
    EXPECT_EQ(RowCaptions(), QStringList{"Start for computers..."});
    EXPECT_FALSE(View->PollTimer()->isActive());
}

TEST_F(ChecklistRunTest, ACompletedRunIsReadOnlyAndItsResultMenuOnlyCopies)
{
    TCompRun run = CompRun("{R1}", "id:1", "Reception", true);
    run.Steps = {RunStep("s1", "Reset", true, "fine")};
    Profile.CompRuns = {run};
    View->ShowChecklistRun(QStringLiteral("{A}"), QStringLiteral("r1"));
    // A completed run gets a button while it is the one shown, with "(completed)" in place of the
    // counts.
    EXPECT_EQ(RowCaptions(), (QStringList{"My ticks", "Reception  (completed)*", "Start for computers..."}));
    // None of these four calls may change a completed run. Comparing the whole run afterwards
    // catches a change in any compared field, and Changed stays 0.
    View->TickChanged(1, true);
    View->SetRunResult(0, QStringLiteral("x"), false);
    View->CompleteRun();
    View->CancelRun();
    EXPECT_EQ(Profile.CompRuns[0], run);
    EXPECT_EQ(Changed, 0);
    View->ShowResultMenu(0, QPointF());
    EXPECT_EQ(MenuCaptions, QStringList{"Copy the result"});
    Choose("Copy the result");
    EXPECT_EQ(ClipboardText(), "fine");
    EXPECT_EQ(Statuses.last(), "Copied the result of step 1 for Reception.");
    View->MoreClick();
    EXPECT_EQ(MenuCaptions.mid(1, 2), (QStringList{"Copy this report as text", "Back to my own ticks"}));
}

TEST_F(ChecklistRunTest, AStepAddedAfterTheStartGetsItsRunStepOnDemand)
{
    TCompRun run = CompRun("r1", "id:1", "Reception");
    run.Steps = {RunStep("s1", "Reset", false)};
    Profile.CompRuns = {run};
    View->ShowChecklistRun(QStringLiteral("{A}"), QStringLiteral("{R1}"));
    // The run knows s1 alone. Ticking index 1 takes s2 from the checklist, with its text, and
    // appends it to the run before setting the tick.
    View->TickChanged(1, true);
    ASSERT_EQ(Profile.CompRuns[0].Steps.size(), 2);
    EXPECT_EQ(Profile.CompRuns[0].Steps[1].StepId, "s2");
    EXPECT_EQ(Profile.CompRuns[0].Steps[1].Text, "Update");
    QCoreApplication::processEvents();  // the tick's queued rebuild
    EXPECT_EQ(RowCaptions()[1], "Reception  1/2*");
    // The result buttons, and editing, pasting and the result menu.
    Answer = QStringLiteral("printed\n");
    // The button number holds step and action as step * 10 + action: 4 asks for the result and 3
    // pastes the clipboard. For step 0 that gives 4 and 3.
    View->StepButtonClick(0 * 10 + 4);
    EXPECT_EQ(Asked, QStringList{"Result of step 1 for Reception (empty takes it away):||code"});
    EXPECT_EQ(Profile.CompRuns[0].Steps[0].Result, "printed");
    CopyText(QStringLiteral("more\r\n"));
    // Pasting adds to the result that is there rather than replacing it, with an empty line
    // between the two.
    View->StepButtonClick(0 * 10 + 3);
    EXPECT_EQ(Profile.CompRuns[0].Steps[0].Result, "printed\r\n\r\nmore");
    EXPECT_EQ(Statuses.last(), "Pasted the result of step 1 for Reception.");
    // A clipboard with nothing but white space counts as empty and gives an error.
    CopyText(QStringLiteral(" \r\n"));
    View->PasteResult(0);
    EXPECT_EQ(Statuses.last(), "! " + kNoClipboardText);
    View->ShowResultMenu(0, QPointF());
    EXPECT_EQ(MenuCaptions, (QStringList{"Copy the result", "Change the result...", "Paste the clipboard under it",
                                         "Take the result away"}));
    Choose("Take the result away");
    EXPECT_EQ(Profile.CompRuns[0].Steps[0].Result, QString());
}

TEST_F(ChecklistRunTest, StartingSkipsComputersWithAnOpenRunAndNothingLeftIsAnError)
{
    // The key NAME:PC3 matches name:pc3, so that open run blocks a second one for the computer.
    // The run for id:9 is completed and does not block, so two runs are added to the two that
    // exist.
    Profile.CompRuns = {CompRun("r1", "NAME:PC3", "pc3"), CompRun("r2", "id:9", "Old", true)};
    View->ShowChecklist(QStringLiteral("{A}"));
    View->StartRuns({"id:1", "id:9", "name:pc3"}, {"One", "Old", "PC3"});
    ASSERT_EQ(Profile.CompRuns.size(), 4);
    EXPECT_EQ(Profile.CompRuns[2].ComputerName, "One");
    EXPECT_EQ(Profile.CompRuns[3].ComputerName, "Old");
    EXPECT_EQ(View->ShownRunId(), Profile.CompRuns[2].Id);
    EXPECT_EQ(Statuses.last(), "Started \"Router\" for 2 computer(s). Already open for PC3 (carry on with that one). "
                               "Click a computer above the steps to work on it.");
    // The first call gave this computer an open run, so nothing is left to start: the status is an
    // error and the list keeps its four runs.
    View->StartRuns({"id:1"}, {"One"});
    EXPECT_EQ(Statuses.last(), "! Nothing started. Already open for One (carry on with that one).");
    EXPECT_EQ(Profile.CompRuns.size(), 4);
}

TEST_F(ChecklistRunTest, ThePickerOpensOnlyForAChecklistWithStepsAndNotesOpenRuns)
{
    Profile.Checklists << TChecklist{};
    Profile.Checklists[1].Id = QStringLiteral("{E}");
    Profile.Checklists[1].Title = QStringLiteral("Empty");
    View->ShowChecklist(QStringLiteral("{E}"));
    View->ShowPicker();
    // isHidden tells whether the panel itself was hidden. It works here although the view is never
    // shown, where isVisible would be false in any case.
    EXPECT_TRUE(View->PickerPanel()->isHidden());
    EXPECT_EQ(Statuses.last(), "! " + kNoStepsToStart);
    Profile.CompRuns = {CompRun("r1", "name:X", "X")};
    View->ShowChecklist(QStringLiteral("{A}"));
    View->ShowPicker();
    EXPECT_FALSE(View->PickerPanel()->isHidden());
    EXPECT_TRUE(static_cast<TCheckLabel*>(View->Picker()->CountLabel())->FullText().endsWith("1 already started"));
    EXPECT_EQ(static_cast<TCheckLabel*>(View->Picker()->TitleLabel())->FullText(),
              "Start \"Router\" for which computers?");
    // Going back a step closes the picker, and true says that there was something to close.
    EXPECT_TRUE(View->StepBack());
    EXPECT_TRUE(View->PickerPanel()->isHidden());
}

TEST_F(ChecklistRunTest, TheReportLeavesOutUnrunStepsTheTextListsThemAndRemovedStepsLast)
{
    TCompRun run = CompRun("r1", "id:1", "Reception", true);
    run.CompletedBy = QStringLiteral("Ola");
    // The run differs from the checklist in both directions: it holds "gone", which the checklist
    // does not know, and has nothing for s1.
    run.Steps = {RunStep("gone", "", true), RunStep("s2", "Update", false, "v2\nv3")};
    TChecklist checklist = Router();
    // Completing without a server names the removed step.
    TCompRun open = run;
    open.Done = false;
    CompleteRunHere(open, checklist, 46000, QStringLiteral("Ola"));
    EXPECT_EQ(open.Steps[0].Text, kStepTakenOut);
    // The ticked step is no longer in the checklist and does not count; s1 has no entry and s2 is
    // not ticked, which leaves 0.
    EXPECT_EQ(open.StepsDone, 0);
    // This run is already completed and does not pass through CompleteRunHere, so it is given the
    // same text by hand.
    run.Steps[0].Text = kStepTakenOut;

    // The text follows the checklist's order and then numbers the removed step on as 3. The lines
    // of a result are indented by four spaces and end in \r\n, although the result was stored with
    // \n.
    EXPECT_EQ(RunReportText(checklist, run),
              "Router for Reception\r\n"
              "Completed (time not known) by Ola\r\n"
              "\r\n"
              "[ ] 1. Reset\r\n"
              "[ ] 2. Update\r\n"
              "    v2\r\n    v3\r\n"
              "[x] 3. (step taken out of the checklist)\r\n");
    TCompRun started = run;
    started.Done = false;
    EXPECT_TRUE(RunReportText(checklist, started).contains("Started (time not known) by Kim (not completed yet)\r\n"));

    Profile.CompRuns = {run};
    View->ShowChecklistRun(QStringLiteral("{A}"), QStringLiteral("r1"));
    // The view leaves out s1, for which the run has no entry, whereas the copied text lists it as
    // not ticked.
    EXPECT_EQ(BodyTexts(), (QStringList{"\u2610  Update   (not ticked)", "v2\nv3",
                                        "\u2714  (step taken out of the checklist)"}));
    View->CopyRunReport();
    EXPECT_EQ(ClipboardText(), RunReportText(checklist, run));
    EXPECT_EQ(Statuses.last(), "Copied the report for Reception (steps, ticks and results).");
}

TEST(RunRules, TheBodiesOfAChangeAreCompactEscapedJsonInTheirOrder)
{
    EXPECT_EQ(RunTickBody(true, QStringLiteral("Säg \"hi\"\n"), 3),
              R"({"ticked":true,"text":"S\u00E4g \"hi\"\u000A","position":3})");
    EXPECT_EQ(RunResultBody(QStringLiteral("a\r\nb"), QStringLiteral("x"), 0),
              R"({"result":"a\u000D\u000Ab","text":"x","position":0})");
}

// ---- with the server ---------------------------------------------------------------------------

namespace {

// r1 comes with one step and r2 with none, yet both show a total of 2, since the checklist fills
// in what the run lacks. The result is put into the JSON as it stands, so it must not contain
// quotes or line breaks.
QByteArray RunsAnswer(bool ticked, const QString& result = QString())
{
    return (QStringLiteral(R"({"runs":[{"id":"r1","checklist_id":"a","title":"Router","instance_key":"id:1",)"
                           R"("computer_name":"Reception","status":"open","started_by_name":"Kim","steps":[)"
                           R"({"step_id":"s1","text":"Reset","ticked":%1,"result":"%2"}]},)"
                           R"({"id":"r2","checklist_id":"a","computer_name":"Till","instance_key":"id:2","status":"open"}]})")
                .arg(ticked ? "true" : "false", result))
        .toUtf8();
}

class ChecklistRunServerTest : public ChecklistRunTest {
protected:
    void SetUp() override
    {
        // Must come first: it resets the server state, which would undo a link set before it.
        ChecklistRunTest::SetUp();
        SetLocalBackend({});
        ResetServerConn(Server.BaseUrl());
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
        // Requests without an answer of their own, such as the ticks in most tests, succeed with
        // an empty object.
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
        Server.On("GET", "/api/v1/checklists/a/computer-runs", FixtureAnswer::Json(200, RunsAnswer(false)));
    }
    // Compares the path alone, so a query does not matter. The method is needed because reading
    // and starting runs use the same path.
    int Count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& request : Server.Requests())
            n += request.Method == method && request.PathOnly() == path;
        return n;
    }
    // Gives the body of the first matching request, or an empty string if there is none. A second
    // request to the same path is not seen, so tests look at steps they have changed once.
    QString BodyOf(const QString& method, const QString& path) const
    {
        for (const auto& request : Server.Requests())
            if (request.Method == method && request.PathOnly() == path)
                return request.BodyText();
        return {};
    }
    // Brings the view to a known state: visible, with r1 shown and two reads of the runs made.
    // Tests that wait for a count of 3 build on these two.
    void ShowRun()
    {
        View->show();
        View->ShowChecklist(QStringLiteral("{A}"));
        // Answers reach the view through the event loop, so the condition has to process events
        // each time it is asked; merely waiting would not let the list fill.
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return View->ShownCompRuns().size() == 2;
        }));
        View->SelectRun(QStringLiteral("R1"));
        Settle();
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return Count("GET", "/api/v1/checklists/a/computer-runs") == 2;
        }));
        Settle();
    }
    FixtureServer Server;
};

}  // namespace

TEST_F(ChecklistRunServerTest, ReadsTheRunsAndSendsTheExactTickAndResultBodies)
{
    ShowRun();
    EXPECT_EQ(RowCaptions(), (QStringList{"My ticks", "Reception  0/2*", "Till  0/2", "Start for computers..."}));
    EXPECT_TRUE(View->PollTimer()->isActive());
    EXPECT_EQ(View->PollTimer()->interval(), 20000);
    // Runs read from the server are not copied into the profile.
    EXPECT_TRUE(Profile.CompRuns.isEmpty());
    View->TickChanged(0, true);
    EXPECT_TRUE(View->ShownCompRuns()[0].Steps[0].Ticked);  // shown before the answer
    View->SetRunResult(1, QStringLiteral("fine"), false);
    Settle();
    // This condition looks at the requests the server has received, not at the view, so it needs
    // no event processing.
    ASSERT_TRUE(WaitUntil([&] { return Count("POST", "/api/v1/checklist-runs/r1/steps/s2") == 1; }));
    EXPECT_EQ(BodyOf("POST", "/api/v1/checklist-runs/r1/steps/s1"), R"({"ticked":true,"text":"Reset","position":0})");
    // The server's run has no entry for s2, so the text and position come from the checklist.
    EXPECT_EQ(BodyOf("POST", "/api/v1/checklist-runs/r1/steps/s2"), R"({"result":"fine","text":"Update","position":1})");
    EXPECT_TRUE(Profile.CompRuns.isEmpty());
    // OnChanged belongs to changes of the profile, and these went to the server.
    EXPECT_EQ(Changed, 0);
    // The More menu offers a read.
    View->MoreClick();
    EXPECT_EQ(MenuCaptions.last(), "Read the runs again");
}

TEST_F(ChecklistRunServerTest, ARefusedTickSaysSoAndReadsTheServersStateAgain)
{
    ShowRun();
    Server.On("POST", "/api/v1/checklist-runs/r1/steps/s1", FixtureAnswer::Text(409, "locked"));
    View->TickChanged(0, true);
    EXPECT_TRUE(View->ShownCompRuns()[0].Steps[0].Ticked);
    // The third read is the one made after the refusal. Its answer still has s1 unticked, so the
    // tick that was shown at once disappears again.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Count("GET", "/api/v1/checklists/a/computer-runs") == 3 && !View->ShownCompRuns()[0].Steps[0].Ticked;
    }));
    ASSERT_FALSE(Statuses.isEmpty());
    EXPECT_TRUE(Statuses.last().startsWith("! The tick could not be saved on the server: ")) << Statuses.last().toStdString();
}

TEST_F(ChecklistRunServerTest, AQuietReadRebuildsAndNotifiesOnlyOnAChange)
{
    ShowRun();
    // Taken after ShowRun has settled, so rebuilds from opening the view are not counted.
    const int rebuilds = View->RebuildCount();
    Notices = 0;
    // Fires the timer's signal directly instead of waiting 20 seconds.
    QMetaObject::invokeMethod(View->PollTimer(), "timeout");  // the same runs
    Settle();
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Count("GET", "/api/v1/checklists/a/computer-runs") == 3;
    }));
    // The count rises when the request arrives, before the answer is handled. Without this wait
    // the checks below could pass simply because nothing had happened yet.
    Settle();
    EXPECT_EQ(View->RebuildCount(), rebuilds);
    EXPECT_EQ(Notices, 0);
    Server.On("GET", "/api/v1/checklists/a/computer-runs", FixtureAnswer::Json(200, RunsAnswer(false, "new")));
    QMetaObject::invokeMethod(View->PollTimer(), "timeout");
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Notices > 0;
    }));
    Settle();
    // The changed result leads to exactly one notice and one rebuild, though the same answer has
    // two runs.
    EXPECT_EQ(Notices, 1);
    EXPECT_EQ(View->RebuildCount(), rebuilds + 1);
    // While the picker is open the poll switches itself off.
    View->ShowPicker();
    QMetaObject::invokeMethod(View->PollTimer(), "timeout");
    EXPECT_FALSE(View->PollTimer()->isActive());
}

TEST_F(ChecklistRunServerTest, AnAnswerForAChecklistNoLongerShownIsNotApplied)
{
    TChecklist other = Router();
    other.Id = QStringLiteral("{B}");
    Profile.Checklists << other;
    Server.On("GET", "/api/v1/checklists/b/computer-runs", FixtureAnswer::Json(200, R"({"runs":[]})"));
    View->ShowChecklist(QStringLiteral("{A}"));  // the read for A is under way
    View->ShowChecklist(QStringLiteral("{B}"));
    Settle();
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        // The read for A must have reached the server and ended before the check means anything.
        // Its answer has two runs, so an empty list shows that it was dropped.
        return Count("GET", "/api/v1/checklists/a/computer-runs") == 1 && BackgroundWorkCount() == 0;
    }));
    Settle();
    EXPECT_TRUE(View->ShownCompRuns().isEmpty());
    EXPECT_EQ(RowCaptions(), QStringList{"Start for computers..."});
}

// A poll that was asked before a run was taken away answers with the run still open: it is
// not brought back; the runs are read again instead.
TEST_F(ChecklistRunServerTest, AReadingBegunBeforeARunWasTakenAwayDoesNotBringItBack)
{
    ShowRun();
    FixtureAnswer before = FixtureAnswer::Json(200, RunsAnswer(false));
    // The delay keeps this answer under way while the run is taken away below.
    before.DelayMs = 400;
    Server.On("GET", "/api/v1/checklists/a/computer-runs", before);
    const int asked = Count("GET", "/api/v1/checklists/a/computer-runs");
    View->LoadCompRuns(true);
    // The answer is exchanged only after the slow request has arrived, so that request still gets
    // the list with both runs.
    ASSERT_TRUE(WaitUntil([&] { return Count("GET", "/api/v1/checklists/a/computer-runs") == asked + 1; }));
    // The server now holds r1 alone.
    Server.On("GET", "/api/v1/checklists/a/computer-runs",
              FixtureAnswer::Json(200, R"({"runs":[{"id":"r1","checklist_id":"a","computer_name":"Reception",)"
                                       R"("instance_key":"id:1","status":"open"}]})"));
    Server.On("DELETE", "/api/v1/checklist-runs/r2", FixtureAnswer::Json(200, "{}"));
    View->SelectRun(QStringLiteral("r2"));
    View->CancelRun();
    Choose(MenuCaptions[0]);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Statuses.contains("Took the run for Till away.");
    }));
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        // Two more reads than before: the slow one and the one that replaces it. Waiting for both
        // makes sure that the old answer has had its chance to bring r2 back.
        return Count("GET", "/api/v1/checklists/a/computer-runs") == asked + 2 && BackgroundWorkCount() == 0;
    }));
    Settle();
    ASSERT_EQ(View->ShownCompRuns().size(), 1);
    EXPECT_EQ(View->ShownCompRuns()[0].Id, "r1");
}

TEST_F(ChecklistRunServerTest, CompletingTakingAwayAndStartingGoToTheServer)
{
    ShowRun();
    Server.On("POST", "/api/v1/checklist-runs/r1/complete",
              FixtureAnswer::Json(200, R"({"id":"r1","checklist_id":"a","computer_name":"Reception","status":"done"})"));
    View->CompleteRun();
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return View->ShownRunId().isEmpty();
    }));
    // The completed run stays in the list, at its old place, with the state from the server's
    // answer.
    EXPECT_TRUE(View->ShownCompRuns()[0].Done);
    EXPECT_EQ(Statuses.last(), "Completed \"Router\" for Reception. History lists it with its ticks and results.");
    EXPECT_TRUE(Profile.CompRuns.isEmpty());

    View->SelectRun(QStringLiteral("r2"));
    // The server refuses first: the run must stay in the list and stay selected, so that the user
    // can try again as done below.
    Server.On("DELETE", "/api/v1/checklist-runs/r2", FixtureAnswer::Text(500, "no"));
    View->CancelRun();
    Choose(MenuCaptions[0]);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Statuses.last().startsWith("! The run could not be taken away: ");
    }));
    EXPECT_EQ(View->ShownRunId(), "r2");
    Server.On("DELETE", "/api/v1/checklist-runs/r2", FixtureAnswer::Json(200, "{}"));
    View->CancelRun();
    Choose(MenuCaptions[0]);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Statuses.last() == "Took the run for Till away.";
    }));
    EXPECT_EQ(View->ShownCompRuns().size(), 1);

    // Starting: one computer already open is skipped; the answer's first run is shown.
    Server.On("GET", "/api/v1/checklists/a/computer-runs", FixtureAnswer::Json(200, RunsAnswer(false)));
    View->LoadCompRuns(false);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return View->ShownCompRuns().size() == 2 && BackgroundWorkCount() == 0;
    }));
    Server.On("POST", "/api/v1/checklists/a/computer-runs",
              FixtureAnswer::Json(200, R"({"runs":[{"id":"n1","checklist_id":"a","computer_name":"New","status":"open"}]})"));
    View->StartRuns({"id:1", "id:3"}, {"Reception", "New"});
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        // The view shows the id from the answer, n1, and not the run_id that was sent with the
        // request.
        return View->ShownRunId() == "n1";
    }));
    const QString body = BodyOf("POST", "/api/v1/checklists/a/computer-runs");
    EXPECT_TRUE(body.contains(R"("run_id":")")) << body.toStdString();
    EXPECT_TRUE(body.contains("New")) << body.toStdString();
    // The computer that was skipped is left out of the request and is named in the status alone.
    EXPECT_FALSE(body.contains("Reception")) << body.toStdString();
    EXPECT_EQ(Statuses.last(), "Started \"Router\" for 1 computer(s). Already open for Reception (carry on with that "
                               "one). Click a computer above the steps to work on it; everybody sees the same ticks "
                               "and results.");
    EXPECT_TRUE(Profile.CompRuns.isEmpty());
}

// A colleague's copy of the checklist lags behind: the owner added "Install printer" before
// starting the run, so the server's run holds three steps while this copy has two.
TEST_F(ChecklistRunServerTest, ARunIsWorkedAndCompletedByTheStepsTheServerHolds)
{
    // r2 comes without steps, so its total still follows this copy of the checklist, which gives
    // 0/2 beside 0/3 for r1.
    Server.On("GET", "/api/v1/checklists/a/computer-runs",
              FixtureAnswer::Json(200, R"({"runs":[{"id":"r1","checklist_id":"a","computer_name":"Reception",)"
                                       R"("instance_key":"id:1","status":"open","steps":[)"
                                       R"({"step_id":"s1","text":"Reset","ticked":false},)"
                                       R"({"step_id":"s2","text":"Update","ticked":false},)"
                                       R"({"step_id":"s3","text":"Install printer","ticked":false}]},)"
                                       R"({"id":"r2","checklist_id":"a","computer_name":"Till","status":"open"}]})"));
    ShowRun();
    const QString info = static_cast<TCheckLabel*>(View->InfoLabel())->FullText();
    EXPECT_TRUE(info.startsWith("Reception: 0 of 3 steps ticked")) << info.toStdString();
    EXPECT_TRUE(BodyTexts().contains("Install printer")) << BodyTexts().join('|').toStdString();
    EXPECT_EQ(RowCaptions(), (QStringList{"My ticks", "Reception  0/3*", "Till  0/2", "Start for computers..."}));

    // Both steps of the copy ticked: the run is not complete, and "Completed" does nothing.
    View->TickChanged(0, true);
    View->TickChanged(1, true);
    Settle();
    EXPECT_TRUE(View->DoneButton()->isHidden());
    // Called directly, as a click already on its way would be; with 2 of 3 ticked it must send
    // nothing.
    View->DoneClick();
    Settle();
    EXPECT_EQ(Count("POST", "/api/v1/checklist-runs/r1/complete"), 0);

    // The run's own step is ticked like any other; then the run completes with its three steps.
    View->TickChanged(2, true);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return Count("POST", "/api/v1/checklist-runs/r1/steps/s3") == 1; }));
    EXPECT_EQ(BodyOf("POST", "/api/v1/checklist-runs/r1/steps/s3"),
              R"({"ticked":true,"text":"Install printer","position":2})");
    EXPECT_FALSE(View->DoneButton()->isHidden());
    View->DoneClick();
    ASSERT_TRUE(WaitUntil([&] { return Count("POST", "/api/v1/checklist-runs/r1/complete") == 1; }));
    // The total sent is the run's three steps; counting the copy's steps would give 2.
    EXPECT_TRUE(BodyOf("POST", "/api/v1/checklist-runs/r1/complete").endsWith(R"("steps_total":3})"))
        << BodyOf("POST", "/api/v1/checklist-runs/r1/complete").toStdString();
}

// The runs are read every 20 s only while the view can be seen: hidden with its page, the
// poll stops; shown again, it reads at once and goes on.
TEST_F(ChecklistRunServerTest, TheRunsAreNotPolledWhileThePageIsHidden)
{
    QWidget page;
    page.resize(700, 700);
    View->setParent(&page);
    // The page would delete the view as its child, and the fixture's pointer would then delete it
    // a second time. This guard is declared after the page, so it is destroyed first and takes the
    // view out, also when an ASSERT leaves the test early.
    const std::unique_ptr<TChecklistView, void (*)(TChecklistView*)> unparent(View.get(), [](TChecklistView* view) {
        view->setParent(nullptr);
    });
    page.show();
    ShowRun();
    ASSERT_TRUE(View->PollTimer()->isActive());
    // Taken once the view has settled; hidden, it must not add to this number, and shown again, it
    // must add exactly one.
    const int reads = Count("GET", "/api/v1/checklists/a/computer-runs");

    page.hide();
    EXPECT_FALSE(View->PollTimer()->isActive());
    QMetaObject::invokeMethod(View->PollTimer(), "timeout");  // a tick already on its way
    View->Refresh();                                          // and a rebuild while hidden
    Settle();
    EXPECT_FALSE(View->PollTimer()->isActive());
    EXPECT_EQ(Count("GET", "/api/v1/checklists/a/computer-runs"), reads);

    page.show();
    EXPECT_TRUE(View->PollTimer()->isActive());
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return Count("GET", "/api/v1/checklists/a/computer-runs") == reads + 1;
    }));
}

TEST_F(ChecklistRunTest, ClickingARunButtonShowsThatRunAndMyTicksGoesBack)
{
    Profile.CompRuns = {CompRun("r1", "id:1", "Reception"), CompRun("r2", "id:2", "Till")};
    View->ShowChecklist(QStringLiteral("{A}"));
    // Looks the button up anew on each call, because a click rebuilds the row and a pointer kept
    // from before could refer to a deleted button.
    const auto button = [&](const QString& caption) -> QPushButton* {
        for (QPushButton* b : View->RunsRow()->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    };
    ASSERT_NE(button("Till  0/2"), nullptr);
    button("Till  0/2")->click();  // the row is built anew while its button is being clicked
    QCoreApplication::processEvents();
    EXPECT_EQ(View->ShownRunId(), "r2");
    EXPECT_EQ(RowCaptions(), (QStringList{"My ticks", "Reception  0/2", "Till  0/2*", "Start for computers..."}));
    button("My ticks")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(View->ShownRunId().isEmpty());
    // Opening the picker takes effect within the click, so no events need to be processed before
    // the check.
    button("Start for computers...")->click();
    EXPECT_FALSE(View->PickerPanel()->isHidden());
}
