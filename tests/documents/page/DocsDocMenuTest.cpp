// The Document menu: which rows a document gets in which state, and what the rows that
// belong to this menu alone do (forgetting a password or the picked programs, the place of
// a collection item, found again when the collection changed meanwhile).

#include "DocsDocMenuSupport.h"

#include "documents/open/OfficeFiles.h"
#include "documents/page/opening/DocsDocMenuRules.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/collections/DocsAskBar.h"

using namespace pelidor;

namespace {

// Handed to Coll for the locked collection and looked for again in the status about the lock, so
// both places have to use the same text.
const QString kAnn = QStringLiteral("Ann");

// The arguments are the file type with its dot, the shown name and the program path; none of the
// paths used here has to exist for the menu rows to be built.
TOpenWithApp App(const char* ext, const char* name, const char* exe)
{
    return {QString::fromUtf8(ext), QString::fromUtf8(name), QString::fromUtf8(exe)};
}

// Entries with an empty caption are slots for other rows and are left out, so a position in this
// list matches the position in the entries only as far as no slot comes earlier.
QStringList Captions(const QList<TDocMenuEntry>& entries)
{
    QStringList captions;
    for (const TDocMenuEntry& entry : entries)
        if (!entry.Caption.isEmpty())
            captions << entry.Caption;
    return captions;
}

TEST(DocsDocMenuRules, APdfOutsideCollectionsGetsTheRowsOfAnyDocumentInOrder)
{
    // With just the type set, the other facts keep their defaults: no picked programs, no
    // description, no favourite, no collection place.
    TDocMenuFacts facts;
    facts.Ext = QStringLiteral(".pdf");
    const QStringList plain{QStringLiteral("Open"),
                            QStringLiteral("Open with another app..."),
                            QStringLiteral("Open folder (in the file manager)"),
                            QStringLiteral("Add to a collection..."),
                            QStringLiteral("Add its folder to a collection..."),
                            QStringLiteral("Add a description..."),
                            QStringLiteral("Copy file path"),
                            QStringLiteral("Copy folder path"),
                            QStringLiteral("Copy as a link for a checklist step"),
                            QStringLiteral("Add to favorites")};
    EXPECT_EQ(Captions(DocMenuEntries(facts)), plain);

    // Programs picked for .pdf (and one for another type) come after Open, in list order,
    // with the entry that forgets them last; a description of someone else's, a favourite.
    facts.OpenWith = {App(".pdf", "Okular", "/usr/bin/okular"), App(".txt", "Kate", "/usr/bin/kate"),
                      App(".pdf", "Evince", "/usr/bin/evince")};
    facts.OthersNote = true;
    facts.Favorite = true;
    const QList<TDocMenuEntry> entries = DocMenuEntries(facts);
    // The two inserts push later rows down by two: the description row moves from 5 to 7 and the
    // favourites row from 9 to 11. The replacements use the shifted positions, so they have to
    // follow the inserts.
    QStringList expected = plain;
    expected.insert(1, QStringLiteral("Open with Okular"));
    expected.insert(2, QStringLiteral("Open with Evince"));
    expected.replace(7, QStringLiteral("Write my own description..."));
    expected.replace(11, QStringLiteral("Remove from favorites"));
    expected << QStringLiteral("Forget the apps picked for .pdf files");
    EXPECT_EQ(Captions(entries), expected);
    // App is the index in the whole OpenWith list, not the count among the matching programs:
    // Evince is the second .pdf program but has 2, because the .txt one stands between at 1.
    EXPECT_EQ(entries[1].App, 0);
    EXPECT_EQ(entries[2].App, 2);

    // The move slots sit where the moving part's rows go.
    QList<TDocDo> slots;
    // Captions drops these entries, so their kind and order are checked on the entries themselves.
    for (const TDocMenuEntry& entry : entries)
        if (entry.Caption.isEmpty())
            slots << entry.Do;
    EXPECT_EQ(slots, (QList<TDocDo>{TDocDo::MoveToSlot, TDocDo::MovesSlot}));
}

TEST(DocsDocMenuRules, ForgettingThePickedAppsTakesEveryEntryOfTheTypeOnly)
{
    // The type is compared with its case: .pdf takes out A and C and returns 2, while .PDF stays,
    // as does .txt. The others keep their order.
    QList<TOpenWithApp> list{App(".pdf", "A", "/a"), App(".txt", "B", "/b"), App(".pdf", "C", "/c"),
                             App(".PDF", "D", "/d")};
    EXPECT_EQ(ForgetAppsFor(list, QStringLiteral(".pdf")), 2);
    EXPECT_EQ(list, (QList<TOpenWithApp>{App(".txt", "B", "/b"), App(".PDF", "D", "/d")}));
    // Runs on the list already shortened above; a type without entries gives 0.
    EXPECT_EQ(ForgetAppsFor(list, QStringLiteral(".doc")), 0);
}

// ---- on the page --------------------------------------------------------------------------------

class DocsDocMenuTest : public DocsDocMenuFixture {
protected:
    // A workbook item with a place in an own collection and in a colleague's locked one; the
    // collection is shown.
    TDocsPage& WorkbookItems(bool locked)
    {
        // The file is really written, with its sheet list inside, so that the sheet rows can be
        // built from the package.
        Book(QStringLiteral("Plan.xlsx"), {{QStringLiteral("Summary"), false}});
        TDocRef item = DocItem(QStringLiteral("{R1}"), QStringLiteral("Plan.xlsx"), QStringLiteral("Summary"));
        item.Cell = QStringLiteral("B7");
        TDocCollection coll = Coll("{A}", "Budgets", {}, locked ? kAnn : QString());
        // The item with the place stands second on purpose: a mix-up of indexes would reach
        // Other.xlsx, which has no sheet or cell, and show in the checks.
        coll.Items = {DocItem(QStringLiteral("{R1}"), QStringLiteral("Other.xlsx")), item};
        TDocsPage& page = PageWith({coll});
        page.SetShownCollIndex(0);
        return page;
    }
    // The default index is the workbook item with the place. The index has to exist in the first
    // collection, as it is not checked here.
    void MenuForItem(TDocsPage& page, qint32 index = 1)
    {
        // Sheet and cell are read from the profile at each call, so a menu shown after a change of
        // place is built with the new one.
        const TDocRef& item = page.Profile().Collections[0].Items[index];
        page.DocMenu().ShowDocMenu(Folder() + QLatin1Char('/') + item.RelPath, QPoint(20, 20), olCollection, index,
                                   item.Sheet, item.Cell, -1);
    }
};

TEST_F(DocsDocMenuTest, AWorkbookItemWithAPlaceOffersItsPlaceRowsOnlyWhereItsCollectionMayChange)
{
    TDocsPage& page = WorkbookItems(false);
    MenuForItem(page);
    // Asserted, not just expected, because last() must not be called on an empty list.
    ASSERT_EQ(Menus.size(), 1);
    // Refers into Menus, so it may be read only until the next menu is recorded; growing the list
    // can move its entries.
    const QStringList& menu = Menus.last();
    EXPECT_EQ(menu.mid(0, 3), (QStringList{QStringLiteral("Open at sheet Summary, cell B7"),
                                           QStringLiteral("Open at the start this time"),
                                           QStringLiteral("Change the sheet and cell it opens at...")}));
    for (const char* row : {"Add to a collection at a sheet and cell...", "Remove from this collection",
                            "Copy file path with the sheet", "Move to favorites"})
        EXPECT_TRUE(menu.contains(QString::fromUtf8(row))) << row;
    // The count taken before the choice proves that the status below is a new one and not left
    // over from showing the menu.
    const qsizetype statuses = Statuses.size();

    // "Copy file path with the sheet" puts the sheet link on the clipboard and says so.
    ASSERT_TRUE(Choose(QStringLiteral("Copy file path with the sheet")));
    // The link is the path, then #, the sheet in single quotes, ! and the cell.
    EXPECT_EQ(LastStatus(), QStringLiteral("Copied the path with the sheet: ") + Folder() +
                                QStringLiteral("/Plan.xlsx#'Summary'!B7"));
    EXPECT_GT(Statuses.size(), statuses);
}

TEST_F(DocsDocMenuTest, ALockedCollectionsItemHasNeitherPlaceRowsNorMoveToFavoritesAndTheLockIsExplained)
{
    TDocsPage& page = WorkbookItems(true);
    MenuForItem(page);
    ASSERT_EQ(Menus.size(), 1);
    const QStringList& menu = Menus.last();
    // Opening at the place and copying its path change nothing in the collection, so a lock leaves
    // both rows in.
    EXPECT_EQ(menu.first(), QStringLiteral("Open at sheet Summary, cell B7"));
    for (const char* row : {"Open at the start this time", "Change the sheet and cell it opens at...",
                            "Move to favorites"})
        EXPECT_FALSE(menu.contains(QString::fromUtf8(row))) << row;
    EXPECT_TRUE(menu.contains(QStringLiteral("Copy file path with the sheet")));
    // The status comes from showing the menu, without a choice; just the name is checked, so the
    // wording is free to change.
    EXPECT_TRUE(LastStatus().contains(kAnn)) << LastStatus().toStdString();
}

TEST_F(DocsDocMenuTest, AWordFilesPasswordRowsFollowTheSavedPassword)
{
    TDocsPage& page = PageWith({});
    const QString doc = Doc(QStringLiteral("Letter.docx"));
    // The key is taken from the page itself, so the password saved here is the one the menu looks
    // up for this document.
    const QString key = page.Opening().PasswordKey(doc);
    ASSERT_TRUE(SaveFilePassword(key, QStringLiteral("secret")));
    page.DocMenu().ShowDocMenu(doc, QPoint(5, 5), olNone, -1, {}, {}, -1);
    ASSERT_EQ(Menus.size(), 1);
    // Takes the last two rows, so the test does not depend on how many rows come before them.
    EXPECT_EQ(Menus.last().mid(Menus.last().size() - 2),
              (QStringList{QStringLiteral("Save a password for it..."), QStringLiteral("Forget its saved password")}));

    ASSERT_TRUE(Choose(QStringLiteral("Forget its saved password")));
    EXPECT_EQ(SavedFilePassword(key), QString());
    EXPECT_EQ(LastStatus(), QStringLiteral("The saved password of Letter.docx is gone from this computer."));
    // A recorded menu is a list of captions from the moment it was shown, so it has to be shown
    // again to see the row gone.
    page.DocMenu().ShowDocMenu(doc, QPoint(5, 5), olNone, -1, {}, {}, -1);
    EXPECT_EQ(Menus.last().last(), QStringLiteral("Save a password for it..."));
    EXPECT_FALSE(Menus.last().contains(QStringLiteral("Forget its saved password")));

    // Without Office automation a password cannot be handed over: no row offers to save one.
    Office->Present = false;
    // The fake is made anew with the fixture for each test, so it need not be set back.
    page.DocMenu().ShowDocMenu(doc, QPoint(5, 5), olNone, -1, {}, {}, -1);
    EXPECT_EQ(Menus.last().last(), QStringLiteral("Add to favorites"));
}

TEST_F(DocsDocMenuTest, AFavoritesRowIsNoCollectionItem)
{
    TDocsPage& page = WorkbookItems(false);
    const QString book = Folder() + QStringLiteral("/Plan.xlsx");
    // The same file is also item 1 of the shown collection, and index 0 is valid there too; the
    // list kind alone has to keep the collection rows out.
    page.DocMenu().ShowDocMenu(book, QPoint(5, 5), olFavorites, 0, {}, {}, -1);
    const QStringList& menu = Menus.last();
    EXPECT_EQ(menu.first(), QStringLiteral("Open"));
    for (const char* row : {"Remove from this collection", "Move to favorites", "Open at the start this time",
                            "Open at a sheet and cell...", "Copy file path with the sheet"})
        EXPECT_FALSE(menu.contains(QString::fromUtf8(row))) << row;
    // This row depends on the file being a workbook, not on where the row stands, so it stays for
    // a favourite.
    EXPECT_TRUE(menu.contains(QStringLiteral("Add to a collection at a sheet and cell...")));
}

TEST_F(DocsDocMenuTest, ForgettingThePickedAppsSavesTheProfileWithoutThem)
{
    TDocsPage& page = PageWith({});
    // Set in memory without saving, so the shortened list read back through Stored below can only
    // come from the save that the chosen row makes.
    page.Profile().OpenWith = {App(".pdf", "Okular", "/usr/bin/okular"), App(".txt", "Kate", "/usr/bin/kate")};
    const QString doc = Doc(QStringLiteral("Manual.pdf"));
    page.DocMenu().ShowDocMenu(doc, QPoint(5, 5), olNone, -1, {}, {}, -1);
    EXPECT_EQ(Menus.last()[1], QStringLiteral("Open with Okular"));
    ASSERT_TRUE(Choose(QStringLiteral("Forget the apps picked for .pdf files")));
    EXPECT_EQ(LastStatus(), QStringLiteral("Forgot the apps picked for .pdf files."));
    EXPECT_EQ(Stored().OpenWith, (QList<TOpenWithApp>{App(".txt", "Kate", "/usr/bin/kate")}));

    // A remembered program that is not on this computer says where it was looked for.
    page.Profile().OpenWith = {App(".pdf", "Gone", "%LOCALAPPDATA%/Programs/gone")};
    page.DocMenu().ShowDocMenu(doc, QPoint(5, 5), olNone, -1, {}, {}, -1);
    ASSERT_TRUE(Choose(QStringLiteral("Open with Gone")));
    // The path is shown as it was stored, with the variable not filled in.
    EXPECT_EQ(LastStatus(), QStringLiteral("! Gone was not found on this computer (%LOCALAPPDATA%/Programs/gone)."));
    // Settling first gives a late start of a program time to be recorded; without it the empty
    // list would prove little.
    Settle();
    EXPECT_TRUE(Calls().isEmpty());
}

// ---- the place of a collection item -------------------------------------------------------------

TEST_F(DocsDocMenuTest, ChangingThePlaceAsksForTheSheetAndCellAndStoresTheCleanedCell)
{
    TDocsPage& page = WorkbookItems(false);
    // Writes Plan.xlsx again over the one-sheet file from WorkbookItems, before the menu is asked
    // for, so that the sheet list has a hidden sheet to offer.
    Book(QStringLiteral("Plan.xlsx"), {{QStringLiteral("Summary"), false}, {QStringLiteral("Workings"), true}});
    MenuForItem(page);
    ASSERT_TRUE(Choose(QStringLiteral("Change the sheet and cell it opens at...")));
    // The sheet list arrives after the choice, so the test waits. MenusReach wants the exact
    // count: the document menu is the first, the sheet list the second.
    ASSERT_TRUE(MenusReach(2));
    EXPECT_EQ(Menus.last(), (QStringList{QStringLiteral("Open Plan.xlsx at the sheet:"),
                                         QStringLiteral("Summary   (now)"), QStringLiteral("Workings   (hidden)"),
                                         QStringLiteral("Type a sheet name..."),
                                         QStringLiteral("Open at the start again (no sheet)")}));
    ASSERT_TRUE(Choose(QStringLiteral("Workings   (hidden)")));
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskEdit()->text(), QString());  // another sheet: no cell offered
    // The cleaning drops the outer blanks, the equals sign, the sheet name with its ! and the
    // blank inside, which leaves C3.
    Answer(QStringLiteral(" =Workings!C 3 "));
    const TDocRef item = page.Profile().Collections[0].Items[1];
    EXPECT_EQ(item.Sheet, QStringLiteral("Workings"));
    EXPECT_EQ(item.Cell, QStringLiteral("C3"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Plan.xlsx now opens at sheet Workings, cell C3."));
    // Checked in the stored profile as well, since the item in memory would look right even
    // without a save.
    EXPECT_EQ(Stored().Collections[0].Items[1].Cell, QStringLiteral("C3"));

    // The current sheet offers its cell again; "Open at the start again" clears both.
    MenuForItem(page);
    ASSERT_TRUE(Choose(QStringLiteral("Change the sheet and cell it opens at...")));
    // Each round adds two menus, the item's own and the sheet list, hence 4 here and 6 in the next
    // round.
    ASSERT_TRUE(MenusReach(4));
    // A sheet can carry both marks, with the current one first.
    ASSERT_TRUE(Choose(QStringLiteral("Workings   (now)   (hidden)")));
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("C3"));
    // Closes the question without an answer, so the item keeps Workings and C3 for the next round.
    page.AskBar().HideAsk();
    MenuForItem(page);
    ASSERT_TRUE(Choose(QStringLiteral("Change the sheet and cell it opens at...")));
    ASSERT_TRUE(MenusReach(6));
    // No cell is asked for after this row; sheet and cell are cleared at once.
    ASSERT_TRUE(Choose(QStringLiteral("Open at the start again (no sheet)")));
    EXPECT_EQ(page.Profile().Collections[0].Items[1].Sheet, QString());
    EXPECT_EQ(page.Profile().Collections[0].Items[1].Cell, QString());
    EXPECT_EQ(LastStatus(), QStringLiteral("Plan.xlsx opens at the start again (where it was last saved)."));
}

TEST_F(DocsDocMenuTest, ThePlaceGoesToTheItemTheMenuWasBuiltForWhereverItIsNow)
{
    TDocsPage& page = WorkbookItems(false);
    MenuForItem(page);
    ASSERT_TRUE(Choose(QStringLiteral("Change the sheet and cell it opens at...")));
    ASSERT_TRUE(MenusReach(2));
    // Meanwhile an item comes in before it: the index the menu had now names another item.
    const auto items = [&page]() -> QList<TDocRef>& { return page.Profile().Collections[0].Items; };
    // The order is now New, Other, Plan: index 1, which the menu was built with, names Other.xlsx,
    // and the workbook has moved to 2.
    items().insert(0, DocItem(QStringLiteral("{R1}"), QStringLiteral("New.xlsx")));
    ASSERT_TRUE(Choose(QStringLiteral("Summary   (now)")));
    Answer(QStringLiteral("D4"));
    // Storing by the old index would have put Summary on Other.xlsx, so its sheet has to stay
    // empty.
    EXPECT_EQ(items()[1].Sheet, QString());
    EXPECT_EQ(items()[2].RelPath, QStringLiteral("Plan.xlsx"));
    EXPECT_EQ(items()[2].Cell, QStringLiteral("D4"));

    // Gone before the answer: nothing changes, nothing is saved.
    MenuForItem(page, 2);
    ASSERT_TRUE(Choose(QStringLiteral("Change the sheet and cell it opens at...")));
    ASSERT_TRUE(MenusReach(4));
    // The workbook was the last of three items, so the menu's index 2 now lies past the end of the
    // list.
    items().removeAt(2);
    const QList<TDocRef> before = items();
    // Settles before reading the counter, so that a save still under way from the first half is
    // not counted as one caused by the late answer.
    const int writes = (Settle(), Store->Writes);
    const QString status = LastStatus();
    ASSERT_TRUE(Choose(QStringLiteral("Summary   (now)")));
    Answer(QStringLiteral("A1"));
    EXPECT_EQ(page.Profile().Collections[0].Items, before);
    // A save could come after the answer, so the counter is compared only once things are quiet.
    Settle();
    EXPECT_EQ(Store->Writes, writes);
    EXPECT_EQ(LastStatus(), status);
}

}  // namespace
