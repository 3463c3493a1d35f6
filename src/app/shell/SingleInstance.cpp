#include "app/shell/SingleInstance.h"

#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/Env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace pelidor {

namespace {

constexpr int ParentWaitMs = 20000;
constexpr int LockRetries = 80;
constexpr int LockRetryMs = 250;
// Longer than either message: a peer that sends more is closed unread.
constexpr qint64 MaxMessageBytes = 64;

QStringList& RememberedArguments()
{
    static QStringList arguments;
    return arguments;
}

// The file name of a process's program ("" where it cannot be read).
QByteArray ProgramNameOf(pid_t pid)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/%lld/exe", static_cast<long long>(pid));
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof(target));
    if (length <= 0 || length >= ssize_t(sizeof(target)))
        return QByteArray();
    QByteArray path(target, length);
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path.mid(path.lastIndexOf('/') + 1);
}

// The lines a holder writes into the lock file: its pid, program name, host name, machine
// and boot ids, the lines QLockFile writes, so that copies locking with QLockFile find it.
QByteArray LockFileText()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + ProgramNameOf(::getpid()) + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

// Whether a lock file's text names another copy that still runs: a live pid of this
// machine since its start, with the program name the file gives. A holder on another host
// cannot be asked and counts as running.
bool NamesRunningCopy(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
        return false;
    const QByteArray host = lines.value(2);
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toUtf8())
        return true;
    if (lines.size() > 4 && lines[3] == QSysInfo::machineUniqueId() && lines[4] != QSysInfo::bootUniqueId())
        return false;  // written before the machine started again
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    const QByteArray name = ProgramNameOf(pid_t(pid));
    return name.isEmpty() || name == lines.value(1);
}

QByteArray ReadAllFrom(int fd)
{
    QByteArray text;
    char buffer[512];
    ssize_t got;
    while ((got = ::pread(fd, buffer, sizeof(buffer), text.size())) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buffer, got);
    return text;
}

// The lock file held with flock(2) for the life of this copy. Nothing is flushed to disk:
// the flock holds it, and the kernel lets go of it when the process ends, however it ends.
class TInstanceLock {
public:
    enum class TResult { Taken, Held, Failed };

    explicit TInstanceLock(QString path) : FPath(std::move(path)) {}
    ~TInstanceLock()
    {
        if (FFd >= 0) {
            ::unlink(QFile::encodeName(FPath).constData());
            ::close(FFd);
        }
    }
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    TResult TryLock()
    {
        if (FFd >= 0)
            return TResult::Taken;
        const QByteArray path = QFile::encodeName(FPath);
        // A holder that ends removes the file: a lock on a file no longer at the path is
        // no lock, so a few more tries follow the file that is there now.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                return TResult::Failed;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const bool held = errno == EWOULDBLOCK;
                ::close(fd);
                return held ? TResult::Held : TResult::Failed;
            }
            struct stat opened {}, named {};
            if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0 || opened.st_dev != named.st_dev ||
                opened.st_ino != named.st_ino) {
                ::close(fd);
                continue;
            }
            // A copy whose file system takes no flock holds the lock by the file alone.
            if (NamesRunningCopy(ReadAllFrom(fd))) {
                ::close(fd);
                return TResult::Held;
            }
            const QByteArray text = LockFileText();
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size()) {
                ::unlink(path.constData());
                ::close(fd);
                return TResult::Failed;
            }
            FFd = fd;
            return TResult::Taken;
        }
        return TResult::Failed;
    }

    // Whether another process holds the lock at the path; no file is made.
    static bool HeldElsewhere(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 ? errno == EWOULDBLOCK : NamesRunningCopy(ReadAllFrom(fd));
        ::close(fd);
        return held;
    }

private:
    QString FPath;
    int FFd = -1;
};

std::unique_ptr<TInstanceLock>& HeldLock()
{
    static std::unique_ptr<TInstanceLock> lock;
    return lock;
}

TInstanceListener::TPeerUidReader& PeerUidReader()
{
    static TInstanceListener::TPeerUidReader reader;
    return reader;
}

std::optional<uid_t> ReadPeerUid(int fd)
{
    if (PeerUidReader())
        return PeerUidReader()(fd);
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// Characters up to and including the blank are cut at both ends.
QString TrimControls(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= ' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= ' ')
        --end;
    return text.mid(start, end - start);
}

// Whether the process is gone; waits at most the given time for it to end.
void WaitForProcessEnd(pid_t pid, int milliseconds)
{
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd item{fd, POLLIN, 0};
        while (::poll(&item, 1, milliseconds) < 0 && errno == EINTR) {
        }
        ::close(fd);
        return;
    }
    if (errno == ESRCH)
        return;
#endif
    for (int waited = 0; waited < milliseconds && ::kill(pid, 0) == 0; waited += 100)
        ::usleep(100 * 1000);
}

QString OwnProgramPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

void RememberArguments(int argc, char** argv)
{
    QStringList& arguments = RememberedArguments();
    arguments.clear();
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
}

QStringList ProgramArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    return RememberedArguments();
}

bool CommandLineSwitch(const QStringList& arguments, const QString& name, QString* value)
{
    if (value)
        value->clear();
    const QString bare = QStringLiteral("--") + name;
    const QString withValue = (bare + QLatin1Char('=')).toLower();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString argument = TrimControls(arguments[i]);
        if (argument.compare(bare, Qt::CaseInsensitive) == 0)
            return true;
        if (argument.toLower().startsWith(withValue)) {
            if (value)
                *value = argument.mid(withValue.size());
            return true;
        }
    }
    return false;
}

bool CommandLineSwitch(const QString& name, QString* value)
{
    return CommandLineSwitch(ProgramArguments(), name, value);
}

bool HasRestartSwitch()
{
    return CommandLineSwitch(QStringLiteral("restart"));
}

void WaitForParentExit()
{
    QString text;
    CommandLineSwitch(QStringLiteral("parent-pid"), &text);
    bool ok = false;
    const qlonglong pid = text.toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return;
    WaitForProcessEnd(pid_t(pid), ParentWaitMs);
}

QString InstanceFolder()
{
    const QString runtime = Env::Variable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return Env::AppDataFolder();
}

QString InstanceLockPath()
{
    return InstanceFolder() + QLatin1Char('/') + QLatin1String(InstanceObjectName) + QStringLiteral(".lock");
}

QString InstanceSocketPath()
{
    return InstanceFolder() + QLatin1Char('/') + QLatin1String(InstanceObjectName);
}

bool CheckForOtherCopy()
{
    const bool restart = HasRestartSwitch();
    if (restart)
        WaitForParentExit();
    QDir().mkpath(InstanceFolder());
    auto lock = std::make_unique<TInstanceLock>(InstanceLockPath());
    TInstanceLock::TResult result = lock->TryLock();
    if (result == TInstanceLock::TResult::Failed)
        return false;  // no lock can be made at all: this copy runs as the only one
    for (int retry = 0; result == TInstanceLock::TResult::Held && restart && retry < LockRetries; ++retry) {
        CurrentClock()->SleepMs(LockRetryMs);
        result = lock->TryLock();
    }
    if (result != TInstanceLock::TResult::Taken) {
        SendInstanceMessage(ShowWindowMessage);
        return true;
    }
    HeldLock() = std::move(lock);
    return false;
}

bool IsInstanceRunning()
{
    return HeldLock() || TInstanceLock::HeldElsewhere(InstanceLockPath());
}

void AskInstanceToQuit()
{
    SendInstanceMessage(QuitForInstallMessage);
}

bool SendInstanceMessage(const char* message)
{
    const QByteArray path = QFile::encodeName(InstanceSocketPath());
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const size_t length = std::strlen(message);
        sent = ::send(fd, message, length, MSG_NOSIGNAL) == ssize_t(length);
        ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
    return sent;
}

bool RestartSelf(QString* error)
{
    try {
        QProcess process;
        process.setProgram(OwnProgramPath());
        process.setArguments({QStringLiteral("--restart"),
                              QStringLiteral("--parent-pid=") + QString::number(qint64(::getpid()))});
        if (process.startDetached())
            return true;
        if (error)
            *error = QStringLiteral("Could not start %1 (%2)").arg(process.program(), process.errorString());
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return false;
}

void ReleaseSingleInstance()
{
    HeldLock().reset();
}

// ---- the listening side -----------------------------------------------------------------

namespace {

// One accepted connection: reads the peer's text until it closes its side, at most
// MaxMessageBytes, and hands it over once; a peer that says nothing in time is dropped.
class TInstancePeer : public QObject {
public:
    TInstancePeer(int fd, QObject* parent, std::function<void(const QByteArray&)> heard)
        : QObject(parent), FFd(fd), FNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
          FHeard(std::move(heard))
    {
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(5000, this, [this] { Drop(); });
    }
    ~TInstancePeer() override { ::close(FFd); }

private:
    void Read()
    {
        char buffer[MaxMessageBytes + 1];
        for (;;) {
            const ssize_t count = ::read(FFd, buffer, sizeof(buffer));
            if (count > 0) {
                FText.append(buffer, qsizetype(count));
                if (FText.size() > MaxMessageBytes)
                    return Drop();
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // The end of the text (or a broken connection: what came is all there is).
            const QByteArray text = FText;
            const auto heard = FHeard;  // what it does may end this listener and this peer with it
            Drop();
            heard(text);
            return;
        }
    }
    void Drop()
    {
        FNotifier->setEnabled(false);
        deleteLater();
    }

    int FFd;
    QSocketNotifier* FNotifier;
    std::function<void(const QByteArray&)> FHeard;
    QByteArray FText;
};

}  // namespace

TInstanceListener::TInstanceListener(std::function<void()> onShow, std::function<void()> onQuit)
    : FPath(QFile::encodeName(InstanceSocketPath())), FOnShow(std::move(onShow)), FOnQuit(std::move(onQuit))
{
    const auto fail = [this](const QString& reason) {
        WriteLog(QStringLiteral("Start: other copies cannot reach this one (%1).").arg(reason));
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    };
    sockaddr_un address{};
    if (FPath.size() >= qsizetype(sizeof(address.sun_path))) {
        fail(QStringLiteral("the socket's path is too long"));
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, FPath.constData(), size_t(FPath.size()));
    // Only the copy that holds the lock listens, so a socket file left behind is a dead one's.
    ::unlink(FPath.constData());
    FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FSocket < 0) {
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The socket is the user's alone before anyone can connect to it.
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(FPath.constData(), S_IRWXU) != 0 || ::listen(FSocket, 16) != 0) {
        const int error = errno;
        ::unlink(FPath.constData());
        fail(QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    auto* notifier = new QSocketNotifier(FSocket, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
}

TInstanceListener::~TInstanceListener()
{
    if (FSocket < 0)
        return;
    ::close(FSocket);
    ::unlink(FPath.constData());
}

bool TInstanceListener::Listening() const
{
    return FSocket >= 0;
}

void TInstanceListener::SetPeerUidReader(TPeerUidReader reader)
{
    PeerUidReader() = std::move(reader);
}

void TInstanceListener::Accept()
{
    for (;;) {
        const int fd = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // none waiting (or a peer that left before it was taken)
        }
        const std::optional<uid_t> uid = ReadPeerUid(fd);
        if (!uid || (*uid != ::getuid() && *uid != 0)) {
            ::close(fd);
            continue;
        }
        new TInstancePeer(fd, this, [this](const QByteArray& text) { Heard(text); });
    }
}

void TInstanceListener::Heard(const QByteArray& text)
{
    if (text == ShowWindowMessage) {
        if (FOnShow)
            FOnShow();
    } else if (text == QuitForInstallMessage) {
        if (FOnQuit)
            FOnQuit();
    }
}

}  // namespace pelidor
