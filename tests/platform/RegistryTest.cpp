/*
 * Checks a registry kept in INI files, one for the user and one for the machine, with key paths as
 * section names. The tests write through the Registry functions, then look both at what these read
 * back and at the files on disk. The fixture moves the machine's file under the temporary folder,
 * so both roots can be written without touching the system.
 */
#include "platform/Env.h"
#include "platform/Errors.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace pelidor;
using namespace pelidor::Registry;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

const QString kKey = QStringLiteral("Software\\Quorvane\\Pelidor");
const QString kApps = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QVN Pelidor");

class RegistryTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override { qputenv("PELIDOR_SYSTEM_ROOT", QFile::encodeName(Env.Path(QStringLiteral("root")))); }
    // The variable belongs to the whole process and would otherwise point later tests at this
    // test's folder.
    void TearDown() override { qunsetenv("PELIDOR_SYSTEM_ROOT"); }
};

TEST_F(RegistryTest, ValuesLiveInTheirRootsFileWithKeyPathsAsSections)
{
    EXPECT_EQ(FileOf(TRoot::CurrentUser), Env.ConfigFolder() + QStringLiteral("/registry.ini"));
    EXPECT_EQ(FileOf(TRoot::LocalMachine), Env.Path(QStringLiteral("root/etc/xdg/Quorvane/Pelidor/registry.ini")));

    WriteText(TRoot::LocalMachine, kApps, QStringLiteral("DisplayVersion"), QStringLiteral("0.1.255"));
    WriteNumber(TRoot::LocalMachine, kApps, QStringLiteral("NoModify"), 1);
    // Text that starts with digits but is no number: read as a number below, it must give nothing
    // rather than 12.
    WriteText(TRoot::CurrentUser, kKey, QStringLiteral("RemoveSize"), QStringLiteral("12x"));
    // Comparing the bytes fixes the format: backslashes and spaces in the section name stay
    // unescaped, and values keep the order in which they were written.
    EXPECT_EQ(ReadFileBytes(FileOf(TRoot::LocalMachine)),
              QByteArray("[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QVN Pelidor]\n"
                         "DisplayVersion=0.1.255\nNoModify=1\n"));
    // Each root keeps its own keys; names are found without regard to case.
    EXPECT_FALSE(KeyExists(TRoot::CurrentUser, kApps));
    EXPECT_EQ(ReadText(TRoot::LocalMachine, kApps.toUpper(), QStringLiteral("displayversion")), QStringLiteral("0.1.255"));
    EXPECT_EQ(ReadNumber(TRoot::LocalMachine, kApps, QStringLiteral("NoModify")), 1);
    EXPECT_EQ(ReadNumber(TRoot::CurrentUser, kKey, QStringLiteral("RemoveSize")), std::nullopt);
    EXPECT_EQ(ReadText(TRoot::CurrentUser, kKey, QStringLiteral("Missing")), std::nullopt);
}

TEST_F(RegistryTest, DeletingTakesKeysBelowAndNeverMakesWhatIsMissing)
{
    // Deleting from a root that has no file yet must succeed quietly and leave no empty file
    // behind.
    DeleteValue(TRoot::CurrentUser, kKey, QStringLiteral("AskAutoStart"));
    DeleteKey(TRoot::CurrentUser, kKey);
    EXPECT_FALSE(QFileInfo::exists(FileOf(TRoot::CurrentUser)));

    // A key without values still counts as existing, so it has to be stored in some form of its
    // own.
    CreateKey(TRoot::CurrentUser, kKey);
    EXPECT_TRUE(KeyExists(TRoot::CurrentUser, kKey));
    WriteText(TRoot::CurrentUser, kApps, QStringLiteral("DisplayName"), QStringLiteral("Pelidorion"));
    WriteText(TRoot::CurrentUser, kApps + QStringLiteral("\\Sub"), QStringLiteral("A"), QStringLiteral("1"));
    // This name begins with all of kApps, so a deletion that compared bare prefixes would take it
    // too. What lies below a key continues with a backslash.
    WriteText(TRoot::CurrentUser, kApps + QStringLiteral(" Other"), QStringLiteral("A"), QStringLiteral("1"));
    DeleteKey(TRoot::CurrentUser, kApps);
    EXPECT_FALSE(KeyExists(TRoot::CurrentUser, kApps));
    EXPECT_FALSE(KeyExists(TRoot::CurrentUser, kApps + QStringLiteral("\\Sub")));
    EXPECT_TRUE(KeyExists(TRoot::CurrentUser, kApps + QStringLiteral(" Other")));  // a sibling, not below
    EXPECT_TRUE(KeyExists(TRoot::CurrentUser, kKey));
}

TEST_F(RegistryTest, AFileThatCannotBeReadRaisesAndIsNeverReplaced)
{
    // A folder in the file's place cannot be read, even by root.
    QDir().mkpath(FileOf(TRoot::LocalMachine));
    EXPECT_THROW(ReadText(TRoot::LocalMachine, kApps, QStringLiteral("DisplayVersion")), EFileError);
    // Writing one value has to keep the others in the file, so a write fails when the present
    // contents cannot be read.
    EXPECT_THROW(WriteText(TRoot::LocalMachine, kApps, QStringLiteral("DisplayVersion"), QStringLiteral("1")), EFileError);
    EXPECT_TRUE(QFileInfo(FileOf(TRoot::LocalMachine)).isDir());

    // Permission bits do not stop root from reading, so the rest would prove nothing there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteText(TRoot::CurrentUser, kKey, QStringLiteral("InstallDeclinedFolders"), QStringLiteral("/a"));
    const QByteArray before = ReadFileBytes(FileOf(TRoot::CurrentUser));
    // The file can still be written but not read: a write that took it for empty would go through
    // and lose InstallDeclinedFolders.
    QFile::setPermissions(FileOf(TRoot::CurrentUser), QFileDevice::WriteOwner);
    EXPECT_THROW(ReadText(TRoot::CurrentUser, kKey, QStringLiteral("InstallDeclinedFolders")), EFileError);
    EXPECT_THROW(WriteText(TRoot::CurrentUser, kKey, QStringLiteral("AskAutoStart"), QStringLiteral("1")), EFileError);
    // Reading is allowed again so that the final comparison can see the bytes.
    QFile::setPermissions(FileOf(TRoot::CurrentUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(ReadFileBytes(FileOf(TRoot::CurrentUser)), before);
}

}  // namespace
