#include "sources/SyncroCache.h"

#include "core/Secrets.h"
#include "platform/Env.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <atomic>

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

// One more with every write of the file by this program: a write within the times' own
// resolution on disk still changes the stamp.
std::atomic<quint64> gWrites{0};

QByteArray StampOf(const QString& fileName, const struct stat& info)
{
    QByteArray stamp = QFile::encodeName(fileName);
    const qint64 parts[] = {qint64(gWrites.load()), qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                            qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec),
                            qint64(info.st_ctim.tv_nsec)};
    stamp.append(reinterpret_cast<const char*>(parts), sizeof parts);
    return stamp;
}

QByteArray SealDownload(const JsonValue& download)
{
    if (!CanProtect())
        throw ESyncroPoc(
            QStringLiteral("The Syncro test sync cannot save its data: encryption for this user account is not available."));
    const QByteArray sealed = ProtectBytes(download.ToCompact());
    if (sealed.isEmpty())
        throw ESyncroPoc(QStringLiteral("Could not encrypt the Syncro data for this user account."));
    return sealed;
}

// Both below are called holding SyncroCacheLock.
void WriteSealed(const QByteArray& sealed)
{
    const QString fileName = SyncroCacheFileName();
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder)));
    QString reason;
    const bool written = SaveFileSafely(fileName, sealed, &reason);
    ++gWrites;  // a failed commit may still have replaced the file
    if (!written)
        throw EFileError(QStringLiteral("Could not write %1 (%2).").arg(QDir::toNativeSeparators(fileName), reason));
}

// False when there is no file. stamp, where given, is that of the file read.
bool ReadSealed(QByteArray& sealed, QByteArray* stamp = nullptr)
{
    const QString fileName = SyncroCacheFileName();
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Could not read %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    if (stamp) {
        struct stat info {};
        *stamp = ::fstat(file.handle(), &info) == 0 ? StampOf(fileName, info) : QByteArray();
    }
    sealed = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Could not read %1 (%2).")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return true;
}

// Takes the sealed bytes, and lets them go before the text is read: a large download is
// then held once as bytes beside the document it becomes, not twice.
std::optional<JsonValue> OpenDownload(QByteArray sealed)
{
    const QByteArray plain = UnprotectBytes(sealed);
    sealed = QByteArray();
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

std::optional<JsonValue> LoadSyncroCache(QByteArray* stamp)
{
    if (stamp)
        stamp->clear();
    QByteArray sealed;
    {
        std::lock_guard guard(SyncroCacheLock());
        if (!ReadSealed(sealed, stamp))
            return std::nullopt;
    }
    return OpenDownload(std::move(sealed));
}

QByteArray SyncroCacheStamp()
{
    const QString fileName = SyncroCacheFileName();
    std::lock_guard guard(SyncroCacheLock());
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return StampOf(fileName, info);
}

bool UpdateSyncroCache(const std::function<void(JsonValue& download)>& change)
{
    std::lock_guard guard(SyncroCacheLock());
    QByteArray sealed;
    if (!ReadSealed(sealed))
        return false;
    std::optional<JsonValue> download = OpenDownload(std::move(sealed));
    if (!download)
        return false;
    change(*download);
    WriteSealed(SealDownload(*download));
    return true;
}

}  // namespace pelidor
