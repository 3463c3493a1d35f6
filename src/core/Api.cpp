/*
 * Carries the program's calls to its backend and turns failures into exceptions with a readable
 * text. The JSON endpoints build a path and a body and go through RequestObject to Request, which
 * refuses when no server is set, asks a local function for the two local words, and otherwise
 * sends over HTTP and records the outcome for the connection display. File transfers set up their
 * own client with NewFileClient and stream from or to a file. Both ways pass the address through
 * SafeUrl before the token is sent. The hooks, guarded by one lock, and the test overrides are
 * shared by all instances.
 */
#include "core/Api.h"
#include "platform/Text.h"

#include "core/ServerState.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/Http.h"

#include <QFile>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace pelidor {

namespace {

const char* const kVersionText = "0.1.255";

// Guards the three hooks below. Callers copy a hook under the lock and call the copy after
// releasing it, so a slow hook holds up nobody and may itself use this class.
std::mutex gHookLock;
TLocalBackend gLocalBackend;
TLocalList gLocalList;
TRemoteFlagsHook gRemoteFlagsHook;

// A divisor of 1 leaves the times as they are; 0 in the two values below means that no override is
// set.
std::atomic<int> gTimeoutDivisor{1};
std::atomic<qint64> gAnswerLimitForTests{0};
std::atomic<int> gDeadlineForTests{0};

int Scaled(int milliseconds)
{
    // The result is at least 1 ms, however large the divisor: 10000 with a divisor of 100 gives
    // 100, and 50 gives 1 instead of 0.
    return std::max(1, milliseconds / std::max(1, gTimeoutDivisor.load()));
}

// Sets the answer limit and the overall deadline of a request kind.
void Bound(THttpClient& client, qint64 answerLimit, int deadlineMs)
{
    const qint64 limit = gAnswerLimitForTests.load();
    const int deadline = gDeadlineForTests.load();
    client.SetAnswerLimit(limit > 0 ? limit : answerLimit);
    // A deadline set by a test is taken as it is; only the normal one is divided.
    client.SetDeadline(deadline > 0 ? deadline : Scaled(deadlineMs));
}

bool IsNoServer(const QString& base)
{
    return base.isEmpty() || SameTextAscii(base, u"none");
}

bool IsLocalWord(const QString& base)
{
    // Both words lead to the local backend, which learns by a flag whether it was "syncro".
    return SameTextAscii(base, u"demo") || SameTextAscii(base, u"syncro");
}

bool IsLoopbackHost(const QString& host)
{
    if (SameTextAscii(host, u"localhost"))
        return true;
    // An address written out: 127.x.x.x (also in the short and numeric forms a resolver
    // reads), ::1, or ::ffff:127.x.x.x.
    if (host.isEmpty() || host.size() > 64)
        return false;
    // Blanks are refused because inet_aton may accept an address that is followed by a blank and
    // other text. Characters above ASCII are refused before toLatin1 could replace them.
    for (const QChar c : host)
        if (c.isSpace() || c.unicode() > 0x7F)
            return false;
    const QByteArray text = host.section(QLatin1Char('%'), 0, 0).toLatin1();  // without an IPv6 zone
    in_addr v4{};
    // inet_aton also reads "127.1" and "2130706433" as 127.0.0.1. The address is in network byte
    // order, so after ntohl its first number is in the top eight bits.
    if (::inet_aton(text.constData(), &v4))
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    // A mapped address keeps its IPv4 part in bytes 12 to 15, so byte 12 is the first number.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

QString BoolWord(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString IdPath(const char* format, qint32 id)
{
    return QString::fromLatin1(format).arg(id);
}

const QString kTokenRefused = QStringLiteral("The backend did not accept the API token. Check Settings.");

QString AnsweredText(int status, const QString& text)
{
    // The form of arg with two texts fills both places in one pass, so a "%1" or "%2" inside the
    // server's text is left as it is.
    return QStringLiteral("The backend answered %1: %2").arg(QString::number(status), text);
}

// Empties a file that already exists. A caller that has to keep the old content until the new one
// is complete must give another name, as DownloadChecklistFile does.
std::unique_ptr<QFile> CreateTarget(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("The file %1 could not be created: %2.").arg(path, file->errorString()));
    return file;
}

std::unique_ptr<QFile> OpenSource(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file %1 could not be opened: %2.").arg(path, file->errorString()));
    return file;
}

void CloseTarget(QFile& file)
{
    // Buffered data may fail to reach the file only now, for example on a full disk. close()
    // returns no result, so the error has to be caught here.
    if (!file.flush())
        throw EFileError(QStringLiteral("The file %1 could not be written: %2.").arg(file.fileName(), file.errorString()));
    file.close();
}

}  // namespace

// ---- texts -------------------------------------------------------------------

QString UserHeaderTextOf(const QString& user, const QString& domain, const QString& computer)
{
    QString text = user;
    // A domain equal to the computer's name adds nothing and is left out: user "tech" on PC1 gives
    // "tech on PC1", and with the domain DOM "DOM\tech on PC1".
    if (!domain.isEmpty() && !SameTextAscii(domain, computer))
        text = domain + QLatin1Char('\\') + text;
    if (!computer.isEmpty())
        text += QStringLiteral(" on ") + computer;
    if (text.isEmpty())
        text = QStringLiteral("unknown");
    return text;
}

QString UserHeaderText()
{
    return UserHeaderTextOf(Env::UserName(), Env::UserDomain(), Env::ComputerName());
}

// Works on the UTF-8 bytes, so the result is pure ASCII and can also stand in a header: "a b/ü"
// becomes "a+b%2F%C3%BC".
QString UrlEncode(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const uchar c = uchar(ch);
        // strchr also finds the terminating zero of its list, so without the test for 0 a zero
        // byte would pass unencoded.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || (c != 0 && std::strchr("!$'()*-._@", c) != nullptr);
        if (plain) {
            out += QLatin1Char(char(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[c >> 4]);
            out += QLatin1Char(kHex[c & 15]);
        }
    }
    return out;
}

// Makes an id a single path segment. UrlEncode already turns a slash into %2F, but it leaves dots
// alone, and a segment "." or ".." would be resolved as a step in the path; ".." therefore becomes
// "%2E%2E".
QString UrlPathPart(const QString& id)
{
    const QString part = UrlEncode(id);
    if (part == QLatin1String(".") || part == QLatin1String(".."))
        return QString(part).replace(QLatin1Char('.'), QLatin1String("%2E"));
    return part;
}

// ---- the client ----------------------------------------------------------------

TPelidorApi::TPelidorApi(const QString& baseUrl, const QString& token)
    : FBaseUrl(TrimText(baseUrl)), FToken(TrimText(token))
{
    while (FBaseUrl.endsWith(QLatin1Char('/')))
        FBaseUrl.chop(1);
}

TPelidorApi::~TPelidorApi() = default;

// Either function may be empty. Without the list, GetComputers goes through the backend function
// like the other calls; without the backend function, a local request ends in an exception.
void TPelidorApi::SetLocalBackend(TLocalBackend backend, TLocalList list)
{
    std::lock_guard guard(gHookLock);
    gLocalBackend = std::move(backend);
    gLocalList = std::move(list);
}

void TPelidorApi::SetRemoteFlagsHook(TRemoteFlagsHook hook)
{
    std::lock_guard guard(gHookLock);
    gRemoteFlagsHook = std::move(hook);
}

// Returns the full address for a path or throws. It has to run before anything is sent, because
// the clients carry the token in a header. The check reads the joined address, so it judges the
// very text that is then requested.
QString TPelidorApi::SafeUrl(const QString& path) const
{
    const QString url = FBaseUrl + path;
    QString scheme, host;
    if (!HttpUrlParts(url, scheme, host))
        throw EPelidorApi(QStringLiteral("The server address %1 cannot be read. Enter it with https:// in front.")
                              .arg(FBaseUrl));
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http")) {
        // Plain http is accepted only where the connection stays on this computer.
        if (IsLoopbackHost(host))
            return url;
        throw EPelidorApi(QStringLiteral("Pelidorion sends its key only over https. The server address %1 uses "
                                         "plain http to another computer.")
                              .arg(FBaseUrl));
    }
    throw EPelidorApi(QStringLiteral("The server address %1 does not use https. Pelidorion talks to its server "
                                     "only over https.")
                          .arg(FBaseUrl));
}

// Returns JSON of any kind. The exceptions carry a status code only when the server answered with
// 400 or above, which is what GetSetting relies on to tell a 404 from other failures.
JsonValue TPelidorApi::Request(const QString& method, const QString& path, const QString& body)
{
    if (IsNoServer(FBaseUrl))
        throw EPelidorApi(QStringLiteral("Pelidorion is not connected to a server. Open Settings, Where Pelidorion works."));

    if (IsLocalWord(FBaseUrl)) {
        TLocalBackend backend;
        {
            std::lock_guard guard(gHookLock);
            backend = gLocalBackend;
        }
        if (!backend)
            throw EPelidorApi(QStringLiteral("The local answer was not JSON."));
        // The method is not passed on: the local backend tells requests apart by path and body
        // alone.
        const QByteArray answer = backend(path, body, SameTextAscii(FBaseUrl, u"syncro"));
        try {
            return JsonValue::Parse(answer);
        } catch (const EJsonError&) {
            throw EPelidorApi(QStringLiteral("The local answer was not JSON."));
        }
    }

    const QString url = SafeUrl(path);
    THttpClient client;
    client.SetConnectTimeout(Scaled(10000));
    client.SetAnswerTimeout(Scaled(FQuick ? 15000 : 60000));
    // The answer timeout and the deadline are separate limits, and FQuick, set by CheckConnection,
    // shortens both.
    Bound(client, kApiJsonAnswerLimit, FQuick ? kApiQuickDeadlineMs : kApiJsonDeadlineMs);
    client.SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    client.SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    client.SetHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken);
    client.SetHeader(QStringLiteral("X-Pelidor-User"), UrlEncode(UserHeaderText()));
    client.SetHeader(QStringLiteral("X-Pelidor-Version"), QString::fromLatin1(kVersionText));

    THttpResponse response;
    try {
        // A body is sent with POST and PUT only. Any method other than these two and DELETE goes
        // out as GET.
        if (method == QLatin1String("POST") || method == QLatin1String("PUT"))
            response = client.Send(method, url, body.toUtf8());
        else if (method == QLatin1String("DELETE"))
            response = client.Send(method, url);
        else
            response = client.Send(QStringLiteral("GET"), url);
    } catch (const EHttpError& e) {
        // Recorded before the throw, so the connection display learns of the failure even when the
        // caller swallows the exception, as CheckConnection does.
        RecordServerResult(FBaseUrl, ssNoAnswer, e.Message());
        throw EPelidorApi(QStringLiteral("Cannot reach the backend at %1 (%2)").arg(FBaseUrl, e.Message()));
    }

    const int status = response.Status;
    const QString text = response.BodyText();
    // Frees the raw bytes before parsing, so a large answer is not held as bytes, as text and as
    // JSON at the same time.
    response.Body.clear();
    // Refusals are recorded too, so this stands before the status is judged.
    RecordServerResult(FBaseUrl, StateOfStatus(status, text), QStringLiteral("HTTP ") + QString::number(status));

    if (status >= 400) {
        // Status 426 asks for an upgrade. The flag is set in addition to the exception below, and
        // nothing here takes it back.
        if (status == 426)
            ServerRefusedVersion().store(true);
        if (status == 401)
            throw EPelidorApi(kTokenRefused, status, text);
        throw EPelidorApi(AnsweredText(status, text), status, text);
    }
    // A success without a body counts as an empty object, so calls such as StopSharing pass the
    // check in RequestObject.
    if (status == 204 || TrimText(text).isEmpty())
        return JsonValue::Object();
    try {
        return JsonValue::Parse(text);
    } catch (const EJsonError&) {
        throw EPelidorApi(QStringLiteral("The backend answer was not JSON."));
    }
}

JsonValue TPelidorApi::RequestObject(const QString& method, const QString& path, const QString& body)
{
    JsonValue value = Request(method, path, body);
    // Arrays and plain values are refused here, so the endpoints can promise their callers an
    // object.
    if (!value.IsObject())
        throw EPelidorApi(QStringLiteral("Unexpected answer from the backend."));
    return value;
}

void TPelidorApi::CheckConnection()
{
    // The catch below takes every exception, so the line that switches the flag back is reached on
    // success and on failure.
    FQuick = true;
    try {
        const JsonValue me = RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
        StoreServerMe(&me);
    } catch (...) {
        // The request has recorded its outcome; the connection display shows it.
    }
    FQuick = false;
}

// Prepares a client for a transfer with waits of up to ten minutes; the picture methods shorten
// them afterwards. Content-Type and Accept are left to the caller. Unlike Request, transfers make
// no call to RecordServerResult.
std::unique_ptr<THttpClient> TPelidorApi::NewFileClient(qint64 answerLimit, int deadlineMs) const
{
    if (IsNoServer(FBaseUrl) || IsLocalWord(FBaseUrl))
        throw EPelidorApi(
            QStringLiteral("Updates come from the Pelidorion server. Pelidorion is not connected to one."));
    auto client = std::make_unique<THttpClient>();
    client->SetConnectTimeout(Scaled(15000));
    client->SetAnswerTimeout(Scaled(600000));
    client->SetSendTimeout(Scaled(600000));
    Bound(*client, answerLimit, deadlineMs);
    client->SetHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + FToken);
    client->SetHeader(QStringLiteral("X-Pelidor-User"), UrlEncode(UserHeaderText()));
    client->SetHeader(QStringLiteral("X-Pelidor-Version"), QString::fromLatin1(kVersionText));
    return client;
}

// Always throws. If the text is a JSON object with a "detail" string, only that string is shown:
// {"detail": "Too large"} with status 413 reads "The backend answered 413: Too large". The
// exception still carries the whole text.
void TPelidorApi::RaiseHttpError(int status, const QString& text)
{
    QString detail = text;
    try {
        const JsonValue answer = JsonValue::Parse(text);
        if (answer.IsObject()) {
            const JsonValue* member = answer.Find(u"detail");
            if (member && member->IsString())
                detail = member->Text();
        }
    } catch (const EJsonError&) {
    }
    throw EPelidorApi(status == 401 ? kTokenRefused : AnsweredText(status, detail), status, text);
}

// ---- JSON endpoints ------------------------------------------------------------

JsonValue TPelidorApi::GetSummary()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/summary"));
}

JsonValue TPelidorApi::GetGroups(const QString& by, const QString& search)
{
    QString path = QStringLiteral("/api/v1/groups?by=") + UrlEncode(by);
    const QString trimmed = TrimText(search);
    // A blank search is left out of the address instead of being sent as an empty value.
    if (!trimmed.isEmpty())
        path += QStringLiteral("&search=") + UrlEncode(trimmed);
    return RequestObject(QStringLiteral("GET"), path);
}

JsonValue TPelidorApi::GetComputers()
{
    TRemoteFlagsHook hook;
    TLocalList local;
    {
        std::lock_guard guard(gHookLock);
        hook = gRemoteFlagsHook;
        // The list is taken only for a local address, so for a real server "local" stays empty and
        // the test below leads to the request.
        if (IsLocalWord(FBaseUrl))
            local = gLocalList;
    }
    JsonValue answer;
    if (local) {
        // The list arrives as a ready value without passing through Request, so the check for an
        // object is repeated here.
        answer = local(SameTextAscii(FBaseUrl, u"syncro"));
        if (!answer.IsObject())
            throw EPelidorApi(QStringLiteral("Unexpected answer from the backend."));
    } else {
        answer = RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/computers"));
    }
    // Runs for local and server answers alike, before the caller sees the list.
    if (hook)
        hook(answer);
    return answer;
}

JsonValue TPelidorApi::SaveNotes(qint32 computerId, const QString& body)
{
    return RequestObject(QStringLiteral("PUT"), IdPath("/api/v1/computers/%1/notes", computerId), body);
}

JsonValue TPelidorApi::GetCustomFields(qint32 computerId)
{
    return RequestObject(QStringLiteral("GET"), IdPath("/api/v1/computers/%1/custom-fields", computerId));
}

JsonValue TPelidorApi::GetBitLockerKey(qint32 computerId, const QString& action)
{
    // The encoded action is added after IdPath has filled in the id, so its percent signs cannot
    // be taken for place markers.
    return RequestObject(QStringLiteral("GET"),
                         IdPath("/api/v1/computers/%1/bitlocker-key?action=", computerId) + UrlEncode(action));
}

JsonValue TPelidorApi::GetBitLockerHistory(qint32 computerId)
{
    return RequestObject(QStringLiteral("GET"), IdPath("/api/v1/computers/%1/bitlocker-key/history", computerId));
}

void TPelidorApi::ReportBitLockerAccess(qint32 computerId, const QString& action, const QString& detail)
{
    // Built as JSON values so that quotes and line breaks in the detail are escaped. The answer is
    // dropped, but a failed report still reaches the caller as an exception.
    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("action"), JsonValue::String(action));
    body.Add(QStringLiteral("detail"), JsonValue::String(detail));
    RequestObject(QStringLiteral("POST"), IdPath("/api/v1/computers/%1/bitlocker-access", computerId),
                  body.ToCompactText());
}

JsonValue TPelidorApi::GetBitLockerAccessLog()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/bitlocker/access-log?limit=1000"));
}

JsonValue TPelidorApi::StartSync()
{
    return RequestObject(QStringLiteral("POST"), QStringLiteral("/api/v1/sync"));
}

JsonValue TPelidorApi::QuickSync()
{
    return RequestObject(QStringLiteral("POST"), QStringLiteral("/api/v1/sync/quick"));
}

JsonValue TPelidorApi::ImportScreenConnect(const QString& body)
{
    return RequestObject(QStringLiteral("POST"), QStringLiteral("/api/v1/screenconnect/import"), body);
}

JsonValue TPelidorApi::GetScreenConnectMachines()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/screenconnect/machines"));
}

JsonValue TPelidorApi::SyncScreenConnect()
{
    return RequestObject(QStringLiteral("POST"), QStringLiteral("/api/v1/screenconnect/sync"));
}

JsonValue TPelidorApi::LinkScreenConnect(const QString& body)
{
    return RequestObject(QStringLiteral("POST"), QStringLiteral("/api/v1/screenconnect/link"), body);
}

JsonValue TPelidorApi::ReloadComputer(qint32 computerId)
{
    return RequestObject(QStringLiteral("POST"), IdPath("/api/v1/computers/%1/reload", computerId),
                         QStringLiteral("{}"));
}

JsonValue TPelidorApi::GetMe()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
}

JsonValue TPelidorApi::GetTechnicians()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/admin/technicians"));
}

JsonValue TPelidorApi::SetTechnicianAreas(qint32 id, bool msp, bool office)
{
    // Only the words true and false are filled in, so this body needs no escaping: {"msp": true,
    // "office": false}.
    return RequestObject(QStringLiteral("PUT"), IdPath("/api/v1/admin/technicians/%1/areas", id),
                         QStringLiteral("{\"msp\": %1, \"office\": %2}").arg(BoolWord(msp), BoolWord(office)));
}

JsonValue TPelidorApi::AddTechnician(const QString& name, const QString& email, bool msp, bool office, bool admin,
                                     bool canPublish)
{
    // Name and email are free text, so the body is built from JSON values, which escape them.
    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("name"), JsonValue::String(name));
    body.Add(QStringLiteral("email"), JsonValue::String(email));
    body.Add(QStringLiteral("msp"), JsonValue::Bool(msp));
    body.Add(QStringLiteral("office"), JsonValue::Bool(office));
    body.Add(QStringLiteral("admin"), JsonValue::Bool(admin));
    body.Add(QStringLiteral("can_publish"), JsonValue::Bool(canPublish));
    return RequestObject(QStringLiteral("POST"), QStringLiteral("/api/v1/admin/technicians"), body.ToCompactText());
}

JsonValue TPelidorApi::SetTechnicianFlag(qint32 id, const QString& what, bool on)
{
    // The word goes into the path as it is, so only the three known words are allowed.
    if (what != QLatin1String("admin") && what != QLatin1String("can_publish") && what != QLatin1String("disabled"))
        throw EPelidorApi(QStringLiteral("The technician setting \"%1\" is unknown. Only admin, can_publish and "
                                         "disabled can be switched.")
                              .arg(what));
    // For the id 7 and "disabled" the path ends in /technicians/7/disabled, with the body {"on":
    // true} or {"on": false}.
    return RequestObject(QStringLiteral("PUT"), IdPath("/api/v1/admin/technicians/%1/", id) + what,
                         QStringLiteral("{\"on\": %1}").arg(BoolWord(on)));
}

JsonValue TPelidorApi::NewTechnicianKey(qint32 id)
{
    return RequestObject(QStringLiteral("POST"), IdPath("/api/v1/admin/technicians/%1/new-key", id),
                         QStringLiteral("{}"));
}

JsonValue TPelidorApi::GetAdminLog()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/admin/log?limit=50"));
}

std::optional<JsonValue> TPelidorApi::GetSetting(const QString& nameKey)
{
    try {
        return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings/") + UrlPathPart(nameKey));
    } catch (const EPelidorApi& e) {
        // A 404 gives an empty result in place of an error. Other failures go on unchanged, with
        // their status and text.
        if (e.StatusCode == 404)
            return std::nullopt;
        throw;
    }
}

JsonValue TPelidorApi::PutSetting(const QString& nameKey, const QString& text, qint64 baseVersion)
{
    JsonValue body = JsonValue::Object();
    body.Add(QStringLiteral("text"), JsonValue::String(text));
    // A negative base version is sent as null; 0 and above are sent as numbers.
    body.Add(QStringLiteral("base_version"), baseVersion < 0 ? JsonValue::Null() : JsonValue::Number(baseVersion));
    return RequestObject(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/settings/") + UrlPathPart(nameKey),
                         body.ToCompactText());
}

JsonValue TPelidorApi::ListSettings()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings"));
}

JsonValue TPelidorApi::GetShared(const QString& kind)
{
    // An empty kind asks without the filter, not for a kind with an empty name.
    if (kind.isEmpty())
        return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/shared"));
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/shared?kind=") + UrlEncode(kind));
}

JsonValue TPelidorApi::PutShared(const QString& id, const QString& body)
{
    return RequestObject(QStringLiteral("PUT"), QStringLiteral("/api/v1/shared/") + UrlPathPart(id), body);
}

void TPelidorApi::StopSharing(const QString& id)
{
    RequestObject(QStringLiteral("DELETE"), QStringLiteral("/api/v1/shared/") + UrlPathPart(id));
}

JsonValue TPelidorApi::PostChecklistRun(const QString& checklistId, const QString& body)
{
    return RequestObject(QStringLiteral("POST"),
                         QStringLiteral("/api/v1/checklists/") + UrlPathPart(checklistId) + QStringLiteral("/runs"), body);
}

JsonValue TPelidorApi::GetChecklistRuns(const QString& checklistId)
{
    return RequestObject(QStringLiteral("GET"),
                         QStringLiteral("/api/v1/checklists/") + UrlPathPart(checklistId) + QStringLiteral("/runs"));
}

// Path and body are sent as given. The path must begin with a slash, because the base address has
// none at its end, and the caller encodes the parts that need it.
JsonValue TPelidorApi::Call(const QString& method, const QString& path, const QString& body)
{
    return RequestObject(method, path, body);
}

// ---- file transfers ------------------------------------------------------------

void TPelidorApi::UploadChecklistFile(const QString& name, const QString& file)
{
    auto client = NewFileClient(kApiJsonAnswerLimit, kApiPictureDeadlineMs);
    // Replaces the ten minutes of NewFileClient by two; the deadline for the whole transfer stays
    // as set there.
    client->SetAnswerTimeout(Scaled(120000));
    client->SetSendTimeout(Scaled(120000));
    client->SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    client->SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    // Comes before the file is opened, so an unusable server address is reported first.
    const QString url = SafeUrl(QStringLiteral("/api/v1/checklist-files/") + UrlPathPart(name));
    // Must stay open until SendStream returns, since the body is read from it.
    const auto source = OpenSource(file);
    const THttpResponse response = client->SendStream(QStringLiteral("PUT"), url, source.get(), nullptr);
    if (response.Status >= 400)
        RaiseHttpError(response.Status, response.BodyText());
}

void TPelidorApi::DownloadChecklistFile(const QString& name, const QString& file)
{
    auto client = NewFileClient(kApiPictureAnswerLimit, kApiPictureDeadlineMs);
    client->SetAnswerTimeout(Scaled(120000));
    const QString url = SafeUrl(QStringLiteral("/api/v1/checklist-files/") + UrlPathPart(name));
    // The part file lies in the same folder as the picture, so the rename does not have to cross
    // file systems.
    const QString part = file + QStringLiteral(".part");
    THttpResponse response;
    try {
        // The target belongs to the try block, so it is closed again before the part file is
        // removed or renamed, also when Get throws.
        const auto target = CreateTarget(part);
        response = client->Get(url, target.get());
        CloseTarget(*target);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // Only the body of a 200 is the picture: a redirect's or a 204's body is not.
    if (response.Status != 200) {
        QFile::remove(part);
        // The body went into the part file, so a fixed sentence stands in for the server's text.
        RaiseHttpError(response.Status, QStringLiteral("The picture could not be loaded"));
    }
    // The old picture stays whole until the new one, on the disk, takes its place.
    if (!SyncAndRename(part, file)) {
        // errno is read at once, because removing the part file could change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        throw EFileError(QStringLiteral("The downloaded picture could not be saved as %1: %2.").arg(file, reason));
    }
}

JsonValue TPelidorApi::GetLatestRelease()
{
    return RequestObject(QStringLiteral("GET"), QStringLiteral("/api/v1/app/latest"));
}

void TPelidorApi::DownloadRelease(const QString& version, const QString& file)
{
    auto client = NewFileClient(kApiReleaseAnswerLimit, kApiReleaseDeadlineMs);
    const QString url = SafeUrl(QStringLiteral("/api/v1/app/download/") + UrlPathPart(version));
    THttpResponse response;
    {
        // Writes straight to the given file, whose former content is lost from here on. The block
        // closes it before the status is looked at.
        const auto target = CreateTarget(file);
        response = client->Get(url, target.get());
        CloseTarget(*target);
    }
    // What was written is then the body of the error answer and not the release, so it must not
    // stay under that name.
    if (response.Status >= 400) {
        QFile::remove(file);
        RaiseHttpError(response.Status, QStringLiteral("The download was refused"));
    }
}

JsonValue TPelidorApi::PublishRelease(const QString& file, const QString& version, const QString& notes)
{
    auto client = NewFileClient(kApiJsonAnswerLimit, kApiReleaseDeadlineMs);
    client->SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    client->SetHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    // The notes travel in a header, where line breaks and letters outside ASCII cannot stand as
    // they are.
    client->SetHeader(QStringLiteral("X-Release-Notes"), UrlEncode(notes));
    const QString url = SafeUrl(QStringLiteral("/api/v1/app/releases/") + UrlPathPart(version));
    const auto source = OpenSource(file);
    const THttpResponse response = client->SendStream(QStringLiteral("PUT"), url, source.get(), nullptr);
    // Read once, as it serves both the error text and the answer.
    const QString text = response.BodyText();
    if (response.Status >= 400)
        RaiseHttpError(response.Status, text);
    try {
        JsonValue answer = JsonValue::Parse(text);
        // A value that is not an object leaves the block and ends in the same exception as text
        // that is not JSON. The upload has by then been answered with a status below 400, so that
        // exception is about the answer's form only.
        if (answer.IsObject())
            return answer;
    } catch (const EJsonError&) {
    }
    throw EPelidorApi(QStringLiteral("Unexpected answer from the backend."));
}

namespace testing {
void SetApiTimeoutDivisor(int divisor)
{
    // Anything below 1 counts as 1, the normal times.
    gTimeoutDivisor.store(std::max(1, divisor));
}

void SetApiAnswerLimit(qint64 bytes)
{
    // Zero or less brings back the limit of each request kind. Bound reads the value while a
    // client is set up, so a client that is already prepared keeps its own.
    gAnswerLimitForTests.store(std::max<qint64>(0, bytes));
}

void SetApiDeadline(int milliseconds)
{
    // Zero or less brings back the normal deadlines, which the divisor then shortens again.
    gDeadlineForTests.store(std::max(0, milliseconds));
}
}  // namespace testing

}  // namespace pelidor
