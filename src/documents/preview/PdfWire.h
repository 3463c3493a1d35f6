#pragma once
// What the program and its PDF drawing process (PdfProcess.h) say to each other over their
// socket: frames of a 4-byte length (little-endian) and a body. The program sends requests
// (open a file at a size, a new size, turn pages, unload); the process sends one answer to
// each, and one when it has started: a result code, the words for it, and the pictures the
// call drew with their captions.
//
// The process runs foreign code on outside files, so the program reads its answers as
// outside input: every count and size is checked against the body and the limits below
// before anything is made of it, and a body must be used up exactly. Nothing here needs Qt
// GUI: a picture is its size and packed 32-bit pixels (QImage::Format_ARGB32_Premultiplied).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace pelidor {

inline constexpr quint32 PdfFrameLimit = 128u << 20;   // bytes of one body
inline constexpr quint32 PdfPictureEdgeLimit = 16384;  // pixels of either edge
inline constexpr quint32 PdfPicturesLimit = 8;         // pictures in one answer
inline constexpr quint32 PdfWordsLimit = 4096;         // UTF-8 bytes of a message or caption
inline constexpr quint32 PdfPathLimit = 65536;         // UTF-8 bytes of a path

struct TPdfRequest {
    enum TKind : quint8 { Open = 1, Resize = 2, Page = 3, Unload = 4 } Kind = Open;
    QString Path;     // Open
    int Width = 0;    // Open, Resize: pixels
    int Height = 0;
    quint32 Back = 0; // Open: 0xAARRGGBB
    int Pages = 0;    // Page: forward (positive) or back
};

struct TPdfPicture {
    int Width = 0, Height = 0;
    QByteArray Pixels;  // Width * Height * 4 bytes, rows packed
    QString Caption;
};

struct TPdfAnswer {
    quint32 Code = 0;  // the top bit marks a failure
    QString Message;
    QList<TPdfPicture> Pictures;
};

// A frame: the length and the body.
QByteArray PdfFrame(const QByteArray& body);
// The body's length read from a frame's first 4 bytes; nothing when it passes the limit.
std::optional<quint32> PdfFrameLength(QByteArrayView head);

QByteArray WritePdfRequest(const TPdfRequest& request);
// Nothing, with the reason in words, when the body is not a whole request.
std::optional<TPdfRequest> ReadPdfRequest(QByteArrayView body, QString* error = nullptr);

QByteArray WritePdfAnswer(const TPdfAnswer& answer);
// Nothing, with the reason in words, when the body is not a whole answer within the limits.
std::optional<TPdfAnswer> ReadPdfAnswer(QByteArrayView body, QString* error = nullptr);

}  // namespace pelidor
