// Dragging with the left button on the page's own lists: a row of the main list, a favourite
// or a collection. A press arms, a move of 8 pixels starts the drag, and while it runs the
// page shows where a drop lands (a box around a target, a line between rows or tiles) and
// says what letting go will do. The release drops: moves, puts or adds items, reorders
// favourites and collection items, moves all picked items, or moves a collection.

#include "computers/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"

#include <QFileInfo>
#include <QFrame>
#include <QListView>

namespace pelidor {

namespace {

TDocRowModel* ModelOf(QListView* list)
{
    return list ? static_cast<TDocRowModel*>(list->model()) : nullptr;
}

// The list's bounds in global coordinates.
QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

bool Over(const QWidget* widget, const QPoint& global)
{
    return widget && widget->isVisible() && GlobalRect(widget).contains(global);
}

}  // namespace

// ---- arming and starting ----------------------------------------------------------------------

void TDocsPage::ListMouseDown(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                              const QPoint& global, bool doubleClick)
{
    FDragDown = FDragging = FDragMulti = false;
    FCollDblTag = -1;
    if (!list || button != Qt::LeftButton)
        return;
    const qint32 row = ItemAt(list, global);
    if (row < 0)
        return;
    FDragKind = olNone;
    FDragIndex = FDragColl = -1;
    FDragPath.clear();
    const qint32 tag = ModelOf(list)->TagAt(row);
    if (list == FFavList) {
        if (tag < 0 || tag >= FFavShown.size() || tag >= FProfile->Favorites.size())
            return;
        FDragKind = olFavorites;
        FDragIndex = tag;
        FDragPath = FFavShown[tag];
    } else if (list == FList) {
        qint32 coll = -1;
        qint32 item = -1;
        if (tag <= -1000 && CollectionShown()) {
            if (!ItemOfRow(row, coll, item))
                return;
        } else {
            if (tag < 0 || tag >= FShown.size())
                return;
            FDragPath = FShown[tag];
            if (!ItemOfRow(row, coll, item))
                coll = item = -1;
        }
        if (item >= 0) {
            FDragKind = olCollection;
            FDragColl = coll;
            FDragIndex = item;
        }
        FDragMulti = DragCarriesPicks(FDragKind == olCollection, PickedCount(), PickedKey(PickKey(coll, item)),
                                      shift.testFlag(Qt::ShiftModifier));
    } else if (list == FColls) {
        if (tag < 100000 || tag >= 100000 + FProfile->Collections.size())
            return;
        if (doubleClick) {
            FCollDblTag = tag;  // its release folds the collection
            return;
        }
        FDragKind = olCollections;
        FDragIndex = tag - 100000;
    } else {
        return;
    }
    FDragList = list;
    FDragStart = global;
    FDragDown = true;
}

void TDocsPage::ListMouseMove(QListView* list, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                              const QPoint& global)
{
    if (!FDragDown || !list || list != FDragList)
        return;
    if (!buttons.testFlag(Qt::LeftButton)) {
        // The button came up where the page did not see it.
        FDragDown = FDragging = false;
        HideDropMarks();
        return;
    }
    if (!FDragging) {
        if (!DragMovedFar(FDragStart, global))
            return;
        FDragging = true;
        WriteLog(QStringLiteral("Documents: dragging a document."));
    }
    ShowDropMarks(global, shift.testFlag(Qt::ControlModifier));
}

// ---- where a drop lands -----------------------------------------------------------------------

QList<TSlotRow> TDocsPage::SlotRows(QListView* list) const
{
    QList<TSlotRow> rows;
    TDocRowModel* model = ModelOf(list);
    const QPoint origin = list->viewport()->mapToGlobal(QPoint(0, 0));
    const bool favorites = list == FFavList && FDragKind == olFavorites;
    rows.reserve(model->Count());
    for (qint32 r = 0; r < model->Count(); ++r) {
        TSlotRow slot;
        if (favorites) {
            const qint32 tag = model->TagAt(r);
            if (tag >= 0 && tag < FProfile->Favorites.size())
                slot.Slot = tag;
        } else {
            qint32 coll = -1;
            qint32 item = -1;
            if (ItemOfRow(r, coll, item)) {
                slot.Slot = item;
                slot.Coll = coll;
            }
        }
        if (slot.Slot < 0)
            continue;
        const QRect cell = list->visualRect(model->index(r));
        slot.Rect = QRectF(cell.translated(origin));
        slot.Tile = IsTileView(RowView(model->Row(r), model->View()));
        rows << slot;
    }
    return rows;
}

qint32 TDocsPage::DropSlot(const QPoint& global, double& lineY, qint32& coll)
{
    lineY = 0;
    coll = -1;
    FDropX = -1;
    if (FDragKind == olNone || !FDragList || !Over(FDragList, global))
        return -1;
    const TDropSpot spot = DropSpotAt(SlotRows(FDragList), QPointF(global));
    FDropX = spot.X;
    FDropH = spot.H;
    lineY = spot.LineY;
    coll = spot.Coll;
    return spot.Slot;
}

bool TDocsPage::CanDropOnCollection(qint32 coll)
{
    const QList<TDocCollection>& colls = FProfile->Collections;
    const auto valid = [&colls](qint32 c) { return c >= 0 && c < colls.size(); };
    if (FDragMulti)
        return CollectionShown() && valid(coll) && !FProfile->IsLocked(coll);
    if (FDragKind != olCollection || FDragList != FList || FDragIndex < 0 || !CollectionShown())
        return false;
    if (!valid(FDragColl) || FProfile->IsLocked(FDragColl) || FDragIndex >= colls[FDragColl].Items.size())
        return false;
    if (!valid(coll) || coll == FDragColl || FProfile->IsLocked(coll))
        return false;
    return colls[FDragColl].Items[FDragIndex].ChecklistId.isEmpty() || FProfile->SameOwnerTree(FDragColl, coll);
}

QString TDocsPage::DragWhat() const
{
    return DragWhatText(FDragMulti, PickedCount());
}

// The collection whose row of the collections list lies under the point; -1 none.
static qint32 CollUnder(QListView* colls, const TDocRowModel& model, qint32 row, qint32 count)
{
    if (!colls || row < 0)
        return -1;
    const qint32 tag = model.TagAt(row);
    return tag >= 100000 && tag < 100000 + count ? tag - 100000 : -1;
}

void TDocsPage::ShowDropMarks(const QPoint& global, bool ctrl)
{
    HideDropMarks();
    const auto line = [this](const QRect& bounds) {
        FDropLine->setFixedSize(bounds.size());
        FDropLine->move(bounds.topLeft());
        FDropLine->show();
        FDropLine->raise();
    };
    if (FDragKind == olCollections) {
        bool after = false;
        double y = 0;
        if (CollDropSpot(FDragIndex, global, after, y) < 0)
            return;
        const QPoint left = mapFromGlobal(QPoint(FColls->mapToGlobal(QPoint(0, 0)).x(), int(y) - 1));
        line(QRect(left, QSize(FColls->width(), 3)));
        return;
    }
    const qint32 c = CollUnder(FColls, *FCollModel, ItemAt(FColls, global), FProfile->Collections.size());
    if (c >= 0) {
        const bool can = CanDropOnCollection(c);
        if (!FDragPath.isEmpty() || can) {
            ShowStatus(DropOnCollText(DragWhat(), FProfile->Collections[c].Name, can, ctrl, FDragMulti), false);
            const QRect cell = FColls->visualRect(FCollModel->index(ItemAt(FColls, global)));
            FDropBox->setGeometry(QRect(mapFromGlobal(FColls->viewport()->mapToGlobal(cell.topLeft())), cell.size()));
            FDropBox->show();
            FDropBox->raise();
            return;
        }
    }
    if (!FDragPath.isEmpty() && FDragList != FFavList && Over(FFavList, global)) {
        FDropBox->setGeometry(QRect(mapFromGlobal(FFavList->mapToGlobal(QPoint(0, 0))), FFavList->size()));
        FDropBox->show();
        FDropBox->raise();
        return;
    }
    double y = 0;
    qint32 coll = -1;
    if (DropSlot(global, y, coll) < 0)
        return;
    const bool known = coll >= 0 && coll < FProfile->Collections.size();
    const QString name = known ? FProfile->Collections[coll].Name : QString();
    QString text;
    if (FDragMulti && known)
        text = DropSlotText(DragWhat(), name, true, false, ctrl);
    else if (FDragKind == olCollection && known && coll != FDragColl)
        text = DropSlotText(DragWhat(), name, false, true, ctrl);
    if (!text.isEmpty())
        ShowStatus(text, false);
    if (FDropX >= 0) {
        line(QRect(mapFromGlobal(QPoint(int(FDropX) - 1, int(y))), QSize(3, qMax(1, int(FDropH)))));
    } else {
        const QPoint left = mapFromGlobal(QPoint(FDragList->mapToGlobal(QPoint(0, 0)).x(), int(y) - 1));
        line(QRect(left, QSize(FDragList->width(), 3)));
    }
}

void TDocsPage::HideDropMarks()
{
    if (!FDropBox->isHidden() || !FDropLine->isHidden())
        ShowStatus({}, false);
    FDropBox->hide();
    FDropLine->hide();
}

// ---- letting go -------------------------------------------------------------------------------

void TDocsPage::FinishDrag(const QPoint& global, bool copy)
{
    if (FDragMulti) {
        FDragMulti = false;
        DropPicked(global, copy);
        return;
    }
    if (FDragKind == olCollections) {
        bool after = false;
        double y = 0;
        const qint32 target = CollDropSpot(FDragIndex, global, after, y);
        if (target >= 0)
            MoveCollection(FDragIndex, target, after);
        FocusSearch();
        return;
    }
    const QString path = FDragPath;
    const qint32 c = CollUnder(FColls, *FCollModel, ItemAt(FColls, global), FProfile->Collections.size());
    if (c >= 0 && CanDropOnCollection(c)) {
        const QString id = FProfile->Collections[c].Id;
        if (copy && IsFolderItem(path))
            AddFolderToCollection(id, path);
        else if (copy)
            PutInCollection(id, FProfile->Collections[FDragColl].Items[FDragIndex]);
        else
            MoveItemTo(FDragIndex, id, FDragColl, -1, false);
        return;
    }
    if (c >= 0 && !path.isEmpty()) {
        const QString id = FProfile->Collections[c].Id;
        TDocRef ref;
        if (IsFolderItem(path)) {
            AddFolderToCollection(id, path);
        } else if (IsChecklistKey(path)) {
            ref.ChecklistId = ChecklistIdOfKey(path);
            ref.At = docprofile::NowDays();
            PutInCollection(id, ref);
        } else if (IsComputersRef(path)) {
            if (FindShortcutRef(ComputersRefKey(path), ref))
                PutInCollection(id, ref);
        } else if (IsWebLinkRef(path)) {
            if (FindWebLinkRef(WebLinkRefId(path), ref))
                PutInCollection(id, ref);
        } else {
            AddDocToCollection(id, path);
        }
        return;
    }
    if (!path.isEmpty() && FDragList != FFavList && Over(FFavList, global)) {
        if (IsFolderItem(path) || IsBrowsedFolder(path) || IsChecklistKey(path) || IsComputersRef(path) ||
            IsWebLinkRef(path))
            ShowStatus(QStringLiteral("Favorites are for documents; folders, checklists, Computers shortcuts and web "
                                      "links go in collections."),
                       false);
        else if (IsFavorite(path))
            ShowStatus(QFileInfo(path).fileName() + QStringLiteral(" is in favorites already."), false);
        else
            ToggleFavorite(path);
        FocusSearch();
        return;
    }
    double y = 0;
    qint32 coll = -1;
    const qint32 slot = DropSlot(global, y, coll);
    if (slot < 0 || FDragKind != olCollection || coll < 0 || coll == FDragColl) {
        if (slot >= 0)
            MoveInOrder(FDragKind, FDragIndex, ReorderTarget(FDragIndex, slot), FDragColl);
        FocusSearch();
        return;
    }
    MoveItemTo(FDragIndex, FProfile->Collections[coll].Id, FDragColl, slot, copy);
}

void TDocsPage::DropPicked(const QPoint& global, bool keep)
{
    const qint32 c = CollUnder(FColls, *FCollModel, ItemAt(FColls, global), FProfile->Collections.size());
    if (c >= 0) {
        MovePicked(c, -1, keep);
        return;
    }
    if (Over(FFavList, global)) {
        PickedToFavorites(false);
        return;
    }
    double y = 0;
    qint32 coll = -1;
    const qint32 slot = DropSlot(global, y, coll);
    if (slot >= 0 && coll >= 0)
        MovePicked(coll, slot, keep);
    FocusSearch();
}

}  // namespace pelidor
