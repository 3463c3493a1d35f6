#pragma once
// The Documents page's paths, folder listings, search and result order: the part turns
// references into paths on this computer and back, makes place lines, finds favourites by
// path, decides what the main list shows for the page's state, lists a typed folder from
// the disk, runs the search over the file index with descriptions and Recent first, and
// drives the four sort buttons of the results; for a new list of files it shows the main
// list again (DocsRefill.cpp). The search box, the list, the sort buttons and the shown
// folder are the page's (its layout fits them); the part keeps the running search, listing
// or list made again, and whether the list is being filled with a folder.
//
// A listing or search runs on a worker with copies and answers on the UI thread through a
// queued call that checks its token (a newer one, or the page's end, kills it) and the
// page's liveness; a list made again for a new list of files is made whole on a worker
// (TRefPaths stands for RefPath there) and checks besides that the view is as it was. The
// descriptions' and Recent's matches of a search the user starts are made on the UI thread
// while the index's hits are made on a worker (the search starts first). The sort buttons are sized in units, so they follow the zoom with the
// page's other controls.

#include "core/Async.h"
#include "core/Profile.h"
#include "documents/index/IndexSearch.h"
#include "documents/page/DocsPageRules.h"
#include "documents/page/DocsPathRules.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace pelidor {

class TDocsPage;

// The key of a reference to no file (a checklist, a computers filter, a web link); empty for a file's.
QString NonFileRefKey(const TDocRef& ref);

// References made into paths off the UI thread: the folders' paths as the page finds them
// when it is made (on the UI thread), joined with the references' paths anywhere after. A
// folder it was not given is not here (an empty path), as for the page.
class TRefPaths {
public:
    // The folder's path (empty: not here) by its id, ASCII case ignored.
    void AddRoot(const QString& rootId, const QString& path);
    // The same path as TDocsSearch::RefPath gave when this was made.
    QString Path(const TDocRef& ref) const;
    bool operator==(const TRefPaths& other) const { return FRoots == other.FRoots; }

private:
    QHash<QString, QString> FRoots;  // lower-case folder id -> its path here
    QHash<QString, QString> FBases;  // the same, for the paths that are not empty, as QDir has them, with a '/'
};

// The main list as a preparation for a new list of files found it: the view (what is typed,
// the place, collection, folder, kind of list, view and tile, order, hidden types), the
// list's fill and the page's list of files.
struct TListAt {
    QString View;
    quint64 Fills = 0;
    std::weak_ptr<const TDocSnapshot> Snapshot;  // not held: an old list is freed
};

// The main list made again for a new list of files, in two halves: Make runs on a worker
// (given the Recent list as the same worker merged it) and answers Put, empty where the
// work was stopped; Put runs on the UI thread and puts the rows in (samePlaces: the new
// list found the places as the old one did). An empty Make: nothing to make.
struct TListAgain {
    using TPut = std::function<void(bool samePlaces)>;
    std::function<TPut(const QList<TDocHit>& recent)> Make;
};

// A folder's listing as the list shows it: its files in the profile's order, the first
// MaxResults of them; the text of an empty listing; the title over the listing's rows.
QList<TDocHit> FolderFiles(const TFolderListing& listing, const TDocProfile& profile);
QString FolderEmptyText(const TFolderListing& listing);
QString FolderTitleOf(const TFolderListing& listing, const TListRows& rows);

// The hits of Recent whose names (and folders, where words may match them) match the
// search text. Runs on any thread.
QList<TDocHit> RecentSearchHits(const QList<TDocHit>& recent, const QString& text, bool matchFolders);

class TDocsSearch {
public:
    explicit TDocsSearch(TDocsPage& page) : FPage(page) {}

    // ---- references and paths ----
    qint32 FoundRootIndex(const QString& rootId) const;
    QString RootPath(const QString& rootId) const;
    QString RefPath(const TDocRef& ref) const;
    // What RefPath answers now, for every folder the page knows of, to use off the UI thread.
    TRefPaths RefPathsNow() const;
    bool PathToRef(const QString& path, QString& rootId, QString& relPath, bool withLinks) const;
    QString LocationText(const QString& path) const;
    qint32 FavoriteIndexOf(const QString& path) const;
    bool TidyFavorites();
    QList<TDocHit> RecentMatches(const QString& text) const;

    // ---- what the main list shows ----
    void SearchTimerFired();
    void ShowCurrent();
    // What ShowCurrent would show is the Recent list (nothing typed, no place, collection,
    // trash or checklist).
    bool ShowsRecent() const;
    void ShowPath(const QString& path);
    void RunSearch(const QString& query, qint32 rootIndex, const QString& title);

    // ---- a new list of files ----
    // The main list made again for the page's new list of files: what it shows (Recent's
    // rows, a search's hits, a collection's rows, a folder's listing) is made on a worker
    // with the new list and the view as it is now (the preparation, on the UI thread, takes
    // the copies), and the UI thread puts in only what changed: nothing but the title where
    // the rows come out as shown (samePlaces: the new list found the places as the old one
    // did), else one fill. The answer is dropped when the list was filled since or a search
    // or listing replaced it; where only the view changed meanwhile, it is shown as
    // ShowCurrent shows it. Other views (a checklist, the Deleted list, one typed letter)
    // are shown by ShowCurrent at once, and the answer is empty.
    TListAgain PrepareAgainForNewList();
    TListAt ListAtNow() const;
    // True when an answer made for the list as at may be put in; false when it is dropped
    // (and the view shown as ShowCurrent shows it where only the view changed).
    bool TakesAnswer(const TListAt& at);
    // Kills the running search or folder listing (the page's end).
    void StopSearch();
    // The main list is being filled with a folder's files.
    bool FillingFolder() const { return FFillFolder; }

    // ---- the sort buttons ----
    QList<TDocHit> SortHits(const QList<TDocHit>& hits) const;
    void BuildSortBox(QWidget* parent);
    void HideSortBox();
    void ShowSortBox();
    void UpdateSortButtons();
    void HitSortClick(int index);

private:
    // A typed path's listing put into the list (rows: built for it already, else built here).
    void TakeListing(const QString& path, const TFolderListing& listing, TListRows* rows = nullptr);
    TListAgain AgainSearch(const QString& query, qint32 rootIndex);
    TListAgain AgainRecent();
    TListAgain AgainFolder(const QString& path);
    QString ViewKey() const;

    TDocsPage& FPage;
    IAlivePtr FSearchToken;       // the running search, folder listing or list made again
    bool FFillFolder = false;     // the main list is being filled with a folder's files
};

}  // namespace pelidor
