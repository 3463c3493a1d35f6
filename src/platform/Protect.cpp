#include "platform/Protect.h"

#include "platform/Env.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor::Protect {

namespace {

constexpr unsigned char kFormat = 1;  // first byte of every sealed array
constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;

// The derived key of one key file, in guarded memory that allows no access between uses.
struct TGuardedKey {
    QString Path;
    unsigned char* Bytes = nullptr;
};

// The file's bytes while the key is made; wiped when they go out of scope.
struct TWipedBytes {
    unsigned char Bytes[kKeySize];
    ~TWipedBytes() { sodium_memzero(Bytes, sizeof Bytes); }
};

enum class TKeyRead { krMissing, krRefused, krRead };

std::mutex gLock;  // guards everything below
TGuardedKey gKey;
std::function<void(const QString&)> gLogHook;
QString gLastReport;

void Report(const QString& line)
{
    if (line == gLastReport)
        return;
    gLastReport = line;
    if (gLogHook)
        gLogHook(line);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void RefuseKeyFile(const QString& path, const QString& reason)
{
    Report(QStringLiteral("Protection: the key file %1 is not used, because %2. It is left as it is; passwords can be "
                          "neither saved nor opened until it is fixed.")
               .arg(path, reason));
}

QByteArray MachineBinding()
{
    QByteArray id;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            id = f.readAll().trimmed();
            if (!id.isEmpty())
                break;
        }
    }
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return id + '/' + QByteArray::number(qulonglong(getuid()));
}

// Reads the key file into `out` when it is a sound key that only this user can reach.
TKeyRead ReadKeyFile(const QString& path, unsigned char* out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return TKeyRead::krMissing;
        RefuseKeyFile(path, QStringLiteral("it cannot be read (%1)").arg(ErrnoText(error)));
        return TKeyRead::krRefused;
    }
    QString reason;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        reason = QStringLiteral("it cannot be read (%1)").arg(ErrnoText(errno));
    else if (!S_ISREG(st.st_mode))
        reason = QStringLiteral("it is not a file");
    else if (st.st_uid != ::geteuid())
        reason = QStringLiteral("it belongs to another user (user id %1)").arg(qulonglong(st.st_uid));
    else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        reason = QStringLiteral("other users can read or change it (mode %1; mode 600 makes it private)")
                     .arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    else {
        size_t got = 0;
        while (got < kKeySize) {
            const ssize_t n = ::read(fd, out + got, kKeySize - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        char extra = 0;
        if (got != kKeySize || ::read(fd, &extra, 1) != 0)
            reason = QStringLiteral("it is damaged (%1 bytes, where a key has %2)").arg(qlonglong(st.st_size)).arg(kKeySize);
    }
    ::close(fd);
    if (reason.isEmpty())
        return TKeyRead::krRead;
    sodium_memzero(out, kKeySize);
    RefuseKeyFile(path, reason);
    return TKeyRead::krRefused;
}

// Creates the key file atomically: written and synced beside it, then linked into place
// only when no other key appeared meanwhile, and the folder synced so that the new name
// survives a crash. Leaves the key that is in place in `out`.
bool CreateKeyFile(const QString& path, unsigned char* out)
{
    const QString folder = QFileInfo(path).absolutePath();
    QStringList made;  // the folders that are made for the key, innermost first
    for (QString f = folder; !QFileInfo::exists(f) && !made.contains(f); f = QFileInfo(f).absolutePath())
        made << f;
    if (!QDir().mkpath(folder)) {
        Report(QStringLiteral("Protection: the folder %1 for the key file cannot be made.").arg(folder));
        return false;
    }
    randombytes_buf(out, kKeySize);
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".new-") + QString::number(getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Report(QStringLiteral("Protection: the key file %1 cannot be made (%2).").arg(path, ErrnoText(errno)));
        sodium_memzero(out, kKeySize);
        return false;
    }
    const bool written = ::write(fd, out, kKeySize) == ssize_t(kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), QFile::encodeName(path).constData()) == 0;
    ::unlink(temp.constData());
    if (!linked) {
        sodium_memzero(out, kKeySize);
        return ReadKeyFile(path, out) == TKeyRead::krRead;  // another thread or process was first
    }
    bool synced = SyncFolder(folder);
    for (const QString& f : made)
        synced = SyncFolder(QFileInfo(f).absolutePath()) && synced;
    if (!synced)
        Report(QStringLiteral("Protection: the folder of the new key file %1 could not be synced, so a crash soon "
                              "after may lose the key.")
                   .arg(path));
    return true;
}

// The guarded key of the current key file, or nullptr when none can be had. Called with
// gLock held; the key allows no access when this returns.
unsigned char* LoadKey()
{
    const QString path = KeyFilePath();
    if (gKey.Bytes && gKey.Path == path)
        return gKey.Bytes;
    if (sodium_init() < 0)
        return nullptr;
    TWipedBytes raw;
    TKeyRead read = ReadKeyFile(path, raw.Bytes);  // a key file that is not used is left alone
    if (read == TKeyRead::krMissing)
        read = CreateKeyFile(path, raw.Bytes) ? TKeyRead::krRead : TKeyRead::krRefused;
    if (read != TKeyRead::krRead)
        return nullptr;
    auto* derived = static_cast<unsigned char*>(sodium_malloc(kKeySize));
    if (!derived)
        return nullptr;
    const QByteArray binding = MachineBinding();
    crypto_generichash(derived, kKeySize, reinterpret_cast<const unsigned char*>(binding.constData()),
                       size_t(binding.size()), raw.Bytes, kKeySize);
    sodium_mprotect_noaccess(derived);
    if (gKey.Bytes)
        sodium_free(gKey.Bytes);  // the key of another data folder
    gKey = {path, derived};
    gLastReport.clear();
    return derived;
}

// Runs `use` with the key readable; false when there is no key.
template <typename Use>
bool WithKey(Use use)
{
    std::lock_guard guard(gLock);
    unsigned char* key = LoadKey();
    if (!key)
        return false;
    sodium_mprotect_readonly(key);
    use(static_cast<const unsigned char*>(key));
    sodium_mprotect_noaccess(key);
    return true;
}

}  // namespace

QString KeyFilePath()
{
    return Env::AppDataFolder() + QStringLiteral("/protection.key");
}

bool Available()
{
    std::lock_guard guard(gLock);
    return LoadKey() != nullptr;
}

QByteArray Seal(const QByteArray& plain)
{
    if (plain.isEmpty())
        return {};
    QByteArray out(qsizetype(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kFormat;
    unsigned char* nonce = bytes + 1;
    const bool sealed = WithKey([&](const unsigned char* key) {
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                              size_t(plain.size()), nonce, key);
    });
    return sealed ? out : QByteArray();
}

QByteArray Open(const QByteArray& sealed)
{
    const qsizetype header = qsizetype(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (sealed.size() <= header || uchar(sealed[0]) != kFormat)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.constData());
    const unsigned char* nonce = bytes + 1;
    QByteArray plain(sealed.size() - header, Qt::Uninitialized);
    int result = -1;
    WithKey([&](const unsigned char* key) {
        result = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                            size_t(sealed.size()) - 1 - crypto_secretbox_NONCEBYTES, nonce, key);
    });
    return result == 0 ? plain : QByteArray();
}

void SetLogHook(std::function<void(const QString& line)> hook)
{
    std::lock_guard guard(gLock);
    gLogHook = std::move(hook);
}

}  // namespace pelidor::Protect
