#pragma once
// Moving single items on the Documents page: up and down in favourites, in a collection or
// among the collections, into another collection (kept or moved), into favourites, and out
// of a collection. Every menu action finds its item again by its key when it runs and acts on
// it where it is then, or says that it went. This part owns the row to select again after a
// move refilled the main list (the item, or the row that took its place).
//
// Everything runs on the UI thread; the menus are the window's text menus, which follow the
// zoom themselves.

#include "app/EmbeddedPages.h"
#include "core/Profile.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

class TDocsPage;

class TDocsMoving {
public:
    explicit TDocsMoving(TDocsPage& page) : FPage(page) {}
    TDocsMoving(const TDocsMoving&) = delete;
    TDocsMoving& operator=(const TDocsMoving&) = delete;

    // The key of a collection item that finds it again (paths, checklist, shortcut and web ids).
    static QString ItemKey(const TDocRef& ref);
    // The given collection index, or the shown collection's when it is negative.
    qint32 CollOrShown(qint32 coll);
    // The collection and item of a main-list row of the shown collection; false for none.
    bool ItemOfRow(qint32 row, qint32& coll, qint32& item) const;
    // Moves a collection item's document into favourites (out of the collection).
    void MoveToFavorites(qint32 index, const QString& path, qint32 coll);
    // A menu action for the item at index of favourites or of a collection (-1: the shown
    // one): it finds the item again by its key when it runs and acts on it where it is then,
    // or says that it went.
    std::function<void()> ItemAction(TOrderList list, qint32 index, qint32 coll,
                                     std::function<void(qint32 index, qint32 coll)> act);
    // The first main-list row of the collection's item; -1 when none.
    qint32 RowOfItem(qint32 coll, qint32 item) const;
    // Shows the list again with the item selected, else the row that took the row's place.
    void ShowKeepingRow(qint32 coll, qint32 item, qint32 row);
    // The row kept by ShowKeepingRow, taken for the fill of the list (once).
    struct TKeptRow {
        bool Pending = false;
        qint32 Coll = -1, Item = -1, Row = -1;
    };
    TKeptRow TakeKeptRow();
    // Selects the kept row once the list is filled again; true when it did.
    bool RestoreRowSelection(const TKeptRow& kept);
    // How many entries the list has that can be reordered (0 for a locked collection).
    qint32 OrderCount(TOrderList list, qint32 coll);
    void MoveInOrder(TOrderList list, qint32 from, qint32 to, qint32 coll);
    std::function<void()> MoveAction(TOrderList list, qint32 from, qint32 to, qint32 coll);
    // The move entries of a row's menu (up, down, to the top and the end).
    void AddMoveItems(QStringList& items, TPageActions& actions, TOrderList list, qint32 index, qint32 coll = -1);
    void AddMoveToItem(QStringList& captions, TPageActions& actions, TOrderList list, qint32 index, const QPoint& at,
                       qint32 coll);
    void ShowMoveToPicker(qint32 index, const QPoint& at, qint32 coll);
    std::function<void()> MoveToAction(qint32 index, const QString& targetId, qint32 coll);
    // Moves the item into the collection with the id at to (-1: the end); with keep it stays
    // where it is too.
    void MoveItemTo(qint32 index, const QString& targetId, qint32 coll, qint32 to, bool keep);
    QString ItemPhrase(const TDocRef& ref) const;
    void TakeOutItem(qint32 index, qint32 coll);
    // The action that takes a row's item out of the shown collection: by its index in the
    // collection's tree, or by its path when it has none (negative).
    std::function<void()> TakeOutAction(const QString& path, qint32 index, qint32 coll);
    // The menu of an item whose file is missing.
    void ShowMissingMenu(qint32 item, const QPoint& at, qint32 coll);
    void AddToFavorites(const QString& path);

private:
    TDocsPage& FPage;
    bool FSelPending = false;
    qint32 FSelColl = -1;
    qint32 FSelItem = -1;
    qint32 FSelRow = -1;
};

}  // namespace pelidor
