/*
 * Finds the sheet names of one workbook and hands them to the UI thread. StartListSheets runs
 * ListSheetsNow on a detached thread, which tries a workbook already open in Excel, then the
 * package's XML, then a hidden Excel, and stops at the first source that answers. The package
 * route goes from the zip reader through SheetsFromWorkbookXml to the attribute and entity
 * decoders; both Excel routes end in SheetsOfWorkbook. Work with Excel happens under
 * AutomationLock, which is free while the package is read. A failed package read is no error, just
 * the reason to start Excel.
 */
#include "documents/open/OfficeSheets.h"

#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DocOpen.h"
#include "documents/open/OfficeFiles.h"
#include "platform/FileNames.h"
#include "platform/Text.h"
#include "platform/Zip.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <thread>

namespace pelidor {

namespace {

// A workbook part larger than this is not read (the hidden Excel lists such a workbook).
constexpr qint64 kMaxWorkbookPart = 32 * 1024 * 1024;

bool ReadWorkbookPart(const TZipCalls& zip, zip_t* archive, QByteArray& bytes)
{
    zip_int64_t index = zip.name_locate(archive, "xl/workbook.xml", ZIP_FL_ENC_RAW);
    if (index < 0) {
        // The exact name was not found, so the entries are searched without regard to case or top
        // folder: "XL/Workbook.xml" is lowered and matches. The slash is part of the test, so
        // "myworkbook.xml" does not match. The first hit ends the loop.
        const zip_int64_t count = zip.get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count && index < 0; ++i) {
            const char* name = zip.get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (name && QByteArray(name).toLower().endsWith("/workbook.xml"))
                index = i;
        }
    }
    if (index < 0)
        return false;
    const TZipFile file(zip.fopen_index(archive, zip_uint64_t(index), 0));
    if (!file)
        return false;
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip.fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // Counts the bytes really unpacked, not a size the archive declares, and tests before
        // appending, so the buffer cannot grow past the limit. The caller drops a partly filled
        // buffer when this returns false.
        if (bytes.size() + got > kMaxWorkbookPart)
            return false;
        bytes.append(buffer, qsizetype(got));
    }
}

bool SheetsFromArchive(const TZipCalls& zip, zip_t* archive, QList<TSheetInfo>& sheets)
{
    // Takes over the archive, which may be null when opening failed; the callers do not close it
    // themselves.
    TZipArchive owner(archive);
    QByteArray bytes;
    if (!archive || !ReadWorkbookPart(zip, archive, bytes))
        return false;
    // The part has been copied into bytes, so the archive can go before the parsing starts.
    owner.reset();
    sheets = SheetsFromWorkbookXml(bytes);
    // An empty list counts as failure, so that ListSheetsNow goes on to the hidden Excel instead
    // of reporting a workbook without sheets.
    return !sheets.isEmpty();
}

bool SameFileName(const QString& webName, const QString& path)
{
    return SameTextAscii(webName, QFileInfo(path).fileName());
}

// The value of a reference's digits, or -1 when they are not a valid number.
qint64 ReferenceValue(QStringView digits)
{
    const bool hex = digits.startsWith(u'x');
    if (hex)
        digits = digits.mid(1);
    // Eight digits at most keep the value well inside 64 bits: "xffffffff" gives 4294967295, which
    // the caller then refuses as out of range. Longer numbers are invalid even when the extra
    // digits are leading zeros.
    if (digits.isEmpty() || digits.size() > 8)
        return -1;
    qint64 value = 0;
    for (const QChar c : digits) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return -1;
        value = value * (hex ? 16 : 10) + digit;
    }
    return value;
}

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

// ---- the package ------------------------------------------------------------------

QString DecodeXmlText(const QString& text)
{
    static const std::pair<QStringView, QChar> kEntities[] = {
        {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&amp;", u'&'}};
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size()) {
        const QChar c = view[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        const QStringView rest = view.mid(i);
        if (rest.startsWith(u"&#")) {
            // "&#" then "x" or not, hex digits, ";".
            qsizetype end = 2;
            if (end < rest.size() && rest[end] == u'x')
                ++end;
            const qsizetype digitsFrom = end;
            // Hex digits are accepted here for decimal references too; "&#4A;" gets through the
            // scan and is refused by ReferenceValue.
            while (end < rest.size() && IsHexDigit(rest[end]))
                ++end;
            if (end > digitsFrom && end < rest.size() && rest[end] == u';') {
                // The slice keeps the "x" that tells ReferenceValue the base. For "&#x41;" end is
                // 5, the slice is "x41", the value 65, and i moves on by 6, past the semicolon.
                const qint64 value = ReferenceValue(rest.mid(2, end - 2));
                if (value >= 1 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                    const char32_t code = char32_t(value);
                    out += QString::fromUcs4(&code, 1);
                    i += end + 1;
                    continue;
                }
            }
        } else {
            bool matched = false;
            for (const auto& [entity, replacement] : kEntities) {
                if (rest.startsWith(entity)) {
                    out += replacement;
                    i += entity.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        // An ampersand that starts nothing decodable is copied alone and the scan resumes right
        // after it, so "&foo;" stays whole and "&&lt;" gives "&<".
        out += c;
        ++i;
    }
    return out;
}

QString XmlAttribute(const QString& element, const QString& attribute)
{
    // The white space required before the name keeps "name" from matching inside "codeName". Group
    // 1 holds a double-quoted value, group 2 a single-quoted one.
    const QRegularExpression pattern(QStringLiteral("\\s") + QRegularExpression::escape(attribute)
                                     + QStringLiteral("\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    const QRegularExpressionMatch match = pattern.match(element);
    if (!match.hasMatch())
        return QString();
    if (match.capturedLength(1) > 0)
        return DecodeXmlText(match.captured(1));
    if (match.capturedStart(2) >= 0)
        return DecodeXmlText(match.captured(2));
    return QString();
}

QList<TSheetInfo> SheetsFromWorkbookXml(const QByteArray& utf8)
{
    // White space must follow "sheet", so the enclosing "sheets" element does not match; a
    // namespace prefix such as "x:sheet" does.
    static const QRegularExpression kSheet(QStringLiteral("<(?:\\w+:)?sheet\\s[^>]*>"));
    QList<TSheetInfo> sheets;
    const QString text = QString::fromUtf8(utf8);
    QRegularExpressionMatchIterator it = kSheet.globalMatch(text);
    while (it.hasNext()) {
        const QString element = it.next().captured(0);
        const QString name = XmlAttribute(element, QStringLiteral("name"));
        // Lowered because the file format writes "veryHidden". A sheet without the attribute gives
        // empty text here and is listed as visible.
        const QString state = AsciiLower(XmlAttribute(element, QStringLiteral("state")));
        if (name.isEmpty() || state == u"veryhidden")
            continue;
        sheets.append({name, state == u"hidden"});
    }
    return sheets;
}

bool SheetsFromPackage(const QString& path, QList<TSheetInfo>& sheets)
{
    // The workbook part of this format is binary, not XML, so it is left to Excel.
    if (QFileInfo(path).fileName().endsWith(QStringLiteral(".xlsb"), Qt::CaseInsensitive))
        return false;
    const TZipCalls* zip = ZipCalls();
    if (!zip)
        return false;
    int error = 0;
    // An encrypted workbook or an old ".xls" is a compound file, not a zip; the open then gives
    // null and SheetsFromArchive answers false.
    return SheetsFromArchive(*zip, zip->open(EncodeFileName(path).constData(), ZIP_RDONLY, &error), sheets);
}

bool SheetsFromPackageBytes(const QByteArray& package, QList<TSheetInfo>& sheets)
{
    const TZipCalls* zip = ZipCalls();
    if (!zip)
        return false;
    zip_error_t error;
    zip->error_init(&error);
    // The 0 leaves the bytes with the caller: libzip reads them in place, so package must outlive
    // the archive, which is finished with before this function returns.
    zip_source_t* source = zip->source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t* archive = source ? zip->open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // A successful open takes over the source; after a failed one it still belongs to this
    // function and must be freed here.
    if (source && !archive)
        zip->source_free(source);
    zip->error_fini(&error);
    return SheetsFromArchive(*zip, archive, sheets);
}

// ---- Excel ------------------------------------------------------------------------

TOfficeObject RunningExcel()
{
    try {
        return OfficeAutomation()->Running(QStringLiteral("Excel.Application"));
    } catch (...) {
        // A failure to reach Excel counts as Excel not running, so the listing goes on with the
        // package.
        return nullptr;
    }
}

TOfficeObject FindOpenWorkbook(IOfficeObject& excel, const QString& path)
{
    const QString file = StripLongPathPrefix(path);
    const TOfficeObject workbooks = excel.Child(QStringLiteral("Workbooks"));
    const qint64 count = OfficeInt(workbooks->Get(QStringLiteral("Count")));
    // Office collections count from 1, so the last item is count itself.
    for (qint64 i = 1; i <= count; ++i) {
        TOfficeObject workbook = workbooks->Child(QStringLiteral("Item"), {i});
        const QString fullName = workbook->Get(QStringLiteral("FullName")).toString();
        if (fullName == file)
            return workbook;
        // A web address cannot be compared with a local path, so the file name alone decides.
        if (IsWebAddress(fullName) && SameFileName(workbook->Get(QStringLiteral("Name")).toString(), file))
            return workbook;
    }
    return nullptr;
}

QList<TSheetInfo> SheetsOfWorkbook(IOfficeObject& workbook)
{
    QList<TSheetInfo> sheets;
    const TOfficeObject all = workbook.Child(QStringLiteral("Sheets"));
    const qint64 count = OfficeInt(all->Get(QStringLiteral("Count")));
    for (qint64 i = 1; i <= count; ++i) {
        const TOfficeObject sheet = all->Child(QStringLiteral("Item"), {i});
        const qint64 visible = OfficeInt(sheet->Get(QStringLiteral("Visible")));
        // 2 marks a very hidden sheet, which is left out; of the rest, -1 is visible and other
        // values, such as 0, are listed as hidden.
        if (visible == 2)
            continue;
        sheets.append({sheet->Get(QStringLiteral("Name")).toString(), visible != -1});
    }
    return sheets;
}

void ListSheetsNow(const QString& path, const QString& password, TSheetsResult& result)
{
    {
        // This lock ends with the block. The mutex is not recursive, so holding it until the
        // second guard below would deadlock.
        std::lock_guard guard(AutomationLock());
        if (const TOfficeObject excel = RunningExcel()) {
            if (const TOfficeObject workbook = FindOpenWorkbook(*excel, path)) {
                result.Sheets = SheetsOfWorkbook(*workbook);
                return;
            }
        }
    }
    result.Sheets.clear();
    if (SheetsFromPackage(path, result.Sheets))
        return;
    const QString file = StripLongPathPrefix(path);
    // Checked before Excel is started, so a missing file costs no Excel start and gets its own
    // message.
    if (!QFileInfo::exists(file)) {
        result.Error = kFileNotThereNow;
        return;
    }
    const QString pass = password.isEmpty() ? kProbePassword : password;
    std::lock_guard guard(AutomationLock());
    const TOfficeObject excel = OfficeAutomation()->Create(QStringLiteral("Excel.Application"));
    // These settings must come before Open: a dialog in an invisible Excel could be answered by
    // nobody, and the thread would wait while holding AutomationLock.
    excel->Set(QStringLiteral("Visible"), false);
    excel->Set(QStringLiteral("DisplayAlerts"), false);
    excel->Set(QStringLiteral("EnableEvents"), false);
    excel->Set(QStringLiteral("AutomationSecurity"), 3);
    WaitUntilReady(*excel, TPasswordApp::paExcel);
    TOfficeObject workbook;
    try {
        // The arguments go by position, the empty values keeping the places of those left out. The
        // file opens read-only, without updating links and without entering the recent files list.
        workbook = excel->Child(QStringLiteral("Workbooks"))
                       ->Child(QStringLiteral("Open"), {file, 0, true, QVariant(), pass, QVariant(), true, QVariant(),
                                                        QVariant(), false, false, QVariant(), false});
    } catch (const Exception& e) {
        if (password.isEmpty()) {
            // A compound file under a newer extension is an encrypted package, whatever the error
            // says. An unprotected ".xls" has the same signature, so there the error text decides.
            if (IsCompoundFile(file) && !QFileInfo(file).fileName().endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
                result.NeedPassword = true;
            else
                result.NeedPassword = AsciiLower(e.Message()).contains(QStringLiteral("password"));
        }
        // A given password that fails ends here as an error, since NeedPassword is set just for a
        // call without one.
        if (!result.NeedPassword)
            result.Error = QStringLiteral("Excel could not read it (") + e.Message() + u')';
        try {
            excel->Invoke(QStringLiteral("Quit"));
        } catch (...) {
        }
        return;
    }
    result.Sheets = SheetsOfWorkbook(*workbook);
    try {
        // False closes without saving. The names are already copied, so a failure to close or quit
        // does not lose them.
        workbook->Invoke(QStringLiteral("Close"), {false});
    } catch (...) {
    }
    try {
        excel->Invoke(QStringLiteral("Quit"));
    } catch (...) {
    }
}

void StartListSheets(IAlivePtr token, const QString& path, const QString& password, TSheetsDone done)
{
    // The thread outlives this call, so it holds copies of its own; mutable lets it move the token
    // and the callback on to the UI delivery.
    std::thread([token = std::move(token), path, password, done = std::move(done)]() mutable {
        TSheetsResult result;
        try {
            ListSheetsNow(path, password, result);
        } catch (const Exception& e) {
            WriteLog(QStringLiteral("Documents: reading the sheet names failed: ") + ExceptionClassName(e)
                     + QStringLiteral(": ") + e.Message());
            result.Error = e.Message();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Documents: reading the sheet names failed: ") + ExceptionClassName(e)
                     + QStringLiteral(": ") + ExceptionMessage(e));
            result.Error = ExceptionMessage(e);
        }
        // Reached after a caught error too, so the receiver gets a result with Error filled in
        // instead of waiting forever.
        if (done)
            DeliverToUi(std::move(token), [done = std::move(done), result = std::move(result)]() { done(result); });
    }).detach();
}

}  // namespace pelidor
