#pragma once
// Reading the machines straight from a ScreenConnect instance through its RESTful API
// Manager extension: a POST of a session filter to GetSessionsByFilter with the API
// secret in the "CTRLAuthHeader" header; every usable session becomes a report row and
// the rows are merged into machines as a report import does.
//
// PullScreenConnectSessions blocks for at most the two time-outs; callers run it on a
// background task. It touches no shared state except the log, and it never writes the
// secret anywhere but into the request header of an https request.

#include "platform/Json.h"
#include "sources/ScreenConnectReport.h"

#include <QString>
#include <QStringList>

namespace pelidor {

// The identifier of the RESTful API Manager extension.
extern const QString kScreenConnectApiExtension;

// Reads the sessions that match the filter (empty: every access session) and returns
// them as a new machines array. Raises EScreenConnectReport.
JsonValue PullScreenConnectSessions(const QString& instance, const QString& secret, const QString& filter);

// The machines of the body of a GetSessionsByFilter answer (the filter as it was sent).
// Raises EScreenConnectReport.
JsonValue SessionsAnswerToMachines(const QByteArray& body, const QString& filter);

// "SessionID = '<id>'" for each usable id (1 to 64 letters, digits or "-"), joined with
// " OR "; empty when no id is usable.
QString SessionIdFilter(const QStringList& ids);
// "https://" + the host (and port) of the instance; a bare instance name gets the
// vendor's cloud domain. Empty when nothing is left.
QString ScreenConnectBaseUrl(const QString& instance);
// The row of a session; false when the session is ended, deleted, of another type
// than access, or has neither name nor host.
bool SessionToRow(const JsonValue& session, TReportRow& row);
// The member names of a session for diagnostics ("a, b, c.d, c.e").
QString SessionFieldList(const JsonValue& session);
// A session time ("/Date(ms)/" or ISO 8601) as ISO 8601 UTC text; empty when unreadable
// or before 1900.
QString NormalizeSessionTime(const QString& text);

namespace testing {
// Sends the requests to this address (http or https on 127.0.0.1, ::1 or localhost
// only) in place of the instance's https address; empty turns it off. Other addresses
// are refused with EScreenConnectReport. Only tests call this.
void SetScreenConnectLoopbackAddress(const QString& address);
}

}  // namespace pelidor
