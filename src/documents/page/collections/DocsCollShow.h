#pragma once
// A shown collection and the Deleted list in the main list of the Documents page. This part
// owns the per-row tables of the shown collection (which item of which collection each row
// is, and its depth), which the moving, picking and sorting read; the shown collection's
// index, the Deleted list's flag and the rows' sheets and cells stay the page's. It opens a
// folder item, and puts back or deletes for good an entry of the Deleted list, each found
// again by id and deletion time when its menu action runs.
//
// Everything runs on the UI thread; file dates and sizes of the rows are read by the page's
// row statistics on workers. The rows are drawn by the page's row views, which follow the zoom.

#include "documents/page/collections/DocsCollShowRules.h"

#include <QHash>
#include <QPoint>
#include <QString>

namespace pelidor {

class TDocsPage;

class TDocsCollShow {
public:
    explicit TDocsCollShow(TDocsPage& page) : FPage(page) {}
    TDocsCollShow(const TDocsCollShow&) = delete;
    TDocsCollShow& operator=(const TDocsCollShow&) = delete;

    void ShowCollectionItems();
    bool CollectionShown();
    bool IsFolderItem(qint32 row) const;
    bool IsFolderItem(const QString& path) const;
    void OpenFolder(const QString& path);
    void ShowDeletedList();
    void ShowTrashMenu(qint32 index, const QPoint& at);
    void ClearCollectionRows();
    void KillListJobs();
    // The per-row tables of the shown collection (tests look at them).
    const TCollRowTables& CollTables() const { return FCollTables; }

private:
    // The index of the Deleted list's entry now; -1 after saying that it went.
    qint32 TrashEntryAgain(const QString& id, double deletedAt);
    void PutBack(const QString& id, double deletedAt, const QString& name);
    void DeleteForGood(const QString& id, double deletedAt, const QString& name);

    TDocsPage& FPage;
    TCollRowTables FCollTables;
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
