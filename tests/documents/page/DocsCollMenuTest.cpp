// The collection menus on the page: renaming, deleting with everything below, making a
// collection (also inside a colleague's), taking a document out of the shown collection,
// the picker and the folder menu; and what a menu does when its collection went meanwhile.

#include "DocsCollAskFixture.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/pointer/DocsPointerRules.h"

using namespace pelidor;

namespace {

// Drives the collection menus as a user would: a test opens a menu, picks an entry by its text
// with Choose, and types into the ask bar with Answer. Menus holds the entries of each menu opened
// and Statuses the messages, so a test can also show that nothing was opened or said. Results are
// checked in the page's live profile and, where saving matters, in what Stored() reads back.
// Several tests change the live profile between the question and its answer, because an action
// must look its collection up again when the answer arrives.
class DocsCollMenuTest : public DocsCollAskFixture {};

// Used as the owner of collections that belong to a colleague. An owner without the edit right
// makes a collection locked; an empty owner means it is the user's own.
const QString kAnn = QStringLiteral("Ann");

// The rename has two steps, menu and then ask bar, so the position that was clicked can be out of
// date when the answer comes.
TEST_F(DocsCollMenuTest, RenameAsksWithTheNameAndActsOnTheCollectionFoundAgain)
{
    TDocsPage& page = PageWith({Coll("{A}", "Phones"), Coll("{B}", "Printers")});
    page.CollAdd().ShowCollectionMenu(0, QPoint(10, 10));
    ASSERT_EQ(Menus.size(), 1);
    ASSERT_TRUE(Choose(QStringLiteral("Rename...")));
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("New name for Phones:"));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("Phones"));
    // The spaces around the typed name are dropped before it is kept, so "  Desk phones " becomes
    // "Desk phones".
    Answer(QStringLiteral("  Desk phones "));
    EXPECT_EQ(page.Profile().Collections[0].Name, QStringLiteral("Desk phones"));
    // The stored profile is compared as well as the live one: a rename has to be saved at once,
    // not only shown.
    EXPECT_EQ(Stored().Collections[0].Name, QStringLiteral("Desk phones"));

    // Printers goes while its rename is asked: the answer changes nothing.
    page.CollAdd().ShowCollectionMenu(1, QPoint(10, 10));
    ASSERT_TRUE(Choose(QStringLiteral("Rename...")));
    // Position 1 no longer exists after this, so an answer that still used the clicked position
    // would reach past the end of the list.
    page.Profile().Collections.removeAt(1);
    Answer(QStringLiteral("Copiers"));
    EXPECT_EQ(page.Profile().Collections.size(), 1);
    EXPECT_EQ(page.Profile().Collections[0].Name, QStringLiteral("Desk phones"));
}

// Deleting takes the whole tree below a collection, shifts the positions of those that remain, and
// so must also correct the shown position.
TEST_F(DocsCollMenuTest, DeleteConfirmsWithTheCountOfAllBelowAndKeepsAnotherOneShown)
{
    // A with B (with C) and D; E beside A is shown.
    TDocsPage& page = PageWith({Coll("{A}", "Site"), Coll("{B}", "Floor", "{A}"), Coll("{C}", "Room", "{B}"),
                                Coll("{D}", "Roof", "{A}"), Coll("{E}", "Other")});
    // Position 4 is E. Once A to D are gone E stands at position 0, so the shown position has to
    // follow the collection and not keep its number.
    page.SetShownCollIndex(4);
    page.CollAdd().ShowCollectionMenu(0, QPoint(10, 10));
    ASSERT_TRUE(Choose(QStringLiteral("Delete...")));
    EXPECT_EQ(Menus.size(), 1);  // the confirmation comes on a later turn
    QCoreApplication::processEvents();
    ASSERT_EQ(Menus.size(), 2);
    // The 3 are B, C and D. C counts although it lies two levels down, and Site itself is not part
    // of the number.
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Yes, delete Site and the 3 collections inside it"),
                                         QStringLiteral("No, keep it")}));
    ASSERT_TRUE(Choose(QStringLiteral("Yes, delete Site and the 3 collections inside it")));
    ASSERT_EQ(page.Profile().Collections.size(), 1);
    EXPECT_EQ(page.Profile().Collections[0].Id, QStringLiteral("{E}"));
    EXPECT_EQ(page.ShownCollIndex(), 0) << "the collection being viewed stays in view";
    EXPECT_TRUE(page.CollShow().CollectionShown());
    EXPECT_EQ(LastStatus(), QStringLiteral("Deleted the collection Site. The documents themselves are untouched. You "
                                           "can put it back from Deleted, at the bottom of Collections, for 30 days."));
    const TDocProfile stored = Stored();
    ASSERT_EQ(stored.Trash.size(), 1);
    // One deletion makes one Trash entry holding all four collections, Site and the three below
    // it, so they stay together there.
    EXPECT_EQ(stored.Trash[0].Collections.size(), 4);

    // A single collection's confirmation names it alone; gone before Yes, nothing happens.
    page.CollAdd().ShowCollectionMenu(0, QPoint(10, 10));
    ASSERT_TRUE(Choose(QStringLiteral("Delete...")));
    QCoreApplication::processEvents();
    EXPECT_EQ(Menus.last().first(), QStringLiteral("Yes, delete Other"));
    page.Profile().Collections.clear();
    const qsizetype statuses = Statuses.size();
    ASSERT_TRUE(Choose(QStringLiteral("Yes, delete Other")));
    // The one entry is still that of Site. Yes for a collection that has gone must neither add an
    // empty entry nor report a deletion.
    EXPECT_EQ(page.Profile().Trash.size(), 1);
    EXPECT_EQ(Statuses.size(), statuses);

    // The collection being viewed, or the one holding it, goes out of view with it.
    for (qint32 deleted : {0, 1}) {
        page.Profile().Collections = {Coll("{F}", "Rack"), Coll("{G}", "Shelf", "{F}")};
        // Shelf, inside Rack, is shown. Deleting position 0 removes it along with its parent,
        // deleting position 1 removes it directly; both must leave -1, no collection shown.
        page.SetShownCollIndex(1);
        page.CollAdd().ShowCollectionMenu(deleted, QPoint(10, 10));
        ASSERT_TRUE(Choose(QStringLiteral("Delete...")));
        QCoreApplication::processEvents();
        // Yes is the first entry, so picking by position works for both rounds although their
        // texts differ.
        ASSERT_TRUE(Choose(Menus.last().first()));
        EXPECT_EQ(page.ShownCollIndex(), -1) << deleted;
    }
}

// Three cases of a colleague's collection: locked, shared for editing, and one lying inside the
// editable one.
TEST_F(DocsCollMenuTest, ColleaguesCollectionsOfferOnlyWhatMayBeChanged)
{
    TDocsPage& page = PageWith({Coll("{L}", "Read only", {}, kAnn), Coll("{T}", "Team", {}, kAnn, true),
                                Coll("{S}", "Sub", "{T}", kAnn, true)});
    page.CollAdd().ShowCollectionMenu(0, QPoint(10, 10));
    ASSERT_EQ(Menus.size(), 1);
    EXPECT_EQ(Menus.last().mid(0, 2), (QStringList{QStringLiteral("Shared by Ann: only they can change it"),
                                                   QStringLiteral("Copy to my collections")}));
    EXPECT_FALSE(Menus.last().contains(QStringLiteral("Rename...")));
    // An entry's flag is false when choosing it would do nothing, which is how the heading is told
    // from real entries.
    EXPECT_FALSE(MenuActions.last()[0]);  // the heading does nothing

    // The right to edit Team does not extend to renaming or deleting Team itself; a copy can still
    // be made.
    page.CollAdd().ShowCollectionMenu(1, QPoint(10, 10));
    EXPECT_EQ(Menus.last().first(), QStringLiteral("Shared by Ann: everybody can edit"));
    EXPECT_EQ(Menus.last().last(), QStringLiteral("Copy to my collections"));
    EXPECT_FALSE(Menus.last().contains(QStringLiteral("Rename...")));
    EXPECT_FALSE(Menus.last().contains(QStringLiteral("Delete...")));

    // Sub has the same owner and edit right as Team but lies inside it, and that is what makes
    // Rename and Delete available.
    page.CollAdd().ShowCollectionMenu(2, QPoint(10, 10));
    EXPECT_TRUE(Menus.last().contains(QStringLiteral("Rename...")));
    EXPECT_TRUE(Menus.last().contains(QStringLiteral("Delete...")));
}

// A new collection goes to the end of the list, and its owner comes from its parent, or stays
// empty at the top level.
TEST_F(DocsCollMenuTest, NewCollectionsAreMadeTopOrInsideAndTakeTheParentsOwner)
{
    TDocsPage& page = PageWith({Coll("{T}", "Team", {}, kAnn, true), Coll("{L}", "Read only", {}, kAnn)});
    Child<QPushButton>(QStringLiteral("NewCollection"))->click();
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("Name of the new collection (for example Phone Service):"));
    EXPECT_TRUE(AskEdit()->text().isEmpty());
    Answer(QStringLiteral(" Phone Service "));
    ASSERT_EQ(page.Profile().Collections.size(), 3);
    const TDocCollection made = page.Profile().Collections[2];
    EXPECT_EQ(made.Name, QStringLiteral("Phone Service"));
    EXPECT_TRUE(made.ParentId.isEmpty());
    EXPECT_TRUE(made.Owner.isEmpty());
    EXPECT_EQ(made.Color, -1);
    // 38 characters is the length of a UUID in braces: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(made.Id.size(), 38);
    EXPECT_EQ(LastStatus(), QStringLiteral("Made the collection Phone Service."));
    ASSERT_EQ(Stored().Collections.size(), 1);  // the colleagues' are not stored here
    EXPECT_EQ(Stored().Collections[0].Name, QStringLiteral("Phone Service"));

    // Inside a colleague's editable collection: the owner and the edit right come along.
    page.CollAdd().ShowCollectionMenu(0, QPoint(10, 10));
    ASSERT_TRUE(Choose(QStringLiteral("New collection inside Team...")));
    EXPECT_EQ(AskQuestion(), QStringLiteral("Name of the new collection inside Team:"));
    Answer(QStringLiteral("Lab"));
    ASSERT_EQ(page.Profile().Collections.size(), 4);
    EXPECT_EQ(page.Profile().Collections[3].ParentId, QStringLiteral("{T}"));
    // The new collection belongs to Ann, not to the user who made it. Without the owner and the
    // edit right it would not match the collection around it.
    EXPECT_EQ(page.Profile().Collections[3].Owner, kAnn);
    EXPECT_TRUE(page.Profile().Collections[3].CanEdit);

    // A parent that became locked, or went, while the name was asked: nothing, silently.
    page.CollAdd().NewCollection(QStringLiteral("{T}"));
    // The lock comes after the question was asked, so the right to edit must be checked again when
    // the name is answered.
    page.Profile().Collections[0].CanEdit = false;
    const qsizetype statuses = Statuses.size();
    Answer(QStringLiteral("Late"));
    // The right is given back so that the second round can fail for one reason only, the missing
    // parent.
    page.Profile().Collections[0].CanEdit = true;
    page.CollAdd().NewCollection(QStringLiteral("{T}"));
    page.Profile().Collections.removeAt(0);
    Answer(QStringLiteral("Later"));
    // Four less the removed Team: Read only, Phone Service and Lab. Neither Late nor Later was
    // made.
    EXPECT_EQ(page.Profile().Collections.size(), 3);
    EXPECT_EQ(Statuses.size(), statuses);
}

TEST_F(DocsCollMenuTest, NothingIsAskedBeforeTheProfileIsLoaded)
{
    // Make() gives a page without the profile that PageWith() would supply, so there is no list
    // yet to put a collection into.
    TDocsPage& page = Make();
    page.CollAdd().NewCollection();
    EXPECT_FALSE(page.AskBar().AskShown());
}

TEST_F(DocsCollMenuTest, TakeOutRemovesEveryEntryOfThePathFromTheShownCollectionOnly)
{
    TDocCollection shown = Coll("{A}", "Site");
    // Plan.xlsx is listed twice, differing only in Q1 and Q2. Taking out goes by path, so both
    // entries must go, while the checklist between them keeps its place.
    shown.Items << DocItem("{R1}", "Plan.xlsx", "Q1") << ChecklistItem("{K}") << DocItem("{R1}", "Plan.xlsx", "Q2")
                << DocItem("{R1}", "Other.pdf");
    TDocCollection sub = Coll("{B}", "Floor", "{A}");
    // Plan.xlsx is here too, to show that taking it out of Site does not reach into the
    // collections below.
    sub.Items << DocItem("{R1}", "Plan.xlsx") << DocItem("{R1}", "Deep.pdf");
    TDocsPage& page = PageWith({shown, sub});
    page.SetShownCollIndex(0);
    const QString plan = QDir(Folder()).filePath(QStringLiteral("Plan.xlsx"));

    page.CollAdd().TakeOutByPath(plan);
    ASSERT_EQ(page.Profile().Collections[0].Items.size(), 2);
    EXPECT_EQ(page.Profile().Collections[0].Items[0].ChecklistId, QStringLiteral("{K}"));
    EXPECT_EQ(page.Profile().Collections[1].Items.size(), 2);
    EXPECT_EQ(LastStatus(), QStringLiteral("Took Plan.xlsx out of the collection. The file itself is untouched."));
    EXPECT_EQ(Stored().Collections[0].Items.size(), 2);

    // A checklist by its row key, in any case; a document only in the sub-collection: nothing, no word.
    page.CollAdd().TakeOutByPath(QStringLiteral("checklist:{k}"));
    EXPECT_EQ(page.Profile().Collections[0].Items.size(), 1);
    const qsizetype statuses = Statuses.size();
    page.CollAdd().TakeOutByPath(QDir(Folder()).filePath(QStringLiteral("Deep.pdf")));
    EXPECT_EQ(page.Profile().Collections[1].Items.size(), 2);
    EXPECT_EQ(Statuses.size(), statuses);

    // Without a shown collection nothing is taken out.
    page.SetShownCollIndex(-1);
    page.CollAdd().TakeOutByPath(QDir(Folder()).filePath(QStringLiteral("Other.pdf")));
    EXPECT_EQ(page.Profile().Collections[0].Items.size(), 1);
}

// The refusal leaves the item in place and, unlike a path that is not found, tells the user why
// and what to do instead.
TEST_F(DocsCollMenuTest, ALockedCollectionRefusesTakingOutAndSaysWhoSharesIt)
{
    TDocCollection locked = Coll("{L}", "Vendor docs", {}, kAnn);
    locked.Items << DocItem("{R1}", "Plan.xlsx");
    TDocsPage& page = PageWith({locked});
    page.SetShownCollIndex(0);
    page.CollAdd().TakeOutByPath(QDir(Folder()).filePath(QStringLiteral("Plan.xlsx")));
    EXPECT_EQ(page.Profile().Collections[0].Items.size(), 1);
    EXPECT_EQ(LastStatus(), QStringLiteral("Vendor docs is shared by Ann. Only Ann can change it. Right-click it and "
                                           "choose Copy to my collections to make your own."));
    EXPECT_TRUE(page.CollAdd().CollLocked(0));
    // The owner stays Ann and only the edit right changes, so CollLocked must read both at each
    // call.
    page.Profile().Collections[0].CanEdit = true;
    EXPECT_FALSE(page.CollAdd().CollLocked(0));
}

// Locked collections are left out of the picker since nothing could be added to them; Team stays
// in because it may be edited.
TEST_F(DocsCollMenuTest, PickerListsAllButLockedCollectionsAndMakesANewOne)
{
    TDocsPage& page = PageWith({Coll("{A}", "Site"), Coll("{L}", "Read only", {}, kAnn),
                                Coll("{T}", "Team", {}, kAnn, true)});
    const QString folder = QDir(Folder()).filePath(QStringLiteral("Manuals"));
    // The path ends in a slash, yet the heading must still name the folder Manuals and not an
    // empty last part.
    page.CollAdd().ShowCollectionPicker(folder + QStringLiteral("/"), true, QPoint(10, 10));
    ASSERT_EQ(Menus.size(), 1);
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Add the folder Manuals to:"), QStringLiteral("   Site"),
                                         QStringLiteral("   Team"), QStringLiteral("New collection...")}));
    EXPECT_FALSE(MenuActions.last()[0]);
    ASSERT_TRUE(Choose(QStringLiteral("New collection...")));
    EXPECT_EQ(AskQuestion(), QStringLiteral("Name of the new collection (for example Phone Service):"));
    Answer(QStringLiteral("Manuals"));
    EXPECT_EQ(page.Profile().Collections.size(), 4);
}

// The folder menu offers removal only when it is opened from the shown collection's list;
// elsewhere it only offers adding.
TEST_F(DocsCollMenuTest, FolderMenuTakesOutOfTheShownCollectionAndCopiesThePath)
{
    TDocCollection shown = Coll("{A}", "Site");
    shown.Items << DocItem("{R1}", "Manuals");
    shown.Items[0].IsFolder = true;
    TDocsPage& page = PageWith({shown});
    const QString folder = QDir(Folder()).filePath(QStringLiteral("Manuals"));

    page.CollAdd().ShowFolderMenu(folder, QPoint(10, 10), olNone, -1, -1);
    EXPECT_TRUE(Menus.last().contains(QStringLiteral("Add to a collection...")));
    EXPECT_FALSE(Menus.last().contains(QStringLiteral("Remove from this collection")));
    ASSERT_TRUE(Choose(QStringLiteral("Copy folder path")));
    EXPECT_EQ(LastStatus(), QStringLiteral("Copied the folder path: ") + folder);

    page.SetShownCollIndex(0);
    // The item was stored without a trailing slash and the menu gets one, so both forms must lead
    // to the same item.
    page.CollAdd().ShowFolderMenu(folder + QStringLiteral("/"), QPoint(10, 10), olCollection, -1, 0);
    EXPECT_TRUE(Menus.last().contains(QStringLiteral("Add to another collection...")));
    ASSERT_TRUE(Choose(QStringLiteral("Remove from this collection")));
    EXPECT_TRUE(page.Profile().Collections[0].Items.isEmpty());
    EXPECT_EQ(LastStatus(), QStringLiteral("Took Manuals out of the collection. The file itself is untouched."));

    // The picker of "Add to another collection..." opens on a later turn.
    const qsizetype menus = Menus.size();
    // This picks from the menu already open before the removal. Adding needs only the folder's
    // path, so it still works with the item gone from Site.
    ASSERT_TRUE(Choose(QStringLiteral("Add to another collection...")));
    EXPECT_EQ(Menus.size(), menus);
    QCoreApplication::processEvents();
    ASSERT_EQ(Menus.size(), menus + 1);
    EXPECT_EQ(Menus.last().first(), QStringLiteral("Add the folder Manuals to:"));
}

}  // namespace
