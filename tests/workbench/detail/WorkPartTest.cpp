/*
 * Checks the panel that shows one computer's checklist runs and next-visit items, by reading back
 * its row texts, tab captions and fill count. A test fills LocalRuns, or scripts the answers of
 * FixtureServer, then makes a part with NewPart and points it at a computer with ShowFor. The part
 * gets its runs through LocalRunsSource or from the server, and reports clicks through OpenRunHook
 * and OnVisitShowCustomer. Those three are global, so TearDown clears them after each test. With a
 * server the answers come in later, so SettleWindows has to run before the new rows can be read.
 */
#include "workbench/detail/WorkPart.h"

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "core/Settings.h"
#include "fixtures/FixtureServer.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/VisitTestKit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <memory>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// An open run carries its time in StartedAt and a done one in CompletedAt, and the expected orders
// and dates rest on these two. StepsDone and StepsTotal are fixed at 2 and 5 while Steps stays
// empty, which is why a done row reads "2 of 5" and an open one "0 ticked".
TCompRun CompRun(const QString& id, bool done, double when, const QString& assetKey = QStringLiteral("syncro:55"))
{
    TCompRun run;
    run.Id = id;
    run.ChecklistId = QStringLiteral("cl-") + id;
    run.Title = QStringLiteral("Run ") + id;
    run.AssetKey = assetKey;
    run.ComputerName = QStringLiteral("PC-1");
    run.Done = done;
    run.StartedAt = done ? when - 1 : when;
    run.StartedBy = QStringLiteral("tech1");
    run.CompletedAt = done ? when : 0;
    run.CompletedBy = done ? QStringLiteral("tech2") : QString();
    run.StepsDone = 2;
    run.StepsTotal = 5;
    return run;
}

// An empty assetKey makes an item that belongs to no computer. DoneBy is filled for an open item
// too; the status and a DoneAt of 0 are what mark it open.
TVisitItem Item(const QString& id, const QString& assetKey, bool open = true)
{
    TVisitItem item;
    item.Id = id;
    item.CustomerKey = QStringLiteral("customer:7");
    item.CustomerName = QStringLiteral("Acme");
    item.Title = QStringLiteral("Item ") + id;
    item.Status = open ? QStringLiteral("open") : QStringLiteral("done");
    item.AssetKey = assetKey;
    item.CreatedAt = Day(2026, 3, 1);
    item.DoneAt = open ? 0 : Day(2026, 3, 2);
    item.DoneBy = QStringLiteral("tech2");
    return item;
}

// The server's form of a run.
QByteArray ServerRuns(int ticked)
{
    // The value of ticked becomes the JSON literal of the single step, so ServerRuns(1) leads to a
    // row with "open, 1 ticked". The count in the row comes from the steps listed here, not from
    // steps_total, which says 3.
    return QStringLiteral(R"({"runs":[{"id":"r1","checklist_id":"c1","title":"Onboarding","instance_key":"syncro:55",
        "status":"open","started_at":"2026-03-10T09:00:00Z","started_by_name":"tech1","steps_total":3,
        "steps":[{"step_id":"s1","ticked":%1}]}]})")
        .arg(ticked ? "true" : "false")
        .toUtf8();
}

// The syncro_id and the name yield the keys syncro:55 and name:PC-1, and customer_id the
// customer:7 that the visit hook receives. kOther has no customer members at all.
const JsonValue kComputer = JsonValue::Parse(
    QByteArray(R"({"id":1,"name":"pc-1","syncro_id":"55","customer":"Acme","customer_id":7})"));
const JsonValue kOther = JsonValue::Parse(QByteArray(R"({"id":2,"name":"pc-2","syncro_id":"66"})"));

class WorkPartTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        pelidor::testing::ResetRunChanges();
        // The log goes into the test's own folder, where Log() reads it back.
        SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
        QDir().mkpath(QFileInfo(TAppSettings::FileName()).absolutePath());
        ReloadVisitItems();  // an empty local list
        // LocalRuns is copied at the moment of each read, so a test can change the list after
        // ShowFor and the next read sees the change. The lambda holds this, so it must be dropped
        // before the fixture goes.
        LocalRunsSource = [this] { return LocalRuns; };
    }
    void TearDown() override
    {
        // The part goes first, while the sources it reads from are still set. Hooks set by a test
        // refer to local variables of a test body that has already ended, so they must not stay
        // set for the next test.
        Part.reset();
        SettleWindows();
        LocalRunsSource = nullptr;
        OpenRunHook = nullptr;
        OnVisitShowCustomer = nullptr;
        ResetWindowState();
        pelidor::testing::ResetRunChanges();
    }
    TWorkPart* NewPart()
    {
        // Part keeps the ownership; the returned pointer is good until the next NewPart or
        // TearDown.
        Part = std::make_unique<TWorkPart>(nullptr);
        Part->resize(500, 400);
        Part->show();
        return Part.get();
    }
    QString Log() const { return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("pelidor.log")))); }

    ClockScope Clock{std::make_shared<ManualClock>()};  // 14 Mar 2026
    LocaleScope Locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    QList<TCompRun> LocalRuns;
    std::unique_ptr<TWorkPart> Part;
};

TEST_F(WorkPartTest, OpenRunsComeFirstNewestFirstUnderTheOpenCount)
{
    // d-new (1 March) is later than o-mid and o-old (20 and 1 February), so a plain sort by date
    // would fail here: being open weighs more than the date.
    LocalRuns = {CompRun("d-old", true, Day(2026, 1, 5)), CompRun("o-old", false, Day(2026, 2, 1)),
                 CompRun("d-new", true, Day(2026, 3, 1)), CompRun("o-new", false, Day(2026, 3, 10)),
                 CompRun("o-mid", false, Day(2026, 2, 20))};
    NewPart()->ShowFor(&kComputer);
    EXPECT_EQ(Part->JobsTab()->text(), QStringLiteral("Jobs (3 open)"));
    EXPECT_FALSE(Part->ShowsVisit());
    const QStringList rows = Part->RowTexts();
    ASSERT_EQ(rows.size(), 5);
    const QStringList order = {"Run o-new", "Run o-mid", "Run o-old", "Run d-new", "Run d-old"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rows[i].startsWith(order[i])) << rows[i].toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("Run o-new   \u00B7   open, 0 ticked   \u00B7   started 10 Mar 2026 by tech1"));
    EXPECT_EQ(rows[3], QStringLiteral("Run d-new   \u00B7   done 1 Mar 2026 by tech2   \u00B7   2 of 5"));

    QStringList opened;
    OpenRunHook = [&opened](const QString& checklist, const QString& run) { opened << checklist + '|' + run; };
    // Row 3 is the first done run, d-new; the hook must get that run's own checklist id together
    // with its run id.
    Part->ClickRow(3);
    EXPECT_EQ(opened, QStringList({"cl-d-new|d-new"}));
}

TEST_F(WorkPartTest, NineDoneRunsShowEightAndOneMore)
{
    // Run 0 has no completion time; runs 1 to 8 ended on 2 to 9 January. The nine rows are
    // therefore eight runs and the line that counts the rest, while the tab counts all nine.
    for (int i = 0; i < 9; ++i)
        LocalRuns.append(CompRun(QString::number(i), true, i == 0 ? 0 : Day(2026, 1, 1 + i)));
    // Qt takes a lone ampersand in a button or label text as a shortcut mark, so the title checks
    // that it comes out as typed.
    LocalRuns[0].Title = QStringLiteral("Fix & check");
    NewPart()->ShowFor(&kComputer);
    EXPECT_EQ(Part->JobsTab()->text(), QStringLiteral("Jobs (9)"));
    const QStringList rows = Part->RowTexts();
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[8], QStringLiteral("and 1 more (each checklist's History lists them)"));
    // The run without a completion time sorts last and is cut; shown alone it reads so.
    LocalRuns = {LocalRuns[0]};
    Part->Reload(false);
    EXPECT_EQ(Part->RowTexts()[0], QStringLiteral("Fix & check   \u00B7   done (time not known) by tech2   \u00B7   2 of 5"));
}

TEST_F(WorkPartTest, LocalRunsMatchEveryKeyOfTheComputerInAnyCase)
{
    // Run a matches by name and b by Syncro id, both written in another case than the computer's
    // data. c names another computer and d has no key, which must match nothing, so 2 remain.
    LocalRuns = {CompRun("a", true, Day(2026, 3, 1), QStringLiteral("NAME:PC-1")),
                 CompRun("b", true, Day(2026, 3, 2), QStringLiteral("SYNCRO:55")),
                 CompRun("c", true, Day(2026, 3, 3), QStringLiteral("name:pc-2")),
                 CompRun("d", true, Day(2026, 3, 4), QString())};
    NewPart()->ShowFor(&kComputer);
    EXPECT_EQ(Part->JobsTab()->text(), QStringLiteral("Jobs (2)"));
    EXPECT_EQ(WorkKeysOf(kComputer), QStringList({"syncro:55", "name:PC-1"}));
}

TEST_F(WorkPartTest, NextVisitIsChosenByItselfUntilTheUserPicks)
{
    // i1 is open and i3 done, so the tab counts 1 although both get a row.
    SetVisitItems({Item(QStringLiteral("i1"), QStringLiteral("syncro:55")), Item(QStringLiteral("i2"), QString()),
              Item(QStringLiteral("i3"), QStringLiteral("syncro:55"), false)});
    NewPart()->ShowFor(&kComputer);
    EXPECT_TRUE(Part->ShowsVisit());
    EXPECT_EQ(Part->VisitTab()->text(), QStringLiteral("Next visit (1)"));
    const QStringList rows = Part->RowTexts();
    ASSERT_EQ(rows.size(), 3);  // the item without a computer never shows
    EXPECT_EQ(rows[0], QStringLiteral("\u2610  Item i1   \u00B7   added 1 Mar 2026"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("\u2611  Item i3   \u00B7   done ")));
    EXPECT_EQ(rows[2], QStringLiteral("+ Add to next visit"));

    QStringList shown;
    OnVisitShowCustomer = [&shown](const QString& key, const QString& name, const JsonValue* computer,
                                   const QString& itemId) {
        shown << key + '|' + name + '|' + (computer ? JStr(computer, u"name") : QString()) + '|' + itemId;
    };
    // A click on an item passes its id and no computer; a click on the add row passes the computer
    // and an empty id.
    Part->ClickRow(0);
    Part->ClickRow(2);
    EXPECT_EQ(shown, QStringList({"customer:7|Acme||i1", "customer:7|Acme|pc-1|"}));

    Part->JobsTab()->click();
    EXPECT_FALSE(Part->ShowsVisit());
    Part->Refresh(&kComputer);
    EXPECT_FALSE(Part->ShowsVisit());  // the user's choice stays for the same computer
    // Going to another computer and back drops the user's pick, so the part chooses the visit tab
    // by itself again.
    Part->ShowFor(&kOther);
    Part->ShowFor(&kComputer);
    EXPECT_TRUE(Part->ShowsVisit());
}

TEST_F(WorkPartTest, AComputerWithoutCustomerHasNoAddRow)
{
    // The item belongs to kOther, so the visit tab is in front and the missing customer is what
    // keeps the add row away.
    SetVisitItems({Item(QStringLiteral("i1"), QStringLiteral("syncro:66"))});
    NewPart()->ShowFor(&kOther);
    ASSERT_TRUE(Part->ShowsVisit());
    EXPECT_FALSE(Part->RowTexts().contains(QStringLiteral("+ Add to next visit")));
    // With no computer there is one blank row and a caption without a count.
    NewPart()->ShowFor(nullptr);
    EXPECT_EQ(Part->RowTexts(), QStringList({QString()}));
    EXPECT_EQ(Part->JobsTab()->text(), QStringLiteral("Jobs"));
}

TEST_F(WorkPartTest, QuietLocalReadRebuildsOnlyWhenTheRunsLookDifferent)
{
    LocalRuns = {CompRun("a", false, Day(2026, 3, 1))};
    NewPart()->ShowFor(&kComputer);
    const int fills = Part->FillCount();
    // The runs are the same as before, so this read must not fill the rows again.
    NotifyRunChanges();
    EXPECT_EQ(Part->FillCount(), fills);
    // The third member is the tick: the row goes from "0 ticked" to "1 ticked", a visible change,
    // and one more fill follows.
    LocalRuns[0].Steps.append({QStringLiteral("s1"), QStringLiteral("Step"), true, {}, {}, {}});
    NotifyRunChanges();
    EXPECT_EQ(Part->FillCount(), fills + 1);
    EXPECT_TRUE(Part->RowTexts()[0].contains(QStringLiteral("open, 1 ticked")));
}

class WorkPartServerTest : public WorkPartTest {
protected:
    void SetUp() override
    {
        WorkPartTest::SetUp();
        // With no visit items on the server the part opens on its jobs, which the tests below
        // read.
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/customer-items"), FixtureAnswer::Json(200, R"({"items":[]})"));
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tech-key"));
    }
    FixtureServer Server;
};

TEST_F(WorkPartServerTest, QuietReadsKeepRowsUnlessSomethingVisibleChanged)
{
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computer-checklist-runs"), FixtureAnswer::Json(200, ServerRuns(0)));
    NewPart()->ShowFor(&kComputer);
    // Checked before SettleWindows, while no answer has been taken in yet.
    EXPECT_EQ(Part->RowTexts(), QStringList({"Reading..."}));
    SettleWindows();
    ASSERT_EQ(Part->RowTexts().size(), 1);
    EXPECT_TRUE(Part->RowTexts()[0].startsWith(QStringLiteral("Onboarding")));
    // Both keys of the computer go out in one request, with their colons percent-encoded.
    bool asked = false;
    for (const FixtureRequest& r : Server.Requests())
        asked |= r.Path == QStringLiteral("/api/v1/computer-checklist-runs?asset_key=syncro%3A55&asset_key=name%3APC-1");
    EXPECT_TRUE(asked);

    const int fills = Part->FillCount();
    Part->Reload(true);
    SettleWindows();
    EXPECT_EQ(Part->FillCount(), fills);

    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computer-checklist-runs"), FixtureAnswer::Json(500, R"({"detail":"x"})"));
    // A quiet read that fails leaves the rows standing and writes to the log instead.
    Part->Reload(true);
    SettleWindows();
    EXPECT_EQ(Part->FillCount(), fills);
    EXPECT_TRUE(Part->RowTexts()[0].startsWith(QStringLiteral("Onboarding")));
    EXPECT_TRUE(Log().contains(QStringLiteral("Work part: jobs not read: ")));

    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computer-checklist-runs"), FixtureAnswer::Json(200, ServerRuns(1)));
    Part->Reload(true);
    SettleWindows();
    EXPECT_EQ(Part->FillCount(), fills + 1);
    EXPECT_TRUE(Part->RowTexts()[0].contains(QStringLiteral("open, 1 ticked")));

    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computer-checklist-runs"), FixtureAnswer::Json(500, R"({"detail":"x"})"));
    // This read is not quiet, so its failure replaces the rows with a message.
    Part->Reload(false);
    SettleWindows();
    EXPECT_EQ(Part->RowTexts(), QStringList({"The server could not be asked just now."}));
}

TEST_F(WorkPartServerTest, OnlyTheLatestOfTwoQuickReadsCounts)
{
    // Atomic, so that the handler may count on another thread than the one that polls it.
    std::atomic<int> calls{0};
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computer-checklist-runs"),
              [&calls](const FixtureRequest&) {
                  // The first answer comes late and holds a tick the second has not.
                  const bool first = calls++ == 0;
                  FixtureAnswer answer = FixtureAnswer::Json(200, ServerRuns(first ? 1 : 0));
                  if (first)
                      answer.DelayMs = 400;
                  return answer;
              });
    NewPart()->ShowFor(&kComputer);
    // Without this wait the second read could reach the handler first and take the delayed answer
    // meant for the first.
    ASSERT_TRUE(WaitUntil([&calls] { return calls >= 1; }, 3000));  // the first read is on the server
    Part->Reload(false);
    SettleWindows();
    // Waits until the late answer is in as well; checking earlier would pass even if that answer
    // replaced the rows afterwards.
    WaitUntil([&calls] { return calls >= 2 && BackgroundWorkCount() == 0; }, 3000);
    SettleWindows();
    ASSERT_EQ(Part->RowTexts().size(), 1);
    EXPECT_TRUE(Part->RowTexts()[0].contains(QStringLiteral("open, 0 ticked")));
}

}  // namespace
