#pragma once
// The HTTP client: one request at a time, synchronous on the calling thread, over
// libcurl. A client holds the settings (time-outs, headers, progress callback); every
// request makes its own transfer from them, so one client may send any number of
// requests in turn. GetAsync starts a GET on a helper thread that the caller polls and
// may cancel.
//
// An answer is bounded twice: by its size (the decoded bytes, counted as they arrive, so a
// compressed answer cannot inflate past the limit) and, when the caller sets one, by an
// overall deadline that a server trickling bytes cannot stretch. The path of an address is
// sent as given: "." and ".." segments are not squashed into another path.

#include "platform/Errors.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;

namespace pelidor {

// A request that did not get an answer: no connection, name not found, time-out,
// secure-channel failure, broken transfer, cancelled. The message is the transport's
// own error text.
class EHttpError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EHttpError"; }
};

// 64 MiB: the answer limit of a client until it sets another.
inline constexpr qint64 kHttpDefaultAnswerLimit = qint64(64) << 20;

class THttpResponse {
public:
    int Status = 0;
    // The answer's headers in the order received (those of the final answer only).
    std::vector<std::pair<QByteArray, QByteArray>> Headers;
    // The body; empty when the body was streamed into a device.
    QByteArray Body;

    // The first header of that name, compared without regard to ASCII case; empty when missing.
    QString Header(QStringView name) const;
    bool HasHeader(QStringView name) const;
    QString BodyText() const { return QString::fromUtf8(Body); }
};

struct THttpProgress {
    qint64 DownloadTotal = 0;  // 0 while unknown
    qint64 Downloaded = 0;
    qint64 UploadTotal = 0;
    qint64 Uploaded = 0;
};
// Called while a transfer runs. Returning false stops it with EHttpError; an exception
// thrown here stops it too and is raised again by the request.
using THttpProgressProc = std::function<bool(const THttpProgress&)>;

class THttpAsyncGet;

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&);
    THttpClient& operator=(const THttpClient&);

    // Milliseconds; 0 means no limit. Connect covers name lookup, connection and the
    // secure handshake. Send limits each pause while the request body is being sent;
    // answer limits each pause while waiting for the answer and while receiving it.
    void SetConnectTimeout(int milliseconds) { FConnectTimeout = milliseconds; }
    void SetSendTimeout(int milliseconds) { FSendTimeout = milliseconds; }
    void SetAnswerTimeout(int milliseconds) { FAnswerTimeout = milliseconds; }
    int ConnectTimeout() const { return FConnectTimeout; }
    int SendTimeout() const { return FSendTimeout; }
    int AnswerTimeout() const { return FAnswerTimeout; }
    // Milliseconds for the whole request, from its start to the last byte of the answer;
    // 0 (the default) means none.
    void SetDeadline(int milliseconds) { FDeadline = milliseconds; }
    int Deadline() const { return FDeadline; }
    // The most bytes of answer body (after decoding) that a request takes, kept or streamed
    // into a device; 0 means no limit. A larger answer ends the request with EHttpError.
    void SetAnswerLimit(qint64 bytes) { FAnswerLimit = bytes; }
    qint64 AnswerLimit() const { return FAnswerLimit; }

    // Request headers; setting a name again (any case) replaces its value.
    void SetHeader(const QString& name, const QString& value);
    void RemoveHeader(const QString& name);
    QString Header(const QString& name) const;  // empty when not set

    void SetProgress(THttpProgressProc progress) { FProgress = std::move(progress); }

    // Sends the method (upper case as given: GET, POST, PUT, DELETE or another) to the
    // address. POST and PUT always carry the body (also an empty one); other methods
    // carry it when it is not empty. Raises EHttpError when no answer arrives; every
    // status is an answer.
    THttpResponse Send(const QString& method, const QString& url, const QByteArray& body = {});
    // The same with the request body read from a device (null: no body) and the answer's
    // body written into a device (null: kept in the response). A device that fails stops
    // the transfer with EHttpError.
    THttpResponse SendStream(const QString& method, const QString& url, QIODevice* bodySource,
                             QIODevice* answerSink);
    THttpResponse Get(const QString& url, QIODevice* answerSink = nullptr)
    {
        return SendStream(QStringLiteral("GET"), url, nullptr, answerSink);
    }

    // Starts a GET on a helper thread with this client's settings (not its progress callback).
    std::unique_ptr<THttpAsyncGet> GetAsync(const QString& url) const;

private:
    friend class THttpAsyncGet;
    int FConnectTimeout = 60000;
    int FSendTimeout = 30000;
    int FAnswerTimeout = 30000;
    int FDeadline = 0;
    qint64 FAnswerLimit = kHttpDefaultAnswerLimit;
    std::vector<std::pair<QString, QString>> FHeaders;
    THttpProgressProc FProgress;
};

// A GET running on its own helper thread. Destroying it cancels the request and waits
// for the thread.
class THttpAsyncGet {
public:
    ~THttpAsyncGet();
    THttpAsyncGet(const THttpAsyncGet&) = delete;
    THttpAsyncGet& operator=(const THttpAsyncGet&) = delete;

    // True once the request has ended: answered, failed or cancelled.
    bool Completed() const;
    // Asks the request to stop; it completes soon after with "The request was cancelled.".
    void Cancel();
    // Waits for completion, then gives the answer or raises the EHttpError of the failure.
    THttpResponse Result();

private:
    friend class THttpClient;
    struct State;
    explicit THttpAsyncGet(std::shared_ptr<State> state);
    std::shared_ptr<State> FState;
};

// The scheme (lower case) and host of an address as the HTTP client reads it (an IPv6
// host without brackets); false when the address cannot be read.
bool HttpUrlParts(const QString& url, QString& scheme, QString& host);

}  // namespace pelidor
