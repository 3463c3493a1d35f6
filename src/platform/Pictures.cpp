#include "platform/Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace pelidor {

namespace {

QImage Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return QImage();
}

// False for a PNG with a chunk that claims more bytes than the device holds: the PNG
// library allocates and clears what a chunk claims before reading it, so a few hundred
// bytes that claim a gigabyte would hold the thread for seconds. True for anything else.
bool PngChunksFit(QIODevice& device)
{
    if (device.peek(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return true;
    const qint64 size = device.size();
    for (qint64 at = 8; at + 8 <= size;) {
        if (!device.seek(at))
            return false;
        const QByteArray head = device.read(8);
        if (head.size() < 8)
            return false;
        const qint64 length = qFromBigEndian<quint32>(head.constData());
        if (length + 12 > size - at)
            return false;
        if (head.endsWith("IEND"))
            break;
        at += length + 12;
    }
    return device.seek(0);
}

// Reads from the open device (a QFile keeps its name, which tells its format too).
QImage ReadFrom(QIODevice& device, QSize box, QString* error, bool enlarge, TPictureFacts* facts)
{
    TPictureFacts learnt;
    const auto fail = [error, facts, &learnt](const QString& text) {
        if (facts)
            *facts = learnt;
        return Fail(error, text);
    };
    const auto refuse = [&fail, &learnt](const QString& text) {
        learnt.Refused = true;
        return fail(text);
    };
    if (!PngChunksFit(device))
        return refuse(QStringLiteral("The picture is damaged: a part of it claims more bytes than it holds."));
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return fail(QStringLiteral("The picture could not be read: %1.").arg(reader.errorString()));
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refuse(QStringLiteral("The picture does not say its size, so it is not read."));
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    learnt.Own = turned ? size.transposed() : size;
    if (qint64(size.width()) * size.height() > kMostPicturePixels)
        return refuse(QStringLiteral("The picture has %1 × %2 pixels; pictures of more than %3 million pixels are not read.")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kMostPicturePixels / 1'000'000));
    // The size as the picture stands once turned.
    size = learnt.Own;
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
    if (facts)
        *facts = learnt;
    return image;
}

}  // namespace

QImage ReadPictureFile(const QString& path, QSize box, QString* error, bool enlarge, TPictureFacts* facts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (facts)
            *facts = {};
        return Fail(error, QStringLiteral("The picture could not be read: %1.").arg(file.errorString()));
    }
    return ReadFrom(file, box, error, enlarge, facts);
}

QImage ReadPictureBytes(const QByteArray& bytes, QSize box, QString* error, bool enlarge, TPictureFacts* facts)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadFrom(buffer, box, error, enlarge, facts);
}

}  // namespace pelidor
