#pragma once
// A Documents page for the page's benches: one per run, 1280 x 900, shown, with its profile
// loaded from the temporary home once (its start timer, which would load it again and drop
// what a bench put into it, is stopped); freed at the end of the run.

#include "documents/page/DocsPage.h"

#include "BenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace pelidor::bench {

// The temporary folder the benches' document folder stands for.
inline QString Folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// A brace-form id of a kind and a number: "{kind-n}".
inline QString Id(const char* kind, int n)
{
    return QStringLiteral("{%1-%2}").arg(QLatin1String(kind)).arg(n);
}

// The page's snapshot finds the document folder with the id in Folder().
inline void FindBenchFolder(TDocsPage& page, const QString& id)
{
    auto snapshot = std::make_unique<TDocSnapshot>();
    TFoundRoot found;
    found.Id = id;
    found.Name = QStringLiteral("Bench");
    found.Path = Folder();
    snapshot->Roots = {found};
    page.SetOwnSnapshot(MakeSnapshotRef(std::move(snapshot)));
    QApplication::processEvents();
}

// The seconds the work takes.
inline double Timed(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    page->Ui().StartTimer->stop();
    page->LoadProfile();
    QElapsedTimer wait;
    wait.start();
    while (!page->ProfileLoaded() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return *page;
}

}  // namespace pelidor::bench
