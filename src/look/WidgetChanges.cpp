/*
 * Counts, through one event filter on the application, the events after which a window may look
 * different, and runs the registered actions on each of them. The first call that needs the
 * counter makes it and installs the filter, so nothing is counted before that. The number is
 * raised before the actions run, so an action that reads it finds its own event included. The
 * number is atomic, but the list of listeners has no lock and belongs to the UI thread.
 */
#include "look/WidgetChanges.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <vector>

namespace pelidor {

namespace {

class TChangeCounter final : public QObject {
public:
    using QObject::QObject;
    std::atomic<quint64> Count{0};
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> Listeners;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // A child that is no widget (a timer, a layout) changes nothing on the screen.
            // isWidgetType reads a flag of QObject, so it also works on a child that is only half
            // built or half destroyed.
            if (!static_cast<QChildEvent*>(event)->child()->isWidgetType())
                break;
            [[fallthrough]];
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::EnabledChange:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::ZOrderChange:
        case QEvent::ScreenChangeInternal:
        case QEvent::ThemeChange:
        case QEvent::DynamicPropertyChange:
        case QEvent::ToolTipChange:
        case QEvent::WindowIconChange:
        case QEvent::WindowTitleChange:
        case QEvent::Polish:
            Count.fetch_add(1, std::memory_order_relaxed);
            Tell();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Tell()
    {
        if (Listeners.empty())
            return;
        // The entry of a destroyed context goes here, at the next counted event, not at the
        // destruction itself.
        std::erase_if(Listeners, [](const auto& listener) { return listener.first.isNull(); });
        for (size_t i = 0; i < Listeners.size(); ++i)
            Listeners[i].second();
    }
};

TChangeCounter& Counter()
{
    // The application object must exist at the first call; the counter is its child and goes with
    // it.
    static TChangeCounter* counter = [] {
        auto* made = new TChangeCounter(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    return *counter;
}

}  // namespace

quint64 WidgetChangeCount()
{
    return Counter().Count.load(std::memory_order_relaxed);
}

void OnWidgetChange(QObject* context, std::function<void()> action)
{
    // An empty std::function would throw when called, in the middle of an event's delivery, so it
    // is never stored.
    if (context && action)
        Counter().Listeners.emplace_back(context, std::move(action));
}

bool AnyWindowShown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (type != Qt::Popup && type != Qt::ToolTip && window->isVisible() && !window->isMinimized())
            return true;
    }
    return false;
}

}  // namespace pelidor
