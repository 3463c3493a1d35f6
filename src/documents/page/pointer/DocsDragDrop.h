#pragma once
// Dragging with the left button on the Documents page's own lists: a row of the main list, a
// favourite or a collection. The part owns what is being dragged (its list, kind, index,
// collection and path, where the press was, whether it carries the picked items) and the last
// drop spot between tiles. The page keeps the pointer's own state (armed, running, the
// collections row of a double-click press), which its event filter reads, and the two drop
// markers it builds over its columns; the part moves and shows them. Everything runs on the
// UI thread; points are global pixels, so the marks follow the zoom as the lists lay out.

#include "documents/page/pointer/DocsDragRules.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

class QListView;

namespace pelidor {

class TDocsPage;

class TDocsDragDrop {
public:
    explicit TDocsDragDrop(TDocsPage& page) : FPage(page) {}
    TDocsDragDrop(const TDocsDragDrop&) = delete;
    TDocsDragDrop& operator=(const TDocsDragDrop&) = delete;

    // Dragging rows of the main list and Favorites, and collections (global points).
    void ListMouseDown(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global,
                       bool doubleClick = false);
    void ListMouseMove(QListView* list, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, const QPoint& global);
    // The index a drop at the point takes in the dragged kind's list (-1 none), the line's
    // global y and the collection of the slot.
    qint32 DropSlot(const QPoint& global, double& lineY, qint32& coll);
    bool CanDropOnCollection(qint32 coll);
    QString DragWhat() const;
    void ShowDropMarks(const QPoint& global, bool ctrl);
    void HideDropMarks();
    // The release at a global point: drops, with copy (Ctrl) putting instead of moving.
    void FinishDrag(const QPoint& global, bool copy);
    void DropPicked(const QPoint& global, bool keep);
    bool DragCarriesPicked() const { return FDragMulti; }

private:
    QList<TSlotRow> SlotRows(QListView* list) const;

    TDocsPage& FPage;
    QPointer<QListView> FDragList;
    TOrderList FDragKind = olNone;
    qint32 FDragIndex = -1;
    qint32 FDragColl = -1;
    QString FDragPath;
    QPoint FDragStart;
    bool FDragMulti = false;
    double FDropX = -1;
    double FDropH = 0;
};

}  // namespace pelidor
