#pragma once
// File names as the file system holds them: bytes, most of them UTF-8, some not (a name
// copied from an old disk, an archive or another system). Qt's own conversion turns each
// byte that is not UTF-8 into U+FFFD and cannot give it back (QFile::encodeName of
// QFile::decodeName of such a name is another name), so a file so named could be listed
// but not found, read or opened again through QFile, QFileInfo or QDir.
//
// The text form used here keeps each byte that is not part of valid UTF-8 as the lone
// character U+DC80 + (byte - 0x80), so that EncodeFileName gives the same bytes back;
// everything that is valid UTF-8 reads as usual. A path that may carry such a name (every
// path of a listed document) reaches the file system through the calls below, never
// through QFile(path), QFileInfo(path).exists() or QDir.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string_view>

class QFile;

namespace pelidor {

QString DecodeFileName(std::string_view bytes);
QByteArray EncodeFileName(QStringView text);
// The length of the valid UTF-8 character at text[i] and its code point; 0 when the
// bytes there are not valid UTF-8.
size_t Utf8CharAt(std::string_view text, size_t i, char32_t& c);

// What stat(2) tells of a path (links followed).
struct TPathFacts {
    bool Exists = false;
    bool IsFolder = false;
    bool IsFile = false;   // a regular file
    qint64 Size = -1;      // -1 when not there
    QDateTime Modified;    // local time; invalid when not there
};
TPathFacts PathFacts(const QString& path);
bool PathExists(const QString& path);
bool IsFolderPath(const QString& path);
bool IsFilePath(const QString& path);

// Opens the file for reading by its bytes into `file` (which must not be open; its
// fileName() stays empty). False when it cannot be opened.
bool OpenForReading(QFile& file, const QString& path);

}  // namespace pelidor
