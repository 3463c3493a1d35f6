#include "documents/page/thumbs/DesktopThumbCache.h"

#include "platform/Files.h"
#include "platform/Pictures.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QUrl>
#include <atomic>
#include <unistd.h>

namespace pelidor {

namespace {

struct TCacheSize {
    const char* Name;
    int Edge;
};
// Qt's PNG writer takes a quality and makes it the compression level (100 - quality) * 9 / 91:
// 85 gives level 1 (0 would store the pixels uncompressed).
constexpr int kFastestPngQuality = 85;

constexpr TCacheSize kCacheSizes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

QByteArray FileUri(const QFileInfo& file)
{
    return QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
}

QString CacheName(const QByteArray& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

// The cache size a picture of that edge is kept in.
const TCacheSize& CacheSizeFor(int edge)
{
    for (const TCacheSize& size : kCacheSizes)
        if (size.Edge >= edge)
            return size;
    return kCacheSizes[std::size(kCacheSizes) - 1];
}

bool InsideCache(const QFileInfo& file)
{
    return file.absoluteFilePath().startsWith(ThumbnailCacheFolder() + QLatin1Char('/'));
}

}  // namespace

int DesktopCacheEdge(int edge)
{
    return CacheSizeFor(edge).Edge;
}

QString ThumbnailCacheFolder()
{
    const QString own = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString root = !own.isEmpty() && QDir::isAbsolutePath(own) ? own : QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(root + QStringLiteral("/thumbnails"));
}

QString DesktopThumbnailFile(const QString& path, int px)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {};
    const QByteArray uri = FileUri(file);
    const QString name = CacheName(uri);
    const QString mtime = QString::number(file.lastModified().toSecsSinceEpoch());
    QString best;
    for (const TCacheSize& size : kCacheSizes) {
        const QString candidate = ThumbnailCacheFolder() + QLatin1Char('/') + QLatin1String(size.Name) +
                                  QLatin1Char('/') + name;
        if (!QFileInfo(candidate).isFile())
            continue;
        // (QImageReader cuts text keys at the first colon, so the picture is read whole,
        // once its header has shown it is not above the pixel limit.)
        const QImage picture = ReadPictureFile(candidate, QSize());
        if (picture.isNull() || picture.text(QStringLiteral("Thumb::URI")).toUtf8() != uri ||
            picture.text(QStringLiteral("Thumb::MTime")) != mtime)
            continue;
        best = candidate;
        if (size.Edge >= px)
            break;
    }
    return best;
}

bool WriteDesktopThumbnail(const QString& path, const QImage& picture)
{
    const QFileInfo file(path);
    if (picture.isNull() || !file.isFile() || InsideCache(file))
        return false;
    const QByteArray uri = FileUri(file);
    const TCacheSize& size = CacheSizeFor(std::max(picture.width(), picture.height()));
    const QString folder = ThumbnailCacheFolder() + QLatin1Char('/') + QLatin1String(size.Name);
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(ThumbnailCacheFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // 8 bits a channel as the cache wants, with an alpha channel only where the picture has one
    // (a photo's thumbnail is a quarter smaller and quicker to write without it).
    QImage stamped = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    stamped.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    stamped.setText(QStringLiteral("Thumb::MTime"), QString::number(file.lastModified().toSecsSinceEpoch()));
    stamped.setText(QStringLiteral("Thumb::Size"), QString::number(file.size()));
    stamped.setText(QStringLiteral("Software"), QStringLiteral("Pelidorion"));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The fastest compression level: the thumbnail is written once and read from a local
        // disk, where a few more bytes cost less than the default level's three times the time.
        QImageWriter writer(&buffer, "png");
        writer.setQuality(kFastestPngQuality);
        if (!writer.write(stamped))
            return false;
    }
    static std::atomic<int> serial{0};
    const QString target = folder + QLatin1Char('/') + CacheName(uri);
    const QString temp = target + QStringLiteral(".%1-%2.tmp").arg(::getpid()).arg(++serial);
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = out.write(bytes) == bytes.size();
    out.close();
    if (!written || out.error() != QFileDevice::NoError || !RenameReplacing(temp, target)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

}  // namespace pelidor
