// Keeping the page's snapshot close to the disk between readings: the timers, the watched
// folders, the folder watcher and the refreshes of changed folders, files found gone,
// removable folders taken out and put back, and showing a file in its folder.

#include "documents/page/reading/DocsReading.h"

#include "documents/page/DocsPage.h"

#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/open/DocOpen.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsFollowing.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "documents/page/opening/DocsOpenRules.h"

namespace pelidor {

using namespace docs;

namespace {

// Timer ticks, reports from the folder watcher and files found gone lead here to either a full
// reading through StartIndexing or a refresh of named folders through RunRefresh. FIndexing,
// FWatching and FOfflineChecking record the work under way and hold back work that would clash
// with it. Slow work runs on a worker from copies or from the shared snapshot, and its result
// replaces FOwnSnap on the UI thread only if that is still the snapshot the work began with. A
// page that follows a leader leaves the timed readings alone and passes its watched folders and
// refreshes to the leader.
bool PatrolAll()
{
    return PatrolAllValue(Stored(QStringLiteral("PatrolAll")));
}

}  // namespace

// The list lies in this computer's local data folder, apart from the profile, which may be shared
// between computers.
QString TDocsReading::WatchedFoldersPath()
{
    return QDir(LocalDataFolder()).filePath(QStringLiteral("watched-folders.txt"));
}

const QStringList& TDocsReading::WatchedFolders() const
{
    return FPage.FWatched;
}

void TDocsReading::StopReading()
{
    // The loop runs over copies of the pointers, so the fields keep their killed tokens. Tokens
    // not made yet are null and are skipped.
    for (const IAlivePtr& token : {FIndexToken, FCheckToken, FRecentToken, FWatchToken, FWatchListToken, FDirSetToken})
        if (token)
            token->Kill();
    FWatcher.reset();
}

// ---- timers -----------------------------------------------------------------------------------

void TDocsReading::ReindexTimerFired()
{
    // Applies only when the setting to read all folders is on. With it off, WatchTimerFired reads
    // the watched folders instead. A tick that falls into a running reading is dropped, not
    // queued.
    if (!FPage.IsFollower() && PatrolAll() && FPage.ProfileLoaded() && !FIndexing)
        StartIndexing(true);
}

// Makes up for a timed reading when the page is shown: besides the conditions of ReindexTimerFired
// it needs at least one folder in the profile and a last reading long enough ago by PatrolDue.
// Both times are given as days.
void TDocsReading::PatrolOnShow()
{
    if (!FPage.IsFollower() && FPage.ProfileLoaded() && PatrolAll() && !FIndexing && !FPage.Profile().Roots.isEmpty() &&
        PatrolDue(FLastIndexAt, DaysFromDateTime(CurrentClock()->Now())))
        StartIndexing(true);
}

void TDocsReading::WatchTimerFired()
{
    if (FPage.IsFollower())
        return;
    // What was learned about single files is dropped on each tick, also when all folders are
    // patrolled, so files are looked at afresh. Only the reading of folders below depends on the
    // setting.
    FChecked.clear();
    FGoneRecent.clear();
    FRecentCheckTick = 0;
    if (FPage.ProfileLoaded() && !PatrolAll())
        ReadWatchedFolders();
}

void TDocsReading::ChangeTimerFired()
{
    if (FPage.IsFollower()) {
        FPage.Following().FollowLeader();  // a follower follows its leader's list instead
        return;
    }
    // Counting from 0, ticks 1 to 19 only count; the twentieth makes 20 > 19, resets the counter
    // and looks for removable folders. This stands before the watcher test, so it also works
    // without a watcher.
    if (++FPage.FOfflineTicks > 19) {
        FPage.FOfflineTicks = 0;
        CheckOfflineRoots();
    }
    if (!FWatcher)
        return;
    // TakePending empties the watcher, so the changes are joined into FDirty before any early
    // return below. While a refresh runs or no snapshot exists they gather there and a later tick
    // takes them.
    for (const TChangedFolder& change : FWatcher->TakePending()) {
        ForgetCheckedUnder(DirKey(change.Path));
        JoinChange(FDirty, change);
    }
    if (FDirty.isEmpty() || FWatching || !FPage.FOwnSnap)
        return;
    // Set by RefreshFromChanges and handed on to the refresh.
    bool gentle = false;
    const QList<TRefreshFolder> folders =
        RefreshFromChanges(FDirty, [this](const QString& folder) { return IsIndexedDir(folder); }, gentle);
    // Cleared before the refresh starts; the list built above carries the work from here on.
    FDirty.clear();
    RunRefresh(folders, gentle, QStringLiteral("changes reported by the system"));
}

// ---- watched folders and the watcher ------------------------------------------------------------

void TDocsReading::RememberWatched(const QString& folder)
{
    if (folder.isEmpty())
        return;
    if (FPage.IsFollower()) {
        if (FPage.Leader())
            FPage.Leader()->Reading().RememberWatched(folder);
        return;
    }
    // A false answer ends the call, so neither the watcher nor the file is touched for it.
    if (!PutWatchedFirst(FPage.FWatched, folder))
        return;
    // Only a folder that is not on a local drive has the watch list built again here.
    if (!IsLocalDrivePath(folder))
        UpdateWatcher();
    // A failed save is only logged. The list in memory keeps the folder, and the next change
    // writes the whole list again.
    if (!SaveWatchedFolders(WatchedFoldersPath(), FPage.FWatched))
        WriteLog(QStringLiteral("Documents: the watched folders could not be saved; trying again at the next "
                                "change."));
}

void TDocsReading::UpdateWatcher()
{
    // A true answer also promises that FOwnSnap is set, which the capture of its Roots below
    // relies on.
    if (!SetUpWatcher())
        return;
    // The volumes and folders are looked at on a worker; the newest list is the one taken.
    const IAlivePtr token = Renew(FWatchListToken);
    RunOnThread(QStringLiteral("Documents"),
                [this, token, roots = FPage.FOwnSnap->Roots, watched = FPage.FWatched] {
                    DeliverToUi(token, [this, list = WatchListFor(roots, watched)] { TakeWatchList(list); });
                });
}

// Makes the watcher on first use and later only gives it new file types. Returns false, with
// nothing changed, for a follower or a page without a snapshot.
bool TDocsReading::SetUpWatcher()
{
    if (FPage.IsFollower() || !FPage.FOwnSnap)
        return false;
    const QStringList exts = FPage.Profile().ExtList();
    // The joined text serves as a cheap comparison with the types set last time, so SetExts is
    // called only when the list or its order differs.
    const QString joined = exts.join(QLatin1Char(' '));
    if (!FWatcher)
        FWatcher = std::make_unique<TDocWatcher>(exts);
    else if (joined != FWatchExts)
        FWatcher->SetExts(exts);
    FWatchExts = joined;
    return true;
}

// Runs on a worker and works from its arguments alone, because looking at drives and folders can
// be slow.
QList<TWatchFolder> TDocsReading::WatchListFor(const QList<TFoundRoot>& roots, const QStringList& watched)
{
    TWatchInput in;
    in.Roots = roots;
    in.Watched = watched;
    const TLocalDrives drives;
    // The lambda refers to the local drives object, so the input must not outlive this call. One
    // object answers for all the paths.
    in.IsLocal = [&drives](const QString& path) { return drives.IsLocal(path); };
    in.Exists = [](const QString& path) { return IsFolderPath(path); };
    return WatchFolderList(in);
}

void TDocsReading::TakeWatchList(const QList<TWatchFolder>& list)
{
    // Kept in the field as well, whether or not there is a watcher to hand it to.
    FWatchList = list;
    if (FWatcher)
        FWatcher->SetFolders(FWatchList);
}

// Tells whether a folder belongs to the current snapshot. The set of folder keys is built once per
// snapshot and reused, since ChangeTimerFired may ask for many folders in a row.
bool TDocsReading::IsIndexedDir(const QString& folder)
{
    if (!FPage.FOwnSnap)
        return false;
    // The owner of the set is held weakly, so the cache does not keep an old snapshot in memory. A
    // replaced snapshot makes the comparison fail and the set is built again.
    if (FDirSetFor.lock() != FPage.FOwnSnap) {  // not prepared yet
        FDirSet = DirKeySet(*FPage.FOwnSnap);
        FDirSetFor = FPage.FOwnSnap;
    }
    return FDirSet.contains(DirKey(folder));
}

// Drops the remembered checks of files below a folder, at any depth, so that they are checked
// again. The folder is expected in the form DirKey gives.
void TDocsReading::ForgetCheckedUnder(const QString& folder)
{
    // The closing slash keeps neighbours apart: "c:/docs" becomes "c:/docs/", which matches
    // "c:/docs/a.txt" but not "c:/docs2/a.txt".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // erase returns the next valid position, so the iterator is moved on only when nothing was
    // removed.
    for (auto it = FChecked.begin(); it != FChecked.end();)
        it = it.key().startsWith(prefix) ? FChecked.erase(it) : std::next(it);
}

// ---- refreshes ----------------------------------------------------------------------------------

void TDocsReading::ReadWatchedFolders()
{
    // The backup for changes the watcher did not report. It gives way to a running reading or
    // refresh, and the next tick tries again.
    if (FIndexing || FWatching || !FPage.FOwnSnap)
        return;
    QList<TRefreshFolder> folders;
    for (const QString& line : FPage.FWatched)
        folders << TRefreshFolder{line, false};
    int added = 0;
    for (const TDocHit& hit : FRecent) {
        // At most 50 entries come from the recent files. Hits skipped below do not count towards
        // the 50.
        if (added >= 50)
            break;
        const QString folder = QFileInfo(hit.Path).path();
        // A web address has no folder on the disk to read.
        if (hit.Path.isEmpty() || folder.isEmpty() || StartsWithHttp(folder))
            continue;
        folders << TRefreshFolder{folder, false};
        ++added;
    }
    for (TRootKind kind : {rkDesktop, rkDownloads, rkDocuments}) {
        const QString place = KnownPlacePath(kind);
        if (!place.isEmpty() && QFileInfo(place).isDir())
            folders << TRefreshFolder{place, false};
    }
    if (!folders.isEmpty())
        RunRefresh(folders, true, QStringLiteral("watched folders (backup reading)"));
}

// The one place here that starts a refresh of folders. It does nothing while another refresh runs,
// without a snapshot or for an empty list, so callers must keep folders that may not be lost, as
// FPendingFolders and FDirty do.
void TDocsReading::RunRefresh(const QList<TRefreshFolder>& folders, bool gentle, const QString& what)
{
    if (FPage.IsFollower()) {
        if (FPage.Leader())
            FPage.Leader()->Reading().RunRefresh(folders, gentle, what);
        return;
    }
    if (FWatching || !FPage.FOwnSnap || folders.isEmpty())
        return;
    if (FIndexing)
        FAgainAfterReading += folders;  // the reading's list replaces the one refreshed now
    FWatching = true;
    FLastRefresh = folders;
    FLastRefreshGentle = gentle;
    if (FWatchToken)
        FWatchToken->Kill();
    FWatchToken = NewAlive();
    const IAlivePtr token = FWatchToken;
    // The refresh builds on this snapshot. Holding it keeps it alive for the worker and lets the
    // result be compared with the page's list at the end.
    const IDocSnapshot base = FPage.FOwnSnap;
    StartRefreshFolders(
        token, base, folders, FPage.Profile().RootsArray(), FPage.Profile().ExtList(),
        [this, token, base, what](IDocSnapshot snapshot, qint32 changes) {
            if (!FPage.FAlive->IsAlive())
                return;
            FWatching = false;
            if (token != FWatchToken)
                return;
            // If a reading or a change of places has put in another list meanwhile, this result
            // rests on the old one and taking it would undo the newer list.
            if (snapshot && FPage.FOwnSnap == base)
                TakeRefreshed(std::move(snapshot), changes, what, TPreparation::PostedByDeliverer);
            // Folders that came while this refresh ran are read now, also when its own
            // result was not taken: no other refresh may come to read them.
            RunPendingFolders();
        },
        gentle, PreparationTurn());
}

void TDocsReading::RunPendingFolders()
{
    if (FPendingFolders.isEmpty() || FWatching || !FPage.FOwnSnap)
        return;
    // Copied and cleared first, because the end of the refresh calls this method again and would
    // otherwise read the same folders once more.
    const QList<TRefreshFolder> folders = FPendingFolders;
    FPendingFolders.clear();
    FShowAfterRefresh = true;
    RunRefresh(folders, false, QStringLiteral("folders of files found gone"));
}

void TDocsReading::FileGone(const QString& path)
{
    WriteLog(QStringLiteral("Documents: ") + FileNameOf(path) + QStringLiteral(" is gone; reading its folder again."));
    // Both marks are set before the recent list is merged and the results are shown, so these
    // already run with the loss noted. The refreshed folder follows later from a worker.
    FChecked.insert(path, -1);
    FGoneRecent.insert(path);
    MergeRecent();
    FPage.Search().ShowCurrent();
    FPage.Notes().CheckNoteFiles();
    const QString folder = QFileInfo(path).path();
    // If the folder itself is gone too, there is nothing to read and only the marks above remain.
    if (!folder.isEmpty() && IsFolderPath(folder)) {
        FPendingFolders << TRefreshFolder{folder, false};
        RunPendingFolders();
    }
}

// ---- offline folders ------------------------------------------------------------------------------

void TDocsReading::ChangePlaces(std::function<void(QList<TFoundRoot>& places)> change, std::function<void()> then)
{
    // Changes the folder entries of the snapshot by copy and swap. The change runs on a worker, on
    // a private copy, and may run more than once, so it must be repeatable and must not touch the
    // page. The follow-up runs on the UI thread after the swap, and not at all if the page ends
    // first.
    const IDocSnapshot base = FPage.FOwnSnap;
    if (!base) {  // no list left to change: what waits for the change goes on
        if (then)
            then();
        return;
    }
    const IAlivePtr alive = FPage.FAlive;
    RunOnThread(QStringLiteral("Documents"), [this, alive, base, change = std::move(change), then = std::move(then)] {
        auto copy = std::make_unique<TDocSnapshot>(*base);
        change(copy->Roots);
        const IDocSnapshot changed = MakeSnapshotRef(std::move(copy));
        DeliverToUi(alive, [this, base, changed, change, then] {
            // Another list came in while the copy was made. Swapping now would lose it, so the
            // same change is made again on the newer list.
            if (FPage.FOwnSnap != base) {
                ChangePlaces(change, then);
                return;
            }
            FPage.SetOwnSnapshot(changed);
            if (then)
                then();
        });
    });
}

void TDocsReading::SetPlacesOffline(const QStringList& ids, bool offline, std::function<void()> then)
{
    // The IDs are captured by value because the change runs later on a worker, and again if the
    // snapshot was replaced.
    ChangePlaces(
        [ids, offline](QList<TFoundRoot>& places) {
            for (TFoundRoot& found : places)
                if (ids.contains(found.Id, Qt::CaseInsensitive))
                    found.Offline = offline;
        },
        std::move(then));
}

// Returns the index of the first offline folder in the snapshot that holds the path, or -1. The
// index is good only as long as the same snapshot is in use.
qint32 TDocsReading::OfflineRootOf(const QString& path) const
{
    if (!FPage.FOwnSnap)
        return -1;
    for (qint32 i = 0; i < FPage.FOwnSnap->Roots.size(); ++i) {
        const TFoundRoot& root = FPage.FOwnSnap->Roots[i];
        QString rel;
        if (root.Offline && !root.Path.isEmpty() && RelPathUnder(path, root.Path, rel))
            return i;
    }
    return -1;
}

// IDs are compared without regard to case. The output is filled only when the answer is true.
bool TDocsReading::FindProfileRoot(const QString& rootId, TDocRoot& root) const
{
    for (const TDocRoot& each : FPage.Profile().Roots) {
        if (each.Id.compare(rootId, Qt::CaseInsensitive) == 0) {
            root = each;
            return true;
        }
    }
    return false;
}

QString TDocsReading::OfflineRootText(qint32 foundIndex) const
{
    TDocRoot root;
    // The index is tested against the present snapshot, as it may come from an earlier one. An
    // index out of range, or a folder no longer in the profile, gives the text for an unknown
    // folder.
    const bool known = FPage.FOwnSnap && foundIndex >= 0 && foundIndex < FPage.FOwnSnap->Roots.size() &&
                       FindProfileRoot(FPage.FOwnSnap->Roots[foundIndex].Id, root);
    return OfflineRootTextFor(known ? &root : nullptr);
}

QString TDocsReading::CatalogText(const QString& rootId) const
{
    return CatalogTextAt(CatalogedAt(rootId));
}

void TDocsReading::CheckOfflineRoots()
{
    if (FOfflineChecking || !FPage.FOwnSnap || FIndexing)
        return;
    QStringList out;
    for (const TFoundRoot& found : FPage.FOwnSnap->Roots) {
        TDocRoot root;
        // Only removable folders are marked offline here. A missing folder of another kind, an
        // empty path or one marked already is passed over.
        if (found.Offline || found.Path.isEmpty() || !FindProfileRoot(found.Id, root) || root.Kind != rkRemovable ||
            PathExists(found.Path))
            continue;
        out << found.Id;
        WriteLog(QStringLiteral("Documents: ") + found.Path + QStringLiteral(" was taken out; keeping its ") +
                 QStringLiteral("saved files."));
    }
    if (!out.isEmpty()) {
        // The check of the places taken out waits for the list that marks them.
        FOfflineChecking = true;
        SetPlacesOffline(out, true,
                     [this] {
                         // Runs once the snapshot with the marks is in place, so the rows are
                         // drawn from it. The flag must be cleared before CheckAwayRoots, which
                         // returns at once while it is set.
                         FOfflineChecking = false;
                         FPage.FillPlaces();
                         FPage.SettingsSection().FillSettingsRoots();
                         CheckAwayRoots();
                     });
        return;
    }
    CheckAwayRoots();
}

// Looks on a worker for offline folders that can be reached again. Everything needed from the
// profile is copied first, as the worker must not read it while the UI thread may change it.
void TDocsReading::CheckAwayRoots()
{
    if (FOfflineChecking || !FPage.FOwnSnap)
        return;
    struct TAway {
        TDocRoot Root;
        QString OldPath;
        QString Remembered;
    };
    QList<TAway> away;
    for (const TFoundRoot& found : FPage.FOwnSnap->Roots) {
        TDocRoot root;
        if (found.Offline && !found.Path.isEmpty() && FindProfileRoot(found.Id, root))
            away << TAway{root, found.Path, FolderPathOf(root.Id)};
    }
    if (away.isEmpty())
        return;
    FOfflineChecking = true;
    const IAlivePtr alive = FPage.FAlive;
    const IDocSnapshot checked = FPage.FOwnSnap;
    RunOnThread(QStringLiteral("Documents"), [this, alive, checked, away] {
        QStringList discs, back;
        bool moved = false;
        for (const TAway& each : away) {
            QString now = ResolveRootPath(each.Root, each.Remembered);
            // The folder may be found by its identity at a new path; failing that, the path it had
            // last is tried. If both fail it is still away.
            if (now.isEmpty() && PathExists(each.OldPath))
                now = each.OldPath;
            if (now.isEmpty())
                continue;
            // A disc back at its old path needs only its mark removed, and its saved list serves
            // again without reading the disc. A disc under another drive letter is handled like
            // any other folder.
            if (each.Root.Optical && NormalFolder(now) == NormalFolder(each.OldPath)) {
                discs << each.Root.Id;
                continue;
            }
            back << now;
            // A stick last seen at E:/ and now found at F:/ sets this, while one back at E:/ does
            // not. One moved folder is enough for the whole round.
            moved = moved || NormalFolder(now) != NormalFolder(each.OldPath);
        }
        DeliverToUi(alive, [=, this] { OfflineCheckDone(checked, discs, back, moved); });
    });
}

void TDocsReading::OfflineCheckDone(const IDocSnapshot& checked, const QStringList& discsBack, const QStringList& back,
                                    bool moved)
{
    FOfflineChecking = false;
    // The marks are changed only if the snapshot is still the one that was checked. Otherwise the
    // discs stay offline until a later check finds them.
    if (!discsBack.isEmpty() && FPage.FOwnSnap == checked) {
        for (const TFoundRoot& found : FPage.FOwnSnap->Roots)
            if (discsBack.contains(found.Id, Qt::CaseInsensitive))
                WriteLog(QStringLiteral("Documents: the disc ") + found.Name +
                         QStringLiteral(" is in again; its saved list is used."));
        SetPlacesOffline(discsBack, false,
                     [this] {
                         FPage.FillPlaces();
                         FPage.FillFavorites();
                     });
    }
    for (const QString& path : back)
        WriteLog(QStringLiteral("Documents: ") + path + QStringLiteral(" is here again; reading it quietly."));
    // A folder at a new path calls for a full reading, while folders back at their old paths are
    // only refreshed. With E:/ back as E:/, just E:/ is read.
    if (moved) {
        if (!FIndexing)
            StartIndexing(true);
    } else if (!back.isEmpty()) {
        QList<TRefreshFolder> folders;
        for (const QString& path : back)
            folders << TRefreshFolder{path, true};
        RunRefresh(folders, true, QStringLiteral("folder back"));
    }
}

// ---- showing a file in its folder ------------------------------------------------------------------

void TDocsReading::ShowInFolder(const QString& path)
{
    // A true answer means the guard has stopped this request, so nothing more is done or logged.
    if (FPage.Opening().GuardOpen(path))
        return;
    const QString name = FileNameOf(path);
    WriteLog(QStringLiteral("Documents: Open folder for ") + name + QLatin1Char('.'));
    const IAlivePtr alive = FPage.FAlive;
    StartShowInFolder(path, [this, alive, name](const QString& error) {
        // An empty error means success. The page is tested before ShowStatus, because the answer
        // may come after it has ended.
        if (error.isEmpty() || !alive->IsAlive())
            return;
        WriteLog(QStringLiteral("Documents: Open folder failed for ") + name + QStringLiteral(": ") + error);
        FPage.ShowStatus(QStringLiteral("Could not open the folder of ") + name + QStringLiteral(": ") + error, true);
    });
}

}  // namespace pelidor
