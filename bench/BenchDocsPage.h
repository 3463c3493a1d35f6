#pragma once
// A Documents page for the page's benches: one per run, 1280 x 900, shown, with its profile
// loaded from the temporary home; freed at the end of the run.

#include "documents/page/DocsPage.h"

#include "BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>

namespace pelidor::bench {

inline TDocsPage& LoadedDocsPage()
{
    static TDocsPage* page = nullptr;
    if (page)
        return *page;
    page = new TDocsPage(nullptr, TPageHost());
    AtEnd([] {
        delete page;
        page = nullptr;
    });
    page->resize(1280, 900);
    page->show();
    page->LoadProfile();
    QElapsedTimer wait;
    wait.start();
    while (!page->ProfileLoaded() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return *page;
}

}  // namespace pelidor::bench
