#pragma once
// The Documents page's paths, folder listings, search and result order: the part turns
// references into paths on this computer and back, makes place lines, finds favourites by
// path, decides what the main list shows for the page's state, lists a typed folder from
// the disk, runs the search over the file index with descriptions and Recent first, and
// drives the four sort buttons of the results. The search box, the list, the sort buttons
// and the shown folder are the page's (its layout fits them); the part keeps the running
// search or listing and whether the list is being filled with a folder.
//
// A listing or search runs on a worker with copies and answers on the UI thread through a
// queued call that checks its token (a newer one, or the page's end, kills it) and the
// page's liveness. The sort buttons are sized in units, so they follow the zoom with the
// page's other controls.

#include "core/Async.h"
#include "core/Profile.h"
#include "documents/index/IndexSearch.h"

#include <QList>
#include <QString>

class QWidget;

namespace pelidor {

class TDocsPage;

// The key of a reference to no file (a checklist, a computers filter, a web link); empty for a file's.
QString NonFileRefKey(const TDocRef& ref);

class TDocsSearch {
public:
    explicit TDocsSearch(TDocsPage& page) : FPage(page) {}

    // ---- references and paths ----
    qint32 FoundRootIndex(const QString& rootId) const;
    QString RootPath(const QString& rootId) const;
    QString RefPath(const TDocRef& ref) const;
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
    TDocsPage& FPage;
    IAlivePtr FSearchToken;       // the running search or folder listing
    bool FFillFolder = false;     // the main list is being filled with a folder's files
};

}  // namespace pelidor
