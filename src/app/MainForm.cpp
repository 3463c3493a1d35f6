/*
 * Builds and runs the program's main window and the pop-out windows that show one of its pages;
 * both are the same class, told apart by whether FSoloMain is set. FormCreate builds in a fixed
 * order, settings first, then the zoom root, status row, timers, menu and pages, and can queue
 * steps in FAfterFirstPicture to run once the window has been painted. Computer lists are numbered
 * when asked for, read and prepared on worker threads, and handed to the shared ComputerStore by
 * HandOverList. The store's reports come back through StoreChanged, which passes them to the pages
 * as an event.
 */
#include "app/MainForm.h"
#include "app/MainFormState.h"

#include "app/BuildSteps.h"
#include "app/ErrorReports.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/MainFormShell.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/WinShell.h"
#include "app/shell/WindowPlacement.h"
#include "app/shell/Desktop.h"
#include "app/ServerConnection.h"
#include "app/Startup.h"
#include "app/StatusRow.h"
#include "app/update/Update.h"
#include "app/shell/TabKeys.h"
#include "app/shell/TopBar.h"
#include "app/shell/UnaskedWindows.h"
#include "app/shell/Watchdog.h"
#include "app/shell/WindowKeys.h"
#include "app/shell/WindowPad.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "computers/NextVisit.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/ServerState.h"
#include "look/InterfaceFonts.h"
#include "look/TextFit.h"
#include "look/WidgetChanges.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "sources/ComputerRecord.h"
#include "sources/LocalBackend.h"
#include "sources/MainHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <thread>
#include <unistd.h>

namespace pelidor {

namespace {

// Gives out the pointer itself by reference, so that LoadSettings can set it and the destructor
// can clear it. It does not own the settings: they belong to the main window's state.
TAppSettings*& PublishedSettings()
{
    static TAppSettings* settings = nullptr;
    return settings;
}

// One page's title and its place in the menu. The page index is not a field: it is the row's place
// in kPages.
struct TPageRow {
    const char* Title;
    int MenuPosition;
};

// Rows stand in page index order, which is not the menu's order: Customers is the last page, index
// 6, yet sits at menu position 1, right below Today.
const TPageRow kPages[piPageCount] = {
    {"Today", 0}, {"Computers", 2}, {"Alerts", 3}, {"Apps", 4}, {"Documents", 5}, {"Settings", 6}, {"Customers", 1},
};

bool SameAscii(const QString& a, const char* b)
{
    // Letter case is ignored but the length has to match: "Syncro" equals "syncro", while "syncro"
    // with a blank behind it does not, so a caller that wants to allow blanks trims first.
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0 && a.size() == qsizetype(qstrlen(b));
}

// The defaults of every setting: what Load gives for a missing settings.ini.
void LoadDefaultSettings(TAppSettings& settings)
{
    // The assignment below resets the whole object, ReadOnly included. LoadSettings sets that flag
    // for a pop-out before it reads the file, so it is carried across.
    const bool readOnly = settings.ReadOnly;
    settings = TAppSettings();
    settings.LoadDefaults();
    settings.ReadOnly = readOnly;
}

QString VersionText()
{
    return QLatin1String(ProgramVersionText);
}

// The pages' tab control: as tall as the window's body, never as tall as some page's text
// would be at its width (which would measure every hidden page on each resize and zoom step).
class TPageTabs : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    bool hasHeightForWidth() const override { return false; }
    // Minus one is Qt's answer for a widget whose height does not depend on its width.
    int heightForWidth(int) const override { return -1; }
};

}  // namespace

// ---- shared helpers -------------------------------------------------------------

TMainFormParts& MainFormParts()
{
    // One set for the whole process, made on the first call. The code here tests an entry such as
    // Updates, Shell or StartScreenConnectPull before it uses it, so an entry left unset turns
    // that feature off instead of failing.
    static TMainFormParts parts;
    return parts;
}

// Null until the main window begins to load its settings, and null again once that window is
// destroyed. The object goes away with the window, so ask again rather than keep the pointer.
TAppSettings* ProcessSettings()
{
    return PublishedSettings();
}

QString PageTitle(int index)
{
    // An index outside the table gives an empty title instead of reading past the array.
    if (index < 0 || index >= piPageCount)
        return QString();
    return QLatin1String(kPages[index].Title);
}

int PageAtMenuPosition(int position)
{
    // Position 2 gives page 1 (Computers) and position 1 gives page 6 (Customers). A position that
    // no row has comes back unchanged, so the result is a valid page index only if the caller's
    // position was valid.
    for (int i = 0; i < piPageCount; ++i)
        if (kPages[i].MenuPosition == position)
            return i;
    return position;
}

// The cast is unchecked: the window passed in must really be a TMainForm, or using the result is
// undefined behaviour.
TMainForm& MainFormOf(TPageWindow& window)
{
    return static_cast<TMainForm&>(window);
}

void TMainForm::TextMenu(const QStringList& items, const QList<std::function<void()>>& actions, const QPoint& at)
{
    FState->FParts->ShowTextMenu(*this, items, actions, at);
}

void TMainForm::ApplySettingsPage()
{
    FState->FParts->ApplySettingsPage(*this);
}

// ---- construction ----------------------------------------------------------------

TMainForm::TMainForm() : TMainForm(nullptr, nullptr) {}

// Makes a main window: no window it came from, page -1 and an empty navigation text.
TMainForm::TMainForm(std::shared_ptr<IWindowParts> parts, std::shared_ptr<IWindowPages> pages)
    : TMainForm(nullptr, -1, QString(), std::move(parts), std::move(pages))
{
}

// Makes a pop-out. soloMain must not be null, since its state is read right here; the pop-out then
// shares the main window's parts and pages objects instead of making its own.
TMainForm::TMainForm(TMainForm* soloMain, int popOutPage, const QString& soloNav)
    : TMainForm(soloMain, popOutPage, soloNav, soloMain->FState->FParts, soloMain->FState->FPages)
{
}

TMainForm::TMainForm(TMainForm* soloMain, int popOutPage, const QString& soloNav, std::shared_ptr<IWindowParts> parts,
                     std::shared_ptr<IWindowPages> pages)
    : TPageWindow(nullptr)
{
    // A caller that gives no parts or pages gets the standard ones.
    FState->FParts = parts ? std::move(parts) : std::make_shared<TWindowParts>();
    FState->FPages = pages ? std::move(pages) : std::make_shared<TWindowPages>();
    FState->FEvents = new TWindowEvents(this);
    FState->FSoloPage = popOutPage;
    FState->FSoloMain = soloMain;
    FState->FSoloNav = soloNav;
    // Has to come last: the build asks IsPopOut, which reads FSoloMain, and its steps call into
    // FParts, so all the fields above must already be set.
    FormCreate();
}

TMainFormStateOwner::TMainFormStateOwner() : FState(std::make_unique<TMainFormState>()) {}

// Defined here because MainFormState.h, included above, gives the full type of the state, which
// deleting it through a std::unique_ptr needs.
TMainFormStateOwner::~TMainFormStateOwner() = default;

// ---- the state's members -----------------------------------------------------------

bool TMainForm::IsPopOut() const
{
    return FState->FSoloMain != nullptr;
}

TMainForm* TMainForm::SoloMain() const
{
    return FState->FSoloMain;
}

int TMainForm::SoloPage() const
{
    return FState->FSoloPage;
}

QString TMainForm::SoloNav() const
{
    return FState->FSoloNav;
}

TAppSettings& TMainForm::Settings()
{
    // Each window loads a settings object of its own, so a pop-out answers with its own read-only
    // copy and not with the main window's.
    return *FState->FSettings;
}

const IAlivePtr& TMainForm::Alive() const
{
    return FState->FAlive;
}

TWindowEvents* TMainForm::Events() const
{
    return FState->FEvents;
}

bool TMainForm::StartFinished() const
{
    // Asks whether the queue of steps put off until after the first picture is empty. It is also
    // empty early in construction, before the first step has been queued, so a true answer there
    // does not mean that the window is built.
    return FState->FAfterFirstPicture.empty();
}

bool TMainForm::PageWaits(int index) const
{
    // A waiting page has its tab, but its content has not been built yet.
    return FState->FWaitingPages.contains(index);
}

bool TMainForm::PageHasRest(int index) const
{
    return FState->FPageRests.count(index) > 0;
}

QString TMainForm::StartupErrors() const
{
    return FState->FStartupErrors;
}

bool TMainForm::StartDone() const
{
    return FState->FStartDone;
}

QWidget* TMainForm::ZoomRoot() const
{
    return FState->FZoomRoot;
}

QWidget* TMainForm::Body() const
{
    return FState->FBody;
}

QTabWidget* TMainForm::Tabs() const
{
    return FState->FTabs;
}

void TMainForm::SetMenuPanel(QWidget* panel)
{
    FState->FMenuPanel = panel;
}

QWidget* TMainForm::MenuPanel() const
{
    return FState->FMenuPanel;
}

QLabel* TMainForm::PageHeader() const
{
    return FState->FPageHeader;
}

QList<QLabel*>& TMainForm::PageHeaders()
{
    // Hands out the window's own list, so what a caller adds or removes changes it here too.
    return FState->FPageHeaders;
}

void TMainForm::SetSettingsTab(int tab)
{
    FState->FSetTab = tab;
}

int TMainForm::SettingsTab() const
{
    return FState->FSetTab;
}

void TMainForm::SetModalDialog(bool modal)
{
    FState->FModalDialog = modal;
}

bool TMainForm::ModalDialog() const
{
    return FState->FModalDialog;
}

QPushButton* TMainForm::MenuFold() const
{
    return FState->FMenuFold;
}

QWidget* TMainForm::MenuBadge() const
{
    return FState->FMenuBadge;
}

bool TMainForm::ShowServerFields() const
{
    return FState->FShowServerFields;
}

void TMainForm::SetShowServerFields(bool shown)
{
    FState->FShowServerFields = shown;
}

TPageHistory& TMainForm::History()
{
    return FState->FNav;
}

bool TMainForm::ConnChecking() const
{
    return FState->FConnChecking;
}

bool TMainForm::CanPublish() const
{
    return FState->FCanPublish;
}

std::shared_ptr<TUpdateState>& TMainForm::UpdateSlot()
{
    // Returned by reference so that a caller can put another state in the slot, not just change
    // the one that is there.
    return FState->FUpd;
}

QDateTime& TMainForm::UpdLastCheck()
{
    return FState->FUpdLastCheck;
}

QList<QWidget*>& TMainForm::ConnectCovers()
{
    return FState->FConnectCovers;
}

QList<QPushButton*>& TMainForm::MenuButtons()
{
    return FState->FMenuButtons;
}

bool TMainForm::ComputersReloading() const
{
    return FState->FComputersReloading;
}

QString TMainForm::LastListText() const
{
    return FState->FLastListText;
}

QTimer* TMainForm::RefreshTimer() const
{
    return FState->FRefreshTimer;
}

bool TMainForm::SyncroBusy() const
{
    return FState->FSyncroBusy;
}

void TMainForm::SetSyncroBusy(bool busy)
{
    FState->FSyncroBusy = busy;
}

bool TMainForm::SettingsUnread() const
{
    return FState->FSettingsUnread;
}

bool TMainForm::ReallyQuit() const
{
    return FState->FReallyQuit;
}

void TMainForm::SetReallyQuit(bool really)
{
    FState->FReallyQuit = really;
}

QTimer* TMainForm::ConnTimer() const
{
    return FState->FConnTimer;
}

QTimer* TMainForm::StartCheckTimer() const
{
    return FState->FStartCheck;
}

QTimer* TMainForm::IconTimer() const
{
    return FState->FIconTimer;
}

QTimer* TMainForm::ScTimer() const
{
    return FState->FScTimer;
}

QTimer* TMainForm::UpdateTimer() const
{
    return FState->FUpdTimer;
}

int TMainForm::StoreListener() const
{
    // Zero means that this window is not subscribed to the store.
    return FState->FStoreListener;
}

QLabel* TMainForm::ConnLabel() const
{
    return FState->FConnLabel;
}

QLabel* TMainForm::VersionLabel() const
{
    return FState->FVersionLabel;
}

QWidget* TMainForm::ScanBox() const
{
    return FState->FScanBox;
}

QWidget* TMainForm::AssetBox() const
{
    return FState->FAssetBox;
}

QProgressBar* TMainForm::AssetProgress() const
{
    return FState->FProgress;
}

void TMainForm::SetLastRefresh(const QString& time)
{
    FState->FLastRefresh = time;
    // The time is part of the version label's text, so the label is made anew at once.
    UpdateVersionLabel();
}

bool TMainForm::AllPagesBuilt() const
{
    // Both have to be empty: a page can be gone from the waiting list and still have a rest to
    // build.
    return FState->FWaitingPages.isEmpty() && FState->FPageRests.empty();
}


void TMainForm::RunPart(const std::function<void(TPageWindow&)>& part)
{
    // An unset part is skipped; calling an empty std::function would throw.
    if (part)
        part(*this);
}

void TMainForm::FormCreate()
{
    TMainFormParts& parts = MainFormParts();

    // 1. Identity.
    if (IsPopOut()) {
        AppendMainLog(QStringLiteral("Pop-out window: building it (page %1)...").arg(FState->FSoloPage));
        setWindowFlag(Qt::FramelessWindowHint, true);
        // Closing a pop-out deletes it, so it must be created with new, and pointers to it that
        // others keep are dead after the close.
        setAttribute(Qt::WA_DeleteOnClose, true);
    } else {
        AppendMainLog(QStringLiteral("Start: building the window, version ") + VersionText() + QStringLiteral("..."));
        // The handler holds a bare this, which is why the destructor puts an empty one in its
        // place.
        SetAppExceptionHandler([this](QObject* sender, const std::exception& e) { AppException(sender, e); });
        // The keys are read now and remembered, because they may long be released when FormShow
        // places the window.
        FState->FStartCentered = IsCtrlOrShiftDown();
        WatchForUnaskedWindows(*this);
    }

    // 3. Settings.
    LoadSettings();
    AttachWindowKeys(*this);

    // 4.
    if (!IsPopOut() && HasRestartSwitch())
        LogLine(QStringLiteral("Started (restarted after self-check), version ") + VersionText() + QStringLiteral("."));
    LogLine(QStringLiteral("Start: settings read."));

    // 5. The server link, for the parts that talk to the server.
    if (!IsPopOut()) {
        // The link is shared by the process, so the main window alone sets it; a pop-out uses what
        // is already there.
        SetServerLink(FState->FSettings->IsServer(), FState->FSettings->ServerUrl, FState->FSettings->ServerToken);
        // This is a plain pointer into the window's own settings. The destructor sets it back to
        // null before those settings are freed.
        SetHealthSettings(FState->FSettings.get());
    }

    // 6. Lists and the window's state.
    FState->FAlive = NewAlive();
    FState->FLastGroupBy = -1;
    FState->FHoverRow = -1;
    FState->FSortCol = FState->FSettings->TableSortColumn;
    FState->FSortDesc = FState->FSettings->TableSortDesc;

    // The main window's own top bar takes the frame away. Set before the window has
    // children, the flag costs nothing; set later, it styles every widget again.
    if (!IsPopOut())
        setWindowFlag(Qt::FramelessWindowHint, CanDrawOwnTopBar() && !FState->FSettings->WindowsTitleBar);

    // 7.-9. The saved zoom, the zoom root with the panel colour behind everything.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    SetUpWindowZoom(*this);
    FState->FZoomRoot = AddZoomRoot(this);
    FState->FZoomRoot->setObjectName(QStringLiteral("ZoomRoot"));
    FillBackground(FState->FZoomRoot, ThemePanelColor());
    auto* rootLayout = new QVBoxLayout(FState->FZoomRoot);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    if (IsPopOut()) {
        // The zoom root keeps 2 pixels away from every edge, and the window's own fill, in the
        // line colour, shows there as a thin border around the frameless pop-out.
        outer->setContentsMargins(2, 2, 2, 2);
        FillBackground(this, ThemeLineColor());
    }
    FState->FBody = new QWidget(FState->FZoomRoot);
    FState->FBody->setObjectName(QStringLiteral("Body"));
    auto* bodyLayout = new QHBoxLayout(FState->FBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // The stretch of 1 gives the body all the height that the status row, added later with a fixed
    // height, leaves over.
    rootLayout->addWidget(FState->FBody, 1);

    // 10.
    setWindowTitle(QStringLiteral("Pelidorion ") + VersionText());

    // 11. The status row.
    BuildStatusRow();
    UpdateVersionLabel();
    // LoadSettings found this out before there was a status row to say it in, so the message waits
    // until here.
    if (FState->FSettingsUnread) {
        const QString text = QStringLiteral(
            "settings.ini could not be read, so Pelidorion works with the default settings and leaves the file as it "
            "is until you change a setting.");
        ShowStatus(text, true);
        LogLine(QStringLiteral("Start: ") + text);
    }

    // 12. The connection timer.
    FState->FConnTimer = new QTimer(this);
    FState->FConnTimer->setInterval(2000);
    connect(FState->FConnTimer, &QTimer::timeout, this, [this] { ConnTimerTick(); });
    // Only the main window resets the connection; a pop-out shows the state as it stands.
    if (IsPopOut())
        ShowConnState();
    else
        ResetConnection();
    FState->FConnTimer->start();

    // 13. The start check.
    FState->FStartCheck = new QTimer(this);
    // A pop-out gets this timer too but does not start it, so StartCheckTimer has a timer to
    // return in both kinds of window.
    FState->FStartCheck->setInterval(4000);
    connect(FState->FStartCheck, &QTimer::timeout, this, [this] { StartCheck(); });
    if (!IsPopOut())
        FState->FStartCheck->start();

    // 14.
    RunStartStep(QStringLiteral("the menu"), [this] { BuildPlainMenu(); });
    if (!IsPopOut() && FState->FMenuPanel)
        BuildWindowPad(*this, FState->FMenuPanel);
    // A pop-out builds the same menu and then hides it.
    if (IsPopOut() && FState->FMenuPanel) {
        FState->FMenuPanel->hide();
        if (FState->FMenuPanel->parentWidget() != FState->FBody)
            FState->FMenuPanel->parentWidget()->hide();  // the room that keeps its margins
    }
    if (!IsPopOut()) {
        if (!parts.EmbeddedPages)
            SubscribeVisitBadge();  // else the Customers page's step does
        WatchHistoryButtons();
    }
    RunStartStep(QStringLiteral("the update bar"), [&] {
        if (parts.Updates && !IsPopOut())
            BuildUpdateBar(*this);
    });

    // 15. The pages' tab control, its headers hidden.
    FState->FTabs = new TPageTabs(FState->FBody);
    FState->FTabs->setObjectName(QStringLiteral("Pages"));
    FState->FTabs->tabBar()->hide();
    FState->FTabs->setDocumentMode(true);
    bodyLayout->addWidget(FState->FTabs, 1);

    // Every page but the start page waits for the first picture in a tab kept for it; the
    // hover hints, which reach into the pages, wait with them. The start page
    // is the one the settings name before the access rules are known; when the rules
    // choose another, the start page step builds that one.
    const bool pagesLater = parts.FinishAfterFirstPicture && !IsPopOut();
    const int front = ChooseStartPage(FState->FSettings->StartPage, FState->FSettings->StartFollowLast, FState->FSettings->LastPage,
                                      piPageCount, piSettings, [](int) { return true; });
    // Without computer data a cover lies over the start page when it is one of the computer
    // pages, so the page itself waits too and the first picture shows only the cover.
    if (pagesLater && IsCoveredPage(front) && !FState->FSettings->HasComputerData())
        FState->FCoveredStartPage = front;
    // Decides for each page whether it is built now or kept. With pagesLater and Computers as the
    // front page, Computers is built now and the other six wait; if Computers lies under the cover
    // for want of data, all seven wait. Without pagesLater all are built at once.
    auto pageStep = [&](int index) {
        const QString name = QStringLiteral("the %1 page").arg(PageTitle(index));
        if (pagesLater && (index != front || index == FState->FCoveredStartPage))
            KeepPageForLater(name, index);
        else
            BuildPageStep(name, index);
    };
    // 16.
    pageStep(piToday);
    pageStep(piComputers);
    // The main window listens whatever page it shows, a pop-out only for the Computers page.
    // HandOverList relies on this: it keeps the prepared page parts only while the main window is
    // subscribed, since StoreChanged is what notes the changes made to the list after them.
    if (!IsPopOut() || FState->FSoloPage == piComputers)
        FState->FStoreListener = ComputerStore().Subscribe([this](int what) { StoreChanged(what); });
    // 17.
    for (int index : {piAlerts, piApps, piDocuments, piSettings, piCustomers})
        pageStep(index);
    RunStartStep(QStringLiteral("the Connect to a server covers"), [this] { BuildConnectCovers(); });
    RunStartStep(QStringLiteral("the top bar"), [this] { BuildTopBar(*this); });
    auto hoverStep = [this] {
        RunStartStep(QStringLiteral("the hover hints"), [this] { FState->FParts->SetUpHover(*this); });
    };
    // The queue keeps its order: the hover hints, then the first download, then the shell steps.
    // FormShow puts the window icon in front of them.
    if (pagesLater)
        FState->FAfterFirstPicture.push_back(hoverStep);
    else
        hoverStep();

    // 18. A pop-out window ends here.
    if (IsPopOut()) {
        RunStartStep(QStringLiteral("the pop-out page"), [this] { BuildPopOutPage(); });
        // These four are neither connected nor started here. With them the timer accessors return
        // a real object in a pop-out too, and code that stops or arms a timer needs no special
        // case.
        FState->FRefreshTimer = new QTimer(this);
        FState->FIconTimer = new QTimer(this);
        FState->FScTimer = new QTimer(this);
        FState->FUpdTimer = new QTimer(this);
        RefreshButtonIcons();
        if (!FState->FStartupErrors.isEmpty()) {
            QString text = FState->FStartupErrors;
            // The status row is a single line, so line breaks become blanks. The pair goes first:
            // "a\r\nb" becomes "a b", while replacing "\n" first would leave the "\r" behind.
            text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
            ShowStatus(QStringLiteral("Part of this window could not be built: ") + TrimText(text), true);
            FState->FStartupErrors.clear();
        }
        FState->FStartDone = true;
        LogLine(QStringLiteral("Pop-out window built."));
        return;
    }

    // 19.
    RunStartStep(QStringLiteral("the start page"), [this] { BuildStartPage(); });

    // 20. The first RMM download, queued so that it begins after construction (and after
    // the Settings page, which runs it).
    const bool later = parts.FinishAfterFirstPicture;
    // The download needs the Syncro backend, a token and a subdomain that is not blank.
    auto queueFirstDownload = [this] {
        if (SameAscii(FState->FSettings->BackendUrl, "syncro") && !FState->FSettings->SyncroToken.isEmpty() &&
            !TrimText(FState->FSettings->SyncroSubdomain).isEmpty()) {
            // The queued call belongs to this window, so Qt drops it if the window is destroyed
            // before the event loop gets to it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Asked again when the call runs, since another download may have begun
                    // between the queueing and now.
                    if (!FState->FSyncroBusy)
                        StartSyncroDownload(true);
                },
                Qt::QueuedConnection);
        } else {
            ClearSyncroFirstLoadPending();
        }
    };
    if (later)
        FState->FAfterFirstPicture.push_back(queueFirstDownload);
    else
        queueFirstDownload();

    // 21. The list-refresh timer.
    FState->FRefreshTimer = new QTimer(this);
    connect(FState->FRefreshTimer, &QTimer::timeout, this, [this] { ListRefreshTick(); });
    ArmListRefresh();

    // 22. The icon and look pass, now and within 800 ms of every change of a widget while a
    // window is shown. While pages wait for the first picture, it passes over what that
    // picture shows; the last page built after it runs the whole pass. A window left alone
    // costs no processor time: with nothing changing the timer does not run.
    FState->FIconTimer = new QTimer(this);
    FState->FIconTimer->setInterval(800);
    FState->FIconTimer->setSingleShot(true);
    RefreshButtonIcons(later && !FState->FWaitingPages.isEmpty());
    // With no window shown the pass is skipped and the timer stays stopped until the next widget
    // change starts it again.
    connect(FState->FIconTimer, &QTimer::timeout, this, [this] {
        if (AnyWindowShown())
            RefreshButtonIcons();
    });
    // A running timer is not restarted, so a stream of changes cannot keep putting the pass off:
    // changes 0, 300 and 700 ms after the first share the one pass at 800 ms.
    OnWidgetChange(FState->FIconTimer, [timer = FState->FIconTimer] {
        if (!timer->isActive())
            timer->start();
    });
    FState->FIconTimer->start();

    // 23. ScreenConnect, first after 20 s, then hourly.
    FState->FScTimer = new QTimer(this);
    FState->FScTimer->setInterval(20000);
    connect(FState->FScTimer, &QTimer::timeout, this, [this] { ScTimerTick(); });
    FState->FScTimer->start();

    // 24. Updates, first after 60 s.
    FState->FUpdTimer = new QTimer(this);
    FState->FUpdTimer->setInterval(60000);
    connect(FState->FUpdTimer, &QTimer::timeout, this, [this] { UpdateTimerTick(); });
    FState->FUpdTimer->start();

    // 25.-27. The tray icon, the hot key and the watchdog; the window is built after them.
    auto shellSteps = [this] {
        LogLine(QStringLiteral("Start: tray icon, hotkey and watchdog..."));
        if (IsElevated())
            LogLine(QStringLiteral("Pelidorion runs with administrator rights. Hotkeys of other programs that run "
                                   "without them may not work while Pelidorion is the window in use."));
        FState->FParts->CreateShell(*this);
        if (MainFormParts().Shell)
            ApplyHotkey();
        StartWatchdog(*this);
        LogLine(QStringLiteral("Window built."));
    };
    if (later)
        FState->FAfterFirstPicture.push_back(shellSteps);
    else
        shellSteps();

    // The size the main window has until FormShow restores its saved placement. The pop-out path
    // has returned further up and does not get it.
    resize(1200, 760);
}

void TMainForm::LoadSettings()
{
    FState->FSettings = std::make_unique<TAppSettings>();
    // Set before Load, so that a pop-out's copy is read-only from the start.
    FState->FSettings->ReadOnly = IsPopOut();
    // Published before Load runs, so ProcessSettings already answers during the load and in the
    // error report after a failed one.
    if (!IsPopOut())
        PublishedSettings() = FState->FSettings.get();
    try {
        FState->FSettings->Load();
        if (!IsPopOut())
            SetTabWidth(FState->FSettings->TabKeySpaces);
        SetLogPath(QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/pelidor.log"));
    } catch (const std::exception& e) {
        // A failed load does not stop the start: it is reported and the window goes on with the
        // defaults.
        ReportError(QStringLiteral("Loading settings"), e);
        // Load may have filled some of the fields before it threw, so every field is set back and
        // not just the rest.
        LoadDefaultSettings(*FState->FSettings);
        // The file is there but unreadable: the defaults must never be saved over it.
        FState->FSettingsUnread = !IsPopOut() && QFileInfo::exists(TAppSettings::FileName());
    }
}

TMainForm::~TMainForm()
{
    // The plain form of the window's destruction: stop what runs, unsubscribe, let go.
    for (QTimer* timer : {FState->FConnTimer, FState->FStartCheck, FState->FRefreshTimer, FState->FIconTimer, FState->FScTimer, FState->FUpdTimer})
        if (timer)
            timer->stop();
    // The answer functions given to RunApi and RunInBackground hold a bare this. The token that
    // was handed over with them is killed before the window is taken apart, so that no answer is
    // delivered to a dead window.
    if (FState->FAlive)
        FState->FAlive->Kill();
    if (!IsPopOut()) {
        SetAppExceptionHandler({});
        SetShuttingDown();
    }
    // An exception that leaves a destructor ends the program, so a failing store is passed over
    // here.
    try {
        if (FState->FStoreListener)
            ComputerStore().Unsubscribe(FState->FStoreListener);
    } catch (...) {
    }
    FState->FStoreListener = 0;
    if (FState->FVisitListener)
        UnsubscribeVisitItems(FState->FVisitListener);
    FState->FVisitListener = 0;
    if (!IsPopOut())
        DestroyShellSteps();
    FState->FShell.reset();  // the tray icon goes last
    if (!IsPopOut()) {
        SetHealthSettings(nullptr);
        // Taken back only while it still points at this window's settings, so that settings
        // published by another main window would be left alone.
        if (PublishedSettings() == FState->FSettings.get())
            PublishedSettings() = nullptr;
    }
}

// ---- the status row ------------------------------------------------------------

void TMainForm::BuildStatusRow()
{
    // Two widgets, one in the other: the outer one keeps the fixed height and is what the zoom
    // code is told about, the inner one holds the labels.
    FState->FStatusOuter = new QWidget(FState->FZoomRoot);
    FState->FStatusOuter->setObjectName(QStringLiteral("StatusRowRoom"));
    FState->FStatusOuter->setFixedHeight(26);
    MarkStatusZoomRoot(FState->FStatusOuter);
    // The cast holds because FormCreate gave the zoom root a QVBoxLayout before it called this
    // method.
    static_cast<QVBoxLayout*>(FState->FZoomRoot->layout())->addWidget(FState->FStatusOuter);
    auto* outerLayout = new QHBoxLayout(FState->FStatusOuter);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    FState->FStatusRow = new QWidget(FState->FStatusOuter);
    FState->FStatusRow->setObjectName(QStringLiteral("StatusRow"));
    outerLayout->addWidget(FState->FStatusRow);
    auto* row = new QHBoxLayout(FState->FStatusRow);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);

    FState->FConnLabel = NewLabel(FState->FStatusRow, QString(), 12, ThemeMutedTextColor(), false);
    FState->FConnLabel->setObjectName(QStringLiteral("ConnectionState"));
    FState->FConnLabel->setFixedSize(120, 26);
    FState->FConnLabel->setCursor(Qt::PointingHandCursor);
    // With the attribute on, mouse events would pass through the label, and the event filter set
    // below would see no click on it.
    FState->FConnLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FState->FConnLabel->installEventFilter(this);
    row->addWidget(FState->FConnLabel);
    row->addSpacing(12);

    FState->FStatus = NewLabel(FState->FStatusRow, QStringLiteral("Ready"), 12, ThemeMutedTextColor(), false);
    TrackUiText(FState->FStatus, upStatus, 12);
    FState->FStatus->setObjectName(QStringLiteral("StatusText"));
    FState->FStatus->setFixedHeight(26);
    FState->FStatus->setMinimumWidth(40);
    // With the Ignored policy the text's own width does not count, so a long message cannot push
    // the window wider. The label takes what the other parts of the row leave, down to the 40
    // pixels set above.
    FState->FStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A message longer than the room ends with "..." and shows whole as the hint.
    FState->FStatus->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FState->FStatus->installEventFilter(this);
    ElideLabel(FState->FStatus);
    row->addWidget(FState->FStatus, 1);

    // Makes one caption with its bar and stores the three widgets in the fields passed by
    // reference. The box starts hidden and takes no width until it is shown; the 8 pixels of
    // spacing behind it stay.
    auto progressBox = [&](const QString& caption, const QString& barName, QWidget*& box, QLabel*& label,
                           QProgressBar*& bar) {
        box = new QWidget(FState->FStatusRow);
        box->setFixedWidth(200);
        auto* layout = new QHBoxLayout(box);
        // The margins of 7 above and below leave 26 - 14 = 12 pixels of the row's height, just the
        // height of the caption.
        layout->setContentsMargins(0, 7, 0, 7);
        label = NewLabel(box, caption, 12, ThemeMutedTextColor(), false);
        label->setFixedSize(74, 12);
        bar = new QProgressBar(box);
        bar->setObjectName(barName);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        layout->addWidget(label);
        layout->addWidget(bar, 1);
        box->hide();
        row->addWidget(box);
        row->addSpacing(8);
    };
    progressBox(QStringLiteral("File names"), QStringLiteral("FileScanProgress"), FState->FScanBox, FState->FScanLabel, FState->FScanBar);
    progressBox(QStringLiteral("Assets"), QStringLiteral("RefreshProgress"), FState->FAssetBox, FState->FAssetLabel, FState->FProgress);
    const QString assetHint = QStringLiteral("Refreshing the computers from Syncro");
    FState->FAssetLabel->setToolTip(assetHint);
    FState->FProgress->setToolTip(assetHint);

    row->addWidget(BuildZoomControl(*this, FState->FStatusRow, false, false));
    row->addSpacing(8);

    FState->FVersionLabel = NewLabel(FState->FStatusRow, QString(), 12, ThemeMutedTextColor(), false);
    FState->FVersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    FState->FVersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FState->FVersionLabel->setFixedHeight(26);
    FState->FVersionLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(FState->FVersionLabel);
    row->addSpacing(8);

    // The window may be frameless and then has no border of the system's to drag, so it brings its
    // own corner for resizing.
    FState->FGrip = new QSizeGrip(FState->FStatusRow);
    FState->FGrip->setObjectName(QStringLiteral("ResizeCorner"));
    FState->FGrip->setFixedSize(26, 26);
    FState->FGrip->setToolTip(QStringLiteral("Drag to make the window bigger or smaller"));
    row->addWidget(FState->FGrip, 0, Qt::AlignRight | Qt::AlignBottom);
}

void TMainForm::UpdateVersionLabel()
{
    // SetLastRefresh also comes here, so a call before the status row is built is let pass.
    if (!FState->FVersionLabel)
        return;
    const QString text = VersionLabelText(FState->FFilesInfo, FState->FLastRefresh, VersionText());
    FState->FVersionLabel->setText(text);
    FState->FVersionLabel->setToolTip(VersionLabelHint(FState->FFilesInfo));
    // The width follows each new text and so changes the room left for the message. FitStatusRow
    // has to decide again after it.
    FState->FVersionLabel->setFixedWidth(int(MeasureTextWidth(text, 8, 120, false)));
    FitStatusRow();
}

void TMainForm::ShowStatus(const QString& text, bool isError)
{
    // Before the status row exists there is nowhere to show a message, and it is dropped.
    if (!FState->FStatus)
        return;
    FState->FStatus->setText(text);
    SetLabelColor(FState->FStatus, isError ? ThemeBadColor() : ThemeMutedTextColor());
    // Has to be set before FitStatusRow, which reads it: an error hides the version line whatever
    // its length.
    FState->FStatusError = isError;
    FitStatusRow();
}

// An error is to be read, and so is a message that the files and version line would cut:
// while it shows, that line gives it its room (in a small window that line leaves a message
// some fifteen characters).
void TMainForm::FitStatusRow()
{
    QLabel* status = FState->FStatus;
    QLabel* version = FState->FVersionLabel;
    if (!status || !version)
        return;
    const QMargins margins = status->contentsMargins();
    const int need = status->fontMetrics().horizontalAdvance(status->text()) + margins.left() + margins.right();
    // The room the message has, or would have, with the version line beside it. Say that line is
    // 300 wide and leaves the message 200: a text of 350 hides it and the message grows to 500.
    // Then 500 - 300 = 200 is still too little and the line stays hidden, while comparing with 500
    // would bring it back, and the two would take turns.
    const int beside = status->width() - (version->isHidden() ? version->width() : 0);
    const bool shown = !FState->FStatusError && need <= beside;
    // Acts only when the present state is the wrong one. isHidden is asked rather than isVisible,
    // because isVisible is also false while the whole window is not shown.
    if (version->isHidden() == shown)
        version->setVisible(shown);
}

QString TMainForm::StatusText() const
{
    return FState->FStatus ? FState->FStatus->text() : QString();
}

void TMainForm::StatusClick()
{
    // With no computer window open, or no way to count them, a click does nothing and the message
    // stays.
    if (MainFormParts().ComputerWindowCount && MainFormParts().ComputerWindowCount() > 0)
        CloseComputerWindows();
}

void TMainForm::CloseComputerWindows()
{
    try {
        // The first call fetches the stored function, the second runs it.
        if (CloseAllComputerWindowsHook())
            CloseAllComputerWindowsHook()();
        ShowStatus(QStringLiteral("All computer windows closed."), false);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Closing the computer windows"), e);
    }
}

void TMainForm::RunApi(TApiWork work, TApiDone done)
{
    // The qualified name reaches the free function; a plain RunApi would find this member again.
    // The wrapper adds the window's settings, its alive token and ShowStatus for the messages.
    // Callers that must act on a failure themselves call the free function directly.
    pelidor::RunApi(*FState->FSettings, FState->FAlive, std::move(work), std::move(done),
                    [this](const QString& text, bool isError) { ShowStatus(text, isError); });
}

// ---- the plain menu and pages --------------------------------------------------------

// ---- data --------------------------------------------------------------------------

void TMainForm::StoreChanged(int what)
{
    // A list that reached the store by another road (a mode change, a download) makes
    // the next quiet re-read hand over its answer, whatever the text last seen here.
    if (what == 0 && !FState->FReplacingStore)
        FState->FLastListText.clear();
    // The pages' parts hold for the list as it was shown; what changed in it since is noted.
    if (!FState->FAdoptingParts && FState->FShownPartsOf) {
        // Here what is 0 for a report about the whole list and otherwise a computer's id. With
        // list 7 shown, a report of 42 notes that id; a 0 while the serial is still 7 and the
        // records are the same means that the branch tags changed; a 0 with another serial means
        // another list, and the parts no longer fit.
        if (what != 0) {
            FState->FShownChanges.Ids.insert(what);
        } else if (ComputerStore().ListSerial() == FState->FShownPartsSerial
                   && FState->FShownPartsOf == ComputerStore().Computers()) {
            FState->FShownChanges.BranchTags = true;
        } else {
            // Clearing the parts of a long list takes time, so they are moved out and freed on a
            // pool thread while this one goes on.
            FreeOnPool([parts = std::exchange(FState->FShownParts, {})]() mutable { parts.clear(); });
            FState->FShownPartsOf = nullptr;
            FState->FShownChanges = {};
        }
    }
    FillCountLabels();
    if (!FState->FWaitingPages.isEmpty())
        FState->FStoreChangedWhileWaiting = true;  // heard again by the pages once they are built
    // Sent last, so that the notes above are up to date when a page answers by asking for its
    // part.
    Q_EMIT FState->FEvents->StoreChanged(what);
}

namespace {

// Worker: the answer's text, and the list prepared with the snapshot unless its text is
// skipText (a quiet re-read that found nothing new keeps the answer as it is).
void PrepareAnswer(TListAnswer& out, JsonValue answer, TListSnapshot snapshot, const QString& skipText = QString())
{
    // A digest stands for the text: the answers are compared, never read again. The text
    // is hashed piece by piece as it is written, never held whole.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    answer.WriteCompact([&digest](QByteArrayView piece) { digest.addData(piece); });
    out.Text = QString::fromLatin1(digest.result().toHex());
    // The text is the digest as hex digits, so comparing two answers costs the same however long
    // the lists are.
    if (!skipText.isEmpty() && out.Text == skipText) {
        // The answer is kept although it matches, because the shown list can change before this
        // one is handed over. StoreChanged then clears FLastListText, the texts no longer match,
        // and HandOverList prepares the list from Raw.
        out.Raw = std::make_unique<JsonValue>(std::move(answer));
        return;
    }
    out.List = TComputerStore::PrepareList(std::move(answer), std::move(snapshot));
}

// Worker: the pages' parts of the prepared list, each on a thread of its own (this one
// makes the first); a part that fails is left to its page.
void MakeListParts(TListAnswer& out, const TListPartWorks& works)
{
    out.Parts.clear();
    // An answer left unprepared has no list to make parts from, so its parts stay empty.
    if (!out.List || !out.List->Data || !out.List->SortKeys)
        return;
    const JsonValue* computers = ComputersOf(*out.List->Data);
    const TListSortKeys& keys = *out.List->SortKeys;
    // Sized before any thread starts, and each thread writes only its own slot. No lock is needed,
    // and no slot moves while another is being filled.
    std::vector<std::shared_ptr<const TListPart>> made(works.size());
    const auto make = [&](size_t at) {
        // An exception that leaves a std::thread's function ends the program, so it is caught
        // within each one. The slot then stays null.
        try {
            made[at] = works[at].second(computers, keys);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Preparing the list for a page (") + works[at].first + QStringLiteral("): ") +
                     ExceptionMessage(e));
        }
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because this thread makes part 0 itself: three works start two helpers.
    for (size_t at = 1; at < works.size(); ++at)
        helpers.emplace_back(make, at);
    if (!works.empty())
        make(0);
    // The helpers use this function's locals and the list's data by reference, so they must all
    // have ended before the results are read or the function returns.
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t at = 0; at < works.size(); ++at)
        if (made[at])
            out.Parts.insert(works[at].first, std::move(made[at]));
}

}  // namespace

TListPartWorks TMainForm::ListPartWorks()
{
    // The parts of a list are the main window's, also of a list a pop-out reads.
    if (SoloMain())
        return SoloMain()->ListPartWorks();
    TListPartWorks works;
    const auto& makers = MainFormParts().ListParts;
    // Both the maker and the work it returns may be empty, and such a part is left out. The makers
    // run now, on the caller's thread, and may look at the window; the works run later on worker
    // threads with just the computers and the sort keys.
    for (auto it = makers.cbegin(); it != makers.cend(); ++it)
        if (it.value())
            if (TListPartWork work = it.value()(*this))
                works.emplace_back(it.key(), std::move(work));
    return works;
}

std::shared_ptr<const TListPart> TMainForm::ShownListPartSince(const QString& name, TListPartChanges& changes) const
{
    if (SoloMain())
        return SoloMain()->ShownListPartSince(name, changes);
    // Emptied first, so that a caller who gets null does not go on with changes from an earlier
    // call.
    changes = {};
    // The parts are the shown list's: its records and its number (a list made where a freed
    // one lay has another). While the store takes a list, the number is the one it gives it.
    TComputerStore& store = ComputerStore();
    // The stored pointer is compared and never followed here, so it does no harm if its list is
    // already gone. The serial is left out while a list is being adopted, because HandOverList can
    // store the new number only after the store has taken the list.
    if (!FState->FShownPartsOf || FState->FShownPartsOf != store.Computers() ||
        (!FState->FAdoptingParts && FState->FShownPartsSerial != store.ListSerial()))
        return nullptr;
    // The part fits the list as it was first shown, so the caller has to apply these changes to
    // it. A name without a part gives null.
    changes = FState->FShownChanges;
    return FState->FShownParts.value(name);
}

TListSnapshot TMainForm::ListSnapshot()
{
    // Gathers beforehand, on the window's thread, what the worker needs, so that preparing a list
    // does not reach into the store or the settings from another thread.
    TListSnapshot snapshot = ComputerStore().TakeSnapshot();
    snapshot.BuildFilter = true;
    snapshot.Areas = SearchAreasFromInt(FState->FSettings->SearchAreas);
    for (const QString& text : FState->FSettings->Filters) {
        TFilterChip chip;
        // A text that cannot be read as a chip is skipped, and so is a chip that is switched off.
        // Two active chips of one kind add that kind once.
        if (ParseFilterChip(text, chip) && chip.Active && !snapshot.ChipKinds.contains(chip.Kind))
            snapshot.ChipKinds.append(chip.Kind);
    }
    // These kinds are prepared whether or not a chip of theirs is active.
    for (const TFilterKind kind : MainFormParts().ListChipKinds)
        if (!snapshot.ChipKinds.contains(kind))
            snapshot.ChipKinds.append(kind);
    if (const TAppSettings* health = HealthSettings())
        snapshot.Health = *health;
    return snapshot;
}

void TMainForm::RefreshComputers()
{
    if (!FState->FSettings->HasComputerData())
        return;
    // The number goes up with each request, which lets HandOverList tell an older answer from a
    // newer one whatever order they arrive in.
    const quint64 serial = ++FState->FListAsked;
    // Shared by the worker, which fills it, and the answer function, which reads it once the
    // worker is done.
    auto answer = std::make_shared<TListAnswer>();
    ++FState->FListReadings;
    // Announced, so that a summary asked for meanwhile takes what this read leaves.
    RunApi(
        [answer, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()), works = ListPartWorks(),
         coming = AnnounceComputerList()](TPelidorApi& api) -> std::optional<JsonValue> {
            PrepareAnswer(*answer, api.GetComputers(), std::move(*snapshot));
            MakeListParts(*answer, works);
            // The list itself travels in answer. This empty value only says that the read
            // succeeded; after a failure the answer function gets null.
            return JsonValue();
        },
        [this, serial, answer](JsonValue* done) {
            // Reads once more only if this was the last reading under way, someone asked for a
            // list meanwhile and this one failed; a success already gives them their list. The
            // wish is cleared before the new read, so a second failure does not start a third by
            // itself.
            const bool again = --FState->FListReadings == 0 && FState->FListWantedAgain && !done;
            if (FState->FListReadings == 0)
                FState->FListWantedAgain = false;
            if (done)
                ShowNewList(serial, answer);
            else if (again)
                RefreshComputers();
        });
}

void TMainForm::RefreshComputersUnlessReading()
{
    // A reading under way will answer this request too, so it is only noted; RefreshComputers or
    // HandOverList settles the note when the reading ends.
    if (FState->FListReadings > 0 && FState->FSettings->HasComputerData()) {
        FState->FListWantedAgain = true;
        return;
    }
    RefreshComputers();
}

void TMainForm::ShowNewList(quint64 serial, const std::shared_ptr<TListAnswer>& answer)
{
    HandOverList(serial, answer, true);
}

void TMainForm::HandOverList(quint64 serial, const std::shared_ptr<TListAnswer>& answer, bool logSlow)
{
    // If requests 4 and 5 are out and 5 is shown first, 4 is dropped when it arrives. An equal
    // number goes through, since a list that had to be prepared again comes back here with the
    // number it had.
    if (serial < FState->FListShown)
        return;
    // The same answer as the list shown, prepared with the same data: nothing to show anew.
    if (answer->List && !FState->FLastListText.isEmpty() && answer->Text == FState->FLastListText
        && ComputerStore().SameAsShown(*answer->List)) {
        // The number still counts as shown, so that an answer older than this one cannot replace
        // it later.
        FState->FListShown = serial;
        return;
    }
    if (answer->List) {
        QElapsedTimer watch;
        watch.start();
        // Kept so that it can be put back if the store refuses the list.
        const QString previous = FState->FLastListText;
        FState->FLastListText = answer->Text;
        // While this is set, StoreChanged leaves FLastListText alone; otherwise the report about
        // this very list would clear the text just stored.
        FState->FReplacingStore = true;
        // The pages' parts fit the list as prepared. The main window keeps them, also for a
        // list a pop-out read, and notes what changes in the list while it hears the store.
        TMainFormState& keeper = SoloMain() ? *SoloMain()->FState : *FState;
        // The old parts are set aside rather than freed, since they still fit the shown list if
        // the store refuses the new one.
        auto shownParts = std::move(keeper.FShownParts);
        const JsonValue* shownPartsOf = keeper.FShownPartsOf;
        const TListPartChanges shownChanges = keeper.FShownChanges;
        const bool withParts = keeper.FStoreListener != 0 && answer->List->Data;
        // The new parts go in before Adopt, because pages that hear of the new list while the
        // store takes it ask for their part at that moment.
        keeper.FShownParts = withParts ? std::move(answer->Parts) : decltype(keeper.FShownParts)();
        keeper.FShownPartsOf = withParts ? ComputersOf(*answer->List->Data) : nullptr;
        keeper.FShownChanges = {};
        answer->Parts.clear();
        // Keeps StoreChanged from noting changes or dropping the new parts while the store takes
        // the list, and lets ShownListPartSince answer before the new serial is known.
        keeper.FAdoptingParts = true;
        bool adopted = false;
        try {
            adopted = ComputerStore().Adopt(*answer->List);
        } catch (...) {
            // Both flags have to be cleared on this way out too, or later reports from the store
            // would go on being treated as part of this handover.
            keeper.FAdoptingParts = false;
            FState->FReplacingStore = false;
            FState->FListShown = serial;
            throw;
        }
        keeper.FAdoptingParts = false;
        FState->FReplacingStore = false;
        // The store numbers the list as it takes it, so the serial can be read only now.
        keeper.FShownPartsSerial = ComputerStore().ListSerial();
        // Refused: the parts, the list they belong to and the changes noted for them go back
        // together, since each is right only with the other two.
        if (!adopted) {
            keeper.FShownParts = std::move(shownParts);
            keeper.FShownPartsOf = shownPartsOf;
            keeper.FShownChanges = shownChanges;
        } else if (!shownParts.isEmpty()) {
            FreeOnPool([parts = std::move(shownParts)]() mutable { parts.clear(); });
        }
        if (adopted) {
            FState->FListShown = serial;
            if (logSlow)
                LogIfSlow(QStringLiteral("Showing the new computer list everywhere"), watch.elapsed());
            SaveCarriedNotes();
            return;
        }
        // The list now shown is still the former one, so its text returns. The data is taken out
        // of the refused list so that it can be prepared again without asking the server.
        FState->FLastListText = previous;
        answer->Raw = std::move(answer->List->Data);
        answer->List.reset();
    }
    // Neither a prepared list nor its data is there, so nothing can be shown.
    if (!answer->Raw)
        return;
    // A branch tag, note, favourite or ScreenConnect machine changed while the list was
    // prepared, or it was not prepared: prepare it (again) with what holds now. Until it is
    // shown it counts as a reading, so that a page that wants a list waits for this one.
    ++FState->FListReadings;
    // Prepares the same data with a fresh snapshot and comes back to HandOverList with the same
    // serial. If the store has changed again by then, this repeats; if a newer list has been shown
    // meanwhile, the serial test drops this one.
    RunInBackground(
        FState->FAlive,
        [answer, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()),
         works = ListPartWorks()]() -> std::optional<JsonValue> {
            JsonValue data = std::move(*answer->Raw);
            answer->Raw.reset();
            answer->List = TComputerStore::PrepareList(std::move(data), std::move(*snapshot));
            MakeListParts(*answer, works);
            return JsonValue();
        },
        [this, serial, answer, logSlow](JsonValue*) {
            // This reading ends with a list to hand over, which is what the waiting request
            // wanted, so no further read is started for it.
            if (--FState->FListReadings == 0)
                FState->FListWantedAgain = false;
            HandOverList(serial, answer, logSlow);
        },
        {});
}

namespace {

// The status after a server Reload, from the server's answers to the quick sync.
std::pair<QString, bool> ReloadStatusText(const QString& reload, const QString& screenConnect, const QString& time)
{
    // The texts begin with "failed: ", which is 8 characters long, so mid(8) of "failed: timeout"
    // gives "timeout". A Syncro failure is told before the state of ScreenConnect is looked at.
    if (reload.startsWith(QLatin1String("failed")))
        return {QStringLiteral("Syncro could not be read now (") + reload.mid(8) +
                    QStringLiteral("). The list shows the last copy."),
                true};
    // A busy server is no error: the list is still shown, from the last copy.
    if (SameAscii(reload, "busy"))
        return {QStringLiteral("The server is still reading Syncro. The list shows the last copy; press Reload again "
                               "in a minute."),
                false};
    if (SameAscii(reload, "not set up"))
        return {QStringLiteral("Updated ") + time + QStringLiteral(" (the server has no Syncro connection)"), false};
    if (screenConnect.startsWith(QLatin1String("failed")))
        return {QStringLiteral("Up to date with Syncro, ") + time + QStringLiteral(". ScreenConnect could not be read now (") +
                    screenConnect.mid(8) + QStringLiteral(")."),
                true};
    // Any other answer about ScreenConnect, an empty one included, leaves it out of the message
    // instead of calling it up to date.
    if (!SameAscii(screenConnect, "ok"))
        return {QStringLiteral("Up to date with Syncro, ") + time, false};
    return {QStringLiteral("Up to date with Syncro and ScreenConnect, ") + time, false};
}

}  // namespace

void TMainForm::ReloadComputersClick(QWidget* button)
{
    if (!FState->FSettings->HasComputerData())
        return;
    // Without a server the program reads its sources itself. Syncro is downloaded if it is set up
    // and no download is running, otherwise the list is just read again; ScreenConnect is asked as
    // well if it has a secret.
    if (!FState->FSettings->IsServer()) {
        if (SameAscii(TrimText(FState->FSettings->BackendUrl), "syncro") && !FState->FSettings->SyncroToken.isEmpty() &&
            !TrimText(FState->FSettings->SyncroSubdomain).isEmpty()) {
            if (!FState->FSyncroBusy)
                StartSyncroDownload(true);
            ShowStatus(QStringLiteral("Reading Syncro again. The list updates when that is done."), false);
        } else {
            RefreshComputers();
        }
        if (!FState->FSettings->ScreenConnectSecret.isEmpty() && MainFormParts().StartScreenConnectPull)
            MainFormParts().StartScreenConnectPull(*this, true);
        return;
    }
    // One server reload at a time: a second click while one runs does nothing.
    if (FState->FComputersReloading)
        return;
    FState->FComputersReloading = true;
    // The button can be destroyed before the answer comes. The QPointer is then null, and finish
    // leaves it alone.
    QPointer<QWidget> reloadButton = button;
    if (reloadButton)
        reloadButton->setEnabled(false);
    ShowStatus(QStringLiteral("Asking Syncro for changes..."), false);
    const auto finish = [this, reloadButton] {
        FState->FComputersReloading = false;
        if (reloadButton)
            reloadButton->setEnabled(true);
    };
    const quint64 serial = ++FState->FListAsked;
    auto list = std::make_shared<TListAnswer>();
    // Calls the free function instead of the member because this request has its own message
    // handler, which must also end the reload when it fails.
    pelidor::RunApi(
        *FState->FSettings, FState->FAlive,
        [list, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()),
         works = ListPartWorks()](TPelidorApi& api) -> std::optional<JsonValue> {
            QString reload;
            QString screenConnect;
            // A failed sync is caught here and noted, so that the list is still read below and the
            // last copy can be shown.
            try {
                const JsonValue quick = api.QuickSync();
                reload = JStr(quick, u"status");
                if (SameAscii(reload, "failed"))
                    reload = QStringLiteral("failed: ") + JStr(quick, u"error");
                screenConnect = JStr(quick, u"screenconnect");
            } catch (const std::exception& e) {
                reload = QStringLiteral("failed: ") + ExceptionMessage(e);
            }
            // The list goes to the store as prepared; the result carries the statuses.
            JsonValue result = JsonValue::Object();
            try {
                JsonValue computers = api.GetComputers();
                // An answer of another kind is replaced by an empty object, so that PrepareAnswer
                // gets an object either way.
                if (!computers.IsObject())
                    computers = JsonValue::Object();
                PrepareAnswer(*list, std::move(computers), std::move(*snapshot));
                MakeListParts(*list, works);
            } catch (const std::exception& e) {
                // The failure is put into the result instead of being thrown on, and the answer
                // function shows it in place of a list.
                result.Add(QStringLiteral("reload_error"), JsonValue::String(ExceptionMessage(e)));
            }
            result.Add(QStringLiteral("reload_status"), JsonValue::String(reload));
            result.Add(QStringLiteral("reload_screenconnect"), JsonValue::String(screenConnect));
            return result;
        },
        [this, finish, serial, list](JsonValue* answer) {
            // Comes before the checks, so that the button works again whichever way this function
            // ends.
            finish();
            if (!answer)
                return;
            const QString error = JStr(answer, u"reload_error");
            if (!error.isEmpty()) {
                ShowStatus(QStringLiteral("Loading the computer list failed: ") + error, true);
                return;
            }
            const QString reload = JStr(answer, u"reload_status");
            const QString screenConnect = JStr(answer, u"reload_screenconnect");
            ShowNewList(serial, list);
            const auto [text, isError] =
                ReloadStatusText(reload, screenConnect, CurrentClock()->Now().toString(QStringLiteral("hh:mm:ss")));
            ShowStatus(text, isError);
            // ScreenConnect's data is read again only when the server has just refreshed it;
            // otherwise there would be nothing new to fetch.
            if (SameAscii(screenConnect, "ok"))
                RunPart(MainFormParts().ScReloadFromBackend);
        },
        [this, finish](const QString& text, bool isError) {
            // A message that is not an error can come while the request is still running, so it
            // does not end the reload.
            if (isError)
                finish();
            ShowStatus(text, isError);
        });
}

void TMainForm::SyncNowClick()
{
    // Without a server the program syncs by itself, through the Settings page if that part is
    // there and otherwise directly, unless a download is already running.
    if (SameAscii(TrimText(FState->FSettings->BackendUrl), "syncro")) {
        if (MainFormParts().Settings)
            SettingsSyncroSync(*this);
        else if (!FState->FSyncroBusy)
            StartSyncroDownload(false);
        return;
    }
    // The server only starts its sync and the list is not read again here, which is why the
    // message asks for Refresh.
    RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.StartSync(); },
           [this](JsonValue*) {
               ShowStatus(QStringLiteral("Sync started. Press Refresh in a minute to see the new numbers."), false);
           });
}

void TMainForm::ReplaceStore(const JsonValue& answer)
{
    // Lists asked for before this one are dropped when they arrive.
    FState->FListShown = ++FState->FListAsked;
    // StoreChanged skips clearing FLastListText while this is set, so it has to be reset after an
    // exception too; otherwise later changes from elsewhere would go unnoticed.
    FState->FReplacingStore = true;
    try {
        ComputerStore().Replace(answer);
    } catch (...) {
        FState->FReplacingStore = false;
        throw;
    }
    FState->FReplacingStore = false;
}

void TMainForm::SaveCarriedNotes()
{
    for (const TCarriedNote& note : ComputerStore().TakeCarriedNotes())
        SaveCarriedNote(note);
}

void TMainForm::SaveCarriedNote(const TCarriedNote& note)
{
    JsonValue tags = JsonValue::Array();
    for (const QString& tag : note.Tags)
        tags.Append(JsonValue::String(tag));
    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("tags"), std::move(tags));
    body.Add(QStringLiteral("description"), JsonValue::String(note.Description));
    const QString text = QString::fromUtf8(body.ToCompact());
    // The id and the key are copied out because the request runs after this method has returned,
    // when the note itself may be gone.
    const int id = note.Id;
    const QString fromKey = note.FromKey;
    // The store hears of it only after the save has succeeded, so a failed save does not count the
    // note as saved.
    RunApi([id, text](TPelidorApi& api) -> std::optional<JsonValue> { return api.SaveNotes(id, text); },
           [fromKey](JsonValue*) { ComputerStore().CarriedNotesSaved(fromKey); });
}

void TMainForm::ArmListRefresh()
{
    if (!FState->FRefreshTimer)
        return;
    // Stopped first, so that an interval below one minute leaves the refresh switched off even if
    // it was running before.
    FState->FRefreshTimer->stop();
    // Minutes beyond what a timer can count are held to its longest interval.
    auto start = [this](int minutes) {
        // The product is worked out in 64 bits: 35791 minutes are 2147460000 ms and still fit an
        // int, while 35792 are 2147520000 and are held to INT_MAX, 2147483647.
        FState->FRefreshTimer->setInterval(int(std::min<qint64>(qint64(minutes) * 60000, INT_MAX)));
        FState->FRefreshTimer->start();
    };
    // The two ways of working have separate intervals: ListRefreshMinutes for a server,
    // SyncroRefreshMinutes without one. With a server a pop-out does not refresh on its own.
    if (FState->FSettings->IsServer()) {
        if (IsPopOut() || FState->FSettings->ListRefreshMinutes < 1)
            return;
        start(FState->FSettings->ListRefreshMinutes);
    } else {
        if (FState->FSettings->SyncroRefreshMinutes < 1)
            return;
        start(FState->FSettings->SyncroRefreshMinutes);
    }
}

void TMainForm::ListRefreshTick()
{
    // The mode is looked up at each tick, so a timer armed for one mode still does the right thing
    // after a change to the other.
    if (FState->FSettings->IsServer()) {
        QuietListRefresh();
        return;
    }
    if (SameAscii(FState->FSettings->BackendUrl, "syncro") && !FState->FSettings->SyncroToken.isEmpty() &&
        !TrimText(FState->FSettings->SyncroSubdomain).isEmpty() && !FState->FSyncroBusy)
        StartSyncroDownload(true);
}

void TMainForm::QuietListRefresh()
{
    // A tick that comes during a quiet read or a reload asked for by the user is skipped, and the
    // next one tries again.
    if (IsPopOut() || FState->FListRefreshing || FState->FComputersReloading || !FState->FSettings->HasComputerData())
        return;
    FState->FListRefreshing = true;
    const quint64 serial = ++FState->FListAsked;
    auto list = std::make_shared<TListAnswer>();
    pelidor::RunApi(
        *FState->FSettings, FState->FAlive,
        [list, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()), works = ListPartWorks(),
         last = FState->FLastListText](TPelidorApi& api) -> std::optional<JsonValue> {
            // The text of the list now shown goes along, so the worker can leave out the costly
            // preparation when the server's answer is the same.
            PrepareAnswer(*list, api.GetComputers(), std::move(*snapshot), last);
            MakeListParts(*list, works);
            return JsonValue();
        },
        [this, serial, list](JsonValue* answer) {
            FState->FListRefreshing = false;
            // A reload asked for by the user has begun meanwhile and brings a newer list, so this
            // one is dropped.
            if (FState->FComputersReloading || !answer)
                return;
            // Compared with the text as it is now, not as it was when the read began. If the store
            // was changed from elsewhere in between, the text is empty and the answer is handed
            // over after all.
            if (list->Text == FState->FLastListText)
                return;
            HandOverList(serial, list, false);
        },
        [this](const QString& text, bool isError) {
            // Nobody asked for this read, so a failure goes to the log and does not replace the
            // message in the status row.
            if (!isError)
                return;
            FState->FListRefreshing = false;
            LogLine(QStringLiteral("Reading the computer list again (every few minutes): ") + text);
        });
}

void TMainForm::StartSyncroDownload(bool quiet)
{
    FState->FParts->StartSyncroDownload(*this, quiet);
}

void TMainForm::ScTimerTick()
{
    // The first tick comes after 20 seconds and this sets the hourly pace. It stands before the
    // checks, so a ScreenConnect that is set up later is found at one of the hourly ticks.
    FState->FScTimer->setInterval(3600000);
    if (FState->FSettings->ScreenConnectSecret.isEmpty() || !MainFormParts().StartScreenConnectPull)
        return;
    try {
        MainFormParts().StartScreenConnectPull(*this, true);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Reading ScreenConnect"), e);
    }
}

void TMainForm::UpdateTimerTick()
{
    if (MainFormParts().Updates) {
        pelidor::UpdateTimerTick(*this);
        return;
    }
    // Without the update part there is nothing to do, so the timer slows from once a minute to
    // once in 30 minutes.
    FState->FUpdTimer->setInterval(30 * 60000);
}

bool TMainForm::SaveSettings(bool userChanged)
{
    // The settings in memory are defaults because the file could not be read, so a save the user
    // did not cause is refused and returns false. The log says so once, not at each attempt.
    if (FState->FSettingsUnread && !userChanged) {
        if (!FState->FToldSettingsUnread) {
            FState->FToldSettingsUnread = true;
            LogLine(QStringLiteral("Settings: not saved, because settings.ini could not be read at the start; the file "
                                   "stays as it is until a setting is changed."));
        }
        return false;
    }
    // A change by the user does write the file. The mark is cleared only after Save has returned,
    // so a save that throws leaves the file protected.
    FState->FSettings->Save();
    FState->FSettingsUnread = false;
    return true;
}

// ---- window events --------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs at every showing, also when the window returns from the tray, so FormShow itself keeps
    // apart what must happen once.
    FormShow();
}

void TMainForm::FormShow()
{
    SetMinWindowSize(this, 800, 600);
    if (IsPopOut()) {
        CheckWindowHandle(QStringLiteral("when the pop-out window was shown"));
        return;
    }
    CheckWindowHandle(QStringLiteral("when the window was shown"));
    // The icon is set at once if nothing waits. Otherwise it goes to the front of the queue and so
    // is the first thing done after the painting.
    if (FState->FAfterFirstPicture.empty())
        SetWindowIcons(this);
    else  // the theme's icon is looked up once the window is painted
        FState->FAfterFirstPicture.insert(FState->FAfterFirstPicture.begin(), [this] { SetWindowIcons(this); });
    try {
        ApplyTopBar(*this);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Setting up the top bar"), e);
    }
    CheckWindowMapping(*this, QStringLiteral("when the window was shown"));
    // The saved placement is applied at the first showing only; after that the window comes back
    // where the user left it.
    if (!FState->FPlaced) {
        FState->FPlaced = true;
        LogLine(QStringLiteral("Window shown."));
        RestoreWindowPlacement(this, *FState->FSettings, FState->FStartCentered);
        // With steps in the queue, the start goes on once the first picture is there.
        if (!FState->FAfterFirstPicture.empty())
            WaitForFirstPicture();
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Qt sends this event when the window gains activation and when it loses it; the second test
    // lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    // Minimising hides the window to the tray instead, when the technician wants that.
    if (event->type() == QEvent::WindowStateChange && !IsPopOut() && isMinimized() && FState->FSettings->HideOnMinimize &&
        Shell() && Shell()->TrayAdded())
        QTimer::singleShot(0, this, [this] {
            // The zero timer lets Qt finish the state change first. The minimised state is then
            // taken off before the window is hidden, so that it does not come back minimised from
            // the tray.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            HideToTray();
        });
}

void TMainForm::FormActivate()
{
    try {
        CheckWindowHandle(QStringLiteral("when the window became active"));
        CheckWindowMapping(*this, QStringLiteral("when the window became active"));
        update();
        // Only the Documents and Apps pages are told. The tab control is tested because activation
        // can come while it has not been made yet.
        if (FState->FTabs && (FState->FTabs->currentIndex() == piDocuments || FState->FTabs->currentIndex() == piApps))
            Q_EMIT FState->FEvents->WindowActivated(FState->FTabs->currentIndex());
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Activating the window"), e);
    }
}

void TMainForm::CheckWindowHandle(const QString& when)
{
    // internalWinId gives the handle the window has now, or 0 if it has none; winId would create
    // one, and a check must not do that.
    const quint64 current = quint64(internalWinId());
    if (FState->FMainWnd != 0 && current != 0 && FState->FMainWnd != current) {
        LogLine(QStringLiteral("The main window got a new window handle (%1, was %2), noticed %3.")
                    .arg(current, 0, 16)
                    .arg(FState->FMainWnd, 0, 16)
                    .arg(when));
        // Stored before the top bar is set up again, so that a check made during that work does
        // not report the same change a second time.
        FState->FMainWnd = current;
        try {
            ApplyTopBar(*this);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Setting up the top bar again"), e);
        }
    }
    if (current != 0)
        FState->FMainWnd = current;
}

void TMainForm::HotkeyPressed()
{
    LogLine(QStringLiteral("Hotkey ") + FState->FSettings->Hotkey + QStringLiteral(" pressed."));
    // If the move fails, the window still comes to the front, on the monitor where it was.
    try {
        MoveToPointerMonitor(this);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Moving the window to the mouse"), e);
    }
    ShowFromTray();
}

void TMainForm::ShowFromTray()
{
    BringFormToFront(this);
    ShowTaskbarButton(this, true);
    CheckWindowMapping(*this, QStringLiteral("when the window came back from the tray"));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing the main window keeps the pages' state and the settings first.
    if (!IsPopOut()) {
        // A failed save is reported and the closing goes on, so it cannot trap the user in the
        // window.
        try {
            // The order matters: the placement goes into the settings and the pages put away their
            // state on Closing, and the save after that writes both. It passes false, so a
            // settings file that could not be read is left as it is.
            SaveWindowPlacement(this, *FState->FSettings);
            Q_EMIT FState->FEvents->Closing();
            SaveSettings(false);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Saving the window position"), e);
        }
    }
    // With the shell part CloseQuery has the last word, and a refused close leaves the window as
    // it is.
    if (MainFormParts().Shell) {
        if (!CloseQuery()) {
            event->ignore();
            return;
        }
    } else if (!IsPopOut()) {
        // Plain form: without a tray icon every close is a real quit.
        if (FState->FRefreshTimer)
            FState->FRefreshTimer->stop();
        // The token is killed before the wait, so answers from work that ends during these at most
        // 5 seconds are not delivered to a closing window.
        FState->FAlive->Kill();
        SetShuttingDown();
        WaitForBackgroundWork(5000);
    }
    event->accept();
    // The real quit ends the program, whatever other windows are still open.
    if (!IsPopOut())
        EndMainLoop(this);
}

}  // namespace pelidor
