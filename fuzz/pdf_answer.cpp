// The PDF drawing process's answers as the program reads them: any bytes give an answer or
// a refusal, never a crash or a read past the body; an accepted answer keeps every limit,
// each picture holds exactly its width times its height in pixels, and writing it again
// reads back the same. A frame's length is taken only within the limit.

#include "documents/preview/PdfWire.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    if (const std::optional<quint32> length = PdfFrameLength(bytes))
        fuzz::Require(*length <= PdfFrameLimit, "a frame's length keeps the limit");

    QString fault;
    const std::optional<TPdfAnswer> answer = ReadPdfAnswer(bytes, &fault);
    if (!answer) {
        fuzz::Require(!fault.isEmpty(), "a refusal says why");
        return 0;
    }
    fuzz::Require(quint32(answer->Pictures.size()) <= PdfPicturesLimit, "no more pictures than the limit");
    for (const TPdfPicture& picture : answer->Pictures) {
        fuzz::Require(picture.Width >= 1 && picture.Height >= 1 && quint32(picture.Width) <= PdfPictureEdgeLimit &&
                          quint32(picture.Height) <= PdfPictureEdgeLimit,
                      "a picture's edges keep the limits");
        fuzz::Require(picture.Pixels.size() == qsizetype(picture.Width) * picture.Height * 4,
                      "a picture holds its pixels exactly");
    }

    const std::optional<TPdfAnswer> again = ReadPdfAnswer(WritePdfAnswer(*answer), &fault);
    fuzz::Require(again.has_value(), "a written answer reads back", fault);
    fuzz::Require(again->Code == answer->Code && again->Pictures.size() == answer->Pictures.size(),
                  "the code and the pictures read back");
    // A text whose decoding grew past the limit is cut when written: only shorter ones compare.
    const auto sameText = [](const QString& a, const QString& b) {
        return a.toUtf8().size() > qsizetype(PdfWordsLimit) || a == b;
    };
    fuzz::Require(sameText(answer->Message, again->Message), "the message reads back");
    for (qsizetype i = 0; i < answer->Pictures.size(); ++i) {
        const TPdfPicture &a = answer->Pictures[i], &b = again->Pictures[i];
        fuzz::Require(a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels && sameText(a.Caption, b.Caption),
                      "each picture reads back");
    }
    return 0;
}
