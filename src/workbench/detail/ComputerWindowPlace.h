#pragma once
// The stored place of a computer window in "computer-windows.ini": the value
// "left,top,right,bottom,maximised" of its normal rectangle, maximised 1 or 0.
// Widget-free and pure.

#include <QRect>
#include <QString>

namespace pelidor {

QString PlacementText(const QRect& rect, bool maximised);
// Reads a stored value; false unless it has exactly five parts. A part that is no number
// counts as 0; only a fifth part of exactly "1" means maximised.
bool ParsePlacement(const QString& text, QRect& rect, bool& maximised);

}  // namespace pelidor
