#pragma once
// The Computers page's part in the window's page hooks (EmbeddedPages.h): finding and
// showing a computer for the Next-visit list, and a pop-out's copy of the page's view.

namespace pelidor {

// Sets ComputersSeams(); InstallWorkbench calls it.
void InstallComputersSeams();

}  // namespace pelidor
