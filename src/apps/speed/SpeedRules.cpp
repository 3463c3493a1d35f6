/*
 * Turns the raw numbers of a speed test into what its other parts show or decide. The functions
 * hold no shared state, apart from tables and a data block that are built once and then only read.
 * Several readers take their input from a network answer or a peer, so malformed text yields 0, an
 * empty string or false instead of an error. The number rules likewise turn negative values and
 * NaN into their lowest result.
 */
#include "apps/speed/SpeedRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelidor {

namespace {

// A whole number with a comma between groups of three digits.
QString Grouped(double value)
{
    // Rounds first, so the commas are placed by the digits really shown.
    const QString digits = QString::number(std::llround(value));
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 1234567 a comma falls where 6 and 3 remain, giving
        // 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

}  // namespace

QString FormatMbps(double mbps)
{
    // The negated test is also true for NaN, which a plain "mbps <= 0" would let through.
    if (!(mbps > 0))
        mbps = 0;
    if (mbps < 10)
        return QString::number(mbps, 'f', 2);
    if (mbps < 100)
        return QString::number(mbps, 'f', 1);
    return Grouped(mbps);
}

QString FormatMs(double ms)
{
    if (!(ms > 0))
        ms = 0;
    if (ms < 10)
        return QString::number(ms, 'f', 1);
    return Grouped(ms);
}

double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts its own copy; the caller's list must keep the measured order, which JitterOf depends
    // on.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double JitterOf(const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0;
    double sum = 0;
    for (size_t i = 1; i < values.size(); ++i)
        sum += std::abs(values[i] - values[i - 1]);
    // There is one difference fewer than values: 10, 30, 20 gives (20 + 10) / 2 = 15.
    return sum / double(values.size() - 1);
}

double ServerTimingDuration(const QString& value)
{
    const QString text = value.toLower();
    double best = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1String("dur="), at)) >= 0) {
        at += 4;
        qsizetype end = at;
        // isDigit also accepts digits of other scripts, hence the limit to ASCII.
        while (end < text.size() && ((text[end].isDigit() && text[end].unicode() < 128) || text[end] == QLatin1Char('.')))
            ++end;
        bool ok = false;
        const double number = text.mid(at, end - at).toDouble(&ok);
        if (ok && number > best)
            best = number;
        // Going on from the end of the number moves the search forward even when nothing readable
        // followed "dur=".
        at = end;
    }
    return best;
}

QString RayLocation(const QString& value)
{
    const qsizetype dash = value.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return {};
    return value.mid(dash + 1).trimmed().toUpper();
}

const std::array<double, 8>& GaugeStops(bool tenGig)
{
    static const std::array<double, 8> normal{0, 1, 5, 10, 50, 100, 500, 1000};
    static const std::array<double, 8> ten{0, 10, 50, 100, 500, 1000, 5000, 10000};
    return tenGig ? ten : normal;
}

double GaugeFraction(double mbps, bool tenGig)
{
    const auto& s = GaugeStops(tenGig);
    if (!(mbps > 0))
        return 0;
    if (mbps >= s[7])
        return 1;
    int p = 1;
    while (p < 7 && mbps > s[p])
        ++p;
    // The first section is linear because a logarithm cannot start at 0; the later ones are
    // logarithmic between their two stops. On the normal scale 10 gives p = 3 and f = log(2) /
    // log(2) = 1, so the result is 3/7, exactly on its stop.
    const double f = p == 1 ? mbps / s[1] : std::log(mbps / s[p - 1]) / std::log(s[p] / s[p - 1]);
    return (p - 1 + f) / 7;
}

double NiceCeiling(double value)
{
    if (!(value > 1))
        return 1;
    // For 30 the power is 10, and 10 and 20 are too small, so the result is 50; for 60 all three
    // fail and the result is 100.
    const double p = std::pow(10.0, std::floor(std::log10(value)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * p >= value)
            return m * p;
    }
    return 10 * p;
}

const char* JunkBuffer()
{
    // A static local is initialised once even when several upload workers arrive together;
    // afterwards they share it read-only.
    static const std::array<char, kJunkSize> block = [] {
        std::array<char, kJunkSize> b{};
        // The seed must not be 0, because the shifts and XORs would then yield 0 forever.
        quint32 x = 2463534242u;
        for (char& c : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x & 0xFF);
        }
        return b;
    }();
    return block.data();
}

QByteArray MakeHello(char mode, quint8 seconds)
{
    // The length 8 leaves out the literal's terminating zero; the mode lands at index 8 and the
    // seconds at index 9, where ReadHello looks.
    QByteArray hello(kHelloMagic, 8);
    hello.append(mode);
    hello.append(char(seconds));
    return hello;
}

bool ReadHello(const QByteArray& hello, char& mode, int& seconds)
{
    if (hello.size() != kHelloSize || std::memcmp(hello.constData(), kHelloMagic, 8) != 0)
        return false;
    mode = hello[8];
    // Going through quint8 keeps a byte such as 200 from turning negative where char is signed; it
    // becomes 30.
    seconds = std::min(int(quint8(hello[9])), 30);
    return true;
}

bool IsLocalNetworkPeer(quint32 peer, const std::vector<TIpv4Net>& networks)
{
    struct TRange {
        quint32 Base, Mask;
    };
    static constexpr TRange ranges[] = {
        {0x7F000000u, 0xFF000000u},  // 127/8
        {0x0A000000u, 0xFF000000u},  // 10/8
        {0xAC100000u, 0xFFF00000u},  // 172.16/12
        {0xC0A80000u, 0xFFFF0000u},  // 192.168/16
        {0xA9FE0000u, 0xFFFF0000u},  // 169.254/16
    };
    for (const TRange& r : ranges) {
        if ((peer & r.Mask) == r.Base)
            return true;
    }
    for (const TIpv4Net& n : networks) {
        // A host route (/32) or an empty mask would let anybody in; only real subnets count.
        if (n.Mask != 0 && n.Mask != 0xFFFFFFFFu && (peer & n.Mask) == (n.Address & n.Mask))
            return true;
    }
    return false;
}

}  // namespace pelidor
