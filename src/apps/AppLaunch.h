#pragma once
// What the Apps page does with single programs: the search for programs by name over a
// scan and the document index, starting a program, document, folder or address
// (optionally as administrator), and the small texts of programs and web addresses.
//
// Starting goes through the desktop (IDesktopShell): a program from an argument list
// (its arguments split by the quoting rules, never through a shell), a desktop entry by
// its whole Exec line with the field codes expanded, documents, folders and addresses
// through the desktop's opener. Only an existing file starts, and an address opens only
// when it begins with one of the prefixes its caller allows (the web's for websites, the
// game launchers' for games). As administrator a program starts through pkexec (by its
// path in the system folders, never through PATH), whose refused prompt (exit code 126)
// is "cancelled".
//
// winget and Windows version resources do not exist here: they sit behind interfaces
// whose system side says so (IPackageInstaller) or finds nothing (IFileVersions); the
// version of a packaged program comes from its package (TAppScanData::Versions).

#include "apps/AppScan.h"
#include "core/Async.h"
#include "documents/index/DocIndex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace pelidor {

struct TFoundProgram {
    QString Path;
    QString Name;
    QString Version;
    QString Source;  // the scan's source label of the path, else "Documents folders"
    bool operator==(const TFoundProgram&) const = default;
};
using TFindDone = std::function<void(const QList<TFoundProgram>& programs)>;
using TLaunchDone = std::function<void(const QString& outcome)>;

constexpr int kMostProgramsFound = 80;

// ---- searching programs by name ------------------------------------------------------

// The search words of the text; a word longer than four characters that ends ".exe" loses it.
QStringList ProgramQueryWords(const QString& query);
// The folded name holds every word; false for no words.
bool NameHasWords(const QString& name, const QStringList& words);
// The programs whose name holds every word: the scan's program entries (as their
// .desktop files, which start by their whole command line), packages and program names,
// then the index's "*.exe" and "*.AppImage" files; existing files only, each once, at
// most 80, neither the scan's command-line programs nor entries that run in a terminal. Never raises (a failure is logged; what was found is the answer).
QList<TFoundProgram> FindPrograms(const TAppScanData* scan, const TDocSnapshot* snap, const QString& query);
// FindPrograms on a thread of its own; done gets the answer on the UI thread unless the
// token has died or the program is shutting down. The token is required.
void StartFindPrograms(IAlivePtr token, IAppScanPtr scan, IDocSnapshot snap, const QString& query, TFindDone done);

// ---- starting -------------------------------------------------------------------------

// The address prefixes a website may open with.
const QStringList& WebAddressPrefixes();
// The synchronous body of StartLaunch: empty when it started, "cancelled" when the
// administrator prompt was refused, else the reason (a lower-case fragment).
QString LaunchNow(const QString& file, const QString& params, const QString& folder, bool admin,
                  const QStringList& allowedPrefixes);
// Starts it on a thread of its own; done (may be empty) gets the outcome on the UI thread
// unless a given token has died or the program is shutting down.
void StartLaunch(IAlivePtr token, const QString& file, const QString& params, const QString& folder, bool admin,
                 TLaunchDone done, const QStringList& allowedPrefixes = WebAddressPrefixes());
// The arguments split as a command line is: blanks separate, double quotes group, and a
// tripled quote stands for one.
QStringList SplitArguments(const QString& params);

// ---- winget ----------------------------------------------------------------------------

// "install --id <id> --exact --source winget".
QString WingetArgs(const QString& packageId);
class IPackageInstaller {
public:
    virtual ~IPackageInstaller() = default;
    // Whether winget can install here at all (never on this system), so that nothing
    // offers an install that fails every time.
    virtual bool Available() = 0;
    // Installs the winget package; the outcome as StartLaunch's.
    virtual QString Install(const QString& packageId) = 0;
};
inline const QString kNoWinget = QStringLiteral("winget is not available on this system");
std::shared_ptr<IPackageInstaller> PackageInstaller();  // never null
void SetPackageInstaller(std::shared_ptr<IPackageInstaller> installer);  // null: the system's

// ---- texts -------------------------------------------------------------------------------

// A typed address made storable for a website ("https://" and a "/" added), or empty.
QString NormalizeWebAddress(const QString& text);
// The host of an address without a leading "www." (any case); the rest keeps its case.
QString HostOfAddress(const QString& address);

// The four parts of a program file's fixed version; none here (no version resources).
class IFileVersions {
public:
    virtual ~IFileVersions() = default;
    virtual bool FixedVersion(const QString& path, quint16 parts[4]) = 0;
};
std::shared_ptr<IFileVersions> FileVersions();  // never null
void SetFileVersions(std::shared_ptr<IFileVersions> versions);  // null: the system's
// "a.b.c.d" with trailing ".0" parts dropped (at least "a.b"); "0.0" and failures give empty.
QString FileVersionText(const QString& path);
// The package's version of a program the scan found, else FileVersionText.
QString ScannedVersionText(const TAppScanData* scan, const QString& path);
// ProgramDescription of the path; when that is empty or longer than 32 characters, the
// file name without its extension.
QString ProgramName(const QString& path);

}  // namespace pelidor
