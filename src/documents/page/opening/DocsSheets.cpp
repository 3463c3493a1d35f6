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
#include "documents/page/opening/DocsDocMenuRules.h"
#include "documents/page/opening/DocsOpenRules.h"

#include <QFileInfo>

namespace pelidor {

void TDocsPage::OpenAtSheet(const QString& path, const QString& password, const QString& sheet, const QString& cell)
{
    const QString name = FileNameOf(path);
    const QString place = SheetCellText(sheet, cell);
    const QString key = PasswordKey(path);
    ShowStatus(QStringLiteral("Opening ") + name + QStringLiteral(" at ") + place + QStringLiteral("..."), false);
    StartOpenAtSheet(FAlive, path, password, sheet, cell,
                     [this, path, password, sheet, cell, name, place, key](const TSheetOpenResult& r) {
        if (r.NeedPassword) {
            ShowPasswordBar(path,
                            name + QStringLiteral(" has a password. Type it once: Pelidorion keeps it on this computer "
                                                  "only, encrypted, and opens the file directly from now on."),
                            sheet, cell);
        } else if (!r.Error.isEmpty() && !password.isEmpty() && r.Error.toLower().contains(QStringLiteral("password"))) {
            ForgetFilePassword(key);
            ShowPasswordBar(path, QStringLiteral("The password did not work for ") + name + QStringLiteral(". Type it again:"),
                            sheet, cell);
        } else if (!r.Error.isEmpty()) {
            WriteLog(QStringLiteral("Documents: going to the sheet did not work; opening the file the usual way."));
            ShowStatus(QStringLiteral("Could not open ") + name + QStringLiteral(" at ") + place + QStringLiteral(": ") +
                           r.Error + QStringLiteral(". Opening it the usual way."),
                       true);
            OpenDefault(path);
        } else {
            if (r.WasOpen && r.Wnd != 0 && FileWindowDoor().Activate)
                FileWindowDoor().Activate(r.Wnd);
            if (!r.Note.isEmpty())
                ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(", but ") + r.Note +
                               QStringLiteral(". Right-click it and choose ") + ChangeSheetCaption() +
                               QStringLiteral(" to pick another one."),
                           true);
            else
                ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(" at ") + place + QLatin1Char('.'), false);
        }
    });
}

void TDocsPage::PickSheet(const QString& path, const QPoint& at, const QString& curSheet, const QString& curCell,
                          TSheetDone done)
{
    if ((!FHost.Menu && !FHost.TextMenu) || path.isEmpty())
        return;
    const QString name = FileNameOf(path);
    ShowStatus(QStringLiteral("Reading the sheets of ") + name + QStringLiteral("..."), false);
    StartListSheets(FAlive, path, SavedFilePassword(PasswordKey(path)),
                    [this, at, name, curSheet, curCell, done](const TSheetsResult& result) {
        const QString problem = SheetsProblemText(name, result);
        ShowStatus(problem, !problem.isEmpty());
        QStringList captions;
        TPageActions actions;
        for (const TSheetMenuEntry& entry : SheetMenuEntries(name, result.Sheets, curSheet, curCell)) {
            captions << entry.Caption;
            switch (entry.Do) {
            case TSheetDo::Heading: actions << nullptr; break;
            case TSheetDo::Sheet: actions << SheetAction(entry.Sheet, entry.Cell, done); break;
            case TSheetDo::TypeName:
                actions << [this, name, curSheet, curCell, done] {
                    ShowAsk(SheetNameQuestion(name), curSheet, [this, curCell, done](const QString& answer) {
                        const QString sheet = answer.trimmed();
                        if (!sheet.isEmpty())
                            AskCell(sheet, curCell, done);
                    });
                };
                break;
            case TSheetDo::AtStart: actions << [done] { done({}, {}); }; break;
            }
        }
        ShowPageMenu(captions, actions, at);
    });
}

std::function<void()> TDocsPage::SheetAction(const QString& sheet, const QString& cell, TSheetDone done)
{
    return [this, sheet, cell, done] { AskCell(sheet, cell, done); };
}

void TDocsPage::AskCell(const QString& sheet, const QString& cell, TSheetDone done)
{
    ShowAsk(
        CellQuestion(sheet), cell, [sheet, done](const QString& answer) { done(sheet, CleanCellText(answer)); }, true);
}

void TDocsPage::SetItemSheet(const QString& collId, const TDocRef& item, qint32 index, const QString& sheet,
                             const QString& cell)
{
    const qint32 coll = FProfile->CollectionIndex(collId);
    if (!CollectionShown() || collId.isEmpty() || coll < 0 || coll >= FProfile->Collections.size() || CollLocked(coll))
        return;
    const qint32 at = FindItemAgain(FProfile->Collections[coll].Items, item, index);
    if (at < 0)
        return;
    TDocCollection record = FProfile->Collections[coll];
    TDocRef& ref = record.Items[at];
    ref.Sheet = sheet;
    ref.Cell = sheet.isEmpty() ? QString() : cell;
    FProfile->Collections[coll] = record;
    SaveProfile();
    ShowStatus(ItemPlaceText(FileNameOf(ref.RelPath), ref.Sheet, ref.Cell), false);
    ShowCurrent();
    FocusSearch();
}

void TDocsPage::PickSheetForLink(const TDocRef& ref, const QPoint& at, TSheetDone done)
{
    const QString path = RefPath(ref);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ShowStatus(QStringLiteral("That workbook is not found on this computer, so its sheets can not be read."), true);
        return;
    }
    PickSheet(path, at, ref.Sheet, ref.Cell, std::move(done));
}

}  // namespace pelidor
