// Reading the document folders into the page's snapshot: the saved list at start, full,
// quiet and partial readings with their progress, the info line, the Recent list and the
// checks that shown files still exist.

#include "documents/page/reading/DocsReading.h"

#include <utility>

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/index/RecentFiles.h"
#include "look/Pointer.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "documents/page/DocsPageWidgets.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"

namespace pelidor {

using namespace docs;

// Takes the member by reference, so the returned copy equals that member until the next Renew.
// Callbacks compare the two and so notice that newer work has begun, besides the kill that reaches
// work still running.
IAlivePtr TDocsReading::Renew(IAlivePtr& token)
{
    if (token)
        token->Kill();
    token = NewAlive();
    return token;
}

// ---- readings -------------------------------------------------------------------------------

void TDocsReading::LoadSavedList()
{
    if (FPage.IsFollower())
        return;
    // StartIndexing handles a profile without folders: it drops the list, ends the progress and
    // fills the places.
    if (FPage.Profile().Roots.isEmpty()) {
        StartIndexing(false);
        return;
    }
    const IAlivePtr token = Renew(FIndexToken);
    FIndexing = true;
    FPatrol = false;
    ShowIndexInfo();
    StartLoadIndexCache(
        token, FPage.Profile().RootsArray(), FPage.Profile().ExtList(), [this, token](IDocSnapshot snapshot) {
            // A StartIndexing called while the cache loads renews FIndexToken. This answer is then
            // dropped whole, with the reading at its end, because the newer reading is already
            // under way.
            if (token != FIndexToken || !FPage.FAlive->IsAlive())
                return;
            // A list the page already holds is kept in preference to the saved one.
            if (snapshot && !FPage.FOwnSnap) {
                FPage.SetOwnSnapshot(snapshot);
                FChecked.clear();
                FLastIndexAt = snapshot->BuiltAt;
                UpdateWatcher();
                FPage.FillPlaces();
                FPage.FillFavorites();
                FPage.SettingsSection().FillSettingsRoots();
                MergeRecent();
                FPage.Search().ShowCurrent();
                const QString count = CountText(snapshot->Count);
                FPage.ShowStatus(
                    snapshot->Partial
                        ? QStringLiteral("Documents: using the saved list of %1 files (the last reading did not "
                                         "finish); reading the folders again quietly.")
                              .arg(count)
                        : QStringLiteral("Documents: using the saved list of %1 files; checking the folders again "
                                         "quietly.")
                              .arg(count),
                    false);
            }
            // Runs whether or not a saved list came. With one, the reading counts as quiet;
            // without one, StartIndexing leaves FPatrol false and it shows as a plain reading.
            StartIndexing(true);
        });
}

void TDocsReading::StartIndexing(bool quiet, const QStringList& force, const QStringList& only)
{
    // A follower reads nothing itself: the request goes to its leader, and without a leader
    // nothing happens.
    if (FPage.IsFollower()) {
        if (FPage.Leader())
            FPage.Leader()->Reading().StartIndexing(quiet, force, only);
        return;
    }
    if (!FPage.ProfileLoaded())
        return;
    // Renewed before the check for folders, so that when the last folder is taken out, a reading
    // still running can't hand in its list after the page's was dropped.
    const IAlivePtr token = Renew(FIndexToken);
    if (FPage.Profile().Roots.isEmpty()) {
        FIndexing = false;
        FPage.SetOwnSnapshot(nullptr);
        ReportScanDone();
        ShowIndexInfo();
        FPage.FillPlaces();
        return;
    }
    FIndexing = true;
    // Quiet holds only with a list to show meanwhile; a quiet request on an empty page is reported
    // as a normal reading.
    FPatrol = quiet && FPage.FOwnSnap;
    FIndexFiles = 0;
    FIndexFolders = 0;
    FIndexOnly = !only.isEmpty() && FPage.FOwnSnap;
    if (FIndexOnly)
        FIndexExpect = 0;
    else if (FPage.FOwnSnap)
        FIndexExpect = FPage.FOwnSnap->DirCount;
    else
        FIndexExpect = std::max(0, Stored(QStringLiteral("LastFolderCount")).trimmed().toInt());
    ShowIndexInfo();
    ReportScanProgress(0, 0);
    // Both callbacks carry this reading's token, so progress or a result that arrives after a
    // newer StartIndexing changes nothing.
    StartIndex(
        token, FPage.Profile().RootsArray(), FPage.Profile().ExtList(),
        [this, token](qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder) {
            if (token == FIndexToken && FPage.FAlive->IsAlive())
                ReadProgress(files, folders, done, toDo, folder);
        },
        [this, token](IDocSnapshot snapshot) {
            if (token == FIndexToken && FPage.FAlive->IsAlive())
                ReadingEnded(std::move(snapshot));
        },
        FPatrol, FPage.FOwnSnap, force, only, PreparationTurn());
    FPage.SettingsSection().SetReadRowMode(FPatrol, FIndexOnly, FIndexExpect);
    FPage.SettingsSection().ShowReadProgress(0, 0, QString());
}

void TDocsReading::ReadProgress(qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder)
{
    FIndexFiles = files;
    FIndexFolders = folders;
    ShowIndexInfo();
    ReportScanProgress(done, toDo);
    FPage.SettingsSection().ShowReadProgress(files, folders, folder);
}

void TDocsReading::AnnounceReading(const QString& rootId, const QString& status)
{
    FReadingStatus = status;
    FReadingStatusRoot = rootId;
    FPage.ShowStatus(status, false);
}

void TDocsReading::EndReadingStatus()
{
    // Emptied as it is read, so one announcement gets at most one closing status. A reading that
    // nobody announced leaves here with an empty text.
    const QString status = std::exchange(FReadingStatus, QString());
    if (status.isEmpty() || !FPage.FHost.StatusText || FPage.FHost.StatusText() != status)
        return;  // something else was said meanwhile
    // Points into the page's snapshot and is valid only while that snapshot is held, so it is used
    // up within this call.
    const TFoundRoot* found = nullptr;
    if (FPage.FOwnSnap)
        for (const TFoundRoot& root : FPage.FOwnSnap->Roots)
            if (root.Id.compare(FReadingStatusRoot, Qt::CaseInsensitive) == 0)
                found = &root;
    // The name comes from the profile, not the snapshot. It is empty if the place was taken out of
    // the profile during the reading.
    TDocRoot root;
    const QString name = FindProfileRoot(FReadingStatusRoot, root) ? root.Name : QString();
    FPage.ShowStatus(ReadingEndedText(name, found), found && found->Path.isEmpty());
}

void TDocsReading::ReadingEnded(IDocSnapshot snapshot)
{
    // An empty snapshot means the reading gave no list: the page keeps the one it has and only the
    // flags and the progress are ended. With a list, the preparation is not posted here, because
    // StartIndex was given PreparationTurn for that.
    if (snapshot) {
        ApplyIndex(std::move(snapshot), TPreparation::PostedByDeliverer);
    } else {
        FIndexing = false;
        FPatrol = false;
        ReportScanDone();
        ShowIndexInfo();
    }
    FPage.SettingsSection().ShowReadProgress(-1, 0, QString());
    // Must come after ApplyIndex, which swaps the snapshot at once: the file count in the closing
    // status is looked up in the page's current list.
    EndReadingStatus();
}

std::function<void(const char* step)>& TDocsReading::StepSeam()
{
    // One function for the whole program, shared by all objects of the class. It is returned by
    // reference so that a caller can set it.
    static std::function<void(const char*)> seam;
    return seam;
}

void TDocsReading::ReportScanProgress(qint32 done, qint32 toDo)
{
    if (!FPage.FHost.ScanProgress)
        return;
    FPage.FHost.ScanProgress(true, ScanFraction(FIndexFolders, FIndexExpect, done, toDo),
                             ScanProgressText(FPatrol, FIndexFolders, FIndexExpect, FIndexFiles), IndexSummary(true));
}

void TDocsReading::ReportScanDone()
{
    // The full 1.0 is sent only here; ScanFraction stops at 0.99, so the bar can't look finished
    // while a reading runs.
    if (FPage.FHost.ScanProgress)
        FPage.FHost.ScanProgress(false, 1.0, QString(), IndexSummary(false));
}

TIndexState TDocsReading::IndexState() const
{
    TIndexState state;
    state.ProfileLoaded = FPage.ProfileLoaded();
    state.HasFolders = !FPage.Profile().Roots.isEmpty();
    state.Reading = FIndexing;
    state.Quiet = FPatrol;
    state.Files = FIndexFiles;
    state.Folders = FIndexFolders;
    // A bare pointer that does not keep the list alive. The state is meant to be turned into text
    // at once, before the page's snapshot can be swapped.
    state.Snapshot = FPage.FOwnSnap.get();
    return state;
}

QString TDocsReading::IndexSummary(bool reading) const
{
    TIndexState state = IndexState();
    // The caller decides which of the two texts is made, whatever FIndexing says at that moment.
    state.Reading = reading;
    return IndexSummaryText(state);
}

void TDocsReading::ShowIndexInfo()
{
    // The cast is unchecked, so FUi.Info has to be created as a TFitLabel.
    static_cast<TFitLabel*>(FPage.FUi.Info)->SetFullText(IndexInfoText(IndexState()));
}

QString TDocsReading::InfoText() const
{
    return static_cast<TFitLabel*>(FPage.FUi.Info)->FullText();
}

// ---- Recent ---------------------------------------------------------------------------------

void TDocsReading::StartRecent()
{
    if (!FPage.ProfileLoaded())
        return;
    // Goes by the page's liveness and not by a token of its own, so a second call does not cancel
    // the first; each answer replaces FWinRecent.
    StartReadRecent(FPage.FAlive, FPage.Profile().ExtList(), kMaxRecent, [this](const QList<TDocHit>& hits) {
        FWinRecent = hits;
        MergeRecent();
        // The list is shown again only with a blank search box and no place chosen, so a late
        // answer does not disturb what the user is looking at.
        if (FPage.FUi.SearchBox->text().trimmed().isEmpty() && FPage.ShownPlaceIndex() < 0)
            FPage.Search().ShowCurrent();
    });
}

void TDocsReading::MergeRecent()
{
    // Counted before the early return, so that a merge being made on a worker is seen as overtaken
    // even when the inputs turn out alike.
    ++FRecentMerges;
    TRecentFrom from = RecentFromNow();
    if (FRecentFrom && *FRecentFrom == from)
        return;  // a new list that found the places alike: the merge comes out the same
    FRecent = MergedRecent(from);
    // Moved only after MergedRecent has read it; from is empty or unspecified afterwards.
    FRecentFrom = std::move(from);
}

TDocsReading::TRecentFrom TDocsReading::RecentFromNow() const
{
    return TRecentFrom{FPage.Profile().Recent, FWinRecent, FGoneRecent, FPage.Profile().ExtList(),
                       FPage.Search().RefPathsNow()};
}

QList<TDocHit> TDocsReading::MergedRecent(const TRecentFrom& from)
{
    // Works on the passed inputs alone and touches no member, so it can also run away from the UI
    // thread. A reference whose path is not known is left out, and the name is taken from the
    // path.
    QList<TDocHit> own;
    for (const TDocRef& ref : from.Own) {
        TDocHit hit;
        hit.Path = from.Paths.Path(ref);
        if (hit.Path.isEmpty())
            continue;
        hit.Name = QFileInfo(hit.Path).fileName();
        hit.Modified = ref.At;
        own << hit;
    }
    return MergeRecentLists(own, from.Desktop, from.Gone, from.Exts);
}

void TDocsReading::CheckRecent()
{
    const quint64 now = TickCount();
    // At most one check in 30000 ticks; 0 means that none has been made yet. The tick is noted
    // only once there are paths to check, so an empty list does not use up the wait.
    if (FRecentCheckTick != 0 && now - FRecentCheckTick < 30000)
        return;
    QStringList paths;
    for (const TDocHit& hit : FRecent)
        if (!StartsWithHttp(hit.Path))
            paths << hit.Path;
    if (paths.isEmpty())
        return;
    FRecentCheckTick = now;
    const IAlivePtr token = Renew(FRecentToken);
    StartCheckFiles(token, paths, [this, token, paths](const std::vector<double>& times) {
        if (token != FRecentToken || !FPage.FAlive->IsAlive())
            return;
        int gone = 0;
        // The answers come in the order of paths, which is why that list is captured: FRecent may
        // have been merged anew since. The second bound guards against lists of different length.
        for (size_t k = 0; k < times.size() && k < size_t(paths.size()); ++k) {
            if (times[k] == -1) {
                // Also changes what RecentFromNow returns, so the MergeRecent below does not stop
                // at its comparison with the last inputs.
                FGoneRecent.insert(paths[qsizetype(k)]);
                ++gone;
            }
        }
        if (gone == 0)
            return;
        WriteLog(QStringLiteral("Documents: %1 recent file(s) are gone; left out of Recent.").arg(gone));
        MergeRecent();
        if (FPage.FUi.SearchBox->text().trimmed().isEmpty() && FPage.ShownPlaceIndex() < 0 &&
            FPage.ShownCollIndex() < 0)
            FPage.Search().ShowCurrent();
    });
}

// ---- checking shown hits --------------------------------------------------------------------

void TDocsReading::CheckShownHits(const QString& title, const QList<TDocHit>& hits, bool split,
                                  const QString& emptyText, const IAlivePtr& token)
{
    // The hits are checked and shown again as one list, so where the early ones end does
    // not matter here.
    Q_UNUSED(split);
    if (!FPage.FOwnSnap)
        return;
    // Only absolute paths are checked, which leaves out web addresses, and a path with a result in
    // FChecked is not asked about again.
    QStringList paths;
    for (const TDocHit& hit : hits)
        if (hit.Path.startsWith(QLatin1Char('/')) && !FChecked.contains(hit.Path))
            paths << hit.Path;
    if (paths.isEmpty())
        return;
    // Two tokens with different jobs: check ends when a newer list is checked, search ends with
    // the caller's search. If only the search has ended, the results are still recorded but the
    // list is not filled again.
    const IAlivePtr check = Renew(FCheckToken);
    const IAlivePtr search = token;
    // Only kept here, not started. A later call overwrites it, so while the user types just the
    // newest list is checked.
    FPendingCheck = [this, check, search, paths, title, hits, emptyText] {
        StartCheckFiles(check, paths, [=, this](const std::vector<double>& times) {
            if (check != FCheckToken || !FPage.FAlive->IsAlive())
                return;
            int gone = 0;
            for (size_t k = 0; k < times.size() && k < size_t(paths.size()); ++k) {
                // Gone files are recorded too, with -1, so that DropGoneHits can leave them out of
                // later lists.
                FChecked.insert(paths[qsizetype(k)], times[k]);
                if (times[k] == -1)
                    ++gone;
            }
            if (gone > 0)
                WriteLog(QStringLiteral("Documents: %1 file(s) of the list are gone; left out.").arg(gone));
            if (search && search->IsAlive() && CheckChangesHits(hits, FChecked))
                FPage.RefillList(title, FPage.Search().SortHits(DropGoneHits(hits, true)), emptyText);
        });
    };
    FPage.FUi.CheckTimer->stop();
    // Waits until about a second after the last key press, so the disk is not asked during typing;
    // with nothing to wait for, the check runs within this call.
    const int wait = ShownCheckDelay(quint32(TickCount()), quint32(FPage.FLastKeyTick));
    if (wait > 0) {
        FPage.FUi.CheckTimer->start(wait);
    } else {
        CheckTimerFired();
    }
}

void TDocsReading::CheckTimerFired()
{
    FPage.FUi.CheckTimer->stop();
    // Taken out and cleared before it runs, so a check runs once however often this is called. The
    // explicit nullptr is needed because a moved-from std::function has no defined content.
    const std::function<void()> check = std::move(FPendingCheck);
    FPendingCheck = nullptr;
    if (check)
        check();
}

QList<TDocHit> TDocsReading::DropGoneHits(const QList<TDocHit>& hits, bool takeTimes) const
{
    return DropGone(hits, FChecked, takeTimes);
}

}  // namespace pelidor
