#pragma once
// Links into a workbook, to a sheet and, when wanted, a cell or named range: their text
// form, the captions and labels the pages show for them, and the opening itself, which
// finds or starts Excel (OfficeAutomation.h), opens the workbook (with its password when
// one is given), shows it, activates the sheet, selects and scrolls to the cell and
// brings Excel forward. What could not be done although the workbook opened (a missing
// or hidden sheet, a cell the sheet does not have) comes back as a note.
//
// The link text is the path, "#'", the sheet name with every "'" doubled, "'", then "!"
// and the cell when there is one. It is read back at the first "#" after a workbook
// path that has a non-empty rest, so any sheet name ("#", "'" and "!" included) reads
// back as written.

#include "core/Async.h"

#include <QString>
#include <functional>

namespace pelidor {

struct TSheetOpenResult {
    QString Error;  // why nothing useful happened; empty on success
    QString Note;   // what was left undone although the workbook opened
    bool NeedPassword = false;
    bool WasOpen = false;  // the workbook was already open in a running Excel
    quint64 Wnd = 0;       // the Excel window brought forward, 0 when none
};

using TSheetOpenDone = std::function<void(const TSheetOpenResult& result)>;

inline const QString kWorkbookNotThereNow =
    QStringLiteral("the file is not there now (its drive is not plugged in, or it was moved or deleted)");

// Not a web address, and the extension is ".xlsx", ".xlsm", ".xlsb", ".xls", ".xltx" or ".xltm".
bool IsWorkbookFile(const QString& path);
// The cell of a typed or pasted text: trimmed, no leading "=", only the part after the
// last "!", no blanks or tabs, at most 100 characters.
QString CleanCellText(const QString& text);
// "sheet S, cell C" / "Sheet: S, Cell: C"; empty without a sheet.
QString SheetCellText(const QString& sheet, const QString& cell);
QString SheetCellLabel(const QString& sheet, const QString& cell);
QString OpenAtSheetCaption();
QString ChangeSheetCaption();

QString SheetLinkText(const QString& path, const QString& sheet, const QString& cell);
// True with the parts when the text is a sheet link of a workbook; otherwise false with
// the whole text as path.
bool SplitSheetLink(const QString& text, QString& path, QString& sheet, QString& cell);

// Opens on a thread of its own, holding AutomationLock for the whole opening.
void StartOpenAtSheet(IAlivePtr token, const QString& path, const QString& password, const QString& sheet,
                      const QString& cell, TSheetOpenDone done);
// The synchronous body.
void OpenAtSheetNow(const QString& path, const QString& password, const QString& sheet, const QString& cell,
                    TSheetOpenResult& result);

}  // namespace pelidor
