#pragma once
// How the main window reports failures: one line in "pelidor.log" beside settings.ini
// and the same facts in the status line; the log line for slow operations; the error
// box of start-up; and the application object that hands every exception escaping an
// event, a timer or a queued call to the window's handler instead of ending the program.

#include <QApplication>
#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>

namespace pelidor {

// "pelidor.log" in the folder of settings.ini, derived anew on every call.
QString MainLogFilePath();
// Appends time stamp, two blanks, the text and CR LF (UTF-8), creating the settings
// folder first when it is missing. Never raises; a failure loses the line.
void AppendMainLog(const QString& text);
// Appends a line that already carries its time stamp.
void AppendMainLogLine(const QString& line);

// "yyyy-mm-dd hh:nn:ss  what: message (class)".
QString ReportLogLine(const QDateTime& when, const QString& what, const std::exception& e);
// "what: message (class)", the status line's form.
QString ReportStatusText(const QString& what, const std::exception& e);
// "Slow: what took N ms" at 250 ms or more; empty below.
QString SlowLogText(const QString& what, qint64 milliseconds);

// A message box titled "Pelidorion" with the error icon, on top of every window.
void ShowErrorBox(const QString& text);

// ---- the application's exception handler -------------------------------------
using TAppExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;
// The handler that every escaping exception of the standard family goes to; an empty
// function removes it.
void SetAppExceptionHandler(TAppExceptionHandler handler);
bool HasAppExceptionHandler();
// Runs one delivery. An exception of the standard family goes to the handler and the
// delivery counts as handled; without a handler it is kept for the entry and the
// message loop is asked to end. Anything else is not caught.
bool DeliverGuarded(QObject* receiver, const std::function<bool()>& deliver);
// The exception kept by DeliverGuarded (null when none); taking it clears it.
std::exception_ptr TakeEscapedException();

// The program's application object: every event, timer tick and queued call is
// delivered through DeliverGuarded.
class TPelidorApplication : public QApplication {
public:
    TPelidorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace testing {
// Replaces the message box while set (an empty function restores it).
void SetErrorBoxHook(std::function<void(const QString&)> hook);
}

}  // namespace pelidor
