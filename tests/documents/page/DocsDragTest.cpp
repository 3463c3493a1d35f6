// Dragging on the shown page with the mouse: when a press becomes a drag, reordering a
// collection's items, the drop line and box with their status texts, and dropping search
// results and missing items onto collections and Favorites.

#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "support/TestEnv.h"

#include <QListView>
#include <QMouseEvent>

#include "DocsCollSupport.h"
#include "documents/page/collections/DocsCollList.h"

using namespace pelidor;
using test::Doc;

namespace {

const QString kA = QStringLiteral("{A}");
const QString kB = QStringLiteral("{B}");

// The tests drive the page with mouse events made by hand and sent straight to a list's viewport.
// Drag() plays a whole gesture and notes in the fields below what the page showed just before the
// button came up, since that is gone once the release has been handled.
class DocsDragTest : public test::DocsCollFixture {
protected:
    void SetUp() override
    {
        // Points for the mouse are worked out from the rows' laid-out rectangles, so the page
        // needs its size, has to be shown and must have its events handled before a test asks for
        // one.
        DocsCollFixture::SetUp();
        Page->resize(1400, 800);
        Page->show();
        QCoreApplication::processEvents();
    }
    void AddColl(const QString& id, const QString& name, const QStringList& rels)
    {
        // Puts the collection straight into the profile and then refills the list; without the
        // refill CollPoint() would find no row for it. Items keep the order of rels, which the
        // reorder tests compare against.
        TDocCollection c = test::Coll(id, name);
        for (const QString& rel : rels) {
            File(rel);
            c.Items << Doc(rel);
        }
        Page->Profile().Collections << c;
        Page->CollList().FillCollections();
    }
    QStringList Items(const QString& id) const
    {
        QStringList rels;
        // The stored order, not the shown one. The id has to be that of a collection in the
        // profile, as its index is used unchecked.
        for (const TDocRef& ref : Page->Profile().Collections[Page->Profile().CollectionIndex(id)].Items)
            rels << ref.RelPath;
        return rels;
    }
    // The middle of a row in global coordinates, moved down by dy (up when negative). Global, so
    // that a point on one list can also be the end of a drag that began on another.
    static QPoint RowPoint(QListView* list, int row, int dy = 0)
    {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        return list->viewport()->mapToGlobal(cell.center() + QPoint(0, dy));
    }
    QPoint CollPoint(const QString& id) const
    {
        // A collection's row is tagged 100000 plus its index in the profile: the second one added
        // has index 1 and tag 100001. The row is looked up by that tag, so the tests don't rely on
        // row and index being equal.
        const qint32 tag = 100000 + Page->Profile().CollectionIndex(id);
        for (qint32 r = 0; r < Page->CollList().CollectionsModel().Count(); ++r)
            if (Page->CollList().CollectionsModel().TagAt(r) == tag)
                return RowPoint(Page->Ui().Colls, r);
        ADD_FAILURE() << "no row of " << id.toStdString();
        return {};
    }
    // Mouse events go to the list the press was on, as with a grabbed mouse.
    static void Send(QListView* list, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        // The local position is reckoned from the list that was pressed, so over another list it
        // lies outside this viewport. What is held down is told by buttons alone; the button
        // argument stays the left one for moves too.
        QMouseEvent event(type, list->viewport()->mapFromGlobal(global), QPointF(global), Qt::LeftButton, buttons,
                          keys);
        QCoreApplication::sendEvent(list->viewport(), &event);
    }
    // letGo false: the button comes up unseen, so the drag ends without a drop.
    void Drag(QListView* list, const QPoint& from, const QPoint& to, Qt::KeyboardModifiers keys = Qt::NoModifier,
              bool letGo = true)
    {
        Send(list, QEvent::MouseButtonPress, from, Qt::LeftButton, keys);
        // A stop halfway, 9 pixels lower. Even with from and to at the same place this move goes
        // past the 8 pixels that start a drag.
        Send(list, QEvent::MouseMove, (from + to) / 2 + QPoint(0, 9), Qt::LeftButton, keys);
        Send(list, QEvent::MouseMove, to, Qt::LeftButton, keys);
        // Read before the release, which hides the markers and can bring a new status text. Marker
        // 0 is the line between items, marker 1 the box around a target.
        Over = Statuses.isEmpty() ? QString() : Statuses.last();
        LineShown = !Page->DropMarkers()[0]->isHidden();
        Line = Page->DropMarkers()[0]->geometry();
        BoxShown = !Page->DropMarkers()[1]->isHidden();
        Send(list, letGo ? QEvent::MouseButtonRelease : QEvent::MouseMove, to, Qt::NoButton, keys);
        QCoreApplication::processEvents();
    }
    QString Over;  // the status while over the drop place
    bool LineShown = false;
    QRect Line;  // the drop line's bounds in the page
    bool BoxShown = false;
};

}  // namespace

TEST_F(DocsDragTest, SevenPixelsIsAClickEightADragThatLogsOnce)
{
    // A log of the test's own, so that the count below holds only lines from this drag.
    SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    AddColl(kA, QStringLiteral("Printers"), {"a.pdf", "b.pdf"});
    Show(kA);
    QListView* list = Page->Ui().List;
    const QPoint from = RowPoint(list, 0);
    Send(list, QEvent::MouseButtonPress, from, Qt::LeftButton);
    EXPECT_TRUE(Page->DragArmed());
    // The distance counts per axis: 7 across and 7 down is nearly 10 pixels as the crow flies, yet
    // it is still a click. The 8 pixels straight up in the next move are enough.
    Send(list, QEvent::MouseMove, from + QPoint(7, 7), Qt::LeftButton);
    EXPECT_FALSE(Page->DragRunning());
    Send(list, QEvent::MouseMove, from + QPoint(0, -8), Qt::LeftButton);
    EXPECT_TRUE(Page->DragRunning());
    // One more move in the running drag, which must not write the log line a second time.
    Send(list, QEvent::MouseMove, from + QPoint(0, -9), Qt::LeftButton);
    // The button came up unseen: the next move ends the drag.
    Send(list, QEvent::MouseMove, from + QPoint(0, -10), Qt::NoButton);
    EXPECT_FALSE(Page->DragRunning());
    EXPECT_FALSE(Page->DragArmed());
    EXPECT_TRUE(Page->DropMarkers()[0]->isHidden());
    const QString log = QString::fromUtf8(test::ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))));
    EXPECT_EQ(log.count(QStringLiteral("Documents: dragging a document.")), 1);
    // Takes back the path set above, so that later tests don't write into this test's file.
    SetLogPath(QString());
    EXPECT_EQ(Items(kA), (QStringList{"a.pdf", "b.pdf"}));
}

TEST_F(DocsDragTest, TheThirdItemLetGoBelowTheFifthLandsAtIndexFour)
{
    AddColl(kA, QStringLiteral("Printers"), {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf", "6.pdf"});
    Show(kA);
    QListView* list = Page->Ui().List;
    // A quarter of the height below the middle is well inside the lower half of the row, which
    // means "after this item".
    const int quarter = list->visualRect(list->model()->index(4, 0)).height() / 4;
    Drag(list, RowPoint(list, 2), RowPoint(list, 4, quarter));
    EXPECT_TRUE(LineShown);
    EXPECT_FALSE(BoxShown);
    // 3.pdf leaves index 2, so 4.pdf and 5.pdf move up to 2 and 3. The place after 5.pdf, which
    // was 5 before the removal, is therefore index 4.
    EXPECT_EQ(Items(kA), (QStringList{"1.pdf", "2.pdf", "4.pdf", "5.pdf", "3.pdf", "6.pdf"}));
    EXPECT_TRUE(Page->DropMarkers()[0]->isHidden());  // gone with the release
}

TEST_F(DocsDragTest, AnItemOverAnotherCollectionOffersAMoveOrWithCtrlAPut)
{
    AddColl(kA, QStringLiteral("Printers"), {"a.pdf", "b.pdf"});
    AddColl(kB, QStringLiteral("Scanners"), {});
    Show(kA);
    QListView* list = Page->Ui().List;
    // Ended without a drop, so both collections stay as they were and the next drag finds a.pdf in
    // row 0 again.
    Drag(list, RowPoint(list, 0), CollPoint(kB), Qt::NoModifier, false);
    EXPECT_EQ(Over, QStringLiteral("Let go to move it to Scanners. Hold Ctrl to keep it here too."));
    EXPECT_TRUE(BoxShown);
    Drag(list, RowPoint(list, 0), CollPoint(kB), Qt::ControlModifier);
    EXPECT_EQ(Over, QStringLiteral("Let go to put it in Scanners too (it stays here as well)."));
    EXPECT_EQ(Items(kB), QStringList{"a.pdf"});  // the put keeps it in Printers too
    EXPECT_EQ(Items(kA), (QStringList{"a.pdf", "b.pdf"}));
    // Over its own collection only an add is offered.
    Drag(list, RowPoint(list, 1), CollPoint(kA), Qt::NoModifier, false);
    EXPECT_EQ(Over, QStringLiteral("Let go to add it to Printers."));
}

TEST_F(DocsDragTest, ASearchResultGoesIntoACollectionAndOnceIntoFavorites)
{
    AddColl(kA, QStringLiteral("Printers"), {});
    const QString plan = File(QStringLiteral("Plan.pdf"));
    // Fills the list with a search hit instead of a collection's items. There is no collection to
    // move it out of, so the status offers an add, without the words about Ctrl.
    Page->FillList(QStringLiteral("Results"), {MakeHit(plan, 46000)}, false, {});
    QCoreApplication::processEvents();
    QListView* list = Page->Ui().List;
    Drag(list, RowPoint(list, 0), CollPoint(kA));
    EXPECT_EQ(Over, QStringLiteral("Let go to add it to Printers."));
    EXPECT_EQ(Items(kA), QStringList{"Plan.pdf"});

    QListView* favorites = Page->Ui().FavList;
    // Aimed at the middle of the whole list and not at a row, as no favorite has been added yet.
    const QPoint onFavorites = favorites->mapToGlobal(favorites->rect().center());
    Drag(list, RowPoint(list, 0), onFavorites);
    EXPECT_TRUE(BoxShown);
    ASSERT_EQ(Page->Profile().Favorites.size(), 1);
    // Filled afresh, so that row 0 is Plan.pdf again whatever the first drop did to the list.
    Page->FillList(QStringLiteral("Results"), {MakeHit(plan, 46000)}, false, {});
    QCoreApplication::processEvents();
    Drag(list, RowPoint(list, 0), onFavorites);
    EXPECT_EQ(Page->Profile().Favorites.size(), 1);
    // The last status, not Over: Over was taken before the release, and this answer is looked for
    // after it.
    EXPECT_EQ(Statuses.last(), QStringLiteral("Plan.pdf is in favorites already."));
}

TEST_F(DocsDragTest, AMissingItemIsNotDroppedOntoFavorites)
{
    AddColl(kA, QStringLiteral("Printers"), {"a.pdf"});
    // Added by hand under a root id that AddColl() never uses, and without a call of File(), so
    // the item is one the page can't find.
    Page->Profile().Collections[0].Items << Doc(QStringLiteral("Lost.pdf"), QStringLiteral("{GONE}"));
    Show(kA);
    QListView* list = Page->Ui().List;
    qint32 missing = -1;
    // Rows of missing items carry tags of -1000 and below. Only one such item is in the list, so
    // it doesn't matter that the loop keeps the last match.
    for (qint32 r = 0; r < Page->ListModel().Count(); ++r)
        if (Page->ListModel().TagAt(r) <= -1000)
            missing = r;
    // Stops here if no such row was found, as -1 can't be used as a row to drag.
    ASSERT_GE(missing, 0);
    QListView* favorites = Page->Ui().FavList;
    Drag(list, RowPoint(list, missing), favorites->mapToGlobal(favorites->rect().center()));
    EXPECT_FALSE(BoxShown);
    EXPECT_TRUE(Page->Profile().Favorites.isEmpty());
    // It can still be reordered: to the top.
    Drag(list, RowPoint(list, missing), RowPoint(list, 0, -5));
    // Five pixels above the middle of row 0 is its upper half, so the item goes before a.pdf: from
    // index 1 to 0.
    EXPECT_EQ(Items(kA), (QStringList{"Lost.pdf", "a.pdf"}));
}

TEST_F(DocsDragTest, ACollectionDraggedBelowASiblingMovesAfterIt)
{
    SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    AddColl(kA, QStringLiteral("Printers"), {});
    AddColl(kB, QStringLiteral("Scanners"), {});
    QListView* colls = Page->Ui().Colls;
    const int quarter = colls->visualRect(colls->model()->index(0, 0)).height() / 4;
    // The lower half of the sibling's row means "after it", shown by the line. A document over the
    // middle of a collection's row gets the box instead.
    Drag(colls, CollPoint(kA), CollPoint(kB) + QPoint(0, quarter));
    EXPECT_TRUE(LineShown);
    EXPECT_EQ(Page->Profile().Collections[0].Id, kB);
    EXPECT_EQ(Page->Profile().Collections[1].Id, kA);
    const QString log = QString::fromUtf8(test::ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Documents: dragging a collection."))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Documents: dragging a document.")));
    SetLogPath(QString());
}

TEST_F(DocsDragTest, BetweenTilesTheLineStandsUprightAsHighAsATile)
{
    AddColl(kA, QStringLiteral("Printers"), {"1.pdf", "2.pdf", "3.pdf", "4.pdf"});
    Show(kA);
    Page->SetView(false, dvTiles);
    // The tiles have to be laid out before their rectangles are read.
    QCoreApplication::processEvents();
    QListView* list = Page->Ui().List;
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // An upright line only makes sense between tiles side by side, so a page too narrow for that
    // stops the test here.
    ASSERT_EQ(list->visualRect(list->model()->index(0, 0)).top(), second.top()) << "the tiles stand in a row";
    // Let go over the left half of the second tile: the first item stays where it is.
    Drag(list, RowPoint(list, 0), list->viewport()->mapToGlobal(second.center() - QPoint(second.width() / 4, 0)));
    EXPECT_TRUE(LineShown);
    // Three pixels wide and starting one pixel left of the tile, the line covers the tile's left
    // edge and one pixel on either side of it.
    EXPECT_EQ(Line.width(), 3);
    EXPECT_EQ(Line.height(), second.height());
    // The tile's rectangle is in the viewport's coordinates and the line's in the page's, hence
    // the way through global ones.
    EXPECT_EQ(Line.left(), Page->mapFromGlobal(list->viewport()->mapToGlobal(second.topLeft())).x() - 1);
    EXPECT_EQ(Items(kA), (QStringList{"1.pdf", "2.pdf", "3.pdf", "4.pdf"}));
    // Over the right half of the third tile: the first item goes after it.
    const QRect third = list->visualRect(list->model()->index(2, 0));
    Drag(list, RowPoint(list, 0), list->viewport()->mapToGlobal(third.center() + QPoint(third.width() / 4, 0)));
    // Taking 1.pdf out moves 2.pdf and 3.pdf to indexes 0 and 1, so the place after 3.pdf is index
    // 2.
    EXPECT_EQ(Items(kA), (QStringList{"2.pdf", "3.pdf", "1.pdf", "4.pdf"}));
}
