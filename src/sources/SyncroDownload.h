#pragma once
// The full download of the RMM account (customers, assets turned into computer records,
// the BitLocker state of the Windows computers), the reload of one device into the
// stored download, and the catalogue "syncro-fields.txt" of the members the service
// sends, so that a technician can pick override paths for [SyncroFields].

#include "platform/Json.h"
#include "sources/BitLockerStatus.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace pelidor {

// The catalogued assets per download.
inline constexpr int kSyncroCatalogueLimit = 200;

// True when the text starts with a date and a time of day to the minute
// ("yyyy-mm-dd hh:nn" or "yyyy-mm-ddThh:nn").
bool LooksLikeDateTime(const QString& text);

// The parts a computer list is sorted by: customer, then location, then name, each
// lower-cased and compared in the collation of the user's locale without regard to case.
struct TComputerSortKey {
    QString Customer;
    QString Location;
    QString Name;
};
TComputerSortKey ComputerSortKey(const JsonValue& record);
// Sorts the records in place by ComputerSortKey.
void SortComputers(std::vector<JsonValue>& records);

// Member path -> kind ("text", "date, for example ...", "number", "true/false: ...",
// "list", "empty").
using TFieldCatalogue = QMap<QString, QString>;
void CatalogueFields(const QString& prefix, const JsonValue& value, TFieldCatalogue& catalogue, int depth = 0);
// The lines of "syncro-fields.txt" (without line ends).
QStringList FieldCatalogueLines(const TFieldCatalogue& catalogue, int assetCount);
QString SyncroFieldsFileName();
// Writes "syncro-fields.txt" whole (UTF-8 with a byte-order mark, CRLF). Raises EFileError.
void WriteFieldCatalogue(const TFieldCatalogue& catalogue, int assetCount);

// The download object: "computers", "customers", "last_sync". Failures: those of the
// client (ESyncroPoc, ESyncroStatus, EAbort at shutdown). Saves nothing itself.
JsonValue DownloadSyncroData(const QString& configuredSubdomain, const QString& token,
                             const SyncroProgress& progress = {});

// Reads one asset again and puts its record into the stored download: "updated", or
// "gone" when the service no longer knows the asset (it is then removed).
QString ReloadSyncroDevice(const QString& configuredSubdomain, const QString& token, qint64 assetId);

}  // namespace pelidor
