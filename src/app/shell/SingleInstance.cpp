#include "app/shell/SingleInstance.h"

#include "core/Basics.h"
#include "platform/Clock.h"
#include "platform/Env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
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

std::unique_ptr<QLockFile>& HeldLock()
{
    static std::unique_ptr<QLockFile> lock;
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
    auto lock = std::make_unique<QLockFile>(InstanceLockPath());
    lock->setStaleLockTime(0);  // only a lock whose process has ended is stale
    bool taken = lock->tryLock(0);
    if (!taken && lock->error() != QLockFile::LockFailedError)
        return false;  // no lock can be made at all: this copy runs as the only one
    for (int retry = 0; !taken && restart && retry < LockRetries; ++retry) {
        CurrentClock()->SleepMs(LockRetryMs);
        taken = lock->tryLock(0);
    }
    if (!taken) {
        SendInstanceMessage(ShowWindowMessage);
        return true;
    }
    HeldLock() = std::move(lock);
    return false;
}

bool IsInstanceRunning()
{
    if (HeldLock() && HeldLock()->isLocked())
        return true;
    QLockFile probe(InstanceLockPath());
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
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

TInstanceListener::TInstanceListener(std::function<void()> onShow, std::function<void()> onQuit)
    : FServer(std::make_unique<QLocalServer>()), FOnShow(std::move(onShow)), FOnQuit(std::move(onQuit))
{
    const QString path = InstanceSocketPath();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the copy that holds the lock listens, so a socket file left behind is a dead one's.
    QLocalServer::removeServer(path);
    if (!FServer->listen(path))
        WriteLog(QStringLiteral("Start: other copies cannot reach this one (%1).").arg(FServer->errorString()));
    connect(FServer.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
}

TInstanceListener::~TInstanceListener()
{
    if (FServer->isListening())
        FServer->close();
}

bool TInstanceListener::Listening() const
{
    return FServer->isListening();
}

void TInstanceListener::SetPeerUidReader(TPeerUidReader reader)
{
    PeerUidReader() = std::move(reader);
}

void TInstanceListener::Accept()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<uid_t> uid = ReadPeerUid(int(socket->socketDescriptor()));
        if (!uid || (*uid != ::getuid() && *uid != 0)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that says nothing in time is dropped.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        auto finish = [this, socket] {
            if (socket->property("done").toBool())
                return;
            socket->setProperty("done", true);
            const QByteArray text = socket->readAll();
            socket->abort();
            if (text == ShowWindowMessage) {
                if (FOnShow)
                    FOnShow();
            } else if (text == QuitForInstallMessage) {
                if (FOnQuit)
                    FOnQuit();
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (socket->bytesAvailable() > MaxMessageBytes) {
                socket->setProperty("done", true);
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::readChannelFinished, socket, finish);
        connect(socket, &QLocalSocket::disconnected, socket, finish);
    }
}

}  // namespace pelidor
