/*
 * Tests the speed between two computers on a local network, with both sides of the exchange here.
 * The serving side accepts connections on one thread, checks the peer and gives each accepted one
 * a detached thread, which reads a hello and then sends, echoes or receives by its mode letter.
 * The testing side connects with the matching letter and times round trips or counts bytes. Stop
 * flags and atomic counters are what the threads share; the serving loops look at the flags
 * between socket calls.
 */
#include "apps/speed/SpeedLocal.h"

#include "apps/speed/SpeedRules.h"
#include "apps/speed/SpeedRun.h"
#include "core/Basics.h"
#include "platform/Env.h"

#include <QDateTime>
#include <chrono>
#include <memory>
#include <thread>

namespace pelidor {

using namespace speed;

namespace {

using SteadyClock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is set, so time limits hold.
qint64 MsSince(SteadyClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

std::atomic<bool> ListenerStopping{false};
std::atomic<int> PartnerClients{0};

bool ServingStops()
{
    return ListenerStopping.load() || SpeedTestsStopping.load();
}

// One served connection, on a thread of its own that ends by itself.
void ServePartner(TTcpSocket socket)
{
    const TSpeedTimings& t = SpeedTimings();
    // Bounds a single send or receive, because the loops below check the clock and the stop flags
    // only between calls.
    socket.SetTimeouts(t.ServeTimeoutMs, t.ServeTimeoutMs);
    QByteArray hello(kHelloSize, '\0');
    char mode = 0;
    int seconds = 0;
    // The hello as a whole, not each of its bytes: a peer that trickles it ends in time.
    if (!socket.ReceiveExactlyWithin(hello.data(), kHelloSize, t.HelloMs) || !ReadHello(hello, mode, seconds))
        return;
    // Widened before multiplying, so the product is worked out in 64 bits.
    const qint64 limit = qint64(seconds) * t.ServeSecondMs;
    const auto start = SteadyClock::now();
    switch (mode) {
    case 'D': {
        const char* junk = JunkBuffer();
        while (!ServingStops() && MsSince(start) < limit) {
            if (socket.SendSome(junk, kJunkSize) < 1)
                return;
        }
        return;
    }
    case 'P': {
        // Eight bytes match the message LocalPing sends. The time limit here is EchoMs, not the
        // seconds from the hello.
        char echo[8];
        while (!ServingStops() && MsSince(start) < t.EchoMs) {
            if (!socket.ReceiveExactly(echo, 8) || !socket.SendExactly(echo, 8))
                return;
        }
        return;
    }
    case 'U': {
        std::unique_ptr<char[]> buffer(new char[kJunkSize]);
        // The data is thrown away, as the sending side does the counting. The grace keeps this end
        // reading past the asked time, so the sender can finish first.
        while (!ServingStops() && MsSince(start) < limit + t.UploadGraceMs) {
            if (socket.ReceiveSome(buffer.get(), kJunkSize) < 1)
                return;
        }
        return;
    }
    default:
        return;
    }
}

std::atomic<qint64> LastRefusalLog{0};
std::function<bool(quint32)> PeerRule;  // set by tests only, while no listener runs

bool ServesPeer(quint32 peer)
{
    return PeerRule ? PeerRule(peer) : IsLocalNetworkPeer(peer, LocalIpv4Networks());
}

// A log line for a refused peer, at most one a minute.
void LogRefused(quint32 peer)
{
    std::atomic<qint64>& lastLog = LastRefusalLog;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 last = lastLog.load();
    // Zero means nothing was logged yet. After a line at second 0, a refusal at second 30 is
    // silent and one at second 60 is logged.
    if (last != 0 && now - last < 60000)
        return;
    // Fails if another thread stored its time since the load; that thread then writes the line.
    if (!lastLog.compare_exchange_strong(last, now))
        return;
    WriteLog(QStringLiteral("Speed test: refused a connection from %1: not on a local network").arg(Ipv4Text(peer)));
}

class TPartnerListener {
public:
    explicit TPartnerListener(std::unique_ptr<TTcpListener> socket) : FSocket(std::move(socket))
    {
        FThread = std::thread([this] { Execute(); });
    }
    ~TPartnerListener()
    {
        // The thread uses the members through this, so it must be joined before they go. The wait
        // lasts until Execute next looks at the flag, which can take a whole accept wait.
        FTerminated.store(true);
        if (FThread.joinable())
            FThread.join();
    }

private:
    void Execute()
    {
        const TSpeedTimings& t = SpeedTimings();
        while (!ServingStops() && !FTerminated.load()) {
            TTcpSocket socket;
            quint32 peer = 0;
            try {
                if (!FSocket->Accept(t.AcceptWaitMs, socket, peer))
                    continue;
            } catch (const std::exception&) {
                // Keeps an accept that fails again and again from spinning the loop.
                Pause(200);
                continue;
            }
            if (!ServesPeer(peer)) {
                LogRefused(peer);
                continue;  // closed as it goes out of scope
            }
            // With eight connections being served, a ninth is dropped without a reply.
            if (PartnerClients.load() >= 8)
                continue;
            // Counted here, before the next accept, so that the limit holds exactly.
            PartnerClients.fetch_add(1);
            // Raised before the thread starts, so it never runs uncounted.
            SpeedThreads.fetch_add(1);
            std::thread([s = std::move(socket)]() mutable {
                // An exception leaving a thread's function would end the whole program, and the
                // two counters below would not be lowered.
                try {
                    ServePartner(std::move(s));
                } catch (...) {
                }
                PartnerClients.fetch_sub(1);
                SpeedThreads.fetch_sub(1);
            }).detach();
        }
    }

    // Declared first and therefore destroyed last of the members.
    TSpeedThreadCount FCount;
    std::unique_ptr<TTcpListener> FSocket;
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

std::unique_ptr<TPartnerListener> ActiveListener;

}  // namespace

bool StartPartnerListener(QString& error)
{
    if (ActiveListener)
        return true;
    auto socket = std::make_unique<TTcpListener>();
    try {
        // Listening starts on the caller's thread, so a failure can be returned as an error before
        // any thread exists.
        socket->Listen(SpeedTimings().Port);
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
        return false;
    }
    // Must be cleared before the listener is made, or Execute could see the old stop and end at
    // once.
    ListenerStopping.store(false);
    ActiveListener = std::make_unique<TPartnerListener>(std::move(socket));
    return true;
}

void StopPartnerListener()
{
    // The flag also tells the detached serving threads to end. The reset joins only the accepting
    // thread, so PartnerClientCount may stay above zero for a while after this returns.
    ListenerStopping.store(true);
    ActiveListener.reset();
}

bool PartnerListenerActive()
{
    return ActiveListener != nullptr;
}

int PartnerClientCount()
{
    return PartnerClients.load();
}

QString LocalIPv4AddressOf(const QString& name)
{
    if (name.isEmpty())
        return {};
    QString address = ResolveIpv4(name);
    // A computer's own name can resolve to a loopback address, which other computers cannot use to
    // reach it.
    if (address.isEmpty() || address == QLatin1String("0.0.0.0") || address.startsWith(QLatin1String("127.")))
        address = DefaultRouteIpv4();
    return address;
}

QString LocalIPv4Address(QString& name)
{
    name = Env::ComputerName();
    return LocalIPv4AddressOf(name);
}

namespace testing {

void SetPartnerPeerRule(std::function<bool(quint32 peer)> rule)
{
    PeerRule = std::move(rule);
    // Lets the next refusal be logged at once, whatever came before.
    LastRefusalLog.store(0);
}

}  // namespace testing

// ---- the testing side ---------------------------------------------------------------------

TTcpSocket TSpeedRun::OpenPartner(char mode)
{
    const TSpeedTimings& t = SpeedTimings();
    TTcpSocket socket = TTcpSocket::Connect(FHost, t.Port, t.ConnectMs);
    socket.SetTimeouts(t.TransferMs, t.TransferMs);
    // Asks for 12 seconds in every mode. A failure here or in sending leaves as an exception:
    // LocalPing turns it into a note, LocalTransfer passes it on to its caller.
    const QByteArray hello = MakeHello(mode, 12);
    if (!socket.SendExactly(hello.constData(), hello.size()))
        throw ESocketError(QStringLiteral("The other computer closed the connection."));
    return socket;
}

void TSpeedRun::LocalPing()
{
    TTcpSocket socket;
    try {
        socket = OpenPartner('P');
    } catch (const std::exception& e) {
        Post(TSpeedNoteKind::snError, TSpeedStage::ssPing, 0, 0, 0,
             QStringLiteral("Could not reach Pelidorion on %1 (port %2). Is \"Let other computers test against this one\" "
                            "on there, and its firewall allowing it? (%3)")
                 .arg(FHost)
                 .arg(kSpeedPort)
                 .arg(ExceptionMessage(e)));
        return;
    }
    Post(TSpeedNoteKind::snInfo, TSpeedStage::ssPing, 0, 0, 0, QStringLiteral("Pelidorion on ") + FHost);
    std::vector<double> pings;
    // Twenty-one round trips, of which the first is not counted, so a slow start does not distort
    // the 20 that are.
    for (int i = 0; i <= 20; ++i) {
        if (StopRequested())
            return;
        char message[8] = {char(i & 0xFF), 0, 0, 0, 0, 0, 0, 0};
        const auto start = SteadyClock::now();
        // The reply overwrites the message and is not compared with it; only the time until all
        // eight bytes are back matters.
        if (!socket.SendExactly(message, 8) || !socket.ReceiveExactly(message, 8)) {
            Post(TSpeedNoteKind::snError, TSpeedStage::ssPing, 0, 0, 0, QStringLiteral("The other computer stopped answering."));
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
        if (i > 0) {
            pings.push_back(ms);
            Post(TSpeedNoteKind::snPing, TSpeedStage::ssPing, ms, 0, i);
        }
        Pause(SpeedTimings().PingPauseMs);
    }
    Post(TSpeedNoteKind::snStageDone, TSpeedStage::ssPing, MedianOf(pings), JitterOf(pings));
    // Reached only after all round trips; a stop or an error returns earlier and leaves the flag
    // as it was.
    FPingOk = true;
}

void TSpeedRun::LocalTransfer(bool upload)
{
    TTcpSocket socket = OpenPartner(upload ? 'U' : 'D');
    // Sending uses the shared junk, so only a download needs memory of its own.
    std::unique_ptr<char[]> buffer(upload ? nullptr : new char[kJunkSize]);
    const char* junk = JunkBuffer();
    while (!StageOver() && !StopRequested()) {
        const qint64 n = upload ? socket.SendSome(junk, kJunkSize) : socket.ReceiveSome(buffer.get(), kJunkSize);
        if (n <= 0)
            break;
        // Asked again because the stage may have ended during the blocking call; bytes that arrive
        // too late would raise the measured speed.
        if (!StageOver())
            AddBytes(n);
    }
}

}  // namespace pelidor
