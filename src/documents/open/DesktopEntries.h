#pragma once
// The desktop's database of programs, as far as "open with" needs it: the desktop
// entries (*.desktop) in the "applications" folders of $XDG_DATA_HOME and
// $XDG_DATA_DIRS, the associations that mimeapps.list files make, take back and set as
// defaults, and the mimeinfo.cache of each applications folder. Everything is read from
// the environment at each call, so tests point it at temporary folders.
//
// A program is started from the words of an entry's whole Exec line with its field codes
// expanded (ExecArguments), never through a shell; its first word is found as a path or
// on PATH and must be executable. Files that cannot be read count as empty; nothing here
// raises.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

// The fields of a desktop entry's [Desktop Entry] group that the program uses.
struct TDesktopEntry {
    QString Name;       // the unlocalised Name
    QString LocalName;  // the Name in the user's language (see ParseDesktopEntry), else Name
    QString Exec;       // as stored: the string escapes are resolved by SplitExecLine
    QString Icon;
    bool Application = false;  // Type=Application
    bool Link = false;         // Type=Link: the entry opens Url
    QString Url;               // the URL of a Link entry
    bool Hidden = false;       // Hidden=true: the entry counts as deleted
    bool NoDisplay = false;    // NoDisplay=true: the entry is kept out of menus
    bool Terminal = false;     // Terminal=true: the program wants a terminal window
};
// The locale is "lang_COUNTRY.ENCODING@MODIFIER" as in LC_MESSAGES; LocalName is the
// first of Name[lang_COUNTRY@MODIFIER], Name[lang_COUNTRY], Name[lang@MODIFIER],
// Name[lang] that is there.
TDesktopEntry ParseDesktopEntry(const QByteArray& bytes, const QString& locale);
TDesktopEntry ParseDesktopEntry(const QByteArray& bytes);  // in the locale of LC_ALL, LC_MESSAGES, LANG
QString MessagesLocale();

// An Exec line split into its words by the desktop-entry rules: the value's string
// escapes (\s \n \t \r \\) resolved first; then words separated by blanks. Inside
// double quotes \", \`, \$ and \\ stand for the character, and any other backslash, or
// a bare ` or $, is an error. Outside quotes the reserved characters
// > < ~ | & ; $ * ? # ( ) ` and newline are an error. Three forms the rules do not allow
// are read as the desktops read them (GLib and KDE split the line as a shell would),
// since Wine and many hand-written entries use them: a quoted part inside a word
// (WINEPREFIX="/home/kim/.wine") joins the word; a backslash outside quotes takes the
// next character as it is; and single quotes hold text that stands for itself
// (sh -c 'echo "$1"' sh %f), in which no field code may stand but "%%". The program
// word holds no "=". Field codes are left in the words. False with the reason (a
// lower-case fragment) when the line breaks a rule; never starts anything.
bool SplitExecLine(const QString& exec, QStringList& words, QString& error);
// The argument list that starts the entry for one document, the program word first (as
// written, not yet looked up): the words of the Exec line with the field codes
// expanded. %f %F %u %U give the document's path; %i gives "--icon" and the Icon (as a
// word of its own, and nothing when there is no Icon); %c the LocalName; %k the entry's
// file; %% a percent sign; the deprecated %d %D %n %N %v %m give nothing (a word of
// only those is dropped). %F, %U and %i stand only as words of their own; a line with
// more than one of %f %F %u %U, or any other code, is an error; so is a line without
// any of them, since its program takes no file.
bool ExecArguments(const TDesktopEntry& entry, const QString& entryFile, const QString& document,
                   QStringList& arguments, QString& error);
// The argument list that starts the entry without a document: as ExecArguments, with
// %f %F %u %U giving nothing (a word of only a code is dropped) and no file code needed.
bool ExecLaunchArguments(const TDesktopEntry& entry, const QString& entryFile, QStringList& arguments,
                         QString& error);
// The program file the word names: a word with "/" when it is an executable file,
// else the executable found on PATH; empty otherwise.
QString ResolveProgram(const QString& word);

// True for a path whose name ends in ".desktop".
bool IsDesktopEntryFile(const QString& path);
// The arguments that start the desktop entry in the file for the document, the program
// word resolved to its file. Empty when they can be had, else the lower-case fragment
// that says why not: the entry cannot be read, is no program, wants a terminal (none is
// started from here), breaks the Exec rules, or its program is not installed.
QString DesktopEntryLaunch(const QString& entryFile, const QString& document, QStringList& arguments);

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

// The file's bytes; empty when it cannot be read, is no regular file or is larger than 1 MiB.
QByteArray ReadSmallFile(const QString& path);

}  // namespace pelidor
