#pragma once
// Looks and palette: which of the 17 look entries the program wears, decided once at
// start-up, and the colours every page asks for while it builds or paints. Also the
// colour helpers that pages share: accent swatches, stored colour codes, blending,
// readable text colour, colour text, text width and the button-painting recipes.
//
// Colours are 32-bit values alpha, red, green, blue (most significant byte first);
// alpha 255 is opaque. Everything here runs on the UI thread; the palette is written
// only by ApplyStartupLook, before the first window exists.

#include "core/LookServices.h"

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

namespace pelidor {

using TAlphaColor = quint32;

constexpr TAlphaColor OpaqueColor(quint32 rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }
constexpr TAlphaColor WithAlpha(TAlphaColor c, int alpha) { return (quint32(alpha & 0xFF) << 24) | (c & 0xFFFFFFu); }
constexpr int AlphaOf(TAlphaColor c) { return int(c >> 24); }
constexpr int RedOf(TAlphaColor c) { return int((c >> 16) & 0xFF); }
constexpr int GreenOf(TAlphaColor c) { return int((c >> 8) & 0xFF); }
constexpr int BlueOf(TAlphaColor c) { return int(c & 0xFF); }
inline QColor ToQColor(TAlphaColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c), AlphaOf(c)); }

// One named look of the table.
struct TLookDef {
    QString Key;
    QString Caption;
    QString Description;
    bool Dark = false;
    TAlphaColor TextColor = 0;
    TAlphaColor BaseColor = 0;
    TAlphaColor AccentColor = 0;
};

// The colours of a look.
struct TLookPalette {
    TAlphaColor Window, Panel, Card, Line, Popup, Text, MutedText, Accent, Good, Bad, Warn, Chip, AccentTint,
        WarnTint, Balloon, BalloonLine, BalloonText, Action, ActionHover, OnAction, AccentWash;
    quint8 TintAlpha;
    bool Dark;
};

// What the Settings page paints on a look's card.
struct TLookPreview {
    TAlphaColor Panel, Window, Card, Text, Muted, Accent, Line;
};

// One state of a glossy button.
struct TGlossButtonColors {
    TAlphaColor Top, Bottom, Sheen, Border, Shadow, Text;
};

// ---- the table of looks ----------------------------------------------------
constexpr int NamedLookCount = 15;
// Row 0..14 of the named looks (entries 1..15).
const TLookDef& NamedLook(int row);
const TLookPalette& ClassicPalette();
TLookPalette DerivePalette(const TLookDef& look);
// Window = Card; Line = Panel toward Text by 0.13 (dark) or 0.09 (light).
void AdjustPaletteForFluent(TLookPalette& palette);

// Look entries 0..16: 0 Classic, 1..15 the named looks, 16 Follow the system.
int LookCount();
QString LookKey(int n);
QString LookCaption(int n);
QString LookDescription(int n);
TLookPreview LookPreview(int n);
// Caption of the first entry whose key matches (ASCII case ignored), else "Classic".
QString LookCaptionOf(const QString& key);
// Row 0..14 of a named look's key (ASCII case ignored); -1 for any other key.
int LookIndex(const QString& key);

// ---- the current palette ---------------------------------------------------
TAlphaColor ThemeWindowColor();
TAlphaColor ThemePanelColor();
TAlphaColor ThemeCardColor();
TAlphaColor ThemeLineColor();
TAlphaColor ThemePopupColor();
TAlphaColor ThemeTextColor();
TAlphaColor ThemeMutedTextColor();
// ThemeAccentColor and ThemeTintAlpha come from core/LookServices.h, which the look
// keeps in step with the palette.
TAlphaColor ThemeGoodColor();
TAlphaColor ThemeBadColor();
TAlphaColor ThemeWarnColor();
TAlphaColor ThemeChipColor();
TAlphaColor ThemeAccentTintColor();
TAlphaColor ThemeWarnTintColor();
TAlphaColor ThemeBalloonColor();
TAlphaColor ThemeBalloonLineColor();
TAlphaColor ThemeBalloonTextColor();
TAlphaColor ThemeActionColor();
TAlphaColor ThemeActionHoverColor();
TAlphaColor ThemeOnActionColor();
TAlphaColor ThemeAccentWashColor();
// Computed from the current palette on each call.
TAlphaColor ThemeAlertColor();
TAlphaColor ThemeAlertTintColor();
TAlphaColor ThemeAccentOverlayColor();
TAlphaColor ThemeStepColor();
TAlphaColor ThemeStepLineColor();
TAlphaColor ThemeStepBadgeColor();
TAlphaColor ThemeStepDoneColor();
TAlphaColor ThemeChecklistBadgeColor();
TAlphaColor ThemeChecklistMarkColor();
TAlphaColor ThemeCaptionHoverColor();
TAlphaColor ThemeCaptionPressColor();
TAlphaColor ThemeCloseHoverColor();
TAlphaColor ThemeClosePressColor();
TAlphaColor ThemeCloseGlyphColor();
TAlphaColor ThemeBadgeColor();
TAlphaColor ThemeBadgeTextColor();
const TLookPalette& CurrentPalette();

// The look key read at start ("system" included; "classic" when none could be read),
// the caption of the look in use, and why the chosen look is not in use (empty: it is).
QString CurrentLookKey();
QString CurrentLookCaption();
QString LookProblem();
bool IsGlossLook();
bool IsFluentLook();
bool IsDarkLook();

// ---- colour helpers --------------------------------------------------------
// Each of red, green, blue as a + (b - a) * f (f clamped to 0..1), rounded half to
// even; the result is opaque.
TAlphaColor BlendColors(TAlphaColor a, TAlphaColor b, float f);
double ColorLuma(TAlphaColor c);
// #1F2328 on light backgrounds, #FFFFFF on dark ones.
TAlphaColor ReadableTextColor(TAlphaColor background);
// The relative luminance (0 black .. 1 white) and the contrast ratio of two colours
// (1 .. 21, as the web's accessibility rules count them; alpha is ignored).
double RelativeLuminance(TAlphaColor c);
double ContrastRatio(TAlphaColor a, TAlphaColor b);
// The colour moved toward white or black, away from the other one, by the least step of
// 5 % that reaches the ratio against it; the colour itself when it already does.
TAlphaColor ContrastingColor(TAlphaColor color, TAlphaColor against, double ratio);

constexpr int AccentSwatchCount = 26;
// Swatch |i| mod 26, the dark variant while the look is dark.
TAlphaColor AccentSwatchColor(int i);
QString AccentSwatchName(int i);
const std::array<int, AccentSwatchCount>& AccentSwatchOrder();

// Stored colour codes: 0x1000000..0x1FFFFFF are custom RGB colours, anything else a swatch.
bool IsCustomColorCode(qint32 code);
TAlphaColor ColorOfCode(qint32 code);
qint32 CustomColorCode(TAlphaColor color);

// A swatch name, "rgb(r, g, b)" / "r g b", or "#rgb" / "#rrggbb" / "0xrrggbb". Never raises.
bool ParseColorText(const QString& text, TAlphaColor& color);
// "#RRGGBB" (alpha dropped).
QString ColorToHex(TAlphaColor color);

// Width of the text at 12 units (bold when asked) on one line, rounded up, plus the
// padding; at least the minimum (also the answer when there is nothing to measure with).
double MeasureTextWidth(const QString& text, double padding, double minimum, bool bold);

// Windows 11 style fills (kinds 0..14) and glossy button sets (kinds 0..8).
TAlphaColor GlossShadeColor(int kind);
TGlossButtonColors GlossButtonColors(int kind);

// ---- start-up ----------------------------------------------------------------
// Reads the look from settings.ini and applies it, falling back to Classic; logs every
// decision with "Look: ". Call once, after the application object exists and before
// the first window is made.
void ApplyStartupLook();

// Whether the desktop prefers dark colours: the freedesktop appearance setting when a
// desktop answers, else the application palette's window colour. Never raises.
bool SystemPrefersDark();

namespace testing {
// Puts the Classic palette back, clears the three texts, both flags and the applied style.
void ResetLook();
// Replaces SystemPrefersDark while set (an empty function restores it).
void SetSystemDarkReader(std::function<bool()> reader);
// Sets the glossy and Windows 11 flags as ApplyStartupLook would (glossy only without fluent).
void SetLookFlags(bool glossy, bool fluent);
}

}  // namespace pelidor
