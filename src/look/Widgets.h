#pragma once
// The small widget makers every page and window builds with: a label in its own font size,
// colour and weight; a widget's fill colour; a row of a fixed height; the scroll area a page
// moves into when the window is too small for it. They know nothing of the window: each
// makes or changes one widget from what it is given, in the look's colours, and leaves its
// place to the caller's layout. Sizes are device-independent pixels unless said otherwise
// (a page's zoom keeper scales them later).

#include "look/Palette.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QWidget;

namespace pelidor {

// How a label made by NewLabel takes its height, its size unit and the pointer, set in a
// chain: TLabelForm().Height(0).Elided(). The default is the plain label: twice its font
// size high, the size in device-independent pixels, the pointer passing through it.
struct TLabelForm {
    // Its height: -1 twice the font size, 0 none fixed (its layout gives it), else fixed pixels.
    TLabelForm& Height(int pixels)
    {
        FixedHeight = pixels;
        return *this;
    }
    // The size is in points, not in device-independent pixels (the Apps page's labels).
    TLabelForm& Points()
    {
        InPoints = true;
        return *this;
    }
    // One line that ends in "..." where it is cut, showing the whole text as its hint then
    // (ElideLabel).
    TLabelForm& Elided()
    {
        Cut = true;
        return *this;
    }
    // A hint: the label then takes the pointer to show it.
    TLabelForm& Hint(const QString& text)
    {
        HintText = text;
        return *this;
    }

    int FixedHeight = -1;
    bool InPoints = false;
    bool Cut = false;
    QString HintText;
};

// A label with its own font size, colour and weight, plain text, no focus, the pointer
// passing through it (unless it has a hint).
QLabel* NewLabel(QWidget* parent, const QString& text, int size, TAlphaColor colour, bool bold,
                 const TLabelForm& form = {});
void SetLabelColor(QLabel* label, TAlphaColor colour);
// The widget fills its background with the colour.
void FillBackground(QWidget* widget, TAlphaColor colour);

// A row of a fixed height whose parts lie side by side, without margins, spacing apart.
struct TFixedRow {
    QWidget* Row;
    QHBoxLayout* Line;
};
TFixedRow NewFixedRow(QWidget* parent, int height, int spacing = 0);

// A box for parts placed by hand over other controls (as the favourite apps lie over the
// top of the window): only its shown parts take the pointer, so that between them clicks
// and hints reach what lies under the box. It follows its parts as they come, go, move,
// change size, show and hide.
QWidget* NewPassThroughBox(QWidget* parent);

// A scroll area without a frame through which the page's colour shows: a page that may
// need more room than the window has (zoomed in) scrolls in it instead of laying its parts
// over one another. Its widget takes the viewport's width (and scrolls sideways only with
// sideways, where columns may be wider than the page).
QScrollArea* NewPageScroll(QWidget* parent, const QString& name, bool sideways);
// For content that a window normally holds whole: content lies in holder's layout as its
// only item, and the first time the holder (shown) is too low for it (or, with the ways
// that scroll sideways, too narrow), it moves into a scroll area named name that takes its
// place: a NewPageScroll without its style sheet, which would restyle the content's own
// lists. Until then it costs nothing. Sideways alone, the content keeps the area's height
// (for content that fits its own parts to any height).
enum class TScrollWays { Down, DownAndSideways, Sideways };
void ScrollWhenTooHigh(QWidget* holder, QWidget* content, const QString& name, TScrollWays ways = TScrollWays::Down);

}  // namespace pelidor
