// Pelidorion's entry point.

#include "app/EmbeddedPages.h"
#include "app/LookPass.h"
#include "app/shell/MainFormShell.h"
#include "app/PopOutWindow.h"
#include "app/menus/PopupMenu.h"
#include "app/menus/QuickBar.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/SingleInstance.h"
#include "app/Startup.h"
#include "app/install/InstallSection.h"
#include "app/install/Install.h"
#include "app/shell/Watchdog.h"
#include "app/update/Update.h"
#include "app/update/VersionFetch.h"
#include "app/menus/WindowHover.h"
#include "apps/page/AppsInstall.h"
#include "apps/speed/SpeedPanel.h"
#include "apps/tools/ToolWindow.h"
#include "documents/page/DocsPageInstall.h"
#include "documents/preview/PdfPreview.h"
#include "documents/preview/PdfWorker.h"
#include "platform/HeapTrim.h"
#include "workbench/Workbench.h"

// The PDF preview's module that this file carries (PdfModuleBytes.cpp, made by the build).
extern "C" const char PelidorPdfModule[];
extern "C" const char PelidorPdfModuleEnd[];

int main(int argc, char** argv)
{
    // Started by the program to draw PDFs: no window, no settings, no other copy's check.
    if (pelidor::IsPdfProcessStart(argc, argv))
        return pelidor::RunPdfProcess(QByteArrayView(PelidorPdfModule, PelidorPdfModuleEnd - PelidorPdfModule));
    // Started by the program to fetch the website's version file: the request and nothing else.
    if (const int code = pelidor::RunVersionFetch(argc, argv); code >= 0)
        return code;
    // The release check that an elevated update asks of the installed copy: nothing else runs.
    if (const int code = pelidor::RunReleaseCheck(argc, argv); code >= 0)
        return code;
    pelidor::DrawPdfsWithThisProgramFile();
    pelidor::FetchVersionsWithThisProgramFile();
    pelidor::BoundHeaps();
    pelidor::AskLargePagesForThisHeap();
    pelidor::RememberArguments(argc, argv);
    pelidor::SetSingleInstanceCheck([] { return pelidor::CheckForOtherCopy(); });
    pelidor::InstallWinShell();
    pelidor::InstallSettingsPage();
    pelidor::InstallSelfInstall();
    pelidor::InstallUpdates();
    pelidor::InstallWindowGuard();
    pelidor::InstallWorkbench();
    pelidor::InstallDocuments();
    pelidor::InstallApps();
    pelidor::InstallToolWindows();
    pelidor::InstallSpeedTest();
    pelidor::InstallLookPass();
    pelidor::InstallPopupMenus();
    pelidor::InstallWindowHover();
    pelidor::InstallEmbeddedPages();
    pelidor::InstallPopOuts();
    pelidor::InstallQuickBar();
    return pelidor::RunPelidor(argc, argv);
}
