#include "workbench/Workbench.h"

#include "app/EmbeddedPages.h"
#include "app/MainFormParts.h"
#include "app/Startup.h"
#include "app/shell/MainFormShell.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/TopBar.h"
#include "app/menus/WindowHover.h"
#include "app/shell/WindowKeys.h"
#include "look/HoverHelper.h"
#include "workbench/alerts/AlertsPage.h"
#include "workbench/detail/ComputerWindow.h"
#include "workbench/computers/BranchBar.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersShortcut.h"
#include "workbench/computers/ComputersTable.h"
#include "workbench/customers/CustomersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/computers/ComputersViewCopy.h"
#include "workbench/today/TodayPage.h"
#include "workbench/WorkbenchHover.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTabWidget>

namespace pelidor {

TWorkbench::TWorkbench(TPageWindow& form) : QObject(&form), FForm(form)
{
    setObjectName(QStringLiteral("Workbench"));
    // Without a close query every close of the main window is a real quit.
    connect(form.Events(), &TWindowEvents::Closing, this, [&form] {
        if (!form.IsPopOut() && !MainFormParts().Shell)
            CloseAllComputerWindows();
    });
    // The computer windows opened from this window's pages take the changed settings.
    connect(form.Events(), &TWindowEvents::DetailSettingsChanged, this, [] { ComputerWindowsSettingsChanged(); });
}

TWorkbench& WorkbenchOf(TPageWindow& form)
{
    if (auto* found = form.findChild<TWorkbench*>(QStringLiteral("Workbench"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TWorkbench(form);
}

void InstallWorkbench()
{
    TMainFormParts& parts = MainFormParts();
    AddStoreFiles([] { return QStringList{ComputerWindowsFileName()}; });
    // The pages are made by their page factories, at the window's build step of each.
    RegisterPageFactory(piToday, [](TPageHost& host, QWidget*) -> TEmbeddedPage* {
        TPageWindow& form = *host.Window;
        TTodayPage* today = TTodayPage::Build(form);
        WorkbenchOf(form).Today = today;
        return nullptr;
    });
    InstallTodayListPart(parts);
    RegisterPageFactory(piComputers, [](TPageHost& host, QWidget*) -> TEmbeddedPage* {
        TPageWindow& form = *host.Window;
        TComputersPage* page = TComputersPage::Build(form);
        WorkbenchOf(form).Computers = page;
        QObject::connect(form.Events(), &TWindowEvents::StoreChanged, page,
                         [page](int what) { page->StoreChanged(what); });
        QObject::connect(form.Events(), &TWindowEvents::Closing, page, [page] { page->KeepDetailWidth(); });
        QObject::connect(form.Events(), &TWindowEvents::DetailSettingsChanged, page, [page] {
            if (page->Detail())
                page->Detail()->SettingsChanged();
        });
        QObject::connect(form.Events(), &TWindowEvents::HealthColorsChanged, page,
                         [page](bool) { page->Table()->HealthColorsChange(); });
        return nullptr;
    });
    InstallComputersShortcuts();
    // The table's columns are keyed with every list from the start, so that a list asked for
    // before the table is made (at start, while its page waits) is keyed on the worker too.
    RegisterTableSortColumns();
    parts.RefreshToday = [](TPageWindow& form) {
        if (TTodayPage* today = WorkbenchOf(form).Today)
            today->Refresh();
    };
    InstallAlertsPage(parts);
    InstallComputersSeams();
    InstallCustomersPage();
    parts.ComputerWindowCount = [] { return ComputerWindowCount(); };
    // The tray menu, a real quit and the window's end close them through this hook.
    CloseAllComputerWindowsHook() = [] { CloseAllComputerWindows(); };
    parts.CloseOverlays = [](TPageWindow& form) {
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
    // The Settings page's ScreenConnect buttons act on its secret box, Show Syncro fields on the
    // computer its box names.
    SettingsHooks().ReadScreenConnectNow = [](TPageWindow& form) {
        ScReadClick(form, form.findChild<QLineEdit*>(QStringLiteral("ScreenConnectSecret")));
    };
    SettingsHooks().ForgetScSecret = [](TPageWindow& form) {
        ForgetScSecretClick(form, form.findChild<QLineEdit*>(QStringLiteral("ScreenConnectSecret")));
    };
    SettingsHooks().ShowSyncroFields = [](TPageWindow& form, const QString& computerText) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            page->ShowSyncroFieldsFor(computerText);
    };
    TopBarSeams().HidePickPanel = [](TPageWindow& form) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            page->HidePickPanel();
    };
    parts.KeyDown = [](TPageWindow& form, QKeyEvent* event) {
        TComputersPage* page = WorkbenchOf(form).Computers;
        return page && form.Tabs() && form.Tabs()->currentIndex() == piComputers && page->TypeIntoSearch(event);
    };
    WindowKeyHooks().ComputersPanelsPress = [](TPageWindow& form, Qt::MouseButton button, const QPoint& global) {
        TComputersPage* page = WorkbenchOf(form).Computers;
        return page && page->PanelsPress(button, global);
    };
    WindowKeyHooks().ComputersGrid = [](TPageWindow& form) -> QWidget* {
        TComputersPage* page = WorkbenchOf(form).Computers;
        return page && page->Table() ? page->Table()->Grid() : nullptr;
    };
}

}  // namespace pelidor
