#pragma once
// The built-in catalogue of well-known technician applications and where to get them.
//
// CatalogApps is one fixed table of 186 rows in a fixed order (a lookup takes the first
// match); each row names the app's program files, the folders to look in and the masks of
// its installed-program names, which the installed-program scan uses to find the app here.
// CatalogInstalls gives each downloadable app's download page and winget package id.
// Both tables are built once and never change, so any thread may read them.
//
// Program file names follow one rule everywhere (catalogue lookups, the scan's copies of a
// program and its folder look-ups): an item "name.exe", or a mask such as
// "gimp-[0-9]*.exe", matches a file of that name and also a Linux program "name" without
// the ".exe", ASCII letters compared without regard to case. "lnk:" items name shortcuts
// and never match a file name.

#include <QString>
#include <QStringView>
#include <vector>

namespace pelidor {

struct TCatalogApp {
    QString Key;        // lower case, unique
    QString Name;       // display name
    QString Group;      // default group
    QString Exes;       // ";"-separated program file names or masks, or "lnk:" and a shortcut name mask
    QString Folders;    // ";"-separated folder patterns ("%PF%", %VARIABLE%, wildcard segments); may be empty
    QString Uninstall;  // ";"-separated installed-name masks; "-" none; empty: Name followed by "*"
    QString Hint;       // a short description; often empty
};

struct TCatalogInstall {
    QString Key;     // a catalogue key
    QString Url;     // the product's download page
    QString Winget;  // the winget package id; empty when winget does not install it
};

// The 186 rows, in order.
const std::vector<TCatalogApp>& CatalogApps();
// The 129 install rows (looked up by key; the order does not matter).
const std::vector<TCatalogInstall>& CatalogInstalls();

// The first row whose key equals the text without regard to case; -1 when none.
int CatalogIndex(QStringView key);
int InstallIndex(QStringView key);
// The first row one of whose program items matches the path's file name (the rule above);
// -1 when none or when the file name is empty.
int CatalogIndexOfExe(QStringView path);

// True when the text holds "*", "?" or "[".
bool HasWildcards(QStringView text);
// The file-name mask test without regard to ASCII case: "*" any run of characters, "?" one
// character, "[...]" one character of the set ("a-z" ranges, "!" or "^" first negates);
// a mask that cannot be read (an unclosed bracket set) matches nothing.
bool MaskMatch(QStringView name, QStringView mask);
// Whether a catalogue program item (a name or a mask, ending in ".exe" or not) names the
// file name: the item matches the name itself, or the item ends in ".exe" and the item
// without it matches the name (a Linux program).
bool ExeItemMatches(QStringView item, QStringView fileName);

}  // namespace pelidor
