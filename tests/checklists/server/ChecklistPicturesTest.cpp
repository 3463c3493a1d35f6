/*
 * Runs the checklist picture operations against a temporary data folder and a fixture server, and
 * checks what lands on disk, on the wire and in the callback. Each start call returns at once; the
 * callback made by Outcome stores the answer and Wait holds the test until it has come. A store
 * that counts as the server's keeps pictures in the data folder and sends or fetches them over
 * HTTP, while a local store only uses its own Checklists folder. The fixtures reset the
 * process-wide state around each test, because the server link and the background jobs are shared.
 */
#include "checklists/server/ChecklistPictures.h"

#include "core/Api.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "core/ProfileStores.h"
#include "core/ServerState.h"
#include "fixtures/FixtureServer.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <atomic>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Lower case, with hyphens and without braces, which is the form a picture name must have. The
// refusal tests derive their upper-case and braced variants from it.
const QString kGuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
// Expected whenever the server link is off. A download reports it as the whole error, an upload
// puts it in parentheses inside a longer warning.
const QString kNeedsServer = QStringLiteral("This needs the Pelidorion server (Server mode).");

// The path that the server sees for a picture (its "." travels encoded).
QString FilePath(const QString& name)
{
    return QStringLiteral("/api/v1/checklist-files/") + UrlPathPart(name);
}

// A store on the server, as far as the pictures care.
class FakeServerStore final : public IProfileStore {
public:
    QString Where() override { return QStringLiteral("the Pelidorion server"); }
    bool Load(QString&) override { return false; }
    void Save(const QString&) override {}
    double ChangedAt() override { return 0; }
    // The answer that matters here: it makes IsServerStore true, so this store behaves like a null
    // one.
    bool OnServer() const override { return true; }
};

// Keeps what a picture callback received. The callback holds a pointer to this object, so an
// Outcome must stay in place until its answer has come or can no longer come.
struct Outcome {
    bool Called = false;
    bool OnUi = false;
    QString Path;
    QString Error;
    TImageDone Done()
    {
        return [this](const QString& path, const QString& error) {
            Called = true;
            // Taken down inside the callback, since the thread that delivers the answer cannot be
            // told afterwards.
            OnUi = QThread::currentThread() == QCoreApplication::instance()->thread();
            Path = path;
            Error = error;
        };
    }
    bool Wait() { return WaitUntil([this] { return Called; }); }
};

// Encodes a plain one-colour picture in memory. The default 4 by 3 is deliberately not square, so
// a size check would also notice swapped sides.
QByteArray ImageBytes(const char* format, int width = 4, int height = 3)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 10));
    QByteArray bytes;
    // The buffer writes straight into bytes and keeps a pointer to it, so bytes has to be declared
    // first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Common ground for the local and the server tests: clean global state, a local store under the
// test's own folder, and helpers to write sources and list results.
class ChecklistPictureBase : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetProcessState();
        pelidor::testing::ResetServerState();
        SetLocalBackend({});
        Local = std::make_unique<TMockBackendStore>(Env.Path(QStringLiteral("docs")));
        // Only docs is made. The Checklists folder inside it is left to the code under test, or to
        // a test that puts a picture there by hand.
        QDir().mkpath(Env.Path(QStringLiteral("docs")));
    }
    void TearDown() override
    {
        // The order matters: jobs finish first, then the answers they queued run, and only then is
        // the state they use reset. Otherwise a late job could reach into the next test.
        EXPECT_TRUE(WaitForBackgroundWork(5000));
        QCoreApplication::processEvents();
        pelidor::testing::ResetServerState();
        // One test lowers this limit to 1024. It is set to 0 after every test so that the low
        // value does not carry over.
        pelidor::testing::SetApiAnswerLimit(0);
    }
    QString ServerFolder() const { return LocalDataFolder() + QStringLiteral("/checklist-images"); }
    QString LocalFolder() const { return Env.Path(QStringLiteral("docs/Checklists")); }
    // Writes the source next to docs, not into a picture folder, so it never counts among the
    // files that Files finds there.
    QString Source(const QString& name, const QByteArray& bytes)
    {
        const QString path = Env.Path(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // Hidden files are listed too, so that a leftover temporary file whose name starts with a dot
    // is noticed. A folder that does not exist gives an empty list.
    static QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<TMockBackendStore> Local;
    FakeServerStore OnServer;
};

class ChecklistPictureServer : public ChecklistPictureBase {
protected:
    void SetUp() override
    {
        // The base has to run first, because it resets the server state that the next two lines
        // fill in.
        ChecklistPictureBase::SetUp();
        ResetServerConn(Server.BaseUrl());
        SetServerLink(true, Server.BaseUrl(), QStringLiteral("tok"));
    }
    // As a member it outlives TearDown, so jobs that are still waiting for an answer there can get
    // one.
    FixtureServer Server;
};

// Sets no server link, so nothing here can depend on a server being reachable.
class ChecklistPictureLocal : public ChecklistPictureBase {};

}  // namespace

// ---- names and folders -----------------------------------------------------------------------

TEST(ChecklistPictureNames, PictureFilesAndNames)
{
    // The case of the ending does not matter, and only the last dot of a path counts: "dir.v2" in
    // the middle does not disturb ".jpeg".
    for (const char* yes : {"a.png", "PHOTO.JPEG", "x.Jpg", "scan.bmp", "anim.GIF", "/tmp/dir.v2/p.jpeg"})
        EXPECT_TRUE(IsPictureFile(QString::fromLatin1(yes))) << yes;
    // These cover an unknown ending, no dot at all, a picture ending that is not the last one, an
    // empty name and an empty ending.
    for (const char* no : {"a.tiff", "png", "a.png.txt", "", "a."})
        EXPECT_FALSE(IsPictureFile(QString::fromLatin1(no))) << no;

    // Names are held to a stricter form than files: a bare lower-case GUID and a known lower-case
    // ending. A freshly made id must fit that form as well.
    for (const QString& yes : {kGuid + ".png", kGuid + ".jpg", kGuid + ".jpeg", kGuid + ".gif", NewPictureId() + ".png"})
        EXPECT_TRUE(IsPictureName(yes)) << yes.toStdString();
    // Each entry breaks the form in its own way: a folder part, another ending, upper case,
    // braces, a trailing space. The one with the final newline matters because "$" in a regular
    // expression also matches just before such a newline.
    const QStringList refused = {
        QStringLiteral("../") + kGuid + ".png", QStringLiteral("sub/") + kGuid + ".png", kGuid + ".png/..",
        QStringLiteral(".."), kGuid + ".exe", kGuid.toUpper() + ".png", kGuid + ".PNG", kGuid + ".png ",
        QStringLiteral("{") + kGuid + "}.png", QString(), QStringLiteral("/etc/passwd"), kGuid + ".png\n",
        QStringLiteral("..\\") + kGuid + ".png"};
    for (const QString& no : refused)
        EXPECT_FALSE(IsPictureName(no)) << no.toStdString();
}

TEST_F(ChecklistPictureLocal, FoldersAndPaths)
{
    // No store at all counts as the server's, which is why many tests below simply pass nullptr.
    EXPECT_TRUE(IsServerStore(nullptr));
    EXPECT_TRUE(IsServerStore(&OnServer));
    EXPECT_FALSE(IsServerStore(Local.get()));
    EXPECT_EQ(ChecklistPicturesDir(nullptr), Env.DataFolder() + "/checklist-images");
    EXPECT_EQ(ChecklistPicturesDir(&OnServer), Env.DataFolder() + "/checklist-images");
    EXPECT_EQ(ChecklistPicturesDir(Local.get()), LocalFolder());
    EXPECT_EQ(PicturePath(Local.get(), kGuid + ".jpg"), LocalFolder() + "/" + kGuid + ".jpg");
    // A name of the wrong form gives an empty path, so no path outside the pictures folder is ever
    // put together from it.
    EXPECT_EQ(PicturePath(Local.get(), QStringLiteral("../") + kGuid + ".jpg"), "");
    EXPECT_EQ(PicturePath(nullptr, QStringLiteral("sub/") + kGuid + ".jpg"), "");
}

// ---- adding ----------------------------------------------------------------------------------

TEST_F(ChecklistPictureLocal, FilesAreCopiedOrConverted)
{
    // Words instead of a picture prove that a JPEG is copied by its ending, without being decoded.
    const QByteArray jpegBytes = "not really a jpeg, copied as it is";
    Outcome jpeg;
    StartAddImageFile(nullptr, Local.get(), Source(QStringLiteral("PHOTO.JPEG"), jpegBytes), jpeg.Done());
    ASSERT_TRUE(jpeg.Wait());
    EXPECT_TRUE(jpeg.OnUi);
    EXPECT_EQ(jpeg.Error, "");  // a local store sends nothing and warns of nothing
    EXPECT_TRUE(IsPictureName(jpeg.Path)) << jpeg.Path.toStdString();
    // The new name does not keep the source's spelling: ".JPEG" becomes ".jpg".
    EXPECT_TRUE(jpeg.Path.endsWith(".jpg"));
    EXPECT_EQ(ReadFileBytes(LocalFolder() + "/" + jpeg.Path), jpegBytes);

    Outcome png;
    StartAddImageFile(nullptr, Local.get(), Source(QStringLiteral("shot.png"), "png bytes"), png.Done());
    ASSERT_TRUE(png.Wait());
    EXPECT_TRUE(png.Path.endsWith(".png"));
    EXPECT_EQ(ReadFileBytes(LocalFolder() + "/" + png.Path), "png bytes");

    Outcome bmp;
    // This source has to be a real picture, because a BMP is decoded and written again as PNG.
    StartAddImageFile(nullptr, Local.get(), Source(QStringLiteral("scan.bmp"), ImageBytes("BMP")), bmp.Done());
    ASSERT_TRUE(bmp.Wait());
    EXPECT_EQ(bmp.Error, "");
    ASSERT_TRUE(bmp.Path.endsWith(".png"));
    const QByteArray converted = ReadFileBytes(LocalFolder() + "/" + bmp.Path);
    // The first bytes of every PNG file. The escape ends after 89, since P is no hexadecimal
    // digit.
    EXPECT_TRUE(converted.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(converted).size(), QSize(4, 3));

    Outcome bad;
    // The ending is not a known one, so the content is tried as a picture, and that fails.
    StartAddImageFile(nullptr, Local.get(), Source(QStringLiteral("notes.txt"), "just words"), bad.Done());
    ASSERT_TRUE(bad.Wait());
    EXPECT_EQ(bad.Path, "");
    EXPECT_TRUE(bad.Error.contains("could not be read as a picture")) << bad.Error.toStdString();

    Outcome missing;
    StartAddImageFile(nullptr, Local.get(), Env.Path(QStringLiteral("gone.jpg")), missing.Done());
    ASSERT_TRUE(missing.Wait());
    EXPECT_EQ(missing.Path, "");
    EXPECT_FALSE(missing.Error.isEmpty());

    // The three are the JPEG, the PNG and the converted BMP. The jobs must have ended first, or a
    // temporary file could still be there.
    WaitForBackgroundWork(5000);
    EXPECT_EQ(Files(LocalFolder()).size(), 3);  // nothing left of the failures, no temporary files
}

TEST_F(ChecklistPictureServer, NewPicturesAreSentToTheServer)
{
    Server.SetDefault(FixtureAnswer::Json(200, "{}"));
    const QByteArray bytes = ImageBytes("PNG");
    Outcome added;
    StartAddImageFile(nullptr, nullptr, Source(QStringLiteral("a.png"), bytes), added.Done());
    ASSERT_TRUE(added.Wait());
    EXPECT_EQ(added.Error, "");
    // The request can be read right away, because the callback answers only after the upload has
    // been tried.
    const FixtureRequest put = Server.LastRequest();
    EXPECT_EQ(put.Method, "PUT");
    EXPECT_EQ(put.Path, FilePath(added.Path));
    EXPECT_EQ(put.Body, bytes);
    // The upload does not replace the copy on disk; the picture is kept in the server folder as
    // well.
    EXPECT_EQ(ReadFileBytes(ServerFolder() + "/" + added.Path), bytes);

    QImage bitmap(5, 2, QImage::Format_ARGB32);
    bitmap.fill(Qt::blue);
    Outcome pasted;
    StartAddImageBitmap(nullptr, &OnServer, bitmap, pasted.Done());
    // The answer is never given from within the start call, so callers may finish their own setup
    // after starting.
    EXPECT_FALSE(pasted.Called);
    ASSERT_TRUE(pasted.Wait());
    EXPECT_EQ(pasted.Error, "");
    ASSERT_TRUE(pasted.Path.endsWith(".png"));
    const QByteArray saved = ReadFileBytes(ServerFolder() + "/" + pasted.Path);
    EXPECT_EQ(QImage::fromData(saved).size(), QSize(5, 2));
    EXPECT_EQ(Server.LastRequest().Path, FilePath(pasted.Path));
    // The bytes sent are the very bytes saved; the bitmap is not encoded a second time for the
    // upload.
    EXPECT_EQ(Server.LastRequest().Body, saved);
}

TEST_F(ChecklistPictureServer, AFailedUploadKeepsThePictureHere)
{
    Server.SetDefault(FixtureAnswer::Text(500, "disk full"));
    Outcome refused;
    // Path and Error are both filled here. A non-empty Error therefore does not mean that no
    // picture was added; callers have to look at Path for that.
    StartAddImageFile(nullptr, nullptr, Source(QStringLiteral("a.jpg"), "bytes"), refused.Done());
    ASSERT_TRUE(refused.Wait());
    EXPECT_TRUE(IsPictureName(refused.Path));
    EXPECT_EQ(refused.Error, "the picture is on this computer but could not be sent to the server (The backend answered "
                             "500: disk full); others will not see it until it is added again");
    EXPECT_EQ(ReadFileBytes(ServerFolder() + "/" + refused.Path), "bytes");

    // With the link gone the picture is still saved, and only the reason inside the warning
    // differs.
    SetServerLink(false, QString(), QString());
    QImage bitmap(3, 3, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    Outcome offline;
    StartAddImageBitmap(nullptr, nullptr, bitmap, offline.Done());
    ASSERT_TRUE(offline.Wait());
    EXPECT_TRUE(IsPictureName(offline.Path));
    EXPECT_EQ(offline.Error, "the picture is on this computer but could not be sent to the server (" + kNeedsServer +
                                 "); others will not see it until it is added again");
    EXPECT_TRUE(QFileInfo::exists(ServerFolder() + "/" + offline.Path));
}

TEST_F(ChecklistPictureLocal, ABitmapThatCannotBeSavedAddsNothing)
{
    Outcome empty;
    // A null image cannot be encoded. The answer is an empty path with an error, and no empty file
    // may stay behind.
    StartAddImageBitmap(nullptr, Local.get(), QImage(), empty.Done());
    ASSERT_TRUE(empty.Wait());
    EXPECT_EQ(empty.Path, "");
    EXPECT_FALSE(empty.Error.isEmpty());
    EXPECT_TRUE(Files(LocalFolder()).isEmpty());
    EXPECT_EQ(BackgroundWorkCount(), 0);
}

// ---- fetching --------------------------------------------------------------------------------

TEST_F(ChecklistPictureServer, ADownloadArrivesThroughAPartFile)
{
    const QString name = kGuid + ".png";
    const QString target = ServerFolder() + "/" + name;
    const QByteArray bytes = ImageBytes("PNG");
    // Both start at the opposite of what is expected, so the test fails if the handler never runs.
    // They are atomic because the handler may run on another thread.
    std::atomic<bool> partSeen{false}, targetSeen{true};
    Server.On(QStringLiteral("GET"), FilePath(name), [&](const FixtureRequest&) {
        // The part file must exist by the time the request arrives, while the final name must not.
        // Nobody can then mistake a half-loaded picture for a finished one.
        partSeen = QFileInfo::exists(target + ".part");
        targetSeen = QFileInfo::exists(target);
        return FixtureAnswer::Text(200, bytes, QStringLiteral("image/png"));
    });
    Outcome fetched;
    // Unlike adding, which answers with the bare file name, this answers with the full path.
    StartEnsureImage(nullptr, nullptr, name, fetched.Done());
    ASSERT_TRUE(fetched.Wait());
    EXPECT_EQ(fetched.Error, "");
    EXPECT_EQ(fetched.Path, target);
    EXPECT_TRUE(partSeen);
    EXPECT_FALSE(targetSeen);
    EXPECT_EQ(ReadFileBytes(target), bytes);
    // Exactly one file is left, so the part file is gone once the picture has its final name.
    EXPECT_EQ(Files(ServerFolder()), QStringList{name});

    // Already here: nothing is asked.
    Outcome again;
    StartEnsureImage(nullptr, &OnServer, name, again.Done());
    ASSERT_TRUE(again.Wait());
    EXPECT_EQ(again.Path, target);
    EXPECT_EQ(Server.RequestCount(), 1);
}

TEST_F(ChecklistPictureServer, AFailedDownloadLeavesNothingBehind)
{
    // If this redirect were followed or its body kept, a login page would be stored as a picture.
    FixtureAnswer moved = FixtureAnswer::Text(302, "<html>moved</html>", QStringLiteral("text/html"));
    moved.Headers = {{QStringLiteral("Location"), QStringLiteral("/login")}};
    // The 40 by 40 BMP below has at least 40 * 40 * 3 = 4800 bytes of pixels, well above this
    // limit.
    pelidor::testing::SetApiAnswerLimit(1024);
    struct Case {
        const char* Name;
        FixtureAnswer Answer;
        const char* Error;  // null: any error
    };
    // The 204 is worth its own case: it is a success status, yet it brings no picture and so must
    // count as a failure.
    const Case cases[] = {
        {"refused", FixtureAnswer::Json(404, R"({"detail":"Not Found"})"),
         "The backend answered 404: The picture could not be loaded"},
        {"dropped", FixtureAnswer::Dropped(), nullptr},
        {"redirected", moved, "The backend answered 302: The picture could not be loaded"},
        {"no content", FixtureAnswer::Json(204, ""), "The backend answered 204: The picture could not be loaded"},
        {"too large", FixtureAnswer::Text(200, ImageBytes("BMP", 40, 40), QStringLiteral("image/jpeg")),
         "The answer from 127.0.0.1 is larger than 1 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new name for each case, so that neither an answer nor a file from the case before can
        // play a part.
        const QString name = NewPictureId() + ".jpg";
        Server.On(QStringLiteral("GET"), FilePath(name), c.Answer);
        Outcome failed;
        StartEnsureImage(nullptr, nullptr, name, failed.Done());
        ASSERT_TRUE(failed.Wait());
        EXPECT_EQ(failed.Path, "");
        EXPECT_FALSE(failed.Error.isEmpty());
        if (c.Error) {
            EXPECT_EQ(failed.Error, QString::fromLatin1(c.Error));
        }
        // Checks for the part file as much as for the picture: either one would show up here.
        EXPECT_TRUE(Files(ServerFolder()).isEmpty()) << Files(ServerFolder()).join(u' ').toStdString();
    }
    SetServerLink(false, QString(), QString());
    Outcome offline;
    StartEnsureImage(nullptr, nullptr, kGuid + ".png", offline.Done());
    ASSERT_TRUE(offline.Wait());
    EXPECT_EQ(offline.Error, kNeedsServer);
}

TEST_F(ChecklistPictureServer, NamesNotOfOurFormAreRefused)
{
    // The server would answer any request with success, so only the check of the name can make
    // these fail.
    Server.SetDefault(FixtureAnswer::Text(200, "evil", QStringLiteral("image/png")));
    const QStringList names = {QStringLiteral("../../config/Quorvane/Pelidor/settings.ini"),
                               QStringLiteral("../") + kGuid + ".png", QStringLiteral("sub/") + kGuid + ".png",
                               kGuid + ".sh", QStringLiteral("..")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        Outcome refused;
        StartEnsureImage(nullptr, nullptr, name, refused.Done());
        ASSERT_TRUE(refused.Wait());
        EXPECT_EQ(refused.Path, "");
        EXPECT_TRUE(refused.Error.contains("is not one this program gives pictures")) << refused.Error.toStdString();
    }
    // The name is checked before anything else happens: no request is sent, and not even the
    // folder is made.
    EXPECT_EQ(Server.RequestCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(ServerFolder()));
}

TEST_F(ChecklistPictureLocal, ALocalStoreNeverFetches)
{
    Outcome missing;
    // The local store looks only in its own folder, and the error names that folder so the user
    // knows where the picture was expected.
    StartEnsureImage(nullptr, Local.get(), kGuid + ".jpg", missing.Done());
    ASSERT_TRUE(missing.Wait());
    EXPECT_EQ(missing.Path, "");
    EXPECT_EQ(missing.Error, "the picture is not in " + LocalFolder() + " (not synced here yet?)");

    QDir().mkpath(LocalFolder());
    WriteFileBytes(LocalFolder() + "/" + kGuid + ".jpg", "here");
    Outcome present;
    StartEnsureImage(nullptr, Local.get(), kGuid + ".jpg", present.Done());
    ASSERT_TRUE(present.Wait());
    EXPECT_EQ(present.Path, LocalFolder() + "/" + kGuid + ".jpg");
    EXPECT_EQ(present.Error, "");
}

TEST_F(ChecklistPictureLocal, AClosedViewGetsNoAnswerButThePictureStays)
{
    const IAlivePtr token = NewAlive();
    Outcome closed;
    // Killed before the start, so the result does not depend on timing. The token only stops the
    // answer; the copy itself still goes through.
    token->Kill();
    StartAddImageFile(token, Local.get(), Source(QStringLiteral("p.png"), "png"), closed.Done());
    // Outcome's Wait would be no use, as no callback is expected. Running the queued events
    // afterwards gives a wrongly queued answer the chance to show itself.
    ASSERT_TRUE(WaitForBackgroundWork(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed.Called);
    EXPECT_EQ(Files(LocalFolder()).size(), 1);
}

// ---- clipboard ---------------------------------------------------------------------------------

TEST(ChecklistPictureClipboard, PictureOrNone)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared beyond this test, so it is emptied here and again at the end.
    clipboard->clear();
    EXPECT_FALSE(ClipboardBitmap().has_value());
    clipboard->setText(QStringLiteral("words only"));
    EXPECT_FALSE(ClipboardBitmap().has_value());
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    clipboard->setImage(image);
    const std::optional<QImage> pasted = ClipboardBitmap();
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->size(), QSize(6, 4));
    clipboard->clear();
}
