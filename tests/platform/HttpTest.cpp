/*
 * Drives THttpClient against servers on the loopback address and compares what the server received
 * and what the caller got back. A FixtureServer gives prepared answers, which may be delayed,
 * trickled, dropped or compressed, and records the requests; SilentListener and ClosedPort supply
 * the ends that never answer or no longer exist. Failures are expected as EHttpError, often with
 * their exact text, so a changed message breaks tests here. Settings stay on a client from one
 * request to the next, so within a test the order of the setter calls matters.
 */
#include "platform/Http.h"

#include "fixtures/FixtureServer.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// A socket that listens on 127.0.0.1 but never accepts: connections complete in the
// kernel, nothing is ever read and nothing is answered.
class SilentListener {
public:
    // The port is left at 0, so the kernel picks a free one at bind, and getsockname reads it back
    // in network byte order. The backlog of 4 has room for the connections of a test, which stay
    // in the queue because nobody accepts them.
    SilentListener()
    {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(FSocket, 4);
        socklen_t size = sizeof address;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &size);
        FPort = ntohs(address.sin_port);
    }
    ~SilentListener() { close(FSocket); }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/silent").arg(FPort); }

private:
    int FSocket = -1;
    int FPort = 0;
};

// The port of a server that has stopped: nothing listens there any more.
int ClosedPort()
{
    FixtureServer server;
    // The port is read before the server is destroyed at the end of the function, so the number
    // outlives the listener.
    return server.Port();
}

// The CRC-32 that the gzip trailer asks for, taken a byte at a time through a table. The bits are
// in reflected order, lowest first, which is why everything shifts right; the text "123456789"
// gives 0xCBF43926.
quint32 Crc32(const QByteArray& bytes)
{
    // Built by the lambda on the first call and kept for later ones. Each entry is the remainder
    // of one byte value after its eight single-bit steps.
    static const auto kTable = [] {
        std::array<quint32, 256> table{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return table;
    }();
    // Starting with all bits set makes leading zero bytes count; from 0 they would leave the value
    // at 0. The inversion at the end belongs to the same definition.
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes)
        crc = kTable[(crc ^ uchar(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first, as gzip stores its numbers: 0x01020304 is appended as 04 03 02 01.
void AppendLittleEndian(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// The bytes as a gzip stream: header, raw deflate (the zlib stream of qCompress without
// its length, header and checksum), CRC-32 and size.
QByteArray Gzip(const QByteArray& bytes)
{
    // qCompress puts the uncompressed length in four bytes before the zlib stream; mid(4) drops
    // them.
    const QByteArray zlib = qCompress(bytes, 9).mid(4);
    // The length of 10 must be given: the header holds zero bytes, and a plain C string would end
    // after the third byte.
    QByteArray out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\xFF", 10);
    // Two bytes of zlib header go from the front and four of Adler-32 from the end, six in all.
    out += zlib.mid(2, zlib.size() - 6);
    AppendLittleEndian(out, Crc32(bytes));
    AppendLittleEndian(out, quint32(bytes.size()));
    return out;
}

// The body is already compressed here, so Body.size() of the result is the size on the wire, not
// that of the text. The header is what tells the client to decode it.
FixtureAnswer GzipAnswer(const QByteArray& bytes)
{
    FixtureAnswer answer = FixtureAnswer::Text(200, Gzip(bytes));
    answer.Headers = {{QStringLiteral("Content-Encoding"), QStringLiteral("gzip")}};
    return answer;
}

// Runs the request and gives the message of the EHttpError it raises (empty when none).
template <class F>
QString HttpFailure(F request)
{
    // Only EHttpError is turned into text; an exception of another type leaves the function and
    // fails the test.
    try {
        request();
    } catch (const EHttpError& e) {
        return e.Message();
    }
    return {};
}

}  // namespace

TEST(HttpClient, SendsMethodPathHeadersAndBodyAndReadsTheAnswer)
{
    FixtureServer server;
    FixtureAnswer answer = FixtureAnswer::Json(201, R"({"ok":true})");
    answer.Headers = {{QStringLiteral("Retry-After"), QStringLiteral("7")}};
    server.SetDefault(answer);

    struct Case {
        QString Method;
        QByteArray Body;
        bool BodyExpected;
    };
    const Case cases[] = {
        {QStringLiteral("GET"), {}, false},
        {QStringLiteral("POST"), "{\"a\":1}", true},
        {QStringLiteral("POST"), {}, true},  // an empty POST still says Content-Length: 0
        {QStringLiteral("PUT"), "x\xC3\xA4y", true},
        {QStringLiteral("DELETE"), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Method.toStdString());
        // The server is shared by the cases, so its record is emptied for the count of one request
        // below to hold. The client is new in each case and brings no headers along.
        server.ClearRequests();
        THttpClient client;
        client.SetHeader(QStringLiteral("X-Test"), QStringLiteral("one"));
        client.SetHeader(QStringLiteral("x-test"), QStringLiteral("two"));  // replaces, whatever the case
        client.SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        // The escaped slash and the plus sign must arrive as written: decoding %2F would split one
        // path segment into two.
        const THttpResponse response = client.Send(c.Method, server.BaseUrl() + "/api/v1/items%2Fx?q=a+b", c.Body);

        EXPECT_EQ(response.Status, 201);
        EXPECT_EQ(response.Body, QByteArray(R"({"ok":true})"));
        EXPECT_EQ(response.Header(u"retry-after"), QStringLiteral("7"));
        EXPECT_EQ(response.Header(u"CONTENT-TYPE"), QStringLiteral("application/json"));
        EXPECT_TRUE(response.Header(u"X-Missing").isEmpty());

        ASSERT_EQ(server.RequestCount(), 1);
        const FixtureRequest request = server.LastRequest();
        EXPECT_EQ(request.Method, c.Method);
        EXPECT_EQ(request.Path, QStringLiteral("/api/v1/items%2Fx?q=a+b"));
        EXPECT_EQ(request.Header(u"X-Test"), QStringLiteral("two"));
        EXPECT_EQ(request.Body, c.Body);
        EXPECT_EQ(request.HasHeader(u"Content-Length"), c.BodyExpected);
        // With an Expect header the client would wait for the server's consent before it sends the
        // body.
        EXPECT_FALSE(request.HasHeader(u"Expect"));
        EXPECT_FALSE(request.Header(u"Accept-Encoding").isEmpty());
    }
}

TEST(HttpClient, StreamsBodiesFromAndIntoDevices)
{
    FixtureServer server;
    // The marks every 997 bytes change their letter ('a' at 0, 'j' at 997), so a lost, doubled or
    // swapped piece shows in the comparison, which a uniform filling could hide.
    QByteArray big(300000, 'z');
    for (int i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    server.On(QStringLiteral("GET"), QStringLiteral("/file"), FixtureAnswer::Text(200, big, QStringLiteral("application/octet-stream")));
    server.On(QStringLiteral("PUT"), QStringLiteral("/file"), FixtureAnswer::Json(200, "{}"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    THttpClient client;
    std::vector<THttpProgress> seen;
    // Returning true lets the transfer go on; false would stop it.
    client.SetProgress([&](const THttpProgress& p) {
        seen.push_back(p);
        return true;
    });
    {
        // The block ends the life of the sink, which flushes and closes the file before it is read
        // back.
        QFile sink(path);
        ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
        const THttpResponse response = client.Get(server.BaseUrl() + "/file", &sink);
        EXPECT_EQ(response.Status, 200);
        // The bytes went to the device, so the response keeps none of them.
        EXPECT_TRUE(response.Body.isEmpty());
    }
    EXPECT_EQ(ReadFileBytes(path), big);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().Downloaded, big.size());

    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    client.SetHeader(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    const THttpResponse response = client.SendStream(QStringLiteral("PUT"), server.BaseUrl() + "/file", &source, nullptr);
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(server.LastRequest().Body, big);
    // The length comes from the device, so the body goes out with its size of 300000 stated.
    EXPECT_EQ(server.LastRequest().Header(u"Content-Length"), QString::number(big.size()));
}

TEST(HttpClient, DecodesCompressedAnswers)
{
    FixtureServer server;
    const QByteArray text = QByteArray("compressed answer ").repeated(200);
    FixtureAnswer answer = FixtureAnswer::Text(200, qCompress(text).mid(4));  // a zlib stream is HTTP deflate
    answer.Headers = {{QStringLiteral("Content-Encoding"), QStringLiteral("deflate")}};
    server.SetDefault(answer);
    const THttpResponse response = THttpClient().Send(QStringLiteral("GET"), server.BaseUrl() + "/z");
    EXPECT_EQ(response.Body, text);
}

TEST(HttpClient, ProgressCallbackStopsTheTransfer)
{
    FixtureServer server;
    server.SetDefault(FixtureAnswer::Text(200, QByteArray(200000, 'x'), QStringLiteral("text/plain")));

    THttpClient client;
    // A false from the callback reaches the caller as an EHttpError, like a failure of the
    // transfer.
    client.SetProgress([](const THttpProgress&) { return false; });
    EXPECT_THROW(client.Send(QStringLiteral("GET"), server.BaseUrl() + "/"), EHttpError);

    // An exception of the callback comes back as itself.
    client.SetProgress([](const THttpProgress&) -> bool { throw EAbort(); });
    EXPECT_THROW(client.Send(QStringLiteral("GET"), server.BaseUrl() + "/"), EAbort);
}

TEST(HttpClient, TransportFailuresRaiseWithTheClientsText)
{
    THttpClient client;
    client.SetConnectTimeout(2000);
    try {
        client.Send(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()));
        // FAIL returns from the test, so a request that wrongly succeeds ends it here.
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_STREQ(e.ClassName(), "EHttpError");
    }

    FixtureServer server;
    server.SetDefault(FixtureAnswer::Dropped());
    try {
        client.Send(QStringLiteral("GET"), server.BaseUrl() + "/");
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Empty reply from server"));
    }

    EXPECT_THROW(client.Send(QStringLiteral("GET"), QStringLiteral("ftp://127.0.0.1/")), EHttpError);

    // The line break would end this header and start a second one. SetHeader takes the value and
    // Send raises; as the header stays on the client, this check comes last.
    client.SetHeader(QStringLiteral("X-Bad"), QStringLiteral("a\r\nInjected: yes"));
    EXPECT_THROW(client.Send(QStringLiteral("GET"), server.BaseUrl() + "/"), EHttpError);
}

TEST(HttpClient, AnswerAndSendTimeoutsEndAStalledRequest)
{
    SilentListener silent;
    THttpClient client;
    // The connection itself succeeds, as the kernel completes it, so the limit that strikes is the
    // one for the answer.
    client.SetAnswerTimeout(100);
    try {
        client.Send(QStringLiteral("GET"), silent.Url());
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("no answer from the server for 100 milliseconds")))
            << e.what();
    }

    // Nobody reads: the body stops moving once the socket buffers are full.
    client.SetSendTimeout(150);
    // Raised from 100 so that the send limit of 150 is the one that ends the next request.
    client.SetAnswerTimeout(10000);
    try {
        // 32 MiB is meant to be far more than the socket buffers on both sides take up.
        client.Send(QStringLiteral("PUT"), silent.Url(), QByteArray(32 * 1024 * 1024, 'b'));
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("could not be sent for 150 milliseconds"))) << e.what();
    }

    // A delayed fixture answer inside the time-out arrives.
    FixtureServer server;
    FixtureAnswer slow = FixtureAnswer::Json(200, "{}");
    slow.DelayMs = 50;
    server.SetDefault(slow);
    client.SetAnswerTimeout(5000);
    EXPECT_EQ(client.Send(QStringLiteral("GET"), server.BaseUrl() + "/").Status, 200);
}

TEST(HttpClient, AsyncGetCompletesAndCanBeCancelled)
{
    FixtureServer server;
    server.On(QStringLiteral("GET"), QStringLiteral("/fast"), FixtureAnswer::Json(200, R"({"n":1})"));
    FixtureAnswer slow = FixtureAnswer::Json(200, "{}");
    // Twenty seconds is much longer than the three allowed after Cancel, so a completion in that
    // time comes from the cancelling and not from the answer.
    slow.DelayMs = 20000;
    server.On(QStringLiteral("GET"), QStringLiteral("/slow"), slow);

    THttpClient client;
    client.SetHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer t"));
    auto fast = client.GetAsync(server.BaseUrl() + "/fast");
    ASSERT_TRUE(WaitUntil([&] { return fast->Completed(); }));
    const THttpResponse response = fast->Result();
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body, QByteArray(R"({"n":1})"));
    EXPECT_EQ(server.LastRequest().Header(u"Authorization"), QStringLiteral("Bearer t"));

    auto pending = client.GetAsync(server.BaseUrl() + "/slow");
    // The count includes the /fast request, so 2 means that /slow has reached the server and the
    // cancel meets a transfer under way.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 2; }));
    EXPECT_FALSE(pending->Completed());
    pending->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return pending->Completed(); }, 3000));
    try {
        pending->Result();
        FAIL() << "no error";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The request was cancelled."));
    }

    // Dropping a running request cancels it and waits for its thread.
    auto abandoned = client.GetAsync(server.BaseUrl() + "/slow");
    abandoned.reset();

    auto failed = client.GetAsync(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()));
    // Result is called without waiting for Completed first: it waits for the end itself and raises
    // the failure in the calling thread.
    EXPECT_THROW(failed->Result(), EHttpError);
}

TEST(HttpClient, UrlPartsAreReadAsTheTransferReadsThem)
{
    struct Case {
        const char* Url;
        bool Ok;
        const char* Scheme;
        const char* Host;
    };
    // What stands before an @ is user information, so the host of the fourth case is evil.example
    // although the address seems to begin with 127.0.0.1. Schemes come back in lower case and IPv6
    // hosts without their brackets.
    const Case cases[] = {
        {"https://pelidor.example/api", true, "https", "pelidor.example"},
        {"HTTP://127.0.0.1:8080/x", true, "http", "127.0.0.1"},
        {"http://[::1]:9/", true, "http", "::1"},
        {"http://127.0.0.1@evil.example/", true, "http", "evil.example"},
        {"pelidor.example/api", true, "http", "pelidor.example"},  // no scheme: plain http is assumed
        {"ftp://files.example/", true, "ftp", "files.example"},
        {"", false, "", ""},
        {"http://", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Url);
        QString scheme, host;
        EXPECT_EQ(HttpUrlParts(QString::fromLatin1(c.Url), scheme, host), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(scheme, QString::fromLatin1(c.Scheme));
            EXPECT_EQ(host, QString::fromLatin1(c.Host));
        }
    }
}

TEST(HttpClient, AnswersAreBoundedByTheirDecodedSize)
{
    constexpr qint64 kLimit = 256 * 1024;
    // The limit is a quarter of a megabyte, which the message rounds up to 1.
    const QString tooLarge = QStringLiteral("The answer from 127.0.0.1 is larger than 1 MB.");
    FixtureServer server;
    const QByteArray exact(kLimit, 'a');
    server.On(QStringLiteral("GET"), QStringLiteral("/exact"), FixtureAnswer::Text(200, exact));
    // One byte over the limit, next to /exact, which just fits: the limit itself is still allowed.
    server.On(QStringLiteral("GET"), QStringLiteral("/over"), FixtureAnswer::Text(200, exact + 'b'));
    server.On(QStringLiteral("GET"), QStringLiteral("/small-gzip"), GzipAnswer(exact));
    // 8 KB on the wire that inflate to 8 MiB: only the decoded count can see it.
    const FixtureAnswer bomb = GzipAnswer(QByteArray(8 << 20, '\0'));
    // Makes sure the compressed body stays below 32 KB, so that a count of the received bytes
    // could not trip the limit in its place.
    ASSERT_LT(bomb.Body.size(), kLimit / 8);
    server.On(QStringLiteral("GET"), QStringLiteral("/bomb"), bomb);

    THttpClient client;
    EXPECT_EQ(client.AnswerLimit(), kHttpDefaultAnswerLimit);
    client.SetAnswerLimit(kLimit);
    const QString base = server.BaseUrl();

    // Kept in the response.
    EXPECT_EQ(client.Send(QStringLiteral("GET"), base + "/exact").Body, exact);
    EXPECT_EQ(client.Send(QStringLiteral("GET"), base + "/small-gzip").Body, exact);
    for (const char* path : {"/over", "/bomb"})
        EXPECT_EQ(HttpFailure([&] { client.Send(QStringLiteral("GET"), base + path); }), tooLarge) << path;

    // Streamed into a device: the device never gets more than the limit.
    for (const char* path : {"/over", "/bomb"}) {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        EXPECT_EQ(HttpFailure([&] { client.Get(base + path, &sink); }), tooLarge) << path;
        EXPECT_LE(sink.size(), kLimit) << path;
    }

    // The text counts whole MB, rounded up; 0 lifts the limit.
    client.SetAnswerLimit(3 * 1024 * 1024 + 1);
    // 3 MiB and one byte is named as 4 MB. The 8 MiB answer is over this limit as well.
    EXPECT_EQ(HttpFailure([&] { client.Send(QStringLiteral("GET"), base + "/bomb"); }),
              QStringLiteral("The answer from 127.0.0.1 is larger than 4 MB."));
    client.SetAnswerLimit(0);
    EXPECT_EQ(client.Send(QStringLiteral("GET"), base + "/bomb").Body.size(), 8 << 20);
}

TEST(HttpClient, ADeadlineEndsAnAnswerThatTrickles)
{
    FixtureServer server;
    FixtureAnswer trickle = FixtureAnswer::Text(200, QByteArray(500, 't'));
    trickle.TrickleMs = 20;  // never silent for long: the answer time-out alone would wait ten seconds
    server.On(QStringLiteral("GET"), QStringLiteral("/trickle"), trickle);
    server.On(QStringLiteral("GET"), QStringLiteral("/fast"), FixtureAnswer::Json(200, "{}"));

    THttpClient client;
    client.SetAnswerTimeout(1000);
    // Zero means that no deadline is set.
    EXPECT_EQ(client.Deadline(), 0);
    client.SetDeadline(300);
    EXPECT_EQ(HttpFailure([&] { client.Send(QStringLiteral("GET"), server.BaseUrl() + "/trickle"); }),
              QStringLiteral("The request to 127.0.0.1 did not finish within 300 milliseconds."));
    // The deadline is counted for each request anew, so the client still works after one that ran
    // out of time.
    EXPECT_EQ(client.Send(QStringLiteral("GET"), server.BaseUrl() + "/fast").Status, 200);

    // The same for a GET on a helper thread; whole seconds are named as seconds.
    client.SetDeadline(1000);
    auto get = client.GetAsync(server.BaseUrl() + "/trickle");
    EXPECT_EQ(HttpFailure([&] { get->Result(); }),
              QStringLiteral("The request to 127.0.0.1 did not finish within 1 second."));
}

TEST(HttpClient, DotSegmentsReachTheServerAsSent)
{
    FixtureServer server;
    server.SetDefault(FixtureAnswer::Json(200, "{}"));
    THttpClient client;
    // Removing dot segments, as URL handling commonly does, would make the first path
    // /api/v1/customer-items/ and the second /api/v1/, so a DELETE meant for one item would
    // address something above it. The third would shrink to /api/v1/y?q=.. in the same way.
    for (const char* path : {"/api/v1/customer-items/.", "/api/v1/customer-items/..", "/api/v1/./x/../y?q=.."}) {
        client.Send(QStringLiteral("DELETE"), server.BaseUrl() + path);
        EXPECT_EQ(server.LastRequest().Path, QString::fromLatin1(path));
    }
}
