#pragma once
// Test support: pictures of any width and height that cost almost nothing to make or keep.
// A PNG of one bit a pixel, all black, that packs to a few kilobytes, optionally with text
// entries as the desktop's thumbnail cache stamps them (decoded, it is 32 bits a pixel, so
// Qt's own allocation limit refuses one above about 32 megapixels); and a JPEG whose header
// says the size while its data stops after the first blocks (the decoder fills the rest, so
// a reader that trusts it decodes every block, and at a reduced scale Qt's limit does not
// stop it).

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>
#include <utility>

namespace pelidor::test {

inline quint32 PngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(PngCrc(body), crc.data());
    return chunk + crc;
}

inline QByteArray LargePng(int width, int height, const QList<std::pair<QByteArray, QByteArray>>& texts = {})
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 1;  // one bit a pixel, grey
    const qsizetype row = 1 + (qsizetype(width) + 7) / 8;
    const QByteArray rows(row * height, '\0');  // filter 0, black
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += PngChunk("IHDR", header);
    for (const auto& [key, value] : texts)
        png += PngChunk("tEXt", key + '\0' + value);
    png += PngChunk("IDAT", qCompress(rows, 9).mid(4));  // qCompress puts the length before the zlib stream
    png += PngChunk("IEND", {});
    return png;
}

inline QByteArray LargeJpeg(int width, int height)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));  // baseline frame: length, precision, height, width
    if (frame < 0)
        return {};
    qToBigEndian(quint16(height), jpeg.data() + frame + 5);
    qToBigEndian(quint16(width), jpeg.data() + frame + 7);
    return jpeg;
}

#ifdef PELIDOR_TEST_FIXTURES  // (the tests' own: the fuzz targets share this file)
// The fuzz seed of 312 bytes whose text part claims 973 MB: read whole, it held a thread
// for seconds and took a gigabyte.
inline QByteArray ClaimsAGigabytePng()
{
    QFile seed(QStringLiteral(PELIDOR_TEST_FIXTURES "/fuzz/desktop_thumbnail/claims-a-gigabyte"));
    if (!seed.open(QIODevice::ReadOnly))
        return {};
    return seed.readAll().mid(1);  // the fuzz target's first byte says whether to stamp it
}
#endif

}  // namespace pelidor::test
