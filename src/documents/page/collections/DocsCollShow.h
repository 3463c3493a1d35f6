#pragma once
// A shown collection and the Deleted list in the main list of the Documents page. This part
// owns the per-row tables of the shown collection (which item of which collection each row
// is, and its depth), which the moving, picking and sorting read; the shown collection's
// index, the Deleted list's flag and the rows' sheets and cells stay the page's. It opens a
// folder item, and puts back or deletes for good an entry of the Deleted list, each found
// again by id and deletion time when its menu action runs.
//
// A collection of more than kCollRowsOnWorker items has its rows built on a worker from
// copies of what they need (the profile, the folders' paths, the known dates and sizes, the
// favourites and descriptions); the list stays empty under the collection's title meanwhile,
// the preview keeps the pick, and the UI thread swaps the rows in unless the list was filled
// again since. A new list of files has the rows built on a worker too, the shown ones staying
// until the built ones come (and staying as they are where those come out the same).
// Everything else runs on the UI thread; file dates and sizes of the rows are read
// by the page's row statistics on workers. The rows are drawn by the page's row views, which
// follow the zoom.

#include "core/Async.h"
#include "documents/page/collections/DocsCollShowRules.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/reading/DocsSearch.h"

#include <QHash>
#include <QPoint>
#include <QSet>
#include <QString>

#include <functional>

namespace pelidor {

class TDocsPage;

class TDocsCollShow {
public:
    explicit TDocsCollShow(TDocsPage& page) : FPage(page) {}
    TDocsCollShow(const TDocsCollShow&) = delete;
    TDocsCollShow& operator=(const TDocsCollShow&) = delete;

    void ShowCollectionItems();
    // The shown collection's rows made again for a new list of files (token: the list's job,
    // which a search, listing or ShowCurrent kills): the input is taken now, the answer runs
    // on a worker and gives what puts the rows in on the UI thread, where the page still
    // shows the list as at, not at all where they come out as shown (samePlaces: the places
    // were found alike).
    std::function<TListAgain::TPut()> AgainForNewList(const IAlivePtr& token, const TListAt& at);
    bool CollectionShown();
    // The main list shows the collection (its kind and title), not yet another view.
    bool ListShows(qint32 coll) const;
    bool IsFolderItem(qint32 row) const;
    bool IsFolderItem(const QString& path) const;
    void OpenFolder(const QString& path);
    void ShowDeletedList();
    void ShowTrashMenu(qint32 index, const QPoint& at);
    void ClearCollectionRows();
    void KillListJobs();
    // The per-row tables of the shown collection (tests look at them).
    const TCollRowTables& CollTables() const { return FCollTables; }
    // True while a collection's rows are being built on a worker.
    bool Building() const { return bool(FBuild); }
    // Tests move the size from which the rows are built on a worker.
    void SetWorkerFrom(qint32 items) { FWorkerFrom = items; }

private:
    // The index of the Deleted list's entry now; -1 after saying that it went.
    qint32 TrashEntryAgain(const QString& id, double deletedAt);
    void PutBack(const QString& id, double deletedAt, const QString& name);
    void DeleteForGood(const QString& id, double deletedAt, const QString& name);

    // A document in a folder by its path below it (its key is the folder's part and the path).
    static bool IsFolderDocRef(const TDocRef& ref);
    // The part of the keys of the folder's documents before their paths; empty when it is not here.
    QString FolderPrefix(const QString& rootId) const;
    // The keys of the favourites.
    QSet<QString> Favorites() const;
    // The input of a build on a worker: copies only, nothing of the page.
    TCollShowInput WorkerInput(qint32 shown) const;
    // Puts built rows into the list and picks the row a move kept, else the kept item, else the first.
    void ShowBuiltRows(TCollShowRows built, const QString& keep, const TDocsMoving::TKeptRow& kept, qint32 shown);
    void StopBuild();
    // Builds the shown collection's rows on a worker while token lives; done takes them on
    // the UI thread. A failure is logged where failed answers true.
    void BuildOnWorker(const IAlivePtr& token, std::function<void(TCollShowRows& built)> done,
                       std::function<bool()> failed);

    TDocsPage& FPage;
    TCollRowTables FCollTables;
    qint32 FWorkerFrom = kCollRowsOnWorker;
    // The build on a worker under way: its token, the list's fill it follows, the pick it
    // keeps and the collection it is for.
    IAlivePtr FBuild;
    quint64 FBuildFill = 0;
    QString FBuildKeep, FBuildOf;
    TDocsMoving::TKeptRow FBuildKept;
    // The keys of the documents of the collection shown last (by its id), per folder id:
    // the folder's path they were made from, and each key by the path below the folder.
    struct TFolderKeys {
        QString Prefix;
        QHash<QString, QString> Keys;
    };
    QString FKeysOf;
    QHash<QString, TFolderKeys> FKeys;
};

}  // namespace pelidor
