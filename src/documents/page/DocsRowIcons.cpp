#include "documents/page/DocsRowIcons.h"

#include "documents/open/DesktopEntries.h"
#include "platform/Files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QUrl>

namespace pelidor {

namespace {

QString CacheHome()
{
    const QString own = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!own.isEmpty() && QDir::isAbsolutePath(own))
        return own;
    return QDir::homePath() + QStringLiteral("/.cache");
}

QPixmap Sized(const QPixmap& picture, int pixels)
{
    if (picture.isNull() || (picture.width() == pixels && picture.height() == pixels))
        return picture;
    return picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap IconAt(const QIcon& icon, int pixels)
{
    return icon.isNull() ? QPixmap() : Sized(icon.pixmap(pixels, pixels), pixels);
}

}  // namespace

bool HasDesktopOwnIcon(const QString& ext)
{
    return ext.compare(QLatin1String(".desktop"), Qt::CaseInsensitive) == 0 ||
           ext.compare(QLatin1String(".appimage"), Qt::CaseInsensitive) == 0;
}

QString CachedThumbnailFile(const QString& path, int pixels)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {};
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
                         QStringLiteral(".png");
    const qint64 mtime = file.lastModified().toSecsSinceEpoch();
    struct TFolder {
        const char* Name;
        int Size;
    };
    static const TFolder folders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
    QString best;
    for (const TFolder& folder : folders) {
        const QString candidate =
            CacheHome() + QStringLiteral("/thumbnails/") + QLatin1String(folder.Name) + QLatin1Char('/') + name;
        if (!QFileInfo::exists(candidate))
            continue;
        // (QImageReader cuts keys at the first colon, so the picture is read whole.)
        const QString stamp = QImage(candidate).text(QStringLiteral("Thumb::MTime"));
        if (!stamp.isEmpty() && stamp.toLongLong() != mtime)
            continue;  // made before the file last changed
        best = candidate;
        if (folder.Size >= pixels)
            break;
    }
    return best;
}

QPixmap DesktopOwnIcon(const QString& path, int pixels)
{
    if (pixels < 1)
        return {};
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix();
    if (ext.compare(QLatin1String(".desktop"), Qt::CaseInsensitive) == 0) {
        const QString icon = ParseDesktopEntry(ReadRegularFileStart(path, 1 << 20)).Icon.trimmed();
        if (icon.isEmpty())
            return {};
        if (QDir::isAbsolutePath(icon))
            return QFileInfo(icon).isFile() ? IconAt(QIcon(icon), pixels) : QPixmap();
        return IconAt(QIcon::fromTheme(icon), pixels);
    }
    if (ext.compare(QLatin1String(".appimage"), Qt::CaseInsensitive) == 0) {
        const QString thumb = CachedThumbnailFile(path, pixels);
        if (!thumb.isEmpty()) {
            const QPixmap picture(thumb);
            if (!picture.isNull())
                return Sized(picture, pixels);
        }
        return IconAt(QIcon::fromTheme(QStringLiteral("application-x-executable")), pixels);
    }
    return {};
}

}  // namespace pelidor
