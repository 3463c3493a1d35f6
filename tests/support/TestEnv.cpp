/*
 * Gives tests control over what a process shares: its folders and time zone through environment
 * variables, the time through a manual clock, and fixture files written by name. The two scope
 * classes save the old variables when made and put them back when destroyed, so nested ones must
 * end in reverse order. The wait helpers run the calling thread's event loop in real time,
 * untouched by the manual clock.
 */
#include "support/TestEnv.h"

#include "core/Basics.h"
#include "platform/Env.h"
#include "platform/FileNames.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor::test {

// The position of a name here is also its index in FOld and FHad, so another variable needs larger
// arrays and loop bounds as well.
static const char* const kVariables[4] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};

TempEnv::TempEnv()
{
    for (int i = 0; i < 4; ++i) {
        // Whether the variable was set is kept apart from its value, so that one set to an empty
        // text is restored as such and not removed.
        FHad[i] = qEnvironmentVariableIsSet(kVariables[i]);
        FOld[i] = qgetenv(kVariables[i]);
    }
    const QString root = FDir.path();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("data"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qunsetenv("XDG_CACHE_HOME");  // the caches are then in the temporary home
}

// The tree is walked with contents before their folder, as a folder can be removed only when
// empty. Links are not followed, so a link to /dev/zero goes and its target stays. The variables
// are restored last.
TempEnv::~TempEnv()
{
    SetFailingSave(QString());
    // Removed by the bytes of each name: tests make names that are not UTF-8, which the
    // temporary folder's own clean-up cannot name and would leave behind.
    const auto removeOne = [](const char* path, const struct stat*, int, FTW*) {
        ::remove(path);
        return 0;  // on with the others
    };
    ::nftw(QFile::encodeName(FDir.path()).constData(), removeOne, 64, FTW_DEPTH | FTW_PHYS);
    for (int i = 0; i < 4; ++i) {
        if (FHad[i])
            qputenv(kVariables[i], FOld[i]);
        else
            qunsetenv(kVariables[i]);
    }
}

QString TempEnv::Home() const { return Root() + QStringLiteral("/home"); }
QString TempEnv::ConfigFolder() const { return Env::AppConfigFolder(); }
QString TempEnv::DataFolder() const { return Env::AppDataFolder(); }

ManualClock::ManualClock(QDateTime start) : FNow(std::move(start)) {}

QDateTime ManualClock::Now() const
{
    std::lock_guard guard(FLock);
    return FNow;
}

qint64 ManualClock::SteadyMs() const
{
    // Derived from the same time as Now, so Advance(1500) moves both by 1500 ms.
    std::lock_guard guard(FLock);
    return FNow.toMSecsSinceEpoch();
}

// The sleep is recorded and the time moved before OnSleep runs, so the callback already sees the
// later time. It runs outside the lock, because a callback that calls Now or Advance would
// otherwise deadlock.
void ManualClock::SleepMs(int milliseconds)
{
    {
        std::lock_guard guard(FLock);
        FSleeps.push_back(milliseconds);
        FNow = FNow.addMSecs(milliseconds);
    }
    if (OnSleep)
        OnSleep(milliseconds);
}

void ManualClock::Advance(qint64 milliseconds)
{
    std::lock_guard guard(FLock);
    FNow = FNow.addMSecs(milliseconds);
}

std::vector<int> ManualClock::Sleeps() const
{
    // The caller gets a copy made under the lock and can go through it while other threads still
    // sleep.
    std::lock_guard guard(FLock);
    return FSleeps;
}

ZoneScope::ZoneScope(const char* zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // Makes the C library take up the new TZ now; not every one of its time functions rereads the
    // variable.
    tzset();
}

ZoneScope::~ZoneScope()
{
    if (FHad)
        qputenv("TZ", FOld);
    else
        qunsetenv("TZ");
    tzset();
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file;
    // A file that cannot be opened and an empty one both give an empty result.
    if (!OpenForReading(file, path))
        return {};
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file;
    // Opened by descriptor, so the encoded name reaches the system as it is. An existing file is
    // emptied first, and AutoCloseHandle below leaves closing the descriptor to QFile.
    const int fd = ::open(EncodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        throw std::runtime_error("cannot write fixture file");
    file.write(bytes);
}

void MakeHostileFile(const QString& path, THostileFile kind)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    // Both calls fail if the name already exists, so a leftover file raises the error below and is
    // not replaced.
    const bool made = kind == THostileFile::Fifo ? ::mkfifo(name.constData(), 0600) == 0
                                                 : ::symlink("/dev/zero", name.constData()) == 0;
    if (!made)
        throw std::runtime_error("cannot make the hostile fixture file");
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0, and no events are run.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // With no events waiting, processEvents returns at once; the pause keeps the loop from
        // taking a whole core while other threads work.
        QThread::msleep(1);
    }
    return true;
}

bool WaitForBackgroundQuiet(int timeoutMs)
{
    // A task queued on the pool is not yet counted as background work, and an answer posted
    // by one is handed over only by the event loop: quiet means both idle twice running,
    // with the posted events handled in between.
    auto idle = [] { return BackgroundWorkCount() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0; };
    QDeadlineTimer deadline(timeoutMs);
    int quietRounds = 0;
    while (quietRounds < 2) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One busy round starts the count again: if an answer delivered in the second round starts
        // new work, the count falls from 1 to 0 and two further idle rounds are needed.
        quietRounds = idle() ? quietRounds + 1 : 0;
        if (quietRounds < 2)
            QThread::msleep(1);
    }
    return true;
}

}  // namespace pelidor::test
