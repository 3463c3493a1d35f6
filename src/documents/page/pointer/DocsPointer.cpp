// The pointer and the keys on the page's lists: one mouse-up handler for the lists that
// hands each click to the handler of its row's list, right clicks from the window, the star
// and "..." marks of the hovered row, and the search box's keys. Every action a click
// starts is queued and runs after the input event, only while the page lives.

#include "documents/page/pointer/DocsPointer.h"

#include "documents/page/DocsPage.h"

#include "app/shell/Desktop.h"
#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "look/HoverHelper.h"
#include "look/Pointer.h"
#include "look/Zoom.h"
#include "checklists/ChecklistView.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollList.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/collections/DocsMoving.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsShortcuts.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/pointer/DocsDragDrop.h"
#include "documents/page/pointer/DocsPicking.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/tree/DocsBrowsing.h"
#include "documents/preview/FilePreview.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTimer>

namespace pelidor {

using namespace docs;

namespace {

// A point no list's viewport contains. Given to HoverRow it finds no row, which takes the marks
// off.
const QPoint kFarAway(-100000, -100000);

// Hands the events of the lists' viewports and the search box to the page.
class TPointerFilter final : public QObject {
public:
    TPointerFilter(QObject* parent, std::function<bool(QObject*, QEvent*)> handle)
        : QObject(parent),
          FHandle(std::move(handle))
    {
    }

protected:
    // The handler's answer goes to Qt as it is: true keeps the event from the widget, false lets
    // it through.
    bool eventFilter(QObject* watched, QEvent* event) override { return FHandle(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> FHandle;
};

// The cast is unchecked, so this may be used only with lists whose model is a TDocRowModel, as the
// page's four lists are treated here. A null list gives null.
TDocRowModel* ModelOf(QListView* list)
{
    return list ? static_cast<TDocRowModel*>(list->model()) : nullptr;
}

// Text for the log, in window coordinates, so that a logged point does not depend on where the
// window stands on the screen.
QString PointText(QWidget* at, const QPoint& global)
{
    const QPoint point = at->window()->mapFromGlobal(global);
    return QString::asprintf("%.0f,%.0f", double(point.x()), double(point.y()));
}

}  // namespace

// ---- hooking up -------------------------------------------------------------------------------

TDocsPointer::TDocsPointer(TDocsPage& page) : FPage(page) {}

// Puts one filter on the search box and the four lists' viewports, and tells them apart by the
// watched object. The widgets must exist by now, since they are used without a check at the end.
void TDocsPointer::HookPointer()
{
    FFilter = new TPointerFilter(&FPage, [this](QObject* watched, QEvent* event) {
        if (watched == FPage.FUi.SearchBox) {
            if (event->type() == QEvent::MouseButtonPress)
                FNewWord = false;  // the technician places the cursor in the text
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            // A key that SearchKeyDown uses never reaches the box. For any other key
            // TypedAfterClick may first put in a space; the event then goes on, and the box types
            // the letter itself.
            if (SearchKeyDown(key->key(), key->modifiers())) {
                FNewWord = false;
                return true;
            }
            TypedAfterClick(key->text(), key->modifiers());
            return false;
        }
        QListView* list = nullptr;
        // Mouse events of a list view arrive at its viewport, not at the view, so the viewport is
        // what is compared.
        for (QListView* each : {FPage.FUi.List, FPage.FUi.FavList, FPage.FUi.Places, FPage.FUi.Colls})
            if (each && watched == each->viewport())
                list = each;
        if (!list)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            FPage.DragDrop().ListMouseMove(list, mouse->buttons(), mouse->modifiers(),
                                           mouse->globalPosition().toPoint());
            return mouse->buttons() != Qt::NoButton;  // the list's own drag selection stays out
        }
        // Everything else, such as painting and the wheel, goes on to the list untouched.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // Qt sends a double click as press, release, double click, release. The second press
        // therefore comes as MouseButtonDblClick and must be handled with the presses, or the last
        // release would have no press before it.
        if (type == QEvent::MouseButtonRelease)
            ListMouseUp(list, mouse->button(), mouse->modifiers(), global);
        else  // the second press of a double click on a collection is recorded: its release folds it
            FPage.DragDrop().ListMouseDown(list, mouse->button(), mouse->modifiers(), global,
                                           type == QEvent::MouseButtonDblClick);
        // The page picks and opens on the release; the list's own press handling (picking at once,
        // starting its own drags) stays out.
        return true;
    });
    FPage.FUi.SearchBox->installEventFilter(FFilter);
    for (QListView* list : {FPage.FUi.List, FPage.FUi.FavList, FPage.FUi.Places, FPage.FUi.Colls})
        list->viewport()->installEventFilter(FFilter);
}

void TDocsPointer::Unhook()
{
    // Deleting an event filter also takes it off every object it watched, so nothing has to be
    // removed one by one. With the pointer set to null a second call does nothing.
    delete FFilter;
    FFilter = nullptr;
}

// The way by which handlers put off work that may open menus or refill the very list whose event
// is being handled. Standard exceptions are logged here so that a failed action does not throw
// into the event loop.
void TDocsPage::Later(std::function<void()> action)
{
    DeliverToUi(FAlive, [action = std::move(action)] {
        try {
            action();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: a click's action failed: ") + QString::fromUtf8(e.what()));
        }
    });
}

// ---- rows under the pointer -------------------------------------------------------------------

qint32 TDocsPointer::ItemAt(QListView* list, const QPoint& global) const
{
    // The row under a screen point, or -1 for a hidden list, a point outside the viewport or the
    // empty space beyond the rows.
    if (!list || !list->isVisible())
        return -1;
    QWidget* port = list->viewport();
    const QPoint at = port->mapFromGlobal(global);
    // indexAt takes points beyond the viewport too and could answer with a row that is scrolled
    // out of sight.
    if (!port->rect().contains(at))
        return -1;
    const QModelIndex index = list->indexAt(at);
    return index.isValid() ? index.row() : -1;
}

// Works out the row's layout again to tell which part of it the point hits. The point counts from
// the row's top left corner, in sizes without the zoom, as the callers prepare it.
TRowZones TDocsPointer::ZonesAt(QListView* list, qint32 row, const QPointF& at)
{
    TDocRowModel* model = ModelOf(list);
    if (!model || row < 0 || row >= model->Count())
        return {};
    const TDocRow data = model->Row(row);
    const double zoom = ContentZoomScale();
    const QRect cell = list->visualRect(model->index(row));
    // The cell is measured in screen pixels and the layout in unzoomed ones: 300 wide at a zoom of
    // 1.5 becomes 200.
    const QRectF rect(0, 0, cell.width() / zoom, cell.height() / zoom);
    const TDocView view = RowView(data, model->View());
    // Whether there is an icon is an input of the layout, so it must be found out here before the
    // zones can be told.
    const bool icon = !IsTileView(view) && RowHasKind(data) && !FPage.RowIcon(data, RowIconSize(data, view)).isNull();
    const TRowParts parts = RowLayout(data, model->View(), rect, model->Tile(), model->Scale(), icon);
    // The last argument says whether this row has the hover marks now, so the star and "..." are
    // judged by what the row really shows.
    return RowZonesAt(parts, at, list == FStarList && model->MarksRow() == row);
}

// Marks show in one list at a time. The list that had them must lose them before FStarList is
// changed, or they would stay there. A null list takes them off altogether.
void TDocsPointer::SetMarksRow(QListView* list, qint32 row)
{
    if (FStarList && FStarList != list)
        ModelOf(FStarList)->SetMarksRow(-1);
    FStarList = list;
    if (list)
        ModelOf(list)->SetMarksRow(row);
}

void TDocsPointer::HoverRow(const QPoint& global)
{
    QListView* list = nullptr;
    qint32 row = -1;
    for (QListView* each : {FPage.FUi.List, FPage.FUi.FavList}) {
        // Rows with a negative tag stand for no document in these lists and get no marks; the
        // search then goes on to the other list.
        const qint32 found = ItemAt(each, global);
        if (found >= 0 && ModelOf(each)->TagAt(found) >= 0) {
            list = each;
            row = found;
            break;
        }
    }
    // This runs for every pointer move, so an unchanged row, or still no row at all, ends here
    // without touching the models.
    if (list == FStarList && (!list || ModelOf(list)->MarksRow() == row))
        return;
    SetMarksRow(list, row);
}

void TDocsPointer::TrackStarRows(THoverHelper& hover)
{
    // The tracker belongs to the hover helper and may be called after the page is gone. The
    // QPointer turns null then.
    const QPointer<TDocsPage> self(&FPage);
    hover.AddTracker([self](QWidget* control, const QPoint& windowPoint) {
        if (!self)
            return;
        try {
            // Only a control inside one of the two lists counts. Anywhere else the far point is
            // passed on, so leaving a list clears its marks.
            const bool over =
                control && (self->FUi.List->isAncestorOf(control) || self->FUi.FavList->isAncestorOf(control));
            self->Pointer().HoverRow(over ? self->window()->mapToGlobal(windowPoint) : kFarAway);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: showing a row's marks: ") + QString::fromUtf8(e.what()));
        }
    });
}

// ---- clicks -----------------------------------------------------------------------------------

bool TDocsPointer::IsSecondClick(const QString& path)
{
    // The page acts on releases, so a second click is judged here from the path, the setting, the
    // time now and the double-click time, and not from Qt's double-click event.
    return FClick.IsSecondClick(path, FPage.FProfile->OpenDoubleClick, TickCount(), DoubleClickTime());
}

void TDocsPointer::ListMouseUp(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global)
{
    if (!list || button == Qt::RightButton)
        return;  // right clicks come through RightClickAt
    // The press is over with any left release, so the flag is dropped whether or not a drag came
    // of it. Without a drag the release goes on below as a click.
    if (FPage.FDragDown && button == Qt::LeftButton) {
        FPage.FDragDown = false;
        if (FPage.FDragging) {
            // The release that ends a drag is no click.
            FPage.FDragging = false;
            FPage.DragDrop().HideDropMarks();
            // Ctrl counts as it is held at the release, not as it was at the press.
            FPage.DragDrop().FinishDrag(global, shift.testFlag(Qt::ControlModifier));
            return;
        }
    }
    // The row is the one under the release. A release on empty space does nothing and keeps the
    // picks.
    const qint32 row = ItemAt(list, global);
    if (row < 0)
        return;
    const qint32 tag = ModelOf(list)->TagAt(row);
    WriteLog(QStringLiteral("Documents: click at %1, row %2 (tag %3).").arg(PointText(list, global)).arg(row).arg(tag));
    const QRect cell = list->visualRect(ModelOf(list)->index(row));
    // Makes the point relative to the row and takes the zoom out, as ZonesAt needs it: 90 pixels
    // from the row's edge at a zoom of 1.5 become 60.
    const QPointF at = QPointF(list->viewport()->mapFromGlobal(global) - cell.topLeft()) / ContentZoomScale();
    if (list == FPage.FUi.List)
        ListRowMouseUp(row, button, shift, at, global);
    else if (list == FPage.FUi.FavList)
        FavRowMouseUp(row, button, at, global);
    else
        PlaceRowMouseUp(list, row, button, at, global);
}

// Gives whether the click fell on something of the page. The folder tree and an open checklist are
// asked before the lists, and the first that takes the click ends the search.
bool TDocsPointer::RightClickAt(const QPoint& global)
{
    if (FPage.Browsing().TreeRightClickAt(global))
        return true;
    if (FPage.FUi.Checklist && FPage.FUi.Checklist->RightClickAt(QPointF(FPage.window()->mapFromGlobal(global))))
        return true;
    const std::pair<QListView*, const char*> lists[] = {{FPage.FUi.List, "documents"},
                                                        {FPage.FUi.FavList, "favorites"},
                                                        {FPage.FUi.Places, "places"},
                                                        {FPage.FUi.Colls, "collections"}};
    for (const auto& [list, name] : lists) {
        // Tests the whole list with its frame and scroll bars, while ItemAt below looks at the
        // viewport alone. A right click on a scroll bar thus counts as handled, on no row.
        if (!list || !list->isVisible() || !QRect(list->mapToGlobal(QPoint(0, 0)), list->size()).contains(global))
            continue;
        const qint32 row = ItemAt(list, global);
        if (row < 0) {
            WriteLog(QStringLiteral("Documents: right-click at %1 in the %2 list, on no row.")
                         .arg(PointText(list, global), QLatin1String(name)));
            return true;
        }
        WriteLog(QStringLiteral("Documents: right-click at %1 in the %2 list, row %3 (tag %4).")
                     .arg(PointText(list, global), QLatin1String(name))
                     .arg(row)
                     .arg(ModelOf(list)->TagAt(row)));
        // From here the click goes the same way as a release in ListMouseUp, but without
        // modifiers, so a right click with Ctrl held does not change the picks as a left one does.
        const QRect cell = list->visualRect(ModelOf(list)->index(row));
        const QPointF at = QPointF(list->viewport()->mapFromGlobal(global) - cell.topLeft()) / ContentZoomScale();
        if (list == FPage.FUi.List)
            ListRowMouseUp(row, Qt::RightButton, Qt::NoModifier, at, global);
        else if (list == FPage.FUi.FavList)
            FavRowMouseUp(row, Qt::RightButton, at, global);
        else
            PlaceRowMouseUp(list, row, Qt::RightButton, at, global);
        return true;
    }
    return false;
}

// The order of the steps matters: trash rows, then clicks that change the picks, then the menu of
// several picks, and only then the plain click that picks this row alone, previews it and may
// start an action.
void TDocsPointer::ListRowMouseUp(qint32 row, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPointF& at,
                               const QPoint& global)
{
    const qint32 tag = FPage.FUi.ListModel->TagAt(row);
    // Tags from 200000 up are rows of the trash, so 200003 is its entry 3. Either button opens the
    // menu there.
    if (tag >= 200000) {
        FPage.Later([this, tag, global] { FPage.CollShow().ShowTrashMenu(tag - 200000, global); });
        return;
    }
    FNewWord = true;
    const bool left = button == Qt::LeftButton;
    const TRowZones zones = ZonesAt(FPage.FUi.List, row, at);
    // A left click on "..." is treated as a right click from here on.
    const bool menu = button == Qt::RightButton || (left && zones.OnMore);
    const bool coll = FPage.CollShow().CollectionShown();
    // Several rows are picked in a collection and among the documents of a search alike.
    const bool picks = FPage.Picking().CanPick();
    const QString pickKey = FPage.Picking().PickKeyOfRow(row);
    // Such a click changes the picks and nothing else: no preview and no opening. A row without a
    // key goes on as a plain click.
    if (picks && left && (shift & (Qt::ControlModifier | Qt::ShiftModifier)) && !pickKey.isEmpty()) {
        FPage.Picking().PickWithKeys(row, shift);
        return;
    }
    // Must come before PickOnly, which would reduce the picks to this row. A menu asked for on a
    // row outside the picks does go there, and so acts on that row alone.
    if (picks && FPage.Picking().PickedCount() > 1 && FPage.Picking().PickedKey(pickKey) && menu) {
        FPage.Later([this, global] { FPage.Picking().ShowMultiMenu(global); });
        return;
    }
    if (picks)
        FPage.Picking().PickOnly(row);
    FPage.PreviewPane().PreviewRow(row);
    qint32 itemColl = -1;
    qint32 item = -1;
    // The two indexes mean something only when this is true, so every use below depends on it.
    const bool inColl = coll && FPage.Moving().ItemOfRow(row, itemColl, item);
    // A collection's document that was not found has no path to open or preview as an action. The
    // right button offers its menu, any other click explains the state.
    if (tag <= -1000 && inColl) {
        if (button == Qt::RightButton)
            FPage.Later([this, item, global, itemColl] { FPage.Moving().ShowMissingMenu(item, global, itemColl); });
        else
            FPage.ShowStatus(QStringLiteral("This document was not found on this computer. "
                                      "Right-click it to take it out "
                                      "of the collection."),
                       true);
        return;
    }
    // The other negative tags have no entry in FShown, and a tag beyond its end is out of date.
    if (tag < 0 || tag >= FPage.FShown.size())
        return;
    TRowAction action;
    action.Path = FPage.FShown[tag];
    action.At = global;
    action.List = inColl ? olCollection : olNone;
    // The place in the collection goes along so that the menus know which item they are about.
    // Outside a collection -1 stands for none.
    action.Index = inColl ? item : -1;
    action.Coll = inColl ? itemColl : -1;
    action.Sheet = FPage.Opening().RowSheetCell(tag, action.Cell);
    const QModelIndex index = FPage.FUi.ListModel->index(row);
    FPage.FUi.List->setCurrentIndex(index);
    FPage.FUi.List->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    TRowClick click;
    click.Kind =
        RowKindOf(action.Path, FPage.Browsing().IsBrowsedFolder(action.Path), coll, FPage.CollShow().IsFolderItem(row));
    click.Button = button;
    click.Zones = zones;
    click.HasMore = FPage.FUi.ListModel->Row(row).More;
    const QString path = action.Path;
    // The second-click test is handed over as a function, so ListRowAction decides whether it is
    // asked at all for this button and zone.
    action.Do = ListRowAction(click, [this, path] { return IsSecondClick(path); });
    // The menu of a browsed folder gets no list and no item, so it does not act on a place in the
    // collection.
    if (action.Do == TRowDo::FolderMenu && click.Kind == TRowKind::BrowsedFolder) {
        action.List = olNone;
        action.Index = action.Coll = -1;
    }
    if (action.Do != TRowDo::Nothing)
        QueueRowAction(action);
}

void TDocsPointer::FavRowMouseUp(qint32 row, Qt::MouseButton button, const QPointF& at, const QPoint& global)
{
    const qint32 tag = FPage.FUi.FavModel->TagAt(row);
    // The tag is used as an index into both the shown paths and the stored favourites, so it has
    // to fit both.
    if (tag < 0 || tag >= FPage.FFavShown.size() || tag >= FPage.FProfile->Favorites.size())
        return;
    const QString path = FPage.FFavShown[tag];
    const QString rel = FPage.FProfile->Favorites[tag].RelPath;
    const qint32 index = tag;
    FNewWord = true;
    const TRowZones zones = ZonesAt(FPage.FUi.FavList, row, at);
    // "..." continues as a right click and so reaches the same menu below.
    if (button == Qt::LeftButton && zones.OnMore) {
        button = Qt::RightButton;
    } else if (button == Qt::LeftButton && zones.OnStar) {
        FPage.Later([this, index, rel] {
            // The removal runs later, when the list may have changed. If favourite 2 has gone
            // meanwhile, number 3 now stands at 2 with another RelPath, and nothing is removed.
            if (index < FPage.FProfile->Favorites.size() && FPage.FProfile->Favorites[index].RelPath == rel) {
                FPage.FProfile->Favorites.removeAt(index);
                FPage.ShowStatus(QStringLiteral("Removed ") + QFileInfo(rel).fileName() + QStringLiteral(" from favorites."),
                           false);
                FPage.SaveProfile();
                FPage.FillFavorites();
                FPage.Search().ShowCurrent();
            }
            FPage.FocusSearch();
        });
        return;
    }
    TRowAction action;
    action.Path = path;
    action.At = global;
    action.List = olFavorites;
    action.Index = index;
    if (button == Qt::LeftButton) {
        // Picking a file for the preview is worth doing only while something shows it, the pane or
        // a popped-out window that follows.
        if (!path.isEmpty() && (FPage.FUi.Preview->isVisible() || FPage.PreviewPane().FollowingPopOut()))
            FPage.PreviewPane().SetPick(path);
        // An empty path means the file is missing, which is told before anything tries to open it.
        // A click on the picture opens the list of apps; elsewhere the first click only picks and
        // the second opens.
        if (path.isEmpty()) {
            FPage.ShowStatus(QFileInfo(rel).fileName() + QStringLiteral(" was not found on this computer."), true);
        } else if (zones.OnPicture) {
            action.Do = TRowDo::AppDrop;
            QueueRowAction(action);
        } else if (IsSecondClick(path)) {
            action.Do = TRowDo::Open;
            QueueRowAction(action);
        }
        return;
    }
    // Left clicks have returned by now, so this leaves out the remaining buttons, and all menus
    // when the window offers none.
    if (button != Qt::RightButton || !FPage.FHost.TextMenu)
        return;
    if (!path.isEmpty()) {
        action.Do = TRowDo::DocMenu;
        QueueRowAction(action);
        return;
    }
    // A missing favourite has no path for the document menu to work on, so it gets a small one
    // that can still remove or move it.
    QStringList items{QStringLiteral("Remove from favorites")};
    TPageActions actions{[this, rel] {
        // The entry is found by its RelPath when the action runs, not by the index from the click,
        // since the list can change while the menu is open. One entry is removed at most.
        for (qint32 i = FPage.FProfile->Favorites.size() - 1; i >= 0; --i) {
            if (FPage.FProfile->Favorites[i].RelPath == rel) {
                FPage.FProfile->Favorites.removeAt(i);
                FPage.SaveProfile();
                FPage.FillFavorites();
                break;
            }
        }
        FPage.FocusSearch();
    }};
    FPage.Moving().AddMoveItems(items, actions, olFavorites, index);
    const QPointF point = FPage.window()->mapFromGlobal(global);
    FPage.Later([this, items, actions, point] { FPage.FHost.TextMenu(items, actions, point); });
}

// Serves the places and the collections alike, told apart by tag: 100000 and up are collections, 0
// and up places, and the small negative ones fixed entries such as the trash.
void TDocsPointer::PlaceRowMouseUp(QListView* list, qint32 row, Qt::MouseButton button, const QPointF& at,
                                const QPoint& global)
{
    const qint32 tag = ModelOf(list)->TagAt(row);
    const bool left = button == Qt::LeftButton;
    // The timer is stopped and the box's signals are held back while it is cleared, so that
    // emptying it does not start a search of its own beside the refill that follows.
    const auto emptySearch = [this] {
        FPage.FUi.SearchTimer->stop();
        const QSignalBlocker quiet(FPage.FUi.SearchBox);
        FPage.FUi.SearchBox->clear();
    };
    const auto refill = [this] {
        FPage.Later([this] {
            FPage.FillPlaces();
            FPage.Search().ShowCurrent();
            FPage.FocusSearch();
        });
    };
    if (tag == -4 && left) {
        FPage.Later([this, emptySearch] {
            FPage.NavChanged();
            FPage.Checklists().HideChecklist();
            // The trash, a collection and a place exclude each other, so setting one resets the
            // other two. The branches below do the same.
            FPage.FTrashShown = true;
            FPage.SetShownCollIndex(-1);
            FPage.SetShownPlaceIndex(-1);
            emptySearch();
            FPage.FillPlaces();
            FPage.Search().ShowCurrent();
            FPage.FocusSearch();
        });
    } else if (tag == -3 && left) {
        FPage.Later([this] { FPage.CollAdd().NewCollection(); });
    } else if (tag >= 100000) {
        // The tag carries the collection's index: 100004 is collection 4.
        const qint32 i = tag - 100000;
        const TRowCollTile& mark = ModelOf(list)->Row(row).Coll;
        const auto toggle = [this, i] {
            FPage.Later([this, i] {
                FPage.CollList().SetFolded(i, !FPage.CollList().IsFolded(i));
                FPage.FocusSearch();
            });
        };
        // Set at the second press of a double click. The first click has shown the collection
        // already, so this release folds it instead, and only on the row that was pressed. A
        // collection without any below it has nothing to fold.
        if (left && FPage.FCollDblTag == tag) {
            FPage.FCollDblTag = -1;
            if (FPage.CollList().HasSubCollections(i))
                toggle();
        } else if (left && mark.Fold >= 0 && OnFoldMark(at.x(), mark.Depth)) {
            toggle();
        } else if (left) {
            FPage.NavChanged();
            FPage.Checklists().HideChecklist();
            FPage.FTrashShown = false;
            // The shown state changes at once and the lists are filled after the event, so the
            // rows are not replaced while their click is still being handled.
            FPage.SetShownCollIndex(i);
            FPage.SetShownPlaceIndex(-1);
            emptySearch();
            refill();
        } else if (button == Qt::RightButton) {
            FPage.Later([this, i, global] { FPage.CollAdd().ShowCollectionMenu(i, global); });
        }
    } else if (tag == -2 && left) {
        if (FPage.FHost.ShowSettings)
            FPage.Later([this] { FPage.FHost.ShowSettings(); });
    } else if (tag >= 0 && left) {
        FPage.NavChanged();
        FPage.Checklists().HideChecklist();
        FPage.FTrashShown = false;
        // Place indexes lie one below the tag: tag 3 is place 2, and tag 0 gives -1, no single
        // place. The search text is not cleared here, unlike for a collection, so it goes on
        // applying to the new place.
        FPage.SetShownPlaceIndex(tag - 1);
        FPage.SetShownCollIndex(-1);
        refill();
    } else if (tag >= 1 && button == Qt::RightButton && FPage.FHost.TextMenu) {
        // Tag 0 has no folder of its own, which is why this menu starts at tag 1.
        const qint32 root = tag - 1;
        const QString folder =
            root < FPage.FProfile->Roots.size() ? FPage.Search().RootPath(FPage.FProfile->Roots[root].Id) : QString();
        const IAlivePtr alive = FPage.FAlive;
        const QStringList items{QStringLiteral("Open folder (in the file manager)"),
                                QStringLiteral("Add to a collection..."), QStringLiteral("Change folders in Settings...")};
        TPageActions actions;
        // Actions are matched to the captions by position, so an entry that cannot be used gets a
        // null action instead of being left out.
        if (folder.isEmpty()) {
            actions << nullptr << nullptr;
        } else {
            actions << [this, alive, folder] {
                // The outcome is an error text; an empty one means the folder was opened.
                OpenDocument(alive, folder, [this, folder](const QString& outcome) {
                    if (outcome.isEmpty())
                        return;
                    WriteLog(QStringLiteral("Documents: could not open the folder ") + folder + QStringLiteral(": ") + outcome);
                    FPage.ShowStatus(QStringLiteral("Could not open ") + folder + QStringLiteral(": ") + outcome, true);
                });
            };
            actions << [this, folder, global] { FPage.CollAdd().ShowCollectionPicker(folder, true, global); };
        }
        actions << (FPage.FHost.ShowSettings ? std::function<void()>([this] { FPage.FHost.ShowSettings(); }) : nullptr);
        const QPointF point = FPage.window()->mapFromGlobal(global);
        FPage.Later([this, items, actions, point] { FPage.FHost.TextMenu(items, actions, point); });
    }
}

// ---- what a click starts ----------------------------------------------------------------------

void TDocsPointer::QueueRowAction(const TRowAction& action)
{
    // The action is copied into the queued call, so it still holds after the click's handler has
    // returned.
    FPage.Later([this, action] { RunRowAction(action); });
}

void TDocsPointer::RunRowAction(const TRowAction& a)
{
    // The listener, if one is set, hears of the action before it runs, while the page is still as
    // the click found it.
    if (OnRowAction)
        OnRowAction(a);
    switch (a.Do) {
    case TRowDo::Nothing: break;
    case TRowDo::ChecklistMenu: FPage.Checklists().ShowChecklistRowMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    // For checklists, shortcuts and web links Path holds a key and not a file path, so the id is
    // taken out of it first.
    case TRowDo::OpenChecklist: FPage.Checklists().OpenChecklist(ChecklistIdOfKey(a.Path)); break;
    case TRowDo::ShortcutMenu: FPage.Shortcuts().ShowShortcutMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::OpenShortcut: FPage.Shortcuts().OpenShortcut(ComputersRefKey(a.Path)); break;
    case TRowDo::WebLinkMenu: FPage.WebLinks().ShowWebLinkMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::OpenWebLink: FPage.WebLinks().OpenWebLink(WebLinkRefId(a.Path)); break;
    case TRowDo::FolderMenu: FPage.CollAdd().ShowFolderMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::BrowseTo: FPage.Browsing().BrowseTo(a.Path); break;
    case TRowDo::OpenFolder: FPage.CollShow().OpenFolder(a.Path); break;
    case TRowDo::DocMenu: FPage.DocMenu().ShowDocMenu(a.Path, a.At, a.List, a.Index, a.Sheet, a.Cell, a.Coll); break;
    case TRowDo::AppDrop: FPage.DocMenu().ShowAppDrop(a.Path, a.At); break;
    case TRowDo::ToggleFavorite:
        FPage.CollAdd().ToggleFavorite(a.Path);
        FPage.FocusSearch();
        break;
    case TRowDo::Open: FPage.Opening().OpenPath(a.Path, false, a.Sheet, a.Cell); break;
    }
}

void TDocsPointer::OpenSelectedRow(qint32 row)
{
    // No selection comes in as a negative row and ends as tag -1, so nothing opens.
    const qint32 tag = row >= 0 && row < FPage.FUi.ListModel->Count() ? FPage.FUi.ListModel->TagAt(row) : -1;
    if (tag < 0 || tag >= FPage.FShown.size())
        return;
    if (OnRowAction) {
        TRowAction action;
        action.Do = TRowDo::Open;
        action.Path = FPage.FShown[tag];
        // Here Index is the place in FShown, while a clicked row puts the collection item there. A
        // listener cannot read the two alike.
        action.Index = tag;
        OnRowAction(action);
    }
    FPage.Opening().OpenRow(tag);
}

// ---- the search box's keys --------------------------------------------------------------------

bool TDocsPointer::SearchKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // isHidden asks whether the checklist itself was hidden, so it still counts as open while the
    // whole window is out of sight.
    const bool checklist = FPage.FUi.Checklist && !FPage.FUi.Checklist->isHidden();
    // These keys would move or open rows of the list behind the checklist, so they are used up
    // without doing anything.
    if (checklist && (enter || key == Qt::Key_Up || key == Qt::Key_Down))
        return true;
    // Ctrl with Alt is left out because some keyboards type characters that way. Among found
    // documents Ctrl+A goes to the box and selects its text.
    if (key == Qt::Key_A && shift.testFlag(Qt::ControlModifier) && !shift.testFlag(Qt::AltModifier) &&
        FPage.CollShow().CollectionShown() && !checklist) {
        FPage.Picking().PickAll();
        return true;
    }
    if (enter) {
        if (FPage.FUi.SearchTimer->isActive()) {
            // A search is due: it runs now, and its fill opens the row it selects.
            FPage.FUi.SearchTimer->stop();
            // Raised before ShowCurrent, so that the flag is already set when the fill comes.
            FPage.FOpenWhenFilled = true;
            FPage.Search().ShowCurrent();
        } else {
            OpenSelectedRow(FPage.SelectedRow());
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Escape undoes one thing at a time. With a search text and several picks, the first press
        // empties the box, the next can let the picks go, and when neither is left the key is
        // passed on.
        if (!FPage.FUi.SearchBox->text().isEmpty()) {
            FPage.FUi.SearchTimer->stop();
            {
                const QSignalBlocker quiet(FPage.FUi.SearchBox);
                FPage.FUi.SearchBox->clear();
            }
            FPage.Search().ShowCurrent();
            return true;
        }
        if (FPage.Picking().CanPick() && FPage.Picking().PickedCount() > 1) {
            FPage.Picking().ClearPicks();
            return true;
        }
        return false;
    }
    const bool tiles = FPage.FListView == dvTiles || FPage.FListView == dvPictures;
    // In the tile views Up and Down move by a whole line of tiles: with 4 columns, Down goes from
    // row 1 to row 5. In the other views the step is 1.
    const int columns =
        tiles ? TileColumns(FPage.FUi.List->viewport()->width(), FPage.FUi.List->gridSize().width()) : 1;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        MoveAndPick(shift, [this, key, columns] { FPage.StepSelection(key == Qt::Key_Down ? columns : -columns); });
        return true;
    }
    // Home, End, PageUp and PageDown move in the list, as a file manager's do; with Shift they
    // pick the rows passed over.
    static const QHash<int, TListJump> jumps{{Qt::Key_Home, TListJump::Home},
                                             {Qt::Key_End, TListJump::End},
                                             {Qt::Key_PageUp, TListJump::PageUp},
                                             {Qt::Key_PageDown, TListJump::PageDown}};
    const auto jump = jumps.constFind(key);
    // Keypad keys carry a modifier of their own, which must not count. With Ctrl or Alt held the
    // jump keys stay with the search box.
    const Qt::KeyboardModifiers others = shift & ~Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier);
    if (jump == jumps.constEnd() || checklist || others != Qt::NoModifier)
        return false;
    const QListView* list = FPage.FUi.List;
    const qint32 selected = FPage.SelectedRow();
    // Tiles share one grid height. Elsewhere the selected row is measured, or the first one when
    // nothing is selected, since -1 names no row.
    const int rowHeight = tiles ? list->gridSize().height()
                                : list->visualRect(FPage.FUi.ListModel->index(std::max(0, selected))).height();
    const qint32 page = PageRows(list->viewport()->height(), rowHeight, columns);
    MoveAndPick(shift, [this, selected, jump, page] {
        FPage.MoveSelectionTo(JumpRow(FPage.FUi.ListModel->List(), selected, *jump, page));
    });
    return true;
}

// Runs a move of the selection and lets the picks follow it, so that the arrow keys and the jumps
// pick in the same way.
void TDocsPointer::MoveAndPick(Qt::KeyboardModifiers shift, const std::function<void()>& move)
{
    const bool picks = FPage.Picking().CanPick();
    const bool withShift = shift.testFlag(Qt::ShiftModifier);
    // The anchor must be set before the move, while the starting row is still selected. From row
    // 3, Shift+Down picks rows 3 and 4, and a second press rows 3 to 5, because the anchor stays
    // at 3.
    if (withShift && picks)
        FPage.Picking().AnchorPicks(FPage.Picking().PickKeyOfRow(FPage.SelectedRow()));
    move();
    // The selection now stands on the new row. Without Shift that row alone is picked and becomes
    // the next anchor; with Shift a row without a key leaves the picks as they were.
    if (picks) {
        if (withShift)
            FPage.Picking().PickWithKeys(FPage.SelectedRow(), Qt::ShiftModifier);
        else
            FPage.Picking().PickOnly(FPage.SelectedRow());
    }
}

void TDocsPointer::TypedAfterClick(const QString& text, Qt::KeyboardModifiers shift)
{
    // Keys that type nothing, such as Shift itself, come with an empty text and leave the flag
    // standing for the letter that follows.
    if (!FNewWord || text.isEmpty())
        return;
    // Dropped before the tests below, so the first key with a text uses it up even when no space
    // is needed, and the letters after it are never split.
    FNewWord = false;
    // A letter typed after a click on a row starts a new word of the search: glued onto the
    // old text it would find nothing. A selected text is replaced as usual.
    QLineEdit* box = FPage.FUi.SearchBox;
    const QString now = box->text();
    // Shift is allowed, since it makes capitals; the other modifiers make the key a command.
    const bool letter = text.at(0).isPrint() && !text.at(0).isSpace() &&
                        !(shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // With "pump" in the box and the cursor at its end, typing "v" gives "pump v". Nothing is put
    // in when the text is blank, already ends in a space, or the cursor stands elsewhere in it.
    if (!letter || box->hasSelectedText() || now.trimmed().isEmpty() || now.endsWith(QLatin1Char(' ')) ||
        box->cursorPosition() != now.size())
        return;
    box->insert(QStringLiteral(" "));
}

// Each change starts the wait anew, so the search comes due only once typing has paused for the
// timer's interval. Enter in SearchKeyDown cuts that wait short.
void TDocsPointer::SearchTyping()
{
    FPage.FLastKeyTick = TickCount();
    FPage.FUi.SearchTimer->stop();
    FPage.FUi.SearchTimer->start();
}

}  // namespace pelidor
