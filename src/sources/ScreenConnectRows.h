#pragma once
// The stored ScreenConnect machines in a computer list that knows nothing of
// ScreenConnect: every new list is matched against the stored machines and gets one
// extra row ("not_in_syncro": true, a negative "id") for each machine that no computer
// claims. A list that carries ScreenConnect data from its source is left alone, and
// ScreenConnectFromSource() says so.
//
// UI thread only (the computer store calls it while it takes a new list), except
// ApplyScreenConnectMachines with copies of the stored machines and links.

#include "platform/Json.h"

#include <QString>

namespace pelidor {

// Applies the stored machines to the "computers" array in place; nothing happens for
// nullptr or a value that is not an array.
void ApplyScreenConnectStore(JsonValue* computers);
// The same on a copy: machines (nullptr: none stored) and links stand for the stored
// ones. Returns whether the list carries ScreenConnect data from its source.
bool ApplyScreenConnectMachines(JsonValue* computers, JsonValue* machines, const JsonValue* links);
// True when the last list applied carried ScreenConnect data from its source.
bool ScreenConnectFromSource();
// Sets it for a list whose machines were applied on a copy.
void SetScreenConnectFromSource(bool fromSource);
// Appends the rows of unmatched stored machines and sets their "device_id".
void AddScreenConnectRows(JsonValue* computers);
void AddScreenConnectRows(JsonValue* computers, JsonValue* machines);
// The row id of a machine key: minus one minus the low 30 bits of the 32-bit FNV-1a
// hash of its UTF-16 code units, so it lies between -1,073,741,824 and -1.
qint32 ScreenConnectRowId(const QString& key);

namespace testing {
void ResetScreenConnectFromSource();
}

}  // namespace pelidor
