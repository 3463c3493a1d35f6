// The elevated start without root: a stand-in pkexec in a stand-in system folder records
// its arguments and either ends with a code or runs the command it was given as this
// user (with the copy folder made in a temporary folder in place of /root), so that the
// copy, its check and what finally runs can be seen.

#include "app/install/Elevation.h"
#include "app/update/ReleaseSignature.h"
#include "platform/Env.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

class Elevation : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        FOldPath = qgetenv("PATH");
        FOldDisplay = qgetenv("DISPLAY");
        // qgetenv gives an empty array both for an unset variable and for an empty one, so this
        // flag lets TearDown unset DISPLAY instead of leaving it set to nothing.
        FHadDisplay = qEnvironmentVariableIsSet("DISPLAY");
        QDir().mkpath(Env.Path(QStringLiteral("system")));
        QDir().mkpath(Env.Path(QStringLiteral("rootfolder")));
        // A pkexec on PATH is never the one that runs.
        MakeExecutable(Env.Path(QStringLiteral("path/pkexec")), "#!/bin/sh\nexit 0\n");
        qputenv("PATH", QFile::encodeName(Env.Path(QStringLiteral("path"))));
        qputenv("DISPLAY", ":42");
        // The real folders stay in the list because env, sh and true are the machine's own
        // programs in these tests; only pkexec is replaced.
        Env::testing::SetSystemProgramFolders(
            {Env.Path(QStringLiteral("system")), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        pelidor::testing::SetElevatedCopyParent(Env.Path(QStringLiteral("rootfolder")));
        Program = Env.Path(QStringLiteral("Downloads/pelidor"));
        // Writes one line for each argument, with $0 first, so the first line tells under which
        // path the program was started: its own or the copy's.
        MakeExecutable(Program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + Marker() + "\"\n");
    }
    void TearDown() override
    {
        // The environment and both hooks belong to the whole process, so a value left here would
        // reach the tests that run later.
        qputenv("PATH", FOldPath);
        if (FHadDisplay)
            qputenv("DISPLAY", FOldDisplay);
        else
            qunsetenv("DISPLAY");
        Env::testing::SetSystemProgramFolders({});
        pelidor::testing::SetElevatedCopyParent({});
    }
    static void MakeExecutable(const QString& path, const QByteArray& text)
    {
        WriteFileBytes(path, text);
        // Replaces the whole set of permissions: the owner may read, write and run the file,
        // nobody else may do anything.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray Marker() const { return QFile::encodeName(Env.Path(QStringLiteral("ran.txt"))); }
    QByteArray ArgsFile() const { return QFile::encodeName(Env.Path(QStringLiteral("args.bin"))); }
    // The stand-in pkexec: records its arguments, then ends with the code, or (code < 0)
    // runs what follows its first argument, after doing `before` (a swap of the file).
    void FakePkexec(int code, const QByteArray& before = {})
    {
        // printf repeats its format for each argument. NUL ends each one because an argument
        // cannot contain it, while the script passed after -c may well hold newlines.
        QByteArray text = "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + ArgsFile() + "\"\n";
        // With a code, nothing after pkexec runs. With -1, shift drops --disable-internal-agent,
        // and exec puts the command in the shell's place, so the command's own exit code is what
        // the caller gets.
        if (code >= 0)
            text += "exit " + QByteArray::number(code) + "\n";
        else
            text += before + "\nshift\nexec \"$@\"\n";
        MakeExecutable(Env.Path(QStringLiteral("system/pkexec")), text);
    }
    QStringList Recorded() const
    {
        QStringList list;
        // Empty parts are kept, since the two empty checker arguments count as positions: "a", "",
        // "b" is stored as a, NUL, NUL, b, NUL and splits into four parts, the last of them
        // surplus.
        for (const QByteArray& part : ReadFileBytes(Env.Path(QStringLiteral("args.bin"))).split('\0'))
            list << QString::fromUtf8(part);
        list.removeLast();  // after the last NUL
        return list;
    }
    QStringList Ran() const
    {
        // Skipping empty parts drops the piece after the final newline, but would also hide an
        // empty argument.
        return QString::fromUtf8(ReadFileBytes(Env.Path(QStringLiteral("ran.txt")))).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList CopyFolders() const
    {
        // Hidden is needed because the copy's folder has a name starting with a dot; without it a
        // folder left behind would go unseen and the isEmpty checks would still pass.
        return QDir(Env.Path(QStringLiteral("rootfolder"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static QString Sha256(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    QString Program;

private:
    QByteArray FOldPath, FOldDisplay;
    bool FHadDisplay = false;
};

}  // namespace

TEST_F(Elevation, TheCommandNamesItsProgramsByPathAndCopiesTheFileBeforeCheckingAndRunningIt)
{
    QString error;
    EXPECT_FALSE(RunThroughPkexec(Program, {QStringLiteral("--install")}, &error));
    EXPECT_EQ(error, QStringLiteral("pkexec is not installed, so administrator rights cannot be asked for"));

    FakePkexec(0);
    EXPECT_TRUE(RunThroughPkexec(Program, {QStringLiteral("--install")}, &error));
    const QStringList a = Recorded();
    // Positions are counted from -c because the number of variables handed to env may differ. At
    // least four entries come before it: the pkexec switch, env, DISPLAY and sh.
    const qsizetype c = a.indexOf(QStringLiteral("-c"));
    ASSERT_GE(c, 4) << a.join(u'|').toStdString();
    EXPECT_EQ(a[0], QStringLiteral("--disable-internal-agent"));
    EXPECT_EQ(a[1], Env::SystemProgram(QStringLiteral("env")));
    EXPECT_TRUE(a[1].startsWith(u'/'));
    EXPECT_EQ(a[2], QStringLiteral("DISPLAY=:42"));
    EXPECT_EQ(a[c - 1], Env::SystemProgram(QStringLiteral("sh")));
    EXPECT_TRUE(a[c - 1].startsWith(u'/'));
    // sh takes the first word after the script as $0 and the rest as $1 onwards: parent folder,
    // file, SHA-256, checker, version, then the program's own arguments. Without a checker its two
    // places stay empty, so that --install does not move up.
    EXPECT_EQ(a.mid(c + 2), QStringList({"pelidor-elevated", Env.Path(QStringLiteral("rootfolder")), Program,
                                         Sha256(ReadFileBytes(Program)), "", "", "--install"}));
    // The script copies, checks the copy, and runs the copy, in this order.
    const QString script = a[c + 1];
    const qsizetype copy = script.indexOf(QStringLiteral("cp -- \"$file\" \"$run\""));
    const qsizetype check = script.indexOf(QStringLiteral("sha256sum --check"));
    const qsizetype run = script.indexOf(QStringLiteral("\"$run\" \"$@\""));
    // indexOf gives -1 for missing text, so 0 <= copy < check < run proves that all three are
    // there as well as their order.
    EXPECT_GE(copy, 0);
    EXPECT_GT(check, copy);
    EXPECT_GT(run, check);
    EXPECT_FALSE(script.contains(QStringLiteral("\"$file\" \"$@\"")));

    const struct {
        int Code;
        const char* Error;
    } ends[] = {
        {126, "the administrator password was not given"},
        {127, "administrator rights were refused, or no program on this desktop can ask for them"},
    };
    for (const auto& end : ends) {
        FakePkexec(end.Code);
        EXPECT_FALSE(RunThroughPkexec(Program, {}, &error));
        EXPECT_EQ(error, QLatin1String(end.Error));
    }
    EXPECT_FALSE(RunThroughPkexec(Env.Path(QStringLiteral("missing")), {}, &error));
    EXPECT_EQ(error, Env.Path(QStringLiteral("missing")) + QStringLiteral(" could not be read"));
}

TEST_F(Elevation, WhatRunsIsTheCopyAndAFileSwappedDuringThePromptDoesNotRun)
{
    QString error;
    FakePkexec(-1);
    ASSERT_TRUE(RunThroughPkexec(Program, {QStringLiteral("--install"), QStringLiteral("two words")}, &error))
        << error.toStdString();
    const QStringList ran = Ran();
    // The path and two arguments; had "two words" been split at its space on the way, there would
    // be four lines.
    ASSERT_EQ(ran.size(), 3);
    EXPECT_TRUE(ran[0].startsWith(Env.Path(QStringLiteral("rootfolder/.pelidor-elevated.")))) << ran[0].toStdString();
    EXPECT_EQ(ran.mid(1), QStringList({"--install", "two words"}));
    EXPECT_TRUE(CopyFolders().isEmpty());  // removed once the copy ended

    // Swapped after this side took its SHA-256, while the password is typed.
    QFile::remove(Env.Path(QStringLiteral("ran.txt")));
    FakePkexec(-1, "printf '#!/bin/sh\\necho swapped > \"%s\"\\n' \"" + Marker() + "\" > \"" +
                       QFile::encodeName(Program) + "\"");
    EXPECT_FALSE(RunThroughPkexec(Program, {QStringLiteral("--install")}, &error));
    EXPECT_EQ(error, Program + QStringLiteral(" changed while administrator rights were asked for, so it was not "
                                              "started"));
    EXPECT_FALSE(QFile::exists(Env.Path(QStringLiteral("ran.txt"))));
    EXPECT_TRUE(ReadFileBytes(Program).contains("swapped"));  // the swap did happen
    EXPECT_TRUE(CopyFolders().isEmpty());
}

TEST_F(Elevation, OnlyAFileThatRootAloneMayChangeRunsWhereItIs)
{
    // With no folder to copy into, a file of the user's cannot run, a system program can.
    pelidor::testing::SetElevatedCopyParent(Env.Path(QStringLiteral("missing")));
    FakePkexec(-1);
    QString error;
    EXPECT_FALSE(RunThroughPkexec(Program, {}, &error));
    EXPECT_EQ(error, Program + QStringLiteral(" could not be copied to a folder of the administrator's own"));
    EXPECT_FALSE(QFile::exists(Env.Path(QStringLiteral("ran.txt"))));
    // No copy can be made here, so success means that the program ran from its own place.
    EXPECT_TRUE(RunThroughPkexec(Env::SystemProgram(QStringLiteral("true")), {}, &error)) << error.toStdString();
}

TEST_F(Elevation, AnUpdateIsNotStartedWhenItsCheckerIsNotTheAdministratorsAlone)
{
    // The checker would say yes, but it lies in a folder this user owns: it never runs.
    MakeExecutable(Env.Path(QStringLiteral("opt/pelidor")), "#!/bin/sh\ntouch \"" +
                                                                QFile::encodeName(Env.Path(QStringLiteral("checked"))) +
                                                                "\"\nexit 0\n");
    FakePkexec(-1);
    QString error;
    EXPECT_FALSE(RunThroughPkexec(Program, {QStringLiteral("--update")}, &error,
                                  {Env.Path(QStringLiteral("opt/pelidor")), QStringLiteral("0.2.0")}));
    EXPECT_EQ(error, Program + QStringLiteral(" is not signed with the Pelidorion release key for version 0.2.0, so it "
                                              "was not started"));
    // The checker's only trace is this file, so its absence shows that the refusal came without
    // asking it.
    EXPECT_FALSE(QFile::exists(Env.Path(QStringLiteral("checked"))));
    EXPECT_FALSE(QFile::exists(Env.Path(QStringLiteral("ran.txt"))));
    const QStringList a = Recorded();
    // Counted from -c: script +1, $0 +2, parent folder +3, file +4, SHA-256 +5, checker +6,
    // version +7.
    EXPECT_EQ(a.mid(a.indexOf(QStringLiteral("-c")) + 6, 2),
              QStringList({Env.Path(QStringLiteral("opt/pelidor")), "0.2.0"}));
}

TEST_F(Elevation, TheReleaseCheckSwitchAnswersForTheSignedVersionOnly)
{
    QByteArray publicKey, secretKey;
    NewReleaseKeyPair(&publicKey, &secretKey);
    pelidor::testing::SetReleasePublicKey(publicKey);
    const QString file = Env.Path(QStringLiteral("copy"));
    WriteFileBytes(file, SignReleaseBytes("program", QStringLiteral("0.2.0"), secretKey));
    const QByteArray path = QFile::encodeName(file);
    // Taken by value, so the arrays are writable and outlive the pointers in argv during the call.
    const auto check = [&](std::vector<QByteArray> args) {
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        return RunReleaseCheck(int(argv.size()), argv.data());
    };
    // 0 means signed for this very version, 1 means refused, which includes a file that is
    // missing, and -1 means that the arguments are not a complete --check-release call.
    EXPECT_EQ(check({"pelidor", "--check-release", path, "0.2.0"}), 0);
    EXPECT_EQ(check({"pelidor", "--check-release", path, "0.1.9"}), 1);
    EXPECT_EQ(check({"pelidor", "--check-release", path + ".missing", "0.2.0"}), 1);
    EXPECT_EQ(check({"pelidor", "--check-release", path}), -1);
    EXPECT_EQ(check({"pelidor", "--install"}), -1);
    WriteFileBytes(file, "program");
    EXPECT_EQ(check({"pelidor", "--check-release", path, "0.2.0"}), 1);
    // TearDown does not reset this key, so the test does it itself.
    pelidor::testing::SetReleasePublicKey({});
}
