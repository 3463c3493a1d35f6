/*
 * Turns exceptions and slow operations into log lines, status text and error boxes, and keeps an
 * exception thrown during event delivery from unwinding through Qt's event loop. An event goes
 * from notify to DeliverGuarded, which calls the installed handler or, without one, stores the
 * exception and asks the loop to quit. The window's own reports write the log before touching the
 * status line, so a record exists even while the window is still being built. The hook, handler
 * and stored exception are process-wide and carry no lock.
 */
#include "app/ErrorReports.h"

#include "platform/Files.h"

#include "app/MainForm.h"
#include "app/MainFormState.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <cstdio>

namespace pelidor {

namespace {

// A local static is built on first call, so this and the two accessors below work whatever the
// order in which other globals are initialised.
std::function<void(const QString&)>& ErrorBoxHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

TAppExceptionHandler& Handler()
{
    static TAppExceptionHandler handler;
    return handler;
}

std::exception_ptr& Escaped()
{
    static std::exception_ptr escaped;
    return escaped;
}

}  // namespace

QString MainLogFilePath()
{
    return QFileInfo(TAppSettings::FileName()).absolutePath() + QStringLiteral("/pelidor.log");
}

void AppendMainLog(const QString& text)
{
    AppendMainLogLine(LogTimeText(CurrentClock()->Now()) + QStringLiteral("  ") + text);
}

void AppendMainLogLine(const QString& text)
{
    // Reports are written while another failure is being handled, so an exception raised here must
    // not replace the first one.
    try {
        const QString path = MainLogFilePath();
        const QByteArray line = (text + QStringLiteral("\r\n")).toUtf8();
        // One append-mode write per line, like the core's log. The folder is made only when
        // the line cannot be written because it is missing: a line costs no folder checks.
        if (AppendToFile(path, line))
            return;
        // The second write is tried only if the folder was absent and could be made; when it
        // already exists, the cause lies elsewhere and a retry is skipped.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            AppendToFile(path, line);
    } catch (...) {
        // The line is lost; the log never raises.
    }
}

QString ReportLogLine(const QDateTime& when, const QString& what, const std::exception& e)
{
    // The four-argument arg fills the places in one pass, so a "%1" inside an exception message
    // stays as text.
    return QStringLiteral("%1  %2: %3 (%4)").arg(LogTimeText(when), what, ExceptionMessage(e), ExceptionClassName(e));
}

QString ReportStatusText(const QString& what, const std::exception& e)
{
    return what + QStringLiteral(": ") + ExceptionMessage(e) + QStringLiteral(" (") + ExceptionClassName(e) +
           QStringLiteral(")");
}

QString SlowLogText(const QString& what, qint64 milliseconds)
{
    // 249 gives an empty string, which LogIfSlow takes as nothing to log; 250 gives a line.
    if (milliseconds < 250)
        return QString();
    return QStringLiteral("Slow: %1 took %2 ms").arg(what).arg(milliseconds);
}

void ShowErrorBox(const QString& text)
{
    if (ErrorBoxHook()) {
        ErrorBoxHook()(text);
        return;
    }
    // Widgets need a QApplication; before one exists, or under a plain QCoreApplication, the text
    // goes to stderr instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "Pelidorion\n%s\n", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Pelidorion"), text, QMessageBox::Ok);
    // Without this, Qt could take a message containing tags for rich text and not show it
    // literally.
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

void SetAppExceptionHandler(TAppExceptionHandler handler)
{
    Handler() = std::move(handler);
}

bool HasAppExceptionHandler()
{
    return bool(Handler());
}

bool DeliverGuarded(QObject* receiver, const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        if (Handler()) {
            // The handler may itself fail; that must not take the program down.
            try {
                Handler()(receiver, e);
            } catch (...) {
            }
            return true;
        }
        // The first exception wins: later ones, raised while the loop winds down, are dropped
        // until TakeEscapedException empties the slot.
        if (!Escaped())
            Escaped() = std::current_exception();
        // exit only marks the loop to end with code 1, so control still returns from here and the
        // event counts as handled.
        if (QCoreApplication::instance())
            QCoreApplication::exit(1);
        return true;
    }
}

std::exception_ptr TakeEscapedException()
{
    std::exception_ptr e = Escaped();
    Escaped() = nullptr;
    return e;
}

TPelidorApplication::TPelidorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPelidorApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded(receiver, [&] { return QApplication::notify(receiver, event); });
}

// ---- the main window's reports -------------------------------------------------------

void TMainForm::LogLine(const QString& text)
{
    AppendMainLog(text);
}

void TMainForm::ReportError(const QString& what, const std::exception& e)
{
    AppendMainLogLine(ReportLogLine(CurrentClock()->Now(), what, e));
    // Before the status line is built, the log is the only place the error reaches.
    if (FState->FStatus)
        ShowStatus(ReportStatusText(what, e), true);
}

void TMainForm::LogIfSlow(const QString& what, qint64 milliseconds)
{
    const QString text = SlowLogText(what, milliseconds);
    if (!text.isEmpty())
        LogLine(text);
}

void TMainForm::AppException(QObject* sender, const std::exception& e)
{
    Q_UNUSED(sender);
    ReportError(QStringLiteral("Unexpected error"), e);
    // Until start-up is done, errors also collect here, one "class: message" line each, in the
    // reverse order of the log's "message (class)".
    if (!FState->FStartDone)
        FState->FStartupErrors += ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e) + QStringLiteral("\r\n");
}

namespace testing {
void SetErrorBoxHook(std::function<void(const QString&)> hook)
{
    ErrorBoxHook() = std::move(hook);
}
}  // namespace testing

}  // namespace pelidor
