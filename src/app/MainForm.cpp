#include "app/MainForm.h"

#include "app/BuildSteps.h"
#include "app/ErrorReports.h"
#include "app/shell/MainFormShell.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/WinShell.h"
#include "app/shell/WindowPlacement.h"
#include "app/shell/Desktop.h"
#include "app/ServerConnection.h"
#include "app/Startup.h"
#include "app/StatusRow.h"
#include "app/shell/TabKeys.h"
#include "app/shell/TopBar.h"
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

TAppSettings*& PublishedSettings()
{
    static TAppSettings* settings = nullptr;
    return settings;
}

struct TPageRow {
    const char* Title;
    int MenuPosition;
};

const TPageRow kPages[piPageCount] = {
    {"Today", 0}, {"Computers", 2}, {"Alerts", 3}, {"Apps", 4}, {"Documents", 5}, {"Settings", 6}, {"Customers", 1},
};

bool SameAscii(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0 && a.size() == qsizetype(qstrlen(b));
}

// The defaults of every setting: what Load gives for a missing settings.ini.
void LoadDefaultSettings(TAppSettings& settings)
{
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
    int heightForWidth(int) const override { return -1; }
};

}  // namespace

// ---- shared helpers -------------------------------------------------------------

TMainFormParts& MainFormParts()
{
    static TMainFormParts parts;
    return parts;
}

TAppSettings* ProcessSettings()
{
    return PublishedSettings();
}

QString PageTitle(int index)
{
    if (index < 0 || index >= piPageCount)
        return QString();
    return QLatin1String(kPages[index].Title);
}

int PageAtMenuPosition(int position)
{
    for (int i = 0; i < piPageCount; ++i)
        if (kPages[i].MenuPosition == position)
            return i;
    return position;
}

TMainForm& MainFormOf(TPageWindow& window)
{
    return static_cast<TMainForm&>(window);
}

void TMainForm::TextMenu(const QStringList& items, const QList<std::function<void()>>& actions, const QPoint& at)
{
    if (MainFormParts().ShowTextMenu)
        MainFormParts().ShowTextMenu(*this, items, actions, at);
}

void TMainForm::ApplySettingsPage()
{
    if (MainFormParts().ApplySettingsPage)
        MainFormParts().ApplySettingsPage(*this);
}

// ---- construction ----------------------------------------------------------------

TMainForm::TMainForm() : TMainForm(nullptr, -1, QString()) {}

TMainForm::TMainForm(TMainForm* soloMain, int popOutPage, const QString& soloNav)
    : TPageWindow(nullptr),
      FEvents(new TWindowEvents(this)),
      FSoloPage(popOutPage),
      FSoloMain(soloMain),
      FSoloNav(soloNav)
{
    FormCreate();
}

void TMainForm::RunPart(const TMainFormParts::TStep& part)
{
    if (part)
        part(*this);
}

void TMainForm::FormCreate()
{
    TMainFormParts& parts = MainFormParts();

    // 1. Identity.
    if (IsPopOut()) {
        AppendMainLog(QStringLiteral("Pop-out window: building it (page %1)...").arg(FSoloPage));
        setWindowFlag(Qt::FramelessWindowHint, true);
        setAttribute(Qt::WA_DeleteOnClose, true);
    } else {
        AppendMainLog(QStringLiteral("Start: building the window, version ") + VersionText() + QStringLiteral("..."));
        SetAppExceptionHandler([this](QObject* sender, const std::exception& e) { AppException(sender, e); });
        FStartCentered = IsCtrlOrShiftDown();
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
        SetServerLink(FSettings->IsServer(), FSettings->ServerUrl, FSettings->ServerToken);
        SetHealthSettings(FSettings.get());
    }

    // 6. Lists and the window's state.
    FAlive = NewAlive();
    FLastGroupBy = -1;
    FHoverRow = -1;
    FSortCol = FSettings->TableSortColumn;
    FSortDesc = FSettings->TableSortDesc;

    // The main window's own top bar takes the frame away. Set before the window has
    // children, the flag costs nothing; set later, it styles every widget again.
    if (!IsPopOut() && !parts.BuildTopBar)
        setWindowFlag(Qt::FramelessWindowHint, CanDrawOwnTopBar() && !FSettings->WindowsTitleBar);

    // 7.-9. The saved zoom, the zoom root with the panel colour behind everything.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    SetUpWindowZoom(*this);
    FZoomRoot = AddZoomRoot(this);
    FZoomRoot->setObjectName(QStringLiteral("ZoomRoot"));
    FillBackground(FZoomRoot, ThemePanelColor());
    auto* rootLayout = new QVBoxLayout(FZoomRoot);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    if (IsPopOut()) {
        outer->setContentsMargins(2, 2, 2, 2);
        FillBackground(this, ThemeLineColor());
    }
    FBody = new QWidget(FZoomRoot);
    FBody->setObjectName(QStringLiteral("Body"));
    auto* bodyLayout = new QHBoxLayout(FBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    rootLayout->addWidget(FBody, 1);

    // 10.
    setWindowTitle(QStringLiteral("Pelidorion ") + VersionText());

    // 11. The status row.
    BuildStatusRow();
    UpdateVersionLabel();
    if (FSettingsUnread) {
        const QString text = QStringLiteral(
            "settings.ini could not be read, so Pelidorion works with the default settings and leaves the file as it "
            "is until you change a setting.");
        ShowStatus(text, true);
        LogLine(QStringLiteral("Start: ") + text);
    }

    // 12. The connection timer.
    FConnTimer = new QTimer(this);
    FConnTimer->setInterval(2000);
    connect(FConnTimer, &QTimer::timeout, this, [this] { ConnTimerTick(); });
    if (IsPopOut())
        ShowConnState();
    else
        ResetConnection();
    FConnTimer->start();

    // 13. The start check.
    FStartCheck = new QTimer(this);
    FStartCheck->setInterval(4000);
    connect(FStartCheck, &QTimer::timeout, this, [this] { StartCheck(); });
    if (!IsPopOut())
        FStartCheck->start();

    // 14.
    RunStartStep(QStringLiteral("the menu"), [&] {
        if (parts.BuildMenu)
            parts.BuildMenu(*this);
        else
            BuildPlainMenu();
    });
    if (!IsPopOut() && FMenuPanel)
        BuildWindowPad(*this, FMenuPanel);
    if (IsPopOut() && FMenuPanel) {
        FMenuPanel->hide();
        if (FMenuPanel->parentWidget() != FBody)
            FMenuPanel->parentWidget()->hide();  // the room that keeps its margins
    }
    if (!IsPopOut()) {
        if (!parts.BuildCustomers)
            SubscribeVisitBadge();  // else the Customers page's step does
        WatchHistoryButtons();
    }
    RunStartStep(QStringLiteral("the update bar"), [&] { RunPart(parts.BuildUpdateBar); });

    // 15. The pages' tab control, its headers hidden.
    FTabs = new TPageTabs(FBody);
    FTabs->setObjectName(QStringLiteral("Pages"));
    FTabs->tabBar()->hide();
    FTabs->setDocumentMode(true);
    bodyLayout->addWidget(FTabs, 1);

    // Every page but the start page waits for the first picture in a tab kept for it; the
    // hover hints, which reach into the pages, wait with them. The start page
    // is the one the settings name before the access rules are known; when the rules
    // choose another, the start page step builds that one.
    const bool pagesLater = parts.FinishAfterFirstPicture && !IsPopOut();
    const int front = ChooseStartPage(FSettings->StartPage, FSettings->StartFollowLast, FSettings->LastPage,
                                      piPageCount, piSettings, [](int) { return true; });
    // Without computer data a cover lies over the start page when it is one of the computer
    // pages, so the page itself waits too and the first picture shows only the cover.
    if (pagesLater && IsCoveredPage(front) && !FSettings->HasComputerData())
        FCoveredStartPage = front;
    auto pageStep = [&](const QString& name, const TMainFormParts::TStep& part, int index) {
        if (pagesLater && (index != front || index == FCoveredStartPage))
            KeepPageForLater(name, part, index);
        else
            BuildPageStep(name, part, index);
    };
    // 16.
    pageStep(QStringLiteral("the Today page"), parts.BuildToday, piToday);
    pageStep(QStringLiteral("the Computers page"), parts.BuildComputers, piComputers);
    if (!IsPopOut() || FSoloPage == piComputers)
        FStoreListener = ComputerStore().Subscribe([this](int what) { StoreChanged(what); });
    // 17.
    pageStep(QStringLiteral("the Alerts page"), parts.BuildAlerts, piAlerts);
    pageStep(QStringLiteral("the Apps page"), parts.BuildApps, piApps);
    pageStep(QStringLiteral("the Documents page"), parts.BuildDocuments, piDocuments);
    pageStep(QStringLiteral("the Settings page"), parts.BuildSettings, piSettings);
    pageStep(QStringLiteral("the Customers page"), parts.BuildCustomers, piCustomers);
    RunStartStep(QStringLiteral("the Connect to a server covers"), [this] { BuildConnectCovers(); });
    RunStartStep(QStringLiteral("the top bar"), [&] { parts.BuildTopBar ? parts.BuildTopBar(*this) : BuildTopBar(*this); });
    auto hoverStep = [this] { RunStartStep(QStringLiteral("the hover hints"), [this] { RunPart(MainFormParts().SetUpHover); }); };
    if (pagesLater)
        FAfterFirstPicture.push_back(hoverStep);
    else
        hoverStep();

    // 18. A pop-out window ends here.
    if (IsPopOut()) {
        RunStartStep(QStringLiteral("the pop-out page"), [this] { BuildPopOutPage(); });
        FRefreshTimer = new QTimer(this);
        FIconTimer = new QTimer(this);
        FScTimer = new QTimer(this);
        FUpdTimer = new QTimer(this);
        RefreshButtonIcons();
        if (!FStartupErrors.isEmpty()) {
            QString text = FStartupErrors;
            text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
            ShowStatus(QStringLiteral("Part of this window could not be built: ") + TrimText(text), true);
            FStartupErrors.clear();
        }
        FStartDone = true;
        LogLine(QStringLiteral("Pop-out window built."));
        return;
    }

    // 19.
    RunStartStep(QStringLiteral("the start page"), [this] { BuildStartPage(); });

    // 20. The first RMM download, queued so that it begins after construction (and after
    // the Settings page, which runs it).
    const bool later = parts.FinishAfterFirstPicture;
    auto queueFirstDownload = [this] {
        if (SameAscii(FSettings->BackendUrl, "syncro") && !FSettings->SyncroToken.isEmpty() &&
            !TrimText(FSettings->SyncroSubdomain).isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!FSyncroBusy)
                        StartSyncroDownload(true);
                },
                Qt::QueuedConnection);
        } else {
            ClearSyncroFirstLoadPending();
        }
    };
    if (later)
        FAfterFirstPicture.push_back(queueFirstDownload);
    else
        queueFirstDownload();

    // 21. The list-refresh timer.
    FRefreshTimer = new QTimer(this);
    connect(FRefreshTimer, &QTimer::timeout, this, [this] { ListRefreshTick(); });
    ArmListRefresh();

    // 22. The icon and look pass, now and within 800 ms of every change of a widget while a
    // window is shown. While pages wait for the first picture, it passes over what that
    // picture shows; the last page built after it runs the whole pass. A window left alone
    // costs no processor time: with nothing changing the timer does not run.
    FIconTimer = new QTimer(this);
    FIconTimer->setInterval(800);
    FIconTimer->setSingleShot(true);
    RefreshButtonIcons(later && !FWaitingPages.isEmpty());
    connect(FIconTimer, &QTimer::timeout, this, [this] {
        if (AnyWindowShown())
            RefreshButtonIcons();
    });
    OnWidgetChange(FIconTimer, [timer = FIconTimer] {
        if (!timer->isActive())
            timer->start();
    });
    FIconTimer->start();

    // 23. ScreenConnect, first after 20 s, then hourly.
    FScTimer = new QTimer(this);
    FScTimer->setInterval(20000);
    connect(FScTimer, &QTimer::timeout, this, [this] { ScTimerTick(); });
    FScTimer->start();

    // 24. Updates, first after 60 s.
    FUpdTimer = new QTimer(this);
    FUpdTimer->setInterval(60000);
    connect(FUpdTimer, &QTimer::timeout, this, [this] { UpdateTimerTick(); });
    FUpdTimer->start();

    // 25.-27. The tray icon, the hot key and the watchdog; the window is built after them.
    auto shellSteps = [this] {
        LogLine(QStringLiteral("Start: tray icon, hotkey and watchdog..."));
        if (IsElevated())
            LogLine(QStringLiteral("Pelidorion runs with administrator rights. Hotkeys of other programs that run "
                                   "without them may not work while Pelidorion is the window in use."));
        TMainFormParts& steps = MainFormParts();
        RunPart(steps.CreateShell);
        RunPart(steps.ApplyHotkey);
        RunPart(steps.StartWatchdog);
        LogLine(QStringLiteral("Window built."));
    };
    if (later)
        FAfterFirstPicture.push_back(shellSteps);
    else
        shellSteps();

    resize(1200, 760);
}

void TMainForm::LoadSettings()
{
    FSettings = std::make_unique<TAppSettings>();
    FSettings->ReadOnly = IsPopOut();
    if (!IsPopOut())
        PublishedSettings() = FSettings.get();
    try {
        FSettings->Load();
        if (!IsPopOut())
            SetTabWidth(FSettings->TabKeySpaces);
        SetLogPath(QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/pelidor.log"));
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Loading settings"), e);
        LoadDefaultSettings(*FSettings);
        // The file is there but unreadable: the defaults must never be saved over it.
        FSettingsUnread = !IsPopOut() && QFileInfo::exists(TAppSettings::FileName());
    }
}

TMainForm::~TMainForm()
{
    // The plain form of the window's destruction: stop what runs, unsubscribe, let go.
    for (QTimer* timer : {FConnTimer, FStartCheck, FRefreshTimer, FIconTimer, FScTimer, FUpdTimer})
        if (timer)
            timer->stop();
    if (FAlive)
        FAlive->Kill();
    if (!IsPopOut()) {
        SetAppExceptionHandler({});
        SetShuttingDown();
    }
    try {
        if (FStoreListener)
            ComputerStore().Unsubscribe(FStoreListener);
    } catch (...) {
    }
    FStoreListener = 0;
    if (FVisitListener)
        UnsubscribeVisitItems(FVisitListener);
    FVisitListener = 0;
    if (!IsPopOut())
        DestroyShellSteps();
    FShell.reset();  // the tray icon goes last
    if (!IsPopOut()) {
        SetHealthSettings(nullptr);
        if (PublishedSettings() == FSettings.get())
            PublishedSettings() = nullptr;
    }
}

// ---- the status row ------------------------------------------------------------

void TMainForm::BuildStatusRow()
{
    FStatusOuter = new QWidget(FZoomRoot);
    FStatusOuter->setObjectName(QStringLiteral("StatusRowRoom"));
    FStatusOuter->setFixedHeight(26);
    MarkStatusZoomRoot(FStatusOuter);
    static_cast<QVBoxLayout*>(FZoomRoot->layout())->addWidget(FStatusOuter);
    auto* outerLayout = new QHBoxLayout(FStatusOuter);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    FStatusRow = new QWidget(FStatusOuter);
    FStatusRow->setObjectName(QStringLiteral("StatusRow"));
    outerLayout->addWidget(FStatusRow);
    auto* row = new QHBoxLayout(FStatusRow);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);

    FConnLabel = NewLabel(FStatusRow, QString(), 12, ThemeMutedTextColor(), false);
    FConnLabel->setObjectName(QStringLiteral("ConnectionState"));
    FConnLabel->setFixedSize(120, 26);
    FConnLabel->setCursor(Qt::PointingHandCursor);
    FConnLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FConnLabel->installEventFilter(this);
    row->addWidget(FConnLabel);
    row->addSpacing(12);

    FStatus = NewLabel(FStatusRow, QStringLiteral("Ready"), 12, ThemeMutedTextColor(), false);
    TrackUiText(FStatus, upStatus, 12);
    FStatus->setObjectName(QStringLiteral("StatusText"));
    FStatus->setFixedHeight(26);
    FStatus->setMinimumWidth(40);
    FStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A message longer than the room ends with "..." and shows whole as the hint.
    FStatus->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FStatus->installEventFilter(this);
    ElideLabel(FStatus);
    row->addWidget(FStatus, 1);

    auto progressBox = [&](const QString& caption, const QString& barName, QWidget*& box, QLabel*& label,
                           QProgressBar*& bar) {
        box = new QWidget(FStatusRow);
        box->setFixedWidth(200);
        auto* layout = new QHBoxLayout(box);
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
    progressBox(QStringLiteral("File names"), QStringLiteral("FileScanProgress"), FScanBox, FScanLabel, FScanBar);
    progressBox(QStringLiteral("Assets"), QStringLiteral("RefreshProgress"), FAssetBox, FAssetLabel, FProgress);
    const QString assetHint = QStringLiteral("Refreshing the computers from Syncro");
    FAssetLabel->setToolTip(assetHint);
    FProgress->setToolTip(assetHint);

    row->addWidget(BuildZoomControl(*this, FStatusRow, false, false));
    row->addSpacing(8);

    FVersionLabel = NewLabel(FStatusRow, QString(), 12, ThemeMutedTextColor(), false);
    FVersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    FVersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FVersionLabel->setFixedHeight(26);
    FVersionLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(FVersionLabel);
    row->addSpacing(8);

    FGrip = new QSizeGrip(FStatusRow);
    FGrip->setObjectName(QStringLiteral("ResizeCorner"));
    FGrip->setFixedSize(26, 26);
    FGrip->setToolTip(QStringLiteral("Drag to make the window bigger or smaller"));
    row->addWidget(FGrip, 0, Qt::AlignRight | Qt::AlignBottom);
}

void TMainForm::UpdateVersionLabel()
{
    if (!FVersionLabel)
        return;
    const QString text = VersionLabelText(FFilesInfo, FLastRefresh, VersionText());
    FVersionLabel->setText(text);
    FVersionLabel->setToolTip(VersionLabelHint(FFilesInfo));
    FVersionLabel->setFixedWidth(int(MeasureTextWidth(text, 8, 120, false)));
}

void TMainForm::ShowStatus(const QString& text, bool isError)
{
    if (!FStatus)
        return;
    FStatus->setText(text);
    SetLabelColor(FStatus, isError ? ThemeBadColor() : ThemeMutedTextColor());
    // An error is to be read: while it shows, the files and version line gives it its room
    // (in a small window that line leaves a message some fifteen characters).
    if (FVersionLabel)
        FVersionLabel->setVisible(!isError);
}

QString TMainForm::StatusText() const
{
    return FStatus ? FStatus->text() : QString();
}

void TMainForm::StatusClick()
{
    if (MainFormParts().ComputerWindowCount && MainFormParts().ComputerWindowCount() > 0)
        CloseComputerWindows();
}

void TMainForm::CloseComputerWindows()
{
    try {
        if (CloseAllComputerWindowsHook())
            CloseAllComputerWindowsHook()();
        ShowStatus(QStringLiteral("All computer windows closed."), false);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Closing the computer windows"), e);
    }
}

void TMainForm::RunApi(TApiWork work, TApiDone done)
{
    pelidor::RunApi(*FSettings, FAlive, std::move(work), std::move(done),
                    [this](const QString& text, bool isError) { ShowStatus(text, isError); });
}

// ---- the plain menu and pages --------------------------------------------------------

// ---- data --------------------------------------------------------------------------

void TMainForm::StoreChanged(int what)
{
    // A list that reached the store by another road (a mode change, a download) makes
    // the next quiet re-read hand over its answer, whatever the text last seen here.
    if (what == 0 && !FReplacingStore)
        FLastListText.clear();
    // The pages' parts hold for the list as it was shown, unchanged.
    if (!FAdoptingParts) {
        FShownParts.clear();
        FShownPartsOf = nullptr;
    }
    FillCountLabels();
    if (!FWaitingPages.isEmpty())
        FStoreChangedWhileWaiting = true;  // heard again by the pages once they are built
    Q_EMIT FEvents->StoreChanged(what);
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
    if (!skipText.isEmpty() && out.Text == skipText) {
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
    if (!out.List || !out.List->Data || !out.List->SortKeys)
        return;
    const JsonValue* computers = ComputersOf(*out.List->Data);
    const TListSortKeys& keys = *out.List->SortKeys;
    std::vector<std::shared_ptr<const TListPart>> made(works.size());
    const auto make = [&](size_t at) {
        try {
            made[at] = works[at].second(computers, keys);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Preparing the list for a page (") + works[at].first + QStringLiteral("): ") +
                     ExceptionMessage(e));
        }
    };
    std::vector<std::thread> helpers;
    for (size_t at = 1; at < works.size(); ++at)
        helpers.emplace_back(make, at);
    if (!works.empty())
        make(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (size_t at = 0; at < works.size(); ++at)
        if (made[at])
            out.Parts.insert(works[at].first, std::move(made[at]));
}

}  // namespace

TListPartWorks TMainForm::ListPartWorks()
{
    TListPartWorks works;
    const auto& makers = MainFormParts().ListParts;
    for (auto it = makers.cbegin(); it != makers.cend(); ++it)
        if (it.value())
            if (TListPartWork work = it.value()(*this))
                works.emplace_back(it.key(), std::move(work));
    return works;
}

std::shared_ptr<const TListPart> TMainForm::ShownListPart(const QString& name) const
{
    if (!FShownPartsOf || FShownPartsOf != ComputerStore().Computers())
        return nullptr;
    return FShownParts.value(name);
}

TListSnapshot TMainForm::ListSnapshot()
{
    TListSnapshot snapshot = ComputerStore().TakeSnapshot();
    snapshot.BuildFilter = true;
    snapshot.Areas = SearchAreasFromInt(FSettings->SearchAreas);
    for (const QString& text : FSettings->Filters) {
        TFilterChip chip;
        if (ParseFilterChip(text, chip) && chip.Active && !snapshot.ChipKinds.contains(chip.Kind))
            snapshot.ChipKinds.append(chip.Kind);
    }
    if (const TAppSettings* health = HealthSettings())
        snapshot.Health = *health;
    return snapshot;
}

void TMainForm::RefreshComputers()
{
    if (!FSettings->HasComputerData())
        return;
    const quint64 serial = ++FListAsked;
    auto answer = std::make_shared<TListAnswer>();
    ++FListReadings;
    RunApi(
        [answer, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()),
         works = ListPartWorks()](TPelidorApi& api) -> std::optional<JsonValue> {
            PrepareAnswer(*answer, api.GetComputers(), std::move(*snapshot));
            MakeListParts(*answer, works);
            return JsonValue();
        },
        [this, serial, answer](JsonValue* done) {
            const bool again = --FListReadings == 0 && FListWantedAgain && !done;
            if (FListReadings == 0)
                FListWantedAgain = false;
            if (done)
                ShowNewList(serial, answer);
            else if (again)
                RefreshComputers();
        });
}

void TMainForm::RefreshComputersUnlessReading()
{
    if (FListReadings > 0 && FSettings->HasComputerData()) {
        FListWantedAgain = true;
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
    if (serial < FListShown)
        return;
    // The same answer as the list shown, prepared with the same data: nothing to show anew.
    if (answer->List && !FLastListText.isEmpty() && answer->Text == FLastListText
        && ComputerStore().SameAsShown(*answer->List)) {
        FListShown = serial;
        return;
    }
    if (answer->List) {
        QElapsedTimer watch;
        watch.start();
        const QString previous = FLastListText;
        FLastListText = answer->Text;
        FReplacingStore = true;
        // The pages' parts fit the list as prepared, not one whose records the UI thread
        // handles again; a window that does not hear the store could not tell them stale.
        auto shownParts = std::move(FShownParts);
        const JsonValue* shownPartsOf = FShownPartsOf;
        const bool withParts = FStoreListener != 0 && answer->List->UiRecords.empty() && answer->List->Data;
        FShownParts = withParts ? std::move(answer->Parts) : decltype(FShownParts)();
        FShownPartsOf = withParts ? ComputersOf(*answer->List->Data) : nullptr;
        answer->Parts.clear();
        FAdoptingParts = true;
        bool adopted = false;
        try {
            adopted = ComputerStore().Adopt(*answer->List);
        } catch (...) {
            FAdoptingParts = false;
            FReplacingStore = false;
            FListShown = serial;
            throw;
        }
        FAdoptingParts = false;
        FReplacingStore = false;
        if (!adopted) {
            FShownParts = std::move(shownParts);
            FShownPartsOf = shownPartsOf;
        }
        if (adopted) {
            FListShown = serial;
            if (logSlow)
                LogIfSlow(QStringLiteral("Showing the new computer list everywhere"), watch.elapsed());
            SaveCarriedNotes();
            return;
        }
        FLastListText = previous;
        answer->Raw = std::move(answer->List->Data);
        answer->List.reset();
    }
    if (!answer->Raw)
        return;
    // A branch tag, note, favourite or ScreenConnect machine changed while the list was
    // prepared, or it was not prepared: prepare it (again) with what holds now. Until it is
    // shown it counts as a reading, so that a page that wants a list waits for this one.
    ++FListReadings;
    RunInBackground(
        FAlive,
        [answer, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()),
         works = ListPartWorks()]() -> std::optional<JsonValue> {
            JsonValue data = std::move(*answer->Raw);
            answer->Raw.reset();
            answer->List = TComputerStore::PrepareList(std::move(data), std::move(*snapshot));
            MakeListParts(*answer, works);
            return JsonValue();
        },
        [this, serial, answer, logSlow](JsonValue*) {
            if (--FListReadings == 0)
                FListWantedAgain = false;
            HandOverList(serial, answer, logSlow);
        },
        {});
}

namespace {

// The status after a server Reload, from the server's answers to the quick sync.
std::pair<QString, bool> ReloadStatusText(const QString& reload, const QString& screenConnect, const QString& time)
{
    if (reload.startsWith(QLatin1String("failed")))
        return {QStringLiteral("Syncro could not be read now (") + reload.mid(8) +
                    QStringLiteral("). The list shows the last copy."),
                true};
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
    if (!SameAscii(screenConnect, "ok"))
        return {QStringLiteral("Up to date with Syncro, ") + time, false};
    return {QStringLiteral("Up to date with Syncro and ScreenConnect, ") + time, false};
}

}  // namespace

void TMainForm::ReloadComputersClick(QWidget* button)
{
    if (!FSettings->HasComputerData())
        return;
    if (!FSettings->IsServer()) {
        if (SameAscii(TrimText(FSettings->BackendUrl), "syncro") && !FSettings->SyncroToken.isEmpty() &&
            !TrimText(FSettings->SyncroSubdomain).isEmpty()) {
            if (!FSyncroBusy)
                StartSyncroDownload(true);
            ShowStatus(QStringLiteral("Reading Syncro again. The list updates when that is done."), false);
        } else {
            RefreshComputers();
        }
        if (!FSettings->ScreenConnectSecret.isEmpty() && MainFormParts().StartScreenConnectPull)
            MainFormParts().StartScreenConnectPull(*this, true);
        return;
    }
    if (FComputersReloading)
        return;
    FComputersReloading = true;
    QPointer<QWidget> reloadButton = button;
    if (reloadButton)
        reloadButton->setEnabled(false);
    ShowStatus(QStringLiteral("Asking Syncro for changes..."), false);
    const auto finish = [this, reloadButton] {
        FComputersReloading = false;
        if (reloadButton)
            reloadButton->setEnabled(true);
    };
    const quint64 serial = ++FListAsked;
    auto list = std::make_shared<TListAnswer>();
    pelidor::RunApi(
        *FSettings, FAlive,
        [list, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()),
         works = ListPartWorks()](TPelidorApi& api) -> std::optional<JsonValue> {
            QString reload;
            QString screenConnect;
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
                if (!computers.IsObject())
                    computers = JsonValue::Object();
                PrepareAnswer(*list, std::move(computers), std::move(*snapshot));
                MakeListParts(*list, works);
            } catch (const std::exception& e) {
                result.Add(QStringLiteral("reload_error"), JsonValue::String(ExceptionMessage(e)));
            }
            result.Add(QStringLiteral("reload_status"), JsonValue::String(reload));
            result.Add(QStringLiteral("reload_screenconnect"), JsonValue::String(screenConnect));
            return result;
        },
        [this, finish, serial, list](JsonValue* answer) {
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
            if (SameAscii(screenConnect, "ok"))
                RunPart(MainFormParts().ScReloadFromBackend);
        },
        [this, finish](const QString& text, bool isError) {
            if (isError)
                finish();
            ShowStatus(text, isError);
        });
}

void TMainForm::SyncNowClick()
{
    if (SameAscii(TrimText(FSettings->BackendUrl), "syncro")) {
        if (MainFormParts().SyncroSyncClick)
            MainFormParts().SyncroSyncClick(*this);
        else if (!FSyncroBusy)
            StartSyncroDownload(false);
        return;
    }
    RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.StartSync(); },
           [this](JsonValue*) {
               ShowStatus(QStringLiteral("Sync started. Press Refresh in a minute to see the new numbers."), false);
           });
}

void TMainForm::ReplaceStore(const JsonValue& answer)
{
    // Lists asked for before this one are dropped when they arrive.
    FListShown = ++FListAsked;
    FReplacingStore = true;
    try {
        ComputerStore().Replace(answer);
    } catch (...) {
        FReplacingStore = false;
        throw;
    }
    FReplacingStore = false;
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
    const int id = note.Id;
    const QString fromKey = note.FromKey;
    RunApi([id, text](TPelidorApi& api) -> std::optional<JsonValue> { return api.SaveNotes(id, text); },
           [fromKey](JsonValue*) { ComputerStore().CarriedNotesSaved(fromKey); });
}

void TMainForm::ArmListRefresh()
{
    if (!FRefreshTimer)
        return;
    FRefreshTimer->stop();
    // Minutes beyond what a timer can count are held to its longest interval.
    auto start = [this](int minutes) {
        FRefreshTimer->setInterval(int(std::min<qint64>(qint64(minutes) * 60000, INT_MAX)));
        FRefreshTimer->start();
    };
    if (FSettings->IsServer()) {
        if (IsPopOut() || FSettings->ListRefreshMinutes < 1)
            return;
        start(FSettings->ListRefreshMinutes);
    } else {
        if (FSettings->SyncroRefreshMinutes < 1)
            return;
        start(FSettings->SyncroRefreshMinutes);
    }
}

void TMainForm::ListRefreshTick()
{
    if (FSettings->IsServer()) {
        QuietListRefresh();
        return;
    }
    if (SameAscii(FSettings->BackendUrl, "syncro") && !FSettings->SyncroToken.isEmpty() &&
        !TrimText(FSettings->SyncroSubdomain).isEmpty() && !FSyncroBusy)
        StartSyncroDownload(true);
}

void TMainForm::QuietListRefresh()
{
    if (IsPopOut() || FListRefreshing || FComputersReloading || !FSettings->HasComputerData())
        return;
    FListRefreshing = true;
    const quint64 serial = ++FListAsked;
    auto list = std::make_shared<TListAnswer>();
    pelidor::RunApi(
        *FSettings, FAlive,
        [list, snapshot = std::make_shared<TListSnapshot>(ListSnapshot()), works = ListPartWorks(),
         last = FLastListText](TPelidorApi& api) -> std::optional<JsonValue> {
            PrepareAnswer(*list, api.GetComputers(), std::move(*snapshot), last);
            MakeListParts(*list, works);
            return JsonValue();
        },
        [this, serial, list](JsonValue* answer) {
            FListRefreshing = false;
            if (FComputersReloading || !answer)
                return;
            if (list->Text == FLastListText)
                return;
            HandOverList(serial, list, false);
        },
        [this](const QString& text, bool isError) {
            if (!isError)
                return;
            FListRefreshing = false;
            LogLine(QStringLiteral("Reading the computer list again (every few minutes): ") + text);
        });
}

void TMainForm::StartSyncroDownload(bool quiet)
{
    if (MainFormParts().StartSyncroDownload) {
        MainFormParts().StartSyncroDownload(*this, quiet);
        return;
    }
    // Plain form: no download runs, so the cached list is what there is; it stops
    // counting as not yet known and is read again.
    ClearSyncroFirstLoadPending();
    RefreshComputers();
}

void TMainForm::ScTimerTick()
{
    FScTimer->setInterval(3600000);
    if (FSettings->ScreenConnectSecret.isEmpty() || !MainFormParts().StartScreenConnectPull)
        return;
    try {
        MainFormParts().StartScreenConnectPull(*this, true);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Reading ScreenConnect"), e);
    }
}

void TMainForm::UpdateTimerTick()
{
    if (MainFormParts().UpdateTimerTick) {
        MainFormParts().UpdateTimerTick(*this);
        return;
    }
    FUpdTimer->setInterval(30 * 60000);
}

bool TMainForm::SaveSettings(bool userChanged)
{
    if (FSettingsUnread && !userChanged) {
        if (!FToldSettingsUnread) {
            FToldSettingsUnread = true;
            LogLine(QStringLiteral("Settings: not saved, because settings.ini could not be read at the start; the file "
                                   "stays as it is until a setting is changed."));
        }
        return false;
    }
    FSettings->Save();
    FSettingsUnread = false;
    return true;
}

// ---- window events --------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TMainForm::FormShow()
{
    SetMinWindowSize(this, 800, 600);
    TMainFormParts& parts = MainFormParts();
    if (IsPopOut()) {
        CheckWindowHandle(QStringLiteral("when the pop-out window was shown"));
        return;
    }
    CheckWindowHandle(QStringLiteral("when the window was shown"));
    if (FAfterFirstPicture.empty())
        SetWindowIcons(this);
    else  // the theme's icon is looked up once the window is painted
        FAfterFirstPicture.insert(FAfterFirstPicture.begin(), [this] { SetWindowIcons(this); });
    try {
        parts.ApplyTopBar ? parts.ApplyTopBar(*this) : ApplyTopBar(*this);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Setting up the top bar"), e);
    }
    if (parts.CheckWindowMapping)
        parts.CheckWindowMapping(*this, QStringLiteral("when the window was shown"));
    if (!FPlaced) {
        FPlaced = true;
        LogLine(QStringLiteral("Window shown."));
        RestoreWindowPlacement(this, *FSettings, FStartCentered);
        if (!FAfterFirstPicture.empty())
            WaitForFirstPicture();
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    // Minimising hides the window to the tray instead, when the technician wants that.
    if (event->type() == QEvent::WindowStateChange && !IsPopOut() && isMinimized() && FSettings->HideOnMinimize &&
        Shell() && Shell()->TrayAdded())
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            HideToTray();
        });
}

void TMainForm::FormActivate()
{
    try {
        CheckWindowHandle(QStringLiteral("when the window became active"));
        TMainFormParts& parts = MainFormParts();
        if (parts.CheckWindowMapping && !IsPopOut())
            parts.CheckWindowMapping(*this, QStringLiteral("when the window became active"));
        update();
        if (FTabs && (FTabs->currentIndex() == piDocuments || FTabs->currentIndex() == piApps))
            Q_EMIT FEvents->WindowActivated(FTabs->currentIndex());
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Activating the window"), e);
    }
}

void TMainForm::CheckWindowHandle(const QString& when)
{
    const quint64 current = quint64(internalWinId());
    if (FMainWnd != 0 && current != 0 && FMainWnd != current) {
        LogLine(QStringLiteral("The main window got a new window handle (%1, was %2), noticed %3.")
                    .arg(current, 0, 16)
                    .arg(FMainWnd, 0, 16)
                    .arg(when));
        FMainWnd = current;
        try {
            MainFormParts().ApplyTopBar ? MainFormParts().ApplyTopBar(*this) : ApplyTopBar(*this);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Setting up the top bar again"), e);
        }
    }
    if (current != 0)
        FMainWnd = current;
}

void TMainForm::HotkeyPressed()
{
    LogLine(QStringLiteral("Hotkey ") + FSettings->Hotkey + QStringLiteral(" pressed."));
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
    if (MainFormParts().CheckWindowMapping && !IsPopOut())
        MainFormParts().CheckWindowMapping(*this, QStringLiteral("when the window came back from the tray"));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing the main window keeps the pages' state and the settings first.
    if (!IsPopOut()) {
        try {
            SaveWindowPlacement(this, *FSettings);
            Q_EMIT FEvents->Closing();
            SaveSettings(false);
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Saving the window position"), e);
        }
    }
    if (MainFormParts().CloseQuery) {
        if (!MainFormParts().CloseQuery(*this)) {
            event->ignore();
            return;
        }
    } else if (!IsPopOut()) {
        // Plain form: without a tray icon every close is a real quit.
        if (FRefreshTimer)
            FRefreshTimer->stop();
        FAlive->Kill();
        SetShuttingDown();
        WaitForBackgroundWork(5000);
    }
    event->accept();
    // The real quit ends the program, whatever other windows are still open.
    if (!IsPopOut())
        EndMainLoop(this);
}

}  // namespace pelidor
