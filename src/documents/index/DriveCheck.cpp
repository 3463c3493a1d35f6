/*
 * Decides whether the mount point above a path answers, by matching the path against mount tables
 * instead of looking at the path. CurrentMountPoints gathers the table from the system or a
 * replacement function and adds the noted points; DriveOfPath picks the longest match.
 * IsNetworkPath gathers a new table when it needs one, while a TDriveCache keeps its first table
 * and one answer per drive. gLock guards the replacement function and the noted points.
 */
#include "documents/index/DriveCheck.h"

#include "core/DocPlaces.h"
#include "platform/FileNames.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <mutex>

#include <dirent.h>

namespace pelidor {

namespace {

std::mutex gLock;
std::function<TMountPoints()> gTable;
QStringList gReadPoints;

// "\040" and the other octal escapes of the kernel's mount tables.
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // An escape cut short by the end of the field is copied as it stands. A first digit of at
        // most 3 keeps the value within a byte: \377 is 255.
        if (c == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0'
            && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            // For \040 this gives 0 + 4 * 8 + 0 = 32, a space.
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(c);
        }
    }
    return QFile::decodeName(out);
}

QByteArray ReadSmall(const QString& path)
{
    return ReadRegularFileStart(path, 4 << 20);
}

void AddChildren(const QString& folder, QStringList& out)
{
    // A folder that does not exist gives an empty list and so adds nothing.
    const QFileInfoList children = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& child : children)
        out.append(child.absoluteFilePath());
}

TMountPoints SystemMountPoints()
{
    TMountPoints t;
    // Read once for both lists, so that they come from the same text.
    const QByteArray info = ReadSmall(QStringLiteral("/proc/self/mountinfo"));
    t.Mounted = ParseMountInfo(info);
    t.Network = ParseNetworkMounts(info);
    t.Known = ParseFstab(ReadSmall(QStringLiteral("/etc/fstab")));
    const QString user = EnvText("USER");
    // An empty name would list /media itself, and one with a slash some other folder.
    if (!user.isEmpty() && !user.contains(u'/')) {
        AddChildren(QStringLiteral("/media/") + user, t.Known);
        AddChildren(QStringLiteral("/run/media/") + user, t.Known);
    }
    AddChildren(QStringLiteral("/mnt"), t.Known);
    return t;
}

bool CanList(const QString& folder)
{
    DIR* d = ::opendir(EncodeFileName(folder).constData());
    if (!d)
        return false;
    ::closedir(d);
    return true;
}

}  // namespace

QStringList ParseMountInfo(const QByteArray& text)
{
    QStringList out;
    for (const QByteArray& line : text.split('\n')) {
        // The split comes before the unescaping, so a mount point with a space, written \040,
        // stays one field.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[4].startsWith('/'))
            out.append(NormalFolder(Unescape(fields[4])));
    }
    return out;
}

QStringList ParseNetworkMounts(const QByteArray& text)
{
    static const QList<QByteArray> kNetwork = {"cifs", "smb3", "smbfs", "nfs", "nfs4", "fuse.sshfs", "afs", "ceph", "glusterfs", "9p"};
    QStringList out;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The number of optional fields before the dash varies, so the file system type is found
        // as the field after it.
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        if (fields.size() >= 5 && fields[4].startsWith('/') && dash > 4 && dash + 1 < fields.size()
            && kNetwork.contains(fields[dash + 1]))
            out.append(NormalFolder(Unescape(fields[4])));
    }
    return out;
}

QStringList ParseFstab(const QByteArray& text)
{
    QStringList out;
    for (const QByteArray& line : text.split('\n')) {
        // Trimmed first, so that an indented comment line is recognised too.
        const QByteArray s = line.simplified();
        if (s.isEmpty() || s.startsWith('#'))
            continue;
        const QList<QByteArray> fields = s.split(' ');
        if (fields.size() >= 2 && fields[1].startsWith('/'))
            out.append(NormalFolder(Unescape(fields[1])));
    }
    return out;
}

TMountPoints CurrentMountPoints()
{
    std::function<TMountPoints()> table;
    QStringList read;
    {
        // Only the copying is locked: a table function that calls NoteReadMountPoint would
        // otherwise wait for itself.
        std::lock_guard guard(gLock);
        table = gTable;
        read = gReadPoints;
    }
    TMountPoints t = table ? table() : SystemMountPoints();
    t.Known += read;
    return t;
}

void NoteReadMountPoint(const QString& mountPoint)
{
    const QString point = NormalFolder(mountPoint);
    if (point.isEmpty())
        return;
    std::lock_guard guard(gLock);
    if (!gReadPoints.contains(point))
        gReadPoints.append(point);
}

QString DriveOfPath(const QString& path, const TMountPoints& table)
{
    QString best, rel;
    for (const QStringList* list : {&table.Mounted, &table.Known})
        for (const QString& point : *list)
            if (point.size() > best.size() && RelPathUnder(path, point, rel))
                best = point;
    return best;
}

bool IsNetworkPath(const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")))
        return true;
    const TMountPoints table = CurrentMountPoints();
    const QString drive = DriveOfPath(path, table);
    return !drive.isEmpty() && table.Network.contains(drive);
}

bool TDriveCache::Reachable(const QString& path)
{
    if (!FHaveTable) {
        FTable = CurrentMountPoints();
        FHaveTable = true;
    }
    const QString drive = DriveOfPath(path, FTable);
    if (drive.isEmpty())
        return true;
    const auto it = FAnswers.constFind(drive);
    if (it != FAnswers.constEnd())
        return *it;
    // A known point with nothing mounted fails here without being listed, since its bare folder
    // could still open.
    const bool answers = FTable.Mounted.contains(drive) && CanList(drive);
    FAnswers.insert(drive, answers);
    return answers;
}

bool DriveReachable(const QString& path)
{
    // A new table is gathered for each call; for many paths, share one TDriveCache.
    TDriveCache cache;
    return cache.Reachable(path);
}

namespace testing {

void SetMountPoints(std::function<TMountPoints()> table)
{
    std::lock_guard guard(gLock);
    gTable = std::move(table);
}

void ResetReadMountPoints()
{
    std::lock_guard guard(gLock);
    gReadPoints.clear();
}

}  // namespace testing

}  // namespace pelidor
