// The protected-text reader: any text, and the Base64 of any bytes, fails cleanly with
// an empty result (only this user's own sealed texts open); a text sealed here opens to
// exactly that text.

#include "core/Secrets.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Require(UnprotectText(QString::fromLatin1(input)).isEmpty(), "a text not sealed here opens to nothing");
    fuzz::Require(UnprotectText(QString::fromLatin1(input.toBase64())).isEmpty(),
                  "Base64 not sealed here opens to nothing");
    fuzz::Require(UnprotectBytes(input).isEmpty(), "bytes not sealed here open to nothing");

    const QString text = QString::fromUtf8(input);
    const QString sealed = ProtectText(text);
    fuzz::Require(text.isEmpty() == sealed.isEmpty(), "every text but the empty one can be sealed");
    fuzz::Require(UnprotectText(sealed) == text, "a sealed text opens to the same text", text);
    return 0;
}
