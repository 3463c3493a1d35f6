/*
 * Builds a CSV file in memory and writes it to disk. CsvBytes passes each cell through CsvQuote
 * and joins the results into UTF-8 bytes, which WriteCsvFile then puts in place as a whole. The
 * remaining functions supply what the caller needs for that: the list separator, the folder and
 * the parts of a file name.
 */
#include "workbench/alerts/AlertsPageCsv.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

namespace pelidor {

QChar CsvListSeparator()
{
    // Spreadsheet programs expect ";" where "," already marks decimals; with the wrong separator a
    // whole line lands in one column.
    return QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QString CsvQuote(const QString& field)
{
    QString out;
    // Room for the two outer quotes and a possible "'"; doubled inner quotes make the text grow
    // further.
    out.reserve(field.size() + 3);
    out += QLatin1Char('"');
    if (!field.isEmpty()) {
        // Only the first character counts: "=1+1" gets the "'" but "1=1" stays as it is. A plain
        // "-5" is marked too.
        const QChar first = field.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            out += QLatin1Char('\'');
    }
    for (const QChar c : field) {
        if (c == u'"')
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QByteArray CsvBytes(const QList<QStringList>& lines, QChar separator)
{
    QString text;
    for (const QStringList& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0)
                text += separator;
            text += CsvQuote(line[i]);
        }
        text += QLatin1String("\r\n");
    }
    // Without the byte-order mark Excel takes the file for the system's code page and garbles
    // accented letters.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString CsvExportFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath() + QStringLiteral("/Documents");
    return documents + QStringLiteral("/Pelidor");
}

QString FileNameSafe(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (QStringView(u"\"*/:<>?\\|").contains(c))
            c = QLatin1Char('-');
    return out;
}

QString FileNameStamp(const QDateTime& local)
{
    // The time has no ":" because Windows does not allow it in file names.
    return local.toString(QStringLiteral("yyyy-MM-dd HHmm"));
}

void WriteCsvFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("The folder %1 could not be created.").arg(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString()));
    // A short write skips the commit, and QSaveFile then drops its temporary file, so an existing
    // file keeps its old content.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString()));
}

}  // namespace pelidor
