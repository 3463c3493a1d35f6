// A JPEG at an eighth of its size from the first coefficient of each block alone (see
// ThumbSource.h): the other coefficients are stepped over, never decoded or transformed.

#include "documents/page/thumbs/ThumbSource.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace pelidor {

namespace {

constexpr int kFastBits = 12;

// The place in a block of each coefficient in the order they are coded, with room for a
// run that goes past the end (as libjpeg's table has).
constexpr quint8 kNatural[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// The coefficients a 2 × 2 output uses: rows and columns 0, 1, 3, 5 and 7, kept as 5 × 5;
// a coefficient in coded order k lands in kLow[k], 25 for one that is not used.
constexpr std::array<quint8, 64 + 16> kLow = [] {
    std::array<quint8, 64 + 16> low{};
    constexpr int kSlot[8] = {0, 1, -1, 2, -1, 3, -1, 4};
    for (size_t k = 0; k < low.size(); ++k) {
        const int row = kNatural[k] / 8, col = kNatural[k] % 8;
        low[k] = quint8(kSlot[row] < 0 || kSlot[col] < 0 ? 25 : kSlot[row] * 5 + kSlot[col]);
    }
    return low;
}();
using TLowBlock = std::array<int, 26>;

// One Huffman table: symbols of codes up to kFastBits long at once; for AC, as many whole
// codes with their extra bits as the next kFastBits bits hold stepped over at once.
struct THuffman {
    // (length << 8 | symbol) of the code the next kFastBits bits start with; 0 when longer.
    std::array<quint16, 1 << kFastBits> Fast{};
    // For AC, the codes and extra bits the next kFastBits bits hold whole, up to and with
    // an end of block: (ends the block << 15 | coefficients covered before it << 8 | bits);
    // 0 when not even one fits.
    std::array<quint16, 1 << kFastBits> Skip{};
    std::array<qint32, 18> MaxCode{};
    std::array<qint32, 18> Offset{};
    std::array<quint8, 256> Values{};
    bool Defined = false;
};

bool BuildHuffman(const quint8* counts, const quint8* values, int total, THuffman& table)
{
    table = THuffman();
    std::copy(values, values + total, table.Values.begin());
    quint32 code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int n = counts[length - 1];
        table.Offset[size_t(length)] = index - int(code);
        for (int i = 0; i < n; ++i, ++index, ++code) {
            if (code >= (1u << length))
                return false;
            if (length <= kFastBits) {
                const int shift = kFastBits - length;
                const quint8 symbol = values[index];
                for (quint32 fill = 0; fill < (1u << shift); ++fill) {
                    const quint32 at = (code << shift) | fill;
                    table.Fast[at] = quint16(length << 8 | symbol);
                }
            }
        }
        table.MaxCode[size_t(length)] = n ? int(code) - 1 : -1;
        code <<= 1;
    }
    table.MaxCode[17] = 0x7fffffff;
    for (quint32 at = 0; at < (1u << kFastBits); ++at) {
        int used = 0, steps = 0;
        bool ends = false;
        while (!ends && steps < 64) {
            // The window's bits from `used` on, zeros after its end; a code that reaches
            // into them does not fit.
            const quint16 fast = table.Fast[(at << used) & ((1u << kFastBits) - 1)];
            const int length = fast >> 8, symbol = fast & 0xff, run = symbol >> 4, size = symbol & 15;
            if (!fast || used + length + size > kFastBits)
                break;
            used += length + size;
            if (size)
                steps += run + 1;
            else if (run == 15)
                steps += 16;
            else
                ends = true;
        }
        if (used)
            table.Skip[at] = quint16(int(ends) << 15 | std::min(steps, 127) << 8 | used);
    }
    table.Defined = true;
    return true;
}

// The entropy-coded data: bits from the left of a 64-bit word, stuffed zero bytes dropped;
// at a marker or the end only zero bits follow, counted so that reading into them shows.
class TBits {
public:
    TBits(const quint8* data, size_t size, size_t at) : Data(data), Size(size), At(at) {}

    // At least 57 bits at hand. Eight bytes without a 0xFF among them come in one load.
    Q_ALWAYS_INLINE void Fill()
    {
        if (Count > 56)
            return;
        if (!AtMarker && Size - At >= 8) {
            const quint64 next = qFromBigEndian<quint64>(Data + At);
            const quint64 inverted = ~next;
            if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
                const int take = (64 - Count) >> 3;
                Word |= (next >> (64 - 8 * take)) << (64 - Count - 8 * take);
                Count += 8 * take;
                At += size_t(take);
                return;
            }
        }
        while (Count <= 56) {
            quint64 byte = 0;
            if (!AtMarker && At < Size) {
                byte = Data[At];
                if (byte != 0xFF) {
                    ++At;
                } else if (At + 1 < Size && Data[At + 1] == 0) {
                    At += 2;
                } else {
                    AtMarker = true;
                    byte = 0;
                    Invented += 8;
                }
            } else {
                Invented += 8;
            }
            Word |= byte << (56 - Count);
            Count += 8;
        }
    }
    // Enough bits for a code and its extra bits.
    Q_ALWAYS_INLINE void Need()
    {
        if (Count < 32)
            Fill();
    }
    quint32 Peek(int n) const { return quint32(Word >> (64 - n)); }
    void Skip(int n)
    {
        Word <<= n;
        Count -= n;
    }
    int Take(int n)
    {
        const int v = int(Peek(n));
        Skip(n);
        return v;
    }
    // True when bits past the data were used.
    bool Overran() const { return Count < Invented; }
    // After a restart interval: the marker RSTn must come next.
    bool Restart(int n)
    {
        Word = 0;
        Count = 0;
        Invented = 0;
        AtMarker = false;
        if (At + 1 >= Size || Data[At] != 0xFF || Data[At + 1] != 0xD0 + (n & 7))
            return false;
        At += 2;
        return true;
    }

private:
    const quint8* Data;
    size_t Size;
    size_t At;
    quint64 Word = 0;
    int Count = 0;
    int Invented = 0;
    bool AtMarker = false;
};

// The symbol of the next code; -1 for a code the table does not have.
Q_ALWAYS_INLINE int Decode(TBits& bits, const THuffman& table)
{
    const quint16 fast = table.Fast[bits.Peek(kFastBits)];
    if (fast) {
        bits.Skip(fast >> 8);
        return fast & 0xff;
    }
    const quint32 next = bits.Peek(16);
    for (int length = kFastBits + 1; length <= 16; ++length) {
        const qint32 code = qint32(next >> (16 - length));
        if (code <= table.MaxCode[size_t(length)]) {
            bits.Skip(length);
            const int index = table.Offset[size_t(length)] + code;
            return index >= 0 && index < 256 ? table.Values[size_t(index)] : -1;
        }
    }
    return -1;
}

int Extend(int value, int size)
{
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

struct TComponent {
    int Id = 0, H = 1, V = 1, Quant = 0, Dc = 0, Ac = 0;
    int Across = 0, Down = 0;  // blocks kept (the MCUs' whole width and height)
    // Samples a block gives on each side: 1, or 2 for a plane of half the largest sampling
    // both ways, which libjpeg makes from the block's low coefficients rather than repeat.
    int Scale = 1;
    std::vector<quint8> Samples;  // Across × Scale wide
    int Predicted = 0;
};

struct TFrame {
    int Width = 0, Height = 0;
    std::vector<TComponent> Components;
    std::array<std::array<int, 64>, 4> Quant{};  // in the blocks' own order
    std::array<TLowBlock, 4> LowQuant{};          // as the 2 × 2 output keeps them
    std::array<bool, 4> QuantDefined{};
    std::array<THuffman, 4> DcTables, AcTables;
    int RestartInterval = 0;
    bool Adobe = false;
    int AdobeTransform = 1;
    bool Jfif = false;
};

// The block's first coefficient, its prediction followed; false on damage.
Q_ALWAYS_INLINE bool DecodeDc(TBits& bits, TComponent& component, const THuffman& dc)
{
    bits.Need();
    const int size = Decode(bits, dc);
    if (size < 0 || size > 15)
        return false;
    if (size) {
        bits.Need();
        component.Predicted += Extend(bits.Take(size), size);
        // Far beyond what 8-bit samples can give: damage, which libjpeg is left to show.
        if (std::abs(component.Predicted) > (1 << 20))
            return false;
    }
    return true;
}

// Steps over the rest of the block; false on a code the table does not have.
Q_ALWAYS_INLINE bool SkipAc(TBits& bits, const THuffman& ac)
{
    for (int k = 1; k < 64;) {
        bits.Need();
        const quint16 skip = ac.Skip[bits.Peek(kFastBits)];
        // At once unless the codes would run past the block's last coefficient.
        if (skip && k + ((skip >> 8) & 0x7f) < 64) {
            bits.Skip(skip & 0xff);
            if (skip & 0x8000)
                break;
            k += (skip >> 8) & 0x7f;
            continue;
        }
        const int symbol = Decode(bits, ac);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4, extra = symbol & 15;
        if (extra) {
            bits.Skip(extra);
            k += run + 1;
        } else if (run == 15) {
            k += 16;
        } else {
            break;
        }
    }
    return true;
}

// Reads the rest of the block, keeping the coefficients a 2 × 2 output uses in `low`
// (zeroed by the caller); true in `any` when one of them besides the first is not zero.
Q_ALWAYS_INLINE bool ReadAc(TBits& bits, const THuffman& ac, TLowBlock& low, bool& any)
{
    for (int k = 1; k < 64; ++k) {
        bits.Need();
        const int symbol = Decode(bits, ac);
        if (symbol < 0)
            return false;
        const int run = symbol >> 4, extra = symbol & 15;
        if (extra) {
            k += run;
            const int value = Extend(bits.Take(extra), extra);
            const quint8 slot = kLow[size_t(k)];
            low[slot] = value;
            any = any || (slot < 25 && value != 0);
        } else if (run == 15) {
            k += 15;
        } else {
            break;
        }
    }
    return true;
}

quint8 Sample(qint64 value)
{
    return quint8(std::clamp<qint64>(value + 128, 0, 255));
}

// libjpeg's 2 × 2 output of a block (its reduced inverse DCT) from the coefficients kept
// and their quantizers in the same 5 × 5 order, into out[0], out[1], below[0], below[1].
void Idct2x2(const TLowBlock& low, const TLowBlock& quant, quint8* out, quint8* below)
{
    constexpr qint64 k0720959822 = 5906, k0850430095 = 6967, k1272758580 = 10426, k3624509785 = 29692;
    constexpr int kConstBits = 13, kPass1Bits = 2;
    const auto descale = [](qint64 x, int n) { return (x + (qint64(1) << (n - 1))) >> n; };
    qint64 work[2][5];
    for (int col = 0; col < 5; ++col) {
        const auto q = [&](int row) { return qint64(low[size_t(row * 5 + col)]) * quant[size_t(row * 5 + col)]; };
        if (q(1) == 0 && q(2) == 0 && q(3) == 0 && q(4) == 0) {
            work[0][col] = work[1][col] = q(0) * (1 << kPass1Bits);
            continue;
        }
        // Rows 7, 5, 3 and 1 are kept at 4, 3, 2 and 1.
        const qint64 even = q(0) * (qint64(1) << (kConstBits + 2));
        const qint64 odd = q(4) * -k0720959822 + q(3) * k0850430095 + q(2) * -k1272758580 + q(1) * k3624509785;
        work[0][col] = descale(even + odd, kConstBits - kPass1Bits + 2);
        work[1][col] = descale(even - odd, kConstBits - kPass1Bits + 2);
    }
    for (int row = 0; row < 2; ++row) {
        const qint64* w = work[row];
        quint8* o = row == 0 ? out : below;
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0) {
            o[0] = o[1] = Sample(descale(w[0], kPass1Bits + 3));
            continue;
        }
        const qint64 even = w[0] * (qint64(1) << (kConstBits + 2));
        const qint64 odd = w[4] * -k0720959822 + w[3] * k0850430095 + w[2] * -k1272758580 + w[1] * k3624509785;
        o[0] = Sample(descale(even + odd, kConstBits + kPass1Bits + 3 + 2));
        o[1] = Sample(descale(even - odd, kConstBits + kPass1Bits + 3 + 2));
    }
}

quint16 Be16(const quint8* p)
{
    return qFromBigEndian<quint16>(p);
}

// Reads the markers up to the scan; false for what this reader leaves to libjpeg.
bool ReadMarkers(const quint8* data, size_t size, TFrame& frame, size_t& scanAt)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    bool framed = false;
    for (size_t at = 2;;) {
        while (at < size && data[at] == 0xFF && at + 1 < size && data[at + 1] == 0xFF)
            ++at;
        if (at + 4 > size || data[at] != 0xFF)
            return false;
        const quint8 marker = data[at + 1];
        const size_t length = Be16(data + at + 2);
        if (length < 2 || at + 2 + length > size)
            return false;
        const quint8* p = data + at + 4;
        const size_t n = length - 2;
        if (marker == 0xC0 || marker == 0xC1) {
            if (framed || n < 6 || p[0] != 8)
                return false;
            frame.Height = Be16(p + 1);
            frame.Width = Be16(p + 3);
            const int count = p[5];
            if ((count != 1 && count != 3) || n != size_t(6 + 3 * count) || frame.Width == 0 || frame.Height == 0)
                return false;
            for (int i = 0; i < count; ++i) {
                TComponent c;
                c.Id = p[6 + 3 * i];
                c.H = p[7 + 3 * i] >> 4;
                c.V = p[7 + 3 * i] & 15;
                c.Quant = p[8 + 3 * i];
                if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4 || c.Quant > 3)
                    return false;
                frame.Components.push_back(c);
            }
            framed = true;
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
            return false;  // progressive, lossless, arithmetic coded: libjpeg's
        } else if (marker == 0xC4) {
            for (size_t i = 0; i < n;) {
                if (n - i < 17)
                    return false;
                const int cls = p[i] >> 4, id = p[i] & 15;
                int total = 0;
                for (int k = 0; k < 16; ++k)
                    total += p[i + 1 + size_t(k)];
                if (cls > 1 || id > 3 || total > 256 || n - i - 17 < size_t(total))
                    return false;
                THuffman& table = cls == 0 ? frame.DcTables[size_t(id)] : frame.AcTables[size_t(id)];
                if (!BuildHuffman(p + i + 1, p + i + 17, total, table))
                    return false;
                i += 17 + size_t(total);
            }
        } else if (marker == 0xDB) {
            for (size_t i = 0; i < n;) {
                const int precision = p[i] >> 4, id = p[i] & 15;
                const size_t bytes = precision ? 128 : 64;
                if (precision > 1 || id > 3 || n - i < 1 + bytes)
                    return false;
                for (size_t k = 0; k < 64; ++k) {
                    const int value = precision ? Be16(p + i + 1 + 2 * k) : p[i + 1 + k];
                    frame.Quant[size_t(id)][kNatural[k]] = value;
                    frame.LowQuant[size_t(id)][kLow[k]] = value;
                }
                frame.QuantDefined[size_t(id)] = true;
                i += 1 + bytes;
            }
        } else if (marker == 0xDD) {
            if (n < 2)
                return false;
            frame.RestartInterval = Be16(p);
        } else if (marker == 0xE0) {
            frame.Jfif = frame.Jfif || (n >= 5 && std::memcmp(p, "JFIF\0", 5) == 0);
        } else if (marker == 0xEE) {
            if (n >= 12 && std::memcmp(p, "Adobe", 5) == 0) {
                frame.Adobe = true;
                frame.AdobeTransform = p[11];
            }
        } else if (marker == 0xDA) {
            if (!framed || n < 1)
                return false;
            const int count = p[0];
            // One scan with every component: a scan per component is libjpeg's.
            if (count != int(frame.Components.size()) || n != size_t(4 + 2 * count))
                return false;
            for (int i = 0; i < count; ++i) {
                const int id = p[1 + 2 * i], tables = p[2 + 2 * i];
                TComponent& c = frame.Components[size_t(i)];
                if (c.Id != id || (tables >> 4) > 3 || (tables & 15) > 3)
                    return false;
                c.Dc = tables >> 4;
                c.Ac = tables & 15;
                if (!frame.DcTables[size_t(c.Dc)].Defined || !frame.AcTables[size_t(c.Ac)].Defined ||
                    !frame.QuantDefined[size_t(c.Quant)])
                    return false;
            }
            const quint8* tail = p + 1 + 2 * count;
            if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0)
                return false;
            scanAt = at + 2 + length;
            return true;
        } else if (marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            return false;
        }
        at += 2 + length;
    }
}

// The colours as libjpeg reads them: YCbCr unless an Adobe marker says otherwise or, with
// neither JFIF nor Adobe marker, the components are named R, G, B.
bool IsYCbCr(const TFrame& frame)
{
    if (frame.Adobe)
        return frame.AdobeTransform == 1;
    if (frame.Jfif)
        return true;
    const auto& c = frame.Components;
    return !(c[0].Id == 'R' && c[1].Id == 'G' && c[2].Id == 'B');
}

}  // namespace

QImage ReadJpegEighth(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    TFrame frame;
    size_t scanAt = 0;
    if (!ReadMarkers(data, size, frame, scanAt))
        return {};
    const bool colour = frame.Components.size() == 3;
    if (colour && !IsYCbCr(frame))
        return {};
    int hMax = 1, vMax = 1;
    for (const TComponent& c : frame.Components)
        hMax = std::max(hMax, c.H), vMax = std::max(vMax, c.V);
    // A scan of one component has blocks of its own size, not MCUs of the largest.
    if (!colour)
        hMax = vMax = frame.Components[0].H = frame.Components[0].V = 1;
    const int mcuAcross = (frame.Width + 8 * hMax - 1) / (8 * hMax);
    const int mcuDown = (frame.Height + 8 * vMax - 1) / (8 * vMax);
    for (TComponent& c : frame.Components) {
        // As libjpeg: a plane of half the largest sampling both ways is made at twice the scale.
        if ((hMax % (c.H * 2)) == 0 && (vMax % (c.V * 2)) == 0)
            c.Scale = 2;
        if (c.Scale == 2 && ((hMax % (c.H * 4)) == 0 && (vMax % (c.V * 4)) == 0))
            return {};
        c.Across = mcuAcross * c.H;
        c.Down = mcuDown * c.V;
        c.Samples.assign(size_t(c.Across) * size_t(c.Down) * size_t(c.Scale * c.Scale), 0);
    }
    TBits bits(data, size, scanAt);
    const int mcus = mcuAcross * mcuDown;
    int restarts = 0;
    for (int m = 0; m < mcus; ++m) {
        if (frame.RestartInterval && m > 0 && m % frame.RestartInterval == 0) {
            if (!bits.Restart(restarts++))
                return {};
            for (TComponent& c : frame.Components)
                c.Predicted = 0;
        }
        const int mx = m % mcuAcross, my = m / mcuAcross;
        for (TComponent& c : frame.Components) {
            const THuffman& dc = frame.DcTables[size_t(c.Dc)];
            const THuffman& ac = frame.AcTables[size_t(c.Ac)];
            const std::array<int, 64>& quant = frame.Quant[size_t(c.Quant)];
            const size_t stride = size_t(c.Across) * size_t(c.Scale);
            for (int v = 0; v < c.V; ++v)
                for (int h = 0; h < c.H; ++h) {
                    if (!DecodeDc(bits, c, dc))
                        return {};
                    const size_t bx = size_t(mx * c.H + h), by = size_t(my * c.V + v);
                    if (c.Scale == 1) {
                        if (!SkipAc(bits, ac))
                            return {};
                        // libjpeg's 1 × 1 output: the dequantized coefficient over 8.
                        c.Samples[by * stride + bx] = Sample((qint64(c.Predicted) * quant[0] + 4) >> 3);
                    } else {
                        TLowBlock low{};
                        low[0] = c.Predicted;
                        bool any = false;
                        if (!ReadAc(bits, ac, low, any))
                            return {};
                        quint8* out = &c.Samples[2 * by * stride + 2 * bx];
                        if (any) {
                            Idct2x2(low, frame.LowQuant[size_t(c.Quant)], out, out + stride);
                        } else {
                            // What the transform gives a block of its first coefficient alone.
                            out[0] = out[1] = out[stride] = out[stride + 1] =
                                Sample((qint64(c.Predicted) * quant[0] + 4) >> 3);
                        }
                    }
                }
        }
        if (bits.Overran())
            return {};
    }

    // One pixel a block of the largest sampling; planes of coarser sampling repeat theirs.
    const int width = (frame.Width + 7) / 8, height = (frame.Height + 7) / 8;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const auto line = [&](const TComponent& c, int y) {
        return &c.Samples[size_t(y * c.V * c.Scale / vMax) * size_t(c.Across) * size_t(c.Scale)];
    };
    const auto at = [&](const TComponent& c, int x) { return x * c.H * c.Scale / hMax; };
    const TComponent& y0 = frame.Components[0];
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const quint8* luma = line(y0, y);
        if (!colour) {
            for (int x = 0; x < width; ++x)
                out[x] = qRgb(luma[x], luma[x], luma[x]);
            continue;
        }
        const TComponent &cb = frame.Components[1], &cr = frame.Components[2];
        const quint8* blue = line(cb, y);
        const quint8* red = line(cr, y);
        for (int x = 0; x < width; ++x) {
            const int l = luma[at(y0, x)];
            const int b = blue[at(cb, x)] - 128, r = red[at(cr, x)] - 128;
            // As libjpeg: R = Y + 1.402 Cr, G = Y - 0.34414 Cb - 0.71414 Cr, B = Y + 1.772 Cb.
            const int rr = l + ((91881 * r + 32768) >> 16);
            const int gg = l + ((-22554 * b - 46802 * r + 32768) >> 16);
            const int bb = l + ((116130 * b + 32768) >> 16);
            out[x] = qRgb(std::clamp(rr, 0, 255), std::clamp(gg, 0, 255), std::clamp(bb, 0, 255));
        }
    }
    return image;
}

}  // namespace pelidor
