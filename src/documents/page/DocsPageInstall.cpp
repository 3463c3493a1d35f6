// The Documents page joins the main window through the embedded-page factories.

#include "app/MainFormParts.h"
#include "app/PageWindow.h"
#include "app/Startup.h"
#include "checklists/ChecklistPicker.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/open/OfficeFiles.h"
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

namespace pelidor {

void InstallDocuments()
{
    AddStoreFiles([] { return QStringList{TDocsReading::WatchedFoldersPath(), PasswordsFileName()}; });
    // The checklist view's computer picker takes its part of every new list ready-made.
    InstallPickerListPart(MainFormParts());
    // The main window's page leads; a pop-out's page follows it (reads and writes the
    // profile through it).
    RegisterPageFactory(piDocuments,
                        [](TPageHost& host, QWidget* parent) -> TEmbeddedPage* { return new TDocsPage(parent, host); });
}

}  // namespace pelidor
