#pragma once
// The RMM download object and its protected cache file "syncro-cache.bin" in the
// folder of settings.ini. The download object is a list object: "computers" (the
// records in download order), "customers" (number of distinct customer ids) and
// "last_sync" ("status" "ok", "started_at" and "finished_at" as ISO 8601 UTC text with
// milliseconds, "computers_seen", "error" empty). The file holds only the protected
// bytes of the object's compact JSON text (ASCII, every other character escaped).

#include "platform/Errors.h"
#include "platform/Json.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace pelidor {

// The failure of any RMM operation; the message is shown to the user unchanged.
class ESyncroPoc : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ESyncroPoc"; }
};

// Guards every test, read and write of "syncro-cache.bin" (never held while the bytes
// are protected or unprotected).
std::mutex& SyncroCacheLock();

QString SyncroCacheFileName();

// Protects and writes the object (under a temporary name, renamed into place).
// Raises ESyncroPoc when protection is not available or gives no bytes, EFileError
// when the file cannot be written; the old file then stays as it was.
void SaveSyncroCache(const JsonValue& download);

// The stored download object; none when the file does not exist, cannot be
// unprotected for this user, or does not hold a JSON object. Raises EFileError when an
// existing file cannot be read. stamp, where given, receives SyncroCacheStamp() of the
// bytes read (empty when there is no file).
std::optional<JsonValue> LoadSyncroCache(QByteArray* stamp = nullptr);

// Tells the stored downloads apart, so that what was made of one can be kept while it
// stays: it changes with every write of the file by this program, and with the file's
// name, identity, size and times on disk. Empty when there is no file to read.
QByteArray SyncroCacheStamp();

// Reads the stored download, lets the change work on it and writes it back, holding
// SyncroCacheLock over the whole step, so that a download saved meanwhile is never
// replaced by an older copy. False (nothing written) when there is no stored download;
// failures of the change and of the write pass through, the file then stays as it was.
bool UpdateSyncroCache(const std::function<void(JsonValue& download)>& change);

}  // namespace pelidor
