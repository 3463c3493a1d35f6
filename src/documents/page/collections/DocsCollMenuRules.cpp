/*
 * Puts together the entries, captions and status texts of the collection menus, the picker and the
 * ask bar, working from the arguments alone. For a menu, the caller fills a facts struct and gets
 * back a list whose order is the order of the appends. An entry with an empty caption is a place
 * mark that the caller replaces with entries of its own, so it must not be shown as it stands. A
 * Move entry carries a position among the siblings, which the caller turns into an id.
 */
#include "documents/page/collections/DocsCollMenuRules.h"

#include "app/shell/TabKeys.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <algorithm>

namespace pelidor {

// ---- the ask bar ------------------------------------------------------------------------------

QString AskAnswer(const QString& text, bool lines)
{
    return lines ? TrimBlankEdgeLines(text) : text.trimmed();
}

bool AskAcceptable(const QString& answer, bool emptyOk)
{
    return emptyOk || !answer.isEmpty();
}

// ---- the collection menu ----------------------------------------------------------------------

namespace {

TCollMenuEntry Entry(const QString& caption, TCollDo what)
{
    TCollMenuEntry entry;
    entry.Caption = caption;
    entry.Do = what;
    return entry;
}

TCollMenuEntry MoveEntry(const QString& caption, qint32 sibling, bool after)
{
    TCollMenuEntry entry = Entry(caption, TCollDo::Move);
    entry.Sibling = sibling;
    entry.After = after;
    return entry;
}

TCollMenuEntry SharedByHeading(const QString& owner, const QString& rest)
{
    return Entry(QStringLiteral("Shared by ") + owner + rest, TCollDo::Heading);
}

}  // namespace

QList<TCollMenuEntry> CollectionMenuEntries(const TCollMenuFacts& facts)
{
    const TCollMenuEntry copy = Entry(QStringLiteral("Copy to my collections"), TCollDo::CopyToMine);
    const TCollMenuEntry folding = Entry(QString(), TCollDo::Folding);
    // A locked collection gets nothing that would change it, so this return comes before the
    // editing entries.
    if (facts.Locked)
        return {SharedByHeading(facts.Owner, QStringLiteral(": only they can change it")), copy, folding};

    const bool foreign = !facts.Owner.isEmpty();
    QList<TCollMenuEntry> menu;
    if (foreign)
        menu << SharedByHeading(facts.Owner, QStringLiteral(": everybody can edit"));
    menu << Entry(QStringLiteral("Add a folder..."), TCollDo::AddFolder)
         << Entry(QStringLiteral("Add a web link..."), TCollDo::AddWebLink)
         << Entry(QStringLiteral("New checklist..."), TCollDo::NewChecklist)
         << Entry(QStringLiteral("New collection inside ") + facts.Name + QStringLiteral("..."), TCollDo::NewInside);
    if (!(foreign && facts.Top))
        menu << Entry(QStringLiteral("Rename..."), TCollDo::Rename);
    menu << Entry(QStringLiteral("Colour..."), TCollDo::Colour);
    // An own collection that is shared offers the opposite of its ShareEdit and an end to sharing;
    // one not shared offers both ways to share; one below a shared collection offers neither,
    // since it is shared through the one above.
    if (!foreign && facts.Sharing) {
        if (facts.Shared) {
            menu << (facts.ShareEdit ? Entry(QStringLiteral("Make it read only for others"), TCollDo::MakeReadOnly)
                                     : Entry(QStringLiteral("Let everybody edit it"), TCollDo::LetAllEdit))
                 << Entry(QStringLiteral("Stop sharing"), TCollDo::StopSharing);
        } else if (!facts.SharedAbove) {
            menu << Entry(QStringLiteral("Share with everybody, read only for others"), TCollDo::ShareReadOnly)
                 << Entry(QStringLiteral("Share with everybody, everybody can edit"), TCollDo::ShareEditable);
        }
    }
    // A colleague's top collection gets no move entries and no Delete.
    if (foreign && facts.Top)
        return menu << copy;

    const qint32 p = facts.Position;
    const qint32 n = facts.Siblings;
    // Position -1 fails here, so a collection not found among its siblings gets no move entries.
    // With p = 2 and n = 5 all four appear: before 1, after 3, before 0 and after 4.
    if (p >= 0 && p < n) {
        if (p > 0)
            menu << MoveEntry(QStringLiteral("Move up"), p - 1, false);
        // After is true here: put before p + 1, the collection would stay where it is.
        if (p < n - 1)
            menu << MoveEntry(QStringLiteral("Move down"), p + 1, true);
        // From position 1 Move up already reaches the top, so this needs p > 1; likewise the
        // bottom entry needs more than one sibling below.
        if (p > 1)
            menu << MoveEntry(QStringLiteral("Move to the top"), 0, false);
        if (p < n - 2)
            menu << MoveEntry(QStringLiteral("Move to the bottom"), n - 1, true);
    }
    return menu << Entry(QStringLiteral("Delete..."), TCollDo::Delete) << folding;
}

QString DeleteYesCaption(const QString& name, qint32 below)
{
    if (below <= 0)
        return QStringLiteral("Yes, delete ") + name;
    // Both values go into one arg call, which fills them in a single pass; with two calls in a
    // row, a %2 inside the name would be replaced too.
    return QStringLiteral("Yes, delete %1 and the %2 collections inside it").arg(name, QString::number(below));
}

QString DeletedCollectionText(const QString& name)
{
    return QStringLiteral("Deleted the collection ") + name
           + QStringLiteral(". The documents themselves are untouched. You can put it back from Deleted, at the "
                            "bottom of Collections, for 30 days.");
}

QString RenameQuestion(const QString& name)
{
    return QStringLiteral("New name for ") + name + QStringLiteral(":");
}

QString NewCollectionQuestion(const QString& parentPath)
{
    if (parentPath.isEmpty())
        return QStringLiteral("Name of the new collection (for example Phone Service):");
    return QStringLiteral("Name of the new collection inside ") + parentPath + QStringLiteral(":");
}

QString MadeCollectionText(const QString& name)
{
    return QStringLiteral("Made the collection ") + name + QStringLiteral(".");
}

QString ExplainLockedText(const QString& name, const QString& owner)
{
    return name + QStringLiteral(" is shared by ") + owner + QStringLiteral(". Only ") + owner
           + QStringLiteral(" can change it. Right-click it and choose Copy to my collections to make your own.");
}

// ---- the folder menu and the picker -----------------------------------------------------------

QList<TFolderMenuEntry> FolderMenuEntries(const TFolderMenuFacts& facts)
{
    QList<TFolderMenuEntry> menu;
    if (facts.OfferPlaces)
        menu.append({QStringLiteral("Add to Places"), TFolderDo::AddToPlaces});
    if (!facts.BrowsedFolder)
        menu.append({QStringLiteral("Browse its files here"), TFolderDo::Browse});
    menu.append({QStringLiteral("Open in the file manager"), TFolderDo::OpenFolder});
    menu.append({facts.CollectionShown ? QStringLiteral("Add to another collection...")
                                       : QStringLiteral("Add to a collection..."),
                 TFolderDo::AddToCollection});
    // Both are needed: the folder must be a row of the collection that is on view, or there is
    // nothing to take it out of.
    if (facts.CollectionShown && facts.InCollection)
        menu.append({QStringLiteral("Remove from this collection"), TFolderDo::TakeOut});
    // Appended whatever the facts say; the caller decides which entries stand here.
    menu.append({QString(), TFolderDo::Moves});
    menu.append({QStringLiteral("Copy folder path"), TFolderDo::CopyPath});
    menu.append({QStringLiteral("Copy as a link for a checklist step"), TFolderDo::CopyStepLink});
    return menu;
}

QString WithoutTrailingSeparator(const QString& path)
{
    QString out = path;
    // The length test keeps one character, so /a/b// becomes /a/b and // becomes /.
    while (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

QString CopiedFolderPathText(const QString& path)
{
    return QStringLiteral("Copied the folder path: ") + path;
}

QString PickerHeading(const QString& path, bool folder, const QString& sheet, const QString& cell)
{
    // Stripped first, so that /a/b/ is named b and not by the empty text after its last slash.
    const QString name = FileNameOf(WithoutTrailingSeparator(path));
    if (folder)
        return QStringLiteral("Add the folder ") + name + QStringLiteral(" to:");
    if (!sheet.isEmpty())
        return QStringLiteral("Add ") + name + QStringLiteral(" (") + SheetCellLabel(sheet, cell)
               + QStringLiteral(") to:");
    return QStringLiteral("Add ") + name + QStringLiteral(" to:");
}

QString PickerCaption(const QString& name, qint32 depth)
{
    // Depth 2 gives 3 + 4 * 2 = 11 blanks; a negative depth counts as 0.
    return QString(3 + 4 * std::max(0, depth), QLatin1Char(' ')) + name;
}

bool SameItemPath(const QString& itemPath, const QString& path)
{
    // Two empty paths do not match, so items without a path are not taken for one another.
    if (itemPath.isEmpty() || path.isEmpty())
        return false;
    // The leading slash of path picks the comparison: /Docs/a and /docs/a differ, while a key,
    // which has no leading slash, is compared without regard to case.
    if (path.startsWith(QLatin1Char('/')))
        return WithoutTrailingSeparator(itemPath) == WithoutTrailingSeparator(path);
    return itemPath.compare(path, Qt::CaseInsensitive) == 0;
}

QString TookOutText(const QString& fileName)
{
    return QStringLiteral("Took ") + fileName + QStringLiteral(" out of the collection. The file itself is untouched.");
}

QString TookItemOutText(const QString& itemName, const QString& collectionName)
{
    return QStringLiteral("Took ") + itemName + QStringLiteral(" out of ") + collectionName + QStringLiteral(".");
}

}  // namespace pelidor
