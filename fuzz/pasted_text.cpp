// Text the user pastes or types: a pasted path is one line; a text taken as a web
// address opens as http or https, holds no blank, quote or angle bracket and has a
// host; the Office form only puts a scheme in front of the address.

#include "documents/open/DocOpen.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const QString path = PathFromPastedText(text);
    fuzz::Require(!path.contains(u'\r') && !path.contains(u'\n'), "a pasted path is one line", path);
    (void)LooksLikeFilePath(text);
    (void)LooksLikeWebAddress(text);
    (void)StripLongPathPrefix(text);

    QString address;
    if (TryWebAddress(text, address)) {
        fuzz::Require(IsWebAddress(address), "an address that opens is http or https", address);
        for (const QChar c : address)
            fuzz::Require(c.unicode() > 32 && c != u'"' && c != u'<' && c != u'>', "no blank, quote or bracket", address);
        fuzz::Require(!WebHostOf(address).isEmpty(), "an address with a host", address);
    } else {
        fuzz::Require(address.isEmpty(), "a refused text gives no address", address);
    }
    fuzz::Require(OfficeWebAddress(text).endsWith(text), "the Office form keeps the address", text);
    return 0;
}
