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

namespace {

QByteArray SealDownload(const JsonValue& download)
{
    if (!CanProtect())
        throw ESyncroPoc(QStringLiteral("The Syncro test sync can only save its data on Windows for now."));
    const QByteArray sealed = ProtectBytes(download.ToCompact());
    if (sealed.isEmpty())
        throw ESyncroPoc(QStringLiteral("Could not encrypt the Syncro data with Windows DPAPI."));
    return sealed;
}

// Both below are called holding SyncroCacheLock.
void WriteSealed(const QByteArray& sealed)
{
    const QString fileName = SyncroCacheFileName();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit())
        throw EFileError(QStringLiteral("Could not write %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

// False when there is no file.
bool ReadSealed(QByteArray& sealed)
{
    const QString fileName = SyncroCacheFileName();
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Could not read %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    sealed = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Could not read %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return true;
}

std::optional<JsonValue> OpenDownload(const QByteArray& sealed)
{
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

}  // namespace

void SaveSyncroCache(const JsonValue& download)
{
    const QByteArray sealed = SealDownload(download);
    std::lock_guard guard(SyncroCacheLock());
    WriteSealed(sealed);
}

std::optional<JsonValue> LoadSyncroCache()
{
    QByteArray sealed;
    {
        std::lock_guard guard(SyncroCacheLock());
        if (!ReadSealed(sealed))
            return std::nullopt;
    }
    return OpenDownload(sealed);
}

bool UpdateSyncroCache(const std::function<void(JsonValue& download)>& change)
{
    std::lock_guard guard(SyncroCacheLock());
    QByteArray sealed;
    if (!ReadSealed(sealed))
        return false;
    std::optional<JsonValue> download = OpenDownload(sealed);
    if (!download)
        return false;
    change(*download);
    WriteSealed(SealDownload(*download));
    return true;
}

}  // namespace pelidor
