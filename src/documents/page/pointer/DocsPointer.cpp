// The pointer and the keys on the page's lists: one mouse-up handler for the lists that
// hands each click to the handler of its row's list, right clicks from the window, the star
// and "..." marks of the hovered row, and the search box's keys. Every action a click
// starts is queued and runs after the input event, only while the page lives.

#include "documents/page/DocsPage.h"

#include "app/shell/Desktop.h"
#include "computers/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/page/collections/DocsCollListRules.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "look/HoverHelper.h"
#include "look/Pointer.h"
#include "look/Zoom.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTimer>

namespace pelidor {

using namespace docs;

namespace {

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
    bool eventFilter(QObject* watched, QEvent* event) override { return FHandle(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> FHandle;
};

TDocRowModel* ModelOf(QListView* list)
{
    return list ? static_cast<TDocRowModel*>(list->model()) : nullptr;
}

QString PointText(QWidget* at, const QPoint& global)
{
    const QPoint point = at->window()->mapFromGlobal(global);
    return QString::asprintf("%.0f,%.0f", double(point.x()), double(point.y()));
}

}  // namespace

// ---- hooking up -------------------------------------------------------------------------------

void TDocsPage::HookPointer()
{
    FPointer = new TPointerFilter(this, [this](QObject* watched, QEvent* event) {
        if (watched == FSearch) {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            return SearchKeyDown(key->key(), key->modifiers());
        }
        QListView* list = nullptr;
        for (QListView* each : {FList, FFavList, FPlaces, FColls})
            if (each && watched == each->viewport())
                list = each;
        if (!list)
            return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            ListMouseMove(list, mouse->buttons(), mouse->modifiers(), mouse->globalPosition().toPoint());
            return mouse->buttons() != Qt::NoButton;  // the list's own drag selection stays out
        }
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonRelease)
            ListMouseUp(list, mouse->button(), mouse->modifiers(), global);
        else  // the second press of a double click on a collection is recorded: its release folds it
            ListMouseDown(list, mouse->button(), mouse->modifiers(), global, type == QEvent::MouseButtonDblClick);
        // The page picks and opens on the release; the list's own press handling (picking at once,
        // starting its own drags) stays out.
        return true;
    });
    FSearch->installEventFilter(FPointer);
    for (QListView* list : {FList, FFavList, FPlaces, FColls})
        list->viewport()->installEventFilter(FPointer);
}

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

qint32 TDocsPage::ItemAt(QListView* list, const QPoint& global) const
{
    if (!list || !list->isVisible())
        return -1;
    QWidget* port = list->viewport();
    const QPoint at = port->mapFromGlobal(global);
    if (!port->rect().contains(at))
        return -1;
    const QModelIndex index = list->indexAt(at);
    return index.isValid() ? index.row() : -1;
}

TRowZones TDocsPage::ZonesAt(QListView* list, qint32 row, const QPointF& at)
{
    TDocRowModel* model = ModelOf(list);
    if (!model || row < 0 || row >= model->Count())
        return {};
    const TDocRow data = model->Row(row);
    const double zoom = ContentZoomScale();
    const QRect cell = list->visualRect(model->index(row));
    const QRectF rect(0, 0, cell.width() / zoom, cell.height() / zoom);
    const TDocView view = RowView(data, model->View());
    const bool icon = !IsTileView(view) && !data.Ext.isEmpty() && !RowIcon(data, RowIconSize(data, view)).isNull();
    const TRowParts parts = RowLayout(data, model->View(), rect, model->Tile(), model->Scale(), icon);
    return RowZonesAt(parts, at, list == FStarList && model->MarksRow() == row);
}

void TDocsPage::SetMarksRow(QListView* list, qint32 row)
{
    if (FStarList && FStarList != list)
        ModelOf(FStarList)->SetMarksRow(-1);
    FStarList = list;
    if (list)
        ModelOf(list)->SetMarksRow(row);
}

void TDocsPage::HoverRow(const QPoint& global)
{
    QListView* list = nullptr;
    qint32 row = -1;
    for (QListView* each : {FList, FFavList}) {
        const qint32 found = ItemAt(each, global);
        if (found >= 0 && ModelOf(each)->TagAt(found) >= 0) {
            list = each;
            row = found;
            break;
        }
    }
    if (list == FStarList && (!list || ModelOf(list)->MarksRow() == row))
        return;
    SetMarksRow(list, row);
}

void TDocsPage::TrackStarRows(THoverHelper& hover)
{
    const QPointer<TDocsPage> self(this);
    hover.AddTracker([self](QWidget* control, const QPoint& windowPoint) {
        if (!self)
            return;
        try {
            const bool over = control && (self->FList->isAncestorOf(control) || self->FFavList->isAncestorOf(control));
            self->HoverRow(over ? self->window()->mapToGlobal(windowPoint) : kFarAway);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: showing a row's marks: ") + QString::fromUtf8(e.what()));
        }
    });
}

// ---- clicks -----------------------------------------------------------------------------------

bool TDocsPage::IsSecondClick(const QString& path)
{
    return FClick.IsSecondClick(path, FProfile->OpenDoubleClick, TickCount(), DoubleClickTime());
}

void TDocsPage::ListMouseUp(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global)
{
    if (!list || button == Qt::RightButton)
        return;  // right clicks come through RightClickAt
    if (FDragDown && button == Qt::LeftButton) {
        FDragDown = false;
        if (FDragging) {
            // The release that ends a drag is no click.
            FDragging = false;
            HideDropMarks();
            FinishDrag(global, shift.testFlag(Qt::ControlModifier));
            return;
        }
    }
    const qint32 row = ItemAt(list, global);
    if (row < 0)
        return;
    const qint32 tag = ModelOf(list)->TagAt(row);
    WriteLog(QStringLiteral("Documents: click at %1, row %2 (tag %3).").arg(PointText(list, global)).arg(row).arg(tag));
    const QRect cell = list->visualRect(ModelOf(list)->index(row));
    const QPointF at = QPointF(list->viewport()->mapFromGlobal(global) - cell.topLeft()) / ContentZoomScale();
    if (list == FList)
        ListRowMouseUp(row, button, shift, at, global);
    else if (list == FFavList)
        FavRowMouseUp(row, button, at, global);
    else
        PlaceRowMouseUp(list, row, button, at, global);
}

bool TDocsPage::RightClickAt(const QPoint& global)
{
    if (TreeRightClickAt(global))
        return true;
    if (FCheck && FCheck->RightClickAt(QPointF(window()->mapFromGlobal(global))))
        return true;
    const std::pair<QListView*, const char*> lists[] = {
        {FList, "documents"}, {FFavList, "favorites"}, {FPlaces, "places"}, {FColls, "collections"}};
    for (const auto& [list, name] : lists) {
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
        const QRect cell = list->visualRect(ModelOf(list)->index(row));
        const QPointF at = QPointF(list->viewport()->mapFromGlobal(global) - cell.topLeft()) / ContentZoomScale();
        if (list == FList)
            ListRowMouseUp(row, Qt::RightButton, Qt::NoModifier, at, global);
        else if (list == FFavList)
            FavRowMouseUp(row, Qt::RightButton, at, global);
        else
            PlaceRowMouseUp(list, row, Qt::RightButton, at, global);
        return true;
    }
    return false;
}

void TDocsPage::ListRowMouseUp(qint32 row, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPointF& at,
                               const QPoint& global)
{
    const qint32 tag = FListModel->TagAt(row);
    if (tag >= 200000) {
        Later([this, tag, global] { ShowTrashMenu(tag - 200000, global); });
        return;
    }
    const bool left = button == Qt::LeftButton;
    const TRowZones zones = ZonesAt(FList, row, at);
    const bool menu = button == Qt::RightButton || (left && zones.OnMore);
    const bool coll = CollectionShown();
    const QString pickKey = PickKeyOfRow(row);
    if (coll && left && (shift & (Qt::ControlModifier | Qt::ShiftModifier)) && !pickKey.isEmpty()) {
        PickWithKeys(row, shift);
        return;
    }
    if (coll && PickedCount() > 1 && PickedKey(pickKey) && menu) {
        Later([this, global] { ShowMultiMenu(global); });
        return;
    }
    if (coll)
        PickOnly(row);
    PreviewRow(row);
    qint32 itemColl = -1;
    qint32 item = -1;
    const bool inColl = coll && ItemOfRow(row, itemColl, item);
    if (tag <= -1000 && inColl) {
        if (button == Qt::RightButton)
            Later([this, item, global, itemColl] { ShowMissingMenu(item, global, itemColl); });
        else
            ShowStatus(QStringLiteral("This document was not found on this computer. "
                                      "Right-click it to take it out "
                                      "of the collection."),
                       true);
        return;
    }
    if (tag < 0 || tag >= FShown.size())
        return;
    TRowAction action;
    action.Path = FShown[tag];
    action.At = global;
    action.List = inColl ? olCollection : olNone;
    action.Index = inColl ? item : -1;
    action.Coll = inColl ? itemColl : -1;
    action.Sheet = RowSheetCell(tag, action.Cell);
    const QModelIndex index = FListModel->index(row);
    FList->setCurrentIndex(index);
    FList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    TRowClick click;
    click.Kind = RowKindOf(action.Path, IsBrowsedFolder(action.Path), coll, IsFolderItem(row));
    click.Button = button;
    click.Zones = zones;
    click.HasMore = FListModel->Row(row).More;
    const QString path = action.Path;
    action.Do = ListRowAction(click, [this, path] { return IsSecondClick(path); });
    if (action.Do == TRowDo::FolderMenu && click.Kind == TRowKind::BrowsedFolder) {
        action.List = olNone;
        action.Index = action.Coll = -1;
    }
    if (action.Do != TRowDo::Nothing)
        QueueRowAction(action);
}

void TDocsPage::FavRowMouseUp(qint32 row, Qt::MouseButton button, const QPointF& at, const QPoint& global)
{
    const qint32 tag = FFavModel->TagAt(row);
    if (tag < 0 || tag >= FFavShown.size() || tag >= FProfile->Favorites.size())
        return;
    const QString path = FFavShown[tag];
    const QString rel = FProfile->Favorites[tag].RelPath;
    const qint32 index = tag;
    const TRowZones zones = ZonesAt(FFavList, row, at);
    if (button == Qt::LeftButton && zones.OnMore) {
        button = Qt::RightButton;
    } else if (button == Qt::LeftButton && zones.OnStar) {
        Later([this, index, rel] {
            if (index < FProfile->Favorites.size() && FProfile->Favorites[index].RelPath == rel) {
                FProfile->Favorites.removeAt(index);
                ShowStatus(QStringLiteral("Removed ") + QFileInfo(rel).fileName() + QStringLiteral(" from favorites."),
                           false);
                SaveProfile();
                FillFavorites();
                ShowCurrent();
            }
            FocusSearch();
        });
        return;
    }
    TRowAction action;
    action.Path = path;
    action.At = global;
    action.List = olFavorites;
    action.Index = index;
    if (button == Qt::LeftButton) {
        if (!path.isEmpty() && (FPreview->isVisible() || FollowingPopOut()))
            SetPick(path);
        if (path.isEmpty()) {
            ShowStatus(QFileInfo(rel).fileName() + QStringLiteral(" was not found on this computer."), true);
        } else if (zones.OnPicture) {
            action.Do = TRowDo::AppDrop;
            QueueRowAction(action);
        } else if (IsSecondClick(path)) {
            action.Do = TRowDo::Open;
            QueueRowAction(action);
        }
        return;
    }
    if (button != Qt::RightButton || !FHost.TextMenu)
        return;
    if (!path.isEmpty()) {
        action.Do = TRowDo::DocMenu;
        QueueRowAction(action);
        return;
    }
    QStringList items{QStringLiteral("Remove from favorites")};
    TPageActions actions{[this, rel] {
        for (qint32 i = FProfile->Favorites.size() - 1; i >= 0; --i) {
            if (FProfile->Favorites[i].RelPath == rel) {
                FProfile->Favorites.removeAt(i);
                SaveProfile();
                FillFavorites();
                break;
            }
        }
        FocusSearch();
    }};
    AddMoveItems(items, actions, olFavorites, index);
    const QPointF point = window()->mapFromGlobal(global);
    Later([this, items, actions, point] { FHost.TextMenu(items, actions, point); });
}

void TDocsPage::PlaceRowMouseUp(QListView* list, qint32 row, Qt::MouseButton button, const QPointF& at,
                                const QPoint& global)
{
    const qint32 tag = ModelOf(list)->TagAt(row);
    const bool left = button == Qt::LeftButton;
    const auto emptySearch = [this] {
        FSearchTimer->stop();
        const QSignalBlocker quiet(FSearch);
        FSearch->clear();
    };
    const auto refill = [this] {
        Later([this] {
            FillPlaces();
            ShowCurrent();
            FocusSearch();
        });
    };
    if (tag == -4 && left) {
        Later([this, emptySearch] {
            NavChanged();
            HideChecklist();
            FTrashShown = true;
            SetShownCollIndex(-1);
            SetShownPlaceIndex(-1);
            emptySearch();
            FillPlaces();
            ShowCurrent();
            FocusSearch();
        });
    } else if (tag == -3 && left) {
        Later([this] { NewCollection(); });
    } else if (tag >= 100000) {
        const qint32 i = tag - 100000;
        const TRowCollTile& mark = ModelOf(list)->Row(row).Coll;
        const auto toggle = [this, i] {
            Later([this, i] {
                SetFolded(i, !IsFolded(i));
                FocusSearch();
            });
        };
        if (left && FCollDblTag == tag) {
            FCollDblTag = -1;
            if (HasSubCollections(i))
                toggle();
        } else if (left && mark.Fold >= 0 && OnFoldMark(at.x(), mark.Depth)) {
            toggle();
        } else if (left) {
            NavChanged();
            HideChecklist();
            FTrashShown = false;
            SetShownCollIndex(i);
            SetShownPlaceIndex(-1);
            emptySearch();
            refill();
        } else if (button == Qt::RightButton) {
            Later([this, i, global] { ShowCollectionMenu(i, global); });
        }
    } else if (tag == -2 && left) {
        if (FHost.ShowSettings)
            Later([this] { FHost.ShowSettings(); });
    } else if (tag >= 0 && left) {
        NavChanged();
        HideChecklist();
        FTrashShown = false;
        SetShownPlaceIndex(tag - 1);
        SetShownCollIndex(-1);
        refill();
    } else if (tag >= 1 && button == Qt::RightButton && FHost.TextMenu) {
        const qint32 root = tag - 1;
        const QString folder = root < FProfile->Roots.size() ? RootPath(FProfile->Roots[root].Id) : QString();
        const IAlivePtr alive = FAlive;
        const QStringList items{QStringLiteral("Open folder (in Explorer)"), QStringLiteral("Add to a collection..."),
                                QStringLiteral("Change folders in Settings...")};
        TPageActions actions;
        if (folder.isEmpty()) {
            actions << nullptr << nullptr;
        } else {
            actions << [this, alive, folder] {
                OpenDocument(alive, folder, [this, folder](const QString& outcome) {
                    if (!outcome.isEmpty())
                        ShowStatus(QStringLiteral("Could not open ") + folder + QStringLiteral(": ") + outcome, true);
                });
            };
            actions << [this, folder, global] { ShowCollectionPicker(folder, true, global); };
        }
        actions << (FHost.ShowSettings ? std::function<void()>([this] { FHost.ShowSettings(); }) : nullptr);
        const QPointF point = window()->mapFromGlobal(global);
        Later([this, items, actions, point] { FHost.TextMenu(items, actions, point); });
    }
}

// ---- what a click starts ----------------------------------------------------------------------

void TDocsPage::QueueRowAction(const TRowAction& action)
{
    Later([this, action] { RunRowAction(action); });
}

void TDocsPage::RunRowAction(const TRowAction& a)
{
    if (OnRowAction)
        OnRowAction(a);
    switch (a.Do) {
    case TRowDo::Nothing: break;
    case TRowDo::ChecklistMenu: ShowChecklistRowMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::OpenChecklist: OpenChecklist(ChecklistIdOfKey(a.Path)); break;
    case TRowDo::ShortcutMenu: ShowShortcutMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::OpenShortcut: OpenShortcut(ComputersRefKey(a.Path)); break;
    case TRowDo::WebLinkMenu: ShowWebLinkMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::OpenWebLink: OpenWebLink(WebLinkRefId(a.Path)); break;
    case TRowDo::FolderMenu: ShowFolderMenu(a.Path, a.At, a.List, a.Index, a.Coll); break;
    case TRowDo::BrowseTo: BrowseTo(a.Path); break;
    case TRowDo::OpenFolder: OpenFolder(a.Path); break;
    case TRowDo::DocMenu: ShowDocMenu(a.Path, a.At, a.List, a.Index, a.Sheet, a.Cell, a.Coll); break;
    case TRowDo::AppDrop: ShowAppDrop(a.Path, a.At); break;
    case TRowDo::ToggleFavorite:
        ToggleFavorite(a.Path);
        FocusSearch();
        break;
    case TRowDo::Open: OpenPath(a.Path, false, a.Sheet, a.Cell); break;
    }
}

void TDocsPage::OpenSelectedRow(qint32 row)
{
    const qint32 tag = row >= 0 && row < FListModel->Count() ? FListModel->TagAt(row) : -1;
    if (tag < 0 || tag >= FShown.size())
        return;
    if (OnRowAction) {
        TRowAction action;
        action.Do = TRowDo::Open;
        action.Path = FShown[tag];
        action.Index = tag;
        OnRowAction(action);
    }
    OpenRow(tag);
}

// ---- the search box's keys --------------------------------------------------------------------

bool TDocsPage::SearchKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool checklist = FCheck && !FCheck->isHidden();
    if (checklist && (enter || key == Qt::Key_Up || key == Qt::Key_Down))
        return true;
    if (key == Qt::Key_A && shift.testFlag(Qt::ControlModifier) && !shift.testFlag(Qt::AltModifier) &&
        CollectionShown() && !checklist) {
        PickAll();
        return true;
    }
    if (enter) {
        if (FSearchTimer->isActive()) {
            // A search is due: it runs now, and its fill opens the row it selects.
            FSearchTimer->stop();
            FOpenWhenFilled = true;
            ShowCurrent();
        } else {
            OpenSelectedRow(SelectedRow());
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (!FSearch->text().isEmpty()) {
            FSearchTimer->stop();
            {
                const QSignalBlocker quiet(FSearch);
                FSearch->clear();
            }
            ShowCurrent();
            return true;
        }
        if (CollectionShown() && PickedCount() > 1) {
            ClearPicks();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const bool coll = CollectionShown();
        const bool withShift = shift.testFlag(Qt::ShiftModifier);
        if (withShift && coll)
            AnchorPicks(PickKeyOfRow(SelectedRow()));
        int step = 1;
        if (FListView == dvTiles || FListView == dvPictures)
            step = TileColumns(FList->viewport()->width(), FList->gridSize().width());
        StepSelection(key == Qt::Key_Down ? step : -step);
        if (coll) {
            if (withShift)
                PickWithKeys(SelectedRow(), Qt::ShiftModifier);
            else
                PickOnly(SelectedRow());
        }
        return true;
    }
    return false;
}

void TDocsPage::SearchTyping()
{
    FLastKeyTick = TickCount();
    FSearchTimer->stop();
    FSearchTimer->start();
}

}  // namespace pelidor
