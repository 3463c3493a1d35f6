#pragma once
// The hover helper of a main window (and of each pop-out copy): made by the window's
// build step "the hover hints", with the user's HoverActivate as its switch. The pages
// hand in what reacts to the pointer (rows, drop-downs, trackers, the hint provider)
// through registrations that run in that step, each at its place in the order below and,
// within one place, in the order they were added. A registration skips what its window
// has not built.
//
// The main window also lends its switch to the tool windows (ToolHoverSwitch) while it
// lives; a pop-out leaves that switch alone.

#include <QList>
#include <QRect>
#include <functional>

class QPoint;
class QString;
class QWidget;

namespace pelidor {

class TMainForm;
class TPageWindow;
class THoverHelper;

// The places of the registrations in the build step.
enum class THoverStep {
    Pickers,       // the nine filter pickers of the Computers page
    NeedsList,     // the Today page's needs list
    Customers,     // the Customers page's own registrations
    People,        // the People list and the People log of the Settings page
    SearchArea,    // the Computers page's Search-in drop-down
    BranchVars,    // the branch bar's variables drop-down
    Detail,        // the detail panel
    Documents,     // the Documents page
    Apps,          // the Apps page
    TableTracker,  // the Computers table's hover row
    Hint,          // the hint provider
};

using THoverRegistration = std::function<void(TPageWindow& form, THoverHelper& helper)>;
// Added once, before the first window is built.
void AddHoverRegistration(THoverStep step, THoverRegistration registration);

// The build step: the window's helper, the tool windows' switch (main window only),
// then every registration.
void SetUpHover(TMainForm& form);

// Switches the hover helper on (TMainFormParts::Hover: the window's hover step runs
// SetUpHover), with the embedded pages' registrations.
void InstallWindowHover();

// The tool windows' hover switch: the main window's HoverActivate while the main window
// that set it lives; false while none did.
bool ToolHoverSwitch();

// The hint of a control of a page other than the Computers table (the Documents page's
// hints); empty text for none. InstallWindowHover sets it.
using TPageHintAt = std::function<QString(TPageWindow& form, QWidget* control, const QPoint& windowPoint)>;
TPageHintAt& PageHintAt();

// The filter row's pickers in a row of the given width (units): each keeps at least
// three quarters of its base width, with the fraction cut off; above that the row's
// width less 64 is shared in proportion to the base widths and the last picker (Problem)
// takes the rest of the row. present[i] false: the picker is skipped (an empty rectangle).
// Pickers are 30 high and 8 apart.
QList<QRect> FilterRowPlaces(int rowWidth, const QList<bool>& present);
// The base widths of the nine pickers, in filter-kind order.
const QList<int>& PickerBaseWidths();

namespace testing {
void ResetHoverRegistrations();
}

}  // namespace pelidor
