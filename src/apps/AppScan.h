#pragma once
// The installed-program scan: one look through this computer for the programs on it, on a
// thread of its own below normal priority, handed to the Apps page as one read-only
// result (IAppScan). Its sources run in a fixed order, and the first source that finds a
// program file keeps it: the programs on PATH that the catalogue names ("Program path"),
// the installed packages of dpkg, flatpak and snap ("Installed programs"), the desktop
// entries of the application and desktop folders ("Application menu"), the games of the game
// launchers (AppGames.h), the program folders /opt, /usr/local and ~/.local/bin
// ("Program folders"), the tops of the fixed volumes ("Local drive") and the program files
// the document index knows ("Documents folders"). From what it gathered it then works
// out, for every catalogue row, where that app's program files are (FindCatalogApp).
// A command-line program (one on PATH or of a package that no desktop entry starts in a
// window, such as git) is never offered as an app: started without a terminal it would
// show nothing.
//
// A program file here is a regular file with an execute bit (shared libraries aside), or
// a file named "*.exe" or "*.AppImage". A catalogue item "name.exe" (or a mask such as
// "gimp-[0-9]*.exe") also matches a program called "name", ASCII case ignored
// (ExeItemMatches, AppCatalog.h): the one rule of the catalogue lookups, CopiesOfExe and
// FindInFolder.
//
// dpkg's packages are read from its database files (the status file and the updates of a
// run that did not finish), as dpkg-query would list them; only where those cannot be read
// is dpkg-query asked. The package tools run from argument lists with a time limit, and
// only their output is read (IToolRunner); the folder walks share one budget of listed
// folders, skip system and package folders by name and never follow symbolic links. Where
// the scan looks is one plain record (TScanSetup), so that tests point it at temporary
// folders and fakes.
//
// While the scan's thread lists the PATH folders and reads the desktop entries, one helper
// thread of the scan reads dpkg's packages and then walks the program folders and the
// volumes' tops; what the walks find is recorded after the game launchers' programs, as
// if the scan had walked them itself at that point, so the first source still keeps a file.

#include "apps/AppCatalog.h"
#include "apps/AppScanData.h"
#include "core/Async.h"
#include "documents/index/DocIndex.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace pelidor {

class TFolderLists;

// The labels of the sources, in the order they run.
inline const QString kSourceProgramPath = QStringLiteral("Program path");
inline const QString kSourceInstalled = QStringLiteral("Installed programs");
inline const QString kSourceStartMenu = QStringLiteral("Application menu");
inline const QString kSourceProgramFiles = QStringLiteral("Program folders");
inline const QString kSourceLocalDrive = QStringLiteral("Local drive");
inline const QString kSourceDocuments = QStringLiteral("Documents folders");

// The read-only result of one scan, shared by whoever holds it.
class IAppScan {
public:
    virtual ~IAppScan() = default;
    virtual const TAppScanData& Data() const = 0;
};
using IAppScanPtr = std::shared_ptr<const IAppScan>;
IAppScanPtr MakeAppScan(std::unique_ptr<TAppScanData> data);
using TAppScanDone = std::function<void(IAppScanPtr scan)>;

// The system's package tools (IToolRunner, AppScanData.h).
std::shared_ptr<IToolRunner> SystemToolRunner();
constexpr int kToolTimeoutMs = 15000;

// This computer's places, read from the environment now.
TScanSetup SystemScanSetup();
// The folders "%PF%" stands for here: /opt and /usr/local.
QStringList ProgramFilesFolders();

// ---- the scan ------------------------------------------------------------------------

// Returns at once; the scan runs on a new thread and done gets the result on the UI
// thread unless the token has died or the program is shutting down. The token is required.
// The places are those of setup, asked on the scan's thread (this computer's by default).
void StartAppScan(IAlivePtr token, IDocSnapshot snap, TAppScanDone done,
                  std::function<TScanSetup()> setup = SystemScanSetup);
// The body of the scan, synchronous: fills data. An exception ends it early (logged; At
// and Seconds stay 0).
void RunAppScan(TAppScanData& data, const TScanSetup& setup, const TDocSnapshot* snap);

// ---- the sources (each fills data; in scan order) ------------------------------------

// A package of a package tool's list.
struct TPackage {
    QString Name;     // the package's name ("gimp", "org.gimp.GIMP", "code")
    QString Title;    // the name shown (flatpak's Name column); else empty
    QString Version;
    bool operator==(const TPackage&) const = default;
};

// Lists each PATH folder once into PathNames, and records the catalogue's programs there.
void ReadPathPrograms(TAppScanData& data, const TScanSetup& setup);
// dpkg's installed packages as `dpkg-query -W` lists them: read from the setup's DpkgFolder
// where its status file can be read, else dpkg-query's list; none where neither answers.
// Touches no scan data, so it may run beside ReadPathPrograms.
QList<TPackage> ListDpkgPackages(const TScanSetup& setup);
// Finds the packages' programs in PathNames (ReadPathPrograms runs first): dpkg's (as
// ListDpkgPackages gave them), then flatpak's and snap's.
void ReadPackages(TAppScanData& data, const TScanSetup& setup, const QList<TPackage>& dpkg);
// A program word without "/" is looked up in PathNames.
void ScanShortcutFolder(TAppScanData& data, const QString& folder, int depth);
// Walks the folder for program files; budget is shared by every walk of one scan.
void ScanExeFolder(TAppScanData& data, const QString& folder, const QString& source, int depth, int& budget);
void ReadDriveTops(TAppScanData& data, int& budget);
void AddIndexPrograms(TAppScanData& data, const TDocSnapshot& snap);
// Fills Console: the programs of PATH and the packages' launchers (flatpak's apps aside)
// that no desktop entry starts in a window (links and their targets count as one file).
void MarkConsolePrograms(TAppScanData& data);

class TPackageLetters;
// The program files of a catalogue row found by the scan (existing files, no path twice,
// no command-line program of Console, no desktop entry that runs in a terminal).
// Lists reads each folder once for all the rows of one scan; letters, made from the same
// data, spares a row the packages whose names cannot match its masks.
QStringList FindCatalogApp(const TCatalogApp& row, const TAppScanData& data, const QStringList& programFolders,
                           TFolderLists* lists = nullptr, const TPackageLetters* letters = nullptr);

// ---- the package lists (the tools' output and dpkg's database, parsed) -----------------

// `dpkg-query -W -f '${db:Status-Abbrev}\t${Package}\t${Version}\n'`: installed lines only.
QList<TPackage> ParseDpkgList(const QByteArray& output);
// dpkg's status file, with the files of its updates folder laid over it in their order (a
// record replaces the one of the same package and architecture), read as ParseDpkgList
// reads dpkg-query's list of them: the packages wanted and installed ("install ok
// installed"), in dpkg-query's order (by name; a package installed for several
// architectures once for each, the native one first). A record without a name, or a line
// that is no field, is passed over.
QList<TPackage> ParseDpkgStatus(const QByteArray& status, const QList<QByteArray>& updates = {});
// Reads the database folder's status file and the updates ("updates/0001" ...) with
// ParseDpkgStatus. False, with packages empty and a sentence in error, when the status file
// cannot be read; an updates file that cannot be read is passed over.
bool ReadDpkgDatabase(const QString& folder, QList<TPackage>& packages, QString* error = nullptr);
// `flatpak list --app --columns=application,name,version`: tab-separated.
QList<TPackage> ParseFlatpakList(const QByteArray& output);
// `snap list`: a header line, then blank-separated columns Name, Version, ...
QList<TPackage> ParseSnapList(const QByteArray& output);

// ---- path and pattern helpers ------------------------------------------------------

// One folder's entries as the listing gives them (no "." and ".."), in name order, with
// the listing's type (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN ...), so that a walk looks at a
// file itself only where the type leaves a question; empty when it cannot be listed.
struct TFolderEntry {
    QString Name;
    unsigned char Type = 0;
};
QList<TFolderEntry> ReadFolderEntries(const QString& folder);
// A listed entry as a walk takes it, the file itself looked at only where the listing's type
// leaves a question (a link, or a type the file system does not give).
struct TEntryKind {
    QString Path;         // the folder's path, "/", the name
    bool Folder = false;  // a folder, or a link to one
    bool Link = false;    // a symbolic link: a walk never enters it
    bool File = false;    // a regular file, or a link to one
};
TEntryKind EntryKind(const QString& folder, const TFolderEntry& entry);

// The folders and files of folders, each folder listed once: the catalogue's rows look in
// the same few program folders again and again. Not for two threads at once.
class TFolderLists {
public:
    // The names of the subfolders (links to folders too), in name order.
    const QStringList& Subfolders(const QString& folder);
    // The names of the files that are no folders (links to files too), in name order.
    const QStringList& Files(const QString& folder);

private:
    void Read(const QString& folder);
    QHash<QString, QStringList> FSubfolders;
    QHash<QString, QStringList> FFiles;
};

// A scan's packages (its Uninstalls) by the first letter of their names, ASCII case ignored;
// a launcher's also by the first letter of its id's last dotted piece. An installed-name
// mask matches only names that begin with its letters before its first wildcard, so a
// catalogue row tries its masks only on the packages of their first letters.
class TPackageLetters {
public:
    explicit TPackageLetters(const QList<TUninstallInfo>& packages);
    // The indexes of the packages that may match one of the masks, in the packages' order:
    // all of them where a mask begins with a wildcard.
    QList<qsizetype> Candidates(const QStringList& masks) const;

private:
    qsizetype FCount = 0;
    QHash<char16_t, QList<qsizetype>> FByLetter;
};

// Split at ";", trimmed, empty pieces dropped.
QStringList SplitList(const QString& text);
// The file-name mask test of the catalogue (MaskMatch, AppCatalog.h): ASCII case
// ignored, "*", "?" and bracket sets; a mask that cannot be read matches nothing.
inline bool WildMatch(QStringView name, QStringView mask)
{
    return MaskMatch(name, mask);
}
// The trimmed path names an existing file (not a folder).
bool IsFile(const QString& path);
// A regular file with an execute bit (not a shared library), or "*.exe", "*.AppImage".
bool IsProgramFile(const QString& path);
// The name ends ".exe" or ".AppImage" (ASCII case ignored).
bool HasProgramExtension(QStringView name);
// Trimmed; a text that begins with a double quote gives what follows it up to the next.
QString UnquotePath(const QString& text);
// True for folders no walk enters: names beginning "$" or ".", and the system and
// package folders of the list. The walk over a volume's top also leaves out proc, sys,
// dev, run and tmp.
bool IsSkippedFolder(const QString& name);
// The folders a catalogue folder pattern names here: "%PF%" stands for each program
// folder, other %NAME% parts for the well-known folders; pieces split at "\" and "/",
// matched ignoring ASCII case, a piece with wildcards for every subfolder that matches.
// A drive letter or an unknown variable finds nothing.
QStringList ExpandFolders(const QString& pattern, const QStringList& programFolders, TFolderLists* lists = nullptr);
// The files of the folder that an exe item names (ExeItemMatches), in name order.
QStringList FindInFolder(const QString& folder, const QString& item, TFolderLists* lists = nullptr);

}  // namespace pelidor
