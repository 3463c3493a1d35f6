// Pelidorion's entry point.

#include "app/Startup.h"
#include "workbench/Workbench.h"

int main(int argc, char** argv)
{
    pelidor::InstallWorkbench();
    return pelidor::RunPelidor(argc, argv);
}
