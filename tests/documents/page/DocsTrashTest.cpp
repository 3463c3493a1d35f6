// The Deleted list in the main list and the menu of its entries: putting back, deleting for
// good, and entries that changed under an open menu.

#include "documents/page/DocsCollSupport.h"
#include "platform/DateTime.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/reading/DocsSearch.h"

#include <QListView>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

class DocsTrashTest : public DocsCollFixture {
protected:
    void ShowTrash()
    {
        Page->RestoreNav(QStringLiteral("place=\ncoll=\ntrash=1\ncheck=\nquery="));
        Page->Search().ShowCurrent();
    }
    // Opens the menu of the entry and chooses a caption in it.
    void Choose(qint32 entry, const QString& caption)
    {
        Page->CollShow().ShowTrashMenu(entry, QPoint(10, 10));
        ChooseInMenu(caption);
    }
    void ChooseInMenu(const QString& caption)
    {
        const qint32 at = MenuItems.indexOf(caption);
        ASSERT_GE(at, 0) << caption.toStdString() << " in " << MenuItems.join(" | ").toStdString();
        const TPageActions actions = MenuActions;
        actions[at]();
    }
    // Waits for the profile's save; gives the writes so far.
    int Writes()
    {
        Settle();
        std::lock_guard lock(Store->Lock);
        return Store->Writes;
    }
    TDocProfile& P() { return Page->Profile(); }
};

TEST_F(DocsTrashTest, EntriesSayWhatTheyHeldAndUntilWhenTheyAreKept)
{
    TTrashEntry coll;
    coll.Id = QStringLiteral("{A}");
    coll.Kind = QStringLiteral("collection");
    coll.Name = QStringLiteral("Clients & co");
    coll.DeletedAt = DaysFromDateTime(QDateTime(QDate(2026, 1, 20), QTime(14, 5)));
    coll.WasShared = true;
    coll.Collections = {Coll("{A}", "A"), Coll("{B}", "B", "{A}", {Doc("b.pdf")}), Coll("{C}", "C", "{A}")};
    coll.Checklists = {TChecklist()};
    TTrashEntry check;
    check.Id = QStringLiteral("{K}");
    check.Kind = QStringLiteral("checklist");
    check.Name = QStringLiteral("Setup");
    check.DeletedAt = DaysFromDateTime(QDateTime(QDate(2026, 2, 3), QTime(9, 0)));
    P().Trash = {coll, check};
    ShowTrash();
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("Deleted collections and checklists (kept 30 days; click one to put it back)"));
    const QList<TDocRow> rows = Page->ListModel().Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Title, QStringLiteral("Clients & co"));
    EXPECT_EQ(rows[0].Tag, 200000);
    EXPECT_EQ(rows[0].Ext, QString());
    const QString sep = QStringLiteral(" \u00BB ");
    const QStringList parts = rows[0].Detail.split(sep);
    ASSERT_EQ(parts.size(), 7) << rows[0].Detail.toStdString();
    // One and many take their own forms.
    EXPECT_EQ(parts.mid(0, 5), QStringList({"Collection", "0 items", "2 collections inside", "1 checklist",
                                            "was shared"}));
    EXPECT_TRUE(parts[5].startsWith(QStringLiteral("deleted 20 Jan 2026 ")));
    EXPECT_TRUE(parts[5].contains(QStringLiteral("05")));
    EXPECT_EQ(parts[6], QStringLiteral("kept until 19 Feb 2026"));
    EXPECT_EQ(rows[1].Tag, 200001);
    EXPECT_EQ(rows[1].Ext, QStringLiteral("<checklist>"));
    EXPECT_TRUE(rows[1].Detail.startsWith(QStringLiteral("Checklist") + sep + QStringLiteral("deleted 3 Feb 2026 ")));
    EXPECT_TRUE(rows[1].Detail.endsWith(sep + QStringLiteral("kept until 5 Mar 2026")));
    EXPECT_EQ(Page->SelectedRow(), -1);
    EXPECT_TRUE(Page->Shown().isEmpty());

    // The last entry goes while the list is shown.
    Choose(1, QStringLiteral("Delete for good..."));
    Settle();
    ChooseInMenu(QStringLiteral("Yes, delete Setup for good (it cannot be put back)"));
    ASSERT_EQ(Page->ListModel().Count(), 1);
    Choose(0, QStringLiteral("Delete for good..."));
    Settle();
    ChooseInMenu(QStringLiteral("Yes, delete Clients & co for good (it cannot be put back)"));
    ASSERT_EQ(Page->ListModel().Count(), 1);
    EXPECT_EQ(Page->ListModel().Row(0).Title, QStringLiteral("Nothing deleted in the last 30 days"));
    EXPECT_EQ(Page->ListModel().Row(0).Tag, -1);
}

TEST_F(DocsTrashTest, AChecklistPutBackBeforeItsCollectionGoesIntoRestored)
{
    TChecklist checklist;
    checklist.Id = QStringLiteral("{K}");
    checklist.Title = QStringLiteral("Setup");
    P().Checklists = {checklist};
    TDocRef item;
    item.ChecklistId = checklist.Id;
    P().Collections = {Coll("{A}", "Office", {}, {item, Doc("a.pdf")})};
    P().TrashChecklist(QStringLiteral("{K}"), QStringLiteral("{A}"));
    P().TrashCollection(QStringLiteral("{A}"));
    ShowTrash();
    const int before = Writes();

    // The newest entry (the collection) is first; the checklist comes back first.
    Choose(1, QStringLiteral("Put back"));
    EXPECT_EQ(Statuses.last(), QStringLiteral("Put back Setup."));
    ASSERT_EQ(P().Collections.size(), 1);
    EXPECT_EQ(P().Collections[0].Name, QStringLiteral("Restored"));
    EXPECT_EQ(P().Collections[0].Items.size(), 1);
    EXPECT_EQ(Page->ShownCollIndex(), 0);
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("Restored"));
    EXPECT_EQ(Page->ListModel().Row(0).Title, QStringLiteral("Setup"));
    EXPECT_TRUE(Page->NavState().contains(QStringLiteral("trash=0")));
    EXPECT_GT(Writes(), before);

    ShowTrash();
    Choose(0, QStringLiteral("Put back"));
    EXPECT_EQ(Statuses.last(), QStringLiteral("Put back Office."));
    ASSERT_EQ(P().Collections.size(), 2);
    EXPECT_EQ(P().Collections[0].Items.size(), 1);  // the checklist stays in Restored
    EXPECT_EQ(P().Collections[1].Items, QList<TDocRef>({Doc("a.pdf")}));
    EXPECT_EQ(Page->ListTitle(), QStringLiteral("Office"));
    EXPECT_TRUE(P().Trash.isEmpty());
}

TEST_F(DocsTrashTest, PutBackFitsTheCollectionIntoWhatIsThereNow)
{
    // A sub-collection whose parent went meanwhile comes back at the top; one that was
    // shared, under a parent that is shared now, does not share itself again.
    P().Collections = {Coll("{P}", "Parent"), Coll("{S}", "Sub", "{P}"), Coll("{Q}", "Other"),
                       Coll("{T}", "Team", "{Q}")};
    P().Collections[3].Shared = true;
    P().TrashCollection(QStringLiteral("{S}"));
    P().TrashCollection(QStringLiteral("{T}"));
    P().TrashCollection(QStringLiteral("{P}"));
    P().Collections[0].Shared = true;  // "Other" is shared now
    ShowTrash();
    ASSERT_EQ(P().Trash.size(), 3);
    Choose(2, QStringLiteral("Put back"));
    const qint32 sub = P().CollectionIndex(QStringLiteral("{S}"));
    ASSERT_GE(sub, 0);
    EXPECT_EQ(P().Collections[sub].ParentId, QString());
    EXPECT_EQ(Page->ShownCollIndex(), sub);

    ShowTrash();
    Choose(1, QStringLiteral("Put back"));
    const qint32 team = P().CollectionIndex(QStringLiteral("{T}"));
    ASSERT_GE(team, 0);
    EXPECT_EQ(P().Collections[team].ParentId, QStringLiteral("{Q}"));
    EXPECT_FALSE(P().Collections[team].Shared);
}

TEST_F(DocsTrashTest, AMenuActsOnItsOwnEntryWhenTheListChangedUnderIt)
{
    P().Collections = {Coll("{A}", "Alpha"), Coll("{B}", "Beta"), Coll("{C}", "Gamma")};
    P().TrashCollection(QStringLiteral("{A}"));
    ShowTrash();
    Page->CollShow().ShowTrashMenu(0, QPoint(10, 10));
    const TPageActions first = MenuActions;
    // Another window deletes Beta meanwhile: Alpha is now the second entry.
    P().TrashCollection(QStringLiteral("{B}"));
    first[0]();
    EXPECT_EQ(Statuses.last(), QStringLiteral("Put back Alpha."));
    EXPECT_GE(P().CollectionIndex(QStringLiteral("{A}")), 0);
    EXPECT_LT(P().CollectionIndex(QStringLiteral("{B}")), 0);
    ASSERT_EQ(P().Trash.size(), 1);

    // The entry went (another window put it back): nothing happens and nothing is saved.
    ShowTrash();
    const int before = Writes();
    Page->CollShow().ShowTrashMenu(0, QPoint(10, 10));
    const TPageActions second = MenuActions;
    P().Trash.clear();
    P().TrashCollection(QStringLiteral("{C}"));
    second[0]();
    EXPECT_EQ(Statuses.last(), QStringLiteral("That entry is no longer in the Deleted list."));
    EXPECT_EQ(P().Trash.size(), 1);
    EXPECT_EQ(Writes(), before);

    // Delete for good asks once more, on a later turn, and removes only its own entry.
    ShowTrash();
    Choose(0, QStringLiteral("Delete for good..."));
    const int menus = Menus;
    Settle();
    ASSERT_EQ(Menus, menus + 1);
    const TPageActions yes = MenuActions;
    P().TrashCollection(QStringLiteral("{A}"));  // Alpha goes first in the list now
    yes[0]();
    ASSERT_EQ(P().Trash.size(), 1);
    EXPECT_EQ(P().Trash[0].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(Statuses.last(), QStringLiteral("Deleted Gamma for good."));
    EXPECT_GT(Writes(), before);

    // Its question answered after the entry went: nothing removed, nothing saved.
    Choose(0, QStringLiteral("Delete for good..."));
    Settle();
    const TPageActions late = MenuActions;
    P().Trash.clear();
    const int now = Writes();
    late[0]();
    EXPECT_EQ(Statuses.last(), QStringLiteral("That entry is no longer in the Deleted list."));
    EXPECT_EQ(Writes(), now);
}

TEST_F(DocsTrashTest, EitherButtonOnAnEntryOpensItsMenu)
{
    P().Collections = {Coll("{A}", "Alpha")};
    P().TrashCollection(QStringLiteral("{A}"));
    Page->resize(1000, 700);
    Page->show();
    ShowTrash();
    QListView* list = Page->Ui().List;
    // A left click's release, then a right click (which comes as a press).
    for (const bool right : {false, true}) {
        Settle();  // laid out
        const QPoint global = list->viewport()->mapToGlobal(list->visualRect(Page->ListModel().index(0)).center());
        const int menus = Menus;
        if (right)
            EXPECT_TRUE(Page->RightClickAt(global));
        else
            Page->Pointer().ListMouseUp(list, Qt::LeftButton, Qt::NoModifier, global);
        Settle();
        EXPECT_EQ(Menus, menus + 1) << right;
        EXPECT_EQ(MenuItems, QStringList({"Put back", "Delete for good...", "Cancel"}));
    }
}

TEST_F(DocsTrashTest, NoMenuForAnEntryOutsideTheList)
{
    ShowTrash();
    Page->CollShow().ShowTrashMenu(0, QPoint(10, 10));
    Page->CollShow().ShowTrashMenu(-1, QPoint(10, 10));
    EXPECT_EQ(Menus, 0);
}

}  // namespace
