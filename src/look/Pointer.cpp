/*
 * Pointer, button and hit-test questions go to replaceable functions held in one static record, or
 * to Qt where a function is empty, while time and zoom are read afresh from their own modules.
 */
#include "look/Pointer.h"

#include "look/Zoom.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace pelidor {

namespace {

struct TPointerSeam {
    std::function<QPoint()> Position;
    std::function<Qt::MouseButtons()> Buttons;
    std::function<QWidget*(const QPoint&)> WidgetAt;
};

TPointerSeam& Seam()
{
    static TPointerSeam seam;
    return seam;
}

}  // namespace

QPoint PointerPos()
{
    return Seam().Position ? Seam().Position() : QCursor::pos();
}

Qt::MouseButtons PointerButtons()
{
    const Qt::MouseButtons down = Seam().Buttons ? Seam().Buttons() : QGuiApplication::mouseButtons();
    // The mask applies to both sources, so a test that reports an extra side button gets the same
    // answer as the system would give.
    return down & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
}

QWidget* WidgetAtPointer(const QPoint& global)
{
    return Seam().WidgetAt ? Seam().WidgetAt(global) : QApplication::widgetAt(global);
}

quint64 TickCount()
{
    return quint64(CurrentClock()->Now().toMSecsSinceEpoch());
}

double UnitScaleAt(const QWidget* widget)
{
    if (!widget)
        return 1.0;
    const QWidget* root = ZoomRootOf(widget->window());
    // isAncestorOf is false for the widget itself, so the root needs its own comparison to count
    // as zoomed.
    return root && (root == widget || root->isAncestorOf(widget)) ? ContentZoomScale() : 1.0;
}

namespace testing {

void SetPointer(std::function<QPoint()> position, std::function<Qt::MouseButtons()> buttons,
                std::function<QWidget*(const QPoint&)> widgetAt)
{
    // All three are replaced together, so leaving out widgetAt also drops one set earlier.
    Seam() = {std::move(position), std::move(buttons), std::move(widgetAt)};
}

}  // namespace testing

}  // namespace pelidor
