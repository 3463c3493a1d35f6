#pragma once
// A count of the events after which what the program's windows show may differ: a widget
// shown, hidden, added, moved, resized, laid out again, given another text, style, palette or
// font, switched on or off, a window's state, activation or screen changed. Work that looks
// over every widget on a timer (the look pass, the watchdog) compares the count with the one
// it saw last and does nothing while nothing happens.

#include <QtGlobal>
#include <functional>

class QObject;

namespace pelidor {

// Counting starts at the first call (an event filter of the application), which is on the UI
// thread; later calls may come from any thread.
quint64 WidgetChangeCount();

// Calls the action at every change counted, while the context object lives (from within the
// event's delivery: it should do no more than start a timer).
void OnWidgetChange(QObject* context, std::function<void()> action);

// Whether a window of the program is on the screen: shown and not minimized (popups and
// tool tips aside).
bool AnyWindowShown();

}  // namespace pelidor
