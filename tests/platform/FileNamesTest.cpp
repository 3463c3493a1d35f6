// File names by their bytes: a name that is not UTF-8 is found, told apart from a folder and
// read through its text form, where Qt's own conversion loses it.

#include "platform/FileNames.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pelidor;
using namespace pelidor::test;

class FileNamesTest : public EnvTest {};

TEST_F(FileNamesTest, ANameThatIsNotUtf8IsFoundAndReadByItsOwnBytes)
{
    const QByteArray folder = QFile::encodeName(Env.Root());
    const QString odd = DecodeFileName((folder + "/Bericht \xFF\xE9.txt").toStdString());
    const QString oddFolder = DecodeFileName((folder + "/Ordner \x80").toStdString());
    WriteFileBytes(odd, "twelve bytes");
    ASSERT_EQ(::mkdir(EncodeFileName(oddFolder).constData(), 0700), 0);
    ASSERT_EQ(EncodeFileName(odd), folder + "/Bericht \xFF\xE9.txt");
    // What Qt makes of the name is another name.
    EXPECT_FALSE(QFileInfo::exists(odd));

    const TPathFacts file = PathFacts(odd);
    EXPECT_TRUE(file.Exists && file.IsFile && !file.IsFolder);
    EXPECT_EQ(file.Size, 12);
    EXPECT_TRUE(file.Modified.isValid());
    EXPECT_TRUE(IsFolderPath(oddFolder));
    EXPECT_FALSE(IsFilePath(oddFolder));
    QFile reader;
    ASSERT_TRUE(OpenForReading(reader, odd));
    EXPECT_EQ(reader.readAll(), QByteArray("twelve bytes"));

    const TPathFacts gone = PathFacts(odd + QStringLiteral(".old"));
    EXPECT_FALSE(gone.Exists || gone.IsFile || gone.IsFolder);
    EXPECT_EQ(gone.Size, -1);
    EXPECT_FALSE(PathExists(QString()));
    QFile none;
    EXPECT_FALSE(OpenForReading(none, odd + QStringLiteral(".old")));
}
