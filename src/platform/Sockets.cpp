/*
 * Wraps POSIX TCP sockets in owning objects and answers a few questions about this computer's IPv4
 * setup. A connected TTcpSocket comes from Connect or from TTcpListener::Accept, and its
 * destructor closes the descriptor. Waits with a time limit of their own go through WaitFor, while
 * plain sends and receives block for as long as SetTimeouts allows. Calls interrupted by a signal
 * are repeated, so callers do not see EINTR from them. IPv4 addresses are handed out in host byte
 * order or as dotted text.
 */
#include "platform/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pelidor {

namespace {

// The system's text of an error as a sentence.
QString ErrorSentence(int error)
{
    QString text = QString::fromLocal8Bit(strerror(error));
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// Splits milliseconds into whole seconds and the rest in microseconds: 1500 becomes 1 s and 500000
// µs.
timeval ToTimeval(int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Waits for the descriptor; 1 ready, 0 time-out, -1 error (errno set). Restarted after signals.
int WaitFor(int fd, short events, int timeoutMs)
{
    // A result of 1 means only that poll has something to report. That includes an error or a
    // hang-up, so the caller must still look at the outcome of the next call or at SO_ERROR.
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

}  // namespace

TTcpSocket& TTcpSocket::operator=(TTcpSocket&& other) noexcept
{
    // Without this test, assigning a socket to itself would close the very descriptor it should
    // keep. The source is set to -1 afterwards so that its destructor does not close the
    // descriptor a second time.
    if (this != &other) {
        Close();
        FFd = other.FFd;
        other.FFd = -1;
    }
    return *this;
}

void TTcpSocket::Close()
{
    if (FFd >= 0) {
        ::close(FFd);
        // Marks the object as closed, so that a second Close, or the destructor after it, does
        // nothing. The system may already have given the same number to another file.
        FFd = -1;
    }
}

void TTcpSocket::SetTimeouts(int sendMs, int receiveMs)
{
    const timeval s = ToTimeval(sendMs);
    const timeval r = ToTimeval(receiveMs);
    ::setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &s, sizeof s);
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
}

// Tries the resolved IPv4 addresses in order, each on a non-blocking socket, since a blocking
// connect could not be held to timeoutMs. The limit counts for each address: with three silent
// addresses and 5000 ms the call can take 15 seconds, plus the time for resolving the name. The
// socket is returned in blocking mode, which the time-outs of SetTimeouts need.
TTcpSocket TTcpSocket::Connect(const QString& host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = host.toUtf8();
    const QByteArray service = QByteArray::number(port);
    const int rc = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (rc != 0 || !found)
        throw ESocketError(QStringLiteral("The name %1 could not be resolved: %2.").arg(host, QString::fromLocal8Bit(gai_strerror(rc))));
    // Only a start value; each failed attempt replaces it, so the exception tells why the last
    // address failed.
    int lastError = ECONNREFUSED;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // Owns the descriptor from here on, so every "continue" below closes it. The error is
        // saved before that, because closing may change errno.
        TTcpSocket socket(fd);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                lastError = errno;
                continue;
            }
            // The descriptor becomes writable when the attempt ends, whether it succeeded or
            // failed; SO_ERROR below tells which.
            const int w = WaitFor(fd, POLLOUT, timeoutMs);
            if (w <= 0) {
                lastError = w == 0 ? ETIMEDOUT : errno;
                continue;
            }
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                lastError = soError;
                continue;
            }
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Turns off the delay that gathers small writes into larger packets, so short messages
        // leave at once.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::freeaddrinfo(found);
        return socket;
    }
    ::freeaddrinfo(found);
    throw ESocketError(ErrorSentence(lastError));
}

qint64 TTcpSocket::SendSome(const void* data, qint64 count)
{
    for (;;) {
        // With MSG_NOSIGNAL, sending to a peer that has closed gives -1 with EPIPE instead of a
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(FFd, data, size_t(count), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

qint64 TTcpSocket::ReceiveSome(void* data, qint64 count)
{
    for (;;) {
        const ssize_t n = ::recv(FFd, data, size_t(count), 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// One send may take only part of the data, so the loop goes on from where it stopped. After false,
// some bytes may already be on their way, so sending the whole block again could repeat them.
bool TTcpSocket::SendExactly(const void* data, qint64 count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const qint64 n = SendSome(p, count);
        if (n <= 0)
            return false;
        p += n;
        count -= n;
    }
    return true;
}

// The receive time-out applies to each piece, so a peer that sends slowly can stretch the whole
// call far beyond it; ReceiveExactlyWithin bounds the total. After false, the start of the buffer
// may already be filled.
bool TTcpSocket::ReceiveExactly(void* data, qint64 count)
{
    char* p = static_cast<char*>(data);
    while (count > 0) {
        const qint64 n = ReceiveSome(p, count);
        if (n <= 0)
            return false;
        p += n;
        count -= n;
    }
    return true;
}

bool TTcpSocket::ReceiveExactlyWithin(void* data, qint64 count, int totalMs)
{
    using namespace std::chrono;
    // A fixed end on the steady clock, which setting the system time does not move. With totalMs
    // 1000 and a first piece after 300 ms, the next wait gets 700 ms.
    const steady_clock::time_point end = steady_clock::now() + milliseconds(totalMs);
    char* p = static_cast<char*>(data);
    while (count > 0) {
        const qint64 left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        // The check for 0 or less must come first, because poll takes a negative time-out as "wait
        // for ever".
        if (left <= 0 || WaitFor(FFd, POLLIN, int(left)) != 1)
            return false;
        const qint64 n = ReceiveSome(p, count);
        if (n <= 0)
            return false;
        p += n;
        count -= n;
    }
    return true;
}

// ---- TTcpListener -------------------------------------------------------------------

TTcpListener::~TTcpListener()
{
    Close();
}

void TTcpListener::Close()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

void TTcpListener::Listen(int port)
{
    // An earlier listener is given up first, so if this call fails the object listens on nothing.
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw ESocketError(ErrorSentence(errno));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(quint16(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        // Saved before the close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw ESocketError(ErrorSentence(error));
    }
    // Set only after both bind and listen succeeded, so IsListening is not true for a half-made
    // listener.
    FFd = fd;
}

int TTcpListener::Port() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // 0 stands for "not listening" or a failed query.
    if (FFd < 0 || ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

bool TTcpListener::Accept(int timeoutMs, TTcpSocket& socket, quint32& peer)
{
    const int w = WaitFor(FFd, POLLIN, timeoutMs);
    if (w < 0)
        throw ESocketError(ErrorSentence(errno));
    if (w == 0)
        return false;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int fd = ::accept4(FFd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
    if (fd < 0) {
        // The connection can vanish between the wait and the accept. That counts as "none came",
        // so false may be returned before the time is up and the caller can simply wait again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR)
            return false;
        throw ESocketError(ErrorSentence(errno));
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The assignment closes any connection that the caller's object still held.
    socket = TTcpSocket(fd);
    peer = a.sin_family == AF_INET ? ntohl(a.sin_addr.s_addr) : 0;
    return true;
}

// ---- this computer ------------------------------------------------------------------

std::vector<TIpv4Net> LocalIpv4Networks()
{
    std::vector<TIpv4Net> nets;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return nets;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Some interfaces have no address at all, so the pointer is tested before its family.
        // Loopback is not filtered out and appears in the list when it is up.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask || !(i->ifa_flags & IFF_UP))
            continue;
        TIpv4Net net;
        net.Address = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        net.Mask = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        nets.push_back(net);
    }
    ::freeifaddrs(list);
    return nets;
}

QString Ipv4Text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address >> 24).arg((address >> 16) & 0xFF).arg((address >> 8) & 0xFF).arg(address & 0xFF);
}

QString ResolveIpv4(const QString& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty name is turned away before the resolver is asked. The AF_INET hint limits the
    // results to IPv4, which makes the cast below valid.
    if (name.isEmpty() || ::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    const quint32 address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return Ipv4Text(address);
}

QString DefaultRouteIpv4()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(53);
    a.sin_addr.s_addr = htonl(0x08080808);  // a public address; nothing is sent to it
    QString text;
    // Connecting a UDP socket only makes the system choose a route and with it a local address,
    // which getsockname then reads.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != 0)
            text = Ipv4Text(ntohl(local.sin_addr.s_addr));
    }
    ::close(fd);
    return text;
}

}  // namespace pelidor
