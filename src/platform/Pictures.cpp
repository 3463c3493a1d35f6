#include "platform/Pictures.h"

#include <QBuffer>
#include <QImageReader>

namespace pelidor {

QImage ReadPictureWithin(QImageReader& reader, QSize box, QString* error, bool enlarge)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QImage();
    };
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return fail(QStringLiteral("The picture could not be read: %1.").arg(reader.errorString()));
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("The picture does not say its size, so it is not read."));
    if (qint64(size.width()) * size.height() > kMostPicturePixels)
        return fail(QStringLiteral("The picture has %1 × %2 pixels; pictures of more than %3 million pixels are not read.")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kMostPicturePixels / 1'000'000));
    // The size as the picture stands once turned.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (turned)
        size.transpose();
    QSize fitted = size;
    if (box.isValid() && !box.isEmpty() &&
        (enlarge || size.width() > box.width() || size.height() > box.height())) {
        fitted = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("The picture could not be read: %1.").arg(reader.errorString()));
    // A reader that ignores the scaled size hands the picture over whole: it is scaled here once.
    if (image.width() > fitted.width() || image.height() > fitted.height())
        image = image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage ReadPictureFile(const QString& path, QSize box, QString* error, bool enlarge)
{
    QImageReader reader(path);
    return ReadPictureWithin(reader, box, error, enlarge);
}

QImage ReadPictureBytes(const QByteArray& bytes, QSize box, QString* error, bool enlarge)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return ReadPictureWithin(reader, box, error, enlarge);
}

}  // namespace pelidor
