/*
 * Collects the programs on this computer and finds the files of each catalogue row among them.
 * RunAppScan fills one TAppScanData step by step, marks the command-line programs and only then
 * matches the rows, since matching leaves marked programs out. Meanwhile a helper thread lists
 * packages and walks folders without touching that data; the scan's own thread merges the results.
 * The first source to name a path keeps it, so the order of the steps decides its label.
 * StartAppScan runs all this at low priority and hands the UI thread a read-only holder.
 */
#include "apps/AppScan.h"

#include "apps/AppGames.h"
#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/OpenWith.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <exception>
#include <map>
#include <numeric>
#include <optional>
#include <semaphore>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelidor {

namespace {

// Owns the finished scan and gives it out const only, so several threads may read it through the
// shared pointer. The data must not be null, because Data dereferences it without asking.
class TAppScanHolder final : public IAppScan {
public:
    explicit TAppScanHolder(std::unique_ptr<TAppScanData> data) : FData(std::move(data)) {}
    const TAppScanData& Data() const override { return *FData; }

private:
    std::unique_ptr<TAppScanData> FData;
};

bool EndsWithAscii(QStringView text, QStringView end)
{
    return text.size() >= end.size() && SameTextAscii(text.right(end.size()), end);
}

// A shared library's name: libraries often carry an execute bit, and start nothing.
bool IsLibraryName(const QString& name)
{
    // "libfoo.so" and "libfoo.so.1.2" are libraries; "tool.sock" is not, since ".so" must end the
    // name or be followed by a dot.
    return name.endsWith(QStringLiteral(".so")) || name.contains(QStringLiteral(".so."));
}

// The steps of a path written with "\\" or "/", empty steps left out.
QStringList PathPieces(const QString& path)
{
    QStringList pieces;
    qsizetype start = 0;
    // Runs one step past the end, so that the last piece is closed like the others; the size is
    // compared first, which keeps path[i] inside the text. "/opt//App\bin" gives "opt", "App" and
    // "bin".
    for (qsizetype i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
            if (i > start)
                pieces.append(path.mid(start, i - start));
            start = i + 1;
        }
    return pieces;
}

// The folders a drive walk never enters besides IsSkippedFolder's.
bool IsSystemTop(const QString& name)
{
    // Asked only for the folders directly in a volume's root, so a folder named "run" or "dev"
    // deeper down is still walked.
    static const QStringList names{QStringLiteral("proc"), QStringLiteral("sys"), QStringLiteral("dev"),
                                   QStringLiteral("run"), QStringLiteral("tmp")};
    return names.contains(name);
}

// Appends the program files below the folder to found, in the order a walk meets them.
void WalkExeFolder(QStringList& found, const QString& folder, int depth, int& budget, bool driveTop)
{
    // The budget counts folders read and is shared by the whole recursion through the reference.
    // Once it is used up, or the program is closing, the remaining folders are left out without an
    // error.
    if (budget <= 0 || ShuttingDown())
        return;
    --budget;
    // Subfolders are set aside until the folder's own files are done, so files come before those
    // further down the same branch and are found first when the budget is short.
    QStringList below;
    for (const TFolderEntry& entry : ReadFolderEntries(folder)) {
        const TEntryKind kind = EntryKind(folder, entry);
        const QString& path = kind.Path;
        if (kind.Folder) {
            // depth is the number of levels that may still be entered; at 0 only this folder's
            // files are looked at. Links to folders are not followed, which keeps the walk out of
            // loops and from reading a tree twice.
            if (depth > 0 && !kind.Link && !IsSkippedFolder(entry.Name) && !(driveTop && IsSystemTop(entry.Name)))
                below.append(path);
        } else if (entry.Type != DT_REG || !IsLibraryName(entry.Name) || HasProgramExtension(entry.Name)) {
            // A plain file with a library's name has already been dropped by name alone, which
            // saves a look at the disk. Links and entries of unknown type come here whatever their
            // name, and IsProgramFile decides.
            if (IsProgramFile(path))
                found.append(path);
        }
    }
    for (const QString& sub : std::as_const(below))
        WalkExeFolder(found, sub, depth - 1, budget, false);
}

// The roots of the fixed volumes, each once.
QStringList FixedDriveRoots()
{
    QStringList roots;
    for (const TVolumeEntry& v : VolumeProvider()->Volumes())
        if (v.Type == TDriveType::Fixed && !roots.contains(v.Root))
            roots.append(v.Root);
    return roots;
}

// The program files that the walks of the program folders and the volumes' tops find, each
// with its source, in the order the walks meet them; the walks share the setup's budget.
QList<std::pair<QString, QString>> WalkProgramFolders(const TScanSetup& setup)
{
    QList<std::pair<QString, QString>> found;
    // One count for all the walks below: a large program folder leaves less for those after it,
    // and the volumes' tops, walked last, are the first to go short.
    int budget = setup.FolderBudget;
    const auto walk = [&](const QString& folder, const QString& source, int depth, bool driveTop) {
        QStringList files;
        WalkExeFolder(files, folder, depth, budget, driveTop);
        for (QString& file : files)
            found.append({std::move(file), source});
    };
    for (const QString& folder : setup.ProgramFolders)
        walk(folder, kSourceProgramFiles, 3, false);
    for (const QString& folder : setup.UserProgramFolders)
        walk(folder, kSourceProgramFiles, 3, false);
    // Depth 1 covers the root's own files and those of the folders directly in it.
    if (setup.Drives)
        for (const QString& root : FixedDriveRoots())
            walk(root, kSourceLocalDrive, 1, true);
    return found;
}

// The scan's helper thread: lists dpkg's packages, then walks the program folders, while the
// scan's own thread lists PATH and reads the desktop entries. An exception on the helper
// reaches the scan where it takes the helper's result; the helper is always waited for.
class TScanHelper {
public:
    // The thread reads setup by reference, so setup must outlive the helper. Exceptions are stored
    // instead of thrown, because one that leaves a thread's function ends the program.
    explicit TScanHelper(const TScanSetup& setup)
        : FThread([this, &setup] {
              try {
                  FPackages = ListDpkgPackages(setup);
              } catch (...) {
                  FPackagesError = std::current_exception();
              }
              // Released after a failure too; otherwise Packages would wait forever instead of
              // raising the stored error.
              FPackagesReady.release();
              try {
                  FWalked = WalkProgramFolders(setup);
              } catch (...) {
                  FWalkError = std::current_exception();
              }
          })
    {
    }
    // Needed when the scan throws before it has asked for Walked: destroying a thread that is
    // still joinable ends the program.
    ~TScanHelper()
    {
        if (FThread.joinable())
            FThread.join();
    }
    TScanHelper(const TScanHelper&) = delete;
    TScanHelper& operator=(const TScanHelper&) = delete;

    // The semaphore is given back as soon as it is taken, so a second call passes as well. The
    // list and its error are written before the release and not touched by the helper afterwards,
    // so the reference can be read without a lock while the walk goes on.
    const QList<TPackage>& Packages()
    {
        FPackagesReady.acquire();
        FPackagesReady.release();
        if (FPackagesError)
            std::rethrow_exception(FPackagesError);
        return FPackages;
    }
    // The join makes the walk's result visible to this thread. A later call finds the thread no
    // longer joinable and returns the same list; the calls must come from one thread.
    const QList<std::pair<QString, QString>>& Walked()
    {
        if (FThread.joinable())
            FThread.join();
        if (FWalkError)
            std::rethrow_exception(FWalkError);
        return FWalked;
    }

private:
    QList<TPackage> FPackages;
    std::exception_ptr FPackagesError;
    std::binary_semaphore FPackagesReady{0};
    QList<std::pair<QString, QString>> FWalked;
    std::exception_ptr FWalkError;
    std::thread FThread;  // last: starts once the members above exist
};

// Adds an existing program file once; a command-line program is no app.
void AddUnique(QStringList& list, const QString& path, const TAppScanData& data)
{
    // Console has to be complete before paths are added, or a command-line program gets in. The
    // lists are asked before the disk, so only a new path costs a look at the file.
    if (!path.isEmpty() && !list.contains(path) && !data.Console.contains(path) && IsFile(path))
        list.append(path);
}

// The last piece of a dotted package id ("org.gimp.GIMP" gives "GIMP").
QStringView PackageWord(QStringView id)
{
    const qsizetype dot = id.lastIndexOf(u'.');
    // An id without a dot is returned whole. The result is a view into id and lives no longer than
    // its text.
    return dot < 0 ? id : id.mid(dot + 1);
}

// An installed-name mask of a catalogue row, with the letters before its first wildcard:
// a name it matches begins with them (ASCII case ignored), which rules most names out
// before the mask is walked.
struct TNameMask {
    QString Mask;
    qsizetype Head = 0;  // the letters before the first wildcard
};

// The length of the mask's letters before its first wildcard.
qsizetype MaskHead(QStringView mask)
{
    // "Firefox*" gives 7, "*Studio" gives 0, and a mask without wildcards gives its whole length.
    qsizetype plain = 0;
    while (plain < mask.size() && mask[plain] != u'*' && mask[plain] != u'?' && mask[plain] != u'[')
        ++plain;
    return plain;
}

QList<TNameMask> NameMasks(const QStringList& masks)
{
    QList<TNameMask> out;
    for (const QString& mask : masks)
        out.append({mask, MaskHead(mask)});
    return out;
}

// Goes from cheap to dear: length, first letter, whole head, and the full mask only at the end.
// The length test also guards name[0], since a head that is not empty needs a name of at least one
// letter.
bool MaskMatches(QStringView name, const TNameMask& mask)
{
    const QStringView head = QStringView(mask.Mask).left(mask.Head);
    return name.size() >= head.size()
        && (head.isEmpty() || AsciiLowerChar(name[0].unicode()) == AsciiLowerChar(head[0].unicode()))
        && SameTextAscii(name.left(head.size()), head) && WildMatch(name, mask.Mask);
}

// Whether the package belongs to a row of these installed-name masks. A package with a
// title of its own is matched as an installed program's name is; a package that has only
// its name must match a mask that ends in "*" up to a word's end: the mask's "*" stands
// for the rest of a name ("firefox-esr" for "Firefox*"), not for a longer word ("github"
// for "Git*").
bool PackageMatches(const TUninstallInfo& u, const QList<TNameMask>& masks)
{
    if (u.App || !u.Launcher) {
        // For a launcher the last part of its id counts as a name too, so "org.gimp.GIMP" fits
        // "GIMP*" whatever its title says.
        for (const TNameMask& mask : masks)
            if (MaskMatches(u.Name, mask) || (u.Launcher && MaskMatches(PackageWord(u.Package), mask)))
                return true;
        return false;
    }
    for (const TNameMask& named : masks) {
        if (!MaskMatches(u.Name, named))
            continue;
        const QString& mask = named.Mask;
        // A mask without a final "*" says itself how the name ends, so the match above is enough.
        if (!mask.endsWith(u'*'))
            return true;
        // For "Git*" the stem is "Git": "git" passes as the whole name, "git-lfs" passes because
        // one of the listed separators follows the stem, and "github" fails both tests.
        const QString stem = mask.chopped(1);
        if (WildMatch(u.Name, stem) || WildMatch(u.Name, stem + QStringLiteral("[-._+ ]*")))
            return true;
    }
    return false;
}

// A file's identity (device and inode), so that a link and its target count as one
// program; none for a file that cannot be looked at.
std::optional<std::pair<quint64, quint64>> FileIdentity(const QString& path)
{
    struct stat st {};
    // stat follows links, which is what gives a link and its target the same pair; lstat would
    // tell them apart.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(quint64(st.st_dev), quint64(st.st_ino));
}

// Call it before the scan's helper is made: on Linux a new thread takes over the nice value of the
// thread that starts it, so the helper runs low as well.
void LowerThreadPriority()
{
    // On Linux a nice value set for a thread id holds for that thread alone.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

}  // namespace

// ---- the data --------------------------------------------------------------------------

TAppScanData::TAppScanData() = default;
TAppScanData::~TAppScanData() = default;
TAppScanData::TAppScanData(const TAppScanData&) = default;
TAppScanData& TAppScanData::operator=(const TAppScanData&) = default;

void TAppScanData::AddExe(const QString& path, const QString& source)
{
    if (path.isEmpty())
        return;
    // Paths are compared exactly: two files whose names differ only in case are two files.
    if (Sources.contains(path))
        return;
    Sources.insert(path, source);
    // The key is lowered so that a lookup ignores case, while the paths keep theirs: "/opt/a/Tool"
    // and "/opt/b/tool" both stand under "tool".
    QStringList& list = Exes[AsciiLower(QFileInfo(path).fileName())];
    if (!list.contains(path))
        list.append(path);
}

QStringList TAppScanData::CopiesOfExe(const QString& exeName) const
{
    if (!HasWildcards(exeName)) {
        // An item such as "Gimp.exe" collects the paths under "gimp.exe" and then those under
        // "gimp", so a row written with the extension also finds a program without it.
        QStringList paths = Exes.value(AsciiLower(exeName));
        if (EndsWithAscii(exeName, u".exe"))
            paths += Exes.value(AsciiLower(exeName.chopped(4)));
        return paths;
    }
    // The names are keyed in lower case: the mask's plain start rules most of them out cheaply.
    qsizetype plain = 0;
    while (plain < exeName.size() && !HasWildcards(QStringView(exeName).mid(plain, 1)))
        ++plain;
    // For "Code*.exe" this is "code". It only rules names out, and ExeItemMatches has the last
    // word; a mask that begins with a wildcard has an empty start, so each key is tested in full.
    const QString start = AsciiLower(QStringView(exeName).left(plain));
    QStringList paths;
    for (auto it = Exes.cbegin(); it != Exes.cend(); ++it)
        if (it.key().startsWith(start) && ExeItemMatches(exeName, it.key()))
            paths += it.value();
    return paths;
}

QString TAppScanData::SourceOf(const QString& path) const
{
    // An unknown path gives an empty text, which FindPrograms replaces with its own label.
    return Sources.value(path);
}

IAppScanPtr MakeAppScan(std::unique_ptr<TAppScanData> data)
{
    return std::make_shared<TAppScanHolder>(std::move(data));
}

// ---- helpers ---------------------------------------------------------------------------

QStringList SplitList(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : text.split(u';')) {
        const QString trimmed = TrimText(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

bool IsFile(const QString& path)
{
    // QFileInfo follows links: a link to a file counts, a dangling link or one to a folder does
    // not.
    const QString trimmed = TrimText(path);
    return !trimmed.isEmpty() && QFileInfo(trimmed).isFile();
}

bool HasProgramExtension(QStringView name)
{
    return EndsWithAscii(name, u".exe") || EndsWithAscii(name, u".appimage");
}

bool IsProgramFile(const QString& path)
{
    // One look at the file: a walk asks this of every plain file it meets.
    struct stat st {};
    // stat follows links, so a link is judged by the file it leads to and a dangling one fails
    // here.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    // A known extension is enough, even without an execute bit.
    if (HasProgramExtension(name))
        return true;
    // Any one of the three execute bits will do; whether this user may run the file is not asked
    // here.
    return !IsLibraryName(name) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

QString UnquotePath(const QString& text)
{
    const QString trimmed = TrimText(text);
    if (!trimmed.startsWith(u'"'))
        return trimmed;
    // The text "/opt/My App/run" --new, quoted as shown, gives /opt/My App/run. Without the
    // closing quote everything after the first one is taken; text that does not begin with a quote
    // was returned whole above, arguments included.
    const qsizetype end = trimmed.indexOf(u'"', 1);
    return end < 0 ? trimmed.mid(1) : trimmed.mid(1, end - 1);
}

bool IsSkippedFolder(const QString& name)
{
    // The names must be written in lower case here, because the lookup uses the lowered name.
    static const QSet<QString> names{
        QStringLiteral("windows"),         QStringLiteral("windowsapps"),
        QStringLiteral("windows defender"), QStringLiteral("windows kits"),
        QStringLiteral("windows nt"),      QStringLiteral("windows mail"),
        QStringLiteral("windows media player"), QStringLiteral("windows photo viewer"),
        QStringLiteral("windows sidebar"), QStringLiteral("reference assemblies"),
        QStringLiteral("microsoft office"), QStringLiteral("common files"),
        QStringLiteral("dotnet"),          QStringLiteral("microsoft sdks"),
        QStringLiteral("modifiablewindowsapps"), QStringLiteral("msbuild"),
        QStringLiteral("microsoft.net"),   QStringLiteral("package cache"),
        QStringLiteral("programdata"),     QStringLiteral("users"),
        QStringLiteral("$recycle.bin"),    QStringLiteral("system volume information"),
        QStringLiteral("recovery")};
    const QString low = AsciiLower(name);
    return low.startsWith(u'$') || low.startsWith(u'.') || names.contains(low);
}

// Fills in the variables first, then follows each candidate from "/" piece by piece through real
// folder listings. That is how a pattern finds folders whose letters differ in case, and how a
// wildcard may stand in any piece. The result holds existing folders, each once, in the order of
// the program folders.
QStringList ExpandFolders(const QString& pattern, const QStringList& programFolders, TFolderLists* lists)
{
    TFolderLists own;
    // With lists given, listings are kept from call to call; without it they last for this call
    // alone.
    TFolderLists& listed = lists ? *lists : own;
    QStringList candidates;
    // Lowering ASCII letters does not change the length, so the position found in the copy holds
    // in pattern too, and 4 is the length of "%PF%".
    const qsizetype pf = AsciiLower(pattern).indexOf(QStringLiteral("%pf%"));
    // Most patterns name no variable but "%PF%".
    const auto expand = [](const QString& path) { return path.contains(u'%') ? ExpandEnvPath(path) : path; };
    if (pf >= 0) {
        for (const QString& folder : programFolders)
            candidates.append(expand(QString(pattern).replace(pf, 4, folder)));
    } else {
        candidates.append(expand(pattern));
    }
    QStringList found;
    for (const QString& candidate : std::as_const(candidates)) {
        // A variable this computer does not have, or a drive letter, names nothing here.
        if (candidate.contains(u'%') || (candidate.size() >= 2 && candidate[1] == u':'))
            continue;
        // Holds all folders reached so far. The empty text stands for the root, so that adding a
        // slash and a piece gives "/opt" and not "//opt".
        QStringList paths{QString()};
        for (const QString& piece : PathPieces(candidate)) {
            const bool mask = HasWildcards(piece);
            QStringList next;
            for (const QString& path : std::as_const(paths)) {
                const QStringList& subs = listed.Subfolders(path.isEmpty() ? QStringLiteral("/") : path);
                // The exact name wins and ends this step. Only without it are names that differ in
                // case taken, and then all of them: for "App", both "app" and "APP" are followed.
                if (!mask && subs.contains(piece)) {
                    next.append(path + u'/' + piece);
                    continue;
                }
                for (const QString& sub : subs)
                    if (mask ? WildMatch(sub, piece) : SameTextAscii(sub, piece))
                        next.append(path + u'/' + sub);
            }
            paths = next;
            if (paths.isEmpty())
                break;
        }
        // An empty path is left over when the candidate had no pieces at all; the root is not
        // offered as a result.
        for (const QString& path : std::as_const(paths))
            if (!path.isEmpty() && QFileInfo(path).isDir() && !found.contains(path))
                found.append(path);
    }
    return found;
}

QStringList FindInFolder(const QString& folder, const QString& item, TFolderLists* lists)
{
    QStringList files;
    if (folder.isEmpty() || item.isEmpty())
        return files;
    TFolderLists own;
    const QStringList& names = (lists ? *lists : own).Files(folder);
    // The exact name goes first, so it stands ahead of files that fit only by mask or with other
    // letters' case.
    if (!HasWildcards(item) && names.contains(item))
        files.append(folder + u'/' + item);
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        // A file that ExeItemMatches accepts, though its name fits the item neither as a mask nor
        // as plain text, must also be a program file. A name that fits as written is taken without
        // that look at the disk.
        if (!files.contains(path) && ExeItemMatches(item, name)
            && (WildMatch(name, item) || SameTextAscii(name, item) || IsProgramFile(path)))
            files.append(path);
    }
    return files;
}

QList<TFolderEntry> ReadFolderEntries(const QString& folder)
{
    QList<TFolderEntry> entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened looks the same to callers as an empty one.
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Drops just "." and ".."; other hidden names stay, and the callers decide about them.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entries.append({QFile::decodeName(name), entry->d_type});
    }
    ::closedir(dir);
    // readdir promises no order. Sorting makes each walk meet the files in the same order, so the
    // first source of a path and the folders cut by the budget do not change from scan to scan.
    std::sort(entries.begin(), entries.end(),
              [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
    return entries;
}

// readdir's type settles an entry without touching the disk; only links and entries without a type
// cost a look. A link to a folder has both Folder and Link set, and a dangling link is neither
// Folder nor File.
TEntryKind EntryKind(const QString& folder, const TFolderEntry& entry)
{
    TEntryKind kind;
    // A root such as "/" already ends in a slash; a second one would give a path that does not
    // compare equal to the same file found another way.
    kind.Path = folder.endsWith(u'/') ? folder + entry.Name : folder + u'/' + entry.Name;
    kind.Folder = entry.Type == DT_DIR;
    kind.File = entry.Type == DT_REG;
    if (entry.Type == DT_LNK || entry.Type == DT_UNKNOWN) {
        const QFileInfo info(kind.Path);
        kind.Folder = info.isDir();
        kind.File = info.isFile();
        kind.Link = info.isSymLink();
    }
    return kind;
}

void TFolderLists::Read(const QString& folder)
{
    // Both lists are made before the folder is read, so an empty or unreadable folder is
    // remembered too and not read again by either method.
    QStringList& subfolders = FSubfolders[folder];
    QStringList& files = FFiles[folder];
    for (const TFolderEntry& entry : ReadFolderEntries(folder)) {
        const TEntryKind kind = EntryKind(folder, entry);
        if (kind.Folder)
            subfolders.append(entry.Name);
        else if (kind.File)
            files.append(entry.Name);
    }
}

// The reference points into the kept listings. Finish with it before asking for another folder, as
// ExpandFolders does, because that call adds a listing.
const QStringList& TFolderLists::Subfolders(const QString& folder)
{
    if (!FSubfolders.contains(folder))
        Read(folder);
    return FSubfolders[folder];
}

const QStringList& TFolderLists::Files(const QString& folder)
{
    if (!FFiles.contains(folder))
        Read(folder);
    return FFiles[folder];
}

// ---- the walks ---------------------------------------------------------------------------

void ScanExeFolder(TAppScanData& data, const QString& folder, const QString& source, int depth, int& budget)
{
    // What is left of the budget stays with the caller, who can pass it on to the next folder.
    QStringList found;
    WalkExeFolder(found, folder, depth, budget, false);
    for (const QString& path : std::as_const(found))
        data.AddExe(path, source);
}

void ReadDriveTops(TAppScanData& data, int& budget)
{
    for (const QString& root : FixedDriveRoots()) {
        QStringList found;
        WalkExeFolder(found, root, 1, budget, true);
        for (const QString& path : std::as_const(found))
            data.AddExe(path, kSourceLocalDrive);
    }
}

// Takes the index at its word: whether a file still exists is not asked here but later, by
// AddUnique and FindPrograms.
void AddIndexPrograms(TAppScanData& data, const TDocSnapshot& snap)
{
    for (qint32 i = 0; i < snap.Count; ++i) {
        const TDocEntry& e = snap.Entries[size_t(i)];
        const std::string_view low = snap.LowBytes(e);
        if (!(low.ends_with(".exe") || low.ends_with(".appimage")) || e.Dir < 0 || e.Dir >= snap.DirCount)
            continue;
        data.AddExe(snap.Path(i), kSourceDocuments);
        // Counts each program file of the index, also one whose path an earlier source had already
        // added.
        ++data.DocExes;
    }
}

namespace {

// The name must not be empty; each caller makes sure of that before it asks.
char16_t FirstLetter(QStringView name)
{
    return AsciiLowerChar(name.front().unicode());
}

}  // namespace

// Files the packages by the first letters that a mask could match, so a catalogue row tests only a
// few of them. This has to cover every name PackageMatches compares: a launcher also stands under
// the last part of its id, unless that has the same letter. A name compared there but not entered
// here would lose its matches.
TPackageLetters::TPackageLetters(const QList<TUninstallInfo>& packages) : FCount(packages.size())
{
    for (qsizetype i = 0; i < packages.size(); ++i) {
        const TUninstallInfo& u = packages[i];
        if (!u.Name.isEmpty())
            FByLetter[FirstLetter(u.Name)].append(i);
        const QStringView word = PackageWord(u.Package);
        if (u.Launcher && !word.isEmpty() && (u.Name.isEmpty() || FirstLetter(word) != FirstLetter(u.Name)))
            FByLetter[FirstLetter(word)].append(i);
    }
}

QList<qsizetype> TPackageLetters::Candidates(const QStringList& masks) const
{
    QList<qsizetype> found;
    for (const QString& mask : masks) {
        // A mask that begins with a wildcard may fit under any letter, so all indexes from 0 to
        // FCount - 1 are given, replacing what was collected so far.
        if (MaskHead(mask) == 0) {
            found.resize(FCount);
            std::iota(found.begin(), found.end(), qsizetype(0));
            return found;
        }
        found += FByLetter.value(FirstLetter(mask));
    }
    // Two masks with the same first letter bring the same indexes twice. Sorted and made unique,
    // they follow the order of the package list, so the result is the same as without letters.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The result's order is one of preference: the row's items in turn, and for each item registered
// programs, packages, the row's folders and last the copies found anywhere. AddUnique keeps the
// first place of a path. letters must have been built from data.Uninstalls as it stands, because
// its indexes are used on that list.
QStringList FindCatalogApp(const TCatalogApp& row, const TAppScanData& data, const QStringList& programFolders,
                           TFolderLists* lists, const TPackageLetters* letters)
{
    QStringList result;
    const QStringList items = SplitList(row.Exes);
    // What does not depend on the item is worked out once for the row: the packages
    // whose names match the row's masks, and the folders its patterns name here.
    QList<const TUninstallInfo*> packages;
    QStringList folders;
    // A row with nothing but "lnk:" items looks only at shortcuts, so the work on packages and
    // folders is skipped.
    bool fileItems = false;
    for (const QString& item : items)
        fileItems = fileItems || !item.startsWith(QStringLiteral("lnk:"), Qt::CaseInsensitive);
    if (fileItems) {
        QStringList rowMasks;
        // An Uninstall of "-" means that no package is looked for; an empty one falls back to the
        // row's name, so "Git" gives the mask "Git*".
        if (row.Uninstall != QStringLiteral("-"))
            rowMasks = row.Uninstall.isEmpty() ? QStringList{row.Name + u'*'} : SplitList(row.Uninstall);
        const QList<TNameMask> masks = NameMasks(rowMasks);
        if (!masks.isEmpty() && letters) {
            for (const qsizetype i : letters->Candidates(rowMasks))
                if (PackageMatches(data.Uninstalls[i], masks))
                    packages.append(&data.Uninstalls[i]);
        } else if (!masks.isEmpty()) {
            for (const TUninstallInfo& u : data.Uninstalls)
                if (PackageMatches(u, masks))
                    packages.append(&u);
        }
        for (const QString& pattern : SplitList(row.Folders))
            folders += ExpandFolders(pattern, programFolders, lists);
    }
    for (const QString& item : items) {
        if (item.startsWith(QStringLiteral("lnk:"), Qt::CaseInsensitive)) {
            // The four characters are "lnk:", and the rest is a mask for the entry's name. The
            // entry's own file is added, not its target, so that it starts by its whole command
            // line.
            const QString mask = item.mid(4);
            for (const TShortcutInfo& s : data.Shortcuts)
                if (!s.Terminal && WildMatch(s.Name, mask))
                    AddUnique(result, s.LinkFile, data);
            continue;
        }
        if (!HasWildcards(item))
            for (const TRegApp& r : data.RegApps)
                if (ExeItemMatches(item, r.Exe))
                    AddUnique(result, r.Path, data);
        for (const TUninstallInfo* u : std::as_const(packages)) {
            // A launcher's path is taken whatever its file is called, since the package has
            // already matched the row by name; for other packages the file name must fit the item.
            if (!u->Icon.isEmpty() && (u->Launcher || ExeItemMatches(item, QFileInfo(u->Icon).fileName())))
                AddUnique(result, u->Icon, data);
            if (!u->Location.isEmpty() && QFileInfo(u->Location).isDir())
                for (const QString& f : FindInFolder(u->Location, item, lists))
                    AddUnique(result, f, data);
        }
        for (const QString& folder : std::as_const(folders))
            for (const QString& f : FindInFolder(folder, item, lists))
                AddUnique(result, f, data);
        for (const QString& path : data.CopiesOfExe(item))
            AddUnique(result, path, data);
    }
    return result;
}

void MarkConsolePrograms(TAppScanData& data)
{
    // The programs that entries start in a window, with the icon of the first such entry.
    std::map<std::pair<quint64, quint64>, QString> windowed;
    // Programs are compared by device and inode, so an entry for "/usr/bin/x" also covers a link
    // to it under another name. emplace does not replace, which keeps the first entry's icon.
    for (const TShortcutInfo& s : data.Shortcuts)
        if (!s.Terminal)
            if (const auto id = FileIdentity(s.Target))
                windowed.emplace(*id, data.Icons.value(s.Target));
    const auto mark = [&](const QString& path) {
        if (path.isEmpty() || data.Console.contains(path))
            return;
        const auto id = FileIdentity(path);
        const auto it = id ? windowed.find(*id) : windowed.end();
        // A path that no windowed entry starts is a command-line program, and so is one that
        // cannot be looked at. Otherwise the path takes the entry's icon, unless it has one
        // already.
        if (it == windowed.end())
            data.Console.insert(path);
        else if (!it->second.isEmpty() && !data.Icons.contains(path))
            data.Icons.insert(path, it->second);  // a link to the entry's program
    };
    // Only registered programs and launchers without a title of their own are judged; files known
    // from the walks or the index alone are not marked here.
    for (const TRegApp& r : data.RegApps)
        mark(r.Path);
    for (const TUninstallInfo& u : data.Uninstalls)
        if (u.Launcher && !u.App)
            mark(u.Icon);
}

// ---- the scan ------------------------------------------------------------------------------

void RunAppScan(TAppScanData& data, const TScanSetup& setup, const TDocSnapshot* snap)
{
    QElapsedTimer watch;
    watch.start();
    try {
        // Made first so that both threads work side by side. Should a step below throw, its
        // destructor waits for the thread before the error is handled.
        TScanHelper helper(setup);
        ReadPathPrograms(data, setup);
        ReadPackages(data, setup, helper.Packages());
        for (const QString& folder : setup.ApplicationFolders)
            ScanShortcutFolder(data, folder, 4);
        for (const QString& folder : setup.DesktopFolders)
            ScanShortcutFolder(data, folder, 1);
        FindGames(data, setup);
        // Merged after the steps above, so a path they have already added keeps its earlier label.
        for (const auto& [path, source] : helper.Walked())
            data.AddExe(path, source);
        if (snap)
            AddIndexPrograms(data, *snap);
        // Needs the shortcuts, packages and registered programs complete, and must run before the
        // rows are matched, because AddUnique turns down what stands in Console.
        MarkConsolePrograms(data);
        // Shared by all rows, so a folder that several of them name is read once.
        TFolderLists lists;
        const TPackageLetters letters(data.Uninstalls);
        for (const TCatalogApp& row : CatalogApps()) {
            // Rows not reached at shutdown get no key in Found, unlike a row that was searched
            // without success, which has an empty list.
            if (ShuttingDown())
                break;
            data.Found.insert(row.Key, FindCatalogApp(row, data, setup.ProgramFolders, &lists, &letters));
        }
        data.At = DaysFromDateTime(QDateTime::currentDateTime());
        data.Seconds = watch.nsecsElapsed() / 1e9;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Apps: looking for programs: %1: %2").arg(ExceptionClassName(e), ExceptionMessage(e)));
        // A zero time sets a failed scan apart from one that came to its end; what had been
        // gathered until then stays in data.
        data.At = 0;
        data.Seconds = 0;
    }
}

// setup is called on the new thread, not here, so it must not need the UI thread. Without a token
// or a setup nothing starts and done is not called.
void StartAppScan(IAlivePtr token, IDocSnapshot snap, TAppScanDone done, std::function<TScanSetup()> setup)
{
    if (!token || !setup)
        return;
    RunOnThread(QStringLiteral("Apps"), [token = std::move(token), snap = std::move(snap), done = std::move(done),
                                         setup = std::move(setup)]() mutable {
        LowerThreadPriority();
        auto data = std::make_unique<TAppScanData>();
        try {
            // The setup is a temporary that lives until RunAppScan returns, and so outlasts the
            // helper thread that refers to it.
            RunAppScan(*data, setup(), snap.get());
        } catch (...) {
            // Catches what setup raises and anything that is no std::exception. The scan is
            // delivered all the same, with whatever data holds, so done is called after a failure
            // too.
            WriteLog(QStringLiteral("Apps: looking for programs: an unexpected error occurred."));
        }
        IAppScanPtr scan = MakeAppScan(std::move(data));
        DeliverToUi(std::move(token), [scan = std::move(scan), done = std::move(done)]() {
            if (done)
                done(scan);
        });
    });
}

}  // namespace pelidor
