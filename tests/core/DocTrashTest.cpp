/*
 * Checks how a document profile moves collections and checklists to its trash, puts them back and
 * drops old entries. Small builders fill the live lists, a test trashes something by id, often
 * changes the live lists to the state a later restore would meet, and then compares both the trash
 * and the live lists. A trash entry carries the removed collections and checklists themselves
 * along with the name, parent and sharing state, so a restore does not depend on the live lists
 * being unchanged. Ids match without regard to letter case, and a collection or checklist with an
 * owner counts as received. Times come from a clock the fixture controls.
 */
#include "core/DocTrash.h"

#include "platform/DateTime.h"
#include "support/TestEnv.h"

#include <ostream>

using namespace pelidor;
using namespace pelidor::test;

// Googletest finds this overload by argument-dependent lookup, so it stands in the global
// namespace beside QString and not in the unnamed one below. With it, a failed comparison shows
// the text in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

TDocRef ChecklistItem(const QString& id)
{
    TDocRef r;
    r.ChecklistId = id;
    return r;
}

// An empty parent makes a top collection, and an empty owner makes it this user's own. The name is
// derived from the id, "A" giving "Name A", so tests can check that an entry took the name and not
// the id.
TDocCollection Coll(const QString& id, const QString& parent, QList<TDocRef> items = {}, const QString& owner = {})
{
    TDocCollection c;
    c.Id = id;
    c.Name = QStringLiteral("Name ") + id;
    c.ParentId = parent;
    c.Items = std::move(items);
    c.Owner = owner;
    return c;
}

// The members are filled by position, so a change to the order of fields in TChecklist has to be
// followed here.
TChecklist Checklist(const QString& id, const QString& owner = {})
{
    return TChecklist{id, QStringLiteral("Title ") + id, {}, 0, 0, owner, false};
}

// Keeps the order of the list, so comparing the result checks the sequence as well as the
// membership.
QStringList Ids(const QList<TDocCollection>& list)
{
    QStringList ids;
    for (const TDocCollection& c : list)
        ids.append(c.Id);
    return ids;
}

QStringList Ids(const QList<TChecklist>& list)
{
    QStringList ids;
    for (const TChecklist& c : list)
        ids.append(c.Id);
    return ids;
}

class DocTrash : public ::testing::Test {
protected:
    // Must stay declared before Scope: members are initialised in declaration order, and Scope is
    // built from this pointer.
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();
    ClockScope Scope{Clock};
};

}  // namespace

// Covers both reasons for doing nothing: an owner is set, or the id is not found. The sizes are
// checked too, since an item could vanish from the live lists without reaching the trash.
TEST_F(DocTrash, ReceivedOrUnknownCollectionsAndChecklistsAreNotTrashed)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("A"), {}, {}, QStringLiteral("Ben"))};
    p.Checklists = {Checklist(QStringLiteral("K"), QStringLiteral("Ben"))};
    p.TrashCollection(QStringLiteral("A"));
    p.TrashCollection(QStringLiteral("missing"));
    p.TrashChecklist(QStringLiteral("K"), QStringLiteral("A"));
    p.TrashChecklist(QStringLiteral("missing"), QString());
    EXPECT_TRUE(p.Trash.isEmpty());
    EXPECT_EQ(p.Collections.size(), 1);
    EXPECT_EQ(p.Checklists.size(), 1);
}

TEST_F(DocTrash, TrashCollectionTakesTheTreeAndTheChecklistsOnlyItUses)
{
    TDocProfile p;
    // The tree is P > A > B > C, with Other beside it. B names its parent as "a" and A refers to
    // "k1", so following the tree and matching checklists both have to ignore letter case. K1 is
    // used twice, but both uses lie inside the trashed tree, so it goes along; K2 is also used by
    // Other and stays.
    p.Collections = {Coll(QStringLiteral("P"), {}),
                     Coll(QStringLiteral("A"), QStringLiteral("P"), {ChecklistItem(QStringLiteral("k1"))}),
                     Coll(QStringLiteral("Other"), {}, {ChecklistItem(QStringLiteral("K2"))}),
                     Coll(QStringLiteral("B"), QStringLiteral("a"), {ChecklistItem(QStringLiteral("K2")), ChecklistItem(QStringLiteral("K3"))}),
                     Coll(QStringLiteral("C"), QStringLiteral("B"), {ChecklistItem(QStringLiteral("K4")), ChecklistItem(QStringLiteral("K1"))})};
    p.Collections[1].Shared = true;
    p.Checklists = {Checklist(QStringLiteral("K1")), Checklist(QStringLiteral("K2")), Checklist(QStringLiteral("K3"), QStringLiteral("Ben"))};
    p.SetTicks(QStringLiteral("K1"), {QStringLiteral("s")});

    p.TrashCollection(QStringLiteral("a"));
    ASSERT_EQ(p.Trash.size(), 1);
    const TTrashEntry& e = p.Trash[0];
    // The entry keeps the id as the caller spelled it, while the collection stored inside it still
    // has its own "A".
    EXPECT_EQ(e.Id, QStringLiteral("a"));
    EXPECT_EQ(e.Kind, QStringLiteral("collection"));
    EXPECT_EQ(e.Name, QStringLiteral("Name A"));
    EXPECT_TRUE(e.WasShared);
    EXPECT_EQ(e.CollectionId, QStringLiteral("P"));
    EXPECT_DOUBLE_EQ(e.DeletedAt, DaysFromDateTime(Clock->Now()));
    EXPECT_EQ(Ids(e.Collections), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(Ids(e.Checklists), QStringList{QStringLiteral("K1")});  // K2 still used, K3 received, K4 unknown
    EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("P"), QStringLiteral("Other")}));
    EXPECT_EQ(Ids(p.Checklists), QStringList({QStringLiteral("K2"), QStringLiteral("K3")}));
    // Trashing a collection leaves the ticks of the checklists it takes along, unlike
    // TrashChecklist, which drops them. They are found under "k1" although they were set for "K1".
    EXPECT_TRUE(p.Ticks.contains(QStringLiteral("k1")));

    Clock->Advance(1000);
    p.TrashCollection(QStringLiteral("Other"));
    ASSERT_EQ(p.Trash.size(), 2);
    EXPECT_EQ(p.Trash[0].Id, QStringLiteral("Other"));  // newest first
    // K2 goes this time. B refers to it as well, but B is already in the trash, and a use from
    // there does not keep a checklist alive.
    EXPECT_EQ(Ids(p.Trash[0].Checklists), QStringList{QStringLiteral("K2")});
}

TEST_F(DocTrash, TrashChecklistRemovesItsItemsFromEveryOwnCollectionAndItsTicks)
{
    TDocProfile p;
    // X and Y are own collections and Z is received. Trashing "{k}" takes X from two items to one
    // and Y from one to none, while Z keeps its item. The second argument of TrashChecklist is
    // recorded as the entry's collection and does not limit where items are removed.
    p.Collections = {Coll(QStringLiteral("X"), {}, {ChecklistItem(QStringLiteral("{k}")), ChecklistItem(QStringLiteral("other"))}),
                     Coll(QStringLiteral("Y"), {}, {ChecklistItem(QStringLiteral("{K}"))}),
                     Coll(QStringLiteral("Z"), {}, {ChecklistItem(QStringLiteral("{K}"))}, QStringLiteral("Ben"))};
    p.Checklists = {Checklist(QStringLiteral("{K}"))};
    p.SetTicks(QStringLiteral("{K}"), {QStringLiteral("s")});
    p.TrashChecklist(QStringLiteral("{k}"), QStringLiteral("Y"));
    ASSERT_EQ(p.Trash.size(), 1);
    EXPECT_EQ(p.Trash[0].Kind, QStringLiteral("checklist"));
    EXPECT_EQ(p.Trash[0].Name, QStringLiteral("Title {K}"));
    EXPECT_EQ(p.Trash[0].CollectionId, QStringLiteral("Y"));
    EXPECT_FALSE(p.Trash[0].WasShared);
    EXPECT_EQ(Ids(p.Trash[0].Checklists), QStringList{QStringLiteral("{K}")});
    EXPECT_TRUE(p.Checklists.isEmpty());
    EXPECT_TRUE(p.Ticks.isEmpty());
    EXPECT_EQ(p.Collections[0].Items.size(), 1);
    EXPECT_TRUE(p.Collections[1].Items.isEmpty());
    EXPECT_EQ(p.Collections[2].Items.size(), 1);  // a received collection is not changed
}

TEST_F(DocTrash, RestoreCollectionEntry)
{
    // Sharing returns with the collection unless its parent is shared by then. In the second row A
    // was shared and P is shared now, so A comes back under P with its own flag off. In the first
    // row P is gone, so A loses its parent but keeps the flag.
    const struct {
        const char* what;
        bool parentKept;
        bool parentShared;
        bool wasShared;
        const char* parentAfter;
        bool sharedAfter;
    } cases[] = {
        {"parent gone: becomes a top collection", false, false, true, "", true},
        {"parent now shared: restored unshared", true, true, true, "P", false},
        {"parent not shared: sharing comes back", true, false, true, "P", true},
        {"was not shared", true, false, false, "P", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDocProfile p;
        p.Collections = {Coll(QStringLiteral("P"), {}), Coll(QStringLiteral("A"), QStringLiteral("P"), {ChecklistItem(QStringLiteral("K"))}),
                         Coll(QStringLiteral("B"), QStringLiteral("A"))};
        p.Collections[1].Shared = c.wasShared;
        p.Checklists = {Checklist(QStringLiteral("K"))};
        p.TrashCollection(QStringLiteral("A"));
        // Done after the trashing, so that the entry still records P as the parent. A took B with
        // it, which leaves P as the single live collection, at index 0 in both branches.
        if (!c.parentKept)
            p.Collections.removeFirst();
        else
            p.Collections[0].Shared = c.parentShared;
        // The restored entry's collection id is returned, and the entry leaves the trash in the
        // same call.
        EXPECT_EQ(p.RestoreTrash(0), QStringLiteral("A"));
        EXPECT_TRUE(p.Trash.isEmpty());
        const qint32 at = p.CollectionIndex(QStringLiteral("A"));
        ASSERT_GE(at, 0);
        EXPECT_EQ(p.Collections[at].ParentId, QString::fromUtf8(c.parentAfter));
        EXPECT_EQ(p.Collections[at].Shared, c.sharedAfter);
        EXPECT_GE(p.CollectionIndex(QStringLiteral("B")), 0);
        EXPECT_EQ(Ids(p.Checklists), QStringList{QStringLiteral("K")});
    }
}

TEST_F(DocTrash, RestoreKeepsWhatIsThereAlready)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("A"), {}), Coll(QStringLiteral("B"), QStringLiteral("A"), {ChecklistItem(QStringLiteral("K"))})};
    p.Checklists = {Checklist(QStringLiteral("K"))};
    p.TrashCollection(QStringLiteral("A"));
    // These stand for a newer B and K that appeared while the old ones were in the trash, spelled
    // in the other case. Restoring skips the stored B and K because their ids are taken, and
    // appends A alone, hence the order b, A.
    p.Collections = {Coll(QStringLiteral("b"), {})};
    p.Collections[0].Name = QStringLiteral("newer");
    p.Checklists = {Checklist(QStringLiteral("k"))};
    p.Checklists[0].Title = QStringLiteral("newer");
    EXPECT_EQ(p.RestoreTrash(0), QStringLiteral("A"));
    EXPECT_EQ(Ids(p.Collections), QStringList({QStringLiteral("b"), QStringLiteral("A")}));
    EXPECT_EQ(p.Collections[0].Name, QStringLiteral("newer"));
    ASSERT_EQ(p.Checklists.size(), 1);
    EXPECT_EQ(p.Checklists[0].Title, QStringLiteral("newer"));
}

TEST_F(DocTrash, RestoreChecklistEntry)
{
    const struct {
        const char* what;
        const char* collection;  // what the entry's collection is by then
        bool restoredMade;
    } cases[] = {
        {"collection still there", "own", false},
        {"collection gone", "gone", true},
        {"collection now received", "received", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDocProfile p;
        // After the trashing X is empty. For "own" one item is put back by hand, so the restore
        // makes it two; for the other states X cannot take the item, and a new collection is made
        // for it.
        p.Collections = {Coll(QStringLiteral("X"), {}, {ChecklistItem(QStringLiteral("K"))})};
        p.Checklists = {Checklist(QStringLiteral("K"))};
        p.TrashChecklist(QStringLiteral("K"), QStringLiteral("X"));
        const QString state = QString::fromUtf8(c.collection);
        if (state == QLatin1String("gone"))
            p.Collections.clear();
        else if (state == QLatin1String("received"))
            p.Collections[0].Owner = QStringLiteral("Ben");
        else  // the collection holds an item for the checklist again
            p.Collections[0].Items.append(ChecklistItem(QStringLiteral("K")));
        Clock->Advance(1000);
        const QString shown = p.RestoreTrash(0);
        EXPECT_TRUE(p.Trash.isEmpty());
        EXPECT_EQ(Ids(p.Checklists), QStringList{QStringLiteral("K")});
        // The returned id is the way to find the target, as a newly made collection has an id the
        // test cannot know beforehand.
        const qint32 at = p.CollectionIndex(shown);
        ASSERT_GE(at, 0);
        const TDocCollection& target = p.Collections[at];
        if (c.restoredMade) {
            EXPECT_EQ(shown.size(), 38);
            EXPECT_EQ(target.Name, QStringLiteral("Restored"));
            EXPECT_EQ(target.Color, -1);
            EXPECT_TRUE(target.Owner.isEmpty());
            ASSERT_EQ(target.Items.size(), 1);
        } else {
            EXPECT_EQ(shown, QStringLiteral("X"));
            ASSERT_EQ(target.Items.size(), 2);  // added even though one is there
        }
        const TDocRef& item = target.Items.last();
        EXPECT_EQ(item.ChecklistId, QStringLiteral("K"));
        // The clock was advanced between trashing and restoring, so this tells the time of the
        // restore from the time of the deletion.
        EXPECT_DOUBLE_EQ(item.At, DaysFromDateTime(Clock->Now()));
        EXPECT_TRUE(item.RootId.isEmpty() && item.RelPath.isEmpty() && item.WebId.isEmpty());
    }
}

TEST_F(DocTrash, RestoreOutOfRangeChangesNothing)
{
    TDocProfile p;
    p.Collections = {Coll(QStringLiteral("A"), {})};
    // One entry makes 0 the single valid index, so -1 and 1 test the nearest value on either side.
    p.TrashCollection(QStringLiteral("A"));
    EXPECT_EQ(p.RestoreTrash(-1), QString());
    EXPECT_EQ(p.RestoreTrash(1), QString());
    EXPECT_EQ(p.Trash.size(), 1);
    EXPECT_TRUE(p.Collections.isEmpty());
}

TEST_F(DocTrash, PurgeRemovesOnlyEntriesOlderThanThirtyDays)
{
    TDocProfile p;
    EXPECT_FALSE(p.PurgeTrash());
    const QDateTime now = Clock->Now();
    const auto entry = [](const QString& id, double at) {
        TTrashEntry e;
        e.Id = id;
        e.Kind = QStringLiteral("checklist");
        e.DeletedAt = at;
        return e;
    };
    // The limit itself is still kept: exactly 30 days stays, one minute more goes. A DeletedAt of
    // 0 means no known time and is kept, not taken for a very old date. The entries are
    // deliberately not in order of age, so a purge that stopped at the first one it keeps would
    // miss "a year".
    p.Trash = {entry(QStringLiteral("exactly 30 days"), DaysFromDateTime(now.addDays(-30))),
               entry(QStringLiteral("30 days and a minute"), DaysFromDateTime(now.addDays(-30).addSecs(-60))),
               entry(QStringLiteral("no time"), 0),
               entry(QStringLiteral("a year"), DaysFromDateTime(now.addDays(-365))),
               entry(QStringLiteral("today"), DaysFromDateTime(now))};
    EXPECT_TRUE(p.PurgeTrash());
    QStringList left;
    for (const TTrashEntry& e : p.Trash)
        left.append(e.Id);
    EXPECT_EQ(left, QStringList({QStringLiteral("exactly 30 days"), QStringLiteral("no time"), QStringLiteral("today")}));
    // The result tells whether something was removed, so a second purge at the same clock time
    // reports false, as the one on the empty trash did.
    EXPECT_FALSE(p.PurgeTrash());
}
