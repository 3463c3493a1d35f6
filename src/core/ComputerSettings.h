#pragma once
// What belongs to this computer rather than to the user's roaming profile:
// - the folder marker ".pelidor-folder.json", a small hidden, read-only file that marks a
//   document folder so that it is recognised on other computers, even at another path;
// - finding a document root on this computer (remembered path, well-known place, stored
//   path, the same path in this user's home folder, the volume by serial or label, and a
//   search of the disks for markers);
// - the local data folder and "this-computer.ini" in it.
//
// Reads and writes of "this-computer.ini" hold one lock of this module for the whole
// file access, so work on other threads and the UI thread never interleave within it.
// Every read and write opens the whole file again. Nothing here raises.

#include "core/Profile.h"
#include "platform/IniFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

inline const QString kFolderMarkerName = QStringLiteral(".pelidor-folder.json");
inline const QString kComputerIniName = QStringLiteral("this-computer.ini");

// ---- folder marker -----------------------------------------------------------------

// Writes the marker hidden and read-only, replacing an older one; false with the reason
// in error when it could not be written.
bool WriteFolderMarker(const QString& folder, const QString& id, const QString& name, QString& error);
// The marker's "id"; empty when the folder has no readable marker.
QString ReadFolderMarker(const QString& folder);
// The folder exists and carries no marker of another root (ids compared ignoring ASCII case).
bool MarkerMatches(const QString& folder, const QString& id);
// Searches the home folder (three levels below it) and every fixed and removable volume
// (two levels below its mount point) for markers of the given ids; stops when every id
// is found and when the program shuts down. Never enters hidden folders, links, other
// volumes or the system folders by name. Gives root id (as passed) -> folder. Meant to
// run on background work.
QHash<QString, QString> FindMarkedFolders(const QStringList& ids);

// ---- finding a root ----------------------------------------------------------------

// A path in another user's home folder ("/home/<user>/..." or "X:\Users\<user>\...")
// moved into this user's home folder; empty when the path is no such path.
QString RehomeToProfile(const QString& path);
// The root's folder on this computer, or empty. remembered is FolderPathOf the root.
QString ResolveRootPath(const TDocRoot& root, const QString& remembered);

// ---- this-computer.ini -------------------------------------------------------------

// The local data folder (not created here) and the full path of "this-computer.ini".
QString LocalDataFolder();
QString ComputerIniPath();
// Empty when the file, the section or the key is missing or the file cannot be read.
QString ReadComputerValue(const QString& section, const QString& key);
// The whole file as it is now, for many reads in a row; empty where it is missing or cannot
// be read.
IniFile ReadComputerIni();
// An empty value removes the key. A failure is logged, never raised; a file that exists
// but cannot be read is left as it is.
void WriteComputerValue(const QString& section, const QString& key, const QString& value);

QString FolderPathOf(const QString& rootId);
// Writes only when the path differs from the stored one; an empty path removes the entry.
void SetFolderPath(const QString& rootId, const QString& path);
// Records the current time as the root's last cataloguing on this computer.
void MarkCataloged(const QString& rootId);
// Day count (local time) of the last cataloguing; 0 when none is recorded or readable.
double CatalogedAt(const QString& rootId);

namespace testing {
// Called with each folder the marker search looks at (nullptr: none); only tests set it.
void SetMarkerSearchProbe(std::function<void(const QString& folder)> probe);
}

}  // namespace pelidor
