#pragma once
// One RMM asset (a customer asset of the service: "id", "name", "customer_id",
// "asset_type", "asset_serial", often an embedded "customer", and a free-form
// "properties" object with the agent's inventory beside the customer's custom fields)
// turned into one computer record, and the value readers that the field report shares.
//
// Each value is sought in a fixed order: a member path named in the [SyncroFields]
// section of settings.ini, then well-known member names anywhere in the asset, then
// fixed paths. Fixed paths match member names exactly; searches by name ignore the case
// of the ASCII letters. Building never fails on odd data: missing or ill-typed members
// give empty texts, -1 byte counts, 0 ids and no "online" member.

#include "platform/Json.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

// Customer id -> display name.
using TCustomerNames = QHash<qint64, QString>;

// ---- small readers ------------------------------------------------------------

// A JSON string, number or boolean.
bool IsScalar(const JsonValue& value);
// A member's text read as a 64-bit integer; 0 when missing or no integer.
qint64 JsonInt64(const JsonValue* value);
// Equal names, ignoring the case of the ASCII letters only.
bool SameNameAscii(QStringView a, QStringView b);

// The recovery-key pattern: eight groups of six digits joined by "-", anywhere in a text.
const QRegularExpression& RecoveryKeyPattern();
bool HoldsRecoveryKey(const QString& text);
// Every distinct match of the pattern in the text, in order.
QStringList RecoveryKeysIn(const QString& text);

// ---- lookup primitives ----------------------------------------------------------

QString NestedText(const JsonValue& object, const QStringList& names);
QString DottedPathText(const JsonValue& asset, const QString& path);
QString PropertyText(const JsonValue& asset, const QString& name);
const JsonValue* FindScalarDeep(const JsonValue& object, const QStringList& names, int depth);
// The first alias whose deep search finds a scalar with non-empty trimmed text: that
// text (trimmed) and the alias. False when none does.
bool FirstAliasText(const JsonValue& object, const QStringList& aliases, QString& text, QString& alias);
const JsonValue* FindContainerDeep(const JsonValue& object, const QString& name, int depth);
QString AgentInfoText(const JsonValue& asset, const QStringList& names);
// Walks the members of an object depth first, to six levels below it: every member that
// is no object is given to visit, with the prefix of its level and its path (prefix and
// name); an array whose first element is an object is given first, then that element is
// walked under the array's path and elementMark ("[]." or "[0].").
void WalkMemberPaths(const QString& prefix, const JsonValue& value, const QString& elementMark,
                     const std::function<void(const QString& prefix, const QString& path, const JsonValue& member)>& visit,
                     int depth = 0);

// ---- the [SyncroFields] overrides -----------------------------------------------

// Reads [SyncroFields] of settings.ini into the process-wide override list; any failure
// leaves the list empty.
void LoadSyncroFieldOverrides();
// The trimmed value of the key (ASCII case ignored); empty when absent or never loaded.
QString SyncroFieldOverride(const QString& key);

// ---- value readers ------------------------------------------------------------------

struct TAssetOnline {
    bool Found = false;
    bool Online = false;
};
// Recognises online and offline words; false for any other text.
bool ParseOnlineText(const QString& text, bool& online);
TAssetOnline AssetOnline(const JsonValue& asset);
QString AssetLastSeen(const JsonValue& asset);

struct TAgentTime {
    QString Text;
    QString Path;
};
TAgentTime NewestAgentTime(const JsonValue& asset);

QString AssetCpu(const JsonValue& asset);
qint64 AssetRamBytes(const JsonValue& asset);

struct TDiskBytes {
    qint64 Total = -1;
    qint64 Free = -1;
};
TDiskBytes AssetDiskBytes(const JsonValue& asset);

// A size text as bytes: units B, KB, MB, GB, TB (with or without "i"); without a unit
// the name's ending or the size of the number decides. -1 when unreadable.
qint64 ParseSizeBytes(const QString& text, const QString& name);

QString AssetFormFactor(const JsonValue& asset);
QString AssetHostname(const JsonValue& asset);
QString AssetOsName(const JsonValue& asset);

QString CustomerNameOf(const JsonValue& customer);

struct TPurpose {
    QString Code;
    QString Label;
};
// The purpose a computer's name suggests; each pattern must stand as a word of its own
// in the name (letters on either side make it part of another word).
TPurpose PurposeOfName(const QString& name);

bool IsBitLockerField(const QString& name, const QString& text);
JsonValue CustomFieldsOf(const JsonValue& asset);
bool HasKeyInCustomField(const JsonValue& asset);
QString SplashtopUuidIn(const JsonValue& value, int depth = 0);

// The computer record of one asset.
JsonValue AssetToComputer(const JsonValue& asset, const TCustomerNames& customers);

}  // namespace pelidor
