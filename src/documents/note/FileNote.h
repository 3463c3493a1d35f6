#pragma once
// A document's description written into the file itself, so that it travels with the
// file: the extended attribute "user.xdg.comment" (UTF-8), which file managers show as the
// file's comment. WriteFileComment writes, changes or takes out the note and says in
// one short fragment what happened; it never replaces or removes a comment that
// somebody else wrote (one that differs from the note this program wrote before).
// Writing the attribute leaves the file's modification time alone.
//
// Earlier versions wrote "user.comment". Both are read: the comment is the freedesktop
// one, else the old one; an old one that holds the note this program wrote (the old or
// the new note) is its own, and is moved over to "user.xdg.comment" on the next write.
//
// The file stamp (size and last-write time in UTC) finds a described file again after
// it was renamed in its folder.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pelidor {

// Of a fixed type, so that a number from elsewhere that names no result is still a value
// (FileCommentResultText answers it as a failure).
enum TCommentResult : int {
    crWritten,
    crRemoved,
    crAlreadyThere,
    crReadOnly,
    crInUse,      // never here: Linux has no sharing modes
    crCloudOnly,  // never here: no cloud placeholders
    crNoField,
    crOwnComment,
    crMissing,
    crFailed,
};

// The name of the attribute that holds the comment, and the one earlier versions wrote.
inline constexpr char kCommentAttribute[] = "user.xdg.comment";
inline constexpr char kOldCommentAttribute[] = "user.comment";

// True with the size and last-write time (UTC) of an existing file; false with -1 and
// an invalid time for an empty path, a folder or a missing file.
bool GetFileStamp(const QString& path, qint64& size, QDateTime& time);
// The names of the files in the folder (hidden ones too, folders skipped) with that
// size and a last-write time at most 2 seconds from the given one, in listing order.
// Empty for an empty folder name, a negative size or an invalid time.
QStringList FilesWithStamp(const QString& folder, qint64 size, const QDateTime& time);
constexpr qint64 kStampToleranceMs = 2000;

// Writes the trimmed note into the file's comment, or takes the comment out when the
// note is empty. oldNote is the note this program wrote before. error is set (to the
// system's message) only with crFailed.
TCommentResult WriteFileComment(const QString& path, const QString& note, const QString& oldNote, QString& error);
// The lower-case fragment that says what happened.
QString FileCommentResultText(TCommentResult result);

}  // namespace pelidor
