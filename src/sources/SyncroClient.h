#pragma once
// The client of the RMM service's REST API (version 1): checks the subdomain and the
// token, builds the service address, sends GET requests with the bearer token, waits
// when the service says it is busy (429 with Retry-After), stops quickly when the
// program shuts down, and turns every failure into one English sentence.
//
// Every operation makes its own client with NewSyncroClient and drops it when done, so
// several operations may run at once on their own workers.

#include "platform/Http.h"
#include "platform/Json.h"
#include "sources/SyncroCache.h"

#include <QString>

namespace pelidor {

// A failed request with its HTTP status: 403 (the token may not make it), 404 (the
// service does not know the thing asked) and every other status that is no success.
class ESyncroStatus : public ESyncroPoc {
public:
    ESyncroStatus(int status, QString message) : ESyncroPoc(std::move(message)), Status(status) {}
    static ESyncroStatus CreateStatus(int status, QString message) { return ESyncroStatus(status, std::move(message)); }
    const char* ClassName() const noexcept override { return "ESyncroStatus"; }

    qint32 Status = 0;
};

inline constexpr int kSyncroConnectTimeoutMs = 10000;
inline constexpr int kSyncroAnswerTimeoutMs = 60000;
// The pause between two requests of one operation.
inline constexpr int kSyncroPauseMs = 400;
// The page loops stop after this page whatever the service says.
inline constexpr int kSyncroMaxPages = 1000;

// The configured text through SyncroSubdomainOf, checked: not empty, and only "a"-"z",
// "0"-"9" and "-". Raises ESyncroPoc otherwise.
QString CheckSyncroSubdomain(const QString& configured);
// The service's host for a checked subdomain: subdomain + "." + the vendor's domain.
QString SyncroHost(const QString& subdomain);
// "https://<host>/api/v1" (or the test base address followed by "/api/v1").
QString SyncroBaseAddress(const QString& subdomain);

// A client with the request settings of the service and "Authorization: Bearer <token>"
// (the token trimmed). Raises ESyncroPoc when the token is empty.
THttpClient NewSyncroClient(const QString& token);

// One GET of base address + path (query included) with the retry and failure rules:
// a JSON object, or ESyncroPoc / ESyncroStatus, or EAbort when the program shuts down.
JsonValue SyncroGet(THttpClient& client, const QString& subdomain, const QString& path);

// "meta"."total_pages" of a list answer; below 1 (missing, not a number) counts as 1.
int SyncroTotalPages(const JsonValue& answer);

// The connection test of the settings page: "Syncro test connection works: %s customers
// and %s assets can be read." Failures pass through.
QString TestSyncroConnection(const QString& configuredSubdomain, const QString& token);

namespace testing {
// Test only: sends every request to a loopback server ("http://127.0.0.1:<port>",
// "http://[::1]:<port>" or "http://localhost:<port>") in place of the service's host.
// An empty text restores the service's host. Any other address raises ESyncroPoc.
void SetSyncroTestBaseAddress(const QString& loopbackBase);
}  // namespace testing

}  // namespace pelidor
