#pragma once
// The registry values the program keeps between starts, in two INI files: the user's
// "registry.ini" in the config folder (HKEY_CURRENT_USER) and the machine-wide one in
// Env::MachineConfigFolder() (HKEY_LOCAL_MACHINE), which only an administrator writes.
//
// A key path such as "Software\Quorvane\Pelidor" is a section, a value name is a key of
// that section; a key exists when its section does. Texts are stored as they are and
// numbers in decimal (a 32-bit number reads back from its text). Every call reads the
// file afresh; every change writes the whole file under a temporary name and renames it
// into place, so a file is always the old or the new one. A file that exists but cannot
// be read or written raises EFileError, and a file that cannot be read is never
// replaced.

#include <QString>
#include <QStringList>
#include <optional>

namespace pelidor::Registry {

enum class TRoot { CurrentUser, LocalMachine };

// The file that holds a root's keys.
QString FileOf(TRoot root);

bool KeyExists(TRoot root, const QString& key);
// Makes the key when it is missing (an empty section).
void CreateKey(TRoot root, const QString& key);
// Removes the key with its values and every key below it; nothing when it is missing.
void DeleteKey(TRoot root, const QString& key);

bool ValueExists(TRoot root, const QString& key, const QString& name);
// The value's text; nothing when the value is missing.
std::optional<QString> ReadText(TRoot root, const QString& key, const QString& name);
// A value that holds a decimal 32-bit number; nothing when missing or not a number.
std::optional<int> ReadNumber(TRoot root, const QString& key, const QString& name);
// Write (creating the key) and delete a value; deleting a missing value does nothing
// and never makes the key or the file.
void WriteText(TRoot root, const QString& key, const QString& name, const QString& value);
void WriteNumber(TRoot root, const QString& key, const QString& name, int value);
void DeleteValue(TRoot root, const QString& key, const QString& name);

}  // namespace pelidor::Registry
