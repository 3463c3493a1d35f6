#pragma once
// The rounded boxes that the popup menus, their swatches, the tip balloon, the row wash
// and the ask card paint: a fill and a border inside the widget's edge, with radius and
// border width in units (scaled at the widget's zoom).

#include "look/Palette.h"

class QWidget;

namespace pelidor {

// border width 0: no border.
void PaintRoundBox(QWidget* widget, double radius, TAlphaColor fill, TAlphaColor border, double width);

}  // namespace pelidor
