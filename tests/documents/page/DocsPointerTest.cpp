// Clicks and keys on the page's lists: one click and double click, checklist rows, drags,
// the hovered row's marks and their zones, right clicks from the window, and the search
// box's Enter, Esc and arrow keys. The page records every action as it runs.

#include "documents/page/DocsPage.h"

#include "app/shell/Desktop.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsRowModel.h"
#include "look/Zoom.h"

#include <QTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "DocsPageFixture.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/pointer/DocsPointerRules.h"

using namespace pelidor;

namespace {

// Two files that are there, so that an open gets past the checks of a missing file.
QString kA, kB;

class DocsPointerTest : public DocsPageFixture {
protected:
    void SetUp() override
    {
        DocsPageFixture::SetUp();
        Clock = std::make_shared<test::ManualClock>();
        SetClock(Clock);
        kA = Env.Path(QStringLiteral("office/Plan.pdf"));
        kB = Env.Path(QStringLiteral("office/Budget.xlsx"));
        QDir().mkpath(Env.Path(QStringLiteral("office")));
        test::WriteFileBytes(kA, "pdf");
        test::WriteFileBytes(kB, "xlsx");
    }
    void TearDown() override
    {
        DocsPageFixture::TearDown();
        SetClock(nullptr);
    }
    // A shown, loaded page whose main list holds the paths.
    TDocsPage& Shown(const QStringList& paths)
    {
        TDocsPage& page = Loaded();
        page.resize(1400, 800);
        page.show();
        QCoreApplication::processEvents();
        Fill(page, paths);
        page.Pointer().OnRowAction = [this](const TRowAction& action) { Actions << action; };
        return page;
    }
    static void Fill(TDocsPage& page, const QStringList& paths)
    {
        QList<TDocHit> hits;
        for (const QString& path : paths) {
            TDocHit hit;
            hit.Path = path;
            hit.Name = QFileInfo(path).fileName();
            hits << hit;
        }
        page.FillList(QStringLiteral("Results"), hits, false, QStringLiteral("No match."));
        QCoreApplication::processEvents();
    }
    // A global point of a row: its middle, or the middle of a part of its layout.
    static QPoint RowPoint(QListView* list, int row, const QString& part = {})
    {
        const auto* model = static_cast<const TDocRowModel*>(list->model());
        const QRect cell = list->visualRect(model->index(row));
        QPoint at = cell.center();
        if (!part.isEmpty()) {
            const TRowParts parts = RowLayout(model->Row(row), model->View(), QRectF(QPointF(0, 0), cell.size()),
                                              model->Tile(), model->Scale(), false);
            EXPECT_TRUE(parts.contains(part)) << part.toStdString();
            at = cell.topLeft() + parts.value(part).center().toPoint();
        }
        return list->viewport()->mapToGlobal(at);
    }
    static void Click(QListView* list, const QPoint& global, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF local = list->viewport()->mapFromGlobal(global);
        QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &release);
    }
    static bool Key(TDocsPage& page, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return QCoreApplication::sendEvent(page.Ui().SearchBox, &event);
    }
    // The actions that ran since the last look, as "what path".
    QStringList Ran()
    {
        QCoreApplication::processEvents();
        QStringList ran;
        for (const TRowAction& action : Actions)
            ran << QString::number(int(action.Do)) + QLatin1Char(' ') + action.Path;
        Actions.clear();
        return ran;
    }
    static QString Did(TRowDo what, const QString& path)
    {
        return QString::number(int(what)) + QLatin1Char(' ') + path;
    }

    std::shared_ptr<test::ManualClock> Clock;
    QList<TRowAction> Actions;
};


TEST_F(DocsPointerTest, OneClickOpensAtOnceDoubleClickModeWantsTwoOnTheSameRow)
{
    TDocsPage& page = Shown({kA, kB});
    QListView* list = page.Ui().List;
    {
        // Results of a typed search, so that an open does not bring the Recent list back.
        const QSignalBlocker quiet(page.Ui().SearchBox);
        page.Ui().SearchBox->setText(QStringLiteral("o"));
    }
    // One-click opening: the click picks the row and opens it, after the input event.
    Click(list, RowPoint(list, 1));
    EXPECT_TRUE(Actions.isEmpty());
    EXPECT_EQ(page.SelectedRow(), 1);
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, kB)});

    page.Profile().OpenDoubleClick = true;
    const int within = DoubleClickTime() / 2;
    Click(list, RowPoint(list, 0));
    EXPECT_EQ(page.SelectedRow(), 0);  // picked at once, not opened
    EXPECT_TRUE(Ran().isEmpty());
    Clock->Advance(within);
    Click(list, RowPoint(list, 0));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, kA)});
    Clock->Advance(within);
    Click(list, RowPoint(list, 0));  // a third click starts over
    EXPECT_TRUE(Ran().isEmpty());
    // A click on another row in between starts over too.
    Clock->Advance(10);
    Click(list, RowPoint(list, 1));
    Clock->Advance(10);
    Click(list, RowPoint(list, 0));
    EXPECT_TRUE(Ran().isEmpty());
    Clock->Advance(10);
    Click(list, RowPoint(list, 0));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, kA)});
    // Too slow: no double click; changing the option forgets the first click.
    Click(list, RowPoint(list, 0));
    Clock->Advance(DoubleClickTime() + 1);
    Click(list, RowPoint(list, 0));
    EXPECT_TRUE(Ran().isEmpty());
    page.Pointer().ForgetClick();
    Click(list, RowPoint(list, 0));
    EXPECT_TRUE(Ran().isEmpty());
}

TEST_F(DocsPointerTest, AChecklistRowOpensOnTheFirstClickInDoubleClickMode)
{
    TDocsPage& page = Shown({QStringLiteral("checklist:ab12"), kA});
    page.Profile().OpenDoubleClick = true;
    Click(page.Ui().List, RowPoint(page.Ui().List, 0));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::OpenChecklist, QStringLiteral("checklist:ab12"))});
    Click(page.Ui().List, RowPoint(page.Ui().List, 1));
    EXPECT_TRUE(Ran().isEmpty());
}

TEST_F(DocsPointerTest, AReleaseThatEndsADragNeitherOpensNorPicks)
{
    TDocsPage& page = Shown({kA, kB});
    EXPECT_EQ(page.SelectedRow(), 0);
    QListView* list = page.Ui().List;
    const QPoint from = RowPoint(list, 1);
    const QPoint to = from + QPoint(40, 0);
    const auto send = [list](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, list->viewport()->mapFromGlobal(global), QPointF(global), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    ASSERT_TRUE(page.DragRunning());
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_TRUE(Ran().isEmpty());
    EXPECT_EQ(page.SelectedRow(), 0);
    // A press that never became a drag is an ordinary click.
    Click(page.Ui().List, RowPoint(page.Ui().List, 1));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, kB)});
}

TEST_F(DocsPointerTest, AnActionQueuedForAPageThatIsGoneDoesNotRun)
{
    TDocsPage& page = Shown({kA});
    Click(page.Ui().List, RowPoint(page.Ui().List, 0));
    Page.reset();
    EXPECT_TRUE(Ran().isEmpty());
}

TEST_F(DocsPointerTest, OnlyTheHoveredRowShowsItsMarksAndTheyTakeTheirClicks)
{
    TDocsPage& page = Shown({kA, kB});
    QListView* list = page.Ui().List;
    page.Pointer().HoverRow(RowPoint(list, 1));
    EXPECT_EQ(page.ListModel().MarksRow(), 1);
    page.Pointer().HoverRow(RowPoint(list, 0));
    EXPECT_EQ(page.ListModel().MarksRow(), 0);
    page.Pointer().HoverRow(QPoint(-100000, -100000));
    EXPECT_EQ(page.ListModel().MarksRow(), -1);

    // The hovered row's "...", star and picture each start their own action.
    page.Pointer().HoverRow(RowPoint(list, 0));
    Click(list, RowPoint(list, 0, QStringLiteral("more")));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::DocMenu, kA)});
    Click(list, RowPoint(list, 0, QStringLiteral("star")));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::ToggleFavorite, kA)});
    Click(list, RowPoint(list, 0, QStringLiteral("tile")));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::AppDrop, kA)});
    // Without the pointer over the row its "..." is hidden: a click there is on the star's
    // side.
    page.Pointer().HoverRow(QPoint(-100000, -100000));
    Click(list, RowPoint(list, 0, QStringLiteral("more")));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::ToggleFavorite, kA)});
    // A refill leaves no row marked.
    page.Pointer().HoverRow(RowPoint(list, 1));
    Fill(page, {kB});
    EXPECT_EQ(page.ListModel().MarksRow(), -1);
}

TEST_F(DocsPointerTest, RightClicksFromTheWindowReachTheRowUnderThePoint)
{
    TDocsPage& page = Shown({kA, kB});
    QListView* list = page.Ui().List;
    EXPECT_TRUE(page.RightClickAt(RowPoint(list, 1)));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::DocMenu, kB)});
    EXPECT_EQ(page.SelectedRow(), 1);
    // On the list but under its rows: taken, nothing starts. Outside the lists: not taken.
    const QPoint low = list->viewport()->mapToGlobal(QPoint(20, list->viewport()->height() - 5));
    EXPECT_TRUE(page.RightClickAt(low));
    EXPECT_FALSE(page.RightClickAt(page.Ui().SearchBox->mapToGlobal(QPoint(5, 5))));
    EXPECT_TRUE(Ran().isEmpty());
    // A right release on a list is no click of its own.
    Click(list, RowPoint(list, 0), Qt::RightButton);
    EXPECT_TRUE(Ran().isEmpty());
}

TEST_F(DocsPointerTest, EnterBeforeTheTimerRunsTheSearchAndOpensTheRowTheFillSelects)
{
    const QString folder = Env.Path(QStringLiteral("office"));
    QDir().mkpath(folder);
    for (const char* name : {"Plan.pdf", "Budget.xlsx", "Plan B.docx"}) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Store->Text = QStringLiteral(
                      "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\","
                      "\"kind\":\"folder\",\"fullPath\":"
                      "\"%1\"}],\"recent\":[{\"root\":\"{R1}\",\"path\":"
                      "\"Budget.xlsx\"},{\"root\":\"{R1}\","
                      "\"path\":\"Plan "
                      "B.docx\"},{\"root\":\"{R1}\",\"path\":\"Plan.pdf\"}]}")
                      .arg(folder);
    Store->Has = true;
    TDocsPage& page = Shown({});
    page.Ui().SearchBox->setText(QStringLiteral("plan"));
    ASSERT_TRUE(page.Ui().SearchTimer->isActive());
    EXPECT_TRUE(Key(page, Qt::Key_Return));
    EXPECT_FALSE(page.Ui().SearchTimer->isActive());
    // The fill that answers the search opens the row it selects, once.
    ASSERT_TRUE(WaitFor([&] { return !Actions.isEmpty(); }));
    Settle();
    ASSERT_GE(page.SelectedRow(), 0);
    const QString first = page.Shown()[page.ListModel().TagAt(page.SelectedRow())];
    EXPECT_TRUE(first.startsWith(folder + QStringLiteral("/Plan"))) << first.toStdString();
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, first)});
    // With no search due, Enter opens the picked row.
    Key(page, Qt::Key_Down);
    ASSERT_NE(page.SelectedRow(), 0);
    EXPECT_TRUE(Key(page, Qt::Key_Enter));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, page.Shown()[page.ListModel().TagAt(page.SelectedRow())])});
}

TEST_F(DocsPointerTest, EscEmptiesTheBoxFirstThenPassesOn)
{
    TDocsPage& page = Shown({kA});
    page.Ui().SearchBox->setText(QStringLiteral("plan"));
    EXPECT_TRUE(Key(page, Qt::Key_Escape));
    EXPECT_TRUE(page.Ui().SearchBox->text().isEmpty());
    EXPECT_FALSE(page.Ui().SearchTimer->isActive());
    EXPECT_TRUE(page.ListTitle().startsWith(QStringLiteral("Recent"))) << page.ListTitle().toStdString();
    EXPECT_FALSE(page.Pointer().SearchKeyDown(Qt::Key_Escape, Qt::NoModifier));
}

TEST_F(DocsPointerTest, DownInTilesMovesOneLineOfTiles)
{
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), ViewText(dvTiles));
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths << QStringLiteral("/srv/office/File %1.pdf").arg(i);
    TDocsPage& page = Shown(paths);
    QListView* list = page.Ui().List;
    ASSERT_EQ(page.ListModel().View(), dvTiles);
    // The row straight under the first tile.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    int under = -1;
    for (int row = 1; row < 30 && under < 0; ++row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        if (rect.left() == first.left() && rect.top() > first.top())
            under = row;
    }
    ASSERT_GT(under, 1);
    EXPECT_TRUE(Key(page, Qt::Key_Down));
    EXPECT_EQ(page.SelectedRow(), under);
    EXPECT_TRUE(Key(page, Qt::Key_Up));
    EXPECT_EQ(page.SelectedRow(), 0);
    // In Details a step is one row.
    WriteComputerValue(QStringLiteral("Documents"), QStringLiteral("ViewResults"), ViewText(dvDetails));
    Fill(page, paths);
    Key(page, Qt::Key_Down);
    EXPECT_EQ(page.SelectedRow(), 1);
}

// Home, End, PageUp and PageDown move the pick through the list as a file manager's keys do.
TEST_F(DocsPointerTest, HomeEndAndPageKeysMoveInTheList)
{
    QStringList paths;
    for (int i = 0; i < 60; ++i)
        paths << QStringLiteral("/srv/office/File %1.pdf").arg(i);
    TDocsPage& page = Shown(paths);
    QListView* list = page.Ui().List;
    ASSERT_EQ(page.SelectedRow(), 0);
    const int page1 = list->viewport()->height() / list->visualRect(list->model()->index(0, 0)).height();
    ASSERT_GT(page1, 1);
    ASSERT_LT(page1, 59);
    EXPECT_TRUE(Key(page, Qt::Key_End));
    EXPECT_EQ(page.SelectedRow(), 59);
    EXPECT_TRUE(Key(page, Qt::Key_Home));
    EXPECT_EQ(page.SelectedRow(), 0);
    EXPECT_TRUE(Key(page, Qt::Key_PageDown));
    EXPECT_EQ(page.SelectedRow(), page1);
    EXPECT_TRUE(Key(page, Qt::Key_PageUp));
    EXPECT_EQ(page.SelectedRow(), 0);
    for (int i = 0; i < 60; ++i)
        Key(page, Qt::Key_PageDown);
    EXPECT_EQ(page.SelectedRow(), 59) << "PageDown stops at the last row";
    EXPECT_FALSE(page.Pointer().SearchKeyDown(Qt::Key_Home, Qt::ControlModifier | Qt::AltModifier));
}

// A letter typed after a click on a row starts a new word of the search instead of being
// glued onto the old text; a click into the box itself, or a selected text, types as usual.
TEST_F(DocsPointerTest, TypingAfterAClickOnARowStartsANewWord)
{
    TDocsPage& page = Shown({kA, kB});
    QLineEdit* box = page.Ui().SearchBox;
    const auto type = [&](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &press);
    };
    box->setFocus();
    box->setText(QStringLiteral("plan"));
    Click(page.Ui().List, RowPoint(page.Ui().List, 1));
    type(QStringLiteral("b"));
    type(QStringLiteral("u"));
    EXPECT_EQ(box->text(), QStringLiteral("plan bu"));

    box->setText(QStringLiteral("plan"));
    Click(page.Ui().List, RowPoint(page.Ui().List, 1));
    QMouseEvent into(QEvent::MouseButtonPress, QPointF(box->width() - 2, 2), box->mapToGlobal(QPointF(box->width() - 2, 2)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &into);
    box->end(false);
    type(QStringLiteral("s"));
    EXPECT_EQ(box->text(), QStringLiteral("plans"));

    Click(page.Ui().List, RowPoint(page.Ui().List, 1));
    box->selectAll();
    type(QStringLiteral("x"));
    EXPECT_EQ(box->text(), QStringLiteral("x"));
}

// A profile with a document folder on this machine holding Plan.docx and one that is not
// here, and a favourite in each: Plan.docx (here) and Gone.docx (not here).
QString FolderProfile(const QString& folder)
{
    return QStringLiteral(
               "{\"folders\":[{\"id\":\"{R1}\",\"name\":\"Office\",\"kind\":\"folder\",\"fullPath\":\"%1\"},"
               "{\"id\":\"{R2}\",\"name\":\"Stick\",\"kind\":\"folder\",\"fullPath\":\"%1/none\"}],"
               "\"favorites\":[{\"root\":\"{R1}\",\"path\":\"Plan.docx\"},{\"root\":\"{R2}\",\"path\":\"Gone.docx\"}]}")
        .arg(folder);
}

TEST_F(DocsPointerTest, FavoritesOpenTellWhatIsMissingAndLoseTheirStar)
{
    const QString folder = Env.Path(QStringLiteral("office"));
    QDir().mkpath(folder);
    QFile(folder + QStringLiteral("/Plan.docx")).open(QIODevice::WriteOnly);
    Store->Text = FolderProfile(folder);
    Store->Has = true;
    QStringList statuses;
    Host.Status = [&](const QString& text, bool problem) {
        statuses << (problem ? QStringLiteral("! ") : QString()) + text;
    };
    QStringList menu;
    TPageActions menuActions;
    Host.TextMenu = [&](const QStringList& items, const TPageActions& actions, const QPointF&) {
        menu = items;
        menuActions = actions;
    };
    TDocsPage& page = Shown({});
    QListView* favs = page.Ui().FavList;
    ASSERT_EQ(page.FavoritesModel().Count(), 2);
    const QString plan = folder + QStringLiteral("/Plan.docx");
    Click(favs, RowPoint(favs, 0));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::Open, plan)});
    // The open reports its outcome from a worker: that status comes before the next click's.
    ASSERT_TRUE(WaitFor([&] { return statuses.contains(QStringLiteral("Opened Plan.docx.")); }));
    Click(favs, RowPoint(favs, 1));
    EXPECT_EQ(Ran(), QStringList());
    EXPECT_EQ(statuses.last(), QStringLiteral("! Gone.docx was not found on this computer."));
    // Its menu offers the removal; a found one gets the document menu.
    EXPECT_TRUE(page.RightClickAt(RowPoint(favs, 0)));
    EXPECT_EQ(Ran(), QStringList{Did(TRowDo::DocMenu, plan)});
    EXPECT_TRUE(page.RightClickAt(RowPoint(favs, 1)));
    EXPECT_TRUE(Ran().isEmpty());
    ASSERT_EQ(menu, (QStringList{QStringLiteral("Remove from favorites"), QStringLiteral("Move up")}));
    menuActions[0]();
    EXPECT_EQ(page.Profile().Favorites.size(), 1);
    // A click on the star of the one left takes it out of the favourites.
    Click(favs, RowPoint(favs, 0, QStringLiteral("star")));
    EXPECT_EQ(page.Profile().Favorites.size(), 1);  // after the input event
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.Profile().Favorites.isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("Removed Plan.docx from favorites."));
    Settle();
    TDocProfile stored;
    stored.FromText(Store->Text);
    EXPECT_TRUE(stored.Favorites.isEmpty());
}

TEST_F(DocsPointerTest, PlacesShowTheirFolderAndOfferTheirMenu)
{
    const QString folder = Env.Path(QStringLiteral("office"));
    QDir().mkpath(folder);
    Store->Text = FolderProfile(folder);
    Store->Has = true;
    int navigations = 0;
    int settings = 0;
    Host.Navigate = [&] { ++navigations; };
    Host.ShowSettings = [&] { ++settings; };
    QStringList menu;
    Host.TextMenu = [&](const QStringList& items, const TPageActions&, const QPointF&) { menu = items; };
    TDocsPage& page = Shown({});
    QListView* places = nullptr;
    for (QListView* list : page.findChildren<QListView*>())
        if (list->model() == &page.PlacesModel())
            places = list;
    ASSERT_EQ(page.PlacesModel().Count(), 4);  // Recent, Office, Stick, Add a folder...
    Click(places, RowPoint(places, 1));
    EXPECT_EQ(page.ShownPlaceIndex(), 0);
    EXPECT_EQ(navigations, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.SelectedPlaceRow(), 1);
    Click(places, RowPoint(places, 0));
    EXPECT_EQ(page.ShownPlaceIndex(), -1);
    Click(places, RowPoint(places, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(settings, 1);
    EXPECT_TRUE(page.RightClickAt(RowPoint(places, 1)));
    QCoreApplication::processEvents();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Open folder (in the file manager)"), QStringLiteral("Add to a collection..."),
                                 QStringLiteral("Change folders in Settings...")}));
}

}  // namespace
