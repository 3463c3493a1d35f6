#pragma once
// The rules of moving single items of favourites and collections, as plain data beside the
// widget (DocsMoving.cpp draws them).
//
// An item is known by its key (ItemKeyOf): a checklist, shortcut or web link by its id, a
// document or folder by its folder id, path, sheet and cell, all in lower case. A menu keeps
// the collection's id and the item's key from the moment it was built and finds the item
// again when an entry is picked: the list may have changed under the open menu (another
// page window, a reload), and then the entry acts on that item or on nothing, never on
// whatever now stands at the old place.

#include "core/Profile.h"
#include "documents/page/collections/DocsCollShowRules.h"

#include <QList>
#include <QString>

namespace pelidor {

QString ItemKeyOf(const TDocRef& ref);

// The collection and item a row's tag stands for in a shown collection's tables (a keyed
// row of a locked collection stands for none); false when none.
bool ItemOfTag(const TCollRowTables& tables, qint32 tag, qint32& coll, qint32& item);

// The item with the key: the one at hint when it still has it, else the first; -1 when none.
qint32 FindItemAgain(const QList<TDocRef>& items, const QString& key, qint32 hint);

// The reorder entries of an item at index of a list of count: up, down, and the top and
// bottom only where they differ from up and down. None for one item or an index outside.
struct TMoveEntry {
    QString Caption;
    qint32 To = 0;
};
QList<TMoveEntry> MoveEntries(qint32 index, qint32 count);

// The first item of items that is the same as ref (case ignored): the same checklist or
// shortcut id, a web link with the same id or address, or, between plain documents and
// folders, the same kind, folder id, path, sheet and cell. -1 when none.
qint32 SameItemIndex(const QList<TDocRef>& items, const TDocRef& ref);

// The row to select after a refill when the item is not shown: the first item row at or
// after want (cut to the last row), else the nearest item row before it; -1 when none.
// isItem tells an item row by its tag.
qint32 RowTakingPlace(const QList<qint32>& tags, qint32 want);
inline bool IsItemTag(qint32 tag)
{
    return tag >= 0 || tag <= -1000;
}

// The words for an item in status texts. title: the checklist's title (empty when it has
// none or is gone); path: where the document or folder is here (empty when not here).
QString ItemPhraseOf(const TDocRef& ref, const QString& checklistTitle, const QString& path);

// The texts of the moves.
QString ItemGoneText();
QString MoveToHeading(const QString& phrase);
QString NewCollectionQuestion();
QString ChecklistOwnerText();
QString FavoritesOnlyDocsText();
QString HasAlreadyText(const QString& target, const QString& phrase);
QString MovedItemText(const QString& phrase, const QString& source, const QString& target, bool keep, bool found);
QString MovedToFavoritesText(const QString& fileName, const QString& collection, bool wasFavorite,
                             const QString& sheet);

}  // namespace pelidor
