// The picture an Office or OpenDocument package carries, from any bytes: taken as the
// package itself, or packed as one of the thumbnail entries of a package. Never a crash;
// a picture comes back only within the pixel limit, and scaled to fit the box it was asked
// for.

#include "documents/preview/OfficeThumbnail.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Pictures.h"

#include <QFile>
#include <zip.h>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

namespace {

const char* const kEntries[] = {"Thumbnails/thumbnail.png", "docProps/thumbnail.jpeg", "docProps/thumbnail.jpg",
                                "docProps/thumbnail.png"};

// A package holding the bytes, stored, under the entry name.
void WritePackage(const QString& path, const char* entry, const QByteArray& bytes)
{
    fuzz::RemoveFile(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    fuzz::Require(archive != nullptr, "a package can be made in the temporary home");
    zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    const zip_int64_t index = zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE);
    fuzz::Require(index >= 0, "an entry can be added");
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    fuzz::Require(zip_close(archive) == 0, "the package can be written");
}

void CheckPicture(const QImage& picture, QSize box, const char* what)
{
    if (picture.isNull())
        return;
    fuzz::Require(picture.width() > 0 && picture.height() > 0, "a picture has pixels", QLatin1String(what));
    fuzz::Require(qint64(picture.width()) * picture.height() <= kMostPicturePixels, "within the pixel limit",
                  QLatin1String(what));
    if (box.isValid())
        fuzz::Require(picture.width() <= box.width() && picture.height() <= box.height(), "fits the box asked for",
                      QStringLiteral("%1: %2 x %3").arg(QLatin1String(what)).arg(picture.width()).arg(picture.height()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString path = fuzz::TempRoot() + (data[0] & 1 ? QStringLiteral("/offer.odt") : QStringLiteral("/offer.docx"));
    const QByteArray bytes = fuzz::Bytes(data + 1, size - 1);
    if (data[0] & 2)
        WritePackage(path, kEntries[(data[0] >> 2) % std::size(kEntries)], bytes);
    else
        fuzz::WriteFile(path, bytes);
    const QSize box(96, 96);
    CheckPicture(EmbeddedThumbnail(path, box), box, "embedded in a box");
    CheckPicture(OfficeThumbnail(path), QSize(), "as the preview shows it");
    return 0;
}
