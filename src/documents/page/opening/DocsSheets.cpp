// Workbooks opened at a sheet and cell: opening at a place (with the password bar when the
// workbook needs one, the usual opening when the place cannot be reached), the sheet menu
// and the cell question that choose a place, and the place a collection item opens at.
//
// A pick is a chain of steps that each wait for the technician (the sheet list, the menu,
// the ask bar for the sheet name, the ask bar for the cell); leaving any of them without an
// answer ends it with nothing done.

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "documents/open/OfficeFiles.h"
#include "documents/open/OfficeSheets.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsDocMenuRules.h"
#include "documents/page/opening/DocsOpenRules.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/reading/DocsSearch.h"

#include <QFileInfo>

namespace pelidor {

// Starts the opening and returns; the rest happens when the result comes. The branches go from the
// particular to the general: a password is needed, the password given failed, another error,
// success. The sheet and cell travel on to the password bar, so the place is not lost while the
// technician types.
void TDocsDocMenu::OpenAtSheet(const QString& path, const QString& password, const QString& sheet,
                               const QString& cell)
{
    const QString name = FileNameOf(path);
    const QString place = SheetCellText(sheet, cell);
    const QString key = FPage.Opening().PasswordKey(path);
    FPage.ShowStatus(QStringLiteral("Opening ") + name + QStringLiteral(" at ") + place + QStringLiteral("..."), false);
    StartOpenAtSheet(FPage.FAlive, path, password, sheet, cell,
                     [this, path, password, sheet, cell, name, place, key](const TSheetOpenResult& r) {
        if (r.NeedPassword) {
            FPage.Opening().ShowPasswordBar(
                path,
                name + QStringLiteral(" has a password. Type it once: Pelidorion keeps it on this computer "
                                      "only, encrypted, and opens the file directly from now on."),
                sheet, cell);
        } else if (!r.Error.isEmpty() && !password.isEmpty() && r.Error.toLower().contains(QStringLiteral("password"))) {
            // Reached when a password was sent and the error text contains "password", so the
            // match depends on the wording of that message. The saved password is dropped so that
            // the next opening does not try it again.
            ForgetFilePassword(key);
            FPage.Opening().ShowPasswordBar(
                path, QStringLiteral("The password did not work for ") + name + QStringLiteral(". Type it again:"),
                sheet, cell);
        } else if (!r.Error.isEmpty()) {
            // For other errors the file matters more than the place: it opens with its usual
            // program, without the sheet and cell.
            WriteLog(QStringLiteral("Documents: going to the sheet did not work; opening the file the usual way."));
            FPage.ShowStatus(QStringLiteral("Could not open ") + name + QStringLiteral(" at ") + place
                                 + QStringLiteral(": ") + r.Error + QStringLiteral(". Opening it the usual way."),
                             true);
            FPage.Opening().OpenDefault(path);
        } else {
            // A workbook that was already open may lie behind other windows, so its window is
            // brought forward when there is a handle and a function to do it.
            if (r.WasOpen && r.Wnd != 0 && FileWindowDoor().Activate)
                FileWindowDoor().Activate(r.Wnd);
            // A note means that the workbook opened but something about the place went wrong, so
            // the message names the menu entry for picking another sheet.
            if (!r.Note.isEmpty())
                FPage.ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(", but ") + r.Note
                                     + QStringLiteral(". Right-click it and choose ") + ChangeSheetCaption()
                                     + QStringLiteral(" to pick another one."),
                                 true);
            else
                FPage.ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(" at ") + place + QLatin1Char('.'),
                                 false);
        }
    });
}

// Reads the sheet list with the saved password, then shows a menu at the given point. The done
// callback gets the chosen sheet and cell later; it is not called when the technician leaves the
// menu or a question without an answer.
void TDocsDocMenu::PickSheet(const QString& path, const QPoint& at, const QString& curSheet, const QString& curCell,
                          TSheetDone done)
{
    // Without a way to show a menu the choice could not be made, so the workbook is not read at
    // all.
    if ((!FPage.FHost.Menu && !FPage.FHost.TextMenu) || path.isEmpty())
        return;
    const QString name = FileNameOf(path);
    FPage.ShowStatus(QStringLiteral("Reading the sheets of ") + name + QStringLiteral("..."), false);
    StartListSheets(FPage.FAlive, path, SavedFilePassword(FPage.Opening().PasswordKey(path)),
                    [this, at, name, curSheet, curCell, done](const TSheetsResult& result) {
        const QString problem = SheetsProblemText(name, result);
        // With no problem the text is empty, which clears the "Reading the sheets" message. The
        // menu is built either way, from whatever sheets the result holds.
        FPage.ShowStatus(problem, !problem.isEmpty());
        QStringList captions;
        TPageActions actions;
        for (const TSheetMenuEntry& entry : SheetMenuEntries(name, result.Sheets, curSheet, curCell)) {
            captions << entry.Caption;
            // Captions and actions are matched by position, so each case adds exactly one action;
            // a heading gets a null one. A new kind of entry that added none would shift the
            // actions after it to the wrong captions.
            switch (entry.Do) {
            case TSheetDo::Heading: actions << nullptr; break;
            case TSheetDo::Sheet: actions << SheetAction(entry.Sheet, entry.Cell, done); break;
            case TSheetDo::TypeName:
                actions << [this, name, curSheet, curCell, done] {
                    FPage.AskBar().ShowAsk(SheetNameQuestion(name), curSheet,
                                           [this, curCell, done](const QString& answer) {
                                               // A name of nothing but spaces counts as no answer
                                               // and ends the pick before the cell question.
                                               const QString sheet = answer.trimmed();
                                               if (!sheet.isEmpty())
                                                   AskCell(sheet, curCell, done);
                                           });
                };
                break;
            // Two empty texts stand for no particular place; SetItemSheet clears the stored place
            // when it gets them.
            case TSheetDo::AtStart: actions << [done] { done({}, {}); }; break;
            }
        }
        ShowPageMenu(captions, actions, at);
    });
}

// Captures copies, because the action runs from the menu after the loop's entry has gone.
std::function<void()> TDocsDocMenu::SheetAction(const QString& sheet, const QString& cell, TSheetDone done)
{
    return [this, sheet, cell, done] { AskCell(sheet, cell, done); };
}

// The last step of a pick: the typed cell goes through CleanCellText before done gets it,
// whichever way the sheet was chosen.
void TDocsDocMenu::AskCell(const QString& sheet, const QString& cell, TSheetDone done)
{
    FPage.AskBar().ShowAsk(
        CellQuestion(sheet), cell, [sheet, done](const QString& answer) { done(sheet, CleanCellText(answer)); }, true);
}

// Stores a picked place in a collection item. Time has passed since the menu opened, so the
// collection is looked up by id again and must still be shown and not locked.
void TDocsDocMenu::SetItemSheet(const QString& collId, const TDocRef& item, qint32 index, const QString& sheet,
                             const QString& cell)
{
    const qint32 coll = FPage.FProfile->CollectionIndex(collId);
    if (!FPage.CollShow().CollectionShown() || collId.isEmpty() || coll < 0 ||
        coll >= FPage.FProfile->Collections.size() || FPage.CollAdd().CollLocked(coll))
        return;
    // The item may have moved since the pick began, so it is found again from its old reference
    // and index; if it is gone, nothing is changed.
    const qint32 at = FindItemAgain(FPage.FProfile->Collections[coll].Items, item, index);
    if (at < 0)
        return;
    // The change is made in a copy of the whole collection, which then replaces the one in the
    // profile before it is saved.
    TDocCollection record = FPage.FProfile->Collections[coll];
    TDocRef& ref = record.Items[at];
    ref.Sheet = sheet;
    // A cell has no meaning without its sheet: an empty sheet with the cell B5 is stored as two
    // empty texts.
    ref.Cell = sheet.isEmpty() ? QString() : cell;
    FPage.FProfile->Collections[coll] = record;
    FPage.SaveProfile();
    FPage.ShowStatus(ItemPlaceText(FileNameOf(ref.RelPath), ref.Sheet, ref.Cell), false);
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

// Picks a place for a reference without storing it; what happens with the answer is up to done.
// The reference's present sheet and cell go along as the current choice.
void TDocsDocMenu::PickSheetForLink(const TDocRef& ref, const QPoint& at, TSheetDone done)
{
    const QString path = FPage.Search().RefPath(ref);
    // Checked first so that a missing workbook gets a plain message instead of a failed reading of
    // its sheets.
    if (!PathExists(path)) {
        FPage.ShowStatus(QStringLiteral("That workbook is not found on this computer, so its sheets can not be read."),
                         true);
        return;
    }
    PickSheet(path, at, ref.Sheet, ref.Cell, std::move(done));
}

}  // namespace pelidor
