#pragma once
// Windows nobody asked for. A widget made without a parent, or taken out of its window
// (setParent(nullptr), a page moved to another window before it is put in its place), is
// a window of its own once it is shown: the window manager places it wherever it likes
// and it shows what the widget holds, for a moment or until something hides it. The
// program opens windows of a few kinds only: main and pop-out windows, its own computer,
// tool, preview, text and key history windows, dialogs, and Qt's menus, popups and tool
// tips. A widget shown as a window of any other kind is a fault, and it gets a line in
// the log, so that a window that flashes up and goes again leaves a trace; so does a main
// window (not a pop-out) shown while another one is there, with the page it shows.
//
// The watch is one event filter on the application, made with the first main window and
// gone with it; it runs on the UI thread, reads only the widget that is shown and the
// widget that loses its parent, and costs nothing while no widget changes parent or shows.

#include <QString>

class QWidget;

namespace pelidor {

class TMainForm;

// True for a window of a kind the program opens on purpose (above), and for a widget that
// is no window at all.
bool IsAskedForWindow(const QWidget& widget);
// The log line for a window nobody asked for: its class, name, place, size, and the
// window part it was taken from when the watch saw it lose its parent (from, "" when not).
QString UnaskedWindowLine(const QWidget& window, const QString& from);
// Starts the watch, unless one runs already; it ends with the form.
void WatchForUnaskedWindows(TMainForm& form);

}  // namespace pelidor
