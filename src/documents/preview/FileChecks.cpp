/*
 * Answers questions about a file from its name or its bytes: how to word its size and type,
 * whether a password guards it, and how it decodes as text. Questions for the system go to one
 * shared IFileChecks object, guarded by a mutex and replaceable while the program runs. The
 * password check reads the head of the file and, for a longer PDF, its tail, then leaves the
 * verdict to ProtectedByBytes, which needs no file. DecodeText falls back to DecodeAnsi when the
 * bytes do not fit the encoding it chose, so it gives text for any input.
 */
#include "documents/preview/FileChecks.h"

#include "core/Basics.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <cstring>
#include <mutex>

namespace pelidor {

namespace {

constexpr qint64 kPasswordHead = 65536;
constexpr qint64 kPdfWindow = 4096;
constexpr int kTextWindow = 8192;
constexpr int kMostRecords = 40;
constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// This system keeps no cloud placeholders, sharing modes or zone streams.
class TSystemFileChecks final : public IFileChecks {
public:
    bool IsCloudOnly(const QString&) override { return false; }
    bool IsLockedByOther(const QString& path) override
    {
        std::unique_ptr<QFile> stream;
        bool inUse = false;
        // A failed open alone is not enough: a missing file also fails to open, but is not held by
        // anyone.
        return !OpenFileShared(path, stream, inUse) && inUse;
    }
    bool HasMarkOfTheWeb(const QString&) override { return false; }
    QString RemoveMarkOfTheWeb(const QString&) override { return {}; }
};

std::mutex& ChecksLock()
{
    static std::mutex lock;
    return lock;
}

// The reference leads to the shared slot itself, so callers hold ChecksLock for as long as they
// use it.
std::shared_ptr<IFileChecks>& ChecksSlot()
{
    static std::shared_ptr<IFileChecks> checks = std::make_shared<TSystemFileChecks>();
    return checks;
}

quint16 Word16(const QByteArray& bytes, qint64 at)
{
    // Low byte first: 2F 00 gives 0x002F. The cast to uchar stops a byte above 0x7F from widening
    // as a negative number. The caller makes sure that at + 1 lies inside the bytes.
    return quint16(uchar(bytes[at])) | quint16(quint16(uchar(bytes[at + 1])) << 8);
}

bool IsCompoundHead(const QByteArray& head)
{
    return head.size() >= 8 && std::memcmp(head.constData(), kCompoundSignature, 8) == 0;
}

// The workbook's first BIFF8 BOF at a 512-byte boundary, then a FILEPASS record among the
// first 40 records from there.
bool WorkbookHasFilePass(const QByteArray& head)
{
    static const char kBofAfterLength[] = "\x00\x06\x05\x00";
    const qint64 length = head.size();
    for (qint64 p = 512; p + 8 <= length; p += 512) {
        // Bytes 2 and 3 hold the record's length, which may vary, so the comparison steps over
        // them.
        if (uchar(head[p]) != 0x09 || uchar(head[p + 1]) != 0x08 ||
            std::memcmp(head.constData() + p + 4, kBofAfterLength, 4) != 0)
            continue;
        qint64 r = p;
        for (int record = 0; record < kMostRecords && r + 4 <= length; ++record) {
            if (Word16(head, r) == 0x002F)
                return true;
            // A record is a two-byte number, a two-byte length and its data, so one with 16 bytes
            // of data moves r by 20. The step is at least 4, so the walk moves forward even over
            // empty records.
            r += 4 + Word16(head, r + 2);
        }
        return false;
    }
    return false;
}

// The first Word file information block at a 512-byte boundary has its encryption bit set.
bool DocumentIsEncrypted(const QByteArray& head)
{
    const qint64 length = head.size();
    // The flag word sits at p + 10 and takes two bytes, hence the 12 bytes that must be there.
    for (qint64 p = 512; p + 12 <= length; p += 512) {
        if (uchar(head[p]) == 0xEC && uchar(head[p + 1]) == 0xA5)
            return (Word16(head, p + 10) & 0x0100) != 0;
    }
    return false;
}

bool OneOf(const QString& ext, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (ext == QLatin1String(name))
            return true;
    }
    return false;
}

QByteArray ReadOrRaise(QFile& file, qint64 count, const QString& path)
{
    QByteArray bytes = file.read(count);
    // A short read without an error, as when the file shrank meanwhile, is accepted, so callers
    // may get fewer bytes than they asked for.
    if (bytes.size() != count && file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return bytes;
}

}  // namespace

std::shared_ptr<IFileChecks> FileChecks()
{
    std::lock_guard guard(ChecksLock());
    // Returns a copy of the shared pointer, so the object lives on for its caller even if
    // SetFileChecks replaces it meanwhile. The lock covers the copying, not the calls made on the
    // object.
    return ChecksSlot();
}

void SetFileChecks(std::shared_ptr<IFileChecks> checks)
{
    std::lock_guard guard(ChecksLock());
    ChecksSlot() = checks ? std::move(checks) : std::make_shared<TSystemFileChecks>();
}

QString FileSizeText(qint64 bytes)
{
    QLocale locale;  // its decimal separator; no group separators, as "%.1f" has none
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The unit is chosen before rounding, so 1048575 bytes reads "1024 KB" and one byte more reads
    // "1.0 MB".
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1048576)
        return locale.toString(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return locale.toString(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

QString FileTypeText(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (!suffix.isEmpty()) {
        const QMimeDatabase database;
        const QMimeType type =
            database.mimeTypeForFile(QStringLiteral("file.") + suffix, QMimeDatabase::MatchExtension);
        // The default type means that the extension is unknown; the upper-case extension then says
        // more than its comment would.
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
            return type.comment().left(80);
        return suffix.toUpper() + QStringLiteral(" file");
    }
    return QStringLiteral("File");
}

bool IsCloudOnly(const QString& path)
{
    return FileChecks()->IsCloudOnly(path);
}

bool IsLockedByOther(const QString& path)
{
    return FileChecks()->IsLockedByOther(path);
}

bool HasMarkOfTheWeb(const QString& path)
{
    return FileChecks()->HasMarkOfTheWeb(path);
}

QByteArray ReadFileHead(const QString& path, qint64 limit, bool& whole, bool& opened)
{
    whole = false;
    std::unique_ptr<QFile> stream;
    bool inUse = false;
    opened = OpenFileShared(path, stream, inUse);
    if (!opened)
        return {};
    const qint64 size = stream->size();
    const QByteArray bytes = ReadOrRaise(*stream, std::min(size, limit), path);
    // An empty file counts as whole, since 0 bytes were read of 0.
    whole = bytes.size() == size;
    return bytes;
}

QString IsPasswordProtected(const QString& path)
{
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    std::unique_ptr<QFile> stream;
    bool inUse = false;
    if (!OpenFileShared(path, stream, inUse))
        return {};
    const qint64 size = stream->size();
    const QByteArray head = ReadOrRaise(*stream, std::min(size, kPasswordHead), path);
    QByteArray tail;
    // A PDF of up to 4096 bytes lies entirely in the head window. One of 10000 bytes has its tail
    // read from 5904.
    if (ext == QLatin1String(".pdf") && size > kPdfWindow) {
        if (!stream->seek(size - kPdfWindow))
            throw EFileError(QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), stream->errorString()));
        tail = ReadOrRaise(*stream, kPdfWindow, path);
    }
    stream.reset();
    if (!ProtectedByBytes(ext, head, tail))
        return {};
    return QStringLiteral("This file is protected with a password, so there is no preview. "
                          "Open it (double-click) to type the password.");
}

bool ProtectedByBytes(const QString& ext, const QByteArray& head, const QByteArray& tail)
{
    if (ext == QLatin1String(".pdf")) {
        if (head.isEmpty())
            return false;
        // A PDF names its encryption in the trailer, which lies near the end or, in a linearized
        // file, near the start. The middle of a long file is not searched.
        return head.left(kPdfWindow).contains("/Encrypt") || tail.contains("/Encrypt");
    }
    if (!IsCompoundHead(head))
        return false;
    // Unprotected files of these kinds are ZIP archives; with a password they are wrapped in a
    // compound file, so the signature is proof enough. The older formats below are compound files
    // either way and need a look inside.
    if (OneOf(ext, {".xlsx", ".xlsm", ".xlsb", ".xltx", ".xltm", ".docx", ".docm", ".dotx", ".dotm", ".pptx", ".pptm",
                    ".ppsx", ".potx"}))
        return true;
    if (OneOf(ext, {".xls", ".xlt"}))
        return WorkbookHasFilePass(head);
    if (OneOf(ext, {".doc", ".dot"}))
        return DocumentIsEncrypted(head);
    return false;
}

bool LooksLikeText(const QByteArray& bytes)
{
    const qsizetype length = std::min<qsizetype>(bytes.size(), kTextWindow);
    if (length == 0)
        return true;
    // Comes before the zero test, because UTF-16 text in Latin letters is full of zero bytes.
    if (length >= 2 && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) ||
                        (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)))
        return true;
    qsizetype controls = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const uchar b = uchar(bytes[i]);
        if (b == 0)
            return false;
        if (b < 32 && b != 9 && b != 10 && b != 12 && b != 13 && b != 27)
            ++controls;
    }
    // In 100 bytes one control byte passes (50 < 100) and two do not (100 < 100 is false).
    return controls * 50 < length;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    const qsizetype length = bytes.size();
    qsizetype i = 0;
    while (i < length) {
        const uchar lead = uchar(bytes[i++]);
        int follow = 0;
        if (lead < 0x80)
            continue;
        if ((lead & 0xE0) == 0xC0)
            follow = 1;
        else if ((lead & 0xF0) == 0xE0)
            follow = 2;
        else if ((lead & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        // Stops quietly at the end of the input, because a head read from a longer file may cut a
        // character in two. Only the byte pattern is checked here; overlong forms are left for the
        // decoder in DecodeText to report.
        for (; follow > 0 && i < length; --follow, ++i) {
            if ((uchar(bytes[i]) & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

QString DecodeAnsi(const QByteArray& bytes)
{
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        // Just 0x80 to 0x9F need the table; every other byte equals its Unicode code point. One
        // character is written per byte, which fills the uninitialized string exactly.
        const uchar b = uchar(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

QString DecodeText(const QByteArray& bytes)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype mark = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        mark = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        mark = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        mark = 2;
    } else if (!IsValidUtf8(bytes)) {
        return DecodeAnsi(bytes);
    }
    QStringDecoder decoder(encoding);  // a sequence cut off at the end stays in its state
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(mark));
    // The whole input is decoded again, byte-order mark included, so no byte is lost.
    if (decoder.hasError())
        return DecodeAnsi(bytes);
    return text;
}

}  // namespace pelidor
