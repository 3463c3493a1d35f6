// The speed test's small rules: formats whatever the locale, ping statistics, the two
// header readers, the dial's scale, the graph's ceiling, the junk block and its stream,
// the local protocol's hello and which peers the listener serves.

#include "apps/speed/SpeedRules.h"
#include "apps/speed/SpeedTest.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace pelidor;

namespace {

quint32 Ip(int a, int b, int c, int d)
{
    return (quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | quint32(d);
}

}  // namespace

TEST(SpeedFormats, PointAndCommaWhateverTheLocale)
{
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        double Value;
        const char* Mbps;
        const char* Ms;
    } cases[] = {
        {-1, "0.00", "0.0"},      {0, "0.00", "0.0"},      {3.14, "3.14", "3.1"},   {9.5, "9.50", "9.5"},
        {9.996, "10.00", "10.0"},   {12.345, "12.3", "12"},  {12.6, "12.6", "13"},    {99.96, "100.0", "100"},
        {1234.4, "1,234", "1,234"}, {1234567, "1,234,567", "1,234,567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMbps(c.Value), QLatin1String(c.Mbps)) << c.Value;
        EXPECT_EQ(FormatMs(c.Value), QLatin1String(c.Ms)) << c.Value;
    }
}

TEST(SpeedStatistics, MedianAndJitter)
{
    EXPECT_EQ(MedianOf({}), 0);
    EXPECT_EQ(MedianOf({3, 1, 2}), 2);
    EXPECT_EQ(MedianOf({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(JitterOf({}), 0);
    EXPECT_EQ(JitterOf({7}), 0);
    EXPECT_EQ(JitterOf({10, 12, 9}), 2.5);  // in the order measured, not sorted
    EXPECT_EQ(JitterOf({9, 10, 12}), 1.5);
}

TEST(SpeedHeaders, ServerTimingTakesTheLargestDuration)
{
    const struct {
        const char* Value;
        double Ms;
    } cases[] = {
        {"cfRequestDuration;dur=12.5, cfL4;dur=3", 12.5},
        {"a;dur=3, b;dur=12.5", 12.5},
        {"cfRequestDuration;DUR=7", 7},
        {"cfL4;desc=\"x\"", 0},
        {"", 0},
        {"a;dur=., b;dur=1.2.3", 0},  // unreadable numbers count as 0
        {"a;dur=", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ServerTimingDuration(QString::fromLatin1(c.Value)), c.Ms) << c.Value;
}

TEST(SpeedHeaders, RayLocationIsBehindTheLastHyphen)
{
    EXPECT_EQ(RayLocation(QStringLiteral("8a1b2c3d4e5f-fra ")), QStringLiteral("FRA"));
    EXPECT_EQ(RayLocation(QStringLiteral("a-b-zrh")), QStringLiteral("ZRH"));
    EXPECT_EQ(RayLocation(QStringLiteral("8a1b2c3d4e5f")), QString());
    EXPECT_EQ(RayLocation(QString()), QString());
}

TEST(SpeedScale, GaugeFractionOnBothScales)
{
    const struct {
        double Mbps;
        bool TenGig;
        double Sevenths;
    } cases[] = {
        {0, false, 0},      {-5, false, 0},    {0.5, false, 0.5}, {1, false, 1},     {10, false, 3},
        {22.4, false, 3.5}, {1000, false, 7},  {5000, false, 7},  {5, true, 0.5},    {100, true, 3},
        {10000, true, 7},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GaugeFraction(c.Mbps, c.TenGig) * 7, c.Sevenths, 0.01) << c.Mbps << " " << c.TenGig;
}

TEST(SpeedScale, NiceCeiling)
{
    const std::pair<double, double> cases[] = {{0, 1},     {0.7, 1},     {1, 1},       {1.5, 2},
                                               {42, 50},   {100, 100},   {501, 1000},  {9500, 10000}};
    for (const auto& [value, top] : cases)
        EXPECT_DOUBLE_EQ(NiceCeiling(value), top) << value;
}

TEST(SpeedJunk, BlockFollowsTheGeneratorAndTheStreamWrapsIt)
{
    quint32 x = 2463534242u;
    QByteArray expected;
    for (int i = 0; i < 4; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        expected.append(char(x & 0xFF));
    }
    EXPECT_EQ(QByteArray(JunkBuffer(), 4), expected);

    // A stream longer than the block wraps to its start and ends at its length.
    TJunkStream stream(kJunkSize + 10);
    ASSERT_TRUE(stream.seek(kJunkSize - 2));
    char piece[8];
    EXPECT_EQ(stream.read(piece, 8), 8);
    EXPECT_EQ(QByteArray(piece + 2, 4), expected);
    EXPECT_EQ(stream.read(piece, 8), 4);
    EXPECT_EQ(stream.read(piece, 8), 0);
    EXPECT_TRUE(stream.seek(0));
    EXPECT_EQ(stream.readAll().size(), kJunkSize + 10);
}

TEST(SpeedProtocol, HelloIsReadOnlyWithItsMagic)
{
    char mode = 0;
    int seconds = -1;
    EXPECT_TRUE(ReadHello(MakeHello('D', 12), mode, seconds));
    EXPECT_EQ(mode, 'D');
    EXPECT_EQ(seconds, 12);
    EXPECT_TRUE(ReadHello(MakeHello('U', 255), mode, seconds));
    EXPECT_EQ(seconds, 30);

    QByteArray wrong = MakeHello('P', 12);
    wrong[3] = 'x';
    EXPECT_FALSE(ReadHello(wrong, mode, seconds));
    EXPECT_FALSE(ReadHello(MakeHello('P', 12).left(9), mode, seconds));
}

TEST(SpeedProtocol, ServesOnlyPeersOnALocalNetwork)
{
    const std::vector<TIpv4Net> nets{{Ip(100, 64, 3, 7), Ip(255, 255, 255, 0)},  // an interface's subnet
                                     {Ip(203, 0, 113, 5), 0xFFFFFFFFu}};         // a host route: no network
    const struct {
        quint32 Peer;
        bool Served;
    } cases[] = {
        {Ip(127, 0, 0, 1), true},     {Ip(127, 0, 1, 1), true},      {Ip(10, 1, 2, 3), true},
        {Ip(172, 16, 0, 1), true},    {Ip(172, 31, 255, 255), true}, {Ip(172, 32, 0, 1), false},
        {Ip(172, 15, 0, 1), false},   {Ip(192, 168, 1, 20), true},   {Ip(192, 169, 1, 20), false},
        {Ip(169, 254, 7, 7), true},   {Ip(100, 64, 3, 200), true},   {Ip(100, 64, 4, 1), false},
        {Ip(203, 0, 113, 5), false},  {Ip(8, 8, 8, 8), false},       {Ip(0, 0, 0, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalNetworkPeer(c.Peer, nets), c.Served) << Ipv4Text(c.Peer).toStdString();
}
