#pragma once
// The pointer and the keys on the Documents page's lists: one event filter on the lists'
// viewports and the search box, one mouse-up handler that hands each click to the handler
// of its row's list, right clicks from the window, the star and "..." marks of the hovered
// row, the click memory of the double-click rule, and the search box's keys.
//
// The part owns the event filter (a child of the page, taken down first when the page
// goes), the click memory and the list whose row shows its marks; the lists, their models
// and the search box stay the page's. Everything runs on the UI thread: every action a
// click starts is queued through the page's Later and runs after the input event, only
// while the page lives. Points arrive global; a row's zones are judged in units, the
// cell's pixels divided by the window's zoom, so they follow the zoom as the rows do.

#include "documents/page/pointer/DocsPointerRules.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>

class QListView;
class QObject;

namespace pelidor {

class THoverHelper;
class TDocsPage;

class TDocsPointer {
public:
    explicit TDocsPointer(TDocsPage& page);
    TDocsPointer(const TDocsPointer&) = delete;
    TDocsPointer& operator=(const TDocsPointer&) = delete;

    // Puts the event filter on the lists' viewports and the search box (the controls exist).
    void HookPointer();
    // Takes the event filter away: the page's end, before its children send their last events.
    void Unhook();

    // A right press at a global point: the folder tree, the checklist view, then the lists.
    bool RightClickAt(const QPoint& global);
    // The list's row under a global point; -1 when none or the list is not shown.
    qint32 ItemAt(QListView* list, const QPoint& global) const;
    // A button released over one of the lists (global point).
    void ListMouseUp(QListView* list, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& global);
    // The pointer moved (global point; far away when it left the main list and Favorites).
    void HoverRow(const QPoint& global);
    // The row whose star and "..." marks are shown (none: a null list).
    void SetMarksRow(QListView* list, qint32 row);
    void TrackStarRows(THoverHelper& hover);
    // The double-click rule; remembers the click when it is a first one.
    bool IsSecondClick(const QString& path);
    void ForgetClick() { FClick.Clear(); }
    // A key in the search box; true when it was used.
    bool SearchKeyDown(int key, Qt::KeyboardModifiers shift);
    // The search box's text changed by typing: the search timer starts again.
    void SearchTyping();
    // A key's text typed into the search box after a click on a row of the main list or
    // Favorites: a blank goes before it where it would be glued onto the old text's end.
    void TypedAfterClick(const QString& text, Qt::KeyboardModifiers shift);
    // Enter on the main list's row: opens it.
    void OpenSelectedRow(qint32 row);
    // Every action a click or a key starts, as it starts (tests watch it).
    std::function<void(const TRowAction& action)> OnRowAction;

private:
    void ListRowMouseUp(qint32 row, Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPointF& at,
                        const QPoint& global);
    void FavRowMouseUp(qint32 row, Qt::MouseButton button, const QPointF& at, const QPoint& global);
    void PlaceRowMouseUp(QListView* list, qint32 row, Qt::MouseButton button, const QPointF& at,
                         const QPoint& global);
    TRowZones ZonesAt(QListView* list, qint32 row, const QPointF& at);
    void QueueRowAction(const TRowAction& action);
    void RunRowAction(const TRowAction& action);
    // Moves the selection; where rows can be picked, the new row is picked (with Shift, the
    // rows passed over too).
    void MoveAndPick(Qt::KeyboardModifiers shift, const std::function<void()>& move);

    TDocsPage& FPage;
    TClickMemory FClick;
    QPointer<QListView> FStarList;  // the list of the row whose marks are shown
    QObject* FFilter = nullptr;     // the event filter, a child of the page
    bool FNewWord = false;          // a row was clicked since the last key in the search box
};

}  // namespace pelidor
