#pragma once
// Sorting a shown collection of the Documents page, with every collection below it, or only
// its picked items, and the one step of undo of the last change of the collections. The part
// owns the undo record and the token of the sort whose dates or sizes are being read; the
// sort button and the collections themselves stay the page's. The sort menu and every change
// run on the UI thread; dates and sizes are read on a worker, and only the newest reading is
// applied, and only while the page lives and no item moved meanwhile. It draws nothing.

#include "core/Async.h"
#include "documents/page/collections/DocsSortRules.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;

namespace pelidor {

class TDocsPage;

class TDocsCollSort {
public:
    explicit TDocsCollSort(TDocsPage& page) : FPage(page) {}
    TDocsCollSort(const TDocsCollSort&) = delete;
    TDocsCollSort& operator=(const TDocsCollSort&) = delete;

    // The sort menu at a global point (queued): the six orders and the undo of the last change.
    void ShowSortMenu(const QPoint& at);
    std::function<void()> SortAction(int mode);
    // Sorts the picked items (two or more) in their places, else the shown collection and
    // every one below it; dates and sizes are read first on a worker.
    void StartSort(int mode);
    void ApplySort(int mode, const QList<TSortEntry>& entries);
    QString SortName(const TDocRef& ref) const;
    // The undo record of a change of the collections (indexes), and its "after" half.
    void RecordUndo(const QString& what, const QList<qint32>& colls);
    void RecordUndoAfter();
    QList<QList<TDocRef>> SnapshotItems(const QStringList& ids) const;
    void UndoLast();
    void SortButtonClick();
    // The collection's sort button shown or hidden.
    void ShowCollSort(bool show);
    const TCollUndo& LastUndo() const { return FUndo; }
    QPushButton* CollSortButton() const;

private:
    TDocsPage& FPage;
    TCollUndo FUndo;
    IAlivePtr FSortToken;  // the sort whose dates or sizes are being read
};

}  // namespace pelidor
