// Pelidorion's entry point.

#include "app/MainFormShell.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/Watchdog.h"
#include "workbench/Workbench.h"

int main(int argc, char** argv)
{
    pelidor::RememberArguments(argc, argv);
    pelidor::SetSingleInstanceCheck([] { return pelidor::CheckForOtherCopy(); });
    pelidor::InstallWinShell();
    pelidor::InstallWindowGuard();
    pelidor::InstallWorkbench();
    return pelidor::RunPelidor(argc, argv);
}
