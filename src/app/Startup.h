#pragma once
// The program's entry: decides whether this copy runs at all, then makes the
// application object, puts on the look, builds the main window and runs the message
// loop, logging one line per stage. An exception of the program's family that escapes
// the window's making or the message loop ends in the start-failure box.

#include "platform/Errors.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace pelidor {

// "0.1.255" for comparisons and headers; "0.1.255-R" in texts for the user.
inline constexpr const char* ProgramVersion = "0.1.255";
inline constexpr const char* ProgramVersionText = "0.1.255-R";

// The install step: true when this copy has done an install, update or uninstall step
// (or handed over to an installed copy) and must stop. main() sets the install module's
// step (InstallSelfInstall); with none set the answer is false.
bool RunInstallStep();
void SetInstallStep(std::function<bool()> step);
// The single-instance check: true when another copy runs and was asked to show itself.
// Until the single-instance service is built no other copy is seen and the answer is false.
bool CheckSingleInstance();
void SetSingleInstanceCheck(std::function<bool()> check);

// The files that modules above the window keep (their paths are asked for at start-up,
// once the folders are known): start-up removes what interrupted saves of them left, as
// it does for every store below the window. An upward call, so a list filled from above:
// by the workbench, the Documents page and the tool windows at their Install*().
void AddStoreFiles(std::function<QStringList()> paths);

// The stages of start-up, in their order. main() uses DefaultStartupStages; tests
// put their own in.
struct TStartupStages {
    std::function<bool()> InstallStep;
    std::function<bool()> SingleInstance;
    std::function<void()> InitApplication;
    std::function<void()> ApplyLook;
    // Makes the main window; it lives until the stages end.
    std::function<std::shared_ptr<QWidget>()> CreateMainWindow;
    // Shows the main window and runs the message loop; returns its exit code.
    std::function<int(QWidget& window)> RunMessageLoop;
    std::function<void(const QString& text)> ShowErrorBox;
};

// Makes the application object when it is missing, for the boxes that a step before the
// window shows (the install step); the entry's own making reuses it. Null where the real
// stages were never made (tests) and no application object exists.
QApplication* EnsureApplication();

// The text of the start-failure box for an exception.
QString StartFailureText(const Exception& e);

// Runs the stages in order and gives the process exit code: 0 when the install step or
// another copy ends this one, 1 after the start-failure box, else the loop's code.
int RunStartup(const TStartupStages& stages);

// The real stages; the application object lives in the returned stages.
TStartupStages DefaultStartupStages(int& argc, char** argv);

// Of the files of one font family, those compressed (.woff, .woff2) where the family has
// a plain file too (.ttf, .otf): start-up leaves them out of the font list, so the first
// picture reads the plain file and does not unpack the compressed one.
QStringList CompressedTwinFontFiles(const QStringList& files);

// Everything main() does.
int RunPelidor(int& argc, char** argv);

}  // namespace pelidor
