#pragma once
// The dial and the spinner of the speed-test panel. The dial shows the speed of the
// moment on a logarithmic scale (up to 1,000 Mb/s, or 10,000 once a speed above 1,000
// was shown, until Reset) and glides to a new value over about three quarters of a
// second, one Glide step per tick of the panel's timer. The spinner is a turning arc that
// stands in for a value still being measured. Both paint in units at the zoom shown.

#include <QFont>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace pelidor {

// The font of a speed-test control: the base font at a size in units, bold when asked.
QFont SpeedFont(const QFont& base, double size, bool bold);
// Starts a painter that draws in units at the control's zoom; gives the control's size in units.
QSizeF BeginSpeedPainting(QPainter& painter, const QWidget* widget);

// The dial's radius in units for a control of that size; below 30 nothing is drawn.
double GaugeRadius(double width, double height);

class TSpeedGauge final : public QWidget {
public:
    explicit TSpeedGauge(QWidget* parent = nullptr);
    void Reset();
    void SetSpeed(double mbps);
    void SetText(const QString& big, const QString& unit);
    // One step towards the target; true while the dial still moves.
    bool Glide();
    void SetUpload(bool upload);

    double Shown() const { return FShown; }
    double Target() const { return FTarget; }
    bool TenGig() const { return FTenGig; }
    bool Upload() const { return FUpload; }
    QString BigText() const { return FBigText; }
    QString UnitText() const { return FUnitText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double FShown = 0;
    double FTarget = 0;
    QString FBigText = QStringLiteral("0");
    QString FUnitText = QStringLiteral("Mb/s");
    bool FTenGig = false;
    bool FUpload = false;
};

class TSpeedSpinner final : public QWidget {
public:
    explicit TSpeedSpinner(QWidget* parent = nullptr);
    void Turn();
    float Angle() const { return FAngle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float FAngle = 0;
};

}  // namespace pelidor
