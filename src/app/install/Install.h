#pragma once
// Self-installation: the one program file copies itself for the user or for all users,
// with a menu entry and an entry in the apps list, and uninstalls itself.
//
// Kind 1 (for all users) lives in /opt/qvn-tools/pelidor with its menu entry under
// /usr/local/share and its apps entry in the machine-wide registry file; kind 2 (for
// you) lives in the data root's "qvn-tools/pelidor" with its menu entry in the data
// root and its apps entry in the user's registry file. Every machine-wide folder sits
// under Env::SystemRoot(), so tests install into temporary folders.
//
// An elevated copy started through pkexec (PKEXEC_UID set) has root's home: it does
// only the machine-wide steps. The user's copy that started it waits for it and then
// does the user's steps itself (the flags, the source note, auto start, starting the
// installed copy, deleting the user's data).
//
// Everything that reaches outside (the boxes, starting programs, the other copies, the
// library check, the clean-up thread) goes through InstallSystem(), which tests replace.

#include "app/install/Elevation.h"
#include "app/update/VersionText.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace pelidor {

enum TInstallKind : int { ikNotInstalled = 0, ikAllUsers = 1, ikForYou = 2 };

inline constexpr const char* InstallRegKey = "Software\\Quorvane\\Pelidor";
inline constexpr const char* AppsEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QVN Pelidor";
inline constexpr const char* DesktopEntryId = "com.quorvane.Pelidorion";
inline constexpr const char* AutoStartFileName = "QVN Pelidor.desktop";

struct TInstallSystem {
    std::function<QString()> ProgramFile;      // this program file, full path
    std::function<QStringList()> Arguments;    // the program path first
    std::function<bool()> Elevated;
    // An elevated copy started by pkexec for a user (it does only the machine-wide steps).
    std::function<bool()> ElevatedForUser;
    // Yes/No, topmost; true for Yes.
    std::function<bool(const QString& text, bool noPreselected)> AskYesNo;
    std::function<void(const QString& text, bool isError)> ShowBox;
    // Retry/Cancel with the warning icon; true for Retry.
    std::function<bool(const QString& text)> AskRetry;
    // Starts a program from an argument list. Elevated: through pkexec (RunThroughPkexec,
    // with the check of an update), waiting for it to end. False with a sentence when it
    // did not start (or the elevation was refused).
    std::function<bool(const QString& file, const QStringList& arguments, bool elevated, QString* error,
                       const TReleaseCheck& check)>
        Start;
    std::function<bool()> InstanceRunning;
    std::function<void()> AskInstanceToQuit;
    // Lets go of this copy's instance lock while an elevated copy works, and takes it again.
    std::function<void()> ReleaseInstance;
    std::function<void()> TakeInstance;
    // The Debian packages whose libraries the program file misses; empty when all resolve.
    std::function<QStringList(const QString& file)> MissingPackages;
    // Runs the clean-up of a left-behind file on a thread of its own.
    std::function<void(std::function<void()> work)> Background;
};
TInstallSystem& InstallSystem();
// Puts the real ones back.
void ResetInstallSystem();

// ---- paths and state ----------------------------------------------------------------
QString InstallFolder(int kind);
QString InstalledExe(int kind);
QString ShortcutPath(int kind);
QStringList OldShortcutPaths(int kind);
QString IconPath(int kind);
QString KindText(int kind);
int InstallKind();
bool IsInstalled(int kind);
bool SameFolder(const QString& a, const QString& b);
QString InstalledVersion(int kind);
int CompareRunningToInstalled(int kind);
QString InstallStateText();

// ---- boxes and starts ---------------------------------------------------------------
bool AskYesNo(const QString& text, bool noPreselected);
void ShowBox(const QString& text, bool isError);
bool ShellRun(const QString& file, const QStringList& arguments, bool elevated, QString* error = nullptr);
bool StartAsUser(const QString& file);
std::pair<bool, QString> StartInstall(bool forAllUsers);
std::pair<bool, QString> StartUninstall();

// ---- install and uninstall ----------------------------------------------------------
bool AskRunningCopiesToQuit();
bool DoInstall(int kind, bool replacing);
void DoUninstall();
void AfterInstallStart();
void WriteAppsEntry(int kind);  // raises on failure
void RemoveAppsEntry(int kind);
// The desktop entry (and the icon it names); raises on failure.
void CreateShortcut(const QString& path, const QString& target);
QString DesktopEntryText(const QString& target);
void RenameOldNames(int kind);
// Deletes the program file at once (a running program keeps its open file).
void MoveAwayRunningExe(const QString& file);

// ---- the left-behind file -----------------------------------------------------------
void NoteFileToDelete(const QString& path);
void RemoveLeftSource();

// ---- declined folders and flags -----------------------------------------------------
bool IsDeclinedFolder();
void RememberDeclinedFolder();
void SetInstallFlag(const QString& name, bool on);
bool GetInstallFlag(const QString& name);

// ---- auto start (the XDG autostart entry) -------------------------------------------
QString AutoStartEntryPath();
QString AutoStartTarget();
bool IsAutoStartOn();
std::pair<bool, QString> SetAutoStart(bool on);
void SetRunValue(const QString& path);
QString RunValue();
bool RunValueMentions(const QString& path);
bool AutoStartSwitchedOff();

// ---- the start-up step --------------------------------------------------------------
// "--" + name after trimming blanks and control characters, any case; nothing may follow.
bool HasSwitch(const QString& name);
void NoteUpdateSource();
// The step that start-up runs first (SetInstallStep): true when this copy must stop.
// Never raises.
bool RunSelfInstallStep();

// Puts the step into start-up and switches the Settings page's install section on.
void InstallSelfInstall();

}  // namespace pelidor
