/*
 * Builds the keys that name a computer in local data, choosing the main key by which identifiers
 * the record fills and turning its joined ScreenConnect list into further keys.
 */
#include "computers/AssetKey.h"
#include "platform/Text.h"

#include "core/Basics.h"

namespace pelidor {

namespace {

const QString SyncroPrefix = QStringLiteral("syncro:");
const QString ScreenConnectPrefix = QStringLiteral("screenconnect:");
const QString IdPrefix = QStringLiteral("id:");

// Removes every character up to U+0020 at both ends.

}  // namespace

QString AssetKeyOf(const JsonValue& record)
{
    const QString syncroId = JStr(record, u"syncro_id");
    if (!syncroId.isEmpty())
        return SyncroPrefix + syncroId;
    const QString machineKey = JStr(record, u"screenconnect_key");
    if (!machineKey.isEmpty())
        return ScreenConnectPrefix + machineKey;
    return IdPrefix + JStr(record, u"id");
}

QStringList ExtraAssetKeys(const JsonValue& record)
{
    QStringList keys;
    const QString joined = JStr(record, u"screenconnect_keys");
    if (joined.isEmpty())
        return keys;
    // The main key is compared with its prefix. Without a syncro_id, screenconnect_key "a" and the
    // list "a, b,b" leave only "screenconnect:b"; with a syncro_id, "screenconnect:a" stays in the
    // result too.
    const QString mainKey = AssetKeyOf(record);
    for (const QStringView piece : QStringView(joined).split(u',', Qt::SkipEmptyParts)) {
        const QString key = ScreenConnectPrefix + TrimText(piece);
        if (key != mainKey && !keys.contains(key))
            keys.append(key);
    }
    return keys;
}

bool HasSyncroId(const JsonValue& record)
{
    return !JStr(record, u"syncro_id").isEmpty();
}

}  // namespace pelidor
