#pragma once
// The main window that a widget benchmark measures in: made once per program and shown; it
// is freed before the application goes (AtEnd), while the stores it leaves are still there.

#include "../tests/fixtures/SyntheticComputers.h"
#include "BenchMain.h"
#include "app/MainForm.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "sources/LocalBackend.h"
#include "sources/SyncroCache.h"
#include "workbench/Workbench.h"

#include <QApplication>
#include <QSize>
#include <QTabWidget>
#include <functional>
#include <memory>

namespace pelidor::bench {

// Saves the settings for Standalone mode with the sample data, for the next window.
inline void UseSampleData()
{
    TAppSettings settings;
    settings.Load();
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = QStringLiteral("demo");
    settings.Save();
}

// Saves the settings for Standalone mode on the stored RMM download, with the health
// colours on (offline after 30 days); change adds to them before they are saved. Then
// stores the list as that download, for the next window.
inline void UseStoredDownload(const JsonValue& list, const std::function<void(TAppSettings&)>& change = {})
{
    TAppSettings settings;
    settings.Load();
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = QStringLiteral("syncro");
    settings.HealthColors = true;
    settings.HealthOfflineDays = 30;
    if (change)
        change(settings);
    settings.Save();
    SaveSyncroCache(list);
}

inline void UseStoredDownload(int computers, const std::function<void(TAppSettings&)>& change = {})
{
    UseStoredDownload(test::SyntheticComputerList(computers), change);
}

// The program's one bench window, made at the first call with the size and shown.
inline TMainForm& BenchWindow(QSize size)
{
    static std::unique_ptr<TMainForm> form;
    if (!form) {
        form = std::make_unique<TMainForm>();
        AtEnd([] { form.reset(); });
        form->resize(size);
        form->show();
    }
    return *form;
}

// Shows every page once, so that each is laid out, and ends on Computers with the list read.
inline void ShowEveryPage(TMainForm& form)
{
    for (int i = 0; i < form.Tabs()->count(); ++i) {
        form.ShowPage(i);
        QApplication::processEvents();
    }
    form.ShowPage(piComputers);
    WaitForBackgroundWork(5000);
    QApplication::processEvents();
}

// The bench window with the whole workbench on the sample data, every page shown once and
// ending on Computers: made at the first call with the size.
inline TMainForm& SampleDataWindow(QSize size)
{
    static TMainForm* form = nullptr;
    if (!form) {
        InstallWorkbench();
        InstallLocalBackend();
        UseSampleData();
        form = &BenchWindow(size);
        ShowEveryPage(*form);
    }
    return *form;
}

}  // namespace pelidor::bench
