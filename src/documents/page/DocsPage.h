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
#include "documents/open/OpenWith.h"
#include "checklists/ChecklistView.h"
#include "documents/page/items/DocsChecklistRules.h"
#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/collections/DocsCollShowRules.h"
#include "documents/page/pointer/DocsDragRules.h"
#include "documents/page/notes/DocsNoteRules.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/settings/DocsSettingsRules.h"
#include "documents/page/sharing/DocsShareRules.h"
#include "documents/page/DocsPathRules.h"
#include "documents/page/pointer/DocsPickRules.h"
#include "documents/page/reading/DocsReadingRules.h"
#include "documents/page/panes/DocsSidesRules.h"
#include "documents/page/collections/DocsSortRules.h"
#include "documents/page/thumbs/Thumbs.h"
#include "documents/preview/FilePreview.h"

#include <QPointer>
#include <QSet>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QFrame;
class QCheckBox;
class QVBoxLayout;

namespace pelidor {

class TDocRowModel;
class TFolderTree;
class TPreviewWindow;
class TSettingsColumns;

// What other parts of the Documents page add later; each empty one does the plain thing.
struct TDocsSeams {
    // The store of the profile in a folder (plain: MakeProfileStore("documents", folder, ...)).
    std::function<IProfileStorePtr(const QString& folder)> MakeStore;
    // The folder tree beside Places (plain, or when it answers null: the folder tree).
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
    IDocSnapshot Snapshot() const override { return OwnSnapshot(); }
    QString HintAt(QWidget* control, const QPoint& windowPoint) override;
    void RegisterHover(THoverHelper& hover) override;
    TShortcutTargets ShortcutTargets() override;
    QString SaveShortcut(const QString& collId, const QString& newCollection, const QString& name,
                         const QString& filter) override;

    void FocusSearch();
    void SettingsHomeChanged();
    // Ignored on a follower: it reads its leader's.
    void SetOwnSnapshot(IDocSnapshot snapshot)
    {
        if (!FFollower)
            FOwnSnap = std::move(snapshot);
    }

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
    TFilePreview* Preview() const { return FPreview; }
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

    // ---- the page's parts: each feature is an object of its own ----------------------------
    // part 1: thumbs: tile pictures, sorting and its undo, dragging, tile colours

    // part 2: Settings > Documents, descriptions, shortcuts, web links and checklists in collections

    // part 3: reading and watching the folders, search, the file-type chips, sharing, windows that follow

    // part 4: collections: the list, a shown collection, the Deleted list, the ask bar, adding, moving, picking

    // part 5: opening: the password bar, the Disk needed card, the Document menu, Open with, sheets

    // part 6: the folder tree and browsing, the preview pane and the side columns, the pointer and keys
    TDocsPointer& Pointer() { return *FPointer; }
    TDocsBrowsing& Browsing() { return *FBrowsing; }
    TDocsPreviewPane& PreviewPane() { return *FPreviewPane; }
    friend class TDocsPointer;
    friend class TDocsBrowsing;
    friend class TDocsPreviewPane;
    // A right press at a global point: the folder tree, the checklist view, then the lists.
    bool RightClickAt(const QPoint& global) override { return FPointer->RightClickAt(global); }
    // Forwarders for the other parts' callers:
    qint32 ItemAt(QListView* list, const QPoint& global) const { return FPointer->ItemAt(list, global); }
    void ListMouseUp(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global)
    {
        FPointer->ListMouseUp(list, button, shift, global);
    }
    void SetMarksRow(QListView* list, qint32 row) { FPointer->SetMarksRow(list, row); }
    bool IsSecondClick(const QString& path) { return FPointer->IsSecondClick(path); }
    void ForgetClick() { FPointer->ForgetClick(); }
    bool SearchKeyDown(int key, Qt::KeyboardModifiers shift) { return FPointer->SearchKeyDown(key, shift); }
    void BrowseTo(const QString& path) { FBrowsing->BrowseTo(path); }
    bool IsBrowsedFolder(const QString& path) const { return FBrowsing->IsBrowsedFolder(path); }
    QString BrowseBase() const { return FBrowsing->BrowseBase(); }
    QString DialogPath(const QString& caption, const std::function<QString()>& ask)
    {
        return FBrowsing->DialogPath(caption, ask);
    }
    void AddToPlaces(const QString& path) { FBrowsing->AddToPlaces(path); }
    void TreeSelectPath(const QString& path) { FBrowsing->TreeSelectPath(path); }
    bool TreeHasSelection() const { return FBrowsing->TreeHasSelection(); }
    static bool PreviewSetting() { return TDocsPreviewPane::PreviewSetting(); }
    void SyncPreview() { FPreviewPane->SyncPreview(); }
    void AttachPreviewBox(QCheckBox* box) { FPreviewPane->AttachPreviewBox(box); }
    void ReleasePreviews(const QString& path) { FPreviewPane->ReleasePreviews(path); }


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

    // ---- opening documents and the Disk needed card ----------------------------------------
    // Opens a file at once, with its saved password or by asking for one.
    void OpenNow(const QString& path, const QString& sheet = {}, const QString& cell = {});
    // Opens a file or web address with its usual program and says how it went.
    void OpenDefault(const QString& path);
    QString PasswordKey(const QString& path) const;
    void ShowPasswordBar(const QString& path, const QString& prompt, const QString& sheet, const QString& cell);
    void HidePasswordBar();
    QString PasswordBarPath() const { return FPwPath; }
    // The sheet (the answer) and cell stored for a row of the main list.
    QString RowSheetCell(qint32 index, QString& cell);
    // Covers the window with the card that waits for the drive of a file of an offline folder.
    void AskToPlugIn(const QString& path, qint32 foundIndex);
    // Looks for the drive on a worker (the card's timer and "Try again").
    void PlugTimerFired();
    void PlugTryClick();
    void PlugCancel();
    bool PlugTimerActive() const;

    // ---- pointer, keys and file-type chips ----------------------------------------------------
    void UpdateTypeChips();
    void SaveHiddenTypes();
    void TypeChipClick(int family);
    void AllTypesClick();
    void FolderChipClick();
    QWidget* TypeChip(int family) const;
    QPushButton* TypeAllButton() const { return FTypeAll; }
    QWidget* FolderChip() const { return FFolderChip; }

    // ---- paths, folder listings, search and sorting -----------------------------------------
    QString TypedPath(const QString& text) const { return TypedPathOf(text, FOwnSnap.get()); }
    static QString NormalFolderPath(const QString& path) { return pelidor::NormalFolderPath(path); }
    static QList<TDocHit> JoinHitLists(const QList<TDocHit>& first, const QList<TDocHit>& second)
    {
        return pelidor::JoinHitLists(first, second);
    }
    qint32 FavoriteIndexOf(const QString& path) const;
    bool IsFavorite(const QString& path) const { return FavoriteIndexOf(path) >= 0; }
    bool TidyFavorites();
    QList<TDocHit> RecentMatches(const QString& text) const;
    void ShowPath(const QString& path);
    void SearchTimerFired();
    void RunSearch(const QString& query, qint32 rootIndex, const QString& title);
    void UpdateSortButtons();
    void HitSortClick(int index);
    QString ShownFolder() const { return FShownFolder; }
    QWidget* SortBox() const { return FSortBox; }
    QList<QPushButton*> SortButtons() const { return FSortBtns; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildTreeColumn();
    void FitSides();
    // The least width of the row of columns, in pixels: the list with its header buttons
    // whole and the tree's strip (the other columns fold away where there is no room).
    int ColumnsLeast() const;
    // The least width of the list's column, in pixels: its header buttons whole, but for the
    // tile-size buttons, which give way first (Ctrl + wheel over the list does the same).
    int ListLeast() const;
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
    TFilePreview* FPreview = nullptr;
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
    TChecklistView* FCheck = nullptr;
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
    quint64 FLastKeyTick = 0;     // when the last key was typed in the search box (TickCount)

    // The parts' objects.
    // part 1

    // part 2

    // part 3

    // part 4

    // part 5

    // part 6
    std::unique_ptr<TDocsPointer> FPointer;
    std::unique_ptr<TDocsBrowsing> FBrowsing;
    std::unique_ptr<TDocsPreviewPane> FPreviewPane;


    // ---- pointer, keys and file-type chips ----------------------------------------------------
    void BuildTypeRow();
    void TypeRowResize();
    void Later(std::function<void()> action);
    void HideChecklist();
    // Seams of later parts (the folder tree, picking, previews, collections, menus, the
    // drop panel, favourites, browsing and dragging): each does the plain thing.
    QString PickKeyOfRow(qint32 row) const;
    int PickedCount() const;
    bool PickedKey(const QString& key) const;
    void PickWithKeys(qint32 row, Qt::KeyboardModifiers shift);
    void PickOnly(qint32 row);
    void PickAll();
    void ClearPicks();
    void AnchorPicks(const QString& key);  // the anchor of Shift picks, when there is none
    bool ItemOfRow(qint32 row, qint32& coll, qint32& item) const;
    void ShowMultiMenu(const QPoint& at);
    void ShowMissingMenu(qint32 item, const QPoint& at, qint32 coll);
    void AddMoveItems(QStringList& items, TPageActions& actions, TOrderList list, qint32 index, qint32 coll = -1);
    void OpenShortcut(const QString& key);
    void OpenWebLink(const QString& id);
    void HideDropMarks();
    void FinishDrag(const QPoint& global, bool copy);
    std::vector<QWidget*> FTypeChips;
    QPushButton* FTypeAll = nullptr;
    QWidget* FFolderChip = nullptr;
    bool FDragDown = false;
    bool FDragging = false;
    qint32 FCollDblTag = -1;  // the collections row that got a double-click press


    // ---- opening documents and the Disk needed card ----------------------------------------
    void BuildPasswordBar();
    void PwOpenClick();
    void PwWithoutClick();
    bool PwEditKeyDown(int key);
    void BuildPlugBar();
    void PlacePlugBar();
    bool PlugKeyDown(int key, QPushButton* on);
    void PlugLookDone(const QString& file);

    TOpenGuard FOpenGuard;        // the last open that passed the open guard
    QLabel* FPwLabel = nullptr;
    QLineEdit* FPwEdit = nullptr;
    QWidget* FPwRow = nullptr;
    QString FPwPath, FPwSheet, FPwCell;  // the file the password bar waits for
    QStringList FCollSheet, FCollCell;   // per row of a shown collection
    QWidget* FPlugCard = nullptr;
    QLabel* FPlugTitle = nullptr;
    QLabel* FPlugLabel = nullptr;
    QLabel* FPlugNote = nullptr;
    QPushButton* FPlugTry = nullptr;
    QTimer* FPlugTimer = nullptr;
    QString FPlugRootId, FPlugRel;  // the waiting file's folder and its path below it
    bool FPlugManual = false;     // the running look was asked for with "Try again"
    bool FPlugBusy = false;       // a look runs on a worker
    bool FPlugOpening = false;    // the card opens its file now: the guard lets it through

    // ---- Settings > Documents: folders and disks ----------------------------------------------
public:
    // Builds the section in the Settings page's scroll area and fills it; the area owns its
    // controls, so the page's references to them go when the Settings page goes.
    TSettingsColumns* BuildSettings(QScrollArea* scroll);
    // Adds a folder as a document folder (marker and path on a worker, then the list).
    void AddRootFromPath(const QString& path);
    void AddDisk(const TDiskInfo& disk);
    void FillDiskButtons();
    // The kind of the reading that starts now, for the Settings reading row; set by the
    // reading's start before its first ShowReadProgress.
    void SetReadRowMode(bool quiet, bool only, qint64 expect);
    void AddFolderClick();
    void AddDiskClick();
    void RemoveRootClick();
    void FindRootsAgainClick();
    void RenameRootClick();
    void SuggestionClick(int kind);
    void DiskButtonClick(int index);
    void SettingsRootClick(qint32 row);
    // The folder dialog: answers the picked folder, empty when none (tests replace it).
    static std::function<QString(QWidget* parent, const QString& caption)>& PickFolderSeam();
    // What tests look at.
    QListView* SettingsRoots() const;
    const TDocRowModel* SettingsRootsModel() const;
    QLineEdit* SettingsName() const;
    QWidget* SettingsDisks() const;
    QWidget* SettingsSuggest() const;
    QWidget* SettingsReadBar() const;
    QLabel* SettingsReadLabel() const;
    const QList<TDiskInfo>& Disks() const { return FDisks; }
    bool DiskLooking() const { return FDiskLooking; }
    bool Filling() const { return FFilling; }

private:
    void JoinSettings();
    // Takes the Settings section's hook away when no leader page is left (the page's end).
    void ForgetSettingsHook();
    void RootMade(const TDocRoot& root, const QString& markerError);
    void FillSuggestions();
    qint32 SelectedSettingsRoot() const;
    void SelectSettingsRoot(qint32 tag);
    QPushButton* SettingsFlowButton(QWidget* parent, const QString& caption, double minimum, const QString& hint);

    QPointer<TSettingsColumns> FSetCols;
    QPointer<QWidget> FSetBox;
    QPointer<QListView> FSetRoots;
    QPointer<TDocRowModel> FSetRootsModel;
    QPointer<QWidget> FSetReadRow;
    QPointer<QProgressBar> FSetReadBar;
    QPointer<QLabel> FSetReadLbl;
    QPointer<QLineEdit> FSetName;
    QPointer<QWidget> FSetDisks;
    QPointer<QWidget> FSetSuggest;
    QList<TDiskInfo> FDisks;
    bool FDiskLooking = false;
    bool FFilling = false;
    TReadRowMode FReadMode;
    int FReadStep = 0;         // the moving bar's next value without an expected count


    // ---- paths, folder listings, search and sorting -----------------------------------------
    void BuildSortBox(QWidget* parent);
    void FitSortButtons();
    void ShowSortBox();
    void HideSortBox();
    void RefreshChecklist();
    IAlivePtr FSearchToken;       // the running search or folder listing
    QString FShownFolder;         // the folder the main list lists; empty for none
    bool FFillFolder = false;     // the main list is being filled with a folder's files
    QHash<QString, QString> FLinkPaths;     // lower-case linked folder id -> its path here
    QHash<QString, QString> FForeignRoots;  // lower-case colleague's folder id -> its path here
    QList<QPushButton*> FSortBtns;
    bool FSortWanted = false;     // the list shown has the sort buttons (when they have room)
    bool FListedBesideTree = false;  // the shown folder was listed without its sub-folders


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


    // ---- collections, the ask bar and the Deleted list -----------------------------------------
public:
    // The ask bar: one question at a time over the page; done gets the confirmed answer.
    void ShowAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                 bool emptyOk = false);
    void ShowAskLines(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                      bool emptyOk = false, bool fixedWidth = false);
    void HideAsk();
    bool AskShown() const;
    // True for a colleague's collection that only its owner may change, after saying so.
    bool CollLocked(qint32 coll);

    // The collections list.
    void FillCollections();
    void CollectionOrder(QList<qint32>& order, QList<qint32>& depths) const;
    bool HasSubCollections(qint32 coll) const;
    bool IsFolded(qint32 coll) const;
    void SetFolded(qint32 coll, bool folded);
    void FoldAll(bool fold);
    void AddCollapseItems(QStringList& captions, TPageActions& actions, qint32 coll);
    QList<qint32> SiblingCollections(qint32 coll) const;
    void MoveCollection(qint32 from, qint32 target, bool after);
    // A key while the page is shown: the collections' fold keys; true when it was used.
    bool CollectionsKey(QWidget* focused, const QPoint& mouse, int& key, QString& text,
                        Qt::KeyboardModifiers shift) override;

    // Showing a collection and the Deleted list.
    void ShowCollectionItems();
    bool CollectionShown();
    bool IsFolderItem(qint32 row) const;
    bool IsFolderItem(const QString& path) const;
    void OpenFolder(const QString& path);
    void ShowDeletedList();
    void ShowTrashMenu(qint32 index, const QPoint& at);

    // Adding to collections and favourites.
    void PutInCollection(const QString& collId, const TDocRef& ref);
    void AddDocToCollection(const QString& collId, const QString& path, const QString& sheet = {},
                            const QString& cell = {});
    void AddFolderToCollection(const QString& collId, const QString& path);
    void PickFolderFor(const QString& collId);
    TDocRef RefOfPath(const QString& path) const;
    void MakeRef(const QString& path, bool folder, std::function<void(const TDocRef&)> done,
                 const QString& doneText);
    void ToggleFavorite(const QString& path);
    void NewChecklist(const QString& collId);
    void OpenRef(const TDocRef& ref);
    QString LinkCaption(const TDocRef& ref) const;

    // Collection menus and the picker.
    void ShowCollectionMenu(qint32 coll, const QPoint& at);
    void ShowFolderMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll,
                        bool offerPlaces = false);
    void ShowCollectionPicker(const QString& path, bool folder, const QPoint& at, const QString& sheet = {},
                              const QString& cell = {});
    void NewCollection(const QString& parentId = {}, const TDocRef& thenAdd = {}, bool add = false,
                       const QString& thenFolder = {});
    void TakeOutByPath(const QString& path);

private:
    // -- the ask bar and the menus (their fields) --
    void BuildAskBar();
    void OpenAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                 bool emptyOk, bool lines, bool fixedWidth);
    void AskOk();
    bool AskEditKeyDown(int key, Qt::KeyboardModifiers shift);
    bool AskMemoKeyDown(int key, Qt::KeyboardModifiers shift);
    // Says who shares a colleague's collection and who may change it.
    void ExplainLocked(qint32 coll);
    std::function<void()> CollMenuAction(const TCollMenuEntry& entry, const QString& id, const QString& name,
                                         const QStringList& siblingIds, const QPoint& at);
    void AskRenameCollection(const QString& id, const QString& name);
    void ConfirmDeleteCollection(const QString& id, const QPoint& at);
    void DeleteCollection(const QString& id);
    void NewCollectionForDoc(const QString& path, const TDocRef& ref, const QString& sheet, const QString& cell);
    // Seams of later parts, each with the plain answer: web links, tile colours,
    // moving items, browsing and checklist links.
    void AskWebLink(const QString& collId, const QString& webId);
    void ShowCollColorMenu(const QString& collId, const QPoint& at);
    void CopyToMine(const QString& collId);
    void DeleteFromShared(const QString& collId);
    void SetShareEdit(const QString& collId, bool everybodyEdits);
    void SetCollectionShared(const QString& collId, bool share, bool everybodyEdits);
    void TakeOutItem(qint32 index, qint32 coll);
    void AddMoveToItem(QStringList& captions, TPageActions& actions, TOrderList list, qint32 index, const QPoint& at,
                       qint32 coll);
    QLabel* FAskLabel = nullptr;
    QLineEdit* FAskEdit = nullptr;
    QWidget* FAskRow = nullptr;       // the one-line row
    QWidget* FAskMemoRow = nullptr;   // the several-lines row
    QWidget* FAskMemo = nullptr;      // a QPlainTextEdit
    std::function<void(const QString&)> FAskDone;  // null while no question is open
    bool FAskEmptyOk = false;
    bool FAskLines = false;           // the open question uses the memo

    // -- the collections list (its fields) --
public:
    // A menu action that moves the collection before or after target (both found again by
    // their ids when it runs), then focuses the search.
    std::function<void()> CollMoveAction(qint32 from, qint32 target, bool after);
    // Where the dragged collection lands for a pointer at a global point: the collection it
    // lands before or after (-1 nowhere), and the line's global y.
    qint32 CollDropSpot(qint32 dragged, const QPoint& global, bool& after, double& y) const;
    const TDocRowModel& CollectionsModel() const;
    QListView* CollectionsList() const { return FColls; }

private:
    void SaveFolded();
    // The hint of the collections list at a point of its viewport: a sharing badge's, the
    // Deleted row's; empty elsewhere (the list's own hint).
    QString CollHintAt(const QPoint& at) const;
    // fold: -1 no collections inside, 0 open, 1 folded.
    void AddCollTile(TDocRow& row, qint32 coll, qint32 depth, int fold) const;
    // Seam of a later part, with the plain answer: the tile colour chosen per collection
    // (the automatic one until then).
    quint32 TileColor(qint32 coll) const;
    QChar FFoldKeyChar;  // the character a keypad fold key leaves behind, to be swallowed

    // -- showing a collection and the Deleted list (their fields) --
public:
    // The per-row tables of the shown collection (tests look at them).
    const TCollRowTables& CollTables() const { return FCollTables; }

private:
    void ClearCollectionRows();
    void KillListJobs();
    // Built elsewhere: checklist and web-link lines (the sharing line is the list's),
    // descriptions, the selection kept over a refill, picks and sorting.
    QString ChecklistLine(const TChecklist& checklist) const;
    QString WebLinkLine(const TDocRef& ref) const;
    void NoteLine(TDocRow& row, const QString& rootId, const QString& relPath) const;
    bool RestoreRowSelection();
    void PrunePicks();
    void ShowCollSort(bool show);  // the collection's sort button
    // The index of the Deleted list's entry now; -1 after saying that it went.
    qint32 TrashEntryAgain(const QString& id, double deletedAt);
    void PutBack(const QString& id, double deletedAt, const QString& name);
    void DeleteForGood(const QString& id, double deletedAt, const QString& name);
    TCollRowTables FCollTables;

    // -- adding to collections and favourites (their fields) --
    // Asks for a folder or a file in the platform dialog, with the window told of it.
    QString AskPath(bool folder, const QString& caption);
    // The background half of MakeRef: the linked folder made, the reference handed on.
    void LinkMade(const TDocRoot& root, const QString& folder, const QString& rel, bool isFolder,
                  bool markerWritten, const QString& markerError, const std::function<void(const TDocRef&)>& done,
                  const QString& doneText);
    // Seams of later parts, each with the plain answer: browsing (the browsed folder), web
    // links, and the checklist view's copied link (plain: the link text on the clipboard).
    void AddWebLink(const QString& collId, const QString& address, const QString& name, const QString& linkFile);
    void SetCopiedLink(const TDocRef& ref, const QString& name, const QString& text);

    // ---- adding to collections and favourites: menu actions, checklist links ------------------
public:
    // Menu actions that put the reference, or the document, into the collection.
    std::function<void()> PickAction(const QString& collId, const TDocRef& ref);
    std::function<void()> DocToCollAction(const QString& collId, const QString& path, const QString& sheet = {},
                                          const QString& cell = {});
    // A menu action that copies the document or folder as a link for a checklist step.
    std::function<void()> CopyStepLinkAction(const QString& path, bool folder, const QString& sheet = {},
                                             const QString& cell = {});
    // For the checklist view: a folder or document picked in the dialog, or an existing path,
    // made into a reference for done.
    void PickLink(bool folder, std::function<void(const TDocRef&)> done);
    void MakeLinkRef(const QString& path, std::function<void(const TDocRef&)> done);
    // The ask bar's answer to NewChecklist: the checklist made and put into the collection.
    void NewChecklistNamed(const QString& collId, const QString& answer);
    // The file dialog: answers the picked file, empty when none (tests replace it).
    static std::function<QString(QWidget* parent, const QString& caption)>& PickFileSeam();

    // ---- the preview pane, its pop-out windows and the side columns --------------------------
public:
    // A splitter handle was released (queued after the splitter's own handling).
    void SplitMouseUp(TSideSplit split);
    void SaveSideSizes();
    // FitSides with any failure logged.
    void FitSidesSafely();
    // What tests look at.
    QSplitter* SideSplitter(TSideSplit split) const;
    int SplitHandle(TSideSplit split) const;

private:
    void WatchSplitters();
    QPointer<QCheckBox> FSetPreview;
    QObject* FSplitWatch = nullptr;

    // ---- tile colours, checklists, shortcuts, web links and descriptions in collections -------
    // Declared together so that each can call the others; each is built in its own file.
public:
    // The checklists and web links that match a search text (ids, profile order).
    QStringList MatchingChecklists(const QString& text) const;
    QStringList MatchingWebLinks(const QString& text) const;
    // The web link with that id in any collection; false when there is none.
    bool FindWebLinkRef(const QString& webId, TDocRef& ref) const;
    // The documents whose descriptions match a search text.
    QList<TDocHit> SearchNotes(const QString& text) const;
    // The document's description: whether the technician wrote one, its text (own first,
    // else a colleague's), and the ask bar that edits it.
    bool HasOwnNote(const QString& path) const;
    QString NoteText(const QString& path) const;
    void EditNote(const QString& path);

    // ---- moving, picking, sorting and dragging collection items --------------------------------
public:
    // The key of a collection item that finds it again (paths, checklist, shortcut and web ids).
    static QString ItemKey(const TDocRef& ref);
    // The given collection index, or the shown collection's when it is negative.
    qint32 CollOrShown(qint32 coll);
    // Moves a collection item's document into favourites (out of the collection).
    void MoveToFavorites(qint32 index, const QString& path, qint32 coll);

    // ---- tiles: tile colours and Computers shortcuts -------------------------------------------
public:
    // A menu action that stores the colour code of the collection (found again by id).
    std::function<void()> CollColorAction(const QString& collId, qint32 code);
    // The colour dialog, and the ask bar for a typed colour code, for the collection's tile.
    void PickOwnCollColor(const QString& collId);
    void TypeCollColor(const QString& collId);
    // The shortcut with that id (any case): in the shown collection's tree first, then in all
    // collections; false with an empty reference when there is none.
    bool FindShortcutRef(const QString& id, TDocRef& ref);
    // Asks for a new name of the collection's item (the shown collection for a negative one).
    void RenameShortcut(qint32 index, qint32 coll);
    // The menu of a shortcut row of a list (an item of a collection with index and coll, else -1).
    void ShowShortcutMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);

private:
    // SaveShortcut's work on a loaded profile.
    QString PutShortcut(const QString& collId, const QString& newCollection, const QString& name,
                        const QString& filter);
    // The second menu of a shortcut row: a copy of the item into another collection.
    void ShowShortcutCopyMenu(const TDocRef& ref, const QPoint& at);

    // ---- moving ----
public:
    // A menu action for the item at index of favourites or of a collection (-1: the shown
    // one): it finds the item again by its key when it runs and acts on it where it is then,
    // or says that it went.
    std::function<void()> ItemAction(TOrderList list, qint32 index, qint32 coll,
                                     std::function<void(qint32 index, qint32 coll)> act);
    // The first main-list row of the collection's item; -1 when none.
    qint32 RowOfItem(qint32 coll, qint32 item) const;
    // Shows the list again with the item selected, else the row that took the row's place.
    void ShowKeepingRow(qint32 coll, qint32 item, qint32 row);
    // How many entries the list has that can be reordered (0 for a locked collection).
    qint32 OrderCount(TOrderList list, qint32 coll);
    void MoveInOrder(TOrderList list, qint32 from, qint32 to, qint32 coll);
    std::function<void()> MoveAction(TOrderList list, qint32 from, qint32 to, qint32 coll);
    void ShowMoveToPicker(qint32 index, const QPoint& at, qint32 coll);
    std::function<void()> MoveToAction(qint32 index, const QString& targetId, qint32 coll);
    // Moves the item into the collection with the id at to (-1: the end); with keep it stays
    // where it is too.
    void MoveItemTo(qint32 index, const QString& targetId, qint32 coll, qint32 to, bool keep);
    QString ItemPhrase(const TDocRef& ref) const;

    // Picking several items of the shown collection.
    QString PickKey(qint32 coll, qint32 item) const;
    qint32 RowOfPickKey(const QString& key) const;
    void ShowPickMarks();
    void PickedItems(QList<qint32>& colls, QList<qint32>& items) const;
    QSet<QString> PickedKeys() const { return FPicks.Keys; }
    QString PickAnchor() const { return FPicks.Anchor; }
    void ShowMultiPicker(const QPoint& at, bool keep);
    std::function<void()> MultiPickAction(qint32 target, bool keep);
    // Moves (with keep puts) the picked items into the target at pos (-1: the end).
    void MovePicked(qint32 target, qint32 pos, bool keep);
    void RemovePicked(bool documentsOnly);
    void PickedToFavorites(bool move);
    void CopyPickedPaths();

private:
    QStringList RowPickKeys() const;
    void AddToFavorites(const QString& path);
    bool FSelPending = false;
    qint32 FSelColl = -1;
    qint32 FSelItem = -1;
    qint32 FSelRow = -1;
    TPicks FPicks;

    // ---- web links ----
public:
    // Looks for where the profile's linked folders lie on this computer, in the background;
    // a newer look drops the result of an older one.
    void ResolveLinks();
    // The menu of a web link row (global point); the changes only for an item of the shown
    // collection that is not locked, else the link found by its id.
    void ShowWebLinkMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);

private:
    // Changes the first item with the web id in the collection (found again; nothing when it
    // is gone or locked), saves, says doneText of its title and shows the list again.
    void ChangeWebLinkItem(const QString& collId, const QString& webId, const std::function<void(TDocRef&)>& change,
                           QString (*doneText)(const QString&));
    // Every collection in tree order that is not locked, as a picker caption and the action
    // made for its id (defined beside the collection picker).
    void AddPickerCollections(QStringList& captions, TPageActions& actions,
                              const std::function<std::function<void()>(const QString& id)>& action);
    // The second menu of a web link row: the collections it may be put into too.
    void ShowWebLinkPicker(const TDocRef& ref, const QPoint& at);
    void LinksResolved(const QList<TDocRoot>& asked, const QList<QPair<QString, QString>>& found);
    IAlivePtr FLinkToken;  // the running look for the linked folders

    // ---- notes ----
public:
    // The key of a path's description (folder id and relative path; an empty id for a file
    // described by its whole path).
    void NoteKeyOf(const QString& path, QString& rootId, QString& relPath) const;
    // The description line under a row of the path (nothing while there are no descriptions).
    void AddNoteLineFor(TDocRow& row, const QString& path) const;
    // Writes the new texts over the old ones into the files' comments, in the background.
    void WriteNotesToFiles(const QStringList& paths, const QStringList& texts, const QStringList& oldTexts);
    // Checks the described files in the background and follows edited and renamed ones.
    void CheckNoteFiles();
    bool NoteCheckRunning() const { return FNoteCheck; }
    // The Settings box "Also write my document descriptions into the files themselves".
    void NotesInFilesChanged();
    QCheckBox* SettingsNotesBox() const;
    // The hover text of a row's description line at a point of the list's viewport.
    QString NoteHintAt(QListView* list, qint32 row, const QPoint& at) const;
    // The hover text of a row's description line.
    QString NoteHintOf(const TDocRow& row) const;
    // The lookup table of the descriptions, made again after the page changed them.
    const TNoteIndex& NoteIndex() const;
    void ForgetNoteIndex() { FNoteIndex.reset(); }

private:
    void FollowRenamedNotes(const TNoteCheckResult& result);
    // A file that is an item of a colleague's collection that everybody may change.
    bool InEditableShare(const QString& rootId, const QString& relPath) const;
    void SaveNote(const QString& rootId, const QString& relPath, const QString& path, const QString& text,
                  const QString& oldText, bool cut);
    void BuildNotesBox(QWidget* parent);
    void FillNotesBox();
    struct TNoteIndexCache {
        TNoteIndex Index;
        const void* Profile = nullptr;
        const void* Own = nullptr;
        const void* Foreign = nullptr;
        qsizetype OwnCount = 0;
        qsizetype ForeignCount = 0;
    };
    mutable std::shared_ptr<TNoteIndexCache> FNoteIndex;
    bool FNoteCheck = false;
    QPointer<QCheckBox> FSetNotesInFiles;

    // ---- sorting ----
public:
    // The sort menu at a global point (queued): the six orders and the undo of the last change.
    void ShowSortMenu(const QPoint& at);
    std::function<void()> SortAction(int mode);
    // Sorts the picked items (two or more) in their places, else the shown collection and
    // every one below it; dates and sizes are read first on a worker.
    void StartSort(int mode);
    void ApplySort(int mode, const QList<TSortEntry>& entries);
    QString SortName(const TDocRef& ref) const;
    // The undo record of a change of the collections (indexes), and its "after" half.
    void RecordUndo(const QString& what, const QList<qint32>& colls);
    void RecordUndoAfter();
    QList<QList<TDocRef>> SnapshotItems(const QStringList& ids) const;
    void UndoLast();
    void SortButtonClick();
    const TCollUndo& LastUndo() const { return FUndo; }
    QPushButton* CollSortButton() const { return FCollSortBtn; }

    // Dragging rows of the main list and Favorites, and collections (global points).
    void ListMouseDown(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global,
                       bool doubleClick = false);
    void ListMouseMove(QListView* list, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& global);
    // The index a drop at the point takes in the dragged kind's list (-1 none), the line's
    // global y and the collection of the slot.
    qint32 DropSlot(const QPoint& global, double& lineY, qint32& coll);
    bool CanDropOnCollection(qint32 coll);
    QString DragWhat() const;
    void ShowDropMarks(const QPoint& global, bool ctrl);
    void DropPicked(const QPoint& global, bool keep);
    bool DragArmed() const { return FDragDown; }
    bool DragRunning() const { return FDragging; }
    bool DragCarriesPicked() const { return FDragMulti; }

private:
    QList<TSlotRow> SlotRows(QListView* list) const;
    TCollUndo FUndo;
    IAlivePtr FSortToken;  // the sort whose dates or sizes are being read
    QPointer<QListView> FDragList;
    TOrderList FDragKind = olNone;
    qint32 FDragIndex = -1;
    qint32 FDragColl = -1;
    QString FDragPath;
    QPoint FDragStart;
    bool FDragMulti = false;
    double FDropX = -1;
    double FDropH = 0;

    // ---- checklists ----
public:
    // Shows the checklist in place of the main list (a problem status when it is gone).
    void OpenChecklist(const QString& id);
    // The menu of a checklist row of the main list or Favorites (index and coll: the item
    // in the shown collection's tree, -1 when the row is none).
    void ShowChecklistRowMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);
    // A run of a checklist, for the computer details: the checklist opened at the run.
    void OpenChecklistRun(const QString& checklistId, const QString& runId) override;
    QList<TCompRun> ComputerRuns() override;
    // The checklist view and the run it was asked to show (tests look at them).
    TChecklistView* ChecklistView() const { return FCheck; }
    QString ShownChecklistRun() const { return FCheckRunId; }

private:
    // What the checklist view does itself once it is built: the id it shows, showing a
    // checklist, and showing one of its runs.
    QString CheckViewShownId() const { return FCheckId; }
    void CheckViewShow(const QString& id);
    void CheckViewShowRun(const QString& checklistId, const QString& runId);
    // The second menus of a checklist row, and the deletion they confirm.
    void ShowPutChecklistMenu(const QString& id, const QPoint& at);
    void ConfirmDeleteChecklist(const QString& id, const QString& collId, const QPoint& at);
    void DeleteChecklist(const QString& id, const QString& collId);
    // The action that takes a row's item out of the shown collection: by its index in the
    // collection's tree, or by its path when it has none (negative).
    std::function<void()> TakeOutAction(const QString& path, qint32 index, qint32 coll);
    QString FCheckRunId;
    mutable TChecklistMatcher FCheckMatch;

    // ---- the Document menu, Open with and the drop panel, sheets and cells ------------------
public:
    // Every action for one document (a row of the main list or favourites, or a picked
    // file): list and index say which ordered list the row is of, sheet and cell the place
    // it opens at, coll its collection (-1: the shown one).
    void ShowDocMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, const QString& sheet,
                     const QString& cell, qint32 coll);
    // The drop panel of the programs for a file, beside a global point.
    void ShowAppDrop(const QString& path, const QPoint& at);
    // Opens a workbook at a sheet and cell with the password (empty for none).
    void OpenAtSheet(const QString& path, const QString& password, const QString& sheet, const QString& cell);
    // Opens the file with the program and, when asked, remembers the program for its type.
    void OpenWithApp(const QString& path, const QString& exe, const QString& name, bool remember);
    // Menu actions: a listed or picked program (remembered when used), a remembered one
    // (found again on this computer first).
    std::function<void()> OpenWithAction(const QString& path, const QString& exe, const QString& name);
    std::function<void()> RememberedAction(const QString& path, const QString& stored, const QString& name);
    // The "Open with" menu of the listed programs.
    void ShowAppsMenu(const QString& path, const QList<TAppChoice>& apps, const QPoint& at);
    // The installed programs as a menu, then the program-file dialog.
    void PickProgram(const QString& path, const QPoint& at = {});
    void BrowseProgram(const QString& path);
    // The icon of a program, a type ("*" + extension) or the folder ("<folder>"), made once
    // per key, failures kept; null when there is none. Lives as long as the page.
    const QPixmap* AppIcon(const QString& key, const QString& path);
    void HideAppDrop();
    bool AppDropShown() const;
    QWidget* AppDropPanel() const { return FAppDrop; }
    // The drop panel's rows (tests): texts, and whether each acts.
    QStringList AppDropTexts() const;
    // A click on a drop row (its action's index), a press on the cover.
    void DropRowClick(int tag);
    void AppCoverDown();

    // The place a workbook opens at: the sheet menu, the cell question, and a collection
    // item's place. done gets the sheet and cell (both empty for the start).
    using TSheetDone = std::function<void(const QString& sheet, const QString& cell)>;
    void PickSheet(const QString& path, const QPoint& at, const QString& curSheet, const QString& curCell,
                   TSheetDone done);
    std::function<void()> SheetAction(const QString& sheet, const QString& cell, TSheetDone done);
    void AskCell(const QString& sheet, const QString& cell, TSheetDone done);
    void SetItemSheet(const QString& collId, const TDocRef& item, qint32 index, const QString& sheet,
                      const QString& cell);
    // The checklist view's sheet picking for a step link.
    void PickSheetForLink(const TDocRef& ref, const QPoint& at, TSheetDone done);
    // The dialog that picks a program file: the caption and the folder it starts in (tests
    // replace it).
    static std::function<QString(QWidget* parent, const QString& caption, const QString& folder)>& PickProgramSeam();

private:
    void FillAppDrop();
    void AddDropRow(const QString& text, const QPixmap* icon, std::function<void()> action, bool header);
    void AddDropLine();
    void ShowPageMenu(const QStringList& captions, const TPageActions& actions, const QPoint& at,
                      const QList<TMenuIcon>& icons = {});
    QWidget* FAppCover = nullptr;
    QWidget* FAppDrop = nullptr;
    QHash<QString, std::shared_ptr<const QPixmap>> FAppIcons;  // held apart: menus keep pointers
    IAlivePtr FAppToken;
    QString FDropPath;
    QPoint FDropAt;
    QList<TAppChoice> FDropKnown;
    QList<TAppChoice> FDropOthers;
    bool FDropLoading = false;
    TPageActions FDropActions;
    QStringList FDropTexts;

    // ---- shared collections: colleagues' trees loaded, own and editable trees published ----
public:
    // Loads the server's shared list on a worker (a follower asks its leader); a load that
    // is not forced is skipped within 2 minutes of the last one.
    void LoadShared(bool force);
    // Publishes the changed shared trees and withdraws the stopped ones on a worker.
    void PublishShared();
    // Puts the colleagues' collections, checklists and descriptions into the profile,
    // keeping the shown collection shown.
    void ApplyForeignItems();
    QString ShareBodyOf(const QString& collId) const;
    void ApplyReceivedBody(const QString& collId, const QString& body);
    // ", last changed by ..." and who shares the collection's tree; empty when unshared.
    QString ShareLine(qint32 coll) const;
    // A program or launcher that a colleague's collection holds is shown in its folder
    // instead of started; true when the path was such a file.
    bool GuardForeignLauncher(const QString& path);
    // What tests look at.
    bool SharedLoading() const { return FSharedLoading; }
    bool SharedLoaded() const { return FSharedLoaded; }
    const QHash<QString, TSharedItem>& SharedItems() const { return FSharedItems; }
    const QSet<QString>& PublishedIds() const { return FPublished; }
    bool SharePublishing() const { return !FSharing.isEmpty(); }

private:
    TShareHooks ShareHooks();
    void SharedLoadDone(const QList<TSharedItem>& items, const QList<TDocCollection>& colls,
                        const QList<TDocRoot>& roots, const QList<TChecklist>& checklists,
                        const QList<TDocNote>& notes, const QList<QPair<QString, QString>>& found);
    void ShareRunDone(const QList<TShareJob>& jobs, const QList<TShareAnswer>& answers, const QStringList& withdrawn,
                      const QString& withdrawError);
    QList<TDocCollection> FForeignColls;
    QList<TChecklist> FForeignChecklists;
    QList<TDocNote> FForeignNotes;
    QList<TDocRoot> FForeignRootDefs;
    QHash<QString, TSharedItem> FSharedItems;  // by share id
    QSet<QString> FPublished;   // own share ids known to be on the server
    QSet<QString> FShareKnown;  // own share ids this page published or withdrew
    QSet<QString> FSharing;     // share ids whose publication runs
    bool FShareAgain = false;
    bool FSharedLoaded = false;
    bool FSharedLoading = false;
    QDateTime FSharedAt;        // when the last load began; invalid for never
    mutable TShareBodyCache FShareBodies;

    // ---- windows following the main window's page ----
public:
    // A pop-out's page, also once the main window's page has gone.
    bool IsFollower() const { return FFollower; }
    // The leader's index snapshot, the page's own on the leader. A follower shows the one it
    // last took from its leader (FollowLeader takes each new one).
    IDocSnapshot OwnSnapshot() const;
    // The start timer's tick: the leader loads the profile; a follower joins its leader once
    // the leader has loaded it.
    void StartTimerFired();
    // A follower's change-timer tick: a new snapshot of the leader refills the side lists
    // (the main list too when there was none), a change of the leader's shared collections
    // is shown.
    void FollowLeader();
    // On the leader: every page of the leader (itself and its followers) but except shows the
    // change; nothing while one page is open.
    void NotifyOtherWindows(TDocsPage* page, TDocsPage* except);
    // Shows a change another window made to the shared profile.
    void AdoptOtherWindowChange();
    // Raised by the leader on every change of its shared collections (colleagues' data).
    quint64 ShareStamp() const { return FShareStamp; }
    void RaiseShareStamp() { ++FShareStamp; }
    // The timers as they run (tests drive the ticks themselves).
    int StartTimerInterval() const;
    int ChangeTimerInterval() const;
    bool ReindexTimerActive() const;
    bool WatchTimerActive() const;

private:
    void JoinLeader();
    void CopyLeaderShares();
    // A follower's save: made by the leader, which then refills every window but this one.
    void SaveThroughLeader();
    bool FFollower = false;            // made for a pop-out: never loads, saves or reads itself
    QPointer<TDocsPage> FSaveSource;   // on the leader: the follower it saves for
    quint64 FShareStamp = 0;
    quint64 FSeenStamp = 0;            // the leader's stamp a follower last copied

    // ---- Settings > Documents: options, file types and the profile's place -------------------
public:
    // The change handlers of the right column; each does nothing while the section is filled.
    void MarkOptionChange();
    void DoubleClickOptionChange();
    void PatrolOptionChange();
    // A type button (its TExtMode); the pressed one stays pressed and changes nothing.
    void TypeModeClick(int mode);
    // The "Only these" box was left: its list normalised and kept.
    void CustomTypesExit();
    // After the listed file types changed: saved, shown, and the folders read again.
    void TypesChanged();
    // A place button (a cloud place's kind, -1 this computer): the profile moved on a worker.
    void ProfilePlaceClick(int tag);
    bool PlaceMoving() const { return FPlaceMoving; }

private:
    void BuildOptions(QWidget* right);
    void FillOptions();
    void ShowTypeMode();
    void PlaceMoved(const TPlaceMove& move, const QString& placeName);
    QPointer<QCheckBox> FSetMark;
    QPointer<QCheckBox> FSetDouble;
    QPointer<QCheckBox> FSetPatrol;
    QList<QPointer<QPushButton>> FSetTypeBtns;  // by TExtMode
    QPointer<QLineEdit> FSetCustom;
    QPointer<QLabel> FSetProfileLbl;
    QPointer<QWidget> FSetProfileRow;
    bool FPlaceMoving = false;  // a move runs on a worker

    // ---- tile pictures: thumbnails in Pictures, large icons in Tiles ----------------------------
public:
    // A tile's picture is missing: the next pass of the thumbnail timer works the list out again.
    void WantThumbs();
    // The 150 ms pass: notices scrolling and hands the cache the pictures wanted, visible rows
    // first, then the next screen, then the rest, for the main list and then the favourites.
    void ThumbTimerFired();
    // The cache's ready event: the tiles waiting for the key show their picture.
    void ThumbReady(const QString& key);
    // The key of a row's picture in the view at that pixel size; empty for rows that get none.
    QString ThumbKeyOf(const TDocRow& row, TDocView view, int pixels) const;
    // The edge in pixels a list's pictures are drawn at.
    int ThumbPixels(bool favorites) const;
    // What tests and benches look at.
    const TThumbCache& ThumbCache() { return Thumbs(); }
    bool ThumbTimerActive() const;

private:
    TThumbCache& Thumbs();
    // What a row of that path, time and size wants in the view at that pixel size, with its key.
    TThumbWant ThumbWantOf(const QString& path, double when, qint64 size, TDocView view, int pixels) const;
    // The picture of a tile row when the cache has one (asking for it when it has not).
    QPixmap TileThumb(bool favorites, const TDocRow& row);
    // Appends the list's wanted pictures (visible rows, the next screen, the rest).
    void AddWantedThumbs(QListView* list, bool favorites, std::vector<TThumbWant>& wanted);
    void StopThumbs();
    std::unique_ptr<TThumbCache> FThumbs;
    QTimer* FThumbTimer = nullptr;
    bool FThumbDirty = false;
    double FThumbY = -1;
    double FFavThumbY = -1;
    QSet<QString> FThumbAsked;  // the keys of the last want list
};

}  // namespace pelidor
