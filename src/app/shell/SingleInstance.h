#pragma once
// One running copy per user: how copies of the program find each other and hand over.
//
// The copy that runs holds a lock file "Quorvane.Pelidor.SingleInstance.lock" and
// listens on a local socket "Quorvane.Pelidor.SingleInstance", both in the user's
// runtime folder ($XDG_RUNTIME_DIR, else the local data folder). The lock is an flock(2)
// on that file, which names its holder in the lines QLockFile writes (pid, program name,
// host, machine and boot ids), so a copy that locks with QLockFile sees it taken; the file
// is not flushed to disk, and one left by a copy that ended is taken over. A file that
// names a copy that still runs counts as taken even where the flock was free (a file
// system without flock). A second copy finds the lock taken, sends "Quorvane.Pelidor.ShowWindow" and stops; an install, update or
// uninstall sends "Quorvane.Pelidor.QuitForInstall". The socket is the user's alone, and
// the listener reads a message only from a peer of the same user (or root, the installer
// through pkexec); only the two exact texts act, anything else is closed unread.
//
// A restart hands over: the running copy starts a fresh one with "--restart" and
// "--parent-pid=" and quits; the fresh copy waits for it to end (at most 20 s), then
// tries the lock up to 80 more times, 250 ms apart, before it counts as a second copy.
//
// The check runs before the application object exists, so it reads the arguments that
// main() remembered and speaks to the socket without an event loop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>


namespace pelidor {

inline constexpr const char* InstanceObjectName = "Quorvane.Pelidor.SingleInstance";
inline constexpr const char* ShowWindowMessage = "Quorvane.Pelidor.ShowWindow";
inline constexpr const char* QuitForInstallMessage = "Quorvane.Pelidor.QuitForInstall";

// The program's arguments (the program path first), as main() got them; after the
// application object exists, its arguments.
void RememberArguments(int argc, char** argv);
QStringList ProgramArguments();

// "--name" (any case) gives true and an empty value; "--name=value" gives true and the
// value as written. Arguments are trimmed; the first match wins.
bool CommandLineSwitch(const QStringList& arguments, const QString& name, QString* value = nullptr);
bool CommandLineSwitch(const QString& name, QString* value = nullptr);
bool HasRestartSwitch();

// Waits for the process named by "--parent-pid=" to end, at most 20 s; no wait for a
// missing, non-numeric or ended parent.
void WaitForParentExit();

// The folder of the lock file and the socket.
QString InstanceFolder();
QString InstanceLockPath();
QString InstanceSocketPath();

// The single-instance check that start-up runs (through SetSingleInstanceCheck): true
// when another copy runs (it was asked to show itself); false when this copy is the
// only one and now holds the lock for the rest of its life.
bool CheckForOtherCopy();
// True when some copy holds the lock (this one included).
bool IsInstanceRunning();
// Sends the quit request to the running copy; returns at once.
void AskInstanceToQuit();
// Sends one of the two messages; false when no copy listens.
bool SendInstanceMessage(const char* message);

// Starts a fresh copy with "--restart --parent-pid=<this pid>" from an argument list.
// Never raises; false and the error text on failure.
bool RestartSelf(QString* error = nullptr);

// Lets go of the lock that CheckForOtherCopy took (tests; the process end does it too).
void ReleaseSingleInstance();

// The listening side, owned by the shell object. OnShow and OnQuit run on the UI thread
// from the event loop, once per accepted message.
class TInstanceListener : public QObject {
public:
    TInstanceListener(std::function<void()> onShow, std::function<void()> onQuit);
    ~TInstanceListener() override;
    bool Listening() const;

    // The uid of a connected peer; tests put their own in. Null brings the real one back.
    using TPeerUidReader = std::function<std::optional<uid_t>(int fd)>;
    static void SetPeerUidReader(TPeerUidReader reader);

private:
    void Accept();
    void Heard(const QByteArray& text);
    int FSocket = -1;  // listening; -1 when it could not be made
    QByteArray FPath;
    std::function<void()> FOnShow;
    std::function<void()> FOnQuit;
};

}  // namespace pelidor
