#pragma once
// The BitLocker recovery key of one RMM computer, fetched when the technician reveals or
// copies it: first the service's BitLocker route (key ids per volume, each key revealed
// by a request of its own), then a custom field of the asset named in the settings. The
// step-by-step report tells what was asked and found but never holds a key; the key
// itself goes only to the caller.

#include "platform/Http.h"
#include "platform/Json.h"

#include <QString>
#include <QStringList>

namespace pelidor {

// The key text (empty when none was found; several entries joined by CRLF). report holds
// what was done so far, also when the operation fails.
QString FetchSyncroBitLockerKey(const QString& configuredSubdomain, const QString& token, const QString& assetPathTemplate,
                                const QString& customFieldName, qint64 assetId, QString& report);

// The BitLocker route: stores the BitLocker state of the asset and adds the revealed keys.
void LookUpBitLockerKeys(THttpClient& client, const QString& subdomain, qint64 assetId, QStringList& keys,
                         QString& report);

// Adds every distinct recovery-key match found in any JSON string of the value.
void CollectRecoveryKeys(const JsonValue& value, QStringList& keys);

}  // namespace pelidor
