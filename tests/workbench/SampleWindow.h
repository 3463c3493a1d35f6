#pragma once
// A main window on the sample data for the tests of the Computers page's table and
// menus: the window's parts reset around each test, the window's popup menus caught as
// captions and actions instead of being shown (its stand-in parts).

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Basics.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowStandIns.h"
#include "support/WindowState.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/Workbench.h"

#include <functional>
#include <memory>

namespace pelidor::test {

// Makes form a 1200 x 760 main window on the sample data with its list loaded (change
// edits the settings file first; parts are the window's stand-in parts, null: none) and
// gives its Computers page.
inline TComputersPage* OpenSampleWindow(std::unique_ptr<TMainForm>& form,
                                        const std::function<void(TAppSettings&)>& change = {},
                                        std::shared_ptr<IWindowParts> parts = {})
{
    TAppSettings settings;
    settings.Load();
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = QStringLiteral("demo");
    settings.ApplyMode();
    if (change)
        change(settings);
    settings.Save();
    form = std::make_unique<TMainForm>(std::move(parts));
    form->resize(1200, 760);
    EXPECT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
    SettleWindows();
    return WorkbenchOf(*form).Computers;
}

class SampleWindowTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        InstallLocalBackend();
        InstallWorkbench();
        pelidor::testing::SetErrorBoxHook([](const QString&) {});
        Parts = std::make_shared<TStandInParts>();
        Parts->Menu = [this](TMainForm&, const QStringList& items, const QList<std::function<void()>>& actions,
                             const QPoint&) {
            MenuItems = items;
            MenuActions = actions;
        };
    }
    void TearDown() override
    {
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        ResetWindowState();
        pelidor::testing::SetErrorBoxHook({});
    }
    // The main window on the sample data with its list loaded; change edits the settings
    // file first.
    TComputersPage& OpenSample(const std::function<void(TAppSettings&)>& change = {})
    {
        Page = OpenSampleWindow(Form, change, Parts);
        return *Page;
    }
    static int IdNamed(const QString& name)
    {
        const JsonValue* list = ComputerStore().Computers();
        for (int i = 0; list && i < list->Count(); ++i)
            if (JStr(list->At(i), u"name") == name)
                return JInt(list->At(i), u"id");
        return 0;
    }

    std::unique_ptr<TMainForm> Form;
    TComputersPage* Page = nullptr;
    // The window's parts: its text menus are caught here; a test may set more.
    std::shared_ptr<TStandInParts> Parts;
    QStringList MenuItems;
    QList<std::function<void()>> MenuActions;
};

}  // namespace pelidor::test
