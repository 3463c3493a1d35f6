/*
 * Turns a collection, or the list of deleted entries, into display rows without touching the page,
 * so the same code serves the UI thread and a worker. BuildCollectionRows walks the shown
 * collection and those below it and hands each to TRowsMaker, which sorts every item by kind and
 * asks the functions of the input for its key and description. An item with a key gets a tag that
 * indexes all the per-row tables; one without a key becomes a dimmed row with a negative tag. The
 * rest makes titles, captions and the lines of deleted entries.
 */
#include "documents/page/collections/DocsCollShowRules.h"

#include "core/DocPlaces.h"
#include "documents/index/DocIndex.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/items/DocsShortcutRules.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QLocale>
#include <QRegularExpression>

namespace pelidor {

namespace {

// These stand where a document has its file extension, and mark rows that are not files. Deleted
// checklists use the first one too.
const QString kChecklistExt = QStringLiteral("<checklist>");
const QString kFolderExt = QStringLiteral("<folder>");

// /a/b// becomes /a/b. A single slash stays, because the loop stops at one character, and callers
// can still tell the root from an empty path.
QString WithoutTrailingSeparators(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// A row of an item: found rows get a "..." mark, documents their star too.
TDocRow ItemRow(const QString& title, const QString& detail, const QString& ext)
{
    TDocRow row;
    row.Title = title;
    row.Detail = detail;
    row.Ext = ext;
    row.More = true;
    return row;
}

// Appends to the output in the order of the calls and holds references to both the input and the
// output, so it must not outlive either. It keeps one rule: a row with a tag of 0 or more has its
// entry at that index in Shown, Sheet, Cell, CollItem and CollOf.
class TRowsMaker {
public:
    TRowsMaker(const TCollShowInput& in, TCollShowRows& out) : In(in), Out(out), P(*in.Profile) {}

    void Collection(qint32 coll, bool first)
    {
        const TDocCollection& c = P.Collections[coll];
        // The first collection is named by the list's title already, and an empty one has nothing
        // to head. Tile views get no headings at all.
        if (!first && !c.Items.isEmpty() && !IsTileView(In.View)) {
            TDocRow heading;
            heading.Style = TRowStyle::Heading;
            heading.Title = QStringLiteral("In ") + P.CollectionPath(c.Id);
            Out.Rows << heading;
        }
        const bool locked = TDocProfile::IsLockedCollection(c);
        for (qint32 i = 0; i < c.Items.size(); ++i)
            Item(coll, i, c.Items[i], locked);
    }

private:
    const TCollShowInput& In;
    TCollShowRows& Out;
    const TDocProfile& P;

    // A row of an item found here: the next tag and one entry in every table.
    void Keyed(TDocRow row, const QString& key, qint32 coll, qint32 item, bool locked, const QString& sheet = {},
               const QString& cell = {})
    {
        // The tag is the size before the key is added: after three keyed rows the next one gets
        // tag 3. Headings and missing rows take no number, so a tag is not the row's position in
        // the list.
        row.Tag = qint32(Out.Shown.size());
        Out.Shown << key;
        Out.Sheet << sheet;
        Out.Cell << cell;
        // An item of a locked collection is stored as -1, so that it cannot be found for moving or
        // removing. Its collection is still recorded.
        Out.Tables.CollItem << (locked ? -1 : item);
        Out.Tables.CollOf << coll;
        Out.Rows << std::move(row);
    }

    // Rows of items that are not here get no entry in the tables by tag, because they have no key
    // to open.
    void Missing(TDocRow row, qint32 coll, qint32 item, bool locked)
    {
        row.Dimmed = true;
        // The index in the missing tables is folded into the tag: the first missing row gets
        // -1000, the third -1002, and -1000 minus the tag gives the index back. In a locked
        // collection the tag is plain -1 and nothing is recorded.
        row.Tag = locked ? -1 : -1000 - Out.Tables.AddMissingRow(coll, item);
        Out.Rows << std::move(row);
    }

    // The first id that is set decides the kind: checklist, then computers filter, then web link.
    // Only a reference without any of them is taken for a folder or a document.
    void Item(qint32 coll, qint32 item, const TDocRef& ref, bool locked)
    {
        if (!ref.ChecklistId.isEmpty()) {
            const qint32 at = P.ChecklistIndex(ref.ChecklistId);
            if (at >= 0) {
                const TChecklist& checklist = P.Checklists[at];
                Keyed(ItemRow(checklist.Title, In.ChecklistLine ? In.ChecklistLine(checklist) : QString(), kChecklistExt),
                      In.RefPath(ref), coll, item, locked);
            } else {
                TDocRow row = ItemRow(QStringLiteral("Checklist not found"), {}, kChecklistExt);
                // A locked collection's row leaves this explanation out.
                if (!locked)
                    row.Detail = QStringLiteral("It may be in a shared collection that is not shared any more.");
                Missing(std::move(row), coll, item, locked);
            }
        } else if (!ref.FilterId.isEmpty()) {
            const QString caption = ShortcutName(ref);
            QString what = FilterWhatOf(ref);
            // A shortcut without any filter shows every computer, and says so in the detail and
            // the hint.
            if (what.isEmpty())
                what = QStringLiteral("All computers");
            TDocRow row = ItemRow(caption, QStringLiteral("Computers") + kCrumbSeparator + what,
                                  QStringLiteral("<computers>"));
            row.Hint = caption + QLatin1Char('\n') + QStringLiteral("Opens a Computers window that ") +
                       QStringLiteral("shows: ") + what;
            Keyed(std::move(row), In.RefPath(ref), coll, item, locked);
        } else if (!ref.WebId.isEmpty()) {
            const QString title = WebLinkTitle(ref);
            TDocRow row = ItemRow(title, In.WebLinkLine ? In.WebLinkLine(ref) : QString(), QStringLiteral("<web>"));
            row.Hint = WebLinkHint(ref);
            Keyed(std::move(row), In.RefPath(ref), coll, item, locked);
        } else if (ref.IsFolder) {
            Folder(coll, item, ref, locked);
        } else {
            Document(coll, item, ref, locked);
        }
    }

    void Folder(qint32 coll, qint32 item, const TDocRef& ref, bool locked)
    {
        const QString key = In.RefPath(ref);
        // An empty key is the sign that the folder is not on this computer. The row then tells
        // where it was.
        if (key.isEmpty()) {
            Missing(ItemRow(FolderItemCaption(P, ref),
                            QStringLiteral("Folder not found on this computer (") + MissingFolderPlace(P, ref) +
                                QLatin1Char(')'),
                            kFolderExt),
                    coll, item, locked);
            return;
        }
        // The caption comes from the real path. For the root folder the last part is empty, and
        // the name comes from the reference.
        QString caption = LastPathPart(key);
        if (caption.isEmpty())
            caption = FolderItemCaption(P, ref);
        // The detail ends with the separator because the place is not known here: it is made from
        // PlaceOf when the row is drawn.
        TDocRow row = ItemRow(caption, QStringLiteral("Folder") + kCrumbSeparator, kFolderExt);
        row.PlaceOf = WithoutTrailingSeparators(key);
        // Stored in lower case, which is how IsFolderItem looks a path up.
        Out.Tables.FolderRows.insert(key.toLower());
        Keyed(std::move(row), key, coll, item, locked);
    }

    void Document(qint32 coll, qint32 item, const TDocRef& ref, bool locked)
    {
        const QString key = In.RefPath(ref);
        if (key.isEmpty()) {
            const QString name = LastPathPart(ref.RelPath);
            TDocRow row = ItemRow(name,
                                  QStringLiteral("Not found on this computer (was ") + ref.RelPath + QLatin1Char(')'),
                                  DocExtOf(name));
            // A document that is not here still has its star mark and its note, which hang on the
            // reference and not on the file. Path stays empty.
            row.File = true;
            row.Star = true;
            if (In.NoteLine)
                In.NoteLine(row, ref.RootId, ref.RelPath);
            Missing(std::move(row), coll, item, locked);
            return;
        }
        const QString name = LastPathPart(key);
        TDocRow row = ItemRow(name, {}, DocExtOf(name));
        row.PlaceOf = key;
        row.File = true;
        // Sets the values for a date and size not known yet, which Stat overwrites where it knows
        // them.
        SetRowStat(row, 0, -1);
        if (In.Stat)
            In.Stat(row, key);
        row.Path = key;
        row.Star = true;
        row.StarOn = In.IsFavorite && In.IsFavorite(key);
        QString sheet, cell;
        // A sheet stored with a file that is not a workbook is ignored, and the tables then get
        // empty texts for it.
        if (!ref.Sheet.isEmpty() && IsWorkbookFile(key)) {
            sheet = ref.Sheet;
            cell = ref.Cell;
            const QString label = SheetCellLabel(sheet, cell);
            row.Detail = label + QStringLiteral("   ");
            // The details view shows the sheet and cell in the detail only. Elsewhere they are in
            // the title as well, so that two items for different sheets of one workbook can be
            // told apart.
            if (In.View != dvDetails)
                row.Title += QStringLiteral("  (") + label + QLatin1Char(')');
        }
        if (In.NoteLine)
            In.NoteLine(row, ref.RootId, ref.RelPath);
        // Must come before Keyed, which adds to Shown: only now is its size the tag this row is
        // about to get. Each tag pairs with the path at the same index of StatPaths.
        Out.StatTags << qint32(Out.Shown.size());
        Out.StatPaths << key;
        Keyed(std::move(row), key, coll, item, locked, sheet, cell);
    }
};

}  // namespace

// The two lists grow together, and the index returned is the one Missing folds into the tag.
qint32 TCollRowTables::AddMissingRow(qint32 coll, qint32 item)
{
    MissColl << coll;
    MissItem << item;
    return qint32(MissColl.size()) - 1;
}

// /a/b/ gives b, and a name without a slash comes back whole, as the search then answers -1 and
// the cut starts at 0. The root and an empty path both give an empty text, for which callers have
// their own fallback.
QString LastPathPart(const QString& path)
{
    const QString p = WithoutTrailingSeparators(path);
    if (p == QLatin1String("/"))
        return {};
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {

// The shown collection and every collection below it, breadth first (-1 for an id that is
// not there).
QList<qint32> ShownTree(const TDocProfile& profile, qint32 shown)
{
    QList<qint32> colls;
    if (shown < 0 || shown >= profile.Collections.size())
        return colls;
    const QStringList tree = profile.CollectionTree(profile.Collections[shown].Id);
    // The tree begins with the shown collection itself, whose index is known. The others are
    // looked up by id and may give -1, which users of this list have to skip.
    for (qint32 t = 0; t < tree.size(); ++t)
        colls << (t == 0 ? shown : profile.CollectionIndex(tree[t]));
    return colls;
}

}  // namespace

// Counts items only, without headings, and is cheap enough to decide before a build where it
// should run.
qint32 CollectionItemCount(const TDocProfile& profile, qint32 shown)
{
    qint32 items = 0;
    for (const qint32 coll : ShownTree(profile, shown))
        items += coll >= 0 ? qint32(profile.Collections[coll].Items.size()) : 0;
    return items;
}

// The same order as the rows are built in, without the ids that were not found, so each entry can
// be used as an index directly.
QList<qint32> ShownCollections(const TDocProfile& profile, qint32 shown)
{
    QList<qint32> colls = ShownTree(profile, shown);
    colls.removeAll(-1);
    return colls;
}

// Reads nothing but the input, so it may run on any thread where the input's functions may. An
// index out of range gives a result without rows, not even the hint for an empty collection.
TCollShowRows BuildCollectionRows(const TCollShowInput& in)
{
    TCollShowRows out;
    const TDocProfile& profile = *in.Profile;
    if (in.Shown < 0 || in.Shown >= profile.Collections.size())
        return out;
    TRowsMaker maker(in, out);
    const QList<qint32> colls = ShownTree(profile, in.Shown);
    qint32 items = 0;
    // One more per collection leaves room for its heading. Collections of 4 and 2 items give 5 + 3
    // = 8, and Rows reserves 9. This is only an upper limit, as the first collection has no
    // heading and missing items fill no tables.
    for (const qint32 coll : colls)
        items += coll >= 0 ? qint32(profile.Collections[coll].Items.size()) + 1 : 0;
    out.Rows.reserve(items + 1);
    out.Shown.reserve(items);
    out.Sheet.reserve(items);
    out.Cell.reserve(items);
    out.Tables.CollItem.reserve(items);
    out.Tables.CollOf.reserve(items);
    out.StatTags.reserve(items);
    out.StatPaths.reserve(items);
    for (qint32 t = 0; t < colls.size(); ++t)
        if (colls[t] >= 0)
            maker.Collection(colls[t], t == 0);
    // Reached only where no collection in the tree has an item, since a missing item makes a row
    // too. The hint goes into Rows alone and has no entry in the tables.
    if (out.Rows.isEmpty()) {
        TDocRow none;
        none.Title = QStringLiteral("Nothing here yet");
        none.Detail = QStringLiteral(
            "Right-click a document (or use its ...) and choose Add to a collection, or drag it onto the collection "
            "on the left. Right-click the collection for Add a folder, Add a web link or New checklist. On the "
            "Computers page, Save to collection puts a shortcut to the filters shown here.");
        none.Dimmed = true;
        out.Rows << none;
    }
    return out;
}

// The page compares this text with the title on show to learn which collection is listed, so both
// have to be made here. A collection Work with the share line "shared" reads: Work   (shared).
QString CollectionTitle(const TDocProfile& profile, qint32 coll, const QString& shareLine)
{
    if (coll < 0 || coll >= profile.Collections.size())
        return {};
    QString title = profile.CollectionPath(profile.Collections[coll].Id);
    if (!shareLine.isEmpty())
        title += QStringLiteral("   (") + shareLine + QLatin1Char(')');
    return title;
}

namespace {

// The linked folder with the id, else the document folder; null when neither.
const TDocRoot* FolderOfRef(const TDocProfile& profile, const QString& rootId)
{
    if (rootId.isEmpty())
        return nullptr;
    // Links are searched first, so a linked folder wins where a document folder has the same id.
    // The pointer leads into the profile and is good only until its lists change.
    const qint32 link = profile.LinkIndex(rootId);
    if (link >= 0)
        return &profile.Links[link];
    const qint32 root = profile.RootIndex(rootId);
    return root >= 0 ? &profile.Roots[root] : nullptr;
}

}  // namespace

// Says where to look for a folder that is not here, in words that fit the brackets Folder puts
// around them. A plain folder at /data/a with the path b below it reads: was /data/a, b.
QString MissingFolderPlace(const TDocProfile& profile, const TDocRef& ref)
{
    const TDocRoot* folder = FolderOfRef(profile, ref.RootId);
    if (!folder)
        return QStringLiteral("was ") + ref.RelPath;
    QString place;
    if (folder->Kind == rkRemovable)
        place = QStringLiteral("on the disk ") + DiskRootText(*folder);
    else if (folder->Kind == rkFolder)
        place = QStringLiteral("was ") + folder->FullPath;
    else
        place = QStringLiteral("in ") + RootKindName(folder->Kind);
    if (!ref.RelPath.isEmpty())
        place += QStringLiteral(", ") + ref.RelPath;
    return place;
}

// Three steps: the last part of the path, then the name of the folder it belongs to when the item
// is that folder itself, then a plain word when the folder is unknown too.
QString FolderItemCaption(const TDocProfile& profile, const TDocRef& ref)
{
    const QString last = LastPathPart(ref.RelPath);
    if (!last.isEmpty())
        return last;
    const TDocRoot* folder = FolderOfRef(profile, ref.RootId);
    return folder ? folder->Name : QStringLiteral("Folder");
}

// ---- the Deleted list ---------------------------------------------------------------------------

QString TrashTitle()
{
    return QStringLiteral("Deleted collections and checklists (kept %1 days; click one to put it back)")
        .arg(kTrashKeepDays);
}

// Any kind other than checklist is described as a collection. Parts that would say nothing, such
// as no collections inside, are left out.
QString TrashEntryLine(const TTrashEntry& entry)
{
    QStringList parts;
    if (entry.Kind == QLatin1String("checklist")) {
        parts << QStringLiteral("Checklist");
    } else {
        parts << QStringLiteral("Collection");
        // The first collection of an entry is the deleted one and the rest were below it. Only its
        // own items are counted, and an entry of 3 collections says that 2 are inside.
        parts << CountOf(entry.Collections.isEmpty() ? 0 : entry.Collections.first().Items.size(), u"item", u"items");
        if (entry.Collections.size() > 1)
            parts << CountOf(entry.Collections.size() - 1, u"collection", u"collections") + QStringLiteral(" inside");
        if (!entry.Checklists.isEmpty())
            parts << CountOf(entry.Checklists.size(), u"checklist", u"checklists");
        if (entry.WasShared)
            parts << QStringLiteral("was shared");
    }
    const QDateTime deleted = DateTimeFromDays(entry.DeletedAt);
    // The C locale keeps the month names English like the rest of the line, while the time follows
    // the user's own format.
    const QLocale english = QLocale::c();
    const QString day = QStringLiteral("d MMM yyyy");
    // A time that cannot be turned into a date leaves out both the day of deletion and the day it
    // is kept until.
    if (deleted.isValid()) {
        static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
        QString time = QLocale().timeFormat(QLocale::ShortFormat);
        // Cuts the seconds with the sign before them: HH:mm:ss becomes HH:mm, and h:mm:ss AP
        // becomes h:mm AP.
        time.remove(seconds);
        parts << QStringLiteral("deleted ") + english.toString(deleted.date(), day) + QLatin1Char(' ') +
                     QLocale().toString(deleted.time(), time);
        parts << QStringLiteral("kept until ") + english.toString(deleted.addDays(kTrashKeepDays).date(), day);
    }
    return parts.join(kCrumbSeparator);
}

QList<TDocRow> BuildTrashRows(const QList<TTrashEntry>& trash)
{
    QList<TDocRow> rows;
    rows.reserve(trash.size() + 1);
    for (qint32 i = 0; i < trash.size(); ++i) {
        const TTrashEntry& entry = trash[i];
        TDocRow row;
        // The tag holds the entry's position when the rows were made: the third entry gets
        // kTrashTagBase + 2. The position can be stale by the time a menu action runs, which is
        // why the entry is then found again with FindTrashEntry.
        row.Tag = kTrashTagBase + i;
        row.Title = entry.Name;
        row.Detail = TrashEntryLine(entry);
        if (entry.Kind == QLatin1String("checklist"))
            row.Ext = kChecklistExt;
        rows << row;
    }
    // This row keeps the default tag, so it does not pass for an entry.
    if (rows.isEmpty()) {
        TDocRow none;
        none.Title = QStringLiteral("Nothing deleted in the last %1 days").arg(kTrashKeepDays);
        none.Dimmed = true;
        rows << none;
    }
    return rows;
}

// The id alone is not enough, since something put back and deleted again can leave the same id
// with another time. The times are compared exactly, so the caller must pass the value read from
// the entry and not one worked out or rounded. Gives -1 when the entry is gone.
qint32 FindTrashEntry(const QList<TTrashEntry>& trash, const QString& id, double deletedAt)
{
    for (qint32 i = 0; i < trash.size(); ++i)
        if (trash[i].DeletedAt == deletedAt && SameTextAscii(trash[i].Id, id))
            return i;
    return -1;
}

QStringList TrashMenuItems()
{
    return {QStringLiteral("Put back"), QStringLiteral("Delete for good..."), QStringLiteral("Cancel")};
}

QStringList TrashPurgeItems(const QString& name)
{
    return {QStringLiteral("Yes, delete ") + name + QStringLiteral(" for good (it cannot be put back)"),
            QStringLiteral("No, keep it")};
}

// For the case where FindTrashEntry gives -1, when the entry went between opening its menu and
// choosing from it.
QString TrashEntryGoneText()
{
    return QStringLiteral("That entry is no longer in the Deleted list.");
}

}  // namespace pelidor
