#include "workbench/Workbench.h"

#include "app/MainForm.h"
#include "app/MainFormShell.h"
#include "app/SettingsPage.h"
#include "app/TopBar.h"
#include "app/WindowHover.h"
#include "app/WindowKeys.h"
#include "look/HoverHelper.h"
#include "workbench/AlertsPage.h"
#include "workbench/ComputerWindow.h"
#include "workbench/BranchBar.h"
#include "workbench/ComputersPage.h"
#include "workbench/ComputersShortcut.h"
#include "workbench/CustomersPage.h"
#include "workbench/DetailPanel.h"
#include "workbench/ComputersTableView.h"
#include "workbench/ComputersViewCopy.h"
#include "workbench/TodayPage.h"
#include "workbench/WorkbenchHover.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTabWidget>

namespace pelidor {

TWorkbench::TWorkbench(TMainForm& form) : QObject(&form), FForm(form)
{
    setObjectName(QStringLiteral("Workbench"));
    // Without a close query every close of the main window is a real quit.
    connect(form.Events(), &TWindowEvents::Closing, this, [&form] {
        if (!form.IsPopOut() && !MainFormParts().CloseQuery)
            CloseAllComputerWindows();
    });
}

TWorkbench& WorkbenchOf(TMainForm& form)
{
    if (auto* found = form.findChild<TWorkbench*>(QStringLiteral("Workbench"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TWorkbench(form);
}

void InstallWorkbench()
{
    TMainFormParts& parts = MainFormParts();
    parts.BuildToday = [](TMainForm& form) {
        TTodayPage* today = TTodayPage::Build(form);
        WorkbenchOf(form).Today = today;
        // A whole new list refreshes the Today page of the main window while it is in front.
        QObject::connect(form.Events(), &TWindowEvents::StoreChanged, today, [&form](int what) {
            if (what == 0 && !form.IsPopOut() && form.Tabs() && form.Tabs()->currentIndex() == piToday)
                form.RefreshToday();
        });
    };
    parts.BuildComputers = [](TMainForm& form) {
        TComputersPage* page = TComputersPage::Build(form);
        WorkbenchOf(form).Computers = page;
        QObject::connect(form.Events(), &TWindowEvents::StoreChanged, page,
                         [page](int what) { page->StoreChanged(what); });
        QObject::connect(form.Events(), &TWindowEvents::Closing, page, [page] { page->KeepDetailWidth(); });
    };
    InstallComputersShortcuts();
    parts.RefreshToday = [](TMainForm& form) {
        if (TTodayPage* today = WorkbenchOf(form).Today)
            today->Refresh();
    };
    InstallAlertsPage(parts);
    InstallComputersSeams();
    InstallCustomersPage();
    parts.ComputerWindowCount = [] { return ComputerWindowCount(); };
    // The tray menu, a real quit and the window's end close them through this hook.
    CloseAllComputerWindowsHook() = [] { CloseAllComputerWindows(); };
    parts.DetailSettingsChanged = [](TMainForm& form) {
        if (TComputersPage* page = WorkbenchOf(form).Computers; page && page->Detail())
            page->Detail()->SettingsChanged();
        ComputerWindowsSettingsChanged();
    };
    parts.HealthColorsChange = [](TMainForm& form, bool on) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            page->Table()->HealthColorsChange(on);
    };
    parts.CloseOverlays = [](TMainForm& form) {
        TComputersPage* page = WorkbenchOf(form).Computers;
        if (page && page->PickPanelShown()) {
            page->HidePickPanel();
            return true;
        }
        if (page && page->AreaPanelShown()) {
            page->HideAreaPanel();
            return true;
        }
        return page && page->BranchBar() && page->BranchBar()->isVisible() && page->BranchBar()->CloseAsk();
    };
    RegisterWorkbenchHover();
    // The Settings page's ScreenConnect buttons act on its secret box.
    SettingsHooks().ReadScreenConnectNow = [](TMainForm& form) {
        ScReadClick(form, form.findChild<QLineEdit*>(QStringLiteral("ScreenConnectSecret")));
    };
    SettingsHooks().ForgetScSecret = [](TMainForm& form) {
        ForgetScSecretClick(form, form.findChild<QLineEdit*>(QStringLiteral("ScreenConnectSecret")));
    };
    TopBarSeams().HidePickPanel = [](TMainForm& form) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            page->HidePickPanel();
    };
    parts.KeyDown = [](TMainForm& form, QKeyEvent* event) {
        TComputersPage* page = WorkbenchOf(form).Computers;
        return page && form.Tabs() && form.Tabs()->currentIndex() == piComputers && page->TypeIntoSearch(event);
    };
    WindowKeyHooks().ComputersGrid = [](TMainForm& form) -> QWidget* {
        TComputersPage* page = WorkbenchOf(form).Computers;
        return page && page->Table() ? page->Table()->Grid() : nullptr;
    };
}

}  // namespace pelidor
