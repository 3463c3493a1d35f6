#pragma once
// The asset key: the one text by which the program's own local data (favourites,
// branch tags, local notes, keys kept with visits and checklist runs) names a
// computer, whatever source the computer came from.
//
//   "syncro:" + "syncro_id"           when "syncro_id" is not empty
//   "screenconnect:" + "screenconnect_key"   else when that is not empty
//   "id:" + "id"                      otherwise ("id:" alone for a record without any)
//
// Identifiers are taken exactly as the JSON readers give them (not trimmed, case kept),
// and keys are compared as exact texts.

#include "platform/Json.h"

#include <QString>
#include <QStringList>

namespace pelidor {

// The main key of a computer record.
QString AssetKeyOf(const JsonValue& record);

// The further keys: "screenconnect:" + each trimmed, non-empty piece of the comma-joined
// "screenconnect_keys", in order of first appearance, without repeats and without the
// main key.
QStringList ExtraAssetKeys(const JsonValue& record);

// True when the record has an RMM id, that is, when its main key is an RMM key.
bool HasSyncroId(const JsonValue& record);

}  // namespace pelidor
