#pragma once
// The Documents page of the main window: the search toolbar, Collections and Places on the
// left, Favorites on the right, and the main list in the middle, each list a row model drawn in
// one of four views. The page loads the documents profile on a worker when it starts, saves it
// after every change (one write at a time, then one more for any number of further changes),
// and takes a newer text written by another computer when it is shown.
// A failed read of the stored profile never leads to a save over it: the page goes on
// with what it has, says so once, and holds every save until a read succeeds.
// This class is the page's skeleton: it builds the controls (DocsControls.h), holds the
// profile and the lists, and owns one object per feature (the parts, each in the folder of
// its feature), which it wires together; the rules live beside them in *Rules.h files.

#include "app/EmbeddedPages.h"
#include "app/ShortcutTargets.h"
#include "core/Async.h"
#include "core/ProfileStores.h"
#include "documents/page/DocsControls.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/DocsParts.h"
#include "documents/page/panes/DocsSidesRules.h"

#include <QPointer>
#include <QSet>
#include <memory>

class QListView;
class QPushButton;
class QSplitter;
class QCheckBox;
class QVBoxLayout;

namespace pelidor {

class TDocRowModel;
class TOwnIconReader;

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
    IDocSnapshot Snapshot() const override;
    QString HintAt(QWidget* control, const QPoint& windowPoint) override;
    void RegisterHover(THoverHelper& hover) override;
    TShortcutTargets ShortcutTargets() override;
    QString SaveShortcut(const QString& collId, const QString& newCollection, const QString& name,
                         const QString& filter) override;

    void FocusSearch();
    void SettingsHomeChanged();
    // Ignored on a follower: it reads its leader's.
    void SetOwnSnapshot(IDocSnapshot snapshot);
    // The page's snapshot swapped for the new one; gives the one it held, which the caller
    // lets go of (off the UI thread where it may be the last holder of a large list). A
    // follower takes none and gives the new one back.
    IDocSnapshot ExchangeOwnSnapshot(IDocSnapshot snapshot);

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
    // A fill of the main list in two steps: its input but the hits, in the list's view now
    // (made on the UI thread), and the rows built from it (built anywhere with BuildListRows)
    // put in as FillList puts them.
    TListInput ListInput(bool grouped, const QString& emptyText, const QStringList& folders = {},
                         const QString& upFolder = {});
    void FillListRows(const QString& title, TListRows rows, const QStringList& folders = {},
                      const QString& upFolder = {});
    // Rows built for the list as it is shown: where they show the same rows in the same view,
    // the list keeps its rows, pick and scroll (a hit's changed date or size changes its row
    // alone), the title follows, and the answer is true; else nothing changes.
    bool KeepListRows(const QString& title, const TListRows& rows);
    // FillList with the list as shown, kept where the hits show the same rows (KeepListRows).
    void RefillList(const QString& title, const QList<TDocHit>& hits, const QString& emptyText);
    // The kind of list FillList fills ("Folder" while a folder is listed, else "Results").
    QString FillKind() const;
    void FillPlaces();
    // What the places' rows are made from now (the page's list of files, the reading, the
    // shown place and collection).
    TPlacesInput PlacesInput();
    // The places' rows made from PlacesInput put in where they differ, with their pick; the
    // collections' rows are filled again with them, or always (collections).
    void PutPlaceRows(QList<TDocRow> rows, qint32 selected, bool collections);
    void FillFavorites();
    void StepSelection(int delta);
    // Selects the main list's row, scrolls it into view and previews it.
    void MoveSelectionTo(qint32 row);
    // The pick across refills of the list shown (a new view, the zoom, a resize, an edit):
    // the path or key of the selected row while the list about to be filled shows the same
    // place, collection, search and folder as now; empty otherwise.
    QString PickToKeep();
    bool SameListing();
    // Selects the row that shows the path or key; false when no row does.
    bool SelectShown(const QString& slot);
    // The list was filled: its listing is remembered, and the preview shows exactly the
    // selected row, or nothing when none is selected.
    void ListFilled();
    void NoteOpened(const QString& path);
    void SetListKind(const QString& kind);
    void SetView(bool favorites, TDocView view);
    bool SetTileSize(bool favorites, double size);
    bool WheelTileZoom(bool favorites, int delta);
    void TileButtonClick(bool favorites, bool bigger);
    double TileSizeOf(bool favorites) const;
    QString StatText(const QString& path) const;

    // The folder dialog: answers the picked folder, empty when none (tests replace it).
    static std::function<QString(QWidget* parent, const QString& caption)>& PickFolderSeam();
    // While Settings > Documents is filled (its change handlers and the Preview box stay silent).
    bool Filling() const { return FFilling; }
    // A pop-out's page, also once the main window's page has gone.
    bool IsFollower() const { return FFollower; }

    // ---- the side columns: a splitter handle released (queued after the splitter's own
    // handling), the sizes saved, the columns fitted (with any failure logged) -----------------
    void SplitMouseUp(TSideSplit split);
    void SaveSideSizes();
    void FitSidesSafely();
    QSplitter* SideSplitter(TSideSplit split) const;
    int SplitHandle(TSideSplit split) const;

    // ---- what tests look at --------------------------------------------------------------
    const TDocsControls& Ui() const { return FUi; }
    const TDocRowModel& ListModel() const { return *FUi.ListModel; }
    const TDocRowModel& PlacesModel() const { return *FUi.PlacesModel; }
    const TDocRowModel& FavoritesModel() const { return *FUi.FavModel; }
    const QStringList& Shown() const { return FShown; }
    QString ListTitle() const;
    QString ListKind() const { return FListKind; }
    qint32 SelectedRow() const;
    qint32 SelectedPlaceRow() const;
    int OpenGuardMs() const { return FOpenGuardMs; }
    int WatchIntervalMinutes() const;
    const TSideSizes& Sizes() const { return FSizes; }
    bool TreeShown() const { return FTreeShown; }
    // The password bar, the ask bar, the Disk needed bar and the file-type chip row.
    QList<QWidget*> Bars() const { return {FUi.PwBar, FUi.AskBar, FUi.PlugBar, FUi.TypeRow}; }
    QList<QWidget*> DropMarkers() const;
    int ToolbarBottomMargin() const { return FToolbarBottom; }
    QPushButton* TilePlus(bool favorites) const { return favorites ? FUi.FavTilePlus : FUi.TilePlus; }
    QPushButton* ViewButton(bool favorites) const { return favorites ? FUi.FavViewBtn : FUi.ViewBtn; }
    void SetShownPlaceIndex(qint32 index);
    qint32 ShownPlaceIndex();
    void SetShownCollIndex(qint32 index);
    qint32 ShownCollIndex();
    static QList<TDocsPage*>& PageRegistry();
    // The icon of a list row drawn at that size (kept per file type, or per file for files
    // with icons of their own, which come from a worker: the type's icon stands in until then).
    QPixmap RowIcon(const TDocRow& row, int size);

    // ---- the page's parts: each feature is an object of its own ----------------------------
    // -- tile pictures, sorting and its undo, dragging, tile colours --
    TDocsTilePictures& TilePictures() { return *FTilePictures; }
    TDocsCollSort& CollSort() { return *FCollSort; }
    TDocsDragDrop& DragDrop() { return *FDragDrop; }
    TDocsTileColors& TileColors() { return *FTileColors; }
    friend class TDocsTilePictures;
    friend class TDocsCollSort;
    friend class TDocsDragDrop;
    friend class TDocsTileColors;

    // -- Settings > Documents, descriptions, shortcuts, web links and checklists in collections --
    friend class TDocsNotes;
    class TDocsNotes& Notes() { return *FNotes; }
    const class TDocsNotes& Notes() const { return *FNotes; }
    friend class TDocsSettingsSection;
    class TDocsSettingsSection& SettingsSection() { return *FSettingsSection; }
    friend class TDocsWebLinks;
    class TDocsWebLinks& WebLinks() { return *FWebLinks; }
    const class TDocsWebLinks& WebLinks() const { return *FWebLinks; }
    friend class TDocsShortcuts;
    class TDocsShortcuts& Shortcuts() { return *FShortcuts; }
    friend class TDocsChecklists;
    class TDocsChecklists& Checklists() { return *FChecklists; }
    const class TDocsChecklists& Checklists() const { return *FChecklists; }
    // A run of a checklist, for the computer details: the checklist opened at the run.
    void OpenChecklistRun(const QString& checklistId, const QString& runId) override;
    QList<TCompRun> ComputerRuns() override;

    // -- reading and watching the folders, search, the file-type chips, sharing, windows that follow --
    TDocsTypeChips& TypeChips() { return *FTypeChipsPart; }
    const TDocsTypeChips& TypeChips() const { return *FTypeChipsPart; }
    friend class TDocsTypeChips;
    TDocsSharing& Sharing() { return *FSharingPart; }
    const TDocsSharing& Sharing() const { return *FSharingPart; }
    friend class TDocsSharing;
    TDocsFollowing& Following() { return *FFollowingPart; }
    const TDocsFollowing& Following() const { return *FFollowingPart; }
    friend class TDocsFollowing;
    TDocsReading& Reading() { return *FReadingPart; }
    const TDocsReading& Reading() const { return *FReadingPart; }
    friend class TDocsReading;
    TDocsSearch& Search() { return *FSearchPart; }
    const TDocsSearch& Search() const { return *FSearchPart; }
    friend class TDocsSearch;

    // -- collections: the list, a shown collection, the Deleted list, the ask bar, adding, moving, picking --
    TDocsAskBar& AskBar() { return *FAskBarPart; }
    const TDocsAskBar& AskBar() const { return *FAskBarPart; }
    TDocsCollList& CollList() { return *FCollList; }
    const TDocsCollList& CollList() const { return *FCollList; }
    TDocsCollShow& CollShow() { return *FCollShow; }
    const TDocsCollShow& CollShow() const { return *FCollShow; }
    TDocsCollAdd& CollAdd() { return *FCollAdd; }
    const TDocsCollAdd& CollAdd() const { return *FCollAdd; }
    TDocsMoving& Moving() { return *FMoving; }
    const TDocsMoving& Moving() const { return *FMoving; }
    TDocsPicking& Picking() { return *FPicking; }
    const TDocsPicking& Picking() const { return *FPicking; }
    friend class TDocsAskBar;
    friend class TDocsCollList;
    friend class TDocsCollShow;
    friend class TDocsCollAdd;
    friend class TDocsMoving;
    friend class TDocsPicking;
    // A key while the page is shown: the collections' fold keys; true when it was used.
    bool CollectionsKey(QWidget* focused, const QPoint& mouse, int& key, QString& text,
                        Qt::KeyboardModifiers shift) override;

    // -- opening: the password bar, the Disk needed card, the Document menu, Open with, sheets --
    TDocsOpening& Opening() { return *FOpening; }
    TDocsPlugCard& Plug() { return *FPlug; }
    TDocsDocMenu& DocMenu() { return *FDocMenu; }
    friend class TDocsOpening;
    friend class TDocsPlugCard;
    friend class TDocsDocMenu;

    // -- the folder tree and browsing, the preview pane, the pointer and keys --
    TDocsPointer& Pointer() { return *FPointer; }
    TDocsBrowsing& Browsing() { return *FBrowsing; }
    TDocsPreviewPane& PreviewPane() { return *FPreviewPane; }
    friend class TDocsPointer;
    friend class TDocsBrowsing;
    friend class TDocsPreviewPane;
    // A right press at a global point: the folder tree, the checklist view, then the lists.
    bool RightClickAt(const QPoint& global) override;

    // ---- paths ------------------------------------------------------------------------------------
    QString TypedPath(const QString& text) const;
    bool IsFavorite(const QString& path) const;
    QString ShownFolder() const { return FShownFolder; }
    bool DragArmed() const { return FDragDown; }
    bool DragRunning() const { return FDragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildTreeColumn();
    void FitSides();
    // The least width of the row of columns, in pixels: the list's least room (the side
    // columns fold into their handles beside it where there is no room).
    int ColumnsLeast() const;
    // Brings a folded side column back beside the list (a click on its handle).
    void UnfoldSide(int column);
    // The least width of the list's column, in pixels: its header buttons whole, but for the
    // tile-size buttons, which give way first (Ctrl + wheel over the list does the same).
    int ListLeast() const;
    void RemeasureLists();
    void BuildToolbar(QVBoxLayout* outer);
    void FitToolbar();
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
    // ShowRows where the rows differ from the shown ones (a new list of files mostly finds the
    // places and collections as they are); true when they were put in.
    bool ShowChangedRows(QListView* list, TDocRowModel& model, QList<TDocRow> rows, TDocView view, double tile);
    void UpdateViewButtons();
    void ReadTileSizeOf(bool favorites);
    void TileSaveTimerFired();
    void ShowViewMenu(bool favorites, QPushButton* at);
    void StartRowStats(bool favorites, const QList<qint32>& tags, const QStringList& paths);
    // The token of the favourites' (or the main list's) reading of times and sizes that
    // starts now; the one before is killed.
    IAlivePtr RenewRowStats(bool favorites);
    // Times and sizes read for the rows' tags and paths put in, while token is still the one.
    void TakeRowStats(bool favorites, const IAlivePtr& token, const QList<qint32>& tags, const QStringList& paths,
                      const std::vector<double>& dates, const std::vector<qint64>& sizes);
    void StartFavoriteStats(const QList<TDocRow>& rows);
    // The rows' tags and paths whose files have times and sizes to read.
    static void StatPathsOf(const QList<TDocRow>& rows, QList<qint32>& tags, QStringList& paths);
    // A file's own icon, read off the UI thread, has come: kept for its key and drawn.
    void OwnIconRead(const QString& key, const QPixmap& icon);
    void Later(std::function<void()> action);
    void JoinSettings();
    // Takes the Settings section's hook away when no leader page is left (the page's end).
    void ForgetSettingsHook();
    void FitSortButtons();
    void GridSortButtons();
    void PutSortButtons(bool ownRow, int perRow);
    void PutListTitle(bool above);
    void WatchSplitters();

    TPageHost FHost;
    TDocsControls FUi;
    TSideSizes FSizes;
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
    std::unique_ptr<TOwnIconReader> FOwnIcons;  // made when a row first wants its own icon
    struct TFileStat {
        double When = 0;
        qint64 Size = -1;
    };
    QHash<QString, TFileStat> FStats;
    IAlivePtr FStatToken, FFavStatToken, FSizeToken;
    bool FOpenWhenFilled = false;

    int FToolbarBottom = 4;
    int FToolbarHeight = 34;     // units, with the buttons beside the search box
    int FToolbarSecondRow = 32;  // units the buttons' own row adds under it
    int FColumnsLeast = -1;      // as the row of columns last announced it
    int FKeptColumn = -1;        // the side column the user brought back last (TSideColumnIndex)
    bool FListTileRoom = true;   // the list's column has room for its tile-size buttons
    QString FCheckId;

    // Shared by the page's parts.
    int FOfflineTicks = 0;        // change-timer ticks since offline folders were last checked
    quint64 FLastKeyTick = 0;     // when the last key was typed in the search box (TickCount)

    // The parts' objects.
    // -- tile pictures, sorting and its undo, dragging, tile colours --
    std::unique_ptr<TDocsTilePictures> FTilePictures;
    std::unique_ptr<TDocsCollSort> FCollSort;
    std::unique_ptr<TDocsDragDrop> FDragDrop;
    std::unique_ptr<TDocsTileColors> FTileColors;

    // -- Settings > Documents, descriptions, shortcuts, web links and checklists in collections --
    std::unique_ptr<TDocsNotes> FNotes;
    std::unique_ptr<TDocsSettingsSection> FSettingsSection;
    std::unique_ptr<TDocsWebLinks> FWebLinks;
    std::unique_ptr<TDocsShortcuts> FShortcuts;
    std::unique_ptr<TDocsChecklists> FChecklists;

    // -- reading and watching the folders, search, the file-type chips, sharing, windows that follow --
    std::unique_ptr<TDocsTypeChips> FTypeChipsPart;
    std::unique_ptr<TDocsSharing> FSharingPart;
    std::unique_ptr<TDocsFollowing> FFollowingPart;
    std::unique_ptr<TDocsReading> FReadingPart;
    std::unique_ptr<TDocsSearch> FSearchPart;

    // -- collections: the list, a shown collection, the Deleted list, the ask bar, adding, moving, picking --
    std::unique_ptr<TDocsAskBar> FAskBarPart;
    std::unique_ptr<TDocsCollList> FCollList;
    std::unique_ptr<TDocsCollShow> FCollShow;
    std::unique_ptr<TDocsCollAdd> FCollAdd;
    std::unique_ptr<TDocsMoving> FMoving;
    std::unique_ptr<TDocsPicking> FPicking;

    // -- opening: the password bar, the Disk needed card, the Document menu, Open with, sheets --
    std::unique_ptr<TDocsOpening> FOpening;
    std::unique_ptr<TDocsPlugCard> FPlug;
    std::unique_ptr<TDocsDocMenu> FDocMenu;

    // -- the folder tree and browsing, the preview pane, the pointer and keys --
    std::unique_ptr<TDocsPointer> FPointer;
    std::unique_ptr<TDocsBrowsing> FBrowsing;
    std::unique_ptr<TDocsPreviewPane> FPreviewPane;

    // What several parts share: the pointer's press on the lists, the sheet and cell of each
    // row of a shown collection, the listed folder and its sort buttons, the places of the
    // linked folders here, the side columns' splitters, and whether this page follows another.
    bool FDragDown = false;
    bool FDragging = false;
    qint32 FCollDblTag = -1;  // the collections row that got a double-click press
    QStringList FCollSheet, FCollCell;   // per row of a shown collection (the opening reads them)
    bool FFilling = false;    // Settings > Documents is being filled
    QString FShownFolder;     // the folder the main list lists; empty for none
    QString FFilledListing;   // what the main list was last filled with (ListingNow)
    QHash<QString, QString> FLinkPaths;     // lower-case linked folder id -> its path here
    bool FSortWanted = false;     // the list shown has the sort buttons (when they have room)
    bool FListedBesideTree = false;  // the shown folder was listed without its sub-folders
    QPointer<QCheckBox> FSetPreview;
    QObject* FSplitWatch = nullptr;
    bool FFollower = false;   // made for a pop-out: never loads, saves or reads itself
};

}  // namespace pelidor
