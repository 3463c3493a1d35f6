// Making one tile picture on the worker: pictures, PDF pages, Office files, the desktop's
// thumbnail cache read and written back, and the type icons of the icon theme.

#include "documents/page/thumbs/ThumbRender.h"
#include "documents/preview/FileChecks.h"
#include "documents/preview/NativePreviewSupport.h"
#include "documents/preview/PdfPreview.h"
#include "support/LargePicture.h"
#include "support/TestEnv.h"
#include "support/ZipPackage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// Calls RenderThumb directly, without cache object or worker thread, and checks both the image
// returned and the files left in the desktop's thumbnail folder. The helpers build source files
// under a test folder and compute the cache file name and its two stamps on their own, so that a
// test can plant a thumbnail or inspect one written back. Most tests pass empty icon theme
// folders. Tests that swap a process-wide hook, such as the handler factory or the file checks,
// put it back before the assertions that could leave the test early.
QImage Filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ThumbRenderTest : public test::EnvTest {
protected:
    QString Docs(const QString& name) const
    {
        // Creates the folder as a side effect, but not the file: the returned path may well name
        // something that does not exist.
        QDir().mkpath(Env.Path(QStringLiteral("docs")));
        return Env.Path(QStringLiteral("docs/") + name);
    }
    static QString CacheFile(const QString& folder, const QString& path)
    {
        // The name is the MD5 of the absolute, percent-encoded file URI, so "a b.png" is hashed
        // with "a%20b.png" at its end. Hashing the plain path would give a name the code under
        // test never looks for.
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
        return ThumbnailCacheFolder() + QLatin1Char('/') + folder + QLatin1Char('/') +
               QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
               QStringLiteral(".png");
    }
    // A cached thumbnail of the path with these stamps.
    static void PutInCache(const QString& folder, const QString& path, QColor color, const QString& uri,
                           const QString& mtime)
    {
        // Saving an image does not create missing folders.
        QDir().mkpath(ThumbnailCacheFolder() + QLatin1Char('/') + folder);
        QImage image = Filled(100, 50, color);
        // These two PNG texts tie a thumbnail to its source. Passing a wrong one makes a thumbnail
        // that must be ignored.
        image.setText(QStringLiteral("Thumb::URI"), uri);
        image.setText(QStringLiteral("Thumb::MTime"), mtime);
        ASSERT_TRUE(image.save(CacheFile(folder, path), "PNG"));
    }
    static void WriteText(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the test that called it. The file is
        // closed, and its bytes are written out, when the function returns.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QString UriOf(const QString& path)
    {
        // Must be the same encoded form that CacheFile hashes.
        return QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    }
    static QString MTimeOf(const QString& path)
    {
        // Whole seconds as text. Call it after the file has been written, or the stamp belongs to
        // an earlier state.
        return QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch());
    }
    TIconThemeFolders NoIcons;
};

}  // namespace

TEST_F(ThumbRenderTest, APictureFitsTheEdgeAndIsWrittenBackToTheDesktopCache)
{
    const QString photo = Docs(QStringLiteral("photo.png"));
    ASSERT_TRUE(Filled(800, 400, Qt::blue).save(photo));
    const QImage made = RenderThumb({photo, 160, false, {}}, NoIcons);
    // 800 x 400 is scaled by one fifth: the longer side meets the edge and the shape is kept.
    EXPECT_EQ(made.size(), QSize(160, 80));

    // Kept at the cache's size for that edge, stamped and private, no temporary left over.
    const QString kept = CacheFile(QStringLiteral("large"), photo);
    const QImage cached(kept);
    ASSERT_FALSE(cached.isNull());
    // The cache copy is made at 256, not at the 160 asked for, so it can serve larger requests
    // later.
    EXPECT_EQ(cached.size(), QSize(256, 128));
    EXPECT_EQ(cached.text(QStringLiteral("Thumb::URI")), UriOf(photo));
    EXPECT_EQ(cached.text(QStringLiteral("Thumb::MTime")), MTimeOf(photo));
    // No read permission for group or others.
    EXPECT_EQ(QFileInfo(kept).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // The folder holds exactly the one finished file.
    EXPECT_EQ(QDir(QFileInfo(kept).path()).entryList(QDir::Files), QStringList{QFileInfo(kept).fileName()});
    EXPECT_EQ(DesktopThumbnailFile(photo, 160), kept);
}

TEST_F(ThumbRenderTest, TheCacheKeepsAnAlphaChannelOnlyWhereThePictureHasOne)
{
    const QString photo = Docs(QStringLiteral("photo.jpg"));
    // Converted to a format without alpha before saving, to make a plain opaque photo.
    ASSERT_TRUE(Filled(600, 300, QColor(200, 40, 10)).convertToFormat(QImage::Format_RGB32).save(photo, "JPEG", 95));
    QImage clear = Filled(600, 300, Qt::transparent);
    // The left half becomes half-transparent blue, the right half stays fully clear, so both kinds
    // of alpha can be checked in one picture.
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 300; ++y)
            clear.setPixelColor(x, y, QColor(0, 0, 255, 128));
    const QString sticker = Docs(QStringLiteral("sticker.png"));
    ASSERT_TRUE(clear.save(sticker));

    ASSERT_FALSE(RenderThumb({photo, 256, false, {}}, NoIcons).isNull());
    ASSERT_FALSE(RenderThumb({sticker, 256, false, {}}, NoIcons).isNull());

    const QImage keptPhoto(CacheFile(QStringLiteral("large"), photo));
    ASSERT_FALSE(keptPhoto.isNull());
    EXPECT_FALSE(keptPhoto.hasAlphaChannel());
    const QColor middle = keptPhoto.pixelColor(keptPhoto.width() / 2, keptPhoto.height() / 2);
    // The tolerance of 6 allows for JPEG loss and scaling.
    EXPECT_NEAR(middle.red(), 200, 6);
    EXPECT_NEAR(middle.green(), 40, 6);
    EXPECT_EQ(keptPhoto.text(QStringLiteral("Thumb::URI")), UriOf(photo));

    const QImage keptSticker(CacheFile(QStringLiteral("large"), sticker));
    ASSERT_TRUE(keptSticker.hasAlphaChannel());
    // The 600 x 300 source is kept as 256 x 128. The points lie two pixels in from the sides, one
    // in each half and far from the seam at the middle, where scaling mixes the two alphas.
    EXPECT_EQ(keptSticker.pixelColor(keptSticker.width() - 2, 2).alpha(), 0);
    EXPECT_NEAR(keptSticker.pixelColor(2, 2).alpha(), 128, 2);
    EXPECT_EQ(DesktopThumbnailFile(sticker, 256), CacheFile(QStringLiteral("large"), sticker));
}

TEST_F(ThumbRenderTest, ACachedThumbnailCountsOnlyForTheFileAsItIs)
{
    // A type with no picture of its own, so whatever RenderThumb returns here can only come from
    // the cache.
    const QString sheet = Docs(QStringLiteral("plan.xyz"));
    WriteText(sheet, "not a picture");
    // Another file's picture, then one made before the file last changed: neither counts.
    PutInCache(QStringLiteral("normal"), sheet, Qt::red, QStringLiteral("file:///elsewhere/plan.xyz"), MTimeOf(sheet));
    EXPECT_TRUE(DesktopThumbnailFile(sheet, 96).isEmpty());
    EXPECT_TRUE(RenderThumb({sheet, 96, false, {}}, NoIcons).isNull());
    // Overwrites the file planted before. Now the URI is right and only the time is wrong.
    PutInCache(QStringLiteral("normal"), sheet, Qt::red, UriOf(sheet), QStringLiteral("12345"));
    EXPECT_TRUE(RenderThumb({sheet, 96, false, {}}, NoIcons).isNull());

    // Both stamps match, so the same cache file counts at last.
    PutInCache(QStringLiteral("normal"), sheet, Qt::green, UriOf(sheet), MTimeOf(sheet));
    const QImage taken = RenderThumb({sheet, 96, false, {}}, NoIcons);
    ASSERT_FALSE(taken.isNull());
    EXPECT_EQ(QColor(taken.pixel(1, 1)), QColor(Qt::green));
    // The first size at least the edge wins; a smaller one serves when there is no larger.
    PutInCache(QStringLiteral("large"), sheet, Qt::blue, UriOf(sheet), MTimeOf(sheet));
    // With both folders filled, 96 is served by normal. 160 is too much for normal and goes to
    // large, and 400 falls back to large because nothing bigger exists.
    EXPECT_EQ(DesktopThumbnailFile(sheet, 96), CacheFile(QStringLiteral("normal"), sheet));
    EXPECT_EQ(DesktopThumbnailFile(sheet, 160), CacheFile(QStringLiteral("large"), sheet));
    EXPECT_EQ(DesktopThumbnailFile(sheet, 400), CacheFile(QStringLiteral("large"), sheet));
}

TEST_F(ThumbRenderTest, AnOfficeFileShowsThePictureItCarriesBeforeTheCache)
{
    const QString doc = Docs(QStringLiteral("offer.docx"));
    test::WritePackage(doc, {{"word/document.xml", QByteArray("<w/>")},
                             {"docProps/thumbnail.png", Png(Filled(300, 200, Qt::yellow))}});
    // A valid red thumbnail is planted as a rival; a yellow result proves that the picture inside
    // the package is taken first.
    PutInCache(QStringLiteral("large"), doc, Qt::red, UriOf(doc), MTimeOf(doc));
    const QImage made = RenderThumb({doc, 160, false, {}}, NoIcons);
    // 300 x 200 at a width of 160 gives a height of 106.67, cut down to 106.
    ASSERT_EQ(made.size(), QSize(160, 106));
    EXPECT_EQ(QColor(made.pixel(5, 5)), QColor(Qt::yellow));
}

// A PDF whose reading never ends gives no picture once the limit passes (its drawing process
// ended), and the next PDF still gets its first page.
TEST_F(ThumbRenderTest, APdfShowsItsFirstPageAndOneThatNeverLoadsNothing)
{
    // PDF pages are drawn in a separate process, started from the program named here.
    SetHandlerFactory(SystemHandlerFactory(QStringLiteral(PELIDOR_PROGRAM)));
    // Limits of a half: long enough for a drawing process of a sanitizer build to start.
    SetNativeTimeScale(0.5);
    const QString looping = Docs(QStringLiteral("loop.pdf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELIDOR_TEST_FIXTURES "/pdf/page-tree-loop.pdf"), looping));
    const QString pdf = Docs(QStringLiteral("manual.pdf"));
    test::WritePdf(pdf, 3);
    // The endless file goes first, so the second call also shows that a drawing cut off by the
    // time limit does not spoil the next one.
    const QImage none = RenderThumb({looping, 160, false, {}}, NoIcons);
    const QImage made = RenderThumb({pdf, 160, false, {}}, NoIcons);
    // Both settings are global. They go back before the assertions, because a failed ASSERT would
    // return at once and leave them set for later tests.
    SetNativeTimeScale(1);
    SetHandlerFactory(nullptr);
    EXPECT_TRUE(none.isNull());
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.height(), 160);  // an A4 page stands upright
    EXPECT_LT(made.width(), 160);
    // A PDF page is written back to the cache just like a picture.
    EXPECT_FALSE(QImage(CacheFile(QStringLiteral("large"), pdf)).isNull());
}

TEST_F(ThumbRenderTest, APictureAboveThePixelLimitGivesNoThumbnailWhereverItComesFrom)
{
    // 60 megapixels in a few kilobytes: even at a reduced scale each would hold the worker.
    const QByteArray huge = test::LargeJpeg(10000, 6000);
    const QString photo = Docs(QStringLiteral("photo.jpg"));
    WriteText(photo, huge);
    const QString doc = Docs(QStringLiteral("offer.docx"));
    test::WritePackage(doc, {{"word/document.xml", QByteArray("<w/>")}, {"docProps/thumbnail.jpeg", huge}});
    const QString plan = Docs(QStringLiteral("plan.xyz"));
    WriteText(plan, "not a picture");
    const QString cacheFolder = ThumbnailCacheFolder() + QStringLiteral("/large");
    QDir().mkpath(cacheFolder);
    // URI and time are correct, so the number of pixels is the only thing left that can rule this
    // thumbnail out.
    WriteText(CacheFile(QStringLiteral("large"), plan),
              test::LargePng(10000, 6000, {{"Thumb::URI", UriOf(plan).toUtf8()}, {"Thumb::MTime", MTimeOf(plan).toUtf8()}}));

    for (const QString& path : {photo, doc, plan}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(RenderThumb({path, 96, false, {}}, NoIcons).isNull());
    }
    EXPECT_TRUE(DesktopThumbnailFile(plan, 96).isEmpty());
    // Nothing was made, so nothing was written back.
    EXPECT_EQ(QDir(cacheFolder).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(QDir(ThumbnailCacheFolder() + QStringLiteral("/normal")).exists());
}

TEST_F(ThumbRenderTest, NothingForFoldersMissingFilesAndUnknownTypes)
{
    const QString text = Docs(QStringLiteral("notes.txt"));
    WriteText(text, "hello");
    // The docs folder exists already, made by the first call of Docs. gone.png has a picture's
    // name but was never written, and the text file exists without having a picture.
    for (const QString& path : {Env.Path(QStringLiteral("docs")), Docs(QStringLiteral("gone.png")), text})
        EXPECT_TRUE(RenderThumb({path, 96, false, {}}, NoIcons).isNull()) << path.toStdString();
    // Not even the folder is created when there is nothing to keep.
    EXPECT_FALSE(QDir(ThumbnailCacheFolder()).exists());
}

TEST_F(ThumbRenderTest, AnIconComesFromTheThemeAtTheNearestSizeAbove)
{
    const QString themes = Env.Path(QStringLiteral("icons"));
    // Only the 256 icon is green. For an edge of 160, taking the 48 one below or the 512 one
    // further above would show red.
    for (int edge : {48, 256, 512}) {
        // Both %2 take the edge, so 48 gives the folder 48x48.
        const QString folder = QStringLiteral("%1/Test/%2x%2/mimetypes").arg(themes).arg(edge);
        QDir().mkpath(folder);
        const QColor color = edge == 256 ? Qt::green : Qt::red;
        ASSERT_TRUE(Filled(edge, edge, color).save(folder + QStringLiteral("/text-plain.png")));
    }
    const QString text = Docs(QStringLiteral("notes.txt"));
    WriteText(text, "hello");
    // The first theme has no folder at all, so the search has to go on to the second.
    const TIconThemeFolders icons{{QStringLiteral("Missing"), QStringLiteral("Test")}, {themes}};
    const QImage icon = RenderThumb({text, 160, true, {}}, icons);
    // The 256 icon is scaled down to the edge asked for.
    ASSERT_EQ(icon.size(), QSize(160, 160));
    EXPECT_EQ(QColor(icon.pixel(80, 80)), QColor(Qt::green));
    // An icon is not a thumbnail: nothing goes into the desktop's cache.
    EXPECT_FALSE(QDir(ThumbnailCacheFolder()).exists());
    // A type the theme has no icon for, nor a generic one: none.
    const TIconThemeFolders empty{{QStringLiteral("Missing")}, {themes}};
    EXPECT_TRUE(RenderThumb({text, 160, true, {}}, empty).isNull());
}

namespace {

// Every file's data is elsewhere (a cloud placeholder).
class AwayChecks final : public IFileChecks {
public:
    // The one answer that matters: every path counts as having its data elsewhere. The other
    // checks stay neutral so they cannot influence the result.
    bool IsCloudOnly(const QString&) override { return true; }
    bool IsLockedByOther(const QString&) override { return false; }
    bool HasMarkOfTheWeb(const QString&) override { return false; }
    QString RemoveMarkOfTheWeb(const QString&) override { return {}; }
};

}  // namespace

TEST_F(ThumbRenderTest, AFileWhoseDataIsElsewhereShowsOnlyACachedThumbnail)
{
    const QString photo = Docs(QStringLiteral("photo.png"));
    // The file is in fact present and readable, so the empty results below come from the checks
    // and not from a broken picture.
    ASSERT_TRUE(Filled(300, 300, Qt::blue).save(photo));
    SetFileChecks(std::make_shared<AwayChecks>());
    const TIconThemeFolders icons = CurrentIconThemeFolders();
    EXPECT_TRUE(RenderThumb({photo, 96, false, {}}, icons).isNull());
    // Asking for the icon gives nothing either.
    EXPECT_TRUE(RenderThumb({photo, 96, true, {}}, icons).isNull());
    EXPECT_FALSE(QDir(ThumbnailCacheFolder()).exists());
    // With matching stamps a cached thumbnail is still used. It is green where the photo is blue,
    // which shows that the photo itself was not read for it.
    PutInCache(QStringLiteral("normal"), photo, Qt::green, UriOf(photo), MTimeOf(photo));
    const QImage cached = RenderThumb({photo, 96, false, {}}, icons);
    // Put back before the ASSERT, which would otherwise leave every later test with files that
    // seem to be elsewhere.
    SetFileChecks(nullptr);
    ASSERT_FALSE(cached.isNull());
    EXPECT_EQ(QColor(cached.pixel(1, 1)), QColor(Qt::green));
}
