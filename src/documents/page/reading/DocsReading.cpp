// Reading the document folders into the page's snapshot: the saved list at start, full,
// quiet and partial readings with their progress, the info line, the Recent list and the
// checks that shown files still exist.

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

namespace pelidor {

using namespace docs;

namespace {

IAlivePtr Renew(IAlivePtr& token)
{
    if (token)
        token->Kill();
    token = NewAlive();
    return token;
}

}  // namespace

// ---- readings -------------------------------------------------------------------------------

void TDocsPage::LoadSavedList()
{
    if (FFollower)
        return;
    if (FProfile->Roots.isEmpty()) {
        StartIndexing(false);
        return;
    }
    const IAlivePtr token = Renew(FIndexToken);
    FIndexing = true;
    FPatrol = false;
    ShowIndexInfo();
    StartLoadIndexCache(token, FProfile->RootsArray(), FProfile->ExtList(), [this, token](IDocSnapshot snapshot) {
        if (token != FIndexToken || !FAlive->IsAlive())
            return;
        if (snapshot && !FOwnSnap) {
            SetOwnSnapshot(snapshot);
            FChecked.clear();
            FLastIndexAt = snapshot->BuiltAt;
            UpdateWatcher();
            FillPlaces();
            FillFavorites();
            FillSettingsRoots();
            MergeRecent();
            ShowCurrent();
            const QString count = CountText(snapshot->Count);
            ShowStatus(snapshot->Partial
                           ? QStringLiteral("Documents: using the saved list of %1 files (the last reading did not "
                                            "finish); reading the folders again quietly.")
                                 .arg(count)
                           : QStringLiteral("Documents: using the saved list of %1 files; checking the folders again "
                                            "quietly.")
                                 .arg(count),
                       false);
        }
        StartIndexing(true);
    });
}

void TDocsPage::StartIndexing(bool quiet, const QStringList& force, const QStringList& only)
{
    if (FFollower) {
        if (FLeader)
            FLeader->StartIndexing(quiet, force, only);
        return;
    }
    if (!FProfileLoaded)
        return;
    const IAlivePtr token = Renew(FIndexToken);
    if (FProfile->Roots.isEmpty()) {
        FIndexing = false;
        SetOwnSnapshot(nullptr);
        ReportScanDone();
        ShowIndexInfo();
        FillPlaces();
        return;
    }
    FIndexing = true;
    FPatrol = quiet && FOwnSnap;
    FIndexFiles = 0;
    FIndexFolders = 0;
    FIndexOnly = !only.isEmpty() && FOwnSnap;
    if (FIndexOnly)
        FIndexExpect = 0;
    else if (FOwnSnap)
        FIndexExpect = FOwnSnap->DirCount;
    else
        FIndexExpect = std::max(0, Stored(QStringLiteral("LastFolderCount")).trimmed().toInt());
    ShowIndexInfo();
    ReportScanProgress(0, 0);
    StartIndex(
        token, FProfile->RootsArray(), FProfile->ExtList(),
        [this, token](qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder) {
            if (token == FIndexToken && FAlive->IsAlive())
                ReadProgress(files, folders, done, toDo, folder);
        },
        [this, token](IDocSnapshot snapshot) {
            if (token == FIndexToken && FAlive->IsAlive())
                ReadingEnded(std::move(snapshot));
        },
        FPatrol, FOwnSnap, force, only);
    SetReadRowMode(FPatrol, FIndexOnly, FIndexExpect);
    ShowReadProgress(0, 0, QString());
}

void TDocsPage::ReadProgress(qint32 files, qint32 folders, qint32 done, qint32 toDo, const QString& folder)
{
    FIndexFiles = files;
    FIndexFolders = folders;
    ShowIndexInfo();
    ReportScanProgress(done, toDo);
    ShowReadProgress(files, folders, folder);
}

void TDocsPage::ReadingEnded(IDocSnapshot snapshot)
{
    if (snapshot) {
        ApplyIndex(std::move(snapshot));
    } else {
        FIndexing = false;
        FPatrol = false;
        ReportScanDone();
        ShowIndexInfo();
    }
    ShowReadProgress(-1, 0, QString());
}

void TDocsPage::ApplyIndex(IDocSnapshot snapshot)
{
    const bool quiet = FPatrol;
    SetOwnSnapshot(snapshot);
    FIndexing = false;
    FPatrol = false;
    FChecked.clear();
    ReportScanDone();
    if (snapshot)
        WriteComputerValue(kSection, QStringLiteral("LastFolderCount"), QString::number(snapshot->DirCount));
    FLastIndexAt = DaysFromDateTime(CurrentClock()->Now());
    UpdateWatcher();
    ShowIndexInfo();
    FillPlaces();
    FillFavorites();
    FillSettingsRoots();
    MergeRecent();
    if (!quiet)
        ShowCurrent();
    if (!FAgainAfterReading.isEmpty()) {
        FPendingFolders += FAgainAfterReading;
        FAgainAfterReading.clear();
        RunPendingFolders();
    }
    CheckNoteFiles();
}

void TDocsPage::ReportScanProgress(qint32 done, qint32 toDo)
{
    if (!FHost.ScanProgress)
        return;
    FHost.ScanProgress(true, ScanFraction(FIndexFolders, FIndexExpect, done, toDo),
                       ScanProgressText(FPatrol, FIndexFolders, FIndexExpect, FIndexFiles), IndexSummary(true));
}

void TDocsPage::ReportScanDone()
{
    if (FHost.ScanProgress)
        FHost.ScanProgress(false, 1.0, QString(), IndexSummary(false));
}

TIndexState TDocsPage::IndexState() const
{
    TIndexState state;
    state.ProfileLoaded = FProfileLoaded;
    state.HasFolders = !FProfile->Roots.isEmpty();
    state.Reading = FIndexing;
    state.Quiet = FPatrol;
    state.Files = FIndexFiles;
    state.Folders = FIndexFolders;
    state.Snapshot = FOwnSnap.get();
    return state;
}

QString TDocsPage::IndexSummary(bool reading) const
{
    TIndexState state = IndexState();
    state.Reading = reading;
    return IndexSummaryText(state);
}

void TDocsPage::ShowIndexInfo()
{
    static_cast<TFitLabel*>(FInfo)->SetFullText(IndexInfoText(IndexState()));
}

QString TDocsPage::InfoText() const
{
    return static_cast<TFitLabel*>(FInfo)->FullText();
}

// ---- Recent ---------------------------------------------------------------------------------

void TDocsPage::StartRecent()
{
    if (!FProfileLoaded)
        return;
    StartReadRecent(FAlive, FProfile->ExtList(), kMaxRecent, [this](const QList<TDocHit>& hits) {
        FWinRecent = hits;
        MergeRecent();
        if (FSearch->text().trimmed().isEmpty() && ShownPlaceIndex() < 0)
            ShowCurrent();
    });
}

void TDocsPage::MergeRecent()
{
    QList<TDocHit> own;
    for (const TDocRef& ref : FProfile->Recent) {
        TDocHit hit;
        hit.Path = RefPath(ref);
        if (hit.Path.isEmpty())
            continue;
        hit.Name = QFileInfo(hit.Path).fileName();
        hit.Modified = ref.At;
        own << hit;
    }
    FRecent = MergeRecentLists(own, FWinRecent, FGoneRecent, FProfile->ExtList());
}

void TDocsPage::CheckRecent()
{
    const quint64 now = TickCount();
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
        if (token != FRecentToken || !FAlive->IsAlive())
            return;
        int gone = 0;
        for (size_t k = 0; k < times.size() && k < size_t(paths.size()); ++k) {
            if (times[k] == -1) {
                FGoneRecent.insert(paths[qsizetype(k)]);
                ++gone;
            }
        }
        if (gone == 0)
            return;
        WriteLog(QStringLiteral("Documents: %1 recent file(s) are gone; left out of Recent.").arg(gone));
        MergeRecent();
        if (FSearch->text().trimmed().isEmpty() && ShownPlaceIndex() < 0 && ShownCollIndex() < 0)
            ShowCurrent();
    });
}

// ---- checking shown hits --------------------------------------------------------------------

void TDocsPage::CheckShownHits(const QString& title, const QList<TDocHit>& hits, bool split,
                               const QString& emptyText, const IAlivePtr& token)
{
    // The hits are checked and shown again as one list, so where the early ones end does
    // not matter here.
    Q_UNUSED(split);
    if (!FOwnSnap)
        return;
    QStringList paths;
    for (const TDocHit& hit : hits)
        if (hit.Path.startsWith(QLatin1Char('/')) && !FChecked.contains(hit.Path))
            paths << hit.Path;
    if (paths.isEmpty())
        return;
    const IAlivePtr check = Renew(FCheckToken);
    const IAlivePtr search = token;
    FPendingCheck = [this, check, search, paths, title, hits, emptyText] {
        StartCheckFiles(check, paths, [=, this](const std::vector<double>& times) {
            if (check != FCheckToken || !FAlive->IsAlive())
                return;
            int gone = 0;
            for (size_t k = 0; k < times.size() && k < size_t(paths.size()); ++k) {
                FChecked.insert(paths[qsizetype(k)], times[k]);
                if (times[k] == -1)
                    ++gone;
            }
            if (gone > 0)
                WriteLog(QStringLiteral("Documents: %1 file(s) of the list are gone; left out.").arg(gone));
            if (search && search->IsAlive() && CheckChangesHits(hits, FChecked))
                FillList(title, SortHits(DropGoneHits(hits, true)), false, emptyText);
        });
    };
    FCheckTimer->stop();
    const int wait = ShownCheckDelay(quint32(TickCount()), quint32(FLastKeyTick));
    if (wait > 0) {
        FCheckTimer->start(wait);
    } else {
        CheckTimerFired();
    }
}

void TDocsPage::CheckTimerFired()
{
    FCheckTimer->stop();
    const std::function<void()> check = std::move(FPendingCheck);
    FPendingCheck = nullptr;
    if (check)
        check();
}

QList<TDocHit> TDocsPage::DropGoneHits(const QList<TDocHit>& hits, bool takeTimes) const
{
    return DropGone(hits, FChecked, takeTimes);
}

}  // namespace pelidor
