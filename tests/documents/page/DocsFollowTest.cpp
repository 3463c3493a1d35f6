// The Documents page in several windows: a follower waits for the main window's page,
// joins it, follows its index snapshot, shows the changes made through it in every window
// but the one that made them, and saves nothing once the main window's page has gone.

#include "documents/page/DocsFollowRules.h"
#include "documents/page/DocsPageFixture.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/reading/DocsReading.h"

#include <QTimer>
#include <memory>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// The order matters: {C1} has index 0 and {C2} index 1, which the test of a deleted collection
// builds on.
const QString kTwoFolders = QStringLiteral(
    "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"One\",\"kind\":\"folder\"},"
    "{\"id\":\"{R2}\",\"name\":\"Two\",\"kind\":\"folder\"}],"
    "\"collections\":[{\"id\":\"{C1}\",\"name\":\"Contracts\"},{\"id\":\"{C2}\",\"name\":\"Onboarding\"}]}");

IDocSnapshot OneFolderSnapshot(qint32 files)
{
    auto snap = std::make_unique<TDocSnapshot>();
    TFoundRoot root;
    root.Id = QStringLiteral("{R1}");
    root.Name = QStringLiteral("One");
    root.Path = QStringLiteral("/nowhere/one");
    snap->Roots = {root};
    snap->Trim();
    // Set by hand after the trimming, with no files behind it. The number lets a test tell from
    // the info text which snapshot is shown, as with "12 files".
    snap->Count = files;
    snap->BuiltAt = 46000;
    return MakeSnapshotRef(std::move(snap));
}

TDocRoot Folder(const QString& id, const QString& name)
{
    TDocRoot root;
    root.Id = id;
    root.Name = name;
    return root;
}

// Followers made here write their messages into one shared pair of fields, so the last message
// wins. Their status callback holds the fixture's address; they have to go before it does.
class DocsFollowTest : public DocsPageFixture {
protected:
    // A follower of the leader, opened at nav, that has joined it.
    std::unique_ptr<TDocsPage> Joined(TDocsPage& leader, const QString& nav = {})
    {
        auto follower = Follower(leader, nav);
        // Nothing calls the follower's tick here: its own start timer makes it join. The leader
        // must have loaded its profile or be able to finish doing so, else this wait runs out.
        EXPECT_TRUE(WaitFor([&] { return follower->ProfileLoaded(); }));
        Settle();
        return follower;
    }
    std::unique_ptr<TDocsPage> Follower(TDocsPage& leader, const QString& nav = {})
    {
        TPageHost host;
        // The leader in the host is what makes the new page a follower. It is returned before it
        // has joined, so a test can look at the time in between.
        host.Leader = &leader;
        host.StartNav = nav;
        host.Status = [this](const QString& text, bool problem) {
            FollowerStatus = text;
            FollowerProblem = problem;
        };
        return std::make_unique<TDocsPage>(nullptr, host);
    }
    TDocsPage& LoadedWith(const QString& text)
    {
        // The store is filled first, because Loaded() reads the profile from it.
        Store->Text = text;
        Store->Has = true;
        return Loaded();
    }
    QString FollowerStatus;
    bool FollowerProblem = false;
};

TEST_F(DocsFollowTest, AFollowerWaitsForTheLoadingLeaderAndJoinsAtItsNextTick)
{
    Store->Text = kTwoFolders;
    Store->Has = true;
    // Holds the load back, so the leader is still loading when the follower first asks for it.
    Store->Block = true;
    TDocsPage& leader = Make();
    leader.Following().StartTimerFired();  // loads the profile as the start timer does, and stops it
    auto follower = Follower(leader);

    // Its timers: the start timer looks every 300 ms, the change timer follows every second,
    // and it never reads or watches folders itself.
    EXPECT_EQ(follower->Ui().StartTimer->interval(), 300);
    EXPECT_EQ(follower->Ui().ChangeTimer->interval(), 1000);
    EXPECT_FALSE(follower->Ui().ReindexTimer->isActive());
    EXPECT_FALSE(follower->Ui().WatchTimer->isActive());
    EXPECT_EQ(leader.Ui().StartTimer->interval(), 2000);
    EXPECT_EQ(leader.Ui().ChangeTimer->interval(), 3000);
    EXPECT_TRUE(leader.Ui().ReindexTimer->isActive());
    EXPECT_TRUE(leader.Ui().WatchTimer->isActive());

    // A tick too early: the follower stays unjoined and shows as many places as the leader does
    // while loading.
    follower->Following().StartTimerFired();
    EXPECT_FALSE(follower->ProfileLoaded());
    EXPECT_EQ(follower->PlacesModel().rowCount(), leader.PlacesModel().rowCount());

    Store->Block = false;
    ASSERT_TRUE(WaitFor([&] { return leader.ProfileLoaded(); }));
    follower->Following().StartTimerFired();
    EXPECT_TRUE(follower->ProfileLoaded());
    // The same store object, not a second one for the same settings.
    EXPECT_EQ(follower->Store(), leader.Store());
    EXPECT_EQ(follower->Profile().Roots.size(), 2);
    Settle();
    EXPECT_EQ(follower->PlacesModel().rowCount(), leader.PlacesModel().rowCount());
    // More than the two folders, as the list also has rows of its own.
    EXPECT_GT(follower->PlacesModel().rowCount(), 2);

    // Its readings are the leader's; the timers' ticks do nothing on it.
    follower->Reading().ReindexTimerFired();
    follower->Reading().WatchTimerFired();
    EXPECT_FALSE(follower->Reading().Indexing());
}

// A save refills the other windows' lists within the call. The window that saved is left alone,
// since it is expected to show its own change itself; its row count therefore stays behind here,
// where the folder is added to the profile directly.
TEST_F(DocsFollowTest, ASaveRefillsEveryOtherWindowButNotTheOneThatMadeIt)
{
    TDocsPage& leader = LoadedWith(kTwoFolders);
    auto first = Joined(leader);
    auto second = Joined(leader);
    struct Case {
        const char* Saver;
        TDocsPage* Saving;
        QString Id;
    } cases[] = {{"pop-out", first.get(), QStringLiteral("{R3}")}, {"main window", &leader, QStringLiteral("{R4}")}};
    // Besides the folders the list has rows of its own (Recent, "Add a folder...").
    const int own = leader.PlacesModel().rowCount() - leader.Profile().Roots.size();
    int writes = Store->Writes;
    for (const Case& c : cases) {
        // Taken anew for each case: the first save has already refilled the main window's list,
        // from two folders to three, and that is the count it must keep when it saves the fourth.
        const int savers = c.Saving->PlacesModel().rowCount();
        // A follower works on the leader's profile, so a folder added through either page counts
        // in leader.Profile().
        c.Saving->Profile().Roots << Folder(c.Id, c.Id);
        c.Saving->SaveProfile();
        for (TDocsPage* page : {&leader, first.get(), second.get()})
            EXPECT_EQ(page->PlacesModel().rowCount(),
                      page == c.Saving ? savers : int(leader.Profile().Roots.size()) + own)
                << c.Saver;
        Settle();
        // One save is one write, whichever window made it.
        EXPECT_EQ(Store->Writes, ++writes) << c.Saver;
    }
}

TEST_F(DocsFollowTest, SettingsChangedOnAnotherComputerShowInEveryWindow)
{
    TDocsPage& leader = LoadedWith(kTwoFolders);
    auto follower = Joined(leader);
    const int rows = follower->PlacesModel().rowCount();
    {
        std::lock_guard lock(Store->Lock);
        Store->Text = QStringLiteral("{\"folders\":[{\"id\":\"{R1}\",\"name\":\"One\",\"kind\":\"folder\"}]}");
        // Times are counted in days, so 10 / 86400 is ten seconds. The stored profile is thus
        // newer than the one the leader has read.
        Store->At = leader.ProfileAt() + 10.0 / 86400.0;
    }
    follower->CheckProfileChanged();  // run by the leader
    ASSERT_TRUE(WaitFor([&] { return leader.Profile().Roots.size() == 1; }));
    // Of the two folders one is left, and the follower's list has lost that row as well.
    EXPECT_EQ(follower->PlacesModel().rowCount(), rows - 1);
    Settle();
}

TEST_F(DocsFollowTest, ANewSnapshotOfTheLeaderReachesAFollowerAtItsNextTick)
{
    TDocsPage& leader = LoadedWith(kTwoFolders);
    auto follower = Joined(leader);
    // Kept to show the two steps apart: the snapshot itself is the leader's at once, but the text
    // on the page changes only with the follower's tick.
    const QString before = follower->Reading().InfoText();

    const IDocSnapshot snapshot = OneFolderSnapshot(12);
    leader.SetOwnSnapshot(snapshot);
    EXPECT_EQ(follower->Snapshot(), snapshot);  // always the leader's
    follower->SetOwnSnapshot(OneFolderSnapshot(3));
    EXPECT_EQ(follower->Snapshot(), snapshot);  // a follower keeps none of its own
    EXPECT_EQ(follower->Reading().InfoText(), before);

    follower->Following().FollowLeader();
    EXPECT_NE(follower->Reading().InfoText(), before);
    // Twelve, not the three of the snapshot that was offered to the follower and ignored.
    EXPECT_TRUE(follower->Reading().InfoText().contains(QStringLiteral("12 files")))
        << follower->Reading().InfoText().toStdString();
}

TEST_F(DocsFollowTest, ACollectionDeletedAboveTheShownOneInTheOtherWindowKeepsItShown)
{
    TDocsPage& leader = LoadedWith(kTwoFolders);
    auto follower = Joined(leader, QStringLiteral("place=\ncoll={C2}\ntrash=0\ncheck=\nquery="));
    // The page opened at {C2}, the second collection.
    ASSERT_EQ(follower->ShownCollIndex(), 1);
    EXPECT_EQ(follower->ListTitle(), QStringLiteral("Onboarding"));

    leader.Profile().Collections.removeFirst();
    leader.SaveProfile();
    // {C2} has moved from index 1 to 0. A page that held on to the index would now show nothing or
    // another collection, so the shown one has to be found again by its id.
    EXPECT_EQ(follower->ShownCollIndex(), 0);
    EXPECT_EQ(follower->ListTitle(), QStringLiteral("Onboarding"));

    // The shown one itself gone: none is shown.
    leader.Profile().Collections.clear();
    leader.SaveProfile();
    EXPECT_EQ(follower->ShownCollIndex(), -1);
    EXPECT_NE(follower->ListTitle(), QStringLiteral("Onboarding"));
    Settle();
}

TEST_F(DocsFollowTest, AFollowerWhoseLeaderWentSavesNothingAndSaysSo)
{
    TDocsPage& leader = LoadedWith(kTwoFolders);
    auto follower = Joined(leader);
    // The number of writes to compare with at the end; it must not grow.
    const int writes = Store->Writes;

    // Destroys the leader, so the leader reference above must not be used from here on.
    Page.reset();  // the main window's page goes first
    Settle();
    EXPECT_EQ(follower->Leader(), nullptr);
    // The profile it showed is still whole; nothing of it reaches the store.
    follower->Profile().Roots << Folder(QStringLiteral("{R3}"), QStringLiteral("Three"));
    // This and the calls below are the ways by which a follower would save, read, index or follow.
    // Each has to notice that the leader is gone.
    follower->SaveProfile();
    follower->Reading().StartIndexing(false);
    follower->Following().FollowLeader();
    follower->Following().StartTimerFired();
    follower->Following().AdoptOtherWindowChange();
    follower->LoadProfile();
    follower->CheckProfileChanged();
    Settle();
    EXPECT_EQ(Store->Writes, writes);
    EXPECT_FALSE(follower->Reading().Indexing());
    EXPECT_EQ(FollowerStatus, LeaderGoneText());
    EXPECT_TRUE(FollowerProblem);
    // The two folders read at the start and the one added above: the profile was neither dropped
    // nor read again.
    EXPECT_EQ(follower->Profile().Roots.size(), 3);
}

TEST(DocsFollowRules, AChangeIsShownByEveryPageOfTheLeaderButTheOneThatMadeIt)
{
    // Pages are told apart by address alone, so plain ints can stand in for them and no page has
    // to be built.
    int leader = 0, first = 0, second = 0, orphan = 0;
    // The orphan has no leader and isn't the leader itself, so it appears in none of the expected
    // lists. Those lists keep the order of the pages.
    const QList<TPageLink> all{{&leader, nullptr}, {&first, &leader}, {&second, &leader}, {&orphan, nullptr}};
    struct Case {
        const char* Name;
        QList<TPageLink> Pages;
        const void* Except;
        QList<const void*> Notified;
    } cases[] = {
        {"one window", {{&leader, nullptr}}, &second, {}},
        {"the leader's own change", all, &leader, {&first, &second}},
        {"a pop-out's save", all, &first, {&leader, &second}},
        {"nobody's change", all, nullptr, {&leader, &first, &second}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PagesToNotify(c.Pages, &leader, c.Except), c.Notified) << c.Name;
}

}  // namespace
