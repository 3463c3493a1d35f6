// Interface-font values of [Fonts] in settings.ini (a file people edit by hand): decoding
// never fails on any text, every decoded font is within the limits of its part, and what
// is written out decodes to the same font again.

#include "fuzz/FuzzSupport.h"
#include "look/InterfaceFonts.h"

#include <cmath>

using namespace pelidor;

PELIDOR_FUZZ_SETUP()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString value = QString::fromUtf8(fuzz::Bytes(data, size));
    for (int i = 0; i < upPartCount; ++i) {
        const TUiPart part = TUiPart(i);
        const TUiFont font = DecodeUiFont(part, value);
        fuzz::Require(font.Size >= 7 && font.Size <= 40, "a decoded size lies within 7 to 40", value);
        fuzz::Require(!UiPartInfo(part).NoColor || font.Color == 0, "a part without colour decodes none", value);
        fuzz::Require(font.Family == font.Family.trimmed(), "a decoded family is trimmed", value);
        const QString written = EncodeUiFont(font);
        const TUiFont again = DecodeUiFont(part, written);
        fuzz::Require(again.Family == QString(font.Family).remove(QLatin1Char('|')).trimmed() &&
                          std::abs(again.Size - font.Size) <= 0.05f && again.Bold == font.Bold &&
                          again.Italic == font.Italic && again.Color == font.Color,
                      "a written font reads back the same", written);
    }
    return 0;
}
