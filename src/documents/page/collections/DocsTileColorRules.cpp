/*
 * Turns a stored colour code into a tile's colour, lays out the colour menu as plain entries, and
 * reads a typed answer back into a code. The functions share no state: the page passes in the
 * current code and stores the code that comes out. A menu entry carries what it does and the code
 * it stores, so the page can attach actions without knowing the palette.
 */
#include "documents/page/collections/DocsTileColorRules.h"

#include "documents/page/collections/DocsCollListRules.h"
#include "platform/Text.h"

namespace pelidor {

TAlphaColor TileColorOf(qint32 code, const QString& name)
{
    return code >= 0 ? ColorOfCode(code) : AccentSwatchColor(AutoTileSwatch(name));
}

TCollColorMenu CollColorMenuOf(qint32 current, bool swatchForm)
{
    TCollColorMenu menu;
    menu.Heading = kColorHeading;
    const TColorEntry automatic{QStringLiteral("Automatic (from the name)"), TColorDo::Automatic, -1};
    // The plain form ends here, with the swatches as ordinary rows between the heading and the
    // automatic entry.
    if (!swatchForm) {
        menu.Entries << TColorEntry{kColorHeading, TColorDo::Heading};
        for (int i = 0; i < AccentSwatchCount; ++i)
            menu.Entries << TColorEntry{AccentSwatchName(i), TColorDo::Swatch, i};
        menu.Entries << automatic;
        return menu;
    }
    // Only the display order changes here: Code stays the palette index i. A negative or own
    // colour code equals no index, so no swatch is marked.
    for (const int i : AccentSwatchOrder())
        menu.Swatches << TColorEntry{AccentSwatchName(i), TColorDo::Swatch, i, current == i};
    const QString own = IsCustomColorCode(current)
                            ? QStringLiteral("Own colour (now ") + ColorToHex(ColorOfCode(current)) + QStringLiteral(")...")
                            : QStringLiteral("Own colour...");
    menu.Entries << TColorEntry{own, TColorDo::Own} << TColorEntry{QStringLiteral("Type a colour code..."), TColorDo::Type}
                 << automatic;
    return menu;
}

bool TypedColorCode(const QString& answer, qint32& code)
{
    // The code is -1 whenever the answer is refused. Swatch names are tried before colour texts,
    // so a name keeps its index.
    code = -1;
    const QString text = answer.trimmed();
    for (int i = 0; i < AccentSwatchCount; ++i) {
        if (SameTextAscii(text, AccentSwatchName(i))) {
            code = i;
            return true;
        }
    }
    TAlphaColor color = 0;
    if (!ParseColorText(text, color))
        return false;
    // For #1E88E5 the stored code is 0x1000000 + 0x1E88E5 = 0x11E88E5, which lies above all swatch
    // indexes.
    code = CustomColorCode(color);
    return true;
}

QString NotAColorText(const QString& answer)
{
    return QLatin1Char('"') + answer + QStringLiteral("\" is not a colour code. Type it like #1E88E5 or 30, 136, 229.");
}

}  // namespace pelidor
