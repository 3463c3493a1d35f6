// Reading a picture at its thumbnail's size: PNGs reduced row by row as they inflate, held
// against Qt's own decoding of the same file; what that path leaves to the shared reader.

#include "documents/page/thumbs/ThumbSource.h"
#include "platform/Pictures.h"
#include "support/LargePicture.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <utility>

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
    QList<QByteArray> Before = {};  // whole parts placed before the data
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

namespace {

// Bits of a JPEG's entropy-coded data: a 0xFF byte is followed by a stuffed zero, an
// interval ends padded with ones.
struct TBitWriter {
    QByteArray Bytes;
    quint32 Word = 0;
    int Count = 0;
    void Put(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            Word = Word << 1 | ((value >> i) & 1);
            if (++Count == 8) {
                Bytes += char(Word);
                if (Word == 0xFF)
                    Bytes += '\0';
                Word = Count = 0;
            }
        }
    }
    void Pad()
    {
        while (Count)
            Put(1, 1);
    }
};

QByteArray Segment(quint8 marker, const QByteArray& body)
{
    QByteArray s("\xFF", 1);
    s += char(marker);
    s += char((body.size() + 2) >> 8);
    s += char((body.size() + 2) & 0xFF);
    return s + body;
}

// A grey baseline JPEG whose blocks have the given levels (its eighth, exactly), each block
// with a few AC coefficients and a run of sixteen zeros, in intervals of `restart` blocks.
QByteArray GreyJpeg(const QImage& levels, int restart)
{
    const int across = levels.width(), down = levels.height();
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame("\x08", 1);
    frame += char(down * 8 >> 8), frame += char(down * 8 & 0xFF), frame += char(across * 8 >> 8),
        frame += char(across * 8 & 0xFF);
    frame += QByteArray("\x01\x01\x11\x00", 4);
    jpeg += Segment(0xC0, frame);
    // DC: the twelve sizes, four bits each. AC: end of block 00, (0, 1) 01, sixteen zeros 10.
    QByteArray dc(1, '\x00'), ac(1, '\x10');
    QByteArray counts(16, '\0');
    counts[3] = 12;
    dc += counts;
    for (int i = 0; i < 12; ++i)
        dc += char(i);
    counts.fill('\0');
    counts[1] = 3;
    ac += counts + QByteArray("\x00\x01\xF0", 3);
    jpeg += Segment(0xC4, dc + ac);
    if (restart)
        jpeg += Segment(0xDD, QByteArray(1, char(restart >> 8)) + char(restart & 0xFF));
    jpeg += Segment(0xDA, QByteArray("\x01\x01\x00\x00\x3F\x00", 6));
    TBitWriter bits;
    int predicted = 0, n = 0, interval = 0;
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx, ++n) {
            if (restart && n > 0 && n % restart == 0) {
                bits.Pad();
                jpeg += bits.Bytes + QByteArray("\xFF", 1) + char(0xD0 + (interval++ & 7));
                bits.Bytes.clear();
                predicted = 0;
            }
            const int dcValue = (qGray(levels.pixel(bx, by)) - 128) * 8;
            const int diff = dcValue - predicted;
            predicted = dcValue;
            int size = 0;
            while ((std::abs(diff) >> size) != 0)
                ++size;
            bits.Put(quint32(size), 4);
            if (size)
                bits.Put(quint32(diff < 0 ? diff + (1 << size) - 1 : diff), size);
            bits.Put(1, 2), bits.Put(n & 1, 1);  // (0, 1)
            bits.Put(2, 2);                      // sixteen zeros
            bits.Put(1, 2), bits.Put(1, 1);      // (0, 1)
            bits.Put(0, 2);                      // end of block
        }
    bits.Pad();
    return jpeg + bits.Bytes + QByteArray("\xFF\xD9", 2);
}

QByteArray Jpeg(const QImage& picture, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// What libjpeg makes of the JPEG at an eighth of its size (both sides multiples of 8, so
// that Qt asks libjpeg for that scale and does not scale further).
QImage LibjpegEighth(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize own = reader.size();
    reader.setScaledSize(QSize((own.width() + 7) / 8, (own.height() + 7) / 8));
    return reader.read();
}

// The JPEG with an orientation (an EXIF part of one entry) after its start.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    exif[25] = char(orientation);
    return jpeg.left(2) + Segment(0xE1, exif) + jpeg.mid(2);
}

}  // namespace

TEST(ThumbJpegTest, AnEighthIsExactlyWhatLibjpegMakesAtThatScale)
{
    // Grey, and colour whose chroma planes have half the sampling both ways (libjpeg makes
    // 2 × 2 samples of each of their blocks).
    const QImage picture = Picture(200, 136, false).convertToFormat(QImage::Format_RGB32);
    for (const auto& [name, jpeg] : {std::pair{"grey", Jpeg(picture.convertToFormat(QImage::Format_Grayscale8))},
                                     std::pair{"colour", Jpeg(picture)}}) {
        SCOPED_TRACE(name);
        const QImage ours = ReadJpegEighth(jpeg);
        ASSERT_EQ(ours.size(), QSize(25, 17));
        const QImage theirs = LibjpegEighth(jpeg);
        ASSERT_EQ(theirs.size(), ours.size());
        EXPECT_EQ(LargestDifference(ours, theirs), 0);
    }
}

TEST(ThumbJpegTest, RestartIntervalsAndStuffedBytesAreFollowed)
{
    QImage levels(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            levels.setPixel(x, y, qRgb(x * 40, x * 40, x * 40) ^ (y * 0x0d0d0d));
    const QImage expected = levels.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    for (const int restart : {0, 1, 3}) {
        SCOPED_TRACE(restart);
        const QByteArray jpeg = GreyJpeg(levels, restart);
        const QImage ours = ReadJpegEighth(jpeg);
        ASSERT_EQ(ours.size(), QSize(7, 5));
        EXPECT_EQ(LargestDifference(ours, expected), 0);
        EXPECT_EQ(LargestDifference(LibjpegEighth(jpeg), expected), 0);
    }
    // A restart marker out of turn is left to libjpeg.
    QByteArray wrong = GreyJpeg(levels, 3);
    wrong[wrong.indexOf("\xFF\xD1")  + 1] = char(0xD3);
    EXPECT_TRUE(ReadJpegEighth(wrong).isNull());
}

TEST(ThumbJpegTest, LeavesToLibjpegWhatItDoesNotRead)
{
    const QImage picture = Picture(96, 64, false).convertToFormat(QImage::Format_RGB32);
    const QByteArray jpeg = Jpeg(picture);
    QByteArray adobeRgb = jpeg.left(2) + Segment(0xEE, QByteArray("Adobe\0\x64\0\0\0\0\0", 12)) + jpeg.mid(2);
    QByteArray cut = jpeg.left(jpeg.size() / 2) + QByteArray("\xFF\xD9", 2);
    QByteArray badTable = jpeg;
    const qsizetype table = badTable.indexOf("\xFF\xC4");
    badTable[table + 5 + 1] = char(5);  // five codes of length two cannot be
    const struct {
        const char* Name;
        QByteArray Jpeg;
    } cases[] = {{"progressive", Jpeg(picture, true)},
                 {"RGB by an Adobe part", adobeRgb},
                 {"data that ends early", cut},
                 {"an impossible code table", badTable},
                 {"a PNG", MakePng(picture)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ReadJpegEighth(c.Jpeg).isNull());
    }
}

TEST(ThumbSourceTest, APhotoComesTurnedAndFittedFromItsEighthAsFromTheSharedReader)
{
    test::TempEnv env;
    const QImage picture = Picture(400, 240, false).convertToFormat(QImage::Format_RGB32);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = env.Path(QStringLiteral("photo-%1.jpg").arg(orientation));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WithOrientation(Jpeg(picture), orientation));
        file.close();
        // 400 × 240 into 40: its eighth (50 × 30) is scaled, as libjpeg's would be.
        const QImage theirs = ReadPictureFile(path, QSize(40, 40));
        const QImage ours = ReadThumbSource(path, 40);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(ours.size(), orientation >= 5 ? QSize(24, 40) : QSize(40, 24));
        EXPECT_EQ(LargestDifference(ours, theirs), 0);
    }
}
