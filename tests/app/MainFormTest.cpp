#include "app/MainForm.h"
#include "app/MainFormState.h"

#include "app/ErrorReports.h"
#include "app/PopOutWindow.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "look/Widgets.h"
#include "platform/Json.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"
#include "support/TestEnv.h"
#include "support/WindowStandIns.h"
#include "support/WindowState.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pelidor {
// Reads the window's private state for the tests.
class TMainFormTestAccess {
public:
    static bool ListRefreshing(const TMainForm& form) { return form.FState->FListRefreshing; }
    static quint64 ListsAsked(const TMainForm& form) { return form.FState->FListAsked; }
    static int ListReadings(const TMainForm& form) { return form.FState->FListReadings; }
    // A list asked for now; its answer is handed over as the worker would.
    static quint64 AskList(TMainForm& form) { return ++form.FState->FListAsked; }
    static void HandOver(TMainForm& form, quint64 serial, const std::shared_ptr<TListAnswer>& answer)
    {
        form.HandOverList(serial, answer, true);
    }
};
}  // namespace pelidor

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::TStandInPages;
using pelidor::test::TStandInParts;
using pelidor::test::WaitUntil;
using pelidor::test::WriteFileBytes;

namespace {

class MainFormTest : public EnvTest {
protected:
    void SetUp() override
    {
        Reset();
        InstallLocalBackend();
        pelidor::testing::SetErrorBoxHook([this](const QString& text) { Boxes << text; });
    }
    void TearDown() override
    {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
        pelidor::testing::SetErrorBoxHook({});
    }
    static void Reset() { pelidor::test::ResetWindowState(); }
    QString SettingsFile() const { return Env.ConfigFolder() + QStringLiteral("/settings.ini"); }
    QString LogFile() const { return Env.ConfigFolder() + QStringLiteral("/pelidor.log"); }
    QStringList LogLines() const
    {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(ReadFileBytes(LogFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(21);
        return lines;
    }
    void SaveSettings(const std::function<void(TAppSettings&)>& change)
    {
        TAppSettings settings;
        settings.Load();
        change(settings);
        settings.Save();
    }
    QStringList Boxes;
};

}  // namespace

TEST_F(MainFormTest, BuildsItsPagesStatusRowAndTimers)
{
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), QLatin1String("Pelidorion 0.1.255-R"));
    ASSERT_EQ(form.Tabs()->count(), 7);
    const QStringList titles = {"Today", "Computers", "Alerts", "Apps", "Documents", "Settings", "Customers"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(form.Tabs()->tabText(i), titles[i]);
    EXPECT_FALSE(form.Tabs()->tabBar()->isVisible());
    // The menu lists the pages in menu order, Customers second.
    ASSERT_EQ(form.MenuButtons().size(), 7);
    QLayout* menu = form.MenuPanel()->layout();
    for (int position = 0; position + 1 < 7; ++position)
        EXPECT_LT(menu->indexOf(form.MenuButtons()[PageAtMenuPosition(position)]),
                  menu->indexOf(form.MenuButtons()[PageAtMenuPosition(position + 1)]));
    EXPECT_EQ(PageAtMenuPosition(1), int(piCustomers));
    EXPECT_TRUE(form.MenuButtons()[piToday]->isChecked());
    EXPECT_EQ(form.StatusText(), QLatin1String("Ready"));
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Standalone"));
    EXPECT_EQ(form.VersionLabel()->text(), QLatin1String("Version 0.1.255-R"));
    EXPECT_GE(form.VersionLabel()->width(), 120);

    EXPECT_EQ(form.ConnTimer()->interval(), 2000);
    EXPECT_TRUE(form.ConnTimer()->isActive());
    EXPECT_EQ(form.StartCheckTimer()->interval(), 4000);
    EXPECT_TRUE(form.StartCheckTimer()->isActive());
    EXPECT_EQ(form.IconTimer()->interval(), 800);
    EXPECT_EQ(form.ScTimer()->interval(), 20000);
    EXPECT_EQ(form.UpdateTimer()->interval(), 60000);
    // Standalone: the refresh follows [SyncroTest] RefreshMinutes (2 by default).
    EXPECT_TRUE(form.RefreshTimer()->isActive());
    EXPECT_EQ(form.RefreshTimer()->interval(), 120000);
    EXPECT_NE(form.StoreListener(), 0);
    EXPECT_EQ(ProcessSettings(), &form.Settings());
    EXPECT_EQ(HealthSettings(), &form.Settings());
    // No RMM download is queued, so the RMM computers no longer count as not yet known.
    EXPECT_FALSE(SyncroFirstLoadPending());

    // Later ticks of the ScreenConnect and update timers.
    QMetaObject::invokeMethod(form.ScTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(form.ScTimer()->interval(), 3600000);
    QMetaObject::invokeMethod(form.UpdateTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(form.UpdateTimer()->interval(), 1800000);
}

TEST_F(MainFormTest, AFailingStepIsReportedSkippedAndListedForTheStartCheck)
{
    auto pages = std::make_shared<TStandInPages>();
    pages->Builders[piAlerts] = [](TMainForm&) { throw Exception(QStringLiteral("The alerts could not be drawn.")); };
    TMainForm form(nullptr, pages);
    const QStringList lines = LogLines();
    const qsizetype building = lines.indexOf(QStringLiteral("Start: building the Alerts page..."));
    ASSERT_GE(building, 0);
    EXPECT_EQ(lines[building + 1], QLatin1String("Building the Alerts page: The alerts could not be drawn. (Exception)"));
    EXPECT_EQ(lines[building + 2], QLatin1String("Start: building the Apps page..."));
    EXPECT_TRUE(lines.filter(QStringLiteral("Start: the Alerts page done")).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("Window built.")));
    EXPECT_EQ(form.StatusText(), QLatin1String("Building the Alerts page: The alerts could not be drawn. (Exception)"));
    // The failed page keeps an empty tab, so every later page keeps its index.
    ASSERT_EQ(form.Tabs()->count(), 7);
    EXPECT_EQ(form.Tabs()->tabText(piAlerts), QLatin1String("Alerts"));
    EXPECT_EQ(form.Tabs()->tabText(piApps), QLatin1String("Apps"));

    // An unexpected error before the start check joins the list; one after it is only reported.
    AppendMainLog(QStringLiteral("(marker)"));
    DeliverGuarded(nullptr, []() -> bool { throw EFileError(QStringLiteral("A timer failed.")); });
    EXPECT_EQ(LogLines().last(), QLatin1String("Unexpected error: A timer failed. (EFileError)"));
    EXPECT_EQ(form.StatusText(), QLatin1String("Unexpected error: A timer failed. (EFileError)"));

    form.StartCheck();
    EXPECT_TRUE(form.StartDone());
    EXPECT_FALSE(form.StartCheckTimer()->isActive());
    EXPECT_TRUE(form.StartupErrors().isEmpty());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], QStringLiteral("Something went wrong while Pelidorion started. It may still work in part.\r\n\r\n"
                                       "Building the Alerts page: Exception: The alerts could not be drawn.\r\n"
                                       "EFileError: A timer failed.\r\n\r\nLog file: ") +
                            LogFile());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("The window was not shown at the start; showing it now.")));
    EXPECT_TRUE(form.isVisible());

    DeliverGuarded(nullptr, []() -> bool { throw Exception(QStringLiteral("Later.")); });
    EXPECT_TRUE(form.StartupErrors().isEmpty());
    EXPECT_EQ(LogLines().last(), QLatin1String("Unexpected error: Later. (Exception)"));
}

TEST_F(MainFormTest, StartCheckWithoutFailuresShowsNoBoxEvenWhenItHadToShowTheWindow)
{
    TMainForm form;
    form.StartCheck();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_EQ(LogLines().filter(QStringLiteral("Top bar a few seconds after the start: ")).size(), 1);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("The window was not shown at the start; showing it now.")));
}

TEST_F(MainFormTest, UnreadableSettingsAreNeverOverwrittenByTheDefaults)
{
    QDir().mkpath(SettingsFile());  // exists, cannot be read
    {
        TMainForm form;
        const QStringList loading = LogLines().filter(QStringLiteral("Loading settings: "));
        ASSERT_EQ(loading.size(), 1);
        EXPECT_TRUE(loading[0].endsWith(QLatin1String("(EFileError)")));
        EXPECT_TRUE(form.SettingsUnread());
        EXPECT_TRUE(form.StatusText().startsWith(QLatin1String("settings.ini could not be read, so Pelidorion works with the default settings")));
        // The real defaults, not empty fields.
        EXPECT_EQ(form.Settings().Hotkey, QLatin1String("Ctrl+Alt+S"));
        EXPECT_EQ(form.Settings().Zoom, 100);
        EXPECT_EQ(form.Settings().ListRefreshMinutes, 5);
        EXPECT_TRUE(form.Settings().HealthColors);

        // The file becomes readable while the window runs (a slow network home, a fixed
        // permission): automatic saves leave it alone; a change by the user writes it.
        QDir().rmdir(SettingsFile());
        const QByteArray kept = "[Server]\nMode=server\nUrl=https://pelidor.example\nToken=kept\n";
        WriteFileBytes(SettingsFile(), kept);
        EXPECT_FALSE(form.SaveSettings(false));
        EXPECT_FALSE(form.SaveSettings(false));
        EXPECT_EQ(ReadFileBytes(SettingsFile()), kept);
        EXPECT_EQ(LogLines().filter(QStringLiteral("Settings: not saved")).size(), 1);
        form.Settings().Zoom = 120;
        EXPECT_TRUE(form.SaveSettings(true));
        EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains("Zoom=120"));
        EXPECT_FALSE(form.SettingsUnread());
        EXPECT_TRUE(form.SaveSettings(false));
    }

    // A missing file is no reason to hold back.
    QFile::remove(SettingsFile());
    TMainForm fresh;
    EXPECT_FALSE(fresh.SettingsUnread());
    EXPECT_TRUE(fresh.SaveSettings(false));
    EXPECT_TRUE(QFileInfo::exists(SettingsFile()));
}

TEST_F(MainFormTest, FirstRmmDownloadIsQueuedOnlyWithTokenAndSubdomain)
{
    SaveSettings([](TAppSettings& s) {
        s.StandaloneData = QStringLiteral("syncro");
        s.SyncroToken = QStringLiteral("token");
        s.SyncroSubdomain = QStringLiteral("  ");
    });
    {
        TMainForm form;
        EXPECT_FALSE(SyncroFirstLoadPending());
    }
    pelidor::testing::ResetProcessState();
    SetSyncroFirstLoadPending(true);
    SaveSettings([](TAppSettings& s) { s.SyncroSubdomain = QStringLiteral("acme"); });
    int downloads = 0;
    auto parts = std::make_shared<TStandInParts>();
    parts->SyncroDownload = [&downloads](TMainForm&, bool quiet) {
        EXPECT_TRUE(quiet);
        ++downloads;
    };
    TMainForm form(parts);
    // Queued: it begins only after the window is built.
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(SyncroFirstLoadPending());
    EXPECT_TRUE(WaitUntil([&] { return downloads == 1; }));
}

TEST_F(MainFormTest, ListRefreshTimerFollowsModeAndMinutes)
{
    TMainForm form;
    TAppSettings& s = form.Settings();
    struct Case {
        bool Server;
        int ListMinutes, SyncroMinutes;
        bool Active;
        int Interval;
    } cases[] = {
        {true, 5, 2, true, 300000}, {true, 0, 2, false, 0},   {true, -3, 2, false, 0},
        {false, 0, 3, true, 180000}, {false, 5, 0, false, 0}, {false, 5, 1000000, true, INT_MAX},
    };
    for (const Case& c : cases) {
        s.Mode = c.Server ? QStringLiteral("server") : QStringLiteral("standalone");
        s.ServerUrl = QStringLiteral("http://127.0.0.1:9");
        s.ApplyMode();
        s.ListRefreshMinutes = c.ListMinutes;
        s.SyncroRefreshMinutes = c.SyncroMinutes;
        form.ArmListRefresh();
        EXPECT_EQ(form.RefreshTimer()->isActive(), c.Active) << c.Server << " " << c.ListMinutes << " " << c.SyncroMinutes;
        if (c.Active) {
            EXPECT_EQ(form.RefreshTimer()->interval(), c.Interval);
        }
    }
}

TEST_F(MainFormTest, ComputerListReachesTheStoreAndAnUnchangedReReadLeavesItAlone)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Standalone (sample data)"));
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    // The start also reads the Today counts, which may read the list once more: let every
    // answer of the start arrive first.
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    WaitUntil([] { return false; }, 150);
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.StatusText().startsWith(QLatin1String("Updated ")));
    int changes = 0;
    const int handle = ComputerStore().Subscribe([&changes](int) { ++changes; });
    form.QuietListRefresh();
    EXPECT_TRUE(TMainFormTestAccess::ListRefreshing(form));
    ASSERT_TRUE(WaitUntil([&] { return !TMainFormTestAccess::ListRefreshing(form); }));
    EXPECT_EQ(changes, 0);
    ComputerStore().Unsubscribe(handle);
}

namespace {

// A list answer prepared with what the store holds now.
std::shared_ptr<TListAnswer> PreparedAnswer(const char* computers)
{
    auto answer = std::make_shared<TListAnswer>();
    JsonValue list = JsonValue::Parse(QByteArray("{\"computers\":") + computers + "}");
    answer->Text = list.ToCompactText();
    answer->List = TComputerStore::PrepareList(std::move(list), ComputerStore().TakeSnapshot());
    return answer;
}

}  // namespace

TEST_F(MainFormTest, ANewerListWinsAndOnePreparedBeforeAChangeIsPreparedAgain)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData() && BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();

    const quint64 older = TMainFormTestAccess::AskList(form);
    const quint64 newer = TMainFormTestAccess::AskList(form);
    const auto newerAnswer = PreparedAnswer(R"([{"id":2,"name":"Newer"}])");
    TMainFormTestAccess::HandOver(form, newer, newerAnswer);
    TMainFormTestAccess::HandOver(form, older, PreparedAnswer(R"([{"id":1,"name":"Older"}])"));
    EXPECT_EQ(JStr(ComputerStore().Find(2), u"name"), QStringLiteral("Newer"));
    EXPECT_EQ(ComputerStore().Find(1), nullptr);
    EXPECT_EQ(form.LastListText(), newerAnswer->Text);

    // A branch tag set while the list was prepared: the list is prepared again and shows it.
    const quint64 latest = TMainFormTestAccess::AskList(form);
    const auto stale = PreparedAnswer(R"([{"id":3,"name":"Latest"}])");
    BranchDb().SetTags(QStringLiteral("id:3"), QStringLiteral("Kunder > Lager"));
    TMainFormTestAccess::HandOver(form, latest, stale);
    EXPECT_EQ(ComputerStore().Find(3), nullptr);
    EXPECT_EQ(form.LastListText(), newerAnswer->Text);
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Find(3) != nullptr; }));
    EXPECT_EQ(JStr(ComputerStore().Find(3), u"branch_tags"), QStringLiteral("Kunder > Lager"));
    EXPECT_EQ(form.LastListText(), stale->Text);
}

TEST_F(MainFormTest, TheSameAnswerWithTheSameDataIsNotShownAgain)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData() && BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();
    int lists = 0;
    const int handle = ComputerStore().Subscribe([&lists](int id) { lists += id == 0 ? 1 : 0; });
    const char* const computers = R"([{"id":2,"name":"Same"},{"id":3,"name":"Other"}])";

    TMainFormTestAccess::HandOver(form, TMainFormTestAccess::AskList(form), PreparedAnswer(computers));
    EXPECT_EQ(lists, 1);
    TMainFormTestAccess::HandOver(form, TMainFormTestAccess::AskList(form), PreparedAnswer(computers));
    EXPECT_EQ(lists, 1);

    // The same answer after a favourite changed is prepared with it and shown.
    ComputerStore().SetFavorite(3, true);
    TMainFormTestAccess::HandOver(form, TMainFormTestAccess::AskList(form), PreparedAnswer(computers));
    EXPECT_EQ(lists, 2);
    // ... and a list that reached the store by another road is followed by the answer again.
    ComputerStore().Replace(JsonValue::Parse(QByteArray(R"({"computers":[{"id":9,"name":"Elsewhere"}]})")));
    TMainFormTestAccess::HandOver(form, TMainFormTestAccess::AskList(form), PreparedAnswer(computers));
    EXPECT_EQ(lists, 4);
    EXPECT_EQ(JStr(ComputerStore().Find(2), u"name"), QStringLiteral("Same"));
    ComputerStore().Unsubscribe(handle);
}

// A window without a list that asks for it while its reading runs waits for that reading
// instead of starting a second; with nothing under way it reads.
TEST_F(MainFormTest, AListAskedForWhileItIsReadIsNotReadTwice)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData() && BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();
    const quint64 asked = TMainFormTestAccess::ListsAsked(form);
    form.RefreshComputers();
    form.RefreshComputersUnlessReading();
    EXPECT_EQ(TMainFormTestAccess::ListsAsked(form), asked + 1);
    ASSERT_TRUE(WaitUntil([&form] { return TMainFormTestAccess::ListReadings(form) == 0; }));
    form.RefreshComputersUnlessReading();
    EXPECT_EQ(TMainFormTestAccess::ListsAsked(form), asked + 2);
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
}

namespace {

// A page's part that tells what it was made with.
struct TCountPart : TListPart {
    int State = 0;
    int Count = 0;
    const JsonValue* Of = nullptr;
};

// Registers "count" (made for the state's value when the list is asked for) and "fails".
void RegisterCountParts(const int& state)
{
    MainFormParts().ListParts[QStringLiteral("count")] = [&state](TPageWindow&) -> TListPartWork {
        return [made = state](const JsonValue* computers, const TListSortKeys& keys) -> std::shared_ptr<const TListPart> {
            auto part = std::make_shared<TCountPart>();
            part->State = made;
            part->Count = keys.Count();
            part->Of = computers;
            return part;
        };
    };
    MainFormParts().ListParts[QStringLiteral("fails")] = [](TPageWindow&) -> TListPartWork {
        return [](const JsonValue*, const TListSortKeys&) -> std::shared_ptr<const TListPart> {
            throw std::runtime_error("The part could not be made.");
        };
    };
}

}  // namespace

// The pages' parts are made with the list as it is prepared, for the state of the moment the
// list was asked for; they are given while that list is shown unchanged and never for
// another list. A part that fails leaves the list shown and its page reading it.
TEST_F(MainFormTest, APagesPartHoldsForTheListItWasMadeWithWhileItIsUnchanged)
{
    int state = 1;
    RegisterCountParts(state);
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData() && BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();
    auto part = form.ListPart<TCountPart>(QStringLiteral("count"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Of, ComputerStore().Computers());
    EXPECT_EQ(part->Count, ComputerStore().Computers()->Count());
    EXPECT_EQ(part->State, 1);
    EXPECT_EQ(form.ShownListPart(QStringLiteral("fails")), nullptr);
    EXPECT_EQ(form.ShownListPart(QStringLiteral("unknown")), nullptr);
    EXPECT_TRUE(ReadFileBytes(LogFile()).contains("Preparing the list for a page (fails): The part could not be made."));

    // One computer changed: the part may no longer fit.
    const int id = JInt(ComputerStore().Computers()->At(0), u"id");
    ComputerStore().ComputerChanged(id);
    EXPECT_EQ(form.ShownListPart(QStringLiteral("count")), nullptr);

    // The list read again (a favourite changed, so it is shown anew) with the state of then.
    state = 2;
    ComputerStore().SetFavorite(id, true);
    const quint64 serial = ComputerStore().ListSerial();
    form.RefreshComputers();
    state = 3;  // changed after the list was asked for: not what the part was made for
    ASSERT_TRUE(WaitUntil([serial] { return ComputerStore().ListSerial() != serial && BackgroundWorkCount() == 0; }));
    part = form.ListPart<TCountPart>(QStringLiteral("count"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->State, 2);
    EXPECT_EQ(part->Of, ComputerStore().Computers());

    // A list that comes without parts, or by another road, has none.
    TMainFormTestAccess::HandOver(form, TMainFormTestAccess::AskList(form), PreparedAnswer(R"([{"id":987654,"name":"New"}])"));
    ASSERT_NE(ComputerStore().Find(987654), nullptr);
    EXPECT_EQ(form.ShownListPart(QStringLiteral("count")), nullptr);
    form.RefreshComputers();
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Find(987654) == nullptr && BackgroundWorkCount() == 0; }));
    ASSERT_TRUE(form.ShownListPart(QStringLiteral("count")));
    ComputerStore().Replace(JsonValue::Parse(QByteArray(R"({"computers":[{"id":5}]})")));
    EXPECT_EQ(form.ShownListPart(QStringLiteral("count")), nullptr);
}

// A page built after the first picture hears the list that came while it waited and gets
// the parts made with that list.
TEST_F(MainFormTest, APageBuiltLateGetsThePartsOfTheListThatCameMeanwhile)
{
    int state = 7;
    RegisterCountParts(state);
    MainFormParts().FinishAfterFirstPicture = true;
    QList<int> heard;  // the part's state (0: none) each time the late page hears a new list
    TMainForm* window = nullptr;
    auto pages = std::make_shared<TStandInPages>();
    pages->Builders[piAlerts] = [&heard, &window](TMainForm& form) {
        QWidget* tab = form.AddPage(PageTitle(piAlerts));
        window = &form;
        QObject::connect(form.Events(), &TWindowEvents::StoreChanged, tab, [&heard, &form](int what) {
            if (what != 0)
                return;
            const auto part = form.ListPart<TCountPart>(QStringLiteral("count"));
            heard << (part && part->Of == ComputerStore().Computers() ? part->State : 0);
        });
    };
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form(nullptr, pages);
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData() && BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.PageWaits(piAlerts));
    EXPECT_EQ(window, nullptr);
    form.FinishStart();
    ASSERT_EQ(window, &form);
    EXPECT_EQ(heard, QList<int>({7}));
}

TEST_F(MainFormTest, ClosingWhileAListIsPreparedDropsItSafely)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    auto* form = new TMainForm;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData() && BackgroundWorkCount() == 0; }));
    QCoreApplication::processEvents();
    const QByteArray shown = ComputerStore().Computers()->ToCompact();

    form->RefreshComputers();
    const auto stale = PreparedAnswer(R"([{"id":987654,"name":"Late"}])");
    BranchDb().SetTags(QStringLiteral("id:987654"), QStringLiteral("Kunder"));
    TMainFormTestAccess::HandOver(*form, TMainFormTestAccess::AskList(*form), stale);
    EXPECT_EQ(ComputerStore().Find(987654), nullptr);
    delete form;
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(ComputerStore().Find(987654), nullptr);
    EXPECT_EQ(ComputerStore().Computers()->ToCompact(), shown);
}

TEST_F(MainFormTest, CarriedNoteIsSavedThenTheOldKeyLetGo)
{
    SaveSettings([](TAppSettings& s) { s.StandaloneData = QStringLiteral("demo"); });
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    const int id = JInt(ComputerStore().Computers()->At(0), u"id");
    TCarriedNote note;
    note.Id = id;
    note.FromKey = QStringLiteral("OLD-KEY-1");
    note.Tags = QStringList({"front desk", "printer"});
    note.Description = QStringLiteral("Reception PC");
    form.SaveCarriedNote(note);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(LogFile()).contains("Moved tags and description of OLD-KEY-1"); }));
    const QByteArray notes = ReadFileBytes(NotesFilePath(false));
    EXPECT_TRUE(notes.contains("Reception PC"));
    EXPECT_TRUE(notes.contains("front desk"));
}

TEST_F(MainFormTest, PopOutWindows)
{
    // The pop-outs take the pages of their main window.
    auto pages = std::make_shared<TStandInPages>();
    TMainForm main(nullptr, pages);
    pages->Builders[piDocuments] = [](TMainForm&) { throw Exception(QStringLiteral("No profile.")); };
    TPopOutWindow documents(&main, piDocuments, QString());
    EXPECT_TRUE(documents.IsPopOut());
    EXPECT_EQ(documents.StoreListener(), 0);
    EXPECT_FALSE(documents.StartCheckTimer()->isActive());
    EXPECT_TRUE(documents.Settings().ReadOnly);
    EXPECT_FALSE(documents.MenuPanel()->isVisibleTo(&documents));
    EXPECT_EQ(documents.StatusText(),
              QLatin1String("Part of this window could not be built: Building the Documents page: Exception: No profile."));
    EXPECT_TRUE(documents.StartupErrors().isEmpty());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Pop-out window: building it (page 4)...")));
    EXPECT_EQ(LogLines().last(), QLatin1String("Pop-out window built."));
    EXPECT_EQ(ProcessSettings(), &main.Settings());

    pages->Builders.clear();
    TPopOutWindow computers(&main, piComputers, QString());
    EXPECT_NE(computers.StoreListener(), 0);
    EXPECT_EQ(computers.windowTitle(), QLatin1String("Computers - Pelidorion"));
    EXPECT_EQ(computers.Tabs()->currentIndex(), int(piComputers));
}

TEST_F(MainFormTest, ReportsAndSlowLines)
{
    TMainForm form;
    form.ReportError(QStringLiteral("Saving settings"), Exception(QString()));
    EXPECT_EQ(form.StatusText(), QLatin1String("Saving settings:  (Exception)"));
    EXPECT_EQ(LogLines().last(), QLatin1String("Saving settings:  (Exception)"));
    const QString stamp = QString::fromUtf8(ReadFileBytes(LogFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).last().left(21);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  $")).match(stamp).hasMatch());

    form.LogIfSlow(QStringLiteral("Building the computer list"), 249);
    EXPECT_EQ(LogLines().last(), QLatin1String("Saving settings:  (Exception)"));
    form.LogIfSlow(QStringLiteral("Building the computer list"), 250);
    EXPECT_EQ(LogLines().last(), QLatin1String("Slow: Building the computer list took 250 ms"));

    // The settings folder deleted while the program runs: the next line makes it again.
    QDir(Env.ConfigFolder()).removeRecursively();
    form.LogLine(QStringLiteral("Still here."));
    EXPECT_EQ(LogLines(), QStringList({"Still here."}));
}

namespace {

// A window that places a holder itself, as a cover is placed, not by a layout: it may be lower
// or narrower than the content that lies in the holder's layout. The content needs part's size.
struct THolderWindow {
    explicit THolderWindow(QSize part)
    {
        window.resize(400, 400);
        holder = new QWidget(&window);
        auto* outer = new QVBoxLayout(holder);
        outer->setContentsMargins(0, 0, 0, 0);
        content = new QWidget(holder);
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QStringLiteral("part"), content);
        label->setMinimumSize(part);
        inner->addWidget(label);
        outer->addWidget(content);
    }
    QScrollArea* Scroll() const { return holder->findChild<QScrollArea*>(QStringLiteral("HolderScroll")); }

    QWidget window;
    QWidget* holder;
    QWidget* content;
};

// A holder with content that needs height wanted: the content stays where it is while the
// holder holds it, and moves into a scroll area (which then stays) once the holder is lower.
TEST(PageScroll, ContentMovesIntoAScrollAreaOnlyOnceTheHolderIsTooLow)
{
    THolderWindow w(QSize(0, 300));
    QWidget& holder = *w.holder;
    ScrollWhenTooHigh(&holder, w.content, QStringLiteral("HolderScroll"));

    holder.setGeometry(0, 0, 200, 400);
    w.window.show();
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(w.Scroll(), nullptr);
    EXPECT_EQ(w.content->parentWidget(), &holder);

    holder.setGeometry(0, 0, 200, 150);
    ASSERT_TRUE(WaitUntil([&] { return w.Scroll() != nullptr; }, 2000));
    EXPECT_EQ(w.Scroll()->widget(), w.content);
    EXPECT_EQ(holder.layout()->count(), 1);
    WaitUntil([] { return false; }, 30);
    EXPECT_GT(w.Scroll()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(w.content->autoFillBackground());  // the holder's fill shows through

    holder.setGeometry(0, 0, 200, 400);  // room again: it stays in the scroll area, which has nothing to scroll
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(w.Scroll()->widget(), w.content);
    EXPECT_EQ(w.Scroll()->verticalScrollBar()->maximum(), 0);
}

// Content wider than its holder scrolls sideways where the ways say so. Sideways alone, the
// content keeps the area's height even where it asks for more, and a holder that is only too
// low leaves it where it is.
TEST(PageScroll, ContentTooWideForItsHolderScrollsSidewaysWhereTheWaysSaySo)
{
    struct TCase {
        TScrollWays Ways;
        QSize Part;
        bool Scrolls;
        bool Down;  // the area scrolls down as well
    };
    const TCase cases[] = {
        {TScrollWays::Down, {300, 0}, false, false},
        {TScrollWays::DownAndSideways, {300, 0}, true, false},
        {TScrollWays::DownAndSideways, {300, 300}, true, true},
        {TScrollWays::Sideways, {300, 300}, true, false},
        {TScrollWays::Sideways, {0, 300}, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.Ways) << " " << c.Part.width() << "x" << c.Part.height());
        THolderWindow w(c.Part);
        ScrollWhenTooHigh(w.holder, w.content, QStringLiteral("HolderScroll"), c.Ways);
        w.holder->setGeometry(0, 0, 200, 150);
        w.window.show();
        if (!c.Scrolls) {
            WaitUntil([] { return false; }, 30);
            EXPECT_EQ(w.Scroll(), nullptr);
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return w.Scroll() != nullptr; }, 2000));
        EXPECT_EQ(w.Scroll()->widget(), w.content);
        WaitUntil([] { return false; }, 30);
        EXPECT_GT(w.Scroll()->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(w.Scroll()->verticalScrollBar()->maximum() > 0, c.Down);
        if (c.Ways == TScrollWays::Sideways) {
            EXPECT_EQ(w.content->height(), w.Scroll()->viewport()->height());
            EXPECT_EQ(w.content->width(), 300);
            w.holder->setGeometry(0, 0, 500, 120);  // wider than the content, and lower
            WaitUntil([] { return false; }, 30);
            EXPECT_EQ(w.content->size(), w.Scroll()->viewport()->size());
            EXPECT_EQ(w.Scroll()->horizontalScrollBar()->maximum(), 0);
        }
    }
}

}  // namespace
