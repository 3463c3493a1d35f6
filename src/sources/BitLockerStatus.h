#pragma once
// The BitLocker state of RMM computers: the summary of one BitLocker object of the
// service (key state, drives, detail), how it is written into a computer record, the
// status file "bitlocker-status.json" beside settings.ini (one entry per asset id with
// "state", "drives", "checked_at" and, when there was a detail, "extra"), and the
// BitLocker pass that a download and a reload of one device run over their records.
//
// Key states: "key", "no key", "not supported", "not reported".

#include "platform/Http.h"
#include "platform/Json.h"

#include <QString>
#include <functional>
#include <mutex>

namespace pelidor {

// Progress of the RMM download and of the BitLocker pass: a status text and a whole
// percentage (0 to 100), called on the worker.
using SyncroProgress = std::function<void(const QString& text, int percent)>;

struct TBitLockerSummary {
    QString State;
    QString Drives;
};

// bitlocker may be nullptr (no BitLocker data).
TBitLockerSummary BitLockerSummary(const JsonValue* bitlocker);
// "bitlocker_volumes", and with an object "tpm_status" and "tpm_version", then
// "bitlocker_protection" and "bitlocker_percent".
JsonValue BitLockerDetail(const JsonValue* bitlocker);
// The asset's own "bitlocker" object (name in any ASCII case) that holds a "volumes"
// array, searched four levels deep; nullptr when there is none.
const JsonValue* FindBitLockerData(const JsonValue& asset, int depth = 0);
// Writes "bitlocker_state", "bitlocker_drives" and "bitlocker_checked" at the end of the
// record, and every member of the detail object (when given) in place.
void ApplyBitLockerFields(JsonValue& record, const QString& state, const QString& drives, const QString& checked,
                          const JsonValue* detail);

// Guards every read and write of "bitlocker-status.json".
std::mutex& BitLockerStatusLock();
QString BitLockerStatusFileName();
// The status object; empty when the file is missing, unreadable or damaged (a damaged
// file is kept aside as ".bad" before anything replaces it). Never raises. Call it
// holding BitLockerStatusLock.
JsonValue LoadBitLockerStatus();
// Writes the object (compact ASCII JSON, UTF-8 with a byte-order mark) under a temporary
// name renamed into place; failures are ignored. Call it holding BitLockerStatusLock.
void SaveBitLockerStatus(const JsonValue& status);
// Replaces one entry in the file, holding the lock over the read and the write.
void StoreBitLockerStatus(const QString& assetId, const QString& state, const QString& drives,
                          const QString& checkedAt, const JsonValue* detail);
// Writes the stored entry of the record's "syncro_id" into the record; false when the
// file has none.
bool ApplyStoredBitLocker(JsonValue& record);

// The current time in UTC: "yyyy-mm-ddThh:nn:ss.zzzZ".
QString NowUtcText();
// True when the text is no ISO 8601 time, or lies 24 whole hours or more from now.
bool IsBitLockerCheckStale(const QString& checkedAt);

// At most this many assets are asked per pass.
inline constexpr int kBitLockerPassLimit = 150;

// Whether a pass runs over a whole download (entries of assets that left the account
// are then removed from the file) or over some devices only.
enum class TBitLockerPass { WholeDownload, SomeDevices };

// The BitLocker pass over an array of computer records. The status file is read at the
// start and written at the end; the end merges into the file as it then stands, so an
// entry written meanwhile by another worker is kept when it is newer. Raises EAbort when
// the program shuts down (nothing is saved then); the other failures of the requests end
// the pass quietly.
void RefreshBitLocker(THttpClient& client, const QString& subdomain, JsonValue& computers,
                      const SyncroProgress& progress, TBitLockerPass scope);

}  // namespace pelidor
