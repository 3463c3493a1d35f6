#include "app/install/Install.h"

#include "app/ErrorReports.h"
#include "app/Startup.h"
#include "app/install/LibraryCheck.h"
#include "app/shell/Desktop.h"
#include "app/shell/SingleInstance.h"
#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <thread>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

using Registry::TRoot;

namespace {

const QString Blank = QStringLiteral("\r\n\r\n");

QString Version() { return QLatin1String(ProgramVersion); }
QString ProgramFile() { return InstallSystem().ProgramFile(); }
bool Elevated() { return InstallSystem().Elevated(); }
bool ElevatedForUser() { return InstallSystem().ElevatedForUser(); }
TRoot RootOf(int kind) { return kind == ikAllUsers ? TRoot::LocalMachine : TRoot::CurrentUser; }
QString Key(const char* key) { return QLatin1String(key); }
QString ProgramFolder() { return QFileInfo(ProgramFile()).absolutePath(); }

// The full path without a trailing separator; paths are compared exactly.
QString FullPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ApplicationsFolder(int kind)
{
    return kind == ikAllUsers ? Env::SystemRoot() + QStringLiteral("/usr/local/share/applications")
                              : Env::DataRoot() + QStringLiteral("/applications");
}

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The user's own runtime folder while this copy runs elevated for a user, so that the
// other copies looked for are that user's.
class TUserRuntimeScope {
public:
    TUserRuntimeScope()
    {
        const QString uid = Env::Variable("PKEXEC_UID");
        if (uid.isEmpty() || !InstallSystem().Elevated())
            return;
        const QString folder = QStringLiteral("/run/user/") + uid;
        if (!QFileInfo(folder).isDir())
            return;
        FHad = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        FOld = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        FSet = true;
    }
    ~TUserRuntimeScope()
    {
        if (!FSet)
            return;
        if (FHad)
            qputenv("XDG_RUNTIME_DIR", FOld);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool FSet = false, FHad = false;
    QByteArray FOld;
};

QMessageBox::StandardButton Box(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton preselected)
{
    if (!EnsureApplication()) {
        std::fprintf(stderr, "Pelidorion\n%s\n", qPrintable(text));
        return QMessageBox::NoButton;
    }
    QMessageBox box(icon, QStringLiteral("Pelidorion"), text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(preselected);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.show();
    box.raise();
    box.activateWindow();
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

namespace {

TInstallSystem RealSystem()
{
    TInstallSystem s;
    s.ProgramFile = [] { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); };
    s.Arguments = [] { return ProgramArguments(); };
    s.Elevated = [] { return IsElevated(); };
    s.ElevatedForUser = [] { return IsElevated() && !Env::Variable("PKEXEC_UID").isEmpty(); };
    s.AskYesNo = [](const QString& text, bool noPreselected) {
        return Box(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                   noPreselected ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
    };
    s.ShowBox = [](const QString& text, bool isError) {
        Box(isError ? QMessageBox::Critical : QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
    };
    s.AskRetry = [](const QString& text) {
        return Box(QMessageBox::Warning, text, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry) ==
               QMessageBox::Retry;
    };
    s.Start = [](const QString& file, const QStringList& arguments, bool elevated, QString* error,
                 const TReleaseCheck& check) {
        if (elevated && !IsElevated())
            return RunThroughPkexec(file, arguments, error, check);
        QProcess process;
        process.setProgram(file);
        process.setArguments(arguments);
        process.setWorkingDirectory(QFileInfo(file).absolutePath());
        if (process.startDetached())
            return true;
        if (error)
            *error = process.errorString();
        return false;
    };
    s.InstanceRunning = [] {
        TUserRuntimeScope scope;
        return IsInstanceRunning();
    };
    s.AskInstanceToQuit = [] {
        TUserRuntimeScope scope;
        AskInstanceToQuit();
    };
    s.ReleaseInstance = [] { ReleaseSingleInstance(); };
    s.TakeInstance = [] { CheckForOtherCopy(); };
    s.MissingPackages = [](const QString& file) { return MissingPackagesOf(file); };
    s.Background = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
    return s;
}

// Writes a whole file under a temporary name and renames it into place; raises.
void SaveWhole(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EFileError(QStringLiteral("The folder of %1 could not be made.").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("%1 could not be written (%2).").arg(path, file.errorString()));
}

// An argument of an Exec line: quoted, with the characters the quotes keep escaped, and
// then escaped again as a desktop file's string.
QString ExecArgument(const QString& path)
{
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw Exception(QStringLiteral("The path %1 cannot be written into a menu entry.").arg(path));
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return u'"' + quoted + u'"';
}

// The program's icon for the menu entry.
const char* IconSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
    "<rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"12\" fill=\"#1f6feb\"/>"
    "<path d=\"M22 48V16h12a10 10 0 0 1 0 20H28v12z\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"6\" "
    "stroke-linejoin=\"round\"/></svg>\n";

bool FileSizeAndHash(const QString& path, qint64& size, QByteArray& hash)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    size = file.size();
    QCryptographicHash sha(QCryptographicHash::Sha256);
    if (!sha.addData(&file))
        return false;
    hash = sha.result().toHex();
    return true;
}

// A program file of this system: a regular file (not a link) that starts as an ELF file.
bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF", 4);
}

// The file identity of an installed program file (0 when there is none): an install
// renames a new file into place, so a new identity means a new copy.
ino_t FileIdentity(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The user's step after an elevated copy installed for all users: the auto start question
// of a fresh install. True when the elevated copy put this version in place.
bool FinishElevatedInstall(bool wasInstalled, ino_t before)
{
    const ino_t now = FileIdentity(InstalledExe(ikAllUsers));
    if (now == 0 || now == before || InstalledVersion(ikAllUsers) != Version())
        return false;
    if (!wasInstalled)
        SetInstallFlag(QStringLiteral("AskAutoStart"), true);
    return true;
}

void AskToDeleteSource(int kind)
{
    const QString self = ProgramFile();
    if (InstallKind() != ikNotInstalled || FullPath(self) == FullPath(InstalledExe(kind)))
        return;
    if (HasSwitch(QStringLiteral("update")) ||
        AskYesNo(QStringLiteral("Delete the file you started Pelidorion from?") + Blank + self + Blank +
                     QStringLiteral("The installed copy does not need it."),
                 true))
        NoteFileToDelete(self);
}

void StartInstalled(int kind)
{
    if (!StartAsUser(InstalledExe(kind)))
        ShowBox(QStringLiteral("Pelidorion is installed. Start it from the application menu (its entry is Pelidorion)."),
                false);
}

// Step 7 of the uninstall: auto start that names the removed copy moves to the copy for
// you, or goes.
void MoveAutoStartFrom(int kind)
{
    if (!RunValueMentions(InstalledExe(kind)))
        return;
    if (kind == ikAllUsers && IsInstalled(ikForYou))
        SetRunValue(InstalledExe(ikForYou));
    else
        SetAutoStart(false);
}

// Step 10: the user's settings and data; nothing is logged after its line.
void DeleteUserData()
{
    WriteLog(QStringLiteral("Uninstall: deleting settings and data as asked."));
    SetLogPath(QString());
    for (const QString& folder : {Env::AppConfigFolder(), Env::AppDataFolder()})
        if (QFileInfo(folder).isDir())
            QDir(folder).removeRecursively();
}

bool AskDeleteData()
{
    return AskYesNo(QStringLiteral("Also delete your own Pelidorion settings and saved data on this computer?") + Blank +
                        QStringLiteral("No keeps them, so a new install starts as you left it. Yes deletes your "
                                       "settings, saved lists, file passwords and log for this user account."),
                    true);
}

}  // namespace

TInstallSystem& InstallSystem()
{
    static TInstallSystem system = RealSystem();
    return system;
}

void ResetInstallSystem()
{
    InstallSystem() = RealSystem();
}

// ---- paths and state ----------------------------------------------------------------

QString InstallFolder(int kind)
{
    switch (kind) {
    case ikAllUsers: return Env::SystemRoot() + QStringLiteral("/opt/qvn-tools/pelidor");
    case ikForYou: return Env::DataRoot() + QStringLiteral("/qvn-tools/pelidor");
    default: return {};
    }
}

QString InstalledExe(int kind)
{
    const QString folder = InstallFolder(kind);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/pelidor");
}

QString ShortcutPath(int kind)
{
    return ApplicationsFolder(kind) + QLatin1Char('/') + QLatin1String(DesktopEntryId) + QStringLiteral(".desktop");
}

QStringList OldShortcutPaths(int kind)
{
    return {ApplicationsFolder(kind) + QStringLiteral("/Pelidorion.desktop"),
            ApplicationsFolder(kind) + QStringLiteral("/Pelidor.desktop")};
}

QString IconPath(int kind)
{
    const QString share =
        kind == ikAllUsers ? Env::SystemRoot() + QStringLiteral("/usr/local/share") : Env::DataRoot();
    return share + QStringLiteral("/icons/hicolor/scalable/apps/") + QLatin1String(DesktopEntryId) +
           QStringLiteral(".svg");
}

QString KindText(int kind)
{
    switch (kind) {
    case ikAllUsers: return QStringLiteral("for all users");
    case ikForYou: return QStringLiteral("for you");
    default: return QStringLiteral("not installed");
    }
}

bool SameFolder(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && FullPath(a) == FullPath(b);
}

int InstallKind()
{
    const QString folder = ProgramFolder();
    if (SameFolder(folder, InstallFolder(ikAllUsers)))
        return ikAllUsers;
    if (SameFolder(folder, InstallFolder(ikForYou)))
        return ikForYou;
    return ikNotInstalled;
}

bool IsInstalled(int kind)
{
    return kind != ikNotInstalled && QFileInfo(InstalledExe(kind)).isFile();
}

QString InstalledVersion(int kind)
{
    if (!IsInstalled(kind))
        return {};
    try {
        const std::optional<QString> version = Registry::ReadText(RootOf(kind), Key(AppsEntryKey),
                                                                  QStringLiteral("DisplayVersion"));
        if (!version || version->trimmed().isEmpty())
            return QStringLiteral("?");
        return *version;
    } catch (const std::exception&) {
        return QStringLiteral("?");
    }
}

int CompareRunningToInstalled(int kind)
{
    const QString installed = InstalledVersion(kind);
    if (installed.isEmpty() || installed == QLatin1String("?"))
        return 1;
    return CompareVersions(Version(), installed);
}

QString InstallStateText()
{
    QString text = QStringLiteral("Version %1. ").arg(QLatin1String(ProgramVersionText));
    const int kind = InstallKind();
    if (kind == ikAllUsers)
        text += QStringLiteral("Installed for all users in ") + InstallFolder(ikAllUsers) + u'.';
    else if (kind == ikForYou)
        text += QStringLiteral("Installed for you only in ") + InstallFolder(ikForYou) + u'.';
    else
        text += QStringLiteral("Not installed: this copy runs from ") + ProgramFolder() + u'.';
    if (kind != ikAllUsers && IsInstalled(ikAllUsers))
        text += QStringLiteral(" A copy for all users (version ") + InstalledVersion(ikAllUsers) +
                QStringLiteral(") is in ") + InstallFolder(ikAllUsers) + u'.';
    else if (kind == ikNotInstalled && IsInstalled(ikForYou))
        text += QStringLiteral(" A copy for you (version ") + InstalledVersion(ikForYou) + QStringLiteral(") is in ") +
                InstallFolder(ikForYou) + u'.';
    return text;
}

// ---- boxes and starts ---------------------------------------------------------------

bool AskYesNo(const QString& text, bool noPreselected)
{
    return InstallSystem().AskYesNo(text, noPreselected);
}

void ShowBox(const QString& text, bool isError)
{
    InstallSystem().ShowBox(text, isError);
}

bool ShellRun(const QString& file, const QStringList& arguments, bool elevated, QString* error)
{
    return InstallSystem().Start(file, arguments, elevated, error, {});
}

bool StartAsUser(const QString& file)
{
    // An elevated copy for a user leaves the start to the user's copy that waits for it.
    if (ElevatedForUser())
        return false;
    return ShellRun(file, {}, false);
}

std::pair<bool, QString> StartInstall(bool forAllUsers)
{
    const QString self = ProgramFile();
    const QStringList arguments{QStringLiteral("--install")};
    QString error;
    if (!forAllUsers || Elevated()) {
        if (ShellRun(self, arguments, false, &error))
            return {true, {}};
    } else {
        // The elevated copy asks the running copies to quit; this one waits for it instead.
        const bool wasInstalled = IsInstalled(ikAllUsers);
        const ino_t before = FileIdentity(InstalledExe(ikAllUsers));
        InstallSystem().ReleaseInstance();
        if (ShellRun(self, arguments, true, &error)) {
            if (FinishElevatedInstall(wasInstalled, before)) {
                // The installed copy takes over: this one quits, as the elevated copy would
                // have asked it to, and leaves the lock free.
                AskToDeleteSource(ikAllUsers);
                InstallSystem().AskInstanceToQuit();
                StartInstalled(ikAllUsers);
                return {true, {}};
            }
            InstallSystem().TakeInstance();
            return {true, {}};
        }
        InstallSystem().TakeInstance();
    }
    return {false, QStringLiteral("Pelidorion could not be started for the install (") + error + QStringLiteral(").")};
}

std::pair<bool, QString> StartUninstall()
{
    int kind = InstallKind();
    if (kind == ikNotInstalled)
        kind = IsInstalled(ikForYou) ? ikForYou : IsInstalled(ikAllUsers) ? ikAllUsers : ikNotInstalled;
    if (kind == ikNotInstalled)
        return {false, QStringLiteral("Pelidorion is not installed.")};
    // Started as this user; an all-users copy then asks for the rights itself and waits
    // for them, so that this copy can quit when it is asked to.
    QString error;
    if (ShellRun(InstalledExe(kind), {QStringLiteral("--uninstall")}, false, &error))
        return {true, {}};
    return {false, QStringLiteral("The uninstall could not be started (") + error + QStringLiteral(").")};
}

// ---- install and uninstall ----------------------------------------------------------

bool AskRunningCopiesToQuit()
{
    TInstallSystem& system = InstallSystem();
    while (system.InstanceRunning()) {
        WriteLog(QStringLiteral("Install: asking the running Pelidorion to quit..."));
        system.AskInstanceToQuit();
        bool running = true;
        for (int i = 0; i < 80 && running; ++i) {
            CurrentClock()->SleepMs(250);
            running = system.InstanceRunning();
        }
        if (!running)
            break;
        if (!system.AskRetry(QStringLiteral("Pelidorion is still running. Close it (tray icon > Exit) and press "
                                            "Retry, or press Cancel to stop.")))
            return false;
    }
    CurrentClock()->SleepMs(500);
    return true;
}

bool DoInstall(int kind, bool replacing)
{
    const QString self = ProgramFile();
    const QString folder = InstallFolder(kind);
    const QString target = InstalledExe(kind);
    WriteLog(QStringLiteral("Install: ") + KindText(kind) + QStringLiteral(" in ") + folder + QStringLiteral(" (from ") +
             self + QStringLiteral(")..."));
    // A program that cannot start here is not copied, and the running copies stay.
    const QStringList missing = InstallSystem().MissingPackages(self);
    if (!missing.isEmpty()) {
        WriteLog(QStringLiteral("Install: stopped; the program needs packages that are not installed (") +
                 missing.join(QStringLiteral(", ")) + QStringLiteral(")."));
        ShowBox(QStringLiteral("Pelidorion cannot start without these packages: ") +
                    missing.join(QStringLiteral(", ")) + QStringLiteral(".") + Blank +
                    QStringLiteral("Install them (sudo apt install ") + missing.join(u' ') +
                    QStringLiteral(") and try again. This copy now runs from where it is."),
                true);
        return false;
    }
    if (!AskRunningCopiesToQuit()) {
        WriteLog(QStringLiteral("Install: stopped; Pelidorion was still running."));
        return false;
    }
    // The new file goes in under a temporary name: a running copy keeps its old file.
    QString failure;
    if (!QDir().mkpath(folder)) {
        failure = QStringLiteral("The folder could not be made.");
    } else {
        const QString part = folder + QStringLiteral("/.pelidor.part");
        QFile::remove(part);
        QFile source(self);
        if (!source.copy(part))
            failure = source.errorString();
        else if (!QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther) ||
                 ::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            failure = SystemError();
            QFile::remove(part);
        }
    }
    if (!failure.isEmpty()) {
        WriteLog(QStringLiteral("Install: copy failed (") + failure + QStringLiteral(")."));
        ShowBox(QStringLiteral("Pelidorion could not be copied to ") + folder + QStringLiteral(".") + Blank + failure +
                    Blank +
                    QStringLiteral("If Pelidorion is open for another user account on this computer, close it there "
                                   "and try again. This copy now runs from where it is."),
                true);
        return false;
    }
    try {
        WriteAppsEntry(kind);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Install: could not add the Apps entry (") + ExceptionMessage(e) + QStringLiteral(")."));
    }
    try {
        CreateShortcut(ShortcutPath(kind), target);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Install: could not make the application menu entry (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
    RenameOldNames(kind);
    WriteLog(QStringLiteral("Install: copied, version ") + Version() + QStringLiteral("."));
    if (ElevatedForUser())
        return true;  // the user's copy that waits for this one does the rest
    if (!replacing)
        SetInstallFlag(QStringLiteral("AskAutoStart"), true);
    AskToDeleteSource(kind);
    StartInstalled(kind);
    return true;
}

void WriteAppsEntry(int kind)
{
    const TRoot root = RootOf(kind);
    const QString key = Key(AppsEntryKey);
    const QString exe = InstalledExe(kind);
    try {
        Registry::CreateKey(root, key);
    } catch (const std::exception&) {
        throw Exception(QStringLiteral("the uninstall entry could not be written"));
    }
    const qint64 size = QFileInfo(exe).size();
    Registry::WriteText(root, key, QStringLiteral("DisplayName"), QStringLiteral("Pelidorion"));
    Registry::WriteText(root, key, QStringLiteral("DisplayVersion"), Version());
    Registry::WriteText(root, key, QStringLiteral("Publisher"), QStringLiteral("Quorvane"));
    Registry::WriteText(root, key, QStringLiteral("DisplayIcon"), exe + QStringLiteral(",0"));
    Registry::WriteText(root, key, QStringLiteral("InstallLocation"), InstallFolder(kind));
    Registry::WriteText(root, key, QStringLiteral("UninstallString"),
                        u'"' + exe + QStringLiteral("\" --uninstall"));
    Registry::WriteText(root, key, QStringLiteral("InstallDate"),
                        CurrentClock()->Now().toString(QStringLiteral("yyyyMMdd")));
    Registry::WriteNumber(root, key, QStringLiteral("NoModify"), 1);
    Registry::WriteNumber(root, key, QStringLiteral("NoRepair"), 1);
    Registry::WriteNumber(root, key, QStringLiteral("EstimatedSize"), size > 0 ? int(size / 1024) : 0);
}

void RemoveAppsEntry(int kind)
{
    try {
        Registry::DeleteKey(RootOf(kind), Key(AppsEntryKey));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Uninstall: could not remove the Apps entry (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
}

QString DesktopEntryText(const QString& target)
{
    const QString exec = ExecArgument(target);
    QString folder = QFileInfo(target).absolutePath();
    folder.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.4\n"
                          "Name=Pelidorion\n"
                          "Comment=Pelidorion: computers, alerts, apps and documents\n"
                          "Exec=%1\n"
                          "Path=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "StartupWMClass=pelidor\n"
                          "Actions=Uninstall;\n"
                          "\n"
                          "[Desktop Action Uninstall]\n"
                          "Name=Uninstall Pelidorion\n"
                          "Exec=%1 --uninstall\n")
        .arg(exec, folder, QLatin1String(DesktopEntryId));
}

void CreateShortcut(const QString& path, const QString& target)
{
    const int kind = path.startsWith(ApplicationsFolder(ikAllUsers) + u'/') ? ikAllUsers : ikForYou;
    SaveWhole(IconPath(kind), QByteArray(IconSvg));
    SaveWhole(path, DesktopEntryText(target).toUtf8());
}

void RenameOldNames(int kind)
{
    if (kind == ikNotInstalled)
        return;
    try {
        bool renamed = false;
        for (const QString& old : OldShortcutPaths(kind)) {
            if (!QFileInfo::exists(old))
                continue;
            if (!QFileInfo::exists(ShortcutPath(kind)))
                CreateShortcut(ShortcutPath(kind), InstalledExe(kind));
            if (!QFile::remove(old))
                throw EFileError(QStringLiteral("%1 could not be deleted").arg(old));
            renamed = true;
        }
        if (renamed)
            WriteLog(QStringLiteral("Install: application menu entry renamed to ") +
                     QFileInfo(ShortcutPath(kind)).fileName() + QStringLiteral("."));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Install: could not rename the application menu entry yet (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
    try {
        const TRoot root = RootOf(kind);
        if (Registry::KeyExists(root, Key(AppsEntryKey)) &&
            Registry::ReadText(root, Key(AppsEntryKey), QStringLiteral("DisplayName")).value_or(QString()) !=
                QLatin1String("Pelidorion")) {
            Registry::WriteText(root, Key(AppsEntryKey), QStringLiteral("DisplayName"), QStringLiteral("Pelidorion"));
            WriteLog(QStringLiteral("Install: Apps entry renamed to Pelidorion."));
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Install: could not rename the Apps entry yet (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
}

void MoveAwayRunningExe(const QString& file)
{
    // A running program keeps its open file: the name goes at once, and no later deletion
    // of a path is ever scheduled (a copy installed there again would go with it).
    if (::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT)
        return;
    WriteLog(QStringLiteral("Uninstall: could not delete ") + file + QStringLiteral(" (") + SystemError() +
             QStringLiteral("); delete it by hand."));
}

void DoUninstall()
{
    const int kind = InstallKind();
    const QString self = ProgramFile();
    if (kind == ikNotInstalled) {
        ShowBox(QStringLiteral("This copy of Pelidorion is not installed, so there is nothing to uninstall. To remove "
                               "it, delete ") +
                    self + QStringLiteral("."),
                false);
        return;
    }
    if (kind == ikAllUsers && !Elevated()) {
        WriteLog(QStringLiteral("Uninstall: asking for administrator rights..."));
        if (!ShellRun(self, {QStringLiteral("--uninstall")}, true)) {
            ShowBox(QStringLiteral("Removing Pelidorion for all users needs administrator rights."), true);
            return;
        }
        // The elevated copy removed the machine's part; the user's part is done here.
        if (IsInstalled(ikAllUsers))
            return;
        const bool deleteData = AskDeleteData();
        MoveAutoStartFrom(kind);
        if (deleteData)
            DeleteUserData();
        ShowBox(QStringLiteral("Pelidorion has been removed."), false);
        return;
    }
    const QString folder = InstallFolder(kind);
    if (!AskYesNo(QStringLiteral("Remove Pelidorion (") + KindText(kind) + QStringLiteral(") from this computer?") +
                      Blank + folder,
                  true))
        return;
    const bool forUser = !ElevatedForUser();
    const bool deleteData = forUser && AskDeleteData();
    if (!AskRunningCopiesToQuit())
        return;
    WriteLog(QStringLiteral("Uninstall: removing Pelidorion ") + KindText(kind) + QStringLiteral(" from ") + folder +
             QStringLiteral("..."));
    if (forUser)
        MoveAutoStartFrom(kind);
    try {
        for (const QString& path : QStringList{ShortcutPath(kind)} + OldShortcutPaths(kind))
            if (QFileInfo::exists(path) && !QFile::remove(path))
                throw EFileError(QStringLiteral("%1 could not be deleted").arg(path));
        QFile::remove(IconPath(kind));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Uninstall: could not remove the shortcut (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
    RemoveAppsEntry(kind);
    if (deleteData)
        DeleteUserData();
    MoveAwayRunningExe(InstalledExe(kind));
    QDir().rmdir(folder);
    QDir().rmdir(QFileInfo(folder).absolutePath());
    if (forUser)
        ShowBox(QStringLiteral("Pelidorion has been removed."), false);
}

void AfterInstallStart()
{
    RemoveLeftSource();
    RenameOldNames(InstallKind());
    if (IsAutoStartOn() && !RunValueMentions(AutoStartTarget()))
        SetAutoStart(true);
    if (GetInstallFlag(QStringLiteral("AskAutoStart"))) {
        SetInstallFlag(QStringLiteral("AskAutoStart"), false);
        if (!IsAutoStartOn() &&
            AskYesNo(QStringLiteral("Pelidorion is installed ") + KindText(InstallKind()) + QStringLiteral(".") + Blank +
                         QStringLiteral("Start Pelidorion by itself when you log in?") + Blank +
                         QStringLiteral("(You can change this later in Settings > Install and updates.)"),
                     false))
            SetAutoStart(true);
    }
}

// ---- the left-behind file -----------------------------------------------------------

void NoteFileToDelete(const QString& path)
{
    try {
        qint64 size = -1;
        QByteArray hash;
        if (!FileSizeAndHash(path, size, hash))
            size = -1;
        const QString key = Key(InstallRegKey);
        Registry::WriteText(TRoot::CurrentUser, key, QStringLiteral("RemoveFile"), path);
        Registry::WriteText(TRoot::CurrentUser, key, QStringLiteral("RemoveSize"), QString::number(size));
        Registry::WriteText(TRoot::CurrentUser, key, QStringLiteral("RemoveSha256"), QString::fromLatin1(hash));
        WriteLog(QStringLiteral("Install: the installed copy deletes ") + path + QStringLiteral(" when it starts."));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Install: could not note the file to delete (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
}

void RemoveLeftSource()
{
    QString file, hash;
    qint64 size = -1;
    try {
        const QString key = Key(InstallRegKey);
        if (!Registry::KeyExists(TRoot::CurrentUser, key))
            return;
        file = Registry::ReadText(TRoot::CurrentUser, key, QStringLiteral("RemoveFile")).value_or(QString());
        bool ok = false;
        size = Registry::ReadText(TRoot::CurrentUser, key, QStringLiteral("RemoveSize")).value_or(QString()).toLongLong(&ok);
        if (!ok)
            size = -1;
        hash = Registry::ReadText(TRoot::CurrentUser, key, QStringLiteral("RemoveSha256")).value_or(QString());
        for (const char* name : {"RemoveFile", "RemoveSize", "RemoveSha256"})
            Registry::DeleteValue(TRoot::CurrentUser, key, QLatin1String(name));
    } catch (const std::exception&) {
        file.clear();
    }
    if (file.isEmpty() || FullPath(file) == FullPath(ProgramFile()))
        return;
    const QString folder = QFileInfo(file).absolutePath();
    if (SameFolder(folder, InstallFolder(ikAllUsers)) || SameFolder(folder, InstallFolder(ikForYou)))
        return;
    InstallSystem().Background([file, size, hash] {
        for (int attempt = 0; attempt < 60; ++attempt) {
            if (attempt > 0)
                CurrentClock()->SleepMs(250);
            const QFileInfo info(file);
            if (!info.exists() && !info.isSymLink())
                return;
            // Only the very file that was noted goes: a program file of the same size
            // and the same SHA-256; no size or no hash noted deletes nothing.
            qint64 nowSize = -1;
            QByteArray nowHash;
            if (size < 0 || hash.isEmpty() || !IsProgramFile(file) || !FileSizeAndHash(file, nowSize, nowHash) ||
                nowSize != size || QString::fromLatin1(nowHash) != hash) {
                WriteLog(QStringLiteral("Install: ") + file + QStringLiteral(" has changed; not deleted."));
                return;
            }
            if (QFile::remove(file)) {
                WriteLog(QStringLiteral("Install: deleted ") + file + QStringLiteral(" as asked."));
                return;
            }
        }
        WriteLog(QStringLiteral("Install: could not delete ") + file + QStringLiteral("; it can be deleted by hand."));
    });
}

// ---- declined folders and flags -----------------------------------------------------

bool IsDeclinedFolder()
{
    try {
        const QString text = Registry::ReadText(TRoot::CurrentUser, Key(InstallRegKey),
                                                QStringLiteral("InstallDeclinedFolders"))
                                 .value_or(QString());
        const QString folder = ProgramFolder();
        for (const QString& entry : text.split(u'|'))
            if (!entry.isEmpty() && SameFolder(entry, folder))
                return true;
    } catch (const std::exception&) {
    }
    return false;
}

void RememberDeclinedFolder()
{
    try {
        QString text = Registry::ReadText(TRoot::CurrentUser, Key(InstallRegKey),
                                          QStringLiteral("InstallDeclinedFolders"))
                           .value_or(QString());
        if (text.size() > 2000)
            text.clear();
        if (!text.isEmpty())
            text += u'|';
        text += ProgramFolder();
        Registry::WriteText(TRoot::CurrentUser, Key(InstallRegKey), QStringLiteral("InstallDeclinedFolders"), text);
    } catch (const std::exception&) {
    }
}

void SetInstallFlag(const QString& name, bool on)
{
    try {
        if (on)
            Registry::WriteNumber(TRoot::CurrentUser, Key(InstallRegKey), name, 1);
        else if (Registry::KeyExists(TRoot::CurrentUser, Key(InstallRegKey)))
            Registry::DeleteValue(TRoot::CurrentUser, Key(InstallRegKey), name);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Install: could not save ") + name + QStringLiteral(" (") + ExceptionMessage(e) +
                 QStringLiteral(")."));
    }
}

bool GetInstallFlag(const QString& name)
{
    try {
        const std::optional<int> value = Registry::ReadNumber(TRoot::CurrentUser, Key(InstallRegKey), name);
        return value && *value != 0;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- auto start ---------------------------------------------------------------------

QString AutoStartEntryPath()
{
    return Env::ConfigRoot() + QStringLiteral("/autostart/") + QLatin1String(AutoStartFileName);
}

QString AutoStartTarget()
{
    if (IsInstalled(ikAllUsers))
        return InstalledExe(ikAllUsers);
    if (IsInstalled(ikForYou))
        return InstalledExe(ikForYou);
    return ProgramFile();
}

QString RunValue()
{
    try {
        return IniFile(AutoStartEntryPath()).ReadString(QStringLiteral("Desktop Entry"), QStringLiteral("Exec"), {});
    } catch (const std::exception&) {
        return {};
    }
}

bool RunValueMentions(const QString& path)
{
    return !path.isEmpty() && RunValue().contains(path);
}

bool AutoStartSwitchedOff()
{
    try {
        const IniFile entry(AutoStartEntryPath());
        const QString group = QStringLiteral("Desktop Entry");
        return entry.ReadString(group, QStringLiteral("Hidden"), {}).trimmed() == QLatin1String("true") ||
               entry.ReadString(group, QStringLiteral("X-GNOME-Autostart-enabled"), {}).trimmed() ==
                   QLatin1String("false");
    } catch (const std::exception&) {
        return false;
    }
}

bool IsAutoStartOn()
{
    return !RunValue().trimmed().isEmpty() && !AutoStartSwitchedOff();
}

void SetRunValue(const QString& path)
{
    const QString exec = ExecArgument(path) + QStringLiteral(" --autostart");
    SaveWhole(AutoStartEntryPath(), QStringLiteral("[Desktop Entry]\n"
                                                   "Type=Application\n"
                                                   "Name=Pelidorion\n"
                                                   "Comment=Pelidorion: computers, alerts, apps and documents\n"
                                                   "Exec=%1\n"
                                                   "Icon=%2\n"
                                                   "Terminal=false\n")
                                        .arg(exec, QLatin1String(DesktopEntryId))
                                        .toUtf8());
}

std::pair<bool, QString> SetAutoStart(bool on)
{
    const QString folder = QFileInfo(AutoStartEntryPath()).absolutePath();
    if (!QDir().mkpath(folder))
        return {false, QStringLiteral("The autostart folder could not be made.")};
    try {
        const QString target = AutoStartTarget();
        // A new entry has no switch-off in it; off removes the entry with its switch-off.
        if (on) {
            SetRunValue(target);
            WriteLog(QStringLiteral("Install: auto start on (") + target + QStringLiteral(")."));
        } else {
            if (QFileInfo::exists(AutoStartEntryPath()) && !QFile::remove(AutoStartEntryPath()))
                throw EFileError(QStringLiteral("%1 could not be deleted.").arg(AutoStartEntryPath()));
            WriteLog(QStringLiteral("Install: auto start off."));
        }
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, ExceptionMessage(e)};
    }
}

}  // namespace pelidor
