#include "computers/AssetKey.h"

#include "core/Basics.h"

namespace pelidor {

namespace {

const QString SyncroPrefix = QStringLiteral("syncro:");
const QString ScreenConnectPrefix = QStringLiteral("screenconnect:");
const QString IdPrefix = QStringLiteral("id:");

// Removes every character up to U+0020 at both ends.
QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin).toString();
}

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
    const QString mainKey = AssetKeyOf(record);
    for (const QStringView piece : QStringView(joined).split(u',', Qt::SkipEmptyParts)) {
        const QString key = ScreenConnectPrefix + TrimBlanks(piece);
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
