/*
 * Writes and reads the text of a link to a place in a workbook, and drives Excel through its
 * automation objects to show that place. SheetLinkText and SplitSheetLink are a pair: the quoting
 * one writes is what the other undoes, so they have to change together. For the opening,
 * StartOpenAtSheet runs OpenAtSheetNow on a detached thread under the automation lock and hands
 * the filled result to the UI. A failure before the workbook is open ends the run with an error or
 * a request for the password, while a sheet or cell that can't be shown leaves only a note.
 */
#include "documents/open/SheetLinks.h"

#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/open/OfficeFiles.h"
#include "documents/open/OfficeSheets.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <thread>

namespace pelidor {

namespace {

// Excel's own numbers for its window states, needed here because the properties are reached by
// name at run time.
constexpr qint64 kMinimised = -4140;
constexpr qint64 kNormal = -4143;

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

TOfficeObject OpenWorkbook(IOfficeObject& excel, const QString& path, const QString& password)
{
    const TOfficeObject workbooks = excel.Child(QStringLiteral("Workbooks"));
    if (password.isEmpty())
        return workbooks->Child(QStringLiteral("Open"), {path});
    // Workbooks.Open takes its arguments by position and the password is the fifth, so the three
    // empty values hold the places of the optional ones before it.
    return workbooks->Child(QStringLiteral("Open"), {path, QVariant(), QVariant(), QVariant(), password});
}

}  // namespace

bool IsWorkbookFile(const QString& path)
{
    if (IsWebAddress(path))
        return false;
    const QString name = QFileInfo(path).fileName();
    // Only the last extension counts: "plan.xlsx.bak" gives ".bak" and is refused.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString ext = AsciiLower(QStringView(name).mid(dot));
    return ext == u".xlsx" || ext == u".xlsm" || ext == u".xlsb" || ext == u".xls" || ext == u".xltx"
           || ext == u".xltm";
}

// The order matters: the "=" is only seen once leading blanks are gone, and the sheet part is cut
// before inner blanks are removed. " =Data!$B$ 4" becomes "=Data!$B$ 4", then "Data!$B$ 4", "$B$
// 4" and finally "$B$4".
QString CleanCellText(const QString& text)
{
    QString cell = text.trimmed();
    if (cell.startsWith(u'=')) {
        cell.remove(0, 1);
        cell = cell.trimmed();
    }
    const qsizetype bang = cell.lastIndexOf(u'!');
    if (bang >= 0)
        cell = cell.mid(bang + 1);
    cell.remove(u' ');
    cell.remove(u'\t');
    return cell.left(100);
}

QString SheetCellText(const QString& sheet, const QString& cell)
{
    if (sheet.isEmpty())
        return QString();
    return QStringLiteral("sheet ") + sheet + (cell.isEmpty() ? QString() : QStringLiteral(", cell ") + cell);
}

QString SheetCellLabel(const QString& sheet, const QString& cell)
{
    if (sheet.isEmpty())
        return QString();
    return QStringLiteral("Sheet: ") + sheet + (cell.isEmpty() ? QString() : QStringLiteral(", Cell: ") + cell);
}

QString OpenAtSheetCaption()
{
    return QStringLiteral("Open at a sheet and cell...");
}

QString ChangeSheetCaption()
{
    return QStringLiteral("Change the sheet and cell it opens at...");
}

// Sheet "Bob's" and cell "B4" in "C:/a.xlsx" give "C:/a.xlsx#'Bob''s'!B4". Without a sheet the
// cell is dropped too. The cell is written as passed; it is cleaned only when the link is read.
QString SheetLinkText(const QString& path, const QString& sheet, const QString& cell)
{
    if (sheet.isEmpty())
        return path;
    QString quoted = sheet;
    quoted.replace(u'\'', QStringLiteral("''"));
    QString text = path + QStringLiteral("#'") + quoted + u'\'';
    if (!cell.isEmpty())
        text += u'!' + cell;
    return text;
}

bool SplitSheetLink(const QString& text, QString& path, QString& sheet, QString& cell)
{
    path = text;
    sheet.clear();
    cell.clear();
    qsizetype hash = text.indexOf(u'#', 1);
    // A "#" may belong to a folder name, so the search goes on until the text before it is a
    // workbook. In "C:/a#1/b.xlsx#'S'" the first "#" leaves "C:/a", which is refused, and the
    // second is taken. A "#" at the very end doesn't count.
    while (hash > 0 && (hash + 1 >= text.size() || !IsWorkbookFile(text.left(hash))))
        hash = text.indexOf(u'#', hash + 1);
    if (hash <= 0)
        return false;
    const QStringView part = QStringView(text).mid(hash + 1);
    QString name;
    QStringView rest;
    bool quoted = false;
    if (part.startsWith(u'\'')) {
        qsizetype i = 1;
        bool closed = false;
        while (i < part.size()) {
            // A doubled quote stands for one quote in the name, and a single one ends it:
            // "'Bob''s'!B4" gives the name "Bob's" and leaves "!B4".
            if (part[i] == u'\'') {
                if (i + 1 < part.size() && part[i + 1] == u'\'') {
                    name += u'\'';
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            name += part[i];
            ++i;
        }
        // With no closing quote everything has gone into the name, "!" included, so there is no
        // cell to read.
        rest = closed ? part.mid(i) : QStringView();
        quoted = closed;
    } else {
        const qsizetype bang = part.indexOf(u'!');
        name = (bang < 0 ? part : part.left(bang)).toString();
        rest = bang < 0 ? QStringView() : part.mid(bang);
    }
    if (rest.startsWith(u'!'))
        cell = CleanCellText(rest.mid(1).toString());
    // A name between quotes is kept as written: a sheet's name may begin or end with
    // blanks. A bare name, or one whose quote was never closed, is trimmed.
    sheet = quoted ? name : name.trimmed();
    // The path still holds the whole text here, as the false result promises; it is cut at the "#"
    // only on success.
    if (sheet.trimmed().isEmpty()) {
        sheet.clear();
        cell.clear();
        return false;
    }
    path = text.left(hash);
    return true;
}

void OpenAtSheetNow(const QString& path, const QString& password, const QString& sheet, const QString& cell,
                    TSheetOpenResult& result)
{
    // Kept up to date before each stage, because the error text and the log line name the stage
    // that failed.
    QString step = QStringLiteral("finding Excel");
    const QString file = StripLongPathPrefix(path);
    const std::shared_ptr<IOfficeAutomation> automation = OfficeAutomation();
    TOfficeObject excel = RunningExcel();
    try {
        TOfficeObject workbook;
        if (excel)
            workbook = FindOpenWorkbook(*excel, file);
        result.WasOpen = workbook != nullptr;
        if (!workbook) {
            // An encrypted workbook of the newer formats is stored in a compound file instead of a
            // zip, which shows that a password is needed before Excel is involved. An ".xls" is a
            // compound file with or without a password, so it is left out of the test.
            if (password.isEmpty() && !QFileInfo(file).fileName().endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)
                && IsCompoundFile(file)) {
                result.NeedPassword = true;
                return;
            }
            // Checked only for a workbook that isn't open yet; one already open in Excel can be
            // shown without this test.
            if (!QFileInfo::exists(file)) {
                result.Error = kWorkbookNotThereNow;
                return;
            }
            if (!excel) {
                step = QStringLiteral("starting Excel");
                excel = automation->Create(QStringLiteral("Excel.Application"));
                step = QStringLiteral("waiting for Excel to be ready");
                WaitUntilReady(*excel, TPasswordApp::paExcel);
            }
            step = QStringLiteral("showing Excel");
            // An instance started by automation is hidden, and so would be any question it asks
            // while opening the file.
            excel->Set(QStringLiteral("Visible"), true);
            step = QStringLiteral("Workbooks.Open");
            // One failure is logged and tried again after a pause; a second one goes to the outer
            // handler and becomes the error.
            try {
                workbook = OpenWorkbook(*excel, file, password);
            } catch (const Exception& e) {
                WriteLog(QStringLiteral("Documents: opening the workbook at a sheet failed (") + ExceptionClassName(e)
                         + QStringLiteral(": ") + e.Message() + QStringLiteral("); trying once more in a moment."));
                CurrentClock()->SleepMs(1500);
                WaitUntilReady(*excel, TPasswordApp::paExcel);
                workbook = OpenWorkbook(*excel, file, password);
            }
        }
        step = QStringLiteral("showing the workbook");
        excel->Set(QStringLiteral("Visible"), true);
        TOfficeObject window;
        // A window that can't be reached doesn't stop the opening: it stays null, and Excel's main
        // window is used further down.
        try {
            window = workbook->Child(QStringLiteral("Windows"))->Child(QStringLiteral("Item"), {1});
            if (OfficeInt(window->Get(QStringLiteral("WindowState"))) == kMinimised)
                window->Set(QStringLiteral("WindowState"), kNormal);
        } catch (const Exception&) {
            window.reset();
        }
        workbook->Invoke(QStringLiteral("Activate"));
        if (!sheet.isEmpty()) {
            step = QStringLiteral("finding the sheet");
            const TOfficeObject sheets = workbook->Child(QStringLiteral("Sheets"));
            const qint64 count = OfficeInt(sheets->Get(QStringLiteral("Count")));
            TOfficeObject found;
            // Excel counts sheets from 1. Walking through them lets a missing sheet end as a note,
            // not as an exception.
            for (qint64 i = 1; i <= count && !found; ++i) {
                TOfficeObject item = sheets->Child(QStringLiteral("Item"), {i});
                if (SameTextAscii(item->Get(QStringLiteral("Name")).toString(), sheet))
                    found = item;
            }
            if (!found) {
                result.Note = QStringLiteral("the sheet ") + Quoted(sheet) + QStringLiteral(" is not in it any more");
            } else if (OfficeInt(found->Get(QStringLiteral("Visible"))) != -1) {
                result.Note = QStringLiteral("the sheet ") + Quoted(sheet) + QStringLiteral(" is hidden in the workbook");
            } else {
                step = QStringLiteral("showing the sheet");
                // Must come before the selection below: Excel selects a range only on the active
                // sheet.
                found->Invoke(QStringLiteral("Activate"));
                if (!cell.isEmpty()) {
                    step = QStringLiteral("going to the cell");
                    TOfficeObject range;
                    try {
                        range = found->Child(QStringLiteral("Range"), {cell});
                        range->Invoke(QStringLiteral("Select"));
                    } catch (const Exception&) {
                        range.reset();
                        result.Note = Quoted(cell) + QStringLiteral(" is not a cell or name on the sheet ")
                                      + Quoted(sheet);
                    }
                    if (range) {
                        // Scrolling puts the cell at the top left; if it fails, the cell is still
                        // selected, so nothing is reported.
                        try {
                            const TOfficeObject active = excel->Child(QStringLiteral("ActiveWindow"));
                            active->Set(QStringLiteral("ScrollRow"), range->Get(QStringLiteral("Row")));
                            active->Set(QStringLiteral("ScrollColumn"), range->Get(QStringLiteral("Column")));
                        } catch (const Exception&) {
                        }
                    }
                }
            }
        }
        step = QStringLiteral("bringing Excel forward");
        try {
            // Without this, an Excel started here could close when the last automation reference
            // is released.
            excel->Set(QStringLiteral("UserControl"), true);
            quint64 handle = 0;
            if (window) {
                try {
                    handle = quint64(OfficeInt(window->Get(QStringLiteral("Hwnd"))));
                } catch (const Exception&) {
                    handle = 0;
                }
            }
            if (handle == 0)
                handle = quint64(OfficeInt(excel->Get(QStringLiteral("Hwnd"))));
            result.Wnd = handle;
            if (handle != 0)
                automation->BringForward(handle);
        } catch (const Exception&) {
        }
    } catch (const Exception& e) {
        WriteLog(QStringLiteral("Documents: opening at a sheet failed while ") + step + QStringLiteral(": ")
                 + ExceptionClassName(e) + QStringLiteral(": ") + e.Message());
        result.Error = QStringLiteral("Excel did not do it (") + e.Message() + QStringLiteral(", while ") + step + u')';
    }
}

void StartOpenAtSheet(IAlivePtr token, const QString& path, const QString& password, const QString& sheet,
                      const QString& cell, TSheetOpenDone done)
{
    // The thread outlives this call, so it holds its own copies of the texts.
    std::thread([token = std::move(token), path, password, sheet, cell, done = std::move(done)]() mutable {
        TSheetOpenResult result;
        {
            std::lock_guard guard(AutomationLock());
            // An exception leaving a thread's function would end the whole program, so what the
            // opening doesn't handle itself becomes the error text here.
            try {
                OpenAtSheetNow(path, password, sheet, cell, result);
            } catch (const std::exception& e) {
                result.Error = ExceptionMessage(e);
            }
        }
        // The lock is already released at this point. Without a callback the workbook still opens,
        // but nothing is reported.
        if (done)
            DeliverToUi(std::move(token), [done = std::move(done), result = std::move(result)]() { done(result); });
    }).detach();
}

}  // namespace pelidor
