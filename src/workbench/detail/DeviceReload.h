#pragma once
// Reading one device again from its sources: the program's own server reads it on its
// side (POST /api/v1/computers/<id>/reload); in Standalone mode the RMM asset and the
// device's ScreenConnect sessions are read on a worker into a ReloadDeviceResult object,
// and the UI thread merges the machines, shows a summary and reads the list again. With
// the sample data there is nothing to read.
//
// Only the sessions the ScreenConnect filter really asks for count as asked: a machine
// whose session id the filter leaves out (too long, other characters) is never taken for
// deleted there.

#include "core/Settings.h"
#include "platform/Json.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

class TPageWindow;

// What the Standalone worker needs, copied from the record and the settings.
struct TDeviceReloadPlan {
    QString Name;
    qint64 SyncroId = 0;       // 0: the RMM is not asked
    QStringList SessionIds;    // every "id:" part of "screenconnect_keys"
    QStringList AskedIds;      // the ids the filter asks for
    QString Filter;            // empty: ScreenConnect is not asked
    QString SyncroSubdomain;
    QString SyncroToken;
    QString ScreenConnectServer;
    QString ScreenConnectSecret;
};

TDeviceReloadPlan PlanDeviceReload(const JsonValue& record, const TAppSettings& settings);

// Worker: {"syncro": outcome or "failed: ...", "machines": [...] or "screenconnect":
// "failed: ..."}, each member only when its source was asked. An abort passes on.
JsonValue ReloadDeviceWork(const TDeviceReloadPlan& plan);

// UI thread: merges the machines into the stored ScreenConnect machines (failure:
// reportError) and gives the summary ("Syncro updated, ScreenConnect updated", ...,
// "no source to read it from").
QString ReloadDeviceSummary(const JsonValue& result, const TDeviceReloadPlan& plan,
                            const std::function<void(const std::exception&)>& reportError);

// The server's answer as "name value" pairs of its "sources" object, joined by ", ".
QString ServerReloadSources(const JsonValue& answer);

// Reads the computer with the id again from its sources and then the list.
void ReloadDevice(TPageWindow& form, int id);

namespace testing {
// The two Standalone sources; empty functions put the real ones back.
struct TDeviceSources {
    std::function<QString(const QString& subdomain, const QString& token, qint64 id)> Syncro;
    std::function<JsonValue(const QString& server, const QString& secret, const QString& filter)> ScreenConnect;
};
void SetDeviceSources(TDeviceSources sources);
}  // namespace testing

}  // namespace pelidor
