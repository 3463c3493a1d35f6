// A new list of files taken as the page's: the hand-over swaps the page's snapshot and notes
// what came, and the thread that delivered the list posts the preparation (a hand-over called
// on the UI thread posts it itself); the preparation takes copies of what the page shows and
// starts one worker, which makes everything that follows from the new list and hands it back
// in one step; the UI thread then puts in only what changed.

#include "documents/page/reading/DocsReading.h"

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"

#include <QDateTime>

#include <sys/stat.h>

namespace pelidor {

using namespace docs;

void TDocsReading::THandOver::MoveTo(THandOver& to)
{
    // The lists are emptied, not given away: their room serves the next hand-overs.
    const auto moveAll = [](auto& from, auto& into) {
        into.assign(std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    };
    to.Due = std::exchange(Due, false);
    to.Before = std::move(Before);
    Before.reset();
    moveAll(Passed, to.Passed);
    moveAll(Checks, to.Checks);
    to.Reading = std::exchange(Reading, false);
    to.Show = std::exchange(Show, false);
    to.Refreshed = std::exchange(Refreshed, false);
    to.Fills = std::exchange(Fills, 0);
    moveAll(Refreshes, to.Refreshes);
}

struct TDocsReading::TNewListJob {
    THandOver From;
    IDocSnapshot Snap;  // the page's list when the preparation ran
    QSet<QString> OldDirSet;
    TIndexState State;
    bool Watch = false;
    QStringList Watched;
    IAlivePtr WatchToken;
    QList<qint32> FavTags;
    QStringList FavPaths;
    IAlivePtr FavToken;
    TPlacesInput Places;
    bool Merge = false;
    TRecentFrom RecentFrom;
    std::optional<TRecentFrom> RecentWas;
    QList<TDocHit> Recent;
    quint64 RecentMerges = 0;
    TListAgain List;
    std::function<void()> NoteCheck;
};

struct TDocsReading::TNewListMade {
    std::weak_ptr<const TDocSnapshot> For;
    bool SamePlaces = false;
    bool Reading = false, Show = false, Refreshed = false;
    TIndexState State;
    QString Info, Summary;
    bool Watch = false;
    QList<TWatchFolder> WatchList;
    IAlivePtr WatchToken;
    bool FavStats = false;
    QList<qint32> FavTags;
    QStringList FavPaths;
    std::vector<double> FavDates;
    std::vector<qint64> FavSizes;
    IAlivePtr FavToken;
    QList<TDocRow> PlaceRows;
    qint32 PlaceSelected = -1;
    bool Merged = false;  // Recent was merged: Recent and RecentFrom are taken
    bool RecentSame = true;
    TRecentFrom RecentFrom;
    QList<TDocHit> Recent;
    quint64 RecentMerges = 0;
    TListAgain::TPut PutList;
};

namespace {

// The same list by its owner, without taking a share of it (the UI thread must not become
// the last holder of a large list).
bool SameList(const std::weak_ptr<const TDocSnapshot>& of, const IDocSnapshot& snap)
{
    return !of.owner_before(snap) && !snap.owner_before(of);
}

// A file's last write time (local day count) and size, as the favourites' rows show them;
// 0 and -1 where it is a web address, a folder or not there.
void ReadFileStat(const QString& path, double& when, qint64& size)
{
    when = 0;
    size = -1;
    struct stat st {};
    const bool web = path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (web || path.isEmpty() || ::stat(EncodeFileName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    size = qint64(st.st_size);
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    when = DaysFromDateTime(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
}

}  // namespace

// ---- the hand-over ------------------------------------------------------------------------------

void TDocsReading::ApplyIndex(IDocSnapshot snapshot, TPreparation preparation)
{
    const bool quiet = FPatrol;
    FIndexing = false;
    FPatrol = false;
    // The reading's time is its list's, taken at its end (as the saved list's is at start).
    if (snapshot)
        FLastIndexAt = snapshot->BuiltAt;
    HandOver(std::move(snapshot), true, !quiet, preparation);
}

void TDocsReading::TakeRefreshed(IDocSnapshot snapshot, qint32 changes, const QString& what,
                                 TPreparation preparation)
{
    const bool show = std::exchange(FShowAfterRefresh, false);
    HandOver(std::move(snapshot), false, show, preparation);
    FHandOver.Refreshes.emplace_back(what, changes);  // the log's line is made on the worker
}

std::function<void()> TDocsReading::PreparationTurn()
{
    return [this, alive = FPage.FAlive] {
        if (alive->IsAlive())
            PrepareNewList();
    };
}

void TDocsReading::HandOver(IDocSnapshot snapshot, bool reading, bool show, TPreparation preparation)
{
    IDocSnapshot before = FPage.ExchangeOwnSnapshot(std::move(snapshot));
    THandOver& handOver = FHandOver;
    if (!handOver.Due) {
        handOver.Due = true;
        handOver.Before = std::move(before);
        if (preparation == TPreparation::PostHere)
            DeliverToUi(FPage.FAlive, [this] { PrepareNewList(); });
    } else {
        // Another new list came before the preparation: the places are compared with the
        // list the page had before the first.
        handOver.Passed.push_back(std::move(before));
    }
    if (!FChecked.isEmpty())
        handOver.Checks.push_back(std::exchange(FChecked, {}));
    handOver.Reading = handOver.Reading || reading;
    handOver.Refreshed = handOver.Refreshed || !reading;
    if (show) {
        handOver.Show = true;
        handOver.Fills = FPage.FUi.ListModel->Fills();
    }
}

// ---- the preparation ----------------------------------------------------------------------------

void TDocsReading::PrepareNewList()
{
    if (!FHandOver.Due)
        return;  // prepared with an earlier list, or by an earlier turn
    Step("prepare");
    auto job = std::make_shared<TNewListJob>();
    FHandOver.MoveTo(job->From);
    job->Snap = FPage.FOwnSnap;
    job->State = IndexState();
    job->OldDirSet = std::exchange(FDirSet, {});  // made again for the new list below
    if (SetUpWatcher()) {
        job->Watch = true;
        job->Watched = FPage.FWatched;
        job->WatchToken = Renew(FWatchListToken);
    }
    FPage.StatPathsOf(FPage.FUi.FavModel->Rows(), job->FavTags, job->FavPaths);
    job->FavToken = FPage.RenewRowStats(true);
    job->Places = FPage.PlacesInput();
    QHash<qint32, QString> offline;  // the texts of the places that are away, by their index
    for (qint32 k = 0; job->Snap && k < job->Snap->Roots.size(); ++k)
        if (job->Snap->Roots[k].Offline)
            offline.insert(k, OfflineRootText(k));
    job->Places.OfflineText = [offline](qint32 found) { return offline.value(found); };
    job->Places.CatalogText = [](const QString& id) { return CatalogTextAt(CatalogedAt(id)); };
    job->Recent = FRecent;
    job->RecentMerges = FRecentMerges;
    if (job->From.Reading) {
        job->Merge = true;
        job->RecentFrom = RecentFromNow();
        job->RecentWas = FRecentFrom;
        if (!FAgainAfterReading.isEmpty()) {
            FPendingFolders += FAgainAfterReading;
            FAgainAfterReading.clear();
            RunPendingFolders();
        }
        job->NoteCheck = FPage.Notes().TakeNoteCheck();
    }
    // A list filled since the hand-over is newer than the new list's: it stays.
    if (job->From.Show && job->From.Fills == FPage.FUi.ListModel->Fills())
        job->List = FPage.Search().PrepareAgainForNewList();
    else
        job->From.Show = false;
    const IAlivePtr alive = FPage.FAlive;
    const IAlivePtr dirToken = Renew(FDirSetToken);
    RunOnThread(QStringLiteral("Documents"), [this, alive, dirToken, job]() mutable {
        auto made = std::make_shared<TNewListMade>();
        MakeNewList(*job, *made);
        DeliverToUi(alive, [this, made] { TakeNewList(*made); });
        // The set of the list's folders that IsIndexedDir asks (tens of thousands for a list
        // of a million files), then the check of the described files.
        if (job->Snap) {
            try {
                auto dirs = std::make_shared<QSet<QString>>(DirKeySet(*job->Snap));
                const std::weak_ptr<const TDocSnapshot> of = job->Snap;
                DeliverToUi(alive, [this, dirToken, of, dirs] {
                    if (dirToken->IsAlive())
                        TakeDirSet(of, *dirs);
                    else
                        FreeOnPool([dirs] {});  // a great many folders: not freed here
                });
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Documents: the folders of the list could not be gathered: ") +
                         ExceptionMessage(e));
            }
        }
        const std::function<void()> noteCheck = std::move(job->NoteCheck);
        job.reset();  // the new list is let go of here, before the work counts as done
        if (noteCheck)
            noteCheck();
    });
    Step(nullptr);
}

// ---- the worker ---------------------------------------------------------------------------------

void TDocsReading::MakeNewList(TNewListJob& job, TNewListMade& made)
{
    THandOver& from = job.From;
    made.For = job.Snap;
    made.SamePlaces = job.Snap && from.Before && SamePlaces(from.Before->Roots, job.Snap->Roots);
    made.Reading = from.Reading;
    made.Show = from.Show;
    made.Refreshed = from.Refreshed;
    // What the new list replaced goes here, off the UI thread.
    from.Before.reset();
    from.Passed.clear();
    from.Checks.clear();
    job.OldDirSet = QSet<QString>();
    for (const auto& [what, changes] : std::as_const(from.Refreshes))
        WriteLog(QStringLiteral("Documents: %1: %2 file(s) new, gone or changed.").arg(what).arg(changes));
    if (from.Reading && job.Snap)  // the next reading's progress reads it
        WriteComputerValue(kSection, QStringLiteral("LastFolderCount"), QString::number(job.Snap->DirCount));

    made.State = job.State;
    made.Info = IndexInfoText(job.State);
    TIndexState done = job.State;
    done.Reading = false;
    made.Summary = IndexSummaryText(done);
    made.Watch = job.Watch;
    made.WatchToken = job.WatchToken;
    if (job.Watch)
        made.WatchList = WatchListFor(job.Snap->Roots, job.Watched);
    // With the places found alike the favourites' rows come out the same: only their files'
    // times are read again.
    made.FavToken = job.FavToken;
    if (made.SamePlaces && !job.FavPaths.isEmpty()) {
        made.FavStats = true;
        made.FavDates.resize(size_t(job.FavPaths.size()));
        made.FavSizes.resize(size_t(job.FavPaths.size()));
        for (qsizetype i = 0; i < job.FavPaths.size(); ++i)
            ReadFileStat(job.FavPaths[i], made.FavDates[size_t(i)], made.FavSizes[size_t(i)]);
        made.FavTags = std::move(job.FavTags);
        made.FavPaths = std::move(job.FavPaths);
    }
    made.PlaceRows = BuildPlaceRows(job.Places, made.PlaceSelected);

    made.RecentMerges = job.RecentMerges;
    if (job.Merge && !(job.RecentWas && *job.RecentWas == job.RecentFrom)) {
        made.Merged = true;
        made.Recent = MergedRecent(job.RecentFrom);
        made.RecentSame = made.Recent == job.Recent;
        made.RecentFrom = std::move(job.RecentFrom);
    }
    if (job.List.Make) {
        try {
            made.PutList = job.List.Make(made.Merged ? made.Recent : job.Recent);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: the list could not be made again: ") + ExceptionMessage(e));
        }
        job.List = TListAgain();
    }
}

// ---- the answer ---------------------------------------------------------------------------------

void TDocsReading::TakeNewList(TNewListMade& made)
{
    Step("new list answer");
    // Each part checks that it still holds: an answer for a list replaced since puts in
    // what the page shows now (the newer list's answer follows).
    if (made.Watch && made.WatchToken->IsAlive() && made.WatchToken == FWatchListToken)
        TakeWatchList(made.WatchList);
    const bool sameState = IndexState() == made.State;
    if (sameState)
        static_cast<TFitLabel*>(FPage.FUi.Info)->SetFullText(made.Info);
    else
        ShowIndexInfo();
    if (!FIndexing && FPage.FHost.ScanProgress)  // a reading or refresh ended, and no reading runs now
        FPage.FHost.ScanProgress(false, 1.0, QString(), sameState ? made.Summary : IndexSummary(false));
    FPage.PutPlaceRows(std::move(made.PlaceRows), made.PlaceSelected, false);
    if (!made.SamePlaces)
        FPage.FillFavorites();
    else if (made.FavStats)
        FPage.TakeRowStats(true, made.FavToken, made.FavTags, made.FavPaths, made.FavDates, made.FavSizes);
    bool recentSame = made.RecentSame;
    if (made.Reading) {
        FPage.SettingsSection().FillSettingsRootRows();
        if (made.RecentMerges != FRecentMerges) {  // merged on the UI thread since: made again from now
            const QList<TDocHit> recent = FRecent;
            MergeRecent();
            recentSame = FRecent == recent;
        } else if (made.Merged) {
            ++FRecentMerges;
            FRecent = std::move(made.Recent);
            FRecentFrom = std::move(made.RecentFrom);
        }
    }
    if (made.Show) {
        // Recent shown as it was stays: the list would be filled with the same rows.
        if (made.Reading && made.SamePlaces && recentSame && FPage.Search().ShowsRecent())
            CheckRecent();
        else if (made.PutList)
            made.PutList(made.SamePlaces);
    }
    Step(nullptr);
}

void TDocsReading::TakeDirSet(const std::weak_ptr<const TDocSnapshot>& of, QSet<QString>& made)
{
    if (!FPage.FOwnSnap || !SameList(of, FPage.FOwnSnap) || SameList(FDirSetFor, FPage.FOwnSnap)) {
        FreeOnPool([set = std::move(made)] {});  // a great many folders: not freed here
        return;
    }
    // The set of the list before was let go of when the new list was prepared; one made
    // meanwhile for a list between goes on the pool.
    QSet<QString> old = std::exchange(FDirSet, std::move(made));
    if (!old.isEmpty())
        FreeOnPool([old = std::move(old)] {});
    FDirSetFor = FPage.FOwnSnap;
}

}  // namespace pelidor
