#include "platform/Files.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace pelidor;
using namespace pelidor::test;

namespace {

class SaveLeftovers : public EnvTest {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(Folder)); }

    // A file of the folder, last changed that many seconds from `Start`.
    void Make(const QString& name, int secondsFromStart) const { MakeAt(Folder + QLatin1Char('/') + name, secondsFromStart); }
    void MakeAt(const QString& path, int secondsFromStart) const
    {
        WriteFileBytes(path, "left");
        const timespec when{time_t(Start.toSecsSinceEpoch() + secondsFromStart), 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    QStringList Names() const
    {
        QStringList names = QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    const QString Folder = Env.ConfigFolder();
    const QStringList Stores = {QStringLiteral("settings.ini"), QStringLiteral("favorites.json"),
                                QStringLiteral("syncro-notes.json")};
    const QDateTime Start = QDateTime::currentDateTimeUtc().addSecs(-60);
};

}  // namespace

TEST_F(SaveLeftovers, OnlyOldFilesOfOurPatternGo)
{
    const QStringList gone = {"favorites.json.AbCdEf", "favorites.json.bad.part", "settings.ini.VbdiOE",
                              "syncro-notes.json.QWERTY"};
    for (const QString& name : gone)
        Make(name, -3600);
    const QStringList kept = {
        "settings.ini",            // the stores themselves
        "favorites.json.bad",      // and their kept copies
        "settings.ini.backup",     // six lower-case letters: a name a person gave
        "settings.ini.AbCdE",      // five letters
        "settings.ini.AbCd3f",     // a digit
        "settings.ini.AbCdEfG",    // seven letters
        "settings.iniAbCdEf",      // no dot
        "other.json.AbCdEf",       // not one of the named stores
        "pelidor.log",
    };
    for (const QString& name : kept)
        Make(name, -3600);
    Make(QStringLiteral("settings.ini.FrEshA"), 1);  // written after the start
    ASSERT_TRUE(QDir(Folder).mkdir(QStringLiteral("settings.ini.DiRect")));
    // A link of our pattern to an old file elsewhere: neither goes.
    MakeAt(Env.Path(QStringLiteral("target")), -3600);
    ASSERT_TRUE(QFile::link(Env.Path(QStringLiteral("target")), Folder + QStringLiteral("/favorites.json.LinkEd")));

    QStringList removed = RemoveSaveLeftovers(Folder, Stores, Start);
    removed.sort();
    EXPECT_EQ(removed, gone);
    QStringList expected = kept;
    expected << "settings.ini.FrEshA" << "settings.ini.DiRect" << "favorites.json.LinkEd";
    expected.sort();
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(QFileInfo::exists(Env.Path(QStringLiteral("target"))));

    EXPECT_EQ(RemoveSaveLeftovers(Folder, Stores, Start), QStringList());
}

TEST_F(SaveLeftovers, NothingGoesFromAFolderThatIsALinkOrAnotherUsers)
{
    Make(QStringLiteral("settings.ini.VbdiOE"), -3600);
    const QString link = Env.Path(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(Folder, link));
    EXPECT_EQ(RemoveSaveLeftovers(link, Stores, Start), QStringList());
    EXPECT_EQ(RemoveSaveLeftovers(Env.Path(QStringLiteral("missing")), Stores, Start), QStringList());
    EXPECT_EQ(Names(), QStringList({"settings.ini.VbdiOE"}));

    if (::chown(QFile::encodeName(Folder).constData(), 4242, 4242) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    EXPECT_EQ(RemoveSaveLeftovers(Folder, Stores, Start), QStringList());
    EXPECT_EQ(Names(), QStringList({"settings.ini.VbdiOE"}));
}

// ---- reading files from outside ---------------------------------------------------------------

TEST_F(EnvTest, ReadRegularFileReadsOnlyRegularFilesUpToTheLimit)
{
    const QString folder = Env.Path(QStringLiteral("outside"));
    WriteFileBytes(folder + "/ten", "0123456789");
    ASSERT_TRUE(QFile::link(folder + "/ten", folder + "/link-to-ten"));
    MakeHostileFile(folder + "/fifo", THostileFile::Fifo);
    MakeHostileFile(folder + "/zero", THostileFile::LinkToZero);

    struct Case {
        QString Path;
        qint64 Limit;
        QByteArray Bytes;   // what is read
        QString Error;      // or the end of the sentence that says why not
    };
    const QList<Case> cases = {
        {folder + "/ten", 10, "0123456789", {}},
        {folder + "/link-to-ten", 100, "0123456789", {}},  // a link to a regular file is read
        {folder + "/ten", 9, {}, "it is larger than 9 bytes."},
        {folder + "/fifo", 100, {}, "it is not a regular file."},
        {folder + "/zero", 100, {}, "it is not a regular file."},
        {folder, 100, {}, "it is not a regular file."},
        {folder + "/missing", 100, {}, "No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QByteArray bytes = "old";
        QString error;
        EXPECT_EQ(ReadRegularFile(c.Path, c.Limit, bytes, &error), c.Error.isEmpty());
        EXPECT_EQ(bytes, c.Bytes);
        if (!c.Error.isEmpty()) {
            EXPECT_EQ(error, QStringLiteral("Could not read %1: %2").arg(c.Path, c.Error));
        }
        EXPECT_EQ(ReadRegularFile(c.Path, c.Limit), c.Bytes);
    }

    // The start of a file: at most the bytes asked for, only of a regular file.
    EXPECT_EQ(ReadRegularFileStart(folder + "/ten", 2), QByteArray("01"));
    EXPECT_EQ(ReadRegularFileStart(folder + "/ten", 100), QByteArray("0123456789"));
    EXPECT_TRUE(ReadRegularFileStart(folder + "/fifo", 2).isEmpty());
    EXPECT_TRUE(ReadRegularFileStart(folder + "/zero", 2).isEmpty());

    // A file of /proc says its size is 0 and is still read to its end, within the limit.
    const QByteArray status = ReadRegularFile(QStringLiteral("/proc/self/status"), 1 << 20);
    EXPECT_TRUE(status.startsWith("Name:")) << status.left(40).toStdString();
    EXPECT_TRUE(ReadRegularFile(QStringLiteral("/proc/self/status"), 10).isEmpty());
}
