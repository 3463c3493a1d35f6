#pragma once
// The installation section of the Settings page (tab "Install and updates", left
// column): where this copy runs from and which copies are installed, the auto start box,
// and the buttons that start an install or an uninstall in a second copy.

#include <QString>
#include <QStringList>

class QWidget;

namespace pelidor {

class TMainForm;

// The buttons the section shows, by their captions, for where this copy runs from and
// what is installed.
QStringList InstallSectionButtons(int installKind, bool anyInstalled);

void BuildInstallSection(TMainForm& form, QWidget* parent);
void AutoStartBoxChange(TMainForm& form, bool on);
void InstallForMeClick(TMainForm& form);
void InstallForAllClick(TMainForm& form);
void UninstallClick(TMainForm& form);

}  // namespace pelidor
