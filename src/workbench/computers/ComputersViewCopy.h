#pragma once
// The Computers page's part in the window's page hooks (EmbeddedPages.h): finding and
// showing a computer for the Next-visit list, a pop-out's copy of the page's view, and
// the tree's part of a new list (TreeListPart.h).

namespace pelidor {

// Sets ComputersSeams() and registers the tree's list part; InstallWorkbench calls it.
void InstallComputersSeams();

}  // namespace pelidor
