// Picking several items of the shown collection with the pointer and the keys, the marks of
// the picked rows, and the menu that acts on all of them.

#include "DocsMoveSupport.h"

#include "core/Remote.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/reading/DocsSearch.h"

#include <QLineEdit>
#include <QTimer>

using namespace pelidor;

namespace {

// Shows a profile on the page and drives it through clicks, keys and menus, then compares marks,
// picks and status texts. The marks are read from the rows and the picks from Picking(), so a test
// can notice when the two drift apart.
class DocsPickTest : public DocsMoveFixture {
protected:
    // Phones is shown with five items. Desk lies under Phones and also holds c.txt, so that moves
    // meet an item that is there already; Other starts empty and can take anything.
    TDocsPage& FiveItems()
    {
        return ShownWith({Coll("{A}", "Phones", {}, Docs({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})),
                          Coll("{B}", "Desk", "{A}", Docs({"x.txt", "c.txt"})), Coll("{C}", "Other")});
    }
    // Looks the row up by title at the time of the call. Rows shift when the list is refilled, so
    // an index kept from before a move could point at another item.
    qint32 Row(const char* title) const { return RowTitled(QString::fromLatin1(title)); }
};

// The owner given to a collection that is not the user's own.
const QString kAnn = QStringLiteral("Ann");
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST_F(DocsPickTest, ShiftCtrlAndCtrlShiftClicksPickAndMarkRows)
{
    TDocsPage& page = FiveItems();
    ASSERT_EQ(SelectedTitle(), QStringLiteral("a.txt"));  // no anchor yet: the selected row is one
    ClickRow(Row("c.txt"), Qt::ShiftModifier);
    EXPECT_EQ(MarkedTitles(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(SelectedTitle(), QStringLiteral("c.txt"));
    EXPECT_EQ(LastStatus(), QStringLiteral("3 items picked. Right-click one of them for what to do with all of "
                                           "them; Sort sorts only these. Esc lets go of them."));
    ClickRow(Row("e.txt"), Qt::ControlModifier);  // added, and the anchor now
    ClickRow(Row("d.txt"), kCtrlShift);           // the range from e.txt added
    EXPECT_EQ(MarkedTitles(), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    ClickRow(Row("b.txt"), Qt::ShiftModifier);    // without Ctrl the range replaces; the anchor stays
    EXPECT_EQ(MarkedTitles(), (QStringList{"b.txt", "c.txt", "d.txt", "e.txt"}));
    // The keys behind the marks must agree with them: b.txt to e.txt are four, and a.txt was let
    // go of with the range that held it.
    EXPECT_EQ(page.Picking().PickedKeys().size(), 4);

    // A plain click picks only its row.
    ClickRow(Row("a.txt"));
    EXPECT_EQ(MarkedTitles(), QStringList{"a.txt"});
}

// The documents of a search are picked with Ctrl and Shift as a collection's items are, and
// their menu acts on all of them: put in a collection, copied as paths.
TEST_F(DocsPickTest, CtrlAndShiftPickTheDocumentsOfASearchToo)
{
    TDocsPage& page = FiveItems();
    QList<TDocHit> hits;
    QStringList paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        paths << Folder() + QLatin1Char('/') + QString::fromLatin1(name);
        hits << MakeHit(paths.last(), 46000);
    }
    page.Ui().SearchBox->setText(QStringLiteral("txt"));
    // Typing in the box can start a search by timer. It is stopped so that no such search replaces
    // the hits that FillList puts in by hand.
    page.Ui().SearchTimer->stop();
    page.FillList(QStringLiteral("Results"), hits, false, QStringLiteral("Nothing matches"));
    ASSERT_TRUE(page.Picking().ResultsShown());
    ClickRow(Row("a.txt"));
    ClickRow(Row("c.txt"), Qt::ShiftModifier);
    EXPECT_EQ(MarkedTitles(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("3 items picked. Right-click one of them for what to do with all of "
                                           "them. Esc lets go of them."));
    // Ctrl adds e.txt without the row between, d.txt, and makes e.txt the anchor for the next
    // Shift step.
    ClickRow(Row("e.txt"), Qt::ControlModifier);
    EXPECT_EQ(MarkedTitles(), (QStringList{"a.txt", "b.txt", "c.txt", "e.txt"}));
    KeyInSearch(Qt::Key_Up, Qt::ShiftModifier);  // from e.txt, the anchor, up to d.txt
    EXPECT_EQ(MarkedTitles(), (QStringList{"d.txt", "e.txt"}));
    // Ctrl adds to the range d.txt to e.txt, so three are picked again, this time with a gap after
    // a.txt.
    ClickRow(Row("a.txt"), Qt::ControlModifier);

    // A right click on a picked row keeps the picks and opens the menu for all of them. Over
    // search results it has no entries for sorting, removing or moving within a collection, since
    // the rows belong to none.
    RightClickRow(Row("d.txt"));
    EXPECT_EQ(LastMenu(), (QStringList{"3 items picked", "Put them in a collection...", "Add the documents to favorites",
                                       "Copy their paths", "Let go of the picked items (Esc)"}));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Copy their paths")));
    // The paths come in row order, not in the order of picking: a.txt was picked last and is still
    // first.
    EXPECT_EQ(ClipboardText(), JoinPathLines({paths[0], paths[3], paths[4]}));
    RightClickRow(Row("d.txt"));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Put them in a collection...")));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Other")));
    EXPECT_EQ(Items("{C}"), (QStringList{"a.txt", "d.txt", "e.txt"}));

    // Another search lets go of them.
    page.Ui().SearchBox->setText(QStringLiteral("a.txt"));
    page.Ui().SearchTimer->stop();
    // The one hit is a.txt, which was picked. It comes back unmarked, so a new search drops the
    // picks altogether instead of pruning them to the rows that remain.
    page.FillList(QStringLiteral("Results"), {hits[0]}, false, QStringLiteral("Nothing matches"));
    EXPECT_TRUE(MarkedTitles().isEmpty());
    EXPECT_EQ(page.Picking().PickedCount(), 0);
}

// The first Shift step makes the selected row, a.txt, the anchor. Later steps draw the range anew
// from there, so Down, Down, Up ends at a.txt to b.txt and not at a longer range.
TEST_F(DocsPickTest, ShiftWithTheArrowKeysPicksFromTheRowSelectedBefore)
{
    FiveItems();
    ASSERT_EQ(SelectedTitle(), QStringLiteral("a.txt"));
    KeyInSearch(Qt::Key_Down, Qt::ShiftModifier);
    KeyInSearch(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(MarkedTitles(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    KeyInSearch(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(MarkedTitles(), (QStringList{"a.txt", "b.txt"}));
    // Without Shift the selection moves on from b.txt, the row reached last, and the row it lands
    // on becomes the only pick.
    KeyInSearch(Qt::Key_Down);
    EXPECT_EQ(MarkedTitles(), QStringList{"c.txt"});
}

TEST_F(DocsPickTest, CtrlClickOnAPickedRowLetsGoOfItAndOfTheSelection)
{
    TDocsPage& page = FiveItems();
    ClickRow(Row("b.txt"));
    ClickRow(Row("d.txt"), Qt::ControlModifier);
    EXPECT_EQ(page.Picking().PickedKeys().size(), 2);
    ClickRow(Row("d.txt"), Qt::ControlModifier);
    EXPECT_EQ(MarkedTitles(), QStringList{"b.txt"});
    // The row let go of was the selected one. The selection is cleared rather than moved to b.txt,
    // which stays picked.
    EXPECT_EQ(page.SelectedRow(), -1);
    EXPECT_EQ(LastStatus(), QString());  // the count shows from two picks on
}

TEST_F(DocsPickTest, EscEmptiesTheSearchBoxFirstThenLetsGoOfThePicks)
{
    TDocsPage& page = FiveItems();
    ClickRow(Row("b.txt"));
    ClickRow(Row("c.txt"), Qt::ShiftModifier);
    // Typing alone does not let go of the picks. The first Esc is used up by the text in the box,
    // and only with an empty box does Esc reach them.
    page.Ui().SearchBox->setText(QStringLiteral("zz"));
    KeyInSearch(Qt::Key_Escape);
    EXPECT_TRUE(page.Ui().SearchBox->text().isEmpty());
    EXPECT_EQ(MarkedTitles(), (QStringList{"b.txt", "c.txt"}));  // the refill kept them
    KeyInSearch(Qt::Key_Escape);
    EXPECT_TRUE(page.Picking().PickedKeys().isEmpty());
    EXPECT_TRUE(MarkedTitles().isEmpty());
}

TEST_F(DocsPickTest, CtrlAPicksAllOwnItemsAndSaysWhenThereIsNothingToPick)
{
    struct Case {
        const char* Name;
        // Shown as the only collection, so its items are the rows that Ctrl+A can reach.
        TDocCollection Shown;
        qint32 Picked;
        QString Status;
    };
    const QList<Case> cases = {
        {"own items", Coll("{A}", "Phones", {}, Docs({"a.txt", "b.txt", "c.txt"})), 3,
         "3 items picked. Right-click one of them for what to do with all of them; Sort sorts only these. Esc lets "
         "go of them."},
        {"one item", Coll("{A}", "Phones", {}, Docs({"a.txt"})), 1, "Only your own collection's items can be picked."},
        {"a colleague's", [] {
             // The collection gets its owner first and its items afterwards. Two documents are
             // enough to be picked, so the 0 comes from the owner and not from an empty list.
             TDocCollection c = Coll("{A}", "Ann's", {}, kAnn);
             c.Items = Docs({"a.txt", "b.txt"});
             return c;
         }(),
         0, "Only your own collection's items can be picked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocsPage& page = ShownWith({c.Shown});
        KeyInSearch(Qt::Key_A, Qt::ControlModifier);
        // The picks are checked apart from the status, because a refused Ctrl+A must leave none
        // behind as well as say why.
        EXPECT_EQ(page.Picking().PickedKeys().size(), c.Picked);
        EXPECT_EQ(LastStatus(), c.Status);
    }
}

// Picks are held by item key and not by row number, so a refill can find them at new places and
// drop those that are gone.
TEST_F(DocsPickTest, PicksFollowTheItemsThroughRefills)
{
    TDocsPage& page = FiveItems();
    ClickRow(Row("b.txt"));
    ClickRow(Row("d.txt"), Qt::ControlModifier);
    page.Profile().Collections[0].Items.removeAt(1);       // b.txt goes elsewhere
    // With b.txt gone the list is a, c, d, e, so index 2 is d.txt and the result is d, a, c, e.
    page.Profile().Collections[0].Items.move(2, 0);        // d.txt to the top
    // The profile was changed directly, so the list has to be filled again before rows and picks
    // can follow.
    page.Search().ShowCurrent();
    EXPECT_EQ(MarkedTitles(), QStringList{"d.txt"});
    EXPECT_EQ(page.Picking().PickedKeys().size(), 1);
    EXPECT_EQ(SelectedTitle(), QStringLiteral("d.txt"));
}

// d.txt is picked before b.txt, yet the block lands as b.txt, d.txt: the row order decides, not
// the order of the clicks.
TEST_F(DocsPickTest, ThePickedRowsMenuMovesThemToTheTopAsOneBlock)
{
    FiveItems();
    ClickRow(Row("d.txt"));
    ClickRow(Row("b.txt"), Qt::ControlModifier);
    RightClickRow(Row("d.txt"));
    EXPECT_EQ(LastMenu(), (QStringList{"2 items picked", "Sort them...", "Remove them from the collection",
                                       "Move them to another collection...", "Put them in another collection too...",
                                       "Move them to the top", "Move them to the bottom",
                                       "Add the documents to favorites", "Move the documents to favorites",
                                       "Copy their paths", "Let go of the picked items (Esc)"}));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Move them to the top")));
    EXPECT_EQ(Items("{A}"), (QStringList{"b.txt", "d.txt", "a.txt", "c.txt", "e.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Moved the 2 picked items. Undo move is in the Sort menu."));
    EXPECT_EQ(MarkedTitles(), (QStringList{"b.txt", "d.txt"}));
    // The move can be undone once, from this menu too.
    RightClickRow(Row("d.txt"));
    // The undo entry comes just before the last one, so the end of the menu is enough to find it.
    EXPECT_EQ(LastMenu().mid(LastMenu().size() - 2), (QStringList{"Undo move", "Let go of the picked items (Esc)"}));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Undo move")));
    EXPECT_EQ(Items("{A}"), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
    RightClickRow(Row("d.txt"));
    // The undo used up the one step there was. The picks are still there, since the menu for them
    // opens, but it no longer offers the entry.
    EXPECT_FALSE(LastMenu().contains(QStringLiteral("Undo move")));
}

TEST_F(DocsPickTest, MovingThreePickedIntoACollectionHoldingOneOfThem)
{
    TDocsPage& page = FiveItems();
    ClickRow(Row("b.txt"));
    ClickRow(Row("c.txt"), Qt::ControlModifier);
    ClickRow(Row("e.txt"), Qt::ControlModifier);
    RightClickRow(Row("c.txt"));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Move them to another collection...")));
    // Phones holds them all: it is left out.
    EXPECT_EQ(LastMenu(), (QStringList{"Move the 3 picked items to:", "Desk", "Other", "New collection..."}));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Desk")));
    // c.txt leaves Phones although Desk gains no second copy of it. A move takes all picked items
    // out of the source.
    EXPECT_EQ(Items("{A}"), (QStringList{"a.txt", "d.txt"}));
    // c.txt keeps its place in Desk, and only b.txt and e.txt are added at the end. The status
    // counts all three as moved and names the one that was there.
    EXPECT_EQ(Items("{B}"), (QStringList{"x.txt", "c.txt", "b.txt", "e.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Moved 3 items to Desk. 1 were in it already, so they were only taken "
                                           "out of where they were. Undo move is in the Sort menu."));
    EXPECT_EQ(page.Picking().PickedKeys().size(), 3);  // now Desk's items, shown under Phones'
    EXPECT_EQ(MarkedTitles(), (QStringList{"c.txt", "b.txt", "e.txt"}));
    // A key starts with the collection's id in lower case, then "#". The anchor must change from
    // Phones' key to Desk's along with the picks, or the next Shift click would not find it.
    EXPECT_TRUE(page.Picking().PickAnchor().startsWith(QStringLiteral("{b}#")));
    // The move has reached the stored profile too: x, c, b and e make four.
    EXPECT_EQ(Stored().Collections[1].Items.size(), 4);
}

TEST_F(DocsPickTest, PuttingInLeavesOutCollectionsThatHoldThemAll)
{
    TDocsPage& page = FiveItems();
    ClickRow(Row("a.txt"));
    ClickRow(Row("c.txt"), Qt::ControlModifier);
    // Other now holds both picked items, in another order than Phones. Holding them all is what
    // counts for leaving it out.
    page.Profile().Collections[2].Items = Docs({"c.txt", "a.txt"});
    page.Picking().ShowMultiPicker(QPoint(5, 5), true);
    // Lets pending events run, so that the menu is up before its entries are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(LastMenu(), (QStringList{"Put the 2 picked items in this one too:", "Desk", "New collection..."}));
    // Calls the move directly on Other, index 2, which the menu does not offer. Nothing is added,
    // and the status says why.
    page.Picking().MovePicked(2, -1, true);
    EXPECT_EQ(LastStatus(), QStringLiteral("Other has them already."));
    ASSERT_TRUE(ChooseTrimmed(QStringLiteral("Desk")));
    // Only a.txt is new to Desk. c.txt was there and stays where it was, which gives 1 put in and
    // 1 already there.
    EXPECT_EQ(Items("{B}"), (QStringList{"x.txt", "c.txt", "a.txt"}));
    EXPECT_EQ(Items("{A}").size(), 5);
    EXPECT_EQ(LastStatus(), QStringLiteral("Put 1 items in Desk too; they are still where they were. 1 were in it "
                                           "already. Undo put in is in the Sort menu."));
}

TEST_F(DocsPickTest, CopyingPathsGivesWebAddressesAndSkipsChecklists)
{
    TDocsPage& page = ShownWith({Coll("{A}", "Phones", {},
                                      {ChecklistItem("{K}"), WebItem("{W}", "https://wiki.example/a"),
                                       DocItem("{R1}", "a.txt")})});
    page.Picking().MovePicked(0, 0, false);  // nothing picked: nothing happens
    EXPECT_TRUE(Statuses.isEmpty());
    ClickRow(Row("a.txt"));
    KeyInSearch(Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A picks all three, and this click takes the document out again.
    ClickRow(Row("a.txt"), Qt::ControlModifier);  // only the checklist and the web link
    ASSERT_EQ(page.Picking().PickedKeys().size(), 2);
    page.Picking().CopyPickedPaths();
    // A checklist has no path to copy, so two picks give one line and the status counts the line,
    // not the picks.
    EXPECT_EQ(ClipboardText(), QStringLiteral("https://wiki.example/a"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Copied 1 paths, one per line."));
}

TEST_F(DocsPickTest, RemovingAndFavoritesActOnThePickedOnly)
{
    TDocsPage& page = ShownWith(
        {Coll("{A}", "Phones", {}, {DocItem("{R1}", "a.txt"), WebItem("{W}", "https://w"), DocItem("{R1}", "b.txt"),
                                    DocItem("{R1}", "c.txt")})});
    KeyInSearch(Qt::Key_A, Qt::ControlModifier);
    // Leaves a.txt, the web link and b.txt picked.
    ClickRow(Row("c.txt"), Qt::ControlModifier);
    // b.txt is a favorite beforehand, so of the two picked documents only a.txt is added.
    page.Profile().Favorites << DocItem("{R1}", "b.txt");
    // With true the documents also leave the collection, b.txt included although it was a favorite
    // before. The web link is no document, so it stays in the collection and stays picked.
    page.Picking().PickedToFavorites(true);
    EXPECT_EQ(page.Profile().Favorites.size(), 2);
    EXPECT_EQ(Items("{A}"), (QStringList{"https://w", "c.txt"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Added 1 documents to favorites. 1 were there already. They left the "
                                           "collection (Undo remove puts them back)."));
    page.Picking().RemovePicked(false);  // the web link is all that is picked now
    EXPECT_EQ(Items("{A}"), QStringList{"c.txt"});
    EXPECT_EQ(LastStatus(), QStringLiteral("Took 1 items out of the collection. Undo remove is in the Sort menu."));
}

}  // namespace
