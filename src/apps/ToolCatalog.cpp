#include "apps/ToolCatalog.h"

#include "platform/Text.h"

namespace pelidor {

const std::array<TToolInfo, 4> ToolCatalog = {{
    {u"subnet", u"Subnet calculator", u"IP", 1,
     u"IPv4 subnets: network, mask, broadcast, usable addresses, hosts, splitting"},
    {u"numbers", u"Hex, decimal and binary", u"0x", 3, u"Numbers and sums in decimal, hex, binary and octal"},
    {u"units", u"Units converter", u"kg", 2,
     u"Length, area, volume, weight, temperature, speed, data size and rate, time and more"},
    {u"speed", u"Speed test", u"Mb", 6,
     u"Internet and local network speed: download, upload, ping and jitter, with a live graph"},
}};

int ToolIndex(QStringView key)
{
    for (size_t i = 0; i < ToolCatalog.size(); ++i)
        if (SameTextAscii(QStringView(ToolCatalog[i].Key), key))
            return int(i);
    return -1;
}

}  // namespace pelidor
