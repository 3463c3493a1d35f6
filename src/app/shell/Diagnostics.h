#pragma once
// The diagnostics report (Ctrl+Shift+F12): what lies under the mouse pointer and the state
// of every window, written into pelidor.log as one entry, for the cases where parts of the
// window stop reacting. A report that fails part way writes nothing.

#include <QPoint>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace pelidor {

class TMainForm;

// One line on a control: its class, its name, and for a widget its rectangle in its window
// with what keeps it from taking clicks or keys.
QString DescribeControl(const QObject* control);
// The control at the screen point and its parents up to the window, at most 8, joined by
// " in ".
QString ControlChainAt(const QPoint& screen);
// The shown controls inside the control that hold the point (in the control's window),
// indented by depth; no deeper than 14 and no more than 150 lines.
void ListControlsAt(const QObject* control, const QPoint& inWindow, QStringList& report, int depth);

// The report's text (raises when a part of it fails).
QString DiagnosticsReport(TMainForm& form);
void WriteDiagnostics(TMainForm& form);
// WriteDiagnostics with its error reported as "Diagnostics".
void DiagnosticsClick(TMainForm& form);

}  // namespace pelidor
