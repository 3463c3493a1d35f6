#pragma once
// The pages that other parts of the program make for the main window: Today, Computers,
// Alerts, Apps, Customers and Documents. Each knows the window only as its TPageHost. Its subsystem
// registers a factory for the page's index once, before the first window is made; the
// window's build step makes the tab, asks the factory for the page, puts it into the tab's
// body and answers through TPageHost everything the page asks of the window (status
// line, menus, the dialog flag, the scan progress, navigation, the other pages).
//
// Without a registered factory the tab stays an empty page under its title. In a pop-out
// window only a Documents pop-out gets a page: the Documents factory is asked for a
// follower of the main window's page (TPageHost::Leader set, TPageHost::StartNav the
// place to open at).
//
// The calls below the factories are how the Next-visit list and a computer's work part
// reach the Customers and Documents pages of the main window.

#include "app/PageWindow.h"
#include "core/Profile.h"
#include "documents/index/DocIndex.h"
#include "look/IconGlyphs.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <Qt>
#include <functional>

class QTabWidget;

namespace pelidor {

class JsonValue;
class TMainForm;

using TPageActions = QList<std::function<void()>>;

// What a page may ask of the window that hosts it. Every member is set by the window
// before the factory runs.
struct TPageHost {
    TPageWindow* Window = nullptr;  // the hosting window, as its pages see it
    // The status line of the hosting window.
    std::function<void(const QString& text, bool isError)> Status;
    // What the status line shows now.
    std::function<QString()> StatusText;
    // The window's menu of captions and actions at a point of the page (its own coordinates
    // are mapped by the page: at is in the hosting window's coordinates), with icons.
    std::function<void(const QStringList& items, const TPageActions& actions, const QPointF& at,
                       const QList<TMenuIcon>& icons)>
        Menu;
    // The Documents page's context menu and swatch menu.
    std::function<void(const QStringList& items, const TPageActions& actions, const QPointF& at)> TextMenu;
    std::function<void(const QString& heading, const QList<TMenuSwatch>& swatches, const QStringList& items,
                       const TPageActions& actions, const QPointF& at)>
        SwatchMenu;
    // A modal dialog of the page opens (true) or closes (false); while open the window
    // ignores its history, zoom and typing keys.
    std::function<void(bool open)> Dialog;
    // The Apps page's favourites changed: the top bar's favourite-apps bar is rebuilt.
    std::function<void()> FavoritesChanged;
    // The Documents page's current index snapshot; null while there is no Documents page.
    std::function<IDocSnapshot()> Snapshot;
    // The Documents page's file scan: the status row's scan box and version label.
    std::function<void(bool scanning, double fraction, const QString& hint, const QString& filesText)> ScanProgress;
    // Opens the Settings page on its Documents tab.
    std::function<void()> ShowSettings;
    // A move inside the page that a history step may undo.
    std::function<void()> Navigate;
    // Opens a saved Computers shortcut (its name and its view text) in a Computers pop-out.
    std::function<void(const QString& name, const QString& view)> OpenComputers;

    // A Documents pop-out: the main window's Documents page to follow, and the place to open.
    class TEmbeddedPage* Leader = nullptr;
    QString StartNav;
};

// A page of a subsystem. The window owns it; the defaults do nothing and answer empty.
class TEmbeddedPage : public QWidget {
public:
    using QWidget::QWidget;

    // The page became the shown page of its window, or its window became active while
    // it is shown.
    virtual void PageShown() {}
    virtual void WindowActivated() {}
    // The profile (Documents and Apps settings) changed: read it again.
    virtual void ReloadProfile() {}
    // A right press at a global point while the page is shown; true when the page used it.
    virtual bool RightClickAt(const QPoint& global)
    {
        Q_UNUSED(global);
        return false;
    }
    // A key for the Documents page's collections (focused control, pointer in the window);
    // true when taken (key and text may be cleared).
    virtual bool CollectionsKey(QWidget* focused, const QPoint& pointer, int& key, QString& text,
                                Qt::KeyboardModifiers modifiers)
    {
        Q_UNUSED(focused);
        Q_UNUSED(pointer);
        Q_UNUSED(key);
        Q_UNUSED(text);
        Q_UNUSED(modifiers);
        return false;
    }
    // The Documents page's place (folder or collection) as text, for a pop-out.
    virtual QString NavState() const { return {}; }
    // Documents: shows the page at a navigation state (no search starts, no history entry).
    virtual void RestoreNav(const QString& state) { Q_UNUSED(state); }
    // Documents: one step back inside the page (only an open bar with onlyBox); true when
    // it took one.
    virtual bool StepBack(bool onlyBox)
    {
        Q_UNUSED(onlyBox);
        return false;
    }
    // Documents: the checklist view shows a checklist; its own Back.
    virtual bool ChecklistShown() const { return false; }
    virtual void ChecklistBack() {}
    // The Documents page's index snapshot.
    virtual IDocSnapshot Snapshot() const { return {}; }
    // Customers: selects the customer, pre-fills the computer of a new item (computer may
    // be null) and opens the item with that id (empty: none).
    virtual void ShowCustomer(const QString& key, const QString& name, const JsonValue* computer,
                              const QString& itemId)
    {
        Q_UNUSED(key);
        Q_UNUSED(name);
        Q_UNUSED(computer);
        Q_UNUSED(itemId);
    }
    // Documents: opens a checklist run; the checklist runs of the work part's computer.
    virtual void OpenChecklistRun(const QString& checklistId, const QString& runId)
    {
        Q_UNUSED(checklistId);
        Q_UNUSED(runId);
    }
    virtual QList<TCompRun> ComputerRuns() { return {}; }
    // The page's rows, drop-downs and trackers for the hosting window's hover helper.
    virtual void RegisterHover(class THoverHelper& hover) { Q_UNUSED(hover); }
    // The hint of a control of the page at a point of the window; empty: none.
    virtual QString HintAt(QWidget* control, const QPoint& windowPoint)
    {
        Q_UNUSED(control);
        Q_UNUSED(windowPoint);
        return {};
    }
    // Apps: the favourite apps for the quick bar are the page's own business; the bar asks
    // the page through the subsystem's own header.
};

// Makes the page for a host; parent is the tab's body. May raise: the build step reports it
// and the tab stays empty. Today, Computers and Alerts build their tab themselves through
// host.Window (each reads its header and holds a scroll area of its own): the factory gets the window's
// tabs as parent, and answers null.
using TPageFactory = std::function<TEmbeddedPage*(TPageHost& host, QWidget* parent)>;

// Registers the factory of piToday, piComputers, piAlerts, piApps, piCustomers or
// piDocuments (any other index is ignored); an empty factory removes it. An upward call, so
// a table: filled by the workbench (InstallWorkbench: Today, Computers, Alerts, Customers),
// the Documents page (InstallDocuments) and the Apps page (InstallApps). Without one the
// window builds its plain page.
void RegisterPageFactory(int page, TPageFactory factory);
TPageFactory PageFactory(int page);

// The window's page steps (TWindowPages): Today, Computers or Alerts made by its factory,
// which builds its own tab; Apps, Customers or Documents in a tab of the window's, its
// factory's page in the tab's body. Another index, or no factory for Today, Computers or
// Alerts: nothing (the window's plain page follows).
void BuildFactoryPage(TMainForm& form, int page);
void BuildEmbeddedPage(TMainForm& form, int page);

// The embedded pages of a window; null where none was made.
struct TEmbeddedPages {
    QWidget* AppsTab = nullptr;
    QWidget* CustomersTab = nullptr;
    QWidget* DocsTab = nullptr;
    TEmbeddedPage* Apps = nullptr;
    TEmbeddedPage* Customers = nullptr;
    TEmbeddedPage* Docs = nullptr;
    TPageHost Host;
};
TEmbeddedPages& EmbeddedPagesOf(TMainForm& form);
// The page at a tab index (piApps, piCustomers, piDocuments), else null.
TEmbeddedPage* EmbeddedPage(TPageWindow& window, int page);

// A right press at a global point for the window's page (piApps, piCustomers, piDocuments)
// while it is shown; true when the page used it.
bool ShownPageRightClickAt(TMainForm& form, int page, const QPoint& global);
// A key for the collections of the window's Documents page while it is shown (focused
// control, pointer in the window); true when taken (key and text may be cleared).
bool ShownDocsCollectionsKey(TMainForm& form, QWidget* focused, const QPoint& pointer, int& key, QString& text,
                             Qt::KeyboardModifiers modifiers);

// ---- the main window's Customers and Documents pages, for the workbench ---------------------
// The Next-visit list and a computer's work part (workbench) reach the Customers and
// Documents pages of the main window that built them by these calls, until that window
// goes; while no main window answers, each does nothing (or answers none).

// The main window whose Customers page (piCustomers: from the moment its tab is built) or
// Documents page (piDocuments: once the page was made) answers; null while none.
TMainForm* PagesWindow(int page);
// A failed load or save of the Next-visit list: red in the window's status line.
void ShowVisitError(const QString& text);
// A Next-visit item chosen in a computer's work part: the customer, the computer (null:
// none) and the item, on the Customers page.
void OpenVisitCustomer(const QString& customerKey, const QString& customerName, const JsonValue* computer,
                       const QString& itemId);
// The computer of an item: in the Computers list (showInList) or in its own window.
void OpenVisitComputer(const QString& assetKey, const QString& computerName, bool showInList);
// A checklist run chosen in a computer's work part, on the Documents page.
void OpenComputerRun(const QString& checklistId, const QString& runId);
// The checklist runs for a computer's work part.
QList<TCompRun> ComputerRuns();

// Opens a saved Computers shortcut (name, view text) in a Computers pop-out. An upward call,
// so a hook: filled by the workbench (ShortcutOpen.cpp, at InstallWorkbench); empty: nothing.
std::function<void(TPageWindow& form, const QString& name, const QString& view)>& OpenComputersShortcutSeam();

// The Computers page's answers to the window. Upward calls, so hooks: filled by the workbench
// (InstallComputersSeams, at InstallWorkbench); each left empty does nothing (FindComputerId: 0).
struct TComputersSeams {
    // The id of the computer with the asset key, else of the one computer with that name; 0: none.
    std::function<int(const QString& assetKey, const QString& name)> FindComputerId;
    // The Computers page opened for the computer (search, favourites and chips cleared).
    std::function<void(TPageWindow& form, int id)> ShowInList;
    // The computer's own window.
    std::function<void(TPageWindow& form, int id)> ShowWindow;
    // A pop-out's copy of the Computers page's view (PopOutWindow.h, CopyComputersView).
    std::function<void(TPageWindow& target, TPageWindow& origin)> CopyView;
};
TComputersSeams& ComputersSeams();

// The favourite-apps bar of the window's top bar is built again. Filled by the quick bar
// while it is installed (InstallQuickBar, emptied by RemoveQuickBar): the hook is the bar's
// switch, so that a window without the bar (tests) builds none; empty: nothing.
std::function<void(TMainForm& form)>& RebuildQuickBarSeam();

// The text for a computer of an item that the list does not hold.
QString ComputerNotFoundText(const QString& name);

// Runs action queued on the UI thread while the window lives; a failure is reported as
// what, then handed to failed when given.
void QueueOnWindow(TMainForm& form, const QString& what, std::function<void(TMainForm&)> action,
                   std::function<void(TMainForm&, const std::exception&)> failed = {});

// Switches the Apps, Customers and Documents pages on (TMainFormParts::EmbeddedPages). Once,
// before the first window. Each page hears of its showing, of the window's activation and of
// a changed profile through the window's events.
void InstallEmbeddedPages();

}  // namespace pelidor
