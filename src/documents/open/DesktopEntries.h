#pragma once
// The desktop's database of programs, as far as "open with" needs it: the desktop
// entries (*.desktop) in the "applications" folders of $XDG_DATA_HOME and
// $XDG_DATA_DIRS, the associations that mimeapps.list files make, take back and set as
// defaults, and the mimeinfo.cache of each applications folder. Everything is read from
// the environment at each call, so tests point it at temporary folders.
//
// A program is the first word of an entry's Exec line, found as a path or on PATH and
// executable. Files that cannot be read count as empty; nothing here raises.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

// The fields of a desktop entry's [Desktop Entry] group that the program uses.
struct TDesktopEntry {
    QString Name;  // the unlocalised Name
    QString Exec;
    bool Application = false;  // Type=Application
    bool Hidden = false;       // Hidden=true: the entry counts as deleted
};
TDesktopEntry ParseDesktopEntry(const QByteArray& bytes);

// The first word of an Exec line: the value's escapes (\s \n \t \r \\) resolved, then a
// double-quoted word without its quotes and with "\" escapes resolved, or the text up
// to the first blank. Empty when there is none.
QString ExecProgramWord(const QString& exec);
// The program file the word names: a word with "/" when it is an executable file,
// else the executable found on PATH; empty otherwise.
QString ResolveProgram(const QString& word);

// The desktop-entry ids of each MIME type in one group of an associations file
// ("Default Applications", "Added Associations", "Removed Associations" of
// mimeapps.list, "MIME Cache" of mimeinfo.cache). Types are lower-cased.
QHash<QString, QStringList> ParseAssociations(const QByteArray& bytes, const QString& group);

// The applications folders, most important first: $XDG_DATA_HOME/applications, then
// each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
QStringList ApplicationFolders();
// The mimeapps.list files, most important first: for each configuration folder
// ($XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS, default /etc/xdg) and then each
// applications folder, the lists of the current desktops ($XDG_CURRENT_DESKTOP,
// "<desktop>-mimeapps.list") before the plain "mimeapps.list".
QStringList MimeAppsListFiles();
// Every desktop entry id ("sub/name.desktop" below a folder gives "sub-name.desktop")
// with the file that holds it, in the order of the folders; the first folder that has
// an id wins.
struct TDesktopFile {
    QString Id;
    QString Path;
};
QList<TDesktopFile> DesktopEntryFiles();

// The file's bytes; empty when it cannot be read or is larger than 1 MiB.
QByteArray ReadSmallFile(const QString& path);

}  // namespace pelidor
