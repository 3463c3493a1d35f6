/*
 * Finds a ready-made picture for an Office or OpenDocument file without rendering the document.
 * The extension is checked first; then the file is opened as a ZIP package and known entry names
 * are tried in turn. Only when none of them gives a picture is the desktop's thumbnail cache
 * searched. A failed step yields a null image, which sends control on to the next source.
 */
#include "documents/preview/OfficeThumbnail.h"

#include "platform/FileNames.h"
#include "platform/Pictures.h"
#include "platform/Zip.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace pelidor {

namespace {

// A thumbnail is small; a larger entry is no thumbnail of ours.
constexpr zip_uint64_t kMostThumbnailBytes = 16u << 20;

QByteArray ReadEntry(const TZipCalls& zip, zip_t* archive, const char* name)
{
    const zip_int64_t index = zip.name_locate(archive, name, ZIP_FL_NOCASE);
    if (index < 0)
        return {};
    zip_stat_t stat;
    zip.stat_init(&stat);
    // The size field means something only when ZIP_STAT_SIZE is set in valid. It comes from the
    // archive, so it is held to the limit before it sets the size of the buffer below.
    if (zip.stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size == 0 || stat.size > kMostThumbnailBytes)
        return {};
    const TZipFile file(zip.fopen_index(archive, zip_uint64_t(index), 0));
    if (!file)
        return {};
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    // A read that stops short would leave uninitialised bytes at the end of the buffer, so the
    // result counts only when it equals the stated size.
    const zip_int64_t got = zip.fread(file.get(), bytes.data(), stat.size);
    return got == zip_int64_t(stat.size) ? bytes : QByteArray();
}

QString CacheHome()
{
    // A relative XDG_CACHE_HOME is passed over like an unset one, as it would depend on the
    // current directory.
    const QString own = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!own.isEmpty() && QDir::isAbsolutePath(own))
        return own;
    return QDir::homePath() + QStringLiteral("/.cache");
}

}  // namespace

bool IsOfficeDocument(const QString& path)
{
    static const char* const kExts[] = {"docx", "docm", "dotx", "dotm", "xlsx", "xlsm", "xlsb", "xltx", "xltm",
                                        "pptx", "pptm", "ppsx", "ppsm", "potx", "potm", "doc",  "dot",  "xls",
                                        "xlt",  "ppt",  "pps",  "rtf",  "odt",  "ott",  "ods",  "ots",  "odp",
                                        "otp",  "odg",  "otg"};
    const QString suffix = QFileInfo(path).suffix();
    for (const char* ext : kExts) {
        if (suffix.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QImage EmbeddedThumbnail(const QString& path, QSize box)
{
    const TZipCalls* zip = ZipCalls();
    if (!zip)
        return {};
    int error = 0;
    const TZipArchive archive(zip->open(EncodeFileName(path).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return {};
    for (const char* name : {"Thumbnails/thumbnail.png", "docProps/thumbnail.jpeg", "docProps/thumbnail.jpg",
                             "docProps/thumbnail.png"}) {
        const QByteArray bytes = ReadEntry(*zip, archive.get(), name);
        if (bytes.isEmpty())
            continue;
        const QImage picture = ReadPictureBytes(bytes, box);
        if (!picture.isNull())
            return picture;
    }
    return {};
}

QImage DesktopThumbnail(const QString& path)
{
    const TPathFacts facts = PathFacts(path);
    if (!facts.IsFile)
        return {};
    const QFileInfo file(path);
    const QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
    const QString mtime = QString::number(facts.Modified.toSecsSinceEpoch());
    // The largest first: the pane shows it as big as it has room for.
    for (const char* folder : {"xx-large", "x-large", "large", "normal"}) {
        const QString candidate =
            CacheHome() + QStringLiteral("/thumbnails/") + QLatin1String(folder) + QLatin1Char('/') + name;
        if (!QFileInfo(candidate).isFile())
            continue;
        const QImage picture = ReadPictureFile(candidate, QSize());
        // The times are compared as text in whole seconds; a picture without the tag, or with
        // another time, is skipped and the next smaller folder is tried.
        if (!picture.isNull() && picture.text(QStringLiteral("Thumb::MTime")) == mtime)
            return picture;
    }
    return {};
}

QImage OfficeThumbnail(const QString& path)
{
    if (!IsOfficeDocument(path))
        return {};
    // Types that are not ZIP packages, such as .rtf, give nothing here and depend on the desktop's
    // picture.
    const QImage embedded = EmbeddedThumbnail(path);
    return embedded.isNull() ? DesktopThumbnail(path) : embedded;
}

}  // namespace pelidor
