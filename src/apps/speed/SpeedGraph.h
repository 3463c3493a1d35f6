#pragma once
// The graph of the speed-test panel: the download and the upload speed of a test second
// by second on a scale of 0 to a round ceiling, ten seconds wide. Points past ten seconds
// or above the ceiling are drawn at the edge.

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <vector>

namespace pelidor {

struct TSpeedPoint {
    double Seconds = 0;
    double Mbps = 0;
};

// The plot area of a graph of that size in units; empty when too small to draw.
QRectF GraphPlotArea(double width, double height);
// Where a point lies in the plot for that ceiling.
QPointF GraphPointAt(const QRectF& plot, double top, const TSpeedPoint& point);

class TSpeedGraph final : public QWidget {
public:
    explicit TSpeedGraph(QWidget* parent = nullptr);
    void Clear();
    void Add(bool upload, double seconds, double mbps);
    const std::vector<TSpeedPoint>& Down() const { return FDown; }
    const std::vector<TSpeedPoint>& Up() const { return FUp; }
    // The scale's top for the points now held.
    double Top() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TSpeedPoint> FDown;
    std::vector<TSpeedPoint> FUp;
};

}  // namespace pelidor
