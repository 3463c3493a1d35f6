// The Apps page against a server that keeps shared items: colleagues' programs and
// websites shown and copied, the technician's own ones published, withdrawn and sent again.

#include "apps/page/AppsPage.h"
#include "apps/page/AppsShareRules.h"

#include "core/Basics.h"
#include "core/ServerState.h"
#include "fixtures/ShareFixture.h"
#include "platform/DateTime.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Tests pass an empty id when the entry only serves as the content of a shared item, because the
// item has an id of its own.
TAppEntry Program(const QString& id, const QString& name, const QString& exe, bool shared = false)
{
    TAppEntry e;
    e.Id = id;
    e.Kind = TAppKind::akProgram;
    e.Name = name;
    e.Exe = exe;
    e.Shared = shared;
    return e;
}

// Built on a program with no file, after which the kind is changed and the address filled in.
TAppEntry Site(const QString& id, const QString& name, const QString& url, bool shared = false)
{
    TAppEntry e = Program(id, name, {}, shared);
    e.Kind = TAppKind::akWebsite;
    e.Url = url;
    return e;
}

// An item as the server keeps it. Its body comes from the same SharedAppText that publishing uses,
// so an item made from an unchanged entry equals what the page would send and needs no update.
ShareFixtureItem Item(const QString& id, const QString& owner, const TAppEntry& app)
{
    ShareFixtureItem item;
    item.Id = id;
    item.Kind = app.Kind == TAppKind::akWebsite ? QStringLiteral("website") : QStringLiteral("app");
    item.Name = app.Name;
    item.Owner = owner;
    item.Body = SharedAppText(app);
    return item;
}

// An item as ReadSharedApps receives it. The kind is given apart from the entry, so a test can
// pair a kind with a body that does not belong to it. Mine is left for the caller to set.
TSharedItem Colleagues(const QString& id, const QString& kind, const TAppEntry& app)
{
    TSharedItem item;
    item.Id = id;
    item.Kind = kind;
    item.OwnerName = QStringLiteral("Ann");
    item.Body = SharedAppText(app);
    return item;
}

// The page talks to a local test server and keeps its list in a file under "list", so tests can
// compare three places: the page, the file and the server.
class AppsSharingTest : public EnvTest {
protected:
    FixtureServer Server;
    // Built on Server and therefore declared after it.
    ShareFixture Shares{Server};
    std::shared_ptr<ManualClock> Time = std::make_shared<ManualClock>();
    ClockScope ClockSet{Time};
    QList<QPair<QString, bool>> Statuses;
    std::unique_ptr<TAppsPage> Page;

    void SetUp() override
    {
        // The server link is shared by the whole process, so what an earlier test left is cleared
        // before the new link is set.
        pelidor::testing::ResetServerState();
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
        TAppsPageSeams& seams = AppsPageSeams();
        // Never calls back, so the first scan stays open throughout and no scan result can change
        // the apps a test looks at.
        seams.Scan = [](IAlivePtr, IDocSnapshot, TAppScanDone) {};
        seams.Places = [] { return QList<TFoundKind>(); };
        seams.Icon = [](const QString&) { return QPixmap(); };
        seams.MakeStore = [this](const QString&) {
            return std::make_shared<TMockBackendStore>(Env.Path("list"), kAppsFileName);
        };
    }
    void TearDown() override
    {
        // The page goes before the wait, so nothing new is begun, and the server link is cleared
        // only when the background work that may use it has ended.
        Page.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; });
        ResetAppsPageSeams();
        pelidor::testing::ResetServerState();
    }

    // The page over the stored list text, after its first read of the shared apps and the
    // publishing that follows.
    void Start(const QString& listText)
    {
        // The file has to be there before LoadProfile reads it. SettleWindows then lets the list,
        // the shared apps and the publishing that follows come through.
        QDir().mkpath(Env.Path("list"));
        WriteFileBytes(Env.Path("list/") + kAppsFileName, listText.toUtf8());
        Page = std::make_unique<TAppsPage>(
            nullptr, [this](const QString& text, bool problem) { Statuses << qMakePair(text, problem); },
            [](const QStringList&, const TPageActions&, const QPointF&, const QList<TMenuIcon>&) {});
        Page->LoadProfile();
        SettleWindows();
        ASSERT_TRUE(Page->ProfileLoadedYet());
    }
    void Start(const QList<TAppEntry>& entries)
    {
        // The entries go through text and back, so the page sees only what the list's file can
        // hold.
        TAppsProfile list;
        list.Entries = entries;
        Start(list.ToText());
    }
    // Shown again once the two minutes between reads have passed.
    void ShowLater()
    {
        Time->Advance(120000);
        Page->PageShown();
        SettleWindows();
    }
    int Index(const QString& id) const { return IndexOfApp(Page->Apps(), id); }
    QString Stored() const { return QString::fromUtf8(ReadFileBytes(Env.Path("list/") + kAppsFileName)); }
    // "PUT a1", "DELETE a1": the changes that reached the server, in order.
    QStringList Changes() const
    {
        QStringList out;
        // Reads are left out, and section keeps the last part of the path: "/api/v1/shared/a1"
        // gives "a1".
        for (const FixtureRequest& r : Server.Requests())
            if (r.Method != QLatin1String("GET"))
                out << r.Method + ' ' + r.PathOnly().section('/', -1);
        return out;
    }
    // Looks through all messages so far and not just the last, since background work may add
    // others after it. Text and problem flag must both match.
    bool Said(const QString& text, bool problem) const { return Statuses.contains(qMakePair(text, problem)); }
};

}  // namespace

TEST_F(AppsSharingTest, ColleaguesAppsShowAndOwnOnesAreBroughtInLineAfterTheRead)
{
    const TAppEntry tool = Program({}, "Their tool", "/opt/their/run", true);
    TAppEntry withArgs = tool;
    // Characters with a meaning in a shell must reach the page unaltered, so that the user sees
    // just what would be passed to the program.
    withArgs.Args = "--host a; rm -rf ~";
    Shares.Put(Item("b1", "Ann", withArgs));
    Shares.Put(Item("b2", "Bob", Site({}, "Wiki", "https://wiki.example")));
    Shares.Put(Item("b3", "Bob", Site({}, "Trap", "javascript:alert(1)")));
    // The body is that of a proper program, so only the kind "collection" can keep it out.
    ShareFixtureItem collection = Item("b4", "Bob", tool);
    collection.Kind = "collection";
    Shares.Put(collection);
    // The entry "{A3}" and the item "a3" belong together: the id on the server is the list's id
    // without braces and in small letters.
    const TAppEntry kept = Site("{A3}", "Kept", "https://kept.example", true);
    Shares.Put(Item("a2", Shares.Me, Site({}, "Old", "https://old.example")));  // no longer shared in the list
    Shares.Put(Item("a3", Shares.Me, kept));                                    // unchanged

    Start({Program("{A1}", "Mine", "/opt/mine/run", true), Site("{A2}", "Old", "https://old.example"), kept});

    EXPECT_EQ(Shares.Lists(), 1);
    ASSERT_GE(Index("shared.b1"), 0);
    const TShownApp& theirs = Page->Apps()[Index("shared.b1")];
    EXPECT_EQ(theirs.Owner, "Ann");
    EXPECT_EQ(theirs.Args, withArgs.Args);
    EXPECT_GE(Index("shared.b2"), 0);
    EXPECT_LT(Index("shared.b3"), 0);
    EXPECT_LT(Index("shared.b4"), 0);

    // The own entries cover three cases: a1 is shared but not on the server and is sent, a2 is
    // there but no longer shared and is withdrawn, a3 is the same on both sides and causes no
    // request.
    EXPECT_EQ(Changes(), (QStringList{"PUT a1", "DELETE a2"}));
    EXPECT_EQ(Shares.Item("a1").Kind, "app");
    EXPECT_EQ(Shares.Item("a1").Body, SharedAppText(Page->Profile().Entries[0]));
    // The version is still that of the first storing, so the item was not written again.
    EXPECT_EQ(Shares.Item("a3").Version, 1);
    // The list's file never holds colleagues' apps.
    EXPECT_FALSE(Stored().contains("Their tool"));
}

TEST_F(AppsSharingTest, TheServerIsReadAtMostEveryTwoMinutesAndAFailedReadKeepsWhatWasShown)
{
    Shares.Put(Item("b1", "Ann", Program({}, "Their tool", "/opt/their/run")));
    Start(QString());
    EXPECT_EQ(Shares.Lists(), 1);
    Time->Advance(119000);
    Page->PageShown();
    SettleWindows();
    EXPECT_EQ(Shares.Lists(), 1);
    // 119 s were too early. One more second makes the full 120, and showing the page reads again.
    Time->Advance(1000);
    Page->PageShown();
    SettleWindows();
    EXPECT_EQ(Shares.Lists(), 2);

    // From here on the list request fails. ShowLater lets another two minutes pass, so the page
    // really asks and meets the error.
    Server.On("GET", "/api/v1/shared", FixtureAnswer::Json(500, R"({"detail":"down"})"));
    ShowLater();
    EXPECT_GE(Index("shared.b1"), 0);
    EXPECT_TRUE(Statuses.isEmpty());  // the log has it
}

TEST_F(AppsSharingTest, WithoutTheServerColleaguesAppsGoAndOwnSharesArePublishedOnceItIsBack)
{
    Shares.Put(Item("b1", "Ann", Program({}, "Their tool", "/opt/their/run")));
    Start({Program("{A1}", "Mine", "/opt/mine/run")});
    ASSERT_GE(Index("shared.b1"), 0);

    SetServerLink(false, Server.BaseUrl(), QStringLiteral("tok"));
    ShowLater();
    EXPECT_LT(Index("shared.b1"), 0);
    // Sharing while the server is away only sets the flag in the list. The flag is what the
    // publishing goes by once the server has been read again.
    Page->SetAppShared(Index("{A1}"), true);
    SettleWindows();
    EXPECT_EQ(Shares.Puts(), 0);
    EXPECT_TRUE(Page->Profile().Entries[0].Shared);

    SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
    ShowLater();
    EXPECT_GE(Index("shared.b1"), 0);
    EXPECT_TRUE(Shares.Has("a1"));
}

TEST_F(AppsSharingTest, SharingAndStoppingReachTheServerInOrderAndOnlyOwnProgramsAndWebsitesShare)
{
    Shares.Put(Item("b1", "Ann", Program({}, "Their tool", "/opt/their/run")));
    Start({Program("{A1}", "Mine", "/opt/mine/run"), Site("{A2}", "Wiki", "https://wiki.example")});

    // Neither a tool nor someone else's app can be shared.
    for (const char* id : {"tool.subnet", "shared.b1"}) {
        // Both apps are found on the page, so a missing index cannot be the reason that nothing is
        // sent.
        SCOPED_TRACE(id);
        ASSERT_GE(Index(id), 0);
        Page->SetAppShared(Index(id), true);
    }
    SettleWindows();
    EXPECT_TRUE(Changes().isEmpty()) << Changes().join(", ").toStdString();

    // Shared and stopped at once, while the server is slow to take the share: the server
    // ends with the last state.
    Server.On("PUT", "/api/v1/shared/a2", [this](const FixtureRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shares.Put(Item("a2", Shares.Me, Site({}, "Wiki", "https://wiki.example")));
        return FixtureAnswer::Json(200, "{}");
    });
    Page->SetAppShared(Index("{A2}"), true);
    EXPECT_TRUE(Said("Shared Wiki with everybody. It shows in their Apps; only you can change it.", false));
    // The page shows the new state at once and does not wait for the server's answer.
    EXPECT_TRUE(Page->Apps()[Index("{A2}")].Shared);
    Page->SetAppShared(Index("{A2}"), false);
    EXPECT_TRUE(Said("Stopped sharing Wiki. It stays in your apps.", false));
    SettleWindows();
    EXPECT_EQ(Changes(), (QStringList{"PUT a2", "DELETE a2"}));
    EXPECT_FALSE(Shares.Has("a2"));
    EXPECT_FALSE(Page->Profile().Entries[1].Shared);
    EXPECT_TRUE(Stored().contains("Wiki"));
}

TEST_F(AppsSharingTest, EveryFailedShareIsSentAgainAtTheNextPublishing)
{
    // Both requests fail, because remembering just one failed share would look right with a single
    // app.
    for (const char* key : {"a1", "a2"})
        Server.On("PUT", QStringLiteral("/api/v1/shared/") + key, FixtureAnswer::Json(500, R"({"detail":"full"})"));
    Start({Program("{A1}", "Mine", "/opt/mine/run", true), Site("{A2}", "Wiki", "https://wiki.example", true)});
    ASSERT_FALSE(Statuses.isEmpty());
    EXPECT_TRUE(Statuses.last().first.startsWith("Apps: could not update your shared apps on the server: "))
        << Statuses.last().first.toStdString();
    EXPECT_TRUE(Statuses.last().second);

    Server.RemoveRoutes();
    // Neither entry has changed since the failure, so they are sent only if the page did not take
    // them for published.
    Page->PublishShared();
    SettleWindows();
    EXPECT_TRUE(Shares.Has("a1"));
    EXPECT_TRUE(Shares.Has("a2"));
    // Once there, nothing is sent again.
    const int puts = Shares.Puts();
    Page->PublishShared();
    SettleWindows();
    EXPECT_EQ(Shares.Puts(), puts);
}

TEST_F(AppsSharingTest, CopyingAColleaguesAppTwiceGivesTwoOwnApps)
{
    TAppEntry tool = Program({}, "Their tool", "/opt/their/run");
    tool.Args = "--host a; rm -rf ~";
    tool.Group = "Remote";
    Shares.Put(Item("b1", "Ann", tool));
    Start(QString());
    ASSERT_GE(Index("shared.b1"), 0);

    Page->CopySharedApp(Index("shared.b1"));
    EXPECT_TRUE(Said("Copied Their tool to your own apps. Changes to your copy are yours only.", false));
    Page->CopySharedApp(Index("shared.b1"));
    // No app has this id, so the index is negative and the call must leave the list alone.
    Page->CopySharedApp(Index("{none}"));
    SettleWindows();

    const QList<TAppEntry>& entries = Page->Profile().Entries;
    ASSERT_EQ(entries.size(), 2);
    // Own ids are GUIDs in braces with capital letters, unlike "shared.b1", which is made from the
    // server's id and would be the same for both copies.
    const QRegularExpression guid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    for (const TAppEntry& copy : entries) {
        EXPECT_TRUE(guid.match(copy.Id).hasMatch()) << copy.Id.toStdString();
        EXPECT_TRUE(copy.Owner.isEmpty());
        EXPECT_FALSE(copy.Shared);
        EXPECT_FALSE(copy.Hidden);
        EXPECT_EQ(copy.Exe, tool.Exe);
        EXPECT_EQ(copy.Args, tool.Args);
        EXPECT_EQ(copy.Group, "Remote");
        // The manual clock stands still during the test, so the times can be compared exactly.
        EXPECT_EQ(copy.Added, Time->Now());
        EXPECT_GE(Index(copy.Id), 0);
    }
    EXPECT_NE(entries[0].Id, entries[1].Id);
    EXPECT_TRUE(Stored().contains(entries[1].Id));
    // An own copy, not someone else's app: copying it again does nothing.
    Page->CopySharedApp(Index(entries[0].Id));
    EXPECT_EQ(Page->Profile().Entries.size(), 2);
    // A copy begins unshared, so publishing has nothing to send.
    EXPECT_EQ(Shares.Puts(), 0);
}

TEST_F(AppsSharingTest, AListThatCouldNotBeReadWithdrawsNothing)
{
    Shares.Put(Item("a1", Shares.Me, Program({}, "Mine", "/opt/mine/run")));
    // The unreadable text leaves the page with no entries of its own. Compared with that, a1 would
    // look like an app no longer shared, so nothing may be published until a list has been read.
    Start(QStringLiteral("{not json"));
    EXPECT_EQ(Shares.Lists(), 1);
    EXPECT_TRUE(Changes().isEmpty()) << Changes().join(", ").toStdString();
    EXPECT_TRUE(Shares.Has("a1"));
}

TEST_F(AppsSharingTest, PictureOfColleaguesApps)
{
    // Runs only when the variable names a folder, into which it writes a picture of the page and
    // the hint of one tile for a person to look at.
    const QString folder = qEnvironmentVariable("PELIDOR_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELIDOR_SHOTS is not set";
    // The tags in the owner and the name make it visible in both results whether they are shown as
    // plain text or taken as markup.
    Shares.Put(Item("b1", "<b>Eve</b>", Program({}, "<i>Their tool</i>", "/bin/sh")));
    Shares.Put(Item("b2", "Bob Berg", Site({}, "Team wiki", "https://wiki.example")));
    Start({Program("{A1}", "My script", "/bin/sh", true), Site("{A2}", "Tickets", "https://tickets.example")});
    Page->resize(1000, 600);
    Page->show();
    SettleWindows();
    QDir().mkpath(folder);
    EXPECT_TRUE(Page->grab().save(folder + QStringLiteral("/apps-shared.png")));
    // TileApps holds the index of the app behind each tile, so searching it turns an app's index
    // into the position of its tile, which TileHint expects.
    const int tile = int(Page->TileApps().indexOf(Index("shared.b1")));
    ASSERT_GE(tile, 0);
    WriteFileBytes(folder + QStringLiteral("/apps-shared-hint.txt"), Page->TileHint(tile).toUtf8());
}

// ---- the rules without the page ----------------------------------------------------------------

TEST(AppsShareRulesTest, OnlyProgramsAndWebsitesOfColleaguesBecomeApps)
{
    // Each case is read alone, so an item left out cannot be hidden by another that is shown.
    struct Case {
        const char* What;
        TSharedItem Item;
        bool Shown;
    };
    // Its body is a complete program, so only the Mine flag can keep it from being shown.
    TSharedItem mine = Colleagues("m1", "app", Program({}, "Mine", "/opt/mine", true));
    mine.Mine = true;
    const Case cases[] = {
        {"a program", Colleagues("b1", "app", Program({}, "Tool", "/opt/tool")), true},
        {"the kind in capitals", Colleagues("b2", "APP", Program({}, "Tool", "/opt/tool")), true},
        {"an https website", Colleagues("b3", "website", Site({}, "Wiki", "HTTPS://wiki.example")), true},
        {"an http website", Colleagues("b4", "Website", Site({}, "Intranet", "http://intranet")), true},
        {"a javascript address", Colleagues("b5", "website", Site({}, "Trap", "javascript:alert(1)")), false},
        {"a file address", Colleagues("b6", "website", Site({}, "Trap", "file:///etc/passwd")), false},
        {"a program without its file", Colleagues("b7", "app", Program({}, "Tool", "")), false},
        {"another kind", Colleagues("b8", "collection", Program({}, "Tool", "/opt/tool")), false},
        {"a body that is no JSON", [] {
             TSharedItem item = Colleagues("b9", "app", {});
             item.Body = "[1";
             return item;
         }(), false},
        {"the user's own", mine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TSharedAppsRead read = ReadSharedApps({c.Item});
        ASSERT_EQ(read.Foreign.size(), c.Shown ? 1 : 0);
        if (c.Shown) {
            // The prefix keeps a colleague's item apart from the ids in the user's own list.
            EXPECT_EQ(read.Foreign[0].Id, "shared." + c.Item.Id);
            EXPECT_EQ(read.Foreign[0].Owner, "Ann");
        }
    }
    // The user's own items are named, not shown; a second item with an id read before is left out.
    const TSharedAppsRead read = ReadSharedApps({mine, cases[0].Item, cases[0].Item});
    EXPECT_EQ(read.Mine, QStringList{"m1"});
    EXPECT_EQ(read.Foreign.size(), 1);
}

TEST(AppsShareRulesTest, APublishingSendsWhatChangedAndWithdrawsWhatIsNoLongerShared)
{
    TAppsProfile profile;
    // The first two have no name, so one is made up for the server: the file name without its
    // ending, "putty", for a program and the address for a website.
    profile.Entries << Program("{A1}", "", "/opt/tools/putty.AppImage", true) << Site("{A2}", "", "https://wiki.example", true)
                    << Program("{A3}", "Not shared", "/opt/x");
    // Marked as shared all the same, yet it must not be sent: the flag counts only for programs
    // and websites.
    TAppEntry catalog;
    catalog.Id = "cat.7zip";
    catalog.Kind = TAppKind::akCatalog;
    catalog.Shared = true;
    profile.Entries << catalog;

    // Nothing published yet: every own shared program and website goes, under its normal id.
    QHash<QString, QString> published;
    // Planning also writes the planned state into published, which maps each server id to the text
    // sent. That is why the same call with the same profile gives an empty round further down.
    TShareRound round = PlanShareRound(profile, published);
    ASSERT_EQ(round.Puts.size(), 2);
    EXPECT_EQ(round.Puts[0], (TSharePut{"a1", "app", "putty", SharedAppText(profile.Entries[0])}));
    EXPECT_EQ(round.Puts[1], (TSharePut{"a2", "website", "https://wiki.example", SharedAppText(profile.Entries[1])}));
    EXPECT_TRUE(round.Stops.isEmpty());
    EXPECT_EQ(published.keys().size(), 2);

    // Unchanged: nothing to send.
    EXPECT_TRUE(PlanShareRound(profile, published).IsEmpty());

    // A changed argument puts that app alone; an app no longer shared and a key the server
    // holds from elsewhere are withdrawn.
    profile.Entries[0].Args = "-ssh host";
    // Leaves a2 in published without a shared entry behind it, and the next line adds a key no
    // entry ever had. Both are treated alike: withdrawn and taken out of the map.
    profile.Entries[1].Shared = false;
    published.insert("old", "{}");
    round = PlanShareRound(profile, published);
    ASSERT_EQ(round.Puts.size(), 1);
    EXPECT_EQ(round.Puts[0].Key, "a1");
    EXPECT_EQ(round.Stops, (QStringList{"a2", "old"}));
    EXPECT_EQ(published.keys(), QStringList{"a1"});
    // The map now holds the text with the new argument, so the next round compares against that
    // one.
    EXPECT_EQ(published.value("a1"), SharedAppText(profile.Entries[0]));
}

TEST(AppsShareRulesTest, TheServerIsAskedAgainAfterTwoWholeMinutes)
{
    const double at = 46000.25;
    // Times are counted in days, so this is the length of one second.
    const double second = 1.0 / 86400;
    // A last read of 0 stands for none yet, so the first one is due at once.
    EXPECT_TRUE(SharedReadDue(0, at, false));
    // 119.5 s must not be rounded up to 120, while the exact 120 s on the next line must count as
    // due even though the sum of days is a rounded number.
    EXPECT_FALSE(SharedReadDue(at, at + 119.5 * second, false));
    EXPECT_TRUE(SharedReadDue(at, at + 120 * second, false));
    // With true the read is due although no time has passed at all.
    EXPECT_TRUE(SharedReadDue(at, at, true));
}
