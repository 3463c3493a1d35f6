/*
 * Puts pages made by registered factories into a main window's tabs and carries calls between the
 * two. A factory has to be registered before its page is built: the build step looks it up and
 * hands it the window's host of callbacks. Apps, Customers and Documents are then kept in a record
 * owned by a child object of that window. Calls the other way, such as opening a visit's customer
 * or a checklist run, find their window through two static guarded pointers and come to nothing
 * while none is set. The statics have no lock, so calls belong on the GUI thread.
 */
#include "app/EmbeddedPages.h"

#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/shell/WindowKeys.h"
#include "computers/NextVisit.h"
#include "look/TextFit.h"
#include "look/Widgets.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace pelidor {

namespace {

// Hands out the slot itself, so that registering writes and looking up reads the same variable.
TPageFactory& FactorySlot(int page)
{
    static TPageFactory today, computers, alerts, apps, customers, documents, none;
    switch (page) {
    case piToday: return today;
    case piComputers: return computers;
    case piAlerts: return alerts;
    case piApps: return apps;
    case piCustomers: return customers;
    case piDocuments: return documents;
    // The shared slot is emptied at each call: a factory registered for another page lands here
    // and is gone by the next lookup, which returns an empty function.
    default: none = {}; return none;
    }
}

// The main window whose Customers and Documents pages answer the workbench's calls.
struct TPagesWindows {
    QPointer<TMainForm> Customers;
    QPointer<TMainForm> Documents;
};
TPagesWindows& PagesWindows()
{
    static TPagesWindows windows;
    return windows;
}
void ForgetPagesWindow()
{
    PagesWindows() = {};
}

// The pages of one window, a child of the window.
class TPagesHolder : public QObject {
public:
    explicit TPagesHolder(TMainForm& form) : QObject(&form)
    {
        // EmbeddedPagesOf and the build steps find the holder by this name. The class declares no
        // Q_OBJECT, so findChild cannot tell its type: no other direct child of the window may
        // bear the name, or it would be cast to a holder.
        setObjectName(QStringLiteral("EmbeddedPages"));
        // The Documents page reads its profile first, then Apps.
        connect(form.Events(), &TWindowEvents::ProfileChanged, this, [this] {
            for (TEmbeddedPage* page : {Pages.Docs, Pages.Apps})
                if (page)
                    page->ReloadProfile();
        });
    }
    ~TPagesHolder() override
    {
        // Pop-outs never set the flag, so closing one leaves the main window's pointers in place.
        if (AnswersPages)
            ForgetPagesWindow();
    }
    TEmbeddedPages Pages;
    bool AnswersPages = false;
};

// The host of a window's pages: every callback reaches the window through a guard.
void FillHost(TMainForm& form, TPageHost& host)
{
    // Each lambda holds its own copy of the guard. A callback that runs after the window is gone
    // does nothing or returns an empty value.
    QPointer<TMainForm> guard = &form;
    host.Window = &form;
    host.Status = [guard](const QString& text, bool isError) {
        if (guard)
            guard->ShowStatus(text, isError);
    };
    host.StatusText = [guard] { return guard ? guard->StatusText() : QString(); };
    host.Menu = [guard](const QStringList& items, const TPageActions& actions, const QPointF& at,
                        const QList<TMenuIcon>& icons) {
        if (guard)
            ShowMenu(*guard, items, actions, at, icons);
    };
    host.TextMenu = [guard](const QStringList& items, const TPageActions& actions, const QPointF& at) {
        if (guard)
            ShowTextMenu(*guard, items, actions, at);
    };
    host.SwatchMenu = [guard](const QString& heading, const QList<TMenuSwatch>& swatches, const QStringList& items,
                              const TPageActions& actions, const QPointF& at) {
        if (guard)
            ShowSwatchMenu(*guard, heading, swatches, items, actions, at);
    };
    host.Dialog = [guard](bool open) {
        if (guard)
            guard->SetModalDialog(open);
    };
    host.FavoritesChanged = [guard] {
        // The seam returns a stored function that may be empty, hence the test; the second pair of
        // parentheses calls it.
        if (guard && RebuildQuickBarSeam())
            RebuildQuickBarSeam()(*guard);
    };
    host.Snapshot = [guard]() -> IDocSnapshot {
        if (!guard)
            return {};
        // Looked up at each call, because the host is filled before the Documents page is made.
        // Until then the snapshot is an empty one.
        TEmbeddedPage* docs = EmbeddedPagesOf(*guard).Docs;
        return docs ? docs->Snapshot() : IDocSnapshot();
    };
    host.ScanProgress = [guard](bool scanning, double fraction, const QString& hint, const QString& filesText) {
        if (guard)
            guard->ShowScanProgress(scanning, fraction, hint, filesText);
    };
    host.ShowSettings = [guard] {
        if (guard)
            guard->ShowSettingsTab(4);
    };
    host.Navigate = [guard] {
        if (guard)
            guard->RememberPlace();
    };
    host.OpenComputers = [guard](const QString& name, const QString& view) {
        if (guard && OpenComputersShortcutSeam())
            OpenComputersShortcutSeam()(*guard, name, view);
    };
}

// Zoomed in, or in a small window, the page may need more room than the window has: it
// scrolls then rather than lay its parts over one another. The Customers page fits its
// parts to any height itself, and scrolls only sideways.
void ScrollWhenCramped(TEmbeddedPage* page, QWidget* tab, TScrollWays ways = TScrollWays::DownAndSideways)
{
    // Needs the page already placed in its body, since the parent is taken from the page. A null
    // page, as EmbedPage returns without a factory, is passed over.
    if (page)
        ScrollWhenTooHigh(page->parentWidget(), page, tab->objectName() + QStringLiteral("Scroll"), ways);
}

// The page of the factory in the tab's body, filling it; null without a factory.
TEmbeddedPage* EmbedPage(TMainForm& form, int page, QWidget* tab)
{
    const TPageFactory factory = PageFactory(page);
    // Leaves before AddPageBody, so a tab without a factory gets no body either.
    if (!factory)
        return nullptr;
    TEmbeddedPages& pages = EmbeddedPagesOf(form);
    QWidget* body = form.AddPageBody(tab);
    TEmbeddedPage* made = factory(pages.Host, body);
    if (!made)
        return nullptr;
    // A factory may have given the page another parent or none. Under the body it is destroyed
    // together with the tab.
    if (made->parentWidget() != body)
        made->setParent(body);
    body->layout()->setContentsMargins(0, 0, 0, 0);
    body->layout()->addWidget(made);
    // The page hears of its own showing and of the window's activation while it is shown.
    QObject::connect(form.Events(), &TWindowEvents::PageShown, made, [made, page](int shown) {
        if (shown == page)
            made->PageShown();
    });
    // The page is the context object of both connections, so they end with it and the captured
    // pointer is not used afterwards. The signal reaches every embedded page, hence the comparison
    // with the page's own index.
    QObject::connect(form.Events(), &TWindowEvents::WindowActivated, made, [made, page](int shown) {
        if (shown == page)
            made->WindowActivated();
    });
    return made;
}

void BuildApps(TMainForm& form)
{
    TEmbeddedPages& pages = EmbeddedPagesOf(form);
    // The tab is added in a pop-out too, before the return below: pages are addressed by tab
    // index, and a missing tab would shift all later ones.
    pages.AppsTab = form.AddPage(QStringLiteral("Apps"));
    FollowShownPage(form);
    if (form.IsPopOut())
        return;
    pages.Apps = EmbedPage(form, piApps, pages.AppsTab);
    ScrollWhenCramped(pages.Apps, pages.AppsTab);
    // The quick bar follows the page; built after the top bar, the bar takes it in now.
    if (pages.Apps && RebuildQuickBarSeam())
        RebuildQuickBarSeam()(form);
}

void BuildCustomers(TMainForm& form)
{
    // Also creates the holder when there is none yet, which is why the findChild below needs no
    // null check.
    TEmbeddedPages& pages = EmbeddedPagesOf(form);
    pages.CustomersTab = form.AddPage(QStringLiteral("Customers"));
    if (form.IsPopOut())
        return;
    // The hooks and the badge first: a page that fails to build leaves them working.
    form.findChild<TPagesHolder*>(QStringLiteral("EmbeddedPages"), Qt::FindDirectChildrenOnly)->AnswersPages = true;
    PagesWindows().Customers = &form;
    form.SubscribeVisitBadge();
    // Queued, so the lists are read after this build step has returned; the setting is looked at
    // then, not now.
    QueueOnWindow(form, QStringLiteral("Reading the Next visit lists"), [](TMainForm& window) {
        if (window.Settings().HasMsp())
            ReloadVisitItems();
    });
    pages.Customers = EmbedPage(form, piCustomers, pages.CustomersTab);
    ScrollWhenCramped(pages.Customers, pages.CustomersTab, TScrollWays::Sideways);
}

// A pop-out gets the page only when it was opened for Documents and its main window already has a
// Documents page to follow. Otherwise its tab stays empty.
void BuildDocuments(TMainForm& form)
{
    TEmbeddedPages& pages = EmbeddedPagesOf(form);
    pages.DocsTab = form.AddPage(QStringLiteral("Documents"));
    if (form.IsPopOut()) {
        TMainForm* main = form.SoloMain();
        TEmbeddedPage* leader = main ? EmbeddedPagesOf(*main).Docs : nullptr;
        if (form.SoloPage() != piDocuments || !leader)
            return;
        // Set before EmbedPage, because the factory receives the host there.
        pages.Host.Leader = leader;
        pages.Host.StartNav = form.SoloNav();
    }
    pages.Docs = EmbedPage(form, piDocuments, pages.DocsTab);
    ScrollWhenCramped(pages.Docs, pages.DocsTab);
    if (form.IsPopOut() || !pages.Docs)
        return;
    // Unlike Customers, the window takes the calls only once its page exists.
    form.findChild<TPagesHolder*>(QStringLiteral("EmbeddedPages"), Qt::FindDirectChildrenOnly)->AnswersPages = true;
    PagesWindows().Documents = &form;
}

// The shown page of the window when it is one of the embedded ones.
TEmbeddedPage* ShownPage(TMainForm& form, int page)
{
    if (!form.Tabs() || form.Tabs()->currentIndex() != page)
        return nullptr;
    return EmbeddedPage(form, page);
}

}  // namespace

// Replaces an earlier factory for the page; pages already built are not touched.
void RegisterPageFactory(int page, TPageFactory factory)
{
    FactorySlot(page) = std::move(factory);
}

// These three get the tab widget itself as parent and their result is not kept. EmbeddedPage
// therefore returns null for them, and they get none of the layout and signal connections
// EmbedPage makes.
void BuildFactoryPage(TMainForm& form, int page)
{
    if (page != piToday && page != piComputers && page != piAlerts)
        return;
    if (const TPageFactory made = PageFactory(page))
        made(EmbeddedPagesOf(form).Host, form.Tabs());
}

void BuildEmbeddedPage(TMainForm& form, int page)
{
    switch (page) {
    case piApps: BuildApps(form); break;
    case piCustomers: BuildCustomers(form); break;
    case piDocuments: BuildDocuments(form); break;
    default: break;
    }
}

TPageFactory PageFactory(int page)
{
    return FactorySlot(page);
}

// The first call makes the holder and fills its host, so the window's Events() must exist by then.
// Later calls return the same record, and the reference is good for as long as the window lives.
TEmbeddedPages& EmbeddedPagesOf(TMainForm& form)
{
    auto* holder = form.findChild<TPagesHolder*>(QStringLiteral("EmbeddedPages"), Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new TPagesHolder(form);
        FillHost(form, holder->Pages.Host);
    }
    return holder->Pages;
}

TEmbeddedPage* EmbeddedPage(TPageWindow& window, int page)
{
    TEmbeddedPages& pages = EmbeddedPagesOf(MainFormOf(window));
    switch (page) {
    case piApps: return pages.Apps;
    case piCustomers: return pages.Customers;
    case piDocuments: return pages.Docs;
    default: return nullptr;
    }
}

// Null before the page's build step has run in a main window, and again once that window is
// destroyed; callers have to test it.
TMainForm* PagesWindow(int page)
{
    switch (page) {
    case piCustomers: return PagesWindows().Customers;
    case piDocuments: return PagesWindows().Documents;
    default: return nullptr;
    }
}

void ShowVisitError(const QString& text)
{
    if (TMainForm* form = PagesWindow(piCustomers))
        form->ShowStatus(text, true);
}

void OpenVisitCustomer(const QString& key, const QString& name, const JsonValue* computer, const QString& itemId)
{
    TMainForm* form = PagesWindow(piCustomers);
    TEmbeddedPage* page = form ? EmbeddedPagesOf(*form).Customers : nullptr;
    // Checked before the window is brought up, so that it does not come out of the tray with
    // nothing to show.
    if (!page)
        return;
    form->ShowFromTray();
    form->ShowPage(piCustomers);
    page->ShowCustomer(key, name, computer, itemId);
}

void OpenVisitComputer(const QString& key, const QString& name, bool showInList)
{
    TMainForm* form = PagesWindow(piCustomers);
    if (!form)
        return;
    const TComputersSeams& seams = ComputersSeams();
    const int id = seams.FindComputerId ? seams.FindComputerId(key, name) : 0;
    // Zero stands for not found, and also for a lookup that was never installed. The message goes
    // to the status line without bringing the window up from the tray.
    if (id == 0) {
        form->ShowStatus(ComputerNotFoundText(name), true);
        return;
    }
    form->ShowFromTray();
    if (showInList) {
        if (seams.ShowInList)
            seams.ShowInList(*form, id);
    } else if (seams.ShowWindow) {
        seams.ShowWindow(*form, id);
    }
}

void OpenComputerRun(const QString& checklistId, const QString& runId)
{
    TMainForm* form = PagesWindow(piDocuments);
    TEmbeddedPage* docs = form ? EmbeddedPagesOf(*form).Docs : nullptr;
    if (!docs)
        return;
    form->ShowFromTray();
    form->ShowPage(piDocuments);
    docs->OpenChecklistRun(checklistId, runId);
}

// An empty list can mean no runs or no Documents page; the caller cannot tell which.
QList<TCompRun> ComputerRuns()
{
    TMainForm* form = PagesWindow(piDocuments);
    TEmbeddedPage* docs = form ? EmbeddedPagesOf(*form).Docs : nullptr;
    return docs ? docs->ComputerRuns() : QList<TCompRun>();
}

// A static inside the function is made at first use, so another module can fill it in whatever
// order the modules start.
TComputersSeams& ComputersSeams()
{
    static TComputersSeams seams;
    return seams;
}

std::function<void(TPageWindow&, const QString&, const QString&)>& OpenComputersShortcutSeam()
{
    static std::function<void(TPageWindow&, const QString&, const QString&)> seam;
    return seam;
}

std::function<void(TMainForm&)>& RebuildQuickBarSeam()
{
    static std::function<void(TMainForm&)> seam;
    return seam;
}

QString ComputerNotFoundText(const QString& name)
{
    return QStringLiteral("Computer not found in the list: ") + name +
           QStringLiteral(" (renamed, removed, or not loaded yet)");
}

// Runs the action from the window's event loop, after the caller has returned, so the action must
// not capture the caller's locals by reference. If the window is destroyed first, the call is
// dropped.
void QueueOnWindow(TMainForm& form, const QString& what, std::function<void(TMainForm&)> action,
                   std::function<void(TMainForm&, const std::exception&)> failed)
{
    QPointer<TMainForm> guard = &form;
    QMetaObject::invokeMethod(
        &form,
        [guard, what, action = std::move(action), failed = std::move(failed)] {
            if (!guard)
                return;
            // An exception must not travel out into Qt's event loop, so it is reported here. The
            // failed callback runs inside the handler, where nothing catches what it throws
            // itself.
            try {
                action(*guard);
            } catch (const std::exception& e) {
                guard->ReportError(what, e);
                if (failed)
                    failed(*guard, e);
            }
        },
        Qt::QueuedConnection);
}

// ---- the window's side -------------------------------------------------------------------

void TMainForm::ShowScanProgress(bool scanning, double fraction, const QString& hint, const QString& filesText)
{
    // Comes before the test for the scan box, so the version label follows the text even without a
    // box and on the call that ends a scan. Progress with the same text leaves the label alone.
    if (filesText != FState->FFilesInfo) {
        FState->FFilesInfo = filesText;
        UpdateVersionLabel();
    }
    if (!FState->FScanBox)
        return;
    if (!scanning) {
        FState->FScanBox->hide();
        return;
    }
    // The fraction runs from 0 to 1 and the bar counts in percent: 0.256 gives 25.6, rounded to
    // 26.
    FState->FScanBar->setValue(int(std::lround(fraction * 100)));
    FState->FScanBar->setToolTip(hint);
    FState->FScanLabel->setToolTip(hint);
    // isHidden() tells the box's own state. isVisible() would also be false while the whole window
    // is hidden, and show() would then be called at each progress report.
    if (FState->FScanBox->isHidden())
        FState->FScanBox->show();
}

void TMainForm::SubscribeVisitBadge()
{
    // One subscription per window, however often the page is built.
    if (FState->FVisitListener)
        return;
    // The badge is updated from the event loop, not inside the notification.
    FState->FVisitListener = SubscribeVisitItems(
        [this] { QMetaObject::invokeMethod(this, [this] { UpdateMenuBadge(); }, Qt::QueuedConnection); });
}

void InstallEmbeddedPages()
{
    MainFormParts().EmbeddedPages = true;
}

// False when the page is not the tab in front or is not an embedded one, as well as when the page
// itself declines the click.
bool ShownPageRightClickAt(TMainForm& form, int page, const QPoint& global)
{
    TEmbeddedPage* shown = ShownPage(form, page);
    return shown && shown->RightClickAt(global);
}

// Key and text go on by reference, so the page can change them for the caller.
bool ShownDocsCollectionsKey(TMainForm& form, QWidget* focused, const QPoint& pointer, int& key, QString& text,
                             Qt::KeyboardModifiers modifiers)
{
    TEmbeddedPage* docs = ShownPage(form, piDocuments);
    return docs && docs->CollectionsKey(focused, pointer, key, text, modifiers);
}

}  // namespace pelidor
