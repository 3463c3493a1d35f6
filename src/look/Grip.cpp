/*
 * Hooks an event filter object onto a splitter so that it draws the handles itself. AddGrip makes
 * the filter a child of the splitter, which deletes it; the constructor hooks the handles that
 * exist at that moment, so AddGrip must come after the widgets were added. Enter and leave events
 * store a flag on the handle and ask for a repaint, and Paint reads that flag to choose the
 * colours.
 */
#include "look/Grip.h"

#include "look/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>

namespace pelidor {

namespace {

// Paints the handles it watches and follows the pointer over them. Owned by the splitter.
class TGrip : public QObject {
public:
    explicit TGrip(QSplitter* splitter) : QObject(splitter), FSplitter(splitter)
    {
        // Counting starts at 1 because Qt keeps handle 0 hidden: a splitter with three widgets has
        // the usable handles 1 and 2.
        for (int i = 1; i < splitter->count(); ++i) {
            QSplitterHandle* handle = splitter->handle(i);
            handle->setCursor(splitter->orientation() == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
            handle->setAttribute(Qt::WA_Hover, true);
            handle->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* handle = qobject_cast<QSplitterHandle*>(watched);
        if (!handle)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            handle->setProperty("GripHover", event->type() == QEvent::Enter);
            handle->update();
            return false;
        case QEvent::Paint:
            Paint(handle);
            // True ends the event here; otherwise the handle's own painting would run next and
            // cover the grip.
            return true;
        default: return false;
        }
    }

private:
    void Paint(QSplitterHandle* handle) const
    {
        QPainter painter(handle);
        const QRect box = handle->rect();
        painter.fillRect(box, ToQColor(ThemePanelColor()));
        const bool hover = handle->property("GripHover").toBool();
        const QColor line = ToQColor(hover ? ThemeAccentColor() : ThemeLineColor());
        const QColor dots = ToQColor(hover ? ThemeAccentColor() : ThemeMutedTextColor());
        // Columns side by side: a vertical line with the dots one above the other.
        const bool columns = FSplitter->orientation() == Qt::Horizontal;
        const QPoint middle(box.left() + box.width() / 2, box.top() + box.height() / 2);
        if (columns)
            painter.fillRect(QRect(middle.x(), box.top() + 4, 1, std::max(0, box.height() - 8)), line);
        else
            painter.fillRect(QRect(box.left() + 4, middle.y(), std::max(0, box.width() - 8), 1), line);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dots);
        const QPoint origin = columns ? QPoint(middle.x() - 2, middle.y() - 20) : QPoint(middle.x() - 20, middle.y() - 2);
        // Dots of 4 pixels, one every 8, sit at offsets 2, 10, 18, 26 and 34 from the origin, so
        // they reach from 18 pixels before the middle to 18 after it.
        for (int i = 0; i < 5; ++i) {
            const QPoint at = columns ? origin + QPoint(0, 8 * i + 2) : origin + QPoint(8 * i + 2, 0);
            painter.drawEllipse(QRect(at, QSize(4, 4)));
        }
    }

    QSplitter* FSplitter;
};

}  // namespace

void AddGrip(QSplitter* splitter)
{
    if (splitter)
        new TGrip(splitter);
}

}  // namespace pelidor
