// Office and OpenDocument files are shown by the picture they carry, else by the desktop's
// cached thumbnail when it was made for the file as it is now.

#include "documents/preview/FilePreview.h"
#include "documents/preview/OfficeThumbnail.h"
#include "support/TestEnv.h"
#include "support/ZipPackage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WritePackage;

namespace {

QByteArray Picture(int width, int height, const char* format, const QString& mtime = {})
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    // The time goes into the picture as a text entry, which is where a cached thumbnail records
    // the state of the file it was made from. Without a time the entry is left out, giving a
    // thumbnail that cannot be matched to its file.
    if (!mtime.isEmpty())
        picture.setText(QStringLiteral("Thumb::MTime"), mtime);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

}  // namespace

// Lays out cached thumbnails in the test's own home folder the way the desktop does, so
// OfficeThumbnail can be tried with matching, stale and missing times.
class FilePreviewThumbnailTest : public EnvTest {
protected:
    // Writes the desktop's cached thumbnail of the file into the size folder.
    void Cache(const QString& path, const char* folder, const QSize& size, const QString& mtime)
    {
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
        const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        test::WriteFileBytes(Env.Home() + QStringLiteral("/.cache/thumbnails/") + QLatin1String(folder) +
                                 QLatin1Char('/') + name + QStringLiteral(".png"),
                             Picture(size.width(), size.height(), "PNG", mtime));
    }
    static QString MTimeOf(const QString& path)
    {
        // Whole seconds since 1970 as decimal text, the form in which the thumbnail's time is
        // compared.
        return QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch());
    }
};

TEST_F(FilePreviewThumbnailTest, PackagesShowThePictureTheyCarry)
{
    const QString odt = Env.Path(QStringLiteral("letter.odt"));
    WritePackage(odt, {{"content.xml", "<x/>"}, {"Thumbnails/thumbnail.png", Picture(16, 12, "PNG")}});
    EXPECT_EQ(OfficeThumbnail(odt).size(), QSize(16, 12));
    // Runs the steps directly, without pane, timer or worker, to show that the carried picture is
    // used by the preview and not only found.
    const TPreviewLoad load = LoadPreviewSteps(odt);
    EXPECT_EQ(load.Kind, TPreviewLoad::TKind::Picture);
    EXPECT_TRUE(load.Info.endsWith(QStringLiteral("   16 x 12 pixels"))) << load.Info.toStdString();

    const QString docx = Env.Path(QStringLiteral("Report.DOCX"));
    WritePackage(docx, {{"word/document.xml", "<x/>"}, {"docProps/thumbnail.jpeg", Picture(20, 10, "JPEG")}});
    EXPECT_EQ(OfficeThumbnail(docx).size(), QSize(20, 10));

    // A damaged picture, a package without one, and a file that is no package give none.
    const QString broken = Env.Path(QStringLiteral("broken.xlsx"));
    WritePackage(broken, {{"docProps/thumbnail.png", "not a picture"}});
    EXPECT_TRUE(OfficeThumbnail(broken).isNull());
    const QString bare = Env.Path(QStringLiteral("bare.pptx"));
    WritePackage(bare, {{"ppt/presentation.xml", "<x/>"}});
    EXPECT_TRUE(OfficeThumbnail(bare).isNull());
    const QString flat = Env.Path(QStringLiteral("flat.docx"));
    // Begins with the two letters that open a zip file, but no package follows.
    test::WriteFileBytes(flat, "PK but not really");
    EXPECT_TRUE(OfficeThumbnail(flat).isNull());

    // Pictures inside other packages are not taken.
    const QString zip = Env.Path(QStringLiteral("photos.zip"));
    // The picture is valid and sits where ".odt" files keep theirs, so only the type of the file
    // can be the reason to refuse it.
    WritePackage(zip, {{"Thumbnails/thumbnail.png", Picture(8, 8, "PNG")}});
    EXPECT_TRUE(OfficeThumbnail(zip).isNull());
}

TEST_F(FilePreviewThumbnailTest, TheDesktopsThumbnailIsTakenOnlyWhenItsTimeIsTheFiles)
{
    const QString doc = Env.Path(QStringLiteral("old.doc"));
    test::WriteFileBytes(doc, "legacy");
    EXPECT_TRUE(OfficeThumbnail(doc).isNull());

    // One minute older than the file: a thumbnail of an earlier state.
    Cache(doc, "large", QSize(64, 48), QString::number(QFileInfo(doc).lastModified().toSecsSinceEpoch() - 60));
    EXPECT_TRUE(OfficeThumbnail(doc).isNull());
    Cache(doc, "normal", QSize(32, 24), QString());
    EXPECT_TRUE(OfficeThumbnail(doc).isNull());

    // Overwrites the stale one in "large". The one without a time still lies in "normal" and must
    // not get in the way.
    Cache(doc, "large", QSize(64, 48), MTimeOf(doc));
    EXPECT_EQ(OfficeThumbnail(doc).size(), QSize(64, 48));

    // The file's own picture comes first.
    const QString ods = Env.Path(QStringLiteral("sheet.ods"));
    WritePackage(ods, {{"Thumbnails/thumbnail.png", Picture(10, 10, "PNG")}});
    Cache(ods, "large", QSize(64, 48), MTimeOf(ods));
    // The two sizes differ so that the result tells its source: 10 x 10 is from the package, 64 x
    // 48 would be the cached one.
    EXPECT_EQ(OfficeThumbnail(ods).size(), QSize(10, 10));
}
