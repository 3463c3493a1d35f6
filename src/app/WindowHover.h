#pragma once
// The hover helper of a main window (and of each pop-out copy): made by the window's
// build step "the hover hints", with the user's HoverActivate as its switch. The pages
// hand in what reacts to the pointer (rows, drop-downs, trackers) through registrations
// that run in that step, in the order they were added.

#include <functional>

namespace pelidor {

class TMainForm;
class THoverHelper;

using THoverRegistration = std::function<void(TMainForm& form, THoverHelper& helper)>;
// Added once, before the first window is built.
void AddHoverRegistration(THoverRegistration registration);

// The build step: the window's helper, then every registration.
void SetUpHover(TMainForm& form);

// Puts SetUpHover into the window's seams.
void InstallWindowHover();

namespace testing {
void ResetHoverRegistrations();
}

}  // namespace pelidor
