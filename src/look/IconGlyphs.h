#pragma once
// Small icons drawn as characters of an icon font. The program names its glyphs by the code
// points of the Segoe icon fonts (U+E72C for refresh, U+E7F4 for a computer); where neither
// Segoe font is installed, the Material Icons font stands in through one table from each of
// those code points to its own glyph, and a code point without an entry shows no icon.
//
// A button or a menu text gets its glyph from keywords of its caption: the first keyword of a
// table that stands on letter-and-digit boundaries wins. A button's icon is a label child
// tagged "pelidor-icon" at its left, and the caption's margins (style-sheet pixels) follow
// the zoom; the pass over a window (AddButtonIcons) runs every 800 ms and after each zoom,
// so it writes a label's text, a button's margins or its width only when they change.

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <functional>

class QAbstractButton;
class QColor;
class QPixmap;
class QWidget;

namespace pelidor {

// The family of the stand-in icon font.
inline constexpr const char* MaterialIconFamily = "Material Icons";

// The family of the icon font found on this system (a Segoe font, else the stand-in), or
// empty. Found once; FindIconFont() also hands it to the lower modules (SetIconFontName).
QString FindIconFont();
// The character the icon font draws for a code point: the code point itself with a Segoe
// font, its stand-in with the Material font, a null character where there is none.
QChar IconFontChar(char16_t glyph);
// The same as a text ("" for none), for labels and menus.
QString IconFontText(char16_t glyph);

// 0 for none. "+" at the start gives U+E710.
char16_t GlyphForText(const QString& text);
// The caption table first, then GlyphForText.
char16_t GlyphForCaption(const QString& text);

// The icon label at the left of a button (glyph 0 hides one it has). leading: a tool button
// whose caption is to start after the icon.
void SetButtonIcon(QAbstractButton* button, char16_t glyph, bool leading = false);
// The label fills the button (the icon alone, centred) or sits at its left again.
void SetButtonIconOnly(QAbstractButton* button, bool only);
// A button whose row gives it its minimum width as its width (docked at a side at a width
// of its own): the pass raises that minimum where the caption needs more beside the icon,
// as it widens a button of a fixed width. Every caption that gets an icon stays whole.
void MarkButtonOwnWidth(QWidget* button);
// The label of a button, or null.
QWidget* ButtonIconLabel(const QAbstractButton* button);
// The width a button's caption needs with its icon at its left (icon) or without it, as the
// pass gives its margins at the zoom shown, whichever of the two shows now (pixels). A
// button without an icon label, or whose icon never sits beside its caption, answers the
// width it needs as it is.
int ButtonTextWidthWithIcon(QAbstractButton* button, bool icon);
// The colour of an icon label's glyph; written only when it changes.
void SetIconLabelColor(QWidget* label, const QColor& color);
// The pass over a control and all its children. Returns the number of writes it made
// (labels made, texts and margins changed): 0 over a tree that needs nothing.
int AddButtonIcons(QWidget* root);

// The icon of a menu entry: a glyph or a picture (not owned).
struct TMenuIcon {
    char16_t Glyph = 0;
    const QPixmap* Picture = nullptr;
    static TMenuIcon OfGlyph(char16_t glyph) { return {glyph, nullptr}; }
    static TMenuIcon OfPicture(const QPixmap* picture) { return {0, picture}; }
};

// One entry of a colour-swatch menu.
struct TMenuSwatch {
    quint32 Color = 0;  // ARGB
    QString Name;
    bool Current = false;
    std::function<void()> Action;
};

namespace testing {
// Tests choose the icon font (empty: none) instead of the system's.
void SetIconFont(const QString& family);
}

}  // namespace pelidor
