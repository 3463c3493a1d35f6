// The desktop's thumbnail cache, from any bytes put in it as a document's cached picture
// (stamped for the document, as a file manager would, when the first byte says so). Never a
// crash; a cached picture counts only when it is stamped for the document as it is and is
// within the pixel limit, for the tiles and for the preview alike; a picture taken from the
// cache and written back is found again.

#include "documents/page/thumbs/DesktopThumbCache.h"
#include "documents/preview/OfficeThumbnail.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Pictures.h"
#include "tests/support/LargePicture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

const char* const kFolders[] = {"normal", "large", "x-large", "xx-large"};
const QDateTime kChanged = QDateTime::fromSecsSinceEpoch(1700000000);

QString Document()
{
    static const QString path = [] {
        const QString file = fuzz::TempRoot() + QStringLiteral("/docs/offer.odt");
        fuzz::WriteFile(file, "not a package");
        QFile handle(file);
        fuzz::Require(handle.open(QIODevice::ReadWrite) &&
                          handle.setFileTime(kChanged, QFileDevice::FileModificationTime),
                      "the document's time can be set");
        return file;
    }();
    return path;
}

QByteArray UriOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString CachedFile(const char* folder, const QString& path)
{
    return ThumbnailCacheFolder() + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(UriOf(path), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

// The picture with the document's stamps put right after the PNG header, when it has one.
QByteArray Stamped(const QByteArray& bytes, const QString& path)
{
    constexpr qsizetype kAfterHeader = 8 + 25;  // signature, IHDR
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.size() < kAfterHeader)
        return bytes;
    const QByteArray stamps = test::PngChunk("tEXt", "Thumb::URI" + QByteArray(1, '\0') + UriOf(path)) +
                              test::PngChunk("tEXt", "Thumb::MTime" + QByteArray(1, '\0') +
                                                         QByteArray::number(kChanged.toSecsSinceEpoch()));
    return bytes.left(kAfterHeader) + stamps + bytes.mid(kAfterHeader);
}

void CheckCurrent(const QImage& picture, const QString& path, bool withUri, const char* what)
{
    if (picture.isNull())
        return;
    fuzz::Require(qint64(picture.width()) * picture.height() <= kMostPicturePixels, "within the pixel limit",
                  QLatin1String(what));
    fuzz::Require(picture.text(QStringLiteral("Thumb::MTime")) == QString::number(kChanged.toSecsSinceEpoch()),
                  "stamped with the document's time", QLatin1String(what));
    if (withUri)
        fuzz::Require(picture.text(QStringLiteral("Thumb::URI")).toUtf8() == UriOf(path), "stamped for the document",
                      QLatin1String(what));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString doc = Document();
    QDir(ThumbnailCacheFolder()).removeRecursively();
    const char* folder = kFolders[data[0] % std::size(kFolders)];
    QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 4)
        bytes = Stamped(bytes, doc);
    fuzz::WriteFile(CachedFile(folder, doc), bytes);

    const int edge = 96 << ((data[0] >> 3) % 4);
    const QString found = DesktopThumbnailFile(doc, edge);
    QImage taken;
    if (!found.isEmpty()) {
        fuzz::Require(found == CachedFile(folder, doc), "the only cached file is the one found", found);
        taken = ReadPictureFile(found, QSize());
        CheckCurrent(taken, doc, true, "for the tiles");
    }
    CheckCurrent(DesktopThumbnail(doc), doc, false, "for the preview");

    // Written back at a tile's size, it is found again, stamped for the document.
    if (!taken.isNull()) {
        const QImage tile = taken.scaled(QSize(edge, edge).boundedTo(taken.size()), Qt::KeepAspectRatio);
        fuzz::Require(WriteDesktopThumbnail(doc, tile), "a picture is written back");
        const QString again = DesktopThumbnailFile(doc, edge);
        fuzz::Require(!again.isEmpty(), "a picture written back is found again");
        CheckCurrent(ReadPictureFile(again, QSize()), doc, true, "written back");
    }
    return 0;
}
