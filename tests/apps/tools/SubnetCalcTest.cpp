/*
 * Checks the subnet calculator, which works on IPv4 addresses held as 32-bit numbers with the
 * first octet in the top byte. Text becomes an address or a whole subnet through the parsers, and
 * the other functions derive host ranges, address kinds, reverse zones and smaller networks from
 * that. The tests take the same way, turning text into numbers and results back into dotted text
 * for comparison. Many cases sit at the ends, /0, /31 and /32, where the usual formulas for masks
 * and hosts do not hold.
 */
#include "apps/tools/SubnetCalc.h"

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Uses EXPECT because ASSERT returns without a value and is only allowed in void functions. A text
// that does not parse is reported, and the test goes on.
uint32_t Ip(const char* text)
{
    uint32_t value = 0;
    EXPECT_TRUE(ParseIPv4(QString::fromLatin1(text), value)) << text;
    return value;
}

struct TLine {
    const char* Text;
    const char* Network;  // "" when the line does not read
    int Prefix;
    bool SizeGiven;
    const char* Message;
};

}  // namespace

TEST(SubnetCalcTest, ReadsDottedAddressesStrictly)
{
    uint32_t value = 0;
    ASSERT_TRUE(ParseIPv4(QStringLiteral(" 192.168.1.10 "), value));
    EXPECT_EQ(value, 0xC0A8010Au);
    // A leading zero does not mean octal: 010 is ten. A part may have at most three digits, so
    // 0004 is refused below although its value would fit.
    ASSERT_TRUE(ParseIPv4(QStringLiteral("010.0.0.255"), value));
    EXPECT_EQ(value, 0x0A0000FFu);
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.", "1..3.4", "1.2.3.+4", "1.2. 3.4", "1.2.3.0004",
                            "a.b.c.d", "-1.2.3.4", ""})
        EXPECT_FALSE(ParseIPv4(QString::fromLatin1(bad), value)) << bad;
}

TEST(SubnetCalcTest, MasksAndPrefixesGoBothWays)
{
    // Prefixes out of range are held at 0 and 32. The two ends matter because shifting a 32-bit
    // number by 32 places is undefined in C++, so a plain shift cannot be relied on for /0.
    EXPECT_EQ(PrefixToMask(-3), 0u);
    EXPECT_EQ(PrefixToMask(0), 0u);
    EXPECT_EQ(PrefixToMask(22), 0xFFFFFC00u);
    EXPECT_EQ(PrefixToMask(32), 0xFFFFFFFFu);
    EXPECT_EQ(PrefixToMask(40), 0xFFFFFFFFu);
    int prefix = 0;
    for (int p = 0; p <= 32; ++p) {
        ASSERT_TRUE(MaskToPrefix(PrefixToMask(p), prefix));
        EXPECT_EQ(prefix, p);
    }
    // The ones of a mask must be in one run from the top. On failure the prefix is set to -1, so
    // the 32 left by the loop does not remain.
    EXPECT_FALSE(MaskToPrefix(Ip("255.0.255.0"), prefix));
    EXPECT_EQ(prefix, -1);
    EXPECT_EQ(IPv4ToBinary(Ip("192.168.1.10")), QStringLiteral("11000000.10101000.00000001.00001010"));
    EXPECT_EQ(FormatIPv4(Ip("010.001.000.9")), QStringLiteral("10.1.0.9"));
}

TEST(SubnetCalcTest, ReadsEveryFormOfTheAddressLine)
{
    const TLine lines[] = {
        {"192.168.1.10/24", "192.168.1.0", 24, true, ""},
        {"  192.168.1.10 / 24 ", "192.168.1.0", 24, true, ""},
        {"192.168.1.10\t\t/\t24", "192.168.1.0", 24, true, ""},
        {"10.0.0.5 255.255.252.0", "10.0.0.0", 22, true, ""},
        {"10.0.0.5/255.255.252.0", "10.0.0.0", 22, true, ""},
        {"10.0.0.5 0.0.3.255", "10.0.0.0", 22, true, ""},
        {"10.1.2.3 0.0.255.255", "10.1.0.0", 16, true, ""},
        {"10.1.2.3 0.0.0.0", "0.0.0.0", 0, true, ""},
        {"10.1.2.3 255.255.255.255", "10.1.2.3", 32, true, ""},
        {"192.168.1.10", "192.168.1.0", 24, false, ""},
        {"", "", 0, false, "Type an address, for example 192.168.1.10/24."},
        {"   ", "", 0, false, "Type an address, for example 192.168.1.10/24."},
        {"1.2.3/24", "", 0, false,
         "\"1.2.3\" is not an IPv4 address (four numbers 0 to 255 with dots, like 192.168.1.10)."},
        {"10.1.2.3/33", "", 0, false, "The size after / must be a number from 0 to 32 (like /24)."},
        {"10.1.2.3/-1", "", 0, false, "The size after / must be a number from 0 to 32 (like /24)."},
        {"10.1.2.3/2x", "", 0, false, "The size after / must be a number from 0 to 32 (like /24)."},
        {"10.1.2.3 255.255.0", "", 0, false, "\"255.255.0\" is not a netmask (like 255.255.255.0)."},
        {"10.1.2.3 255.0.255.0", "", 0, false,
         "255.0.255.0 is not a valid netmask: its ones must all come first (like 255.255.252.0)."},
    };
    for (const TLine& line : lines) {
        TSubnetInfo info;
        QString message;
        const bool ok = ParseSubnet(QString::fromLatin1(line.Text), info, message);
        // An empty Network marks a row that must fail, so this compares the result with whether
        // the text has a first character.
        EXPECT_EQ(ok, *line.Network != 0) << line.Text;
        if (ok) {
            EXPECT_EQ(FormatIPv4(info.Network), QString::fromLatin1(line.Network)) << line.Text;
            EXPECT_EQ(info.Prefix, line.Prefix) << line.Text;
            EXPECT_EQ(info.SizeGiven, line.SizeGiven) << line.Text;
        } else {
            EXPECT_EQ(message, QString::fromLatin1(line.Message)) << line.Text;
        }
    }
}

TEST(SubnetCalcTest, SmallestAndLargestNetworksCountEveryAddress)
{
    // A /31 has no separate network and broadcast address, so both of its addresses are usable,
    // and a /32 is one host. From /30 down to /0 two addresses are taken off, as the /24 and /0
    // below show.
    const TSubnetInfo p31 = MakeSubnet(Ip("192.168.1.10"), 31);
    EXPECT_EQ(FormatIPv4(p31.FirstHost), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(FormatIPv4(p31.LastHost), QStringLiteral("192.168.1.11"));
    EXPECT_EQ(p31.Usable, 2u);
    const TSubnetInfo p32 = MakeSubnet(Ip("192.168.1.10"), 32);
    EXPECT_EQ(p32.FirstHost, p32.LastHost);
    EXPECT_EQ(p32.Usable, 1u);
    EXPECT_EQ(p32.Total, 1u);
    const TSubnetInfo p0 = MakeSubnet(Ip("8.8.8.8"), 0);
    // 2^32 does not fit in 32 bits, so the totals need a wider type.
    EXPECT_EQ(p0.Total, 4294967296u);
    EXPECT_EQ(p0.Usable, 4294967294u);
    EXPECT_EQ(FormatIPv4(p0.Broadcast), QStringLiteral("255.255.255.255"));
    const TSubnetInfo p24 = MakeSubnet(Ip("192.168.1.10"), 24);
    EXPECT_EQ(FormatIPv4(p24.FirstHost), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(FormatIPv4(p24.LastHost), QStringLiteral("192.168.1.254"));
    EXPECT_EQ(MakeSubnet(0, 99).Prefix, 32);
    EXPECT_EQ(MakeSubnet(0, -4).Prefix, 0);
}

TEST(SubnetCalcTest, KindsFollowTheTableOrder)
{
    const std::pair<const char*, const char*> kinds[] = {
        {"0.1.2.3", "\"This network\" (0.0.0.0/8), not used on computers"},
        {"10.200.0.1", "Private (10.0.0.0/8)"},
        {"172.31.255.1", "Private (172.16.0.0/12)"},
        {"172.32.0.1", "Public (internet)"},
        {"192.168.50.1", "Private (192.168.0.0/16)"},
        {"100.127.0.1", "Carrier-grade NAT, shared (100.64.0.0/10)"},
        {"127.0.0.1", "Loopback, this computer itself (127.0.0.0/8)"},
        {"169.254.3.4", "Link-local (169.254.0.0/16): Windows gives itself this when DHCP fails"},
        {"192.0.2.9", "Documentation and examples only"},
        {"198.51.100.7", "Documentation and examples only"},
        {"203.0.113.200", "Documentation and examples only"},
        {"198.19.1.1", "Benchmark testing (198.18.0.0/15)"},
        {"239.1.1.1", "Multicast (224.0.0.0/4)"},
        {"255.255.255.255", "Broadcast to the local network"},
        {"240.0.0.1", "Reserved (240.0.0.0/4)"},
        {"8.8.8.8", "Public (internet)"},
    };
    for (const auto& [address, kind] : kinds)
        EXPECT_EQ(AddressKind(Ip(address)), QString::fromUtf8(kind)) << address;
}

TEST(SubnetCalcTest, ReverseZonesTakeWholeOctetsOfTheNetwork)
{
    // The prefix is rounded up to whole octets and held between 1 and 3: /12 takes two, /0 still
    // takes one, and /27 and /32 take three. The octets are then written in reverse order.
    const std::pair<const char*, const char*> zones[] = {
        {"192.168.1.77/24", "1.168.192.in-addr.arpa"}, {"172.16.0.0/12", "16.172.in-addr.arpa"},
        {"10.0.0.0/8", "10.in-addr.arpa"},             {"0.0.0.0/0", "0.in-addr.arpa"},
        {"192.168.1.77/27", "1.168.192.in-addr.arpa"}, {"192.168.1.77/32", "1.168.192.in-addr.arpa"},
    };
    for (const auto& [line, zone] : zones) {
        TSubnetInfo info;
        QString message;
        ASSERT_TRUE(ParseSubnet(QString::fromLatin1(line), info, message)) << line;
        EXPECT_EQ(ReverseZone(info), QString::fromLatin1(zone)) << line;
    }
}

TEST(SubnetCalcTest, SplittingListsAtMostTheLargestCount)
{
    const TSubnetInfo net = MakeSubnet(Ip("192.168.1.0"), 24);
    uint64_t count = 0;
    // Two more prefix bits give 2^2 = 4 networks of 64 addresses, so the last one starts at 3 * 64
    // = 192.
    const QList<uint32_t> quarters = SplitSubnet(net, 26, 256, count);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(quarters.size(), 4);
    EXPECT_EQ(FormatIPv4(quarters[3]), QStringLiteral("192.168.1.192"));
    EXPECT_TRUE(SplitSubnet(net, 23, 256, count).isEmpty());
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(SplitSubnet(net, 33, 256, count).isEmpty());
    // The count is the true number, 2^32, while the list stops at the limit of 256. Without that
    // limit this call would build a list of over four billion entries.
    const QList<uint32_t> all = SplitSubnet(MakeSubnet(0, 0), 32, 256, count);
    EXPECT_EQ(count, 4294967296u);
    EXPECT_EQ(all.size(), 256);
    for (const char* size : {"/26", "26", " / 26 ", "255.255.255.192"})
        EXPECT_EQ(ParseSplitSize(QString::fromLatin1(size)), 26) << size;
    for (const char* size : {"0.0.0.63", "x", "255.0.255.0", "/"})
        EXPECT_EQ(ParseSplitSize(QString::fromLatin1(size)), -1) << size;
}
