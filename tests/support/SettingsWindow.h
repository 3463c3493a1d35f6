#pragma once
// The tests of the Settings page in a main window: what each installs before it and
// resets after it, the window they open and a change of the settings file.

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/settings/SettingsPage.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <functional>
#include <memory>

namespace pelidor::test {

class SettingsWindowTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        InstallLocalBackend();
        InstallSettingsPage();
        pelidor::testing::SetErrorBoxHook([](const QString&) {});
    }
    void TearDown() override
    {
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        ResetWindowState();
        SettingsHooks() = {};
        SettingsParts() = {};
        pelidor::testing::SetErrorBoxHook({});
    }
    // Changes the settings file the next window reads.
    static void Save(const std::function<void(TAppSettings&)>& change)
    {
        TAppSettings settings;
        settings.Load();
        change(settings);
        settings.Save();
    }
    // A main window, 1600 × 900, showing the Settings page.
    TSettingsPage& Open()
    {
        Form = std::make_unique<TMainForm>();
        Form->resize(1600, 900);
        Form->show();
        Form->ShowPage(piSettings);
        SettleWindows();
        TSettingsPage* page = SettingsPageOf(*Form);
        EXPECT_NE(page, nullptr);
        return *page;
    }

    std::unique_ptr<TMainForm> Form;
};

}  // namespace pelidor::test
