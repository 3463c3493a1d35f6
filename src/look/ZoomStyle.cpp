/*
 * Multiplies four indicator metrics of the wrapped style by the asking widget's zoom and passes
 * the other answers through unchanged. UseZoomStyle builds a new proxy by style name.
 */
#include "look/ZoomStyle.h"

#include "look/Zoom.h"

#include <QApplication>
#include <cmath>

namespace pelidor {

TZoomStyle::TZoomStyle(const QString& key) : QProxyStyle(key)
{
}

int TZoomStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        // Rounds to the nearest whole pixel: 13 at a zoom of 1.25 is 16.25, so 16.
        return int(std::lround(base * WidgetZoomScale(widget)));
    default:
        return base;
    }
}

void UseZoomStyle(const QString& key)
{
    QStyle* current = QApplication::style();
    auto* zoomed = qobject_cast<TZoomStyle*>(current);
    const QStyle* worn = zoomed ? zoomed->baseStyle() : current;
    const QString wornName = worn ? worn->name() : QString();
    const QString wanted = key.isEmpty() ? wornName : key;
    if (zoomed && wornName.compare(wanted, Qt::CaseInsensitive) == 0)
        return;
    // QApplication takes ownership and may delete the old style, so `current` and `worn` must not
    // be used after this.
    QApplication::setStyle(new TZoomStyle(wanted));
}

}  // namespace pelidor
