#pragma once
// What the program knows about its own server, process-wide: how the last requests to
// the tracked server went (TServerConn), the signed-in technician's rights as the
// server last reported them (TServerMe), and the current server link (TServerLink).
// Every function may be called from any thread; readers get copies.

#include "platform/Json.h"

#include <QString>
#include <atomic>

namespace pelidor {

enum TServerState {
    ssUnknown,       // nothing known yet
    ssOnline,        // the server answered
    ssNoAnswer,      // no answer at all
    ssServerDown,    // a gateway in front of the server reported it down
    ssDatabaseDown,  // the server reported its database unavailable
    ssKeyRejected,   // the server refused the token
};

struct TServerConn {
    QString Url;             // the tracked address, normalised; empty when none is tracked
    TServerState State = ssUnknown;
    double LastOk = 0;       // day counts (local time), 0 = never
    double LastTry = 0;
    double FailingSince = 0; // 0 while online
    QString Detail;          // "HTTP <status>" or the HTTP client's message; empty after a success
    qint32 Changes = 0;      // one more with every change of State and every reset
};

struct TServerMe {
    bool Known = false;
    QString Areas;           // AreasText of the last answer
    bool Admin = false;
    bool CanPublish = false;
    qint32 Stamp = 0;        // one more with every stored answer
};

// Trims blanks and control characters at both ends, then every trailing "/".
QString NormalizeServerUrl(const QString& text);

void ResetServerConn(const QString& address);
TServerConn GetServerConn();
// Records the outcome of a request to the address; ignored unless the address is the
// tracked one (ASCII case ignored).
void RecordServerResult(const QString& address, TServerState state, const QString& detail);
TServerState StateOfStatus(int status, const QString& answerText);

// The answer of "/api/v1/me"; null or none (nullptr) leaves everything as it was.
void StoreServerMe(const JsonValue* answer);
TServerMe GetServerMe();
// The "areas" array joined with "," ("none" when it is empty); empty when the answer is
// none or has no such array.
QString AreasText(const JsonValue* answer);

// ---- the server link --------------------------------------------------------

struct TServerLink {
    bool Active = false;  // server mode is on and an address is set
    QString Url;          // trimmed
    QString Token;        // trimmed
};

void SetServerLink(bool active, const QString& url, const QString& token);
TServerLink GetServerLink();

namespace testing {
// Empties the connection state, the technician's rights and the server link.
void ResetServerState();
}

// Set by any request the server answered with 426 (it no longer accepts this program
// version); the main window's connection tick answers it with an update check and clears it.
std::atomic<bool>& ServerRefusedVersion();

}  // namespace pelidor
