#pragma once
// The program's four built-in tools: the subnet calculator, the number calculator, the
// units converter and the speed test. A tool's key names it everywhere (its window, its
// section of "tools.ini", its entry in the apps list); the other columns give its window
// title and its tile on the Apps page.

#include <QString>
#include <QStringView>
#include <array>

namespace pelidor {

struct TToolInfo {
    QStringView Key;
    QStringView Caption;      // the window's and the tile's title
    QStringView Badge;        // the tile's short text
    int BadgeColor;           // the tile's colour number
    QStringView Description;  // the tile's description
};

// "subnet", "numbers", "units", "speed", in this order.
inline constexpr std::array<TToolInfo, 4> ToolCatalog = {{
    {u"subnet", u"Subnet calculator", u"IP", 1,
     u"IPv4 subnets: network, mask, broadcast, usable addresses, hosts, splitting"},
    {u"numbers", u"Hex, decimal and binary", u"0x", 3, u"Numbers and sums in decimal, hex, binary and octal"},
    {u"units", u"Units converter", u"kg", 2,
     u"Length, area, volume, weight, temperature, speed, data size and rate, time and more"},
    {u"speed", u"Speed test", u"Mb", 6,
     u"Internet and local network speed: download, upload, ping and jitter, with a live graph"},
}};

// The row whose key equals the text without regard to case; -1 when none.
int ToolIndex(QStringView key);

}  // namespace pelidor
