/*
 * Stores registry-like keys and values as sections and entries of one INI file per root. Reading
 * functions open the root's file anew and take no lock. Functions that alter something hand a
 * callback to Change, which holds one process-wide lock while the file is loaded, edited and
 * written back. The callback's result decides whether anything reaches the disk, so an edit that
 * finds nothing to do leaves the file alone.
 */
#include "platform/Registry.h"

#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace pelidor::Registry {

namespace {

// One change at a time within this process: each reads the file, changes it and writes it.
std::mutex& ChangeLock()
{
    static std::mutex lock;
    return lock;
}

// Reads the file, lets the change run on it and writes it back when the change says so.
template <typename F>
void Change(TRoot root, F&& change)
{
    // The mutex is not recursive: a callback that called WriteText, DeleteKey or another changing
    // function here would deadlock.
    std::lock_guard guard(ChangeLock());
    const QString file = FileOf(root);
    IniFile ini(file);
    if (!change(ini))
        return;
    // Reached only when there is something to write, so a change that does nothing never makes the
    // folder either.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw EFileError(QStringLiteral("The folder of %1 could not be made.").arg(file));
    ini.UpdateFile();
}

bool IsKeyOrBelow(const QString& section, const QString& key)
{
    // The added backslash keeps siblings out: the key "Software\App" matches "software\app" and
    // "Software\App\Recent", but not "Software\Apple".
    return section.compare(key, Qt::CaseInsensitive) == 0 ||
           section.startsWith(key + QLatin1Char('\\'), Qt::CaseInsensitive);
}

}  // namespace

QString FileOf(TRoot root)
{
    const QString folder = root == TRoot::LocalMachine ? Env::MachineConfigFolder() : Env::AppConfigFolder();
    return folder + QStringLiteral("/registry.ini");
}

bool KeyExists(TRoot root, const QString& key)
{
    return IniFile(FileOf(root)).SectionExists(key);
}

void CreateKey(TRoot root, const QString& key)
{
    Change(root, [&](IniFile& ini) {
        if (ini.SectionExists(key))
            return false;
        // A section is made by its first value; the helper value goes at once.
        ini.WriteString(key, QStringLiteral("@"), QString());
        ini.DeleteKey(key, QStringLiteral("@"));
        return true;
    });
}

void DeleteKey(TRoot root, const QString& key)
{
    Change(root, [&](IniFile& ini) {
        bool changed = false;
        for (const QString& section : ini.Sections())
            if (IsKeyOrBelow(section, key)) {
                ini.EraseSection(section);
                changed = true;
            }
        return changed;
    });
}

bool ValueExists(TRoot root, const QString& key, const QString& name)
{
    return IniFile(FileOf(root)).ValueExists(key, name);
}

std::optional<QString> ReadText(TRoot root, const QString& key, const QString& name)
{
    // The existence test tells a missing value, which gives nullopt, from one stored as empty
    // text.
    const IniFile ini(FileOf(root));
    if (!ini.ValueExists(key, name))
        return std::nullopt;
    return ini.ReadString(key, name, QString());
}

std::optional<int> ReadNumber(TRoot root, const QString& key, const QString& name)
{
    const std::optional<QString> text = ReadText(root, key, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Spaces around the number are accepted, but " 42 " gives 42 while "42x" and the too large
    // "2147483648" give nullopt.
    const int number = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void WriteText(TRoot root, const QString& key, const QString& name, const QString& value)
{
    Change(root, [&](IniFile& ini) {
        ini.WriteString(key, name, value);
        return true;
    });
}

void WriteNumber(TRoot root, const QString& key, const QString& name, int value)
{
    WriteText(root, key, name, QString::number(value));
}

void DeleteValue(TRoot root, const QString& key, const QString& name)
{
    Change(root, [&](IniFile& ini) {
        if (!ini.ValueExists(key, name))
            return false;
        ini.DeleteKey(key, name);
        return true;
    });
}

}  // namespace pelidor::Registry
