#pragma once
// What the look (palette and icon glyphs) tells the lower modules: the accent colour,
// the alpha of status tints and the name of the icon font. The look module sets them
// whenever the look changes; until then they hold the classic look's values.
// Read on the UI thread; the setters may be called from any thread.

#include <QString>
#include <QtGlobal>

namespace pelidor {

// A colour as 32-bit ARGB (0xAARRGGBB), the layout of QRgb.
using TArgb = quint32;

// The accent colour of the current look; the classic look's is 0xFF2563EB.
TArgb ThemeAccentColor();
// The alpha (0 to 255) the current look gives to status tints: 96 in the dark looks,
// 64 in the light ones and in the classic look.
int ThemeTintAlpha();
// The family name of the icon font; empty means that no icon font is installed and
// callers show plain words.
QString IconFontName();

void SetThemeAccentColor(TArgb color);
// Values outside 0 to 255 are held to that range.
void SetThemeTintAlpha(int alpha);
void SetIconFontName(const QString& family);

namespace testing {
// Back to the classic look's values; only tests call this.
void ResetLookServices();
}

}  // namespace pelidor
