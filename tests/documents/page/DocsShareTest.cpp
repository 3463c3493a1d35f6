// The Documents page against a server that keeps shared collections with versions: loading,
// publishing, merging, withdrawing, and what colleagues' data may start.

#include "core/ServerState.h"
#include "core/SharedCollections.h"
#include "documents/page/DocsCollSupport.h"
#include "documents/page/DocsRowModel.h"
#include "fixtures/ShareFixture.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/sharing/DocsShareRules.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/opening/DocsOpening.h"

#include <QListView>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The profile keeps ids with braces and capitals, while the server and ShareSync know the same
// trees by their NormalShareId: {A1} is looked up as a1 and {B1} as b1 in the tests below.
const QString kMine = QStringLiteral("{A1}");
const QString kTheirs = QStringLiteral("{B1}");

// An own collection as its owner has it. ShareEdit is the owner's choice whether everybody may
// edit; on a colleague's tree the page uses CanEdit instead, which comes from the server's item.
TDocCollection Shared(const QString& id, const QString& name, bool edit, const QList<TDocRef>& items = {})
{
    TDocCollection c = Coll(id, name, {}, items);
    c.Shared = true;
    c.ShareEdit = edit;
    return c;
}

// The share body of one tree as its owner's program writes it.
QString BodyOf(const TDocCollection& top)
{
    // CollectionShareBody looks the tree up by id in a profile, so a throwaway profile holds it.
    // Only top goes in: a tree with collections below it needs a profile holding all of them, as
    // CopiesAndDeletionsOfColleaguesCollections builds.
    TDocProfile p;
    p.Collections << top;
    return p.CollectionShareBody(top.Id, {});
}

class DocsShareTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        // The server link is shared state outside the fixture, so it is reset first and then
        // pointed at this test's own server. No page is loaded here; each test first fills Shares
        // and then calls Start.
        pelidor::testing::ResetServerState();
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
        // Captions and actions arrive as two lists in the same order, so the position of a caption
        // is also the position of its action. A new menu replaces the lists of the one before.
        Host.TextMenu = [this](const QStringList& items, const TPageActions& actions, const QPointF&) {
            MenuItems = items;
            MenuActions = actions;
        };
    }
    void TearDown() override
    {
        DocsPageFixture::TearDown();
        // Takes the link away again, as the server it points to ends with this test.
        pelidor::testing::ResetServerState();
    }
    // A page over the stored profile, after its first load of the shared list has ended
    // with everything it started.
    TDocsPage& Start(const TDocProfile& stored = {})
    {
        // The profile goes through its stored text, so a test starts from what a page would really
        // read back. With no argument the page still finds a profile, an empty one.
        Store->Text = stored.ToText();
        Store->Has = true;
        // Set before the page is loaded, so that messages of the first load are caught too. A
        // problem gets a "!" directly before its text, without a space, and the expected texts
        // must carry it.
        Host.Status = [this](const QString& text, bool problem) {
            Statuses << (problem ? QStringLiteral("!") : QString()) + text;
        };
        TDocsPage& page = Loaded();
        // Both conditions are needed: one load has ended and no further one is running. Settle
        // then lets the publications the load started come to their end, so that a test can count
        // requests from a quiet state.
        EXPECT_TRUE(WaitFor([&] { return page.Sharing().SharedLoaded() && !page.Sharing().SharedLoading(); }));
        Settle();
        return page;
    }
    // Negative when the profile has no such collection; the tests use that to see that a tree is
    // gone.
    qint32 Index(const QString& id) { return Page->Profile().CollectionIndex(id); }
    // There must be a collection with this id, as the index is not checked. The reference points
    // into the profile's list, so call this again after a load, a merge or a deletion instead of
    // keeping the result.
    TDocCollection& C(const QString& id) { return Page->Profile().Collections[Index(id)]; }
    // Picks the entry of the collection's menu.
    void Choose(const QString& id, const QString& caption)
    {
        // Showing the menu fills MenuItems and MenuActions through the hook from SetUp before the
        // next line reads them. A missing caption ends this helper with a failure, but the test
        // that called it goes on.
        Page->CollAdd().ShowCollectionMenu(Index(id), {});
        const qsizetype at = MenuItems.indexOf(caption);
        ASSERT_GE(at, 0) << caption.toStdString() << " in " << MenuItems.join(" | ").toStdString();
        MenuActions[at]();
        Settle();
    }
    bool Said(const QString& text) const { return Statuses.contains(text); }
    // What the server holds for a tree of Ann's. Edit is passed by itself and not read from the
    // tree, so that a test can put the same tree again with the right to edit taken away.
    ShareFixtureItem Colleagues(const TDocCollection& top, bool edit, int version = 1)
    {
        ShareFixtureItem item;
        item.Id = NormalShareId(top.Id);
        item.Name = top.Name;
        item.Owner = QStringLiteral("Ann");
        item.Edit = edit;
        item.Version = version;
        item.Body = BodyOf(top);
        return item;
    }
    ShareFixtureItem Own(const TDocCollection& top, int version)
    {
        // Edit follows the tree's own ShareEdit. When version and body also agree with the stored
        // ShareSync, the page has nothing to send at its start.
        ShareFixtureItem item = Colleagues(top, top.ShareEdit, version);
        item.Owner = Shares.Me;
        return item;
    }

    FixtureServer Server;
    // Shares holds on to Server, so it must stay declared after it: members are built in this
    // order and destroyed in the reverse one.
    ShareFixture Shares{Server};
    QStringList Statuses;
    QStringList MenuItems;
    TPageActions MenuActions;
};

}  // namespace

TEST_F(DocsShareTest, ShowingThePageAgainWithinTwoMinutesAsksTheServerOnce)
{
    auto clock = std::make_shared<ManualClock>();
    // The clock must be in place before the page starts, so that the time of the first load is
    // taken from it. After that, time moves by Advance alone.
    ClockScope scope(clock);
    TDocsPage& page = Start();
    EXPECT_EQ(Shares.Lists(), 1);  // the load after the profile's
    page.PageShown();
    page.PageShown();
    Settle();
    EXPECT_EQ(Shares.Lists(), 1);
    // 119 seconds after the load the list still counts as fresh. One second more makes 120,
    // exactly two minutes, and that already asks again: the limit itself belongs to the stale
    // side.
    clock->Advance(119000);
    page.PageShown();
    Settle();
    EXPECT_EQ(Shares.Lists(), 1);
    clock->Advance(1000);
    page.PageShown();
    Settle();
    EXPECT_EQ(Shares.Lists(), 2);
}

TEST_F(DocsShareTest, AnOwnTreeEditedOfflineIsSentOnItsOldBaseAndTheMergeShown)
{
    const TDocRef a = Doc(QStringLiteral("a.pdf")), offline = Doc(QStringLiteral("offline.pdf")),
                  theirs = Doc(QStringLiteral("colleague.pdf"));
    TDocProfile stored;
    stored.Collections << Shared(kMine, QStringLiteral("Projects"), true, {a});
    // The order makes the offline change: the body last agreed with the server is recorded while
    // the tree holds just a.pdf, and the next line adds offline.pdf. The difference between the
    // two is what the page finds unsent at its start.
    stored.ShareSync.insert("a1", TShareSync{1, stored.CollectionShareBody(kMine, {}), {}});
    stored.Collections[0].Items << offline;  // changed while the server was out of reach
    // The server has moved on to version 2 with the colleague's item and knows nothing of
    // offline.pdf, so neither side holds all three documents.
    Shares.Put(Own(Shared(kMine, QStringLiteral("Projects"), true, {a, theirs}), 2));
    // Stands in for the server's merge: its body becomes the tree when a publication arrives on an
    // older version than the stored one, here 1 against 2.
    Shares.Merged = [&](const ShareFixtureItem&, const QString&) {
        return BodyOf(Shared(kMine, QStringLiteral("Projects"), true, {a, offline, theirs}));
    };

    TDocsPage& page = Start(stored);
    // The change goes out on base 1, although the list just read already says 2. The old base is
    // what tells the server that the sender had not seen colleague.pdf, so that its absence is not
    // taken for a removal.
    EXPECT_EQ(Shares.PutBases(), QList<int>{1});
    EXPECT_TRUE(Said(QStringLiteral("Projects was changed by Bob at the same time; both changes are kept.")))
        << Statuses.join('\n').toStdString();
    EXPECT_EQ(C(kMine).Items, (QList<TDocRef>{a, offline, theirs}));
    // The merge is stored as the version after 2. The page has to take this number over, or its
    // next publication would start from an old base again.
    EXPECT_EQ(page.Profile().ShareSync.value("a1").Version, 3);
    // The profile alone is not enough: the list on the page must show the merged item as well.
    page.SetShownCollIndex(Index(kMine));
    page.Search().ShowCurrent();
    QStringList titles;
    for (const TDocRow& row : page.ListModel().Rows())
        titles << row.Title;
    EXPECT_TRUE(titles.join(' ').contains(QStringLiteral("colleague"))) << titles.join('|').toStdString();
    // The merged text was saved.
    EXPECT_TRUE(WaitFor([&] { return Store->Text.contains(QStringLiteral("colleague.pdf")); }));
}

TEST_F(DocsShareTest, RenamingOrSwitchingTheModeOfASharedTopPublishesIt)
{
    TDocProfile stored;
    stored.Collections << Shared(kMine, QStringLiteral("Projects"), false);
    stored.ShareSync.insert("a1", TShareSync{1, stored.CollectionShareBody(kMine, {}), {}});
    Shares.Put(Own(stored.Collections[0], 1));
    TDocsPage& page = Start(stored);
    // Version and body agree with the server, so the start itself publishes nothing and the counts
    // below belong to the two changes.
    EXPECT_EQ(Shares.Puts(), 0);  // in step with the server

    Choose(kMine, QStringLiteral("Let everybody edit it"));
    EXPECT_TRUE(Said(ShareEditText(QStringLiteral("Projects"), true)));
    ASSERT_TRUE(WaitFor([&] { return Shares.Puts() == 1; }));
    Settle();
    EXPECT_TRUE(Shares.Item("a1").Edit);

    // Changed directly in the profile, so the save has to be asked for; the menu entry above
    // brought its publication about without one from the test.
    C(kMine).Name = QStringLiteral("Projects 2026");
    page.SaveProfile();
    ASSERT_TRUE(WaitFor([&] { return Shares.Puts() == 2; }));
    Settle();
    EXPECT_EQ(Shares.Item("a1").Name, QStringLiteral("Projects 2026"));
    // The first publication goes out on version 1 and makes version 2, which is then the base of
    // the second. Two times 1 would mean that the version in the server's answer was not taken
    // over.
    EXPECT_EQ(Shares.PutBases(), (QList<int>{1, 2}));
    EXPECT_EQ(page.Sharing().ShareLine(Index(kMine)),
              QStringLiteral("shared with everybody, everybody can edit, last changed by Tech"));
}

TEST_F(DocsShareTest, AColleaguesTreeChangedDuringARunIsPublishedAgainAfterIt)
{
    Shares.Put(Colleagues(Coll(kTheirs, QStringLiteral("Team"), {}, {Doc(QStringLiteral("a.pdf"))}), true, 4));
    TDocsPage& page = Start();
    ASSERT_GE(Index(kTheirs), 0);
    EXPECT_TRUE(C(kTheirs).CanEdit);
    EXPECT_EQ(C(kTheirs).Owner, QStringLiteral("Ann"));
    // Keeps the first publication under way long enough for the second change to fall into it.
    Shares.PutDelayMs = 300;

    C(kTheirs).Items << Doc(QStringLiteral("b.pdf"));
    page.SaveProfile();
    // Without this wait both changes could go out in one publication, and the second one would not
    // be tested.
    ASSERT_TRUE(WaitFor([&] { return page.Sharing().SharePublishing(); }));
    C(kTheirs).Items << Doc(QStringLiteral("c.pdf"));
    page.SaveProfile();
    // The count alone is not enough, as the second publication may still be waiting for its answer
    // when it reaches 2. The longer limit allows for the delay of both.
    ASSERT_TRUE(WaitFor([&] { return Shares.Puts() == 2 && !page.Sharing().SharePublishing(); }, 5000));
    Settle();
    // The second run starts from the version the first one made: 4 becomes 5, and c.pdf is sent on
    // 5.
    EXPECT_EQ(Shares.PutBases(), (QList<int>{4, 5}));
    EXPECT_TRUE(Shares.Item("b1").Body.contains(QStringLiteral("c.pdf")));
    // Pending holds a change until the server has taken it, so nothing may be left over after the
    // second run.
    EXPECT_TRUE(page.Profile().ShareSync.value("b1").Pending.isEmpty());
}

TEST_F(DocsShareTest, AColleaguesTreeMadeReadOnlyLosesThePendingChangeWithItsMessage)
{
    const TDocCollection team = Coll(kTheirs, QStringLiteral("Team"), {}, {Doc(QStringLiteral("a.pdf"))});
    // Found at the load: the pending change of the last session cannot go any more.
    TDocProfile stored;
    // The last field is the change that was not sent. The version equals that of the server's
    // item, so what stops the change is the missing right to edit and not an old base.
    stored.ShareSync.insert("b1", TShareSync{1, QStringLiteral("{}"), QStringLiteral("{\"collections\":[]}")});
    Shares.Put(Colleagues(team, false));
    Start(stored);
    EXPECT_TRUE(Said(QStringLiteral("!Team was made read only by its owner, so your last change to it could not be "
                                    "saved.")));
    // The whole entry goes, not just its pending change, so that the next start does not report
    // the same loss again.
    EXPECT_FALSE(Page->Profile().ShareSync.contains("b1"));
    EXPECT_TRUE(Page->Profile().IsLocked(Index(kTheirs)));

    // Refused at the publication: the message, and the server's tree again.
    Page.reset();
    // Lets whatever the closed page left behind run out before the messages are cleared; a late
    // one would otherwise count for the second half.
    Settle();
    Statuses.clear();
    Shares.Put(Colleagues(team, true));
    TDocsPage& page = Start();
    // Put after the page has loaded, so the page still believes that it may edit. The refusal
    // therefore comes from the server at the publication and not from the page's own check at the
    // load.
    Shares.Put(Colleagues(team, false));
    // Taken before the change, so that exactly one further load can be waited for: the one the
    // refusal brings about to fetch the server's tree again.
    const int lists = Shares.Lists();
    C(kTheirs).Items << Doc(QStringLiteral("mine.pdf"));
    page.SaveProfile();
    ASSERT_TRUE(WaitFor([&] { return Shares.Lists() == lists + 1 && !page.Sharing().SharedLoading(); }));
    Settle();
    EXPECT_TRUE(Said(QStringLiteral("!Your change to Team could not be saved: it is read only or not shared any more.")))
        << Statuses.join('\n').toStdString();
    EXPECT_TRUE(page.Profile().IsLocked(Index(kTheirs)));
    // The local mine.pdf is gone: after a refusal the server's tree replaces the edited one.
    EXPECT_EQ(C(kTheirs).Items, team.Items);
}

TEST_F(DocsShareTest, StoppingToShareWithdrawsAtTheNextSaveAndAnItemAlreadyGoneCountsAsDone)
{
    TDocProfile stored;
    stored.Collections << Shared(kMine, QStringLiteral("Projects"), false)
                       << Shared(QStringLiteral("{A2}"), QStringLiteral("Old"), false);
    // Both trees start in step with the server, so the requests seen later come from the two
    // choices in the menu.
    for (const TDocCollection& c : stored.Collections) {
        stored.ShareSync.insert(NormalShareId(c.Id), TShareSync{1, stored.CollectionShareBody(c.Id, {}), {}});
        Shares.Put(Own(c, 1));
    }
    Start(stored);
    EXPECT_EQ(Page->Sharing().PublishedIds(), (QSet<QString>{"a1", "a2"}));

    Choose(kMine, QStringLiteral("Stop sharing"));
    EXPECT_TRUE(Said(QStringLiteral("Stopped sharing Projects. It stays in your collections.")));
    ASSERT_TRUE(WaitFor([&] { return Shares.Deleted() == QStringList{"a1"}; }));
    Settle();
    // Only the server's copy and its ShareSync entry go; the message promises that the collection
    // itself stays.
    EXPECT_FALSE(Shares.Has("a1"));
    EXPECT_FALSE(Page->Profile().ShareSync.contains("a1"));

    // Taken away on the server meanwhile: the 404 is no failure.
    Server.On(QStringLiteral("DELETE"), QStringLiteral("/api/v1/shared/a2"),
              FixtureAnswer::Json(404, R"({"detail":"Not Found"})"));
    Choose(QStringLiteral("{A2}"), QStringLiteral("Stop sharing"));
    // The DELETE is answered by the route set above, so the request itself is looked at and not
    // the list of deletions.
    ASSERT_TRUE(WaitFor([&] { return Server.LastRequest().Method == QStringLiteral("DELETE"); }));
    Settle();
    EXPECT_EQ(Server.LastRequest().Path, QStringLiteral("/api/v1/shared/a2"));
    // Checks every message since the start, as a failure could have been reported at any step and
    // then followed by another message.
    for (const QString& status : Statuses)
        EXPECT_FALSE(status.startsWith('!')) << status.toStdString();
    EXPECT_TRUE(Page->Sharing().PublishedIds().isEmpty());
}

// The owner's page last read the tree at version 5; a colleague added to it since (version 6).
TEST_F(DocsShareTest, StoppingToShareKeepsWhatAColleagueAddedSinceTheLastLoad)
{
    const TDocRef a = Doc(QStringLiteral("a.pdf")), offline = Doc(QStringLiteral("offline.pdf")),
                  theirs = Doc(QStringLiteral("colleague.pdf"));
    struct Case {
        const char* name;
        bool unsent;  // the owner's tree also holds a change the server has not had
        QList<TDocRef> after;
    };
    // The two cases differ in where the kept items come from: from the server's newer tree as it
    // is, or from the merge of that tree with the owner's unsent item.
    const Case cases[] = {
        {"nothing of the owner's unsent", false, {a, theirs}},
        {"a change of the owner's unsent", true, {a, offline, theirs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a new page, but the server and its records live on. That is why the
        // messages are cleared here and why only the last base is compared at the end.
        Page.reset();
        Settle();
        Statuses.clear();
        TDocProfile stored;
        stored.Collections << Shared(kMine, QStringLiteral("Projects"), true, {a});
        stored.ShareSync.insert("a1", TShareSync{5, stored.CollectionShareBody(kMine, {}), {}});
        Shares.Put(Own(stored.Collections[0], 5));
        if (c.unsent) {  // the publication at the start does not get through
            stored.Collections[0].Items << offline;
            // The connection breaks at the PUT, so offline.pdf stays unsent and the base stays at
            // 5.
            Server.On(QStringLiteral("PUT"), QStringLiteral("/api/v1/shared/a1"), FixtureAnswer::Dropped());
        }
        TDocsPage& page = Start(stored);
        Server.RemoveRoutes();
        // Put after the start, so the page still knows version 5 while the server is at 6.
        // Stopping on what the page knows would delete the one copy that lists colleague.pdf.
        Shares.Put(Own(Shared(kMine, QStringLiteral("Projects"), true, {a, theirs}), 6));
        // Needed by the second case alone. The items expected in the first have no offline.pdf, so
        // they would also show it if a merge were wrongly asked for there.
        Shares.Merged = [&](const ShareFixtureItem&, const QString&) {
            return BodyOf(Shared(kMine, QStringLiteral("Projects"), true, {a, offline, theirs}));
        };

        Choose(kMine, QStringLiteral("Stop sharing"));
        // The item disappears from the server as the last step; by then the page must have taken
        // over what it held.
        ASSERT_TRUE(WaitFor([&] { return !Shares.Has("a1"); }));
        Settle();
        EXPECT_EQ(C(kMine).Items, c.after);
        EXPECT_FALSE(C(kMine).Shared);
        EXPECT_TRUE(Said(QStringLiteral("Stopped sharing Projects. It stays in your collections.")))
            << Statuses.join('\n').toStdString();
        EXPECT_FALSE(page.Profile().ShareSync.contains("a1"));
        if (c.unsent) {  // sent on the version it was based on, so that the server merged
            EXPECT_EQ(Shares.PutBases().last(), 5);
        }
        // The server's copy is gone, so the stored profile is now what keeps the colleague's item
        // across a restart.
        EXPECT_TRUE(WaitFor([&] { return Store->Text.contains(QStringLiteral("colleague.pdf")); }));
    }
}

TEST_F(DocsShareTest, StoppingToShareWhileTheServerCannotBeReadLosesNothing)
{
    const TDocRef a = Doc(QStringLiteral("a.pdf")), theirs = Doc(QStringLiteral("colleague.pdf"));
    TDocProfile stored;
    stored.Collections << Shared(kMine, QStringLiteral("Projects"), true, {a});
    stored.ShareSync.insert("a1", TShareSync{5, stored.CollectionShareBody(kMine, {}), {}});
    Shares.Put(Own(stored.Collections[0], 5));
    TDocsPage& page = Start(stored);
    Shares.Put(Own(Shared(kMine, QStringLiteral("Projects"), true, {a, theirs}), 6));

    // Just reading the list fails; a DELETE would still get through. That none arrives shows that
    // the page holds it back until it has seen the server's tree.
    Server.On(QStringLiteral("GET"), QStringLiteral("/api/v1/shared"), FixtureAnswer::Dropped());
    Choose(kMine, QStringLiteral("Stop sharing"));
    // The start of the message is compared and not the reason after the colon, which depends on
    // how the connection failed.
    ASSERT_TRUE(WaitFor([&] {
        return !Statuses.isEmpty() && Statuses.last().startsWith(QStringLiteral("!Could not stop sharing Projects: "));
    })) << Statuses.join('\n').toStdString();
    Settle();
    EXPECT_FALSE(Said(QStringLiteral("Stopped sharing Projects. It stays in your collections.")));
    // The choice is undone as a whole: the tree is still shared, still counted as published, and
    // still on version 5, so that a later try can find the colleague's change.
    EXPECT_TRUE(C(kMine).Shared);
    EXPECT_EQ(C(kMine).Items, QList<TDocRef>{a});
    EXPECT_TRUE(Shares.Deleted().isEmpty());
    EXPECT_TRUE(Shares.Has("a1"));
    EXPECT_TRUE(page.Sharing().PublishedIds().contains("a1"));
    EXPECT_EQ(page.Profile().ShareSync.value("a1").Version, 5);

    // Once the server answers again, the same choice stops it with the colleague's item kept.
    Server.RemoveRoutes();
    Choose(kMine, QStringLiteral("Stop sharing"));
    ASSERT_TRUE(WaitFor([&] { return !Shares.Has("a1"); }));
    Settle();
    EXPECT_EQ(C(kMine).Items, (QList<TDocRef>{a, theirs}));
    EXPECT_FALSE(C(kMine).Shared);
}

TEST_F(DocsShareTest, AProfileWithoutTheTreeWithdrawsNothing)
{
    // An own tree on the server that the stored profile knows nothing about, neither as a
    // collection nor in ShareSync. Its absence must not be read as the wish to stop sharing it.
    Shares.Put(Own(Shared(kMine, QStringLiteral("Projects"), true), 3));
    TDocsPage& page = Start();
    // A new shared tree makes the page publish, so there is a run in which a1 could be withdrawn
    // by mistake.
    page.Profile().Collections << Shared(QStringLiteral("{A5}"), QStringLiteral("New"), false);
    page.SaveProfile();
    ASSERT_TRUE(WaitFor([&] { return Shares.Has("a5"); }));
    Settle();
    EXPECT_TRUE(Shares.Deleted().isEmpty());
    EXPECT_TRUE(Shares.Has("a1"));
    EXPECT_FALSE(page.Sharing().PublishedIds().contains("a1"));

    // Nor does a page whose profile could not be read publish anything.
    Page.reset();
    Settle();
    Store->FailRead = true;
    // Not through Start, which would store a profile and wait for a load of the shared list.
    TDocsPage& held = Loaded();
    Settle();
    held.Profile().Collections << Shared(QStringLiteral("{A6}"), QStringLiteral("Blind"), false);
    // Called directly and not by way of a save, so that it is the publication itself that has to
    // refuse. A profile that could not be read says nothing about what its owner shares.
    held.Sharing().PublishShared();
    Settle();
    EXPECT_FALSE(Shares.Has("a6"));
    EXPECT_TRUE(Shares.Deleted().isEmpty());
}

TEST_F(DocsShareTest, WithoutAServerLinkTheColleaguesTreesGo)
{
    Shares.Put(Colleagues(Coll(kTheirs, QStringLiteral("Team")), true));
    TDocsPage& page = Start();
    ASSERT_GE(Index(kTheirs), 0);
    const qint32 stamp = page.Following().ShareStamp();
    pelidor::testing::ResetServerState();
    page.Sharing().LoadShared(false);
    // Checked without waiting: with no link there is no server to ask, and the trees are gone when
    // the call returns.
    EXPECT_LT(Index(kTheirs), 0);
    // Dropping the trees has to raise the stamp just as a change in them would, or whoever
    // compares stamps would go on with the old trees.
    EXPECT_GT(page.Following().ShareStamp(), stamp);
}

// ---- the collection menu and colleagues' data ---------------------------------------------------

class DocsShareMenuTest : public DocsCollFixture {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetServerState();
        // The link is set before the base fixture, the other way round from DocsShareTest: the
        // tests here use Page right after the set-up, without loading one themselves.
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
        DocsCollFixture::SetUp();
    }
    void TearDown() override
    {
        DocsCollFixture::TearDown();
        pelidor::testing::ResetServerState();
    }
    void Load()
    {
        // The tests fill the server after the page exists, so the list has to be asked for once
        // more. A failed wait ends this helper, not the test.
        Page->Sharing().LoadShared(true);
        ASSERT_TRUE(WaitFor([&] { return Page->Sharing().SharedLoaded() && !Page->Sharing().SharedLoading(); }));
        Settle();
    }
    FixtureServer Server;
    ShareFixture Shares{Server};
};

TEST_F(DocsShareMenuTest, AColleaguesLauncherIsShownInItsFolderNotStarted)
{
    // The files really exist under the folder that Doc refers to, so the page can match the path
    // being opened with an item of Ann's tree.
    const QString tool = File(QStringLiteral("tool.desktop"));
    const QString report = File(QStringLiteral("report.pdf"));
    ShareFixtureItem item;
    item.Id = QStringLiteral("b1");
    item.Name = QStringLiteral("Team");
    item.Owner = QStringLiteral("Ann");
    item.Body = BodyOf(Coll(kTheirs, QStringLiteral("Team"), {}, {Doc(QStringLiteral("tool.desktop")),
                                                                  Doc(QStringLiteral("report.pdf"))}));
    Shares.Put(item);
    Load();
    // Opened by its path and not from a row of the collection: the tree it belongs to has to be
    // found from the path alone.
    Page->Opening().OpenPath(tool);
    Settle();
    EXPECT_TRUE(Statuses.contains(LauncherNotStartedText(QStringLiteral("tool.desktop"), QStringLiteral("Ann"))))
        << Statuses.join('\n').toStdString();
    Page->Opening().OpenPath(report);
    ASSERT_TRUE(WaitFor([&] { return !Shell->OpenedCopy().isEmpty(); }));
    // The list holds the report and nothing else, which also proves that the launcher was not
    // handed to the shell before it.
    EXPECT_EQ(Shell->OpenedCopy(), QStringList{report});
}

TEST_F(DocsShareMenuTest, CopiesAndDeletionsOfColleaguesCollections)
{
    File(QStringLiteral("a.pdf"));
    TDocCollection team = Coll(kTheirs, QStringLiteral("Team"), {}, {Doc(QStringLiteral("a.pdf"))});
    TDocCollection sub = Coll(QStringLiteral("{B2}"), QStringLiteral("Sub"), kTheirs, {Doc(QStringLiteral("a.pdf"))});
    TDocProfile body;
    // Sub names {B1} as its parent, so the body written for the top contains both. BodyOf would
    // leave Sub out.
    body.Collections << team << sub;
    ShareFixtureItem item;
    item.Id = QStringLiteral("b1");
    item.Name = QStringLiteral("Team");
    item.Owner = QStringLiteral("Ann");
    item.Edit = true;
    item.Body = body.CollectionShareBody(kTheirs, {});
    Shares.Put(item);
    Load();
    TDocProfile& p = Page->Profile();
    ASSERT_EQ(p.Collections.size(), 2);

    Page->CollAdd().ShowCollectionMenu(p.CollectionIndex(kTheirs), {});
    const qsizetype copy = MenuItems.indexOf(QStringLiteral("Copy to my collections"));
    ASSERT_GE(copy, 0);
    MenuActions[copy]();
    Settle();
    // Two collections of Ann's and two copies. The copies are added at the end, the top at 2 and
    // its sub collection at 3.
    ASSERT_EQ(p.Collections.size(), 4);
    EXPECT_TRUE(Statuses.contains(CopiedToMineText()));
    // A reference into the list, so it is read before the deletion below, which moves the entries
    // after {B2}.
    const TDocCollection& mine = p.Collections[2];
    EXPECT_TRUE(mine.Owner.isEmpty() && mine.ParentId.isEmpty());
    // The copy must hang under the copied top. If it kept {B1} as its parent, it would still
    // belong to the colleague's tree.
    EXPECT_EQ(p.Collections[3].ParentId, mine.Id);
    ASSERT_EQ(mine.Items.size(), 1);
    // The copy refers to the same document in the same root; no file is copied.
    EXPECT_EQ(mine.Items[0].RootId, QStringLiteral("{R1}"));
    EXPECT_EQ(mine.Items[0].RelPath, QStringLiteral("a.pdf"));

    // The top of the colleague's tree is not offered for deletion; a collection inside it is.
    EXPECT_FALSE(MenuItems.contains(QStringLiteral("Delete...")));
    // The question before a deletion is itself a menu, so choosing "Delete..." replaces MenuItems,
    // and the second call finds "Yes, delete Sub" in the new one.
    const auto choose = [&](const QString& caption) {
        const qsizetype at = MenuItems.indexOf(caption);
        ASSERT_GE(at, 0) << caption.toStdString() << " in " << MenuItems.join(" | ").toStdString();
        MenuActions[at]();
        Settle();
    };
    Page->CollAdd().ShowCollectionMenu(p.CollectionIndex(QStringLiteral("{B2}")), {});
    choose(QStringLiteral("Delete..."));
    choose(QStringLiteral("Yes, delete Sub"));
    EXPECT_LT(p.CollectionIndex(QStringLiteral("{B2}")), 0);
    EXPECT_GE(p.CollectionIndex(kTheirs), 0);
    EXPECT_TRUE(Statuses.contains(DeletedFromSharedText(QStringLiteral("Sub"), QStringLiteral("Ann"))));
    // The next publication sends the tree without it.
    ASSERT_TRUE(WaitFor([&] { return Shares.Puts() >= 1; }));
    Settle();
    // The item b1 stays on the server; its new body just has no {B2} any more.
    EXPECT_FALSE(Shares.Item("b1").Body.contains(QStringLiteral("{B2}")));
}

TEST_F(DocsShareMenuTest, AColleaguesDescriptionSaysWhetherEverybodyMayChangeIt)
{
    TDocNote note;
    note.Ref = Doc(QStringLiteral("a.pdf"));
    note.Text = QStringLiteral("The price list");
    note.Owner = QStringLiteral("Ann");
    // The row carries the text and place of the note but not its owner, so the hint has to find
    // Ann through the matching root and path.
    TDocRow row;
    row.Note = note.Text;
    row.NoteRootId = QStringLiteral("{R1}");
    row.NoteRelPath = QStringLiteral("a.pdf");
    TDocProfile& p = Page->Profile();
    p.ForeignNotes = {note};
    p.Collections << Coll(kTheirs, QStringLiteral("Team"), {}, QStringLiteral("Ann"), true);
    // The collection has to hold the very document of the note, as its CanEdit decides which of
    // the two sentences is shown.
    p.Collections[0].Items << Doc(QStringLiteral("a.pdf"));
    // The note was put into the profile by hand, so an index built earlier would not know it.
    Page->Notes().ForgetNoteIndex();
    EXPECT_TRUE(
        Page->Notes().NoteHintOf(row).contains(QStringLiteral("'s shared collection; everybody can change it.")))
        << Page->Notes().NoteHintOf(row).toStdString();
    // No ForgetNoteIndex this time: the right to edit is read when the hint is asked for and must
    // not be kept in the index.
    p.Collections[0].CanEdit = false;
    EXPECT_TRUE(Page->Notes().NoteHintOf(row).contains(QStringLiteral("only Ann can change it.")));
}

// A picture of the collections list with colleagues' and own shared collections, for a
// person to look at: written when PELIDOR_SHOTS names a folder.
TEST_F(DocsShareMenuTest, PictureOfTheCollectionsList)
{
    const QString folder = qEnvironmentVariable("PELIDOR_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELIDOR_SHOTS is not set";
    ShareFixtureItem item;
    item.Id = QStringLiteral("b1");
    item.Name = QStringLiteral("Team handbook");
    item.Owner = QStringLiteral("Ann Berg");
    item.Edit = true;
    item.UpdatedBy = QStringLiteral("Bob");
    item.UpdatedAt = QStringLiteral("2026-03-02T09:12:00Z");
    item.Body = BodyOf(Coll(kTheirs, QStringLiteral("Team handbook"), {}, {Doc(QStringLiteral("a.pdf"))}));
    Shares.Put(item);
    // The same item is filled again for the second tree. Owner, UpdatedBy and UpdatedAt stay as
    // they were, so both trees are Ann Berg's.
    item.Id = QStringLiteral("c1");
    item.Name = QStringLiteral("Price lists");
    item.Edit = false;
    item.Body = BodyOf(Coll(QStringLiteral("{C1}"), QStringLiteral("Price lists")));
    Shares.Put(item);
    // Own trees with and without the right to edit for everybody, and one that is not shared, so
    // that the picture shows each kind beside the two of the colleague.
    Page->Profile().Collections << Shared(kMine, QStringLiteral("Onboarding"), true)
                                << Shared(QStringLiteral("{A2}"), QStringLiteral("Contracts"), false)
                                << Coll(QStringLiteral("{P1}"), QStringLiteral("My notes"));
    Load();
    Page->resize(1700, 700);
    Page->show();
    Page->FillPlaces();
    Settle();
    QDir().mkpath(folder);
    EXPECT_TRUE(Page->Ui().Colls->grab().save(folder + QStringLiteral("/shared-collections.png")));
    // The first picture is of the list alone; this one is of the whole page with the colleague's
    // collection open in it.
    Show(kTheirs);
    Settle();
    EXPECT_TRUE(Page->grab().save(folder + QStringLiteral("/shared-collection-shown.png")));
}
