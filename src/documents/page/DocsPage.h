#pragma once
// The Documents page of the main window: the search toolbar, Collections and Places on
// the left, Favorites on the right, and the main list in the middle, each list a row
// model drawn in one of four views. The page loads the documents profile on a worker
// when it starts, saves it after every change (one write at a time, then one more for
// any number of further changes), and takes a newer text written by another computer
// when it is shown.
//
// A failed read of the stored profile never leads to a save over it: the page goes on
// with what it has, says so once, and holds every save until a read succeeds.
//
// The rules live in DocsPageRules.h; this widget draws them and forwards events. What the
// page does for folders, search, collections, previews and opening comes through the
// seams in TDocsSeams, each with a plain behaviour until its part of the page is built.

#include "app/EmbeddedPages.h"
#include "app/ShortcutTargets.h"
#include "core/Async.h"
#include "core/ProfileStores.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/DocsReadingRules.h"

#include <QPointer>
#include <QSet>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSplitter;
class QTimer;
class QFrame;
class QVBoxLayout;

namespace pelidor {

class TDocRowModel;

// What other parts of the Documents page add later; each empty one does the plain thing.
struct TDocsSeams {
    // The store of the profile in a folder (plain: MakeProfileStore("documents", folder, ...)).
    std::function<IProfileStorePtr(const QString& folder)> MakeStore;
    // The folder tree beside Places (plain: an empty panel).
    std::function<QWidget*(QWidget* parent)> MakeTree;
};
TDocsSeams& DocsSeams();

// Runs the work on a new thread, counted as background work for its whole run; an
// exception of the work is logged as "Documents: " + its class + ": " + its message.
// Answers reach the page only through the caller's own queued call that checks the
// page's liveness.
void RunThread(std::function<void()> work);

// Registers the Documents page with the main window. Once, before the first window.
void InstallDocuments();

class TDocsPage final : public TEmbeddedPage, public IDocsShortcuts {
public:
    // A leader without host.Leader; with it, a follower that shares the leader's profile
    // and opens at host.StartNav once the leader has loaded it.
    TDocsPage(QWidget* parent, const TPageHost& host);
    ~TDocsPage() override;

    // ---- what the window calls -----------------------------------------------------------
    void PageShown() override;
    void WindowActivated() override;
    void ReloadProfile() override { SettingsHomeChanged(); }
    QString NavState() const override;
    void RestoreNav(const QString& state) override;
    bool StepBack(bool onlyBox) override;
    bool ChecklistShown() const override;
    void ChecklistBack() override;
    IDocSnapshot Snapshot() const override { return FOwnSnap; }
    QString HintAt(QWidget* control, const QPoint& windowPoint) override;
    void RegisterHover(THoverHelper& hover) override;
    TShortcutTargets ShortcutTargets() override { return {}; }
    QString SaveShortcut(const QString&, const QString&, const QString&, const QString&) override { return {}; }

    void FocusSearch();
    void SettingsHomeChanged();
    // The folder tree and its splitter, or the "\u00BB" strip in their place; kept in "TreeShown".
    void SetTreeShown(bool shown);
    void SetOwnSnapshot(IDocSnapshot snapshot) { FOwnSnap = std::move(snapshot); }

    // ---- the profile ---------------------------------------------------------------------
    void LoadProfile();
    void CheckProfileChanged();
    void SaveProfile();
    TDocProfile& Profile() { return *FProfile; }
    bool ProfileLoaded() const { return FProfileLoaded; }
    bool SavesHeld() const { return FSaves.Held(); }
    bool Saving() const { return FLeader ? FLeader->Saving() : FSaves.Saving(); }
    TDocsPage* Leader() const { return FLeader; }
    double ProfileAt() const { return FProfileAt; }
    IProfileStorePtr Store() const { return FStore; }

    // ---- the lists -----------------------------------------------------------------------
    void FillList(const QString& title, const QList<TDocHit>& hits, bool grouped, const QString& emptyText,
                  const QStringList& folders = {}, const QString& upFolder = {});
    void FillPlaces();
    void FillFavorites();
    void StepSelection(int delta);
    void NoteOpened(const QString& path);
    void ShowCurrent();
    void SetListKind(const QString& kind);
    void SetView(bool favorites, TDocView view);
    bool SetTileSize(bool favorites, double size);
    bool WheelTileZoom(bool favorites, int delta);
    void TileButtonClick(bool favorites, bool bigger);
    double TileSizeOf(bool favorites) const;
    QString StatText(const QString& path) const;
    QString RefPath(const TDocRef& ref) const;

    // ---- what tests look at --------------------------------------------------------------
    const TDocRowModel& ListModel() const { return *FListModel; }
    const TDocRowModel& PlacesModel() const { return *FPlacesModel; }
    const TDocRowModel& FavoritesModel() const { return *FFavModel; }
    const QStringList& Shown() const { return FShown; }
    QString ListTitle() const;
    QString ListKind() const { return FListKind; }
    qint32 SelectedRow() const;
    qint32 SelectedPlaceRow() const;
    int OpenGuardMs() const { return FOpenGuardMs; }
    int WatchIntervalMinutes() const;
    int TreeWidth() const { return FTreeWant; }
    int CollectionsHeight() const { return FCollHeight; }
    bool TreeShown() const { return FTreeShown; }
    QWidget* Tree() const { return FTree; }
    QWidget* TreeStrip() const { return FTreeStripBox; }
    QSplitter* Columns() const { return FBody; }
    // The password bar, the ask bar, the Disk needed bar and the file-type chip row.
    QList<QWidget*> Bars() const { return {FPwBar, FAskBar, FPlugBar, FTypeRow}; }
    QWidget* Preview() const { return FPreview; }
    QList<QWidget*> DropMarkers() const;
    bool SearchTimerActive() const;
    QLineEdit* SearchBox() const { return FSearch; }
    QListView* MainList() const { return FList; }
    QListView* FavoritesList() const { return FFavList; }
    QWidget* ToolbarRow() const { return FToolbar; }
    int ToolbarBottomMargin() const { return FToolbarBottom; }
    QPushButton* TilePlus(bool favorites) const { return favorites ? FFavTilePlus : FTilePlus; }
    QPushButton* ViewButton(bool favorites) const { return favorites ? FFavViewBtn : FViewBtn; }
    void SetShownPlaceIndex(qint32 index);
    qint32 ShownPlaceIndex();
    void SetShownCollIndex(qint32 index);
    qint32 ShownCollIndex();
    static QList<TDocsPage*>& PageRegistry();

    // ---- what the page's parts ask of one another ------------------------------------------
    // Folders, reading and watching.
    void StartIndexing(bool quiet, const QStringList& force = {}, const QStringList& only = {});
    void ShowIndexInfo();
    void UpdateWatcher();
    void MergeRecent();
    void CheckRecent();
    void CheckShownHits(const QString& title, const QList<TDocHit>& hits, bool split, const QString& emptyText,
                        const IAlivePtr& token);
    QList<TDocHit> DropGoneHits(const QList<TDocHit>& hits, bool takeTimes) const;
    void FileGone(const QString& path);
    void RememberWatched(const QString& folder);
    QString OfflineRootText(qint32 foundIndex) const;
    QString CatalogText(const QString& rootId) const;
    // Paths and search.
    qint32 FoundRootIndex(const QString& rootId) const;
    QString RootPath(const QString& rootId) const;
    bool PathToRef(const QString& path, QString& rootId, QString& relPath, bool withLinks) const;
    QString LocationText(const QString& path) const;
    QList<TDocHit> SortHits(const QList<TDocHit>& hits) const;
    // Opening. GuardOpen answers true when the path must not be opened or shown.
    bool GuardOpen(const QString& path);
    void OpenPath(const QString& path, bool force = false, const QString& sheet = {}, const QString& cell = {});
    void OpenRow(qint32 index);
    // File-type chips.
    QList<TDocHit> FilterHits(const QList<TDocHit>& hits) const;
    void LoadHiddenTypes();
    const std::vector<bool>& HiddenTypes() const { return FHidden; }
    // Settings > Documents.
    void FillSettingsRoots();
    void ShowReadProgress(qint64 files, qint64 folders, const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildTreeColumn();
    void FitSides();
    // The least width of the row of columns, in pixels: the Places column at its narrowest,
    // the list with its header buttons whole, and the tree's strip.
    int ColumnsLeast() const;
    // The least width of the list's column, in pixels: its header buttons whole, but for the
    // tile-size buttons, which give way first (Ctrl + wheel over the list does the same).
    int ListLeast() const;
    void SyncPreview();
    // Seams of later parts: tile rows show their icons until thumbnails come; a new
    // collection comes with the collections.
    void WantThumbs() {}
    void NewCollection() {}
    void RemeasureLists();
    void BuildToolbar(QVBoxLayout* outer);
    QWidget* BuildPlacesSide();
    QWidget* BuildFavoritesSide();
    QWidget* BuildMiddle();
    void ShowStatus(const QString& text, bool problem);
    void NavChanged();
    void FocusAttempt(int n);
    void ApplyLoadedProfile(IProfileStorePtr store, const QString& text, const QString& info, const QString& error,
                            const QList<TFoundKind>& kinds, double changedAt);
    void ReadFailed(const QString& detail);
    void WriteProfile();
    void AfterProfileChange();
    void ShowRows(QListView* list, TDocRowModel& model, QList<TDocRow> rows, TDocView view, double tile);
    void UpdateViewButtons();
    void ReadTileSizeOf(bool favorites);
    void TileSaveTimerFired();
    void ShowViewMenu(bool favorites, QPushButton* at);
    void StartRowStats(bool favorites, const QList<qint32>& tags, const QStringList& paths);
    QPixmap RowIcon(const TDocRow& row, int size);
    void SearchTyping();

    void JoinLeader();

    TPageHost FHost;
    QPointer<TDocsPage> FLeader;
    QString FPendingNav;
    IAlivePtr FAlive;
    std::shared_ptr<TDocProfile> FProfile;
    IProfileStorePtr FStore;
    bool FProfileLoaded = false;
    double FProfileAt = 0;
    TSaveGate FSaves;
    bool FHoldTold = false;
    QList<TFoundKind> FKinds;
    IDocSnapshot FOwnSnap;
    bool FNavRestoring = false;
    qint32 FPlaceNo = -1;
    QString FPlaceKey;
    qint32 FCollNo = -1;
    QString FCollKey;
    bool FTrashShown = false;
    QSet<QString> FCollapsed;
    int FOpenGuardMs = 3000;
    int FTreeWant = 220;
    int FPlacesWant = 240;
    int FFavWant = 300;
    int FCollHeight = 260;
    int FPreviewHeight = 260;
    bool FTreeShown = true;
    QStringList FWatched;

    QString FListKind;
    TDocView FListView = dvDetails;
    TDocView FFavView = dvDetails;
    double FListTile = 0;
    double FFavTile = 0;
    QStringList FShown;
    QStringList FFavShown;
    QHash<QString, QPixmap> FRowIcons;
    struct TFileStat {
        double When = 0;
        qint64 Size = -1;
    };
    QHash<QString, TFileStat> FStats;
    IAlivePtr FStatToken, FFavStatToken, FSizeToken;
    bool FOpenWhenFilled = false;

    QWidget* FToolbar = nullptr;
    int FToolbarBottom = 4;
    QLineEdit* FSearch = nullptr;
    QPushButton* FReindexBtn = nullptr;
    QPushButton* FBrowseBtn = nullptr;
    QLabel* FInfo = nullptr;
    QFrame* FTreeStrip = nullptr;
    QWidget* FTreeStripBox = nullptr;
    QWidget* FTree = nullptr;
    QWidget* FPwBar = nullptr;
    QWidget* FAskBar = nullptr;
    QWidget* FPlugBar = nullptr;
    QWidget* FTypeRow = nullptr;
    QWidget* FPlacesSide = nullptr;
    QWidget* FFavSide = nullptr;
    QWidget* FMid = nullptr;
    QWidget* FListRow = nullptr;
    QWidget* FSortBox = nullptr;
    QPushButton* FCollSortBtn = nullptr;
    QPushButton* FPreviewBtn = nullptr;
    QWidget* FPreview = nullptr;
    QSplitter* FCollSplit = nullptr;
    QSplitter* FMidSplit = nullptr;
    QFrame* FDropLine = nullptr;
    QFrame* FDropBox = nullptr;
    int FSizeFirst = -1;
    int FColumnsLeast = -1;      // as the row of columns last announced it
    bool FListTileRoom = true;   // the list's column has room for its tile-size buttons
    QListView* FColls = nullptr;
    QListView* FPlaces = nullptr;
    QListView* FFavList = nullptr;
    QListView* FList = nullptr;
    QLabel* FListTitle = nullptr;
    QPushButton* FViewBtn = nullptr;
    QPushButton* FFavViewBtn = nullptr;
    QPushButton* FTileMinus = nullptr;
    QPushButton* FTilePlus = nullptr;
    QPushButton* FFavTileMinus = nullptr;
    QPushButton* FFavTilePlus = nullptr;
    QWidget* FCheck = nullptr;   // the checklist view's place
    QLabel* FCheckTitle = nullptr;
    QLabel* FCheckSteps = nullptr;
    QString FCheckId;
    QSplitter* FBody = nullptr;
    TDocRowModel* FListModel = nullptr;
    TDocRowModel* FPlacesModel = nullptr;
    TDocRowModel* FFavModel = nullptr;
    TDocRowModel* FCollModel = nullptr;

    QTimer* FTileSaveTimer = nullptr;
    QTimer* FStartTimer = nullptr;
    QTimer* FSearchTimer = nullptr;
    QTimer* FReindexTimer = nullptr;
    QTimer* FWatchTimer = nullptr;
    QTimer* FCheckTimer = nullptr;
    QTimer* FChangeTimer = nullptr;

    // Shared by the page's parts.
    QList<TDocHit> FRecent;       // the Recent list: the profile's and the desktop's, merged
    QHash<QString, double> FChecked;  // path -> last write time from a check; -1 gone
    int FOfflineTicks = 0;        // change-timer ticks since offline folders were last checked
    std::vector<bool> FHidden = std::vector<bool>(12, false);  // file-type families left out
    quint32 FLastKeyTick = 0;     // when the last key was typed in the search box

    // ---- reading and watching the folders ----------------------------------------------------
public:
    void LoadSavedList();
    void ApplyIndex(IDocSnapshot snapshot);
    QString IndexSummary(bool reading) const;
    void StartRecent();
    void ReadWatchedFolders();
    void RunRefresh(const QList<TRefreshFolder>& folders, bool gentle, const QString& what);
    void RunPendingFolders();
    void CheckOfflineRoots();
    void ShowInFolder(const QString& path);
    qint32 OfflineRootOf(const QString& path) const;
    bool FindProfileRoot(const QString& rootId, TDocRoot& root) const;
    bool IsIndexedDir(const QString& folder);
    void ForgetCheckedUnder(const QString& folder);
    void ReindexTimerFired();
    void WatchTimerFired();
    void ChangeTimerFired();
    // What tests look at.
    bool Indexing() const { return FIndexing; }
    bool IndexQuiet() const { return FPatrol; }
    bool Refreshing() const { return FWatching; }
    QString InfoText() const;
    const QList<TDocHit>& RecentHits() const { return FRecent; }
    const QStringList& WatchedFolders() const { return FWatched; }
    QList<TWatchFolder> WatchList() const { return FWatchList; }
    const QHash<QString, double>& Checked() const { return FChecked; }
    const TDocWatcher* Watcher() const { return FWatcher.get(); }
    // The folders the last refresh read again, and whether gently.
    const QList<TRefreshFolder>& LastRefresh() const { return FLastRefresh; }
    bool LastRefreshGentle() const { return FLastRefreshGentle; }
    static QString WatchedFoldersPath();

private:
    void ReadProgress(qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder);
    void ReadingEnded(IDocSnapshot snapshot);
    void ReportScanProgress(qint32 done, qint32 toDo);
    void ReportScanDone();
    TIndexState IndexState() const;
    void CheckTimerFired();
    void PatrolOnShow();
    void StopReading();
    void OfflineCheckDone(const IDocSnapshot& checked, const QStringList& discsBack, const QStringList& back,
                          bool moved);

    IAlivePtr FIndexToken, FCheckToken, FRecentToken, FWatchToken;
    bool FIndexing = false;
    bool FPatrol = false;
    bool FIndexOnly = false;
    qint32 FIndexFiles = 0;
    qint32 FIndexFolders = 0;
    qint32 FIndexExpect = 0;
    double FLastIndexAt = 0;
    std::function<void()> FPendingCheck;
    QList<TDocHit> FWinRecent;
    QSet<QString> FGoneRecent;
    quint64 FRecentCheckTick = 0;
    std::unique_ptr<TDocWatcher> FWatcher;
    QString FWatchExts;
    QList<TWatchFolder> FWatchList;
    bool FWatching = false;
    QList<TRefreshFolder> FLastRefresh;
    bool FLastRefreshGentle = false;
    QHash<QString, TChangedFolder> FDirty;
    QSet<QString> FDirSet;
    std::weak_ptr<const TDocSnapshot> FDirSetFor;  // not held: an old list is freed
    QList<TRefreshFolder> FPendingFolders;
    bool FShowAfterRefresh = false;
    QList<TRefreshFolder> FAgainAfterReading;
    bool FOfflineChecking = false;
};

}  // namespace pelidor
