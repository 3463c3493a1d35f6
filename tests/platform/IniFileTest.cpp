/*
 * Checks that an INI file survives loading, editing and saving without losing content, and that
 * bad input cannot corrupt it. A test gets an IniFile either from bytes it writes under the test
 * environment's folder or straight from a string with FromText. It then reads or edits by section
 * and key, and compares the result exactly through Text. Tests that look at the disk call
 * UpdateFile first, since that is the step that saves the edits.
 */
#include "platform/IniFile.h"

#include "platform/Errors.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

class IniFileTest : public EnvTest {
protected:
    // Only forms the path. A test writes the file itself, or leaves it absent on purpose.
    QString PathOf(const QString& name) const { return Env.Path(name); }
};

TEST_F(IniFileTest, RoundTripKeepsOrderUnknownKeysAndComments)
{
    const QString path = PathOf(QStringLiteral("a.ini"));
    // The input mixes CRLF line ends, a key before the first header, padded text, a line without
    // an equals sign, and a second [zeta] that differs from [Zeta] only in case.
    WriteFileBytes(path, QByteArray("; top comment\r\n"
                                    "loose=1\r\n"
                                    "\r\n"
                                    "[Zeta]\r\n"
                                    "  b = two words  \r\n"
                                    "a=1\r\n"
                                    "# note\r\n"
                                    "no equals sign\r\n"
                                    "[Alpha]\r\n"
                                    "x=\r\n"
                                    "[zeta]\r\n"
                                    "c=3\r\n"));
    IniFile ini(path);
    // Keys before the first header belong to the section with the empty name. [zeta] joins Zeta
    // under the first spelling, so four groups of keys give three sections.
    EXPECT_EQ(ini.Sections(), (QStringList{QString(), QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    EXPECT_EQ(ini.Keys(QStringLiteral("ZETA")), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Zeta"), QStringLiteral("b"), QString()), QStringLiteral("two words"));
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("loose"), QString()), QStringLiteral("1"));
    // An empty value is a value, not the default.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Alpha"), QStringLiteral("x"), QStringLiteral("d")), QString());

    // Both names differ in case from the file, so this must change the existing a=1 where it
    // stands instead of adding a key.
    ini.WriteString(QStringLiteral("zeta"), QStringLiteral("A"), QStringLiteral("changed"));
    ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
    ini.WriteInteger(QStringLiteral("Alpha"), QStringLiteral("n"), -42);
    ini.UpdateFile();

    // Saving normalises the layout: LF line ends, no blanks around b or its value, and one empty
    // line between sections. c=3 moves up into Zeta, n goes to the end of Alpha, and New comes
    // last.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("; top comment\n"
                                              "loose=1\n"
                                              "\n"
                                              "[Zeta]\n"
                                              "b=two words\n"
                                              "a=changed\n"
                                              "# note\n"
                                              "no equals sign\n"
                                              "c=3\n"
                                              "\n"
                                              "[Alpha]\n"
                                              "x=\n"
                                              "n=-42\n"
                                              "\n"
                                              "[New]\n"
                                              "k=v\n"));
    // What was written reads back the same.
    EXPECT_EQ(IniFile(path).Text(), ini.Text());
}

TEST_F(IniFileTest, NamesIgnoreAsciiCaseOnly)
{
    IniFile ini = IniFile::FromText(QStringLiteral("[Server]\nToken=abc\nStra\u00DFe=1\n[\u00C4rger]\nk=v\n"));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("sErVeR")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("SERVER"), QStringLiteral("token")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("server"), QStringLiteral("TOKEN"), QString()), QStringLiteral("abc"));
    // Non-ASCII letters are compared exactly.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("\u00E4rger")));
    // Full Unicode upper-casing turns the sharp s into SS, so a comparison built on it would
    // wrongly find this key.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Server"), QStringLiteral("STRASSE")));
    // Writing through another case updates the existing key and keeps its spelling.
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("TOKEN"), QStringLiteral("new"));
    EXPECT_EQ(ini.Keys(QStringLiteral("Server")).first(), QStringLiteral("Token"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Server"), QStringLiteral("Token"), QString()), QStringLiteral("new"));
}

TEST_F(IniFileTest, IntegersAndBooleans)
{
    const IniFile ini = IniFile::FromText(QStringLiteral(
        "[S]\nplain=42\nsigned=+7\nneg=-2147483648\nbig=2147483648\nhex=0x10\nword=true\nblank=\nspace= 5 \nzero=0\nfrac=1.5\n"));
    // The default -9 is not among the stored numbers, so getting it back means the text was
    // refused or the key is missing. The lowest int is spelled as a subtraction because 2147483648
    // alone does not fit an int.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"plain", 42}, {"signed", 7}, {"neg", -2147483647 - 1}, {"big", -9}, {"hex", -9}, {"word", -9},
                 {"blank", -9}, {"space", 5}, {"zero", 0}, {"frac", -9}, {"missing", -9}};
    // big is one above the largest int and must give the default, not wrap round to a negative
    // number. Blanks around 5 and a leading plus are accepted; hex and fractions are not.
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QString::fromLatin1(c.key), -9), c.expected) << c.key;
    // The default is the opposite of the expected answer, so the result must come from the stored
    // number: 42 is true, 0 is false.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("plain"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("zero"), true));
    // The word true is not a number, so the default decides; trying both defaults proves it.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("word"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("word"), false));
    IniFile out = IniFile::FromText(QString());
    out.WriteBool(QStringLiteral("S"), QStringLiteral("on"), true);
    out.WriteBool(QStringLiteral("S"), QStringLiteral("off"), false);
    EXPECT_EQ(out.Text(), QStringLiteral("[S]\non=1\noff=0\n"));
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection)
{
    IniFile ini = IniFile::FromText(QStringLiteral("[A]\nk=1\nother=2\nK=dup\n[B]\nx=1\n"));
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("K"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("k")));  // every copy goes
    ini.EraseSection(QStringLiteral("b"));
    // Deleting from an absent section does nothing, and must not create that section either.
    ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("k"));
    EXPECT_EQ(ini.Text(), QStringLiteral("[A]\nother=2\n"));
}

TEST_F(IniFileTest, ValuesCannotAddLines)
{
    IniFile ini = IniFile::FromText(QString());
    // A CR LF pair becomes one blank, as does a single LF, so the would-be header and Token stay
    // part of k's value.
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[Server]\nToken=x"));
    EXPECT_EQ(ini.Text(), QStringLiteral("[S]\nk=a [Server] Token=x\n"));
    EXPECT_EQ(IniFile::FromText(ini.Text()).Sections(), QStringList{QStringLiteral("S")});
    // Names are refused, not mended as values are: an equals sign in a key or a line break in a
    // section name would change how the line is read back.
    EXPECT_THROW(ini.WriteString(QStringLiteral("S"), QStringLiteral("a=b"), QString()), Exception);
    EXPECT_THROW(ini.WriteString(QStringLiteral("S\nT"), QStringLiteral("a"), QString()), Exception);
}

TEST_F(IniFileTest, Utf8WithByteOrderMarkIsReadAndWrittenWithout)
{
    const QString path = PathOf(QStringLiteral("bom.ini"));
    // A hex escape takes in every hex digit that follows. These end correctly because the next
    // characters, a bracket and an r, are not hex digits.
    WriteFileBytes(path, QByteArray("\xEF\xBB\xBF[Caf\xC3\xA9]\nname=J\xC3\xBCrgen\n"));
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Caf\u00E9"), QStringLiteral("name"), QString()), QStringLiteral("J\u00FCrgen"));
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[Caf\xC3\xA9]\nname=J\xC3\xBCrgen\n"));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndUnreadableFileRaises)
{
    const IniFile missing(PathOf(QStringLiteral("none/x.ini")));
    EXPECT_TRUE(missing.Sections().isEmpty());
    EXPECT_EQ(missing.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));

    // A folder at the file's path exists but cannot be read as a file, which forces the error
    // without touching permissions.
    const QString folder = PathOf(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        IniFile ini(folder);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().contains(folder)) << e.Message().toStdString();
    }
}

TEST_F(IniFileTest, UpdateFileReplacesWholeAndDoesNotCreateTheFolder)
{
    const QString path = PathOf(QStringLiteral("w.ini"));
    WriteFileBytes(path, QByteArray("[Old]\nk=1\n"));
    IniFile ini(path);
    ini.EraseSection(QStringLiteral("Old"));
    ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("2"));
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[New]\nk=2\n"));
    // The pattern also matches longer names that begin with w.ini, so a leftover named after the
    // target would show up in the list.
    EXPECT_EQ(QDir(Env.Root()).entryList(QStringList{QStringLiteral("w.ini*")}, QDir::Files),
              QStringList{QStringLiteral("w.ini")});  // no temporary file left

    // Loading and editing work although the folder is absent; the error comes only when saving,
    // and the failed save must not leave the folder behind.
    IniFile nowhere(PathOf(QStringLiteral("missing-folder/x.ini")));
    nowhere.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_THROW(nowhere.UpdateFile(), EFileError);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("missing-folder"))));
}
