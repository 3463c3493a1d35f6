// The local speed-test protocol on a free loopback port, with the serving side's second
// shortened to 20 ms: a whole test between two copies, the hello's checks, the time
// limits, the limit of eight connections, the listener's start and stop, and what this
// computer tells the user to type.

#include "SpeedSupport.h"
#include "apps/speed/SpeedRules.h"
#include "core/Basics.h"

#include <QElapsedTimer>
#include <cerrno>

using namespace pelidor;
using namespace pelidor::test;
using K = TSpeedNoteKind;

namespace {

class SpeedLocal : public SpeedTestBase {
protected:
    void Listen()
    {
        QString error;
        ASSERT_TRUE(StartPartnerListener(error)) << error.toStdString();
    }
    TTcpSocket Open(char mode, quint8 seconds)
    {
        TTcpSocket s = TTcpSocket::Connect(QStringLiteral("127.0.0.1"), SpeedTimings().Port, 1000);
        s.SetTimeouts(3000, 3000);
        const QByteArray hello = MakeHello(mode, seconds);
        EXPECT_TRUE(s.SendExactly(hello.constData(), hello.size()));
        return s;
    }
    // Milliseconds until the server ends the connection (reading everything it sends).
    static qint64 MsUntilClosed(TTcpSocket& s)
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<char> buffer(kJunkSize);
        while (s.ReceiveSome(buffer.data(), kJunkSize) > 0) {
        }
        return timer.elapsed();
    }
    NoteLog Log;
};

}  // namespace

TEST_F(SpeedLocal, AWholeTestAgainstAnotherCopy)
{
    Listen();
    auto test = StartSpeedTest(QStringLiteral(" 127.0.0.1 "), Log.Notify());
    ASSERT_TRUE(PumpUntil([this] { return Log.Done(); }, 15000));
    const std::vector<K> shape{K::snStage, K::snInfo,  K::snPing,   K::snStageDone, K::snStage, K::snSample,
                               K::snStageDone, K::snStage, K::snSample, K::snStageDone, K::snDone};
    EXPECT_EQ(Log.Shape(), shape);
    EXPECT_EQ(Log.Of(K::snInfo).front().Text, QStringLiteral("Pelidorion on 127.0.0.1"));
    // 21 exchanges, 20 counted, numbered 1 to 20.
    const auto pings = Log.Of(K::snPing);
    ASSERT_EQ(pings.size(), 20u);
    EXPECT_EQ(pings.front().Seconds, 1);
    EXPECT_EQ(pings.back().Seconds, 20);
    const auto done = Log.Of(K::snStageDone);
    EXPECT_GT(done[1].Value, 100);  // loopback moves far more than 100 Mb/s
    EXPECT_GT(done[2].Value, 100);
}

TEST_F(SpeedLocal, NobodyListeningEndsThePingWithTheReachText)
{
    auto test = StartSpeedTest(QStringLiteral("127.0.0.1"), Log.Notify());
    ASSERT_TRUE(PumpUntil([this] { return Log.Done(); }, 5000));
    const std::vector<K> shape{K::snStage, K::snError, K::snDone};
    EXPECT_EQ(Log.Shape(), shape);
    EXPECT_TRUE(Log.Of(K::snError)[0].Text.startsWith(QStringLiteral(
        "Could not reach Pelidorion on 127.0.0.1 (port 47201). Is \"Let other computers test against this one\" on "
        "there, and its firewall allowing it? (")))
        << Log.Of(K::snError)[0].Text.toStdString();
}

TEST_F(SpeedLocal, ABadHelloIsClosedWithoutAWord)
{
    Listen();
    for (const QByteArray& hello : {QByteArray("PLSPEEDXD\x0c", 10), QByteArray("PLSPEED1X\x0c", 10)}) {
        TTcpSocket s = TTcpSocket::Connect(QStringLiteral("127.0.0.1"), SpeedTimings().Port, 1000);
        s.SetTimeouts(2000, 2000);
        ASSERT_TRUE(s.SendExactly(hello.constData(), hello.size()));
        char byte;
        EXPECT_EQ(s.ReceiveSome(&byte, 1), 0) << hello.constData();
    }
}

TEST_F(SpeedLocal, AHelloTrickledByteByByteIsCutOffWhenItsWholeTimeIsOver)
{
    // Each byte comes well inside the wait of one receive, but the hello as a whole does not.
    TSpeedTimings t = ShortTimings();
    t.ServeTimeoutMs = 5000;
    t.HelloMs = 300;
    pelidor::testing::SetSpeedTimings(t);
    Listen();
    TTcpSocket s = TTcpSocket::Connect(QStringLiteral("127.0.0.1"), t.Port, 1000);
    const QByteArray hello = MakeHello('P', 12);
    // One byte at a time with a pause of 100 ms (a receive that waits) between them: nine
    // bytes take longer than the whole hello may, and the tenth is never sent.
    const auto closed = [&s](int waitMs) {
        s.SetTimeouts(1000, waitMs);
        char byte;
        const qint64 n = s.ReceiveSome(&byte, 1);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    };
    bool ended = false;
    for (int i = 0; i < kHelloSize - 1 && !ended; ++i)
        ended = s.SendSome(hello.constData() + i, 1) != 1 || closed(100);
    EXPECT_TRUE(ended || closed(3000));
    EXPECT_TRUE(PumpUntil([] { return PartnerClientCount() == 0; }, 3000));
}

TEST_F(SpeedLocal, SecondsOfTheHelloBoundEachMode)
{
    Listen();
    // 20 ms a second: 255 is cut to 30 (600 ms); 0 sends nothing; an upload is heard 200 ms longer.
    TTcpSocket longDown = Open('D', 255);
    const qint64 d255 = MsUntilClosed(longDown);
    EXPECT_GE(d255, 550);
    EXPECT_LT(d255, 1500);
    TTcpSocket noDown = Open('D', 0);
    EXPECT_LT(MsUntilClosed(noDown), 300);
    TTcpSocket noUp = Open('U', 0);
    const qint64 u0 = MsUntilClosed(noUp);
    EXPECT_GE(u0, 150);
    EXPECT_LT(u0, 1000);
    // A ping connection is echoed whatever the seconds say, until its own limit.
    TTcpSocket ping = Open('P', 0);
    char message[8] = {5, 0, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(ping.SendExactly(message, 8));
    char answer[8] = {};
    ASSERT_TRUE(ping.ReceiveExactly(answer, 8));
    EXPECT_EQ(QByteArray(answer, 8), QByteArray(message, 8));
}

TEST_F(SpeedLocal, ANinthConnectionIsClosedAtOnce)
{
    Listen();
    std::vector<TTcpSocket> served;
    for (int i = 0; i < 8; ++i)
        served.push_back(Open('P', 12));
    // Each of the eight answers, so all are being served.
    for (TTcpSocket& s : served) {
        char message[8] = {1};
        ASSERT_TRUE(s.SendExactly(message, 8));
        ASSERT_TRUE(s.ReceiveExactly(message, 8));
    }
    EXPECT_EQ(PartnerClientCount(), 8);
    TTcpSocket ninth = Open('P', 12);
    char message[8] = {1};
    ninth.SendExactly(message, 8);
    EXPECT_LE(ninth.ReceiveSome(message, 8), 0);
    // Once one ends, a new one is served again.
    served.pop_back();
    ASSERT_TRUE(PumpUntil([] { return PartnerClientCount() == 7; }, 2000));
    TTcpSocket again = Open('P', 12);
    ASSERT_TRUE(again.SendExactly(message, 8));
    EXPECT_TRUE(again.ReceiveExactly(message, 8));
}

TEST_F(SpeedLocal, APeerFromElsewhereIsClosedAtOnceAndLoggedOnceAMinute)
{
    SetLogPath(Env.Path(QStringLiteral("pelidor.log")));
    pelidor::testing::SetPartnerPeerRule([](quint32) { return false; });
    Listen();
    for (int i = 0; i < 3; ++i) {
        TTcpSocket s = Open('D', 12);
        char byte;
        EXPECT_LE(s.ReceiveSome(&byte, 1), 0);  // not a byte sent
    }
    EXPECT_EQ(PartnerClientCount(), 0);
    StopPartnerListener();
    pelidor::testing::SetPartnerPeerRule({});
    SetLogPath(QString());
    QFile log(Env.Path(QStringLiteral("pelidor.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("Speed test: refused a connection from 127.0.0.1: not on a local network")), 1)
        << text.toStdString();
}

TEST_F(SpeedLocal, ListenerStartsOnceAndStopsSafely)
{
    StopPartnerListener();  // nothing listens: only the flag
    EXPECT_FALSE(PartnerListenerActive());
    Listen();
    Listen();
    EXPECT_TRUE(PartnerListenerActive());
    EXPECT_EQ(SpeedThreadCount(), 1);
    StopPartnerListener();
    EXPECT_FALSE(PartnerListenerActive());
    EXPECT_EQ(SpeedThreadCount(), 0);
    // The port may be taken again at once.
    Listen();
    StopPartnerListener();

    // A port another program listens on is refused with the system's sentence.
    TTcpListener other;
    other.Listen(SpeedTimings().Port);
    QString error;
    EXPECT_FALSE(StartPartnerListener(error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(PartnerListenerActive());
}

TEST_F(SpeedLocal, AddressToTypeOnTheOtherComputer)
{
    EXPECT_EQ(LocalIPv4AddressOf(QString()), QString());
    // A name that gives only loopback shows the default route's source address (or none).
    EXPECT_EQ(LocalIPv4AddressOf(QStringLiteral("localhost")), DefaultRouteIpv4());
    EXPECT_FALSE(LocalIPv4AddressOf(QStringLiteral("localhost")).startsWith(QStringLiteral("127.")));
    QString name;
    LocalIPv4Address(name);
    EXPECT_FALSE(name.isEmpty());
}
