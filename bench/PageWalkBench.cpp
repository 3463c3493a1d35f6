// A walk over every page of the main window at scale: the window as the program builds it
// (the whole workbench, the Documents and Apps pages, the Settings page), reading 200,000
// synthetic computers from a stored RMM download, with a document folder of 1,000,000 files
// (scripts/make-doc-tree, indexed once before the walk) and, in its profile, a collection of
// 20,000 documents and a checklist of 30 steps; 300 Next-visit items for one customer.
//
// Each action (a click, a typed search, a page shown) is posted to the event loop and the
// loop runs until its effects have settled (the pool idle and nothing changed for 300 ms);
// meanwhile a timer on the UI thread ticks every millisecond, and the action's figure is the
// longest gap between two ticks: the longest piece of work the UI thread did for it, the
// action's own call included. Whatever an action leaves changed is put back untimed.
//
// The anchor: an empty action (nothing posted) timed the same way in the same run, the
// longest gap the loaded machine itself puts between two ticks; the ratio shows how far an
// action's piece stands above it. The walk runs 5 times (PELIDOR_BENCH_RUNS changes it); the
// table at the end gives each action's median, the anchor's, the ratio and the worst walk
// (the first, as a rule: what a page makes once), and marks the medians over 50 ms and over
// the 100 ms that no piece may take. PELIDOR_WALK_ONLY=text walks only the actions whose
// names hold the text (and the anchor), e.g. "Documents".

#include "../tests/fixtures/SyntheticComputers.h"

#include "app/EmbeddedPages.h"
#include "app/LookPass.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/menus/QuickBar.h"
#include "app/menus/WindowHover.h"
#include "app/shell/Watchdog.h"
#include "app/settings/SettingsPage.h"
#include "app/settings/SettingsPageRules.h"
#include "apps/page/AppsInstall.h"
#include "apps/speed/SpeedPanel.h"
#include "apps/tools/ToolWindow.h"
#include "checklists/ChecklistPicker.h"
#include "checklists/ChecklistView.h"
#include "computers/ComputerStore.h"
#include "computers/NextVisit.h"
#include "core/Basics.h"
#include "core/Profile.h"
#include "core/Settings.h"
#include "documents/page/DocsControls.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/DocsPageInstall.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/reading/DocsSearch.h"
#include "sources/LocalBackend.h"
#include "sources/SyncroCache.h"
#include "workbench/TodayGo.h"
#include "workbench/Workbench.h"
#include "workbench/alerts/AlertsPage.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/computers/FilterChips.h"
#include "workbench/customers/CustomersPage.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/detail/DetailTexts.h"
#include "workbench/today/TodayPage.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "BenchMain.h"
#include "BenchProbe.h"
#include "BenchWindow.h"
#include "DocTree.h"

using namespace pelidor;

namespace {

const int ComputerCount = bench::Sized(200000);
const int DocumentCount = bench::Quick() ? 2000 : 1000000;
const int CollectionCount = bench::Sized(20000);
const QString kRoot = QStringLiteral("{WALK}");
const QString kCollection = QStringLiteral("{WALK-COLL}");
const QString kChecklist = QStringLiteral("{WALK-CHECK}");
const QString kCustomer = QStringLiteral("Kunde 1 Müller & Co");

// A widget of the class among the window's children (the pages' classes have no meta-object).
template <class T>
T* Find(QWidget& root, bool visibleOnly = false)
{
    for (QWidget* w : root.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(w); found && (!visibleOnly || found->isVisible()))
            return found;
    return nullptr;
}

// Settings, the stored download and the Next-visit items, before the window is made.
void PrepareWindow()
{
    bench::UseStoredDownload(ComputerCount, [](TAppSettings& settings) {
        TFilterChip chip;
        chip.Kind = TFilterKind::fkProblem;
        chip.Value = QStringLiteral("Offline a long time");
        chip.Active = false;
        settings.Filters = ChipTexts({chip});
    });
    ReloadVisitItems();
    for (int i = 0; i < 300; ++i) {
        TVisitItem item;
        item.Id = NewItemId();
        item.CustomerName = kCustomer;
        item.CustomerKey = MakeCustomerKey(2, kCustomer);
        item.Title = QStringLiteral("Replace the toner of printer %1").arg(i);
        item.Status = QStringLiteral("open");
        item.CreatedAt = 46000;
        item.CreatedBy = QStringLiteral("tech1");
        AddVisitItem(item);
    }
    // The program's own start, without the single-instance check, the installer, the updates
    // and the tray and hot key.
    InstallSettingsPage();
    InstallWindowGuard();
    InstallWorkbench();
    InstallDocuments();
    InstallApps();
    InstallToolWindows();
    InstallSpeedTest();
    InstallLookPass();
    InstallPopupMenus();
    InstallWindowHover();
    InstallEmbeddedPages();
    InstallPopOuts();
    InstallQuickBar();
    InstallLocalBackend();
}

TChecklist WalkChecklist()
{
    TChecklist checklist;
    checklist.Id = kChecklist;
    checklist.Title = QStringLiteral("New workstation");
    for (int i = 0; i < 30; ++i) {
        TCheckStep step;
        step.Id = QString::number(i);
        step.Text = QStringLiteral("Step %1: install the agent, join the domain and print a test page").arg(i);
        step.Note = QStringLiteral("Ask the office manager for the room number first.");
        checklist.Steps << step;
    }
    return checklist;
}

// The document folder, its index as the page's snapshot, the collection and the checklist.
void FillDocuments(TDocsPage& page)
{
    const bench::TDocTree tree = bench::DocTree(DocumentCount);
    std::printf("Indexing %s ...\n", qPrintable(tree.Folder));
    std::fflush(stdout);
    const IDocSnapshot snap = bench::IndexDocTree(tree.Folder, kRoot, QStringLiteral("Walk"));
    TDocProfile& profile = page.Profile();
    TDocRoot root;
    root.Id = kRoot;
    root.Name = QStringLiteral("Walk");
    root.FullPath = tree.Folder;
    profile.Roots = {root};
    TDocCollection collection;
    collection.Id = kCollection;
    collection.Name = QStringLiteral("Everything");
    const qint32 base = tree.Folder.size() + 1;
    for (int i = 0; i < CollectionCount; ++i) {
        TDocRef ref;
        ref.RootId = kRoot;
        ref.RelPath = snap->Path(qint32((qint64(i) * 7919) % std::max(1, snap->Count))).mid(base);
        collection.Items << ref;
    }
    profile.Collections << collection;
    profile.Checklists << WalkChecklist();
    page.SetOwnSnapshot(snap);
    std::printf("%d entries indexed.\n", snap->Count);
}

struct TWalk {
    TMainForm* Form = nullptr;
    TWorkbench* Bench = nullptr;
    TDocsPage* Docs = nullptr;
    TCustomersPage* Customers = nullptr;
};

TWalk& Walk()
{
    static TWalk walk;
    if (walk.Form)
        return walk;
    PrepareWindow();
    MainFormParts().FinishAfterFirstPicture = true;  // as the program starts its window
    TMainForm& form = bench::BenchWindow(QSize(1280, 900));
    walk.Form = &form;
    bench::ShowEveryPage(form);
    bench::RunUntilSettled([] { return ComputerStore().HasData() && ComputerStore().Computers()->Count() == ComputerCount; });
    if (!ComputerStore().HasData() || ComputerStore().Computers()->Count() != ComputerCount)
        qFatal("The window did not show the stored download.");
    walk.Bench = &WorkbenchOf(form);
    walk.Docs = dynamic_cast<TDocsPage*>(EmbeddedPagesOf(form).Docs);
    walk.Customers = dynamic_cast<TCustomersPage*>(EmbeddedPagesOf(form).Customers);
    if (!walk.Docs || !walk.Customers || !walk.Bench->Computers || !walk.Bench->Today || !walk.Bench->Alerts)
        qFatal("A page of the window is missing.");
    bench::RunUntilSettled([&] { return walk.Docs->ProfileLoaded(); });
    FillDocuments(*walk.Docs);
    bench::RunUntilSettled([] { return true; });
    return walk;
}

struct TAction {
    std::string Name;
    std::function<void(TWalk&)> Do;
    std::function<void(TWalk&)> Undo;    // untimed, after the action has settled
    std::function<bool(TWalk&)> Worked;  // what the action must have shown, asked before Undo
};

// Actions whose effect was not seen, so that a walk that did nothing is not taken for a fast one.
std::map<std::string, int> gMissed;

// The longest piece on the UI thread from the action's call until its effects settled.
// PELIDOR_WALK_TIMES=1: each action's start and end on the monotonic clock (seconds), to
// cut a profile taken with `perf record -k CLOCK_MONOTONIC` by action (perf report --time).
double Timed(TWalk& walk, const TAction& action)
{
    static const bool times = qEnvironmentVariableIntValue("PELIDOR_WALK_TIMES") > 0;
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const double start = now();
    bench::TTickProbe probe;
    if (action.Do)
        QTimer::singleShot(0, [&walk, &action] { action.Do(walk); });
    bench::RunUntilSettled([] { return true; }, 300);
    const double longest = probe.Longest;
    probe.Timer.stop();
    if (times)
        std::printf("walk %.6f,%.6f %s\n", start, now(), action.Name.c_str());
    if (times)
        std::fflush(stdout);
    if (action.Worked && !action.Worked(walk))
        ++gMissed[action.Name];
    if (action.Undo) {
        action.Undo(walk);
        bench::RunUntilSettled([] { return true; }, 300);
    }
    return longest;
}

void Show(TWalk& walk, int page)
{
    walk.Form->ShowPage(page);
}

void TypeDocsSearch(TWalk& walk, const QString& text)
{
    walk.Docs->Ui().SearchBox->setText(text);
    walk.Docs->Search().SearchTimerFired();
}

bool OnPage(TWalk& w, int page)
{
    return w.Form->Tabs()->currentIndex() == page;
}
bool DocRows(TWalk& w)
{
    return w.Docs->ListModel().Count() > 0;
}
TDetailPanel* Detail(TWalk& w)
{
    return Find<TDetailPanel>(*w.Bench->Computers);
}
TChecklistView* ChecklistView(TWalk& w)
{
    return Find<TChecklistView>(*w.Docs);
}

QList<TAction> Actions()
{
    QList<TAction> actions;
    const auto page = [&actions](const char* name, int index) {
        actions << TAction{std::string(name) + ": page shown", [index](TWalk& w) { Show(w, index); }, nullptr,
                           [index](TWalk& w) { return OnPage(w, index); }};
    };
    actions << TAction{"(anchor) empty tick", nullptr, nullptr, nullptr};
    page("Today", piToday);
    actions << TAction{"Today: a card clicked",
                       [](TWalk& w) {
                           TFilterChip chip;  // a card that lands on Computers with a chip
                           for (const TTodayCard& card : w.Bench->Today->Cards())
                               if (TodayGoChip(card.Go, chip)) {
                                   w.Bench->Today->CardClick(card.Go);
                                   return;
                               }
                       },
                       [](TWalk& w) {  // the card's chip stays, not ticked, for the chip's action
                           w.Bench->Computers->ChipTickChange(0, false);
                           Show(w, piToday);
                       },
                       [](TWalk& w) { return OnPage(w, piComputers); }};
    page("Computers", piComputers);
    actions << TAction{"Computers: search typed",
                       [](TWalk& w) {
                           w.Bench->Computers->findChild<QLineEdit*>(QStringLiteral("Search"))->setText(QStringLiteral("kunde 12"));
                           w.Bench->Computers->SearchTimerTick();
                       },
                       [](TWalk& w) {
                           w.Bench->Computers->findChild<QLineEdit*>(QStringLiteral("Search"))->clear();
                           w.Bench->Computers->SearchTimerTick();
                       },
                       nullptr};
    actions << TAction{"Computers: filter chip ticked", [](TWalk& w) { w.Bench->Computers->ChipTickChange(0, true); },
                       [](TWalk& w) { w.Bench->Computers->ChipTickChange(0, false); },
                       [](TWalk& w) { return !w.Bench->Computers->Chips().isEmpty() && w.Bench->Computers->Chips()[0].Active; }};
    actions << TAction{"Computers: table view", [](TWalk& w) { w.Bench->Computers->ViewButtonClick(2); }, nullptr,
                       [](TWalk& w) { return Find<TComputersTable>(*w.Bench->Computers, true) != nullptr; }};
    actions << TAction{"Computers: title clicked",
                       [](TWalk& w) {
                           if (TComputersTable* table = Find<TComputersTable>(*w.Bench->Computers, true))
                               Q_EMIT table->Header()->sectionClicked(1);
                       },
                       nullptr, nullptr};
    actions << TAction{"Computers: tree view", [](TWalk& w) { w.Bench->Computers->ViewButtonClick(0); }, nullptr,
                       [](TWalk& w) { return w.Bench->Computers->ViewIndex() == 0; }};
    actions << TAction{"Detail: computer shown",
                       [](TWalk& w) {
                           if (TDetailPanel* panel = Detail(w))
                               panel->ShowComputer(ComputerStore().SortKeys().Id(7));
                       },
                       nullptr,
                       [](TWalk& w) { return Detail(w) && Detail(w)->ComputerId() == ComputerStore().SortKeys().Id(7); }};
    for (TDetailTab tab : {TDetailTab::dtNotes, TDetailTab::dtWork, TDetailTab::dtSecurity, TDetailTab::dtDetails,
                           TDetailTab::dtOverview})
        actions << TAction{"Detail: tab " + DetailTabCaption(tab).toStdString(),
                           [tab](TWalk& w) {
                               if (TDetailPanel* panel = Detail(w))
                                   panel->SelectTab(tab);
                           },
                           nullptr, [tab](TWalk& w) { return Detail(w) && Detail(w)->Tab() == tab; }};
    page("Alerts", piAlerts);
    for (int view : {1, 0})
        actions << TAction{view ? "Alerts: second view" : "Alerts: first view",
                           [view](TWalk& w) { w.Bench->Alerts->AlertViewClick(view); }, nullptr,
                           [view](TWalk& w) { return w.Bench->Alerts->View() == view; }};
    page("Customers", piCustomers);
    actions << TAction{"Customers: customer chosen",
                       [](TWalk& w) {
                           const QList<TCustRow>& rows = w.Customers->CustomerRowsShown();
                           for (int i = 0; i < rows.size(); ++i)
                               if (rows.at(i).Name == kCustomer)
                                   w.Customers->CustListMouseUp(Qt::LeftButton, w.Customers->CustomerRowPoint(i, 60));
                       },
                       nullptr, [](TWalk& w) { return w.Customers->CustomerKey() == MakeCustomerKey(2, kCustomer); }};
    actions << TAction{"Customers: item menu",
                       [](TWalk& w) { w.Customers->RightClickAt(w.Customers->ItemRowPoint(0, 100)); },
                       [](TWalk& w) { CloseMenu(*w.Form); }, [](TWalk& w) { return MenuShown(*w.Form); }};
    actions << TAction{"Customers: editor opened",
                       [](TWalk& w) { w.Customers->ItemsMouseUp(Qt::LeftButton, w.Customers->ItemRowPoint(0, 37)); },
                       nullptr, [](TWalk& w) { return !w.Customers->EditId().isEmpty(); }};
    page("Documents", piDocuments);
    const std::pair<TDocView, const char*> views[] = {
        {dvDetails, "details"}, {dvTiles, "tiles"}, {dvPictures, "pictures"}, {dvNames, "names"}};
    for (const auto& [view, name] : views)
        actions << TAction{std::string("Documents: search in ") + name,
                           [view](TWalk& w) {
                               w.Docs->SetView(false, view);
                               TypeDocsSearch(w, QStringLiteral("report 2024"));
                           },
                           [](TWalk& w) { TypeDocsSearch(w, QString()); }, DocRows};
    actions << TAction{"Documents: collection of 20,000",
                       [](TWalk& w) {
                           w.Docs->SetShownCollIndex(w.Docs->Profile().CollectionIndex(kCollection));
                           w.Docs->CollShow().ShowCollectionItems();
                       },
                       [](TWalk& w) {
                           w.Docs->SetShownCollIndex(-1);
                           w.Docs->SetView(false, dvDetails);
                       },
                       DocRows};
    actions << TAction{"Documents: checklist opened", [](TWalk& w) { w.Docs->Checklists().OpenChecklist(kChecklist); },
                       nullptr, [](TWalk& w) { return ChecklistView(w) && ChecklistView(w)->ShownId() == kChecklist; }};
    actions << TAction{"Documents: checklist picker",
                       [](TWalk& w) {
                           if (TChecklistView* view = ChecklistView(w))
                               view->ShowPicker();
                       },
                       [](TWalk& w) {
                           if (TChecklistView* view = ChecklistView(w))
                               view->StepBack();
                           w.Docs->Checklists().HideChecklist();
                       },
                       [](TWalk& w) { return ChecklistView(w) && ChecklistView(w)->PickerPanel()->isVisible(); }};
    page("Apps", piApps);
    page("Settings", piSettings);
    for (int tab : kSettingsTabOrder)
        if (tab != stPeople)  // a tab of an administrator on a server only
        actions << TAction{"Settings: tab " + SettingsTabCaption(tab, false).toStdString(),
                           [tab](TWalk& w) { SettingsPageOf(*w.Form)->SelectSettingsTab(tab); }, nullptr,
                           [tab](TWalk& w) { return w.Form->SettingsTab() == tab; }};
    const QString only = qEnvironmentVariable("PELIDOR_WALK_ONLY");
    if (!only.isEmpty())
        actions.removeIf([&](const TAction& a) { return a.Do && !QString::fromStdString(a.Name).contains(only); });
    return actions;
}

void BM_PageWalk(benchmark::State& state)
{
    TWalk& walk = Walk();
    const QList<TAction> actions = Actions();
    std::map<std::string, std::vector<double>> pieces;
    for (auto _ : state) {
        double longest = 0;
        for (const TAction& action : actions) {
            const double ms = Timed(walk, action);
            pieces[action.Name].push_back(ms);
            longest = std::max(longest, ms);
        }
        state.SetIterationTime(longest / 1e3);
    }
    const double anchor = bench::Median(pieces[actions.first().Name]);
    std::printf("\n%-40s %10s %10s %7s %9s\n", "action", "median ms", "anchor ms", "ratio", "worst ms");
    for (const TAction& action : actions) {
        const double ms = bench::Median(pieces[action.Name]);
        const std::vector<double>& all = pieces[action.Name];
        const double worst = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
        std::printf("%-40s %10.1f %10.1f %7.1f %9.1f%s%s\n", action.Name.c_str(), ms, anchor,
                    anchor > 0 ? ms / anchor : 0.0, worst,
                    ms > 100 ? "  over 100 ms" : ms > 50 ? "  over 50 ms" : "",
                    gMissed.count(action.Name) ? "  (its effect was not seen)" : "");
    }
    std::printf("(%d computers, %d documents, a collection of %d; medians of %d walks)\n", ComputerCount,
                DocumentCount, CollectionCount, int(state.iterations()));
}
BENCHMARK(BM_PageWalk)->Name("BM_PageWalk")->UseManualTime()->Iterations(bench::Runs())->Unit(benchmark::kMillisecond);

}  // namespace

PELIDOR_WIDGET_BENCHMARK_MAIN()
