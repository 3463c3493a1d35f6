/*
 * Fills and strokes one rounded path, with its sizes scaled from units to pixels at the widget.
 */
#include "look/RoundBox.h"

#include "look/Pointer.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>
#include <QWidget>

namespace pelidor {

void PaintRoundBox(QWidget* widget, double radius, TAlphaColor fill, TAlphaColor border, double width)
{
    const double scale = UnitScaleAt(widget);
    // A border never gets thinner than one pixel: width 1 at scale 0.5 still gives 1.
    const double pen = width > 0 ? std::max(1.0, width * scale) : 0;
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    // The stroke is centred on the path, so half its width is taken off each side to keep it
    // inside.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), radius * scale,
                        radius * scale);
    painter.fillPath(path, ToQColor(fill));
    if (pen > 0) {
        painter.setPen(QPen(ToQColor(border), pen));
        painter.drawPath(path);
    }
}

}  // namespace pelidor
