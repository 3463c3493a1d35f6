#pragma once
// What a test that makes main windows resets before and after: the window's parts and the
// workbench's page factories, the process-wide flags, the computer store, the server state, the Next-visit list and
// the log path.

#include <QEvent>
#include <QObject>
#include <QWidget>

class QPoint;

namespace pelidor::test {

void ResetWindowState();
// Lets every answer on its way arrive, also those whose done step asks again.
void SettleWindows();
// A left-button press and release in the middle of the widget.
void ClickMiddle(QWidget* widget);
// A left-button press and release at a point of the window (in its own pixels), delivered
// as the window system delivers them: to the topmost widget under the point, through the
// application's filters, and on to its parents until one takes them. So whatever lies
// over a control, and the window's own handling of its top, take part as for a user.
void ClickThrough(QWidget* window, const QPoint& at);

// Counts the paintings of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

}  // namespace pelidor::test
