#pragma once
// Reading a picture file at the size its thumbnail is made at, by the quickest way its kind
// allows, for the thumbnail worker (any thread). What this module does not read itself goes
// through the shared reader (platform/Pictures.h), so its pixel limit and refusals hold here.
//
// A JPEG is read from memory in one piece. Where libjpeg would decode it at an eighth of its
// size (each 8 × 8 block one pixel, its first coefficient), a baseline JPEG is decoded here
// from that coefficient alone, the others stepped over unread, then smoothly scaled and
// turned as libjpeg's picture would be; the colour planes of coarser sampling repeat their
// samples. Anything else (progressive, arithmetic coded, CMYK, damaged) goes to libjpeg,
// which then decodes at its reduced scale without refilling a small buffer. A PNG of 8 bits a channel, not
// interlaced and without a transparent colour key, is inflated row by row here: each row is
// unfiltered and added at once into the smaller picture by the share of its area (as smooth
// scaling does), so the full-size picture is never made. Each part's CRC is checked, which
// covers every compressed byte; the deflate stream's own checksum is not computed again.
// zlib is loaded on first use; without it every PNG takes the shared reader.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pelidor {

// The picture fitted into a square of the edge, never enlarged, turned as its orientation
// says; null when it does not decode or is refused.
QImage ReadThumbSource(const QString& path, int edge);

// The PNG path alone, for tests: null where the file is not one it reads (another kind, a
// depth or layout it leaves to the shared reader, damage, or no smaller size to make).
QImage ReadPngScaledDown(const QByteArray& bytes, QSize box);

// A baseline JPEG at an eighth of its size, not turned, for tests; null for what it leaves
// to libjpeg.
QImage ReadJpegEighth(const QByteArray& bytes);

}  // namespace pelidor
