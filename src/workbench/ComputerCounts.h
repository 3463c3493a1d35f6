#pragma once
// Counts over the computer store's "computers" array that the Today cards and the
// Alerts page show. Entries that are not JSON objects are skipped; a missing array (no
// list loaded) counts 0. Pure: they only read the records.

#include "computers/HealthFindings.h"
#include "platform/Json.h"

#include <QString>

namespace pelidor {

class TAppSettings;

// The computers not deleted in Syncro with a finding of that kind (0 while the health
// checks are switched off).
int HealthCount(const JsonValue* computers, THealthKind kind, const TAppSettings* settings);
// The computers without a BitLocker recovery key (MissesBitLockerKey).
int MissingKeyCount(const JsonValue* computers);
// The computers not deleted in Syncro with a BitLocker-capable Windows whose key state
// is not checked yet ("?").
int UnknownKeyCount(const JsonValue* computers);
// The computers (deleted ones included) whose presence in the source ("syncro",
// "screenconnect") is "no"; 0 while no computer's presence there is "yes", since the
// source then holds nothing yet.
int NotInSourceCount(const JsonValue* computers, const QString& source);

}  // namespace pelidor
