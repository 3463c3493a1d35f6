#pragma once
// Document places: the well-known folders of this computer (Dropbox, OneDrive, and the
// user folders Documents, Desktop and Downloads), the mounted volumes with their labels
// and serial numbers, and the document roots made from a folder or a volume.
//
// A "drive" on this system is the mount point of a volume: a drive root is the mount
// point's path ("/" or "/media/ann/STICK", never with a trailing "/" except "/" itself).
// Volumes come from a provider (IVolumeProvider) that tests replace with a fake; the
// system's provider reads /proc/self/mountinfo, /dev/disk/by-uuid, /dev/disk/by-label
// and /sys/class/block.
//
// Paths are compared exactly (two folders whose names differ only in case are two
// folders here); volume labels and serial numbers are compared ignoring the case of the
// ASCII letters. Nothing here raises: unreadable files and volumes give empty results.

#include "core/Profile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace pelidor {

// The display name of a kind ("Folder", "Dropbox", ... "USB or external drive").
QString RootKindName(TRootKind kind);

// One well-known place found on this computer.
struct TFoundKind {
    TRootKind Kind = rkFolder;
    QString Path;
    bool operator==(const TFoundKind&) const = default;
};

// One drive with a readable volume.
struct TDiskInfo {
    QString Drive;        // the mount point
    QString VolumeLabel;  // trimmed
    QString Serial;       // see TVolumeEntry::Serial
    bool Optical = false;
    bool Removable = false;
    bool Generic = false;  // IsGenericDiscLabel of the label
    bool operator==(const TDiskInfo&) const = default;
};

// ---- volumes -------------------------------------------------------------------

enum class TDriveType { Fixed, Removable, Optical, Network, Other };

struct TVolumeEntry {
    QString Root;          // mount point
    TDriveType Type = TDriveType::Other;
    QString Label;         // trimmed; empty when the volume has none
    // Upper-case hexadecimal: 8 digits for FAT, exFAT and NTFS volumes (the same digits
    // other systems show for them), the whole UUID without dashes for other file systems.
    QString Serial;
    bool System = false;   // the volume the system runs from ("/")
};

class IVolumeProvider {
public:
    virtual ~IVolumeProvider() = default;
    // Every mounted volume; each mount point once.
    virtual QList<TVolumeEntry> Volumes() const = 0;
};

// The provider in force (never null); a null argument restores the system's provider.
std::shared_ptr<IVolumeProvider> VolumeProvider();
void SetVolumeProvider(std::shared_ptr<IVolumeProvider> provider);
// The system's provider, reading the files below the given roots ("/proc", "/dev",
// "/sys" by default; tests point them at fixtures).
std::shared_ptr<IVolumeProvider> NewSystemVolumeProvider(const QString& procRoot = QStringLiteral("/proc"),
                                                         const QString& devRoot = QStringLiteral("/dev"),
                                                         const QString& sysRoot = QStringLiteral("/sys"));

// ---- texts and paths -----------------------------------------------------------

// The environment variable's value, trimmed.
QString EnvText(const char* name);
// Trimmed, trailing "/" removed except for "/" itself.
QString NormalFolder(const QString& path);
// True when path equals base or lies below it; rel = the part below base (empty when equal).
bool RelPathUnder(const QString& path, const QString& base, QString& rel);
QString JoinSub(const QString& base, const QString& sub);
// A file's text: UTF-8 unless a byte-order mark names another encoding.
QString DecodeFileText(const QByteArray& bytes);

// ---- places --------------------------------------------------------------------

// The folder of a well-known place on this computer, or empty.
QString KnownPlacePath(TRootKind kind);
QList<TFoundKind> FindKnownPlaces();
// A folder of the user-dirs.dirs file ("XDG_MUSIC_DIR" and the like; the usual name below
// the home folder when the file names none), or empty when it is switched off or missing.
QString UserFolderPath(const QString& key, const QString& usualName);

// ---- drives --------------------------------------------------------------------

// The mount point of the volume that holds the path; empty for a relative path.
QString DriveOf(const QString& path);
// False unless the path lies on a fixed, removable or optical volume.
bool VolumeInfo(const QString& path, QString& label, QString& serial);
QString VolumeLabelOf(const QString& path);
// "XXXX-XXXX" for an 8-character serial; any other text unchanged.
QString VolumeSerialText(const QString& serial);
bool IsGenericDiscLabel(const QString& label);
// The first drive whose label equals the trimmed label; empty for an empty label.
QString FindDriveByLabel(const QString& label);
bool IsRemovableOrOptical(const QString& path);
bool IsOpticalDrive(const QString& path);
// The mount points of fixed, removable and optical volumes, in path order.
QStringList ListDrives();
// The drives other than the system's own, with their volumes.
QList<TDiskInfo> ListDisks();

// ---- roots ---------------------------------------------------------------------

TDocRoot RootFromDisk(const TDiskInfo& disk);
bool DiskMatchesRoot(const QString& drive, const TDocRoot& root);
QString FindDriveOfRoot(const TDocRoot& root);
QString DiskRootText(const TDocRoot& root);
TDocRoot RootFromPath(const QString& path);

}  // namespace pelidor
