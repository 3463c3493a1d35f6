/*
 * Searches for programs by name and starts what the user picks. A search folds the query into
 * words and offers each path whose name fits, first from the scan and then from the document
 * index, to one filter that drops repeats and stops at the limit. A start sorts its trimmed target
 * into address, desktop entry, executable or document and reports back as a text.
 * StartFindPrograms and StartLaunch run these synchronous bodies on a thread, catch what they
 * raise and deliver to the UI thread. The installer and the version reader are shared between
 * threads behind one lock.
 */
#include "apps/AppLaunch.h"

#include "core/Basics.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DesktopEntries.h"
#include "documents/open/DesktopShell.h"
#include "documents/open/DocOpen.h"
#include "documents/open/OpenWith.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <mutex>

namespace pelidor {

namespace {

// Counted in QString's characters: a description of exactly 32 is still used, one of 33 gives way
// to the file name.
constexpr int kMostNameChars = 32;

class TNoWinget final : public IPackageInstaller {
public:
    bool Available() override { return false; }
    QString Install(const QString&) override { return kNoWinget; }
};

class TNoVersions final : public IFileVersions {
public:
    bool FixedVersion(const QString&, quint16*) override { return false; }
};

// Guards both pointers below. It is held only while a pointer is read, made or replaced, not
// during a call on the object, so a long install does not block other threads; the objects get no
// locking from here.
std::mutex GSeamLock;
std::shared_ptr<IPackageInstaller> GInstaller;
std::shared_ptr<IFileVersions> GVersions;

bool StartsWithAscii(QStringView text, QStringView start)
{
    return text.size() >= start.size() && SameTextAscii(text.left(start.size()), start);
}

// The folded words as UTF-8, for matching the index's folded names without converting each.
std::vector<std::string> Utf8Words(const QStringList& words)
{
    std::vector<std::string> out;
    for (const QString& w : words)
        out.push_back(w.toStdString());
    return out;
}

// Plain substring tests, so the words may stand in any order and inside longer words. With no
// words this is true, unlike NameHasWords, which is why FindPrograms returns early for an empty
// query.
bool HoldsAll(std::string_view text, const std::vector<std::string>& words)
{
    for (const std::string& w : words)
        if (text.find(w) == std::string_view::npos)
            return false;
    return true;
}

// A refused or dismissed administrator prompt.
bool IsRefusedPrompt(const QString& outcome)
{
    // Rests on the exact wording that the desktop shell gives a failed exit, with the code at the
    // very end. If that wording changes, a refused prompt shows up as an ordinary error instead of
    // "cancelled".
    return outcome.endsWith(QStringLiteral(" ended with code 126"));
}

// The administrator's way uses Run, not Start, because the refused prompt is read from its
// outcome. The program becomes pkexec's first argument and its own arguments follow as separate
// list items, so nothing is split or quoted a second time.
QString StartAsUser(const QString& program, const QStringList& arguments, bool admin)
{
    const std::shared_ptr<IDesktopShell> shell = DesktopShell();
    if (!admin)
        return shell->Start(program, arguments);
    // pkexec by its path in the system folders, never one that PATH happens to name first.
    const QString pkexec = Env::SystemProgram(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return QStringLiteral("pkexec is not installed, so administrator rights cannot be asked for");
    const QString outcome = shell->Run(pkexec, QStringList{program} + arguments);
    return IsRefusedPrompt(outcome) ? QStringLiteral("cancelled") : outcome;
}

QString LaunchDesktopEntry(const QString& file, const QStringList& params, bool admin,
                           const QStringList& allowedPrefixes)
{
    const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file));
    // A link is held to the same prefixes as an address given to LaunchNow directly, so an entry
    // file cannot open a kind of address that the caller did not allow.
    if (entry.Link) {
        const QString url = TrimText(entry.Url);
        for (const QString& prefix : allowedPrefixes)
            if (StartsWithAscii(url, prefix))
                return ShellOpenFile(url);
        return QStringLiteral("the address of %1 is not one that opens here").arg(file);
    }
    if (!entry.Application || entry.Hidden)
        return QStringLiteral("%1 names no program").arg(file);
    if (entry.Terminal)
        return QStringLiteral("the program runs in a terminal window, and none is started from here");
    QStringList arguments;
    QString error;
    if (!ExecLaunchArguments(entry, file, arguments, error))
        return QStringLiteral("its command line in %1 is not valid: %2").arg(file, error);
    // The first word of the expanded line is the program and takeFirst removes it, so that only
    // its arguments remain. The list must not be empty here, so ExecLaunchArguments has to fail
    // for a line without a program.
    const QString program = ResolveProgram(arguments.takeFirst());
    if (program.isEmpty())
        return QStringLiteral("its program is not installed");
    return StartAsUser(program, arguments + params, admin);
}

}  // namespace

// ---- searching ------------------------------------------------------------------------------

QStringList ProgramQueryWords(const QString& query)
{
    QStringList words = QueryWords(query);
    // "gimp.exe" becomes "gimp" and so finds a program whose name has no extension. The bare word
    // ".exe" has only four characters and stays, because chopping it would leave an empty word
    // that fits every name.
    for (QString& w : words)
        if (w.size() > 4 && w.endsWith(QStringLiteral(".exe")))
            w.chop(4);
    return words;
}

// Only the name is folded here; the words must have been folded already, as ProgramQueryWords
// returns them.
bool NameHasWords(const QString& name, const QStringList& words)
{
    return !words.isEmpty() && HasAllWords(FoldText(name), words);
}

// A path that several sources offer keeps the name and version of its first offer, so the order of
// the loops is part of the result.
QList<TFoundProgram> FindPrograms(const TAppScanData* scan, const TDocSnapshot* snap, const QString& query)
{
    QList<TFoundProgram> found;
    const QStringList words = ProgramQueryWords(query);
    if (words.isEmpty())
        return found;
    QSet<QString> taken;
    // False once the answer is full. program: the program file that path starts (for a
    // desktop entry, the program of its command line), for its version and source.
    const auto take = [&](const QString& path, const QString& name, const QString& program) {
        // A path that is turned down still gives true, so that the loops go on with the next one.
        // IsFile comes last in the test because it reads the disk.
        if (found.size() >= kMostProgramsFound)
            return false;
        // A command-line program shows nothing when it starts: it is no app.
        if (path.isEmpty() || taken.contains(path) || (scan && scan->Console.contains(path)) || !IsFile(path))
            return true;
        taken.insert(path);
        const QString source = scan ? scan->SourceOf(program) : QString();
        found.append({path, name.isEmpty() ? ProgramName(path) : name, ScannedVersionText(scan, program),
                      source.isEmpty() ? kSourceDocuments : source});
        // The append may have filled the answer: after the 80th program this is false at once and
        // no further name is matched.
        return found.size() < kMostProgramsFound;
    };
    try {
        if (scan) {
            // A program entry is found as its file, so that it starts by its whole command line;
            // one that runs in a terminal is no app, whichever of its names holds the words.
            for (const TShortcutInfo& s : scan->Shortcuts)
                if (!s.Terminal &&
                    (NameHasWords(s.Name, words) || NameHasWords(QFileInfo(s.Target).fileName(), words)))
                    if (!take(s.LinkFile, s.Name, s.Target))
                        return found;
            // A package's Icon serves as the path of its program here, so a row without one has
            // nothing to start.
            for (const TUninstallInfo& u : scan->Uninstalls)
                if (!u.Icon.isEmpty() && NameHasWords(u.Name, words))
                    if (!take(u.Icon, u.Name, u.Icon))
                        return found;
            // The keys are file names, so the words are matched once for a name and then the
            // copies in all folders are offered. The empty name makes take ask ProgramName.
            for (auto it = scan->Exes.cbegin(); it != scan->Exes.cend(); ++it)
                if (NameHasWords(it.key(), words))
                    for (const QString& path : it.value())
                        if (!take(path, QString(), path))
                            return found;
        }
        if (snap) {
            const std::vector<std::string> bytes = Utf8Words(words);
            for (qint32 i = 0; i < snap->Count; ++i) {
                const TDocEntry& e = snap->Entries[size_t(i)];
                // These are the bytes of the folded name, so lower-case endings are enough. An
                // entry whose folder number lies outside the snapshot is dropped before its path
                // is built.
                const std::string_view low = snap->LowBytes(e);
                if (!(low.ends_with(".exe") || low.ends_with(".appimage")) || e.Dir < 0 || e.Dir >= snap->DirCount
                    || !HoldsAll(low, bytes))
                    continue;
                const QString path = snap->Path(i);
                if (!take(path, QString(), path))
                    return found;
            }
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Apps: finding programs: %1: %2").arg(ExceptionClassName(e), ExceptionMessage(e)));
    }
    return found;
}

void StartFindPrograms(IAlivePtr token, IAppScanPtr scan, IDocSnapshot snap, const QString& query, TFindDone done)
{
    if (!token)
        return;
    RunOnThread(QStringLiteral("Apps"), [token = std::move(token), scan = std::move(scan), snap = std::move(snap),
                                         query, done = std::move(done)]() mutable {
        QList<TFoundProgram> found;
        try {
            found = FindPrograms(scan ? &scan->Data() : nullptr, snap.get(), query);
        } catch (...) {
            // FindPrograms handles std::exception itself; this takes anything else, which must not
            // leave the thread. The answer is then empty but still delivered, so the caller is not
            // left waiting.
            WriteLog(QStringLiteral("Apps: finding programs: an unexpected error occurred."));
        }
        DeliverToUi(std::move(token), [found = std::move(found), done = std::move(done)]() {
            if (done)
                done(found);
        });
    });
}

// ---- starting ---------------------------------------------------------------------------------

const QStringList& WebAddressPrefixes()
{
    static const QStringList prefixes{QStringLiteral("http://"), QStringLiteral("https://")};
    return prefixes;
}

QStringList SplitArguments(const QString& params)
{
    return QProcess::splitCommand(params);
}

QString LaunchNow(const QString& file, const QString& params, const QString& folder, bool admin,
                  const QStringList& allowedPrefixes)
{
    const QString target = TrimText(file);
    if (target.isEmpty())
        return QStringLiteral("nothing to start");
    if (target.contains(QStringLiteral("://"))) {
        for (const QString& prefix : allowedPrefixes)
            if (StartsWithAscii(target, prefix))
                return ShellOpenFile(target);
        return QStringLiteral("%1 is not an address that opens here").arg(target);
    }
    const QFileInfo info(target);
    // A relative path is refused even when it exists, since what it names would depend on the
    // folder this program runs in.
    if (!info.isAbsolute() || !info.exists())
        return kNotThereNow;
    const QStringList arguments = SplitArguments(params);
    // Must come before the executable test: a desktop entry may carry an execute bit too, and
    // would then be run as if it were a program.
    if (info.isFile() && IsDesktopEntryFile(target))
        return LaunchDesktopEntry(target, arguments, admin, allowedPrefixes);
    if (info.isFile() && info.isExecutable())
        return StartAsUser(info.absoluteFilePath(), arguments, admin);
    // A document or folder opens with the desktop's program for it.
    return ShellOpenFile(target);
}

void StartLaunch(IAlivePtr token, const QString& file, const QString& params, const QString& folder, bool admin,
                 TLaunchDone done, const QStringList& allowedPrefixes)
{
    // Captured by copy, because the parameters are references that may be gone by the time the
    // thread runs.
    RunOnThread(QStringLiteral("Apps"), [=, token = std::move(token), done = std::move(done)]() mutable {
        QString outcome;
        try {
            outcome = LaunchNow(file, params, folder, admin, allowedPrefixes);
        } catch (const std::exception& e) {
            outcome = ExceptionMessage(e);
        } catch (...) {
            outcome = QStringLiteral("an unexpected error occurred");
        }
        // Without a callback the start has still taken place; only the report is dropped.
        if (!done)
            return;
        // No token: delivered unless the program is shutting down.
        DeliverToUi(token ? std::move(token) : NewAlive(),
                    [outcome, done = std::move(done)]() { done(outcome); });
    });
}

// ---- winget -------------------------------------------------------------------------------------

QString WingetArgs(const QString& packageId)
{
    return QStringLiteral("install --id ") + packageId + QStringLiteral(" --exact --source winget");
}

// The default is made under the lock, so two first callers get the same object. The returned
// pointer keeps it alive for its caller even when SetPackageInstaller replaces it meanwhile.
std::shared_ptr<IPackageInstaller> PackageInstaller()
{
    std::lock_guard lock(GSeamLock);
    if (!GInstaller)
        GInstaller = std::make_shared<TNoWinget>();
    return GInstaller;
}

void SetPackageInstaller(std::shared_ptr<IPackageInstaller> installer)
{
    std::lock_guard lock(GSeamLock);
    GInstaller = std::move(installer);
}

// ---- texts ----------------------------------------------------------------------------------------

QString NormalizeWebAddress(const QString& text)
{
    QString address = TrimText(text);
    if (address.isEmpty() || address.contains(u' '))
        return {};
    if (!StartsWithAscii(address, u"http://") && !StartsWithAscii(address, u"https://")) {
        if (!address.contains(u'.'))
            return {};
        address.prepend(QStringLiteral("https://"));
    }
    const qsizetype slashes = address.indexOf(QStringLiteral("//"));
    if (address.indexOf(u'/', slashes + 2) < 0)
        address += u'/';
    return address;
}

QString HostOfAddress(const QString& address)
{
    QString host = address;
    if (const qsizetype at = host.indexOf(QStringLiteral("//")); at >= 0)
        host = host.mid(at + 2);
    if (const qsizetype slash = host.indexOf(u'/'); slash >= 0)
        host.truncate(slash);
    if (StartsWithAscii(host, u"www."))
        host.remove(0, 4);
    return host;
}

std::shared_ptr<IFileVersions> FileVersions()
{
    std::lock_guard lock(GSeamLock);
    if (!GVersions)
        GVersions = std::make_shared<TNoVersions>();
    return GVersions;
}

void SetFileVersions(std::shared_ptr<IFileVersions> versions)
{
    std::lock_guard lock(GSeamLock);
    GVersions = std::move(versions);
}

QString FileVersionText(const QString& path)
{
    quint16 parts[4] = {};
    try {
        if (!FileVersions()->FixedVersion(path, parts))
            return {};
    } catch (...) {
        return {};
    }
    QString text = QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
    while (text.endsWith(QStringLiteral(".0")) && text.count(u'.') > 1)
        text.chop(2);
    return text == QStringLiteral("0.0") ? QString() : text;
}

QString ScannedVersionText(const TAppScanData* scan, const QString& path)
{
    if (scan)
        if (const QString v = scan->Versions.value(path); !v.isEmpty())
            return v;
    return FileVersionText(path);
}

QString ProgramName(const QString& path)
{
    QString name;
    try {
        name = TrimText(ProgramDescription(path));
    } catch (...) {
        name.clear();
    }
    if (name.isEmpty() || name.size() > kMostNameChars) {
        const QFileInfo info(path);
        // Only a known ending is cut: "tool.exe" gives "tool", but "python3.11" stays whole, where
        // completeBaseName would leave "python3".
        return HasProgramExtension(info.fileName()) || IsDesktopEntryFile(path) ? info.completeBaseName()
                                                                                : info.fileName();
    }
    return name;
}

}  // namespace pelidor
