#pragma once
// IPv4 subnet arithmetic for the subnet calculator: reading an address line ("address",
// "address/prefix", "address netmask" or "address wildcard"), the network's numbers,
// the kind of address, its reverse lookup zone and splitting it into smaller networks.
// Addresses and masks are 32-bit values with the first dotted number in the highest
// byte; counts are 64-bit so that /0 (2^32 addresses) fits. No window is needed.

#include <QList>
#include <QString>
#include <cstdint>

namespace pelidor {

struct TSubnetInfo {
    uint32_t Address = 0;
    int Prefix = 0;
    uint32_t Mask = 0;
    uint32_t Wildcard = 0;
    uint32_t Network = 0;
    uint32_t Broadcast = 0;
    uint32_t FirstHost = 0;
    uint32_t LastHost = 0;
    uint64_t Total = 0;
    uint64_t Usable = 0;
    bool SizeGiven = false;  // false: /24 was taken because no size was typed
};

// Exactly four parts of one to three digits, each at most 255; the text is trimmed first.
bool ParseIPv4(const QString& text, uint32_t& value);
QString FormatIPv4(uint32_t value);
// "11000000.10101000.00000001.00001010".
QString IPv4ToBinary(uint32_t value);
uint32_t PrefixToMask(int prefix);
// The prefix whose mask is the value; false and -1 for none.
bool MaskToPrefix(uint32_t mask, int& prefix);
// The prefix clamped to 0..32; /31 and /32 have every address usable.
TSubnetInfo MakeSubnet(uint32_t address, int prefix);
// Reads the address line; false with a message for the user.
bool ParseSubnet(const QString& text, TSubnetInfo& info, QString& message);
bool SubnetContains(const TSubnetInfo& info, uint32_t address);
bool InNetwork(uint32_t address, const QString& network, int prefix);
QString AddressKind(uint32_t address);
// "1.168.192.in-addr.arpa".
QString ReverseZone(const TSubnetInfo& info);
// The first min(count, largest) networks of the new prefix; empty and 0 for a new prefix
// below the network's or above 32.
QList<uint32_t> SplitSubnet(const TSubnetInfo& info, int newPrefix, int largest, uint64_t& count);
// The split field's size: "/26", "26" or a netmask; -1 when it does not read.
int ParseSplitSize(const QString& text);

}  // namespace pelidor
