#pragma once
// The Computers workbench inside a main window: the Today, Computers and Alerts pages.
// The pages are made by their page factories (app/EmbeddedPages.h) and know the window as
// a TPageWindow; the window's other hooks (TMainFormParts and the like) take it the same
// way. InstallWorkbench registers them once, before the first window is made.

#include <QObject>

namespace pelidor {

class TPageWindow;
class TAlertsPage;
class TComputersPage;
class TCustomersPage;
class TTodayPage;

// The workbench pages of one window. A child object of the window, made on first use
// and gone with the window.
class TWorkbench : public QObject {
    Q_OBJECT
public:
    explicit TWorkbench(TPageWindow& form);
    TPageWindow& Form() const { return FForm; }

    TComputersPage* Computers = nullptr;  // null until the Computers page is built
    TTodayPage* Today = nullptr;          // null until the Today page is built
    TAlertsPage* Alerts = nullptr;        // null until the Alerts page is built
    TCustomersPage* Customers = nullptr;  // null until the Customers page is built

private:
    TPageWindow& FForm;
};

TWorkbench& WorkbenchOf(TPageWindow& form);

// Registers the workbench's page factories and fills the window's upward hooks (the Today
// refresh, the typing into the search box ...). Each page connects to the window's events.
void InstallWorkbench();

}  // namespace pelidor
