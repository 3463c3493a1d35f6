// The main list made again for a new list of files: what the shown view lists is made on a
// worker with the new list and the view as it was, and the UI thread puts in only what
// changed (see TDocsSearch::PrepareAgainForNewList).

#include "documents/page/reading/DocsSearch.h"

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/notes/DocsNotes.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsReadingRules.h"
#include "documents/page/tree/DocsBrowsing.h"

#include <QLineEdit>
#include <QTreeView>

namespace pelidor {

namespace {

// A search of the new list as the page runs it, with copies of all it needs.
struct TSearchAgain {
    // Holds the list of files for as long as the worker searches it, so the page may take a newer
    // one meanwhile.
    IDocSnapshot Snap;
    QString Query;
    qint32 Root = -1;
    QString Inside;  // the place's folder with a trailing "/" (a search in one place)
    QString RootName, CollName;
    qint32 Most = 200;
    std::vector<bool> Hidden;
    bool Folders = false;
    TNoteIndex Notes;
    TRefPaths Paths;
    QList<TDocHit> Recent;
    // Looked up by lower-case path when the hits are merged, so a key in mixed case would not be
    // found there.
    QHash<QString, double> Checked;
    QString SortBy;
    bool SortDesc = false;
    // Everything the rows need besides the hits, filled on the UI thread because it comes from the
    // page.
    TListInput In;
};

// What the search shows: the title, the rows, and the hits before their order (the checks of
// shown files look at them).
struct TSearchShown {
    QString Title;
    TListRows Rows;
    QList<TDocHit> Hits;
    qint32 Split = 0;
};

// Raises EAbort when the token dies.
TSearchShown SearchAgain(const TSearchAgain& job, const IAlivePtr& token)
{
    // Stays empty without a query, so a place shown with an empty search box lists what
    // SearchSnapshot finds and nothing else.
    QList<TDocHit> early;
    if (!job.Query.isEmpty()) {
        const QList<TDocHit> described = NoteSearchHits(job.Notes, job.Query, job.Folders, job.Paths);
        if (job.Root < 0) {
            early = JoinHitLists(described, RecentSearchHits(job.Recent, job.Query, job.Folders));
        } else {
            // In one place the descriptions of its own files come first (Recent is not searched).
            for (const TDocHit& hit : described)
                if (hit.Path.startsWith(job.Inside))
                    early << hit;
        }
        early = HitsOfShownTypes(early, job.Hidden);
    }
    qint32 total = 0;
    // An empty vector stands for "no type is hidden"; the flags are passed on when at least one of
    // them is set.
    const std::vector<bool> hidden = AnyTypeHidden(job.Hidden) ? job.Hidden : std::vector<bool>();
    const QList<TDocHit> found =
        SearchSnapshot(*job.Snap, job.Query, job.Root, job.Most, hidden, job.Folders, token, total);
    TSearchShown shown;
    // Both lists lose their gone files and take the checked times before they are joined, so a
    // gone file uses up none of the job.Most places. Split is written by this call and travels
    // with the hits.
    shown.Hits = MergeEarlyHits(
        DropGone(early, job.Checked, true), DropGone(found, job.Checked, true),
        [&job](const QString& path) { return job.Checked.contains(path.toLower()); }, job.Most, shown.Split);
    shown.Title = SearchTitle(QString(), job.Query, job.RootName, job.CollName) +
                  FirstOfNote(qint32(shown.Hits.size()), total);
    // Sorting goes into a copy of the input, which leaves shown.Hits in merged order for the later
    // check of shown hits.
    TListInput in = job.In;
    in.Hits = SortHitList(shown.Hits, job.SortBy, job.SortDesc);
    shown.Rows = BuildListRows(in);
    return shown;
}

}  // namespace

// Joins what decides the look of the list into one string, so that two views are compared by one
// string comparison. The type flags become digits: three types with the second hidden give "010".
// A new setting that changes the list has to be added here, or an answer made under its old value
// would still be accepted.
QString TDocsSearch::ViewKey() const
{
    const TDocProfile& profile = FPage.Profile();
    QString hidden;
    for (const bool off : FPage.TypeChips().HiddenTypes())
        hidden += off ? QLatin1Char('1') : QLatin1Char('0');
    auto& page = const_cast<TDocsPage&>(FPage);
    return QStringList{FPage.NavState(), QString::number(page.ShownPlaceIndex()), QString::number(page.ShownCollIndex()),
                       FPage.FShownFolder, FPage.FListKind, QString::number(int(FPage.FListView)),
                       QString::number(FPage.TileSizeOf(false)), profile.SortBy, QString::number(profile.SortDesc),
                       QString::number(profile.MaxResults), QString::number(profile.MatchFolders), hidden}
        .join(QLatin1Char('\n'));
}

// The stamp an answer carries from its start to its return. The snapshot is held weakly, so a
// waiting answer does not keep an old list of files alive by its stamp.
TListAt TDocsSearch::ListAtNow() const
{
    return TListAt{ViewKey(), FPage.FUi.ListModel->Fills(), FPage.FOwnSnap};
}

// Decides on the UI thread whether a finished answer may still go in. A changed fill count means
// the list already shows something newer, so the answer is just dropped. With the same count but
// another view or snapshot, nothing has replaced the old rows yet, so the current view is shown
// afresh and the answer is dropped too.
bool TDocsSearch::TakesAnswer(const TListAt& at)
{
    if (FPage.FUi.ListModel->Fills() != at.Fills)
        return false;  // filled since, by something newer
    if (at.Snapshot.lock() == FPage.FOwnSnap && at.View == ViewKey())
        return true;
    ShowCurrent();  // the view changed meanwhile and nothing showed it yet
    return false;
}

// Works in three steps: this call copies the view's state on the UI thread, the returned function
// makes the rows on a worker, and the function that one returns puts them in on the UI thread. An
// empty result means there is nothing to run, as ShowCurrent has already been called. The order of
// the cases matters: a collection without text comes first, then a typed path, which therefore
// wins over a selected place.
TListAgain TDocsSearch::PrepareAgainForNewList()
{
    const QString text = FPage.FUi.SearchBox->text().trimmed();
    const qint32 place = FPage.ShownPlaceIndex();
    const qint32 coll = FPage.ShownCollIndex();
    const TDocProfile& profile = FPage.Profile();
    // Place and collection are negative when none is shown; the upper bounds guard the indexing of
    // the profile's lists further down.
    if (!FPage.FOwnSnap || FPage.ChecklistShown() || place >= profile.Roots.size() ||
        coll >= profile.Collections.size() || (FPage.FTrashShown && text.isEmpty()) || FPage.CollShow().Building()) {
        ShowCurrent();
        return {};
    }
    const QString typed = FPage.TypedPath(text);
    if (coll >= 0 && text.isEmpty()) {
        if (!FPage.CollShow().ListShows(coll)) {  // picked since and not yet shown: shown from scratch
            ShowCurrent();
            return {};
        }
        StopSearch();
        FSearchToken = NewAlive();
        auto make = FPage.CollShow().AgainForNewList(FSearchToken, ListAtNow());
        // A collection has no use for the Recent list, so the argument is ignored.
        return {[make = std::move(make)](const QList<TDocHit>&) { return make(); }};
    }
    if (!typed.isEmpty())
        return AgainFolder(typed);
    // Outside a place "ab" is searched and an empty box gives Recent, while "a" falls through to
    // ShowCurrent at the end. Inside a place a text of any length, even none, goes to AgainSearch.
    if (place < 0 && text.size() >= 2)
        return AgainSearch(text, -1);
    if (place < 0 && text.isEmpty())
        return AgainRecent();
    if (place >= 0) {
        // The profile's places and the snapshot's roots are separate lists, so the index is
        // translated by Id. A place that is not in the snapshot, or has no path there, is left to
        // ShowCurrent.
        const qint32 found = FoundRootIndex(profile.Roots[place].Id);
        if (found >= 0 && !FPage.FOwnSnap->Roots[found].Path.isEmpty())
            return AgainSearch(text, found);
    }
    ShowCurrent();  // one letter: Recent's and the descriptions' matches, made at once
    return {};
}

TListAgain TDocsSearch::AgainSearch(const QString& query, qint32 rootIndex)
{
    // The new token replaces the old one in FSearchToken; an earlier answer still on its way then
    // fails the comparison with it and is dropped.
    StopSearch();
    FSearchToken = NewAlive();
    const IAlivePtr token = FSearchToken;
    const IAlivePtr alive = FPage.FAlive;
    const TListAt at = ListAtNow();
    const TDocProfile& profile = FPage.Profile();
    auto job = std::make_shared<TSearchAgain>();
    job->Snap = FPage.FOwnSnap;
    job->Query = query;
    job->Root = rootIndex;
    if (rootIndex >= 0) {
        job->RootName = FPage.FOwnSnap->Roots[rootIndex].Name;
        // The slash keeps out neighbours with a longer name: for "/docs/a", the file
        // "/docs/ab/x.pdf" does not begin with "/docs/a/".
        job->Inside = FPage.FOwnSnap->Roots[rootIndex].Path + QLatin1Char('/');
    }
    const qint32 coll = FPage.ShownCollIndex();
    if (coll >= 0)
        job->CollName = profile.Collections[coll].Name;
    // A stored limit of 0 or less becomes 1.
    job->Most = std::max(1, profile.MaxResults);
    job->Hidden = FPage.TypeChips().HiddenTypes();
    job->Folders = profile.MatchFolders;
    // The descriptions are searched for a query only, so their index and the reference paths are
    // not fetched when the box is empty or the profile has no notes.
    if (!query.isEmpty() && (!profile.Notes.isEmpty() || !profile.ForeignNotes.isEmpty())) {
        job->Notes = FPage.Notes().NoteIndex();
        job->Paths = RefPathsNow();
    }
    job->Checked = FPage.Reading().Checked();
    job->SortBy = profile.SortBy;
    job->SortDesc = profile.SortDesc;
    job->In = FPage.ListInput(false, QStringLiteral("Nothing matches. Try fewer or shorter words."));
    // Runs on the worker and touches only the job and the token, handing the page pointer on
    // unused. The job is emptied at the end, so this function gives a proper answer once.
    return {[this, token, alive, at, job](const QList<TDocHit>& recent) -> TListAgain::TPut {
        if (job->Root < 0)
            job->Recent = recent;
        TSearchShown shown;
        try {
            shown = SearchAgain(*job, token);
        } catch (const EAbort&) {
            // A stopped search gives an empty function, so there is nothing to put in.
            return {};
        }
        *job = TSearchAgain();  // the list of files is let go of here
        return [this, token, alive, at, shown = std::move(shown)](bool samePlaces) mutable {
            // The order counts: alive comes first because the page may be gone, and TakesAnswer
            // last because it can show the current view again, which a superseded answer must not
            // cause.
            if (!alive->IsAlive() || !token->IsAlive() || token != FSearchToken || !TakesAnswer(at))
                return;
            TDocsReading::Step("search answer");
            // Rows are kept in place only if the places are alike and KeepListRows accepts them;
            // otherwise the list is filled anew. The rows are moved out in that branch alone,
            // after the comparison has read them.
            if (!samePlaces || !FPage.KeepListRows(shown.Title, shown.Rows)) {
                FPage.SetListKind(FPage.FillKind());
                FPage.FillListRows(shown.Title, std::move(shown.Rows));
                ShowSortBox();
            }
            // Done for kept rows as well as for new ones.
            FPage.Reading().CheckShownHits(shown.Title, shown.Hits, shown.Split > 0,
                                           QStringLiteral("Nothing matches. Try fewer or shorter words."), token);
        };
    }};
}

TListAgain TDocsSearch::AgainRecent()
{
    StopSearch();
    FSearchToken = NewAlive();
    const IAlivePtr token = FSearchToken;
    const IAlivePtr alive = FPage.FAlive;
    const TListAt at = ListAtNow();
    // Taken here because the worker must not ask the page; the worker adds just the hits.
    auto in = std::make_shared<TListInput>(FPage.ListInput(true, QStringLiteral("No recent documents yet.")));
    const std::vector<bool> hidden = FPage.TypeChips().HiddenTypes();
    return {[this, token, alive, at, in, hidden](const QList<TDocHit>& recent) -> TListAgain::TPut {
        in->Hits = HitsOfShownTypes(recent, hidden);
        return [this, token, alive, at, rows = BuildListRows(*in)](bool samePlaces) mutable {
            if (!alive->IsAlive() || !token->IsAlive() || token != FSearchToken || !TakesAnswer(at))
                return;
            TDocsReading::Step("Recent answer");
            const QString title = QStringLiteral("Recent (the times are when you opened the files)");
            if (!samePlaces || !FPage.KeepListRows(title, rows)) {
                HideSortBox();
                FPage.SetListKind(FPage.FillKind());
                FPage.FillListRows(title, std::move(rows));
            }
            FPage.Reading().CheckRecent();
        };
    }};
}

TListAgain TDocsSearch::AgainFolder(const QString& path)
{
    StopSearch();
    FSearchToken = NewAlive();
    const IAlivePtr token = FSearchToken;
    const IAlivePtr alive = FPage.FAlive;
    const TListAt at = ListAtNow();
    const std::vector<bool> hidden = AnyTypeHidden(FPage.TypeChips().HiddenTypes()) ? FPage.TypeChips().HiddenTypes()
                                                                                      : std::vector<bool>();
    // Read now, as widgets belong to the UI thread. When the tree has a selection, the list leaves
    // out the subfolders and the way up.
    const bool treeShows = FPage.FTreeShown && FPage.FUi.Tree->isVisible() && FPage.Browsing().TreeHasSelection();
    // A copy of its own, so the worker's reading is not disturbed when the profile is edited
    // meanwhile.
    const auto profile = std::make_shared<const TDocProfile>(FPage.Profile());
    auto in = std::make_shared<TListInput>(FPage.ListInput(false, QString()));
    return {[this, token, alive, at, path, hidden, treeShows, profile, in](const QList<TDocHit>&) -> TListAgain::TPut {
        // The path may no longer be a folder; the rows then stay empty and TakeListing later gets
        // a null pointer instead of them.
        const TFolderListing listing = ListTypedPath(path, hidden);
        TListRows rows;
        if (listing.Kind == TListingKind::Folder) {
            in->Hits = FolderFiles(listing, *profile);
            in->EmptyText = FolderEmptyText(listing);
            if (!treeShows) {
                in->Folders = listing.Folders;
                in->UpFolder = listing.Parent;
            }
            rows = BuildListRows(*in);
        }
        return [this, token, alive, at, path, listing, rows = std::move(rows)](bool samePlaces) mutable {
            if (!alive->IsAlive() || !token->IsAlive() || token != FSearchToken || !TakesAnswer(at))
                return;
            TDocsReading::Step("folder listing answer");
            const bool folder = listing.Kind == TListingKind::Folder;
            // Anything but a folder skips the comparison and goes straight to TakeListing.
            if (!folder || !samePlaces || !FPage.KeepListRows(FolderTitleOf(listing, rows), rows))
                TakeListing(path, listing, folder ? &rows : nullptr);
        };
    }};
}

}  // namespace pelidor
