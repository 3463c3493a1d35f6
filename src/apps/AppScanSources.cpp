// The scan's sources on this platform: programs on PATH named by the catalogue, the
// packages of dpkg, flatpak and snap, and the desktop entries of the application and
// desktop folders.

#include "apps/AppGames.h"
#include "apps/AppScan.h"
#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "documents/open/DesktopEntries.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <dirent.h>
#include <vector>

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
    setup.DpkgFolder = QStringLiteral("/var/lib/dpkg");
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

QList<TPackage> ListDpkgPackages(const TScanSetup& setup)
{
    QList<TPackage> packages;
    if (!setup.DpkgFolder.isEmpty()) {
        QString error;
        if (ReadDpkgDatabase(setup.DpkgFolder, packages, &error))
            return packages;
        // Without dpkg there is nothing to say; a database that is there and cannot be read is logged.
        if (QFileInfo::exists(setup.DpkgFolder + QStringLiteral("/status")))
            WriteLog(QStringLiteral("Apps: %1 Asking dpkg-query.").arg(error));
    }
    QByteArray output;
    if (setup.Tools
        && setup.Tools->Run(QStringLiteral("dpkg-query"),
                            {QStringLiteral("-W"), QStringLiteral("-f"),
                             QStringLiteral("${db:Status-Abbrev}\t${Package}\t${Version}\n")},
                            kToolTimeoutMs, output))
        packages = ParseDpkgList(output);
    return packages;
}

void ReadPackages(TAppScanData& data, const TScanSetup& setup, const QList<TPackage>& dpkg)
{
    for (const TPackage& p : dpkg) {
        if (ShuttingDown())
            return;
        AddPackage(data, p, QString(), ProgramOfWord(data, p.Name), false);
    }
    if (!setup.Tools)
        return;
    QByteArray output;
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
    // Hidden entries (names beginning ".") are passed over; so are links that lead nowhere,
    // devices and pipes.
    for (const TFolderEntry& entry : ReadFolderEntries(folder)) {
        if (entry.Name.startsWith(u'.'))
            continue;
        const TEntryKind kind = EntryKind(folder, entry);
        if (kind.Folder) {
            if (depth > 0 && !kind.Link)
                ScanShortcutFolder(data, kind.Path, depth - 1);
        } else if (kind.File && IsDesktopEntryFile(entry.Name)) {
            ReadDesktopEntry(data, kind.Path);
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
        // "ii" is installed and configured, "hi" the same but held at its version; anything else
        // (removed, half-installed) is not there.
        const QByteArray state = parts.value(0).trimmed();
        if (parts.size() < 3 || !(state.startsWith("ii") || state.startsWith("hi")))
            continue;
        TPackage p;
        p.Name = TrimText(QString::fromUtf8(parts[1]));
        p.Version = TrimText(QString::fromUtf8(parts[2]));
        if (IsPackageName(p.Name))
            packages.append(p);
    }
    return packages;
}

namespace {

// One record of dpkg's database: the fields that say what is installed.
struct TDpkgRecord {
    QByteArray Package;
    QByteArray Architecture;
    QByteArray MultiArch;
    QByteArray Status;
    QByteArray Version;
};

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView TrimBytes(QByteArrayView text)
{
    while (!text.isEmpty() && IsBlankByte(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsBlankByte(text.back()))
        text.chop(1);
    return text;
}

// Calls take for each record of a file in dpkg's control-file format: "Name: value" fields
// (names without regard to case), lines that begin with a blank or a tab continuing the
// field before them (no field the scan reads has such lines), blank lines between records.
template <class TTake>
void ReadDpkgRecords(QByteArrayView text, TTake&& take)
{
    TDpkgRecord record;
    bool any = false;
    const auto end = [&] {
        if (any)
            take(std::move(record));
        record = {};
        any = false;
    };
    while (!text.isEmpty()) {
        const qsizetype newline = text.indexOf('\n');
        const QByteArrayView line = newline < 0 ? text : text.first(newline);
        text = newline < 0 ? QByteArrayView() : text.sliced(newline + 1);
        if (TrimBytes(line).isEmpty()) {
            end();
            continue;
        }
        if (IsBlankByte(line.front()))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView name = line.first(colon);
        const auto is = [&](const char* field) { return name.compare(field, Qt::CaseInsensitive) == 0; };
        QByteArray* field = is("Package")        ? &record.Package
                            : is("Architecture") ? &record.Architecture
                            : is("Multi-Arch")   ? &record.MultiArch
                            : is("Status")       ? &record.Status
                            : is("Version")      ? &record.Version
                                                 : nullptr;
        if (!field)
            continue;
        *field = TrimBytes(line.sliced(colon + 1)).toByteArray();
        any = true;
    }
    end();
}

// "install ok installed" (or "install reinstreq installed"), and "hold ok installed" of a package
// held at its version: fully installed, what dpkg-query's status abbreviations "ii" and "hi" say.
bool IsInstalledStatus(const QByteArray& status)
{
    const QList<QByteArray> words = status.simplified().split(' ');
    return words.size() == 3 && (words[0] == "install" || words[0] == "hold") && words[2] == "installed";
}

}  // namespace

QList<TPackage> ParseDpkgStatus(const QByteArray& status, const QList<QByteArray>& updates)
{
    // The records in the order first met; a later record of the same package and
    // architecture takes the earlier one's place.
    std::vector<TDpkgRecord> records;
    QHash<QByteArray, size_t> where;
    const auto take = [&](TDpkgRecord&& record) {
        if (record.Package.isEmpty())
            return;
        const QByteArray key = record.Package + ':' + record.Architecture;
        const auto it = where.constFind(key);
        if (it != where.cend()) {
            records[*it] = std::move(record);
            return;
        }
        where.insert(key, records.size());
        records.push_back(std::move(record));
    };
    ReadDpkgRecords(status, take);
    for (const QByteArray& update : updates)
        ReadDpkgRecords(update, take);

    // dpkg itself is of the native architecture. A name needs its architecture where it is
    // of another one or installed for several at once; dpkg-query lists a name without it first.
    QByteArray native;
    for (const TDpkgRecord& r : records)
        if (r.Package == "dpkg")
            native = r.Architecture;
    const auto needsArch = [&](const TDpkgRecord& r) {
        if (r.Architecture.isEmpty())
            return false;
        return r.MultiArch == "same" || (r.Architecture != native && r.Architecture != "all");
    };
    std::vector<const TDpkgRecord*> installed;
    for (const TDpkgRecord& r : records)
        if (IsInstalledStatus(r.Status))
            installed.push_back(&r);
    std::stable_sort(installed.begin(), installed.end(), [&](const TDpkgRecord* a, const TDpkgRecord* b) {
        if (const int order = a->Package.compare(b->Package); order != 0)
            return order < 0;
        const bool needsA = needsArch(*a), needsB = needsArch(*b);
        if (needsA != needsB)
            return needsB;
        return needsA && a->Architecture < b->Architecture;
    });
    QList<TPackage> packages;
    packages.reserve(qsizetype(installed.size()));
    for (const TDpkgRecord* r : installed) {
        TPackage p;
        p.Name = TrimText(QString::fromUtf8(r->Package));
        p.Version = TrimText(QString::fromUtf8(r->Version));
        if (IsPackageName(p.Name))
            packages.append(p);
    }
    return packages;
}

bool ReadDpkgDatabase(const QString& folder, QList<TPackage>& packages, QString* error)
{
    packages.clear();
    // A database of many thousands of packages is some ten megabytes.
    constexpr qint64 kMaxDatabase = 512LL * 1024 * 1024;
    QByteArray status;
    if (!ReadRegularFile(folder + QStringLiteral("/status"), kMaxDatabase, status, error))
        return false;
    // The updates that a dpkg run left are files named with digits, applied in name order.
    QList<QByteArray> updates;
    const QString updatesFolder = folder + QStringLiteral("/updates");
    for (const TFolderEntry& entry : ReadFolderEntries(updatesFolder)) {
        const bool digits =
            std::all_of(entry.Name.cbegin(), entry.Name.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        QByteArray update;
        if (digits && ReadRegularFile(updatesFolder + u'/' + entry.Name, kMaxDatabase, update))
            updates.append(update);
    }
    packages = ParseDpkgStatus(status, updates);
    return true;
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
