/*
 * Checks the checklist rules that turn plain run and checklist values into merged lists, texts and
 * picture positions. A test builds its input with small helpers, calls a rule and compares the
 * exact result, with no view and no server in between. Ids are often spelled differently on the
 * two sides, as {AB-1} and ab-1, because the rules match them without regard to braces and case. A
 * time of 0 stands for a time that is not known, and the dates in the expected texts rely on the
 * English locale that the fixture sets.
 */
#include "checklists/ChecklistRules.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <QRegularExpression>

using namespace pelidor;
using namespace pelidor::checklist;
using namespace pelidor::test;

namespace {

// By default the run is fully done (2 of 2), sent, and has no computer or instance key, so
// CompletionLineText adds none of its optional parts until a test changes one of these fields.
TCheckRun Completion(const char* id, double at, const char* by = "Kim", const char* checklist = "{C}")
{
    TCheckRun run;
    run.Id = QString::fromUtf8(id);
    run.ChecklistId = QString::fromUtf8(checklist);
    run.ByName = QString::fromUtf8(by);
    run.At = at;
    run.StepsDone = run.StepsTotal = 2;
    run.Sent = true;
    return run;
}

// The counts say 1 of 3 while the Steps list stays empty, so a text showing these numbers for a
// completed run has them from the stored counts. CompletedBy is filled in even for an open run.
TCompRun Comp(const char* id, bool done, double completedAt, const char* computer = "PC-7")
{
    TCompRun run;
    run.Id = QString::fromUtf8(id);
    run.ChecklistId = QStringLiteral("{C}");
    run.Title = QStringLiteral("Router");
    run.ComputerName = QString::fromUtf8(computer);
    run.Done = done;
    run.CompletedAt = completedAt;
    run.CompletedBy = QStringLiteral("Ola");
    run.StepsDone = 1;
    run.StepsTotal = 3;
    return run;
}

// Joining id and instance key lets one list comparison check the order, the spelling of the id
// that was kept and the computer; "s2=" is a run without a key.
QStringList Ids(const QList<TCheckRun>& runs)
{
    QStringList ids;
    for (const TCheckRun& run : runs)
        ids << run.Id + QLatin1Char('=') + run.InstanceKey;
    return ids;
}

class ChecklistRulesTest : public ::testing::Test {
protected:
    // Held as a member so that it is in force for the whole test body: the expected texts contain
    // English day and month names and would differ under another system language.
    LocaleScope English{QLocale(QLocale::English, QLocale::UnitedKingdom)};
};

}  // namespace

TEST_F(ChecklistRulesTest, DatesAndTheLastCompletion)
{
    const double at = DaysFromDateTime(QDateTime(QDate(2026, 3, 3), QTime(14, 5)));
    EXPECT_EQ(RunDateText(0), "(time not known)");
    EXPECT_EQ(RunDateText(at), "Tue 3 Mar 2026, 14:05");
    EXPECT_EQ(LastCompletedText({}), QString());
    // Among equal times the first in the list wins; a later time wins wherever it stands.
    EXPECT_EQ(LastCompletedText({Completion("a", at, "Ann"), Completion("b", at, "Bo")}),
              "Last completed Tue 3 Mar 2026, 14:05 by Ann");
    EXPECT_EQ(LastCompletedText({Completion("a", at - 1, "Ann"), Completion("b", at, "Bo")}),
              "Last completed Tue 3 Mar 2026, 14:05 by Bo");
    // A completion without a known time still counts as the last one when nothing else is in the
    // list.
    EXPECT_EQ(LastCompletedText({Completion("a", 0, "Ann")}), "Last completed (time not known) by Ann");
}

TEST_F(ChecklistRulesTest, AllCompletionsMergeTheThreeSources)
{
    TRunSources sources;
    // The times decide the expected order, newest first: s2 at 30, {NEW} at 25, l1 at 20 and
    // {AB-1} at 10. The last one also exists as a computer run with time 50, but the server's copy
    // keeps its own time and therefore stays at the end.
    sources.ServerRuns = {Completion("{AB-1}", 10), Completion("s2", 30)};
    sources.LocalRuns = {Completion("l1", 20), Completion("other", 40, "Kim", "{X}")};
    sources.CompRuns = {Comp("ab-1", true, 50),          // the server's copy gets its computer
                        Comp("{NEW}", true, 25, "PC-9"),  // appended as a completion
                        Comp("open", false, 60)};        // open runs are no completions
    // RunsFor names the checklist the server runs were read for. If it is another one or empty,
    // the server runs are ignored; ab-1 then comes from the computer run itself, with time 50, and
    // moves to the front. The local run of {X} is left out in each case.
    struct Case {
        const char* Name;
        QString RunsFor;
        QStringList Want;
    } cases[] = {
        {"read for this checklist", QStringLiteral("{c}"),
         {"s2=", "{NEW}=PC-9", "l1=", "{AB-1}=PC-7"}},
        {"read for another", QStringLiteral("{X}"), {"ab-1=PC-7", "{NEW}=PC-9", "l1="}},
        {"not read", QString(), {"ab-1=PC-7", "{NEW}=PC-9", "l1="}},
    };
    for (const Case& c : cases) {
        sources.RunsFor = c.RunsFor;
        EXPECT_EQ(Ids(AllCompletions(sources, QStringLiteral("{C}"))), c.Want) << c.Name;
    }
    sources.RunsFor = QStringLiteral("{C}");
    sources.ServerRuns[0].InstanceKey = QStringLiteral("syncro:1");  // a key it has is kept
    const QList<TCheckRun> all = AllCompletions(sources, QStringLiteral("{C}"));
    EXPECT_TRUE(Ids(all).contains("{AB-1}=syncro:1"));
    // Index 1 is {NEW}, because its time 25 lies between s2 at 30 and l1 at 20. The name of its
    // computer goes into InstanceKey, and Computer stays empty.
    const TCheckRun added = all[1];
    EXPECT_EQ(added.ByName, "Ola");
    EXPECT_EQ(added.Computer, QString());
    EXPECT_EQ(added.At, 25);
    EXPECT_EQ(added.Title, "Router");
    EXPECT_EQ(added.StepsDone, 1);
    EXPECT_TRUE(added.Sent);
}

TEST_F(ChecklistRulesTest, ShownCompRunsFollowTheServerLink)
{
    const QList<TCompRun> read = {Comp("r1", false, 0)};
    TCompRun mine = Comp("p1", false, 0), other = Comp("p2", false, 0);
    other.ChecklistId = QStringLiteral("{X}");
    const QList<TCompRun> profile = {other, mine};
    // With the server link the runs that were read count, provided they were read for the
    // checklist asked about; {c} and {C} are the same one.
    EXPECT_EQ(ShownCompRuns(true, read, QStringLiteral("{c}"), profile, QStringLiteral("{C}")).size(), 1);
    // Runs read for another checklist give an empty list. The rule does not fall back to the
    // profile, although that holds a run for {C}.
    EXPECT_EQ(ShownCompRuns(true, read, QStringLiteral("{X}"), profile, QStringLiteral("{C}")).size(), 0);
    // Without the link the profile is used, filtered by checklist, and the runs read earlier are
    // ignored even though they belong to {C}.
    const QList<TCompRun> offline = ShownCompRuns(false, read, QStringLiteral("{C}"), profile, QStringLiteral("{c}"));
    ASSERT_EQ(offline.size(), 1);
    EXPECT_EQ(offline[0].Id, "p1");
    // The search also ignores spaces around the id. An empty id finds nothing and gives -1, so
    // callers must check the index before using it.
    EXPECT_EQ(FindCompRun({Comp("{R-1}", true, 0)}, QStringLiteral(" r-1 ")), 0);
    EXPECT_EQ(FindCompRun({Comp("{R-1}", true, 0)}, QString()), -1);
}

TEST_F(ChecklistRulesTest, CompletionLinesCarryTheirOptionalParts)
{
    const double at = DaysFromDateTime(QDateTime(QDate(2026, 3, 3), QTime(14, 5)));
    TCheckRun run = Completion("a", at, "Kim");
    const QString start = QStringLiteral("Tue 3 Mar 2026, 14:05   Kim");
    // The steps part is left out when all steps were done: 2 of 2 here shows nothing, while 3 of 5
    // below is spelled out.
    EXPECT_EQ(CompletionLineText(run, true), start);
    run.StepsDone = 3;
    run.StepsTotal = 5;
    run.Computer = QStringLiteral("DESK");
    run.InstanceKey = QStringLiteral("PC-7");
    EXPECT_EQ(CompletionLineText(run, false), start + " (on DESK)   3 of 5 steps   for PC-7");
    // An unsent run is marked as such only when the second argument asks for it.
    run.Sent = false;
    EXPECT_EQ(CompletionLineText(run, false), start + " (on DESK)   3 of 5 steps   for PC-7");
    EXPECT_EQ(CompletionLineText(run, true),
              start + " (on DESK)   3 of 5 steps   for PC-7   (not on the server yet: sent when it can be reached)");
    run.StepsTotal = 0;  // no steps recorded: no steps part
    run.StepsDone = 0;
    EXPECT_FALSE(CompletionLineText(run, false).contains("steps"));

    TCompRun open = Comp("o", false, 0);
    open.StartedAt = 0;
    open.StartedBy = QStringLiteral("Bo");
    open.Steps = {TRunStep{QStringLiteral("s1"), {}, true, {}, {}, {}}, TRunStep{QStringLiteral("s2"), {}, false, {}, {}, {}}};
    // An open run shows who started it and a count of ticks without a total; a completed one shows
    // who completed it and both numbers.
    EXPECT_EQ(CompRunLineText(open), "(time not known)   PC-7   open (started by Bo)   1 steps ticked");
    EXPECT_EQ(CompRunLineText(Comp("d", true, at)), "Tue 3 Mar 2026, 14:05   PC-7   completed by Ola   1 of 3 steps");
}

TEST_F(ChecklistRulesTest, TheInfoLine)
{
    TChecklist checklist;
    checklist.Steps = {TCheckStep{}, TCheckStep{}, TCheckStep{}};
    TChecklist empty;
    const QString dot = QStringLiteral("   \u00B7   ");
    // The history shows no Done even with 3 of 3 ticked, and neither does a checklist without
    // steps, where 0 of 0 would otherwise pass as all ticked. A known last completion is shown in
    // preference to the note that the history is being read.
    struct Case {
        const char* Name;
        const TChecklist* List;
        qint32 Ticked;
        bool History, Loading;
        QString Last;
        QString Text;
        bool Done;
    } cases[] = {
        {"missing", nullptr, 0, false, false, {}, QString(), false},
        {"none ticked", &checklist, 0, false, false, {}, "0 of 3 steps ticked" + dot + "never completed yet", false},
        {"reading", &checklist, 1, false, true, {}, "1 of 3 steps ticked" + dot + "reading the history...", false},
        {"all ticked", &checklist, 3, false, true, "Last completed x", "3 of 3 steps ticked" + dot + "Last completed x",
         true},
        {"all ticked in history", &checklist, 3, true, false, {}, "3 of 3 steps ticked" + dot + "never completed yet",
         false},
        {"no steps", &empty, 0, false, false, {}, "No steps yet" + dot + "never completed yet", false},
    };
    for (const Case& c : cases) {
        TInfoFacts facts;
        facts.Checklist = c.List;
        facts.Ticked = c.Ticked;
        facts.History = c.History;
        facts.RunsLoading = c.Loading;
        facts.LastCompleted = c.Last;
        const TInfoLine line = InfoLine(facts);
        EXPECT_EQ(line.Text, c.Text) << c.Name;
        EXPECT_EQ(line.ShowDone, c.Done) << c.Name;
    }
}

TEST_F(ChecklistRulesTest, PicturesStandInRowsOf158)
{
    const QList<QPoint> seven = PicturePlaces(7, 400, 10);
    ASSERT_EQ(seven.size(), 7);
    EXPECT_EQ(PicturesPerRow(400), 2);
    EXPECT_EQ(seven[0], QPoint(66, 10));
    EXPECT_EQ(seven[1], QPoint(224, 10));
    EXPECT_EQ(seven[2], QPoint(66, 114));
    // With two in a row, index 6 is the first picture of row 3 (6 / 2 = 3, remainder 0), so y is
    // 10 + 3 * 104 = 322.
    EXPECT_EQ(seven[6], QPoint(66, 10 + 3 * 104));
    // At least one picture stands in a row, however narrow the space; 392 is the first width that
    // takes two.
    for (double width : {391.0, 200.0, 10.0})
        EXPECT_EQ(PicturesPerRow(width), 1) << width;
    EXPECT_EQ(PicturesPerRow(392), 2);
}

TEST_F(ChecklistRulesTest, CompletionsAndTheQueue)
{
    TChecklist checklist;
    checklist.Id = QStringLiteral("{C}");
    checklist.Title = QStringLiteral("Router & switch");
    checklist.Steps = {TCheckStep{}, TCheckStep{}};
    // The new id is an upper-case GUID in braces, the total comes from the checklist's two steps,
    // and the completion starts as not sent, which puts it in the queue.
    const TCheckRun run = NewCompletion(checklist, 1, QStringLiteral("Kim"), QStringLiteral("DESK"), 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(run.Id)
                    .hasMatch())
        << run.Id.toStdString();
    EXPECT_EQ(run.StepsDone, 1);
    EXPECT_EQ(run.StepsTotal, 2);
    EXPECT_FALSE(run.Sent);
    EXPECT_EQ(CompletionStatusText(run), "Completed \"Router & switch\": recorded (time not known) by Kim. The ticks "
                                         "are cleared for the next time; History lists every completion.");

    QList<TCheckRun> runs = {Completion("a", 1), Completion("B", 2), Completion("c", 3), Completion("b", 4)};
    runs[0].Sent = false;
    runs[2].Sent = false;
    EXPECT_EQ(Ids(QueuedRuns(runs)), (QStringList{"a=", "c="}));
    // The accepted id b takes away both "B" and "b", hence 2; an id that matches no run is
    // ignored. The two unsent runs stay in their order.
    EXPECT_EQ(RemoveAcceptedRuns(runs, {QStringLiteral("b"), QStringLiteral("gone")}), 2);
    EXPECT_EQ(Ids(runs), (QStringList{"a=", "c="}));
}

TEST_F(ChecklistRulesTest, TitlesAndLinks)
{
    TChecklist checklist;
    checklist.Title = QStringLiteral("Printer");
    EXPECT_EQ(TitleText(checklist), "Printer");
    // A checklist without an owner is the user's own and can be edited. One with an owner is
    // read-only unless CanEdit is set, and a null pointer counts as read-only.
    EXPECT_FALSE(IsReadOnly(&checklist));
    checklist.Owner = QStringLiteral("Ola");
    EXPECT_EQ(TitleText(checklist), "Printer   (shared by Ola)");
    EXPECT_TRUE(IsReadOnly(&checklist));
    EXPECT_EQ(NoStepsText(checklist), "This checklist has no steps yet.");
    checklist.CanEdit = true;
    EXPECT_EQ(TitleText(checklist), "Printer   (shared by Ola, everybody can edit)");
    EXPECT_FALSE(IsReadOnly(&checklist));
    EXPECT_TRUE(IsReadOnly(nullptr));

    TDocRef book;
    book.RelPath = QStringLiteral("Sites/list.xlsx");
    book.Sheet = QStringLiteral("Rooms");
    book.Cell = QStringLiteral("B2");
    EXPECT_EQ(LinkLineText(book, QStringLiteral("list.xlsx")), "Document: list.xlsx   (Sheet: Rooms, Cell: B2)");
    EXPECT_TRUE(LinkHint(book).contains("workbook"));
    // Sheet and Cell are still set here, but a folder's line leaves them out.
    book.IsFolder = true;
    EXPECT_EQ(LinkLineText(book, QStringLiteral("Sites")), "Folder: Sites");
    // Without a title the line shows the host alone: user, port, path and query are dropped. A
    // title replaces the host.
    EXPECT_EQ(WebLineText({QStringLiteral("https://user@wiki.example.com:8080/a?b"), QString()}),
              "Website: wiki.example.com");
    EXPECT_EQ(WebLineText({QStringLiteral("https://x.example"), QStringLiteral("Wiki")}), "Website: Wiki");
}
