#pragma once
// The rules of the Alerts page's BitLocker view: which computers miss a recovery key
// (filtered and sorted), the count line with its note about the computers not checked
// yet, the grid's cells, the lines and name of its CSV file, and the text of the key
// access log that the server keeps. Widget-free; the page draws the results.
//
// Times are written "yyyy-mm-dd hh:nn" in local time with the locale's time separator
// in place of ":" (see TimeSeparator).

#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace pelidor {

// The separator between hours and minutes of the locale's short time format; ":" when
// the format shows none.
QString TimeSeparator();
// An ISO 8601 time as local "yyyy-mm-dd hh:nn" (seconds too when asked); empty when it
// does not parse.
QString FormatIsoStamp(const QString& iso, bool seconds = false);

// A record with what it is sorted by, read once.
struct TSortedRecord {
    const JsonValue* Record = nullptr;
    int Rank = 0;
    QString Customer;
    QString Name;
};
// The records by rank, then customer, then name (ASCII case ignored); stable.
QList<const JsonValue*> SortedRecords(std::vector<TSortedRecord>& items);

// The computers for which MissesBitLockerKey holds; with a filter (trimmed, locale lower
// case) only those whose customer or else name contains it. Sorted by customer, then
// name (ASCII case ignored). Entries that are not objects are skipped.
QList<const JsonValue*> MissingKeyComputers(const JsonValue* computers, const QString& filter);

// The note after the count line about computers whose key state is not checked yet;
// empty for 0. backendUrl: the settings' back-end address ("syncro": the RMM is read
// directly).
QString UncheckedKeyNote(int unknown, const QString& backendUrl);

// The count line of the view. hasList: a computer list is loaded; shown: the listed
// computers; missing: all computers without a key.
QString AlertsCountLine(bool hasList, const QString& filter, int shown, int missing, const QString& note);

// The seven cells of a grid row: customer, computer, OS, problem, BitLocker status, TPM,
// last seen.
QStringList AlertRowCells(const JsonValue* record);

// The CSV file: header and one line per computer; its name for the filter and time.
QList<QStringList> AlertsCsvLines(const QList<const JsonValue*>& computers);
QString AlertsCsvName(const QString& filter, const QDateTime& now);

// The text of the key access log answer ({"entries": [...]}); lines end with CR LF.
QString AccessLogText(const JsonValue* answer);

}  // namespace pelidor
