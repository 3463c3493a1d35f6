#pragma once
// The folders and names the program takes from its environment. Everything is read
// from the environment at each call, so tests point it at temporary folders by
// setting XDG_CONFIG_HOME, XDG_DATA_HOME and HOME.

#include <QString>
#include <QStringList>

namespace pelidor::Env {

QString Variable(const char* name);        // empty when unset
QString HomeFolder();                      // $HOME (stands in for USERPROFILE)
QString ConfigRoot();                      // $XDG_CONFIG_HOME or ~/.config (APPDATA)
QString DataRoot();                        // $XDG_DATA_HOME or ~/.local/share (LOCALAPPDATA)
QString TempFolder();                      // $TMPDIR or /tmp
QString AppConfigFolder();                 // ConfigRoot/Quorvane/Pelidor: settings.ini and the roaming files
QString AppDataFolder();                   // DataRoot/Quorvane/Pelidor: this-computer.ini and the local files
// The prefix of the machine-wide folders (/etc, /opt, /usr/local): $PELIDOR_SYSTEM_ROOT,
// empty unless set, so that tests install into a temporary folder.
QString SystemRoot();
QString MachineConfigFolder();             // SystemRoot/etc/xdg/Quorvane/Pelidor (HKEY_LOCAL_MACHINE)
QString UserName();                        // $USER (USERNAME), else the login name
QString UserDomain();                      // the NIS domain, else empty (USERDOMAIN)
// This computer's name (COMPUTERNAME) wherever the program names it (the server's user
// header, completions, the local speed test): $HOSTNAME, else the system's host name.
QString ComputerName();

// A program of the system (pkexec, env, sh) by its absolute path, looked up only in the
// fixed system folders /usr/bin, /bin, /usr/sbin and /sbin, never through PATH; empty when
// none of them holds an executable file of that name.
QString SystemProgram(const QString& name);

namespace testing {
// Replaces the fixed system folders (an empty list restores them).
void SetSystemProgramFolders(const QStringList& folders);
}  // namespace testing

}  // namespace pelidor::Env
