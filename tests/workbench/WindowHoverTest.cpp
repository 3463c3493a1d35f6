#include "app/MainForm.h"
#include "app/WindowHover.h"
#include "workbench/TodayPage.h"
#include "workbench/Workbench.h"

#include "look/HoverHelper.h"
#include "look/Pointer.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QListWidget>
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
        pelidor::testing::SetPointer({}, {});
        pelidor::test::SettleWindows();
        pelidor::test::ResetWindowState();
        ResetZoom();
        SetClock(nullptr);
    }
};

TEST_F(WindowHoverTest, TheWindowsHelperLightsTheNeedsRowsAndShowsMenuHints)
{
    std::unique_ptr<TMainForm> window;
    pelidor::test::OpenSampleWindow(window);
    TMainForm& form = *window;
    THoverHelper* helper = HoverHelperOf(&form);
    ASSERT_TRUE(helper);
    helper->Timer()->stop();
    QListWidget* needs = WorkbenchOf(form).Today->NeedsList();
    EXPECT_EQ(helper->RowsCount(), 1);
    EXPECT_EQ(helper->HoveredRow(needs), -1);

    form.show();
    form.ShowPage(piToday);
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.RefreshToday();
    ASSERT_GT(needs->count(), 0);
    ASSERT_TRUE(form.isActiveWindow());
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
    Clock->Advance(600);
    helper->Tick();
    EXPECT_TRUE(helper->BalloonShown());
    EXPECT_EQ(helper->BalloonText(), button->toolTip());
}

}  // namespace
