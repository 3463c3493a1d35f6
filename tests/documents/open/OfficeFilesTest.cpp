/*
 * These tests cover four things: whether a file is in use, whether it is encrypted, the file of
 * saved passwords, and opening a document with a password through a fake Office. Checks and
 * openings answer through callbacks, so the fixture's helpers wait until an answer has arrived.
 * The password tests share the file at PasswordsFileName() and often read or write its bytes
 * directly, to pin the format apart from the code that loads it. The opening tests compare the
 * fake's journal, the recorded sleeps and the log.
 */
#include "documents/open/OfficeFiles.h"

#include "core/Basics.h"
#include "core/Secrets.h"
#include "support/OfficeFake.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelidor;
using pelidor::test::FakeOffice;
using pelidor::test::kCompoundHead;

namespace {

// A child process that holds an fcntl write lock on the file until it is let go.
class LockHolder {
public:
    // The lock has to belong to another process, because fcntl locks do not conflict within one
    // process and a check made by the test itself would not notice its own. FReady brings back
    // whether the child got the lock; FRelease tells the child to end.
    explicit LockHolder(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        // When a pipe cannot be made no child is started, and Locked() stays false.
        if (::pipe(FReady) != 0 || ::pipe(FRelease) != 0)
            return;
        FChild = ::fork();
        // The child first closes its own copy of FRelease's write end. With that copy open, its
        // read below would not see the end of the pipe when the parent closes its side.
        if (FChild == 0) {
            ::close(FRelease[1]);
            const int fd = ::open(name.constData(), O_RDWR);
            // The empty braces set start and length to 0, which together with SEEK_SET covers the
            // whole file, however long it grows.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // F_SETLK does not wait: if the lock is taken already, the child reports '0' at once.
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
            (void)!::write(FReady[1], &ok, 1);
            // The child rests in this read until the parent closes the pipe. It then leaves
            // through _exit, which skips the exit handlers and static destructors copied from the
            // test program, and its end releases the lock.
            char c;
            (void)!::read(FRelease[0], &c, 1);
            ::_exit(0);
        }
        // This read blocks until the child has reported, so the lock is in place when the
        // constructor returns. Without a report the '0' stands.
        char ok = '0';
        (void)!::read(FReady[0], &ok, 1);
        FLocked = ok == '1';
    }
    // Closing the write end ends the child's read, and waitpid returns after the child is gone.
    // The lock is therefore released by the time the destructor is done, which the check right
    // after the holder's block relies on.
    ~LockHolder()
    {
        ::close(FRelease[1]);
        if (FChild > 0)
            ::waitpid(FChild, nullptr, 0);
        ::close(FReady[0]);
        ::close(FReady[1]);
        ::close(FRelease[0]);
    }
    bool Locked() const { return FLocked; }

private:
    int FReady[2] = {-1, -1};
    int FRelease[2] = {-1, -1};
    pid_t FChild = -1;
    bool FLocked = false;
};

class OfficeFilesTest : public test::OfficeTest {
protected:
    // The default bytes start like a zip package, so a file touched without bytes of its own does
    // not look encrypted.
    QString Touch(const QString& relative, const QByteArray& bytes = "PK\x03\x04 plain package")
    {
        const QString path = Env.Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::WriteFileBytes(path, bytes);
        return path;
    }
    // Answers a check through its thread and the UI queue.
    template <class Start>
    bool Answer(Start&& start, const QString& path)
    {
        // The optional tells "no answer yet" from an answer of false. If the wait runs out, the
        // expectation fails and false is returned.
        std::optional<bool> answer;
        start(NewAlive(), path, [&](bool value) { answer = value; });
        EXPECT_TRUE(test::WaitUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }
    // Runs a password opening and waits for its outcome.
    QString OpenWithPassword(const QString& path, const QString& password)
    {
        // An empty text means success here, so a wait that runs out returns a text of its own and
        // cannot pass for a successful opening.
        std::optional<QString> outcome;
        StartOpenWithPassword(nullptr, path, password, [&](const QString& text) { outcome = text; });
        EXPECT_TRUE(test::WaitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(QStringLiteral("(nothing delivered)"));
    }
};

TEST(OfficeKinds, PasswordAppFollowsTheExtensionInAnyCase)
{
    // Presentations and templates such as .xltx have no password app. In the last row .xlsx
    // belongs to the folder, and the extension is taken from the file name alone.
    const std::pair<const char*, TPasswordApp> cases[] = {
        {"/d/a.xls", TPasswordApp::paExcel},  {"/d/a.XLSX", TPasswordApp::paExcel}, {"/d/a.xlsm", TPasswordApp::paExcel},
        {"/d/a.xlsb", TPasswordApp::paExcel}, {"/d/a.Doc", TPasswordApp::paWord},   {"/d/a.docx", TPasswordApp::paWord},
        {"/d/a.docm", TPasswordApp::paWord},  {"/d/a.pptx", TPasswordApp::paNone},  {"/d/a.xltx", TPasswordApp::paNone},
        {"/d.xlsx/a", TPasswordApp::paNone},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(PasswordAppOf(QString::fromUtf8(path)), kind) << path;
}

// ---- in use and protected -------------------------------------------------------------

TEST_F(OfficeFilesTest, InUseWhenAnotherProcessHoldsALockOrALockFileLiesBeside)
{
    // Budget is tested with a real lock, while Free first shows that an ordinary file answers no.
    const QString locked = Touch(QStringLiteral("docs/Budget.xlsx"));
    const QString free = Touch(QStringLiteral("docs/Free.xlsx"));
    EXPECT_FALSE(Answer(StartCheckInUse, free));
    {
        LockHolder holder(locked);
        ASSERT_TRUE(holder.Locked());
        EXPECT_TRUE(Answer(StartCheckInUse, locked));
    }
    // The holder's child has ended, so the same file must answer no again; nothing of the lock is
    // remembered.
    EXPECT_FALSE(IsFileInUse(locked));

    // Two styles of lock file count: "~$" before the name, and ".~lock." before it with "#"
    // behind. Free.xlsx answered no above, so it is the new neighbour that changes the answer.
    Touch(QStringLiteral("docs/~$Free.xlsx"));
    EXPECT_TRUE(IsFileInUse(free));
    const QString letter = Touch(QStringLiteral("docs/Letter.docx"));
    Touch(QStringLiteral("docs/.~lock.Letter.docx#"));
    EXPECT_TRUE(IsFileInUse(letter));

    // A missing file and a folder answer no, also with a lock file beside the missing one.
    Touch(QStringLiteral("docs/~$Gone.xlsx"));
    EXPECT_FALSE(Answer(StartCheckInUse, Env.Path(QStringLiteral("docs/Gone.xlsx"))));
    EXPECT_FALSE(IsFileInUse(Env.Path(QStringLiteral("docs"))));
}

TEST_F(OfficeFilesTest, OnlyAnEncryptedPackageIsProtected)
{
    // A file is protected when it has the compound head and a newer extension, whose plain form is
    // a zip package. Old .xls and .doc files are compound files anyway, so their head says nothing
    // about encryption. The head alone is enough, as "enc.XLSX" shows, but its first seven bytes
    // are not.
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Compound;
        bool Protected;
    } cases[] = {
        {"enc.docx", kCompoundHead + "rest", true, true},
        {"enc.XLSX", kCompoundHead, true, true},
        {"enc.xlsb", kCompoundHead + "x", true, true},
        {"plain.docx", "PK\x03\x04 rest", false, false},
        {"old.xls", kCompoundHead + "rest", true, false},
        {"old.doc", kCompoundHead + "rest", true, false},
        {"short.xlsx", kCompoundHead.left(7), false, false},
        {"empty.docm", "", false, false},
    };
    for (const auto& c : cases) {
        const QString path = Touch(QString::fromUtf8(c.Name), c.Bytes);
        EXPECT_EQ(IsCompoundFile(path), c.Compound) << c.Name;
        EXPECT_EQ(Answer(StartCheckProtected, path), c.Protected) << c.Name;
    }
    // A missing file also gets an answer, and it is no.
    EXPECT_FALSE(Answer(StartCheckProtected, Env.Path(QStringLiteral("missing.xlsx"))));
}

TEST_F(OfficeFilesTest, AnswersOfADeadTokenAreDropped)
{
    const QString path = Touch(QStringLiteral("enc.docx"), kCompoundHead);
    IAlivePtr token = NewAlive();
    bool dead = false;
    bool live = false;
    // The check is started while the token is alive and the token dies afterwards, so it is the
    // delivery that has to look at it, not just the start.
    StartCheckProtected(token, path, [&](bool) { dead = true; });
    token->Kill();
    StartCheckProtected(NewAlive(), path, [&](bool) { live = true; });
    ASSERT_TRUE(test::WaitUntil([&] { return live; }));
    // The two checks may finish in either order, so the live answer does not prove that the dead
    // one was dropped. The extra 50 milliseconds give a late one time to show up.
    test::WaitUntil([] { return false; }, 50);
    EXPECT_FALSE(dead);
}

// ---- the password file ----------------------------------------------------------------

TEST_F(OfficeFilesTest, PasswordFileIsCompactAsciiWithAByteOrderMark)
{
    JsonValue passwords = JsonValue::Object();
    // This path holds what needs escaping: an umlaut, quotes, a backslash and a tab. The next one
    // adds a control character and a character beyond U+FFFF.
    passwords.Add(QStringLiteral("/home/kim/Bücher/\"q\"\\t\t.xlsx"), JsonValue::String(QStringLiteral("QUJD")));
    passwords.Add(QString::fromUtf8("/x/\x1F\xF0\x9F\x93\x88.docx"), JsonValue::String(QStringLiteral("REVG")));
    // U+1F4C8 is written as a surrogate pair: less 0x10000 it is 0xF4C8, whose upper bits 0x3D
    // give D83D and whose lower ten bits 0xC8 give DCC8. Hex digits are in upper case, and there
    // are no blanks between the parts.
    EXPECT_EQ(PasswordsBytes(passwords),
              QByteArray("\xEF\xBB\xBF{\"/home/kim/B\\u00FCcher/\\\"q\\\"\\\\t\\t.xlsx\":\"QUJD\","
                         "\"/x/\\u001F\\uD83D\\uDCC8.docx\":\"REVG\"}"));
}

TEST_F(OfficeFilesTest, SavedPasswordIsKeptUnderTheExactPathAndFoundAgain)
{
    // Without sealing there would be nothing to store, so the test stops here rather than fail at
    // each later step.
    ASSERT_TRUE(CanProtect());
    const QString path = QStringLiteral("/srv/Kunden/Müller/Lohn.xlsx");
    ASSERT_TRUE(SaveFilePassword(path, QStringLiteral("geheim 1")));
    const QByteArray bytes = test::ReadFileBytes(PasswordsFileName());
    const QString stored = JStr(LoadPasswords(), path);
    ASSERT_FALSE(stored.isEmpty());
    // The whole file is compared, so a second entry, a blank or a line end would be noticed too.
    EXPECT_EQ(bytes, "\xEF\xBB\xBF{\"/srv/Kunden/M\\u00FCller/Lohn.xlsx\":\"" + stored.toLatin1() + "\"}");
    EXPECT_FALSE(bytes.contains("geheim"));

    EXPECT_EQ(SavedFilePassword(path), QStringLiteral("geheim 1"));
    // Paths are compared exactly. A difference in case is a different file, for plain letters as
    // well as for umlauts.
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/srv/kunden/müller/lohn.xlsx")), QString());
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/srv/Kunden/MÜLLER/Lohn.xlsx")), QString());
}

TEST_F(OfficeFilesTest, PasswordFileIsThisUsersAloneAndSealedValuesHideTheLength)
{
    // A file written before, readable by all, with a password sealed unpadded.
    QDir().mkpath(QFileInfo(PasswordsFileName()).absolutePath());
    // Sealed without PaddedPassword, this value stands for entries that carry no padding; they
    // must stay readable beside padded ones.
    const QByteArray unpadded = ProtectText(QStringLiteral("vor 2026")).toLatin1();
    test::WriteFileBytes(PasswordsFileName(), "\xEF\xBB\xBF{\"/d/old.xlsx\":\"" + unpadded + "\"}");
    QFile::setPermissions(PasswordsFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                   | QFileDevice::ReadOther);
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/old.xlsx")), QStringLiteral("vor 2026"));

    const QString longest(254, u'x');
    for (const QString& password :
         {QStringLiteral("a"), QStringLiteral("Zq9-secret"), QStringLiteral("Grüße € 2"), longest}) {
        // The length names the file and keeps the four paths apart: 1, 10, 9 and 254. It counts
        // characters, so "Grüße € 2" gives 9 although it takes 13 bytes in UTF-8.
        const QString path = QStringLiteral("/d/%1.xlsx").arg(password.size());
        ASSERT_TRUE(SaveFilePassword(path, password));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(PasswordsFileName()).constData(), &info), 0);
    // The file started out as 0644, so a save has to tighten the permissions rather than carry
    // them over.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the owner may read or write it";
    const JsonValue passwords = LoadPasswords();
    ASSERT_EQ(passwords.Count(), 5);
    // Entry 0 is the unpadded one from before, and saves append behind it. Entry 1 holds the
    // one-letter password, and the other three must be just as long once sealed, up to the 254
    // letters.
    for (int i = 2; i < passwords.Count(); ++i)
        EXPECT_EQ(JStr(passwords, passwords.NameAt(i)).size(), JStr(passwords, passwords.NameAt(1)).size());
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/1.xlsx")), QStringLiteral("a"));
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/9.xlsx")), QStringLiteral("Grüße € 2"));
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/254.xlsx")), longest);
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/old.xlsx")), QStringLiteral("vor 2026"));
    // A finished save leaves no temporary file beside the real one, hidden ones included.
    EXPECT_TRUE(QDir(QFileInfo(PasswordsFileName()).absolutePath())
                    .entryList({QStringLiteral("file-passwords.json.*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());

    // Padding reads back; a padded value without its end mark gives nothing.
    EXPECT_EQ(PaddedPassword(QStringLiteral("pw")).size(), kPasswordBlock);
    EXPECT_EQ(UnpaddedPassword(PaddedPassword(QString(300, u'y'))), QString(300, u'y'));
    // The length of 5 is given because the text starts with a zero byte; without it the array
    // would end there and be empty.
    EXPECT_EQ(UnpaddedPassword(QByteArray("\0pw\0\0", 5)), QString());
}

TEST_F(OfficeFilesTest, ASaveRemovesTheTemporaryFileThatAnEarlierRunLeftMidSave)
{
    const QString folder = QFileInfo(PasswordsFileName()).absolutePath();
    QDir().mkpath(folder);
    // The two names differ in what follows the last dot: six letters in the form of a generated
    // temporary name, against the ordinary word "notes".
    const QString leftover = folder + QStringLiteral("/file-passwords.json.QwErTy");
    const QString other = folder + QStringLiteral("/file-passwords.json.notes");
    test::WriteFileBytes(leftover, "{\"/d/cut.xlsx\":\"half");
    test::WriteFileBytes(other, "kept");
    // Both files are dated an hour back, so age cannot be the reason why one goes and the other
    // stays.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString& path : {leftover, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(SaveFilePassword(QStringLiteral("/d/a.xlsx"), QStringLiteral("pw")));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(other)) << "only the save's own temporary names go";
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/a.xlsx")), QStringLiteral("pw"));
}

TEST_F(OfficeFilesTest, SavingAgainKeepsOneEntryWithTheNewPasswordAtTheEnd)
{
    const QString first = QStringLiteral("/d/a.xlsx");
    const QString second = QStringLiteral("/d/b.docx");
    ASSERT_TRUE(SaveFilePassword(first, QStringLiteral("old")));
    ASSERT_TRUE(SaveFilePassword(second, QStringLiteral("other")));
    // Saving a known path drops its entry and appends a new one, so the order turns from a, b into
    // b, a.
    ASSERT_TRUE(SaveFilePassword(first, QStringLiteral("new")));
    const JsonValue passwords = LoadPasswords();
    ASSERT_EQ(passwords.Count(), 2);
    EXPECT_EQ(passwords.NameAt(0), second);
    EXPECT_EQ(passwords.NameAt(1), first);
    EXPECT_EQ(SavedFilePassword(first), QStringLiteral("new"));

    // An empty password stores nothing and leaves the file as it was.
    const QByteArray before = test::ReadFileBytes(PasswordsFileName());
    // The refusal shows in the return value, and the bytes are compared to make sure that the file
    // was not rewritten with other content.
    EXPECT_FALSE(SaveFilePassword(QStringLiteral("/d/c.xlsx"), QString()));
    EXPECT_EQ(test::ReadFileBytes(PasswordsFileName()), before);
}

TEST_F(OfficeFilesTest, ForgettingRewritesTheFileEvenWhenNothingWasSaved)
{
    // The state starts with a different value, so Missing can only have come from LoadPasswords.
    TPasswordsState state = TPasswordsState::Read;
    LoadPasswords(&state);
    EXPECT_EQ(state, TPasswordsState::Missing);
    // Forgetting an unknown path succeeds and still writes the file: the byte order mark and an
    // empty object.
    ASSERT_TRUE(ForgetFilePassword(QStringLiteral("/d/never.xlsx")));
    EXPECT_EQ(test::ReadFileBytes(PasswordsFileName()), QByteArray("\xEF\xBB\xBF{}"));

    ASSERT_TRUE(SaveFilePassword(QStringLiteral("/d/a.xlsx"), QStringLiteral("pw")));
    ASSERT_TRUE(ForgetFilePassword(QStringLiteral("/d/a.xlsx")));
    EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/a.xlsx")), QString());
    EXPECT_EQ(LoadPasswords().Count(), 0);
}

TEST_F(OfficeFilesTest, ADamagedFileIsSetAsideBeforeANewOneIsWritten)
{
    // The closing brace is missing here. The second case in the loop is valid JSON, but it is an
    // array and not an object, and that counts as damaged too.
    const QByteArray damaged("\xEF\xBB\xBF{\"/d/a.xlsx\":\"QUJD\"");
    for (const QByteArray& bytes : {damaged, QByteArray("[\"not an object\"]")}) {
        QDir().mkpath(QFileInfo(PasswordsFileName()).absolutePath());
        test::WriteFileBytes(PasswordsFileName(), bytes);
        // The copy set aside in the first round would otherwise still lie there, and the check
        // below could not tell whose bytes it reads.
        QFile::remove(PasswordsFileName() + QStringLiteral(".bad"));
        TPasswordsState state = TPasswordsState::Read;
        EXPECT_EQ(LoadPasswords(&state).Count(), 0);
        EXPECT_EQ(state, TPasswordsState::Damaged);
        EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/a.xlsx")), QString());

        ASSERT_TRUE(SaveFilePassword(QStringLiteral("/d/b.xlsx"), QStringLiteral("pw")));
        // The old bytes are kept unchanged under the .bad name, and the save goes on with a fresh
        // file.
        EXPECT_EQ(test::ReadFileBytes(PasswordsFileName() + QStringLiteral(".bad")), bytes);
        EXPECT_EQ(SavedFilePassword(QStringLiteral("/d/b.xlsx")), QStringLiteral("pw"));
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: the saved file passwords were damaged; the file was set "
                                              "aside as file-passwords.json.bad.")));
}

TEST_F(OfficeFilesTest, AFileThatCannotBeReadStopsTheSaveAndStays)
{
    // A folder in the file's place cannot be read, also not by root.
    ASSERT_TRUE(QDir().mkpath(PasswordsFileName()));
    TPasswordsState state = TPasswordsState::Read;
    LoadPasswords(&state);
    EXPECT_EQ(state, TPasswordsState::Unreadable);
    // Unlike a damaged file, one that cannot be read may still hold good passwords. Saving and
    // forgetting therefore both give up, and nothing is replaced or set aside.
    EXPECT_FALSE(SaveFilePassword(QStringLiteral("/d/a.xlsx"), QStringLiteral("Zq9-secret")));
    EXPECT_FALSE(ForgetFilePassword(QStringLiteral("/d/a.xlsx")));
    EXPECT_TRUE(QFileInfo(PasswordsFileName()).isDir());
    EXPECT_FALSE(QFileInfo::exists(PasswordsFileName() + QStringLiteral(".bad")));
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: the saved file passwords could not be read; nothing was changed.")));
    EXPECT_FALSE(Log().contains(QStringLiteral("Zq9-secret")));
}

// ---- opening with a password -------------------------------------------------------------

TEST_F(OfficeFilesTest, RunningExcelIsUsedWithoutAStartedLine)
{
    const QString path = Touch(QStringLiteral("Lohn.xlsx"));
    Office->ExcelRunning = true;
    // The fake opens this path with this password alone, so success means that it was passed
    // through unchanged.
    Office->Passwords[path] = QStringLiteral("s3cret");
    EXPECT_EQ(OpenWithPassword(path, QStringLiteral("s3cret")), QString());
    // The password is the fifth argument of the open call, and the three between it and the path
    // are left out. Excel is made visible before the file opens, and control is handed to the user
    // afterwards.
    EXPECT_EQ(Office->JournalCopy(),
              (QStringList{QStringLiteral("running? Excel.Application"), QStringLiteral("set app Visible=true"),
                           QStringLiteral("open %1 [%1|-|-|-|s3cret]").arg(path),
                           QStringLiteral("set app UserControl=true"), QStringLiteral("forward 4242")}));
    EXPECT_FALSE(Log().contains(QStringLiteral("Documents: started")));
    // An Excel that was running already is not waited for.
    EXPECT_TRUE(Clock->Sleeps().empty());
}

TEST_F(OfficeFilesTest, WordIsStartedWaitedForAndLogged)
{
    const QString path = Touch(QStringLiteral("Brief.docx"));
    EXPECT_EQ(OpenWithPassword(path, QStringLiteral("pw")), QString());
    const QStringList journal = Office->JournalCopy();
    // Word is looked for first and created because none is running.
    EXPECT_EQ(journal.mid(0, 2),
              (QStringList{QStringLiteral("running? Word.Application"), QStringLiteral("create Word.Application")}));
    EXPECT_TRUE(journal.contains(QStringLiteral("open %1 [%1|-|-|-|pw]").arg(path)));
    EXPECT_EQ(journal.last(), QStringLiteral("activate app"));
    // The fake is ready at the first question, so just the closing pause of 300 remains.
    EXPECT_EQ(Clock->Sleeps(), std::vector<int>{300});
    EXPECT_TRUE(Log().contains(
        QStringLiteral("Documents: started Word.Application and opened the file with its saved password.")));
}

TEST_F(OfficeFilesTest, WaitingForExcelTriesSixtyTimesThenPausesOnce)
{
    // Two answers of "not ready" cost 250 each, and the closing pause of 300 follows.
    Office->NotReadyAnswers = 2;
    TOfficeObject excel = Office->Create(QStringLiteral("Excel.Application"));
    WaitUntilReady(*excel, TPasswordApp::paExcel);
    EXPECT_EQ(Clock->Sleeps(), (std::vector<int>{250, 250, 300}));

    Office->NotReadyAnswers = 1000;
    WaitUntilReady(*excel, TPasswordApp::paExcel);
    // The clock still holds the 3 sleeps from above. The second wait adds one for each of its 60
    // tries and the closing pause, then returns although Excel was not ready.
    EXPECT_EQ(Clock->Sleeps().size(), 3u + 61u);
    EXPECT_EQ(Office->NotReadyAnswers, 1000 - 60);
}

TEST_F(OfficeFilesTest, ARefusalIsTriedOnceMoreThenReportedWithItsStep)
{
    const QString path = Touch(QStringLiteral("Lohn.xlsx"));
    Office->ExcelRunning = true;
    // One refusal uses up the first try. The 1500 is the wait before the second try, which
    // succeeds and adds the 300.
    Office->Refusals = 1;
    EXPECT_EQ(OpenWithPassword(path, QStringLiteral("Zq9-secret")), QString());
    EXPECT_EQ(Clock->Sleeps(), (std::vector<int>{1500, 300}));
    EXPECT_TRUE(Log().contains(QStringLiteral("Documents: opening with a password failed while Workbooks.Open "
                                              "(EOfficeError: The file could not be accessed.); trying once more in a moment.")));

    // Two refusals use up both tries. The outcome then names the program's own message and the
    // step that failed, and the log line no longer announces another try.
    Office->Refusals = 2;
    EXPECT_EQ(OpenWithPassword(path, QStringLiteral("Zq9-secret")),
              QStringLiteral("the program did not accept it (The file could not be accessed., while Workbooks.Open)"));
    EXPECT_TRUE(Log().contains(QStringLiteral(
        "Documents: opening with a password failed while Workbooks.Open: EOfficeError: The file could not be accessed.")));
    // Failures are logged with their details, which must not include the password.
    EXPECT_FALSE(Log().contains(QStringLiteral("Zq9-secret")));
}

TEST_F(OfficeFilesTest, NoOfficeOnThisSystemReachesTheOutcomeWithTheStartingStep)
{
    // Without automation the failure takes the same way as a refusal by the program, so the caller
    // gets one outcome and not an exception.
    SetOfficeAutomation(nullptr);
    EXPECT_EQ(OpenWithPassword(Touch(QStringLiteral("a.docx")), QStringLiteral("pw")),
              QStringLiteral("the program did not accept it (Office automation is not available on this system., "
                             "while starting Word.Application)"));
}

TEST_F(OfficeFilesTest, OtherFilesAreRefusedWithoutStartingAnything)
{
    // The extension is judged before Office is asked for anything, not even whether it is running.
    EXPECT_EQ(OpenWithPassword(Touch(QStringLiteral("Deck.pptx")), QStringLiteral("pw")), kOnlyExcelAndWord);
    EXPECT_TRUE(Office->JournalCopy().isEmpty());
}

TEST_F(OfficeFilesTest, OnlyOneAutomationRunsAtATime)
{
    const QString path = Touch(QStringLiteral("Lohn.xlsx"));
    Office->ExcelRunning = true;
    std::optional<QString> outcome;
    {
        // The test itself plays the other automation by holding the lock.
        std::lock_guard held(AutomationLock());
        // This call has to return while the lock is held. If it waited for the lock on this
        // thread, the block would not end and the lock would not be released.
        StartOpenWithPassword(nullptr, path, QStringLiteral("pw"), [&](const QString& text) { outcome = text; });
        test::WaitUntil([] { return false; }, 100);
        EXPECT_TRUE(Office->JournalCopy().isEmpty());
    }
    // Once the lock is free the waiting opening goes through by itself; it was delayed, not
    // refused.
    ASSERT_TRUE(test::WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, QString());
    EXPECT_FALSE(Office->JournalCopy().isEmpty());
}

}  // namespace
