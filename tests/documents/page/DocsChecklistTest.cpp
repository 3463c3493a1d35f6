// Checklists as items of collections on the page: opening one in place of the list (the search
// box emptied without a search, a history step only for another checklist), a run opened for a
// computer's details, the checklists a search lists, and a checklist row's menu with its
// second menus.

#include "DocsCollAskFixture.h"
#include "checklists/ChecklistWidgets.h"
#include "checklists/server/ChecklistRuns.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/items/DocsChecklists.h"
#include "checklists/ChecklistView.h"
#include "documents/page/reading/DocsSearch.h"

#include <QTimer>
#include <QListView>

using namespace pelidor;

namespace {

const QString kAnn = QStringLiteral("Ann");

// Takes the step texts themselves, since these tests look for them in the view. An empty owner
// makes the checklist one's own; canEdit matters for a colleague's.
TChecklist Checklist(const QString& id, const QString& title, const QStringList& steps = {},
                     const QString& owner = {}, bool canEdit = false)
{
    TChecklist checklist;
    checklist.Id = id;
    checklist.Title = title;
    checklist.Owner = owner;
    checklist.CanEdit = canEdit;
    for (const QString& text : steps) {
        TCheckStep step;
        step.Text = text;
        checklist.Steps << step;
    }
    return checklist;
}

// Coll makes the collection without items and they are set afterwards. A parent id places it below
// another collection, which the tree order test relies on.
TDocCollection CollOf(const QString& id, const QString& name, const QList<TDocRef>& items, const QString& parent = {},
                      const QString& owner = {}, bool canEdit = false)
{
    TDocCollection c = Coll(id, name, parent, owner, canEdit);
    c.Items = items;
    return c;
}

// Steps counts the history steps the page asks its host for. A test fills the profile with
// PageWith, chooses a collection with Show and opens a row's menu with RowMenu; the menu's
// captions then land in Menus, and Choose picks one by its exact caption.
class DocsChecklistTest : public DocsCollAskFixture {
protected:
    TDocsPage& PageWith(const QList<TDocCollection>& collections, const QList<TChecklist>& checklists)
    {
        // Set before the base's PageWith runs, so that a step asked for while the page is being
        // prepared is counted as well. The checklists go straight into the page's profile after
        // that, because the base takes only the collections.
        Host.Navigate = [this] { ++Steps; };
        TDocsPage& page = DocsCollAskFixture::PageWith(collections);
        page.Profile().Checklists = checklists;
        return page;
    }
    void Show(const QString& collId)
    {
        // The page keeps the shown collection as an index, so the id is looked up on each call.
        // ShowCurrent must follow, or the list would still show what was there before.
        Page->SetShownCollIndex(Page->Profile().CollectionIndex(collId));
        Page->Search().ShowCurrent();
    }
    // The texts the checklist view shows.
    QStringList ViewTexts() const
    {
        QStringList texts;
        for (const QLabel* label : Page->Ui().Checklist->findChildren<QLabel*>()) {
            // The cast gives null for an ordinary QLabel, which is then asked for its text(). A
            // TCheckLabel is asked for FullText instead, so the tests compare with the whole text
            // and not with whatever the label currently displays.
            const auto* full = dynamic_cast<const checklist::TCheckLabel*>(label);
            texts << (full ? full->FullText() : label->text());
        }
        return texts;
    }
    // The right-click menu of the shown collection's checklist item.
    void RowMenu(const QString& checklistId, qint32 index)
    {
        // The index is the item's place in the shown collection's Items, so Show has to come
        // first. With -1 the row stands for no item of that collection.
        Page->Checklists().ShowChecklistRowMenu(ChecklistKey(checklistId), QPoint(20, 20), olCollection, index, -1);
    }
    int Steps = 0;
};

TEST_F(DocsChecklistTest, OpeningEmptiesTheSearchWithoutSearchingAndStepsHistoryOnlyForAnother)
{
    // The "&" in the second step must reach the view as a plain character, unchanged.
    TDocsPage& page = PageWith({}, {Checklist("{R}", "Router", {"Reset it", "Set the & password"}),
                                    Checklist("{P}", "Printer", {"Load paper"})});
    page.Ui().SearchBox->setText(QStringLiteral("rou"));
    // Typing has started the delayed search. The test needs it running here, since otherwise
    // finding it stopped after the opening would prove nothing.
    ASSERT_TRUE(page.Ui().SearchTimer->isActive());
    page.Checklists().OpenChecklist(QStringLiteral("{r}"));
    EXPECT_EQ(page.Ui().SearchBox->text(), QString());
    EXPECT_FALSE(page.Ui().SearchTimer->isActive());
    EXPECT_TRUE(page.ChecklistShown());
    // isHidden tells whether the widget itself was hidden, whether or not the page is on the
    // screen; isVisible would also depend on its parents.
    EXPECT_TRUE(page.Ui().List->isHidden());
    EXPECT_FALSE(page.Ui().Checklist->isHidden());
    EXPECT_TRUE(ViewTexts().contains(QStringLiteral("Router")));
    EXPECT_TRUE(ViewTexts().contains(QStringLiteral("Reset it")));
    EXPECT_TRUE(ViewTexts().contains(QStringLiteral("Set the & password")));
    EXPECT_EQ(Steps, 1);
    // The checklist was opened as "{r}", but the state holds "{R}", the spelling in the profile.
    EXPECT_EQ(page.NavState(), NavStateText(TNavInfo{{}, {}, false, QStringLiteral("{R}"), {}}));

    page.Checklists().OpenChecklist(QStringLiteral("{R}"));  // the shown one again
    EXPECT_EQ(Steps, 1);
    page.Checklists().OpenChecklist(QStringLiteral("{P}"));
    EXPECT_EQ(Steps, 2);
    EXPECT_TRUE(ViewTexts().contains(QStringLiteral("Printer")));

    // An id that is not in the profile leaves the open checklist in place: a status is shown,
    // Printer stays in the view and the count of steps stays at 2.
    page.Checklists().OpenChecklist(QStringLiteral("{gone}"));
    EXPECT_EQ(LastStatus(), QStringLiteral("! That checklist is not here any more."));
    EXPECT_TRUE(ViewTexts().contains(QStringLiteral("Printer")));
    EXPECT_EQ(Steps, 2);

    page.ChecklistBack();
    EXPECT_FALSE(page.ChecklistShown());
    EXPECT_TRUE(page.Ui().Checklist->isHidden());
    EXPECT_FALSE(page.Ui().List->isHidden());
}

TEST_F(DocsChecklistTest, TheNavigationStateOpensItsChecklistAgain)
{
    TDocsPage& page = PageWith({Coll("{A}", "Site")}, {Checklist("{R}", "Router", {"Reset it"})});
    Show(QStringLiteral("{A}"));
    page.Checklists().OpenChecklist(QStringLiteral("{R}"));
    // The state is taken while the checklist is open, so it names the checklist and not just the
    // collection beneath it.
    const QString state = page.NavState();
    page.ChecklistBack();
    ASSERT_FALSE(page.ChecklistShown());
    // Opening the checklist above has already counted a step, so the count starts again to measure
    // the restoring alone.
    Steps = 0;
    page.RestoreNav(state);
    EXPECT_TRUE(page.ChecklistShown());
    EXPECT_TRUE(page.Ui().List->isHidden());
    EXPECT_EQ(Steps, 0);  // restoring is no new step
}

TEST_F(DocsChecklistTest, ARunOpensItsChecklistWithOrWithoutBracesAndTheRunsAreTheProfiles)
{
    TDocsPage& page = PageWith({}, {Checklist("{AB-12}", "Router", {"Reset it"})});
    // The forms differ in braces, case and outer spaces, and all three mean the same checklist.
    // Each pass uses its own run id, such as "run-ab-12" and then "run-{AB-12}", so a run left
    // over from the pass before cannot satisfy the check.
    for (const QString& id : {QStringLiteral("ab-12"), QStringLiteral("{AB-12}"), QStringLiteral(" {ab-12} ")}) {
        // Closes the checklist of the pass before, so that ChecklistShown speaks for this opening.
        // In the first pass there is nothing to close, and the call must cope with that.
        page.ChecklistBack();
        page.OpenChecklistRun(id, QStringLiteral("run-") + id.trimmed());
        EXPECT_TRUE(page.ChecklistShown()) << id.toStdString();
        EXPECT_EQ(page.Checklists().ShownChecklistRun(), QStringLiteral("run-") + id.trimmed());
        EXPECT_TRUE(ViewTexts().contains(QStringLiteral("Router")));
    }
    page.ChecklistBack();
    // The refusal has a wording of its own, different from the one OpenChecklist gives for a
    // missing checklist, and the view stays closed.
    page.OpenChecklistRun(QStringLiteral("{CD}"), QStringLiteral("r"));
    EXPECT_EQ(LastStatus(), QStringLiteral("! That checklist is not in your collections (or in one shared with you)."));
    EXPECT_FALSE(page.ChecklistShown());

    TCompRun run;
    run.Id = QStringLiteral("c1");
    run.ChecklistId = QStringLiteral("{AB-12}");
    page.Profile().CompRuns = {run};
    EXPECT_EQ(page.ComputerRuns(), QList<TCompRun>{run});
}

TEST_F(DocsChecklistTest, ASearchListsTheMatchingChecklistsWithTheirLines)
{
    TDocsPage& page = PageWith({}, {Checklist("{R}", "Router", {"Update the firmware"}),
                                    Checklist("{P}", "Printer", {"Load paper"}, kAnn)});
    page.Ui().SearchBox->setText(QStringLiteral("firmware"));
    // Called directly, so the test does not have to wait for the search box's timer.
    page.Search().SearchTimerFired();
    // The rows may arrive later, so the list is polled until Router is there. Checking for the
    // missing Printer before that would pass on an empty list.
    ASSERT_TRUE(WaitFor([&] {
        for (const TDocRow& row : page.ListModel().Rows())
            if (row.Title == QStringLiteral("Router"))
                return true;
        return false;
    }));
    // Rows are recognised by their title, because the list may hold other rows besides the
    // checklists. Only "firmware" in Router's step matches; Printer has the word nowhere.
    for (const TDocRow& row : page.ListModel().Rows()) {
        EXPECT_NE(row.Title, QStringLiteral("Printer"));
        if (row.Title == QStringLiteral("Router")) {
            EXPECT_EQ(RowDetail(row), QStringLiteral("Checklist \u00BB 1 step"));
        }
    }
}

TEST_F(DocsChecklistTest, AChecklistInTwoOwnCollectionsIsRemovedNotDeleted)
{
    // Both collections hold the same checklist, once as "{R}" and once as "{r}". The ids are
    // compared without regard to case, so it counts as used twice, and the menu offers to remove
    // the item instead of deleting the checklist.
    TDocsPage& page = PageWith({CollOf("{A}", "Site", {ChecklistItem("{R}")}),
                                CollOf("{B}", "Office", {DocItem("{R1}", "a.txt"), ChecklistItem("{r}")})},
                               {Checklist("{R}", "Router", {"Reset it"})});
    Show(QStringLiteral("{B}"));
    // The index is 1 because the document is item 0 of Office.
    RowMenu(QStringLiteral("{R}"), 1);
    ASSERT_EQ(Menus.size(), 1);
    // Only the first three captions are compared, so entries after the checklist's own ones do not
    // matter here.
    EXPECT_EQ(Menus.last().mid(0, 3), (QStringList{QStringLiteral("Open"),
                                                   QStringLiteral("Put it in another collection too..."),
                                                   QStringLiteral("Remove from this collection")}));
    ASSERT_TRUE(Choose(QStringLiteral("Remove from this collection")));
    EXPECT_EQ(page.Profile().Collections[1].Items, QList<TDocRef>{DocItem("{R1}", "a.txt")});
    // The page's profile was checked just before; this one checks that the removal was also saved.
    // The checklist itself must stay, as Site still uses it.
    EXPECT_EQ(Stored().Collections[1].Items.size(), 1);
    EXPECT_EQ(page.Profile().Checklists.size(), 1);

    // Now only Site holds it: there it may be deleted.
    Show(QStringLiteral("{A}"));
    RowMenu(QStringLiteral("{R}"), 0);
    EXPECT_TRUE(Menus.last().contains(QStringLiteral("Delete the checklist...")));
    EXPECT_FALSE(Menus.last().contains(QStringLiteral("Remove from this collection")));

    // Outside the shown collection (a search result) nothing changes the item.
    RowMenu(QStringLiteral("{R}"), -1);
    // Here the row belongs to no list at all, while the call before named the collection but gave
    // no index. The captions of this later menu are the ones compared, and Open is chosen from it.
    page.Checklists().ShowChecklistRowMenu(ChecklistKey(QStringLiteral("{R}")), QPoint(20, 20), olNone, -1, -1);
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Open"), QStringLiteral("Put it in another collection too...")}));
    ASSERT_TRUE(Choose(QStringLiteral("Open")));
    EXPECT_TRUE(page.ChecklistShown());
}

TEST_F(DocsChecklistTest, DeletingConfirmsOnALaterTurnAndPutsTheChecklistIntoDeleted)
{
    // The title has an "&" and must appear unchanged in the question. The document beside the
    // checklist shows that deleting takes out just the one item.
    TDocsPage& page = PageWith({CollOf("{A}", "Site", {ChecklistItem("{R}"), DocItem("{R1}", "a.txt")})},
                               {Checklist("{R}", "Router & modem", {"Reset it"})});
    Show(QStringLiteral("{A}"));
    RowMenu(QStringLiteral("{R}"), 0);
    ASSERT_TRUE(Choose(QStringLiteral("Delete the checklist...")));
    // Choosing the entry must not open the question at once: there is still one menu until the
    // event loop has had a turn, and then there are two. Every test that goes on to a second menu
    // has to process events in between.
    EXPECT_EQ(Menus.size(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(Menus.size(), 2);
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Yes, delete the checklist Router & modem"),
                                         QStringLiteral("No, keep it")}));
    ASSERT_TRUE(Choose(QStringLiteral("No, keep it")));
    EXPECT_EQ(page.Profile().Checklists.size(), 1);

    // The question was answered with No, so the row's menu has to be opened afresh for the second
    // try.
    RowMenu(QStringLiteral("{R}"), 0);
    ASSERT_TRUE(Choose(QStringLiteral("Delete the checklist...")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(Choose(QStringLiteral("Yes, delete the checklist Router & modem")));
    EXPECT_TRUE(page.Profile().Checklists.isEmpty());
    EXPECT_EQ(page.Profile().Collections[0].Items, QList<TDocRef>{DocItem("{R1}", "a.txt")});
    EXPECT_EQ(LastStatus(), QStringLiteral("Deleted the checklist. You can put it back from Deleted, at the bottom "
                                           "of Collections, for 30 days."));
    // Read from the store, to show that the deletion was saved as one change: the checklist is
    // gone from the list and stands in Trash, along with the collection it was taken from.
    const TDocProfile stored = Stored();
    ASSERT_EQ(stored.Trash.size(), 1);
    EXPECT_EQ(stored.Trash[0].Kind, QStringLiteral("checklist"));
    EXPECT_EQ(stored.Trash[0].CollectionId, QStringLiteral("{A}"));
    EXPECT_TRUE(stored.Checklists.isEmpty());
}

TEST_F(DocsChecklistTest, DeletingTheShownChecklistLeavesTheViewAndAGoneOneChangesNothing)
{
    TDocsPage& page = PageWith({CollOf("{A}", "Site", {ChecklistItem("{R}")})},
                               {Checklist("{R}", "Router", {"Reset it"}), Checklist("{P}", "Printer")});
    Show(QStringLiteral("{A}"));
    RowMenu(QStringLiteral("{R}"), 0);
    ASSERT_TRUE(Choose(QStringLiteral("Delete the checklist...")));
    QCoreApplication::processEvents();
    // Opened while the question is still waiting for its answer. Yes then deletes the very
    // checklist on show, so the page has to go back to the list.
    page.Checklists().OpenChecklist(QStringLiteral("{R}"));
    ASSERT_TRUE(Choose(QStringLiteral("Yes, delete the checklist Router")));
    EXPECT_FALSE(page.ChecklistShown());
    EXPECT_FALSE(page.Ui().List->isHidden());

    // A menu whose checklist went meanwhile: Yes does nothing.
    page.Profile().Collections[0].Items = {ChecklistItem("{P}")};
    Show(QStringLiteral("{A}"));
    RowMenu(QStringLiteral("{P}"), 0);
    ASSERT_TRUE(Choose(QStringLiteral("Delete the checklist...")));
    QCoreApplication::processEvents();
    // The checklist disappears between the question and the answer. Trash keeps its one entry, the
    // Router from above, and the number of statuses shows that nothing was said either.
    page.Profile().Checklists.clear();
    const qsizetype statuses = Statuses.size();
    ASSERT_TRUE(Choose(QStringLiteral("Yes, delete the checklist Printer")));
    EXPECT_EQ(page.Profile().Trash.size(), 1);
    EXPECT_EQ(Statuses.size(), statuses);

    // No menu at all for a checklist the profile does not hold.
    const qsizetype menus = Menus.size();
    // Site was given an item for {P}, but an item alone is not enough: the menu needs the
    // checklist itself.
    RowMenu(QStringLiteral("{P}"), 0);
    EXPECT_EQ(Menus.size(), menus);
}

TEST_F(DocsChecklistTest, PuttingItElsewhereOffersOwnCollectionsInTreeOrder)
{
    // In the profile Room comes last, yet as a child of Site it must be listed right below it,
    // before Office. Team is Ann's and is left out although it may be edited.
    TDocsPage& page = PageWith({CollOf("{A}", "Site", {ChecklistItem("{R}")}), Coll("{T}", "Team", {}, kAnn, true),
                                Coll("{B}", "Office"), Coll("{S}", "Room", "{A}")},
                               {Checklist("{R}", "Router", {"Reset it"}), Checklist("{X}", "Theirs", {}, kAnn, true)});
    Show(QStringLiteral("{A}"));
    RowMenu(QStringLiteral("{R}"), 0);
    ASSERT_TRUE(Choose(QStringLiteral("Put it in another collection too...")));
    QCoreApplication::processEvents();
    ASSERT_EQ(Menus.size(), 2);
    // The captions carry the tree: three spaces for a top collection and four more for each level
    // below it. Site is offered although it already holds the checklist.
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Put the checklist in:"), QStringLiteral("   Site"),
                                         QStringLiteral("       Room"), QStringLiteral("   Office")}));
    // The heading has no action behind it, so it cannot be chosen.
    EXPECT_FALSE(MenuActions.last()[0]);
    ASSERT_TRUE(Choose(QStringLiteral("       Room")));
    const TDocProfile stored = Stored();
    const qint32 room = stored.CollectionIndex(QStringLiteral("{S}"));
    ASSERT_EQ(stored.Collections[room].Items.size(), 1);
    EXPECT_EQ(stored.Collections[room].Items[0].ChecklistId, QStringLiteral("{R}"));
    // At must be filled in for the new item and not left at zero.
    EXPECT_GT(stored.Collections[room].Items[0].At, 0);

    // A colleague's checklist that everybody may change: no copying, and its delete takes the
    // item out only.
    page.Profile().Collections[0].Items = {ChecklistItem("{X}")};
    Show(QStringLiteral("{A}"));
    RowMenu(QStringLiteral("{X}"), 0);
    // The move entry follows the checklist's own entries; the rules' table for the same facts ends
    // with the delete.
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Open"), QStringLiteral("Delete the checklist (Ann can put it back)"),
                                         QStringLiteral("Move to another collection...")}));
    ASSERT_TRUE(Choose(QStringLiteral("Delete the checklist (Ann can put it back)")));
    EXPECT_TRUE(page.Profile().Collections[0].Items.isEmpty());
    // Both Router and Theirs are still in the profile: only Site's item was taken out.
    EXPECT_EQ(page.Profile().Checklists.size(), 2);
}

}  // namespace
