#pragma once
// ScreenConnect machines from CSV reports: the CSV reader, the report columns, the
// row form of a report line or session (TReportRow), the merge of rows into machine
// objects, and the MAC-address keys that the matcher and the RMM mapping share.
//
// A machine object holds "key" ("id:", "host:" or "name:" + its identity), "sessions",
// "name", "host", "session_id", "location", "domain", "cpu", "serial", "online"
// ("yes"/"no"), "macs" (normalised MACs joined with ","), "os", "ram_mb", "company"
// (distinct companies joined with " / ") and "last_seen" (ISO 8601 UTC text of the
// fixed form 2024-03-05T14:22:16.000Z, so that times compare correctly as texts).

#include "platform/Text.h"
#include "platform/Errors.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace pelidor {

class EScreenConnectReport : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EScreenConnectReport"; }
};

// The column groups of a report line.
enum TReportGroup : int {
    rgSessionId = 0,
    rgName = 1,
    rgCompany = 2,
    rgLocation = 3,
    rgHost = 4,
    rgDomain = 5,
    rgOsName = 6,
    rgOsVersion = 7,
    rgProcessor = 8,
    rgMemoryMb = 9,
    rgCount = 10,
    rgSerial = 11,
    rgMac = 12,
    rgConnected = 13,
};
constexpr int kReportGroupCount = 14;

struct TReportRow {
    std::array<QString, kReportGroupCount> Values;  // trimmed cell texts, empty when missing
    QString Seen;                                   // newest last-seen time (ISO 8601 UTC), or empty
    qint32 Count = 1;                               // sessions the row stands for
};

// Reads the reports and merges their rows. Raises EScreenConnectReport for a file that
// is empty, a file that is not a report and when no machine results; a file that
// cannot be read raises EFileError.
JsonValue ImportScreenConnectReports(const QStringList& paths);
// Folds the rows into a machines array sorted by company and name. Raises
// EScreenConnectReport "No machines found in the files." when no machine results.
JsonValue MergeRows(const std::vector<TReportRow>& rows);
// Applies one row to a machine object: first values win, MACs and companies gather,
// the newest last-seen time wins.
void ApplyRowToMachine(JsonValue& machine, const TReportRow& row);

// The whole file decoded as UTF-8, without a byte-order mark. Raises EFileError.
QString ReadUtf8File(const QString& path);

// The CSV reader: the separator of the first line (",", ";" or tab) and the rows.
QChar DetectSeparator(const QString& text);
QList<QStringList> ParseCsv(const QString& text);

// The header aliases of each column group, in the order they are tried.
const QStringList& ReportGroupAliases(int group);
// Whether a header cell names a last-seen time.
bool IsSeenColumn(const QString& header);

// MAC keys: 12 upper-case hexadecimal digits, or empty (all zeros and all F are no key).
QString NormalizeMac(const QString& text);
// The distinct MACs of both texts, joined with ",".
QString JoinMacs(const QString& first, const QString& second);
// The distinct MACs found in string values of the JSON value under members whose name
// contains "mac" (six levels deep at most), joined with ",".
QString MacsFromJson(const JsonValue& value);

// A report time as ISO 8601 UTC text: ISO 8601 (no zone meaning UTC) or the United
// States form M/d/yyyy h:mm:ss AM; empty when it reads as neither.
QString NormalizeReportTime(const QString& text);
// ISO 8601 text as a UTC time (no zone meaning UTC); invalid when unreadable.
QDateTime ParseIsoAsUtc(const QString& text);
// The fixed ISO 8601 UTC form; empty for an invalid time.
QString UtcTimeText(const QDateTime& when);

// The machine whose "key" equals the key exactly, else nullptr.
JsonValue* FindMachineByKey(JsonValue* machines, const QString& key);
const JsonValue* FindMachineByKey(const JsonValue* machines, const QString& key);

}  // namespace pelidor
