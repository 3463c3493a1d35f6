#pragma once
// The application's widget style under the looks' style sheets. The zoom keeper scales
// what it can record on a widget (sizes, fonts, layout spacing), but some sizes only the
// style knows: the box of a check box and the circle of a radio button. A style sheet that
// fixed them in pixels would keep them at their 100 % size at every zoom, so the looks'
// sheets leave them to the style, and this proxy answers them at the zoom of the widget
// asked about (the content or the status zoom, 1 outside a zoom root). Everything else,
// the gap before the caption among it, is the wrapped style's (or the sheet's) own answer.
// UI thread only.

#include <QProxyStyle>

namespace pelidor {

class TZoomStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps the style of that name (Qt's own choice when it is unknown).
    explicit TZoomStyle(const QString& key);
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// Makes the application wear the style of that name wrapped in TZoomStyle; an application
// that already wears a TZoomStyle of that name keeps it. Empty: the style worn now.
void UseZoomStyle(const QString& key = QString());

}  // namespace pelidor
