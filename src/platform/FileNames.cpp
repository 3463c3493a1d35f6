/*
 * Converts file names between raw bytes and text without losing bytes that are not UTF-8, and
 * gives stat and open calls that take such text. Decoding walks the bytes with Utf8CharAt and
 * escapes each byte it refuses; encoding turns those escapes back. The path questions all go
 * through PathFacts, so each one costs a fresh stat.
 */
#include "platform/FileNames.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

namespace {

bool IsEscapedByte(char16_t c)
{
    // Covers bytes 0x80 to 0xFF; 0xE9, for instance, is kept as U+DCE9.
    return c >= 0xDC80 && c <= 0xDCFF;
}

}  // namespace

// The index must lie inside the text. On a result of 0, `c` may hold a half-built value.
size_t Utf8CharAt(std::string_view text, size_t i, char32_t& c)
{
    const size_t n = text.size();
    const unsigned char b = static_cast<unsigned char>(text[i]);
    size_t len;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 lie past
    // U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 gives U+00E9.
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    // Refuses overlong forms and encoded surrogates. If ED B3 A9 were accepted as U+DCE9, it would
    // look like the escape of the single byte E9 and encode to other bytes.
    if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)))
        return 0;
    return len;
}

QString DecodeFileName(std::string_view bytes)
{
    QString out;
    size_t validFrom = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const size_t len = Utf8CharAt(bytes, i, c);
        if (len > 0) {
            i += len;
            continue;
        }
        // Flushes the valid run before the bad byte, then escapes that one byte only and resumes
        // at the next: "a", E9, "b" becomes "a", U+DCE9, "b".
        out += QString::fromUtf8(bytes.data() + validFrom, qsizetype(i - validFrom));
        out += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
        validFrom = ++i;
    }
    if (validFrom == 0)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    out += QString::fromUtf8(bytes.data() + validFrom, qsizetype(bytes.size() - validFrom));
    return out;
}

QByteArray EncodeFileName(QStringView text)
{
    // Without a character in the escape range, plain UTF-8 conversion is enough.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return IsEscapedByte(c.unicode()); }))
        return text.toUtf8();
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A lone low surrogate: one that no high surrogate stands before.
        if (!IsEscapedByte(c) || (i > 0 && QChar::isHighSurrogate(text[i - 1].unicode())))
            continue;
        out += text.mid(from, i - from).toUtf8();
        out += char(c - 0xDC00);
        from = i + 1;
    }
    out += text.mid(from).toUtf8();
    return out;
}

TPathFacts PathFacts(const QString& path)
{
    TPathFacts facts;
    struct stat st {};
    // Any failure of stat counts as not there, a dangling link or a folder that may not be
    // searched included.
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &st) != 0)
        return facts;
    facts.Exists = true;
    facts.IsFolder = S_ISDIR(st.st_mode);
    facts.IsFile = S_ISREG(st.st_mode);
    facts.Size = qint64(st.st_size);
    facts.Modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return facts;
}

bool PathExists(const QString& path)
{
    return PathFacts(path).Exists;
}

bool IsFolderPath(const QString& path)
{
    return PathFacts(path).IsFolder;
}

bool IsFilePath(const QString& path)
{
    return PathFacts(path).IsFile;
}

bool OpenForReading(QFile& file, const QString& path)
{
    if (path.isEmpty())
        return false;
    int fd;
    do
        fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // Once this succeeds the QFile owns the descriptor and closes it; if it fails, it is closed
    // here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace pelidor
