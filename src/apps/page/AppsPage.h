#pragma once
// The Apps page: the technician's apps as tiles (catalogue apps found here, the built-in
// tools, games, own programs and websites, apps that colleagues share), the groups list
// with counts, the summary line and a search box that starts the chosen app on Enter. The
// page also feeds the main window's quick bar with its favourites (IQuickBarApps).
//
// The apps list is read 2.5 s after the page is made, on a thread of its own, from the
// store that keeps the documents profile's company (server, cloud folder or beside the
// settings file), and every change is written back through one queue of saves, so that
// the last text handed in is the one that stays. After a read that failed (or a text that
// was no apps list) nothing is saved through that store until a read succeeds: the stored
// file is never replaced by an empty list. The installed-program scan runs in the
// background; the catalogue's programs of the last scan ("LastFound") show before it ends.
//
// The tile area is painted from data (TTileLayout of AppsPageRules.h), not a widget per
// tile. What the page starts, opens and scans goes through TAppsPageSeams, so that tests
// drive it with fakes and a manual clock.

#include "app/EmbeddedPages.h"
#include "app/menus/QuickBar.h"
#include "apps/AppLaunch.h"
#include "apps/AppScan.h"
#include "apps/AppsList.h"
#include "apps/page/AppsIcons.h"
#include "apps/page/AppsInstall.h"
#include "apps/page/AppsPageRules.h"
#include "core/Async.h"
#include "core/ProfileStores.h"

#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;

namespace pelidor {

class TAppsTileArea;

// The window's menu: captions, actions (none for a heading), a point in the window's
// coordinates, icons (one per caption or none).
using TAppsMenuProc = std::function<void(const QStringList& captions, const TPageActions& actions,
                                         const QPointF& at, const QList<TMenuIcon>& icons)>;

// What the page starts and reads; tests replace them (ResetAppsPageSeams restores).
struct TAppsPageSeams {
    std::function<void(IAlivePtr token, const QString& file, const QString& params, const QString& folder,
                       bool admin, TLaunchDone done, const QStringList& prefixes)>
        Start;
    // Opens the tool's window; false for a key that is not a tool.
    std::function<bool(const QString& key)> OpenTool;
    std::function<void(IAlivePtr token, IDocSnapshot snap, TAppScanDone done)> Scan;
    // The store of the apps list in a folder.
    std::function<IProfileStorePtr(const QString& folder)> MakeStore;
    // The cloud places looked at for the list.
    std::function<QList<TFoundKind>()> Places;
    // A program's picture, read at once; null when none. Unset: the icon its desktop entry
    // names, read in the background (TAppIconReader).
    std::function<QPixmap(const QString& path)> Icon;
    // The open-file dialog for a program (title, start folder); empty when none was picked. Unset: the system's.
    std::function<QString(QWidget* parent, const QString& title, const QString& folder)> PickProgram;
};
TAppsPageSeams& AppsPageSeams();
void ResetAppsPageSeams();

class TAppsPage : public TEmbeddedPage, public IQuickBarApps {
public:
    TAppsPage(QWidget* parent, TStatusProc status, TAppsMenuProc menu);
    ~TAppsPage() override;

    std::function<void(bool open)> FOnDialog;
    std::function<void()> FOnFavoritesChanged;
    std::function<IDocSnapshot()> FGetSnapshot;

    // ---- the window's calls
    void PageShown() override;
    void WindowActivated() override;
    void ReloadProfile() override { SettingsHomeChanged(); }
    void SettingsHomeChanged();
    bool RightClickAt(const QPoint& global) override;
    bool StepBack(bool onlyBox) override;
    QList<TQuickApp> QuickApps() override;
    void LaunchById(const QString& id, bool asAdmin) override;
    void MoveFavoriteById(const QString& id, int delta) override;
    void RemoveFavoriteById(const QString& id) override;
    void ShowFavoritesGroup() override;

    // ---- the list and the scan
    void LoadProfile();
    void ProfileLoaded(IProfileStorePtr store, const QString& text, const QString& err, double at);
    void SaveProfile();
    void StartScan();
    void ScanDone(IAppScanPtr scan);
    void LoadLastFound();
    void SaveLastFound();
    IDocSnapshot CurrentSnapshot();

    // ---- shared apps (AppsSharing.cpp)
    // Reads the programs and websites that colleagues share (forced, or at most every 2
    // minutes) and then publishes the own ones.
    void LoadShared(bool force);
    // Brings the server in line with the list's Shared flags (one publishing at a time).
    void PublishShared();
    void SetAppShared(int index, bool shared);
    void CopySharedApp(int index);

    // ---- showing
    void RebuildApps();
    void ShowTiles();
    void FillGroups();
    void UpdateInfo();
    void SelectTile(int index);
    void FocusSearch();
    void LeaveFindMode();
    void ShowFindButtons(bool shown);
    QPixmap IconFor(const QString& path);

    // ---- starting and favourites
    void Launch(int index, bool admin);
    void ToggleFavorite(int index);
    void MoveFavorite(int index, int delta);
    QList<int> FavoriteIndexes() const { return pelidor::FavoriteIndexes(FProfile, FApps); }
    void CheckQuickApps();
    void StarClick(int tile);

    // ---- menus and editors (AppsMenus.cpp); index into Apps(), at in the window's coordinates
    void ShowAppMenu(int index, const QPointF& at);
    void ShowCopiesMenu(int index, const QPointF& at);
    // This computer starts the path for the app (this-computer.ini); the list does not change.
    void UseCopy(const QString& id, const QString& path);
    void ShowGroupPicker(int index, const QPointF& at);
    void MoveToGroup(int index, const QString& group);
    void RenameApp(int index);
    void EditArgs(int index);
    void EditAddress(int index);
    void SetHidden(int index, bool hidden);
    void RemoveApp(int index);
    void ShowGroupMenu(const QString& group, const QPointF& at);
    void RenameGroup(const QString& group);
    void MoveGroup(const QString& group, int delta);
    // The app's entry in the list, made when the app's kind needs one; -1 when none.
    int ProfileIndexOf(int index);

    // ---- adding apps and installs (AppsAdding.cpp)
    // The ask bar: a question replaces an open one (its answer procedure is dropped).
    void ShowAsk(const QString& question, const QString& start, std::function<void(const QString&)> done,
                 bool browse);
    void HideAsk();
    void AskOkClick();
    void AskCancelClick();
    void AskBrowseClick();
    // Enter and Esc in the ask bar's edit; true when taken.
    bool AskEditKeyDown(int key);
    QString AskQuestion() const;
    void AddAppClick();
    // Find mode for programs whose name holds the query; id: the app whose copy is looked for.
    void StartFind(const QString& query, const QString& id);
    void FoundClick(int index);
    void AddProgram(const QString& path, const QString& name);
    void BrowseForProgram(const QString& id);
    void AddWebClick();
    void ShowInstallMenu(int index);
    QPointF TileMenuPoint(int index);
    void AddInstallItems(int index, QStringList& captions, TPageActions& actions, QList<TMenuIcon>& icons);
    void OpenDownloadPage(int index);
    void AskWingetInstall(int index);
    double InstallAt() const { return FInstallAt; }
    double InstallScanAt() const { return FInstallScanAt; }

    // ---- toolbar
    void RescanClick();
    void ViewClick(bool az);
    void MissingClick();
    void BackClick();

    // ---- state, for the window and the tests
    const QList<TShownApp>& Apps() const { return FApps; }
    const TAppsProfile& Profile() const { return FProfile; }
    TAppsProfile& EditProfile() { return FProfile; }
    const TTilesPlan& Tiles() const { return FPlan; }
    const TTileLayout& Layout() const { return FLayout; }
    QList<int> TileApps() const;
    int Selected() const { return FSel; }
    QString TitleText() const;
    QString InfoText() const;
    const TGroupsPlan& Groups() const { return FGroupsPlan; }
    QString Group() const { return FGroup; }
    void SetGroup(const QString& key);
    bool ProfileLoadedYet() const { return FProfileLoaded; }
    bool Loading() const { return FLoading; }
    bool Scanning() const { return FScanning; }
    bool Saving() const { return FSaveRunning; }
    double ProfileAt() const { return FProfileAt; }
    const QHash<QString, QString>& LastFound() const { return FLastFound; }
    QLineEdit* SearchBox() const { return FSearch; }
    QTimer* SearchTimer() const { return FSearchTimer; }
    QTimer* StartTimer() const { return FStartTimer; }
    QWidget* AskBar() const { return FAskBar; }
    TAppsTileArea* TileArea() const { return FArea; }
    QListWidget* GroupsList() const { return FGroups; }
    int GroupsWidth() const;
    // Find mode with programs found (the adding of programs fills them).
    void ShowFound(const QList<TFoundProgram>& found, const QString& forId);
    bool Finding() const { return FFinding; }
    // The install window: an install or download page was opened now.
    void InstallStarted();
    // Searching keys of the search box; true when taken.
    bool SearchKey(int key, Qt::KeyboardModifiers modifiers);
    void TileClick(int tile);
    void HoverAt(const QPoint& areaPoint);
    int HoverTile() const { return FHoverTile; }
    QString TileHint(int tile) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildAskBar();
    void ShowStatus(const QString& text, bool isError);
    void FocusAttempt(int attempt);
    void ArrangeTiles();
    void ClearTiles();
    void StartSave(const QString& text);
    void SaveEnded(const QString& error, double at, bool reload);
    void StartLaunchOf(const TShownApp& app, const TLaunchPlan& plan);
    void ConfirmSharedStart(int index);
    void GroupClicked(int row);
    bool PageVisible() const;

    IAlivePtr FAlive;
    TStatusProc FStatus;
    TAppsMenuProc FMenu;
    TAppsProfile FProfile;
    IProfileStorePtr FStore;
    bool FProfileLoaded = false;
    double FProfileAt = 0;
    bool FLoading = false;
    QString FReadError;      // why the last read failed; saves are held while set
    bool FSaveRunning = false;
    std::optional<QString> FSavePending;
    IAppScanPtr FScan;
    bool FScanning = false;
    IAlivePtr FScanToken;
    IAlivePtr FFindToken;
    QHash<QString, QString> FLastFound;
    QHash<QString, QPixmap> FIcons;  // the Icon seam's pictures by lower-case path
    std::unique_ptr<TAppIconReader> FIconReader;
    QList<TShownApp> FApps;
    TTilesPlan FPlan;
    TTileLayout FLayout;
    QList<int> FTileApp;
    int FSel = -1;
    int FHoverTile = -1;
    QString FGroup;
    TGroupsPlan FGroupsPlan;
    bool FFinding = false;
    QString FFindFor;
    QList<TFoundProgram> FFound;
    TLaunchGuard FGuard;
    double FInstallAt = 0;
    double FInstallScanAt = 0;
    QString FQuickKey;
    // The tiles' names laid out once per app and font (cleared when the apps are rebuilt).
    QHash<int, QStaticText> FNameTexts;
    QString FNameFont;

    QTimer* FStartTimer = nullptr;
    QTimer* FSearchTimer = nullptr;
    QLineEdit* FSearch = nullptr;
    QToolButton* FViewBtns[2] = {};
    QToolButton* FMissingBtn = nullptr;
    QLabel* FInfo = nullptr;
    QWidget* FGroupSide = nullptr;
    QListWidget* FGroups = nullptr;
    QSplitter* FSplit = nullptr;
    QLabel* FTitle = nullptr;
    QPushButton* FBackBtn = nullptr;
    QPushButton* FFindBrowseBtn = nullptr;  // "Browse..." beside the programs found
    QWidget* FFindButtons = nullptr;        // holds it and FBackBtn
    QScrollArea* FScroll = nullptr;
    TAppsTileArea* FArea = nullptr;
    QWidget* FAskBar = nullptr;
    QLabel* FAskLabel = nullptr;
    QLineEdit* FAskEdit = nullptr;
    QPushButton* FAskBrowse = nullptr;
    QWidget* FAskRow = nullptr;
    std::function<void(const QString&)> FAskDone;
    QPointF FMenuAt;
    std::vector<QPixmap> FMenuPictures;  // the pictures of the last menu, kept while it shows
    // Shared apps: colleagues' programs and websites, and what the server holds of ours.
    QList<TAppEntry> FForeign;
    QHash<QString, QString> FPublished;
    double FSharedAt = 0;
    bool FSharedLoading = false;

    friend class TAppsTileArea;
};

}  // namespace pelidor
