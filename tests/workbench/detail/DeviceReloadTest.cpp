/*
 * Checks how one device is read again from Syncro and ScreenConnect. A plan is made from the
 * record and the settings, the work step asks the sources the plan names, and the summary turns
 * their answers into one line and updates the stored machines on the way. The first fixture calls
 * these steps directly on hand-made records; the second starts the whole chain from a sample
 * window, against demo data, an HTTP fixture and replaced sources. The replaced sources and the
 * machine store live outside the fixtures, so both reset them before and after a test.
 */
#include "workbench/detail/DeviceReload.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "fixtures/FixtureServer.h"
#include "platform/Errors.h"
#include "sources/LocalBackend.h"
#include "sources/ScreenConnectStore.h"
#include "support/TestEnv.h"
#include "support/TestRecords.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/computers/TreeModel.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMouseEvent>

// Googletest finds PrintTo through the namespace of the argument's type. QString is a global type,
// so the function stands outside the unnamed namespace; a failed comparison then prints readable
// text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

// Too long for the filter: the plan below leaves this id out of its question, so nothing can be
// concluded about its machine.
const QString kLongId = QString(70, QLatin1Char('a'));

// The Syncro id goes in as text, so the plan has to turn "42" into the number 42 itself. The keys
// are one comma-separated string.
JsonValue Device(const QString& keys, const QString& syncroId, bool notInSyncro = false)
{
    JsonValue record = JsonValue::Object();
    record.Add(QStringLiteral("id"), JsonValue::Number(qint64(7)));
    record.Add(QStringLiteral("name"), JsonValue::String(QStringLiteral("NR-PC02")));
    record.Add(QStringLiteral("syncro_id"), JsonValue::String(syncroId));
    record.Add(QStringLiteral("screenconnect_keys"), JsonValue::String(keys));
    record.Add(QStringLiteral("not_in_syncro"), JsonValue::Bool(notInSyncro));
    return record;
}

TAppSettings WithScreenConnect()
{
    TAppSettings settings = test::DefaultSettings();
    settings.ScreenConnectServer = QStringLiteral("help.example");
    settings.ScreenConnectSecret = QStringLiteral("secret");
    return settings;
}

JsonValue Machine(const QString& key)
{
    JsonValue machine = JsonValue::Object();
    machine.Add(QStringLiteral("key"), JsonValue::String(key));
    machine.Add(QStringLiteral("name"), JsonValue::String(key));
    return machine;
}

// A null list from the store counts as empty. The keys keep the store's order, which the
// comparisons below rely on.
QStringList StoredKeys()
{
    QStringList keys;
    const JsonValue* machines = StoredScreenConnectMachines();
    for (int i = 0; machines && i < machines->Count(); ++i)
        keys << JStr(machines->At(i), u"key");
    return keys;
}

class DeviceReloadTest : public EnvTest {
protected:
    // Clearing beforehand as well keeps a test independent of whatever ran earlier in the same
    // process.
    void SetUp() override
    {
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::SetDeviceSources({});
    }
    // The replaced sources can capture a test's local variables by reference, so they must not
    // stay installed once that test has returned.
    void TearDown() override
    {
        pelidor::testing::SetDeviceSources({});
        pelidor::testing::ResetScreenConnectStores();
    }
};

}  // namespace

TEST_F(DeviceReloadTest, ThePlanAsksOnlyWhatTheDeviceHas)
{
    // In the first row only "abc" and "d-2" remain: "mac:1" is another kind of key, "ID:x" has the
    // wrong case, "id:" is empty and one entry is blank. The second row shows that the
    // not-in-Syncro flag wins over a valid "42", the third that "x" is no number; both give 0.
    const struct {
        const char* Keys;
        const char* SyncroId;
        bool NotInSyncro;
        bool Server;
        qint64 Syncro;
        QStringList Asked;
        const char* Filter;
    } cases[] = {
        {"id:abc,mac:1,ID:x,id:,  ,id:d-2", "42", false, true, 42, {"abc", "d-2"},
         "SessionID = 'abc' OR SessionID = 'd-2'"},
        {"id:abc", "42", true, true, 0, {"abc"}, "SessionID = 'abc'"},
        {"id:abc", "x", false, false, 0, {}, ""},  // no ScreenConnect server: not asked
        {"guid:1", "", false, true, 0, {}, ""},
    };
    for (const auto& c : cases) {
        TAppSettings settings = c.Server ? WithScreenConnect() : test::DefaultSettings();
        const TDeviceReloadPlan plan =
            PlanDeviceReload(Device(QLatin1String(c.Keys), QLatin1String(c.SyncroId), c.NotInSyncro), settings);
        // Zero stands for "do not ask Syncro"; an empty id list with an empty filter says the same
        // for ScreenConnect.
        EXPECT_EQ(plan.SyncroId, c.Syncro) << c.Keys;
        EXPECT_EQ(plan.AskedIds, c.Asked) << c.Keys;
        EXPECT_EQ(plan.Filter, QLatin1String(c.Filter)) << c.Keys;
    }
}

TEST_F(DeviceReloadTest, OneFailingSourceNeverStopsTheOther)
{
    // Written by the lambda below, which holds a reference to it, so it has to be declared before
    // the sources are set.
    QString askedFilter;
    pelidor::testing::SetDeviceSources(
        {[](const QString&, const QString&, qint64) -> QString { throw Exception(QStringLiteral("No answer.")); },
         [&](const QString& server, const QString& secret, const QString& filter) {
             askedFilter = filter;
             EXPECT_EQ(server, QStringLiteral("help.example"));
             EXPECT_EQ(secret, QStringLiteral("secret"));
             // An empty answer means the asked session no longer exists there, which is why the
             // summary below reports a deletion.
             return JsonValue::Array();
         }});
    // One machine that is asked for, one whose id is too long to ask, and one that belongs to no
    // key of this device. Only the first may be removed.
    SaveScreenConnectMachines(
        test::JsonArrayOf({Machine(QStringLiteral("id:abc")), Machine(QStringLiteral("id:") + kLongId),
                           Machine(QStringLiteral("id:other"))}));
    const TDeviceReloadPlan plan =
        PlanDeviceReload(Device(QStringLiteral("id:abc,id:") + kLongId, QStringLiteral("42")), WithScreenConnect());
    // The exception from the Syncro source does not leave this call: it becomes the text under
    // "syncro", and ScreenConnect is still asked.
    const JsonValue result = ReloadDeviceWork(plan);
    EXPECT_EQ(askedFilter, QStringLiteral("SessionID = 'abc'"));
    EXPECT_EQ(JStr(result, u"syncro"), QStringLiteral("failed: No answer."));
    ASSERT_NE(JArr(result, u"machines"), nullptr);

    bool reported = false;
    // The summary also changes the store, so it must run before the stored keys are compared. The
    // callback stays unused, as the failure already came as text in the result.
    EXPECT_EQ(ReloadDeviceSummary(result, plan, [&](const std::exception&) { reported = true; }),
              QStringLiteral("Syncro failed: No answer., ScreenConnect: deleted there, removed"));
    EXPECT_FALSE(reported);
    // The machine whose id the filter could not ask stays.
    EXPECT_EQ(StoredKeys(), (QStringList{QStringLiteral("id:") + kLongId, QStringLiteral("id:other")}));
}

TEST_F(DeviceReloadTest, SummariesOfTheSources)
{
    TDeviceReloadPlan plan;
    plan.AskedIds = {QStringLiteral("abc")};
    // Results are built by hand here: "machines" carries a ScreenConnect answer, while
    // "screenconnect" carries its failure text instead.
    JsonValue both = JsonValue::Object();
    both.Add(QStringLiteral("syncro"), JsonValue::String(QStringLiteral("updated")));
    both.Add(QStringLiteral("machines"), test::JsonArrayOf({Machine(QStringLiteral("id:abc"))}));
    JsonValue failed = JsonValue::Object();
    failed.Add(QStringLiteral("screenconnect"), JsonValue::String(QStringLiteral("failed: Refused.")));
    const auto none = [](const std::exception&) {};
    EXPECT_EQ(ReloadDeviceSummary(both, plan, none), QStringLiteral("Syncro updated, ScreenConnect updated"));
    // The store was empty after SetUp, so this machine can only have come from the summary just
    // made.
    EXPECT_EQ(StoredKeys(), QStringList{QStringLiteral("id:abc")});
    EXPECT_EQ(ReloadDeviceSummary(failed, plan, none), QStringLiteral("ScreenConnect failed: Refused."));
    EXPECT_EQ(ReloadDeviceSummary(JsonValue::Object(), plan, none), QStringLiteral("no source to read it from"));

    // A device outside the RMM without a session key asks nothing.
    const TDeviceReloadPlan nothing =
        PlanDeviceReload(Device(QStringLiteral("mac:1"), QStringLiteral("42"), true), WithScreenConnect());
    EXPECT_EQ(ReloadDeviceWork(nothing).Count(), 0);

    JsonValue answer = JsonValue::Parse(QStringLiteral(R"({"sources": {"syncro": "updated", "screenconnect": "gone"}})"));
    EXPECT_EQ(ServerReloadSources(answer), QStringLiteral("syncro updated, screenconnect gone"));
    EXPECT_EQ(ServerReloadSources(JsonValue::Object()), QString());
}

// ---- from the window ----------------------------------------------------------------------

namespace {

class DeviceReloadWindowTest : public test::SampleWindowTest {
protected:
    // The window opens last, after the sources and the store have been reset.
    void SetUp() override
    {
        test::SampleWindowTest::SetUp();
        pelidor::testing::ResetScreenConnectStores();
        pelidor::testing::SetDeviceSources({});
        OpenSample();
    }
    void TearDown() override
    {
        test::SampleWindowTest::TearDown();
        pelidor::testing::SetDeviceSources({});
        pelidor::testing::ResetScreenConnectStores();
    }
};

}  // namespace

TEST_F(DeviceReloadWindowTest, DemoDataHasNoSourceAndAnUnknownIdIsRefused)
{
    const int id = IdNamed(QStringLiteral("NR-PC02"));
    ReloadDevice(*Form, id);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Demo data: there is no source to read NR-PC02 from."));
    EXPECT_EQ(BackgroundWorkCount(), 0);
    // An id the sample does not hold; it is refused in the status line.
    ReloadDevice(*Form, 99999);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("This device is no longer in the list."));

    // The tree's menu asks for a shown computer first.
    Page->Detail()->ShowComputer(0);
    // Showing computer 0 leaves the panel without a device, so the menu action has no id to work
    // on.
    TreeReloadMenu(*Page).Actions[0]();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Click a device first, then right-click it."));
    Page->Detail()->ShowComputer(id);
    TreeReloadMenu(*Page).Actions[0]();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Demo data: there is no source to read NR-PC02 from."));
}

TEST_F(DeviceReloadWindowTest, TheServerReadsTheDeviceOnItsSide)
{
    test::FixtureServer server;
    server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/computers/7/reload"),
              test::FixtureAnswer::Json(200, R"({"sources": {"syncro": "updated", "screenconnect": "skipped"}})"));
    Form->Settings().BackendUrl = server.BaseUrl();
    const int id = IdNamed(QStringLiteral("NR-PC02"));
    // The route above is fixed to computer 7, so a sample with another id would make the checks
    // below meaningless.
    ASSERT_EQ(id, 7);
    ReloadDevice(*Form, id);
    // The answer arrives later. Waiting for the prefix alone lets a wrong ending show up in the
    // next comparison instead of as a timeout.
    EXPECT_TRUE(WaitUntil([&] { return Form->StatusText().startsWith(QStringLiteral("Read again")); }));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Read again: NR-PC02 (syncro updated, screenconnect skipped)"));
    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.LastRequest().Method, QStringLiteral("POST"));
    EXPECT_EQ(server.LastRequest().Path, QStringLiteral("/api/v1/computers/7/reload"));
    EXPECT_EQ(server.LastRequest().BodyText(), QStringLiteral("{}"));
}

TEST_F(DeviceReloadWindowTest, StandaloneReadsBothSourcesOnAWorker)
{
    // Atomic because the sources count their calls from a worker while the test thread reads the
    // total.
    std::atomic<int> calls{0};
    pelidor::testing::SetDeviceSources({[&](const QString&, const QString&, qint64 id) {
                                   ++calls;
                                   EXPECT_EQ(id, 42);
                                   return QStringLiteral("updated");
                               },
                               [&](const QString&, const QString&, const QString&) {
                                   ++calls;
                                   return JsonValue::Array();
                               }});
    const int id = IdNamed(QStringLiteral("NR-PC02"));
    JsonValue* record = ComputerStore().Find(id);
    ASSERT_NE(record, nullptr);
    record->Set(QStringLiteral("syncro_id"), JsonValue::Number(qint64(42)));
    record->Set(QStringLiteral("screenconnect_keys"), JsonValue::String(QStringLiteral("id:abc")));
    TAppSettings& settings = Form->Settings();
    settings.BackendUrl = QStringLiteral("Syncro");
    settings.ScreenConnectServer = QStringLiteral("help.example");
    settings.ScreenConnectSecret = QStringLiteral("secret");

    ReloadDevice(*Form, id);
    // The plan is made at once: the same device outside the RMM and without a session key
    // has nothing to ask.
    record->Set(QStringLiteral("not_in_syncro"), JsonValue::Bool(true));
    record->Set(QStringLiteral("screenconnect_keys"), JsonValue::String(QStringLiteral("mac:1")));
    ReloadDevice(*Form, id);
    const auto logged = [](const QString& line) {
        return QString::fromUtf8(test::ReadFileBytes(MainLogFilePath())).contains(line);
    };
    // Both reloads must have finished before the test leaves, since the sources refer to its local
    // counter. The two lines are looked for separately, so their order does not matter.
    EXPECT_TRUE(WaitUntil([&] {
        return logged(QStringLiteral("Reload one device: NR-PC02 (Syncro updated, ScreenConnect: deleted there, removed)")) &&
               logged(QStringLiteral("Reload one device: NR-PC02 (no source to read it from)"));
    }));
    // The line break directly after the name tells the starting line from the two result lines,
    // which go on with a bracket.
    EXPECT_TRUE(logged(QStringLiteral("Reload one device: NR-PC02\r\n")));
    // One call for each source, both from the first reload; the second had an empty plan.
    EXPECT_EQ(calls.load(), 2);
}

TEST_F(DeviceReloadWindowTest, ARightClickInTheTreeOffersTheReloadAndKeepsTheSelection)
{
    // The list needs a size and a layout before visualRect can give the place of a row.
    Form->resize(1200, 760);
    Form->show();
    Page->BuildTree();
    QListView* list = Page->List();
    list->setCurrentIndex(Page->Model()->index(1));
    const QPoint at = list->visualRect(Page->Model()->index(3)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // On release the set of held buttons is already empty, as Qt reports it for a real mouse.
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
    // The click landed on row 3, yet row 1 stays current: a right click opens the menu without
    // choosing another device.
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(MenuItems, QStringList{QStringLiteral("Reload the selected device from all its sources")});
    ASSERT_EQ(MenuActions.size(), 1);
}
