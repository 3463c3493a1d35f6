#include "sources/SyncroCache.h"

#include "core/Secrets.h"
#include "platform/Env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pelidor {

std::mutex& SyncroCacheLock()
{
    static std::mutex lock;
    return lock;
}

QString SyncroCacheFileName()
{
    return Env::AppConfigFolder() + QStringLiteral("/syncro-cache.bin");
}

void SaveSyncroCache(const JsonValue& download)
{
    if (!CanProtect())
        throw ESyncroPoc(QStringLiteral("The Syncro test sync can only save its data on Windows for now."));
    const QByteArray sealed = ProtectBytes(download.ToCompact());
    if (sealed.isEmpty())
        throw ESyncroPoc(QStringLiteral("Could not encrypt the Syncro data with Windows DPAPI."));

    std::lock_guard guard(SyncroCacheLock());
    const QString fileName = SyncroCacheFileName();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit())
        throw EFileError(QStringLiteral("Could not write %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

std::optional<JsonValue> LoadSyncroCache()
{
    QByteArray sealed;
    {
        std::lock_guard guard(SyncroCacheLock());
        const QString fileName = SyncroCacheFileName();
        QFile file(fileName);
        if (!file.exists())
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Could not read %1 (%2).")
                                 .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        sealed = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw EFileError(QStringLiteral("Could not read %1 (%2).")
                                 .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    }
    const QByteArray plain = UnprotectBytes(sealed);
    if (plain.isEmpty())
        return std::nullopt;
    try {
        JsonValue value = JsonValue::Parse(plain);
        if (value.IsObject())
            return value;
    } catch (const EJsonError&) {
    }
    return std::nullopt;
}

}  // namespace pelidor
