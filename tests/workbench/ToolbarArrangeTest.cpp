#include "look/Zoom.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/ComputersPage.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>

using namespace pelidor;
using pelidor::test::EnvTest;

namespace {

class ToolbarArrangeTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        InstallLocalBackend();
        InstallWorkbench();
    }
    void TearDown() override
    {
        pelidor::test::SettleWindows();
        pelidor::test::ResetWindowState();
        ResetZoom();
    }
};

// The moving controls go to the second row exactly when the first row is narrower than
// what its controls, their side margins and 220 for the search box need.
TEST_F(ToolbarArrangeTest, TheMovingControlsWrapOnePixelBelowWhatTheRowNeeds)
{
    std::unique_ptr<TMainForm> window;
    TComputersPage* page = pelidor::test::OpenSampleWindow(window);
    ASSERT_TRUE(page);
    window->show();
    window->ShowPage(piComputers);
    QApplication::processEvents();
    auto* bar = page->findChild<QWidget*>(QStringLiteral("Toolbar"));
    auto* second = page->findChild<QWidget*>(QStringLiteral("Toolbar2"));
    ASSERT_TRUE(bar && second);
    int need = 0;
    for (int width = 2000; width > 300 && need == 0; --width) {
        bar->resize(width, bar->height());
        if (!second->isHidden())
            need = width + 1;
    }
    ASSERT_GT(need, 0);
    bar->resize(need, bar->height());
    EXPECT_TRUE(second->isHidden());
    bar->layout()->activate();
    // Every gap beside the fixed controls counted: the search box keeps its 220.
    EXPECT_GE(page->Search()->width(), ToPixels(220) - 1);
    bar->resize(need - 1, bar->height());
    EXPECT_FALSE(second->isHidden());
    bar->resize(need + 40, bar->height());
    EXPECT_TRUE(second->isHidden());
}

}  // namespace
