#pragma once
// The connection label of the status row and the cadence of the light connection
// checks, worked out from the process-wide connection state without a window.

#include "core/ServerState.h"
#include "look/Palette.h"

#include <QDateTime>
#include <QString>
#include <atomic>

namespace pelidor {

class TAppSettings;

struct TConnView {
    QString Text;
    QString Hint;  // with the closing click sentence
    TAlphaColor Colour = 0;
};

// The latest time the current server is known to have answered; invalid when never.
QDateTime LastOnlineTime(const TServerConn& conn, const TAppSettings& settings);
// The label for the state as it stands at now.
TConnView ConnView(const TServerConn& conn, const TAppSettings& settings, const QString& signedInName,
                   const QDateTime& now);
// Whether a connection check is due: at once when none was made, after 60 s online,
// after 30 s in any other state.
bool ConnCheckDue(const TServerConn& conn, const QDateTime& now);

}  // namespace pelidor
