#pragma once
// The sheets of a workbook, for picking the sheet a link opens at. Read by the cheapest
// way that works: from the workbook while it is open in a running Excel (unsaved sheets
// too), else from the workbook part inside the package file (no Excel, no lock), else
// through a hidden Excel started only for this with macros off. A protected workbook
// without a password is reported as needing one; Excel never asks the user, since the
// hidden Excel gets the probe password, which opens any unprotected workbook and makes a
// protected one fail. The probe password is not a credential.

#include "core/Async.h"
#include "documents/open/OfficeAutomation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace pelidor {

struct TSheetInfo {
    QString Name;
    bool Hidden = false;  // the sheet exists but is hidden (very hidden ones are never listed)
    bool operator==(const TSheetInfo&) const = default;
};

struct TSheetsResult {
    QList<TSheetInfo> Sheets;  // in workbook order
    QString Error;             // empty when none
    bool NeedPassword = false;
};

using TSheetsDone = std::function<void(const TSheetsResult& result)>;

inline const QString kProbePassword = QStringLiteral("{quill-probe-sentinelx}");
inline const QString kFileNotThereNow = QStringLiteral("the file is not there now");

// Lists the sheets on a thread of its own; always delivers (also only an error) unless
// the token has died or the program is shutting down.
void StartListSheets(IAlivePtr token, const QString& path, const QString& password, TSheetsDone done);
// The synchronous body; may raise.
void ListSheetsNow(const QString& path, const QString& password, TSheetsResult& result);

// The running Excel, or null.
TOfficeObject RunningExcel();
// The workbook of that file open in Excel (its full name equal to the path, or a web
// address whose workbook name is the path's file name), or null.
TOfficeObject FindOpenWorkbook(IOfficeObject& excel, const QString& path);
// Its sheets, worksheets and chart sheets alike, without very hidden ones.
QList<TSheetInfo> SheetsOfWorkbook(IOfficeObject& workbook);

// True with at least one sheet read from the package's workbook part (never ".xlsb").
bool SheetsFromPackage(const QString& path, QList<TSheetInfo>& sheets);
// The same for a package held in memory.
bool SheetsFromPackageBytes(const QByteArray& package, QList<TSheetInfo>& sheets);
// The sheet elements of a workbook part's text.
QList<TSheetInfo> SheetsFromWorkbookXml(const QByteArray& utf8);
// The decoded value of the attribute in the element's text, or empty text.
QString XmlAttribute(const QString& element, const QString& attribute);
// Character references and the five predefined entities decoded in one pass from left
// to right, each once ("&#38;lt;" gives "&lt;"); invalid numbers, values outside
// 1..10FFFF and surrogates stay as written.
QString DecodeXmlText(const QString& text);

}  // namespace pelidor
