#pragma once
// File steps shared by the modules that keep files of their own, and the one way to read
// a file that another program or a person put there.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include <sys/types.h>

namespace pelidor {

// Reads a file from outside: opened without blocking (a FIFO or a device never stalls the
// caller), read only when the opened file is a regular file, and only when it holds at
// most maxBytes (a file of /proc, whose size reads 0, is read to its end). False with a
// full sentence in `error` otherwise (missing, not a regular file, larger than the limit,
// a read error); `bytes` is then empty.
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error = nullptr);
// The same, empty when the file cannot be read so.
QByteArray ReadRegularFile(const QString& path, qint64 maxBytes);
// The first `count` bytes of a regular file (all of a shorter one), opened the same way;
// empty when it cannot be read so.
QByteArray ReadRegularFileStart(const QString& path, qint64 count);

// rename(2): replaces the target in one step, so there is always either the old or the
// new file under the target's name.
bool RenameReplacing(const QString& from, const QString& to);
// The same after making the file's bytes durable (fsync), and making the rename durable
// too (fsync of the folder): a power cut leaves the old file or the new one, never an
// empty one. False when a step fails, with errno set.
bool SyncAndRename(const QString& from, const QString& to);
// Copies the file to "<path>.bad", replacing an older copy only once the new one is
// complete. Returns whether the copy exists.
bool CopyAside(const QString& path);

// Appends the bytes with one append-mode write (creating the file, not its folder), so
// lines of concurrent writers never interleave. False when the file cannot be written.
bool AppendToFile(const QString& path, const QByteArray& bytes);

// fsync(2) of a folder, so that the names just made, linked or renamed in it survive a
// crash. False when the folder cannot be opened or synced.
bool SyncFolder(const QString& folder);
// For tests: called with each folder that SyncFolder has synced (nullptr: none).
void SetSyncFolderProbe(std::function<void(const QString& folder)> probe);

// The save of every stored file: the bytes go to a new temporary file "<name>.XXXXXX" in
// the same folder (six ASCII letters, at least one upper case; made with O_EXCL and
// O_NOFOLLOW, so no link or older file is ever opened), are synced, and the file is
// renamed over the name, then the folder is synced: a crash leaves the old file or the
// new one. A symbolic link at the name is replaced by the new regular file; its target is
// never written. The new file gets `mode`, narrowed to the permission bits of a regular
// file it replaces (a file the user made private stays private). The temporary file goes
// again when the save fails or is dropped before Commit.
class TSafeSave {
public:
    explicit TSafeSave(const QString& path, mode_t mode = 0666);
    ~TSafeSave();
    TSafeSave(const TSafeSave&) = delete;
    TSafeSave& operator=(const TSafeSave&) = delete;

    // Each step answers false once a step failed; ErrorString() then says why.
    bool Open();
    bool Write(const char* data, size_t size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), size_t(bytes.size())); }
    bool Commit();
    // Removes the temporary file; the file at the name stays as it was.
    void Cancel();
    QString ErrorString() const { return FError; }
    const QString& Path() const { return FPath; }
    const QString& TemporaryPath() const { return FTemp; }

private:
    bool Fail(const QString& step);

    QString FPath;
    QString FTemp;
    QString FError;
    mode_t FMode;
    int FFd = -1;
};

// For tests: saves of this path fail as on a full disk, until it is set again (empty: none).
void SetFailingSave(const QString& path);

// Opens, writes and commits in one; false with the reason in `error` (where given).
bool SaveFileSafely(const QString& path, const QByteArray& bytes, QString* error = nullptr, mode_t mode = 0666);

// Removes what interrupted saves of the named files left in the folder: TSafeSave's
// temporary "<name>.XXXXXX" (six ASCII letters; all lower case is taken for a name that
// a person gave, such as "settings.ini.backup", and stays) and CopyAside's
// "<name>.bad.part". Only regular files of this user last changed before `before` go;
// links are never followed, and nothing happens when the folder is a link or belongs to
// someone else. Returns the names removed.
QStringList RemoveSaveLeftovers(const QString& folder, const QStringList& names, const QDateTime& before);

}  // namespace pelidor
