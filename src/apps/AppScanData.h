#pragma once
// What one installed-program scan gathers (TAppScanData) and where it looks (TScanSetup),
// with the records they hold: the programs, packages and links of the scan's sources
// (AppScan.h) and the games of the game finders (AppGames.h), which both fill it. The
// data's functions are with the scan's (AppScan.cpp).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace pelidor {

struct TFoundGame {
    QString Key;     // "steam.440", "epic.<app>", "gog.<id>", "uplay.<id>", "link.<address>", "exe.<file>"
    QString Name;
    QString Source;  // "Steam", "Epic Games", "GOG", "Ubisoft Connect" or "a shortcut"
    QString Target;  // a launcher address or a program file
    QString Icon;    // a file to take the picture from, or empty
    QString Folder;  // the install folder without a trailing "/", or empty
    bool operator==(const TFoundGame&) const = default;
};

// One registry key below a launcher's key: its name and its text values.
struct TRegKey {
    QString Name;
    QHash<QString, QString> Values;  // value names as the launcher writes them
};

// The launchers' data that lives in Windows places.
class IGameSources {
public:
    virtual ~IGameSources() = default;
    // The Epic Games launcher's manifest folder; empty where there is none.
    virtual QString EpicManifestFolder() = 0;
    // The subkeys of the key, once for each registry view in which the key opens.
    virtual QList<QList<TRegKey>> RegistrySubkeys(const QString& key) = 0;
};

// A desktop entry that starts a program.
struct TShortcutInfo {
    QString Name;      // the entry's Name
    QString Target;    // the program of its Exec line, found on PATH (an existing file)
    QString LinkFile;  // the .desktop file
    bool Terminal = false;  // the entry runs its program in a terminal window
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
    // The package tool lists it as an application with a title of its own (flatpak's
    // apps); else its name is all that names it (dpkg, snap), and a catalogue mask must
    // match that name up to a word's end ("Git*" matches "git" and "git-gui", not "github").
    bool App = false;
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
    // The names in the PATH folders -> the folders that hold them, in PATH order: each
    // folder is listed once, and programs are looked up here rather than on the disk.
    QHash<QString, QStringList> PathNames;
    // The program files on PATH or of a package that no desktop entry starts in a window of
    // their own: command-line programs, which are not offered as apps.
    QSet<QString> Console;
    // A program file, or a desktop entry's own file -> the Icon that the desktop entry
    // starting it names (a theme icon name or an absolute file), as the menus show it.
    QHash<QString, QString> Icons;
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

// Runs a program with arguments (never a shell) and gives what it wrote to its standard
// output; false when it could not start, failed or ran out of time (it is then ended).
class IToolRunner {
public:
    virtual ~IToolRunner() = default;
    virtual bool Run(const QString& program, const QStringList& arguments, int timeoutMs, QByteArray& output) = 0;
};

// Where a scan looks.
struct TScanSetup {
    QStringList PathFolders;         // the folders of PATH
    QStringList ApplicationFolders;  // desktop entries, depth 4
    QStringList DesktopFolders;      // desktop entries, depth 1
    QStringList ProgramFolders;      // "%PF%": /opt, /usr/local (depth 3)
    QStringList UserProgramFolders;  // ~/.local/bin (depth 3)
    QString DpkgFolder;              // dpkg's database (/var/lib/dpkg); empty: dpkg-query is asked
    QStringList FlatpakInstallations;
    QString SnapBin;                 // /snap/bin
    QString SnapRoot;                // /snap
    QStringList SteamFolders;        // where Steam may keep its data
    bool Drives = true;              // the fixed volumes of VolumeProvider(), depth 1
    std::shared_ptr<IToolRunner> Tools;        // none: no package is listed
    std::shared_ptr<IGameSources> GameSources; // none: the launchers without files here find nothing
    int FolderBudget = 40000;
};

}  // namespace pelidor
