#pragma once
// The ScreenConnect state of this user between runs, in two files beside settings.ini:
// "screenconnect.json" ({"imported_at": local ISO 8601 time, "machines": [...]}) keeps
// the last imported or read machines, "screenconnect-links.json" ({"links": {key:
// "separate" or a computer id}}) the technician's decisions about single machines.
// Both are read once per run on first use and rewritten whole on every change (UTF-8
// with a byte-order mark, compact ASCII JSON, under a temporary name).
//
// A file that exists but cannot be used is never written over with less: when it can
// be read, a copy is kept as "<name>.bad" before the next save replaces it; when it
// cannot even be read, saves raise an error for the rest of the run.
//
// UI thread only; no locks.

#include "platform/Json.h"

#include <QString>
#include <QStringList>

namespace pelidor {

QString ScreenConnectMachinesFileName();
QString ScreenConnectLinksFileName();

// Reads "screenconnect.json" when not done yet in this run; never raises (problems go
// to the log).
void LoadScreenConnectMachines();
// The stored machines (loading first), or nullptr when there are none. Callers may
// change the objects but must not keep the pointer past the next save.
JsonValue* StoredScreenConnectMachines();
// The "imported_at" text of the stored machines (loading first); empty when none.
QString ScreenConnectImportedAt();
// Makes the array the stored machines, stamps the import time and writes the file.
// Raises EFileError when the file cannot be written (the memory has changed already).
void SaveScreenConnectMachines(JsonValue machines);
// Merges fresh machines into the stored ones (stored order kept, fresh versions in
// place, new ones appended, stored machines with a removed key dropped) and saves.
void MergeScreenConnectMachines(const JsonValue* fresh, const QStringList& removedKeys);
// True when at least 20 machines are stored and more than half of them are missing
// from the fresh array; missing receives the number of missing machines.
bool MissesManyMachines(const JsonValue* fresh, int& missing);
// The keys "id:" + lower-case id of the requested sessions that the fetch did not
// return; empty when the fetched machines are not all keyed by session id.
QStringList MissingSessionKeys(const QStringList& ids, const JsonValue* fetched);

// Makes sure the links object exists and reads the file when not done yet in this run.
void LoadScreenConnectLinks();
// The links object (loading first).
const JsonValue& ScreenConnectLinks();
// The link of a machine key: "separate", a computer id or empty.
QString ScreenConnectLinkOf(const QString& key);
// Sets the link, or removes it for an empty value, and writes the file. Raises EFileError.
void SaveScreenConnectLink(const QString& key, const QString& value);

namespace testing {
// Forgets everything loaded in this run; only tests call this.
void ResetScreenConnectStores();
}

}  // namespace pelidor
