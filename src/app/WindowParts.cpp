#include "app/WindowParts.h"

#include "app/EmbeddedPages.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/menus/PopupMenu.h"
#include "app/menus/WindowHover.h"
#include "app/settings/SettingsPage.h"
#include "app/update/Update.h"
#include "sources/MainHooks.h"

namespace pelidor {

namespace {

// The window's Settings page while the Settings part is on; null otherwise.
TSettingsPage* OwnSettingsPage(TMainForm& form)
{
    return MainFormParts().Settings ? SettingsPageOf(form) : nullptr;
}

}  // namespace

void TWindowParts::ApplySettingsPage(TMainForm& form)
{
    if (TSettingsPage* page = OwnSettingsPage(form))
        page->ApplySettingsPage();
}

void TWindowParts::SelectSettingsTab(TMainForm& form, int tab)
{
    if (TSettingsPage* page = OwnSettingsPage(form))
        page->SelectSettingsTab(tab);
}

void TWindowParts::StartSyncroDownload(TMainForm& form, bool quiet)
{
    if (TSettingsPage* page = OwnSettingsPage(form)) {
        page->StartSyncroDownload(quiet);
        return;
    }
    // No download runs, so the cached list is what there is; it stops counting as not yet
    // known and is read again.
    ClearSyncroFirstLoadPending();
    form.RefreshComputers();
}

void TWindowParts::CheckForUpdate(TMainForm& form)
{
    if (MainFormParts().Updates)
        pelidor::CheckForUpdate(form, false);
}

void TWindowParts::CreateShell(TMainForm& form)
{
    if (MainFormParts().Shell)
        form.CreateShell();
}

void TWindowParts::SetUpHover(TMainForm& form)
{
    if (MainFormParts().Hover)
        pelidor::SetUpHover(form);
}

void TWindowParts::ShowTextMenu(TMainForm& form, const QStringList& items,
                                const QList<std::function<void()>>& actions, const QPoint& at)
{
    if (MainFormParts().PopupMenus)
        pelidor::ShowTextMenu(form, items, actions, at);
}

void TWindowPages::Build(TMainForm& form, int page)
{
    const TMainFormParts& parts = MainFormParts();
    switch (page) {
    case piToday:
    case piComputers:
    case piAlerts: BuildFactoryPage(form, page); break;
    case piApps:
    case piDocuments:
    case piCustomers:
        if (parts.EmbeddedPages)
            BuildEmbeddedPage(form, page);
        break;
    case piSettings:
        if (parts.Settings)
            BuildSettingsPage(form);
        break;
    default: break;
    }
}

}  // namespace pelidor
