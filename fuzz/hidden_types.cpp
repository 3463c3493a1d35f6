// The hidden file types of the documents profile (its text may come from another
// computer): any text gives twelve flags, written back as lower-case keys joined by ","
// that read as the same flags; never a crash.

#include "documents/index/DocIndex.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "fuzz/FuzzSupport.h"

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    const std::vector<bool> hidden = ParseHiddenTypes(text);
    fuzz::Require(hidden.size() == size_t(DocTypeCount), "twelve flags", text);
    const QString written = HiddenTypesText(hidden);
    fuzz::Require(written == written.toLower() && !written.contains(u' '), "lower-case keys without blanks", written);
    fuzz::Require(ParseHiddenTypes(written) == hidden, "the written keys read as the same flags", written);
    fuzz::Require(AnyTypeHidden(hidden) == !written.isEmpty(), "nothing hidden writes nothing", written);
    return 0;
}
