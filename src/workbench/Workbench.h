#pragma once
// The Computers workbench inside a main window: the Today and Computers pages. The
// pages hang on the window through TMainFormParts; InstallWorkbench puts them there
// once, before the first window is made.

#include <QObject>

namespace pelidor {

class TMainForm;
class TAlertsPage;
class TComputersPage;
class TCustomersPage;
class TTodayPage;

// The workbench pages of one window. A child object of the window, made on first use
// and gone with the window.
class TWorkbench : public QObject {
    Q_OBJECT
public:
    explicit TWorkbench(TMainForm& form);
    TMainForm& Form() const { return FForm; }

    TComputersPage* Computers = nullptr;  // null until the Computers page is built
    TTodayPage* Today = nullptr;          // null until the Today page is built
    TAlertsPage* Alerts = nullptr;        // null until the Alerts page is built
    TCustomersPage* Customers = nullptr;  // null until the Customers page is built

private:
    TMainForm& FForm;
};

TWorkbench& WorkbenchOf(TMainForm& form);

// Sets the workbench's seams of the main window (page builders, the store listener,
// the Today refresh, the typing into the search box).
void InstallWorkbench();

}  // namespace pelidor
