#pragma once
// The small checks the preview pane makes before it shows a file: the size and type texts of
// its info line, whether the file is only a cloud placeholder, held by another program,
// protected with a password or marked as downloaded from the internet, and whether its bytes
// look like text and how they are decoded. They read at most a bounded head of the file, never
// write it, and may run on any thread.
//
// The questions this system cannot answer by itself (cloud placeholders, sharing modes, the
// internet zone mark) go through IFileChecks, so that the pane's branches can be tried with a
// stand-in; the system's own answers are "no".

#include <QByteArray>
#include <QString>
#include <memory>

namespace pelidor {

// ---- the system's answers ---------------------------------------------------------------

class IFileChecks {
public:
    virtual ~IFileChecks() = default;
    // The file's data is not on this computer (a cloud placeholder).
    virtual bool IsCloudOnly(const QString& path) = 0;
    // Another program holds the file so that it cannot be opened for reading.
    virtual bool IsLockedByOther(const QString& path) = 0;
    // The file carries the zone mark of a file downloaded from the internet.
    virtual bool HasMarkOfTheWeb(const QString& path) = 0;
    // Takes the mark off: empty when done or when there was none, else the system's message.
    virtual QString RemoveMarkOfTheWeb(const QString& path) = 0;
};

// The checks in force; never null. Replaced only while no preview loads (tests set it up front).
std::shared_ptr<IFileChecks> FileChecks();
// Replaces the checks (nullptr restores the system's).
void SetFileChecks(std::shared_ptr<IFileChecks> checks);

// ---- the checks -------------------------------------------------------------------------

// "1023 bytes", "1024 KB", "1.0 MB", "1.0 GB" (the locale's decimal separator).
QString FileSizeText(qint64 bytes);
// The type's name for a file named "file" with the path's extension (the file itself is not
// read), at most 80 characters; "PDF file" or "File" when the type is unknown.
QString FileTypeText(const QString& path);
bool IsCloudOnly(const QString& path);
bool IsLockedByOther(const QString& path);
bool HasMarkOfTheWeb(const QString& path);
// The first min(size, limit) bytes; whole tells whether that is the file, opened whether it
// opened. A read error of an opened file raises EFileError.
QByteArray ReadFileHead(const QString& path, qint64 limit, bool& whole, bool& opened);
// The sentence for the user when the file is recognised as protected with a password, else
// empty. A read error of an opened file raises EFileError.
QString IsPasswordProtected(const QString& path);
// Fewer than 2 % control bytes in the first 8 KB, no zero byte, or a UTF-16 byte-order mark.
bool LooksLikeText(const QByteArray& bytes);
// Well-formed UTF-8; a sequence cut off by the end is accepted.
bool IsValidUtf8(const QByteArray& bytes);
// By the byte-order mark, else UTF-8 when valid, else Windows-1252.
QString DecodeText(const QByteArray& bytes);

// ---- the byte rules, for the checks above and their tests -------------------------------

// The password rule on bytes already read: head is the first min(size, 65536) bytes, tail
// the last 4096 bytes of a PDF longer than 4096 (else empty), ext the lower-case extension
// with its dot.
bool ProtectedByBytes(const QString& ext, const QByteArray& head, const QByteArray& tail);
// Windows-1252 (the five unassigned bytes stand for themselves, as C1 controls).
QString DecodeAnsi(const QByteArray& bytes);

}  // namespace pelidor
