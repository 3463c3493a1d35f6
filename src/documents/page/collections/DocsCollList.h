#pragma once
// The collections list of the Documents page: its rows (a tile per collection in tree order,
// "New collection" and the Deleted entry), folding collections that hold others, the fold
// keys, moving a collection among its siblings and where a dragged one lands. The list view
// and its model are the page's (FColls, FCollModel), and so is the set of folded collection
// ids, which the page reads when it is made; this part keeps only the character a keypad fold
// key leaves behind.
//
// Everything runs on the UI thread. The rows are drawn by the page's row views, which follow
// the zoom themselves; the drop line's spot is worked out in the list's own pixels.

#include "app/EmbeddedPages.h"

#include <QChar>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace pelidor {

class TDocsPage;
class TDocRowModel;
struct TDocRow;

class TDocsCollList {
public:
    explicit TDocsCollList(TDocsPage& page) : FPage(page) {}
    TDocsCollList(const TDocsCollList&) = delete;
    TDocsCollList& operator=(const TDocsCollList&) = delete;

    void FillCollections();
    void CollectionOrder(QList<qint32>& order, QList<qint32>& depths) const;
    bool HasSubCollections(qint32 coll) const;
    bool IsFolded(qint32 coll) const;
    void SetFolded(qint32 coll, bool folded);
    void FoldAll(bool fold);
    void AddCollapseItems(QStringList& captions, TPageActions& actions, qint32 coll);
    QList<qint32> SiblingCollections(qint32 coll) const;
    void MoveCollection(qint32 from, qint32 target, bool after);
    // A key while the page is shown: the collections' fold keys; true when it was used.
    bool CollectionsKey(QWidget* focused, const QPoint& mouse, int& key, QString& text,
                        Qt::KeyboardModifiers shift);
    // A menu action that moves the collection before or after target (both found again by
    // their ids when it runs), then focuses the search.
    std::function<void()> CollMoveAction(qint32 from, qint32 target, bool after);
    // Where the dragged collection lands for a pointer at a global point: the collection it
    // lands before or after (-1 nowhere), and the line's global y.
    qint32 CollDropSpot(qint32 dragged, const QPoint& global, bool& after, double& y) const;
    const TDocRowModel& CollectionsModel() const;
    // The hint of the collections list at a point of its viewport: a sharing badge's, the
    // Deleted row's; empty elsewhere (the list's own hint).
    QString CollHintAt(const QPoint& at) const;

private:
    void SaveFolded();
    // fold: -1 no collections inside, 0 open, 1 folded.
    void AddCollTile(TDocRow& row, qint32 coll, qint32 depth, int fold) const;

    TDocsPage& FPage;
    QChar FFoldKeyChar;  // the character a keypad fold key leaves behind, to be swallowed
};

}  // namespace pelidor
