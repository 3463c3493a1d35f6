/*
 * Runs HTTP requests through libcurl, which is loaded at first use and called through a table of
 * function pointers. Send and SendStream build a Transfer on the stack and take it through Setup,
 * Run and Finish, in that order, on the calling thread. GetAsync does Setup on the caller's thread
 * and Run on a thread of its own; Result then joins that thread and calls Finish. While Run drives
 * the transfer, libcurl's callbacks store answer bytes, headers and failures in the Transfer, and
 * Finish turns a recorded failure into an exception.
 */
#include "platform/Http.h"
#include "platform/Text.h"

#include <QIODevice>
#include <QStringList>

// The functions are called through pointers: no type-checking macros in their place.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace pelidor {

namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl is loaded by the first request or address reading, not with the program: with
// it come its own libraries (TLS, Kerberos, LDAP, SSH and more), which would lengthen
// every start before the window is shown.
constexpr const char* CurlLibrary = "libcurl.so.4";

// One list feeds both the slots of TCurl and the lookups in LoadCurl, so a function called through
// Curl() must be named here, without its curl_ prefix.
#define PELIDOR_CURL_FUNCTIONS(X) \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_cleanup) X(easy_strerror) X(free) \
    X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_poll) X(multi_wakeup) \
    X(multi_info_read) X(multi_strerror) X(multi_cleanup) X(slist_append) X(slist_free_all) X(url) X(url_set) \
    X(url_get) X(url_cleanup)

// The slots take their types from curl's header. easy_setopt and easy_getinfo are variadic,
// though, so the compiler converts nothing there: callers must pass exactly a long, a curl_off_t
// or a pointer, as the option demands.
struct TCurl {
#define PELIDOR_CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
    PELIDOR_CURL_FUNCTIONS(PELIDOR_CURL_SLOT)
#undef PELIDOR_CURL_SLOT
    QString Failure;  // why it could not be loaded; empty once it is
};

// Reports a failure in the returned table instead of throwing: an exception would leave the static
// in Curl() unset, and each later call would try the load again. The library is not closed after
// success, since the pointers lead into it.
TCurl LoadCurl()
{
    TCurl api;
    // RTLD_NOW resolves the library's symbols here, so an unusable library fails at this point and
    // not in the middle of a request.
    void* library = ::dlopen(CurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        api.Failure = QStringLiteral("The HTTP library %1 could not be loaded: %2.")
                          .arg(QLatin1String(CurlLibrary), QString::fromLocal8Bit(::dlerror()));
        return api;
    }
    // The names are gathered first, so the message lists every function that is lacking and not
    // just the first.
    QStringList missing;
#define PELIDOR_CURL_BIND(name)                                                               \
    api.name = reinterpret_cast<decltype(api.name)>(::dlsym(library, "curl_" #name));         \
    if (!api.name)                                                                            \
        missing << QStringLiteral("curl_" #name);
    PELIDOR_CURL_FUNCTIONS(PELIDOR_CURL_BIND)
#undef PELIDOR_CURL_BIND
    if (!missing.isEmpty()) {
        api.Failure = QStringLiteral("The HTTP library %1 lacks %2.").arg(QLatin1String(CurlLibrary), missing.join(QStringLiteral(", ")));
        return api;
    }
    // This runs inside the initialisation of the static in Curl(), hence once and before any
    // handle exists.
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

// The loaded library; raises EHttpError when it cannot be loaded.
const TCurl& Curl()
{
    static const TCurl api = LoadCurl();  // loaded once, also with several threads asking
    // The failure is kept with the table, so each later call throws the same text without another
    // attempt to load.
    if (!api.Failure.isEmpty())
        throw EHttpError(api.Failure);
    return api;
}


// The host as the error texts name it; the whole address when it has none.
QString HostForText(const QString& url)
{
    QString scheme, host;
    return HttpUrlParts(url, scheme, host) ? host : url;
}

QString TooLargeText(const QString& host, qint64 limit)
{
    // Rounds up to whole units of 1,048,576 bytes, so a small limit does not read as 0 MB: a limit
    // of 1,500,000 gives 2,548,575 / 1,048,576 = 2.
    const qint64 mib = qint64(1) << 20;
    return QStringLiteral("The answer from %1 is larger than %2 MB.").arg(host).arg((limit + mib - 1) / mib);
}

QString DeadlineText(const QString& host, int milliseconds)
{
    // Whole seconds are named as such: 1000 gives "1 second", 30000 "30 seconds", while 1500 stays
    // "1500 milliseconds".
    QString span = QStringLiteral("%1 milliseconds").arg(milliseconds);
    if (milliseconds == 1000)
        span = QStringLiteral("1 second");
    else if (milliseconds % 1000 == 0)
        span = QStringLiteral("%1 seconds").arg(milliseconds / 1000);
    return QStringLiteral("The request to %1 did not finish within %2.").arg(host, span);
}

bool SameHeaderName(const QByteArray& a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The step through uchar keeps a byte above 0x7F from being sign-extended into a different
        // character where char is signed.
        if (AsciiLowerChar(char16_t(uchar(a[i]))) != AsciiLowerChar(b[i].unicode()))
            return false;
    }
    return true;
}

// One request: an easy handle driven through a multi handle of its own, so that the
// loop can look at the idle time-outs and a cancel request between steps.
struct Transfer {
    // These three are owned here and stay null until Setup makes them, so the destructor also
    // cleans up after a Setup that threw halfway.
    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    curl_slist* HeaderList = nullptr;
    // libcurl keeps the address of this buffer, so it has to live as long as the easy handle.
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    QByteArray Body;
    qint64 BodyPos = 0;
    // -1 stands for a length not known beforehand; the end of the body then shows only when a read
    // yields nothing.
    qint64 BodySize = -1;
    // Both devices are borrowed and must outlive Run. Without a Source the body comes from Body;
    // without a Sink the answer goes to Response.Body.
    QIODevice* Source = nullptr;
    QIODevice* Sink = nullptr;

    THttpResponse Response;
    THttpProgressProc Progress;
    // An exception must not travel through libcurl's C code, so the progress callback parks it
    // here and Finish throws it again.
    std::exception_ptr CallbackError;
    QString DeviceError;

    // All three are in milliseconds, and 0 or less switches the limit off. The first two bound the
    // idle time, Deadline the whole request.
    int SendTimeout = 0;
    int AnswerTimeout = 0;
    int Deadline = 0;
    SteadyClock::time_point Started = SteadyClock::now();
    qint64 AnswerLimit = 0;
    qint64 Received = 0;
    QString Host;
    // False until the connection stands; up to then the idle limits are not applied and libcurl's
    // connect time-out does that work.
    bool Connected = false;
    // Selects the idle limit: SendTimeout while false, AnswerTimeout once true. It starts true for
    // requests without a body.
    bool BodySent = true;
    SteadyClock::time_point LastActivity = SteadyClock::now();

    std::atomic<bool> CancelRequested{false};
    bool Done = false;
    CURLcode Result = CURLE_OK;
    QString Failure;

    Transfer() = default;
    // libcurl holds pointers to this object and its error buffer, and a copy would release the
    // same handles twice.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    ~Transfer()
    {
        // The easy handle must leave the multi handle before either is cleaned up. The header list
        // goes last, because the easy handle refers to it without a copy.
        if (Multi && Easy)
            Curl().multi_remove_handle(Multi, Easy);
        if (Easy)
            Curl().easy_cleanup(Easy);
        if (Multi)
            Curl().multi_cleanup(Multi);
        if (HeaderList)
            Curl().slist_free_all(HeaderList);
    }

    // Restarts the idle clock. The progress callback does not call it, since libcurl also invokes
    // that one when no bytes move.
    void Touch() { LastActivity = SteadyClock::now(); }

    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->Touch();
        const qint64 room = qint64(size * count);
        qint64 got = 0;
        if (t->Source) {
            got = t->Source->read(buffer, room);
            if (got < 0) {
                t->DeviceError = QStringLiteral("The data to send could not be read: %1.").arg(t->Source->errorString());
                return CURL_READFUNC_ABORT;
            }
        } else {
            got = std::min(room, qint64(t->Body.size()) - t->BodyPos);
            if (got > 0)
                memcpy(buffer, t->Body.constData() + t->BodyPos, size_t(got));
        }
        t->BodyPos += got;
        // With a known length the body counts as sent along with its last byte, as libcurl need
        // not ask again: for 100,000 bytes read as 65,536 and 34,464, the second call sets the
        // flag. Otherwise the read of 0 bytes, which also tells libcurl that the body is over,
        // sets it.
        if (got == 0 || (t->BodySize >= 0 && t->BodyPos >= t->BodySize))
            t->BodySent = true;
        return size_t(got);
    }

    static size_t WriteCallback(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->Touch();
        const qint64 bytes = qint64(size * count);
        // The bytes arrive decoded, a piece at a time, so the count bounds what a
        // compressed answer may grow to as well.
        t->Received += bytes;
        // Returning a count other than the one received makes libcurl abort. An answer of exactly
        // the limit passes; the piece that crosses it is not stored, but earlier pieces are
        // already in the sink or the body.
        if (t->AnswerLimit > 0 && t->Received > t->AnswerLimit) {
            t->Failure = TooLargeText(t->Host, t->AnswerLimit);
            return 0;
        }
        if (t->Sink) {
            if (t->Sink->write(data, bytes) != bytes) {
                t->DeviceError = QStringLiteral("The answer could not be written: %1.").arg(t->Sink->errorString());
                return 0;
            }
        } else {
            t->Response.Body.append(data, bytes);
        }
        return size_t(bytes);
    }

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        t->Touch();
        const size_t bytes = size * count;
        QByteArray line(data, qsizetype(bytes));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            t->Response.Headers.clear();  // a new answer begins (after a 100 Continue, say)
        } else if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            // Lines without a name before a colon are skipped. Repeated headers stay as separate
            // entries in the order they came.
            if (colon > 0)
                t->Response.Headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        return bytes;
    }

    static int ProgressCallback(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto* t = static_cast<Transfer*>(self);
        // Looks for a cancel while multi_perform is still busy; Run looks again between its steps.
        if (t->CancelRequested.load()) {
            t->Failure = QStringLiteral("The request was cancelled.");
            return 1;
        }
        if (!t->Progress)
            return 0;
        try {
            THttpProgress p;
            p.DownloadTotal = dlTotal;
            p.Downloaded = dlNow;
            p.UploadTotal = ulTotal;
            p.Uploaded = ulNow;
            // A handler that answers false ends the transfer with no Failure set, so Finish
            // reports libcurl's own text for the abort.
            return t->Progress(p) ? 0 : 1;
        } catch (...) {
            t->CallbackError = std::current_exception();
            return 1;
        }
    }

    static int PrereqCallback(void* self, char*, char*, int, int)
    {
        // libcurl calls this when the connection is ready and the request is about to go out, so
        // the time spent connecting does not count as idle.
        auto* t = static_cast<Transfer*>(self);
        t->Connected = true;
        t->Touch();
        return CURL_PREREQFUNC_OK;
    }

    void AddHeader(const QByteArray& line)
    {
        // On failure slist_append returns null and leaves the old list intact, so HeaderList is
        // replaced only after the check and the destructor can still free it.
        curl_slist* next = Curl().slist_append(HeaderList, line.constData());
        if (!next)
            throw EHttpError(QStringLiteral("The HTTP client ran out of memory."));
        HeaderList = next;
    }

    void Setup(const THttpClient& client, const std::vector<std::pair<QString, QString>>& headers,
               const QString& method, const QString& url, bool withBody)
    {
        Curl();  // the library, loaded now when this is the first request
        Easy = Curl().easy_init();
        Multi = Curl().multi_init();
        if (!Easy || !Multi)
            throw EHttpError(QStringLiteral("The HTTP client could not be started."));

        // The settings are copied, so Run never reads the client, which the caller may change or
        // destroy while an asynchronous request is under way.
        SendTimeout = client.SendTimeout();
        AnswerTimeout = client.AnswerTimeout();
        Deadline = client.Deadline();
        AnswerLimit = client.AnswerLimit();
        Host = HostForText(url);

        const QByteArray urlBytes = url.toUtf8();
        Curl().easy_setopt(Easy, CURLOPT_URL, urlBytes.constData());  // copied by curl
        // The path goes out as given: squashing "/x/.." into "/" would send the request
        // to another resource.
        Curl().easy_setopt(Easy, CURLOPT_PATH_AS_IS, 1L);
        // Requests also run on helper threads, where libcurl must not use signals for its
        // time-outs.
        Curl().easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(Easy, CURLOPT_ERRORBUFFER, ErrorBuffer);
        Curl().easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is not followed: the caller receives the 3xx status and the Location header.
        Curl().easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
        // To libcurl 0 means its built-in connect time-out, not an unlimited wait; negative
        // settings become 0 as well.
        Curl().easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(0, client.ConnectTimeout())));
        Curl().easy_setopt(Easy, CURLOPT_ACCEPT_ENCODING, "");
        Curl().easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &WriteCallback);
        Curl().easy_setopt(Easy, CURLOPT_WRITEDATA, this);
        Curl().easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &HeaderCallback);
        Curl().easy_setopt(Easy, CURLOPT_HEADERDATA, this);
        Curl().easy_setopt(Easy, CURLOPT_PREREQFUNCTION, &PrereqCallback);
        Curl().easy_setopt(Easy, CURLOPT_PREREQDATA, this);
        Curl().easy_setopt(Easy, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
        Curl().easy_setopt(Easy, CURLOPT_XFERINFODATA, this);
        // Without this libcurl would not call ProgressCallback, which serves the cancel check even
        // when no progress handler is set.
        Curl().easy_setopt(Easy, CURLOPT_NOPROGRESS, 0L);

        const QByteArray verb = method.toUtf8();
        if (withBody) {
            BodySent = false;
            // The POST option is what makes libcurl take a body from ReadCallback. For other
            // verbs, PUT for one, only the word in the request line is then replaced.
            Curl().easy_setopt(Easy, CURLOPT_POST, 1L);
            Curl().easy_setopt(Easy, CURLOPT_READFUNCTION, &ReadCallback);
            Curl().easy_setopt(Easy, CURLOPT_READDATA, this);
            Curl().easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(BodySize));
            // For an empty body ReadCallback may not be called at all, and the wait for the answer
            // would then be measured against SendTimeout.
            if (BodySize == 0)
                BodySent = true;
            if (verb != "POST")
                Curl().easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, verb.constData());
        } else if (verb == "GET") {
            Curl().easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
        } else {
            // Replacing the verb alone would leave libcurl waiting for the body that a HEAD answer
            // announces but does not carry.
            if (verb == "HEAD")
                Curl().easy_setopt(Easy, CURLOPT_NOBODY, 1L);
            Curl().easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, verb.constData());
        }

        bool hasContentType = false;
        for (const auto& [name, value] : headers) {
            // A line break would start another header inside the request, and a colon in the name
            // would end the name early. Colons in the value are fine.
            if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char(':'))
                || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
                throw EHttpError(QStringLiteral("The request header \"%1\" holds a line break or a colon in the wrong place.").arg(name));
            if (SameTextAscii(name, u"Content-Type"))
                hasContentType = true;
            // "Name;" is curl's way of sending a header with an empty value.
            AddHeader(value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8());
        }
        // A name with nothing after its colon tells libcurl to leave out the header it would
        // otherwise add itself.
        AddHeader("Expect:");  // no 100-continue round trip before a body
        if (withBody && !hasContentType)
            AddHeader("Content-Type:");  // no form type that the caller did not ask for
        Curl().easy_setopt(Easy, CURLOPT_HTTPHEADER, HeaderList);

        if (Curl().multi_add_handle(Multi, Easy) != CURLM_OK)
            throw EHttpError(QStringLiteral("The HTTP client could not be started."));
        // The deadline and the idle clock start at the same moment, after the set-up, so the
        // deadline covers name lookup and connecting too.
        Touch();
        Started = LastActivity;
    }

    // Drives the transfer until it ends, fails a time-out or is cancelled.
    void Run()
    {
        // Each round lets libcurl work, then looks for the end, a cancel, the deadline and the
        // idle limit, in that order: a transfer that finishes in the same round as its deadline
        // passes counts as finished. Failures are only recorded, for Finish to throw.
        for (;;) {
            int running = 0;
            const CURLMcode mc = Curl().multi_perform(Multi, &running);
            if (mc != CURLM_OK) {
                Failure = QString::fromUtf8(Curl().multi_strerror(mc));
                return;
            }
            int queued = 0;
            while (CURLMsg* msg = Curl().multi_info_read(Multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    Done = true;
                    Result = msg->data.result;
                }
            }
            if (Done)
                return;
            if (CancelRequested.load()) {
                Failure = QStringLiteral("The request was cancelled.");
                return;
            }
            // The wait is at most 100 ms, cut to the nearest limit: with 4950 of 5000 ms of the
            // deadline spent it falls to 50, and with 1970 of 2000 ms idle to 30.
            int wait = 100;
            if (Deadline > 0) {
                const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - Started).count();
                if (spent >= Deadline) {
                    Failure = DeadlineText(Host, Deadline);
                    return;
                }
                wait = int(std::min<qint64>(wait, Deadline - spent));
            }
            if (Connected) {
                const int limit = BodySent ? AnswerTimeout : SendTimeout;
                if (limit > 0) {
                    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - LastActivity).count();
                    if (idle >= limit) {
                        Failure = BodySent
                            ? QStringLiteral("Operation timed out: no answer from the server for %1 milliseconds").arg(limit)
                            : QStringLiteral("Operation timed out: the request could not be sent for %1 milliseconds").arg(limit);
                        return;
                    }
                    wait = int(std::min<qint64>(wait, limit - idle));
                }
            }
            // Returns early when a socket is ready or when Cancel wakes the handle.
            Curl().multi_poll(Multi, nullptr, 0, std::max(wait, 1), nullptr);
        }
    }

    THttpResponse Finish()
    {
        // Failure comes first because Run can stop while Result is still CURLE_OK, and because its
        // text says more than libcurl's for an abort that a callback caused.
        if (!Failure.isEmpty())
            throw EHttpError(Failure);
        if (CallbackError)
            std::rethrow_exception(CallbackError);
        if (Result != CURLE_OK) {
            // A device that failed raises EFileError, so the caller can tell it from trouble with
            // the network.
            if (!DeviceError.isEmpty())
                throw EFileError(DeviceError);
            const QString text = ErrorBuffer[0] ? QString::fromUtf8(ErrorBuffer).trimmed()
                                                : QString::fromUtf8(Curl().easy_strerror(Result));
            throw EHttpError(text);
        }
        long code = 0;
        // The option writes a long, hence the variable's type. Statuses such as 404 or 500 are no
        // errors here and reach the caller in Status.
        Curl().easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &code);
        Response.Status = int(code);
        // The response is moved out, so Finish gives it only once.
        return std::move(Response);
    }
};

bool MethodCarriesBody(const QString& method)
{
    // These two carry a body even when it is empty. The comparison is case-sensitive.
    return method == QLatin1String("POST") || method == QLatin1String("PUT");
}

}  // namespace

// ---- THttpResponse -----------------------------------------------------------

QString THttpResponse::Header(QStringView name) const
{
    // The first of several equal names wins. A missing header and an empty one both give an empty
    // string; HasHeader tells them apart.
    for (const auto& [key, value] : Headers) {
        if (SameHeaderName(key, name))
            return QString::fromLatin1(value);
    }
    return {};
}

bool THttpResponse::HasHeader(QStringView name) const
{
    return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return SameHeaderName(h.first, name); });
}

// ---- THttpClient -------------------------------------------------------------

THttpClient::THttpClient() = default;
THttpClient::~THttpClient() = default;
THttpClient::THttpClient(const THttpClient&) = default;
THttpClient& THttpClient::operator=(const THttpClient&) = default;

void THttpClient::SetHeader(const QString& name, const QString& value)
{
    // A name already present, whatever its case, keeps its place and spelling and gets the new
    // value, so repeated calls add no second header.
    for (auto& header : FHeaders) {
        if (SameTextAscii(header.first, name)) {
            header.second = value;
            return;
        }
    }
    FHeaders.emplace_back(name, value);
}

void THttpClient::RemoveHeader(const QString& name)
{
    std::erase_if(FHeaders, [&](const auto& h) { return SameTextAscii(h.first, name); });
}

QString THttpClient::Header(const QString& name) const
{
    for (const auto& header : FHeaders) {
        if (SameTextAscii(header.first, name))
            return header.second;
    }
    return {};
}

THttpResponse THttpClient::Send(const QString& method, const QString& url, const QByteArray& body)
{
    Transfer t;
    t.Body = body;
    t.BodySize = body.size();
    t.Progress = FProgress;
    // A non-empty body is sent with any method: a GET with one goes the POST way in Setup and gets
    // its verb back through CUSTOMREQUEST.
    t.Setup(*this, FHeaders, method, url, MethodCarriesBody(method) || !body.isEmpty());
    t.Run();
    return t.Finish();
}

THttpResponse THttpClient::SendStream(const QString& method, const QString& url, QIODevice* bodySource,
                                      QIODevice* answerSink)
{
    Transfer t;
    t.Source = bodySource;
    t.Sink = answerSink;
    t.Progress = FProgress;
    const bool withBody = bodySource != nullptr || MethodCarriesBody(method);
    // Only what lies after the current position is sent: a device of 1000 bytes standing at 200
    // gives 800. A sequential device cannot tell its size.
    if (bodySource)
        t.BodySize = bodySource->isSequential() ? -1 : bodySource->size() - bodySource->pos();
    else
        t.BodySize = 0;
    t.Setup(*this, FHeaders, method, url, withBody);
    t.Run();
    return t.Finish();
}

// ---- THttpAsyncGet -----------------------------------------------------------

struct THttpAsyncGet::State {
    Transfer Work;
    std::thread Thread;
    // Set as the thread's last step, after Run; from then on a join does not wait for the network.
    std::atomic<bool> Completed{false};
    std::mutex Lock;  // over Thread (joining) and the one-time result
    bool Finished = false;
    THttpResponse Response;
    std::exception_ptr Error;
};

std::unique_ptr<THttpAsyncGet> THttpClient::GetAsync(const QString& url) const
{
    auto state = std::make_shared<THttpAsyncGet::State>();
    state->Work.BodySize = 0;
    // Done before the thread starts, so a library that cannot be loaded or a bad header throws
    // here, to the caller of GetAsync.
    state->Work.Setup(*this, FHeaders, QStringLiteral("GET"), url, false);
    // A plain pointer is enough for the thread, as the destructor of THttpAsyncGet joins it before
    // letting go of the state.
    THttpAsyncGet::State* raw = state.get();
    state->Thread = std::thread([raw] {
        raw->Work.Run();
        raw->Completed.store(true);
    });
    return std::unique_ptr<THttpAsyncGet>(new THttpAsyncGet(std::move(state)));
}

THttpAsyncGet::THttpAsyncGet(std::shared_ptr<State> state) : FState(std::move(state)) {}

THttpAsyncGet::~THttpAsyncGet()
{
    // Must come before the join, which would otherwise last until the transfer ended by itself.
    Cancel();
    std::lock_guard guard(FState->Lock);
    if (FState->Thread.joinable())
        FState->Thread.join();
}

bool THttpAsyncGet::Completed() const
{
    return FState->Completed.load();
}

void THttpAsyncGet::Cancel()
{
    // Takes no lock on purpose of order: Result holds Lock while it joins, and a Cancel waiting
    // for that lock could not stop the transfer.
    if (FState->Completed.load())
        return;
    // The flag is set before the wake-up, so the loop finds it when multi_poll returns, without
    // waiting out the rest of its 100 ms. multi_wakeup may be called from another thread.
    FState->Work.CancelRequested.store(true);
    Curl().multi_wakeup(FState->Work.Multi);
}

THttpResponse THttpAsyncGet::Result()
{
    std::lock_guard guard(FState->Lock);
    if (FState->Thread.joinable())
        FState->Thread.join();
    // Finish may run only once, so its response or exception is kept; later calls return a copy of
    // the same response or throw the same error.
    if (!FState->Finished) {
        FState->Finished = true;
        try {
            FState->Response = FState->Work.Finish();
        } catch (...) {
            FState->Error = std::current_exception();
        }
    }
    if (FState->Error)
        std::rethrow_exception(FState->Error);
    return FState->Response;
}

// ---- addresses ---------------------------------------------------------------

bool HttpUrlParts(const QString& url, QString& scheme, QString& host)
{
    // Throws EHttpError when the library cannot be loaded, before the output strings are touched.
    Curl();
    scheme.clear();
    host.clear();
    CURLU* handle = Curl().url();
    if (!handle)
        return false;
    const QByteArray bytes = url.toUtf8();
    // The same reading the transfer itself makes of its address.
    bool ok = Curl().url_set(handle, CURLUPART_URL, bytes.constData(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME)
        == CURLUE_OK;
    char* part = nullptr;
    if (ok && Curl().url_get(handle, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        scheme = QString::fromUtf8(part).toLower();
        Curl().free(part);
    } else {
        ok = false;
    }
    // The strings belong to libcurl and are released with its own free; the reset keeps the freed
    // scheme from being taken for a host.
    part = nullptr;
    if (ok && Curl().url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = QString::fromUtf8(part);
        Curl().free(part);
        // An IPv6 host comes in brackets, which are cut off: "[::1]" becomes "::1".
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
    } else {
        ok = false;
    }
    Curl().url_cleanup(handle);
    // An address that parses but names no host also gives false, and scheme may then be filled all
    // the same.
    return ok && !host.isEmpty();
}

}  // namespace pelidor
