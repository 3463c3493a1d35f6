#pragma once
// The rules of the main window's timed build steps and of its start check that need no
// window: the start page, the line a failing step leaves for the start check, and the
// start check's box. The steps themselves are TMainForm::RunStartStep and
// TMainForm::StartCheck.

#include <QString>
#include <exception>
#include <functional>

namespace pelidor {

// The page the window starts on: the configured start page, or the last page when the
// settings follow it and it is a valid tab other than Settings that the user may open;
// a page the user may not open gives the first that is (the last tab when none is); a
// result that is 0 or not a tab gives Today (0).
int ChooseStartPage(int startPage, bool followLast, int lastPage, int tabCount, int settingsTab,
                    const std::function<bool(int)>& usable);

// "Building " + step + ": " + class + ": " + message + CR LF.
QString FailedStepLine(const QString& stepName, const std::exception& e);

// The start check's box: the sentence, an empty line, the collected lines (each ending
// with CR LF), an empty line and "Log file: " with the path.
QString StartCheckBoxText(const QString& collected, const QString& logFile);

}  // namespace pelidor
