#pragma once
// The calls of the main window into its own parts in src/app that a test may replace, and
// the window's page steps. The window holds one IWindowParts and one IWindowPages; a window
// made without them (the program's) gets TWindowParts and TWindowPages, which call the real
// parts, each behind its switch in TMainFormParts (off: the plain form written beside the
// call). A test that needs a stand-in derives from the real one, overrides the calls it
// replaces and hands the object to the window it makes (TMainForm's constructor); a pop-out
// window takes those of its main window. Nothing process-wide changes.

#include <QList>
#include <QPoint>
#include <QStringList>
#include <functional>

namespace pelidor {

class TMainForm;

class IWindowParts {
public:
    virtual ~IWindowParts() = default;
    // The Settings page's text boxes into the settings (off: nothing).
    virtual void ApplySettingsPage(TMainForm& form) = 0;
    // The Settings page shows the tab (off: nothing).
    virtual void SelectSettingsTab(TMainForm& form, int tab) = 0;
    // The RMM download of the Settings page (off: no download; the cached list is read again).
    virtual void StartSyncroDownload(TMainForm& form, bool quiet) = 0;
    // An update check that is not a manual one (off: nothing).
    virtual void CheckForUpdate(TMainForm& form) = 0;
    // The tray icon (off: none).
    virtual void CreateShell(TMainForm& form) = 0;
    // The hover helper and its registrations (off: none).
    virtual void SetUpHover(TMainForm& form) = 0;
    // The window's popup menu of captions and actions at a point of the window (off: none).
    virtual void ShowTextMenu(TMainForm& form, const QStringList& items, const QList<std::function<void()>>& actions,
                              const QPoint& at) = 0;
};

// The real parts: the Settings page (TMainFormParts::Settings), the update part (Updates),
// the shell (Shell), the hover helper (Hover) and the popup menus (PopupMenus).
class TWindowParts : public IWindowParts {
public:
    void ApplySettingsPage(TMainForm& form) override;
    void SelectSettingsTab(TMainForm& form, int tab) override;
    void StartSyncroDownload(TMainForm& form, bool quiet) override;
    void CheckForUpdate(TMainForm& form) override;
    void CreateShell(TMainForm& form) override;
    void SetUpHover(TMainForm& form) override;
    void ShowTextMenu(TMainForm& form, const QStringList& items, const QList<std::function<void()>>& actions,
                      const QPoint& at) override;
};

// The window's page steps: Build makes the page at a TPageIndex in a new tab at the end of
// the window's tabs. A page that makes no tab (or raises) leaves an empty page under its
// title in its place.
class IWindowPages {
public:
    virtual ~IWindowPages() = default;
    virtual void Build(TMainForm& form, int page) = 0;
};

// The real pages: Today, Computers and Alerts by their registered page factories
// (EmbeddedPages.h: RegisterPageFactory, filled by the workbench); Apps, Documents and
// Customers by the embedded pages (TMainFormParts::EmbeddedPages); Settings by the Settings
// page (TMainFormParts::Settings). Each missing one: the empty page.
class TWindowPages : public IWindowPages {
public:
    void Build(TMainForm& form, int page) override;
};

}  // namespace pelidor
