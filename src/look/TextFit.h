#pragma once
// Text that is never cut. Pages give their controls fixed sizes; where such a size is too
// small for the text in the fonts and the style in use, the control grows instead of
// clipping: a word-wrapped label to the height of its lines at its width, a button to
// the width of its caption with the style's padding and frame. A one-line label that
// may not grow (it shares its row) ends its text with "..." and shows the whole text as
// its hint while it is cut.

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace pelidor {

// The height a word-wrapped label needs at a width (its lines and margins), at least
// the minimum.
int WrappedTextHeight(const QLabel* label, int width, int minimum);

// Keeps a word-wrapped label as high as its lines need at its width, and never below
// the minimum; it follows the label's width, font and style from now on. Call it again
// after changing the label's text.
void FitWrappedHeight(QLabel* label, int minimum);

// The width a button's caption needs with the style's padding and frame: its text (and a
// picture icon of its own) and what the style keeps around it, pixels at the zoom shown.
int ButtonTextWidth(QAbstractButton* button);
int ButtonCaptionWidth(QAbstractButton* button);
int ButtonTextPadding(QAbstractButton* button);
// The width a line edit needs to show its whole placeholder text, with its frame, its
// style's padding and its text margins (pixels at the zoom shown).
int PlaceholderTextWidth(const QLineEdit* edit);
// Grows every button with a caption and a fixed width under root (root included) to
// the width its caption needs; buttons sized by their layouts are left to them.
// Returns how many grew.
int FitButtonWidths(QWidget* root);
// Gives a button the width its caption needs (needed, pixels at the zoom shown) as its
// fixed width (fixed) or its minimum, in units the zoom scales from then on, and never
// less than the width its own code gave it: at another zoom, where the caption needs less,
// it gets that width back, so a widening at one zoom is not carried to the next. A size its
// code gives it after a widening is its own width from then on, even where it equals the
// widened one. Where its width at the zoom shown holds the caption already it writes
// nothing, so the width a button ends with does not depend on whether its code or this
// ran last. Whether it wrote.
bool FitButtonWidthUnits(QAbstractButton* button, int needed, bool fixed);

// Paints the label's text on one line, cut with "..." where it does not fit; while it
// is cut, the label's hint is the whole text.
void ElideLabel(QLabel* label);

}  // namespace pelidor
