#pragma once
// The rows of a shown collection and of the Deleted list, as data: the widget only draws
// them. A shown collection lists its own items, then those of every collection below it
// level by level (breadth first), each group under an "In ..." heading when it has items.
// A row's place line and its date and size are left for the list to make when the row is
// drawn (TDocRow's PlaceOf and StatRight), so that a collection of many items is built quickly.
//
// Every row that stands for an item found here ("keyed") gets the next tag 0, 1, 2 ... and
// one entry in each per-row table; an item that is not found here stays as a muted row
// whose tag is -1000 minus its place in the missing tables, or -1 when its collection is
// somebody else's read-only one (it cannot be taken out). Whether an item is found depends
// only on its key: no file is looked at while the rows are made.
//
// A Deleted-list row carries 200000 plus its entry's index; a menu on an entry keeps the
// entry's id and deletion time and finds it again when an action runs, because the list
// may change under an open menu.

#include "core/Profile.h"
#include "documents/page/DocsPageRules.h"

#include <QSet>
#include <functional>

namespace pelidor {

// ---- a shown collection ---------------------------------------------------------------------

// What the rows of a shown collection need of the page; every function may be empty but
// RefPath.
struct TCollShowInput {
    const TDocProfile* Profile = nullptr;
    qint32 Shown = -1;                 // the shown collection's index
    TDocView View = dvDetails;         // headings only in Details and Names only
    std::function<QString(const TDocRef& ref)> RefPath;     // empty: not on this computer
    // Gives a document's row the date and size of its file when they are known.
    std::function<void(TDocRow& row, const QString& path)> Stat;
    std::function<bool(const QString& path)> IsFavorite;
    std::function<QString(const TChecklist& checklist)> ChecklistLine;
    std::function<QString(const TDocRef& ref)> WebLinkLine;
    // Adds a document's description line to its row.
    std::function<void(TDocRow& row, const QString& rootId, const QString& relPath)> NoteLine;
};

// The per-row tables of a shown collection besides the keys.
struct TCollRowTables {
    QList<qint32> CollItem;    // per keyed row: its item index, -1 in a locked collection
    QList<qint32> CollOf;      // per keyed row: its collection's index
    QList<qint32> MissColl;    // per missing row of an own collection: the collection
    QList<qint32> MissItem;    // ... and the item index
    QSet<QString> FolderRows;  // lower-case keys of the folder rows

    // Registers a missing row; gives its place (the row's tag is -1000 minus it).
    qint32 AddMissingRow(qint32 coll, qint32 item);
    void Clear() { *this = {}; }
};

struct TCollShowRows {
    QList<TDocRow> Rows;
    QStringList Shown;         // per keyed row: the item's key
    QStringList Sheet, Cell;   // per keyed row: a workbook item's sheet and cell, else empty
    TCollRowTables Tables;
    // The document rows whose dates and sizes are read afterwards: tags and keys.
    QList<qint32> StatTags;
    QStringList StatPaths;
};
TCollShowRows BuildCollectionRows(const TCollShowInput& in);
// The shown collection and every collection below it that is there, breadth first.
QList<qint32> ShownCollections(const TDocProfile& profile, qint32 shown);
// The items of a shown collection and of every collection below it.
qint32 CollectionItemCount(const TDocProfile& profile, qint32 shown);
// A collection of more items than this has its rows built on a worker; the list stays
// empty under the collection's title until they are swapped in.
constexpr qint32 kCollRowsOnWorker = 2000;

// The main list's title: the collection's path, and the sharing line in brackets.
QString CollectionTitle(const TDocProfile& profile, qint32 coll, const QString& shareLine);
// Where a folder item that is not here was: "was <path>", "on the disk ...", "in OneDrive" ...
QString MissingFolderPlace(const TDocProfile& profile, const TDocRef& ref);
// The caption of a folder item whose key names none: the last part of its path, else its
// linked or document folder's name, else "Folder".
QString FolderItemCaption(const TDocProfile& profile, const TDocRef& ref);
// The last part of a path without its trailing separators; empty for none.
QString LastPathPart(const QString& path);

// ---- the Deleted list ---------------------------------------------------------------------------

constexpr qint32 kTrashTagBase = 200000;
constexpr int kTrashKeepDays = 30;

QString TrashTitle();
// The detail line of an entry: what it is, what it holds, when it was deleted and until
// when it is kept (a date without a time).
QString TrashEntryLine(const TTrashEntry& entry);
// One row per entry in list order, or one muted row when the list is empty.
QList<TDocRow> BuildTrashRows(const QList<TTrashEntry>& trash);
// The index of the entry with the id (A to Z case ignored) deleted at that time; -1 when
// it is no longer in the list.
qint32 FindTrashEntry(const QList<TTrashEntry>& trash, const QString& id, double deletedAt);
// The captions of an entry's menu and of the question before deleting it for good.
QStringList TrashMenuItems();
QStringList TrashPurgeItems(const QString& name);
// The status when a menu's entry has gone meanwhile.
QString TrashEntryGoneText();

}  // namespace pelidor
