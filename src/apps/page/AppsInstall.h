#pragma once
// How the Apps page joins the main window (main.cpp calls it once, before the first window).

namespace pelidor {

// Registers the Apps page's factory: only a main window makes the page.
void InstallApps();

}  // namespace pelidor
