/*
 * Takes a text snapshot of the program's windows as they stand at one moment and sends it to the
 * log. One list of lines is filled from top to bottom: the control walkers here describe what Qt
 * sees around the mouse pointer, then come the program's forms, and from the main window's handle
 * on the window reports and the window guard add their parts. The lines are joined only when every
 * part has succeeded, and an exception on the way travels up to the click handler.
 */
#include "app/shell/Diagnostics.h"

#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/shell/Watchdog.h"
#include "app/shell/WindowReports.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace pelidor {

namespace {

QString TrueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The widget's rectangle in its window.
QRect WindowRect(const QWidget* w)
{
    const QWidget* window = w->window();
    // A window is its own origin, so it starts at 0,0. A child's corner is mapped through all its
    // parents, which lets controls of different depths be compared with one and the same point.
    return w == window ? QRect(QPoint(0, 0), w->size()) : QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

}  // namespace

// Builds the line piece by piece, so each mark appears only when it applies. A hidden widget of 80
// by 24 at 10,20 ends in [10,20 80x24 hidden]. An object that is no widget, such as a layout,
// stops after its name and gets no brackets.
QString DescribeControl(const QObject* control)
{
    if (!control)
        return QStringLiteral("nothing");
    QString text = WidgetClassName(control);
    if (!control->objectName().isEmpty())
        text += QStringLiteral(" \"") + control->objectName() + QLatin1Char('"');
    const auto* w = qobject_cast<const QWidget*>(control);
    if (!w)
        return text;
    const QRect r = WindowRect(w);
    text += QStringLiteral(" [%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
    if (!w->isVisible())
        text += QStringLiteral(" hidden");
    // Qt passes over such a widget when it looks for the one under a point, so ListControlsAt can
    // name a control that ControlChainAt leaves out.
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
        text += QStringLiteral(" no-hit");
    if (w->testAttribute(Qt::WA_ForceDisabled))
        text += QStringLiteral(" disabled");
    // isEnabled is false both for a widget switched off itself and for one inside a disabled
    // parent. The first kind therefore carries both marks; parent-disabled alone means that the
    // cause lies further up.
    if (!w->isEnabled())
        text += QStringLiteral(" parent-disabled");
    // Window opacity has a meaning for top-level windows only, so a child counts as opaque unless
    // an opacity effect says otherwise. An effect's value replaces the window's, it is not
    // multiplied with it.
    double opacity = w->isWindow() ? w->windowOpacity() : 1.0;
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()))
        opacity = effect->opacity();
    if (opacity < 1.0)
        text += QStringLiteral(" opacity %1").arg(opacity, 0, 'f', 2);
    if (w->hasFocus())
        text += QStringLiteral(" focused");
    return text + QLatin1Char(']');
}

QString ControlChainAt(const QPoint& screen)
{
    QWidget* at = QApplication::widgetAt(screen);
    if (!at)
        return QStringLiteral("nothing (no control takes clicks there)");
    QStringList chain;
    // Stops at the first window, because the parent of a dialog can be the window that owns it,
    // and that one does not contain the control.
    for (QWidget* w = at; w && chain.size() < 8; w = w->parentWidget()) {
        chain << DescribeControl(w);
        if (w->isWindow())
            break;
    }
    return chain.join(QStringLiteral(" in "));
}

// Walks the object tree from parent to child and adds a line for each visible widget that holds
// the point; the starting control itself is not listed. The point stays in window coordinates at
// every level, so it is passed down unchanged. The line limit counts the whole report, including
// what the caller wrote before.
void ListControlsAt(const QObject* control, const QPoint& inWindow, QStringList& report, int depth)
{
    if (!control || depth > 14 || report.size() > 150)
        return;
    for (const QObject* child : control->children()) {
        if (report.size() > 150)
            return;
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && w->isWindow())
            continue;  // another window, not a control of this one
        if (w) {
            // Children of a hidden widget are not visible either, so the whole branch is left out.
            if (!w->isVisible())
                continue;
            // The indent is two spaces per level after the first three: depth 2 gives 7 spaces.
            if (WindowRect(w).contains(inWindow))
                report << QString(depth * 2 + 3, QLatin1Char(' ')) + DescribeControl(w);
        }
        // Goes down even when the child is no widget or does not hold the point; each such object
        // still uses up one level of depth.
        ListControlsAt(child, inWindow, report, depth + 1);
    }
}

QString DiagnosticsReport(TMainForm& form)
{
    // Read once, so that the coordinates, the click chain and the control list speak of the same
    // point even if the mouse moves meanwhile.
    const QPoint pointer = QCursor::pos();
    const QPointF inWindow = form.mapFromGlobal(QPointF(pointer));
    QStringList lines;
    lines << QStringLiteral("DIAGNOSTICS (version %1), mouse at %2,%3 in the window")
                 .arg(QString::fromLatin1(ProgramVersionText))
                 .arg(inWindow.x(), 0, 'f', 0)
                 .arg(inWindow.y(), 0, 'f', 0);
    QWidget* focused = QApplication::focusWidget();
    lines << QStringLiteral("Keyboard focus: ") + DescribeControl(focused);
    lines << QStringLiteral("Mouse held by: ") + DescribeControl(QWidget::mouseGrabber());
    lines << QStringLiteral("A click here would land on: ") + ControlChainAt(pointer);
    lines << QStringLiteral("Every shown control of the main window that covers this point, top level first:");
    // The walk starts at whichever window of the program lies under the pointer, which may be a
    // dialog, and the point is mapped into that window. With none there, no control lines follow.
    QWidget* under = QApplication::topLevelAt(pointer);
    if (under)
        ListControlsAt(under, under->mapFromGlobal(pointer), lines, 0);
    lines << QStringLiteral("Forms of the app:");
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Leaves out popups, tool tips and other helper windows that Qt also counts as top level.
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
            continue;
        lines << QStringLiteral("   %1 visible=%2 active=%3 at %4,%5 size %6x%7")
                     .arg(WidgetClassName(w), TrueFalse(w->isVisible()), TrueFalse(w->isActiveWindow()))
                     .arg(w->x())
                     .arg(w->y())
                     .arg(w->width())
                     .arg(w->height());
    }
    // The frame includes the title bar and borders, while width and height further down give the
    // inside.
    const QRect frame = form.frameGeometry();
    // Minimized is asked first, since a window minimized from the maximized state can report both;
    // it then shows 1.
    const int state = form.isMinimized() ? 1 : form.isMaximized() ? 2 : 0;
    lines << QStringLiteral("Main form: at %1,%2 size %3x%4, inside %5x%6, state %7 (0 normal, 1 minimized, 2 "
                            "maximized), visible=%8 active=%9")
                 .arg(frame.left())
                 .arg(frame.top())
                 .arg(frame.width())
                 .arg(frame.height())
                 .arg(form.width())
                 .arg(form.height())
                 .arg(state)
                 .arg(TrueFalse(form.isVisible()), TrueFalse(form.isActiveWindow()));
    const quint64 handle = WidgetHandle(&form);
    lines << FocusReport(handle);
    QString reason;
    TWindowGuard* guard = WindowGuardOf(form);
    if (guard && guard->MappingMismatch(reason))
        lines << QStringLiteral("Self-check: WRONG. ") + reason;
    else
        lines << QStringLiteral("Self-check: Qt and the window system agree on where the window and the mouse are.");
    lines << MonitorsReport(handle);
    lines << TWindowGuard::FrameworkMonitors();
    const QString cover = CoverReport(handle);
    lines << (cover.isEmpty() ? QStringLiteral("Grid test over the main window: nothing lies over it")
                              : QStringLiteral("Grid test over the main window:\r\n") + cover);
    lines << PointerWindowReport(&form);
    const QList<quint64> strays = StrayWindows(handle);
    lines << QStringLiteral("Leftover windows the watchdog would hide: %1").arg(strays.size());
    // The stray windows are only described here, not hidden.
    for (const quint64 stray : strays)
        lines << QStringLiteral("   ") + WindowReport(stray);
    return JoinReportLines(lines);
}

void WriteDiagnostics(TMainForm& form)
{
    // The text is complete before anything is logged, so a failure in any part leaves neither a
    // partial entry nor the status message.
    const QString report = DiagnosticsReport(form);
    form.LogLine(report);
    form.ShowStatus(QStringLiteral("Diagnostics written to pelidor.log"), false);
}

void DiagnosticsClick(TMainForm& form)
{
    try {
        WriteDiagnostics(form);
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Diagnostics"), e);
    }
}

}  // namespace pelidor
