/*
 * These tests run the note writer and the file stamps against real files in a temporary folder.
 * Results are read back with the raw extended attribute calls, so a returned code and what the
 * disk holds are checked apart from each other. The fixture makes a new document with known bytes
 * and a known modification time before its tests, and the tables of steps then work on that one
 * document. The stamp test goes the other way: it takes size and time from a file and looks for
 * them in another folder.
 */
#include "documents/note/FileNote.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <sys/xattr.h>

using namespace pelidor;
using ::testing::UnorderedElementsAre;

namespace {

// The 250 milliseconds matter: a stamp cut to whole seconds would not equal this time. UTC keeps
// the comparisons independent of the machine's time zone.
const QDateTime kWritten(QDate(2026, 3, 14), QTime(9, 26, 53, 250), Qt::UTC);
// The blank after \x04 ends the hex escape; a digit or a letter from a to f there would be read as
// part of it. The text is 10 bytes long.
const QByteArray kOffer = "PK\x03\x04 offer";

class FileNoteTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        // The document must exist before the probe, since attributes are tried out on this very
        // file.
        Doc = File(QStringLiteral("Offer.docx"), kOffer, kWritten);
        const QByteArray probe = QFile::encodeName(Doc);
        // The probe uses a name of its own, so the document still starts without a comment.
        // ENOTSUP alone skips the test; another error lets it run and fail where it can be seen.
        if (::setxattr(probe.constData(), "user.pelidor-probe", "1", 1, 0) != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "skipped: the temporary file system has no user attributes";
        ::removexattr(probe.constData(), "user.pelidor-probe");
    }
    // The time is set last because writing the bytes moves it to now. The file is reopened for
    // reading and writing, since opening it for writing alone would empty it.
    QString File(const QString& name, const QByteArray& bytes, const QDateTime& modified)
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        return path;
    }
    // The comment as the file holds it; "(none)" without one.
    static QString Comment(const QString& path, const char* attribute = kCommentAttribute)
    {
        const QByteArray native = QFile::encodeName(path);
        char buffer[1024];
        // getxattr returns the length and adds no closing zero, so the text is built from buffer
        // and size together.
        const ssize_t size = ::getxattr(native.constData(), attribute, buffer, sizeof buffer);
        return size < 0 ? QStringLiteral("(none)") : QString::fromUtf8(buffer, size);
    }
    // Plants a comment without the code under test. Flags of 0 create the attribute or replace it,
    // so a test need not remove an earlier one first.
    static void SetComment(const QString& path, const QByteArray& value, const char* attribute = kCommentAttribute)
    {
        ASSERT_EQ(::setxattr(QFile::encodeName(path).constData(), attribute, value.constData(), size_t(value.size()),
                             0),
                  0);
    }
    // The error text starts filled, so the check for empty shows that WriteFileComment clears it
    // itself. It suits outcomes without a message; the failing write below calls the function
    // directly.
    TCommentResult Write(const QString& note, const QString& oldNote)
    {
        QString error = QStringLiteral("old");
        const TCommentResult result = WriteFileComment(Doc, note, oldNote, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result;
    }

    QString Doc;
};

TEST_F(FileNoteTest, TheNoteIsWrittenChangedAndTakenOutButNeverOverSomebodyElses)
{
    // The rows run in order on one file, each starting from what the row before left. In "changed"
    // the old note equals the stored text once its outer blanks are gone, so it is replaced.
    // "stale old note" names that same text again, but the file now holds the second version, so
    // the comment counts as somebody else's and stays.
    const struct {
        const char* Step;
        QString Note;
        // The note that the caller believes is in the file; it decides whether a different comment
        // there may be replaced or removed.
        QString OldNote;
        TCommentResult Result;
        QString Comment;
    } steps[] = {
        {"written", QStringLiteral("  Offer for Anna Berg \n"), QString(), crWritten, QStringLiteral("Offer for Anna Berg")},
        {"again", QStringLiteral("Offer for Anna Berg"), QString(), crAlreadyThere, QStringLiteral("Offer for Anna Berg")},
        {"changed", QStringLiteral("Offer, second version ü"), QStringLiteral(" Offer for Anna Berg "), crWritten,
         QStringLiteral("Offer, second version ü")},
        {"stale old note", QStringLiteral("Third"), QStringLiteral("Offer for Anna Berg"), crOwnComment,
         QStringLiteral("Offer, second version ü")},
        {"removed", QString(), QStringLiteral("Offer, second version ü"), crRemoved, QStringLiteral("(none)")},
        {"nothing to remove", QStringLiteral("   "), QStringLiteral("anything"), crAlreadyThere, QStringLiteral("(none)")},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Step);
        EXPECT_EQ(Write(s.Note, s.OldNote), s.Result);
        EXPECT_EQ(Comment(Doc), s.Comment);
    }

    // A comment somebody else wrote stays, whatever the note.
    SetComment(Doc, "Checked by Bob");
    EXPECT_EQ(Write(QStringLiteral("Offer"), QStringLiteral("Offer, second version ü")), crOwnComment);
    EXPECT_EQ(Write(QString(), QStringLiteral("Offer")), crOwnComment);
    EXPECT_EQ(Comment(Doc), QStringLiteral("Checked by Bob"));
    // The same text already being there is success, even though no old note claims it.
    EXPECT_EQ(Write(QStringLiteral("Checked by Bob"), QString()), crAlreadyThere);

    // The file's time is untouched, so its stamp still finds it.
    EXPECT_EQ(QFileInfo(Doc).fileTime(QFileDevice::FileModificationTime).toUTC(), kWritten);
}

TEST_F(FileNoteTest, TheFreedesktopCommentIsWrittenAndAnOldStyleCommentOfOursMovesOver)
{
    // The literal is pinned because other programs look for the comment under exactly this name.
    EXPECT_EQ(std::string(kCommentAttribute), "user.xdg.comment");
    // An old-style comment is ours when it equals the old note. In the first row "Offer" moves
    // from user.comment to user.xdg.comment, yet the result is crAlreadyThere because the text did
    // not change. In the last row "Checked by Bob" differs from "Offer", so neither attribute is
    // touched.
    const struct {
        const char* Step;
        QByteArray Old;     // "user.comment" before
        QString Note;
        QString OldNote;
        TCommentResult Result;
        QString Comment;    // "user.xdg.comment" after
        QString OldAfter;   // "user.comment" after
    } cases[] = {
        {"ours, same note: moved over", "Offer", QStringLiteral("Offer"), QStringLiteral("Offer"), crAlreadyThere,
         QStringLiteral("Offer"), QStringLiteral("(none)")},
        {"ours, changed note", "Offer", QStringLiteral("Offer 2"), QStringLiteral("Offer"), crWritten,
         QStringLiteral("Offer 2"), QStringLiteral("(none)")},
        {"ours, taken out", "Offer", QString(), QStringLiteral("Offer"), crRemoved, QStringLiteral("(none)"),
         QStringLiteral("(none)")},
        {"somebody else's", "Checked by Bob", QStringLiteral("Offer"), QStringLiteral("Offer"), crOwnComment,
         QStringLiteral("(none)"), QStringLiteral("Checked by Bob")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        ::removexattr(QFile::encodeName(Doc).constData(), kCommentAttribute);
        // The freedesktop comment of the row before is gone by now, so the old-style one is all
        // that the write finds.
        SetComment(Doc, c.Old, kOldCommentAttribute);
        EXPECT_EQ(Write(c.Note, c.OldNote), c.Result);
        EXPECT_EQ(Comment(Doc), c.Comment);
        EXPECT_EQ(Comment(Doc, kOldCommentAttribute), c.OldAfter);
    }

    // A freedesktop comment of ours beside an old one of somebody else's: only ours changes.
    SetComment(Doc, "Offer");
    SetComment(Doc, "Checked by Bob", kOldCommentAttribute);
    EXPECT_EQ(Write(QStringLiteral("Offer 3"), QStringLiteral("Offer")), crWritten);
    EXPECT_EQ(Comment(Doc), QStringLiteral("Offer 3"));
    EXPECT_EQ(Comment(Doc, kOldCommentAttribute), QStringLiteral("Checked by Bob"));
}

TEST_F(FileNoteTest, FilesThatCannotTakeTheNote)
{
    const QString readOnly = File(QStringLiteral("Signed.pdf"), "%PDF", kWritten);
    // The permissions change after File has finished, because File has to open the document for
    // writing to set its time.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString folder = Env.Path(QStringLiteral("Offers"));
    QDir().mkpath(folder);
    // An empty path gives the same result as a deleted file, and a folder is told apart from both.
    const struct {
        QString Path;
        TCommentResult Result;
    } cases[] = {
        {readOnly, crReadOnly},
        {folder, crNoField},
        {Env.Path(QStringLiteral("Deleted.docx")), crMissing},
        {QString(), crMissing},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(WriteFileComment(c.Path, QStringLiteral("Note"), QString(), error), c.Result) << c.Path.toStdString();
        // These results explain themselves, so they carry no message; that is kept for crFailed.
        EXPECT_TRUE(error.isEmpty());
    }
    EXPECT_EQ(Comment(readOnly), QStringLiteral("(none)"));

    // What the file system refuses for another reason comes with its message.
    QString error;
    // 70000 ASCII letters make 70000 bytes, above the 65536 that Linux takes for one attribute
    // value. The file itself is writable, so none of the more specific results fits.
    EXPECT_EQ(WriteFileComment(Doc, QString(70000, u'n'), QString(), error), crFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Comment(Doc), QStringLiteral("(none)"));
}

TEST(FileNoteTexts, EachResultHasItsFragment)
{
    // The fragments start in lower case so that they can follow other words in a sentence. The
    // value 99 lies outside the listed results and must fall back to the text of crFailed.
    const struct {
        TCommentResult Result;
        const char* Text;
    } cases[] = {
        {crWritten, "written into the file's comment"},
        {crRemoved, "taken out of the file's comment"},
        {crAlreadyThere, "already in the file"},
        {crReadOnly, "not written into the file: it is read-only"},
        {crInUse, "not written into the file: it is open in a program"},
        {crCloudOnly, "not written into the file: it is only in the cloud, not on this computer"},
        {crNoField, "not written into the file: its drive cannot hold a comment"},
        {crOwnComment, "not written into the file: it already has its own comment"},
        {crMissing, "not written into the file: it is not there"},
        {crFailed, "not written into the file"},
        {TCommentResult(99), "not written into the file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileCommentResultText(c.Result), QString::fromUtf8(c.Text));
}

// ---- stamps -------------------------------------------------------------------------

TEST_F(FileNoteTest, ARenamedFileIsFoundAgainBySizeAndTime)
{
    qint64 size = 0;
    QDateTime time;
    ASSERT_TRUE(GetFileStamp(Doc, size, time));
    EXPECT_EQ(size, kOffer.size());
    EXPECT_EQ(time, kWritten);
    EXPECT_EQ(time.timeSpec(), Qt::UTC);
    // A folder, a missing file and an empty path all fail and reset both outputs. The values left
    // behind, -1 and an invalid time, are ones that FilesWithStamp answers with an empty list
    // further down.
    for (const QString& none : {Env.Root(), Env.Path(QStringLiteral("gone.docx")), QString()}) {
        EXPECT_FALSE(GetFileStamp(none, size, time)) << none.toStdString();
        EXPECT_EQ(size, -1);
        EXPECT_FALSE(time.isValid());
    }

    const QString folder = Env.Path(QStringLiteral("moved"));
    const QByteArray same = kOffer;
    // The failed calls above left size at -1, so it has to be set again before the search.
    size = same.size();
    // The tolerance includes its ends: exactly kStampToleranceMs later or earlier still matches,
    // and one millisecond more does not. The size has no tolerance, so one extra byte rules a file
    // out.
    File(QStringLiteral("moved/Offer (renamed).docx"), same, kWritten.addMSecs(kStampToleranceMs));
    File(QStringLiteral("moved/.hidden copy.docx"), same, kWritten.addMSecs(-kStampToleranceMs));
    File(QStringLiteral("moved/later.docx"), same, kWritten.addMSecs(kStampToleranceMs + 1));
    File(QStringLiteral("moved/one byte more.docx"), same + "!", kWritten);
    QDir().mkpath(folder + QStringLiteral("/same name.docx"));
    // Bare names come back, not paths, and hidden files count. The order of the list is left open.
    EXPECT_THAT(FilesWithStamp(folder, size, kWritten),
                UnorderedElementsAre(QStringLiteral("Offer (renamed).docx"), QStringLiteral(".hidden copy.docx")));

    EXPECT_TRUE(FilesWithStamp(QString(), size, kWritten).isEmpty());
    EXPECT_TRUE(FilesWithStamp(folder, -1, kWritten).isEmpty());
    EXPECT_TRUE(FilesWithStamp(folder, size, QDateTime()).isEmpty());
    EXPECT_TRUE(FilesWithStamp(Env.Path(QStringLiteral("no folder")), size, kWritten).isEmpty());
}

}  // namespace
