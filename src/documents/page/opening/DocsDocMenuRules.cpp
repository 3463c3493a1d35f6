/*
 * Turns facts handed in by the caller into the rows of two menus, and words the questions and
 * status texts that go with them. Nothing here draws or opens anything: a row carries a caption
 * and a code for its action, and the caller maps the code to the work. Rows appear in the order
 * they are appended. The Document menu and ForgetAppsFor match a type by the same exact comparison
 * of extensions, so the row that offers to forget is there just when something can be removed.
 * FindItemAgain locates an item in a list that may have changed since its index was taken.
 */
#include "documents/page/opening/DocsDocMenuRules.h"

#include "documents/open/SheetLinks.h"
#include "platform/Text.h"

namespace pelidor {

// ---- the Document menu ------------------------------------------------------------------------

namespace {

TDocMenuEntry Entry(const QString& caption, TDocDo what, qint32 app = -1)
{
    TDocMenuEntry entry;
    entry.Caption = caption;
    entry.Do = what;
    entry.App = app;
    return entry;
}

// The comparison is exact, so ".XLSX" does not match ".xlsx": both sides need the lower-case form
// with its dot.
bool HasAppsFor(const QList<TOpenWithApp>& list, const QString& ext)
{
    for (const TOpenWithApp& app : list)
        if (app.Ext == ext)
            return true;
    return false;
}

}  // namespace

QList<TDocMenuEntry> DocMenuEntries(const TDocMenuFacts& f)
{
    const bool hasSheet = !f.Sheet.isEmpty();
    // All four facts are needed: with Index at -1 there is no item whose place could be changed,
    // so both place rows stay out even when a sheet is known.
    const bool placeRow = f.CollectionItem && f.Index >= 0 && f.Workbook && f.PlaceChangeable;
    QList<TDocMenuEntry> entries;
    // The action is the same with or without a sheet and the entry carries no place, so whoever
    // handles Open has to take the sheet and cell from the row's own facts.
    entries << Entry(hasSheet ? QStringLiteral("Open at ") + SheetCellText(f.Sheet, f.Cell) : QStringLiteral("Open"),
                     TDocDo::Open);
    if (placeRow && hasSheet)
        entries << Entry(QStringLiteral("Open at the start this time"), TDocDo::OpenAtStart);
    if (placeRow)
        entries << Entry(hasSheet ? ChangeSheetCaption() : OpenAtSheetCaption(), TDocDo::PickPlace);
    // App is the position in the whole list, not among the matches: with programs for .pdf, .xlsx,
    // .pdf and a .pdf file, the two rows carry 0 and 2. The number holds only while that list
    // stays unchanged, so a row built before a removal may point at another program.
    for (qsizetype i = 0; i < f.OpenWith.size(); ++i)
        if (f.OpenWith[i].Ext == f.Ext)
            entries << Entry(QStringLiteral("Open with ") + f.OpenWith[i].Name, TDocDo::OpenWithPicked, qint32(i));
    entries << Entry(QStringLiteral("Open with another app..."), TDocDo::OpenWithAnother)
            << Entry(QStringLiteral("Open folder (in the file manager)"), TDocDo::OpenFolder)
            << Entry(QStringLiteral("Add to a collection..."), TDocDo::AddToCollection);
    if (f.Workbook)
        entries << Entry(QStringLiteral("Add to a collection at a sheet and cell..."), TDocDo::AddAtSheet);
    entries << Entry(QStringLiteral("Add its folder to a collection..."), TDocDo::AddFolder);
    if (f.CollectionItem)
        entries << Entry(QStringLiteral("Remove from this collection"), TDocDo::TakeOut);
    // The slots are added for any document, with an empty caption; the caller must put the moving
    // entries in their place or drop them, not show them as rows.
    entries << Entry({}, TDocDo::MoveToSlot);
    // An own description wins over one by others, so with both present the row edits the own one.
    entries << Entry(f.OwnNote      ? QStringLiteral("Edit the description...")
                     : f.OthersNote ? QStringLiteral("Write my own description...")
                                    : QStringLiteral("Add a description..."),
                     TDocDo::EditNote);
    entries << Entry({}, TDocDo::MovesSlot);
    entries << Entry(QStringLiteral("Copy file path"), TDocDo::CopyPath);
    if (hasSheet)
        entries << Entry(QStringLiteral("Copy file path with the sheet"), TDocDo::CopyPathWithSheet);
    entries << Entry(QStringLiteral("Copy folder path"), TDocDo::CopyFolderPath)
            << Entry(QStringLiteral("Copy as a link for a checklist step"), TDocDo::CopyStepLink)
            << Entry(f.Favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites"),
                     TDocDo::Favorite);
    if (f.CollectionItem && f.Index >= 0 && f.FavoriteMovable)
        entries << Entry(QStringLiteral("Move to favorites"), TDocDo::MoveToFavorites);
    // A password saved already does not hide this row, so both password rows can show together and
    // a new password can be typed over the old one.
    if (f.PasswordApp && f.PasswordOpening)
        entries << Entry(QStringLiteral("Save a password for it..."), TDocDo::SavePassword);
    // Forgetting does not ask for PasswordOpening, so a saved password can still be removed where
    // opening with one is unavailable.
    if (f.PasswordApp && f.SavedPassword)
        entries << Entry(QStringLiteral("Forget its saved password"), TDocDo::ForgetPassword);
    if (HasAppsFor(f.OpenWith, f.Ext))
        entries << Entry(ForgetAppsCaption(f.Ext), TDocDo::ForgetApps);
    return entries;
}

int ForgetAppsFor(QList<TOpenWithApp>& list, const QString& ext)
{
    int removed = 0;
    // Going from the end keeps the indexes still to be visited valid: with matches at 1 and 2,
    // removing 2 leaves 1 where it was, while a forward loop would skip the second match. The
    // signed index lets an empty list start at -1 and end at once.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i].Ext == ext) {
            list.removeAt(i);
            ++removed;
        }
    return removed;
}

QString ForgetAppsCaption(const QString& ext)
{
    return QStringLiteral("Forget the apps picked for ") + ext + QStringLiteral(" files");
}

QString ForgotAppsText(const QString& ext)
{
    return QStringLiteral("Forgot the apps picked for ") + ext + QStringLiteral(" files.");
}

QString CopiedFilePathText(const QString& path)
{
    return QStringLiteral("Copied the file path: ") + path;
}

QString CopiedSheetPathText(const QString& link)
{
    return QStringLiteral("Copied the path with the sheet: ") + link;
}

QString CopiedFolderText(const QString& folder)
{
    return QStringLiteral("Copied the folder path: ") + folder;
}

QString SavePasswordPrompt(const QString& name)
{
    return QStringLiteral("Password for ") + name +
           QStringLiteral(" (kept on this computer only, encrypted; Excel or Word gets it when the file is opened):");
}

QString ForgotPasswordText(const QString& name)
{
    return QStringLiteral("The saved password of ") + name + QStringLiteral(" is gone from this computer.");
}

QString LookingUpProgramsText(const QString& ext)
{
    return QStringLiteral("Looking up the programs for ") + ext + QStringLiteral(" files...");
}

// ---- the sheet menu and the place of an item ---------------------------------------------------

QList<TSheetMenuEntry> SheetMenuEntries(const QString& name, const QList<TSheetInfo>& sheets,
                                        const QString& curSheet, const QString& curCell)
{
    QList<TSheetMenuEntry> entries;
    // Without sheets the heading is left out, and the menu starts at the row for typing a name.
    if (!sheets.isEmpty())
        entries.append({QStringLiteral("Open ") + name + QStringLiteral(" at the sheet:"), TSheetDo::Heading, {}, {}});
    for (const TSheetInfo& sheet : sheets) {
        TSheetMenuEntry entry{sheet.Name, TSheetDo::Sheet, sheet.Name, {}};
        // The chosen cell belongs to the chosen sheet, so just the matching row starts with it;
        // the others keep an empty cell. The marks go into Caption alone and Sheet keeps the plain
        // name, so a row may read "Data   (now)   (hidden)" and still stand for "Data".
        if (!curSheet.isEmpty() && SameTextAscii(sheet.Name, curSheet)) {
            entry.Caption += QStringLiteral("   (now)");
            entry.Cell = curCell;
        }
        if (sheet.Hidden)
            entry.Caption += QStringLiteral("   (hidden)");
        entries.append(entry);
    }
    entries.append({QStringLiteral("Type a sheet name..."), TSheetDo::TypeName, {}, {}});
    // This depends on a place being set, not on finding its sheet in the list, so a place on a
    // renamed or unread sheet can still be cleared.
    if (!curSheet.isEmpty())
        entries.append({QStringLiteral("Open at the start again (no sheet)"), TSheetDo::AtStart, {}, {}});
    return entries;
}

QString SheetsProblemText(const QString& name, const TSheetsResult& result)
{
    // The password case comes first because it has its own way out; an Error given along with it
    // is not shown.
    if (result.NeedPassword)
        return name + QStringLiteral(" has a password, so its sheets can only be listed with its saved "
                                     "password (right-click > Save a password for it...) or while it is open in "
                                     "Excel. You can type the sheet name instead.");
    if (!result.Error.isEmpty())
        return QStringLiteral("Could not read the sheets of ") + name + QStringLiteral(": ") + result.Error +
               QStringLiteral(". You can type the sheet name instead.");
    return {};
}

QString SheetNameQuestion(const QString& name)
{
    return QStringLiteral("Name of the sheet in ") + name + QStringLiteral(" (as on its tab in Excel):");
}

QString CellQuestion(const QString& sheet)
{
    return QStringLiteral("Cell to go to on the sheet ") + sheet +
           QStringLiteral(", for example B2 or B2:D10. Leave it empty to keep the cell Excel remembers on that sheet:");
}

QString ItemPlaceText(const QString& name, const QString& sheet, const QString& cell)
{
    // An empty sheet means the start, and a cell passed with it is ignored.
    if (sheet.isEmpty())
        return name + QStringLiteral(" opens at the start again (where it was last saved).");
    return name + QStringLiteral(" now opens at ") + SheetCellText(sheet, cell) + QLatin1Char('.');
}

qint32 FindItemAgain(const QList<TDocRef>& items, const TDocRef& item, qint32 index)
{
    // The old index is tried first so that equal items are told apart: in A, B, A the last A at
    // index 2 stays 2, where a plain search would give 0. If the list shrinks to A, B, index 2 is
    // out of range and the search answers 0.
    if (index >= 0 && index < items.size() && items[index] == item)
        return index;
    return qint32(items.indexOf(item));
}

}  // namespace pelidor
