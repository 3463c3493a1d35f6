// Dragging with the left button on the page's own lists: a row of the main list, a favourite
// or a collection. A press arms, a move of 8 pixels starts the drag, and while it runs the
// page shows where a drop lands (a box around a target, a line between rows or tiles) and
// says what letting go will do. The release drops: moves, puts or adds items, reorders
// favourites and collection items, moves all picked items, or moves a collection.

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsRowModel.h"
#include "documents/page/pointer/DocsDragDrop.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/items/DocsShortcuts.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/tree/DocsBrowsing.h"

#include <QFileInfo>
#include <QFrame>
#include <QListView>

namespace pelidor {

namespace {

// The cast is unchecked, so a list passed here must have a TDocRowModel as its model.
TDocRowModel* ModelOf(QListView* list)
{
    return list ? static_cast<TDocRowModel*>(list->model()) : nullptr;
}

// The list's bounds in global coordinates.
QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Tests the whole widget, frame and scroll bars included, not just its viewport; a null or hidden
// widget is never under the point.
bool Over(const QWidget* widget, const QPoint& global)
{
    return widget && widget->isVisible() && GlobalRect(widget).contains(global);
}

}  // namespace

// ---- arming and starting ----------------------------------------------------------------------

void TDocsDragDrop::ListMouseDown(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                              const QPoint& global, bool doubleClick)
{
    // Cleared before the button is looked at, so a press of another button also ends what an
    // earlier press had armed.
    FPage.FDragDown = FPage.FDragging = FDragMulti = false;
    FPage.FCollDblTag = -1;
    if (!list || button != Qt::LeftButton)
        return;
    const qint32 row = FPage.Pointer().ItemAt(list, global);
    if (row < 0)
        return;
    // Forgets the previous drag's source. The returns further down leave the drag unarmed, because
    // FDragDown is set only at the very end.
    FDragKind = olNone;
    FDragIndex = FDragColl = -1;
    FDragPath.clear();
    const qint32 tag = ModelOf(list)->TagAt(row);
    if (list == FPage.FUi.FavList) {
        // The tag indexes both the shown paths and the profile's favourites, so it has to fit the
        // two lists.
        if (tag < 0 || tag >= FPage.FFavShown.size() || tag >= FPage.FProfile->Favorites.size())
            return;
        FDragKind = olFavorites;
        FDragIndex = tag;
        FDragPath = FPage.FFavShown[tag];
    } else if (list == FPage.FUi.List) {
        qint32 coll = -1;
        qint32 item = -1;
        // Such a row gets no FDragPath, so it can be dragged only as an item of a collection; if
        // it is not one, the press arms nothing.
        if (tag <= -1000 && FPage.CollShow().CollectionShown()) {
            if (!FPage.Moving().ItemOfRow(row, coll, item))
                return;
        } else {
            if (tag < 0 || tag >= FPage.FShown.size())
                return;
            FDragPath = FPage.FShown[tag];
            // A row that is no collection item keeps its path but leaves the kind at olNone. It
            // can still be added to a collection or to Favorites, while DropSlot gives it no place
            // among the rows.
            if (!FPage.Moving().ItemOfRow(row, coll, item))
                coll = item = -1;
        }
        if (item >= 0) {
            FDragKind = olCollection;
            FDragColl = coll;
            FDragIndex = item;
        }
        // Only a collection item can carry the picks, so for other rows the key made from -1 and
        // -1 has no effect on the result.
        FDragMulti = DragCarriesPicks(FDragKind == olCollection, FPage.Picking().PickedCount(),
                                      FPage.Picking().PickedKey(FPage.Picking().PickKey(coll, item)),
                                      shift.testFlag(Qt::ShiftModifier));
    } else if (list == FPage.FUi.Colls) {
        // Rows of the collections list carry 100000 plus the collection's index: tag 100002 is
        // collection 2. Tags outside that range cannot be dragged.
        if (tag < 100000 || tag >= 100000 + FPage.FProfile->Collections.size())
            return;
        if (doubleClick) {
            FPage.FCollDblTag = tag;  // its release folds the collection
            return;
        }
        FDragKind = olCollections;
        FDragIndex = tag - 100000;
    } else {
        return;
    }
    FDragList = list;
    FDragStart = global;
    FPage.FDragDown = true;
}

void TDocsDragDrop::ListMouseMove(QListView* list, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                              const QPoint& global)
{
    // Moves count only for the list that took the press. FDragList is a QPointer, so it turns null
    // if that list is destroyed, and the drag then goes no further.
    if (!FPage.FDragDown || !list || list != FDragList)
        return;
    if (!buttons.testFlag(Qt::LeftButton)) {
        // The button came up where the page did not see it.
        FPage.FDragDown = FPage.FDragging = false;
        HideDropMarks();
        return;
    }
    if (!FPage.FDragging) {
        // The distance matters only until the drag starts; after that, coming back close to the
        // press does not stop it.
        if (!DragMovedFar(FDragStart, global))
            return;
        FPage.FDragging = true;
        WriteLog(DragLogText(FDragKind == olCollections, FDragMulti, FPage.Picking().PickedCount()));
    }
    // The marks are worked out afresh on each move with the current Ctrl state, so the status text
    // follows the key from one move to the next.
    ShowDropMarks(global, shift.testFlag(Qt::ControlModifier));
}

// ---- where a drop lands -----------------------------------------------------------------------

QList<TSlotRow> TDocsDragDrop::SlotRows(QListView* list) const
{
    QList<TSlotRow> rows;
    TDocRowModel* model = ModelOf(list);
    const QPoint origin = list->viewport()->mapToGlobal(QPoint(0, 0));
    // Favourites take their slot from the row's tag and have no collection; in the other case the
    // slot is the item's index within its own collection. One list can therefore hold slots of
    // several collections, each numbered from its own start.
    const bool favorites = list == FPage.FUi.FavList && FDragKind == olFavorites;
    rows.reserve(model->Count());
    for (qint32 r = 0; r < model->Count(); ++r) {
        TSlotRow slot;
        if (favorites) {
            const qint32 tag = model->TagAt(r);
            if (tag >= 0 && tag < FPage.FProfile->Favorites.size())
                slot.Slot = tag;
        } else {
            qint32 coll = -1;
            qint32 item = -1;
            if (FPage.Moving().ItemOfRow(r, coll, item)) {
                slot.Slot = item;
                slot.Coll = coll;
            }
        }
        // Rows that are neither a favourite nor a collection item are no drop places and are left
        // out, so an item dropped near one goes by the item rows around it.
        if (slot.Slot < 0)
            continue;
        // visualRect answers in viewport coordinates; adding the viewport's global origin makes
        // the bounds comparable with the pointer's global point.
        const QRect cell = list->visualRect(model->index(r));
        slot.Rect = QRectF(cell.translated(origin));
        // Asked row by row, since the view is worked out from the row as well as from the model.
        slot.Tile = IsTileView(RowView(model->Row(r), model->View()));
        rows << slot;
    }
    return rows;
}

qint32 TDocsDragDrop::DropSlot(const QPoint& global, double& lineY, qint32& coll)
{
    // The results are reset before the early return, so a caller that gets -1 also has no
    // collection and no tile line.
    lineY = 0;
    coll = -1;
    FDropX = -1;
    if (FDragKind == olNone || !FDragList || !Over(FDragList, global))
        return -1;
    const TDropSpot spot = DropSpotAt(SlotRows(FDragList), QPointF(global));
    // The tile line's x and height go into fields rather than out parameters; ShowDropMarks reads
    // them right after this call.
    FDropX = spot.X;
    FDropH = spot.H;
    lineY = spot.LineY;
    coll = spot.Coll;
    return spot.Slot;
}

// Tells a real move or put from a plain add. A false result does not refuse the drop: FinishDrag
// then adds the dragged path to the collection if there is one. The index checks run before each
// IsLocked call and item lookup, so their order matters.
bool TDocsDragDrop::CanDropOnCollection(qint32 coll)
{
    const QList<TDocCollection>& colls = FPage.FProfile->Collections;
    const auto valid = [&colls](qint32 c) { return c >= 0 && c < colls.size(); };
    // For picked items only the target is checked here, not the items one by one, and their own
    // collection is accepted as the target.
    if (FDragMulti)
        return FPage.CollShow().CollectionShown() && valid(coll) && !FPage.FProfile->IsLocked(coll);
    if (FDragKind != olCollection || FDragList != FPage.FUi.List || FDragIndex < 0 ||
        !FPage.CollShow().CollectionShown())
        return false;
    if (!valid(FDragColl) || FPage.FProfile->IsLocked(FDragColl) || FDragIndex >= colls[FDragColl].Items.size())
        return false;
    if (!valid(coll) || coll == FDragColl || FPage.FProfile->IsLocked(coll))
        return false;
    // An ordinary item may go to any unlocked collection, but one with a checklist id only to a
    // collection for which SameOwnerTree holds.
    return colls[FDragColl].Items[FDragIndex].ChecklistId.isEmpty() || FPage.FProfile->SameOwnerTree(FDragColl, coll);
}

QString TDocsDragDrop::DragWhat() const
{
    return DragWhatText(FDragMulti, FPage.Picking().PickedCount());
}

// The collection whose row of the collections list lies under the point; -1 none.
static qint32 CollUnder(QListView* colls, const TDocRowModel& model, qint32 row, qint32 count)
{
    if (!colls || row < 0)
        return -1;
    const qint32 tag = model.TagAt(row);
    // The collections list may have rows with other tags; those count as no collection.
    return tag >= 100000 && tag < 100000 + count ? tag - 100000 : -1;
}

void TDocsDragDrop::ShowDropMarks(const QPoint& global, bool ctrl)
{
    // Starting from hidden marks means that each early return below leaves nothing shown. The
    // targets are then tried in the order FinishDrag uses for a single item: collection row,
    // Favorites, slot. Changing one order without the other would make the marks promise a
    // different drop.
    HideDropMarks();
    const auto line = [this](const QRect& bounds) {
        FPage.FUi.DropLine->setFixedSize(bounds.size());
        FPage.FUi.DropLine->move(bounds.topLeft());
        FPage.FUi.DropLine->show();
        FPage.FUi.DropLine->raise();
    };
    if (FDragKind == olCollections) {
        bool after = false;
        double y = 0;
        if (FPage.CollList().CollDropSpot(FDragIndex, global, after, y) < 0)
            return;
        // The line is 3 pixels high and centred on the gap: for y 200 it covers 199 to 201. The
        // point is mapped into the page because DropLine is placed in the page's coordinates.
        const QPoint left = FPage.mapFromGlobal(QPoint(FPage.FUi.Colls->mapToGlobal(QPoint(0, 0)).x(), int(y) - 1));
        line(QRect(left, QSize(FPage.FUi.Colls->width(), 3)));
        return;
    }
    const qint32 c = CollUnder(FPage.FUi.Colls, *FPage.FUi.CollModel, FPage.Pointer().ItemAt(FPage.FUi.Colls, global),
                               FPage.FProfile->Collections.size());
    if (c >= 0) {
        const bool can = CanDropOnCollection(c);
        // An item without a path that the collection does not take gets no box, because letting go
        // there would do nothing.
        if (!FDragPath.isEmpty() || can) {
            FPage.ShowStatus(DropOnCollText(DragWhat(), FPage.FProfile->Collections[c].Name, can, ctrl, FDragMulti),
                             false);
            const QRect cell = FPage.FUi.Colls->visualRect(
                FPage.FUi.CollModel->index(FPage.Pointer().ItemAt(FPage.FUi.Colls, global)));
            FPage.FUi.DropBox->setGeometry(
                QRect(FPage.mapFromGlobal(FPage.FUi.Colls->viewport()->mapToGlobal(cell.topLeft())), cell.size()));
            FPage.FUi.DropBox->show();
            FPage.FUi.DropBox->raise();
            return;
        }
    }
    // A drag that began in Favorites is left to the slot test below, since there it means a
    // reorder.
    if (!FDragPath.isEmpty() && FDragList != FPage.FUi.FavList && Over(FPage.FUi.FavList, global)) {
        FPage.FUi.DropBox->setGeometry(
            QRect(FPage.mapFromGlobal(FPage.FUi.FavList->mapToGlobal(QPoint(0, 0))), FPage.FUi.FavList->size()));
        FPage.FUi.DropBox->show();
        FPage.FUi.DropBox->raise();
        return;
    }
    double y = 0;
    qint32 coll = -1;
    // Has to run before the line is drawn, as it also fills FDropX and FDropH.
    if (DropSlot(global, y, coll) < 0)
        return;
    // Slots among favourites have collection -1, so reordering them shows the line without a text.
    const bool known = coll >= 0 && coll < FPage.FProfile->Collections.size();
    const QString name = known ? FPage.FProfile->Collections[coll].Name : QString();
    QString text;
    if (FDragMulti && known)
        text = DropSlotText(DragWhat(), name, true, false, ctrl);
    else if (FDragKind == olCollection && known && coll != FDragColl)
        text = DropSlotText(DragWhat(), name, false, true, ctrl);
    if (!text.isEmpty())
        FPage.ShowStatus(text, false);
    if (FDropX >= 0) {
        line(QRect(FPage.mapFromGlobal(QPoint(int(FDropX) - 1, int(y))), QSize(3, qMax(1, int(FDropH)))));
    } else {
        const QPoint left = FPage.mapFromGlobal(QPoint(FDragList->mapToGlobal(QPoint(0, 0)).x(), int(y) - 1));
        line(QRect(left, QSize(FDragList->width(), 3)));
    }
}

void TDocsDragDrop::HideDropMarks()
{
    // The status is cleared only when a mark was up, so a message from elsewhere survives a move
    // that had nothing to hide. This works because ShowDropMarks sets a text only together with a
    // box or a line.
    if (!FPage.FUi.DropBox->isHidden() || !FPage.FUi.DropLine->isHidden())
        FPage.ShowStatus({}, false);
    FPage.FUi.DropBox->hide();
    FPage.FUi.DropLine->hide();
}

// ---- letting go -------------------------------------------------------------------------------

void TDocsDragDrop::FinishDrag(const QPoint& global, bool copy)
{
    if (FDragMulti) {
        // Cleared before the drop, so DragCarriesPicked is already false while the items are being
        // moved.
        FDragMulti = false;
        DropPicked(global, copy);
        return;
    }
    if (FDragKind == olCollections) {
        bool after = false;
        double y = 0;
        const qint32 target = FPage.CollList().CollDropSpot(FDragIndex, global, after, y);
        if (target >= 0)
            FPage.CollList().MoveCollection(FDragIndex, target, after);
        FPage.FocusSearch();
        return;
    }
    const QString path = FDragPath;
    const qint32 c = CollUnder(FPage.FUi.Colls, *FPage.FUi.CollModel, FPage.Pointer().ItemAt(FPage.FUi.Colls, global),
                               FPage.FProfile->Collections.size());
    // This has to come before the add by path below: an item dragged out of a collection usually
    // has a path too, and would otherwise be added to the target without leaving its old place.
    if (c >= 0 && CanDropOnCollection(c)) {
        const QString id = FPage.FProfile->Collections[c].Id;
        // With Ctrl a folder is added by its path, while another item is put in as the very
        // reference its collection holds. Without Ctrl the item moves, with -1 in place of a slot.
        if (copy && FPage.CollShow().IsFolderItem(path))
            FPage.CollAdd().AddFolderToCollection(id, path);
        else if (copy)
            FPage.CollAdd().PutInCollection(id, FPage.FProfile->Collections[FDragColl].Items[FDragIndex]);
        else
            FPage.Moving().MoveItemTo(FDragIndex, id, FDragColl, -1, false);
        return;
    }
    // Reached by favourites, by rows that are no collection item and by items that cannot be moved
    // there. The source stays as it is whether Ctrl is held or not.
    if (c >= 0 && !path.isEmpty()) {
        const QString id = FPage.FProfile->Collections[c].Id;
        // The tests sort out the special kinds of path first; what is left is treated as a
        // document. Shortcuts and web links are looked up, and nothing is added when the lookup
        // fails.
        TDocRef ref;
        if (FPage.CollShow().IsFolderItem(path)) {
            FPage.CollAdd().AddFolderToCollection(id, path);
        } else if (IsChecklistKey(path)) {
            ref.ChecklistId = ChecklistIdOfKey(path);
            ref.At = docprofile::NowDays();
            FPage.CollAdd().PutInCollection(id, ref);
        } else if (IsComputersRef(path)) {
            if (FPage.Shortcuts().FindShortcutRef(ComputersRefKey(path), ref))
                FPage.CollAdd().PutInCollection(id, ref);
        } else if (IsWebLinkRef(path)) {
            if (FPage.WebLinks().FindWebLinkRef(WebLinkRefId(path), ref))
                FPage.CollAdd().PutInCollection(id, ref);
        } else {
            FPage.CollAdd().AddDocToCollection(id, path);
        }
        return;
    }
    if (!path.isEmpty() && FDragList != FPage.FUi.FavList && Over(FPage.FUi.FavList, global)) {
        // Paths that are no documents get an explanation instead, and the IsFavorite test keeps
        // ToggleFavorite from being called for a document that is a favourite already.
        if (FPage.CollShow().IsFolderItem(path) || FPage.Browsing().IsBrowsedFolder(path) || IsChecklistKey(path) ||
            IsComputersRef(path) || IsWebLinkRef(path))
            FPage.ShowStatus(QStringLiteral("Favorites are for documents; folders, checklists, Computers shortcuts and "
                                            "web links go in collections."),
                             false);
        else if (FPage.IsFavorite(path))
            FPage.ShowStatus(QFileInfo(path).fileName() + QStringLiteral(" is in favorites already."), false);
        else
            FPage.CollAdd().ToggleFavorite(path);
        FPage.FocusSearch();
        return;
    }
    double y = 0;
    qint32 coll = -1;
    const qint32 slot = DropSlot(global, y, coll);
    // No slot, a favourite, or the item's own collection: at most a reorder. ReorderTarget allows
    // for the item leaving its place first, so item 1 dropped at slot 4 goes to index 3, and item
    // 2 dropped at slot 2 or 3 stays at 2.
    if (slot < 0 || FDragKind != olCollection || coll < 0 || coll == FDragColl) {
        if (slot >= 0)
            FPage.Moving().MoveInOrder(FDragKind, FDragIndex, ReorderTarget(FDragIndex, slot), FDragColl);
        FPage.FocusSearch();
        return;
    }
    // The slot goes in unchanged, since taking the item out of another collection does not shift
    // the indexes of this one.
    FPage.Moving().MoveItemTo(FDragIndex, FPage.FProfile->Collections[coll].Id, FDragColl, slot, copy);
}

void TDocsDragDrop::DropPicked(const QPoint& global, bool keep)
{
    const qint32 c = CollUnder(FPage.FUi.Colls, *FPage.FUi.CollModel, FPage.Pointer().ItemAt(FPage.FUi.Colls, global),
                               FPage.FProfile->Collections.size());
    // A collection row comes first, then Favorites, then a slot among the rows. Unlike a single
    // item, the picks go to MovePicked without asking CanDropOnCollection.
    if (c >= 0) {
        FPage.Picking().MovePicked(c, -1, keep);
        return;
    }
    if (Over(FPage.FUi.FavList, global)) {
        // Ctrl makes no difference here, as keep is not passed on.
        FPage.Picking().PickedToFavorites(false);
        return;
    }
    double y = 0;
    qint32 coll = -1;
    const qint32 slot = DropSlot(global, y, coll);
    // The slot was read while the picked items were still in their places, and it is handed on
    // like that, without ReorderTarget.
    if (slot >= 0 && coll >= 0)
        FPage.Picking().MovePicked(coll, slot, keep);
    FPage.FocusSearch();
}

}  // namespace pelidor
