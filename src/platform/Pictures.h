#pragma once
// Reading pictures that come from outside (a server, a document folder, a package, the
// desktop's thumbnail cache) at the size they are shown. The picture's size is read from
// its header first: a picture of more than kMostPicturePixels pixels, or one that does not
// say its size, is refused unread, so that one picture never holds a thread for many
// seconds or takes hundreds of megabytes; so is a PNG with a part that claims more bytes
// than the file holds (the PNG library would first allocate and clear what it claims).
// A larger picture is decoded scaled down to the box (JPEG then decodes at a reduced
// scale, the others row by row into the smaller picture), so only the shown size is ever
// kept. Safe on any thread.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace pelidor {

// 50 megapixels: a large phone photo or an 8K screenshot still shows; a JPEG of that size
// decodes at a reduced scale in under a second, a PNG in one to two.
inline constexpr qint64 kMostPicturePixels = 50'000'000;

// What a read learnt of a picture besides its pixels.
struct TPictureFacts {
    // Its own size as it stands once turned, from its header; invalid when the read did not
    // get that far.
    QSize Own;
    // Refused unread (above the pixel limit, without a size, or with a part that claims more
    // than it holds), as against not a picture at all or not decodable.
    bool Refused = false;
};

// The picture scaled down to fit the box (keeping its proportions; an invalid box keeps
// its own size), turned as its orientation says; with `enlarge` a smaller one is scaled up
// to fit too (a scalable picture is then drawn at that size). Null with a full sentence in
// `error` when it is refused or does not decode; `facts`, when given, says which.
QImage ReadPictureFile(const QString& path, QSize box, QString* error = nullptr, bool enlarge = false,
                       TPictureFacts* facts = nullptr);
QImage ReadPictureBytes(const QByteArray& bytes, QSize box, QString* error = nullptr, bool enlarge = false,
                        TPictureFacts* facts = nullptr);

}  // namespace pelidor
