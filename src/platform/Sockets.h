#pragma once
// TCP over POSIX sockets with bounded waits: connect with a time-out, send and receive
// with per-call time-outs (SO_SNDTIMEO / SO_RCVTIMEO), a listener on all IPv4 addresses
// that accepts with a time-out, and the IPv4 facts of this computer (its interfaces and
// the source address of its default route). Every failure is an ESocketError carrying a
// sentence; a send or receive that returns 0 or less is an answer, not an exception.

#include "platform/Errors.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace pelidor {

class ESocketError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ESocketError"; }
};

// One connected TCP socket, closed when destroyed. Moves, never copies.
class TTcpSocket {
public:
    TTcpSocket() = default;
    explicit TTcpSocket(int fd) : FFd(fd) {}
    ~TTcpSocket() { Close(); }
    TTcpSocket(TTcpSocket&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
    TTcpSocket& operator=(TTcpSocket&& other) noexcept;
    TTcpSocket(const TTcpSocket&) = delete;
    TTcpSocket& operator=(const TTcpSocket&) = delete;

    // Resolves the host (name or address) and connects to the first address that answers
    // within the time-out. Raises ESocketError.
    static TTcpSocket Connect(const QString& host, int port, int timeoutMs);

    bool IsOpen() const { return FFd >= 0; }
    int Handle() const { return FFd; }
    void Close();
    // Milliseconds each blocking send or receive may wait (0: no limit).
    void SetTimeouts(int sendMs, int receiveMs);

    // One send or receive call: the count moved, 0 when the peer closed, -1 on an error
    // or a time-out.
    qint64 SendSome(const void* data, qint64 count);
    qint64 ReceiveSome(void* data, qint64 count);
    // All bytes or false.
    bool SendExactly(const void* data, qint64 count);
    bool ReceiveExactly(void* data, qint64 count);
    // All bytes within totalMs from the call, however the peer spreads them, or false.
    bool ReceiveExactlyWithin(void* data, qint64 count, int totalMs);

private:
    int FFd = -1;
};

// Listens on all IPv4 addresses of a port (SO_REUSEADDR, so that a port freed a moment ago
// can be taken again; a port that another program listens on is still refused).
class TTcpListener {
public:
    TTcpListener() = default;
    ~TTcpListener();
    TTcpListener(const TTcpListener&) = delete;
    TTcpListener& operator=(const TTcpListener&) = delete;

    // Raises ESocketError with the system's sentence ("Address already in use.").
    void Listen(int port);
    void Close();
    bool IsListening() const { return FFd >= 0; }
    // The port actually bound (for port 0).
    int Port() const;

    // Waits up to the time for a connection: true with the socket and the peer's IPv4
    // address (host byte order) when one came, false when none came in time. Raises
    // ESocketError when waiting fails.
    bool Accept(int timeoutMs, TTcpSocket& socket, quint32& peer);

private:
    int FFd = -1;
};

// An IPv4 network of one interface that is up: address and mask in host byte order.
struct TIpv4Net {
    quint32 Address = 0;
    quint32 Mask = 0;
};
std::vector<TIpv4Net> LocalIpv4Networks();

// The first IPv4 address of the name as dotted text; empty when it does not resolve.
QString ResolveIpv4(const QString& name);
// The source address of the default route (a UDP socket connected to a public address,
// nothing sent), dotted; empty when there is no route.
QString DefaultRouteIpv4();
QString Ipv4Text(quint32 address);

}  // namespace pelidor
