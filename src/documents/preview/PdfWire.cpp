/*
 * Packs requests and answers into bytes and unpacks them again for the two ends of the drawing
 * process's socket. A frame is a 4-byte little-endian length followed by a body whose fields carry
 * no tags, so each writer and its reader must keep the same order and widths. Writers cut texts
 * and paths to their limits; readers check sizes against limits and against the bytes present, and
 * refuse the whole body at the first fault.
 */
#include "documents/preview/PdfWire.h"

#include "platform/FileNames.h"

#include <QtEndian>

namespace pelidor {

namespace {

void PutU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void PutBytes(QByteArray& out, const QByteArray& bytes, quint32 limit)
{
    // The limit counts encoded bytes, not characters, and the length written is that of the cut
    // piece, so the reader's own check against the same limit passes.
    const QByteArray cut = bytes.left(limit);
    PutU32(out, quint32(cut.size()));
    out.append(cut);
}

void PutText(QByteArray& out, const QString& text, quint32 limit)
{
    PutBytes(out, text.toUtf8(), limit);
}

// Reads a body front to back; the first fault stops it and keeps its words.
class TBodyReader {
public:
    // The reader only views the body, which must outlive it. After a fault every getter returns 0
    // or an empty value without moving on, so callers can read field after field and check once at
    // the end.
    explicit TBodyReader(QByteArrayView body) : FBody(body) {}

    bool Ok() const { return FError.isEmpty(); }
    const QString& Error() const { return FError; }

    quint8 U8(const char* what)
    {
        return Need(1, what) ? quint8(FBody[FAt++]) : 0;
    }
    quint32 U32(const char* what)
    {
        if (!Need(4, what))
            return 0;
        const quint32 value = qFromLittleEndian<quint32>(FBody.data() + FAt);
        FAt += 4;
        return value;
    }
    // A count or size no larger than the limit.
    quint32 Bounded(const char* what, quint32 low, quint32 limit)
    {
        const quint32 value = U32(what);
        if (Ok() && (value < low || value > limit))
            Fail(QStringLiteral("%1 is %2, outside %3 to %4").arg(QLatin1String(what)).arg(value).arg(low).arg(limit));
        // On a fault the result is 0 even where low is 1, so no size outside the range gets
        // through to the caller.
        return Ok() ? value : 0;
    }
    QByteArray Bytes(qsizetype size, const char* what)
    {
        if (!Need(size, what))
            return {};
        const QByteArray bytes = FBody.sliced(FAt, size).toByteArray();
        FAt += size;
        return bytes;
    }
    QString Text(const char* what, quint32 limit)
    {
        const quint32 size = Bounded(what, 0, limit);
        const QByteArray utf8 = Bytes(size, what);
        return Ok() ? QString::fromUtf8(utf8) : QString();
    }
    // A path as the file system's bytes (a name that is not UTF-8 kept).
    QString FileName(const char* what, quint32 limit)
    {
        const quint32 size = Bounded(what, 0, limit);
        const QByteArray bytes = Bytes(size, what);
        return Ok() ? DecodeFileName(std::string_view(bytes.constData(), size_t(bytes.size()))) : QString();
    }
    void Fail(const QString& words)
    {
        // Later faults are mostly consequences of the first, so the first words stay.
        if (FError.isEmpty())
            FError = words;
    }
    // True when the whole body was read without a fault.
    bool Finish()
    {
        // Bytes left over mean that the two sides disagree about the layout, so they are a fault
        // too.
        if (Ok() && FAt != FBody.size())
            Fail(QStringLiteral("%1 bytes follow the end").arg(FBody.size() - FAt));
        return Ok();
    }

private:
    bool Need(qsizetype size, const char* what)
    {
        if (!Ok())
            return false;
        // FAt never passes the end, so the subtraction cannot go negative, and no sum can
        // overflow. With 10 bytes and FAt at 8, a request for 4 fails because only 2 are left.
        if (size > FBody.size() - FAt) {
            Fail(QStringLiteral("the body ends inside %1").arg(QLatin1String(what)));
            return false;
        }
        return true;
    }

    QByteArrayView FBody;
    qsizetype FAt = 0;
    QString FError;
};

template <class T>
std::optional<T> Done(TBodyReader& reader, T value, QString* error)
{
    if (reader.Finish())
        return value;
    if (error)
        *error = reader.Error();
    return std::nullopt;
}

}  // namespace

QByteArray PdfFrame(const QByteArray& body)
{
    QByteArray frame;
    frame.reserve(body.size() + 4);
    // The length counts the body without its own 4 bytes: a 1-byte Unload body becomes a 5-byte
    // frame.
    PutU32(frame, quint32(body.size()));
    frame.append(body);
    return frame;
}

std::optional<quint32> PdfFrameLength(QByteArrayView head)
{
    if (head.size() < 4)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(head.data());
    if (length > PdfFrameLimit)
        return std::nullopt;
    return length;
}

QByteArray WritePdfRequest(const TPdfRequest& request)
{
    QByteArray out;
    out.append(char(request.Kind));
    switch (request.Kind) {
    case TPdfRequest::Open:
        PutU32(out, quint32(request.Width));
        PutU32(out, quint32(request.Height));
        PutU32(out, request.Back);
        PutBytes(out, EncodeFileName(request.Path), PdfPathLimit);
        break;
    case TPdfRequest::Resize:
        PutU32(out, quint32(request.Width));
        PutU32(out, quint32(request.Height));
        break;
    case TPdfRequest::Page:
        PutU32(out, quint32(request.Pages));
        break;
    case TPdfRequest::Unload:
        break;
    }
    return out;
}

std::optional<TPdfRequest> ReadPdfRequest(QByteArrayView body, QString* error)
{
    TBodyReader reader(body);
    TPdfRequest request;
    // An empty body gives 0 here and sets the fault, so Done refuses it whichever case 0 selects.
    const quint8 kind = reader.U8("the kind");
    switch (kind) {
    case TPdfRequest::Open:
        request.Kind = TPdfRequest::Open;
        // A negative width written as unsigned becomes a huge number, -1 for instance 4294967295,
        // and is refused here.
        request.Width = int(reader.Bounded("the width", 0, PdfPictureEdgeLimit));
        request.Height = int(reader.Bounded("the height", 0, PdfPictureEdgeLimit));
        request.Back = reader.U32("the background");
        request.Path = reader.FileName("the path", PdfPathLimit);
        break;
    case TPdfRequest::Resize:
        request.Kind = TPdfRequest::Resize;
        request.Width = int(reader.Bounded("the width", 0, PdfPictureEdgeLimit));
        request.Height = int(reader.Bounded("the height", 0, PdfPictureEdgeLimit));
        break;
    case TPdfRequest::Page:
        request.Kind = TPdfRequest::Page;
        // Pages is signed but travels as its 32-bit pattern: -1 is sent as 0xFFFFFFFF and this
        // cast brings back -1.
        request.Pages = int(qint32(reader.U32("the pages")));
        break;
    case TPdfRequest::Unload:
        request.Kind = TPdfRequest::Unload;
        break;
    default:
        reader.Fail(QStringLiteral("the request kind %1 is unknown").arg(kind));
    }
    return Done(reader, request, error);
}

QByteArray WritePdfAnswer(const TPdfAnswer& answer)
{
    QByteArray out;
    PutU32(out, answer.Code);
    PutText(out, answer.Message, PdfWordsLimit);
    PutU32(out, quint32(answer.Pictures.size()));
    for (const TPdfPicture& picture : answer.Pictures) {
        PutU32(out, quint32(picture.Width));
        PutU32(out, quint32(picture.Height));
        PutText(out, picture.Caption, PdfWordsLimit);
        // The pixels go without a length of their own. The reader works it out as width * height *
        // 4, so Pixels must hold exactly that: 20000 bytes for 100 by 50. One byte more or less
        // shifts every field after it.
        out.append(picture.Pixels);
    }
    return out;
}

std::optional<TPdfAnswer> ReadPdfAnswer(QByteArrayView body, QString* error)
{
    TBodyReader reader(body);
    TPdfAnswer answer;
    answer.Code = reader.U32("the result code");
    answer.Message = reader.Text("the message", PdfWordsLimit);
    const quint32 count = reader.Bounded("the picture count", 0, PdfPicturesLimit);
    // The loop stops at the first fault, so a large count in a short body does not add empty
    // pictures; the half-read one is discarded with the answer in Done.
    for (quint32 i = 0; i < count && reader.Ok(); ++i) {
        TPdfPicture picture;
        picture.Width = int(reader.Bounded("a picture's width", 1, PdfPictureEdgeLimit));
        picture.Height = int(reader.Bounded("a picture's height", 1, PdfPictureEdgeLimit));
        picture.Caption = reader.Text("a caption", PdfWordsLimit);
        // At most 16384 * 16384 * 4 bytes: within 64 bits, and checked against the body.
        picture.Pixels = reader.Bytes(qsizetype(picture.Width) * picture.Height * 4, "a picture's pixels");
        answer.Pictures.push_back(std::move(picture));
    }
    return Done(reader, std::move(answer), error);
}

}  // namespace pelidor
