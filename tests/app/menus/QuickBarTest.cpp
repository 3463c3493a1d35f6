/*
 * Tests for the bar of favourite apps in the top bar, in two layers. The rule tests hand plain
 * numbers to the planning functions and need no window: limits give a plan, and the plan gives
 * each cell its place. The window tests build real main windows and pop-outs, feed them favourites
 * through a fake or an embedded page, and read the result back as a state snapshot. The hooks are
 * shared by all windows, so the fixture sets them before a test and clears them afterwards. Within
 * a test, favourites and hooks have to be in place before the build or rebuild that should use
 * them.
 */
#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/PopOutWindow.h"
#include "app/menus/QuickBar.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowKeys.h"

#include "core/Basics.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QTabWidget>
#include <algorithm>
#include <stdexcept>

using namespace pelidor;
using pelidor::test::EnvTest;

namespace {

// ---- builders -----------------------------------------------------------------------------

TQuickApp App(int i, bool website = false, bool tool = false)
{
    // Id, name, letter and colour follow from i, so 2 gives app2, App 2, C and a red of 60. Keep i
    // at 21 or below: at 22 red would be 260, which QColor does not accept. Picture is left unset,
    // so a test that wants one has to add it.
    TQuickApp app;
    app.Id = QStringLiteral("app%1").arg(i);
    app.Name = QStringLiteral("App %1").arg(i);
    app.Letter = QString(QChar(u'A' + i % 26));
    app.Color = QColor(40 + i * 10, 90, 160);
    app.Website = website;
    app.Tool = tool;
    return app;
}

// Ids start at app0, so an app's index in the list and the number in its id agree. The click tests
// rely on that.
QList<TQuickApp> Apps(int count)
{
    QList<TQuickApp> apps;
    for (int i = 0; i < count; ++i)
        apps << App(i);
    return apps;
}

// Reducing rows to captions lets one comparison check wording, order and number of rows.
QStringList Captions(const QList<TQuickMenuRow>& rows)
{
    QStringList captions;
    for (const TQuickMenuRow& row : rows)
        captions << row.Caption;
    return captions;
}

// Room for 2 cells left of the handle (48 wide at 100) and 3 right of it, before More.
TQuickBarLimits TenInNarrowRoom()
{
    // A cell is 26 wide and More is 24; 24 also stays free at the left limit and on both sides of
    // the handle. Left: 24 to 76 is 52, two cells. Right: 172 to 250 is 78, three cells. Both fits
    // are exact, so one unit less on either side costs a cell.
    TQuickBarLimits limits;
    limits.Count = 10;
    limits.Left = 0;
    limits.Right = 274;
    limits.HandleLeft = 100;
    limits.HandleRight = 148;
    return limits;
}

// ---- the rules ----------------------------------------------------------------------------

TEST(QuickBarRules, TenFavouritesInRoomForTwoLeftAndThreeRight)
{
    const TQuickBarLimits limits = TenInNarrowRoom();
    const TQuickBarPlan plan = PlanQuickBar(limits);
    EXPECT_EQ(plan.Top, 5);
    EXPECT_EQ(plan.LeftCount, 2);
    EXPECT_EQ(plan.Second, 0);
    EXPECT_EQ(plan.Shown, 5);
    EXPECT_EQ(plan.Height, 32);
    EXPECT_TRUE(plan.Visible);
    // Taken covers what lies right of the handle, three cells and More, 102 in all. The two cells
    // on the left are not part of it.
    EXPECT_EQ(plan.Taken, 3 * 26 + 24);
    // The jump from 50 to 172 is one cell (26) plus the handle with its margins (24 + 48 + 24).
    const int xs[] = {24, 50, 172, 198, 224};
    for (int i = 0; i < 10; ++i) {
        const TQuickCellPlace place = QuickCellPlace(plan, limits, i);
        // Row 0 means that the cell has no place and is hidden, so its X and Y are not checked.
        EXPECT_EQ(place.Row, i < 5 ? 1 : 0) << i;
        if (i < 5) {
            EXPECT_EQ(place.X, xs[i]) << i;
            EXPECT_EQ(place.Y, 3);
        }
    }
    // The number in the hint is favourites minus shown cells, 10 - 5. The phrase drops out when
    // everything fits.
    EXPECT_EQ(QuickMoreHint(10, plan.Shown),
              QLatin1String("Your favourite apps: 5 more that do not fit here. Click to add or remove favourites."));
    EXPECT_EQ(QuickMoreHint(3, 3), QLatin1String("Your favourite apps. Click to add or remove favourites."));
}

TEST(QuickBarRules, TheSecondRowNeedsTheSettingAndATitleBlockFiftySixDown)
{
    // The setting and the title height must both allow the second row: 55 still gives one row, 56
    // gives two. The top row keeps its five cells either way, so the second gets the other five.
    const struct {
        bool TwoRows;
        int TitleBottom;
        int Second;
    } cases[] = {{false, 64, 0}, {true, 55, 0}, {true, 40, 0}, {true, 56, 5}, {true, 86, 5}};
    for (const auto& c : cases) {
        TQuickBarLimits limits = TenInNarrowRoom();
        limits.TwoRows = c.TwoRows;
        limits.TitleBottom = c.TitleBottom;
        const TQuickBarPlan plan = PlanQuickBar(limits);
        EXPECT_EQ(plan.Second, c.Second) << c.TitleBottom;
        EXPECT_EQ(plan.Height, c.Second ? 56 : 32);
        if (c.Second) {
            // The second row ends at the right limit, under More.
            EXPECT_EQ(QuickCellPlace(plan, limits, 9).X, 274 - 26);
            // Cell 5 opens the second row. Five cells counted back from 274 put it at 144, which
            // is left of the handle's right edge at 148, so this row runs on under the handle
            // where the top row leaves a gap.
            EXPECT_EQ(QuickCellPlace(plan, limits, 5).X, 274 - 5 * 26);
            EXPECT_EQ(QuickCellPlace(plan, limits, 5).Y, 30);
        }
    }
}

TEST(QuickBarRules, CellsKeepClearOfThePageTitleAndTheMenu)
{
    TQuickBarLimits limits = TenInNarrowRoom();
    // g is the larger of the title's right edge plus 12 and the left limit plus 24. The left run
    // would have to end at 76, before its start at 92, and the count must then be 0, not negative.
    limits.TitleRight = 80;  // g = 92: no room left of the handle
    TQuickBarPlan plan = PlanQuickBar(limits);
    EXPECT_EQ(plan.LeftCount, 0);
    EXPECT_EQ(plan.Top, 3);

    // No handle: the cells start after the title; right slots count from g.
    limits.HandleShown = false;
    plan = PlanQuickBar(limits);
    // Without a handle the row is a single run of 158, which holds 6 whole cells; the remaining 2
    // units are not enough for another.
    EXPECT_EQ(plan.Top, (274 - 24 - 92) / 26);
    EXPECT_EQ(plan.LeftCount, 0);

    // Narrower than the More cell: the bar is hidden and takes nothing.
    limits = TenInNarrowRoom();
    // This leaves a width of 23, one short of More. Moving the right limit to 274 below makes it
    // exactly 24, and the bar shows again.
    limits.Left = 250;
    limits.Right = 273;
    plan = PlanQuickBar(limits);
    EXPECT_FALSE(plan.Visible);
    EXPECT_EQ(plan.Taken, 0);
    EXPECT_EQ(plan.Top, 0);
    limits.Right = 274;
    EXPECT_TRUE(PlanQuickBar(limits).Visible);
    // The limits now cross, 250 against 240, and the width has to stop at 0 instead of becoming
    // -10.
    limits.Right = 240;  // right of the left limit: no width
    EXPECT_EQ(PlanQuickBar(limits).Width, 0);
}

TEST(QuickBarRules, OnlyCellsThatChangeRowsAnimate)
{
    // From and To are rows: 0 hidden, 1 top, 2 second. A hidden cell drops into the second row but
    // appears in the top row at once. Fresh stands for a newly built bar and turns that drop into
    // an immediate placing, so 0 to 2 is the pair whose answer depends on the flag.
    const struct {
        int From, To;
        bool Fresh;
        TQuickMove Move;
    } cases[] = {
        {1, 2, false, TQuickMove::DropDown}, {0, 2, false, TQuickMove::DropDown}, {2, 1, false, TQuickMove::DropUp},
        {0, 1, false, TQuickMove::AtOnce},   {0, 1, true, TQuickMove::AtOnce},    {0, 2, true, TQuickMove::AtOnce},
        {1, 1, false, TQuickMove::Stay},     {0, 0, true, TQuickMove::Stay},      {2, 0, false, TQuickMove::Hide},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickCellMove(c.From, c.To, c.Fresh), c.Move) << c.From << "->" << c.To << " fresh " << c.Fresh;
}

TEST(QuickBarRules, RightClickRowsFollowTheCellsPlaceAndKind)
{
    // The full menu in its order. The cases name what is left out, so a moved or additional row
    // fails the comparison too.
    const QString all[] = {QStringLiteral("Start"), QStringLiteral("Run as administrator"), QStringLiteral("Move left"),
                           QStringLiteral("Move right"), QStringLiteral("Remove from favourite apps"),
                           QStringLiteral("Show favourites on the Apps page")};
    // K is the cell's index in a bar of five: index 0 cannot move left and index 4 cannot move
    // right. Websites and built-in tools lose the administrator row instead.
    const struct {
        TQuickApp App;
        int K;
        QStringList Missing;
    } cases[] = {
        {App(0), 0, {QStringLiteral("Move left")}},
        {App(4), 4, {QStringLiteral("Move right")}},
        {App(2), 2, {}},
        {App(2, true), 2, {QStringLiteral("Run as administrator")}},
        {App(2, false, true), 2, {QStringLiteral("Run as administrator")}},
    };
    for (const auto& c : cases) {
        const QList<TQuickMenuRow> rows = QuickCellMenu(c.App, c.K, 5);
        QStringList expected{c.App.Name};
        for (const QString& caption : all)
            if (!c.Missing.contains(caption))
                expected << caption;
        EXPECT_EQ(Captions(rows), expected) << c.K;
        // The app's name heads the menu as a plain caption, so choosing it must do nothing.
        EXPECT_EQ(rows[0].Action, TQuickAction::None);
    }
    const QString tool = QuickCellHint(App(1, false, true));
    EXPECT_EQ(tool, QLatin1String("App 1 (built into Pelidorion): click to open it. Right-click to move it, or to "
                                  "take it out of your favourite apps."));
    EXPECT_EQ(QuickCellHint(App(1)),
              QLatin1String("App 1: click to start it. Right-click to move it, or to take it out of your favourite "
                            "apps."));
}

TEST(QuickBarRules, TheMoreMenuListsWhatDoesNotFit)
{
    // Without favourites a notice takes the place of the list. When all of them fit, as in the
    // next check, there is nothing to list and the edit row stands alone.
    EXPECT_EQ(Captions(QuickMoreMenu({}, 0)),
              (QStringList{QStringLiteral("No favourite apps yet"), QStringLiteral("Add or remove favourite apps...")}));
    EXPECT_EQ(Captions(QuickMoreMenu(Apps(3), 3)), QStringList{QStringLiteral("Add or remove favourite apps...")});
    QList<TQuickApp> apps = Apps(4);
    apps[3].Tool = true;
    // A pixmap with a size is enough to count as a picture; its content does not matter here.
    apps[2].Picture = QPixmap(16, 16);
    // Two of the four apps are shown in the bar, so the menu lists from index 2 on: App 2 with its
    // picture and App 3 with the glyph for tools.
    const QList<TQuickMenuRow> rows = QuickMoreMenu(apps, 2);
    EXPECT_EQ(Captions(rows), (QStringList{QStringLiteral("More favourite apps"), QStringLiteral("App 2"),
                                           QStringLiteral("App 3"), QStringLiteral("Add or remove favourite apps...")}));
    EXPECT_EQ(rows[0].Action, TQuickAction::None);
    EXPECT_TRUE(rows[1].Picture);
    EXPECT_EQ(rows[2].Glyph, u'\xE8EF');
    EXPECT_EQ(rows[3].Glyph, u'\xE734');
    // An app that is neither a tool nor has a picture gets a glyph of its own.
    EXPECT_EQ(QuickMoreMenu(Apps(1), 0)[1].Glyph, u'\xE774');
}

// ---- the window's bar -------------------------------------------------------------------

class FakeApps : public IQuickBarApps {
public:
    // The fake hands out this list as it stands at the time of the call, so a test changes the
    // favourites by assigning to it and then rebuilding the bar.
    QList<TQuickApp> Favorites;
    QStringList Launched;
    QStringList Moved;
    int ShownGroup = 0;
    QList<TQuickApp> QuickApps() override { return Favorites; }
    void LaunchById(const QString& id, bool asAdmin) override
    {
        // A start as administrator is recorded as "app2 admin", a plain one as "app2". Comparing
        // the whole string therefore also shows that no administrator rights were asked for.
        Launched << id + (asAdmin ? QStringLiteral(" admin") : QString());
    }
    void MoveFavoriteById(const QString& id, int delta) override { Moved << id + QString::number(delta); }
    void RemoveFavoriteById(const QString& id) override { Moved << id + QStringLiteral(" out"); }
    void ShowFavoritesGroup() override { ++ShownGroup; }
};

class QuickBarTest : public EnvTest {
protected:
    FakeApps Fake;

    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        ResetZoom();
        InstallLocalBackend();
        InstallQuickBar();
        // The hook keeps this fixture's address and ignores which window asks, so main windows and
        // pop-outs get the same favourites. It must not outlive the fixture.
        QuickBarHooks().Apps = [this](TMainForm&) -> IQuickBarApps* { return &Fake; };
    }
    void TearDown() override
    {
        // The hooks go first: they may refer to Fake or to locals of the test body, which are
        // already gone, and nothing in the rest of the clean-up should reach them.
        QuickBarHooks() = TQuickBarHooks();
        RemoveQuickBar();
        pelidor::test::SettleWindows();
        pelidor::test::ResetWindowState();
        ResetZoom();
    }
};

TEST_F(QuickBarTest, TheBarFollowsTheFavouritesAndAnimatesOnlyRowChanges)
{
    Fake.Favorites = Apps(12);
    TMainForm form;
    form.Settings().QuickAppsTwoRows = true;
    form.resize(1400, 800);
    form.show();
    TTopBarWidgets& bar = TopBarOf(form);
    bar.TopGripOn = false;  // every cell right of the page title
    bar.TopGrip->hide();
    // Left installed, the bar would also answer the top bar's own placings, and those would
    // disturb the animation counts. Direct calls to RebuildQuickBar and PlaceQuickBar work without
    // it.
    RemoveQuickBar();  // the placings below are the only ones
    RebuildQuickBar(form);
    const int left = 200;
    PlaceQuickBar(form, left, 1300);
    TQuickBarState state = QuickBarState(form);
    ASSERT_EQ(state.Count, 12);
    EXPECT_FALSE(bar.QuickBox->isHidden());
    EXPECT_EQ(state.Shown, 12);
    EXPECT_EQ(state.Rows.count(1), 12);
    EXPECT_EQ(state.Animations, 0);  // a rebuild stands in place at once
    EXPECT_EQ(state.Cells[3]->toolTip(), QuickCellHint(Fake.Favorites[3]));
    // The limits are given in the window's units, but cells and More are placed inside the box, so
    // left is subtracted: 1300 - 24 - 200 = 1076 before the change to pixels.
    EXPECT_EQ(state.More->pos(), QPoint(ToPixels(1300 - 24 - left), 0));
    // The row is packed against More: the last cell runs from 1050 to 1076, where More begins.
    EXPECT_EQ(state.Cells[11]->pos(), QPoint(ToPixels(1300 - 24 - 26 - left), ToPixels(3)));

    // Narrower: cells that leave the top row drop into the second; the others stay still.
    const int g = std::max(PageTitleRight(form) + 12, left + 24);
    // Room for exactly eight cells and More. It is built from g because the width of the page
    // title depends on the font in use.
    const int narrow = g + 24 + 8 * 26;
    PlaceQuickBar(form, left, narrow);
    state = QuickBarState(form);
    EXPECT_EQ(state.Rows.count(1), 8);
    // How many of the four displaced cells fit below is left open, so the later checks use
    // multiples of this number.
    const int second = int(state.Rows.count(2));
    ASSERT_GT(second, 0);
    EXPECT_EQ(state.Animations, second);
    EXPECT_EQ(bar.QuickBox->height(), ToPixels(56));

    // Wider again: they come back up with a drop of their own; nothing else moves rows.
    PlaceQuickBar(form, left, 1300);
    state = QuickBarState(form);
    EXPECT_EQ(state.Rows.count(1), 12);
    // Animations adds up since the rebuild: the drops down and the same number back up. A cell
    // that found no room in either row returns at once and adds nothing.
    EXPECT_EQ(state.Animations, 2 * second);
    EXPECT_EQ(bar.QuickBox->height(), ToPixels(32));

    // Without the second row they are hidden; coming back from hidden they stand at once.
    form.Settings().QuickAppsTwoRows = false;
    PlaceQuickBar(form, left, narrow);
    state = QuickBarState(form);
    // 12 - 8 = 4 cells have no row now. Hiding them is not a drop, so the animation count stays
    // the same here and on the way back.
    EXPECT_EQ(state.Rows.count(0), 4);
    EXPECT_EQ(state.More->toolTip(), QuickMoreHint(12, 8));
    PlaceQuickBar(form, left, 1300);
    EXPECT_EQ(QuickBarState(form).Animations, 2 * second);

    // A click starts the app; a right-click on a cell or on More is taken, elsewhere not.
    state = QuickBarState(form);
    pelidor::test::ClickMiddle(state.Cells[2]);
    EXPECT_EQ(Fake.Launched, QStringList{QStringLiteral("app2")});
    EXPECT_TRUE(QuickRightClickAt(form, state.Cells[0]->mapToGlobal(state.Cells[0]->rect().center())));
    EXPECT_TRUE(QuickRightClickAt(form, state.More->mapToGlobal(state.More->rect().center())));
    EXPECT_FALSE(QuickRightClickAt(form, form.mapToGlobal(QPoint(5, 300))));

    // Fewer favourites: the bar is made anew.
    Fake.Favorites = Apps(2);
    // The rebuild replaces the cells, so the state taken earlier no longer describes the bar and
    // is read again. The animation count starts over as well.
    RebuildQuickBar(form);
    EXPECT_EQ(QuickBarState(form).Count, 2);
    EXPECT_EQ(QuickBarState(form).Animations, 0);
}

TEST_F(QuickBarTest, TheBarFollowsTheTopBarWhileInstalledAndNotAfter)
{
    Fake.Favorites = Apps(5);
    {
        TMainForm form;  // nothing calls the bar: the top bar's own build and placing do
        form.resize(1400, 800);
        form.show();
        EXPECT_EQ(QuickBarState(form).Count, 5);
        EXPECT_EQ(QuickBarState(form).Shown, 5);
        // The placing has to overwrite this -1, so an Extra that was left alone can be told from
        // one that was set to 0.
        TopBarOf(form).Extra = -1;
        PlaceTopBar(form);
        EXPECT_GE(TopBarOf(form).Extra, 0);  // the bar answered the placing
    }
    // The inner block has already destroyed the first window, so the second one is built without
    // the bar from its start.
    RemoveQuickBar();
    TMainForm form;
    form.resize(1400, 800);
    form.show();
    EXPECT_EQ(QuickBarState(form).Count, 0);
    TopBarOf(form).Extra = -1;
    PlaceTopBar(form);
    EXPECT_EQ(TopBarOf(form).Extra, 0);  // nobody listens
}

TEST_F(QuickBarTest, WithoutAnAppsPageTheBarIsHiddenAndDoesNothing)
{
    Fake.Favorites = Apps(3);
    // The fake still offers three favourites, so an empty bar can come from this hook alone. It is
    // set before the window is made because the top bar's build already fills the bar.
    QuickBarHooks().AppsPageOpen = [](TMainForm&) { return false; };
    TMainForm form;
    form.resize(1200, 800);
    form.show();
    RebuildQuickBar(form);
    EXPECT_TRUE(TopBarOf(form).QuickBox->isHidden());
    EXPECT_EQ(QuickBarState(form).Count, 0);
    // The hidden box still has a position on the screen, and a point inside it must not count as a
    // hit.
    EXPECT_FALSE(QuickRightClickAt(form, TopBarOf(form).QuickBox->mapToGlobal(QPoint(2, 2))));
    EditFavoriteApps(form);
    EXPECT_EQ(Fake.ShownGroup, 0);
}

TEST_F(QuickBarTest, EditingFavouritesOpensTheAppsPageOfTheMainWindow)
{
    Fake.Favorites = Apps(1);
    TMainForm main;
    main.resize(1200, 800);
    main.show();
    // Starting on another page makes the tab check below mean something. The same step is repeated
    // before the pop-out's turn, so the first switch cannot satisfy the second check.
    main.ShowPage(piToday);
    EditFavoriteApps(main);
    EXPECT_EQ(Fake.ShownGroup, 1);
    EXPECT_EQ(main.Tabs()->currentIndex(), int(piApps));
    EXPECT_EQ(main.StatusText(),
              QLatin1String("Click the star on an app to add it to your favourite apps, or to take it out."));

    // A pop-out hands the edit to its main window.
    TPopOutWindow popOut(&main, piComputers, QString());
    main.ShowPage(piToday);
    EditFavoriteApps(popOut);
    EXPECT_EQ(Fake.ShownGroup, 2);
    EXPECT_EQ(main.Tabs()->currentIndex(), int(piApps));
}

TEST_F(QuickBarTest, AMainWindowRebuildsItsPopOutsFirstAndGoesOnAfterAFailure)
{
    Fake.Favorites = Apps(4);
    TMainForm main;
    TPopOutWindow broken(&main, piComputers, QString());
    TPopOutWindow popOut(&main, piComputers, QString());
    QList<TMainForm*> order;
    // The hooks go in after the three windows exist, so order is still empty when the rebuild
    // starts. With each window as its own owner, Apps can tell them apart and fail for one of
    // them.
    QuickBarHooks().Owner = [](TMainForm& form) { return &form; };  // each window on its own
    QuickBarHooks().PopOutWindows = [&](TMainForm&) { return QList<TMainForm*>{&broken, &popOut}; };
    QuickBarHooks().Apps = [&](TMainForm& owner) -> IQuickBarApps* {
        // Noted before the throw, so the failing window appears in order too.
        order << &owner;
        if (&owner == &broken)
            throw std::runtime_error("The Apps page is gone.");
        return &Fake;
    };
    RebuildQuickBar(main);
    // Apps may be asked more than once for a window, hence a lower bound. The first two entries
    // show that the pop-outs come in list order and before the main window.
    ASSERT_GE(order.size(), 3);
    EXPECT_EQ(order[0], &broken);
    EXPECT_EQ(order[1], &popOut);
    EXPECT_EQ(QuickBarState(main).Count, 4);
    // The failure stays with its own window: broken is left without cells, while the pop-out after
    // it and the main window still get their turn.
    EXPECT_EQ(QuickBarState(broken).Count, 0);
}

// The main window's embedded Apps page feeds its own bar and every pop-out's.
class AppsPage : public TEmbeddedPage, public FakeApps {
public:
    using TEmbeddedPage::TEmbeddedPage;
};

TEST_F(QuickBarTest, APopOutShowsTheFavouritesOfTheMainWindowsAppsPage)
{
    // This drops the fake from SetUp, so the bar has to find its favourites on the registered page
    // through the standard hooks.
    QuickBarHooks() = TQuickBarHooks();
    InstallEmbeddedPages();
    InstallPopOuts();
    AppsPage* page = nullptr;
    // The factory hands the page out through a reference to a local variable, so it has to be
    // unregistered before the test returns.
    RegisterPageFactory(piApps, [&page](TPageHost&, QWidget* parent) {
        page = new AppsPage(parent);
        page->Favorites = Apps(6);
        return page;
    });
    TMainForm main;
    main.resize(1400, 800);
    main.show();
    ASSERT_TRUE(page);
    RebuildQuickBar(main);
    EXPECT_EQ(QuickBarState(main).Count, 6);
    std::unique_ptr<TMainForm> popOut(OpenPopOut(main, piComputers, QString()));
    ASSERT_TRUE(popOut);
    ASSERT_EQ(QuickBarState(*popOut).Count, 6);
    // The click happens in the pop-out but is recorded by the main window's page, which shows that
    // both bars use the same source.
    pelidor::test::ClickMiddle(QuickBarState(*popOut).Cells[1]);
    EXPECT_EQ(page->Launched, QStringList{QStringLiteral("app1")});

    // Changed favourites: the main window rebuilds the pop-out's bar too.
    page->Favorites = Apps(3);
    RebuildQuickBar(main);
    EXPECT_EQ(QuickBarState(*popOut).Count, 3);
    popOut.reset();
    // The empty factory replaces the one that refers to page, which is about to go out of scope.
    RegisterPageFactory(piApps, {});
}

}  // namespace
