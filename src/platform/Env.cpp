/*
 * Derives the program's folders, names and system programs from environment variables, with
 * fallbacks where one is unset. The folder functions build on each other: the app folders hang
 * under the XDG roots, and those under the home folder. Only the list of system program folders is
 * kept in memory, behind a mutex.
 */
#include "platform/Env.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace pelidor::Env {

QString Variable(const char* name)
{
    return qEnvironmentVariable(name);
}

QString HomeFolder()
{
    QString home = Variable("HOME");
    if (home.isEmpty()) {
        // The record lies in storage that a later call may overwrite, so its text is copied at
        // once. Without a record the result stays empty.
        if (const passwd* pw = getpwuid(getuid()))
            home = QString::fromLocal8Bit(pw->pw_dir);
    }
    return home;
}

static QString XdgFolder(const char* variable, const char* fallback)
{
    // A relative value is ignored as if unset: XDG_CONFIG_HOME=conf still gives ~/.config.
    const QString value = Variable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(HomeFolder() + QLatin1Char('/') + QLatin1String(fallback));
}

QString ConfigRoot() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
QString DataRoot() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

QString TempFolder()
{
    const QString value = Variable("TMPDIR");
    return value.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(value);
}

QString AppConfigFolder() { return ConfigRoot() + QStringLiteral("/Quorvane/Pelidor"); }
QString AppDataFolder() { return DataRoot() + QStringLiteral("/Quorvane/Pelidor"); }

QString SystemRoot()
{
    const QString value = Variable("PELIDOR_SYSTEM_ROOT");
    // Empty for a relative value too, so that the machine folder then starts at /etc.
    return value.isEmpty() || !QDir::isAbsolutePath(value) ? QString() : QDir::cleanPath(value);
}

QString MachineConfigFolder() { return SystemRoot() + QStringLiteral("/etc/xdg/Quorvane/Pelidor"); }

QString UserName()
{
    QString name = Variable("USER");
    if (name.isEmpty()) {
        if (const passwd* pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

QString UserDomain()
{
    char buffer[256] = {};
    // The last byte stays out of the call's reach and zero, so the text is terminated even when
    // the name fills the buffer.
    if (getdomainname(buffer, sizeof buffer - 1) == 0) {
        QString domain = QString::fromLocal8Bit(buffer);
        // Linux reports this text when no domain is set.
        if (domain != QLatin1String("(none)"))
            return domain;
    }
    return {};
}

QString ComputerName()
{
    const QString named = Variable("HOSTNAME");
    return named.isEmpty() ? QSysInfo::machineHostName() : named;
}

namespace {

std::mutex GProgramFoldersLock;
QStringList GProgramFolders;

QStringList SystemProgramFolders()
{
    // Returns a copy, so callers walk the list without holding the lock.
    std::lock_guard<std::mutex> lock(GProgramFoldersLock);
    if (!GProgramFolders.isEmpty())
        return GProgramFolders;
    return {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
}

}  // namespace

QString SystemProgram(const QString& name)
{
    // A slash could lead out of the listed folders, as in "../x".
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // The first folder that holds a match wins, so the list's order matters.
    for (const QString& folder : SystemProgramFolders()) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

namespace testing {
void SetSystemProgramFolders(const QStringList& folders)
{
    std::lock_guard<std::mutex> lock(GProgramFoldersLock);
    GProgramFolders = folders;
}
}  // namespace testing

}  // namespace pelidor::Env
