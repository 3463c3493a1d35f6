#pragma once
// The main window. It builds itself in code, in a fixed order of named, timed steps,
// and wires itself to the rest of the program: the settings, the server link, the
// computer store, its timers, and the hooks that lower modules declare. A pop-out
// window is the same class made for one page.
//
// The window's own parts in src/app (the Settings page, the update part, the shell, the
// top bar, the menus, the hover helper) are called directly, each switched on by
// TMainFormParts; the calls a test may replace go through the window's IWindowParts, and
// its pages are made by its IWindowPages (WindowParts.h), both the real ones unless a test
// hands the window its own. The workbench above app is reached through the page factories
// and the upward hooks of TMainFormParts, and hears the window through TWindowEvents. A
// part that is off gets its plain form (named beside each switch and hook), so the window
// is whole and usable meanwhile.
//
// The window's fields are in TMainFormState (MainFormState.h), which only the files that
// make up the window include: a change to them rebuilds those files alone.

#include "app/PageHistory.h"
#include "app/PageWindow.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "core/Settings.h"
#include "look/Palette.h"

#include <QColor>
#include <QDateTime>
#include <QPoint>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSizeGrip;
class QTabWidget;
class QTimer;

namespace pelidor {

class TMainForm;
class IWindowPages;
class IWindowParts;
struct TCarriedNote;
struct TUpdateState;

// A computer list answer on its way to the store: its JSON text, the list prepared for the
// store on the worker (or, when the worker left that, the answer itself), and the pages'
// parts made with the prepared list.
struct TListAnswer {
    QString Text;
    std::unique_ptr<JsonValue> Raw;
    std::optional<TPreparedList> List;
    QMap<QString, std::shared_ptr<const TListPart>> Parts;
};

// The title of a page ("Today" ... "Customers"); empty for any other index.
QString PageTitle(int index);
// The page at a menu position (0 at the top); a position outside the table gives itself.
int PageAtMenuPosition(int position);

class TMainForm;
// The main window behind a page window: TMainForm is the one TPageWindow, so the app's own
// functions that the layers above call with a TPageWindow reach the window through this.
TMainForm& MainFormOf(TPageWindow& window);

struct TMainFormState;
// Owns the window's state (MainFormState.h). TMainForm's first base, so that the state is
// there until the widget and its children are gone.
class TMainFormStateOwner {
protected:
    TMainFormStateOwner();
    ~TMainFormStateOwner();
    std::unique_ptr<TMainFormState> FState;
};

class TMainForm : private TMainFormStateOwner, public TPageWindow {
public:
    // The main window.
    TMainForm();
    // The main window with stand-ins for its own parts or its pages (a test's); null: the
    // real ones.
    explicit TMainForm(std::shared_ptr<IWindowParts> parts, std::shared_ptr<IWindowPages> pages = {});
    ~TMainForm() override;

    // A pop-out window (TPopOutWindow) has its main window behind it.
    bool IsPopOut() const override;
    // A pop-out's main window (null in a main window), its page and the Documents place it
    // opened at.
    TMainForm* SoloMain() const;
    int SoloPage() const;
    QString SoloNav() const;
    TAppSettings& Settings() override;
    const IAlivePtr& Alive() const override;
    // The events the pages of this window listen to.
    TWindowEvents* Events() const override;

    // ---- reports and log (ErrorReports.cpp) --------------------------------
    void LogLine(const QString& text) override;
    void ReportError(const QString& what, const std::exception& e) override;
    void LogIfSlow(const QString& what, qint64 milliseconds) override;
    void AppException(QObject* sender, const std::exception& e);

    // ---- build steps and the start check (BuildSteps.cpp) ------------------
    void RunStartStep(const QString& name, const std::function<void()>& action);
    void StartCheck();
    // Runs the build steps that wait for the first picture, unless they ran; the start
    // check runs them too, for a window that was never painted.
    void FinishStart();
    // Runs the first of those steps and queues the next: after the first picture they run
    // one per turn of the event loop, so that a click, a key or a paint waits for one page
    // to be built at most, not for all of them.
    void RunNextStartStep();
    bool StartFinished() const;
    // A page that waits for the first picture is built now, into its kept place; nothing
    // for a page that is built. ShowPage asks for it before it shows a page.
    void EnsurePage(int index);
    bool PageWaits(int index) const;
    // A page built by its waiting step may leave the rest of its build to the next step, so
    // that one turn of the event loop builds only a part of a large page. The rest runs at
    // once where the page is built otherwise (asked for, or not kept for later), and before
    // the page is shown (EnsurePage). The name is the step's in the log.
    void FinishPageLater(int index, const QString& name, std::function<void()> rest);
    bool PageHasRest(int index) const;
    // Today, Computers, Alerts and Customers: the pages a Connect to a server cover lies over.
    static bool IsCoveredPage(int index);
    QString StartupErrors() const;
    bool StartDone() const;

    // ---- status line and background calls --------------------------------
    void ShowStatus(const QString& text, bool isError) override;
    void TextMenu(const QStringList& items, const QList<std::function<void()>>& actions, const QPoint& at) override;
    void ApplySettingsPage() override;
    QString StatusText() const;
    // A click on the status text: closes the computer windows when any is open.
    void StatusClick();
    // Closes all computer windows and says so (also the tray menu's action).
    void CloseComputerWindows();
    void RunApi(TApiWork work, TApiDone done) override;

    // ---- pages ---------------------------------------------------------------
    // The zoom root holds everything; the body row holds the menu panel and the pages.
    QWidget* ZoomRoot() const override;
    QWidget* Body() const;
    QTabWidget* Tabs() const override;
    void SetMenuPanel(QWidget* panel);
    QWidget* MenuPanel() const;
    // A tab with the page's header; the page puts its content below it.
    QWidget* AddPage(const QString& title) override;
    // The area below a tab's header for the page's content.
    QWidget* AddPageBody(QWidget* tab) override;
    QLabel* PageHeader() const override;
    QList<QLabel*>& PageHeaders();
    // In the glossy look the page titles stand on their bars in the band of the top bar's
    // pieces (caption buttons, move handle, favourite apps). Where a narrow window or a large
    // zoom brings a title's letters under one of them, its bar grows above the title until the
    // letters stand just below the piece; elsewhere the bar keeps its height.
    // taken: the shown pieces, in pixels of the zoom root. The top bar calls it after each
    // placing.
    void KeepPageTitlesClearOf(const QList<QRect>& taken);
    // The same with the pieces last given, after a title changed.
    void FitPageTitleRooms();
    void ShowPage(int index) override;
    void ShowSettingsTab(int tab);
    void SetSettingsTab(int tab);
    int SettingsTab() const;
    void SetModalDialog(bool modal) override;
    bool ModalDialog() const;
    void ApplyMenuFold();
    void MenuFoldClick();
    void UpdateMenuBadge();
    QPushButton* MenuFold() const;
    QWidget* MenuBadge() const;
    // The look pass over the window (and the other shown windows). shownOnly: only the
    // buttons that show with this window (for its first picture); hidden pages and panels
    // wait for the next whole pass.
    void RefreshButtonIcons(bool shownOnly = false);
    void CoverConnectClick();
    void CoverSampleClick();
    bool ShowServerFields() const;
    void SetShowServerFields(bool shown);

    // ---- page history ----------------------------------------------------------
    TNavPlace CurrentPlace() const;
    void RememberPlace();
    void GoToPlace(const TNavPlace& place);
    bool CloseOverlays();
    void HistoryStep(bool back);
    // From now on the mouse's back and forward buttons step through the history wherever
    // the pointer is in the window.
    void WatchHistoryButtons();
    TPageHistory& History();

    // ---- the server connection and signing in ---------------------------------
    void ResetConnection();
    void ShowConnState();
    void ConnTimerTick();  // the connection timer's handler, every 2 s
    void ConnCheckNow();
    void ConnLabelClick();
    bool ConnChecking() const;
    void ConnectToServer(const QString& address, const QString& key);
    void LoadServerUser();
    void ApplyServerMe();
    bool PageAllowed(int index) const;
    void ApplyAreas(bool goUsable);
    // After the mode, the server or the standalone data changed: the link, the
    // connection display, the areas, and the data read again.
    void AfterModeChange(const QString& statusText);
    bool CanPublish() const;
    // The update part's state (app/update/Update.h) and when the last update check started
    // or Later was pressed (invalid: none this run).
    std::shared_ptr<TUpdateState>& UpdateSlot();
    QDateTime& UpdLastCheck();
    // "Upload this computer's settings": asks, then copies the local Documents and Apps
    // profiles up to the server.
    void UploadLocalClick(QWidget* sender);
    void UploadLocalProfilesNow(const QString& folder);
    void MenuGo(int index);
    void MarkMenuButton(int index);
    bool PageUsable(int index) const;
    int FirstUsablePage() const;
    void UpdateConnectCovers();
    QList<QWidget*>& ConnectCovers();
    QList<QPushButton*>& MenuButtons();

    // ---- data ----------------------------------------------------------------
    void RefreshComputers() override;
    // RefreshComputers unless a reading it started is still under way (the summary of a
    // window without a list asks while the start's reading runs); should that reading
    // fail, the list is asked for again then.
    void RefreshComputersUnlessReading() override;
    // The part that ListParts[name] made with the list the store shows, and what changed in
    // that list since it was shown; nullptr when none was made with it (a list that came
    // another way) or when another list came since. A pop-out's are its main window's, also
    // of a list the pop-out read.
    std::shared_ptr<const TListPart> ShownListPartSince(const QString& name, TListPartChanges& changes) const override;
    void RefreshToday() override;
    // The Computers page's "Reload": asks for changes first (Server mode) or reads the
    // RMM again (Standalone), then shows the list. The button is disabled while it runs.
    void ReloadComputersClick(QWidget* button) override;
    bool ComputersReloading() const;
    // The Today page's "Sync from Syncro".
    void SyncNowClick() override;
    QString LastListText() const;
    void SaveCarriedNotes();
    void SaveCarriedNote(const TCarriedNote& note);
    void ArmListRefresh();
    void ListRefreshTick();
    void QuietListRefresh();
    QTimer* RefreshTimer() const;
    bool SyncroBusy() const;
    void SetSyncroBusy(bool busy);

    // Saves settings.ini. While the file that exists could not be read at the start,
    // only a save that follows a change by the user writes it; other saves are skipped
    // (logged once) so that the defaults never replace the user's file. Raises when
    // the file cannot be written. Returns whether it was written.
    bool SaveSettings(bool userChanged) override;
    bool SettingsUnread() const;

    // ---- window events -------------------------------------------------------
    void CheckWindowHandle(const QString& when);
    void HotkeyPressed();
    void ShowFromTray();

    // ---- tray, hot key and closing (MainFormShell.cpp) ------------------------------
    void CreateShell();
    void ApplyHotkey();
    void HideToTray();
    void QuitFromTray();
    void SaveHideOnMinimize(bool hide);
    // The main window's close query: a real quit stops the work in order and answers
    // true; any other close hides the window to the tray and answers false.
    bool CloseQuery();
    class TWinShell* Shell() const;
    bool ReallyQuit() const;
    void SetReallyQuit(bool really);

    // Timers, for the parts that drive them.
    QTimer* ConnTimer() const;
    QTimer* StartCheckTimer() const;
    QTimer* IconTimer() const;
    QTimer* ScTimer() const;
    QTimer* UpdateTimer() const;
    int StoreListener() const;
    QLabel* ConnLabel() const;
    QLabel* VersionLabel() const;
    // The Documents page's file scan in the status row (EmbeddedPages.cpp): the files text
    // in the version label, the scan box shown with its bar while scanning.
    void ShowScanProgress(bool scanning, double fraction, const QString& hint, const QString& filesText);
    QWidget* ScanBox() const;
    // The main window's listener that keeps the menu's Next-visit badge up to date.
    void SubscribeVisitBadge();
    // The RMM download's progress in the status row, and the time of the last one.
    QWidget* AssetBox() const;
    QProgressBar* AssetProgress() const;
    void SetLastRefresh(const QString& time);

protected:
    // A pop-out window of one page with its main window behind it (TPopOutWindow); it takes
    // the main window's parts and pages.
    TMainForm(TMainForm* soloMain, int popOutPage, const QString& soloNav);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TMainForm(TMainForm* soloMain, int popOutPage, const QString& soloNav, std::shared_ptr<IWindowParts> parts,
              std::shared_ptr<IWindowPages> pages);
    void FormCreate();
    void LoadSettings();
    void BuildStatusRow();
    void ReplaceStore(const JsonValue& answer);
    // What a list prepared on a worker needs from the UI thread (ComputerStore.h).
    TListSnapshot ListSnapshot();
    // The pages' works for a list asked for now (UI thread).
    TListPartWorks ListPartWorks();
    // A list read on request, prepared on the worker: into the store and to every page,
    // its notes carried. A list older than the one shown is dropped.
    void ShowNewList(quint64 serial, const std::shared_ptr<TListAnswer>& answer);
    // Swaps a prepared list in; one whose snapshot went out of date is prepared again
    // first. logSlow: the time on the UI thread goes to LogIfSlow.
    void HandOverList(quint64 serial, const std::shared_ptr<TListAnswer>& answer, bool logSlow);
    void FillCountLabels();
    void AddConnectCover(QWidget* tab);
    void ScTimerTick();
    void UpdateTimerTick();
    void BuildPlainMenu();
    void BuildPlainPage(const QString& title);
    void BuildConnectCovers();
    void BuildStartPage();
    void BuildPopOutPage();
    // A page's timed step (the window's IWindowPages); its tab is added at the end of the tabs.
    void BuildPageStep(const QString& name, int index);
    // A page built after the others, into the empty tab kept at its index.
    void BuildPageInPlace(const QString& name, int index);
    // The page whose tab is kept empty until the first picture; built by EnsurePage.
    void KeepPageForLater(const QString& name, int index);
    void BuildWaitingPage(int index);
    // The Connect to a server cover of a computer page (Today, Computers, Alerts, Customers).
    void AddCoverTo(int index);
    void WaitForFirstPicture();
    void StartSyncroDownload(bool quiet);
    void StoreChanged(int what);
    void FormShow();
    void FormActivate();
    void UpdateVersionLabel();
    void FitStatusRow();
    // An upward hook of TMainFormParts, when it is filled.
    void RunPart(const std::function<void(TPageWindow&)>& part);
    // The tray's part of the window's destruction, before the shell goes.
    void DestroyShellSteps();

    void FinishPage(int index);
    bool AllPagesBuilt() const;
    friend class TMainFormTestAccess;
};

}  // namespace pelidor
