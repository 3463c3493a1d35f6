/*
 * Judges whether a reference may join a collection, works out where an outside path is anchored,
 * and words the sentences shown or logged about it. PutOutcome looks at which id a reference
 * carries and hands it to the one Put function for that kind, which looks for a duplicate and
 * returns the verdict with its message. PlanLink picks the linked folder before it is made;
 * LinkMadeStatus and LinkMadeLog then describe what became of its marker. The profile and
 * collections come in as const and no state is kept between calls, so carrying out a verdict or
 * plan is up to the caller.
 */
#include "documents/page/collections/DocsCollAddRules.h"

#include "core/ComputerSettings.h"
#include "core/DocPlaces.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/items/DocsShortcutRules.h"
#include "platform/Text.h"

namespace pelidor {

namespace {

bool IsPlainItem(const TDocRef& ref)
{
    // An entry with none of the three ids stands for a document or folder. PutDocument asks this
    // first so that an entry of another kind, whose folder id and path may both be empty, is not
    // compared as a document.
    return ref.ChecklistId.isEmpty() && ref.FilterId.isEmpty() && ref.WebId.isEmpty();
}

bool SameDocument(const TDocRef& a, const TDocRef& b)
{
    // All four parts must agree. A workbook kept at sheet Prices, cell B2 equals one at prices,
    // b2, but differs from the same workbook kept without a sheet.
    return SameTextAscii(a.RootId, b.RootId) && a.RelPath == b.RelPath && SameTextAscii(a.Sheet, b.Sheet) &&
           SameTextAscii(a.Cell, b.Cell);
}

TPutOutcome PutChecklist(const TDocProfile& profile, const TDocCollection& collection, const TDocRef& ref)
{
    const QString& name = collection.Name;
    const qint32 index = profile.ChecklistIndex(ref.ChecklistId);
    // A checklist the profile doesn't know (negative index) skips the owner test, so only a
    // duplicate can still refuse it. The index test must come first, as it guards the array
    // access.
    if (index >= 0 && profile.Checklists[index].Owner.isEmpty() != collection.Owner.isEmpty())
        return {false, QStringLiteral("A checklist can only go into collections of the same owner.")};
    // No check of the entry's kind is needed: PutOutcome calls this with a ChecklistId that is not
    // empty, so entries without one cannot match.
    for (const TDocRef& item : collection.Items)
        if (SameTextAscii(item.ChecklistId, ref.ChecklistId))
            return {false, QStringLiteral("That checklist is in ") + name + QStringLiteral(" already.")};
    return {true, QStringLiteral("Put the checklist in ") + name + QStringLiteral(".")};
}

TPutOutcome PutShortcut(const TDocCollection& collection, const TDocRef& ref)
{
    const QString& name = collection.Name;
    const QString caption = ShortcutName(ref);
    for (const TDocRef& item : collection.Items)
        if (SameTextAscii(item.FilterId, ref.FilterId))
            return {false, caption + QStringLiteral(" is in ") + name + QStringLiteral(" already.")};
    return {true, QStringLiteral("Put the Computers shortcut ") + caption + QStringLiteral(" in ") + name +
                      QStringLiteral(".")};
}

TPutOutcome PutWebLink(const TDocCollection& collection, const TDocRef& ref)
{
    const QString& name = collection.Name;
    // The address counts as well as the id, so the same page saved twice under two ids is still a
    // duplicate. The WebId test before it keeps entries of other kinds out, whose empty WebUrl
    // would otherwise match a link without an address. The refusal names the entry already there,
    // since its title may differ from the new one's.
    for (const TDocRef& item : collection.Items)
        if (SameTextAscii(item.WebId, ref.WebId) || (!item.WebId.isEmpty() && SameTextAscii(item.WebUrl, ref.WebUrl)))
            return {false, WebLinkTitle(item) + QStringLiteral(" (") + item.WebUrl + QStringLiteral(") is in ") + name +
                               QStringLiteral(" already.")};
    return {true, QStringLiteral("Put the web link ") + WebLinkTitle(ref) + QStringLiteral(" in ") + name +
                      QStringLiteral(".")};
}

TPutOutcome PutDocument(const TDocProfile& profile, const TDocCollection& collection, const TDocRef& ref)
{
    const QString& name = collection.Name;
    const QString file = RefShownName(profile, ref);
    for (const TDocRef& item : collection.Items)
        if (IsPlainItem(item) && SameDocument(item, ref))
            return {false, file + QStringLiteral(" is in ") + name + QStringLiteral(" already.")};
    const QString added = QStringLiteral("Added ") + file + QStringLiteral(" to ") + name + QStringLiteral(".");
    // At most one extra sentence follows, and the first case that fits wins: a document outside
    // the Documents folders gets the note about its path even when it also has a sheet.
    if (ref.RootId.isEmpty())
        return {true, added + QStringLiteral(" It is in none of your Documents folders, so other computers look for "
                                             "it at the same path.")};
    if (!ref.Sheet.isEmpty())
        return {true, added + QStringLiteral(" It opens at ") + SheetCellText(ref.Sheet, ref.Cell) +
                          QStringLiteral(".")};
    // Reached only for a reference without a sheet, so the tip about choosing one is not given to
    // somebody who has just done so.
    if (!ref.IsFolder && IsWorkbookFile(ref.RelPath))
        return {true, added + QStringLiteral(" To make it open at a sheet, right-click it there (or click its ...) "
                                             "and choose ") +
                          OpenAtSheetCaption()};
    return {true, added};
}

}  // namespace

TPutOutcome PutOutcome(const TDocProfile& profile, const TDocCollection& collection, const TDocRef& ref)
{
    // The order decides for a reference with more than one id: checklist before shortcut before
    // web link. What is left has none of the three, which is what PutDocument expects.
    if (!ref.ChecklistId.isEmpty())
        return PutChecklist(profile, collection, ref);
    if (!ref.FilterId.isEmpty())
        return PutShortcut(collection, ref);
    if (!ref.WebId.isEmpty())
        return PutWebLink(collection, ref);
    return PutDocument(profile, collection, ref);
}

QString RefShownName(const TDocProfile& profile, const TDocRef& ref)
{
    // An empty path means the reference is the root folder itself, so its name has to come from
    // the profile. Linked folders are asked before document folders, and an entry with an empty
    // name counts as not found.
    if (!ref.RelPath.isEmpty())
        return FileNameOf(ref.RelPath);
    qint32 index = profile.LinkIndex(ref.RootId);
    if (index >= 0 && !profile.Links[index].Name.isEmpty())
        return profile.Links[index].Name;
    index = profile.RootIndex(ref.RootId);
    if (index >= 0 && !profile.Roots[index].Name.isEmpty())
        return profile.Roots[index].Name;
    return QStringLiteral("?");
}

// ---- linked folders ----------------------------------------------------------------------------

QString RefPathForm(const QString& path)
{
    QString form = path;
    // The size test keeps the root: "/home/jobs//" becomes "/home/jobs", while "//" stops at "/".
    // An empty path stays empty.
    while (form.size() > 1 && form.endsWith(QLatin1Char('/')))
        form.chop(1);
    return form;
}

TLinkPlan PlanLink(const QString& path, bool folder, const QString& browseBase)
{
    TLinkPlan plan;
    const QString base = RefPathForm(browseBase);
    QString rest;
    // With the browsed folder "/mnt/usb/", the file "/mnt/usb/jobs/a.pdf" gives Folder "/mnt/usb"
    // and Rel "jobs/a.pdf". A base of "/" is refused because every absolute path lies below it.
    // When nothing is left below the base, the path is planned by the rules further down.
    if (base.size() > 1 && RelPathUnder(path, base, rest) && !rest.isEmpty()) {
        plan.Folder = base;
        plan.Rel = rest;
        plan.Chosen = true;
        return plan;
    }
    // A file's parent folder was not picked by anyone, so it does not count as chosen and may not
    // get the marker.
    plan.Chosen = folder;
    if (folder) {
        plan.Folder = path;
        return plan;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/home/a.pdf" splits into "/home" and "a.pdf". For "/a.pdf" the slash is at 0 and the part
    // before it would be empty, so the root is written out.
    plan.Folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    plan.Rel = path.mid(slash + 1);
    return plan;
}

QString LinkMadeStatus(const QString& doneText, const QString& folder, const TMarkerOutcome& marker)
{
    QString text = doneText;
    // Wrote is asked first and wins over an error text. With neither set the marker was not tried,
    // and the done text stands alone.
    if (marker.Wrote)
        text += QStringLiteral(" Put a small hidden file ") + kFolderMarkerName + QStringLiteral(" in ") + folder +
                QStringLiteral(" so your other computers find this folder.");
    else if (!marker.Error.isEmpty())
        text += QStringLiteral(" Could not put the hidden marker file in ") + folder +
                QStringLiteral(" (read-only?), so other computers look for the folder by where it is (Dropbox, "
                               "OneDrive, USB disk or the same path).");
    // The added sentences begin with a space, which would lead the status if the done text were
    // empty.
    return text.trimmed();
}

QString LinkMadeLog(const QString& folder, const TMarkerOutcome& marker)
{
    if (marker.Wrote)
        return QStringLiteral("Documents: put the marker file ") + kFolderMarkerName + QStringLiteral(" in ") + folder +
               QStringLiteral(".");
    // The log carries the actual error, where the status line only suggests a likely cause.
    if (!marker.Error.isEmpty())
        return QStringLiteral("Documents: could not put the marker file in ") + folder + QStringLiteral(": ") +
               marker.Error;
    return {};
}

// ---- favourites, checklists and step links -------------------------------------------------------

QString FavoriteAddedText(const QString& name, bool inDocFolder)
{
    const QString added = QStringLiteral("Added ") + name + QStringLiteral(" to favorites.");
    if (inDocFolder)
        return added;
    return added + QStringLiteral(" It is not on this computer now, so other computers look for it at the same path.");
}

QString FavoriteRemovedText(const QString& name)
{
    return QStringLiteral("Removed ") + name + QStringLiteral(" from favorites.");
}

QString NewChecklistQuestion(const QString& collectionName)
{
    return QStringLiteral("Name of the new checklist in ") + collectionName +
           QStringLiteral(" (for example New phone for a customer):");
}

QString ChecklistMadeText(const QString& title)
{
    return QStringLiteral("Made the checklist ") + title + QStringLiteral(". Click Add step for its first step.");
}

TStepLink StepLinkOf(const QString& path, bool folder, const QString& sheet, const QString& cell)
{
    const QString form = RefPathForm(path);
    TStepLink link;
    link.Name = FileNameOf(form);
    // The root "/" has no last part to serve as a name, so the path itself is shown.
    if (link.Name.isEmpty())
        link.Name = path;
    // A sheet and cell mean nothing for a folder, so they are ignored there even when given.
    link.Text = folder ? form : SheetLinkText(form, sheet, cell);
    return link;
}

QString StepLinkCopiedText(const QString& name)
{
    return QStringLiteral("Copied the link to ") + name +
           QStringLiteral(". In a checklist, open a step's ... menu and pick \"Paste link\".");
}

QString FoundLinkCaption(const QString& path, const QString& location)
{
    // Trimmed the same way as in StepLinkOf, so a step's caption shows the name the link was
    // copied under.
    QString name = FileNameOf(RefPathForm(path));
    if (name.isEmpty())
        name = path;
    return name + QStringLiteral("   (") + location + QStringLiteral(")");
}

QString MissingLinkCaption(const QString& name)
{
    return name + QStringLiteral("   (not found on this computer)");
}

}  // namespace pelidor
