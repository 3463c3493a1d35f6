/*
 * Sends GET requests to the service's REST API and turns their outcome into a JSON object or an
 * exception. SyncroGet drives one call: it builds the URL, lets FetchOnce send it and wait,
 * retries on 429, and hands the final answer to DecideByStatus. Callers check the subdomain and
 * make the client first, since the token lives in the client's headers and SyncroGet checks
 * neither. A shutdown ends a call with EAbort rather than a connection error. The test base
 * address is the only shared state, kept under gBaseLock.
 */
#include "sources/SyncroClient.h"

#include "core/Basics.h"
#include "core/Remote.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace pelidor {

namespace {

std::mutex gBaseLock;
QString gTestBase;  // empty: the service's own host

QString TestBase()
{
    std::lock_guard guard(gBaseLock);
    return gTestBase;
}

// Waits in real time (the answer comes over the network, which no clock of ours can
// hurry) until the request completes or the time is up; true when it completed.
bool WaitForCompletion(const THttpAsyncGet& get, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    auto nap = std::chrono::microseconds(50);  // short at first: a near answer is taken at once
    // Completion is tested before the deadline, so a request that finishes during the last nap
    // still counts as completed.
    while (!get.Completed()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(nap);
        // Naps double up to a ceiling of 2 ms: 50, 100, 200, 400, 800, 1600, then 2000
        // microseconds.
        nap = std::min(nap * 2, std::chrono::microseconds(2000));
    }
    return true;
}

// Step of the client that sends one request and waits for it, watching the shutdown
// flag every 50 ms.
THttpResponse FetchOnce(THttpClient& client, const QString& url, const QString& subdomain)
{
    try {
        std::unique_ptr<THttpAsyncGet> get = client.GetAsync(url);
        while (!WaitForCompletion(*get, 50)) {
            if (ShuttingDown()) {
                // The cancelled request gets up to 3 s to finish before it is destroyed on the way
                // out; EAbort follows whether or not it does.
                get->Cancel();
                WaitForCompletion(*get, 3000);
                throw EAbort();
            }
        }
        if (ShuttingDown())
            throw EAbort();
        return get->Result();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // During shutdown a failed request counts as the abort itself, so no connection error is
        // raised for it.
        if (ShuttingDown())
            throw EAbort();
        throw ESyncroPoc(QStringLiteral("Cannot reach %1 (%2)").arg(SyncroHost(subdomain), ExceptionClassName(e)));
    }
}

// Returns only for a 2xx answer whose body is a JSON object; a top-level array fails like
// unreadable text. 403, 404 and the unlisted statuses raise ESyncroStatus, so a caller can act on
// the number, as ReloadSyncroDevice does with 404. 401 and 429 raise plain ESyncroPoc, which such
// a handler does not catch.
JsonValue DecideByStatus(const THttpResponse& response, const QString& path)
{
    const int status = response.Status;
    if (status >= 200 && status <= 299) {
        try {
            JsonValue value = JsonValue::Parse(response.Body);
            if (value.IsObject())
                return value;
        } catch (const EJsonError&) {
        }
        throw ESyncroPoc(QStringLiteral("Syncro did not answer JSON for %1.").arg(path));
    }
    switch (status) {
    case 401:
        throw ESyncroPoc(QStringLiteral("Syncro did not accept the API token (401)."));
    case 403:
        throw ESyncroStatus(403, QStringLiteral("The API token has no permission for %1 (403).").arg(path));
    case 404:
        throw ESyncroStatus(404, QStringLiteral("Syncro does not know %1 (404). Check the subdomain.").arg(path));
    case 429:
        throw ESyncroPoc(QStringLiteral("Syncro kept saying too many requests (429). Try again in a minute."));
    default:
        throw ESyncroStatus(status, QStringLiteral("Syncro answered %1 for %2.").arg(status).arg(path));
    }
}

QString TotalEntriesText(const JsonValue& answer)
{
    return JStr(JObj(answer, u"meta"), u"total_entries");
}

}  // namespace

QString CheckSyncroSubdomain(const QString& configured)
{
    const QString subdomain = SyncroSubdomainOf(configured);
    if (subdomain.isEmpty())
        throw ESyncroPoc(QStringLiteral("Enter the Syncro subdomain in Settings first."));
    // The text becomes part of the host name that receives the token, so a dot, slash, colon or at
    // sign must not get through and change that host.
    for (const QChar c : subdomain) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            throw ESyncroPoc(QStringLiteral("The Syncro subdomain may only hold letters, digits and dashes."));
    }
    return subdomain;
}

QString SyncroHost(const QString& subdomain)
{
    return subdomain + QLatin1Char('.') + kSyncroDomain;
}

QString SyncroBaseAddress(const QString& subdomain)
{
    const QString test = TestBase();
    if (!test.isEmpty())
        return test + QStringLiteral("/api/v1");
    return QStringLiteral("https://") + SyncroHost(subdomain) + QStringLiteral("/api/v1");
}

THttpClient NewSyncroClient(const QString& token)
{
    const QString trimmed = TrimText(token);
    if (trimmed.isEmpty())
        throw ESyncroPoc(QStringLiteral("Enter the Syncro API token in Settings first."));
    THttpClient client;
    client.SetConnectTimeout(kSyncroConnectTimeoutMs);
    client.SetAnswerTimeout(kSyncroAnswerTimeoutMs);
    client.SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    client.SetHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + trimmed);
    return client;
}

JsonValue SyncroGet(THttpClient& client, const QString& subdomain, const QString& path)
{
    const QString url = SyncroBaseAddress(subdomain) + path;
    int attempt = 0;
    for (;;) {
        if (ShuttingDown())
            throw EAbort();
        const THttpResponse response = FetchOnce(client, url, subdomain);
        // Five waits at most, hence six requests; a sixth 429 goes on to DecideByStatus and
        // raises.
        if (response.Status == 429 && attempt < 5) {
            qint32 seconds = 0;
            if (!TextToInt32(TrimText(response.Header(u"Retry-After")), seconds))
                seconds = 0;
            // Retry-After counts only as whole seconds from 1 to 120, so 30 waits 30000 ms.
            // Anything else, such as 0, 600 or a date, falls back to a growing wait: 5, 10, 15,
            // 20, then 25 s.
            const int waitMs = (seconds >= 1 && seconds <= 120) ? seconds * 1000 : 5000 * (attempt + 1);
            SleepUnlessShutdown(waitMs);
            ++attempt;
            continue;
        }
        return DecideByStatus(response, path);
    }
}

int SyncroTotalPages(const JsonValue& answer)
{
    const qint32 pages = JInt(JObj(answer, u"meta"), u"total_pages");
    return pages < 1 ? 1 : pages;
}

QString TestSyncroConnection(const QString& configuredSubdomain, const QString& token)
{
    const QString subdomain = CheckSyncroSubdomain(configuredSubdomain);
    THttpClient client = NewSyncroClient(token);
    // Page 1 is enough, as only the total in "meta" is used. Both requests must succeed, so the
    // test also shows that the token may read both lists.
    QString customers = TotalEntriesText(SyncroGet(client, subdomain, QStringLiteral("/customers?page=1")));
    SleepUnlessShutdown(kSyncroPauseMs);
    QString assets = TotalEntriesText(SyncroGet(client, subdomain, QStringLiteral("/customer_assets?page=1")));
    if (customers.isEmpty())
        customers = QStringLiteral("some");
    if (assets.isEmpty())
        assets = QStringLiteral("some");
    return QStringLiteral("Syncro test connection works: %1 customers and %2 assets can be read.").arg(customers, assets);
}

namespace testing {
void SetSyncroTestBaseAddress(const QString& loopbackBase)
{
    QString base = TrimText(loopbackBase);
    // Trailing slashes go because SyncroBaseAddress appends "/api/v1"; a text of slashes alone
    // becomes empty and restores the service's host.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty()) {
        QString scheme;
        QString host;
        const bool read = HttpUrlParts(base, scheme, host);
        const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
                              host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
        if (!read || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !loopback)
            throw ESyncroPoc(QStringLiteral("The test address of the Syncro client must be a loopback address."));
    }
    // Stored only after the check, so a refused address leaves the previous one in force.
    std::lock_guard guard(gBaseLock);
    gTestBase = base;
}
}  // namespace testing

}  // namespace pelidor
