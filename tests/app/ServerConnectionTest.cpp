/*
 * Tests how the main window works with a server: sign-in, access areas, the connection label, the
 * computer list, settings upload and sync. Each window test runs a real TMainForm against a
 * FixtureServer on this computer, whose answers the test changes while the window is running.
 * Requests are answered in the background, so tests wait with WaitUntil() for one condition or
 * with Settle() for the work to end before they check anything. Where time matters, a ManualClock
 * replaces the clock and the connection timer is stopped, so that ticks and minutes come from the
 * test alone. UseServer() must run before a window that is to start in server mode is built.
 */
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/PopOutWindow.h"
#include "app/ServerConnection.h"

#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "platform/DateTime.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"
#include "support/TestEnv.h"
#include "support/WindowStandIns.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <atomic>

using namespace pelidor;
using pelidor::test::ClockScope;
using pelidor::test::EnvTest;
using pelidor::test::FixtureAnswer;
using pelidor::test::FixtureRequest;
using pelidor::test::FixtureServer;
using pelidor::test::ManualClock;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;

namespace {

// Times below count from 09:26:53. Seventy minutes earlier is 08:16:53 and five minutes earlier is
// 09:21:53; the short texts cut the seconds off, giving 08:16 and 09:21.
const QDateTime kStart(QDate(2026, 3, 14), QTime(9, 26, 53));

TEST(ConnectionLabel, TextsColoursAndHintsByState)
{
    auto clock = std::make_shared<ManualClock>(kStart);
    ClockScope scope(clock);
    TAppSettings settings;
    settings.Mode = QStringLiteral("server");
    settings.ServerUrl = QStringLiteral("http://127.0.0.1:9");
    settings.ApplyMode();
    TServerConn conn;
    conn.Url = settings.ServerUrl;
    // Times in TServerConn are doubles that count days, and 0 stands for never: a case with LastOk
    // 0 reads "never online from this computer".
    const double tenPast = DaysFromDateTime(kStart.addSecs(-70 * 60));
    const struct {
        TServerState State;
        double LastOk;
        const char* Text;
        TAlphaColor Colour;
    } cases[] = {
        {ssUnknown, 0, "Server: checking...", ThemeMutedTextColor()},
        {ssOnline, tenPast, "Server: online", ThemeGoodColor()},
        {ssNoAnswer, tenPast, "Server: offline for 1 h 10 min (last online 08:16)", ThemeBadColor()},
        {ssServerDown, 0, "Server: not working for 5 min (never online from this computer)", ThemeBadColor()},
        {ssDatabaseDown, tenPast, "Server: database unreachable for 1 h 10 min (last online 08:16)", ThemeWarnColor()},
        {ssKeyRejected, 0, "Server: key not accepted", ThemeWarnColor()},
    };
    for (const auto& c : cases) {
        conn.State = c.State;
        conn.LastOk = c.LastOk;
        // Five minutes back in all cases, yet the label's span runs from LastOk where there is
        // one: the offline case says 1 h 10 min, and the "not working" case, with LastOk 0, says 5
        // min. The hint's "Since 09:21" names this time itself.
        conn.FailingSince = DaysFromDateTime(kStart.addSecs(-5 * 60));
        const TConnView view = ConnView(conn, settings, QStringLiteral("Ana"), kStart);
        EXPECT_EQ(view.Text, QLatin1String(c.Text));
        EXPECT_EQ(view.Colour, c.Colour) << c.Text;
        EXPECT_TRUE(view.Hint.endsWith(QLatin1String(" Click to open Settings > Server.")));
        EXPECT_EQ(view.Hint.contains(QLatin1String(" Since 09:21; ")), c.State != ssUnknown && c.State != ssOnline)
            << c.Text;
    }
    conn.State = ssOnline;
    conn.LastOk = tenPast;
    EXPECT_TRUE(ConnView(conn, settings, "Ana", kStart).Hint.contains(QLatin1String(" as Ana. Last answer at 08:16:53.")));

    // The last online time of settings.ini counts only for the same address.
    settings.LastOnline = DaysFromDateTime(kStart.addSecs(-60));
    settings.LastOnlineUrl = QStringLiteral("HTTP://127.0.0.1:9");
    conn.LastOk = 0;
    EXPECT_EQ(LastOnlineTime(conn, settings), kStart.addSecs(-60));
    settings.LastOnlineUrl = QStringLiteral("http://127.0.0.1:10");
    EXPECT_FALSE(LastOnlineTime(conn, settings).isValid());

    // conn still says ssOnline, but in standalone mode the label does not follow it. ApplyMode()
    // is called after the fields are changed, as above.
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = QStringLiteral("DEMO");
    settings.ApplyMode();
    EXPECT_EQ(ConnView(conn, settings, {}, kStart).Text, QLatin1String("Standalone (sample data)"));
    EXPECT_EQ(ConnView(conn, settings, {}, kStart).Colour, ThemeMutedTextColor());
}

TEST(ConnectionLabel, ChecksEveryMinuteOnlineAndEveryHalfMinuteOtherwise)
{
    TServerConn conn;
    EXPECT_TRUE(ConnCheckDue(conn, kStart));  // none made yet
    conn.LastTry = DaysFromDateTime(kStart);
    // Both limits are inclusive and count from LastTry: 60 seconds while online, 30 in the other
    // states tried here. At 59 and 29 seconds no check is due yet.
    const struct {
        TServerState State;
        int Seconds;
        bool Due;
    } cases[] = {{ssOnline, 59, false}, {ssOnline, 60, true}, {ssNoAnswer, 29, false}, {ssNoAnswer, 30, true},
                 {ssUnknown, 30, true}, {ssKeyRejected, 29, false}};
    for (const auto& c : cases) {
        conn.State = c.State;
        EXPECT_EQ(ConnCheckDue(conn, kStart.addSecs(c.Seconds)), c.Due) << c.State << " " << c.Seconds;
    }
}

// Gives a test a local server and empty process-wide state. The answers for the signed-in user and
// the computer list are looked up at each request, so SetMe() and SetList() change what a running
// window gets next. Building a TMainForm in server mode already starts a connection check and a
// list read, so answers that the start depends on are set before that.
class ServerTest : public EnvTest {
protected:
    void SetUp() override
    {
        // Stores and settings outlive a single test, so each starts from a reset and does not rely
        // on the one before it having finished well.
        Reset();
        InstallLocalBackend();
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), [this](const FixtureRequest&) {
            // Counted as soon as the request arrives, before the answer is looked up, so a delayed
            // or dropped answer counts too.
            ++MeCalls;
            return Me();
        });
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/computers"), [this](const FixtureRequest&) {
            // Status, body and delay are read under one lock, so a request cannot get the status
            // of one SetList() call with the body of another.
            std::lock_guard<std::mutex> lock(Lock);
            FixtureAnswer answer = FixtureAnswer::Json(ListStatus, List);
            answer.DelayMs = ListDelayMs;
            return answer;
        });
        Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/summary"),
                  FixtureAnswer::Json(200, R"({"computers":2,"last_sync":{"status":"ok"}})"));
        // Paths without a handler of their own get 200 and an empty object, so side requests of
        // the window do not disturb a test.
        Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    }
    void TearDown() override
    {
        // Work in the background may still use the stores, so it gets up to 5 seconds to end
        // before Reset() clears them.
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        Reset();
    }
    static void Reset() { pelidor::test::ResetWindowState(); }
    // Returns a copy made under the lock, so SetMe() can replace the answer while the old one is
    // still being sent.
    FixtureAnswer Me()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return MeAnswer;
    }
    void SetMe(FixtureAnswer answer)
    {
        std::lock_guard<std::mutex> lock(Lock);
        MeAnswer = std::move(answer);
    }
    void SetList(int status, const QByteArray& body)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ListStatus = status;
        List = body;
    }
    // Writes the settings that the next window loads at its start. Load() comes first so that
    // whatever else is saved is kept.
    void UseServer(const QString& areas = {})
    {
        TAppSettings settings;
        settings.Load();
        settings.Mode = QStringLiteral("server");
        settings.ServerUrl = Server.BaseUrl();
        settings.ServerToken = QStringLiteral("tech-key");
        settings.ServerAreas = areas;
        settings.Save();
    }
    static void Settle() { pelidor::test::SettleWindows(); }
    // Counts over the life of Server, not since the last Reset(), so a test that starts a second
    // window has to add the first one's requests.
    int ListRequests() const
    {
        int count = 0;
        for (const FixtureRequest& r : Server.Requests())
            count += r.Method == QLatin1String("GET") && r.PathOnly() == QLatin1String("/api/v1/computers");
        return count;
    }
    // Reads the log file anew at each call, so it can be polled in WaitUntil(). Callers join the
    // lines before they search, because contains() on a QStringList matches whole entries and not
    // parts of them.
    QStringList LogText() const
    {
        return QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    FixtureServer Server;
    // Guards MeAnswer, ListStatus, ListDelayMs and List. MeCalls is atomic instead, because its
    // handler raises it without holding the lock.
    std::mutex Lock;
    FixtureAnswer MeAnswer = FixtureAnswer::Json(200, R"({"name":"Ana","areas":["msp","office"]})");
    int ListStatus = 200;
    int ListDelayMs = 0;
    QByteArray List = R"({"computers":[{"id":1,"name":"PC-1"}]})";
    std::atomic<int> MeCalls{0};
};

TEST_F(ServerTest, SignInSavesTheServerOnlyWhenThePersonalKeyIsAccepted)
{
    int reloads = 0;
    TMainForm form;
    // Counts how often the pages are told to read their profile again. The 1 expected at the end
    // also proves that the two refusals did not fire it.
    QObject::connect(form.Events(), &TWindowEvents::ProfileChanged, [&reloads] { ++reloads; });
    Settle();
    EXPECT_FALSE(form.Settings().IsServer());

    const struct {
        int Status;
        QByteArray Body;
        const char* Message;
    } refusals[] = {
        {401, R"({"detail":"bad key"})", "Could not connect: The backend did not accept the API token. Check Settings."},
        {403, R"({"detail":"shared"})",
         "Could not connect: That is the server's shared key, which belongs to nobody. Ask whoever runs the server "
         "for your personal key (add-technician)."},
    };
    for (const auto& r : refusals) {
        SetMe(FixtureAnswer::Json(r.Status, r.Body));
        // Returns at once with "Connecting to" in the status line. The verdict comes later through
        // the event loop, so it has to be waited for.
        form.ConnectToServer(Server.BaseUrl(), QStringLiteral("some-key"));
        EXPECT_TRUE(form.StatusText().startsWith(QLatin1String("Connecting to http://127.0.0.1:")));
        ASSERT_TRUE(WaitUntil([&] { return form.StatusText().startsWith(QLatin1String("Could not connect")); }));
        EXPECT_EQ(form.StatusText(), QLatin1String(r.Message));
        EXPECT_FALSE(form.Settings().IsServer());
        // Loaded from disk, because the form's own settings could be right while the file already
        // named the server.
        TAppSettings saved;
        saved.Load();
        EXPECT_FALSE(saved.IsServer());
    }

    SetMe(FixtureAnswer::Json(200, R"({"name":"Ana","areas":["office"],"admin":false,"can_publish":true})"));
    form.ConnectToServer(Server.BaseUrl(), QStringLiteral("tech-key"));
    ASSERT_TRUE(WaitUntil([&] { return form.StatusText().startsWith(QLatin1String("Connected to the server as Ana.")); }));
    Settle();
    EXPECT_EQ(Server.LastRequest().Header(u"Authorization"), QLatin1String("Bearer tech-key"));
    TAppSettings saved;
    saved.Load();
    EXPECT_TRUE(saved.IsServer());
    EXPECT_EQ(saved.ServerUrl, Server.BaseUrl());
    EXPECT_EQ(saved.ServerAreas, QLatin1String("office"));
    EXPECT_TRUE(form.CanPublish());
    EXPECT_EQ(GetSignedInName(), QLatin1String("Ana"));
    // The pages that keep their settings in a profile read them from the server now.
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(LogText().join('\n').contains(QLatin1String("Where Pelidorion works: server")));
    // "office" only: the computer pages leave the menu and the window leaves Today.
    EXPECT_FALSE(form.MenuButtons()[piComputers]->isVisibleTo(form.MenuPanel()));
    EXPECT_TRUE(form.MenuButtons()[piDocuments]->isVisibleTo(form.MenuPanel()));
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piApps));
}

TEST_F(ServerTest, RightsChangedOnTheServerMoveThePagesAtTheNextCheck)
{
    // Saved areas and server agree on "office" at the start, so the menu changes below come from
    // the checks that follow.
    UseServer(QStringLiteral("office"));
    SetMe(FixtureAnswer::Json(200, R"({"name":"Ana","areas":["office"]})"));
    TMainForm form;
    Settle();
    EXPECT_FALSE(form.MenuButtons()[piToday]->isVisibleTo(form.MenuPanel()));

    SetMe(FixtureAnswer::Json(200, R"({"name":"Ana","areas":["msp","office"]})"));
    const int before = Server.RequestCount();
    form.ConnCheckNow();
    ASSERT_TRUE(WaitUntil([&] { return form.MenuButtons()[piToday]->isVisibleTo(form.MenuPanel()); }));
    // "msp" gained: the computer list is read at once.
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Computers() != nullptr; }));
    // The list, once shown, says when it was read; the message below must come after that.
    ASSERT_TRUE(WaitUntil([&] { return form.StatusText().startsWith(QLatin1String("Updated ")); }));
    Settle();
    EXPECT_GT(Server.RequestCount(), before);
    EXPECT_TRUE(LogText().join('\n').contains(QLatin1String("Access areas from the server: msp,office")));

    // Only "office" lost: the message begins with Documents and Apps, and a shown Apps
    // page is left for the first usable one.
    form.ShowPage(piApps);
    SetMe(FixtureAnswer::Json(200, R"({"name":"Ana","areas":["msp"]})"));
    form.ConnCheckNow();
    ASSERT_TRUE(WaitUntil([&] { return !form.MenuButtons()[piApps]->isVisibleTo(form.MenuPanel()); }));
    // Read without a further wait: the message has to be there as soon as the menu has changed.
    EXPECT_EQ(form.StatusText(), QLatin1String("Documents and Apps are no longer available to you."));
    EXPECT_EQ(form.Tabs()->currentIndex(), int(piToday));
    Settle();

    // No "areas" member: both areas, and the log says so.
    SetMe(FixtureAnswer::Json(200, R"({"name":"Ana","admin":false})"));
    form.ConnCheckNow();
    ASSERT_TRUE(WaitUntil([&] { return LogText().join('\n').contains(QLatin1String("not said (both)")); }));
}

TEST_F(ServerTest, ConnectionLabelFollowsTheStateOnAControlledClock)
{
    auto clock = std::make_shared<ManualClock>(kStart);
    ClockScope scope(clock);
    UseServer();
    TMainForm form;
    // From here ticks come from the test alone. The window began its first check while it was
    // being built, which is why the label still says "checking".
    form.ConnTimer()->stop();
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Server: checking..."));
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    Settle();
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Server: online"));
    EXPECT_TRUE(LogText().join('\n').contains(QLatin1String("Server connection: Server: online")));
    // The first result is logged, but not the "checking" text before it.
    EXPECT_FALSE(LogText().join('\n').contains(QLatin1String("Server connection: Server: checking")));
    TAppSettings saved;
    saved.Load();
    EXPECT_EQ(saved.LastOnlineUrl, Server.BaseUrl());

    // The ticks ask again only after a minute of quiet while online.
    const int calls = MeCalls;
    // The last try was at 09:26:53. At 09:27:52 nothing is due; one second later the minute is
    // full and the tick starts a check.
    clock->Advance(59000);
    form.ConnTimerTick();
    EXPECT_FALSE(form.ConnChecking());
    clock->Advance(1000);
    form.ConnTimerTick();
    EXPECT_TRUE(form.ConnChecking());
    form.ConnTimerTick();  // one check at a time
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    EXPECT_EQ(MeCalls, calls + 1);

    // The server goes away: offline, with a span that grows without a change of state.
    SetMe(FixtureAnswer::Dropped());
    // Now 09:28:53, and the check fails. The last answer came at 09:27:53, so the label says "1
    // min" and "last online 09:27".
    clock->Advance(60000);
    form.ConnTimerTick();
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    Settle();
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Server: offline for 1 min (last online 09:27)"));
    EXPECT_TRUE(form.ConnLabel()->toolTip().contains(QLatin1String("cannot be reached")));
    clock->Advance(29000);
    form.ConnTimerTick();
    EXPECT_FALSE(form.ConnChecking());  // 30 s after a failure
    // At 09:29:23 the retry is due and fails as well. Only 90 seconds have passed since the last
    // answer, so the label stays at 1 min. The second batch of ticks finds no check due, as the
    // clock has not moved since that try.
    clock->Advance(1000);
    for (int i = 0; i < 15; ++i)
        form.ConnTimerTick();
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    for (int i = 0; i < 15; ++i)
        form.ConnTimerTick();
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Server: offline for 1 min (last online 09:27)"));
    // Now 09:29:54, 121 seconds after the last answer, which makes 2 min. It is also 31 seconds
    // after the last try, so the first tick checks again.
    clock->Advance(31000);
    for (int i = 0; i < 15; ++i)
        form.ConnTimerTick();
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    Settle();
    EXPECT_TRUE(form.ConnLabel()->text().startsWith(QLatin1String("Server: offline for 2 min")));

    // The key refused.
    SetMe(FixtureAnswer::Json(401, "{}"));
    // Asks at once, although no time has passed on the clock since the failed try.
    form.ConnCheckNow();
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    Settle();
    EXPECT_EQ(form.ConnLabel()->text(), QLatin1String("Server: key not accepted"));
}

TEST_F(ServerTest, TheHintNamesTheTechnicianAsSoonAsTheNameIsKnown)
{
    UseServer();
    TMainForm form;
    form.ConnTimer()->stop();  // no tick repaints the label
    Settle();
    ASSERT_EQ(form.ConnLabel()->text(), QLatin1String("Server: online"));
    EXPECT_TRUE(form.ConnLabel()->toolTip().contains(QLatin1String(" as Ana. Last answer at ")));

    // The name read after the connection check still reaches the hint at once.
    SetMe(FixtureAnswer::Json(200, R"({"name":"Bea Berg","areas":["msp","office"]})"));
    form.LoadServerUser();
    ASSERT_TRUE(WaitUntil([] { return GetSignedInName() == QLatin1String("Bea Berg"); }));
    // The wait above ends when the name is stored; this round of events lets anything queued for
    // the label run. No connection check is started in between.
    QApplication::processEvents();
    EXPECT_TRUE(form.ConnLabel()->toolTip().contains(QLatin1String(" as Bea Berg. Last answer at ")))
        << form.ConnLabel()->toolTip().toStdString();
}

TEST_F(ServerTest, AnOldVersionRefusedIsAnsweredWithOneUpdateCheckAMinute)
{
    auto clock = std::make_shared<ManualClock>(kStart);
    ClockScope scope(clock);
    UseServer();
    int checks = 0;
    auto parts = std::make_shared<pelidor::test::TStandInParts>();
    // Counts the update checks in place of running a real one.
    parts->UpdateCheck = [&checks](TMainForm&) { ++checks; };
    TMainForm form(parts);
    form.ConnTimer()->stop();
    Settle();
    // Set by hand, in place of a 426 answer from the server. The tick lowers the flag when it
    // starts the update check.
    ServerRefusedVersion().store(true);
    form.ConnTimerTick();
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(ServerRefusedVersion().load());
    EXPECT_TRUE(LogText().join('\n').contains(
        QLatin1String("The server said this version is too old (426); checking for updates.")));
    ServerRefusedVersion().store(true);
    clock->Advance(59000);
    // 59 seconds after the first check is too soon, and the flag stays up. If it were lowered
    // here, the refusal would be forgotten and the tick at 60 seconds would have nothing to act
    // on.
    form.ConnTimerTick();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(ServerRefusedVersion().load());  // kept for a later tick
    clock->Advance(1000);
    form.ConnTimerTick();
    EXPECT_EQ(checks, 2);

    // Declared after form and so destroyed before it, as the pop-out refers to its main window.
    TPopOutWindow popOut(&form, piComputers, QString());  // a pop-out leaves it to the main window
    ServerRefusedVersion().store(true);
    popOut.ConnTimerTick();
    EXPECT_TRUE(ServerRefusedVersion().load());
}

TEST_F(ServerTest, AListNestedDeepIsShownAndOneNestedTooDeepIsRefusedWithItsError)
{
    // A thousand nested arrays sit in a member of the first computer. The reader has to get
    // through them and still find the second computer, hence the count of 2.
    SetList(200, R"({"computers":[{"id":1,"name":"PC-1","later":)" + QByteArray(1000, '[') + QByteArray(1000, ']')
                     + R"(},{"id":2,"name":"PC-2"}]})");
    UseServer();
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Computers() != nullptr; }));
    Settle();
    EXPECT_EQ(ComputerStore().Computers()->Count(), 2);

    // Read on a worker thread: a clear error, and the list shown before stays.
    SetList(200, R"({"computers":)" + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "}");
    form.RefreshComputers();
    ASSERT_TRUE(WaitUntil([&] { return form.StatusText() == QStringLiteral("The backend answer was not JSON."); }));
    Settle();
    EXPECT_EQ(ComputerStore().Computers()->Count(), 2);
}

// Pages that want the list while one is on its way, or while it is prepared again because
// a tag changed meanwhile, wait for that one: one request per change.
TEST_F(ServerTest, OneListRequestServesEveryPageThatAsksUntilTheListIsShown)
{
    UseServer();
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Keeps the first answer on its way for 300 ms, long enough for the pages below to open
        // and ask while it is missing.
        ListDelayMs = 300;
    }
    // A preparation of a list waits until the test lets that many through.
    std::atomic<int> preparations{0};
    // Preparation number n goes on once this reaches n, so 1000 holds nothing back here.
    std::atomic<int> letThrough{1000};
    // Registers a list part that counts its runs and then waits for letThrough. It has to run off
    // the main thread, because the test itself raises the limit. The wait ends after 500 * 10 ms =
    // 5 seconds at the latest, so a failing test does not hang. Both counters are captured by
    // reference and are therefore declared before the windows that use them.
    const auto holdPreparations = [&] {
        MainFormParts().ListParts[QStringLiteral("hold")] = [&](TPageWindow&) -> TListPartWork {
            return [&](const JsonValue*, const TListSortKeys&) -> std::shared_ptr<const TListPart> {
                const int n = ++preparations;
                for (int i = 0; i < 500 && letThrough.load() < n; ++i)
                    QThread::msleep(10);
                return nullptr;
            };
        };
    };
    holdPreparations();
    {
        TMainForm form;  // the start asks for the list, and Today for its counts
        form.ShowPage(piComputers);  // opened while the list is on its way
        form.ShowPage(piAlerts);
        ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        Settle();
        EXPECT_EQ(ListRequests(), 1);
    }

    // Another start: a tag changes while the list is prepared, so it is prepared again; the
    // pages shown meanwhile ask for no other.
    Reset();
    // Registered again after Reset(), and before the window is built, so that its first
    // preparation is already held.
    holdPreparations();
    preparations = 0;
    // Holds the first preparation while the tag changes. With the limit at 1 it can finish, and
    // the counter reaching 2 shows that another pass has begun; the store is still empty, so the
    // outdated result was not shown.
    letThrough = 0;
    TMainForm form;
    ASSERT_TRUE(WaitUntil([&] { return preparations.load() == 1; }));
    BranchDb().SetTags(QStringLiteral("asset:1"), QStringLiteral("changed"));
    letThrough = 1;
    ASSERT_TRUE(WaitUntil([&] { return preparations.load() == 2; }));
    EXPECT_FALSE(ComputerStore().HasData());
    form.ShowPage(piComputers);
    form.ShowPage(piAlerts);
    letThrough = 1000;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    Settle();
    // One request from the first window and one from this one. Neither the tag change nor the two
    // pages added any.
    EXPECT_EQ(ListRequests(), 2);
}

TEST_F(ServerTest, QuietRefreshReplacesTheStoreOnlyWhenTheAnswerChanged)
{
    UseServer();
    TMainForm form;
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Computers() != nullptr; }));
    Settle();
    int changes = 0;
    // The callback writes to a local variable, so it is unsubscribed at the end; the store lives
    // on after this test and would otherwise call into a variable that is gone.
    const int handle = ComputerStore().Subscribe([&changes](int) { ++changes; });
    const QString statusBefore = form.StatusText();

    // The server sends the same text as at the start, so the store is not replaced and its
    // subscribers hear nothing.
    form.QuietListRefresh();
    Settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(form.StatusText(), statusBefore);  // the quiet road leaves the status line alone

    SetList(200, R"({"computers":[{"id":1,"name":"PC-1"},{"id":2,"name":"PC-2"}]})");
    form.QuietListRefresh();
    ASSERT_TRUE(WaitUntil([&] { return changes == 1; }));
    EXPECT_EQ(ComputerStore().Computers()->Count(), 2);

    // A failure goes to the log only.
    SetList(500, R"({"detail":"boom"})");
    form.QuietListRefresh();
    ASSERT_TRUE(WaitUntil([&] {
        return LogText().join('\n').contains(QLatin1String("Reading the computer list again (every few minutes): "));
    }));
    EXPECT_EQ(changes, 1);

    // The store replaced by another road (here a mode change that empties it), then a
    // failed first read: the next quiet re-read hands the same list over again.
    form.AfterModeChange(QString());
    ASSERT_TRUE(WaitUntil([&] { return !form.StatusText().startsWith(QLatin1String("Loading")); }));
    Settle();
    EXPECT_EQ(ComputerStore().Computers(), nullptr);
    EXPECT_TRUE(form.LastListText().isEmpty());
    SetList(200, R"({"computers":[{"id":1,"name":"PC-1"},{"id":2,"name":"PC-2"}]})");
    form.QuietListRefresh();
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Computers() != nullptr; }));
    EXPECT_EQ(ComputerStore().Computers()->Count(), 2);

    // Any other replacement of the store also clears the text last seen.
    ComputerStore().Replace(JsonValue::Object());
    EXPECT_TRUE(form.LastListText().isEmpty());
    form.QuietListRefresh();
    ASSERT_TRUE(WaitUntil([] { return ComputerStore().Computers() != nullptr; }));
    ComputerStore().Unsubscribe(handle);
}

}  // namespace

namespace {

TEST_F(ServerTest, ACheckThatHangsIsReplacedOnlyAfterNinetySeconds)
{
    auto clock = std::make_shared<ManualClock>(kStart);
    ClockScope scope(clock);
    UseServer();
    TMainForm form;
    form.ConnTimer()->stop();
    ASSERT_TRUE(WaitUntil([&] { return !form.ConnChecking(); }));
    Settle();  // the start's check and the reading of the signed-in user
    const int base = MeCalls;
    FixtureAnswer slow = FixtureAnswer::Json(200, R"({"name":"Ana"})");
    // The delay is real time and keeps the answer on its way, while the check's age is measured on
    // the manual clock, which can jump 90 seconds at once.
    slow.DelayMs = 800;
    SetMe(slow);
    form.ConnCheckNow();
    // Once the request has arrived, base + 1 stands for the check that hangs.
    ASSERT_TRUE(WaitUntil([&] { return MeCalls == base + 1; }));
    // At 89 seconds neither the click nor the tick sends a second request, although a check is
    // otherwise due after 60.
    clock->Advance(89000);
    form.ConnLabelClick();  // opens Settings; the running check is young
    form.ConnTimerTick();
    QApplication::processEvents();
    EXPECT_EQ(MeCalls, base + 1);
    // At 90 seconds the click no longer waits for the old check and sends another, although the
    // first has not been answered.
    clock->Advance(1000);
    form.ConnLabelClick();
    ASSERT_TRUE(WaitUntil([&] { return MeCalls == base + 2; }));
    ASSERT_TRUE(WaitUntil([&] { return form.Tabs()->currentIndex() == piSettings; }));
    EXPECT_EQ(form.SettingsTab(), 0);
    Settle();
}

}  // namespace

namespace {

TEST_F(ServerTest, UploadingThisComputersSettingsAsksFirstAndSaysWhatHappened)
{
    QStringList items;
    QList<std::function<void()>> actions;
    auto parts = std::make_shared<pelidor::test::TStandInParts>();
    parts->Menu = [&](TMainForm&, const QStringList& i, const QList<std::function<void()>>& a, const QPoint&) {
        items = i;
        actions = a;
    };
    int reloads = 0;
    {
        TMainForm standalone(parts);
        Settle();
        standalone.UploadLocalClick(nullptr);
        EXPECT_EQ(standalone.StatusText(), QLatin1String("Connect to the server first."));
        EXPECT_TRUE(items.isEmpty());
    }
    Settle();
    pelidor::testing::ResetProcessState();  // the closed window marked the process as ending

    UseServer();
    TMainForm form(parts);
    QObject::connect(form.Events(), &TWindowEvents::ProfileChanged, [&reloads] { ++reloads; });
    Settle();
    form.UploadLocalClick(nullptr);
    ASSERT_EQ(items, QStringList({"Replace my Documents and Apps settings on the server with this computer's", "Cancel"}));
    // Does what picking the first entry would do. There is no file with standalone settings yet,
    // so the window says so and does not fire ProfileChanged.
    actions[0]();
    ASSERT_TRUE(WaitUntil([&] { return form.StatusText().startsWith(QLatin1String("This computer has no")); }))
        << form.StatusText().toStdString() << " " << BackgroundWorkCount();
    EXPECT_EQ(form.StatusText(), QStringLiteral("This computer has no Standalone settings in ") + Env.ConfigFolder() +
                                     QStringLiteral("."));
    EXPECT_EQ(reloads, 0);

    // Now there is something to send. The kept action is run a second time and finds the file, so
    // it looks for the settings when it runs and not when the menu is made.
    pelidor::test::WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor-apps.json"), R"({"apps":[]})");
    Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/settings/apps"),
              FixtureAnswer::Json(200, R"({"version":3,"updated_at":"2026-03-14T09:30:00Z"})"));
    actions[0]();
    ASSERT_TRUE(WaitUntil([&] { return form.StatusText() == QLatin1String("Uploaded this computer's settings to the server."); }));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(Server.LastRequest().BodyText().contains(QLatin1String("apps")));
}

}  // namespace

TEST_F(ServerTest, ReloadAsksForChangesThenShowsTheListAndWhatTheServerSaid)
{
    // Shared with the handler, which stays in Server, a member of the fixture, after the locals of
    // this test are gone.
    auto quick = std::make_shared<QByteArray>();
    auto quickLock = std::make_shared<std::mutex>();
    Server.On(QStringLiteral("POST"), QStringLiteral("/api/v1/sync/quick"), [quick, quickLock](const FixtureRequest&) {
        std::lock_guard<std::mutex> lock(*quickLock);
        return FixtureAnswer::Json(200, *quick);
    });
    int backendReloads = 0;
    MainFormParts().ScReloadFromBackend = [&backendReloads](TPageWindow&) { ++backendReloads; };
    UseServer();
    TMainForm form;
    Settle();
    QPushButton button;
    // The server's words are matched without regard to case: FAILED, Busy and OK all count. The
    // status line names ScreenConnect just when its own word is ok; with "failed: 401" or "off" it
    // speaks of Syncro alone. When quick sync is not set up, the line is the plain "Updated" one.
    const struct {
        const char* Quick;
        const char* Status;  // the start of the status line
        bool IsError;
    } cases[] = {
        {R"({"status":"FAILED","error":"token refused"})", "Syncro could not be read now (token refused). The list shows",
         true},
        {R"({"status":"Busy"})", "The server is still reading Syncro.", false},
        {R"({"status":"not set up"})", "Updated ", false},
        {R"({"status":"ok","screenconnect":"failed: 401"})", "Up to date with Syncro, ", true},
        {R"({"status":"ok","screenconnect":"off"})", "Up to date with Syncro, ", false},
        {R"({"status":"ok","screenconnect":"OK"})", "Up to date with Syncro and ScreenConnect, ", false},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> lock(*quickLock);
            *quick = c.Quick;
        }
        // Returns while the reload is still running, with the button off. Settle() then takes it
        // through the quick sync and the list read, after which the button is on again.
        form.ReloadComputersClick(&button);
        EXPECT_TRUE(form.ComputersReloading());
        EXPECT_FALSE(button.isEnabled());
        form.ReloadComputersClick(&button);  // a second click while one runs does nothing
        Settle();
        EXPECT_FALSE(form.ComputersReloading());
        EXPECT_TRUE(button.isEnabled());
        EXPECT_TRUE(form.StatusText().startsWith(QLatin1String(c.Status))) << c.Quick << " " << form.StatusText().toStdString();
        EXPECT_TRUE(ComputerStore().HasData());
    }
    // Six reloads, but one call: what the server says about ScreenConnect decides whether its data
    // is read again.
    EXPECT_EQ(backendReloads, 1);
    int quickCalls = 0;
    for (const FixtureRequest& request : Server.Requests())
        quickCalls += request.Path == QLatin1String("/api/v1/sync/quick");
    // One request for each of the six cases, so the second clicks sent none.
    EXPECT_EQ(quickCalls, 6);

    // The list cannot be read: the store keeps its list and the status says so.
    SetList(500, R"({"detail":"down"})");
    // The quick sync still answers as in the last case, so what fails here is the list read alone.
    form.ReloadComputersClick(&button);
    Settle();
    EXPECT_TRUE(form.StatusText().startsWith(QLatin1String("Loading the computer list failed: ")));
    EXPECT_TRUE(ComputerStore().HasData());
}

TEST_F(ServerTest, SyncNowAsksTheServerToSync)
{
    UseServer();
    TMainForm form;
    Settle();
    form.SyncNowClick();
    Settle();
    EXPECT_EQ(form.StatusText(), QLatin1String("Sync started. Press Refresh in a minute to see the new numbers."));
    // All requests are searched, not just the last, because the window may send others afterwards.
    // The path has no handler here, so the default answer of 200 counts as a started sync.
    bool asked = false;
    for (const FixtureRequest& request : Server.Requests())
        asked = asked || (request.Method == QLatin1String("POST") && request.Path == QLatin1String("/api/v1/sync"));
    EXPECT_TRUE(asked);
}
