/*
 * Turns typed IPv4 text into 32-bit numbers and derives a network's figures from them with bit
 * masks. ParseSubnet tidies the line, splits it into address and size, and hands both to
 * MakeSubnet, which fills the TSubnetInfo that the containment test, the reverse zone and the
 * splitting work from. PrefixToMask is the one place where a mask is made; MaskToPrefix searches
 * its results for the way back. The functions keep no state between calls and report bad input
 * through their return value.
 */
#include "apps/tools/SubnetCalc.h"

#include <QStringList>
#include <algorithm>

namespace pelidor {

namespace {

const QString kQuote = QStringLiteral("\"");

// Accepts just the ASCII digits, and refuses empty text. The callers need this beside toInt, which
// would also take a sign such as "+5".
bool AllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

}  // namespace

bool ParseIPv4(const QString& text, uint32_t& value)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    uint32_t result = 0;
    for (const QString& part : parts) {
        // The length limit also keeps toInt from overflowing, as the largest possible part is 999.
        if (part.size() > 3 || !AllDigits(part))
            return false;
        const int number = part.toInt();
        if (number > 255)
            return false;
        result = (result << 8) | uint32_t(number);
    }
    value = result;
    return true;
}

QString FormatIPv4(uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4").arg(value >> 24).arg((value >> 16) & 0xFF).arg((value >> 8) & 0xFF).arg(value & 0xFF);
}

QString IPv4ToBinary(uint32_t value)
{
    QStringList groups;
    for (int shift = 24; shift >= 0; shift -= 8)
        groups << QStringLiteral("%1").arg((value >> shift) & 0xFF, 8, 2, QLatin1Char('0'));
    return groups.join(QLatin1Char('.'));
}

uint32_t PrefixToMask(int prefix)
{
    // The ends are handled apart because shifting a 32-bit value by 32, as /0 would need, is
    // undefined in C++.
    if (prefix <= 0)
        return 0;
    if (prefix >= 32)
        return 0xFFFFFFFFu;
    // For /24 the shift gives 256, less one is 255, and inverting that leaves 0xFFFFFF00.
    return ~((uint32_t(1) << (32 - prefix)) - 1);
}

// Comparing with the 33 possible masks also rejects values whose ones are not in one run from the
// top, such as 255.0.255.0.
bool MaskToPrefix(uint32_t mask, int& prefix)
{
    for (int p = 0; p <= 32; ++p)
        if (PrefixToMask(p) == mask) {
            prefix = p;
            return true;
        }
    prefix = -1;
    return false;
}

TSubnetInfo MakeSubnet(uint32_t address, int prefix)
{
    TSubnetInfo info;
    info.Address = address;
    info.Prefix = std::clamp(prefix, 0, 32);
    info.Mask = PrefixToMask(info.Prefix);
    info.Wildcard = ~info.Mask;
    info.Network = address & info.Mask;
    info.Broadcast = info.Network | info.Wildcard;
    info.Total = uint64_t(1) << (32 - info.Prefix);
    // These sizes have no addresses to spare for network and broadcast. Taking 2 from the single
    // address of a /32 would wrap the unsigned count.
    if (info.Prefix >= 31) {
        info.FirstHost = info.Network;
        info.LastHost = info.Broadcast;
        info.Usable = info.Total;
    } else {
        info.FirstHost = info.Network + 1;
        info.LastHost = info.Broadcast - 1;
        info.Usable = info.Total - 2;
    }
    info.SizeGiven = true;
    return info;
}

bool ParseSubnet(const QString& text, TSubnetInfo& info, QString& message)
{
    QString line = text.trimmed();
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // One pass is not enough for longer runs: four blanks become two, which need another pass.
    while (line.contains(QLatin1String("  ")))
        line.replace(QLatin1String("  "), QLatin1String(" "));
    line.replace(QLatin1String(" /"), QLatin1String("/"));
    line.replace(QLatin1String("/ "), QLatin1String("/"));
    if (line.isEmpty()) {
        message = QStringLiteral("Type an address, for example 192.168.1.10/24.");
        return false;
    }
    qsizetype separator = line.indexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = line.indexOf(QLatin1Char(' '));
    const QString addressText = separator < 0 ? line : line.left(separator);
    const QString sizeText = separator < 0 ? QString() : line.mid(separator + 1).trimmed();
    uint32_t address = 0;
    if (!ParseIPv4(addressText, address)) {
        message = kQuote + addressText + kQuote +
                  QStringLiteral(" is not an IPv4 address (four numbers 0 to 255 with dots, like 192.168.1.10).");
        return false;
    }
    int prefix = 24;
    if (sizeText.contains(QLatin1Char('.'))) {
        uint32_t mask = 0;
        if (!ParseIPv4(sizeText, mask)) {
            message = kQuote + sizeText + kQuote + QStringLiteral(" is not a netmask (like 255.255.255.0).");
            return false;
        }
        if (!MaskToPrefix(mask, prefix) && !MaskToPrefix(~mask, prefix)) {
            message = sizeText + QStringLiteral(" is not a valid netmask: its ones must all come first (like 255.255.252.0).");
            return false;
        }
    } else if (!sizeText.isEmpty()) {
        bool ok = false;
        prefix = sizeText.toInt(&ok);
        if (!ok || !AllDigits(sizeText) || prefix > 32) {
            message = QStringLiteral("The size after / must be a number from 0 to 32 (like /24).");
            return false;
        }
    }
    info = MakeSubnet(address, prefix);
    // MakeSubnet always sets this to true, so it has to be corrected afterwards for a line without
    // a size.
    info.SizeGiven = !sizeText.isEmpty();
    return true;
}

bool SubnetContains(const TSubnetInfo& info, uint32_t address)
{
    return (address & info.Mask) == info.Network;
}

// The network text must have its host bits zero, because the masked address is compared with it
// unchanged.
bool InNetwork(uint32_t address, const QString& network, int prefix)
{
    uint32_t value = 0;
    return ParseIPv4(network, value) && (address & PrefixToMask(prefix)) == value;
}

QString AddressKind(uint32_t address)
{
    struct TKind {
        const char* Network;
        int Prefix;
        const char* Text;
    };
    static const TKind kinds[] = {
        {"0.0.0.0", 8, "\"This network\" (0.0.0.0/8), not used on computers"},
        {"10.0.0.0", 8, "Private (10.0.0.0/8)"},
        {"172.16.0.0", 12, "Private (172.16.0.0/12)"},
        {"192.168.0.0", 16, "Private (192.168.0.0/16)"},
        {"100.64.0.0", 10, "Carrier-grade NAT, shared (100.64.0.0/10)"},
        {"127.0.0.0", 8, "Loopback, this computer itself (127.0.0.0/8)"},
        {"169.254.0.0", 16, "Link-local (169.254.0.0/16): Windows gives itself this when DHCP fails"},
        {"192.0.2.0", 24, "Documentation and examples only"},
        {"198.51.100.0", 24, "Documentation and examples only"},
        {"203.0.113.0", 24, "Documentation and examples only"},
        {"198.18.0.0", 15, "Benchmark testing (198.18.0.0/15)"},
        {"224.0.0.0", 4, "Multicast (224.0.0.0/4)"},
        {"255.255.255.255", 32, "Broadcast to the local network"},
        {"240.0.0.0", 4, "Reserved (240.0.0.0/4)"},
    };
    for (const TKind& kind : kinds)
        if (InNetwork(address, QString::fromLatin1(kind.Network), kind.Prefix))
            return QString::fromUtf8(kind.Text);
    return QStringLiteral("Public (internet)");
}

QString ReverseZone(const TSubnetInfo& info)
{
    // The prefix is rounded up to whole octets and kept within 1 to 3: /8 gives 1, /20 gives 3, /0
    // is raised to 1 and /26 is lowered to 3.
    const int octets = std::clamp((info.Prefix + 7) / 8, 1, 3);
    QString zone;
    for (int i = octets - 1; i >= 0; --i)
        zone += QString::number((info.Network >> (24 - 8 * i)) & 0xFF) + QLatin1Char('.');
    return zone + QStringLiteral("in-addr.arpa");
}

// Splitting a /24 into /26 gives a count of 4 and a step of 64. The count stays the full number
// even when the list is cut at largest, so the caller can tell that some are left out.
QList<uint32_t> SplitSubnet(const TSubnetInfo& info, int newPrefix, int largest, uint64_t& count)
{
    QList<uint32_t> networks;
    count = 0;
    if (newPrefix < info.Prefix || newPrefix > 32)
        return networks;
    count = uint64_t(1) << (newPrefix - info.Prefix);
    const uint64_t step = uint64_t(1) << (32 - newPrefix);
    const uint64_t listed = std::min<uint64_t>(count, uint64_t(std::max(0, largest)));
    for (uint64_t i = 0; i < listed; ++i)
        networks << uint32_t(info.Network + i * step);
    return networks;
}

// A plain number is returned without a range check, so the caller must compare it with the
// network's prefix and 32. Unlike ParseSubnet, this takes no wildcard masks.
int ParseSplitSize(const QString& text)
{
    QString size = text.trimmed();
    if (size.startsWith(QLatin1Char('/')))
        size = size.mid(1).trimmed();
    int prefix = -1;
    if (size.contains(QLatin1Char('.'))) {
        uint32_t mask = 0;
        if (!ParseIPv4(size, mask) || !MaskToPrefix(mask, prefix))
            return -1;
        return prefix;
    }
    bool ok = false;
    const int number = size.toInt(&ok);
    return ok ? number : -1;
}

}  // namespace pelidor
