#pragma once
// Reading the document folders and keeping the page's snapshot close to the disk: the part
// owns the readings (the saved list at start, full, quiet and partial readings with their
// progress and the info line), the Recent list (the profile's and the desktop's, merged) and
// the checks that shown files still exist, the folder watcher with its list of folders and
// the refreshes of changed folders, files found gone, and removable folders taken out and
// put back. The list of watched folders and the page's timers stay the page's; their ticks
// come here.
//
// Readings, checks and refreshes run on workers with copies; their answers come back to the
// UI thread through queued calls that check a token of this part (killed by StopReading,
// which the page's end calls) or the page's liveness. A new list (a reading's end or a
// refresh, DocsNewList.cpp) costs the UI thread the swap of the page's snapshot and a note of
// what came in a record the part keeps; the thread that delivered the list posts the
// preparation right after it (a list handed over by a call on the UI thread has it posted
// here). The preparation, a later turn of the UI thread, takes copies of what the page
// shows and starts one worker, which compares the places, makes the info line, the
// watcher's folders, the favourites' times, the places' rows, Recent merged and the main
// list's rows (TDocsSearch::PrepareAgainForNewList) with the new list, lets go of the lists
// and checks it replaced, and hands all of it back in one step, where the UI thread puts in
// only what changed; the set of indexed folders and the check of described files follow
// on the same worker. The watcher runs its own thread and is only asked for its pending
// changes on the change timer's tick. The part draws nothing of its own: it fills the
// page's info line and lists.

#include "documents/index/DocWatcher.h"
#include "documents/index/IndexJobs.h"
#include "documents/index/IndexSearch.h"
#include "documents/page/reading/DocsReadingRules.h"
#include "documents/page/reading/DocsSearch.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

namespace pelidor {

class TDocsPage;

class TDocsReading {
public:
    explicit TDocsReading(TDocsPage& page) : FPage(page) {}

    // ---- readings ----
    void LoadSavedList();
    void StartIndexing(bool quiet, const QStringList& force = {}, const QStringList& only = {});
    // Shows the status that a place's files are being read; when the reading ends and the
    // window's status line still shows it, it says how many files were read.
    void AnnounceReading(const QString& rootId, const QString& status);
    // Who posts the preparation of a new list: the thread that delivered it, right after
    // the delivery (events from one thread arrive in order, so it follows the hand-over, and
    // the lists handed over before it runs are prepared together), or the hand-over itself.
    enum class TPreparation { PostHere, PostedByDeliverer };
    // A reading's list taken as the page's: the snapshot is swapped at once; what follows
    // from it is prepared in a later turn.
    void ApplyIndex(IDocSnapshot snapshot, TPreparation preparation = TPreparation::PostHere);
    // A refresh's list of the changed folders (changes: files new, gone or changed) taken as
    // the page's, as ApplyIndex does.
    void TakeRefreshed(IDocSnapshot snapshot, qint32 changes, const QString& what,
                       TPreparation preparation = TPreparation::PostHere);
    // The turn a delivering thread posts after its list (it does nothing once the page has
    // gone, or when the lists handed over were prepared already). Made on the UI thread.
    std::function<void()> PreparationTurn();
    QString IndexSummary(bool reading) const;
    void ShowIndexInfo();
    // Kills every running reading, check and refresh, and the watcher (the page's end).
    void StopReading();

    // ---- Recent and the checks of shown files ----
    void StartRecent();
    void MergeRecent();
    void CheckRecent();
    void CheckShownHits(const QString& title, const QList<TDocHit>& hits, bool split, const QString& emptyText,
                        const IAlivePtr& token);
    QList<TDocHit> DropGoneHits(const QList<TDocHit>& hits, bool takeTimes) const;
    void FileGone(const QString& path);

    // ---- the timers' ticks ----
    void ReindexTimerFired();
    void WatchTimerFired();
    void ChangeTimerFired();
    void CheckTimerFired();
    // PageShown's part: a quiet reading when one is due.
    void PatrolOnShow();

    // ---- watched folders, the watcher and refreshes ----
    void RememberWatched(const QString& folder);
    // The watcher's folders follow the page's list and watched folders (made on a worker).
    void UpdateWatcher();
    void ReadWatchedFolders();
    void RunRefresh(const QList<TRefreshFolder>& folders, bool gentle, const QString& what);
    void RunPendingFolders();
    // The set of the list's folders it asks is made on the worker of a new list (a list of
    // a million files has tens of thousands); asked before that set came, it is made here.
    bool IsIndexedDir(const QString& folder);
    void ForgetCheckedUnder(const QString& folder);
    static QString WatchedFoldersPath();

    // ---- offline folders ----
    // The page's snapshot with its places changed: the copy is made off the UI thread (a
    // list of a million files takes a while to copy) and taken when it comes; then runs
    // after, also when the page has no list left to change. Where the page took another
    // list meanwhile, the change is made on that one.
    void ChangePlaces(std::function<void(QList<TFoundRoot>& places)> change, std::function<void()> then = {});
    // ChangePlaces marking the places with the ids (ASCII case ignored) away or here.
    void SetPlacesOffline(const QStringList& ids, bool offline, std::function<void()> then = {});
    void CheckOfflineRoots();
    qint32 OfflineRootOf(const QString& path) const;
    bool FindProfileRoot(const QString& rootId, TDocRoot& root) const;
    QString OfflineRootText(qint32 foundIndex) const;
    QString CatalogText(const QString& rootId) const;
    void ShowInFolder(const QString& path);

    // ---- the steps of taking a new snapshot ----
    // Told each step's name as it begins on the UI thread and nullptr when the last one has
    // ended (a bench times them); empty in the program.
    static std::function<void(const char* step)>& StepSeam();
    static void Step(const char* step)
    {
        if (StepSeam())
            StepSeam()(step);
    }

    // ---- what the page and tests look at ----
    bool Indexing() const { return FIndexing; }
    bool IndexQuiet() const { return FPatrol; }
    bool Refreshing() const { return FWatching; }
    QString InfoText() const;
    const QList<TDocHit>& RecentHits() const { return FRecent; }
    const QStringList& WatchedFolders() const;
    QList<TWatchFolder> WatchList() const { return FWatchList; }
    // path -> last write time from a check; -1 gone
    const QHash<QString, double>& Checked() const { return FChecked; }
    const TDocWatcher* Watcher() const { return FWatcher.get(); }
    // The folders the last refresh read again, and whether gently.
    const QList<TRefreshFolder>& LastRefresh() const { return FLastRefresh; }
    bool LastRefreshGentle() const { return FLastRefreshGentle; }

private:
    friend class TDocsFollowing;  // a follower's new snapshot clears the checks
    void ReadProgress(qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder);
    void ReadingEnded(IDocSnapshot snapshot);
    void EndReadingStatus();
    void ReportScanProgress(qint32 done, qint32 toDo);
    void ReportScanDone();
    // ---- a new list taken (DocsNewList.cpp) ----
    // What the hand-overs since the last preparation leave it. The part keeps one and reuses
    // it: its lists are emptied, not given away, so a hand-over makes nothing on the heap
    // once they have had room for a list or two.
    struct THandOver {
        bool Due = false;                            // handed over, not yet prepared
        IDocSnapshot Before;                         // the list the page had before the first of them
        std::vector<IDocSnapshot> Passed;            // lists taken and replaced before the preparation
        std::vector<QHash<QString, double>> Checks;  // the checks of shown files dropped with them
        bool Reading = false;                        // a reading ended
        bool Show = false;                           // the main list is made again
        bool Refreshed = false;                      // a refresh ended
        quint64 Fills = 0;                           // the main list's fill when the last that shows it came
        std::vector<std::pair<QString, qint32>> Refreshes;  // each refresh's name and changes, for the log
        // Moves all of it to the preparation's copy and starts again.
        void MoveTo(THandOver& to);
    };
    struct TNewListJob;  // the copies the preparation gives the worker
    struct TNewListMade; // what the worker hands back
    // The page's snapshot swapped for the new one and noted for the preparation (reading: a
    // reading ended; show: the main list is made again).
    void HandOver(IDocSnapshot snapshot, bool reading, bool show, TPreparation preparation);
    void PrepareNewList();
    static void MakeNewList(TNewListJob& job, TNewListMade& made);
    void TakeNewList(TNewListMade& made);
    void TakeDirSet(const std::weak_ptr<const TDocSnapshot>& of, QSet<QString>& made);
    // The watcher made or given the profile's types; false on a follower or without a list.
    bool SetUpWatcher();
    static QList<TWatchFolder> WatchListFor(const QList<TFoundRoot>& roots, const QStringList& watched);
    void TakeWatchList(const QList<TWatchFolder>& list);
    // Kills the token's work and gives the token of the next.
    static IAlivePtr Renew(IAlivePtr& token);
    TIndexState IndexState() const;
    // Looks on a worker whether places that are away are here again.
    void CheckAwayRoots();
    void OfflineCheckDone(const IDocSnapshot& checked, const QStringList& discsBack, const QStringList& back,
                          bool moved);

    TDocsPage& FPage;
    IAlivePtr FIndexToken, FCheckToken, FRecentToken, FWatchToken, FWatchListToken, FDirSetToken;
    bool FIndexing = false;
    bool FPatrol = false;
    bool FIndexOnly = false;
    qint32 FIndexFiles = 0;
    qint32 FIndexFolders = 0;
    qint32 FIndexExpect = 0;
    double FLastIndexAt = 0;
    std::function<void()> FPendingCheck;
    QList<TDocHit> FRecent;       // the Recent list: the profile's and the desktop's, merged
    // What FRecent was merged from: a merge from the same comes out the same and is not made.
    struct TRecentFrom {
        QList<TDocRef> Own;
        QList<TDocHit> Desktop;
        QSet<QString> Gone;
        QStringList Exts;
        TRefPaths Paths;
        bool operator==(const TRecentFrom&) const = default;
    };
    std::optional<TRecentFrom> FRecentFrom;
    quint64 FRecentMerges = 0;  // MergeRecent's calls: a merge made on a worker is taken only with none since
    TRecentFrom RecentFromNow() const;
    static QList<TDocHit> MergedRecent(const TRecentFrom& from);
    THandOver FHandOver;  // hand-overs whose preparation is posted
    QList<TDocHit> FWinRecent;
    QSet<QString> FGoneRecent;
    quint64 FRecentCheckTick = 0;
    QHash<QString, double> FChecked;  // path -> last write time from a check; -1 gone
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
    QString FReadingStatus;        // the status that says a place's files are being read
    QString FReadingStatusRoot;    // that place's id
};

}  // namespace pelidor
