#include "documents/open/DesktopShell.h"

#include "documents/index/DocIndex.h"
#include "platform/Text.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pelidor {

namespace {

QString SystemMessage(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A file in memory that takes a child's output (of a program that starts no other).
class TOutputFile {
public:
    TOutputFile() : FFd(memfd_create("pelidor-output", MFD_CLOEXEC)) {}
    ~TOutputFile()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    int Fd() const { return FFd; }
    // At most the last 64 KiB written.
    QByteArray Bytes() const
    {
        if (FFd < 0)
            return {};
        const off_t end = ::lseek(FFd, 0, SEEK_END);
        const off_t from = end > 65536 ? end - 65536 : 0;
        QByteArray bytes(qsizetype(end - from), '\0');
        const ssize_t got = ::pread(FFd, bytes.data(), size_t(bytes.size()), from);
        bytes.resize(got > 0 ? qsizetype(got) : 0);
        return bytes;
    }

private:
    int FFd;
};

// Starts the program (looked up on PATH when its name holds no "/") with the arguments
// as they are; standard input reads nothing, standard output goes to the given
// descriptor (-1: nowhere) and standard error stays this program's (what the program
// starts inherits it, so it must not be a file or pipe of ours). Returns the process
// id, or -1 with the error code in error.
pid_t Spawn(const QString& program, const QStringList& arguments, int outFd, int& error)
{
    std::vector<QByteArray> words;
    words.push_back(EncodeFileName(program));
    for (const QString& a : arguments)
        words.push_back(EncodeFileName(a));
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts in a session of its own, so that it outlives this program's
    // terminal and signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    const bool byPath = !program.contains(u'/');
    error = byPath ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                   : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

QString NameOf(const QString& program)
{
    return QFileInfo(program).fileName();
}

// Runs the program to its end; empty when it ended with exit code 0.
QString RunToEnd(const QString& program, const QStringList& arguments, TOutputFile* out)
{
    int error = 0;
    const pid_t pid = Spawn(program, arguments, out ? out->Fd() : -1, error);
    if (pid < 0)
        return QStringLiteral("%1 could not be started (%2)").arg(NameOf(program), SystemMessage(error));
    const int status = WaitForExit(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return WIFEXITED(status) ? QStringLiteral("%1 ended with code %2").arg(NameOf(program)).arg(WEXITSTATUS(status))
                             : QStringLiteral("%1 was stopped").arg(NameOf(program));
}

class TSystemShell final : public IDesktopShell {
public:
    QString Run(const QString& program, const QStringList& arguments) override
    {
        return RunToEnd(program, arguments, nullptr);
    }

    QString Start(const QString& program, const QStringList& arguments) override
    {
        int error = 0;
        const pid_t pid = Spawn(program, arguments, -1, error);
        if (pid < 0)
            return QStringLiteral("%1 could not be started (%2)").arg(NameOf(program), SystemMessage(error));
        // The program runs on; a thread of its own collects its end.
        std::thread([pid]() { WaitForExit(pid); }).detach();
        return {};
    }

    bool HasSchemeHandler(const QString& scheme) override
    {
        TOutputFile out;
        const QString failure = RunToEnd(QStringLiteral("xdg-mime"),
                                         {QStringLiteral("query"), QStringLiteral("default"),
                                          QStringLiteral("x-scheme-handler/") + scheme},
                                         &out);
        return failure.isEmpty() && !TrimText(QString::fromLocal8Bit(out.Bytes())).isEmpty();
    }

    bool ShowItem(const QString& path) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{FileManagerUri(path)} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

std::mutex gShellLock;
std::shared_ptr<IDesktopShell> gShell;

}  // namespace

QString FileManagerUri(const QString& path)
{
    return QStringLiteral("file://") + QString::fromLatin1(EncodeFileName(path).toPercentEncoding("/"));
}

std::shared_ptr<IDesktopShell> DesktopShell()
{
    std::lock_guard guard(gShellLock);
    if (!gShell)
        gShell = std::make_shared<TSystemShell>();
    return gShell;
}

void SetDesktopShell(std::shared_ptr<IDesktopShell> shell)
{
    std::lock_guard guard(gShellLock);
    gShell = std::move(shell);
}

}  // namespace pelidor
