#pragma once
// The programs that can open a file type ("open with"), and the path functions that
// keep a chosen program's path portable between computers and find the program again.
//
// The programs of a type come from the desktop's database (DesktopEntries.h) for the
// MIME type of the extension and the types it derives from, each under its own name and
// its aliases: the defaults and added associations of mimeapps.list first (the
// recommended ones), then the programs of mimeinfo.cache. A list's removed associations
// take back only what lists of lower priority and the caches give. At most 40 entries
// are looked at and 12 kept, one per command line; an entry that wants a terminal, or
// whose command line breaks the desktop-entry rules, is left out. A program of the list
// is its desktop entry file, which says how to start it (DesktopEntryLaunch); a program
// the user picked is a program file, started with the document as its one argument.
//
// A stored program path under a well-known folder is written with the folder's name
// between percent signs in front ("%LOCALAPPDATA%/Programs/x"). The names are tried
// in a fixed order, so that the first of nested folders wins: ProgramFiles(x86),
// ProgramFiles, LOCALAPPDATA, APPDATA, USERPROFILE, SystemRoot, ProgramData. APPDATA,
// LOCALAPPDATA and USERPROFILE are the configuration, data and home folders (Env); the
// others are taken from the environment and are normally unset, so skipped.

#include "core/Async.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelidor {

struct TAppChoice {
    QString Name;     // shown to the user
    QString ExePath;  // the desktop entry file (*.desktop) of the program
    bool operator==(const TAppChoice&) const = default;
};
using TAppsDone = std::function<void(const QList<TAppChoice>& apps)>;

// Lists the programs for the extension of path on a thread of its own and hands the
// list (possibly empty) to done on the UI thread while the token lives and the program
// is not shutting down. The token is required: without one nothing starts. An error
// while listing is logged and gives an empty list.
void StartListApps(IAlivePtr token, const QString& path, TAppsDone done);
// The list for an extension with its dot, lower-cased; synchronous.
QList<TAppChoice> ListAppsForExt(const QString& ext);
// The desktop-entry ids for the types (lower-cased), before the entries are read.
struct TTypeHandlers {
    QStringList Recommended, Others;
};
TTypeHandlers HandlersOfTypes(const QStringList& types);
constexpr int kMostHandlersLookedAt = 40;
constexpr int kMostAppsListed = 12;

// The well-known names in their order.
QStringList EnvFolderNames();
// The folder a well-known name stands for, trimmed, without trailing "/"; empty when unset.
QString EnvFolder(const QString& name);
// The path with the first well-known folder that holds it written as "%NAME%/rest";
// unchanged when none does (also when it is one of the folders itself).
QString CollapseEnvPath(const QString& path);
// The first "%NAME%" of each well-known name (any case) replaced by its folder; other
// names between percent signs stay.
QString ExpandEnvPath(const QString& stored);
// The program file of a stored path on this computer: the expanded path when that file
// exists, else the desktop entry of that id (for a "*.desktop" name) or the program of
// that file name on PATH, else empty.
QString LocateProgram(const QString& stored);
// The name to show for a program: for a desktop entry file its Name; for a program file
// the Name of the entry whose whole command is that program with the document; else
// the file name without extension.
QString ProgramDescription(const QString& path);

}  // namespace pelidor
