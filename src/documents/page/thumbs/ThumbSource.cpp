#include "documents/page/thumbs/ThumbSource.h"

#include "platform/Files.h"
#include "platform/Pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>
#include <zlib.h>

namespace pelidor {

namespace {

// A file larger than this is left to the shared reader rather than held in memory whole.
constexpr qint64 kMostBytesInMemory = 64 * 1024 * 1024;
// Row sums are kept in 32 bits: 255 times the width must fit.
constexpr int kMostPngEdge = 65535;
// The most an ICC profile may inflate to.
constexpr qsizetype kMostProfileBytes = 4 * 1024 * 1024;

struct TZlib {
    decltype(&::inflateInit2_) InflateInit2 = nullptr;
    decltype(&::inflate) Inflate = nullptr;
    decltype(&::inflateEnd) InflateEnd = nullptr;
    decltype(&::crc32) Crc32 = nullptr;
};

const TZlib* Zlib()
{
    static const TZlib loaded = [] {
        TZlib z;
        void* library = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return z;
        z.InflateInit2 = reinterpret_cast<decltype(z.InflateInit2)>(::dlsym(library, "inflateInit2_"));
        z.Inflate = reinterpret_cast<decltype(z.Inflate)>(::dlsym(library, "inflate"));
        z.InflateEnd = reinterpret_cast<decltype(z.InflateEnd)>(::dlsym(library, "inflateEnd"));
        z.Crc32 = reinterpret_cast<decltype(z.Crc32)>(::dlsym(library, "crc32"));
        if (!z.InflateInit2 || !z.Inflate || !z.InflateEnd || !z.Crc32)
            z = {};
        return z;
    }();
    return loaded.Inflate ? &loaded : nullptr;
}

// A raw deflate stream (the zlib header is skipped by the caller, and with it the check of
// the trailing checksum) fed piece by piece.
class TInflater {
public:
    explicit TInflater(const TZlib& z) : Z(z)
    {
        Ready = Z.InflateInit2(&Stream, -15, ZLIB_VERSION, int(sizeof(z_stream))) == Z_OK;
    }
    ~TInflater()
    {
        if (Ready)
            Z.InflateEnd(&Stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    bool Ready = false;
    bool Ended = false;
    z_stream Stream{};

    // Fills out[0, size) from the pieces; false when the stream is damaged or ends early.
    template <class NextPiece>
    bool Fill(uchar* out, size_t size, NextPiece&& next)
    {
        Stream.next_out = out;
        Stream.avail_out = uInt(size);
        while (Stream.avail_out > 0) {
            if (Ended)
                return false;
            if (Stream.avail_in == 0 && !next(Stream))
                return false;
            const int result = Z.Inflate(&Stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                Ended = true;
            else if (result != Z_OK && !(result == Z_BUF_ERROR && Stream.avail_in == 0))
                return false;
        }
        return true;
    }

private:
    const TZlib& Z;
};

quint32 Be32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}

// A zlib stream's two header bytes, as a PNG may carry them: deflate, a window the format
// allows, no preset dictionary.
bool ZlibHeaderFits(uchar cmf, uchar flg)
{
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && !(flg & 0x20);
}

QByteArray InflateWhole(const TZlib& z, const uchar* data, size_t size, qsizetype most)
{
    if (size < 2 || !ZlibHeaderFits(data[0], data[1]))
        return {};
    TInflater inflater(z);
    if (!inflater.Ready)
        return {};
    inflater.Stream.next_in = const_cast<uchar*>(data + 2);
    inflater.Stream.avail_in = uInt(size - 2);
    QByteArray out;
    uchar piece[16384];
    while (!inflater.Ended) {
        inflater.Stream.next_out = piece;
        inflater.Stream.avail_out = sizeof piece;
        const int result = z.Inflate(&inflater.Stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            inflater.Ended = true;
        else if (result != Z_OK)
            return {};
        out.append(reinterpret_cast<const char*>(piece), qsizetype(sizeof piece - inflater.Stream.avail_out));
        if (out.size() > most)
            return {};
    }
    return out;
}

struct TPngLayout {
    int Width = 0, Height = 0, Channels = 0;
    std::vector<std::pair<const uchar*, size_t>> Data;  // the IDAT parts in order
    QColorSpace Space;
};

// The layout of a PNG this module reads; false for anything it leaves to the shared reader.
bool ReadLayout(const TZlib& z, const QByteArray& bytes, TPngLayout& png)
{
    const auto* const begin = reinterpret_cast<const uchar*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (size < 8 || std::memcmp(begin, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    bool header = false, ended = false, gamma = false;
    QByteArray profile;
    for (size_t at = 8; !ended;) {
        if (size - at < 12)
            return false;
        const size_t length = Be32(begin + at);
        if (length > size - at - 12)
            return false;
        const uchar* type = begin + at + 4;
        const uchar* data = type + 4;
        if (z.Crc32(0, type, uInt(length + 4)) != Be32(data + length))
            return false;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (!header) {
            // IHDR first: 8 bits a channel, grey, grey and alpha, RGB or RGBA, not interlaced.
            if (!is("IHDR") || length != 13)
                return false;
            png.Width = int(std::min<quint32>(Be32(data), 0x7fffffff));
            png.Height = int(std::min<quint32>(Be32(data + 4), 0x7fffffff));
            static constexpr int kChannels[] = {1, 0, 3, 0, 2, 0, 4};
            if (data[8] != 8 || data[9] > 6 || kChannels[data[9]] == 0 || data[10] != 0 || data[11] != 0 ||
                data[12] != 0)
                return false;
            png.Channels = kChannels[data[9]];
            header = true;
        } else if (is("IDAT")) {
            if (length > 0)
                png.Data.emplace_back(data, length);
        } else if (is("IEND")) {
            ended = true;
        } else if (is("tRNS") || is("eXIf")) {
            // A colour key or an orientation: the shared reader applies them.
            return false;
        } else if (is("iCCP")) {
            const auto* nul = static_cast<const uchar*>(std::memchr(data, 0, std::min<size_t>(length, 80)));
            if (!nul || size_t(nul - data) + 2 > length || nul[1] != 0)
                return false;
            profile = InflateWhole(z, nul + 2, length - size_t(nul + 2 - data), kMostProfileBytes);
            if (profile.isEmpty())
                return false;
        } else if (is("sRGB")) {
            png.Space = QColorSpace::SRgb;
        } else if (is("gAMA") || is("cHRM")) {
            gamma = true;
        } else if (!(type[0] & 0x20) && !is("PLTE")) {
            // An unknown part the file says a reader cannot do without.
            return false;
        }
        at += length + 12;
    }
    if (!profile.isEmpty())
        png.Space = QColorSpace::fromIccProfile(profile);
    // A gamma of its own without a profile: the shared reader works out its colour space.
    if (gamma && !png.Space.isValid())
        return false;
    return png.Width > 0 && png.Height > 0 && png.Width <= kMostPngEdge && png.Height <= kMostPngEdge &&
           qint64(png.Width) * png.Height <= kMostPicturePixels && !png.Data.empty();
}

uchar Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

#if defined(__SSE2__)
// A pixel of 3 or 4 bytes as 16-bit lanes, and back.
// (Byte by byte in registers: a 4-byte load of 3 bytes just stored would wait for them.)
template <int Bpp>
__m128i LoadPixel(const uchar* p)
{
    quint32 v = p[0] | quint32(p[1]) << 8 | quint32(p[2]) << 16;
    if constexpr (Bpp == 4)
        v |= quint32(p[3]) << 24;
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}
template <int Bpp>
void StorePixel(uchar* p, __m128i lanes)
{
    const quint32 v = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    p[0] = uchar(v), p[1] = uchar(v >> 8), p[2] = uchar(v >> 16);
    if constexpr (Bpp == 4)
        p[3] = uchar(v >> 24);
}

// The Sub and Average filters undone a pixel at a time, its channels side by side.
template <int Bpp, bool Average>
void UnSubPixels(uchar* row, const uchar* prior, int bytes)
{
    const __m128i low = _mm_set1_epi16(0xff);
    __m128i a = _mm_setzero_si128();
    for (int i = 0; i < bytes; i += Bpp) {
        __m128i predicted = a;
        if constexpr (Average)
            predicted = _mm_srli_epi16(_mm_add_epi16(a, LoadPixel<Bpp>(prior + i)), 1);
        a = _mm_and_si128(_mm_add_epi16(LoadPixel<Bpp>(row + i), predicted), low);
        StorePixel<Bpp>(row + i, a);
    }
}

// The Paeth filter undone a pixel at a time, its channels side by side.
template <int Bpp>
void UnPaethPixels(uchar* row, const uchar* prior, int bytes)
{
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff);
    const auto abs16 = [zero](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
    const auto pick = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    __m128i a = zero, c = zero;
    for (int i = 0; i < bytes; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(prior + i);
        const __m128i pa = abs16(_mm_sub_epi16(b, c)), pb = abs16(_mm_sub_epi16(a, c));
        const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
        const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i nearest = pick(_mm_cmpeq_epi16(least, pa), a, pick(_mm_cmpeq_epi16(least, pb), b, c));
        a = _mm_and_si128(_mm_add_epi16(LoadPixel<Bpp>(row + i), nearest), low);
        StorePixel<Bpp>(row + i, a);
        c = b;
    }
}

template <int Bpp>
void UnfilterPixels(int filter, uchar* row, const uchar* prior, int bytes)
{
    if (filter == 1)
        UnSubPixels<Bpp, false>(row, prior, bytes);
    else if (filter == 3)
        UnSubPixels<Bpp, true>(row, prior, bytes);
    else
        UnPaethPixels<Bpp>(row, prior, bytes);
}
#endif

// Undoes a row's filter in place (prior: the row above, unfiltered; zeros above the first).
bool Unfilter(int filter, uchar* row, const uchar* prior, int bytes, int bpp)
{
#if defined(__SSE2__)
    // The filters that follow the pixel on the left, by whole pixels in registers.
    if ((filter == 1 || filter == 3 || filter == 4) && (bpp == 3 || bpp == 4)) {
        (bpp == 3 ? UnfilterPixels<3> : UnfilterPixels<4>)(filter, row, prior, bytes);
        return true;
    }
#endif
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (int i = bpp; i < bytes; ++i)
            row[i] = uchar(row[i] + row[i - bpp]);
        return true;
    case 2: {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= bytes; i += 16) {
            auto* to = reinterpret_cast<__m128i*>(row + i);
            const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
            _mm_storeu_si128(to, _mm_add_epi8(_mm_loadu_si128(to), above));
        }
#endif
        for (; i < bytes; ++i)
            row[i] = uchar(row[i] + prior[i]);
        return true;
    }
    case 3:
        for (int i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + (prior[i] >> 1));
        for (int i = bpp; i < bytes; ++i)
            row[i] = uchar(row[i] + ((row[i - bpp] + prior[i]) >> 1));
        return true;
    case 4:
        for (int i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + prior[i]);
        for (int i = bpp; i < bytes; ++i)
            row[i] = uchar(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
        return true;
    default:
        return false;
    }
}

// One axis of an area-averaging reduction from `from` cells to `to` (to <= from): in units
// where a source cell is `to` wide and a target cell `from` wide, each source cell gives
// First of its width to target Index and the rest to Index + 1.
struct TShares {
    std::vector<int> Index;
    std::vector<quint32> First;
    TShares(int from, int to) : Index(size_t(from)), First(size_t(from))
    {
        for (int i = 0; i < from; ++i) {
            const qint64 low = qint64(i) * to, high = low + to;
            const qint64 target = low / from;
            const qint64 edge = (target + 1) * from;
            Index[size_t(i)] = int(target);
            First[size_t(i)] = quint32(std::min(high, edge) - low);
        }
    }
};

// The sums of the source columns for one target row, in the row's channels (with alpha,
// each colour times its alpha and the alpha times 255, so no pixel is divided): the rows
// wholly inside the target row are added as they are, the one or two it shares with its
// neighbours by their part, which the target row's height (the unit of a whole row) scales.
class TColumnSums {
public:
    TColumnSums(int width, int channels) : Whole(size_t(width) * channels), Parts(Whole.size()), Channels(channels) {}

    void AddWhole(const uchar* row)
    {
        quint32* sum = Whole.data();
        const size_t n = Whole.size();
        if (Channels == 2 || Channels == 4) {
            AddWithAlpha(row, sum, 1u);
        } else {
            size_t i = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            for (; i + 16 <= n; i += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
                const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
                auto* to = reinterpret_cast<__m128i*>(sum + i);
                const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                          _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
                for (int w = 0; w < 4; ++w)
                    _mm_storeu_si128(to + w, _mm_add_epi32(_mm_loadu_si128(to + w), words[w]));
            }
#endif
            for (; i < n; ++i)
                sum[i] += row[i];
        }
    }
    void AddPart(const uchar* row, quint32 weight)
    {
        const size_t n = Parts.size();
        if (Channels == 2 || Channels == 4) {
            AddWithAlpha(row, Parts.data(), quint64(weight));
        } else {
            for (size_t i = 0; i < n; ++i)
                Parts[i] += quint64(row[i]) * weight;
        }
    }
    // Each column's channel sums in units of the target row's height `unit`, a column at a
    // time; then starts afresh.
    template <class Take>
    void Drain(quint32 unit, Take&& take)
    {
        double column[4];
        for (size_t i = 0, x = 0; i < Whole.size(); i += size_t(Channels), ++x) {
            for (int c = 0; c < Channels; ++c)
                column[c] = double(quint64(Whole[i + size_t(c)]) * unit + Parts[i + size_t(c)]);
            take(x, column);
        }
        std::fill(Whole.begin(), Whole.end(), 0u);
        std::fill(Parts.begin(), Parts.end(), quint64(0));
    }

private:
    // Each colour times its alpha, and the alpha times 255, times the weight.
    template <class TSum>
    void AddWithAlpha(const uchar* row, TSum* sum, TSum weight) const
    {
        const int colours = Channels - 1;
        for (size_t i = 0; i < Whole.size(); i += size_t(Channels)) {
            const TSum a = row[i + size_t(colours)] * weight;
            for (int c = 0; c < colours; ++c)
                sum[i + size_t(c)] += row[i + size_t(c)] * a;
            sum[i + size_t(colours)] += a * 255;
        }
    }

    std::vector<quint32> Whole;
    std::vector<quint64> Parts;
    int Channels;
};

QImage Turned(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn & QImageIOHandler::TransformationMirror)
        image = image.mirrored(true, false);
    if (turn & QImageIOHandler::TransformationFlip)
        image = image.mirrored(false, true);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The JPEG fitted into the box from its eighth, where libjpeg would decode it at that scale.
QImage JpegFromEighth(const QByteArray& bytes, QSize box)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty() || qint64(own.width()) * own.height() > kMostPicturePixels)
        return {};
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool turned = turn & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? own.transposed() : own;
    if (shown.width() <= box.width() && shown.height() <= box.height())
        return {};
    QSize fitted = shown.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (turned)
        fitted.transpose();
    if (own.width() < 8 * fitted.width() || own.height() < 8 * fitted.height())
        return {};
    const QImage eighth = ReadJpegEighth(bytes);
    if (eighth.size() != QSize((own.width() + 7) / 8, (own.height() + 7) / 8))
        return {};
    return Turned(eighth.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), turn);
}

}  // namespace

QImage ReadPngScaledDown(const QByteArray& bytes, QSize box)
{
    const TZlib* z = Zlib();
    TPngLayout png;
    if (!z || !box.isValid() || box.isEmpty() || !ReadLayout(*z, bytes, png))
        return {};
    const QSize own(png.Width, png.Height);
    if (own.width() <= box.width() && own.height() <= box.height())
        return {};
    const QSize fitted = own.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const int tw = fitted.width(), th = fitted.height();

    // The zlib header may be split over the first parts, like any of the stream's bytes.
    size_t part = 0;
    int headerLeft = 2;
    uchar head[2] = {};
    const auto next = [&](z_stream& stream) {
        while (part < png.Data.size()) {
            const auto [data, length] = png.Data[part++];
            size_t skip = 0;
            while (headerLeft > 0 && skip < length)
                head[2 - headerLeft--] = data[skip++];
            if (headerLeft == 0 && skip > 0 && !ZlibHeaderFits(head[0], head[1]))
                return false;
            if (skip < length) {
                stream.next_in = const_cast<uchar*>(data + skip);
                stream.avail_in = uInt(length - skip);
                return true;
            }
        }
        return false;
    };
    TInflater inflater(*z);
    if (!inflater.Ready)
        return {};

    const int channels = png.Channels;
    const bool alpha = channels == 2 || channels == 4;
    QImage out(fitted, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const int rowBytes = png.Width * channels;
    std::vector<uchar> line(size_t(rowBytes) + 1), prior(size_t(rowBytes), 0);
    const TShares across(png.Width, tw);
    TColumnSums columns(png.Width, channels);
    std::vector<double> sums(size_t(tw + 1) * size_t(channels));
    // Every target pixel gathers the width times the height of weight, times 255 with alpha.
    const double scale = 1.0 / (double(png.Width) * double(png.Height) * (alpha ? 255.0 : 1.0));
    int target = 0;
    const auto finishRow = [&] {
        std::fill(sums.begin(), sums.end(), 0.0);
        columns.Drain(quint32(th), [&](size_t x, const double* column) {
            double* to = &sums[size_t(across.Index[x]) * size_t(channels)];
            const double first = across.First[x], rest = tw - first;
            for (int c = 0; c < channels; ++c) {
                to[c] += column[c] * first;
                to[c + channels] += column[c] * rest;
            }
        });
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(target++));
        for (int x = 0; x < tw; ++x) {
            const double* v = &sums[size_t(x) * size_t(channels)];
            const auto at = [&](int c) { return int(std::min(255.0, v[c] * scale + 0.5)); };
            switch (channels) {
            case 1: dst[x] = qRgb(at(0), at(0), at(0)); break;
            case 2: dst[x] = qRgba(at(0), at(0), at(0), at(1)); break;
            case 3: dst[x] = qRgb(at(0), at(1), at(2)); break;
            default: dst[x] = qRgba(at(0), at(1), at(2), at(3)); break;
            }
        }
    };
    for (int y = 0; y < png.Height; ++y) {
        if (!inflater.Fill(line.data(), line.size(), next) ||
            !Unfilter(line[0], line.data() + 1, prior.data(), rowBytes, channels))
            return {};
        const uchar* row = line.data() + 1;
        // Down the rows as across the columns: a source row gives its share to one target
        // row, or the first part to one and the rest to the next.
        const qint64 low = qint64(y) * th, high = low + th, edge = (qint64(target) + 1) * png.Height;
        if (high < edge) {
            columns.AddWhole(row);
        } else if (high == edge) {
            columns.AddWhole(row);
            finishRow();
        } else {
            columns.AddPart(row, quint32(edge - low));
            finishRow();
            columns.AddPart(row, quint32(high - edge));
        }
        std::memcpy(prior.data(), row, size_t(rowBytes));
    }
    if (target != th)
        return {};
    out.setColorSpace(png.Space);
    return out;
}

QImage ReadThumbSource(const QString& path, int edge)
{
    const QSize box(edge, edge);
    // A regular file only (a pipe would hold the worker), read once; a larger one, or one that
    // is not regular, is left to the shared reader and its own rules.
    QByteArray bytes;
    if (!ReadRegularFile(path, kMostBytesInMemory, bytes))
        return ReadPictureFile(path, box);
    if (bytes.startsWith("\xff\xd8\xff")) {
        const QImage made = JpegFromEighth(bytes, box);
        return made.isNull() ? ReadPictureBytes(bytes, box) : made;
    }
    if (bytes.startsWith("\x89PNG")) {
        const QImage made = ReadPngScaledDown(bytes, box);
        return made.isNull() ? ReadPictureBytes(bytes, box) : made;
    }
    return ReadPictureFile(path, box);
}

}  // namespace pelidor
