// Reading a picture from outside at the size it is shown, and refusing one above the
// pixel limit before a single pixel is decoded.

#include "platform/Pictures.h"

#include "support/LargePicture.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

QByteArray Encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

TEST(PicturesTest, APictureIsDecodedToFitItsBoxAndEnlargedOnlyWhenAsked)
{
    struct Case {
        const char* Format;
        QSize Box;
        bool Enlarge;
        QSize Expected;
    };
    const Case cases[] = {
        {"PNG", {100, 100}, false, {100, 50}},  {"JPEG", {100, 100}, false, {100, 50}},
        {"BMP", {100, 100}, false, {100, 50}},  // a reader that cannot scale: scaled after
        {"PNG", {800, 800}, false, {400, 200}}, {"PNG", {}, false, {400, 200}},
        {"PNG", {800, 800}, true, {800, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " in " + std::to_string(c.Box.width()) + (c.Enlarge ? " enlarged" : ""));
        QString error;
        const QImage image = ReadPictureBytes(Encoded({400, 200}, c.Format), c.Box, &error, c.Enlarge);
        EXPECT_EQ(image.size(), c.Expected);
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(PicturesTest, APictureAboveThePixelLimitADamagedPngOrNoPictureIsRefusedWithASentence)
{
    // Each would decode at a reduced scale within Qt's own allocation limit.
    for (const QByteArray& huge : {test::LargeJpeg(10000, 6000), test::LargeJpeg(6000, 10000)}) {
        QString error;
        EXPECT_TRUE(ReadPictureBytes(huge, {100, 100}, &error).isNull());
        EXPECT_TRUE(error.startsWith(QStringLiteral("The picture has ")) && error.endsWith(
                        QStringLiteral(" pixels; pictures of more than 50 million pixels are not read.")))
            << error.toStdString();
    }
    // Within the limit the same kind of picture reads, at the box's size.
    EXPECT_EQ(ReadPictureBytes(test::LargeJpeg(4000, 2000), {100, 100}).size(), QSize(100, 50));
    // A small PNG with a part that claims a gigabyte, which the PNG library would first
    // allocate and clear.
    QByteArray claims = test::LargePng(8, 8);
    claims.insert(8 + 25, QByteArray("\x3A\x00\x00\x00tEXtThumb", 13));
    QString error;
    EXPECT_TRUE(ReadPictureBytes(claims, {100, 100}, &error).isNull());
    EXPECT_EQ(error, QStringLiteral("The picture is damaged: a part of it claims more bytes than it holds."));
    EXPECT_EQ(ReadPictureBytes(test::LargePng(8, 8), {100, 100}).size(), QSize(8, 8));
    EXPECT_TRUE(ReadPictureBytes("not a picture at all", {100, 100}, &error).isNull());
    EXPECT_TRUE(error.startsWith(QStringLiteral("The picture could not be read: ")));

    // What the read learnt: a refusal against no picture at all, and the picture's own size.
    TPictureFacts facts;
    ReadPictureBytes(test::LargeJpeg(10000, 6000), {100, 100}, nullptr, false, &facts);
    EXPECT_TRUE(facts.Refused);
    EXPECT_EQ(facts.Own, QSize(10000, 6000));
    ReadPictureBytes(claims, {100, 100}, nullptr, false, &facts);
    EXPECT_TRUE(facts.Refused);
    ReadPictureBytes("not a picture at all", {100, 100}, nullptr, false, &facts);
    EXPECT_FALSE(facts.Refused);
    EXPECT_EQ(ReadPictureBytes(test::LargeJpeg(4000, 2000), {100, 100}, nullptr, false, &facts).size(), QSize(100, 50));
    EXPECT_FALSE(facts.Refused);
    EXPECT_EQ(facts.Own, QSize(4000, 2000));
}
