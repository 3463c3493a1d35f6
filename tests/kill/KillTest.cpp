// Kills the child program while it saves a store, again and again, at moments drawn
// from a seeded generator. After every kill the next start of the child must read the
// store as the old or the new content, never as missing, cut or mixed, and never set
// it aside as unreadable.

#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <iostream>
#include <random>
#include <thread>

namespace {

using pelidor::test::TempEnv;

constexpr int kKills = 200;

struct KillCase {
    const char* Store;  // the child's name of the store
    const char* File;   // the file's name, for the counts
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.Store; }

class KillTest : public ::testing::TestWithParam<KillCase> {
protected:
    void SetUp() override
    {
        for (const char* folder : {"cache", "state", "runtime", "tmp"})
            QDir(Env.Root()).mkpath(QLatin1String(folder));
        QFile::setPermissions(Env.Path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Env.Home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Env.Path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Env.Path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Env.Path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), Env.Path(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Env.Path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TMPDIR"), Env.Path(QStringLiteral("tmp")));
        Child.setProcessEnvironment(env);
        Child.setProgram(QStringLiteral(PELIDOR_KILL_CHILD));
    }

    // Starts the child and returns its next line (empty when it ended or took too long).
    void Start(const char* mode)
    {
        Child.setArguments({QLatin1String(GetParam().Store), QLatin1String(mode)});
        Child.start();
        ASSERT_TRUE(Child.waitForStarted(10000)) << Child.errorString().toStdString();
    }
    QByteArray Line()
    {
        while (!Child.canReadLine())
            if (!Child.waitForReadyRead(30000))
                return QByteArray();
        return Child.readLine().trimmed();
    }
    QString Failure() { return QString::fromLocal8Bit(Child.readAllStandardError()); }

    // The files below the root whose names end in the suffix.
    QStringList Files(const QString& suffix)
    {
        QStringList found;
        QDirIterator it(Env.Root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(suffix))
                found << QDir(Env.Root()).relativeFilePath(path);
        }
        return found;
    }

    TempEnv Env;
    QProcess Child;
};

TEST_P(KillTest, EveryKillLeavesTheOldOrTheNewContent)
{
    const KillCase store = GetParam();
    const std::uint32_t seed = 20261213u + std::uint32_t(qHash(QLatin1String(store.Store), 0));
    SCOPED_TRACE(testing::Message() << "store " << store.Store << ", seed " << seed);
    std::mt19937 random(seed);
    int reads[2] = {};

    for (int kill = 0; kill <= kKills; ++kill) {
        const bool last = kill == kKills;
        Start(last ? "check" : "loop");
        const QByteArray read = Line();
        if (kill == 0) {
            ASSERT_EQ(read, "read none") << Failure().toStdString();
        } else {
            ASSERT_TRUE(read == "read A" || read == "read B")
                << "after kill " << kill << ": " << read.constData() << " " << Failure().toStdString();
            ++reads[read == "read B"];
        }
        if (last)
            break;
        const QByteArray ready = Line();
        ASSERT_TRUE(ready.startsWith("ready ")) << ready.constData() << " " << Failure().toStdString();
        // A moment somewhere in the next three saves.
        const long perSave = std::max(1L, ready.mid(6).toLong());
        std::uniform_int_distribution<long> moment(0, 3 * perSave);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ASSERT_EQ(Child.state(), QProcess::Running) << "the child ended by itself: " << Failure().toStdString();
        Child.kill();
        ASSERT_TRUE(Child.waitForFinished(10000));
    }
    // The checking child may have ended while its line was read (waitForFinished then answers false).
    ASSERT_TRUE(Child.state() == QProcess::NotRunning || Child.waitForFinished(10000));

    EXPECT_EQ(Files(QStringLiteral(".bad")), QStringList()) << "a reader found the store unusable";
    EXPECT_GT(reads[0], 0);
    EXPECT_GT(reads[1], 0);
    QStringList left;
    for (const QString& file : Files(QString()))
        if (QFileInfo(file).fileName().contains(QLatin1String(store.File) + QLatin1Char('.')))
            left << file;
    std::cout << "kill test " << store.Store << ": " << kKills << " kills, read " << reads[0] << " A and " << reads[1]
              << " B, " << left.size() << " temporary files left\n";
}

// A symbolic link at the store's name, to a file outside the program's folders: the save
// puts a regular file with the new content at the name and leaves the outside file alone.
TEST_P(KillTest, ASaveReplacesALinkAtTheNameAndNeverWritesThroughIt)
{
    Start("link");
    const QByteArray linked = Line();
    ASSERT_EQ(linked.toStdString(), "link kept out") << Failure().toStdString();
    ASSERT_TRUE(Child.waitForFinished(10000));
    Start("check");
    EXPECT_EQ(Line().toStdString(), "read B") << Failure().toStdString();
    ASSERT_TRUE(Child.state() == QProcess::NotRunning || Child.waitForFinished(10000));
}

INSTANTIATE_TEST_SUITE_P(Stores, KillTest,
                         ::testing::Values(KillCase{"settings", "settings.ini"}, KillCase{"favorites", "favorites.json"},
                                           KillCase{"branch-db", "pelidor-db.json"}, KillCase{"notes", "demo-notes.json"},
                                           KillCase{"screenconnect-machines", "screenconnect.json"},
                                           KillCase{"screenconnect-links", "screenconnect-links.json"},
                                           KillCase{"syncro-cache", "syncro-cache.bin"},
                                           KillCase{"bitlocker-status", "bitlocker-status.json"},
                                           KillCase{"next-visit", "next-visit.json"},
                                           KillCase{"profile-copy", "documents.json"},
                                           KillCase{"profile-file", "pelidor-profile.json"},
                                           KillCase{"apps-file", "pelidor-apps.json"},
                                           KillCase{"this-computer", "this-computer.ini"},
                                           KillCase{"style", "-pelidor4.style"},
                                           KillCase{"computer-windows", "computer-windows.ini"},
                                           KillCase{"registry", "registry.ini"},
                                           KillCase{"file-passwords", "file-passwords.json"},
                                           KillCase{"file-index", "file-index.dat"},
                                           KillCase{"watched-folders", "watched-folders.txt"},
                                           KillCase{"tools", "tools.ini"}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             QString name = QLatin1String(info.param.Store);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

}  // namespace
