// Sheet links: any text splits into a workbook path, a sheet name that is not blank (a
// bare one trimmed, a quoted one as written) and a clean cell, or into nothing with the
// whole text as path; a link written for a workbook path without "#" reads back as
// written, whatever the sheet name.

#include "documents/open/SheetLinks.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = fuzz::SplitInput(data, size, 3);
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    QString path, sheet, cell;
    if (SplitSheetLink(text, path, sheet, cell)) {
        fuzz::Require(IsWorkbookFile(path), "the path is a workbook", path);
        fuzz::Require(!sheet.trimmed().isEmpty(), "a sheet name that is not blank", sheet);
        // Cleaning takes one leading "=" off, so "==" gives "=": clean means no blank, tab or "!" here.
        fuzz::Require(!cell.contains(u' ') && !cell.contains(u'\t') && !cell.contains(u'!') && cell.size() <= 100,
                      "a clean cell", cell);
    } else {
        fuzz::Require(path == text && sheet.isEmpty() && cell.isEmpty(), "the whole text as path", text);
    }
    fuzz::Require(CleanCellText(text).size() <= 100, "at most 100 characters");

    const QString wantPath = QString::fromUtf8(parts[0]);
    const QString wantSheet = QString::fromUtf8(parts[1]);
    const QString wantCell = QString::fromUtf8(parts[2]);
    if (IsWorkbookFile(wantPath) && !wantPath.contains(u'#') && !wantSheet.trimmed().isEmpty()
        && wantCell == CleanCellText(wantCell)) {
        const QString link = SheetLinkText(wantPath, wantSheet, wantCell);
        fuzz::Require(SplitSheetLink(link, path, sheet, cell), "a written link reads back", link);
        fuzz::Require(path == wantPath && sheet == wantSheet && cell == wantCell, "the same parts", link);
    }
    return 0;
}
