// Reading a picture at its thumbnail's size: PNGs reduced row by row as they inflate, held
// against Qt's own decoding of the same file; what that path leaves to the shared reader.

#include "documents/page/thumbs/ThumbSource.h"
#include "platform/Pictures.h"
#include "support/LargePicture.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Channels of a PNG colour type of 8 bits.
int ChannelsOf(int colourType)
{
    return colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
}

// The bytes of a pixel as the PNG stores it.
QByteArray PixelBytes(QRgb p, int colourType)
{
    const char grey = char(qGray(p)), r = char(qRed(p)), g = char(qGreen(p)), b = char(qBlue(p)), a = char(qAlpha(p));
    const char grey2[] = {grey, a}, rgb[] = {r, g, b}, rgba[] = {r, g, b, a};
    switch (colourType) {
    case 0: return QByteArray(1, grey);
    case 2: return QByteArray(rgb, 3);
    case 4: return QByteArray(grey2, 2);
    default: return QByteArray(rgba, 4);
    }
}

int PaethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct TPngMaker {
    int ColourType = 2;
    QList<QByteArray> Before;  // whole parts placed before the data
    int PartBytes = 0;         // the compressed data cut into parts of this size (0: one part)
    int Interlace = 0;
    int Depth = 8;
};

// A PNG of the picture whose rows take the five filters in turn, so that each is undone.
QByteArray MakePng(const QImage& picture, const TPngMaker& how = {})
{
    const int channels = ChannelsOf(how.ColourType);
    QByteArray raw, prior(picture.width() * channels, '\0');
    for (int y = 0; y < picture.height(); ++y) {
        QByteArray row;
        for (int x = 0; x < picture.width(); ++x)
            row += PixelBytes(picture.pixel(x, y), how.ColourType);
        const int filter = y % 5;
        raw += char(filter);
        for (int i = 0; i < row.size(); ++i) {
            const int a = i >= channels ? quint8(row[i - channels]) : 0, b = quint8(prior[i]),
                      c = i >= channels ? quint8(prior[i - channels]) : 0;
            const int predict = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? PaethOf(a, b, c) : 0;
            raw += char(quint8(row[i]) - predict);
        }
        prior = row;
    }
    QByteArray header(13, '\0');
    qToBigEndian(quint32(picture.width()), header.data());
    qToBigEndian(quint32(picture.height()), header.data() + 4);
    header[8] = char(how.Depth);
    header[9] = char(how.ColourType);
    header[12] = char(how.Interlace);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += test::PngChunk("IHDR", header);
    for (const QByteArray& part : how.Before)
        png += part;
    const QByteArray data = qCompress(raw, 6).mid(4);
    const int step = how.PartBytes > 0 ? how.PartBytes : int(data.size());
    for (int at = 0; at < data.size(); at += step)
        png += test::PngChunk("IDAT", data.mid(at, step));
    png += test::PngChunk("IEND", {});
    return png;
}

// Broad shapes and fine grain, with an alpha that varies across the picture.
QImage Picture(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int(random.bounded(24));
            image.setPixel(x, y, qRgba((x * 255 / w + n) % 256, (y * 255 / h + n) % 256, (x + y + n) % 256,
                                       alpha ? (x * 7 + y * 3) % 256 : 255));
        }
    return image;
}

// The largest difference of any channel, the colours compared premultiplied.
int LargestDifference(const QImage& a, const QImage& b)
{
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int most = 0;
    for (int y = 0; y < pa.height(); ++y)
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

// Each target pixel the average of its 2 × 2 source pixels (premultiplied), as exact
// integers: what a halving must give, up to rounding.
QImage Halved(const QImage& source)
{
    const QImage p = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(p.width() / 2, p.height() / 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[4] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb q = p.pixel(2 * x + dx, 2 * y + dy);
                    sum[0] += qRed(q), sum[1] += qGreen(q), sum[2] += qBlue(q), sum[3] += qAlpha(q);
                }
            out.setPixel(x, y, qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
        }
    return out;
}

}  // namespace

TEST(ThumbPngTest, EveryKindItReadsHalvesToTheAverageOfQtsOwnDecoding)
{
    struct TCase {
        const char* Name;
        int ColourType;
        int PartBytes;
    };
    // Grey, grey and alpha, RGB, RGBA; the data in one part, and cut into one-byte parts
    // (so the stream's header too is split).
    for (const TCase& c : {TCase{"grey", 0, 0}, TCase{"grey-alpha", 4, 0}, TCase{"rgb", 2, 0},
                           TCase{"rgba", 6, 0}, TCase{"rgb-cut", 2, 1}, TCase{"rgba-cut", 6, 7}}) {
        SCOPED_TRACE(c.Name);
        const bool alpha = c.ColourType == 4 || c.ColourType == 6;
        const QByteArray png = MakePng(Picture(64, 40, alpha), {c.ColourType, {}, c.PartBytes});
        const QImage qt = QImage::fromData(png, "PNG");
        ASSERT_FALSE(qt.isNull());
        const QImage ours = ReadPngScaledDown(png, QSize(32, 32));
        ASSERT_EQ(ours.size(), QSize(32, 20));
        EXPECT_EQ(ours.hasAlphaChannel(), alpha);
        EXPECT_LE(LargestDifference(ours, Halved(qt)), 1);
    }
}

TEST(ThumbPngTest, AnyReductionStaysCloseToQtsSmoothScaling)
{
    const QImage picture = Picture(301, 157, true);
    const QByteArray png = MakePng(picture, {6});
    for (const QSize box : {QSize(100, 100), QSize(37, 90), QSize(300, 1), QSize(1, 1)}) {
        SCOPED_TRACE(box.width());
        const QImage ours = ReadPngScaledDown(png, box);
        const QSize fitted = picture.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        ASSERT_EQ(ours.size(), fitted);
        const QImage theirs = QImage::fromData(png).scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(LargestDifference(ours, theirs), 12);
    }
}

TEST(ThumbPngTest, TransparentPixelsLendNoColourToTheirNeighbours)
{
    // Left columns clear red, right columns opaque blue: each halved pixel is half-clear blue.
    QImage picture(8, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, x % 2 == 0 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
    const QImage ours = ReadPngScaledDown(MakePng(picture, {6}), QSize(4, 4));
    ASSERT_EQ(ours.size(), QSize(4, 2));
    const QColor c = ours.pixelColor(1, 1);
    EXPECT_EQ(c.red(), 0);
    EXPECT_NEAR(c.alpha(), 128, 1);
    EXPECT_NEAR(c.blue(), 255, 2);
}

TEST(ThumbPngTest, ItsColourProfileComesWithIt)
{
    QImage picture = Picture(40, 40, false).convertToFormat(QImage::Format_RGB32);
    picture.setColorSpace(QColorSpace::DisplayP3);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    ASSERT_TRUE(png.contains("iCCP"));
    const QImage ours = ReadPngScaledDown(png, QSize(20, 20));
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.colorSpace(), QImage::fromData(png).colorSpace());
    EXPECT_EQ(ours.colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
}

TEST(ThumbPngTest, LeavesToTheSharedReaderWhatItDoesNotRead)
{
    const QImage picture = Picture(40, 30, false);
    QByteArray badCrc = MakePng(picture);
    badCrc[badCrc.indexOf("IDAT") + 10] = char(badCrc[badCrc.indexOf("IDAT") + 10] ^ 1);
    QByteArray badFilter = MakePng(picture, {0});
    QByteArray cut = MakePng(picture);
    cut = cut.left(cut.indexOf("IDAT") + 40) + test::PngChunk("IEND", {});
    QByteArray rows(1 + 40, '\0');
    rows[0] = 5;
    QByteArray noSuchFilter("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(40), header.data());
    qToBigEndian(quint32(1), header.data() + 4);
    header[8] = 8;
    noSuchFilter += test::PngChunk("IHDR", header) + test::PngChunk("IDAT", qCompress(rows).mid(4)) +
                    test::PngChunk("IEND", {});
    const struct {
        const char* Name;
        QByteArray Png;
        QSize Box;
    } cases[] = {
        {"not larger than the box", MakePng(picture), QSize(40, 40)},
        {"16 bits", MakePng(picture.convertToFormat(QImage::Format_Grayscale16), {0, {}, 0, 0, 16}), QSize(8, 8)},
        {"interlaced", MakePng(picture, {2, {}, 0, 1}), QSize(8, 8)},
        {"a colour key", MakePng(picture, {2, {test::PngChunk("tRNS", QByteArray(6, '\0'))}}), QSize(8, 8)},
        {"an orientation", MakePng(picture, {2, {test::PngChunk("eXIf", QByteArray("MM\0*", 4))}}), QSize(8, 8)},
        {"a gamma alone", MakePng(picture, {2, {test::PngChunk("gAMA", QByteArray("\0\0\xaf\xc8", 4))}}), QSize(8, 8)},
        {"an unknown part it needs", MakePng(picture, {2, {test::PngChunk("ABCD", "x")}}), QSize(8, 8)},
        {"a damaged CRC", badCrc, QSize(8, 8)},
        {"data that ends early", cut, QSize(8, 8)},
        {"a filter that does not exist", noSuchFilter, QSize(8, 8)},
        {"a JPEG", QByteArray("\xff\xd8\xff\xe0", 4), QSize(8, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ReadPngScaledDown(c.Png, c.Box).isNull());
    }
    // An sRGB part or a suggested palette is no reason to.
    EXPECT_FALSE(ReadPngScaledDown(MakePng(picture, {2, {test::PngChunk("sRGB", QByteArray(1, '\0'))}}), QSize(8, 8))
                     .isNull());
}

TEST(ThumbSourceTest, EveryKindOfFileComesFittedToTheEdge)
{
    test::TempEnv env;
    const QImage picture = Picture(120, 60, false).convertToFormat(QImage::Format_RGB32);
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale16);
    QImage palette = picture.convertToFormat(QImage::Format_Indexed8);
    // The fast PNG path (close to the shared reader's picture); PNGs it leaves to the shared
    // reader, a JPEG from memory and a BMP (the shared reader's picture itself).
    const struct {
        const char* Name;
        const QImage* Picture;
        const char* Format;
        int Tolerance;
    } cases[] = {{"rgb.png", &picture, "PNG", 12},
                 {"grey16.png", &grey, "PNG", 0},
                 {"palette.png", &palette, "PNG", 0},
                 {"photo.jpg", &picture, "JPEG", 0},
                 {"plain.bmp", &picture, "BMP", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = env.Path(QString::fromLatin1(c.Name));
        ASSERT_TRUE(c.Picture->save(path, c.Format));
        const QImage made = ReadThumbSource(path, 30);
        ASSERT_EQ(made.size(), QSize(30, 15));
        EXPECT_LE(LargestDifference(made, ReadPictureFile(path, QSize(30, 30))), c.Tolerance);
    }
    // Not a picture, a missing file, and one above the pixel limit give nothing.
    const QString text = env.Path(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString huge = env.Path(QStringLiteral("huge.png"));
    QFile large(huge);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(test::LargePng(10000, 6000));
    large.close();
    for (const QString& path : {text, env.Path(QStringLiteral("missing.png")), huge})
        EXPECT_TRUE(ReadThumbSource(path, 30).isNull()) << path.toStdString();
}
