// Pelidorion's entry point.

#include "app/LookPass.h"
#include "app/MainFormShell.h"
#include "app/SettingsPage.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "workbench/Workbench.h"

int main(int argc, char** argv)
{
    pelidor::RememberArguments(argc, argv);
    pelidor::SetSingleInstanceCheck([] { return pelidor::CheckForOtherCopy(); });
    pelidor::InstallWinShell();
    pelidor::InstallSettingsPage();
    pelidor::InstallWorkbench();
    pelidor::InstallLookPass();
    return pelidor::RunPelidor(argc, argv);
}
