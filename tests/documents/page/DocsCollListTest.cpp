// The collections list on a page: its rows, folding and the "Collapsed" value, the fold keys
// the window hands on, the fold mark under the pointer, and moving among siblings.

#include "documents/page/DocsPage.h"

#include "core/ComputerSettings.h"
#include "documents/page/DocsRowModel.h"

#include <QLineEdit>
#include <QListView>

#include "DocsPageFixture.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/pointer/DocsPointer.h"

using namespace pelidor;
using pelidor::test::Coll;

namespace {

QString Collapsed()
{
    return ReadComputerValue(QStringLiteral("Documents"), QStringLiteral("Collapsed"));
}

class DocsCollListTest : public DocsPageFixture {
protected:
    // A shown page over: Office > (Phones > (Desk, Mobile), Printers), then Home.
    TDocsPage& Shown()
    {
        TDocsPage& page = Loaded();
        page.resize(1400, 800);
        page.show();
        QCoreApplication::processEvents();
        page.Profile().Collections = {Coll("{O}", "Office"), Coll("{H}", "Home"), Coll("{P}", "Phones", "{o}"),
                                      Coll("{R}", "Printers", "{O}"), Coll("{D}", "Desk", "{P}"),
                                      Coll("{M}", "Mobile", "{P}")};
        page.FillPlaces();
        return page;
    }
    // "title@depth" per row (fold marks as "+" folded and "-" open before the title).
    static QStringList Rows(const TDocsPage& page)
    {
        QStringList out;
        const TDocRowModel& model = page.CollList().CollectionsModel();
        for (qint32 r = 0; r < model.Count(); ++r) {
            const TDocRow row = model.Row(r);
            const QString mark = row.Coll.Fold < 0 ? QString() : row.Coll.Fold ? QStringLiteral("+") : QStringLiteral("-");
            out << mark + row.Title + (row.Coll.On ? QLatin1Char('@') + QString::number(row.Coll.Depth) : QString());
        }
        return out;
    }
    static QPoint ListPoint(TDocsPage& page)
    {
        QListView* list = page.Ui().Colls;
        return list->mapTo(list->window(), list->rect().center());
    }
    static bool Key(TDocsPage& page, QWidget* focused, int key, const QString& text,
                    Qt::KeyboardModifiers mods = Qt::NoModifier, QPoint at = {})
    {
        int code = key;
        QString typed = text;
        const bool used = page.CollectionsKey(focused, at.isNull() ? ListPoint(page) : at, code, typed, mods);
        if (used) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(typed.isEmpty());
        }
        return used;
    }
};

}  // namespace

TEST_F(DocsCollListTest, AnEmptyProfileShowsOnlyNewCollectionWithItsDetail)
{
    TDocsPage& page = Loaded();
    page.FillPlaces();
    const TDocRowModel& model = page.CollList().CollectionsModel();
    ASSERT_EQ(model.Count(), 1);
    EXPECT_EQ(model.Row(0).Title, QStringLiteral("New collection..."));
    EXPECT_EQ(model.Row(0).Detail, QStringLiteral("A group of documents by purpose, such as Phone Service"));
    EXPECT_EQ(model.TagAt(0), -3);
    EXPECT_TRUE(model.Row(0).Dimmed);

    page.Profile().Collections = {Coll("{A}", "A&B")};
    page.Profile().Trash = {TTrashEntry{}, TTrashEntry{}};
    page.FillPlaces();
    ASSERT_EQ(model.Count(), 3);
    EXPECT_EQ(model.Row(0).Title, QStringLiteral("A&B"));
    EXPECT_EQ(model.Row(0).Coll.Initials, QStringLiteral("A&B"));
    EXPECT_EQ(model.TagAt(0), 100000);
    EXPECT_TRUE(model.Row(1).Detail.isEmpty());
    const TDocRow trash = model.Row(2);
    EXPECT_EQ(trash.Tag, -4);
    EXPECT_EQ(trash.Title, QStringLiteral("Deleted (2)"));
    EXPECT_EQ(trash.Detail, QStringLiteral("Put back what you deleted in the last 30 days"));
    EXPECT_EQ(trash.Hint,
              QStringLiteral("Collections and checklists you deleted, kept 30 days: click to see them and put one back"));
    EXPECT_TRUE(trash.Dimmed);
    EXPECT_FALSE(page.Ui().Colls->selectionModel()->hasSelection());
}

TEST_F(DocsCollListTest, FoldingHidesTheInsideCountsItAndIsKeptPerComputer)
{
    TDocsPage& page = Shown();
    EXPECT_EQ(Rows(page), (QStringList{"-Office@0", "-Phones@1", "Desk@2", "Mobile@2", "Printers@1", "Home@0",
                                       "New collection..."}));
    page.CollList().SetFolded(2, true);
    EXPECT_EQ(Rows(page), (QStringList{"-Office@0", "+Phones@1", "Printers@1", "Home@0", "New collection..."}));
    EXPECT_EQ(page.CollList().CollectionsModel().Row(1).Detail, QStringLiteral("0 items, 2 collections inside"));
    EXPECT_EQ(Collapsed(), QStringLiteral("{p}"));
    page.CollList().FoldAll(true);
    EXPECT_EQ(Rows(page), (QStringList{"+Office@0", "Home@0", "New collection..."}));
    EXPECT_EQ(page.CollList().CollectionsModel().Row(0).Detail, QStringLiteral("0 items, 4 collections inside"));
    EXPECT_EQ(Collapsed(), QStringLiteral("{o},{p}"));
    // Folding a collection without collections inside shows no mark and hides nothing.
    page.CollList().SetFolded(1, true);
    EXPECT_FALSE(page.CollList().IsFolded(1));
    EXPECT_EQ(page.CollList().CollectionsModel().Row(1).Title, QStringLiteral("Home"));

    // A new page reads the value (pieces trimmed, any case).
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("Collapsed"), QStringLiteral(" {P} ,,gone"));
    TDocsPage& again = Shown();
    EXPECT_EQ(Rows(again), (QStringList{"-Office@0", "+Phones@1", "Printers@1", "Home@0", "New collection..."}));
    again.CollList().FoldAll(false);
    EXPECT_EQ(Collapsed(), QString());
}

TEST_F(DocsCollListTest, FoldingAroundTheShownCollectionShowsTheFoldedOne)
{
    TDocsPage& page = Shown();
    page.SetShownCollIndex(4);  // Desk
    page.CollList().SetFolded(3, true);    // Printers, no ancestor of Desk: nothing changes
    EXPECT_EQ(page.ShownCollIndex(), 4);
    page.CollList().SetFolded(2, true);    // Phones, Desk's parent
    EXPECT_EQ(page.ShownCollIndex(), 2);
    const TDocRowModel& model = page.CollList().CollectionsModel();
    EXPECT_EQ(page.Ui().Colls->currentIndex().row(), model.RowOfTag(100002));

    // Fold all: the top of the shown one's tree is shown.
    page.SetShownCollIndex(5);
    page.CollList().FoldAll(true);
    EXPECT_EQ(page.ShownCollIndex(), 0);

    // Showing a collection inside folded ones opens them and saves the value.
    page.SetShownCollIndex(4);
    page.CollList().FillCollections();
    EXPECT_EQ(Rows(page), (QStringList{"-Office@0", "-Phones@1", "Desk@2", "Mobile@2", "Printers@1", "Home@0",
                                       "New collection..."}));
    EXPECT_EQ(Collapsed(), QString());
    EXPECT_EQ(page.Ui().Colls->currentIndex().row(), 2);
}

TEST_F(DocsCollListTest, FoldKeysActOnTheListUnderThePointer)
{
    TDocsPage& page = Shown();
    QLineEdit* search = page.Ui().SearchBox;
    // Keypad minus folds all; the "-" that follows it is swallowed.
    EXPECT_TRUE(Key(page, nullptr, Qt::Key_Minus, QStringLiteral("-"), Qt::KeypadModifier));
    EXPECT_TRUE(page.CollList().IsFolded(0));
    EXPECT_TRUE(Key(page, nullptr, 0, QStringLiteral("-"), Qt::NoModifier, QPoint(-5, -5)));
    // With the search box focused and empty, plus still opens all.
    EXPECT_TRUE(Key(page, search, Qt::Key_Plus, QStringLiteral("+"), Qt::KeypadModifier));
    EXPECT_FALSE(page.CollList().IsFolded(0));
    // With text in it, the key is the box's.
    search->setText(QStringLiteral("plan"));
    EXPECT_FALSE(Key(page, search, Qt::Key_Minus, QStringLiteral("-"), Qt::KeypadModifier));
    EXPECT_FALSE(page.CollList().IsFolded(0));
    // Another edit box always keeps its keys; away from the list nothing folds.
    QLineEdit other;
    EXPECT_FALSE(Key(page, &other, Qt::Key_Minus, QStringLiteral("-")));
    EXPECT_FALSE(Key(page, nullptr, Qt::Key_Minus, QStringLiteral("-"), Qt::KeypadModifier, QPoint(-5, -5)));
    EXPECT_FALSE(page.CollList().IsFolded(0));
    // A typed "-" over the list folds.
    EXPECT_TRUE(Key(page, nullptr, Qt::Key_Minus, QStringLiteral("-")));
    EXPECT_TRUE(page.CollList().IsFolded(0));
}

TEST_F(DocsCollListTest, AClickOnTheFoldMarkFoldsAndElsewhereShows)
{
    TDocsPage& page = Shown();
    QListView* list = page.Ui().Colls;
    const TDocRowModel& model = page.CollList().CollectionsModel();
    const auto pointAt = [&](qint32 row, bool onMark) {
        const QRect cell = list->visualRect(model.index(row));
        const TRowParts parts =
            RowLayout(model.Row(row), dvDetails, QRectF(QPointF(0, 0), cell.size()), model.Tile(), model.Scale());
        const QPointF at = onMark ? parts.value(QStringLiteral("fold")).center() : parts.value(QStringLiteral("title")).center();
        return list->viewport()->mapToGlobal(cell.topLeft() + at.toPoint());
    };
    page.Pointer().ListMouseUp(list, Qt::LeftButton, Qt::NoModifier, pointAt(1, true));
    Settle();
    EXPECT_TRUE(page.CollList().IsFolded(2));
    EXPECT_EQ(page.ShownCollIndex(), -1);
    page.Pointer().ListMouseUp(list, Qt::LeftButton, Qt::NoModifier, pointAt(1, false));
    Settle();
    EXPECT_EQ(page.ShownCollIndex(), 2);
    EXPECT_TRUE(page.CollList().IsFolded(2));
}

TEST_F(DocsCollListTest, MovingStaysInsideTheOwnerTreeAndKeepsTheShownCollection)
{
    TDocsPage& page = Shown();
    QList<TDocCollection>& colls = page.Profile().Collections;
    colls << Coll("{T}", "Their top") << Coll("{K}", "Their kid", "{T}") << Coll("{L}", "Their other", "{T}");
    for (int i = 6; i < 9; ++i) {
        colls[i].Owner = QStringLiteral("Ann");
        colls[i].CanEdit = true;
    }
    page.FillPlaces();
    page.SetShownCollIndex(1);  // Home
    const int writes = Store->Writes;
    // Into a colleague's tree, and a colleague's top: refused.
    page.CollList().MoveCollection(1, 7, true);
    page.CollList().MoveCollection(6, 8, true);
    EXPECT_EQ(colls[1].Id, QStringLiteral("{H}"));
    EXPECT_EQ(colls[6].Id, QStringLiteral("{T}"));
    // Home before Office, by the menu's action.
    page.CollList().CollMoveAction(1, 0, false)();
    EXPECT_EQ(colls[0].Id, QStringLiteral("{H}"));
    EXPECT_EQ(page.ShownCollIndex(), 0);
    EXPECT_EQ(page.CollList().CollectionsModel().Row(0).Title, QStringLiteral("Home"));
    // An action made before the list changed moves the collections it was made for, and
    // nothing once one of them is gone.
    const auto later = page.CollList().CollMoveAction(0, 1, true);  // Home after Office
    colls.insert(0, Coll("{N}", "New one"));
    later();
    EXPECT_EQ(colls[1].Id, QStringLiteral("{O}"));
    EXPECT_EQ(colls[2].Id, QStringLiteral("{H}"));
    const auto gone = page.CollList().CollMoveAction(0, 1, false);  // New one before Office
    colls.removeAt(0);
    gone();
    EXPECT_EQ(colls[0].Id, QStringLiteral("{O}"));
    EXPECT_EQ(colls[1].Id, QStringLiteral("{H}"));
    // Inside the colleague's editable tree the order may change.
    page.CollList().MoveCollection(8, 7, false);
    EXPECT_EQ(colls[7].Id, QStringLiteral("{L}"));
    EXPECT_EQ(colls[8].Id, QStringLiteral("{K}"));
    EXPECT_TRUE(WaitFor([&] { return Store->Writes > writes; }));
    EXPECT_EQ(page.CollList().SiblingCollections(7), (QList<qint32>{7, 8}));
}

TEST_F(DocsCollListTest, SharedRowsCarryTheirBadgeAndMenusTheirFoldEntries)
{
    TDocsPage& page = Shown();
    page.Profile().Collections[0].Shared = true;
    page.Profile().Collections[1].Owner = QStringLiteral("Ann");
    page.FillPlaces();
    const TDocRowModel& model = page.CollList().CollectionsModel();
    const TDocRow office = model.Row(0);
    const TDocRow home = model.Row(model.RowOfTag(100001));
    EXPECT_FALSE(office.Coll.Share.isEmpty());
    EXPECT_EQ(office.Hint, QStringLiteral("You share this with everybody. Only you can change it.\n\nNow: shared with "
                                          "everybody, read only for others."));
    EXPECT_TRUE(home.Hint.startsWith(QStringLiteral("Shared by Ann.")));
    EXPECT_TRUE(model.Row(1).Coll.Share.isEmpty());
    // The badge's hint shows over the badge only; elsewhere the list's own.
    QListView* list = page.Ui().Colls;
    const QRect cell = list->visualRect(model.index(0));
    const TRowParts parts =
        RowLayout(office, dvDetails, QRectF(QPointF(0, 0), cell.size()), model.Tile(), model.Scale());
    const auto windowPoint = [&](const QPointF& at) {
        return list->viewport()->mapTo(list->window(), cell.topLeft() + at.toPoint());
    };
    EXPECT_EQ(page.HintAt(list->viewport(), windowPoint(parts.value(QStringLiteral("share")).center())), office.Hint);
    EXPECT_EQ(page.HintAt(list->viewport(), windowPoint(parts.value(QStringLiteral("title")).center())), QString());
    EXPECT_EQ(model.Row(1).Detail, QStringLiteral("0 items, shared with Office"));

    QStringList captions;
    TPageActions actions;
    page.CollList().AddCollapseItems(captions, actions, 2);
    EXPECT_EQ(captions, (QStringList{"Hide the collections inside", "Fold all collections", "Open all collections"}));
    ASSERT_EQ(actions.size(), 3);
    actions[0]();
    EXPECT_TRUE(page.CollList().IsFolded(2));
    captions.clear();
    actions.clear();
    page.CollList().AddCollapseItems(captions, actions, 2);
    EXPECT_EQ(captions.first(), QStringLiteral("Show the collections inside"));
    actions[1]();
    EXPECT_TRUE(page.CollList().IsFolded(0));
    captions.clear();
    actions.clear();
    page.CollList().AddCollapseItems(captions, actions, 1);
    EXPECT_EQ(captions, (QStringList{"Fold all collections", "Open all collections"}));
}

TEST_F(DocsCollListTest, ADraggedCollectionLandsBetweenItsSiblingRows)
{
    TDocsPage& page = Shown();
    QListView* list = page.Ui().Colls;
    const TDocRowModel& model = page.CollList().CollectionsModel();
    const auto rowRect = [&](qint32 coll) {
        const QRect cell = list->visualRect(model.index(model.RowOfTag(100000 + coll)));
        return QRect(list->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    };
    bool after = true;
    double y = 0;
    // Home over Printers (a child of Office): before Home, the next sibling row below.
    const QRect printers = rowRect(3);
    const QRect home = rowRect(1);
    EXPECT_EQ(page.CollList().CollDropSpot(1, printers.center(), after, y), 1);
    EXPECT_FALSE(after);
    EXPECT_EQ(y, home.top());
    // Over the top half of Office: before Office.
    EXPECT_EQ(page.CollList().CollDropSpot(1, rowRect(0).topLeft() + QPoint(5, 2), after, y), 0);
    EXPECT_FALSE(after);
    // Phones over the lower half of Printers, its last sibling: after Printers.
    EXPECT_EQ(page.CollList().CollDropSpot(2, QPoint(printers.center().x(), printers.bottom() - 2), after, y), 3);
    EXPECT_TRUE(after);
    EXPECT_EQ(y, printers.bottom() + 1);
    // Desk among its one sibling, Mobile; outside the list nowhere.
    EXPECT_EQ(page.CollList().CollDropSpot(4, rowRect(0).center(), after, y), 4);
    EXPECT_EQ(page.CollList().CollDropSpot(4, list->mapToGlobal(QPoint(-20, 5)), after, y), -1);
}
