// The scan's sources on this platform: programs on PATH named by the catalogue, the
// packages of dpkg, flatpak and snap, and the desktop entries of the application and
// desktop folders.

#include "apps/AppGames.h"
#include "apps/AppScan.h"
#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "documents/open/DesktopEntries.h"
#include "platform/Env.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <dirent.h>

namespace pelidor {

namespace {

class TSystemToolRunner final : public IToolRunner {
public:
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs, QByteArray& output) override
    {
        output.clear();
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return false;
        QProcess process;
        process.setProgram(path);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QIODevice::ReadOnly);
        if (!process.waitForStarted(timeoutMs))
            return false;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
        output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

QList<QByteArray> OutputLines(const QByteArray& output)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

bool IsLauncherAddress(const QString& text)
{
    return text.contains(QStringLiteral("://")) && !text.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)
        && !text.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive);
}

void AddPackage(TAppScanData& data, const TPackage& package, const QString& location, const QString& launcher,
                bool app)
{
    TUninstallInfo info;
    info.Name = TrimText(package.Title.isEmpty() ? package.Name : package.Title);
    if (info.Name.isEmpty())
        return;
    info.Location = location;
    info.Icon = launcher;
    info.Package = package.Name;
    info.Launcher = true;
    info.App = app;
    data.Uninstalls.append(info);
    if (IsFile(launcher)) {
        data.AddExe(launcher, kSourceInstalled);
        if (!package.Version.isEmpty() && !data.Versions.contains(launcher))
            data.Versions.insert(launcher, package.Version);
    }
}

// The executable file that a program word names: a word with "/" as it is, else the first
// of the PATH folders listed that holds an executable of that name.
QString ProgramOfWord(const TAppScanData& data, const QString& word)
{
    if (word.contains(u'/'))
        return ResolveProgram(word);
    for (const QString& folder : data.PathNames.value(word)) {
        const QFileInfo info(folder + u'/' + word);
        if (info.isFile() && info.isExecutable())
            return info.filePath();
    }
    return {};
}

void ReadDesktopEntry(TAppScanData& data, const QString& file)
{
    const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file));
    if (entry.Hidden || entry.NoDisplay)
        return;
    QString name = TrimText(entry.Name);
    if (name.isEmpty())
        name = QFileInfo(file).completeBaseName();
    const QString icon = QFileInfo(entry.Icon).isAbsolute() && IsFile(entry.Icon) ? entry.Icon : file;
    if (entry.Link) {
        const QString url = TrimText(entry.Url);
        if (IsLauncherAddress(url))
            data.UrlLinks.append({name, url, icon});
        return;
    }
    if (!entry.Application)
        return;
    QStringList words;
    QString error;
    if (!SplitExecLine(entry.Exec, words, error))
        return;
    // A program started with one launcher address is a link to what the address names.
    if (words.size() == 2 && IsLauncherAddress(words[1])) {
        data.UrlLinks.append({name, words[1], icon});
        return;
    }
    if (name.contains(QStringLiteral("uninstall"), Qt::CaseInsensitive)
        || name.contains(QStringLiteral("deinstall"), Qt::CaseInsensitive))
        return;
    // "env NAME=value ... program" (as snap writes its entries) starts the program.
    qsizetype program = 0;
    if (QFileInfo(words.first()).fileName() == QStringLiteral("env"))
        for (program = 1; program < words.size() && words[program].contains(u'='); ++program) {
        }
    if (program >= words.size())
        return;
    const QString target = ProgramOfWord(data, words[program]);
    if (target.isEmpty() || !IsProgramFile(target))
        return;
    data.Shortcuts.append({name, target, file, entry.Terminal});
    const QString iconName = TrimText(entry.Icon);
    if (!iconName.isEmpty()) {
        data.Icons.insert(file, iconName);
        if (!entry.Terminal && !data.Icons.contains(target))
            data.Icons.insert(target, iconName);
    }
    data.AddExe(target, kSourceStartMenu);
}

}  // namespace

std::shared_ptr<IToolRunner> SystemToolRunner()
{
    return std::make_shared<TSystemToolRunner>();
}

TScanSetup SystemScanSetup()
{
    TScanSetup setup;
    for (const QString& f : Env::Variable("PATH").split(u':', Qt::SkipEmptyParts))
        if (f.startsWith(u'/') && !setup.PathFolders.contains(f))
            setup.PathFolders.append(f);
    setup.ApplicationFolders = ApplicationFolders();
    const QString desktop = UserFolderPath(QStringLiteral("XDG_DESKTOP_DIR"), QStringLiteral("Desktop"));
    if (!desktop.isEmpty())
        setup.DesktopFolders.append(desktop);
    setup.ProgramFolders = ProgramFilesFolders();
    const QString home = Env::HomeFolder();
    setup.UserProgramFolders = {home + QStringLiteral("/.local/bin")};
    setup.FlatpakInstallations = {QStringLiteral("/var/lib/flatpak"), Env::DataRoot() + QStringLiteral("/flatpak")};
    setup.SnapBin = QStringLiteral("/snap/bin");
    setup.SnapRoot = QStringLiteral("/snap");
    setup.SteamFolders = {Env::DataRoot() + QStringLiteral("/Steam"), home + QStringLiteral("/.steam/steam"),
                          home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
                          home + QStringLiteral("/.var/app/com.valvesoftware.Steam/data/Steam"),
                          home + QStringLiteral("/snap/steam/common/.local/share/Steam")};
    setup.Tools = SystemToolRunner();
    setup.GameSources = SystemGameSources();
    return setup;
}

QStringList ProgramFilesFolders()
{
    return {QStringLiteral("/opt"), QStringLiteral("/usr/local")};
}

void ReadPathPrograms(TAppScanData& data, const TScanSetup& setup)
{
    QSet<QString> seen;
    for (const QString& folder : setup.PathFolders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        for (const TFolderEntry& entry : ReadFolderEntries(folder)) {
            if (entry.Type == DT_DIR)
                continue;
            const QString& name = entry.Name;
            data.PathNames[name].append(folder);
            if (CatalogIndexOfExe(name) < 0)
                continue;
            const QString path = folder + u'/' + name;
            if (!IsProgramFile(path))
                continue;
            data.RegApps.append({name, path});
            data.AddExe(path, kSourceProgramPath);
        }
    }
}

void ReadPackages(TAppScanData& data, const TScanSetup& setup)
{
    if (!setup.Tools)
        return;
    QByteArray output;
    if (setup.Tools->Run(QStringLiteral("dpkg-query"),
                         {QStringLiteral("-W"), QStringLiteral("-f"),
                          QStringLiteral("${db:Status-Abbrev}\t${Package}\t${Version}\n")},
                         kToolTimeoutMs, output)) {
        for (const TPackage& p : ParseDpkgList(output)) {
            if (ShuttingDown())
                return;
            AddPackage(data, p, QString(), ProgramOfWord(data, p.Name), false);
        }
    }
    if (setup.Tools->Run(QStringLiteral("flatpak"),
                         {QStringLiteral("list"), QStringLiteral("--app"),
                          QStringLiteral("--columns=application,name,version")},
                         kToolTimeoutMs, output)) {
        for (const TPackage& p : ParseFlatpakList(output)) {
            QString location, launcher;
            for (const QString& inst : setup.FlatpakInstallations) {
                if (!QFileInfo(inst + QStringLiteral("/app/") + p.Name).isDir())
                    continue;
                location = inst + QStringLiteral("/app/") + p.Name + QStringLiteral("/current/active/files");
                launcher = inst + QStringLiteral("/exports/bin/") + p.Name;
                break;
            }
            AddPackage(data, p, QFileInfo(location).isDir() ? location : QString(), launcher, true);
            // An application's icon is named after its id.
            if (!launcher.isEmpty() && !data.Icons.contains(launcher))
                data.Icons.insert(launcher, p.Name);
        }
    }
    if (!setup.SnapBin.isEmpty() && setup.Tools->Run(QStringLiteral("snap"), {QStringLiteral("list")}, kToolTimeoutMs, output)) {
        for (const TPackage& p : ParseSnapList(output)) {
            const QString location = setup.SnapRoot + u'/' + p.Name + QStringLiteral("/current");
            const QString launcher = setup.SnapBin + u'/' + p.Name;
            AddPackage(data, p, QFileInfo(location).isDir() ? location : QString(), IsFile(launcher) ? launcher : QString(),
                       false);
        }
    }
}

void ScanShortcutFolder(TAppScanData& data, const QString& folder, int depth)
{
    if (folder.isEmpty() || ShuttingDown())
        return;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isDir()) {
            if (depth > 0 && !info.isSymLink())
                ScanShortcutFolder(data, info.filePath(), depth - 1);
        } else if (info.isFile() && IsDesktopEntryFile(info.fileName())) {
            ReadDesktopEntry(data, info.filePath());
        }
    }
}

// ---- the package lists -----------------------------------------------------------------

namespace {

// A name that may become one step of a path: not empty, no "/", not "." or "..".
bool IsPackageName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QStringLiteral(".") && name != QStringLiteral("..");
}

}  // namespace

QList<TPackage> ParseDpkgList(const QByteArray& output)
{
    QList<TPackage> packages;
    for (const QByteArray& line : OutputLines(output)) {
        const QList<QByteArray> parts = line.split('\t');
        // "ii" is installed and configured; anything else (removed, half-installed) is not there.
        if (parts.size() < 3 || !parts[0].trimmed().startsWith("ii"))
            continue;
        TPackage p;
        p.Name = TrimText(QString::fromUtf8(parts[1]));
        p.Version = TrimText(QString::fromUtf8(parts[2]));
        if (IsPackageName(p.Name))
            packages.append(p);
    }
    return packages;
}

QList<TPackage> ParseFlatpakList(const QByteArray& output)
{
    QList<TPackage> packages;
    for (const QByteArray& line : OutputLines(output)) {
        const QList<QByteArray> parts = line.split('\t');
        TPackage p;
        p.Name = TrimText(QString::fromUtf8(parts[0]));
        if (parts.size() > 1)
            p.Title = TrimText(QString::fromUtf8(parts[1]));
        if (parts.size() > 2)
            p.Version = TrimText(QString::fromUtf8(parts[2]));
        // An application id is a dotted name; a header or a message line is not.
        if (IsPackageName(p.Name) && p.Name.contains(u'.') && !p.Name.contains(u' '))
            packages.append(p);
    }
    return packages;
}

QList<TPackage> ParseSnapList(const QByteArray& output)
{
    QList<TPackage> packages;
    const QList<QByteArray> lines = OutputLines(output);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].simplified().split(' ');
        if (parts.size() < 2 || (i == 0 && parts[0] == "Name"))
            continue;
        TPackage p;
        p.Name = QString::fromUtf8(parts[0]);
        p.Version = QString::fromUtf8(parts[1]);
        // A snap's name is lower-case letters, digits and dashes.
        if (IsPackageName(p.Name) && !p.Name.contains(u'.'))
            packages.append(p);
    }
    return packages;
}

}  // namespace pelidor
