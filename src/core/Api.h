#pragma once
// The client of the program's own server. An instance is made for one piece of work
// from a back-end address and a token and is used by one thread at a time. Its central
// request decides between no back end, the in-process local back end ("demo",
// "syncro") and HTTP; HTTP outcomes are recorded in the connection state
// (core/ServerState.h) and every refusal becomes an EPelidorApi with a sentence for the
// user. The key and the user's name travel only over https, or over plain http to this
// computer.
//
// Every request has an answer limit and an overall deadline of its kind (the constants
// below), besides the time-outs that only measure silence. An id from outside that goes
// into a path goes through UrlPathPart, so that no id becomes a "." or ".." segment.

#include "core/Basics.h"
#include "platform/Errors.h"
#include "platform/Json.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace pelidor {

class THttpClient;

class EPelidorApi : public Exception {
public:
    explicit EPelidorApi(QString message, int statusCode = 0, QString body = {})
        : Exception(std::move(message)), StatusCode(statusCode), Body(std::move(body))
    {
    }
    const char* ClassName() const noexcept override { return "EPelidorApi"; }

    int StatusCode = 0;  // the HTTP status of a refused request; 0 for every other failure
    QString Body;        // the answer text of a refused request
};

// The in-process back end: answers a request by its path; the answer, UTF-8 text, is read
// as JSON (UTF-8 all the way, so that a large list is not held as UTF-16 text as well).
using TLocalBackend = std::function<QByteArray(const QString& path, const QString& body, bool syncro)>;
// The in-process back end's computer list handed over as the document it built: a large list
// is then neither written out as text nor read back into a second document.
using TLocalList = std::function<JsonValue(bool syncro)>;
// Adds the remote-control flags to a computer list answer.
using TRemoteFlagsHook = std::function<void(JsonValue& answer)>;

// The "X-Pelidor-User" text before URL encoding: "DOMAIN\user on COMPUTER", the domain
// only when it is set and is not the computer's name; "unknown" when everything is empty.
QString UserHeaderText();
QString UserHeaderTextOf(const QString& user, const QString& domain, const QString& computer);

// Letters, digits and ! $ ' ( ) * - . @ _ stay; a blank becomes "+"; everything else is
// "%XX" per UTF-8 byte (upper-case hexadecimal).
QString UrlEncode(const QString& text);
// An id as one part of a request path: UrlEncode, except that an id "." or ".." has its
// dots written as "%2E", so that it never becomes a dot segment that points the request
// elsewhere. Dots inside any other id (a version, a file name) stay as they are.
QString UrlPathPart(const QString& id);

// The largest answer of each kind of request, counted after decoding.
inline constexpr qint64 kApiJsonAnswerLimit = qint64(64) << 20;
inline constexpr qint64 kApiPictureAnswerLimit = qint64(32) << 20;
inline constexpr qint64 kApiReleaseAnswerLimit = qint64(1) << 30;
// The overall deadline of each kind of request, in milliseconds. A JSON request may use
// three of its 60-second answer time-outs (the connection check two of its 15 seconds);
// a picture transfer gets ten minutes and a release transfer an hour.
inline constexpr int kApiJsonDeadlineMs = 180000;
inline constexpr int kApiQuickDeadlineMs = 30000;
inline constexpr int kApiPictureDeadlineMs = 600000;
inline constexpr int kApiReleaseDeadlineMs = 3600000;

// The JSON member readers of the server client; the same as JStr, JInt, JBool, JObj, JArr.
inline QString JsonStr(const JsonValue* object, QStringView name) { return JStr(object, name); }
inline qint32 JsonInt(const JsonValue* object, QStringView name) { return JInt(object, name); }
inline bool JsonBool(const JsonValue* object, QStringView name) { return JBool(object, name); }
inline const JsonValue* JsonObj(const JsonValue* object, QStringView name) { return JObj(object, name); }
inline const JsonValue* JsonArr(const JsonValue* object, QStringView name) { return JArr(object, name); }
inline QString JsonStr(const JsonValue& object, QStringView name) { return JStr(object, name); }
inline qint32 JsonInt(const JsonValue& object, QStringView name) { return JInt(object, name); }
inline bool JsonBool(const JsonValue& object, QStringView name) { return JBool(object, name); }
inline const JsonValue* JsonObj(const JsonValue& object, QStringView name) { return JObj(object, name); }
inline const JsonValue* JsonArr(const JsonValue& object, QStringView name) { return JArr(object, name); }

class TPelidorApi {
public:
    // Trims both and removes every trailing "/" from the address. Cannot fail.
    TPelidorApi(const QString& baseUrl, const QString& token);
    ~TPelidorApi();
    TPelidorApi(const TPelidorApi&) = delete;
    TPelidorApi& operator=(const TPelidorApi&) = delete;

    const QString& BaseUrl() const { return FBaseUrl; }

    // Set once at start-up (and by tests), before any work runs.
    // Without a list, the computer list too is asked of the back end by its path.
    static void SetLocalBackend(TLocalBackend backend, TLocalList list = {});
    static void SetRemoteFlagsHook(TRemoteFlagsHook hook);

    // Request, and the answer must be a JSON object (an empty answer is an empty object).
    JsonValue RequestObject(const QString& method, const QString& path, const QString& body = {});
    // A quick GET of "/api/v1/me" whose answer goes to StoreServerMe; never raises.
    void CheckConnection();

    // ---- endpoints (each answer is a JSON object the caller keeps) ----------
    JsonValue GetSummary();
    JsonValue GetGroups(const QString& by, const QString& search);
    JsonValue GetComputers();
    JsonValue SaveNotes(qint32 computerId, const QString& body);
    JsonValue GetCustomFields(qint32 computerId);
    JsonValue GetBitLockerKey(qint32 computerId, const QString& action);
    JsonValue GetBitLockerHistory(qint32 computerId);
    void ReportBitLockerAccess(qint32 computerId, const QString& action, const QString& detail);
    JsonValue GetBitLockerAccessLog();
    JsonValue StartSync();
    JsonValue QuickSync();
    JsonValue ImportScreenConnect(const QString& body);
    JsonValue GetScreenConnectMachines();
    JsonValue SyncScreenConnect();
    JsonValue LinkScreenConnect(const QString& body);
    JsonValue ReloadComputer(qint32 computerId);
    JsonValue GetMe();
    JsonValue GetTechnicians();
    JsonValue SetTechnicianAreas(qint32 id, bool msp, bool office);
    JsonValue AddTechnician(const QString& name, const QString& email, bool msp, bool office, bool admin,
                            bool canPublish);
    // what: "admin", "can_publish" or "disabled"; any other word raises EPelidorApi.
    JsonValue SetTechnicianFlag(qint32 id, const QString& what, bool on);
    JsonValue NewTechnicianKey(qint32 id);
    JsonValue GetAdminLog();
    // None when the server does not know the setting (404).
    std::optional<JsonValue> GetSetting(const QString& nameKey);
    // A base version below 0 is sent as null (the first upload).
    JsonValue PutSetting(const QString& nameKey, const QString& text, qint64 baseVersion);
    JsonValue ListSettings();
    JsonValue GetShared(const QString& kind);
    JsonValue PutShared(const QString& id, const QString& body);
    void StopSharing(const QString& id);
    JsonValue PostChecklistRun(const QString& checklistId, const QString& body);
    JsonValue GetChecklistRuns(const QString& checklistId);
    JsonValue Call(const QString& method, const QString& path, const QString& body = {});

    // ---- file transfers (they leave the connection state alone) -------------
    void UploadChecklistFile(const QString& name, const QString& file);
    void DownloadChecklistFile(const QString& name, const QString& file);
    JsonValue GetLatestRelease();
    void DownloadRelease(const QString& version, const QString& file);
    JsonValue PublishRelease(const QString& file, const QString& version, const QString& notes);

private:
    JsonValue Request(const QString& method, const QString& path, const QString& body);
    std::unique_ptr<THttpClient> NewFileClient(qint64 answerLimit, int deadlineMs) const;
    // The address of a path, refused unless it is https or plain http to this computer.
    QString SafeUrl(const QString& path) const;
    [[noreturn]] static void RaiseHttpError(int status, const QString& text);

    QString FBaseUrl;
    QString FToken;
    bool FQuick = false;
};

// The same as TPelidorApi::SetLocalBackend and TPelidorApi::SetRemoteFlagsHook.
inline void SetLocalBackend(TLocalBackend backend, TLocalList list = {})
{
    TPelidorApi::SetLocalBackend(std::move(backend), std::move(list));
}
inline void SetRemoteFlagsHook(TRemoteFlagsHook hook) { TPelidorApi::SetRemoteFlagsHook(std::move(hook)); }

namespace testing {
// Divides every time-out and deadline of the server client (1 restores them); only tests call this.
void SetApiTimeoutDivisor(int divisor);
// Puts one answer limit (bytes) and one overall deadline (milliseconds) in place of those
// of every request kind; 0 restores the program's own.
void SetApiAnswerLimit(qint64 bytes);
void SetApiDeadline(int milliseconds);
}

}  // namespace pelidor
