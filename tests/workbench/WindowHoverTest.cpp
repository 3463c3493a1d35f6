/*
 * Tests what the mouse pointer does in the main window, and how the filter pickers are laid out
 * above the computer table. The window tests open a sample window, stop on a fake pointer, then
 * call the helper's Tick by hand while a manual clock moves, so rows, balloons and picker panels
 * change only at steps the test chooses. Pointer, clock and zoom are state shared beyond one
 * window, which is why the fixture puts them back after a test. The layout tests need no window
 * and check plain rectangles worked out from a row width.
 */
#include "app/MainForm.h"
#include "app/menus/WindowHover.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/today/TodayPage.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchHover.h"

#include "look/HoverHelper.h"
#include "look/Pointer.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ManualClock;

namespace {

// A main window on the sample data, with its hover helper made by its build step.
class WindowHoverTest : public EnvTest {
protected:
    // Some sample computers were last seen 46 days before: they need a look.
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC));

    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        SetClock(Clock);
        InstallLocalBackend();
        InstallWorkbench();
        InstallWindowHover();
    }
    void TearDown() override
    {
        // The pointer hooks hold references to a form that died with the test body, so they are
        // dropped before anything else in the teardown can ask where the pointer is.
        pelidor::testing::SetPointer({}, {});
        pelidor::test::SettleWindows();
        pelidor::test::ResetWindowState();
        ResetZoom();
        SetClock(nullptr);
    }
    // The pointer rests at a point of the window.
    static void PointAt(TMainForm& form, const QPoint& point)
    {
        // The three hooks answer where the pointer is, which buttons are down, and which widget
        // lies at a global point. The position is mapped anew at each question, so it stays right
        // if the window moves.
        pelidor::testing::SetPointer([&form, point] { return form.mapToGlobal(point); }, [] { return Qt::NoButton; },
                                     [&form](const QPoint& global) { return form.childAt(form.mapFromGlobal(global)); });
    }
    static void Activate(TMainForm& form)
    {
        form.show();
        form.activateWindow();
        // Marks the window active inside Qt at once, without waiting for the window system to hand
        // over the focus.
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
    }
};

TEST_F(WindowHoverTest, TheWindowsHelperLightsTheNeedsRowsAndShowsMenuHints)
{
    std::unique_ptr<TMainForm> window;
    pelidor::test::OpenSampleWindow(window);
    TMainForm& form = *window;
    THoverHelper* helper = HoverHelperOf(&form);
    ASSERT_TRUE(helper);
    // From here the test itself calls Tick, so the hover state is read between known steps.
    helper->TickByHand();
    QListWidget* needs = WorkbenchOf(form).Today->NeedsList();
    EXPECT_EQ(helper->RowsCount(), 2);  // with the detail panel's pick list
    EXPECT_EQ(helper->HoveredRow(needs), -1);

    form.show();
    form.ShowPage(piToday);
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.RefreshToday();
    ASSERT_GT(needs->count(), 0);
    ASSERT_TRUE(form.isActiveWindow());
    // The row must really be in view, because childAt finds a widget by its place in the form.
    // Nested scroll areas are each scrolled, and the point is taken only after the events have
    // run.
    for (QWidget* w = needs->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(needs, 0, 0);
    QApplication::processEvents();
    const QPoint row = needs->viewport()->mapTo(&form, needs->visualItemRect(needs->item(0)).center());
    pelidor::testing::SetPointer([&] { return form.mapToGlobal(row); }, [] { return Qt::NoButton; },
                                 [&](const QPoint& global) { return form.childAt(form.mapFromGlobal(global)); });
    helper->Tick();
    EXPECT_EQ(helper->HoveredRow(needs), 0);

    // A menu button's hint shows as the program's balloon.
    QPushButton* button = form.MenuButtons().value(piComputers);
    ASSERT_TRUE(button && !button->toolTip().isEmpty());
    const QPoint over = button->mapTo(&form, button->rect().center());
    pelidor::testing::SetPointer([&] { return form.mapToGlobal(over); }, [] { return Qt::NoButton; },
                                 [&](const QPoint& global) { return form.childAt(form.mapFromGlobal(global)); });
    helper->Tick();
    // The first Tick finds the pointer on the button, and the balloon is expected only at a Tick
    // after the clock has moved on.
    Clock->Advance(600);
    helper->Tick();
    EXPECT_TRUE(helper->BalloonShown());
    EXPECT_EQ(helper->BalloonText(), button->toolTip());
}

TEST_F(WindowHoverTest, WithTheSwitchOffBalloonsShowButNoPickerOpens)
{
    for (const bool on : {false, true}) {
        std::unique_ptr<TMainForm> window;
        TComputersPage* page = pelidor::test::OpenSampleWindow(window, [on](TAppSettings& s) { s.HoverActivate = on; });
        TMainForm& form = *window;
        THoverHelper* helper = HoverHelperOf(&form);
        ASSERT_TRUE(helper && page);
        helper->TickByHand();
        // Nine pickers, Search in and the branch variables; the detail panel's Pick.
        EXPECT_GE(helper->DropDownCount(), 11);
        Activate(form);
        form.ShowPage(piComputers);
        QApplication::processEvents();
        QLineEdit* picker = page->PickEdits()[int(TFilterKind::fkStatus)];
        ASSERT_TRUE(picker->isVisible());
        PointAt(form, picker->mapTo(&form, picker->rect().center()));
        helper->Tick();
        // Both rounds take the same steps, so the switch alone decides between the balloon and the
        // picker's panel.
        Clock->Advance(200);
        helper->Tick();
        Clock->Advance(600);
        helper->Tick();
        EXPECT_EQ(page->PickPanelShown(), on) << on;
        if (!on) {
            EXPECT_TRUE(helper->BalloonShown());
            EXPECT_EQ(helper->BalloonText(), picker->toolTip());
        } else {
            EXPECT_EQ(page->PickKind(), TFilterKind::fkStatus);
        }
        EXPECT_EQ(ToolHoverSwitch(), on);
        window.reset();
        // The switch is asked for without naming a window, so it must not outlive the one that set
        // it. The second round proves this, since it was on just before the reset.
        EXPECT_FALSE(ToolHoverSwitch());
    }
}

TEST_F(WindowHoverTest, ATableRowLightsUnderThePointerAndGoesBackWithOneRepaint)
{
    std::unique_ptr<TMainForm> window;
    TComputersPage* page = pelidor::test::OpenSampleWindow(window, [](TAppSettings& s) { s.ComputerView = 2; });
    TMainForm& form = *window;
    THoverHelper* helper = HoverHelperOf(&form);
    ASSERT_TRUE(helper && page);
    helper->TickByHand();
    Activate(form);
    form.ShowPage(piComputers);
    page->ViewButtonClick(cvTable);
    QApplication::processEvents();
    TComputersTable* table = page->Table();
    QTableView* grid = table->Grid();
    ASSERT_TRUE(grid->isVisible());
    ASSERT_GT(table->RowCount(), 2);
    test::TPaintCounter counter(grid->viewport());

    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    PointAt(form, grid->viewport()->mapTo(&form, second.center()));
    helper->Tick();
    EXPECT_EQ(table->HoverRow(), 1);

    // Out of the table: back to -1, painted once however often the pointer moves outside.
    QApplication::processEvents();
    // Paints still waiting from the row lighting up are run first, so the count holds only what
    // leaving the table causes.
    counter.Paints = 0;
    PointAt(form, page->Search()->mapTo(&form, page->Search()->rect().center()));
    helper->Tick();
    EXPECT_EQ(table->HoverRow(), -1);
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    PointAt(form, page->Search()->mapTo(&form, QPoint(2, 2)));
    helper->Tick();
    QApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);

    // A hidden table has no hover row either.
    PointAt(form, grid->viewport()->mapTo(&form, second.center()));
    helper->Tick();
    EXPECT_EQ(table->HoverRow(), 1);
    page->ViewButtonClick(cvCustomers);
    QApplication::processEvents();
    // Passes the very viewport and point that gave row 1 above, so only the grid being hidden can
    // explain the -1.
    TrackTableHover(*table, grid->viewport(), grid->viewport()->mapTo(&form, second.center()));
    EXPECT_EQ(table->HoverRow(), -1);
}

TEST(FilterRowLayout, PickersShareTheRowAndKeepThreeQuartersOfTheirWidth)
{
    const QList<int> threeQuarters{142, 90, 120, 105, 105, 105, 90, 112, 105};
    // The nine widths add up to 974 and the eight gaps of 8 to 64, so 1038 is the exact fit. At
    // 1000 and 600 the pickers keep these widths and run past the row.
    for (const int width : {1038, 1000, 600}) {
        const QList<QRect> places = FilterRowPlaces(width, {});
        ASSERT_EQ(places.size(), 9);
        int x = 0;
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(places[i], QRect(x, 0, threeQuarters[i], 30)) << width << " " << i;
            x += threeQuarters[i] + 8;
        }
    }
    // Wider: in proportion, the last one to the row's end.
    const QList<QRect> wide = FilterRowPlaces(1364, {});
    // 1364 less the 64 for gaps leaves 1300, where the first picker is 190 wide. QRect's right()
    // is the last pixel inside, hence the + 1.
    EXPECT_EQ(wide[0].width(), 190);
    EXPECT_EQ(wide[8].right() + 1, 1364);
    const QList<QRect> wider = FilterRowPlaces(1500, {});
    // The room is now 1500 - 64 = 1436. The first picker gets 209 (209.88 cut down), so the second
    // starts at 217 and is 132 wide.
    EXPECT_EQ(wider[1], QRect(int(190 * 1436.0 / 1300) + 8, 0, int(120 * 1436.0 / 1300), 30));
    EXPECT_EQ(wider[8].right() + 1, 1500);
    // A missing picker leaves a gap of nothing; no room gives nothing.
    QList<bool> present(9, true);
    present[1] = false;
    const QList<QRect> gap = FilterRowPlaces(1000, present);
    EXPECT_TRUE(gap[1].isEmpty());
    EXPECT_EQ(gap[2].x(), 142 + 8);
    // The eight gaps alone use up all 64 pixels.
    EXPECT_TRUE(FilterRowPlaces(64, {})[0].isEmpty());
}

TEST(FilterRowLayout, APickerTooNarrowForItsPromptGrowsAndWhatRunsPastTheRowWraps)
{
    QList<int> least(9, 60);
    least[7] = 130;  // "In ScreenConnect..." wants more than 112
    // At 1400 the eighth picker's share is already about 154, above the 130 it needs, so nothing
    // grows and one row is enough.
    const TFilterRowPlaces one = FitFilterRow(1400, least);
    EXPECT_EQ(one.Height, 30);
    EXPECT_EQ(one.Rects[8].right() + 1, 1400);
    const TFilterRowPlaces narrow = FitFilterRow(1000, least);
    EXPECT_EQ(narrow.Rects[7].width(), 130);
    for (const QRect& r : narrow.Rects)
        EXPECT_LE(r.right() + 1, 1000);
    // With the eighth picker at 130, the ninth would start at 951 and end at 1056, past 1000. It
    // moves to a second row at y 34, that is 30 plus a gap of 4, and the height becomes 34 + 30 =
    // 64.
    EXPECT_EQ(narrow.Height, 64);
    EXPECT_EQ(narrow.Rects[8].topLeft(), QPoint(0, 34));
    EXPECT_EQ(narrow.Rects[8].width(), 105);
}

}  // namespace
