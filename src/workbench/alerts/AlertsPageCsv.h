#pragma once
// The CSV files of the Alerts page: one quoted field per cell, the regional list
// separator, UTF-8 with a byte-order mark and CR LF after every line, written into
// "Pelidor" under the user's Documents folder and opened from there by the spreadsheet
// program. Widget-free.
//
// A field that begins with "=", "+", "-", "@", a tab or a carriage return gets a
// leading "'" inside its quotes: the names and notes come from the RMM, ScreenConnect
// and colleagues, and no cell of the opened file may become a formula.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

// ";" where the locale's decimal separator is ",", else ",".
QChar CsvListSeparator();
// The field in double quotes, inner quotes doubled, a formula start defused.
QString CsvQuote(const QString& field);
// The file's bytes: byte-order mark, the quoted fields of each line joined by the
// separator, CR LF after every line.
QByteArray CsvBytes(const QList<QStringList>& lines, QChar separator);
// Documents + "/Pelidor".
QString CsvExportFolder();
// The text with each of  " * / : < > ? \ |  replaced by "-".
QString FileNameSafe(const QString& text);
// "yyyy-mm-dd hhnn" of the local time.
QString FileNameStamp(const QDateTime& local);
// Creates the folder with its parents and writes the file in one step (a temporary
// file renamed over the old one). Raises EFileError with a full sentence.
void WriteCsvFile(const QString& path, const QByteArray& bytes);

}  // namespace pelidor
