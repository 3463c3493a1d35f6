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
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/pointer/DocsDragRules.h"
#include "documents/page/notes/DocsNoteRules.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/settings/DocsSettingsRules.h"
#include "documents/page/sharing/DocsShareRules.h"
#include "documents/page/DocsPathRules.h"
#include "documents/page/pointer/DocsPickRules.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/reading/DocsReadingRules.h"
#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/panes/DocsSidesRules.h"
#include "documents/page/collections/DocsSortRules.h"
#include "documents/page/thumbs/Thumbs.h"
#include "documents/page/thumbs/DocsTilePictures.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/pointer/DocsDragDrop.h"
#include "documents/page/collections/DocsTileColors.h"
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
    void SetListKind(const QString& kind);
    void SetView(bool favorites, TDocView view);
    bool SetTileSize(bool favorites, double size);
    bool WheelTileZoom(bool favorites, int delta);
    void TileButtonClick(bool favorites, bool bigger);
    double TileSizeOf(bool favorites) const;
    QString StatText(const QString& path) const;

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
    // -- tile pictures, sorting and its undo, dragging, tile colours --
    TDocsTilePictures& TilePictures() { return *FTilePictures; }
    TDocsCollSort& CollSort() { return *FCollSort; }
    TDocsDragDrop& DragDrop() { return *FDragDrop; }
    TDocsTileColors& TileColors() { return *FTileColors; }
    friend class TDocsTilePictures;
    friend class TDocsCollSort;
    friend class TDocsDragDrop;
    friend class TDocsTileColors;
    // Kept for the other parts' callers until they call the part:
    void ShowCollSort(bool show) { FCollSort->ShowCollSort(show); }
    void ShowSortMenu(const QPoint& at) { FCollSort->ShowSortMenu(at); }
    void RecordUndo(const QString& what, const QList<qint32>& colls) { FCollSort->RecordUndo(what, colls); }
    void RecordUndoAfter() { FCollSort->RecordUndoAfter(); }
    void UndoLast() { FCollSort->UndoLast(); }
    const TCollUndo& LastUndo() const { return FCollSort->LastUndo(); }
    void ListMouseDown(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global,
                       bool doubleClick = false)
    {
        FDragDrop->ListMouseDown(list, button, shift, global, doubleClick);
    }
    void ListMouseMove(QListView* list, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& global)
    {
        FDragDrop->ListMouseMove(list, buttons, shift, global);
    }
    void HideDropMarks() { FDragDrop->HideDropMarks(); }
    void FinishDrag(const QPoint& global, bool copy) { FDragDrop->FinishDrag(global, copy); }
    quint32 TileColor(qint32 coll) const { return FTileColors->TileColor(coll); }
    void ShowCollColorMenu(const QString& collId, const QPoint& at) { FTileColors->ShowCollColorMenu(collId, at); }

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
    // Kept for the other parts' callers until they call the part:
    void OpenChecklist(const QString& id);
    void HideChecklist();
    void RefreshChecklist();
    QString ChecklistLine(const TChecklist& checklist) const;
    QStringList MatchingChecklists(const QString& text) const;
    void ShowChecklistRowMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);
    bool FindShortcutRef(const QString& id, TDocRef& ref);
    void OpenShortcut(const QString& key);
    void ShowShortcutMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);
    QStringList MatchingWebLinks(const QString& text) const;
    bool FindWebLinkRef(const QString& webId, TDocRef& ref) const;
    QString WebLinkLine(const TDocRef& ref) const;
    void OpenWebLink(const QString& id);
    void AddWebLink(const QString& collId, const QString& address, const QString& name, const QString& linkFile);
    void AskWebLink(const QString& collId, const QString& webId);
    void ResolveLinks();
    void ShowWebLinkMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll);
    TSettingsColumns* BuildSettings(QScrollArea* scroll);
    void FillSettingsRoots();
    void AddRootFromPath(const QString& path);
    void SetReadRowMode(bool quiet, bool only, qint64 expect);
    void ShowReadProgress(qint64 files, qint64 folders, const QString& folder);
    void FindRootsAgainClick();
    QListView* SettingsRoots() const;
    QList<TDocHit> SearchNotes(const QString& text) const;
    bool HasOwnNote(const QString& path) const;
    QString NoteText(const QString& path) const;
    void EditNote(const QString& path);
    void NoteLine(TDocRow& row, const QString& rootId, const QString& relPath) const;
    void CheckNoteFiles();
    QString NoteHintOf(const TDocRow& row) const;
    void ForgetNoteIndex();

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
    // Kept for the other parts' callers until they call the part:
    void LoadHiddenTypes() { FTypeChipsPart->LoadHiddenTypes(); }
    void ApplyForeignItems() { FSharingPart->ApplyForeignItems(); }
    QString ShareLine(qint32 coll) const { return FSharingPart->ShareLine(coll); }
    bool InEditableShare(const QString& rootId, const QString& relPath) const
    {
        return FSharingPart->InEditableShare(rootId, relPath);
    }
    bool GuardForeignLauncher(const QString& path) { return FSharingPart->GuardForeignLauncher(path); }
    void SetCollectionShared(const QString& collId, bool share, bool everybodyEdits)
    {
        FSharingPart->SetCollectionShared(collId, share, everybodyEdits);
    }
    void SetShareEdit(const QString& collId, bool everybodyEdits) { FSharingPart->SetShareEdit(collId, everybodyEdits); }
    void CopyToMine(const QString& collId) { FSharingPart->CopyToMine(collId); }
    void DeleteFromShared(const QString& collId) { FSharingPart->DeleteFromShared(collId); }
    IDocSnapshot OwnSnapshot() const { return FFollowingPart->OwnSnapshot(); }
    void StartTimerFired() { FFollowingPart->StartTimerFired(); }
    void NotifyOtherWindows(TDocsPage* page, TDocsPage* except) { FFollowingPart->NotifyOtherWindows(page, except); }
    void StartIndexing(bool quiet, const QStringList& force = {}, const QStringList& only = {})
    {
        FReadingPart->StartIndexing(quiet, force, only);
    }
    void ShowIndexInfo() { FReadingPart->ShowIndexInfo(); }
    void StartRecent() { FReadingPart->StartRecent(); }
    void MergeRecent() { FReadingPart->MergeRecent(); }
    void FileGone(const QString& path) { FReadingPart->FileGone(path); }
    qint32 OfflineRootOf(const QString& path) const { return FReadingPart->OfflineRootOf(path); }
    QString OfflineRootText(qint32 foundIndex) const { return FReadingPart->OfflineRootText(foundIndex); }
    QString CatalogText(const QString& rootId) const { return FReadingPart->CatalogText(rootId); }
    void ShowInFolder(const QString& path) { FReadingPart->ShowInFolder(path); }
    bool Indexing() const { return FReadingPart->Indexing(); }
    qint32 FoundRootIndex(const QString& rootId) const { return FSearchPart->FoundRootIndex(rootId); }
    QString RootPath(const QString& rootId) const { return FSearchPart->RootPath(rootId); }
    QString RefPath(const TDocRef& ref) const { return FSearchPart->RefPath(ref); }
    bool PathToRef(const QString& path, QString& rootId, QString& relPath, bool withLinks) const
    {
        return FSearchPart->PathToRef(path, rootId, relPath, withLinks);
    }
    QString LocationText(const QString& path) const { return FSearchPart->LocationText(path); }
    qint32 FavoriteIndexOf(const QString& path) const { return FSearchPart->FavoriteIndexOf(path); }
    bool TidyFavorites() { return FSearchPart->TidyFavorites(); }
    void ShowCurrent() { FSearchPart->ShowCurrent(); }
    void SearchTimerFired() { FSearchPart->SearchTimerFired(); }
    void HideSortBox() { FSearchPart->HideSortBox(); }
    void UpdateSortButtons() { FSearchPart->UpdateSortButtons(); }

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
                        Qt::KeyboardModifiers shift) override
    {
        return FCollList->CollectionsKey(focused, mouse, key, text, shift);
    }
    // Kept for the other parts' callers until they call the part:
    void ShowAsk(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                 bool emptyOk = false)
    {
        FAskBarPart->ShowAsk(caption, text, std::move(done), emptyOk);
    }
    void ShowAskLines(const QString& caption, const QString& text, std::function<void(const QString&)> done,
                      bool emptyOk = false, bool fixedWidth = false)
    {
        FAskBarPart->ShowAskLines(caption, text, std::move(done), emptyOk, fixedWidth);
    }
    void HideAsk() { FAskBarPart->HideAsk(); }
    bool AskShown() const { return FAskBarPart->AskShown(); }
    void FillCollections() { FCollList->FillCollections(); }
    void CollectionOrder(QList<qint32>& order, QList<qint32>& depths) const
    {
        FCollList->CollectionOrder(order, depths);
    }
    bool HasSubCollections(qint32 coll) const { return FCollList->HasSubCollections(coll); }
    bool IsFolded(qint32 coll) const { return FCollList->IsFolded(coll); }
    void SetFolded(qint32 coll, bool folded) { FCollList->SetFolded(coll, folded); }
    void MoveCollection(qint32 from, qint32 target, bool after) { FCollList->MoveCollection(from, target, after); }
    qint32 CollDropSpot(qint32 dragged, const QPoint& global, bool& after, double& y) const
    {
        return FCollList->CollDropSpot(dragged, global, after, y);
    }
    const TDocRowModel& CollectionsModel() const { return FCollList->CollectionsModel(); }
    void ShowCollectionItems() { FCollShow->ShowCollectionItems(); }
    bool CollectionShown() { return FCollShow->CollectionShown(); }
    bool IsFolderItem(qint32 row) const { return FCollShow->IsFolderItem(row); }
    bool IsFolderItem(const QString& path) const { return FCollShow->IsFolderItem(path); }
    void OpenFolder(const QString& path) { FCollShow->OpenFolder(path); }
    void ShowDeletedList() { FCollShow->ShowDeletedList(); }
    void ShowTrashMenu(qint32 index, const QPoint& at) { FCollShow->ShowTrashMenu(index, at); }
    bool CollLocked(qint32 coll) { return FCollAdd->CollLocked(coll); }
    void PutInCollection(const QString& collId, const TDocRef& ref) { FCollAdd->PutInCollection(collId, ref); }
    void AddDocToCollection(const QString& collId, const QString& path, const QString& sheet = {},
                            const QString& cell = {})
    {
        FCollAdd->AddDocToCollection(collId, path, sheet, cell);
    }
    void AddFolderToCollection(const QString& collId, const QString& path)
    {
        FCollAdd->AddFolderToCollection(collId, path);
    }
    void MakeRef(const QString& path, bool folder, std::function<void(const TDocRef&)> done, const QString& doneText)
    {
        FCollAdd->MakeRef(path, folder, std::move(done), doneText);
    }
    void ToggleFavorite(const QString& path) { FCollAdd->ToggleFavorite(path); }
    void OpenRef(const TDocRef& ref) { FCollAdd->OpenRef(ref); }
    QString LinkCaption(const TDocRef& ref) const { return FCollAdd->LinkCaption(ref); }
    std::function<void()> PickAction(const QString& collId, const TDocRef& ref)
    {
        return FCollAdd->PickAction(collId, ref);
    }
    std::function<void()> CopyStepLinkAction(const QString& path, bool folder, const QString& sheet = {},
                                             const QString& cell = {})
    {
        return FCollAdd->CopyStepLinkAction(path, folder, sheet, cell);
    }
    void PickLink(bool folder, std::function<void(const TDocRef&)> done)
    {
        FCollAdd->PickLink(folder, std::move(done));
    }
    void MakeLinkRef(const QString& path, std::function<void(const TDocRef&)> done)
    {
        FCollAdd->MakeLinkRef(path, std::move(done));
    }
    void ShowCollectionMenu(qint32 coll, const QPoint& at) { FCollAdd->ShowCollectionMenu(coll, at); }
    void ShowFolderMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, qint32 coll,
                        bool offerPlaces = false)
    {
        FCollAdd->ShowFolderMenu(path, at, list, index, coll, offerPlaces);
    }
    void ShowCollectionPicker(const QString& path, bool folder, const QPoint& at, const QString& sheet = {},
                              const QString& cell = {})
    {
        FCollAdd->ShowCollectionPicker(path, folder, at, sheet, cell);
    }
    void NewCollection(const QString& parentId = {}, const TDocRef& thenAdd = {}, bool add = false,
                       const QString& thenFolder = {})
    {
        FCollAdd->NewCollection(parentId, thenAdd, add, thenFolder);
    }
    void AddPickerCollections(QStringList& captions, TPageActions& actions,
                              const std::function<std::function<void()>(const QString& id)>& action)
    {
        FCollAdd->AddPickerCollections(captions, actions, action);
    }
    static QString ItemKey(const TDocRef& ref) { return TDocsMoving::ItemKey(ref); }
    qint32 CollOrShown(qint32 coll) { return FMoving->CollOrShown(coll); }
    bool ItemOfRow(qint32 row, qint32& coll, qint32& item) const { return FMoving->ItemOfRow(row, coll, item); }
    void MoveToFavorites(qint32 index, const QString& path, qint32 coll)
    {
        FMoving->MoveToFavorites(index, path, coll);
    }
    void MoveInOrder(TOrderList list, qint32 from, qint32 to, qint32 coll)
    {
        FMoving->MoveInOrder(list, from, to, coll);
    }
    void AddMoveItems(QStringList& items, TPageActions& actions, TOrderList list, qint32 index, qint32 coll = -1)
    {
        FMoving->AddMoveItems(items, actions, list, index, coll);
    }
    void AddMoveToItem(QStringList& captions, TPageActions& actions, TOrderList list, qint32 index, const QPoint& at,
                       qint32 coll)
    {
        FMoving->AddMoveToItem(captions, actions, list, index, at, coll);
    }
    void MoveItemTo(qint32 index, const QString& targetId, qint32 coll, qint32 to, bool keep)
    {
        FMoving->MoveItemTo(index, targetId, coll, to, keep);
    }
    void TakeOutItem(qint32 index, qint32 coll) { FMoving->TakeOutItem(index, coll); }
    std::function<void()> TakeOutAction(const QString& path, qint32 index, qint32 coll)
    {
        return FMoving->TakeOutAction(path, index, coll);
    }
    void ShowMissingMenu(qint32 item, const QPoint& at, qint32 coll) { FMoving->ShowMissingMenu(item, at, coll); }
    QString PickKey(qint32 coll, qint32 item) const { return FPicking->PickKey(coll, item); }
    QString PickKeyOfRow(qint32 row) const { return FPicking->PickKeyOfRow(row); }
    int PickedCount() const { return FPicking->PickedCount(); }
    bool PickedKey(const QString& key) const { return FPicking->PickedKey(key); }
    void PickWithKeys(qint32 row, Qt::KeyboardModifiers shift) { FPicking->PickWithKeys(row, shift); }
    void PickOnly(qint32 row) { FPicking->PickOnly(row); }
    void PickAll() { FPicking->PickAll(); }
    void ClearPicks() { FPicking->ClearPicks(); }
    void AnchorPicks(const QString& key) { FPicking->AnchorPicks(key); }
    void PickedItems(QList<qint32>& colls, QList<qint32>& items) const { FPicking->PickedItems(colls, items); }
    void ShowMultiMenu(const QPoint& at) { FPicking->ShowMultiMenu(at); }
    void MovePicked(qint32 target, qint32 pos, bool keep) { FPicking->MovePicked(target, pos, keep); }
    void PickedToFavorites(bool move) { FPicking->PickedToFavorites(move); }

    // -- opening: the password bar, the Disk needed card, the Document menu, Open with, sheets --
    TDocsOpening& Opening() { return *FOpening; }
    TDocsPlugCard& Plug() { return *FPlug; }
    TDocsDocMenu& DocMenu() { return *FDocMenu; }
    friend class TDocsOpening;
    friend class TDocsPlugCard;
    friend class TDocsDocMenu;
    // Kept for the other parts' callers until they call the part:
    bool GuardOpen(const QString& path) { return FOpening->GuardOpen(path); }
    void OpenPath(const QString& path, bool force = false, const QString& sheet = {}, const QString& cell = {})
    {
        FOpening->OpenPath(path, force, sheet, cell);
    }
    void OpenRow(qint32 index) { FOpening->OpenRow(index); }
    QString RowSheetCell(qint32 index, QString& cell) { return FOpening->RowSheetCell(index, cell); }
    void ShowDocMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, const QString& sheet,
                     const QString& cell, qint32 coll)
    {
        FDocMenu->ShowDocMenu(path, at, list, index, sheet, cell, coll);
    }
    void ShowAppDrop(const QString& path, const QPoint& at) { FDocMenu->ShowAppDrop(path, at); }
    void PickSheetForLink(const TDocRef& ref, const QPoint& at,
                          std::function<void(const QString&, const QString&)> done)
    {
        FDocMenu->PickSheetForLink(ref, at, std::move(done));
    }

    // -- the folder tree and browsing, the preview pane, the pointer and keys --
    TDocsPointer& Pointer() { return *FPointer; }
    TDocsBrowsing& Browsing() { return *FBrowsing; }
    TDocsPreviewPane& PreviewPane() { return *FPreviewPane; }
    friend class TDocsPointer;
    friend class TDocsBrowsing;
    friend class TDocsPreviewPane;
    // A right press at a global point: the folder tree, the checklist view, then the lists.
    bool RightClickAt(const QPoint& global) override { return FPointer->RightClickAt(global); }
    // Kept for the other parts' callers until they call the part:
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

    // ---- paths ------------------------------------------------------------------------------------
    QString TypedPath(const QString& text) const { return TypedPathOf(text, FOwnSnap.get()); }
    static QString NormalFolderPath(const QString& path) { return pelidor::NormalFolderPath(path); }
    static QList<TDocHit> JoinHitLists(const QList<TDocHit>& first, const QList<TDocHit>& second)
    {
        return pelidor::JoinHitLists(first, second);
    }
    bool IsFavorite(const QString& path) const { return FavoriteIndexOf(path) >= 0; }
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
    void Later(std::function<void()> action);
    bool FDragDown = false;
    bool FDragging = false;
    qint32 FCollDblTag = -1;  // the collections row that got a double-click press
    QStringList FCollSheet, FCollCell;   // per row of a shown collection (the opening reads them)
    void JoinSettings();
    // Takes the Settings section's hook away when no leader page is left (the page's end).
    void ForgetSettingsHook();
    bool FFilling = false;    // Settings > Documents is being filled
    void FitSortButtons();
    QString FShownFolder;     // the folder the main list lists; empty for none
    QHash<QString, QString> FLinkPaths;     // lower-case linked folder id -> its path here
    QList<QPushButton*> FSortBtns;
    bool FSortWanted = false;     // the list shown has the sort buttons (when they have room)
    bool FListedBesideTree = false;  // the shown folder was listed without its sub-folders
    void WatchSplitters();
    QPointer<QCheckBox> FSetPreview;
    QObject* FSplitWatch = nullptr;
    bool FFollower = false;   // made for a pop-out: never loads, saves or reads itself

public:
    // The folder dialog: answers the picked folder, empty when none (tests replace it).
    static std::function<QString(QWidget* parent, const QString& caption)>& PickFolderSeam();
    // While Settings > Documents is filled (its change handlers and the Preview box stay silent).
    bool Filling() const { return FFilling; }
    QListView* CollectionsList() const { return FColls; }
    // A splitter handle was released (queued after the splitter's own handling).
    void SplitMouseUp(TSideSplit split);
    void SaveSideSizes();
    // FitSides with any failure logged.
    void FitSidesSafely();
    QSplitter* SideSplitter(TSideSplit split) const;
    int SplitHandle(TSideSplit split) const;
    bool DragArmed() const { return FDragDown; }
    bool DragRunning() const { return FDragging; }
    // The checklist view (tests look at it).
    TChecklistView* ChecklistView() const { return FCheck; }
    // A pop-out's page, also once the main window's page has gone.
    bool IsFollower() const { return FFollower; }
    // The timers as they run (tests drive the ticks themselves).
    int StartTimerInterval() const;
    int ChangeTimerInterval() const;
    bool ReindexTimerActive() const;
    bool WatchTimerActive() const;
};

}  // namespace pelidor
