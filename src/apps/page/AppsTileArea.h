#pragma once
// The Apps page's painted parts: the tile area (every tile, row and heading drawn from
// the page's layout, in units scaled by the zoom) and the rows of the groups list.

#include "look/Palette.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;

namespace pelidor {

class TAppsPage;

class TAppsTileArea : public QWidget {
public:
    explicit TAppsTileArea(TAppsPage& page);
    // Units per pixel of the area.
    double Scale() const;
    // A point of the area in units.
    QPoint ToUnits(const QPoint& pixels) const;
    // The tile's rectangle in pixels of the area.
    QRect TileRect(int tile) const;
    // Sets the height for the page's layout (units).
    void SetContentHeight(int units);
    // The area's width in units.
    int UnitWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PaintTile(class QPainter& p, int tile);
    void PaintRow(class QPainter& p, int tile);
    TAppsPage& FPage;
    int FContentHeight = 0;
};

class TGroupRowDelegate : public QStyledItemDelegate {
public:
    TGroupRowDelegate(QObject* parent, TAppsPage* page) : QStyledItemDelegate(parent), FPage(page) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TAppsPage* FPage;
};

}  // namespace pelidor
