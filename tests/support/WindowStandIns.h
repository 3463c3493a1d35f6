#pragma once
// Stand-ins for a main window's own parts and its pages, for the window a test makes
// (TMainForm(parts, pages)); a pop-out of that window takes them too. Each call set here
// replaces the real one on that window, also when set after the window was made; what is
// left empty goes to the real part (TWindowParts, TWindowPages).

#include "app/MainForm.h"
#include "app/WindowParts.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <map>

namespace pelidor::test {

class TStandInParts : public TWindowParts {
public:
    using TMenu = std::function<void(TMainForm&, const QStringList& items, const QList<std::function<void()>>& actions,
                                     const QPoint& at)>;
    std::function<void(TMainForm&)> ApplySettings;
    std::function<void(TMainForm&, int tab)> SelectTab;
    std::function<void(TMainForm&, bool quiet)> SyncroDownload;
    std::function<void(TMainForm&)> UpdateCheck;
    std::function<void(TMainForm&)> Shell;
    std::function<void(TMainForm&)> Hover;
    TMenu Menu;

    void ApplySettingsPage(TMainForm& form) override
    {
        ApplySettings ? ApplySettings(form) : TWindowParts::ApplySettingsPage(form);
    }
    void SelectSettingsTab(TMainForm& form, int tab) override
    {
        SelectTab ? SelectTab(form, tab) : TWindowParts::SelectSettingsTab(form, tab);
    }
    void StartSyncroDownload(TMainForm& form, bool quiet) override
    {
        SyncroDownload ? SyncroDownload(form, quiet) : TWindowParts::StartSyncroDownload(form, quiet);
    }
    void CheckForUpdate(TMainForm& form) override
    {
        UpdateCheck ? UpdateCheck(form) : TWindowParts::CheckForUpdate(form);
    }
    void CreateShell(TMainForm& form) override { Shell ? Shell(form) : TWindowParts::CreateShell(form); }
    void SetUpHover(TMainForm& form) override { Hover ? Hover(form) : TWindowParts::SetUpHover(form); }
    void ShowTextMenu(TMainForm& form, const QStringList& items, const QList<std::function<void()>>& actions,
                      const QPoint& at) override
    {
        Menu ? Menu(form, items, actions, at) : TWindowParts::ShowTextMenu(form, items, actions, at);
    }
};

// The window's pages: the builder set for a page index makes that page (a tab added at the
// end of the window's tabs, as a page step does); the others are the real ones.
class TStandInPages : public TWindowPages {
public:
    std::map<int, std::function<void(TMainForm&)>> Builders;

    void Build(TMainForm& form, int page) override
    {
        const auto found = Builders.find(page);
        if (found != Builders.end() && found->second)
            found->second(form);
        else
            TWindowPages::Build(form, page);
    }
};

}  // namespace pelidor::test
