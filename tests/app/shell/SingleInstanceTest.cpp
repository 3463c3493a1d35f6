#include "app/shell/SingleInstance.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSysInfo>
#include <QProcess>
#include <unistd.h>

using namespace pelidor;
using pelidor::test::WaitUntil;

namespace {

TEST(CommandLineSwitch, NamesAndValuesAsWritten)
{
    struct Case {
        QStringList Arguments;
        const char* Name;
        bool Found;
        QString Value;
    } cases[] = {
        {{"--restart"}, "restart", true, ""},
        {{"--RESTART"}, "restart", true, ""},
        {{"  --restart\t"}, "restart", true, ""},
        {{"--restart=1"}, "restart", true, "1"},
        {{"--Parent-PID=4711"}, "parent-pid", true, "4711"},
        {{"--parent-pid=AbC"}, "parent-pid", true, "AbC"},
        {{"--parent-pid"}, "parent-pid", true, ""},
        {{"-restart"}, "restart", false, ""},
        {{"--restarted"}, "restart", false, ""},
        {{"restart"}, "restart", false, ""},
        {{"--restart=2", "--restart"}, "restart", true, "2"},  // the first match wins
        {{}, "restart", false, ""},
    };
    for (const Case& c : cases) {
        const QStringList arguments = QStringList{QStringLiteral("/usr/bin/pelidor")} + c.Arguments;
        QString value = QStringLiteral("left over");
        EXPECT_EQ(CommandLineSwitch(arguments, QLatin1String(c.Name), &value), c.Found) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(value, c.Value) << c.Arguments.join(' ').toStdString();
    }
    // The program path itself is never a switch.
    EXPECT_FALSE(CommandLineSwitch(QStringList{QStringLiteral("--restart")}, QStringLiteral("restart")));
}

// Each test has its own runtime folder, so the lock and the socket are its own.
class SingleInstanceTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(Env.Path(QStringLiteral("run")));
        QFile::setPermissions(Env.Path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Env.Path(QStringLiteral("run"))));
    }
    void TearDown() override
    {
        TInstanceListener::SetPeerUidReader({});
        ReleaseSingleInstance();
        qputenv("XDG_RUNTIME_DIR", FOldRuntime);
    }

    // Starts the helper copy with these arguments in this test's folders.
    std::unique_ptr<QProcess> StartCopy(const QStringList& arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process->setProgram(QStringLiteral(PELIDOR_INSTANCE_HELPER));
        process->setArguments(arguments);
        process->start();
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    static QStringList Output(QProcess& process)
    {
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Reads the process's lines until one equals the text (or it ends); all lines read so far.
    static QStringList ReadUntil(QProcess& process, const QString& text, QStringList& seen)
    {
        WaitUntil([&] {
            seen += Output(process);
            return seen.contains(text) || process.state() == QProcess::NotRunning;
        }, 15000);
        seen += Output(process);
        return seen;
    }

    QByteArray FOldRuntime;
};

TEST_F(SingleInstanceTest, ASecondCopyAsksTheFirstToShowItselfOnce)
{
    EXPECT_FALSE(IsInstanceRunning());
    ASSERT_FALSE(CheckForOtherCopy());
    EXPECT_TRUE(IsInstanceRunning());
    int shows = 0, quits = 0;
    TInstanceListener listener([&] { ++shows; }, [&] { ++quits; });
    ASSERT_TRUE(listener.Listening());

    std::unique_ptr<QProcess> second = StartCopy({});
    ASSERT_TRUE(WaitUntil([&] { return second->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(Output(*second), QStringList{"other"});
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return shows > 0; }));
    WaitUntil([] { return false; }, 200);  // nothing more arrives
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(SingleInstanceTest, OnlyTheTwoTextsFromThisUserOrRootAct)
{
    ASSERT_FALSE(CheckForOtherCopy());
    int shows = 0, quits = 0;
    TInstanceListener listener([&] { ++shows; }, [&] { ++quits; });
    const uid_t own = ::getuid();

    // Another user's process: closed unread.
    TInstanceListener::SetPeerUidReader([own](int) { return std::optional<uid_t>(own + 1); });
    EXPECT_TRUE(SendInstanceMessage(QuitForInstallMessage));
    EXPECT_TRUE(SendInstanceMessage(ShowWindowMessage));
    // A peer whose credentials cannot be read: the same.
    TInstanceListener::SetPeerUidReader([](int) { return std::optional<uid_t>(); });
    EXPECT_TRUE(SendInstanceMessage(QuitForInstallMessage));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(shows + quits, 0);

    // This user: only the exact texts act.
    TInstanceListener::SetPeerUidReader([own](int) { return std::optional<uid_t>(own); });
    EXPECT_TRUE(SendInstanceMessage("Quorvane.Pelidor.ShowWindow2"));
    EXPECT_TRUE(SendInstanceMessage("quorvane.pelidor.quitforinstall"));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(shows + quits, 0);
    EXPECT_TRUE(SendInstanceMessage(ShowWindowMessage));
    EXPECT_TRUE(WaitUntil([&] { return shows == 1; }));

    // Root (an installer through pkexec) may ask this copy to quit.
    TInstanceListener::SetPeerUidReader([](int) { return std::optional<uid_t>(0); });
    AskInstanceToQuit();
    EXPECT_TRUE(WaitUntil([&] { return quits == 1; }));
}

TEST_F(SingleInstanceTest, TheInstallerFindsARunningCopyAndAsksItToQuit)
{
    EXPECT_FALSE(SendInstanceMessage(QuitForInstallMessage));  // nobody listens
    std::unique_ptr<QProcess> first = StartCopy({QStringLiteral("--hold=15000")});
    QStringList seen;
    ReadUntil(*first, QStringLiteral("listening"), seen);
    ASSERT_EQ(seen, QStringList({"alone", "listening"}));
    EXPECT_TRUE(IsInstanceRunning());
    AskInstanceToQuit();
    ReadUntil(*first, QStringLiteral("quit"), seen);
    // waitForFinished answers false for a copy that has already ended while its lines were read.
    EXPECT_TRUE(first->state() == QProcess::NotRunning || first->waitForFinished(5000));
    EXPECT_EQ(seen, QStringList({"alone", "listening", "quit"}));
    EXPECT_FALSE(IsInstanceRunning());
}

TEST_F(SingleInstanceTest, ARestartedCopyTakesOverWhenItsParentEnds)
{
    std::unique_ptr<QProcess> parent = StartCopy({QStringLiteral("--hold=2500")});
    QStringList parentSeen;
    ReadUntil(*parent, QStringLiteral("listening"), parentSeen);
    ASSERT_EQ(parentSeen, QStringList({"alone", "listening"}));

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProcess> fresh =
        StartCopy({QStringLiteral("--restart"), QStringLiteral("--parent-pid=") + QString::number(parent->processId())});
    ASSERT_TRUE(WaitUntil([&] { return fresh->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(Output(*fresh), QStringList{"alone"});
    EXPECT_GE(clock.elapsed(), 1000);  // it waited for the parent (whatever the test's own delays)
    // The old window was never asked to show itself.
    parent->waitForFinished(5000);
    parentSeen += Output(*parent);
    EXPECT_EQ(parentSeen, QStringList({"alone", "listening"}));
}

TEST_F(SingleInstanceTest, AParentPidThatIsNoNumberCostsNoWait)
{
    std::unique_ptr<QProcess> first = StartCopy({QStringLiteral("--hold=15000")});
    QStringList seen;
    ReadUntil(*first, QStringLiteral("listening"), seen);
    // Not a restart: a second copy stops at once, whatever else it was given.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProcess> second = StartCopy({QStringLiteral("--parent-pid=abc")});
    ASSERT_TRUE(WaitUntil([&] { return second->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(Output(*second), QStringList{"other"});
    EXPECT_LT(clock.elapsed(), 15000);  // far from the 20 s wait for a parent
    ReadUntil(*first, QStringLiteral("show"), seen);
    EXPECT_EQ(seen.count(QStringLiteral("show")), 1);
    AskInstanceToQuit();
    first->waitForFinished(5000);
}

// The lock file speaks QLockFile's protocol both ways, and only a copy that runs holds it.
TEST_F(SingleInstanceTest, TheLockFileNamesItsHolderAndALeftFileIsTakenOver)
{
    ASSERT_FALSE(CheckForOtherCopy());
    // A copy that locks with QLockFile finds it taken, and the file names this process.
    QLockFile other(InstanceLockPath());
    other.setStaleLockTime(0);
    EXPECT_FALSE(other.tryLock(0));
    EXPECT_EQ(other.error(), QLockFile::LockFailedError);
    qint64 pid = 0;
    QString host, name;
    ASSERT_TRUE(other.getLockInfo(&pid, &host, &name));
    EXPECT_EQ(pid, qint64(::getpid()));
    EXPECT_EQ(host, QSysInfo::machineHostName());
    ReleaseSingleInstance();
    EXPECT_FALSE(QFile::exists(InstanceLockPath()));
    EXPECT_FALSE(IsInstanceRunning());
    EXPECT_FALSE(QFile::exists(InstanceLockPath()));  // asking makes no file

    // This copy finds one that holds the lock with QLockFile.
    ASSERT_TRUE(other.tryLock(0));
    EXPECT_TRUE(IsInstanceRunning());
    EXPECT_TRUE(CheckForOtherCopy());
    other.unlock();

    // A file left by a copy that has ended is taken over, whatever it holds.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QByteArray endedText = QByteArray::number(ended.processId()) + "\npelidor\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n";
    for (const QByteArray& left : {endedText, QByteArray("not a lock file\n"), QByteArray()}) {
        pelidor::test::WriteFileBytes(InstanceLockPath(), left);
        EXPECT_FALSE(IsInstanceRunning()) << left.toStdString();
        EXPECT_FALSE(CheckForOtherCopy()) << left.toStdString();
        EXPECT_TRUE(pelidor::test::ReadFileBytes(InstanceLockPath()).startsWith(QByteArray::number(::getpid()) + '\n'));
        ReleaseSingleInstance();
    }
}

// Where the flock is free but the file names a copy that runs (its program under the name
// the file gives), that copy holds the lock.
TEST_F(SingleInstanceTest, AFileNamingARunningCopyCountsAsTaken)
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted(10000));
    const QByteArray prefix = QByteArray::number(sleeper.processId()) + '\n';
    const QByteArray hostLine = QSysInfo::machineHostName().toUtf8() + '\n';
    // Its program's name: the copy runs. Another name: the pid went to another program.
    pelidor::test::WriteFileBytes(InstanceLockPath(), prefix + "sleep\n" + hostLine);
    EXPECT_TRUE(IsInstanceRunning());
    EXPECT_TRUE(CheckForOtherCopy());
    pelidor::test::WriteFileBytes(InstanceLockPath(), prefix + "pelidor\n" + hostLine);
    EXPECT_FALSE(IsInstanceRunning());
    EXPECT_FALSE(CheckForOtherCopy());
    sleeper.kill();
    sleeper.waitForFinished(5000);
}

}  // namespace
