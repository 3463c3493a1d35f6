// The thumbnail maker's own picture readers: a baseline JPEG read at an eighth of its size
// and an 8-bit PNG scaled down as its rows are inflated. Any file is read without a crash or
// a read past its end; a JPEG's picture is never larger than an eighth of the largest size
// its header can give, and a PNG's never larger than the box it was asked to fit.

#include "documents/page/thumbs/ThumbSource.h"
#include "fuzz/FuzzSupport.h"

#include <QImage>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QImage eighth = ReadJpegEighth(bytes);
    fuzz::Require(eighth.isNull() || (eighth.width() <= 8192 && eighth.height() <= 8192),
                  "a JPEG's eighth is no larger than its header allows");
    for (const int edge : {7, 128}) {
        const QImage scaled = ReadPngScaledDown(bytes, QSize(edge, edge));
        fuzz::Require(scaled.isNull() || (scaled.width() <= edge && scaled.height() <= edge),
                      "a PNG scaled down fits its box");
    }
    return 0;
}
