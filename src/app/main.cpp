// Pelidorion's entry point. The main window comes with the next steps; for now the
// program starts its services, reads the settings and the computer list, and says so.

#include "core/Api.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "platform/DateTime.h"
#include "sources/LocalBackend.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace pelidor;

int main(int argc, char** argv)
{
    SettleLocalTimeZone();
    QApplication app(argc, argv);
    const QString settingsFile = TAppSettings::FileName();
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    SetLogPath(QFileInfo(settingsFile).absolutePath() + QStringLiteral("/pelidor.log"));
    WriteLog(QStringLiteral("Start: program started, version 0.1.255-R (Release build)."));
    InstallLocalBackend();
    TAppSettings settings;
    try {
        settings.Load();
        std::printf("Pelidorion: settings read from %s (data: %s).\n", qPrintable(settingsFile),
                    qPrintable(settings.BackendUrl));
        if (settings.HasComputerData()) {
            TPelidorApi api(settings.BackendUrl, settings.ApiToken);
            const JsonValue list = api.GetComputers();
            const JsonValue* computers = JArr(list, u"computers");
            std::printf("Pelidorion: %d computers in the list.\n", computers ? computers->Count() : 0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Pelidorion: %s\n", qPrintable(ExceptionMessage(e)));
        return 1;
    }
    std::puts("Pelidorion: the main window is not built yet.");
    return 0;
}
