#pragma once
// The main window's own state (TMainForm's fields), apart from MainForm.h so that a change
// to it rebuilds only the window's own files. Only the files that make up TMainForm (and
// its test access) include it; everyone else reaches the window through its members.

#include "app/MainForm.h"
#include "app/MainFormParts.h"
#include "app/PageHistory.h"
#include "app/WindowParts.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QSizeGrip;
class QTabWidget;
class QTimer;
class QWidget;

namespace pelidor {

struct TMainFormState {
    // The window's own parts that a test may replace, and its pages (WindowParts.h).
    std::shared_ptr<IWindowParts> FParts;
    std::shared_ptr<IWindowPages> FPages;
    // In the order the window's parts own them.
    std::unique_ptr<TAppSettings> FSettings;
    QTabWidget* FTabs = nullptr;
    QLabel* FStatus = nullptr;
    bool FStatusError = false;  // the status line shows an error
    QList<QPushButton*> FMenuButtons;
    QWidget* FMenuPanel = nullptr;
    bool FModalDialog = false;
    QTimer* FScTimer = nullptr;
    QTimer* FIconTimer = nullptr;
    int FVisitListener = 0;
    QString FStartupErrors;
    bool FStartDone = false;
    std::vector<std::function<void()>> FAfterFirstPicture;
    // The pages kept for later (index: step name); whether the covers are built, and
    // whether the store changed while a page waited.
    QMap<int, QString> FWaitingPages;
    // The rests of pages built in part (FinishPageLater), and whether a waiting step builds now.
    std::map<int, std::pair<QString, std::function<void()>>> FPageRests;
    bool FInWaitingStep = false;
    // The start page that waits for the first picture under its Connect to a server cover
    // (the picture shows only the cover), or -1.
    int FCoveredStartPage = -1;
    bool FCoversBuilt = false;
    bool FStoreChangedWhileWaiting = false;
    QTimer* FStartCheck = nullptr;
    QTimer* FUpdTimer = nullptr;
    int FStoreListener = 0;
    int FHoverRow = -1;
    int FSortCol = 0;
    bool FSortDesc = false;
    QStringList FToggled;  // kept sorted, each text once (the Computers page keeps it)
    int FLastGroupBy = -1;
    IAlivePtr FAlive;
    TWindowEvents* FEvents = nullptr;
    QList<QWidget*> FConnectCovers;
    QSizeGrip* FGrip = nullptr;
    QWidget* FZoomRoot = nullptr;
    QWidget* FBody = nullptr;
    QWidget* FStatusOuter = nullptr;
    QWidget* FStatusRow = nullptr;
    QTimer* FRefreshTimer = nullptr;
    QString FLastRefresh;
    QLabel* FVersionLabel = nullptr;
    QLabel* FConnLabel = nullptr;
    QTimer* FConnTimer = nullptr;
    QProgressBar* FProgress = nullptr;
    QProgressBar* FScanBar = nullptr;
    QLabel* FScanLabel = nullptr;
    QWidget* FScanBox = nullptr;
    QWidget* FAssetBox = nullptr;
    QLabel* FAssetLabel = nullptr;
    QString FFilesInfo;
    std::unique_ptr<QObject> FShell;
    bool FStartCentered = false;
    bool FPlaced = false;
    bool FReallyQuit = false;
    bool FToldAboutTray = false;
    quint64 FMainWnd = 0;
    int FSoloPage = -1;
    TMainForm* FSoloMain = nullptr;
    QString FSoloNav;

    // The computer list (data refresh).
    QString FLastListText;
    bool FComputersReloading = false;
    bool FListRefreshing = false;
    bool FSyncroBusy = false;
    bool FReplacingStore = false;
    quint64 FListAsked = 0;  // the number of the latest list asked for
    quint64 FListShown = 0;  // the number of the list in the store
    int FListReadings = 0;   // lists read (RefreshComputers) or prepared again, not yet shown
    bool FListWantedAgain = false;  // asked for during one of them
    // The pages' parts of the shown list (its records: FShownPartsOf, its ListSerial:
    // FShownPartsSerial), kept while the list stays, with what changed in it since; a list
    // being adopted keeps them.
    QMap<QString, std::shared_ptr<const TListPart>> FShownParts;
    const JsonValue* FShownPartsOf = nullptr;
    quint64 FShownPartsSerial = 0;
    TListPartChanges FShownChanges;
    bool FAdoptingParts = false;
    // The connection label.
    int FConnSeen = -1;
    int FConnTicks = 0;
    int FConnState = -1;
    bool FConnChecking = false;
    QDateTime FConnCheckStarted;
    QDateTime FUpdLastCheck;
    std::shared_ptr<TUpdateState> FUpd;
    // Signing in.
    qint32 FMeStamp = 0;
    bool FCanPublish = false;
    bool FShowServerFields = false;
    // The page frame.
    QLabel* FPageHeader = nullptr;
    QList<QLabel*> FPageHeaders;
    QList<QRect> FTitleTaken;  // the top bar's pieces, for KeepPageTitlesClearOf
    QLabel* FMenuTitle = nullptr;
    QPushButton* FMenuFold = nullptr;
    QWidget* FMenuBadge = nullptr;
    QLabel* FMenuBadgeText = nullptr;
    QList<QLabel*> FCountLabels;  // the computer count under the Today and Computers headers
    int FSetTab = 0;
    TPageHistory FNav;
    bool FNavRestoring = false;
    // settings.ini exists but could not be read at the start.
    bool FSettingsUnread = false;
    bool FToldSettingsUnread = false;

};

}  // namespace pelidor
