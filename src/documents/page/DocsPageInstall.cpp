// The Documents page joins the main window through the embedded-page factories.

#include "app/MainForm.h"
#include "documents/page/DocsPage.h"

namespace pelidor {

void InstallDocuments()
{
    RegisterPageFactory(piDocuments, [](TPageHost& host, QWidget* parent) -> TEmbeddedPage* {
        // A pop-out follows the main window's page; until following is built it shows no page
        // of its own, so that only one page reads and writes the profile.
        if (host.Leader)
            return nullptr;
        return new TDocsPage(parent, host);
    });
}

}  // namespace pelidor
