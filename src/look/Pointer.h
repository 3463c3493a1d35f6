#pragma once
// Where the mouse pointer is, which buttons are down, which control lies under it and
// what time it is in milliseconds: the hover helper, the popup menus and the ask card
// read these here, so that tests can move a pointer and a clock of their own.
//
// Also the scale between a window's pixels and the units its content is built in: the
// content zoom for controls inside the window's zoom root, 1 elsewhere.

#include <QPoint>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace pelidor {

// The pointer in global (screen) coordinates.
QPoint PointerPos();
// The left, right and middle buttons that are down now.
Qt::MouseButtons PointerButtons();
// The control under a global point, or null.
QWidget* WidgetAtPointer(const QPoint& global);
// Milliseconds of the current clock (platform/Clock), for waits that tests drive.
quint64 TickCount();

// Pixels per unit at the control: the content zoom inside a zoom root, else 1.
double UnitScaleAt(const QWidget* widget);

namespace testing {
// A pointer of the test's own (position and buttons); the control under it is still
// looked up at that position unless widgetAt is given. Empty functions restore the system's.
void SetPointer(std::function<QPoint()> position, std::function<Qt::MouseButtons()> buttons,
                std::function<QWidget*(const QPoint&)> widgetAt = {});
}

}  // namespace pelidor
