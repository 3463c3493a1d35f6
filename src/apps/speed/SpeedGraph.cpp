/*
 * Collects a download and an upload curve and paints them over a labelled grid. Add appends a
 * point to one curve and asks for a repaint; painting works out the ceiling afresh from the points
 * of both, so one high value rescales the whole graph. The plot area and the mapping of a point
 * into it are free functions that need no widget. Sizes are units, since painting begins with the
 * scaling helper shared with the dial.
 */
#include "apps/speed/SpeedGraph.h"

#include "apps/speed/SpeedGauge.h"
#include "apps/speed/SpeedRules.h"
#include "look/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace pelidor {

QRectF GraphPlotArea(double width, double height)
{
    // The margins hold the speed labels on the left, the legend above and the seconds below: 248
    // by 138 units leave a plot of 192 by 100. A control smaller than its margins gives a negative
    // size, which the next test catches too.
    const QRectF plot(QPointF(48, 20), QPointF(width - 8, height - 18));
    if (plot.width() < 40 || plot.height() < 20)
        return {};
    return plot;
}

QPointF GraphPointAt(const QRectF& plot, double top, const TSpeedPoint& point)
{
    const double x = plot.left() + plot.width() * std::min(point.Seconds, 10.0) / 10;
    // Y grows downwards, so speed is taken off the bottom edge. A ceiling of 0 puts the point on
    // the base line instead of dividing by zero. In a 192 by 100 plot at (48, 20) with a ceiling
    // of 200, 5 seconds and 50 Mb/s land at (144, 95).
    const double y = plot.bottom() - plot.height() * std::min(top > 0 ? point.Mbps / top : 0, 1.0);
    return QPointF(x, y);
}

TSpeedGraph::TSpeedGraph(QWidget* parent) : QWidget(parent) {}

void TSpeedGraph::Clear()
{
    FDown.clear();
    FUp.clear();
    update();
}

void TSpeedGraph::Add(bool upload, double seconds, double mbps)
{
    (upload ? FUp : FDown).push_back({seconds, mbps});
    update();
}

double TSpeedGraph::Top() const
{
    double most = 0;
    // One ceiling for both curves keeps their heights comparable.
    for (const auto* curve : {&FDown, &FUp}) {
        for (const TSpeedPoint& p : *curve)
            most = std::max(most, p.Mbps);
    }
    return NiceCeiling(most);
}

void TSpeedGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF size = BeginSpeedPainting(painter, this);
    const double width = size.width();
    const double height = size.height();
    const QRectF plot = GraphPlotArea(width, height);
    if (plot.isEmpty())
        return;
    const double top = Top();
    const QColor muted = ToQColor(ThemeMutedTextColor());

    painter.setFont(SpeedFont(font(), 10, false));
    for (int i = 0; i <= 4; ++i) {
        // Five lines at quarters of the ceiling, from 0 up to the top itself. The half unit
        // centres a line of width 1 on a pixel row at a scale of 1, where it would otherwise blur
        // over two.
        const double y = std::round(plot.bottom() - plot.height() * i / 4) + 0.5;
        painter.setPen(QPen(ToQColor(ThemeLineColor()), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(muted);
        painter.drawText(QRectF(0, y - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter, FormatMbps(top * i / 4));
    }
    for (int s = 0; s <= 10; s += 2) {
        // Centred under its second, but kept inside the control (the last one ends at its edge).
        const double x = std::min(plot.left() + plot.width() * s / 10, width - 20);
        painter.drawText(QRectF(x - 20, plot.bottom() + 2, 40, height - plot.bottom() - 2), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("%1 s").arg(s));
    }

    painter.setFont(SpeedFont(font(), 11, true));
    painter.setPen(ToQColor(ThemeAccentColor()));
    painter.drawText(QRectF(plot.left(), 2, 90, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Download"));
    painter.setPen(ToQColor(ThemeGoodColor()));
    painter.drawText(QRectF(plot.left() + 90, 2, 90, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Upload"));
    painter.setFont(SpeedFont(font(), 11, false));
    painter.setPen(muted);
    painter.drawText(QRectF(plot.right() - 120, 2, 120, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Mb/s per second"));

    painter.setBrush(Qt::NoBrush);
    // Upload comes second and so lies on top where the curves cross.
    const std::pair<const std::vector<TSpeedPoint>*, TAlphaColor> curves[] = {{&FDown, ThemeAccentColor()},
                                                                              {&FUp, ThemeGoodColor()}};
    for (const auto& [curve, colour] : curves) {
        if (curve->empty())
            continue;
        QPainterPath path;
        // Starts at the left edge at the height of the first point, so the time before it shows as
        // a level line and not as a climb from zero.
        path.moveTo(plot.left(), GraphPointAt(plot, top, curve->front()).y());
        for (const TSpeedPoint& p : *curve)
            path.lineTo(GraphPointAt(plot, top, p));
        painter.setPen(QPen(ToQColor(colour), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
}

}  // namespace pelidor
