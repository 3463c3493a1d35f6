#pragma once
// The installed-program scan: one look through this computer for the programs on it, on a
// thread of its own below normal priority, handed to the Apps page as one read-only
// result (IAppScan). Its sources run in a fixed order, and the first source that finds a
// program file keeps it: the programs on PATH that the catalogue names ("Program path"),
// the installed packages of dpkg, flatpak and snap ("Installed programs"), the desktop
// entries of the application and desktop folders ("Start menu"), the games of the game
// launchers (AppGames.h), the program folders /opt, /usr/local and ~/.local/bin
// ("Program Files"), the tops of the fixed volumes ("Local drive") and the program files
// the document index knows ("Documents folders"). From what it gathered it then works
// out, for every catalogue row, where that app's program files are (FindCatalogApp).
//
// A program file here is a regular file with an execute bit (shared libraries aside), or
// a file named "*.exe" or "*.AppImage". A catalogue item "name.exe" (or a mask such as
// "gimp-[0-9]*.exe") also matches a program called "name", ASCII case ignored
// (ExeItemMatches, AppCatalog.h): the one rule of the catalogue lookups, CopiesOfExe and
// FindInFolder.
//
// The package tools run from argument lists with a time limit, and only their output is
// read (IToolRunner); the folder walks share one budget of listed folders, skip system
// and package folders by name and never follow symbolic links. Where the scan looks is
// one plain record (TScanSetup), so that tests point it at temporary folders and fakes.

#include "apps/AppCatalog.h"
#include "apps/AppGames.h"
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

// The labels of the sources, in the order they run.
inline const QString kSourceProgramPath = QStringLiteral("Program path");
inline const QString kSourceInstalled = QStringLiteral("Installed programs");
inline const QString kSourceStartMenu = QStringLiteral("Start menu");
inline const QString kSourceProgramFiles = QStringLiteral("Program Files");
inline const QString kSourceLocalDrive = QStringLiteral("Local drive");
inline const QString kSourceDocuments = QStringLiteral("Documents folders");

// A desktop entry that starts a program.
struct TShortcutInfo {
    QString Name;      // the entry's Name
    QString Target;    // the program of its Exec line, found on PATH (an existing file)
    QString LinkFile;  // the .desktop file
    bool operator==(const TShortcutInfo&) const = default;
};

// A catalogue program found on PATH.
struct TRegApp {
    QString Exe;   // its file name
    QString Path;  // the existing file
    bool operator==(const TRegApp&) const = default;
};

// An installed package.
struct TUninstallInfo {
    QString Name;      // trimmed display name
    QString Location;  // install folder, no trailing "/"; may be empty
    QString Icon;      // its program file, or empty
    QString Package;   // the package's own name or id ("org.gimp.GIMP")
    // The icon is the package's own launcher (named after the package, not after a
    // program file), so a package whose name matches an app gives its launcher whatever
    // the launcher's file name; the masks also try the last dotted piece of Package.
    bool Launcher = false;
    bool operator==(const TUninstallInfo&) const = default;
};

// A link to a launcher address ("steam://rungameid/440").
struct TUrlLink {
    QString Name;
    QString Url;
    QString Icon;  // an existing icon file named by the entry, else the entry's own file
    bool operator==(const TUrlLink&) const = default;
};

class TAppScanData {
public:
    // Lower-case file name -> full paths in the order found, no path twice.
    QHash<QString, QStringList> Exes;
    // Full path (compared exactly) -> the source that found it first.
    QHash<QString, QString> Sources;
    // Full path -> the version its package reports.
    QHash<QString, QString> Versions;
    QList<TShortcutInfo> Shortcuts;
    QList<TRegApp> RegApps;
    QList<TUninstallInfo> Uninstalls;
    QList<TUrlLink> UrlLinks;
    QList<TFoundGame> Games;
    // Catalogue key -> the program files of that app (every row the scan reached).
    QHash<QString, QStringList> Found;
    double At = 0;       // local day count when the scan finished; 0 when it ended early
    double Seconds = 0;  // 0 when it ended early
    int DocExes = 0;

    TAppScanData();
    ~TAppScanData();
    TAppScanData(const TAppScanData&);
    TAppScanData& operator=(const TAppScanData&);

    // Records a program file; the first source to find a path keeps it.
    void AddExe(const QString& path, const QString& source);
    // The paths found for a program file name or mask (ExeItemMatches).
    QStringList CopiesOfExe(const QString& exeName) const;
    // The source label of a path, or empty.
    QString SourceOf(const QString& path) const;
};

// The read-only result of one scan, shared by whoever holds it.
class IAppScan {
public:
    virtual ~IAppScan() = default;
    virtual const TAppScanData& Data() const = 0;
};
using IAppScanPtr = std::shared_ptr<const IAppScan>;
IAppScanPtr MakeAppScan(std::unique_ptr<TAppScanData> data);
using TAppScanDone = std::function<void(IAppScanPtr scan)>;

// Runs a program with arguments (never a shell) and gives what it wrote to its standard
// output; false when it could not start, failed or ran out of time (it is then ended).
class IToolRunner {
public:
    virtual ~IToolRunner() = default;
    virtual bool Run(const QString& program, const QStringList& arguments, int timeoutMs, QByteArray& output) = 0;
};
std::shared_ptr<IToolRunner> SystemToolRunner();
constexpr int kToolTimeoutMs = 15000;

// Where a scan looks.
struct TScanSetup {
    QStringList PathFolders;         // the folders of PATH
    QStringList ApplicationFolders;  // desktop entries, depth 4
    QStringList DesktopFolders;      // desktop entries, depth 1
    QStringList ProgramFolders;      // "%PF%": /opt, /usr/local (depth 3)
    QStringList UserProgramFolders;  // ~/.local/bin (depth 3)
    QStringList FlatpakInstallations;
    QString SnapBin;                 // /snap/bin
    QString SnapRoot;                // /snap
    QStringList SteamFolders;        // where Steam may keep its data
    bool Drives = true;              // the fixed volumes of VolumeProvider(), depth 1
    std::shared_ptr<IToolRunner> Tools;        // none: no package is listed
    std::shared_ptr<IGameSources> GameSources; // none: the launchers without files here find nothing
    int FolderBudget = 40000;
};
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

void ReadPathPrograms(TAppScanData& data, const TScanSetup& setup);
void ReadPackages(TAppScanData& data, const TScanSetup& setup);
void ScanShortcutFolder(TAppScanData& data, const QString& folder, int depth);
// Walks the folder for program files; budget is shared by every walk of one scan.
void ScanExeFolder(TAppScanData& data, const QString& folder, const QString& source, int depth, int& budget);
void ReadDriveTops(TAppScanData& data, int& budget);
void AddIndexPrograms(TAppScanData& data, const TDocSnapshot& snap);

// The program files of a catalogue row found by the scan (existing files, no path twice).
QStringList FindCatalogApp(const TCatalogApp& row, const TAppScanData& data, const QStringList& programFolders);

// ---- the package lists (the tools' output, parsed, never run) -------------------------

struct TPackage {
    QString Name;     // the package's name ("gimp", "org.gimp.GIMP", "code")
    QString Title;    // the name shown (flatpak's Name column); else empty
    QString Version;
    bool operator==(const TPackage&) const = default;
};
// `dpkg-query -W -f '${db:Status-Abbrev}\t${Package}\t${Version}\n'`: installed lines only.
QList<TPackage> ParseDpkgList(const QByteArray& output);
// `flatpak list --app --columns=application,name,version`: tab-separated.
QList<TPackage> ParseFlatpakList(const QByteArray& output);
// `snap list`: a header line, then blank-separated columns Name, Version, ...
QList<TPackage> ParseSnapList(const QByteArray& output);

// ---- path and pattern helpers ------------------------------------------------------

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
QStringList ExpandFolders(const QString& pattern, const QStringList& programFolders);
// The files of the folder that an exe item names (ExeItemMatches), in name order.
QStringList FindInFolder(const QString& folder, const QString& item);

}  // namespace pelidor
