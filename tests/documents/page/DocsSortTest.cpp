// Sorting a shown collection on the page: the sort menu and its button, sorting by name,
// date and size with the reading on a worker, a reading overtaken by another sort, and the
// one step of undo.

#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QFile>
#include <QPushButton>

#include "DocsCollSupport.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsSortRules.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/collections/DocsMoving.h"

using namespace pelidor;
using test::Doc;
using test::FolderRef;

namespace {

// Fills a profile with collections, shows one, sorts it through the menu or by a direct call, and
// compares the item order, the status line and the undo record. Sorting by name is done when the
// call returns, so its result is checked at once. Sorting by date or size first reads the files
// and ends later, so those tests wait for a status text before they look at the order. The menu
// helpers work on the items and actions that the fixture recorded for the latest menu, so a menu
// has to be opened before a caption is chosen.
class DocsSortTest : public test::DocsCollFixture {
protected:
    // A collection of documents under the id, each file made in the document folder.
    void AddColl(const QString& id, const QString& name, const QStringList& rels, const QString& parent = {})
    {
        TDocCollection c = test::Coll(id, name, parent);
        for (const QString& rel : rels) {
            File(rel);
            c.Items << Doc(rel);
        }
        // Appended at the end, so a test can reach the collection it has just added with
        // Collections.last(), for instance to give it another owner.
        Page->Profile().Collections << c;
    }
    QStringList Items(const QString& id) const
    {
        QStringList rels;
        // The index is used unchecked, so the id must name a collection in the profile.
        for (const TDocRef& ref : Page->Profile().Collections[Page->Profile().CollectionIndex(id)].Items)
            rels << ref.RelPath;
        return rels;
    }
    // Sets a file's last change to the day (2020-01-01 plus days) and its size.
    void Stamp(const QString& rel, int days, int size)
    {
        const QString path = Docs + QLatin1Char('/') + rel;
        // The bytes are written before the time is set, because writing would move the last change
        // to now. Stamp("old.pdf", 10, 5) leaves 5 bytes dated 2020-01-11, 12:00 UTC.
        test::WriteFileBytes(path, QByteArray(size, 'x'));
        QFile file(path);
        // setFileTime works only on an open file. The ASSERT macros also need a function that
        // returns void, as these helpers do.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 1).addDays(days), QTime(12, 0), Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }
    // Opens the sort menu and waits for it.
    void OpenMenu()
    {
        // The count is taken before the call, so a menu opened earlier in the same test does not
        // end the wait.
        const int before = Menus;
        Page->CollSort().ShowSortMenu(QPoint(10, 10));
        ASSERT_TRUE(test::WaitFor([&] { return Menus > before; }));
    }
    void Choose(const QString& caption)
    {
        // The caption must match in full, including the three leading spaces of the indented
        // entries. Items and actions run in parallel, so the position in one is the position in
        // the other.
        const qsizetype k = MenuItems.indexOf(caption);
        ASSERT_GE(k, 0) << caption.toStdString();
        // A heading has an empty action, and calling an empty std::function would throw.
        ASSERT_TRUE(MenuActions[k]);
        MenuActions[k]();
    }
    QString LastStatus() const { return Statuses.isEmpty() ? QString() : Statuses.last(); }
};

const QString kA = QStringLiteral("{A}");

}  // namespace

TEST_F(DocsSortTest, TheMenuSortsAToZLogsItAndOffersItsUndoOnce)
{
    SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    AddColl(kA, QStringLiteral("Printers"), {"c.pdf", "a 10.pdf", "a 9.pdf"});
    Show(kA);
    OpenMenu();
    EXPECT_EQ(MenuItems, (QStringList{"Sort everything in Printers:", "   A to Z", "   Z to A", "   Date: oldest first",
                                      "   Date: newest first", "   Size: smallest first", "   Size: largest first"}));
    // The first entry is only a heading and can not be chosen.
    EXPECT_FALSE(MenuActions[0]);
    Choose(QStringLiteral("   A to Z"));
    // Numbers in names compare by value: 9 comes before 10, where a plain text comparison would
    // put "a 10.pdf" first because '1' is less than '9'.
    EXPECT_EQ(Items(kA), (QStringList{"a 9.pdf", "a 10.pdf", "c.pdf"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Sorted 3 items, A to Z. Undo sort is in the Sort menu."));
    EXPECT_EQ(Titles(), (QStringList{"a 9.pdf", "a 10.pdf", "c.pdf"}));  // the list shows the new order
    EXPECT_TRUE(QString::fromUtf8(test::ReadFileBytes(Env.Path(QStringLiteral("pelidor.log"))))
                    .contains(QStringLiteral("Documents: sorted 3 collection items (A to Z).")));
    SetLogPath(QString());

    OpenMenu();
    EXPECT_EQ(MenuItems.last(), QStringLiteral("   Undo sort"));  // in line with the modes
    Choose(QStringLiteral("   Undo sort"));
    EXPECT_EQ(Items(kA), (QStringList{"c.pdf", "a 10.pdf", "a 9.pdf"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Undid the last sort."));
    OpenMenu();
    // Undoing uses up the record, so the entry is gone from the next menu.
    EXPECT_FALSE(MenuItems.contains(QStringLiteral("   Undo sort")));
}

TEST_F(DocsSortTest, EverythingSortsEachOwnCollectionOfTheTreeInItsOwnPlaces)
{
    AddColl(kA, QStringLiteral("Top"), {"b.pdf", "a.pdf"});
    AddColl(QStringLiteral("{S}"), QStringLiteral("Site"), {"z.pdf", "c.pdf"}, kA);
    AddColl(QStringLiteral("{L}"), QStringLiteral("Theirs"), {"y.pdf", "d.pdf"}, kA);
    Page->Profile().Collections.last().Owner = QStringLiteral("sam");  // a colleague's: left alone
    Show(kA);
    Page->CollSort().StartSort(smAToZ);
    EXPECT_EQ(Items(kA), (QStringList{"a.pdf", "b.pdf"}));
    EXPECT_EQ(Items(QStringLiteral("{S}")), (QStringList{"c.pdf", "z.pdf"}));
    EXPECT_EQ(Items(QStringLiteral("{L}")), (QStringList{"y.pdf", "d.pdf"}));
    // Two items in Top and two in Site make 4; the two in Theirs are neither moved nor counted.
    EXPECT_EQ(LastStatus(), QStringLiteral("Sorted 4 items, A to Z. Undo sort is in the Sort menu."));
    // One undo record covers the whole sort, with the id of each collection it changed.
    EXPECT_EQ(Page->CollSort().LastUndo().Ids, (QStringList{kA, "{S}"}));
}

TEST_F(DocsSortTest, AListInThatOrderAlreadyKeepsTheUndoRecordAsItWas)
{
    AddColl(kA, QStringLiteral("Printers"), {"b.pdf", "a.pdf", "c.pdf"});
    Show(kA);
    Page->CollSort().StartSort(smZToA);
    // A copy, so the second sort can not alter what it is compared with.
    const TCollUndo undo = Page->CollSort().LastUndo();
    ASSERT_EQ(undo.What, QStringLiteral("sort"));
    Page->CollSort().StartSort(smZToA);
    EXPECT_EQ(LastStatus(), QStringLiteral("The 3 items are in that order already (Z to A)."));
    // Had the second sort made a record, it would hold the sorted order c, b, a and the way back
    // to b, a, c would be lost.
    EXPECT_EQ(Page->CollSort().LastUndo().Before.value(0), undo.Before.value(0));
    EXPECT_EQ(Page->CollSort().LastUndo().What, QStringLiteral("sort"));
}

TEST_F(DocsSortTest, NothingToSortInACollectionOfOneItem)
{
    AddColl(kA, QStringLiteral("Printers"), {"a.pdf"});
    Show(kA);
    Page->CollSort().StartSort(smAToZ);
    EXPECT_EQ(LastStatus(), QStringLiteral("There is nothing to sort here."));
}

TEST_F(DocsSortTest, NewestFirstReadsTheDatesAndPutsAFolderLastCountingIt)
{
    AddColl(kA, QStringLiteral("Printers"), {"old.pdf", "new.pdf", "gone.pdf"});
    QDir().mkpath(Docs + QStringLiteral("/Sub"));
    Page->Profile().Collections[0].Items.prepend(FolderRef(QStringLiteral("Sub")));
    Stamp(QStringLiteral("old.pdf"), 10, 5);
    Stamp(QStringLiteral("new.pdf"), 900, 5);
    // AddColl made this file, so it has to be removed again to leave an item whose file is not
    // found.
    QFile::remove(Docs + QStringLiteral("/gone.pdf"));
    Show(kA);
    Page->CollSort().StartSort(smNewest);
    EXPECT_EQ(LastStatus(), QStringLiteral("Reading the dates and sizes of the files..."));
    ASSERT_TRUE(test::WaitFor([&] { return LastStatus().startsWith(QStringLiteral("Sorted")); }));
    // Day 900 comes before day 10. The two items without a date keep their order from before: Sub
    // was put in front, gone.pdf was last.
    EXPECT_EQ(Items(kA), (QStringList{"new.pdf", "old.pdf", "Sub", "gone.pdf"}));
    EXPECT_EQ(LastStatus(), QStringLiteral("Sorted 4 items, Date: newest first. 2 without a date or size (folders, "
                                           "checklists, files not found) are last. Undo sort is in the Sort menu."));
}

TEST_F(DocsSortTest, ADateSortOvertakenByASizeSortLeavesOnlyTheSizeSort)
{
    AddColl(kA, QStringLiteral("Printers"), {"a.pdf", "b.pdf", "c.pdf"});
    Stamp(QStringLiteral("a.pdf"), 1, 30);
    Stamp(QStringLiteral("b.pdf"), 3, 10);
    Stamp(QStringLiteral("c.pdf"), 2, 20);
    Show(kA);
    Page->CollSort().StartSort(smNewest);   // would give b, c, a
    Page->CollSort().StartSort(smSmallest);
    test::Settle();
    ASSERT_TRUE(test::WaitFor([&] { return LastStatus().startsWith(QStringLiteral("Sorted")); }));
    EXPECT_EQ(Items(kA), (QStringList{"b.pdf", "c.pdf", "a.pdf"}));
    // Looks through all statuses, not just the last, so a late report from the date sort would
    // show up as a second entry.
    EXPECT_EQ(Statuses.filter(QStringLiteral("Sorted")),
              QStringList{"Sorted 3 items, Size: smallest first. Undo sort is in the Sort menu."});
}

TEST_F(DocsSortTest, AnAToZSortDuringAReadingMakesTheReadingSortAgain)
{
    AddColl(kA, QStringLiteral("Printers"), {"c.pdf", "a.pdf", "b.pdf"});
    Stamp(QStringLiteral("a.pdf"), 1, 1);
    Stamp(QStringLiteral("b.pdf"), 3, 1);
    Stamp(QStringLiteral("c.pdf"), 2, 1);
    Show(kA);
    Page->CollSort().StartSort(smNewest);
    Page->CollSort().StartSort(smAToZ);  // at once, and the reading goes on
    EXPECT_EQ(Items(kA), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    // Waiting for "Sorted" would end at once here, since the A to Z sort has already reported. The
    // "!" comes only from the refused reading.
    ASSERT_TRUE(test::WaitFor([&] { return LastStatus().startsWith(QStringLiteral("!")); }));
    EXPECT_EQ(LastStatus(), QStringLiteral("!The collection changed while sorting. Sort again."));
    // Newest first would have given b, c, a; the finished reading must not overwrite the order
    // made meanwhile.
    EXPECT_EQ(Items(kA), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
}

TEST_F(DocsSortTest, AnUndoAfterAHandMoveIsRefusedAndLeavesTheMenus)
{
    AddColl(kA, QStringLiteral("Printers"), {"c.pdf", "a.pdf", "b.pdf"});
    Show(kA);
    Page->CollSort().StartSort(smAToZ);
    Page->Moving().MoveInOrder(olCollection, 0, 2, -1);  // by hand
    const QStringList moved = Items(kA);
    // The sorted order was a, b, c, and the move takes the first item to the end.
    ASSERT_EQ(moved, (QStringList{"b.pdf", "c.pdf", "a.pdf"}));
    OpenMenu();
    // The entry is still offered after the move; the change is noticed only when the undo is
    // chosen, and the refusal then drops the record.
    Choose(QStringLiteral("   Undo sort"));
    EXPECT_EQ(LastStatus(), QStringLiteral("!Can not undo the last sort: the collection was changed after it."));
    EXPECT_EQ(Items(kA), moved);
    OpenMenu();
    EXPECT_FALSE(MenuItems.contains(QStringLiteral("   Undo sort")));
}

TEST_F(DocsSortTest, TheSortButtonShowsForOwnCollectionsAndOpensTheMenuUnderItself)
{
    AddColl(kA, QStringLiteral("Printers"), {"b.pdf", "a.pdf"});
    AddColl(QStringLiteral("{T}"), QStringLiteral("Theirs"), {"b.pdf", "a.pdf"});
    Page->Profile().Collections.last().Owner = QStringLiteral("sam");
    Page->resize(1400, 800);
    Page->show();
    Show(kA);
    QPushButton* button = Page->CollSort().CollSortButton();
    // isHidden tells whether the button itself was hidden, whatever the state of its parents,
    // unlike isVisible.
    EXPECT_FALSE(button->isHidden());
    button->click();
    ASSERT_TRUE(test::WaitFor([&] { return Menus == 1; }));
    EXPECT_EQ(MenuItems.value(0), QStringLiteral("Sort everything in Printers:"));
    Show(QStringLiteral("{T}"));
    EXPECT_TRUE(button->isHidden());
    // A colleague's collection is not sorted; the lock is explained.
    Statuses.clear();
    // The statuses were cleared just before, so any text found below comes from this call. Its
    // wording is left open.
    Page->CollSort().StartSort(smAToZ);
    EXPECT_EQ(Items(QStringLiteral("{T}")), (QStringList{"b.pdf", "a.pdf"}));
    EXPECT_FALSE(Statuses.isEmpty());
}
