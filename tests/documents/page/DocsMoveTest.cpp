// Moving single items of the shown collection: the reorder entries, moving into another
// collection (duplicates, selection afterwards), the picker, taking out, moving into
// favourites, and menus whose list changed while they were open.

#include "DocsMoveSupport.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/pointer/DocsPointerRules.h"

using namespace pelidor;

namespace {

class DocsMoveTest : public DocsMoveFixture {};

const QString kAnn = QStringLiteral("Ann");

// The move entries of the folder menu of the item at index of the shown collection.
QStringList MoveCaptions(const QStringList& menu)
{
    // Picking the submenu entry out leaves just the entries that shift an item inside its own
    // collection. The menu's order is kept, so expected lists must name up, down, top and bottom
    // in that order.
    QStringList moves;
    for (const QString& caption : menu)
        if (caption.startsWith(QLatin1String("Move ")) && caption != QLatin1String("Move to another collection..."))
            moves << caption;
    return moves;
}

// Each case opens the folder menu for one place in a collection and compares the reorder entries
// with the moves that make sense there. An entry is left out when it would change nothing or when
// a nearer entry already does the same.
TEST_F(DocsMoveTest, ReorderEntriesAppearOnlyWhereTheyMoveTheItem)
{
    const QString up = QStringLiteral("Move up"), down = QStringLiteral("Move down");
    const QString top = QStringLiteral("Move to the top"), bottom = QStringLiteral("Move to the bottom");
    struct Case {
        const char* Name;
        QStringList Items;
        qint32 Index;
        QString Owner;
        QStringList Expected;
    };
    // At index 1 of five, moving up lands at 0, which is also the top, so "Move to the top" is
    // missing. At index 3, moving down lands at 4, the last place, so the bottom entry is missing.
    // Index 2 is the one place among five where all four entries differ.
    const QList<Case> cases = {
        {"first of two", {"a", "b"}, 0, {}, {down}},
        {"second of two", {"a", "b"}, 1, {}, {up}},
        {"position 1 of five", {"a", "b", "c", "d", "e"}, 1, {}, {up, down, bottom}},
        {"position 3 of five", {"a", "b", "c", "d", "e"}, 3, {}, {up, down, top}},
        {"middle of five", {"a", "b", "c", "d", "e"}, 2, {}, {up, down, top, bottom}},
        {"one item", {"a"}, 0, {}, {}},
        {"a colleague's locked collection", {"a", "b", "c"}, 1, kAnn, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocCollection coll = Coll("{A}", "Phones", {}, c.Owner);
        coll.Items = Docs(c.Items);
        TDocsPage& page = ShownWith({coll});
        // One fixture serves all the cases and ShownWith empties the statuses but not the menus,
        // so without this the count of one would fail from the second case on.
        Menus.clear();
        page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, c.Index, -1);
        ASSERT_EQ(Menus.size(), 1);
        EXPECT_EQ(MoveCaptions(Menus.last()), c.Expected);
        // The count of places to order is 0 for a collection the user may not change, which agrees
        // with the empty list of entries expected there.
        EXPECT_EQ(page.Moving().OrderCount(olCollection, -1), c.Owner.isEmpty() ? c.Items.size() : 0);
    }
}

// The item at index 2 goes to the front, so a, b, c, d becomes c, a, b, d, and the selection has
// to follow c.txt instead of staying on row 2.
TEST_F(DocsMoveTest, ReorderingKeepsTheItemSelectedAtItsNewPlace)
{
    TDocsPage& page = ShownWith({Coll("{A}", "Phones", {}, Docs({"a.txt", "b.txt", "c.txt", "d.txt"}))});
    page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, 2, -1);
    ASSERT_TRUE(Choose(QStringLiteral("Move to the top")));
    EXPECT_EQ(Items("{A}"), (QStringList{"c.txt", "a.txt", "b.txt", "d.txt"}));
    EXPECT_EQ(SelectedTitle(), QStringLiteral("c.txt"));
    // The new order is checked again in the profile that Stored() returns, since the check on the
    // page's own profile would pass even if the move had not been saved.
    const TDocProfile stored = Stored();
    ASSERT_EQ(stored.Collections.size(), 1);
    ASSERT_EQ(stored.Collections[0].Items.size(), 4);
    EXPECT_EQ(stored.Collections[0].Items[0].RelPath, QStringLiteral("c.txt"));
}

// A menu entry must look its item up again when it runs, because the collection can change between
// opening the menu and choosing from it. An index remembered from the opening may point to another
// item by then.
TEST_F(DocsMoveTest, AMenuActsOnItsItemFoundAgainOrOnNothing)
{
    TDocsPage& page = ShownWith({Coll("{A}", "Phones", {}, Docs({"a.txt", "b.txt", "c.txt"}))});
    // Another window puts an item in front while the menu of b.txt is open.
    page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, 1, -1);
    // Captions and actions are parallel lists, so an action is found by the index of its caption.
    // Both are copied here, and the action is called directly further down.
    const TPageActions first = MenuActions.last();
    const QStringList firstCaptions = Menus.last();
    page.Profile().Collections[0].Items.prepend(DocItem("{R1}", "new.txt"));
    // b.txt was at index 1 when the menu opened and is at 2 after the insertion. Using the old
    // index would take out a.txt instead.
    first[firstCaptions.indexOf(QStringLiteral("Remove from this collection"))]();
    EXPECT_EQ(Items("{A}"), (QStringList{"new.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Took b.txt out of Phones."));

    // The menu of c.txt; c.txt goes meanwhile: nothing moves.
    page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, 2, -1);
    page.Profile().Collections[0].Items.removeAt(2);
    ASSERT_TRUE(Choose(QStringLiteral("Move up")));
    // With c.txt gone the entry has nothing to act on. The two remaining items keep their order,
    // and the status says why nothing happened.
    EXPECT_EQ(Items("{A}"), (QStringList{"new.txt", "a.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("! That item is no longer in the collection."));
}

// Moves the first item of Source to Target, where Target may hold the same item already. Two items
// are the same when their web address or their document path agrees without regard to letter case,
// but the same workbook at two different sheets counts as two items.
TEST_F(DocsMoveTest, MovingBetweenCollectionsTestsForTheSameItem)
{
    struct Case {
        const char* Name;
        TDocRef Moved;
        TDocRef InTarget;
        // True puts the item in Target and leaves it in Source; false moves it. The two differ on
        // a duplicate as well: a move still takes it out of Source, while a put changes neither
        // collection.
        bool Keep;
        QStringList Source;  // afterwards
        QStringList Target;
        QString Status;
    };
    const TDocRef web = WebItem("{W1}", "https://wiki.example/phones");
    // The id differs from the first link's and the scheme is in capitals, so a match here can come
    // neither from the id nor from an exact comparison of the addresses.
    const TDocRef sameUrl = WebItem("{W2}", "HTTPS://wiki.example/phones");
    const QList<Case> cases = {
        {"a web link whose address the target has, moved",
         web,
         sameUrl,
         false,
         {"a.txt"},
         {"HTTPS://wiki.example/phones"},
         "Target had the web link {W1} already, so it was only taken out of Source."},
        {"the same, put",
         web,
         sameUrl,
         true,
         {"https://wiki.example/phones", "a.txt"},
         {"HTTPS://wiki.example/phones"},
         "Target has the web link {W1} already."},
        {"a document the target has at another sheet",
         DocItem("{R1}", "book.xlsx", "Feb"),
         DocItem("{R1}", "book.xlsx", "Jan"),
         false,
         {"a.txt"},
         {"book.xlsx@Jan", "book.xlsx@Feb"},
         "Moved book.xlsx from Source to Target."},
        {"a document the target has in other letter case",
         DocItem("{R1}", "Book.xlsx"),
         DocItem("{R1}", "book.xlsx"),
         true,
         {"Book.xlsx", "a.txt"},
         {"book.xlsx"},
         "Target has Book.xlsx already."},
        {"a document put in too",
         DocItem("{R1}", "plan.txt"),
         DocItem("{R1}", "other.txt"),
         true,
         {"plan.txt", "a.txt"},
         {"other.txt", "plan.txt"},
         "Put plan.txt in Target too. It is still in Source."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Menus.clear();
        TDocsPage& page = ShownWith({Coll("{S}", "Source", {}, {c.Moved, DocItem("{R1}", "a.txt")}),
                                     Coll("{T}", "Target", {}, {c.InTarget})});
        // The item is named by its index in the shown collection, the target by its id. Index 0 is
        // the item under test; a.txt behind it shows that nothing else leaves Source.
        page.Moving().MoveItemTo(0, QStringLiteral("{T}"), -1, -1, c.Keep);
        EXPECT_EQ(Items("{S}"), c.Source);
        EXPECT_EQ(Items("{T}"), c.Target);
        EXPECT_EQ(LastStatus(), c.Status);
    }
}

// Desk lies under Phones, so its items are rows of the shown page, while Other is outside that
// tree. The selection can therefore follow an item into Desk but not into Other.
TEST_F(DocsMoveTest, AnItemMovedInsideTheShownTreeStaysSelectedElseItsPlaceIsTaken)
{
    TDocsPage& page = ShownWith({Coll("{A}", "Phones", {}, Docs({"a.txt", "b.txt", "c.txt"})),
                                 Coll("{B}", "Desk", "{A}", Docs({"z.txt"})), Coll("{C}", "Other")});
    page.Moving().MoveItemTo(1, QStringLiteral("{B}"), -1, -1, false);
    EXPECT_EQ(Items("{B}"), (QStringList{"z.txt", "b.txt"}));
    EXPECT_EQ(SelectedTitle(), QStringLiteral("b.txt"));
    // Comparing rows tells the new place from the old one: b.txt stood before c.txt and now has to
    // come after it.
    EXPECT_GT(Page->SelectedRow(), RowTitled(QStringLiteral("c.txt")));  // under the "In Desk" heading

    // Phones holds a.txt and c.txt by now, so index 0 is a.txt, and c.txt moves up into its row.
    page.Moving().MoveItemTo(0, QStringLiteral("{C}"), -1, -1, false);
    EXPECT_EQ(Items("{A}"), QStringList{"c.txt"});
    EXPECT_EQ(SelectedTitle(), QStringLiteral("c.txt"));  // the row that took a.txt's place
    EXPECT_EQ(LastStatus(), QStringLiteral("Moved a.txt from Phones to Other."));
}

TEST_F(DocsMoveTest, ThePickerOffersOwnCollectionsAndMakesANewOne)
{
    TDocRef checklist = ChecklistItem("{K}");
    TDocsPage& page = ShownWith({Coll("{A}", "Phones", {}, {DocItem("{R1}", "a.txt"), checklist}),
                                 Coll("{B}", "Desk", "{A}"), Coll("{L}", "Ann's", {}, kAnn),
                                 Coll("{E}", "Ann's editable", {}, kAnn, true)});
    page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, 0, -1);
    ASSERT_TRUE(Choose(QStringLiteral("Move to another collection...")));
    // Counted after the choice and before the events run. The next check thus fails both when the
    // picker never comes and when it had already opened during the choice.
    const qsizetype before = Menus.size();
    QCoreApplication::processEvents();  // the picker comes on a later turn
    ASSERT_EQ(Menus.size(), before + 1);
    // Phones is missing because the item is already there, and "Ann's" because it is locked. The
    // blanks show the nesting: Desk, a child of Phones, stands four deeper than the top-level
    // "Ann's editable".
    EXPECT_EQ(Menus.last(), (QStringList{"Move a.txt to:", "       Desk", "   Ann's editable", "New collection..."}));

    // A checklist goes only where its owner's collections are.
    page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, 1, -1);
    ASSERT_TRUE(Choose(QStringLiteral("Move to another collection...")));
    QCoreApplication::processEvents();
    EXPECT_EQ(LastMenu(), (QStringList{"Move the checklist to:", "Desk", "New collection..."}));
    ASSERT_TRUE(Choose(QStringLiteral("New collection...")));
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("Name of the new collection (for example Phone Service):"));
    // The blanks around the answer must not become part of the name.
    Answer(QStringLiteral(" Printers "));
    const TDocCollection made = page.Profile().Collections.last();
    EXPECT_EQ(made.Name, QStringLiteral("Printers"));
    // The new collection is made at the top level, not under Phones, from which the item came.
    EXPECT_TRUE(made.ParentId.isEmpty());
    EXPECT_EQ(made.Color, -1);
    EXPECT_EQ(made.Items.size(), 1);
    EXPECT_EQ(made.Items[0].ChecklistId, QStringLiteral("{K}"));
    // The checklist is moved and not copied: it is the single item of the new collection, and
    // Phones keeps a.txt alone.
    EXPECT_EQ(Items("{A}"), QStringList{"a.txt"});
}

// After a removal the selection goes to the row that slides into the gap, or to the row before
// when the last one was taken out. It is tried first on a missing document and then on the last
// item.
TEST_F(DocsMoveTest, TakingOutSelectsTheRowThatTookItsPlace)
{
    // gone.txt's folder is not on this computer: its row is a missing one, whose menu takes it out.
    TDocsPage& page = ShownWith(
        {Coll("{A}", "Phones", {}, {DocItem("{R1}", "a.txt"), DocItem("{R9}", "gone.txt"), DocItem("{R1}", "c.txt")})});
    RightClickRow(RowTitled(QStringLiteral("gone.txt")));
    ASSERT_EQ(LastMenu().value(0), QStringLiteral("Remove from this collection"));
    ASSERT_TRUE(Choose(QStringLiteral("Remove from this collection")));
    EXPECT_EQ(Items("{A}"), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Took gone.txt out of Phones."));
    ASSERT_GE(Page->SelectedRow(), 0);
    EXPECT_EQ(SelectedTitle(), QStringLiteral("c.txt"));
    // The last one: the row before it.
    page.CollAdd().ShowFolderMenu(QStringLiteral("/x"), QPoint(5, 5), olCollection, 1, -1);
    // Index 1 is c.txt now that gone.txt has left, so no row follows it and a.txt is selected.
    ASSERT_TRUE(Choose(QStringLiteral("Remove from this collection")));
    EXPECT_EQ(SelectedTitle(), QStringLiteral("a.txt"));
}

TEST_F(DocsMoveTest, MovingToFavoritesTakesPlainDocumentsOnlyAndDropsTheSheet)
{
    TDocsPage& page = ShownWith(
        {Coll("{A}", "Phones", {}, {DocItem("{R1}", "book.xlsx", "Feb"), ChecklistItem("{K}"), DocItem("{R1}", "b.txt")})});
    const QString book = Folder() + QStringLiteral("/book.xlsx");
    // The first argument is the item's index in the shown collection. As book.xlsx leaves Phones
    // here, the checklist becomes index 0 for the next call.
    page.Moving().MoveToFavorites(0, book, -1);
    EXPECT_EQ(LastStatus(), QStringLiteral("Moved book.xlsx from Phones to favorites. Favorites open it at the "
                                           "start, not at the sheet Feb."));
    ASSERT_EQ(page.Profile().Favorites.size(), 1);
    EXPECT_EQ(page.Profile().Favorites[0].RelPath, QStringLiteral("book.xlsx"));
    EXPECT_TRUE(page.Profile().Favorites[0].Sheet.isEmpty());
    // The favourites list on the page must show the new entry without being refilled by the test.
    EXPECT_EQ(page.FavoritesModel().Count(), 1);

    page.Moving().MoveToFavorites(0, Folder() + QStringLiteral("/x"), -1);  // the checklist
    EXPECT_EQ(LastStatus(), QStringLiteral("Favorites are for documents; folders, checklists, Computers shortcuts "
                                           "and web links go in collections."));
    // Three items less the workbook: the refused checklist is still in its collection.
    EXPECT_EQ(page.Profile().Collections[0].Items.size(), 2);

    // Placed in the profile directly, so that the move below meets a favourite that already
    // exists. b.txt must then leave Phones without being listed twice.
    page.Profile().Favorites << DocItem("{R1}", "b.txt");
    page.Moving().MoveToFavorites(1, Folder() + QStringLiteral("/b.txt"), -1);
    EXPECT_EQ(LastStatus(), QStringLiteral("b.txt was in favorites already; took it out of Phones."));
    EXPECT_EQ(page.Profile().Favorites.size(), 2);
}

TEST_F(DocsMoveTest, FavoritesMoveInTheirListAndStaySelected)
{
    TDocsPage& page = ShownWith({Coll("{A}", "Phones")});
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        // ShownWith creates files for collection items only, and here the collection is empty, so
        // the files behind the favourites are made by the test.
        QFile(Folder() + "/" + name).open(QIODevice::WriteOnly);
        page.Profile().Favorites << DocItem("{R1}", name);
    }
    // The profile was changed behind the page's back; filling the list brings its rows in line
    // before one of them is moved.
    page.FillFavorites();
    // With three favourites the last index is 2, so the wanted place 5 is brought down to 2 and
    // a.txt ends behind c.txt.
    page.Moving().MoveInOrder(olFavorites, 0, 5, -1);  // cut to the last place
    QStringList order;
    for (const TDocRef& ref : page.Profile().Favorites)
        order << ref.RelPath;
    EXPECT_EQ(order, (QStringList{"b.txt", "c.txt", "a.txt"}));
    EXPECT_EQ(page.Ui().FavList->currentIndex().row(), 2);
}

TEST_F(DocsMoveTest, AFavoritesMenuMovesItsOwnFavoriteAfterTheListChanged)
{
    TDocsPage& page = ShownWith({Coll("{A}", "Phones")});
    QFile(Folder() + "/b.txt").open(QIODevice::WriteOnly);
    page.Profile().Favorites = {DocItem("{R9}", "gone.txt"), DocItem("{R1}", "b.txt"), DocItem("{R1}", "c.txt")};
    page.FillFavorites();
    QListView* favs = page.Ui().FavList;
    // RightClickAt takes a screen position, while visualRect counts from the viewport, hence the
    // mapping.
    const QPoint at = favs->viewport()->mapToGlobal(favs->visualRect(favs->model()->index(0, 0)).center());
    ASSERT_TRUE(page.RightClickAt(at));  // the menu of the favourite that is not here
    QCoreApplication::processEvents();
    // The favourite is first of three, so the entries for up and top are missing.
    ASSERT_EQ(LastMenu(), (QStringList{"Remove from favorites", "Move down", "Move to the bottom"}));
    page.Profile().Favorites.prepend(DocItem("{R1}", "new.txt"));  // another window adds one
    ASSERT_TRUE(Choose(QStringLiteral("Move down")));
    QStringList order;
    for (const TDocRef& ref : page.Profile().Favorites)
        order << ref.RelPath;
    // gone.txt was at 0 when the menu opened and at 1 after the insertion, so moving down puts it
    // at 2, behind b.txt. Acting on the old index 0 would have moved new.txt.
    EXPECT_EQ(order, (QStringList{"new.txt", "b.txt", "gone.txt", "c.txt"}));
}

}  // namespace
