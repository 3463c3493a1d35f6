/*
 * Works on plain items, row tags and positions and gives back keys, indexes and status texts;
 * nothing here touches the profile, the widgets or the lists passed in. A row's tag is turned into
 * a collection and item position through the tables made with the rows, and the key of that item
 * is what a menu keeps so that the position can be looked up afresh later. Two notions of sameness
 * live side by side: the key, compared exactly, finds one remembered item again, while the wider
 * field comparison tells whether a target list already holds an equal item. The wording functions
 * take ready-made phrases, so callers must make the phrase while they still have the item.
 */
#include "documents/page/collections/DocsMoveRules.h"

#include "documents/page/collections/DocsCollMenuRules.h"
#include "documents/page/opening/DocsOpenRules.h"

namespace pelidor {

namespace {

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

// The first id that is set decides the kind, in the order checklist, shortcut, web link, and the
// prefix keeps equal ids of different kinds apart. A document with folder id R1, path A.xlsx,
// sheet S and cell B2 gives "d|r1|a.xlsx|s|b2"; without sheet and cell the bars stay,
// "d|r1|a.xlsx||". The result is thus never empty, which leaves the empty key free to mean "no
// item".
QString ItemKeyOf(const TDocRef& ref)
{
    if (!ref.ChecklistId.isEmpty())
        return QStringLiteral("c|") + ref.ChecklistId.toLower();
    if (!ref.FilterId.isEmpty())
        return QStringLiteral("v|") + ref.FilterId.toLower();
    if (!ref.WebId.isEmpty())
        return QStringLiteral("w|") + ref.WebId.toLower();
    const QChar bar = QLatin1Char('|');
    return (ref.IsFolder ? QStringLiteral("f|") : QStringLiteral("d|")) + ref.RootId.toLower() + bar +
           ref.RelPath.toLower() + bar + ref.Sheet.toLower() + bar + ref.Cell.toLower();
}

bool ItemOfTag(const TCollRowTables& t, qint32 tag, qint32& coll, qint32& item)
{
    // Both outputs are set before the tag is looked at, so a caller may ignore the result and test
    // them instead, as ItemOfRow does.
    coll = item = -1;
    if (tag <= -1000) {
        // Undoes the tag of a missing row: -1000 gives place 0 and -1003 gives place 3. Tags from
        // -999 to -1 match neither branch and stand for no item.
        const qint32 n = -tag - 1000;
        if (n < t.MissColl.size() && n < t.MissItem.size()) {
            coll = t.MissColl[n];
            item = t.MissItem[n];
        }
    } else if (tag >= 0 && tag < t.CollItem.size() && tag < t.CollOf.size() && t.CollItem[tag] >= 0) {
        coll = t.CollOf[tag];
        item = t.CollItem[tag];
    }
    return coll >= 0 && item >= 0;
}

qint32 FindItemAgain(const QList<TDocRef>& items, const QString& key, qint32 hint)
{
    // ItemAction leaves the key empty when its index was outside the list.
    if (key.isEmpty())
        return -1;
    // Trying the hint first matters when the list holds the same key twice: the entry that was
    // picked wins over an earlier twin.
    if (hint >= 0 && hint < items.size() && ItemKeyOf(items[hint]) == key)
        return hint;
    for (qint32 i = 0; i < items.size(); ++i)
        if (ItemKeyOf(items[i]) == key)
            return i;
    return -1;
}

// Each To is the item's index after the move. Index 1 of 4 gives up 0, down 2 and bottom 3, but no
// top, because up already leads there; index 2 of 4 gives up 1, down 3 and top 0.
QList<TMoveEntry> MoveEntries(qint32 index, qint32 count)
{
    QList<TMoveEntry> entries;
    if (index < 0 || index >= count || count <= 1)
        return entries;
    if (index > 0)
        entries << TMoveEntry{QStringLiteral("Move up"), index - 1};
    if (index < count - 1)
        entries << TMoveEntry{QStringLiteral("Move down"), index + 1};
    if (index > 1)
        entries << TMoveEntry{QStringLiteral("Move to the top"), 0};
    if (index < count - 2)
        entries << TMoveEntry{QStringLiteral("Move to the bottom"), count - 1};
    return entries;
}

qint32 SameItemIndex(const QList<TDocRef>& items, const TDocRef& ref)
{
    const bool plain = ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty();
    for (qint32 i = 0; i < items.size(); ++i) {
        const TDocRef& x = items[i];
        // The test for a set id keeps two empty ids from counting as equal, which would match a
        // checklist with the first plain document.
        if (!ref.ChecklistId.isEmpty() && Same(x.ChecklistId, ref.ChecklistId))
            return i;
        if (!ref.FilterId.isEmpty() && Same(x.FilterId, ref.FilterId))
            return i;
        // The other item must be a web link too, or a link without an address would match an item
        // of another kind whose address is empty as well.
        if (!ref.WebId.isEmpty() && !x.WebId.isEmpty() &&
            (Same(x.WebId, ref.WebId) || Same(x.WebUrl, ref.WebUrl)))
            return i;
        const bool xPlain = x.ChecklistId.isEmpty() && x.FilterId.isEmpty() && x.WebId.isEmpty();
        if (plain && xPlain && x.IsFolder == ref.IsFolder && Same(x.RootId, ref.RootId) &&
            Same(x.RelPath, ref.RelPath) && Same(x.Sheet, ref.Sheet) && Same(x.Cell, ref.Cell))
            return i;
    }
    return -1;
}

qint32 RowTakingPlace(const QList<qint32>& tags, qint32 want)
{
    if (want < 0 || tags.isEmpty())
        return -1;
    // With four rows tagged -1, 0, 1, -1 and want 9, the search starts at row 3, finds no item row
    // from there on, and goes back to row 2.
    const qint32 start = std::min<qint32>(want, tags.size() - 1);
    for (qint32 row = start; row < tags.size(); ++row)
        if (IsItemTag(tags[row]))
            return row;
    for (qint32 row = start - 1; row >= 0; --row)
        if (IsItemTag(tags[row]))
            return row;
    return -1;
}

QString ItemPhraseOf(const TDocRef& ref, const QString& checklistTitle, const QString& path)
{
    if (!ref.ChecklistId.isEmpty())
        return checklistTitle.isEmpty() ? QStringLiteral("the checklist") : QStringLiteral("the checklist ") + checklistTitle;
    if (!ref.FilterId.isEmpty()) {
        const QString name = ref.FilterName.trimmed();
        return QStringLiteral("the Computers shortcut ") + (name.isEmpty() ? QStringLiteral("Computers") : name);
    }
    if (!ref.WebId.isEmpty())
        return QStringLiteral("the web link ") + WebLinkTitle(ref);
    // The path is empty for an item that is not here, so its stored relative path supplies the
    // name then. A folder whose relative path is empty too ends up as plain "the folder".
    QString name = FileNameOf(WithoutTrailingSeparator(path));
    if (name.isEmpty())
        name = FileNameOf(WithoutTrailingSeparator(ref.RelPath));
    if (ref.IsFolder)
        return name.isEmpty() ? QStringLiteral("the folder") : QStringLiteral("the folder ") + name;
    return name.isEmpty() ? QStringLiteral("the document") : name;
}

QString ItemGoneText()
{
    return QStringLiteral("That item is no longer in the collection.");
}

QString MoveToHeading(const QString& phrase)
{
    return QStringLiteral("Move ") + phrase + QStringLiteral(" to:");
}

QString NewCollectionQuestion()
{
    return QStringLiteral("Name of the new collection (for example Phone Service):");
}

QString ChecklistOwnerText()
{
    return QStringLiteral("A checklist can only move between collections of the same owner. Use Copy to my "
                          "collections on the shared collection to get your own copy.");
}

QString FavoritesOnlyDocsText()
{
    return QStringLiteral("Favorites are for documents; folders, checklists, Computers shortcuts and web links go in "
                          "collections.");
}

QString HasAlreadyText(const QString& target, const QString& phrase)
{
    return target + QStringLiteral(" has ") + phrase + QStringLiteral(" already.");
}

QString MovedItemText(const QString& phrase, const QString& source, const QString& target, bool keep, bool found)
{
    // keep is tested before found; MoveItemTo answers the case of both with HasAlreadyText and
    // does not get here.
    if (keep)
        return QStringLiteral("Put ") + phrase + QStringLiteral(" in ") + target + QStringLiteral(" too. It is still in ") +
               source + QStringLiteral(".");
    if (found)
        return target + QStringLiteral(" had ") + phrase + QStringLiteral(" already, so it was only taken out of ") +
               source + QStringLiteral(".");
    return QStringLiteral("Moved ") + phrase + QStringLiteral(" from ") + source + QStringLiteral(" to ") + target +
           QStringLiteral(".");
}

QString MovedToFavoritesText(const QString& fileName, const QString& collection, bool wasFavorite,
                             const QString& sheet)
{
    QString text = wasFavorite ? fileName + QStringLiteral(" was in favorites already; took it out of ") + collection +
                                     QStringLiteral(".")
                               : QStringLiteral("Moved ") + fileName + QStringLiteral(" from ") + collection +
                                     QStringLiteral(" to favorites.");
    // A favourite made by AddToFavorites carries no sheet, so the loss is told to the user.
    if (!sheet.isEmpty())
        text += QStringLiteral(" Favorites open it at the start, not at the sheet ") + sheet + QStringLiteral(".");
    return text;
}

}  // namespace pelidor
