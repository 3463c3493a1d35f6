/*
 * Paints a dial and a spinner with QPainter, and holds the font, scaling and arc helpers behind
 * them. A new speed changes the dial's text at once but moves only the target of the arc; repeated
 * Glide calls then bring the drawn fraction up to it. Changes of state end in update(), so the
 * drawing itself waits for the next paintEvent. Both paint handlers first scale the painter, and
 * all sizes after that are units, not pixels.
 */
#include "apps/speed/SpeedGauge.h"

#include "apps/speed/SpeedRules.h"
#include "look/Palette.h"
#include "look/Pointer.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// An arc around the centre: angles in degrees clockwise from the positive x axis.
void StrokeArc(QPainter& painter, QPointF centre, double radius, double start, double sweep)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    QPainterPath path;
    // Qt counts arc angles counter-clockwise, hence the minus signs. The dial's start of 160 and
    // sweep of 220 run from the lower left over the top to 380, which is 20 degrees, at the lower
    // right.
    path.arcMoveTo(box, -start);
    path.arcTo(box, -start, -sweep);
    painter.drawPath(path);
}

}  // namespace

QFont SpeedFont(const QFont& base, double size, bool bold)
{
    QFont font = base;
    // Qt takes only pixel sizes above zero, so a tiny size ends at 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    return font;
}

QSizeF BeginSpeedPainting(QPainter& painter, const QWidget* widget)
{
    const double scale = UnitScaleAt(widget);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    // The size is divided by the same scale the painter multiplies by: 300 pixels at a scale of
    // 1.5 are 200 units.
    return QSizeF(widget->width() / scale, widget->height() / scale);
}

double GaugeRadius(double width, double height)
{
    // Keeps 8 units free on each side. The arc reaches one radius above the centre and about 0.34
    // below it (the sine of 20 degrees), which 1.38 radii cover: 216 by 154 units give min(100,
    // 100) = 100.
    return std::min((width - 16) / 2, (height - 16) / 1.38);
}

// ---- the dial ---------------------------------------------------------------------------

TSpeedGauge::TSpeedGauge(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TSpeedGauge::Reset()
{
    FShown = 0;
    FTarget = 0;
    FTenGig = false;
    FUpload = false;
    FBigText = QStringLiteral("0");
    FUnitText = QStringLiteral("Mb/s");
    update();
}

void TSpeedGauge::SetSpeed(double mbps)
{
    // Decided before the fraction is taken, so the first speed above 1,000 is already placed on
    // the wider scale. Exactly 1,000 stays on the narrower one.
    if (mbps > 1000)
        FTenGig = true;
    FTarget = GaugeFraction(mbps, FTenGig);
    FBigText = FormatMbps(mbps);
    FUnitText = QStringLiteral("Mb/s");
    update();
}

// Leaves the arc and its target alone; the next SetSpeed replaces both texts.
void TSpeedGauge::SetText(const QString& big, const QString& unit)
{
    FBigText = big;
    FUnitText = unit;
    update();
}

void TSpeedGauge::SetUpload(bool upload)
{
    FUpload = upload;
    update();
}

bool TSpeedGauge::Glide()
{
    // Each step closes 30 percent of the gap: from 0 towards 1 it shows 0.3, 0.51, 0.657. The gap
    // alone would never quite close, so after 18 such steps, at about 0.0016, the next call jumps
    // to the target and returns false.
    if (std::abs(FTarget - FShown) > 0.002) {
        FShown += (FTarget - FShown) * 0.3;
        update();
        return true;
    }
    if (FShown != FTarget) {
        FShown = FTarget;
        update();
    }
    return false;
}

void TSpeedGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF size = BeginSpeedPainting(painter, this);
    const double R = GaugeRadius(size.width(), size.height());
    if (R < 30)
        return;
    const double T = std::max(8.0, 0.13 * R);
    // The pen straddles its path, so the path lies half a stroke inside R: with R = 100, T is 13
    // and r is 93.5.
    const double r = R - T / 2;
    const QPointF centre(size.width() / 2, 8 + R);
    const QColor colour = ToQColor(FUpload ? ThemeGoodColor() : ThemeAccentColor());

    QPen pen(colour, T, Qt::SolidLine, Qt::FlatCap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    painter.setOpacity(0.16);
    StrokeArc(painter, centre, r, 160, 220);
    painter.setOpacity(1);
    if (FShown > 0.001)
        StrokeArc(painter, centre, r, 160, FShown * 220);

    const double labelSize = std::clamp(0.075 * r, 9.0, 13.0);
    painter.setFont(SpeedFont(font(), labelSize, false));
    painter.setPen(ToQColor(ThemeMutedTextColor()));
    const auto& stops = GaugeStops(FTenGig);
    const double distance = r - T / 2 - std::max(14.0, 0.12 * r);
    for (int i = 0; i < 8; ++i) {
        // Seven steps of about 31.4 degrees put the first and the last label at the two ends of
        // the arc. The stops must hold at least eight values.
        const double a = (160 + i * 220.0 / 7) * M_PI / 180;
        const QPointF at(centre.x() + distance * std::cos(a), centre.y() + distance * std::sin(a));
        painter.drawText(QRectF(at.x() - 30, at.y() - 10, 60, 20), Qt::AlignCenter,
                         QLocale().toString(qlonglong(std::llround(stops[size_t(i)]))));
    }

    const double S = std::max(14.0, 0.3 * r);
    painter.setFont(SpeedFont(font(), S, true));
    painter.setPen(ToQColor(ThemeTextColor()));
    painter.drawText(QRectF(centre.x() - r, centre.y() - S * 0.9, 2 * r, S * 1.4), Qt::AlignCenter, FBigText);
    painter.setFont(SpeedFont(font(), std::max(10.0, 0.38 * S), false));
    painter.setPen(ToQColor(ThemeMutedTextColor()));
    painter.drawText(QRectF(centre.x() - r, centre.y() + S * 0.5, 2 * r, S * 0.7), Qt::AlignCenter, FUnitText);
}

// ---- the spinner ------------------------------------------------------------------------

TSpeedSpinner::TSpeedSpinner(QWidget* parent) : QWidget(parent)
{
    // Mouse events go to whatever lies beneath the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TSpeedSpinner::Turn()
{
    // Fifteen steps make a full turn, and the angle stays below 360.
    FAngle += 24;
    if (FAngle >= 360)
        FAngle -= 360;
    update();
}

void TSpeedSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF size = BeginSpeedPainting(painter, this);
    const double radius = std::min(size.width(), size.height()) / 2 - 2;
    if (radius < 3)
        return;
    painter.setPen(QPen(ToQColor(ThemeTextColor()), 2, Qt::SolidLine, Qt::RoundCap));
    painter.setOpacity(0.8);
    StrokeArc(painter, QPointF(size.width() / 2, size.height() / 2), radius, FAngle, 280);
}

}  // namespace pelidor
