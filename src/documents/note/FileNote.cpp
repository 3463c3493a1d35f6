/*
 * Keeps a note in a file's extended attributes and recognises files by size and modification time.
 * WriteFileComment first rules out files that cannot take a note, then reads both attributes, and
 * only then decides whether to leave, remove or replace the text. Its helpers return errno values,
 * which FailureOf turns into results. GetFileStamp yields the pair that FilesWithStamp later
 * searches a folder for.
 */
#include "documents/note/FileNote.h"

#include "platform/FileNames.h"
#include "platform/Text.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pelidor {

namespace {

// strerror answers in the locale's encoding, hence the local 8-bit conversion.
QString SystemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a failed call on the attribute means for the note.
TCommentResult FailureOf(int code, QString& error)
{
    switch (code) {
    case EACCES:
    case EPERM:  // an immutable file
    case EROFS:
        return crReadOnly;
    case ENOTSUP:  // a file system without user attributes
        return crNoField;
    // Only codes without a result of their own fill in the error text; the cases above leave it
    // empty.
    default:
        error = SystemMessage(code);
        return crFailed;
    }
}

// The comment as the file holds it; false with the error code when it cannot be read.
bool ReadComment(const QByteArray& path, const char* attribute, QString& comment, int& code)
{
    comment.clear();
    QByteArray value;
    // The size is asked for first and the value fetched second, and another program may enlarge it
    // in between. That gives ERANGE and a new try with a fresh size; after three tries ERANGE
    // itself is reported.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(path.constData(), attribute, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA)
                return true;
            code = errno;
            return false;
        }
        value.resize(qsizetype(size));
        const ssize_t got = ::getxattr(path.constData(), attribute, value.data(), size_t(size));
        if (got >= 0) {
            value.resize(qsizetype(got));
            comment = TrimText(QString::fromUtf8(value));
            return true;
        }
        if (errno == ENODATA)
            return true;
        if (errno != ERANGE) {  // ERANGE: it grew in between
            code = errno;
            return false;
        }
    }
    code = ERANGE;
    return false;
}

bool SetComment(const QByteArray& path, const QString& comment, int& code)
{
    const QByteArray value = comment.toUtf8();
    // Flags of 0 create the attribute or replace an existing one, so first writes and changes
    // share this call.
    if (::setxattr(path.constData(), kCommentAttribute, value.constData(), size_t(value.size()), 0) == 0)
        return true;
    code = errno;
    return false;
}

QDateTime UtcModified(const QFileInfo& info)
{
    return info.fileTime(QFileDevice::FileModificationTime).toUTC();
}

}  // namespace

bool GetFileStamp(const QString& path, qint64& size, QDateTime& time)
{
    // The outputs are reset before any test, so a false return never leaves values from an earlier
    // call.
    size = -1;
    time = QDateTime();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    size = info.size();
    time = UtcModified(info);
    return true;
}

QStringList FilesWithStamp(const QString& folder, qint64 size, const QDateTime& time)
{
    QStringList names;
    if (folder.isEmpty() || size < 0 || !time.isValid())
        return names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Size must match exactly, and is compared before the time.
        if (info.isDir() || info.size() != size)
            continue;
        // The limit is inclusive and works both ways: 2000 ms earlier or later matches, 2001 ms
        // does not. Several files can match, so the caller may get more than one name.
        if (qAbs(UtcModified(info).msecsTo(time)) <= kStampToleranceMs)
            names.append(info.fileName());
    }
    return names;
}

TCommentResult WriteFileComment(const QString& path, const QString& note, const QString& oldNote, QString& error)
{
    error.clear();
    const QString wanted = TrimText(note);
    const QByteArray native = EncodeFileName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return crMissing;
    if (!S_ISREG(st.st_mode))
        return crNoField;  // folders and devices carry no comment
    // No write permission for anybody is the file's read-only mark, also for root.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return crReadOnly;
    if (::access(native.constData(), W_OK) != 0)
        return FailureOf(errno, error);

    QString current, old;
    int code = 0;
    if (!ReadComment(native, kCommentAttribute, current, code) || !ReadComment(native, kOldCommentAttribute, old, code))
        return FailureOf(code, error);
    // Trimmed like the text from ReadComment and the wanted note, so stray blanks cannot make this
    // program's own note look foreign.
    const QString before = TrimText(oldNote);
    // An old-style comment that holds this program's note is its own, to be moved over.
    const bool oldIsOurs = !old.isEmpty() && (old == before || old == wanted);
    // Without a current comment the old attribute stands in for it, so a foreign text there is
    // protected by the same test below.
    const bool onlyOld = current.isEmpty();
    if (onlyOld)
        current = old;
    if (current == wanted) {
        // The note is copied to the new attribute before the old one is removed, so a failed write
        // leaves the old copy in the file.
        if (oldIsOurs && onlyOld && !wanted.isEmpty() && !SetComment(native, wanted, code))
            return FailureOf(code, error);
        if (oldIsOurs)
            ::removexattr(native.constData(), kOldCommentAttribute);
        return crAlreadyThere;
    }
    // With "A" written before and "B" wanted, a file holding "A" or nothing goes on to be changed,
    // while one holding "C" is left untouched.
    if (!current.isEmpty() && current != before)
        return crOwnComment;

    if (wanted.isEmpty()) {
        // ENODATA is no failure here: the note may have been only in the old attribute, which is
        // removed next.
        if (::removexattr(native.constData(), kCommentAttribute) != 0 && errno != ENODATA)
            return FailureOf(errno, error);
        if (oldIsOurs)
            ::removexattr(native.constData(), kOldCommentAttribute);
        return crRemoved;
    }
    if (!SetComment(native, wanted, code))
        return FailureOf(code, error);
    // Comes after the successful write, so the file holds the note at every moment. An old comment
    // by somebody else stays.
    if (oldIsOurs)
        ::removexattr(native.constData(), kOldCommentAttribute);
    return crWritten;
}

QString FileCommentResultText(TCommentResult result)
{
    switch (result) {
    case crWritten: return QStringLiteral("written into the file's comment");
    case crRemoved: return QStringLiteral("taken out of the file's comment");
    case crAlreadyThere: return QStringLiteral("already in the file");
    case crReadOnly: return QStringLiteral("not written into the file: it is read-only");
    case crInUse: return QStringLiteral("not written into the file: it is open in a program");
    case crCloudOnly: return QStringLiteral("not written into the file: it is only in the cloud, not on this computer");
    case crNoField: return QStringLiteral("not written into the file: its drive cannot hold a comment");
    case crOwnComment: return QStringLiteral("not written into the file: it already has its own comment");
    case crMissing: return QStringLiteral("not written into the file: it is not there");
    case crFailed: break;
    }
    // Reached by crFailed and by numbers that name no result, since the switch has no default.
    return QStringLiteral("not written into the file");
}

}  // namespace pelidor
