#pragma once
// Reading a picture file at the size its thumbnail is made at, by the quickest way its kind
// allows, for the thumbnail worker (any thread). What this module does not read itself goes
// through the shared reader (platform/Pictures.h), so its pixel limit and refusals hold here.
//
// A JPEG is read from memory in one piece, so that libjpeg decodes it at its reduced scale
// without refilling a small buffer every few kilobytes. A PNG of 8 bits a channel, not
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

}  // namespace pelidor
