// Pelidorion's entry point.

#include "app/EmbeddedPages.h"
#include "app/LookPass.h"
#include "app/MainFormShell.h"
#include "app/PopOutWindow.h"
#include "app/PopupMenu.h"
#include "app/SettingsPage.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/Watchdog.h"
#include "app/WindowHover.h"
#include "workbench/Workbench.h"

// The Install calls come before RunPelidor, which runs the program and supplies the exit code.
// InstallPopupMenus, for one, merely raises a flag in MainFormParts; the menu's widgets are made
// when a menu is first shown.
int main(int argc, char** argv)
{
    pelidor::RememberArguments(argc, argv);
    pelidor::SetSingleInstanceCheck([] { return pelidor::CheckForOtherCopy(); });
    pelidor::InstallWinShell();
    pelidor::InstallSettingsPage();
    pelidor::InstallWindowGuard();
    pelidor::InstallWorkbench();
    pelidor::InstallLookPass();
    pelidor::InstallPopupMenus();
    pelidor::InstallWindowHover();
    pelidor::InstallEmbeddedPages();
    pelidor::InstallPopOuts();
    return pelidor::RunPelidor(argc, argv);
}
