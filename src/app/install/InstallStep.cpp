// The start-up install step: what a copy does before anything else, by its switches and
// by where it runs from.

#include "app/install/Install.h"

#include "app/Startup.h"
#include "core/Basics.h"
#include "platform/Errors.h"
#include "platform/Text.h"

namespace pelidor {

namespace {

// Two line ends, which leave an empty line between the paragraphs of a message.
const QString Blank = QStringLiteral("\r\n\r\n");

QString Version() { return QLatin1String(ProgramVersion); }

// Step 6: a copy that runs from outside the install folders.
bool FromOutside()
{
    // The result tells Step whether this process is finished: true stops it, false lets this copy
    // go on and run from where it is.
    TInstallSystem& system = InstallSystem();
    const bool update = HasSwitch(QStringLiteral("update"));
    // An update counts as asked for too, so either switch overrides a folder the user declined
    // earlier.
    const bool asked = update || HasSwitch(QStringLiteral("install"));
    const bool elevated = system.Elevated();
    // An existing installation for all users stays the target even without administrator rights.
    // That is the one case where writable becomes false; a copy for this user alone needs no
    // rights.
    const int target = elevated || IsInstalled(ikAllUsers) ? ikAllUsers : ikForYou;
    const bool writable = target == ikForYou || elevated;
    const QString kindText = KindText(target);

    if (IsInstalled(target)) {
        // Negative means this copy is older than the installed one, zero the same version,
        // positive newer.
        const int c = CompareRunningToInstalled(target);
        const QString v = InstalledVersion(target);
        if (c == 0) {
            WriteLog(QStringLiteral("Install: the same version is installed; starting the installed copy."));
            // Noted before the hand-over, because this process ends once the installed copy has
            // started. If that start fails, false comes back and this copy runs instead.
            NoteUpdateSource();
            return StartAsUser(InstalledExe(target));
        }
        // An update asks nothing here: the file is noted for deletion and the process ends without
        // starting another copy.
        if (c < 0 && update) {
            WriteLog(QStringLiteral("Install: a newer version is already installed; the download is not used."));
            NoteUpdateSource();
            return true;
        }
        if (c < 0) {
            return AskYesNo(QStringLiteral("A newer Pelidorion (") + v + QStringLiteral(") is already installed ") +
                                kindText + QStringLiteral(". This copy is ") + Version() + QStringLiteral(".") + Blank +
                                QStringLiteral("Start the installed one instead?") + Blank +
                                QStringLiteral("No runs this older copy from where it is; it never replaces the "
                                               "newer one."),
                            false) &&
                   StartAsUser(InstalledExe(target));
        }
        // From here on this copy is newer. Without the rights to replace the installed one it
        // explains how and runs on; a declined folder keeps that message away unless a switch
        // asked for the install.
        if (!writable) {
            if (asked || !IsDeclinedFolder()) {
                ShowBox(QStringLiteral("This copy is newer (") + Version() +
                            QStringLiteral(") than the Pelidorion installed for all users (") + v +
                            QStringLiteral(").") + Blank +
                            QStringLiteral("To update it, right-click this file and pick Run as administrator. This "
                                           "copy now runs from where it is."),
                        false);
                if (!update)
                    RememberDeclinedFolder();
            }
            return false;
        }
        if (update) {
            WriteLog(QStringLiteral("Install: updating ") + v + QStringLiteral(" to ") + Version() +
                     QStringLiteral(" (Update now)."));
            return DoInstall(target, true);
        }
        // No gives false through the short circuit, and the folder is not remembered, so the
        // question returns at the next start. After Yes, the result of DoInstall decides whether
        // this copy stops.
        return AskYesNo(QStringLiteral("Pelidorion ") + v + QStringLiteral(" is installed ") + kindText +
                            QStringLiteral(".") + Blank + QStringLiteral("Replace it with this newer version ") +
                            Version() + QStringLiteral("?") + Blank +
                            QStringLiteral("A running Pelidorion is closed first. Your settings stay as they are."),
                        false) &&
               DoInstall(target, true);
    }
    // Nothing is installed for the target: a folder declined earlier stays silent unless a switch
    // asks.
    if (!asked && IsDeclinedFolder())
        return false;
    if (AskYesNo(QStringLiteral("Install Pelidorion ") + kindText + QStringLiteral("?") + Blank +
                     QStringLiteral("It is copied to ") + InstallFolder(target) +
                     QStringLiteral(", with an entry in the application menu. Settings > Install and updates can "
                                    "uninstall it.") +
                     Blank +
                     QStringLiteral("No runs it from where it is and does not ask again for this folder (Settings can "
                                    "install it later)."),
                 false))
        return DoInstall(target, false);
    RememberDeclinedFolder();
    return false;
}

// Checks the switches before the location: uninstall wins over the others, and no-install or
// restart skips the whole step wherever the copy runs.
bool Step()
{
    if (HasSwitch(QStringLiteral("uninstall"))) {
        DoUninstall();
        return true;
    }
    if (HasSwitch(QStringLiteral("no-install")) || HasSwitch(QStringLiteral("restart")))
        return false;
    switch (InstallKind()) {
    case ikAllUsers:
        AfterInstallStart();
        return false;
    case ikForYou:
        // A copy for this user gives way to one for all users of the same or a newer version: 1.2
        // hands over to 1.2 or 1.3, but not to 1.1. If the other copy cannot be started, this one
        // carries on as usual.
        if (IsInstalled(ikAllUsers) && CompareRunningToInstalled(ikAllUsers) <= 0) {
            WriteLog(QStringLiteral("Install: a copy for all users is installed (version ") +
                     InstalledVersion(ikAllUsers) + QStringLiteral("); starting that one instead."));
            if (ShellRun(InstalledExe(ikAllUsers), {}, false))
                return true;
        }
        AfterInstallStart();
        return false;
    default:
        return FromOutside();
    }
}

}  // namespace

// Starts at 1 because argument 0 is the program itself. The whole argument must match, ignoring
// case: "--UPDATE" counts as update, "--update=1" does not.
bool HasSwitch(const QString& name)
{
    const QStringList arguments = InstallSystem().Arguments();
    const QString wanted = QStringLiteral("--") + name;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (TrimText(arguments[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void NoteUpdateSource()
{
    // Both conditions matter: the update switch alone must not mark the program file of an
    // installed copy for deletion.
    if (HasSwitch(QStringLiteral("update")) && InstallKind() == ikNotInstalled)
        NoteFileToDelete(InstallSystem().ProgramFile());
}

bool RunSelfInstallStep()
{
    bool stop = false;
    try {
        stop = Step();
    } catch (const std::exception& e) {
        // A failed install step is logged and then treated as "go on", so that it does not keep
        // the program from starting.
        WriteLog(QStringLiteral("Install: ") + ExceptionClassName(e) + QStringLiteral(": ") + ExceptionMessage(e));
        stop = false;
    }
    // A copy that pkexec started for a user never goes on to open a window as root.
    return stop || InstallSystem().ElevatedForUser();
}

}  // namespace pelidor
