/*
 * Reads regular files up to a size limit, replaces files so that readers see the old or the new
 * content, and clears away temporary files that interrupted saves left. A save runs Open, Write,
 * Commit on a TSafeSave: the bytes go to a temporary file beside the target, are synced, and take
 * the target's name by a rename, after which the folder is synced. A failed step discards the
 * temporary file and keeps the first error. The failing save and the sync probe are process-wide
 * settings, each behind its own mutex.
 */
#include "platform/Files.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

namespace {

// Reads at most maxBytes of a regular file; with `whole` a file that holds more is refused.
bool ReadOpenedFile(const QString& path, qint64 maxBytes, bool whole, QByteArray& bytes, QString* error)
{
    bytes.clear();
    // Empties the output on each failure, so a caller does not see half a file.
    const auto fail = [&](const QString& why) {
        bytes.clear();
        if (error)
            *error = QStringLiteral("Could not read %1: %2.").arg(path, why);
        return false;
    };
    const auto failErrno = [&](int code) { return fail(QString::fromLocal8Bit(std::strerror(code))); };
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is checked on the open descriptor, so
    // the file checked is the file read.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failErrno(errno);
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failErrno(errno);
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    const QString tooLarge = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    if (whole && st.st_size > maxBytes)
        return fail(tooLarge);
    // One byte past the limit is asked for, so that a file that grew since is still refused.
    const qint64 most = whole ? maxBytes + 1 : maxBytes;
    // Starts with at least 4096 bytes because some files, such as those in /proc, report size 0.
    // The limit still caps it: with `whole` and a limit of 100, the buffer is 101 bytes.
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 4096), most)));
    qint64 got = 0;
    for (;;) {
        // A full buffer does not prove the end of the file, so it grows, up to `most`, until a
        // read returns 0.
        if (got == bytes.size()) {
            if (got >= most)
                break;
            bytes.resize(qsizetype(std::min<qint64>(got * 2, most)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failErrno(errno);
        if (n == 0)
            break;
        got += n;
    }
    // Can only be true with `whole`, where the extra byte was asked for.
    if (got > maxBytes)
        return fail(tooLarge);
    bytes.resize(qsizetype(got));
    return true;
}

}  // namespace

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error)
{
    return ReadOpenedFile(path, maxBytes, true, bytes, error);
}

QByteArray ReadRegularFile(const QString& path, qint64 maxBytes)
{
    // A file that could not be read and an empty one give the same empty result; the overload with
    // `error` tells them apart.
    QByteArray bytes;
    ReadOpenedFile(path, maxBytes, true, bytes, nullptr);
    return bytes;
}

QByteArray ReadRegularFileStart(const QString& path, qint64 count)
{
    QByteArray bytes;
    ReadOpenedFile(path, count, false, bytes, nullptr);
    return bytes;
}

bool RenameReplacing(const QString& from, const QString& to)
{
    // The rename swaps the name in one step and replaces an existing target, but works only within
    // one file system.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool SyncAndRename(const QString& from, const QString& to)
{
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The content must reach the disk before the rename; otherwise a crash could leave the new
    // name on a file with missing bytes.
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, and the caller should see why the sync failed.
    const int error = errno;
    ::close(fd);
    if (!synced) {
        errno = error;
        return false;
    }
    if (!RenameReplacing(from, to))
        return false;
    SyncFolder(QFileInfo(to).absolutePath());  // the rename is done; a folder that cannot be synced only loses durability
    return true;
}

TSafeSave::TSafeSave(const QString& path, mode_t mode) : FPath(path), FMode(mode) {}

TSafeSave::~TSafeSave()
{
    Cancel();
}

// Call it while errno still holds the failed call's code. The text is made before Cancel, whose
// close and unlink may change errno.
bool TSafeSave::Fail(const QString& step)
{
    if (FError.isEmpty())
        FError = step + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    Cancel();
    return false;
}

// After a successful Commit there is no descriptor and no temporary name left, so the destructor
// then does nothing.
void TSafeSave::Cancel()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    if (!FTemp.isEmpty())
        ::unlink(QFile::encodeName(FTemp).constData());
    FTemp.clear();
}

namespace {
std::mutex gFailingSaveLock;
QString gFailingSave;
}  // namespace

void SetFailingSave(const QString& path)
{
    std::lock_guard guard(gFailingSaveLock);
    gFailingSave = path;
}

bool TSafeSave::Open()
{
    // Opening again drops an unfinished earlier attempt and its error.
    Cancel();
    FError.clear();
    {
        std::lock_guard guard(gFailingSaveLock);
        // Acts as a full disk for the path given to SetFailingSave.
        if (!gFailingSave.isEmpty() && gFailingSave == FPath) {
            errno = ENOSPC;
            return Fail(QStringLiteral("a temporary file beside it could not be made"));
        }
    }
    mode_t mode = FMode;
    // The replacement gets no permission that the old file lacked: 0644 asked over an old 0600
    // gives 0600. lstat does not follow a link, so a link's mode is left out.
    struct stat old {};
    if (::lstat(QFile::encodeName(FPath).constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode &= old.st_mode & 0777;
    QRandomGenerator* random = QRandomGenerator::system();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i) {
            // 0 to 25 give A to Z, 26 to 51 give a to z.
            const int k = int(random->bounded(52));
            suffix += QChar(k < 26 ? u'A' + k : u'a' + (k - 26));
        }
        // One upper-case letter at least, so the start-up sweep knows the name as ours.
        suffix[int(random->bounded(6))] = QChar(u'A' + int(random->bounded(26)));
        const QString temp = FPath + u'.' + suffix;
        // O_EXCL insists on a new file, so an existing file or link of that name is not written
        // through. Only such a clash is worth another suffix; other errors end the loop.
        FFd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (FFd >= 0) {
            FTemp = temp;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return Fail(QStringLiteral("a temporary file beside it could not be made"));
}

bool TSafeSave::Write(const char* data, size_t size)
{
    if (FFd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (done < size) {
        const ssize_t n = ::write(FFd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(QStringLiteral("the bytes could not be written"));
        done += size_t(n);
    }
    return true;
}

bool TSafeSave::Commit()
{
    if (FFd < 0)
        return false;
    if (::fsync(FFd) != 0)
        return Fail(QStringLiteral("the bytes could not be synced"));
    const int fd = FFd;
    // Cleared before the close, because Fail calls Cancel, which would otherwise close the same
    // number again.
    FFd = -1;
    if (::close(fd) != 0)
        return Fail(QStringLiteral("the file could not be closed"));
    if (!RenameReplacing(FTemp, FPath))
        return Fail(QStringLiteral("the new file could not take its name"));
    // The temporary name is gone now; forgetting it keeps Cancel from unlinking whatever may later
    // bear it.
    FTemp.clear();
    SyncFolder(QFileInfo(FPath).absolutePath());  // the rename is done; a folder that cannot be synced only loses durability
    return true;
}

bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error, mode_t mode)
{
    TSafeSave file(path, mode);
    if (file.Open() && file.Write(bytes) && file.Commit())
        return true;
    if (error)
        *error = file.ErrorString();
    return false;
}

bool CopyAside(const QString& path)
{
    const QString bad = path + QStringLiteral(".bad");
    const QString part = bad + QStringLiteral(".part");
    // QFile::copy refuses an existing target, so a part left by an interrupted copy must go first.
    // The copy takes the .bad name only when complete, and the original stays in place.
    QFile::remove(part);
    if (!QFile::copy(path, part))
        return false;
    if (!RenameReplacing(part, bad)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool AppendToFile(const QString& path, const QByteArray& bytes)
{
    // O_APPEND puts each write at the current end, even when another process has appended
    // meanwhile. The mode counts only when the file is created.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    // False may still mean that some of the bytes were appended; they are not taken back.
    return written == bytes.size();
}

namespace {

std::mutex gProbeLock;
std::function<void(const QString&)> gSyncFolderProbe;

// TSafeSave's (and QSaveFile's) six random letters, or CopyAside's "bad.part". Six lower-case letters are
// more likely a suffix that a person chose ("backup") than chance (1 in 64), so they stay.
bool IsLeftoverSuffix(const QByteArray& suffix)
{
    if (suffix == "bad.part")
        return true;
    if (suffix.size() != 6)
        return false;
    // "aBcdEf" passes as a leftover; "backup" does not.
    bool allLower = true;
    for (const char c : suffix) {
        const bool lower = c >= 'a' && c <= 'z';
        if (!lower && !(c >= 'A' && c <= 'Z'))
            return false;
        allLower = allLower && lower;
    }
    return !allLower;
}

}  // namespace

bool SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (synced) {
        std::function<void(const QString&)> probe;
        {
            // The probe is copied under the lock and called outside it, so it may itself call
            // SetSyncFolderProbe without a deadlock.
            std::lock_guard guard(gProbeLock);
            probe = gSyncFolderProbe;
        }
        if (probe)
            probe(folder);
    }
    return synced;
}

void SetSyncFolderProbe(std::function<void(const QString& folder)> probe)
{
    std::lock_guard guard(gProbeLock);
    gSyncFolderProbe = std::move(probe);
}

QStringList RemoveSaveLeftovers(const QString& folder, const QStringList& names, const QDateTime& before)
{
    QStringList removed;
    // O_NOFOLLOW refuses a folder path whose last part is a link. Later checks and removals go
    // through this descriptor, so they stay in this folder even if its path is renamed.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return removed;
    struct stat folderStat {};
    DIR* dir = nullptr;
    if (::fstat(dirFd, &folderStat) == 0 && folderStat.st_uid == ::geteuid()) {
        // closedir closes the descriptor it was given, so the listing gets a duplicate and dirFd
        // stays open for fstatat and unlinkat.
        const int listFd = ::dup(dirFd);
        if (listFd >= 0 && !(dir = ::fdopendir(listFd)))
            ::close(listFd);
    }
    if (!dir) {
        ::close(dirFd);
        return removed;
    }
    // The dot belongs to the prefix: "a.ini" matches "a.ini.aBcdEf" but not "a.ini2.aBcdEf".
    std::vector<QByteArray> prefixes;
    for (const QString& name : names)
        prefixes.push_back(QFile::encodeName(name) + '.');
    const qint64 beforeMs = before.toMSecsSinceEpoch();

    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        const bool ours = std::any_of(prefixes.begin(), prefixes.end(), [&](const QByteArray& prefix) {
            return entryName.startsWith(prefix) && IsLeftoverSuffix(entryName.mid(prefix.size()));
        });
        if (!ours)
            continue;
        struct stat st {};
        // Links, folders and other users' files stay, whatever their names.
        if (::fstatat(dirFd, entryName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const qint64 changedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        // Files changed at or after `before` stay, since they may belong to a save still running.
        if (changedMs >= beforeMs)
            continue;
        // unlinkat removes the name itself, even if it became a link meanwhile.
        if (::unlinkat(dirFd, entryName.constData(), 0) == 0)
            removed << QFile::decodeName(entryName);
    }
    ::closedir(dir);
    ::close(dirFd);
    return removed;
}

}  // namespace pelidor
