#pragma once
// The small rules of the speed test that the engine, the dial, the graph and the panel
// share: the texts of speeds and times (a point and a comma whatever the regional
// settings), the statistics of the ping, the readers of the two response headers the
// service sends, the dial's scale, the graph's ceiling, the block of made-up data that
// every upload sends, the hello of the local protocol and which peers the local
// listener serves (only computers on a local network).

#include "platform/Sockets.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

namespace pelidor {

// "0.00" below 10, "0.0" below 100, else "#,##0"; negative values show as 0.
QString FormatMbps(double mbps);
// "0.0" below 10, else "#,##0".
QString FormatMs(double ms);

// 0 for none; the middle value, or the mean of the two middle ones.
double MedianOf(std::vector<double> values);
// The mean absolute difference of neighbours in the order measured; 0 below two values.
double JitterOf(const std::vector<double>& values);

// The largest "dur=" number of a Server-Timing value (any case); 0 when there is none.
double ServerTimingDuration(const QString& value);
// The part behind the last "-" of a cf-ray value, trimmed and upper case; empty without "-".
QString RayLocation(const QString& value);

// The dial's eight stops in Mb/s and a speed's place on them, 0 to 1.
const std::array<double, 8>& GaugeStops(bool tenGig);
double GaugeFraction(double mbps, bool tenGig);
// 1 up to 1; else the first of p, 2p, 5p, 10p at or above the value (p: its power of ten).
double NiceCeiling(double value);

// One 64 KiB block of made-up bytes (xorshift 13/17/5 from 2463534242), made once.
constexpr int kJunkSize = 65536;
const char* JunkBuffer();

// ---- the local protocol ----------------------------------------------------------------

constexpr int kSpeedPort = 47201;
constexpr int kHelloSize = 10;
inline constexpr char kHelloMagic[] = "PLSPEED1";
QByteArray MakeHello(char mode, quint8 seconds);
// Reads a hello: false unless it is 10 bytes beginning with the magic; the mode letter and
// the seconds (at most 30) otherwise.
bool ReadHello(const QByteArray& hello, char& mode, int& seconds);

// Whether the listener serves a peer (IPv4, host byte order): loopback, the private and
// link-local ranges, or an address inside one of this computer's networks.
bool IsLocalNetworkPeer(quint32 peer, const std::vector<TIpv4Net>& networks);

}  // namespace pelidor
