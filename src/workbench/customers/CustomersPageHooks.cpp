// The Customers page in the main window: its factory, the window's status line, menus
// and store changes for it, and the Next-visit and work-part hooks, which reach the main
// window's Customers and Documents pages (EmbeddedPages.h; nothing happens while no main
// window has them).

#include "workbench/customers/CustomersPage.h"

#include "app/EmbeddedPages.h"
#include "app/MainFormParts.h"
#include "workbench/detail/WorkPart.h"
#include "workbench/Workbench.h"

#include <QPointer>

namespace pelidor {

namespace {

void SetVisitHooks()
{
    OnVisitStatus = [](const QString& text) { ShowVisitError(text); };
    OnVisitShowCustomer = [](const QString& key, const QString& name, const JsonValue* computer,
                             const QString& itemId) {
        if (!PagesWindow(piCustomers))
            return;
        // The computer may belong to a work part that the page switch redraws: a copy goes on.
        const std::optional<JsonValue> copy = computer ? std::optional<JsonValue>(*computer) : std::nullopt;
        OpenVisitCustomer(key, name, copy ? &*copy : nullptr, itemId);
    };
    OnVisitOpenComputer = [](const QString& assetKey, const QString& assetName, bool onPage) {
        OpenVisitComputer(assetKey, assetName, onPage);
    };
}

}  // namespace

void InstallCustomersPage()
{
    InstallCustomersListPart(MainFormParts());
    RegisterPageFactory(piCustomers, [](TPageHost& host, QWidget* parent) -> TEmbeddedPage* {
        QPointer<TPageWindow> window(host.Window);
        auto menu = host.Menu;
        auto* page = new TCustomersPage(
            parent, host.Status,
            [window, menu](const QStringList& captions, const TMenuActions& actions, const QPoint& globalAt) {
                if (window && menu)
                    menu(captions, actions, QPointF(window->mapFromGlobal(globalAt)), {});
            });
        if (host.Window) {
            WorkbenchOf(*host.Window).Customers = page;
            QObject::connect(host.Window->Events(), &TWindowEvents::StoreChanged, page, [page](int what) {
                if (what == 0)
                    page->ComputersChanged();
            });
            page->SetListPart([window]() -> std::shared_ptr<const TCustomersListPart> {
                return window ? window->ListPartOfAnyBranchTags<TCustomersListPart>(kCustomersListPart) : nullptr;
            });
        }
        // Only a main window makes the page.
        SetVisitHooks();
        return page;
    });
    OpenRunHook = [](const QString& checklistId, const QString& runId) { OpenComputerRun(checklistId, runId); };
    LocalRunsSource = [] { return ComputerRuns(); };
}

}  // namespace pelidor
