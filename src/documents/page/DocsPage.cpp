/*
 * Runs one window's Documents page: it makes the feature objects and timers, loads and saves the
 * profile, fills the lists and answers the window's calls for focus, history and hints. The
 * profile store is read and written on worker threads, and results come back to the UI thread with
 * the page's alive token. A leader holds the store; a follower shares the leader's profile object
 * and hands loading, checking and saving to it. Profile edits go through SaveProfile, which tells
 * the other windows and then writes. The main list is filled by BuildListRows, then FillListRows,
 * then ListFilled, which records what is shown.
 */
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

#include "app/PageWindow.h"
#include "app/shell/Desktop.h"
#include "checklists/server/ChecklistRuns.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/Settings.h"
#include "documents/index/IndexJobs.h"
#include "documents/page/DocsRowIcons.h"
#include "documents/page/DocsRowModel.h"
#include "look/HoverHelper.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "documents/page/DocsPageWidgets.h"

// The page's parts, each feature an object of its own.
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/collections/DocsTileColors.h"
#include "documents/page/pointer/DocsDragDrop.h"
#include "documents/page/thumbs/DocsTilePictures.h"

#include "documents/page/notes/DocsNotes.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsShortcuts.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/settings/DocsSettingsSection.h"

#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"

#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/pointer/DocsPicking.h"

#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"

#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/page/panes/DocsPreview.h"
#include "checklists/ChecklistView.h"
#include "documents/page/DocsPathRules.h"


namespace pelidor {

using namespace docs;

// One instance for the whole program, made on the first call. LoadProfile copies MakeStore from it
// at the start of each load, so a replacement set later takes effect with the next load.
TDocsSeams& DocsSeams()
{
    static TDocsSeams seams;
    return seams;
}

// The open pages in the order they were made. The list holds plain pointers, so the destructor and
// the constructor's failure path both take the page out. Its size also tells the shown-index
// methods whether another window could have changed the shared profile.
QList<TDocsPage*>& TDocsPage::PageRegistry()
{
    static QList<TDocsPage*> pages;
    return pages;
}

// ---- construction ---------------------------------------------------------------------------

TDocsPage::TDocsPage(QWidget* parent, const TPageHost& host) : TEmbeddedPage(parent), FHost(host)
{
    setObjectName(QStringLiteral("DocsPage"));
    // The cast gives null both when the host names no leader and when the leader is another kind
    // of page; this page then acts as a leader itself.
    FLeader = dynamic_cast<TDocsPage*>(host.Leader);
    // Kept apart from FLeader: LoadProfile and CheckProfileChanged still treat the page as a
    // follower when FLeader is null, so it does not open a store of its own after its leader has
    // gone.
    FFollower = FLeader != nullptr;
    FPendingNav = host.StartNav;
    PageRegistry().append(this);
    // Callbacks copy this token and ask it whether the page still exists, so it has to be there
    // before a part or timer can start work.
    FAlive = NewAlive();
    // The page's parts, made before the controls that they build.
    FTilePictures = std::make_unique<TDocsTilePictures>(*this);
    FCollSort = std::make_unique<TDocsCollSort>(*this);
    FDragDrop = std::make_unique<TDocsDragDrop>(*this);
    FTileColors = std::make_unique<TDocsTileColors>(*this);

    FNotes = std::make_unique<TDocsNotes>(*this);
    FSettingsSection = std::make_unique<TDocsSettingsSection>(*this);
    FWebLinks = std::make_unique<TDocsWebLinks>(*this);
    FShortcuts = std::make_unique<TDocsShortcuts>(*this);
    FChecklists = std::make_unique<TDocsChecklists>(*this);

    FTypeChipsPart = std::make_unique<TDocsTypeChips>(*this);
    FSharingPart = std::make_unique<TDocsSharing>(*this);
    FFollowingPart = std::make_unique<TDocsFollowing>(*this);
    FReadingPart = std::make_unique<TDocsReading>(*this);
    FSearchPart = std::make_unique<TDocsSearch>(*this);

    FAskBarPart = std::make_unique<TDocsAskBar>(*this);
    FCollList = std::make_unique<TDocsCollList>(*this);
    FCollShow = std::make_unique<TDocsCollShow>(*this);
    FCollAdd = std::make_unique<TDocsCollAdd>(*this);
    FMoving = std::make_unique<TDocsMoving>(*this);
    FPicking = std::make_unique<TDocsPicking>(*this);

    FOpening = std::make_unique<TDocsOpening>(*this);
    FPlug = std::make_unique<TDocsPlugCard>(*this);
    FDocMenu = std::make_unique<TDocsDocMenu>(*this);

    FPointer = std::make_unique<TDocsPointer>(*this);
    FBrowsing = std::make_unique<TDocsBrowsing>(*this);
    FPreviewPane = std::make_unique<TDocsPreviewPane>(*this);

    // A follower holds the same profile object as its leader, not a copy. An edit in one window is
    // therefore in the other's data at once, and list positions can shift under a page; this is
    // why the shown place and collection are also remembered by id.
    FProfile = FLeader ? FLeader->FProfile : std::make_shared<TDocProfile>();
    // The stored value is a comma-separated list of ids. Blanks and empty pieces are dropped and
    // case is folded, so "A1, ,b2" gives a1 and b2; lookups in FCollapsed need lower-case keys
    // too.
    for (const QString& id : Stored(QStringLiteral("Collapsed")).split(QLatin1Char(','))) {
        const QString key = id.trimmed().toLower();
        if (!key.isEmpty())
            FCollapsed.insert(key);
    }
    SetShownPlaceIndex(-1);
    SetShownCollIndex(-1);
    FOpenGuardMs = pelidor::OpenGuardMs(Stored(QStringLiteral("OpenGuardSeconds")));
    FUi.TileSaveTimer = new QTimer(this);
    FUi.TileSaveTimer->setInterval(700);
    connect(FUi.TileSaveTimer, &QTimer::timeout, this, [this] { TileSaveTimerFired(); });

    try {
        BuildControls();
    } catch (...) {
        // The half-made page leaves no trace: the base class frees the controls.
        PageRegistry().removeAll(this);
        // C++ does not run the destructor of an object whose constructor throws, so the registry
        // entry, the token and the wheel claims are undone by hand here.
        FAlive->Kill();
        RemoveWheelClaim(FUi.List);
        RemoveWheelClaim(FUi.FavList);
        throw;
    }
    JoinSettings();

    FUi.StartTimer = new QTimer(this);
    // The timer repeats, so a follower whose leader has not loaded yet gets its next try after 300
    // ms, while a leader's first tick comes after two seconds.
    FUi.StartTimer->setInterval(FFollower ? 300 : 2000);
    connect(FUi.StartTimer, &QTimer::timeout, this, [this] { Following().StartTimerFired(); });
    FUi.StartTimer->start();
    FUi.SearchTimer = new QTimer(this);
    FUi.SearchTimer->setInterval(150);
    connect(FUi.SearchTimer, &QTimer::timeout, this, [this] { FSearchPart->SearchTimerFired(); });
    FUi.ReindexTimer = new QTimer(this);
    FUi.ReindexTimer->setInterval(600000);
    connect(FUi.ReindexTimer, &QTimer::timeout, this, [this] { Reading().ReindexTimerFired(); });
    // Only a leader starts the ten-minute reindexing; a follower shows the leader's snapshot. The
    // timer is made in both roles, so the pointer is valid on a follower too.
    if (!FFollower)
        FUi.ReindexTimer->start();

    FWatched = LoadWatchedFolders(TDocsReading::WatchedFoldersPath());
    FUi.WatchTimer = new QTimer(this);
    connect(FUi.WatchTimer, &QTimer::timeout, this, [this] { Reading().WatchTimerFired(); });
    // Minutes become milliseconds: 15 gives 900000, which WatchIntervalMinutes turns back into 15.
    // The interval is set on a follower as well, although its timer is not started, so that method
    // answers there too.
    FUi.WatchTimer->setInterval(WatchMinutes(Stored(QStringLiteral("WatchMinutes"))) * 60000);
    if (!FFollower)
        FUi.WatchTimer->start();
    FUi.CheckTimer = new QTimer(this);
    FUi.CheckTimer->setSingleShot(true);
    connect(FUi.CheckTimer, &QTimer::timeout, this, [this] { Reading().CheckTimerFired(); });
    FUi.ChangeTimer = new QTimer(this);
    // This timer runs in both roles. A follower's tick compares values held in memory with its
    // leader's and comes each second; a leader's comes every three seconds.
    FUi.ChangeTimer->setInterval(FFollower ? 1000 : 3000);
    connect(FUi.ChangeTimer, &QTimer::timeout, this, [this] { Reading().ChangeTimerFired(); });
    FUi.ChangeTimer->start();
    FReadingPart->ShowIndexInfo();
}

TDocsPage::~TDocsPage()
{
    // The lists' event filter calls into this page: it goes first, before the children
    // send their last events while the widget part is taken down.
    FPointer->Unhook();
    PageRegistry().removeAll(this);
    PreviewPane().ClosePreviewWindows();
    ForgetSettingsHook();
    // From here on, queued work such as FocusAttempt finds the token dead and returns. That has to
    // happen before the page's members and child controls are taken down.
    FAlive->Kill();
    RemoveWheelClaim(FUi.List);
    RemoveWheelClaim(FUi.FavList);
    FUi.TileSaveTimer->stop();
    FTilePictures->StopThumbs();
    // Each background reading has a token of its own beside the page's; a slot is null when no
    // such reading was started or its last one was cleared.
    for (const IAlivePtr& token : {FStatToken, FFavStatToken, FSizeToken, DocMenu().AppToken()})
        if (token)
            token->Kill();
    FUi.ChangeTimer->stop();
    Search().StopSearch();
    Reading().StopReading();
    FOwnSnap.reset();
}

int TDocsPage::WatchIntervalMinutes() const
{
    return FUi.WatchTimer->interval() / 60000;
}

void TDocsPage::ShowStatus(const QString& text, bool problem)
{
    if (FHost.Status)
        FHost.Status(text, problem);
}

// ---- public operations ----------------------------------------------------------------------

void TDocsPage::FocusSearch()
{
    FocusAttempt(1);
}

// Focusing goes through the event queue, since the box may not be visible yet in the call that
// shows the page. Each miss queues the next attempt, so n runs from 1 to 4 and the fourth miss
// gives up. The call is posted to the application object, not to the page, hence the check of both
// token and pointer before the page is touched.
void TDocsPage::FocusAttempt(int n)
{
    const IAlivePtr alive = FAlive;
    QPointer<TDocsPage> self(this);
    QMetaObject::invokeMethod(
        qApp,
        [alive, self, n] {
            if (!alive->IsAlive() || !self)
                return;
            // Qt does not support exceptions leaving an event handler, so a failure ends here in
            // the log.
            try {
                if (self->FUi.SearchBox->isVisible()) {
                    self->FUi.SearchBox->setFocus();
                    self->FUi.SearchBox->selectAll();
                } else if (n < 4) {
                    self->FocusAttempt(n + 1);
                }
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Documents: focusing the search box: ") + QString::fromUtf8(e.what()));
            }
        },
        Qt::QueuedConnection);
}

void TDocsPage::PageShown()
{
    FocusSearch();
    Browsing().LoadShownTree();
    // Before the first load there is nothing to compare or refresh. ApplyLoadedProfile starts the
    // shared data and the recent list itself once the profile arrives.
    if (!FProfileLoaded)
        return;
    CheckProfileChanged();
    Sharing().LoadShared(false);
    FReadingPart->StartRecent();
    Reading().PatrolOnShow();
}

void TDocsPage::WindowActivated()
{
    // FocusSearch selects the whole text, so calling it while the box already has the focus would
    // let the next key replace what was typed. An open password or ask bar keeps the focus for its
    // own field.
    if (isVisible() && !FUi.SearchBox->hasFocus() && FUi.PwBar->isHidden() && FUi.AskBar->isHidden())
        FocusSearch();
}

void TDocsPage::SettingsHomeChanged()
{
    // Before the first load there is nothing to redo: that load looks up the settings place
    // itself.
    if (FProfileLoaded)
        LoadProfile();
}

void TDocsPage::RegisterHover(THoverHelper& hover)
{
    for (QListView* list : {FUi.Places, FUi.Colls, FUi.List, FUi.FavList})
        hover.TrackRows(list->viewport());
    Pointer().TrackStarRows(hover);
}

void TDocsPage::NavChanged()
{
    // RestoreNav changes the place, the collection and the search text; without the flag those
    // steps could be reported to the host as new navigation while an old state is being restored.
    if (FNavRestoring || !FHost.Navigate)
        return;
    try {
        FHost.Navigate();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: page history: ") + QString::fromUtf8(e.what()));
    }
}

QString TDocsPage::NavState() const
{
    // Asking for the shown index can correct the remembered number and key, so those methods are
    // not const although this one is.
    auto* self = const_cast<TDocsPage*>(this);
    TNavInfo nav;
    const qint32 place = self->ShownPlaceIndex();
    // The state holds ids, not positions, so it still finds its place after the list was
    // reordered. An index of -1 or beyond the end leaves the field empty, which RestoreNav reads
    // as none shown.
    if (place >= 0 && place < FProfile->Roots.size())
        nav.Place = FProfile->Roots[place].Id;
    const qint32 coll = self->ShownCollIndex();
    if (coll >= 0 && coll < FProfile->Collections.size())
        nav.Coll = FProfile->Collections[coll].Id;
    nav.Trash = FTrashShown;
    nav.Check = FCheckId;
    nav.Query = FUi.SearchBox->text().trimmed();
    return NavStateText(nav);
}

void TDocsPage::RestoreNav(const QString& state)
{
    // The flag must fall on both ways out, which is why the catch block lowers it before
    // rethrowing; left up, it would silence NavChanged for good.
    FNavRestoring = true;
    try {
        const TNavInfo nav = ParseNavState(state);
        StepBack(true);
        if (ChecklistShown())
            ChecklistBack();
        FTrashShown = nav.Trash;
        // The place is cleared first, so an id that has since left the profile ends as no place
        // shown and not as the place shown before.
        SetShownPlaceIndex(-1);
        if (!nav.Place.isEmpty())
            for (qint32 i = 0; i < FProfile->Roots.size(); ++i)
                if (FProfile->Roots[i].Id.compare(nav.Place, Qt::CaseInsensitive) == 0)
                    SetShownPlaceIndex(i);
        SetShownCollIndex(-1);
        if (!nav.Coll.isEmpty())
            SetShownCollIndex(FProfile->CollectionIndex(nav.Coll));
        // Stopping the timer drops a search still waiting, and the blocker holds back the signal
        // that setText sends. The list is then filled once, by ShowCurrent below, from the
        // restored text.
        FUi.SearchTimer->stop();
        {
            const QSignalBlocker quiet(FUi.SearchBox);
            FUi.SearchBox->setText(nav.Query);
        }
        FillPlaces();
        FSearchPart->ShowCurrent();
        if (!nav.Check.isEmpty())
            FChecklists->OpenChecklist(nav.Check);
        FocusSearch();
    } catch (...) {
        FNavRestoring = false;
        throw;
    }
    FNavRestoring = false;
}

// Takes one step per call: with both the ask bar and the password bar open, the first call closes
// the ask bar and the second the password bar. True means something was closed or stepped back;
// false leaves the key or button to the caller.
bool TDocsPage::StepBack(bool onlyBox)
{
    // An open bar closes first: the ask bar, then the password bar, then the drop panel; then
    // the checklist view's own step back (its picture, its history).
    if (FAskBarPart->AskShown()) {
        FAskBarPart->HideAsk();
        return true;
    }
    // In Qt isHidden tells whether the bar itself was hidden. isVisible would also be false for an
    // open bar whose window or page is not on screen.
    if (!FUi.PwBar->isHidden()) {
        Opening().HidePasswordBar();
        return true;
    }
    if (DocMenu().AppDropShown()) {
        DocMenu().HideAppDrop();
        return true;
    }
    if (ChecklistShown() && FUi.Checklist->StepBack())
        return true;
    Q_UNUSED(onlyBox);
    return false;
}

bool TDocsPage::ChecklistShown() const
{
    return !FCheckId.isEmpty();
}

void TDocsPage::ChecklistBack()
{
    if (FCheckId.isEmpty())
        return;
    FChecklists->HideChecklist();
    FSearchPart->ShowCurrent();
    FocusSearch();
}

QString TDocsPage::HintAt(QWidget* control, const QPoint& windowPoint)
{
    if (FUi.Colls && (control == FUi.Colls || control == FUi.Colls->viewport()))
        return CollList().CollHintAt(FUi.Colls->viewport()->mapFrom(window(), windowPoint));
    for (QListView* list : {FUi.List, FUi.FavList, FUi.Places}) {
        if (control != list && control != list->viewport())
            continue;
        // The point comes in window coordinates, while indexAt expects those of the viewport,
        // which also leaves out the list's frame. For the row found, a note's hint goes before the
        // row's own hint, and the folder sentence comes last.
        const QPoint at = list->viewport()->mapFrom(window(), windowPoint);
        const QModelIndex index = list->indexAt(at);
        if (!index.isValid())
            return {};
        if (const QString note = Notes().NoteHintAt(list, index.row(), at); !note.isEmpty())
            return note;
        const QString hint = index.data(TDocRowModel::HintRole).toString();
        if (!hint.isEmpty())
            return hint;
        if (list == FUi.List) {
            // The tag is the slot in FShown and is numbered apart from the rows, so the row number
            // must not be used to index FShown.
            const qint32 tag = index.data(TDocRowModel::TagRole).toInt();
            if (tag >= 0 && tag < FShown.size() && FUi.ListModel->Row(index.row()).Ext == QLatin1String("<folder>"))
                return QStringLiteral("Click to see what is in ") + FShown[tag] +
                       QStringLiteral(" here. Right-click or ... to open it in the file manager, put it in a collection or "
                                      "copy its path.");
        }
        return {};
    }
    return {};
}

// Stores the position and the id together. The position answers quickly; the id lets
// ShownPlaceIndex find the place again after another window has changed the list. An index out of
// range gives an empty id.
void TDocsPage::SetShownPlaceIndex(qint32 index)
{
    FPlaceNo = index;
    FPlaceKey = index >= 0 && index < FProfile->Roots.size() ? FProfile->Roots[index].Id : QString();
}

qint32 TDocsPage::ShownPlaceIndex()
{
    // With one page open, or with no id held, the number is returned as it stands. Otherwise it
    // counts only while the place at that number still has the remembered id.
    if (FPlaceKey.isEmpty() || PageRegistry().size() <= 1)
        return FPlaceNo;
    if (FPlaceNo >= 0 && FPlaceNo < FProfile->Roots.size() &&
        FProfile->Roots[FPlaceNo].Id.compare(FPlaceKey, Qt::CaseInsensitive) == 0)
        return FPlaceNo;
    // Say b was shown as number 1 of a, b, c and another window removes a: number 1 is now c, and
    // the search finds b at 0. If the id is gone, the key is cleared and the answer stays -1 from
    // then on.
    FPlaceNo = -1;
    for (qint32 i = 0; i < FProfile->Roots.size(); ++i)
        if (FProfile->Roots[i].Id.compare(FPlaceKey, Qt::CaseInsensitive) == 0)
            FPlaceNo = i;
    if (FPlaceNo < 0)
        FPlaceKey.clear();
    return FPlaceNo;
}

void TDocsPage::SetShownCollIndex(qint32 index)
{
    FCollNo = index;
    FCollKey = index >= 0 && index < FProfile->Collections.size() ? FProfile->Collections[index].Id : QString();
}

qint32 TDocsPage::ShownCollIndex()
{
    // Works as ShownPlaceIndex does, but for collections. Call it anew after a step that may
    // change the profile, and do not keep an older result.
    if (FCollKey.isEmpty() || PageRegistry().size() <= 1)
        return FCollNo;
    if (FCollNo >= 0 && FCollNo < FProfile->Collections.size() &&
        FProfile->Collections[FCollNo].Id.compare(FCollKey, Qt::CaseInsensitive) == 0)
        return FCollNo;
    FCollNo = FProfile->CollectionIndex(FCollKey);
    if (FCollNo < 0)
        FCollKey.clear();
    return FCollNo;
}

// ---- the profile ----------------------------------------------------------------------------

void TDocsPage::LoadProfile()
{
    if (FFollower) {
        // A follower takes the leader's profile anew once the leader has it.
        if (FLeader)
            FUi.StartTimer->start();
        return;
    }
    // The token and the store maker are copied on the UI thread for the worker. The worker uses
    // the page pointer only inside the part it delivers back with the token, since the page may
    // close while the store is being read.
    const IAlivePtr alive = FAlive;
    const auto makeStore = DocsSeams().MakeStore;
    RunOnThread(QStringLiteral("Documents"), [this, alive, makeStore] {
        const QList<TFoundKind> kinds = FindKnownPlaces();
        const QString stored = ReadComputerValue(kSection, QStringLiteral("ProfileFolder"));
        const TProfilePlace place = ChooseProfilePlace(stored, kinds, QFileInfo(TAppSettings::FileName()).path());
        // The chosen folder is written before the store is opened, so the next load finds it under
        // ProfileFolder even if this read fails.
        if (place.WriteBack)
            WriteComputerValue(kSection, QStringLiteral("ProfileFolder"), place.Folder);
        const IProfileStorePtr store = makeStore ? makeStore(place.Folder)
                                                 : MakeProfileStore(QStringLiteral("documents"), place.Folder,
                                                                    kProfileFileName);
        QString text;
        QString error;
        double at = 0;
        try {
            store->Load(text);
            at = store->ChangedAt();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            // ApplyLoadedProfile takes an empty error to mean that the read succeeded, so an
            // exception without a message needs a text of its own.
            if (error.isEmpty())
                error = QStringLiteral("the store could not be read");
            text.clear();
            at = 0;
        }
        DeliverToUi(alive, [=, this] { ApplyLoadedProfile(store, text, place.Info, error, kinds, at); });
    });
}

void TDocsPage::ReadFailed(const QString& detail)
{
    WriteLog(detail);
    // Holding the saves keeps the profile in memory, which may be empty after a failed read, from
    // being written over settings that could not be read. A later good read releases them.
    FSaves.Hold();
    FProfileAt = 0;  // what the store holds is not known: the next look reads it
    // The log gets each failure, but the status line is shown once until a good read lowers the
    // flag; a repeated check would otherwise bring the same message again and again.
    if (!FHoldTold) {
        FHoldTold = true;
        ShowStatus(QStringLiteral("Documents: your settings could not be read, so changes are not saved until they "
                                  "can be read."),
                   true);
    }
}

void TDocsPage::ApplyLoadedProfile(IProfileStorePtr store, const QString& text, const QString& info,
                                   const QString& error, const QList<TFoundKind>& kinds, double changedAt)
{
    // The store is kept even when reading failed, so CheckProfileChanged can try it again later.
    FStore = std::move(store);
    FKinds = kinds;
    FProfileAt = changedAt;
    bool read = error.isEmpty();
    if (!read) {
        ReadFailed(QStringLiteral("Documents: could not read your settings: ") + error);
    } else {
        try {
            FProfile->FromText(text);  // a text that is no profile leaves the profile as it is
            Sharing().ApplyForeignItems();
        } catch (const std::exception& e) {
            read = false;
            ReadFailed(QStringLiteral("Documents: the settings file could not be read (") +
                       QString::fromUtf8(e.what()) + QStringLiteral(")."));
        }
    }
    // Saves are released only after the text was both loaded and parsed; a failure in either step
    // leaves them held by ReadFailed.
    if (read) {
        FSaves.Release();
        FHoldTold = false;
    }
    // Set after a failed read too, so the page can be used; the hold on the saves is what protects
    // the store in that case.
    FProfileLoaded = true;
    FSaves.SetLoaded();
    // Stands after FProfileLoaded is set, because SaveProfile returns at once before that and the
    // purge would not be saved.
    if (FProfile->PurgeTrash())
        SaveProfile();
    if (read && !info.isEmpty())
        ShowStatus(info, false);
    FReadingPart->ShowIndexInfo();
    FReadingPart->StartRecent();
    Reading().LoadSavedList();
    FWebLinks->ResolveLinks();
    Sharing().LoadShared(true);
    AfterProfileChange();
    // The checklist view needs its store before it is told to send what is waiting.
    FUi.Checklist->SetStore(FStore);
    FUi.Checklist->SendPending();
    // With this page as both leader and exception, the followers are refilled and the page, just
    // refilled above, is left out.
    Following().NotifyOtherWindows(this, this);
}

void TDocsPage::AfterProfileChange()
{
    // Setting the number again renews the id held with it, since the new profile can have another
    // place at that position. With two places left, a shown number 2 becomes -1.
    SetShownPlaceIndex(FPlaceNo < FProfile->Roots.size() ? FPlaceNo : -1);
    FillPlaces();
    FillFavorites();
    FSettingsSection->FillSettingsRoots();
    FReadingPart->MergeRecent();
    FSearchPart->ShowCurrent();
}

void TDocsPage::CheckProfileChanged()
{
    if (FFollower) {
        if (FLeader)
            FLeader->CheckProfileChanged();
        return;
    }
    // While a save is under way the stamp is being changed by this page itself, and reading now
    // could bring back a text older than the edits in memory.
    if (!FStore || FSaves.Saving())
        return;
    const IAlivePtr alive = FAlive;
    const IProfileStorePtr store = FStore;
    // Copied here because FProfileAt belongs to the UI thread; the worker compares the store's
    // stamp with the value held when the check began.
    const double heldAt = FProfileAt;
    RunOnThread(QStringLiteral("Documents"), [this, alive, store, heldAt] {
        QString text;
        double at = 0;
        QString error;
        try {
            at = store->ChangedAt();
            // The stamp is asked first, so an unchanged store costs no load and nothing is
            // delivered to the UI thread.
            if (!ProfileChangeTaken(at, heldAt))
                return;
            if (!store->Load(text))
                return;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        DeliverToUi(alive, [=, this] {
            // Checked again on return: a save may have begun, or LoadProfile may have put another
            // store in place, while the worker was reading. The text in hand is then out of date
            // and is dropped.
            if (FSaves.Saving() || FStore != store)
                return;
            if (!error.isEmpty()) {
                ReadFailed(QStringLiteral("Documents: could not read your settings: ") + error);
                return;
            }
            try {
                FProfile->FromText(text);
            } catch (const std::exception& e) {
                ReadFailed(QStringLiteral("Documents: the settings file could not be read (") +
                           QString::fromUtf8(e.what()) + QStringLiteral(")."));
                return;
            }
            Sharing().ApplyForeignItems();
            // Taken over only once the text has been parsed. After a failure ReadFailed leaves 0
            // here, so the same content is read again at the next look.
            FProfileAt = at;
            FSaves.Release();
            FHoldTold = false;
            ShowStatus(QStringLiteral("Documents: your settings were changed on another computer; using them now."),
                       false);
            FWebLinks->ResolveLinks();
            AfterProfileChange();
            Following().NotifyOtherWindows(this, this);
            FReadingPart->StartRecent();
            FReadingPart->StartIndexing(false);
        });
    });
}

void TDocsPage::SaveProfile()
{
    if (!FProfileLoaded)
        return;
    // A follower has no store; its leader saves the shared profile and counts this page as the
    // source of the change.
    if (FFollower) {
        Following().SaveThroughLeader();
        return;
    }
    // The window the change came from is left out, as it already shows it. When the leader saves
    // for a follower, that follower is the exception and the leader itself is refilled. The
    // windows are told even when there is no store to write to.
    Following().NotifyOtherWindows(this, Following().SaveSource() ? Following().SaveSource() : this);
    if (!FStore)
        return;
    // Request tells whether a write may start now. If one is running, Done in WriteProfile reports
    // afterwards whether another must follow, so two writes do not overlap.
    if (FSaves.Request())
        WriteProfile();
}

void TDocsPage::WriteProfile()
{
    Sharing().PublishShared();  // before the copy is taken: publishing keeps versions in the profile
    // The text is made on the worker from a copy, which shares the lists' data with the
    // profile until the page changes them next.
    auto copy = std::make_shared<const TDocProfile>(*FProfile);
    const IProfileStorePtr store = FStore;
    const IAlivePtr alive = FAlive;
    RunOnThread(QStringLiteral("Documents"), [this, alive, store, copy] {
        QString error;
        double at = 0;
        try {
            store->Save(copy->ToText());
            at = store->ChangedAt();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Changes made on another computer were joined in: the page takes the joined text.
        const bool reload = store->ReloadNeeded();
        DeliverToUi(alive, [=, this] {
            // Done is called after a failed write as well; otherwise the page would count as
            // saving for ever and CheckProfileChanged would return early each time.
            const bool again = FSaves.Done();
            // Zero marks the held text as outdated, so the next check loads the joined one. After
            // a failed save without a reload, the stamp stays 0 in at and the old FProfileAt is
            // kept.
            if (reload)
                FProfileAt = 0;
            else if (at > 0)
                FProfileAt = at;
            if (!error.isEmpty())
                ShowStatus(QStringLiteral("Documents: could not save your settings: ") + error, true);
            if (again)
                WriteProfile();
            else if (reload)
                CheckProfileChanged();
        });
    });
}

// ---- the lists ------------------------------------------------------------------------------

void TDocsPage::ShowRows(QListView* list, TDocRowModel& model, QList<TDocRow> rows, TDocView view, double tile)
{
    model.SetRows(std::move(rows), view, tile);
    ApplyViewLayout(list, model);
}

// False means the model already had the same rows; the layout is then left alone, and PutPlaceRows
// uses the answer to decide whether the selection must be set again.
bool TDocsPage::ShowChangedRows(QListView* list, TDocRowModel& model, QList<TDocRow> rows, TDocView view,
                                double tile)
{
    if (!model.SetChangedRows(std::move(rows), view, tile))
        return false;
    ApplyViewLayout(list, model);
    return true;
}

QString TDocsPage::ListTitle() const
{
    return static_cast<TFitLabel*>(FUi.ListTitle)->FullText();
}

qint32 TDocsPage::SelectedRow() const
{
    // Qt keeps a current index after clearSelection, so that index alone would report a row that
    // is no longer picked.
    const QModelIndex index = FUi.List->currentIndex();
    return index.isValid() && FUi.List->selectionModel()->isSelected(index) ? index.row() : -1;
}

qint32 TDocsPage::SelectedPlaceRow() const
{
    const QModelIndex index = FUi.Places->currentIndex();
    return index.isValid() && FUi.Places->selectionModel()->isSelected(index) ? index.row() : -1;
}

void TDocsPage::SetListKind(const QString& kind)
{
    FListKind = kind;
    // An empty kind means a list with no choice of view: it shows details, and UpdateViewButtons
    // hides its buttons. Kind and view must both be set before ReadTileSizeOf, which builds its
    // key from them.
    FListView = kind.isEmpty() ? dvDetails : ViewFromText(Stored(QStringLiteral("View") + kind));
    ReadTileSizeOf(false);
    UpdateViewButtons();
}

QString TDocsPage::FillKind() const
{
    // The kind becomes part of the settings names, so a folder listing and search results remember
    // their views apart, under ViewFolder and ViewResults.
    return FSearchPart->FillingFolder() ? QStringLiteral("Folder") : QStringLiteral("Results");
}

void TDocsPage::FillList(const QString& title, const QList<TDocHit>& hits, bool grouped, const QString& emptyText,
                         const QStringList& folders, const QString& upFolder)
{
    // The kind is set before the input is made, because ListInput copies the view that SetListKind
    // chooses.
    SetListKind(FillKind());
    TListInput in = ListInput(grouped, emptyText, folders, upFolder);
    in.Hits = hits;
    FillListRows(title, BuildListRows(in), folders, upFolder);
}

void TDocsPage::RefillList(const QString& title, const QList<TDocHit>& hits, const QString& emptyText)
{
    SetListKind(FillKind());
    TListInput in = ListInput(false, emptyText);
    in.Hits = hits;
    TListRows rows = BuildListRows(in);
    // KeepListRows only reads the rows, so they are still whole for FillListRows when it declines.
    // If it accepts, the selection and the scroll position are not touched.
    if (!KeepListRows(title, rows))
        FillListRows(title, std::move(rows));
}

TListInput TDocsPage::ListInput(bool grouped, const QString& emptyText, const QStringList& folders,
                                const QString& upFolder)
{
    TListInput in;
    in.Grouped = grouped;
    in.EmptyText = emptyText;
    in.Folders = folders;
    in.UpFolder = upFolder;
    in.View = FListView;
    in.Today = DaysFromDateTime(QDateTime::currentDateTime());
    // Checklists and web links of the collections that match the search, while no document
    // folder is shown.
    if (const QString text = FUi.SearchBox->text().trimmed(); !text.isEmpty() && ShownPlaceIndex() < 0) {
        for (const QString& id : FChecklists->MatchingChecklists(text)) {
            const qint32 c = FProfile->ChecklistIndex(id);
            if (c < 0)
                continue;
            const TChecklist& checklist = FProfile->Checklists[c];
            in.Checklists << TListExtra{ChecklistKey(id), checklist.Title, FChecklists->ChecklistLine(checklist), {}};
        }
        for (const QString& id : FWebLinks->MatchingWebLinks(text)) {
            TDocRef ref;
            if (!FWebLinks->FindWebLinkRef(id, ref)) {
                in.WebLinks << TListExtra{};  // gone: its slot stays empty
                continue;
            }
            in.WebLinks << TListExtra{WebLinkRef(id), WebLinkTitle(ref), FWebLinks->WebLinkLine(ref), WebLinkHint(ref)};
        }
    }
    for (const TDocRef& ref : FProfile->Favorites)
        in.Favorites.insert(FSearchPart->RefPath(ref));
    // A reference whose folder cannot be resolved gives an empty path; left in the set, it would
    // mark rows that have no path as favourites.
    in.Favorites.remove(QString());
    // The place line, and what an offline folder needs for a file in it; made per shown row.
    in.Location = [this](const QString& path) {
        QString line = FSearchPart->LocationText(path);
        const qint32 offline = FReadingPart->OfflineRootOf(path);
        if (offline >= 0)
            line += QStringLiteral("  ") + FReadingPart->OfflineRootText(offline);
        return line;
    };
    // Without notes the callback stays empty and no lookup is made per row.
    if (!FProfile->Notes.isEmpty() || !FProfile->ForeignNotes.isEmpty())
        in.Note = [this](TDocRow& row, const QString& path) { Notes().AddNoteLineFor(row, path); };
    return in;
}

bool TDocsPage::KeepListRows(const QString& title, const TListRows& rows)
{
    // The slots are compared first, so the model is asked to take the rows only when they stand
    // for the same items in the same order.
    if (rows.Shown != FShown || !FUi.ListModel->TakeSameRows(rows, FListView, TileSizeOf(false)))
        return false;
    static_cast<TFitLabel*>(FUi.ListTitle)->SetFullText(title);
    return true;
}

void TDocsPage::FillListRows(const QString& title, TListRows rows, const QStringList& folders, const QString& upFolder)
{
    // Both values describe the old list, so they must be read before FShown and the model are
    // replaced below.
    const bool same = SameListing();
    const QString keep = PickToKeep();
    static_cast<TFitLabel*>(FUi.ListTitle)->SetFullText(title);
    // The running reading of dates and sizes belongs to the old rows. Its tags are slot numbers,
    // and delivered late they would land on other files.
    if (FStatToken) {
        FStatToken->Kill();
        FStatToken.reset();
    }
    FShown = rows.Shown;
    Browsing().SetBrowsedFolders(folders + QStringList{upFolder});
    // These are taken out here because rows is moved into the model a few lines down and must not
    // be read after that.
    const qint32 selected = rows.Selected;
    const bool scrollTop = rows.ScrollTop;
    const QList<qint32> missing = rows.MissingSize;
    FUi.ListModel->SetList(std::move(rows), FListView, TileSizeOf(false));
    ApplyViewLayout(FUi.List, *FUi.ListModel);

    if (FSizeToken) {
        FSizeToken->Kill();
        FSizeToken.reset();
    }
    if (!missing.isEmpty()) {
        // The new token marks this fill. The callback compares it with FSizeToken, so sizes asked
        // for by an earlier fill are thrown away.
        FSizeToken = NewAlive();
        const IAlivePtr token = FSizeToken;
        QStringList paths;
        // The entries are slots in the hit list, not rows. The row for a slot is looked up when
        // its size arrives, and a negative size leaves the row as it is.
        for (qint32 i : missing)
            paths << FUi.ListModel->List().Hits[i].Path;
        StartFileSizes(token, paths, [this, token, missing](const std::vector<qint64>& sizes) {
            if (token != FSizeToken || !FAlive->IsAlive())
                return;
            for (size_t k = 0; k < sizes.size() && k < size_t(missing.size()); ++k)
                if (sizes[k] >= 0)
                    FUi.ListModel->SetRowSize(FUi.ListModel->RowOfTag(missing[qint32(k)]), sizes[k]);
        });
    }
    FUi.List->clearSelection();
    if (!same)
        Picking().DropPicks();  // another list: the documents picked in the old one are let go
    // For an unchanged listing the row picked before wins, and SelectShown scrolls to it. The
    // builder's proposal and the scroll to the top apply only when there is nothing to keep or the
    // item has gone.
    if (keep.isEmpty() || !SelectShown(keep)) {
        if (selected >= 0) {
            const QModelIndex index = FUi.ListModel->index(selected);
            FUi.List->setCurrentIndex(index);
            FUi.List->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        }
        if (scrollTop)
            FUi.List->scrollToTop();
    }
    // The preview shows the row that is picked, also where the pick went on to the first
    // file below the folders.
    Picking().PrunePicks();
    ListFilled();
    // The flag is lowered before opening, because opening a document can fill the list again
    // through NoteOpened, which would otherwise open a row a second time.
    if (FOpenWhenFilled) {
        FOpenWhenFilled = false;
        Pointer().OpenSelectedRow(SelectedRow());
    }
}

void TDocsPage::FillPlaces()
{
    qint32 selected = -1;
    QList<TDocRow> rows = BuildPlaceRows(PlacesInput(), selected);
    PutPlaceRows(std::move(rows), selected, true);
}

TPlacesInput TDocsPage::PlacesInput()
{
    TPlacesInput in;
    in.Roots = FProfile->Roots;
    // A plain pointer that is valid only while FOwnSnap holds the snapshot, so the input is for
    // use at once and not for keeping.
    in.Snapshot = FOwnSnap.get();
    in.Reading = Reading().Indexing();
    in.OfflineText = [this](qint32 found) { return FReadingPart->OfflineRootText(found); };
    in.CatalogText = [this](const QString& id) { return FReadingPart->CatalogText(id); };
    in.ShownPlace = ShownPlaceIndex();
    in.CollectionShown = ShownCollIndex() >= 0;
    return in;
}

void TDocsPage::PutPlaceRows(QList<TDocRow> rows, qint32 selected, bool collections)
{
    bool changed = ShowChangedRows(FUi.Places, *FUi.PlacesModel, std::move(rows), dvDetails, 48);
    // If neither the rows nor the picked row differ, nothing is touched. A changed selection
    // counts as a change too, so the collections list is refilled and its own marking can follow;
    // selected -1 ends with no row picked.
    if (changed || SelectedPlaceRow() != selected) {
        FUi.Places->clearSelection();
        changed = true;
    }
    if (selected >= 0 && SelectedPlaceRow() != selected) {
        const QModelIndex index = FUi.PlacesModel->index(selected);
        FUi.Places->setCurrentIndex(index);
        FUi.Places->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
    if (collections || changed)
        FCollList->FillCollections();
}

void TDocsPage::FillFavorites()
{
    // Tidying comes before the copy below: each row's tag is an index into Favorites, and removing
    // entries later would make the tags point at the wrong ones.
    if (FSearchPart->TidyFavorites())
        SaveProfile();
    TFavoritesInput in;
    in.Favorites = FProfile->Favorites;
    in.HaveSnapshot = bool(FOwnSnap);
    in.RefPath = [this](const TDocRef& ref) { return FSearchPart->RefPath(ref); };
    in.Location = [this](const QString& path) { return FSearchPart->LocationText(path); };
    in.StatText = [this](const QString& path) { return StatText(path); };
    QList<TDocRow> rows = BuildFavoriteRows(in, FFavShown);
    for (TDocRow& row : rows)
        if (row.Tag >= 0 && row.Tag < in.Favorites.size())
            Notes().NoteLine(row, in.Favorites[row.Tag].RootId, in.Favorites[row.Tag].RelPath);
    // The rows are passed as a copy, since StartFavoriteStats still reads them on the next line.
    // The rows appear first, and dates and sizes are put in by tag when they arrive.
    ShowRows(FUi.FavList, *FUi.FavModel, rows, FFavView, TileSizeOf(true));
    StartFavoriteStats(rows);
}

void TDocsPage::StartFavoriteStats(const QList<TDocRow>& rows)
{
    QList<qint32> tags;
    QStringList paths;
    StatPathsOf(rows, tags, paths);
    StartRowStats(true, tags, paths);
}

// Adds to two parallel lists, so tags[k] belongs to paths[k], which TakeRowStats relies on. Rows
// without an item (negative tag) or without a path are left out of both.
void TDocsPage::StatPathsOf(const QList<TDocRow>& rows, QList<qint32>& tags, QStringList& paths)
{
    for (const TDocRow& row : rows) {
        if (row.Tag >= 0 && !row.Path.isEmpty()) {
            tags << row.Tag;
            paths << row.Path;
        }
    }
}

void TDocsPage::StepSelection(int delta)
{
    MoveSelectionTo(StepRow(FUi.ListModel->List(), SelectedRow(), delta));
}

void TDocsPage::MoveSelectionTo(qint32 row)
{
    // Takes any number, so a step that finds no row to go to may pass -1 and the selection stays
    // as it is.
    if (row < 0 || row >= FUi.ListModel->Count())
        return;
    const QModelIndex index = FUi.ListModel->index(row);
    FUi.List->setCurrentIndex(index);
    FUi.List->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    FUi.List->scrollTo(index);
    PreviewPane().PreviewRow(row);
}

namespace {

// What the main list shows: the place, collection, search and folder.
QString ListingOf(const QString& nav, const QString& folder)
{
    return nav + QLatin1Char('\n') + folder;
}

}  // namespace

bool TDocsPage::SameListing()
{
    // Compares the place, collection, trash, checklist, search text and folder of now with those
    // recorded by the last ListFilled. It is true for a refill of the same view.
    return FFilledListing == ListingOf(NavState(), FShownFolder);
}

QString TDocsPage::PickToKeep()
{
    // A pick is carried over only within the same listing. It is returned as the slot's text and
    // not as a row number, since a refill can move the item: a file in row 3 may come back in row
    // 5.
    if (!SameListing())
        return {};
    const qint32 row = SelectedRow();
    const qint32 tag = row >= 0 ? FUi.ListModel->TagAt(row) : -1;
    return tag >= 0 && tag < FShown.size() ? FShown[tag] : QString();
}

bool TDocsPage::SelectShown(const QString& slot)
{
    const qint32 tag = qint32(FShown.indexOf(slot));
    const qint32 row = tag >= 0 ? FUi.ListModel->RowOfTag(tag) : -1;
    // The item is no longer in the list, or has no row; FillListRows then falls back to the row
    // the builder proposed.
    if (row < 0)
        return false;
    const QModelIndex index = FUi.ListModel->index(row);
    FUi.List->setCurrentIndex(index);
    FUi.List->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    FUi.List->scrollTo(index);
    return true;
}

void TDocsPage::ListFilled()
{
    // Recorded at the end of a fill, so that during the next one SameListing still compares with
    // the list on screen.
    FFilledListing = ListingOf(NavState(), FShownFolder);
    const qint32 row = SelectedRow();
    if (row >= 0)
        PreviewPane().PreviewRow(row);
    else
        PreviewPane().SetPick({});
}

void TDocsPage::NoteOpened(const QString& path)
{
    for (const TDocRoot& root : FProfile->Roots) {
        QString rel;
        TDocRef place;
        // A reference with only the root's id resolves to the root's own folder. For a root at
        // C:/Docs, the path C:/Docs/a/b.pdf is noted as a/b.pdf. The first root that contains the
        // path is used, and the root folder itself, with its empty relative path, is not noted.
        place.RootId = root.Id;
        const QString base = FSearchPart->RefPath(place);
        if (!base.isEmpty() && RelPathUnder(path, base, rel) && !rel.isEmpty()) {
            FProfile->AddRecent(root.Id, rel);
            break;
        }
    }
    SaveProfile();
    FReadingPart->MergeRecent();
    // Without a search the list may show recent documents and is shown anew; with one, the results
    // stay as they are.
    if (FUi.SearchBox->text().trimmed().isEmpty())
        FSearchPart->ShowCurrent();
    FocusSearch();
}

// ---- views and tiles ------------------------------------------------------------------------

double TDocsPage::TileSizeOf(bool favorites) const
{
    // Zero or less means no size is held for this list, and the default of its current view is
    // used.
    const double tile = favorites ? FFavTile : FListTile;
    return tile > 0 ? tile : DefaultTileSize(favorites ? FFavView : FListView);
}

void TDocsPage::ReadTileSizeOf(bool favorites)
{
    const TDocView view = favorites ? FFavView : FListView;
    // The key joins list, kind and view, so each combination keeps a size of its own; FListKind
    // and the view must be up to date before this call.
    const int size = ReadTileSize(Stored(TileSizeKey(favorites, FListKind, view)), view);
    (favorites ? FFavTile : FListTile) = size;
}

void TDocsPage::UpdateViewButtons()
{
    if (!FUi.ViewBtn || !FUi.FavViewBtn)
        return;
    auto sync = [](QPushButton* view, QPushButton* minus, QPushButton* plus, TDocView shown, double tile, bool on,
                   bool room) {
        view->setText(ViewCaption(shown) + QStringLiteral(" \u25BE"));
        view->setFixedWidth(int(MeasureTextWidth(view->text(), 28, 80, false)));
        view->setVisible(on);
        const bool tiles = on && IsTileView(shown) && room;
        minus->setVisible(tiles);
        plus->setVisible(tiles);
        // Sizes are fractional, so the limits get half a pixel of slack: with a largest size of
        // 200, the plus button is off from 199.5 upwards.
        minus->setEnabled(tile > MinTileSize(shown) + 0.5);
        plus->setEnabled(tile < MaxTileSize(shown) - 0.5);
    };
    sync(FUi.ViewBtn, FUi.TileMinus, FUi.TilePlus, FListView, TileSizeOf(false), !FListKind.isEmpty(), FListTileRoom);
    sync(FUi.FavViewBtn, FUi.FavTileMinus, FUi.FavTilePlus, FFavView, TileSizeOf(true), true, true);
    FitSides();  // the list's buttons need another width now
}

bool TDocsPage::SetTileSize(bool favorites, double size)
{
    const TDocView view = favorites ? FFavView : FListView;
    if (!IsTileView(view))
        return false;
    const int fresh = ClampTileSize(size, view);
    // At a limit the clamped size equals the present one; the method then returns before the
    // layout is redone or a save is scheduled.
    if (std::abs(fresh - TileSizeOf(favorites)) < 0.5)
        return false;
    (favorites ? FFavTile : FListTile) = fresh;
    TDocRowModel& model = favorites ? *FUi.FavModel : *FUi.ListModel;
    model.SetTile(fresh);
    ApplyViewLayout(favorites ? FUi.FavList : FUi.List, model);
    UpdateViewButtons();
    // Restarting the timer puts the write off until 700 ms after the last change, so a run of
    // wheel steps writes the settings once.
    FUi.TileSaveTimer->stop();
    FUi.TileSaveTimer->start();
    TilePictures().WantThumbs();
    return true;
}

bool TDocsPage::WheelTileZoom(bool favorites, int delta)
{
    const TDocView view = favorites ? FFavView : FListView;
    if (!IsTileView(view) || (!favorites && FListKind.isEmpty()))
        return false;
    // The answer is true even when the size is at its limit and SetTileSize changes nothing: the
    // wheel still counts as used for zooming.
    SetTileSize(favorites, TileSizeOf(favorites) * WheelTileFactor(delta));
    return true;
}

void TDocsPage::TileButtonClick(bool favorites, bool bigger)
{
    // The factors undo each other: 100 grows to 125 and shrinks back to 100, apart from rounding
    // and the limits.
    SetTileSize(favorites, TileSizeOf(favorites) * (bigger ? 1.25 : 0.8));
}

void TDocsPage::TileSaveTimerFired()
{
    // The timer repeats, so it must be stopped here or it would write again every 700 ms. It does
    // not know which list was resized and therefore writes both that are in a tile view.
    FUi.TileSaveTimer->stop();
    if (!FListKind.isEmpty() && IsTileView(FListView))
        WriteComputerValue(kSection, TileSizeKey(false, FListKind, FListView),
                           QString::number(std::lround(FListTile)));
    if (IsTileView(FFavView))
        WriteComputerValue(kSection, TileSizeKey(true, FListKind, FFavView), QString::number(std::lround(FFavTile)));
}

void TDocsPage::SetView(bool favorites, TDocView view)
{
    if (favorites) {
        FFavView = view;
        WriteComputerValue(kSection, QStringLiteral("ViewFavorites"), ViewText(view));
        ReadTileSizeOf(true);
        UpdateViewButtons();
        FillFavorites();
        return;
    }
    if (FListKind.isEmpty())
        return;
    // The view is stored first because SetListKind reads it back from the settings; the other way
    // round, the old view would stay.
    WriteComputerValue(kSection, QStringLiteral("View") + FListKind, ViewText(view));
    SetListKind(FListKind);
    FSearchPart->ShowCurrent();
}

void TDocsPage::ShowViewMenu(bool favorites, QPushButton* at)
{
    if (!FHost.TextMenu)
        return;
    const QStringList items = ViewMenuItems(favorites ? FFavView : FListView);
    TPageActions actions;
    // The menu line's number is turned straight into a TDocView, so ViewMenuItems must list the
    // four views in the order of that enum.
    for (int i = 0; i < 4; ++i)
        actions << [this, favorites, i] { SetView(favorites, TDocView(i)); };
    const QPoint point = at->mapTo(at->window(), QPoint(0, at->height()));
    FHost.TextMenu(items, actions, QPointF(point));
}

QString TDocsPage::StatText(const QString& path) const
{
    const auto found = FStats.constFind(path);
    // A blank instead of an empty text stands for a file whose date is not read yet or is unknown;
    // TakeRowStats fills the real values in later.
    if (found == FStats.constEnd() || found->When <= 0)
        return QStringLiteral(" ");
    return HitRightText(found->When, found->Size);
}

IAlivePtr TDocsPage::RenewRowStats(bool favorites)
{
    IAlivePtr& slot = favorites ? FFavStatToken : FStatToken;
    // Killing the earlier run before replacing it keeps one valid reading per list. TakeRowStats
    // compares its token with this slot.
    if (slot)
        slot->Kill();
    slot = NewAlive();
    return slot;
}

void TDocsPage::StartRowStats(bool favorites, const QList<qint32>& tags, const QStringList& paths)
{
    // The old run is ended before the check for an empty list, so a list that has become empty no
    // longer receives late results.
    const IAlivePtr token = RenewRowStats(favorites);
    if (paths.isEmpty()) {
        (favorites ? FFavStatToken : FStatToken).reset();
        return;
    }
    StartFileStats(token, paths,
                   [this, favorites, token, tags, paths](const std::vector<double>& dates,
                                                         const std::vector<qint64>& sizes) {
                       TakeRowStats(favorites, token, tags, paths, dates, sizes);
                   });
}

void TDocsPage::TakeRowStats(bool favorites, const IAlivePtr& token, const QList<qint32>& tags,
                             const QStringList& paths, const std::vector<double>& dates,
                             const std::vector<qint64>& sizes)
{
    // Results count only if the page lives, the run was not ended, and the slot still holds this
    // very run; otherwise the tags may belong to rows that have since been replaced.
    if (!FAlive->IsAlive() || !token->IsAlive() || token != (favorites ? FFavStatToken : FStatToken))
        return;
    FStats.reserve(FStats.size() + paths.size());  // grown once, not per doubling
    // Bounded by the shortest of the three lists. The values are kept by path, so the next fill
    // can show them at once through StatText, while the model gets them by tag.
    for (size_t k = 0; k < dates.size() && k < sizes.size() && k < size_t(paths.size()); ++k)
        FStats.insert(paths[qint32(k)], TFileStat{dates[k], sizes[k]});
    (favorites ? *FUi.FavModel : *FUi.ListModel).SetTagStats(tags, dates, sizes);
}

QPixmap TDocsPage::RowIcon(const TDocRow& row, int size)
{
    const QString& ext = row.Ext;
    if (!RowHasKind(row) || ext == QLatin1String("<checklist>") || ext == QLatin1String("<computers>") ||
        ext == QLatin1String("<web>"))
        return {};
    const double scale = std::max(1.0, devicePixelRatioF());
    // A quarter more than the drawn size, capped at 48: size 20 at scale 1 gives 25 pixels, and at
    // scale 2 it would be 50 and becomes 48.
    const int pixels = std::min(48, int(std::lround(size * scale * 1.25)));
    const bool folder = ext == QLatin1String("<folder>");
    static const QString own = QStringLiteral(".exe.lnk.ico.url.appref-ms.msc.cpl.scr.desktop.appimage.");
    // The extension is searched for with a dot added at its end, so .lnk matches .lnk. in the
    // list, while .app does not match the start of .appimage. Paths that begin with // are left
    // out, so a network share is not read for an icon.
    const bool ownIcon = !folder && !ext.isEmpty() && !row.Path.isEmpty() &&
                         own.contains(ext.toLower() + QLatin1Char('.')) &&
                         !row.Path.startsWith(QLatin1String("//"));
    // Folders share one entry per pixel size and ordinary files one per extension, such as
    // .pdf|25; files with an icon of their own are kept by path.
    const QString key = folder ? QStringLiteral("<folder>|") + QString::number(pixels)
                               : (ownIcon ? row.Path : ext.toLower()) + QLatin1Char('|') + QString::number(pixels);
    const auto found = FRowIcons.constFind(key);
    if (found != FRowIcons.constEnd())
        return *found;
    if (ownIcon && HasDesktopOwnIcon(ext)) {
        // Read off the UI thread (a picture from outside may be large or hostile): the
        // row shows its type's icon until its own comes.
        TDocRow byType = row;
        // Without a path the copy no longer counts as having its own icon, so the inner call takes
        // the branch by type and the recursion ends after one level.
        byType.Path.clear();
        const QPixmap typeIcon = RowIcon(byType, size);
        if (!FOwnIcons)
            FOwnIcons = std::make_unique<TOwnIconReader>(
                FAlive, [this](const QString& key, const QPixmap& icon) { OwnIconRead(key, icon); });
        FOwnIcons->Ask(key, row.Path, pixels, typeIcon);
        return typeIcon;
    }
    QPixmap icon;
    try {
        if (folder)
            icon = ShellListIconBitmap(row.Path, pixels, false, true);
        else if (ownIcon)
            icon = ShellListIconBitmap(row.Path, pixels, false, false);
        // The file name is made up, so just the extension decides the icon. This also catches a
        // file whose own icon could not be read; a folder has no such second try.
        if (icon.isNull() && !folder)
            icon = ShellListIconBitmap(QStringLiteral("file") + ext, pixels, true, false);
    } catch (const std::exception&) {
        icon = QPixmap();
    }
    FRowIcons.insert(key, icon);  // a failure is kept too: it is not asked again
    return icon;
}

void TDocsPage::OwnIconRead(const QString& key, const QPixmap& icon)
{
    // Replaces the type's icon from the next painting on. Both lists are repainted, since the same
    // file can stand in the main list and among the favourites.
    FRowIcons.insert(key, icon);
    FUi.List->viewport()->update();
    FUi.FavList->viewport()->update();
}

void TDocsPage::SetOwnSnapshot(IDocSnapshot snapshot)
{
    // The new snapshot is in place before the old one is dealt with. A use count of 1 means this
    // local pointer is the last holder; if another still has the old one, letting go here is cheap
    // and that holder frees it.
    IDocSnapshot old = ExchangeOwnSnapshot(std::move(snapshot));
    TDocsReading::Step("free the old snapshot");
    // A list of a million files takes milliseconds to free: where the page held it last,
    // it goes on the pool.
    if (old && old.use_count() == 1)
        FreeOnPool([old = std::move(old)]() mutable { old.reset(); });
}

IDocSnapshot TDocsPage::ExchangeOwnSnapshot(IDocSnapshot snapshot)
{
    // A follower's FOwnSnap is not changed through this path. Handing the argument back makes
    // SetOwnSnapshot let go of it like an old snapshot.
    if (FFollower)
        return snapshot;
    return std::exchange(FOwnSnap, std::move(snapshot));
}

IDocSnapshot TDocsPage::Snapshot() const
{
    return FFollowingPart->OwnSnapshot();
}

bool TDocsPage::RightClickAt(const QPoint& global)
{
    return FPointer->RightClickAt(global);
}

bool TDocsPage::CollectionsKey(QWidget* focused, const QPoint& mouse, int& key, QString& text,
                               Qt::KeyboardModifiers shift)
{
    return FCollList->CollectionsKey(focused, mouse, key, text, shift);
}

QString TDocsPage::TypedPath(const QString& text) const
{
    // The snapshot pointer is null until a first index is there, so typed paths are also resolved
    // without one.
    return TypedPathOf(text, FOwnSnap.get());
}

bool TDocsPage::IsFavorite(const QString& path) const
{
    return FSearchPart->FavoriteIndexOf(path) >= 0;
}

}  // namespace pelidor
