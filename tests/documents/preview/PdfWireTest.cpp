/*
 * Builds preview answers and requests, turns them into bytes and reads them back, then gives the
 * reader bodies that break the form. The broken bodies are put together by hand from little-endian
 * 32-bit numbers, so those cases do not lean on the writer. The round trip shows that writer and
 * reader agree, and the table shows what the reader refuses and in what words.
 */
#include "documents/preview/PdfWire.h"

#include <QSize>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// The length 4 is passed because small numbers contain zero bytes: 40 becomes 28 00 00 00, which
// must not end at its first zero.
QByteArray U32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// An answer's head: code, message, picture count.
QByteArray Head(quint32 pictures, const QByteArray& message = "")
{
    // The result code is fixed at 0 and the message length counts bytes. Head(9) is twelve bytes:
    // 0, 0 and 9.
    return U32(0) + U32(quint32(message.size())) + message + U32(pictures);
}

// A picture's head: width, height, caption.
QByteArray PictureHead(quint32 width, quint32 height, const QByteArray& caption = "")
{
    return U32(width) + U32(height) + U32(quint32(caption.size())) + caption;
}

TEST(PdfWire, AnAnswerWithPicturesReadsBackAsWritten)
{
    TPdfAnswer answer{0x80004005u, QStringLiteral("the file is damaged or is not a PDF"), {}};
    // A pixel takes four bytes, so 3 by 2 needs 3 * 2 * 4 = 24 bytes, and the 1 by 1 picture below
    // needs 4.
    answer.Pictures.push_back({3, 2, QByteArray(24, char(0x7F)), QStringLiteral("Page 2 of 9")});
    answer.Pictures.push_back({1, 1, QByteArray("\x01\x02\x03\x04", 4), QString()});
    const std::optional<TPdfAnswer> read = ReadPdfAnswer(WritePdfAnswer(answer));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Code, answer.Code);
    EXPECT_EQ(read->Message, answer.Message);
    ASSERT_EQ(read->Pictures.size(), 2);
    EXPECT_EQ(read->Pictures[0].Pixels, answer.Pictures[0].Pixels);
    EXPECT_EQ(read->Pictures[0].Caption, QStringLiteral("Page 2 of 9"));
    EXPECT_EQ(read->Pictures[1].Width, 1);

    TPdfRequest open;
    open.Path = QStringLiteral("/home/tech/Überweisung.pdf");
    open.Width = 560;
    open.Height = 420;
    open.Back = 0xFFF0F0F0u;
    const std::optional<TPdfRequest> request = ReadPdfRequest(WritePdfRequest(open));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Path, open.Path);
    EXPECT_EQ(QSize(request->Width, request->Height), QSize(560, 420));
    EXPECT_EQ(request->Back, open.Back);
}

// What a drawing process gone wrong might send: each refused with its reason, nothing made
// of sizes the body does not hold.
TEST(PdfWire, AnswersOutOfFormAreRefusedWithTheirReason)
{
    // The expected texts spell the limits out as numbers, so a changed limit needs new texts here
    // as well. The picture of 16384 by 16384 claims a gigabyte of pixels but brings 100 bytes.
    const struct {
        const char* Name;
        QByteArray Body;
        const char* Reason;
    } cases[] = {
        {"empty", "", "the body ends inside the result code"},
        {"message longer than the body", U32(0) + U32(40) + "short", "the body ends inside the message"},
        {"message past the limit", U32(0) + U32(PdfWordsLimit + 1), "the message is 4097, outside 0 to 4096"},
        {"too many pictures", Head(PdfPicturesLimit + 1), "the picture count is 9, outside 0 to 8"},
        {"a picture without width", Head(1) + PictureHead(0, 5), "a picture's width is 0, outside 1 to 16384"},
        {"a picture past the edge", Head(1) + PictureHead(16385, 1), "a picture's width is 16385, outside 1 to 16384"},
        {"pixels missing", Head(1) + PictureHead(16384, 16384) + QByteArray(100, 'x'),
         "the body ends inside a picture's pixels"},
        {"bytes after the end", Head(0) + "x", "1 bytes follow the end"},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(ReadPdfAnswer(c.Body, &why)) << c.Name;
        EXPECT_EQ(why, QLatin1String(c.Reason)) << c.Name;
    }
    // The limit itself is still accepted and one more is refused. Two bytes are too few for the
    // four-byte length.
    EXPECT_FALSE(PdfFrameLength(U32(PdfFrameLimit + 1)));
    EXPECT_EQ(PdfFrameLength(U32(PdfFrameLimit)), PdfFrameLimit);
    EXPECT_FALSE(PdfFrameLength(QByteArray("\0\0", 2)));
}

}  // namespace
