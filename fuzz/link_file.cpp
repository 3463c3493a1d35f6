// Link files (".url" in UTF-16 with a byte-order mark or UTF-8, ".webloc" as XML or a
// binary property list): any bytes give an address without blanks or control
// characters at its ends, and one that is taken as a web address is http or https.

#include "documents/open/DocOpen.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    for (const bool webloc : {false, true}) {
        const QString address = LinkFileAddress(bytes, webloc);
        fuzz::Require(address == TrimText(address), "an address without blanks at its ends", address);
        QString web;
        if (TryWebAddress(address, web))
            fuzz::Require(IsWebAddress(web), "a web address that opens is http or https", web);
    }
    const QString text = QString::fromUtf8(bytes);
    fuzz::Require(DecodeXmlEntities(text).size() <= text.size(), "decoding never lengthens the text", text);
    return 0;
}
