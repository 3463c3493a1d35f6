#pragma once
// The colours of the collection tiles, without widgets: the colour a stored code gives, the
// colour menu as data, and how a typed colour code is read.
//
// A stored code is negative for the automatic colour (a swatch chosen by the name, so the
// same name gives the same colour on every computer), 0 to 25 for a named swatch, and
// 0x1000000 plus red, green and blue for a colour of the user's own. A typed swatch name is
// stored as that swatch, never as a colour of one's own, so it follows the look's dark
// variant.

#include "look/Palette.h"

#include <QList>
#include <QString>

namespace pelidor {

// The opaque colour of a tile: the code's colour, or the automatic one of the name.
TAlphaColor TileColorOf(qint32 code, const QString& name);

enum class TColorDo { Heading, Swatch, Own, Type, Automatic };
struct TColorEntry {
    QString Caption;
    TColorDo Do = TColorDo::Heading;
    qint32 Code = -1;      // the code a swatch or the automatic entry stores
    bool Current = false;  // the swatch of the current code
};
// The colour menu: with swatches (the window draws them), its swatches in display order and
// the three entries below them; without, one plain list that starts with the heading and
// offers neither the dialog nor a typed code.
struct TCollColorMenu {
    QString Heading;
    QList<TColorEntry> Swatches;
    QList<TColorEntry> Entries;
};
TCollColorMenu CollColorMenuOf(qint32 current, bool swatchForm);

// The code a typed answer stands for: a swatch name (any case) as its index, else any colour
// text the palette understands as a colour of one's own. False for anything else.
bool TypedColorCode(const QString& answer, qint32& code);

inline const QString kColorHeading = QStringLiteral("Colour of the tile:");
inline const QString kTypeColorQuestion =
    QStringLiteral("Colour code for the tile, such as #1E88E5 or 30, 136, 229:");
// "\"pink-ish\" is not a colour code. Type it like #1E88E5 or 30, 136, 229."
QString NotAColorText(const QString& answer);

}  // namespace pelidor
