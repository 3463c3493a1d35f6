#pragma once
// Whether the drive of a path answers. A "drive" here is a mount point, and the drive of
// a path is the deepest known mount point above it: the current mounts, those of
// /etc/fstab, the folders directly under /media/<user>, /run/media/<user> and /mnt, and
// the mount points the places were last read from. So a path on an unplugged stick is
// not taken as reachable just because "/" answers, and the stick's files are not dropped
// as deleted. A drive answers while something is mounted there and its root can be
// listed; a path below no known mount point answers.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

struct TMountPoints {
    QStringList Mounted;  // mounted now
    QStringList Known;    // every other place where something may be mounted
    QStringList Network;  // mounted now with a network file system
};

// The mount points of this system now (or of the test's table).
TMountPoints CurrentMountPoints();

// The mount points of /proc/self/mountinfo (octal escapes undone), in file order.
QStringList ParseMountInfo(const QByteArray& text);
// The mount points of /proc/self/mountinfo whose file system is a network one (cifs,
// smb3, nfs, nfs4, fuse.sshfs, afs, ceph, glusterfs, 9p).
QStringList ParseNetworkMounts(const QByteArray& text);
// The mount points of an fstab file ("none" and swap left out), in file order.
QStringList ParseFstab(const QByteArray& text);

// Remembers the mount point a place was read from (any thread).
void NoteReadMountPoint(const QString& mountPoint);

// The deepest mount point of the table at or above the path; empty when none is.
QString DriveOfPath(const QString& path, const TMountPoints& table);
// The path lies on a network file system mounted now (or is a "\\server\share" path):
// such a path is taken without looking at it.
bool IsNetworkPath(const QString& path);
// The path's drive answers (see above).
bool DriveReachable(const QString& path);

// Asks each drive once: the cache of one job.
class TDriveCache {
public:
    bool Reachable(const QString& path);

private:
    bool FHaveTable = false;
    TMountPoints FTable;
    QHash<QString, bool> FAnswers;
};

namespace testing {
// Replaces the system's mount table (nullptr restores it); only tests set it.
void SetMountPoints(std::function<TMountPoints()> table);
void ResetReadMountPoints();
}

}  // namespace pelidor
