/*
 * Recognises document folders on the current machine and keeps values bound to that machine in an
 * ini file. A folder carries its id in a small JSON marker; every candidate that ResolveRootPath
 * builds has to pass MarkerMatches before it is returned, while FindMarkedFolders goes the other
 * way and walks the disks from id to folder. The walk carries its state in one TMarkerSearch
 * passed by reference through the recursion. ResolveRootPath does not start that walk itself, so
 * an empty result leaves the choice to the caller. The ini functions load the file anew for each
 * access under gIniLock, and writers keep the lock from loading to saving.
 */
#include "core/ComputerSettings.h"

#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Json.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace pelidor {

namespace {

// Stored as the "note" member for a person who opens the marker; ReadFolderMarker looks at "id"
// alone.
const QString kMarkerNote = QStringLiteral(
    "Pelidorion uses this small file to find this folder on your other computers, even where the path is a bit "
    "different. Safe to delete.");

constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther;
// Used just long enough to replace an existing marker; both ways out of a save put kReadOnly back.
constexpr QFileDevice::Permissions kWritable = kReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;

// Not recursive: code that holds it must not call ReadComputerIni or WriteComputerValue, which
// lock it themselves.
std::mutex gIniLock;
// Guards gProbe alone. A search copies the probe under this lock and runs without it.
std::mutex gProbeLock;
std::function<void(const QString&)> gProbe;


// A marker holds an id and a name; anything larger is no marker of ours.
constexpr qint64 kMaxMarkerFile = 1024 * 1024;

QString MarkerPath(const QString& folder)
{
    return JoinSub(folder, kFolderMarkerName);
}

// ---- marker search -----------------------------------------------------------

struct TMarkerSearch {
    QStringList Ids;              // each id once (ASCII case ignored)
    // Keyed by the id as the caller spelled it, not as the marker spells it.
    QHash<QString, QString> Found;
    // The same ids in ASCII lower case, so that a second folder with an id already found does not
    // replace the first.
    QSet<QString> FoundLower;
    std::function<void(const QString&)> Probe;

    // Comparing sizes is enough because Ids holds no duplicates and each id enters Found at most
    // once. A shutdown also counts as done, so the result can then be partial.
    bool Done() const { return ShuttingDown() || Found.size() >= Ids.size(); }
};

// Uses lstat, so a link reports the device it lies on and not that of its target. False when the
// entry is gone or cannot be examined; the walk then leaves it out.
bool DeviceOf(const QString& path, dev_t& device)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

// Tested on the children of a walked folder, not on the folder a walk starts from. The table is in
// lower case and the name is lowered for the look-up, so "Program Files" and "PROGRAM FILES" both
// match.
bool SkippedName(const QString& name)
{
    static const QSet<QString> kSystem = {
        QStringLiteral("appdata"), QStringLiteral("windows"), QStringLiteral("program files"),
        QStringLiteral("program files (x86)"), QStringLiteral("programdata"),
    };
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('$')) || kSystem.contains(AsciiLower(name));
}

// Walks parents before children. depth counts the levels still allowed below this folder: with 2
// the folder, its children and its grandchildren are read, and at 0 the marker is read but nothing
// is listed.
void SearchMarkers(const QString& folder, int depth, dev_t device, TMarkerSearch& search)
{
    if (search.Done())
        return;
    if (search.Probe)
        search.Probe(folder);

    const QString id = ReadFolderMarker(folder);
    if (!id.isEmpty()) {
        const QString lower = AsciiLower(id);
        for (const QString& wanted : search.Ids) {
            // The first folder met with an id keeps it; a copy of the folder met later changes
            // nothing.
            if (AsciiLower(wanted) == lower && !search.FoundLower.contains(lower)) {
                search.Found.insert(wanted, NormalFolder(folder));
                search.FoundLower.insert(lower);
            }
        }
    }
    if (depth <= 0)
        return;

    // Links are never followed, and a walk stays on its own volume: other mounts
    // below a folder are drives of their own (or system file systems).
    const QDir dir(folder);
    // Paths are gathered first, so this level's entry list is already released when the recursion
    // goes deeper.
    QStringList kept;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        if (entry.isSymLink() || SkippedName(entry.fileName()))
            continue;
        dev_t childDevice {};
        if (!DeviceOf(entry.filePath(), childDevice) || childDevice != device)
            continue;
        kept.append(entry.filePath());
    }
    for (const QString& child : kept) {
        if (search.Done())
            return;
        SearchMarkers(child, depth - 1, device, search);
    }
}

// Starts a walk and fixes the device it must stay on. A start that is empty, no folder or not
// examinable is passed over silently.
void SearchFrom(const QString& folder, int depth, TMarkerSearch& search)
{
    dev_t device {};
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !DeviceOf(folder, device))
        return;
    SearchMarkers(folder, depth, device, search);
}

// The part of a stored full path below its volume's mount point: for "X:\..." the text
// after the drive; otherwise the part after the folder named like the volume label
// (mount points here are named after the label).
std::optional<QString> PathBelowDrive(const QString& fullPath, const QString& label)
{
    // "E:\Docs\Tax" gives "Docs/Tax". The drive letter is dropped because it says nothing about
    // the mount point here.
    if (fullPath.size() >= 3 && fullPath[1] == QLatin1Char(':'))
        return fullPath.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With label "STICK", "/media/u/STICK/Docs" gives "Docs", and the mount point itself gives an
    // empty text, which JoinSub turns into the drive. No part named like the label gives nullopt,
    // which is a different answer from empty.
    const QStringList parts = fullPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString wanted = AsciiLower(TrimText(label));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (AsciiLower(parts[i]) == wanted)
            return parts.mid(i + 1).join(QLatin1Char('/'));
    }
    return std::nullopt;
}

// The kinds that are looked up through KnownPlacePath; a plain folder and a removable disk have no
// such place.
bool IsWellKnownKind(TRootKind kind)
{
    return kind != rkFolder && kind != rkRemovable;
}

}  // namespace

// ---- folder marker -------------------------------------------------------------------

bool WriteFolderMarker(const QString& folder, const QString& id, const QString& name, QString& error)
{
    error.clear();
    const QString path = MarkerPath(folder);
    JsonValue marker = JsonValue::Object();
    marker.Add(QStringLiteral("id"), JsonValue::String(id));
    marker.Add(QStringLiteral("name"), JsonValue::String(name));
    marker.Add(QStringLiteral("note"), JsonValue::String(kMarkerNote));
    // The leading bytes are the UTF-8 byte-order mark; DecodeFileText strips it again before the
    // marker is parsed.
    const QByteArray bytes = QByteArrayLiteral("\xEF\xBB\xBF") + marker.ToIndented(false);

    // Remembered before saving, since afterwards the file exists in either case. An older marker
    // is made writable first and gets its read-only state back when the save fails.
    const bool existed = QFileInfo::exists(path);
    if (existed)
        QFile::setPermissions(path, kWritable);
    QString reason;
    if (!SaveFileSafely(path, bytes, &reason)) {
        error = QStringLiteral("Could not write the folder marker in %1 (%2).")
                    .arg(QDir::toNativeSeparators(folder), reason);
        if (existed)
            QFile::setPermissions(path, kReadOnly);
        return false;
    }
    // The marker is already saved at this point; false reports that its permissions could not be
    // set.
    if (!QFile::setPermissions(path, kReadOnly)) {
        error = QStringLiteral("The folder marker in %1 could not be made read-only.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return true;
}

// An oversized file, broken JSON, a top level that is no object and an "id" that is no string all
// give the same empty text, so callers cannot tell them from a folder without a marker.
QString ReadFolderMarker(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // The search reads markers on any volume: a FIFO or a device there is no marker.
    QByteArray bytes;
    if (!ReadRegularFile(MarkerPath(folder), kMaxMarkerFile, bytes))
        return {};
    try {
        const JsonValue marker = JsonValue::Parse(DecodeFileText(bytes));
        if (!marker.IsObject())
            return {};
        const JsonValue* id = marker.Find(u"id");
        return id && id->IsString() ? id->Text() : QString();
    } catch (const std::exception&) {
        return {};
    }
}

// A folder without a readable marker passes, so that roots never marked are still found. What this
// rejects is a missing folder or one marked with another id.
bool MarkerMatches(const QString& folder, const QString& id)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString marker = ReadFolderMarker(folder);
    return marker.isEmpty() || AsciiLower(marker) == AsciiLower(id);
}

QHash<QString, QString> FindMarkedFolders(const QStringList& ids)
{
    TMarkerSearch search;
    // Drops empty ids and repeats: of "AB1" and "ab1" the first spelling is kept and becomes the
    // key in the result.
    QSet<QString> seen;
    for (const QString& id : ids) {
        const QString lower = AsciiLower(id);
        if (!id.isEmpty() && !seen.contains(lower)) {
            seen.insert(lower);
            search.Ids.append(id);
        }
    }
    if (search.Ids.isEmpty())
        return {};
    {
        // Copied so that the lock is not held during the walk, which can take long.
        std::lock_guard guard(gProbeLock);
        search.Probe = gProbe;
    }

    const QString home = TrimText(Env::HomeFolder());
    // The home folder comes first, so it wins when the same marker also lies elsewhere. If its
    // volume is walked again below, ids already found stay as they are.
    if (!home.isEmpty())
        SearchFrom(NormalFolder(home), 3, search);

    const std::shared_ptr<IVolumeProvider> provider = VolumeProvider();
    QList<TVolumeEntry> volumes = provider->Volumes();
    // Sorted by mount point, so two volumes carrying the same marker give the same winner whatever
    // order the provider lists them in.
    std::sort(volumes.begin(), volumes.end(), [](const TVolumeEntry& a, const TVolumeEntry& b) { return a.Root < b.Root; });
    for (const TVolumeEntry& v : volumes) {
        if (search.Done())
            break;
        if (v.Type == TDriveType::Fixed || v.Type == TDriveType::Removable)
            SearchFrom(v.Root, 2, search);
    }
    return search.Found;
}

// ---- finding a root ------------------------------------------------------------------

QString RehomeToProfile(const QString& path)
{
    const QString home = NormalFolder(Env::HomeFolder());
    if (home.isEmpty())
        return {};

    QStringList rest;
    if (path.size() >= 10 && AsciiLower(path.mid(1, 8)) == QLatin1String(":\\users\\")) {
        const QStringList parts = path.split(QLatin1Char('\\'));
        if (parts.size() <= 2)
            return {};
        rest = parts.mid(3);
    } else if (path.startsWith(QLatin1String("/home/"))) {
        // "/home/u/Docs" gives "home", "u", "Docs", and index 2 leaves "Docs". A path that ends at
        // the user's name leaves nothing, and the result is the home folder itself.
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return {};
        rest = parts.mid(2);
    } else {
        return {};
    }
    QString out = home;
    for (const QString& part : rest) {
        if (!part.isEmpty())
            out = JoinSub(out, part);
    }
    return out;
}

// Tries places from the most specific to the loosest and returns the first that MarkerMatches
// accepts. As an unmarked folder is accepted too, the order matters: an unmarked folder at an
// earlier place wins over a marked one at a later place.
QString ResolveRootPath(const TDocRoot& root, const QString& remembered)
{
    const bool removable = root.Kind == rkRemovable;

    // A mount point can hold another disk than last time, so for a removable root the disk must
    // match as well as the folder.
    if (!remembered.isEmpty() && MarkerMatches(remembered, root.Id) && (!removable || DiskMatchesRoot(remembered, root)))
        return remembered;

    if (IsWellKnownKind(root.Kind)) {
        const QString place = KnownPlacePath(root.Kind);
        if (!place.isEmpty()) {
            const QString candidate = JoinSub(place, root.SubPath);
            if (MarkerMatches(candidate, root.Id))
                return candidate;
        }
    }
    // A removable root skips its stored path: that names a mount point, and the disk is looked up
    // by its identity instead. RehomeToProfile may return empty, which MarkerMatches refuses.
    if (!removable) {
        if (MarkerMatches(root.FullPath, root.Id))
            return root.FullPath;
        const QString rehomed = RehomeToProfile(root.FullPath);
        if (MarkerMatches(rehomed, root.Id))
            return rehomed;
    }
    if (removable) {
        const QString drive = FindDriveOfRoot(root);
        if (!drive.isEmpty()) {
            const QString candidate = JoinSub(drive, root.SubPath);
            if (MarkerMatches(candidate, root.Id))
                return candidate;
        }
    } else if (!root.VolumeLabel.isEmpty()) {
        // For a folder on a labelled volume that is now mounted elsewhere: the volume is found by
        // label and the stored path is cut at its old mount point.
        const QString drive = FindDriveByLabel(root.VolumeLabel);
        const std::optional<QString> below = PathBelowDrive(root.FullPath, root.VolumeLabel);
        if (!drive.isEmpty() && below) {
            const QString candidate = JoinSub(drive, *below);
            if (MarkerMatches(candidate, root.Id))
                return candidate;
        }
    }
    return {};
}

// ---- this-computer.ini ---------------------------------------------------------------

QString LocalDataFolder()
{
    return Env::AppDataFolder();
}

QString ComputerIniPath()
{
    return LocalDataFolder() + QLatin1Char('/') + kComputerIniName;
}

QString ReadComputerValue(const QString& section, const QString& key)
{
    return ReadComputerIni().ReadString(section, key, QString());
}

// Any failure to load gives an empty ini, so reading callers see missing keys and need no error
// path.
IniFile ReadComputerIni()
{
    std::lock_guard guard(gIniLock);
    try {
        return IniFile(ComputerIniPath());
    } catch (const std::exception&) {
        return IniFile::FromText(QString());
    }
}

void WriteComputerValue(const QString& section, const QString& key, const QString& value)
{
    // Held from loading to saving. Two writers that each loaded the old file would otherwise lose
    // one another's key.
    std::lock_guard guard(gIniLock);
    try {
        const QString folder = LocalDataFolder();
        if (!QDir().mkpath(folder))
            throw EFileError(QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(folder)));
        IniFile ini(ComputerIniPath());  // raises for a file that cannot be read: it is not written over
        if (value.isEmpty())
            ini.DeleteKey(section, key);
        else
            ini.WriteString(section, key, value);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: could not write this-computer.ini: ") + ExceptionMessage(e));
    }
}

QString FolderPathOf(const QString& rootId)
{
    return ReadComputerValue(QStringLiteral("FolderPaths"), rootId);
}

void SetFolderPath(const QString& rootId, const QString& path)
{
    // A missing entry reads as empty, so clearing a path that was never stored does not touch the
    // file either.
    if (FolderPathOf(rootId) == path)
        return;
    WriteComputerValue(QStringLiteral("FolderPaths"), rootId, path);
}

void MarkCataloged(const QString& rootId)
{
    // The id is the key of the entry, so without one there is nothing to record under.
    if (rootId.isEmpty())
        return;
    WriteComputerValue(QStringLiteral("Cataloged"), rootId, IsoLocalText(CurrentClock()->Now()));
}

// Reads back the text MarkCataloged stored; a text that does not parse counts as never catalogued.
double CatalogedAt(const QString& rootId)
{
    const QString text = ReadComputerValue(QStringLiteral("Cataloged"), rootId);
    QDateTime when;
    if (text.isEmpty() || !ParseIso8601(text, when))
        return 0;
    return DaysFromDateTime(when);
}

namespace testing {
// Takes effect with the next search; one already running keeps the probe it copied.
void SetMarkerSearchProbe(std::function<void(const QString& folder)> probe)
{
    std::lock_guard guard(gProbeLock);
    gProbe = std::move(probe);
}
}  // namespace testing

}  // namespace pelidor
