// The preview pane: what it shows for a picked file, in the order of its steps, with the
// load on a worker, the one retry, the macro note and the unblock bar (through stand-in checks).

#include "core/Basics.h"
#include "platform/Errors.h"
#include "documents/preview/FileChecks.h"
#include "documents/preview/FilePreview.h"
#include "platform/FileNames.h"
#include "support/LargePicture.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

// Checks that answer what the test says and record the unblocked files.
class FakeChecks final : public IFileChecks {
public:
    bool IsCloudOnly(const QString&) override
    {
        // With Fail set, the check throws instead of answering. The "read error" case uses this to
        // see that the text of the EFileError reaches the pane's note, after "The preview could
        // not be shown: ".
        if (Fail)
            throw EFileError(QStringLiteral("The disk went away."));
        return Cloud;
    }
    bool IsLockedByOther(const QString&) override { return Locked; }
    bool HasMarkOfTheWeb(const QString&) override { return Marked; }
    // An empty return means success. The path is recorded before the outcome is decided, so a
    // refused attempt counts in Unblocked too. Marked is cleared only on success, which is why the
    // load after a successful removal finds no mark, while one after a refusal asks again.
    QString RemoveMarkOfTheWeb(const QString& path) override
    {
        std::lock_guard guard(Lock);
        Unblocked << path;
        if (UnblockError.isEmpty())
            Marked = false;
        return UnblockError;
    }
    // Atomic, because a test switches an answer on its own thread while a load on a worker may ask
    // for it.
    std::atomic<bool> Cloud{false}, Locked{false}, Marked{false}, Fail{false};
    std::mutex Lock;
    QStringList Unblocked;
    QString UnblockError;
};

// Encodes a one-coloured picture in memory. The format is named because a buffer has no file name
// whose ending could tell it.
QByteArray PngBytes(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Bytes no step takes for text: zero bytes among them.
QByteArray Binary(int size)
{
    QByteArray bytes(size, '\0');
    // Every third byte becomes a value from 0x90 to 0x96 and the two after it stay zero: i = 0, 3,
    // 6, 9 gives 0x90, 0x93, 0x96, 0x92. In UTF-8 these values can only continue a character, not
    // start one, so the bytes are not valid UTF-8 either.
    for (int i = 0; i < size; i += 3)
        bytes[i] = char(0x90 + i % 7);
    return bytes;
}

// The note while a load is due or running. It also stays up between a failed first attempt and its
// retry, so seeing it does not mean that nothing was tried yet.
const QString kLoading = QStringLiteral("Loading the preview...");

}  // namespace

// Drives the pane by hand. ShowFile only starts the load timer; the tests then call LoadTimerFired
// themselves instead of waiting, and check the delay through LoadTimerInterval. That keeps the 250
// ms and 1500 ms delays out of the running time and lets a test act between the pick and the load.
class FilePreviewTest : public EnvTest {
protected:
    void SetUp() override
    {
        // The checks go in before the pane exists, so no load of this pane can start without them.
        SetFileChecks(Checks);
        Pane = std::make_unique<TFilePreview>(nullptr);
        Pane->resize(500, 400);
    }
    void TearDown() override
    {
        // The order matters. The pane goes first so that it starts no further work, then the
        // workers run out, then the answers they queued are delivered. Only after that are the
        // checks withdrawn, since a running worker may still be asking them.
        Pane.reset();
        ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
        QCoreApplication::processEvents();
        SetFileChecks(nullptr);
        SetPreviewHandlerCheck(nullptr);
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Env.Path(name);
        test::WriteFileBytes(path, bytes);
        return path;
    }
    // The pick, the timer's tick, and the worker's answers until the pane is settled.
    void Load(const QString& path)
    {
        Pane->ShowFile(path);
        // Fails when the pane already shows this file, because such a pick starts no timer; tests
        // that load one path repeatedly call Clear first or rely on a state that loads again. A
        // failed ASSERT ends only this helper, not the test that called it.
        ASSERT_TRUE(Pane->LoadTimerActive());
        Tick();
    }
    void Tick()
    {
        // Stands in for the timer running out. When Loading turns false the attempt is over, but
        // the timer may be active again for the retry, so a test that expects one has to call Tick
        // a second time.
        Pane->LoadTimerFired();
        ASSERT_TRUE(WaitUntil([this] { return !Pane->Loading(); }));
    }
    std::shared_ptr<FakeChecks> Checks = std::make_shared<FakeChecks>();
    std::unique_ptr<TFilePreview> Pane;
};

TEST_F(FilePreviewTest, APictureIsShownWithItsSizeAndTheSameFileIsNotLoadedTwice)
{
    const QString path = Write(QStringLiteral("shot.png"), PngBytes(3, 2));
    Pane->ShowFile(path);
    EXPECT_EQ(Pane->NoteText(), kLoading);
    EXPECT_EQ(Pane->LoadTimerInterval(), 250);
    Tick();
    EXPECT_TRUE(Pane->PictureShown());
    EXPECT_EQ(Pane->PictureSize(), QSize(3, 2));
    EXPECT_TRUE(Pane->InfoText().endsWith(QStringLiteral("   3 x 2 pixels"))) << Pane->InfoText().toStdString();
    EXPECT_TRUE(Pane->InfoText().contains(QStringLiteral("bytes   changed "))) << Pane->InfoText().toStdString();
    EXPECT_TRUE(Pane->NoteText().isEmpty());

    // Picking the file already shown must leave the picture alone: a second load would make the
    // pane flicker back to the loading note.
    Pane->ShowFile(path);
    EXPECT_FALSE(Pane->LoadTimerActive());
    EXPECT_TRUE(Pane->PictureShown());
}

TEST_F(FilePreviewTest, ALargePictureIsReadNoLargerThanTheScreenAndItsInfoGivesItsOwnSize)
{
    Load(Write(QStringLiteral("scan.jpg"), test::LargeJpeg(4000, 3000)));
    ASSERT_TRUE(Pane->PictureShown());
    EXPECT_TRUE(Pane->InfoText().endsWith(QStringLiteral("   4000 x 3000 pixels"))) << Pane->InfoText().toStdString();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The screen reports its size in device-independent pixels, so the ratio turns it into real
    // ones: 1920 x 1080 at a ratio of 2 gives 3840 x 2160.
    const QSize room = screen->size() * screen->devicePixelRatio();
    // A precondition of the test: on a screen 4000 or more real pixels wide, the width would give
    // no reason to shrink the picture.
    ASSERT_LT(room.width(), 4000);
    const QSize kept = Pane->PictureSize();
    EXPECT_TRUE(kept.width() <= room.width() && kept.height() <= room.height()) << kept.width() << " x " << kept.height();
    // 4000 x 3000 is 4 to 3, so a picture kept 1440 wide should be 1080 high. One pixel of
    // difference is allowed for rounding.
    EXPECT_NEAR(kept.width() * 3.0 / 4.0, kept.height(), 1.0);
}

TEST_F(FilePreviewTest, APictureTheReaderRefusesGivesItsReason)
{
    // The first case has 10000 * 6000 = 60 million pixels, above the limit of 50 million that its
    // note names. Both are refused with the reader's own reason and do not fall through to another
    // step.
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Note;
    } cases[] = {
        {"huge.jpg", test::LargeJpeg(10000, 6000),
         "No preview: The picture has 10000 × 6000 pixels; pictures of more than 50 million pixels are not read."},
        {"claims.png", test::ClaimsAGigabytePng(),
         "No preview: The picture is damaged: a part of it claims more bytes than it holds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(Write(QLatin1String(c.Name), c.Bytes));
        EXPECT_FALSE(Pane->PictureShown());
        // The note holds a multiplication sign, which takes two bytes in UTF-8; read as Latin-1 it
        // would become two wrong characters and the comparison would fail.
        EXPECT_EQ(Pane->NoteText(), QString::fromUtf8(c.Note));
    }
}

TEST_F(FilePreviewTest, APickWhileLoadingRestartsTheTimerAndAPickAfterUnloadLoadsAgain)
{
    const QString path = Write(QStringLiteral("a.txt"), "alpha");
    Pane->ShowFile(path);
    Pane->ShowFile(path);
    EXPECT_TRUE(Pane->LoadTimerActive());
    // Unload stops the waiting timer and also makes the pane forget that this path was picked, so
    // the same path starts a load again below.
    Pane->Unload();
    EXPECT_FALSE(Pane->LoadTimerActive());
    Pane->ShowFile(path);
    EXPECT_TRUE(Pane->LoadTimerActive());
    Tick();
    EXPECT_EQ(Pane->MemoText(), QStringLiteral("alpha"));
}

TEST_F(FilePreviewTest, TheAnswerOfAFileNoLongerPickedIsDropped)
{
    const QString first = Write(QStringLiteral("first.txt"), "first");
    const QString second = Write(QStringLiteral("second.txt"), "second");
    Pane->ShowFile(first);
    // Starts the load of the first file without waiting for its end, so that the second pick comes
    // while that answer is still outstanding.
    Pane->LoadTimerFired();
    Pane->ShowFile(second);
    ASSERT_TRUE(WaitUntil([] { return BackgroundWorkCount() == 0; }));
    // Delivers the late answer to the pane. Without this the checks below could pass merely
    // because the answer was still in the queue, not because it was dropped.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Pane->MemoText().isEmpty());
    EXPECT_EQ(Pane->NoteText(), kLoading);
    EXPECT_EQ(Pane->Path(), second);
    Tick();
    EXPECT_EQ(Pane->MemoText(), QStringLiteral("second"));
}

TEST_F(FilePreviewTest, ALongTextShowsItsFirst256KbAndSaysSo)
{
    QByteArray text;
    // Lines of 17 bytes are added until 300 * 1024 = 307200 is reached, which takes 18071 lines or
    // 307207 bytes, safely past the 256 KB that are shown.
    while (text.size() < 300 * 1024)
        text += "line of the log\r\n";
    Load(Write(QStringLiteral("big.log"), text));
    const QString shown = Pane->MemoText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("line of the log")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n\n... (only the first 256 KB are shown)")));
    // 256 KB are 262144 bytes, at most one character each in this plain ASCII text. The closing
    // remark adds 39 characters, so 64 leaves room for it while a text shown in full would still
    // fail.
    EXPECT_LT(shown.size(), 262144 + 64);
}

TEST_F(FilePreviewTest, FilesThatAreNoPicturesGoOnToTheNextSteps)
{
    // Over 60 MiB: not read as a picture; no text either (over 20 MiB).
    const QString huge = Env.Path(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PngBytes(4, 4));
        // 70 << 20 is 73400320 bytes, above both limits. The file begins with a valid 4 x 4
        // picture, so its size and not its content is what keeps it from being shown. The block
        // closes the file before the load reads it.
        ASSERT_TRUE(file.resize(70LL << 20));
    }
    Load(huge);
    EXPECT_FALSE(Pane->PictureShown());
    EXPECT_TRUE(Pane->MemoText().isEmpty());
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("No preview: "))) << Pane->NoteText().toStdString();

    // A ".jpg" that is text is shown as text once the preview program has not shown it.
    Load(Write(QStringLiteral("photo.jpg"), "not a picture at all"));
    EXPECT_FALSE(Pane->PictureShown());
    EXPECT_EQ(Pane->MemoText(), QStringLiteral("not a picture at all"));

    // So is a type nobody registered, with no note.
    Load(Write(QStringLiteral("notes.zqxw"), "plain words"));
    EXPECT_EQ(Pane->MemoText(), QStringLiteral("plain words"));
    EXPECT_TRUE(Pane->NoteText().isEmpty());
}

TEST_F(FilePreviewTest, AFileWhoseNameIsNotUtf8IsPreviewedByItsOwnBytes)
{
    // The text form of such a name carries each odd byte (FileNames.h).
    const auto odd = [this](const char* name) {
        // The name is joined as raw bytes after the folder has been encoded. 0xFF occurs nowhere
        // in valid UTF-8, and 0xE9 would need two continuation bytes where ".p" follows, so
        // building the name as ordinary text would lose these bytes and lead to another file.
        return DecodeFileName((QFile::encodeName(Env.Path(QString())) + name).toStdString());
    };
    const QString text = odd("Notiz \xFF.txt");
    test::WriteFileBytes(text, "plain words");
    Load(text);
    EXPECT_EQ(Pane->MemoText(), QStringLiteral("plain words")) << Pane->NoteText().toStdString();
    // "plain words" has 11 bytes. The size shows that the file's details, too, were looked up
    // under the odd name.
    EXPECT_TRUE(Pane->InfoText().contains(QStringLiteral("11 bytes"))) << Pane->InfoText().toStdString();

    const QString picture = odd("Foto \xE9.png");
    test::WriteFileBytes(picture, PngBytes(3, 2));
    Load(picture);
    EXPECT_TRUE(Pane->PictureShown()) << Pane->NoteText().toStdString();
}

TEST_F(FilePreviewTest, AnEmptyFileIsNoTextAndGetsTheNoPreviewNote)
{
    // With no bytes to judge by, the name decides. An unknown type with words in it is shown as
    // text, but an empty one is not, while an empty ".txt" still counts as text.
    for (const char* name : {"empty.pdf", "empty.zqxw"}) {
        Pane->Clear();
        Load(Write(QString::fromLatin1(name), QByteArray()));
        if (Pane->LoadTimerActive())  // the one retry where preview programs exist
            Tick();
        EXPECT_TRUE(Pane->MemoText().isEmpty()) << name;
        EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("No preview"))) << name << ": "
                                                                                << Pane->NoteText().toStdString();
    }
    // A text file is shown as the empty text it is.
    Load(Write(QStringLiteral("empty.txt"), QByteArray()));
    EXPECT_TRUE(Pane->NoteText().isEmpty()) << Pane->NoteText().toStdString();
}

TEST_F(FilePreviewTest, EachRefusalHasItsNote)
{
    // The "/Encrypt" in these bytes is what brings the password note, so that case sets no flag.
    // The cloud, locked and read error cases use the same file, which shows that their notes come
    // before the password one.
    const QString file = Write(QStringLiteral("report.pdf"), "%PDF-1.7 /Encrypt");
    const struct {
        const char* What;
        std::function<void()> Set;
        QString Path;
        const char* NoteStart;
    } cases[] = {
        {"missing", [] {}, Env.Path(QStringLiteral("gone.pdf")), "This file is not there (any more)."},
        {"cloud", [this] { Checks->Cloud = true; }, file, "This file is only in the cloud"},
        {"locked", [this] { Checks->Locked = true; }, file, "This file is open in another program"},
        {"password", [] {}, file, "This file is protected with a password"},
        {"read error", [this] { Checks->Fail = true; }, file, "The preview could not be shown: The disk went away."},
    };
    for (const auto& c : cases) {
        // The flags outlive a round, so each is reset before the case sets its own; otherwise the
        // cloud answer would still hold in the cases after it.
        Checks->Cloud = false;
        Checks->Locked = false;
        Checks->Fail = false;
        c.Set();
        Pane->Clear();
        Load(c.Path);
        EXPECT_TRUE(Pane->NoteText().startsWith(QLatin1String(c.NoteStart))) << c.What << ": "
                                                                             << Pane->NoteText().toStdString();
        // A refused file stays the picked one, even when it does not exist.
        EXPECT_EQ(Pane->Path(), c.Path) << c.What;
    }
}

TEST_F(FilePreviewTest, AFailedPreviewIsRetriedOnce1500MsLaterWhenPreviewProgramsExist)
{
    // Claims a preview program for every file, which is the condition for a retry.
    SetPreviewHandlerCheck([](const QString&) { return true; });
    const QString path = Write(QStringLiteral("drawing.vsdx"), Binary(2000));
    Load(path);
    // The first failure is not reported: the pane keeps the loading note and waits 1500 ms for the
    // second attempt.
    EXPECT_EQ(Pane->NoteText(), kLoading);
    EXPECT_TRUE(Pane->LoadTimerActive());
    EXPECT_EQ(Pane->LoadTimerInterval(), 1500);

    // This is the retry. After it the interval is back at 250 and the timer stays off, so a second
    // failure is final and gets its note.
    Tick();
    EXPECT_EQ(Pane->LoadTimerInterval(), 250);
    EXPECT_FALSE(Pane->LoadTimerActive());
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("No preview: "))) << Pane->NoteText().toStdString();

    // A pick while a retry waits is loaded after the usual 250 ms.
    Load(Write(QStringLiteral("second.vsdx"), Binary(2000)));
    ASSERT_EQ(Pane->LoadTimerInterval(), 1500);
    // The new pick replaces the waiting retry and must not inherit its longer delay.
    Pane->ShowFile(Write(QStringLiteral("third.txt"), "third"));
    EXPECT_EQ(Pane->LoadTimerInterval(), 250);

    // Without preview programs there is nothing to retry.
    SetPreviewHandlerCheck(nullptr);
    Load(Write(QStringLiteral("other.vsdx"), Binary(2000)));
    EXPECT_FALSE(Pane->LoadTimerActive());
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("No preview: ")));
}

TEST_F(FilePreviewTest, AMacroWorkbookGetsTheMacroNoteAndNoRetry)
{
    SetPreviewHandlerCheck([](const QString&) { return true; });
    // The name is in capitals while the note says ".xlsm", so the case of the ending does not
    // matter. A preview program is claimed here as in the retry test, yet the macro note comes at
    // once.
    Load(Write(QStringLiteral("Budget.XLSM"), Binary(2000)));
    EXPECT_EQ(Pane->NoteText(), QStringLiteral("No preview: Office does not preview files with macros (.xlsm), nor "
                                               "workbooks that link to other files. Open it with a double-click."));
    EXPECT_FALSE(Pane->LoadTimerActive());
}

TEST_F(FilePreviewTest, AFileFromTheInternetIsUnblockedInTwoStepsAndLoadedAgain)
{
    Checks->Marked = true;
    const QString path = Write(QStringLiteral("invoice.vsdx"), Binary(2000));
    Load(path);
    // AskStep is 0 with no question open, 1 for the offer to unblock and 2 for the confirmation.
    // Yes goes from 1 to 2, and only a Yes at 2 touches the file; No at 2 goes back to 1.
    ASSERT_EQ(Pane->AskStep(), 1);
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("No preview: this file carries the mark of a download")));
    // The bar does not widen the pane beyond its head's buttons and icon.
    EXPECT_LE(Pane->minimumSizeHint().width(), 160);
    Pane->AskYesClicked();
    EXPECT_EQ(Pane->AskStep(), 2);
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("Remove the mark from this file?")));
    Pane->AskNoClicked();
    EXPECT_EQ(Pane->AskStep(), 1);
    EXPECT_TRUE(Checks->Unblocked.isEmpty());

    Checks->UnblockError = QStringLiteral("Permission denied");
    Pane->AskYesClicked();
    Pane->AskYesClicked();
    // A refused removal closes the question and gives the reason in the note, without a new load,
    // since nothing about the file has changed.
    EXPECT_EQ(Pane->AskStep(), 0);
    EXPECT_EQ(Pane->NoteText(), QStringLiteral("Pelidorion could not remove the mark from this file (Permission denied)."));
    EXPECT_FALSE(Pane->LoadTimerActive());

    Checks->UnblockError.clear();
    Load(path);
    ASSERT_EQ(Pane->AskStep(), 1);
    Pane->AskYesClicked();
    Pane->AskYesClicked();
    // Two entries for one file: the refused attempt and the successful one. The No in between
    // added none.
    EXPECT_EQ(Checks->Unblocked, QStringList({path, path}));
    EXPECT_EQ(Pane->NoteText(), kLoading);
    EXPECT_TRUE(Pane->LoadTimerActive());
    EXPECT_EQ(Pane->LoadTimerInterval(), 250);
    Tick();
    EXPECT_EQ(Pane->AskStep(), 0);
    // The mark is gone, so no question comes back, but the bytes are still binary and the usual
    // note is left.
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("No preview: "))) << Pane->NoteText().toStdString();
}

TEST_F(FilePreviewTest, ReleasingTheFileStopsOnlyItsOwnLoad)
{
    const QString path = Write(QStringLiteral("a.txt"), "alpha");
    Pane->ShowFile(path);
    Pane->ReleaseFile(Env.Path(QStringLiteral("b.txt")));
    EXPECT_TRUE(Pane->LoadTimerActive());
    EXPECT_EQ(Pane->NoteText(), kLoading);

    // Releasing the picked file stops its waiting load and replaces the loading note. The file is
    // not barred afterwards: picking it again starts a normal load.
    Pane->ReleaseFile(path);
    EXPECT_FALSE(Pane->LoadTimerActive());
    EXPECT_TRUE(Pane->NoteText().startsWith(QStringLiteral("Opened in its program. The preview leaves the file alone")));
    Pane->ShowFile(path);
    EXPECT_TRUE(Pane->LoadTimerActive());

    // A shown text holds no file and stays.
    Tick();
    Pane->ReleaseFile(path);
    EXPECT_EQ(Pane->MemoText(), QStringLiteral("alpha"));
}

TEST_F(FilePreviewTest, NotesAndClearingLeaveNoFile)
{
    Load(Write(QStringLiteral("a.txt"), "alpha"));
    Pane->ShowNote(QStringLiteral("Tools"), QStringLiteral("A folder."));
    EXPECT_TRUE(Pane->Path().isEmpty());
    EXPECT_TRUE(Pane->MemoText().isEmpty());
    EXPECT_EQ(Pane->NoteText(), QStringLiteral("A folder."));
    // An empty path is not loaded; it puts the pane back to its state with nothing picked.
    Pane->ShowFile(QString());
    EXPECT_EQ(Pane->NoteText(), QStringLiteral("Pick a file in the list to see it here."));
    EXPECT_EQ(Pane->InfoText(), QStringLiteral("Nothing picked"));
}

TEST_F(FilePreviewTest, TheHeadButtonsShowTogetherAndCallTheirEvents)
{
    int popped = 0;
    int turnedOff = 0;
    // The counters end with the test body while the pane lives until TearDown, so the buttons must
    // not be clicked after this test's last line.
    Pane->OnPopOut = [&] { ++popped; };
    Pane->OnTurnOff = [&] { ++turnedOff; };
    // The buttons are found by object name, so renaming them in the pane breaks this lookup.
    auto* pop = Pane->findChild<QPushButton*>(QStringLiteral("PreviewPopOut"));
    auto* off = Pane->findChild<QPushButton*>(QStringLiteral("PreviewTurnOff"));
    ASSERT_TRUE(pop && off);
    pop->click();
    off->click();
    EXPECT_EQ(popped, 1);
    EXPECT_EQ(turnedOff, 1);
    EXPECT_TRUE(Pane->ShowPopOut());
    Pane->SetShowPopOut(false);
    EXPECT_FALSE(Pane->ShowPopOut());
}
