#include "platform/Protect.h"

#include "platform/Env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor::Protect {

namespace {

constexpr unsigned char kFormat = 1;  // first byte of every sealed array
constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;

std::mutex gLock;
std::map<QString, QByteArray> gKeys;  // key file path -> derived key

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
        id = QHostInfo::localHostName().toUtf8();
    return id + '/' + QByteArray::number(qulonglong(getuid()));
}

std::optional<QByteArray> ReadKeyFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray raw = f.readAll();
    if (raw.size() != qsizetype(kKeySize))
        return std::nullopt;
    return raw;
}

// Creates the key file atomically: written beside it, then linked into place only
// when no other key appeared meanwhile.
std::optional<QByteArray> CreateKeyFile(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::nullopt;
    QByteArray key(qsizetype(kKeySize), Qt::Uninitialized);
    randombytes_buf(key.data(), kKeySize);
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".new-") + QString::number(getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    const bool written = ::write(fd, key.constData(), kKeySize) == ssize_t(kKeySize) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), QFile::encodeName(path).constData()) == 0;
    ::unlink(temp.constData());
    if (linked)
        return key;
    return ReadKeyFile(path);  // another thread or process was first
}

// The derived key for the current key file, or empty when none can be had.
QByteArray CurrentKey()
{
    const QString path = KeyFilePath();
    std::lock_guard guard(gLock);
    auto it = gKeys.find(path);
    if (it != gKeys.end())
        return it->second;
    if (sodium_init() < 0)
        return {};
    std::optional<QByteArray> raw;
    if (QFileInfo::exists(path))
        raw = ReadKeyFile(path);  // an unreadable or damaged key file is left alone
    else
        raw = CreateKeyFile(path);
    if (!raw)
        return {};
    const QByteArray binding = MachineBinding();
    QByteArray derived(qsizetype(kKeySize), Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(derived.data()), kKeySize,
                       reinterpret_cast<const unsigned char*>(binding.constData()), size_t(binding.size()),
                       reinterpret_cast<const unsigned char*>(raw->constData()), size_t(raw->size()));
    gKeys[path] = derived;
    return derived;
}

}  // namespace

QString KeyFilePath()
{
    return Env::AppDataFolder() + QStringLiteral("/protection.key");
}

bool Available()
{
    return !CurrentKey().isEmpty();
}

QByteArray Seal(const QByteArray& plain)
{
    if (plain.isEmpty())
        return {};
    const QByteArray key = CurrentKey();
    if (key.isEmpty())
        return {};
    QByteArray out(qsizetype(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kFormat;
    unsigned char* nonce = bytes + 1;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    return out;
}

QByteArray Open(const QByteArray& sealed)
{
    const qsizetype header = qsizetype(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    if (sealed.size() <= header || uchar(sealed[0]) != kFormat)
        return {};
    const QByteArray key = CurrentKey();
    if (key.isEmpty())
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.constData());
    const unsigned char* nonce = bytes + 1;
    QByteArray plain(sealed.size() - header, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size()) - 1 - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return {};
    return plain;
}

}  // namespace pelidor::Protect
