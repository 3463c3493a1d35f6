/*
 * Drives the sharing rules for collection trees against an in-memory profile, with hooks and
 * hand-made server items instead of a server. The state that matters is the profile's ShareSync
 * table: for each share it holds the server version last in step, the body the tree had then, and
 * a colleague's change still on its way. Reconciling a server list, planning a publication and
 * taking the answers each read and rewrite that table. The sets of published and running ids are
 * handed from one planning or answering call to the next within a test. Share bodies, the menu
 * operations, the status line and the launcher check are tested on their own.
 */
#include "documents/page/sharing/DocsShareRules.h"

#include "core/SharedCollections.h"
#include "documents/page/DocsCollSupport.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

using test::Coll;
using test::Doc;

// The Coll calls that name an owner pass no items, so a colleague's collection gets its items
// through this. The collection is taken by value, so the caller's one stays as it was.
TDocCollection WithItems(TDocCollection c, const QList<TDocRef>& items)
{
    c.Items = items;
    return c;
}

// The parent id is left empty and no owner is set, so the result is a top collection of the
// profile's own. The edit flag is the mode for everybody else.
TDocCollection SharedColl(const QString& id, const QString& name, bool edit, const QList<TDocRef>& items = {})
{
    TDocCollection c = Coll(id, name, {}, items);
    c.Shared = true;
    c.ShareEdit = edit;
    return c;
}

// The id goes through NormalShareId, which is why a tree with the id {A1} is looked up as "a1" in
// the ShareSync table and in the sets of ids. The fields about a merge and the last change keep
// their defaults, and a test that needs them sets them afterwards.
TSharedItem Item(const QString& id, bool mine, bool edit, qint32 version, const QString& body = QStringLiteral("{}"),
                 const QString& name = QStringLiteral("Tree"))
{
    TSharedItem item;
    item.Id = NormalShareId(id);
    item.Kind = QStringLiteral("collection");
    item.Name = name;
    item.OwnerName = mine ? QStringLiteral("Tech") : QStringLiteral("Ann");
    item.Mine = mine;
    item.CanEdit = edit;
    item.Version = version;
    item.Body = body;
    return item;
}

// A profile with hooks over it that record the bodies merged in.
class ShareRules : public ::testing::Test {
protected:
    // The hooks capture the fixture and not a copy of the profile, so they still work on the right
    // data after a test assigns a new profile to P. They must not outlive the fixture.
    TShareHooks Hooks()
    {
        TShareHooks hooks;
        // The body is made afresh at each call, without a cache, so a change a test makes directly
        // in P is seen by the next rule that asks.
        hooks.BodyOf = [this](const QString& id) { return P.CollectionShareBody(id, {}); };
        // The id is noted before the merge, and the list grows over several calls. A test that
        // checks a second call for merges has to clear it first.
        hooks.ApplyBody = [this](const QString& id, const QString& body) {
            Applied << id;
            P.ApplyShareBody(id, body);
        };
        return hooks;
    }
    // The body of a one-collection tree with the items.
    static QString BodyWith(const QString& id, const QString& name, const QList<TDocRef>& items)
    {
        // A separate profile makes the body, so P stays untouched while the string has the same
        // format that ApplyShareBody is given for real trees.
        TDocProfile other;
        other.Collections << SharedColl(id, name, true, items);
        return other.CollectionShareBody(id, {});
    }
    TDocProfile P;
    QStringList Applied;
};

// These are ids as the profile writes them, with braces and capitals. The keys for the same trees
// in the sync table are "a1" and "b1".
const QString kMine = QStringLiteral("{A1}");
const QString kTheirs = QStringLiteral("{B1}");

}  // namespace

// ---- share bodies -------------------------------------------------------------------------------

TEST_F(ShareRules, AKeptBodyIsMadeAgainAfterAnyChangeItIsMadeOf)
{
    TChecklist list;
    list.Id = QStringLiteral("{K1}");
    list.Title = QStringLiteral("Setup");
    TDocRef checklistItem;
    checklistItem.ChecklistId = list.Id;
    TDocRoot root;
    root.Id = QStringLiteral("{R1}");
    root.Name = QStringLiteral("Docs");
    TDocNote note;
    note.Ref = Doc(QStringLiteral("a.pdf"));
    note.Text = QStringLiteral("Prices");
    // The start profile is const and is copied for each case, so the changes do not add up.
    const TDocProfile start = [&] {
        TDocProfile p;
        p.Roots << root;
        p.Checklists << list;
        p.Notes << note;
        // The cases reach the collections by position: 0 is the shared top with a document and a
        // checklist item, 1 lies inside it, and 2 is outside until a case moves it in.
        p.Collections << SharedColl(kMine, QStringLiteral("Mine"), true, {Doc(QStringLiteral("a.pdf")), checklistItem})
                      << Coll(QStringLiteral("{A2}"), QStringLiteral("Inside"), kMine)
                      << Coll(QStringLiteral("{X1}"), QStringLiteral("Elsewhere"));
        return p;
    }();
    struct Case {
        const char* what;
        std::function<void(TDocProfile&)> change;
    };
    // Each case alters one source of the body: the tree's own items and structure, but also the
    // checklist, the note and the folder name, which are kept outside the collections and only
    // referred to by them.
    const Case cases[] = {
        {"an item changed in place", [](TDocProfile& p) { p.Collections[0].Items[0].RelPath = QStringLiteral("b.pdf"); }},
        {"an item added below", [](TDocProfile& p) { p.Collections[1].Items << Doc(QStringLiteral("c.pdf")); }},
        {"a collection moved in", [](TDocProfile& p) { p.Collections[2].ParentId = kMine; }},
        {"a sub-collection renamed", [](TDocProfile& p) { p.Collections[1].Name = QStringLiteral("Renamed"); }},
        {"the checklist changed", [](TDocProfile& p) { p.Checklists[0].Title = QStringLiteral("Set up"); }},
        {"the description changed", [](TDocProfile& p) { p.Notes[0].Text = QStringLiteral("Old prices"); }},
        {"the folder renamed", [](TDocProfile& p) { p.Roots[0].Name = QStringLiteral("Documents"); }},
    };
    for (const Case& c : cases) {
        TDocProfile p = start;
        TShareBodyCache bodies;
        // This first request fills the cache. Without it the request after the change would find
        // nothing kept, and the test would pass even if the cache never noticed a change.
        EXPECT_EQ(bodies.BodyOf(p, kMine, {}), p.CollectionShareBody(kMine, {})) << c.what;
        c.change(p);
        const QString fresh = p.CollectionShareBody(kMine, {});
        // Shows that the change really alters the body. If it did not, a stale body would equal
        // the fresh one and the next check would prove nothing.
        EXPECT_NE(fresh, start.CollectionShareBody(kMine, {})) << c.what;
        EXPECT_EQ(bodies.BodyOf(p, kMine, {}), fresh) << c.what;
    }
}

// ---- after a load ------------------------------------------------------------------------------

TEST_F(ShareRules, AnOwnEditableTreeFirstFoundTakesTheServersBody)
{
    // There is no ShareSync entry for the tree, and that is what makes it "first found".
    P.Collections << SharedColl(kMine, QStringLiteral("Mine"), true);
    const QString server = BodyWith(kMine, QStringLiteral("Mine"), {Doc(QStringLiteral("a.pdf"))});
    const TShareReconcile r = ReconcileShares(P, {Item(kMine, true, true, 4, server)}, {}, Hooks());
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(Applied, QStringList{kMine});
    ASSERT_EQ(P.Collections[0].Items.size(), 1);
    EXPECT_EQ(P.ShareSync.value("a1").Version, 4);
    // The base is the body made from the profile after the merge. With it the tree counts as
    // unchanged at the next publication and is not sent straight back.
    EXPECT_EQ(P.ShareSync.value("a1").Base, P.CollectionShareBody(kMine, {}));
    EXPECT_EQ(r.Published, QStringList{"a1"});

    // Read only for others: nothing merged, sent again next time.
    TDocProfile fresh;
    fresh.Collections << SharedColl(kMine, QStringLiteral("Mine"), false);
    // Replacing the whole profile also drops the ShareSync entry, so the second part starts from a
    // first find again.
    P = fresh;
    Applied.clear();
    ReconcileShares(P, {Item(kMine, true, false, 2, server)}, {}, Hooks());
    EXPECT_TRUE(Applied.isEmpty());
    // Version 2 is noted but the base stays empty. The empty base differs from the tree's body, so
    // the tree counts as changed.
    EXPECT_EQ(P.ShareSync.value("a1"), (TShareSync{2, QString(), QString()}));
}

TEST_F(ShareRules, AnOwnTreeEditedOfflineIsNotOverwrittenByANewerVersion)
{
    P.Collections << SharedColl(kMine, QStringLiteral("Mine"), true);
    const QString base = P.CollectionShareBody(kMine, {});
    P.ShareSync.insert("a1", TShareSync{1, base, {}});
    // The base was taken while the tree was empty, so this item makes the body differ from it.
    // That difference is how an unsent change is recognised.
    P.Collections[0].Items << Doc(QStringLiteral("offline.pdf"));
    const QString server = BodyWith(kMine, QStringLiteral("Mine"), {Doc(QStringLiteral("colleague.pdf"))});

    const TShareReconcile r = ReconcileShares(P, {Item(kMine, true, true, 2, server)}, {}, Hooks());
    EXPECT_FALSE(r.Changed);
    EXPECT_TRUE(Applied.isEmpty());
    EXPECT_EQ(P.Collections[0].Items, QList<TDocRef>{Doc(QStringLiteral("offline.pdf"))});
    // The version must stay at 1 although the server is at 2. A job names the entry's version as
    // its base, so moving it on would present the offline change as made on top of the
    // colleague's.
    EXPECT_EQ(P.ShareSync.value("a1").Version, 1);

    // Without the offline change the newer version is taken in.
    P.Collections[0].Items.clear();
    // With the item gone the body equals the base again, so nothing unsent can be lost and version
    // 2 replaces version 1.
    ReconcileShares(P, {Item(kMine, true, true, 2, server)}, {}, Hooks());
    EXPECT_EQ(P.Collections[0].Items, QList<TDocRef>{Doc(QStringLiteral("colleague.pdf"))});
    EXPECT_EQ(P.ShareSync.value("a1").Version, 2);
}

TEST_F(ShareRules, AnOwnItemThisProfileDoesNotHoldIsNeitherPublishedNorForgotten)
{
    // P has no collections here: the server lists the item as the user's own and an entry
    // remembers it, but no tree belongs to it.
    P.ShareSync.insert("a1", TShareSync{3, QStringLiteral("{}"), {}});
    TShareReconcile r = ReconcileShares(P, {Item(kMine, true, true, 3)}, {}, Hooks());
    EXPECT_TRUE(r.Published.isEmpty());
    EXPECT_EQ(r.NotHeld, QStringList{"a1"});
    // The entry goes, while the id is handed back in NotHeld. It must stay out of Published,
    // because planning withdraws published ids that no own tree holds, and that would take the
    // share from the server.
    EXPECT_FALSE(P.ShareSync.contains("a1"));
    // An id this page withdrew itself counts as published, to be withdrawn again.
    r = ReconcileShares(P, {Item(kMine, true, true, 3)}, {QStringLiteral("a1")}, Hooks());
    // The profile and the server item are the same as before. Only the id in the third argument
    // moves the result from NotHeld to Published.
    EXPECT_EQ(r.Published, QStringList{"a1"});
    EXPECT_TRUE(r.NotHeld.isEmpty());
}

TEST_F(ShareRules, ColleaguesTreesKeepAPendingChangeOrReportItsLoss)
{
    P.Collections << Coll(kTheirs, QStringLiteral("Theirs"), {}, QStringLiteral("Ann"), true);
    // The three values are the version, the base and the pending change. The entry "gone" below
    // has neither a tree in the profile nor an item on the server.
    P.ShareSync.insert("b1", TShareSync{1, QStringLiteral("old"), QStringLiteral("mine")});
    P.ShareSync.insert("gone", TShareSync{1, {}, {}});
    TShareReconcile r = ReconcileShares(P, {Item(kTheirs, false, true, 5)}, {}, Hooks());
    // The server is at 5, yet the entry stays at version 1 with its old base, because the pending
    // change was made from that state.
    EXPECT_EQ(P.ShareSync.value("b1"), (TShareSync{1, QStringLiteral("old"), QStringLiteral("mine")}));
    EXPECT_FALSE(P.ShareSync.contains("gone"));
    EXPECT_TRUE(r.Changed);

    P.ShareSync["b1"].Pending.clear();
    ReconcileShares(P, {Item(kTheirs, false, true, 5)}, {}, Hooks());
    // With nothing pending the entry follows the server to 5, and its base is the body of the tree
    // as the profile holds it.
    EXPECT_EQ(P.ShareSync.value("b1").Version, 5);
    EXPECT_EQ(P.ShareSync.value("b1").Base, P.CollectionShareBody(kTheirs, {}));

    // The change is pending again, but the item now comes without the right to edit. The change
    // can no longer be sent, so the tree's name is reported and the entry is dropped.
    P.ShareSync["b1"].Pending = QStringLiteral("mine");
    r = ReconcileShares(P, {Item(kTheirs, false, false, 6, QStringLiteral("{}"), QStringLiteral("Theirs"))}, {},
                        Hooks());
    EXPECT_EQ(r.ReadOnlyName, QStringLiteral("Theirs"));
    EXPECT_FALSE(P.ShareSync.contains("b1"));
}

// ---- a publication -------------------------------------------------------------------------------

TEST_F(ShareRules, UnchangedOwnTreesArePublishedOnlyWhenTheServerLacksOrDiffers)
{
    P.Collections << SharedColl(kMine, QStringLiteral("Mine"), false)
                  << Coll(QStringLiteral("{A2}"), QStringLiteral("Inside"), kMine);
    P.Collections[1].Shared = true;  // travels with its top
    // The base is taken after the mark on the sub-collection is set, so that mark cannot pass for
    // a change in the cases below.
    P.ShareSync.insert("a1", TShareSync{2, P.CollectionShareBody(kMine, {}), {}});
    QSet<QString> published, sharing;
    QHash<QString, TSharedItem> server;
    server.insert("a1", Item(kMine, true, false, 2, {}, QStringLiteral("Mine")));

    struct Case {
        const char* what;
        bool loaded;
        QString name;
        bool edit;
        qsizetype jobs;
    };
    // The cases run in this order on one profile and set both name and mode each time. The last
    // one puts the name back to "Mine", so only the mode differs from the server's. The first
    // differs in mode too, but gives no job because the server's list has not been loaded.
    for (const Case& c : {Case{"before the first load", false, "Mine", true, 0}, Case{"same", true, "Mine", false, 0},
                          Case{"renamed", true, "Other", false, 1}, Case{"mode switched", true, "Mine", true, 1}}) {
        P.Collections[0].Name = c.name;
        P.Collections[0].ShareEdit = c.edit;
        // Planning a job puts its id among the running ones, and a running id gets no second job.
        // Without this the mode case would still find "a1" running from the rename case.
        sharing.clear();
        const TSharePlan plan = PlanPublication(P, server, c.loaded, published, sharing, Hooks());
        ASSERT_EQ(plan.Jobs.size(), c.jobs) << c.what;
        if (c.jobs) {
            EXPECT_EQ(plan.Jobs[0].Id, QStringLiteral("a1"));
            EXPECT_EQ(plan.Jobs[0].Base, 2);
            EXPECT_EQ(plan.Jobs[0].Edit, c.edit);
            EXPECT_TRUE(plan.Jobs[0].Mine);
        }
    }
}

TEST_F(ShareRules, AChangedColleaguesTreeBecomesPendingAndARunningIdWaits)
{
    P.Collections << Coll(kTheirs, QStringLiteral("Theirs"), {}, QStringLiteral("Ann"), true)
                  << Coll(QStringLiteral("{C1}"), QStringLiteral("No entry"), {}, QStringLiteral("Ann"), true);
    // The base is taken before the new document is added, so the tree differs from it when the
    // plan is made.
    P.ShareSync.insert("b1", TShareSync{7, P.CollectionShareBody(kTheirs, {}), {}});
    P.Collections[0].Items << Doc(QStringLiteral("new.pdf"));
    QSet<QString> published, sharing;
    TSharePlan plan = PlanPublication(P, {}, true, published, sharing, Hooks());
    ASSERT_EQ(plan.Jobs.size(), 1);  // the tree without an entry is not sent
    EXPECT_FALSE(plan.Jobs[0].Mine);
    // The server list passed in is empty, so the 7 can only come from the ShareSync entry.
    EXPECT_EQ(plan.Jobs[0].Base, 7);
    // The body is stored as pending as soon as the job is planned, not when it is answered. A load
    // in between then leaves the entry alone.
    EXPECT_EQ(P.ShareSync.value("b1").Pending, plan.Jobs[0].Body);
    EXPECT_TRUE(sharing.contains("b1"));

    // No answer has been taken, so "b1" is still running. Its tree is held back, and Again tells
    // the caller that another plan is needed.
    plan = PlanPublication(P, {}, true, published, sharing, Hooks());
    EXPECT_TRUE(plan.Jobs.isEmpty());
    EXPECT_TRUE(plan.Again);
}

TEST_F(ShareRules, OnlyPublishedIdsNoOwnTreeHoldsAreWithdrawn)
{
    P.Collections << SharedColl(kMine, QStringLiteral("Mine"), false);
    P.ShareSync.insert("a1", TShareSync{1, P.CollectionShareBody(kMine, {}), {}});
    P.ShareSync.insert("a9", TShareSync{1, {}, {}});
    QSet<QString> published{QStringLiteral("a1"), QStringLiteral("a9")}, sharing;
    // Nothing has been loaded, yet the withdrawal is planned: of the published a1 and a9, only a1
    // has an own tree, which leaves a9. Its id and its entry are dropped at planning time, before
    // any answer.
    const TSharePlan plan = PlanPublication(P, {}, false, published, sharing, Hooks());
    EXPECT_EQ(plan.Withdrawals, QStringList{"a9"});
    EXPECT_EQ(published, QSet<QString>{"a1"});
    EXPECT_FALSE(P.ShareSync.contains("a9"));
}

TEST(ShareRulesWithdraw, WhatIsReadBeforeAShareIsWithdrawn)
{
    const QString body = QStringLiteral("{\"collections\":[1]}");
    const QString changed = QStringLiteral("{\"collections\":[1,2]}");
    const TShareSync atFive{5, body, {}};
    struct Case {
        const char* name;
        bool held;      // the server holds the share
        bool mine;
        bool edit;
        int version;    // the server's
        bool entry;     // the profile has a ShareSync entry (version 5)
        QString now;    // the tree's body now
        TWithdrawRead want;
    };
    // With an entry at version 5, a server at 5 never needs reading, whether or not the tree has
    // changed. At 6 the tree decides: if it equals the entry's body the server's is taken,
    // otherwise the owner's change goes first. Without an entry there is nothing to compare with,
    // so the mode decides: only where everybody can edit may the server hold changes of others.
    const Case cases[] = {
        {"not on the server", false, true, true, 6, true, body, TWithdrawRead::Nothing},
        {"somebody else's item under the id", true, false, true, 6, true, body, TWithdrawRead::Nothing},
        {"the server has what the page has", true, true, true, 5, true, body, TWithdrawRead::Nothing},
        {"own changes on the latest version", true, true, true, 5, true, changed, TWithdrawRead::Nothing},
        {"a newer version, nothing of the owner's unsent", true, true, true, 6, true, body,
         TWithdrawRead::TakeServers},
        {"a newer version, read only for others", true, true, false, 6, true, body, TWithdrawRead::TakeServers},
        {"a newer version and changes of the owner's unsent", true, true, true, 6, true, changed,
         TWithdrawRead::SendFirst},
        {"never in step, everybody edits", true, true, true, 3, false, changed, TWithdrawRead::TakeServers},
        {"never in step, read only for others", true, true, false, 3, false, changed, TWithdrawRead::Nothing},
    };
    for (const Case& c : cases) {
        // The server's body is "{}" in every case and so never equals the tree's. The results
        // therefore rest on the versions and the entry's body, not on comparing the two trees.
        TSharedItem item = Item(kMine, c.mine, c.edit, c.version, QStringLiteral("{}"));
        EXPECT_EQ(ReadBeforeWithdraw(c.held ? &item : nullptr, c.entry ? &atFive : nullptr, c.now), c.want)
            << c.name;
    }
}

TEST_F(ShareRules, AnswersMergeReportAndResend)
{
    P.Collections << SharedColl(kMine, QStringLiteral("Mine"), true)
                  << Coll(kTheirs, QStringLiteral("Theirs"), {}, QStringLiteral("Ann"), true);
    P.ShareSync.insert("a1", TShareSync{1, QStringLiteral("x"), {}});
    P.ShareSync.insert("b1", TShareSync{1, QStringLiteral("x"), QStringLiteral("p")});
    // The two flags are the mode and whether the tree is the user's own, and the last number is
    // the version the change was made from.
    const TShareJob mine{QStringLiteral("a1"), kMine, QStringLiteral("Mine"), QStringLiteral("{}"), true, true, 1};
    const TShareJob theirs{QStringLiteral("b1"), kTheirs, QStringLiteral("Theirs"), QStringLiteral("{}"), true, false, 1};
    TSharedItem merged = Item(kMine, true, true, 3, BodyWith(kMine, QStringLiteral("Mine"), {Doc(QStringLiteral("m.pdf"))}),
                              QStringLiteral("Mine"));
    merged.Merged = true;
    merged.UpdatedBy = QStringLiteral("Bob");
    merged.Conflicts = 1;
    QHash<QString, TSharedItem> items;
    QSet<QString> published, sharing{QStringLiteral("a1"), QStringLiteral("b1")};

    // Answers belong to jobs by position: the 200 with the merged item is for the own tree, the
    // 403 for the colleague's.
    TShareOutcome out = TakeShareAnswers(P, {mine, theirs}, {{200, {}, merged}, {403, QStringLiteral("no"), {}}}, items,
                                         published, sharing, Hooks());
    EXPECT_TRUE(sharing.isEmpty());
    EXPECT_EQ(Applied, QStringList{kMine});
    EXPECT_EQ(P.Collections[0].Items, QList<TDocRef>{Doc(QStringLiteral("m.pdf"))});
    EXPECT_EQ(P.ShareSync.value("a1").Version, 3);
    EXPECT_EQ(P.ShareSync.value("a1").Base, P.CollectionShareBody(kMine, {}));
    EXPECT_TRUE(published.contains("a1"));
    // The refusal drops the entry together with its pending change, so the change is not sent
    // again.
    EXPECT_FALSE(P.ShareSync.contains("b1"));
    EXPECT_TRUE(out.Save && out.Reload);
    // The first answer alone would give a message about Bob's merge. The lost change takes
    // precedence, and one message is shown.
    EXPECT_EQ(out.Message,
              QStringLiteral("Your change to Theirs could not be saved: it is read only or not shared any more."));

    // The merge is answered again on its own, so that its message is not covered by the refusal.
    out = TakeShareAnswers(P, {mine}, {{200, {}, merged}}, items, published, sharing, Hooks());
    EXPECT_EQ(out.Message, QStringLiteral("Mine was changed by Bob at the same time; both changes are kept. Where you "
                                          "both changed the same thing, the later change is kept."));

    // A failure sends the tree again next time; an own job without an entry is no longer known.
    out = TakeShareAnswers(P, {mine}, {{500, QStringLiteral("down"), {}}}, items, published, sharing, Hooks());
    // An emptied base differs from the tree's body, which makes the next plan see the tree as
    // changed.
    EXPECT_EQ(P.ShareSync.value("a1").Base, QString());
    EXPECT_EQ(out.Error, QStringLiteral("down"));
    EXPECT_FALSE(out.Save);
    P.ShareSync.remove("a1");
    // Status 0 stands for a request that got no HTTP answer. With the entry removed first, the
    // failed job leaves no sign that the server has the share, so its id leaves the published set.
    TakeShareAnswers(P, {mine}, {{0, QStringLiteral("no route"), {}}}, items, published, sharing, Hooks());
    EXPECT_FALSE(published.contains("a1"));
}

// ---- the collection menu's operations -----------------------------------------------------------

TEST_F(ShareRules, SharingATopClearsTheMarksBelowAndForeignOnesAreLeftAlone)
{
    P.Collections << Coll(kMine, QStringLiteral("Top")) << SharedColl(QStringLiteral("{A2}"), QStringLiteral("Sub"), true)
                  << Coll(kTheirs, QStringLiteral("Theirs"), {}, QStringLiteral("Ann"));
    // The collection was marked as shared while it was a top of its own. Only from here on does it
    // belong to the tree of kMine.
    P.Collections[1].ParentId = kMine;
    EXPECT_TRUE(MarkCollectionShared(P, kMine, true, true));
    EXPECT_TRUE(P.Collections[0].Shared && P.Collections[0].ShareEdit);
    // A sub-collection is shared through its top, so a mark of its own must not remain.
    EXPECT_FALSE(P.Collections[1].Shared || P.Collections[1].ShareEdit);
    // The edit argument is true here on purpose: when sharing is ended it is ignored, and both
    // marks are cleared.
    EXPECT_TRUE(MarkCollectionShared(P, kMine, false, true));
    EXPECT_FALSE(P.Collections[0].Shared || P.Collections[0].ShareEdit);
    EXPECT_FALSE(MarkCollectionShared(P, kTheirs, true, false));
    EXPECT_FALSE(P.Collections[2].Shared);
}

TEST_F(ShareRules, ACopyGetsNewIdsThroughoutAndKeepsColleaguesFoldersAsLinks)
{
    TDocRoot theirFolder;
    theirFolder.Id = QStringLiteral("{F9}");
    theirFolder.Name = QStringLiteral("Their share");
    TDocRoot mineRoot;
    mineRoot.Id = QStringLiteral("{R1}");
    P.Roots << mineRoot;
    TChecklist list;
    list.Id = QStringLiteral("{K1}");
    list.Owner = QStringLiteral("Ann");
    list.CanEdit = true;
    TCheckStep step;
    // This link sits in a step of the checklist, not in a collection, but it also points into the
    // colleague's folder.
    step.Links << Doc(QStringLiteral("manual.pdf"), theirFolder.Id);
    list.Steps << step;
    P.Checklists << list;
    TDocRef checklistItem;
    checklistItem.ChecklistId = list.Id;
    TDocRef web;
    web.WebId = QStringLiteral("w1");
    web.WebUrl = QStringLiteral("https://example.org");
    P.Collections << Coll(kTheirs, QStringLiteral("Theirs"), {}, QStringLiteral("Ann"), true)
                  << WithItems(Coll(QStringLiteral("{B2}"), QStringLiteral("Sub"), kTheirs, QStringLiteral("Ann"), true),
                             {Doc(QStringLiteral("x.pdf"), theirFolder.Id),
                              Doc(QStringLiteral("here.pdf"), theirFolder.Id), checklistItem, web})
                  << Coll(QStringLiteral("{B3}"), QStringLiteral("Deeper"), QStringLiteral("{B2}"),
                          QStringLiteral("Ann"), true);

    TCopyPaths paths;
    // Gives where a document lies on this computer. The two documents share one folder id, but
    // only here.pdf resolves to a place under /mine; manual.pdf gets an empty path.
    paths.RefPath = [](const TDocRef& ref) {
        return ref.RelPath == QLatin1String("here.pdf") ? QStringLiteral("/mine/here.pdf")
               : ref.RelPath == QLatin1String("x.pdf")  ? QStringLiteral("/theirs/x.pdf")
                                                        : QString();
    };
    paths.OwnRef = [](const QString& path, TDocRef& ref) {
        // The reference is left untouched when the path is in no own folder, and the false result
        // tells the copy to keep the colleague's folder.
        if (!path.startsWith(QLatin1String("/mine/")))
            return false;
        ref.RootId = QStringLiteral("{R1}");
        // "/mine/" has six characters, so "/mine/here.pdf" becomes "here.pdf".
        ref.RelPath = path.mid(6);
        return true;
    };
    paths.RootPath = [](const QString&) { return QStringLiteral("/theirs"); };
    QList<QPair<QString, QString>> links;

    // A sub-collection copied becomes a top collection.
    const QString top = CopyTreeToMine(P, QStringLiteral("{B2}"), {theirFolder}, paths, 46000.5, links);
    // Three collections were there, and the copies of {B2} and {B3} follow at positions 3 and 4.
    // {B1}, the parent of the copied one, is not copied.
    ASSERT_EQ(P.Collections.size(), 5);
    // These are references into the profile's list, so they hold only as long as no collection is
    // added or removed.
    const TDocCollection& copy = P.Collections[3];
    const TDocCollection& deeper = P.Collections[4];
    EXPECT_EQ(copy.Id, top);
    EXPECT_NE(top, QStringLiteral("{B2}"));
    EXPECT_TRUE(copy.ParentId.isEmpty());
    EXPECT_EQ(deeper.ParentId, top);
    EXPECT_NE(deeper.Id, QStringLiteral("{B3}"));
    for (const TDocCollection& c : {copy, deeper})
        EXPECT_TRUE(c.Owner.isEmpty() && !c.CanEdit && !c.Shared);
    ASSERT_EQ(copy.Items.size(), 4);
    EXPECT_EQ(copy.Items[0], Doc(QStringLiteral("x.pdf"), theirFolder.Id));  // still the colleague's folder
    EXPECT_EQ(copy.Items[1].RootId, QStringLiteral("{R1}"));                 // found in an own folder
    EXPECT_EQ(copy.Items[1].RelPath, QStringLiteral("here.pdf"));
    EXPECT_EQ(copy.Items[3], web);
    ASSERT_EQ(P.Checklists.size(), 2);
    // The item points to the copied checklist. With the old id it would still lead to the
    // colleague's list, which keeps its owner.
    EXPECT_EQ(copy.Items[2].ChecklistId, P.Checklists[1].Id);
    EXPECT_NE(P.Checklists[1].Id, list.Id);
    EXPECT_TRUE(P.Checklists[1].Owner.isEmpty());
    EXPECT_EQ(P.Checklists[1].Created, 46000.5);
    // In the source tree x.pdf, here.pdf and the checklist step all name {F9}, yet the folder is
    // linked once.
    ASSERT_EQ(P.Links.size(), 1);
    EXPECT_EQ(P.Links[0].Id, theirFolder.Id);
    EXPECT_EQ(links, (QList<QPair<QString, QString>>{{theirFolder.Id, QStringLiteral("/theirs")}}));
    // An id that no collection has gives an empty result.
    EXPECT_TRUE(CopyTreeToMine(P, QStringLiteral("{NONE}"), {}, paths, 0, links).isEmpty());
}

TEST_F(ShareRules, DeletingFromAColleaguesTreeNeverTakesItsTop)
{
    TChecklist onlyHere, usedElsewhere;
    onlyHere.Id = QStringLiteral("{K1}");
    onlyHere.Owner = QStringLiteral("Ann");
    usedElsewhere.Id = QStringLiteral("{K2}");
    usedElsewhere.Owner = QStringLiteral("Ann");
    P.Checklists << onlyHere << usedElsewhere;
    TDocRef k1, k2;
    k1.ChecklistId = onlyHere.Id;
    k2.ChecklistId = usedElsewhere.Id;
    // {K2} is used in the top and in the sub-collection, {K1} in the sub-collection only. That
    // decides which checklist survives the deletion.
    P.Collections << WithItems(Coll(kTheirs, QStringLiteral("Theirs"), {}, QStringLiteral("Ann"), true), {k2})
                  << WithItems(Coll(QStringLiteral("{B2}"), QStringLiteral("Sub"), kTheirs, QStringLiteral("Ann"), true), {k1, k2})
                  << Coll(QStringLiteral("{B3}"), QStringLiteral("Deeper"), QStringLiteral("{B2}"),
                          QStringLiteral("Ann"), true)
                  << Coll(QStringLiteral("{L2}"), QStringLiteral("Locked sub"), QStringLiteral("{L1}"),
                          QStringLiteral("Ann"), false);
    QString name, owner;
    EXPECT_FALSE(DeleteSharedTree(P, kTheirs, name, owner));
    // This one names a parent and so is not a top by its id, but it comes without the right to
    // edit.
    EXPECT_FALSE(DeleteSharedTree(P, QStringLiteral("{L2}"), name, owner));
    ASSERT_TRUE(DeleteSharedTree(P, QStringLiteral("{B2}"), name, owner));
    EXPECT_EQ(name, QStringLiteral("Sub"));
    EXPECT_EQ(owner, QStringLiteral("Ann"));
    QStringList left;
    for (const TDocCollection& c : P.Collections)
        left << c.Id;
    // {B3} is gone along with its parent {B2}, and the two refused collections are still there.
    EXPECT_EQ(left, (QStringList{kTheirs, QStringLiteral("{L2}")}));
    ASSERT_EQ(P.Checklists.size(), 1);
    // {K1} lost its last user and was removed with the tree. {K2} is still an item of the top.
    EXPECT_EQ(P.Checklists[0].Id, usedElsewhere.Id);
}

// ---- texts ------------------------------------------------------------------------------------------

TEST(ShareRulesTexts, ShareLineDescribesTheTopOfTheTree)
{
    TDocProfile p;
    p.Collections << Coll(QStringLiteral("{T1}"), QStringLiteral("Theirs"), {}, QStringLiteral("Ann"), true)
                  << Coll(QStringLiteral("{T2}"), QStringLiteral("Inside"), QStringLiteral("{T1}"),
                          QStringLiteral("Ann"), true)
                  << Coll(QStringLiteral("{R1}"), QStringLiteral("Read"), {}, QStringLiteral("Ann"), false)
                  << SharedColl(QStringLiteral("{M1}"), QStringLiteral("Mine"), true)
                  << SharedColl(QStringLiteral("{M2}"), QStringLiteral("Mine too"), false)
                  << Coll(QStringLiteral("{P1}"), QStringLiteral("Plain"));
    // The current time is passed in, so the texts do not depend on the day the test runs: a change
    // on the same date shows the time only, an earlier one the day as well.
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 0));
    QHash<QString, TSharedItem> items;
    struct Case {
        qint32 coll;
        QString updatedAt;
        QString text;
    };
    const QString today = QDateTime(QDate(2026, 3, 14), QTime(9, 5)).toString(Qt::ISODate);
    const QString before = QDateTime(QDate(2026, 3, 2), QTime(17, 45)).toString(Qt::ISODate);
    // The first number is a position in the list of six collections. 1 lies inside {T1} and gets
    // its top's text. A time that cannot be read is left out while the name stays. 5 is not shared
    // and 9 is past the end, and both give an empty text.
    for (const Case& c : {
             Case{1, today, "shared by Ann, everybody can edit, last changed by Bob at 09:05"},
             Case{0, before, "shared by Ann, everybody can edit, last changed by Bob on 2 Mar 17:45"},
             Case{0, "yesterday-ish", "shared by Ann, everybody can edit, last changed by Bob"},
             Case{2, today, "shared by Ann, read only"},
             Case{3, {}, "shared with everybody, everybody can edit"},
             Case{4, {}, "shared with everybody, read only for others"},
             Case{5, today, ""},
             Case{9, today, ""},
         }) {
        // An item left from the case before would otherwise still be found under its top's id.
        items.clear();
        if (c.coll >= 0 && c.coll < p.Collections.size()) {
            // The server knows only the tree, so the item is filed under the id of the top: for
            // {T2} that is {T1}.
            TSharedItem item = Item(p.TreeTopOf(p.Collections[c.coll].Id), false, true, 1);
            item.UpdatedBy = c.updatedAt.isEmpty() ? QString() : QStringLiteral("Bob");
            item.UpdatedAt = c.updatedAt;
            item.CanEdit = p.Collections[c.coll].CanEdit || p.Collections[c.coll].ShareEdit;
            items.insert(item.Id, item);
        }
        EXPECT_EQ(ShareLineText(p, c.coll, items, now), c.text) << c.coll << " " << c.updatedAt.toStdString();
    }
}

TEST(ShareRulesTexts, LaunchersAreToldFromDocuments)
{
    test::TempEnv env;
    const QString dir = env.Path(QStringLiteral("files"));
    QDir().mkpath(dir);
    // Writes a file and returns its path, with the owner's execute permission added on request, so
    // name, content and permission can be varied separately.
    const auto make = [&](const QString& name, const QByteArray& content, bool exec) {
        const QString path = dir + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (exec)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    // The name is enough here, as the file is not executable.
    EXPECT_TRUE(IsLauncherFile(make(QStringLiteral("Tool.desktop"), "[Desktop Entry]\n", false)));
    // The ending counts in capitals too.
    EXPECT_TRUE(IsLauncherFile(make(QStringLiteral("fix.SH"), "echo\n", false)));
    // There is no ending to go by, so the "#!" at the start of the content decides.
    EXPECT_TRUE(IsLauncherFile(make(QStringLiteral("readme"), "#!/bin/sh\nrm -rf ~\n", false)));
    // The execute permission makes it a launcher in spite of a document's name and content.
    EXPECT_TRUE(IsLauncherFile(make(QStringLiteral("report.pdf"), "%PDF", true)));
    // A "#" without the "!" is ordinary text.
    EXPECT_FALSE(IsLauncherFile(make(QStringLiteral("notes.txt"), "#not a script", false)));
    // Directories usually carry execute permission as well, so the permission alone must not
    // decide.
    EXPECT_FALSE(IsLauncherFile(dir));
    // The ending would match, but a file that does not exist is no launcher.
    EXPECT_FALSE(IsLauncherFile(dir + QStringLiteral("/missing.sh")));
}
