#pragma once
// The elevated start of this program (an install or uninstall for all users, an update of
// the copy for all users) through pkexec.
//
// The file to run may lie where the user can write (wherever the user started the
// program, the updates folder), so what runs as root is never that file: pkexec, env and
// sh are called by their absolute paths in the system folders, and unless the file and
// every folder above it belong to root alone (the copy installed for all users, which
// must run where it is to know itself), the root shell copies the file into a new folder
// of its own under /root (mktemp -d: mode 0700, in a home only root may enter, and on the
// root file system, not mounted noexec as /tmp often is), checks the copy
// against the SHA-256 the user's side took when it asked, and only then runs the copy and
// removes its folder. An update is also checked for its release signature and version on
// the copy, as root, by the copy installed for all users, which runs only when it and
// every folder above it belong to root and nobody else may write them. A file swapped
// while the administrator types the password is refused; one swapped after the copy is
// not what runs.

#include <QString>
#include <QStringList>

namespace pelidor {

// The check of an update: the installed program that checks the copy's release signature
// (its "--check-release <file> <version>" switch), and the version it must be signed for.
struct TReleaseCheck {
    QString Checker;
    QString Version;
};

// The exit codes of the root shell when it did not start the program.
inline constexpr int kElevatedNoCopy = 120;
inline constexpr int kElevatedChanged = 121;
inline constexpr int kElevatedNotSigned = 122;

// pkexec's arguments: "--disable-internal-agent", env by its path with DISPLAY, XAUTHORITY
// and WAYLAND_DISPLAY where set, sh by its path with the copy script, then the file, its
// SHA-256 (hex), the checker and version (empty without a check), and the arguments.
QStringList ElevatedCommand(const QString& env, const QString& shell, const QString& file, const QString& sha256,
                            const TReleaseCheck& check, const QStringList& arguments);

// The elevated start, as a direct child, waited for (the event loop runs meanwhile where
// there is one). False with a sentence when pkexec is missing, the file cannot be read,
// the password was not given (126), the rights were refused (127), or the root shell
// did not start the copy (the exit codes above).
bool RunThroughPkexec(const QString& file, const QStringList& arguments, QString* error,
                      const TReleaseCheck& check = {});

// The "--check-release <file> <version>" switch: the exit code (0 when the file carries the
// release signature for that version, else 1), or -1 when the arguments are not that switch.
int RunReleaseCheck(int argc, char** argv);

namespace testing {
// The folder the root shell makes its copy folder in (empty: /root).
void SetElevatedCopyParent(const QString& folder);
}  // namespace testing

}  // namespace pelidor
