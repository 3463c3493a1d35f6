// Icons of the files that carry their own on this desktop: desktop entries and AppImages,
// read off the UI thread through the shared picture reader.

#include "documents/page/DocsRowIcons.h"

#include "documents/page/DocsPageFixture.h"
#include "support/LargePicture.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QUrl>

using namespace pelidor;

namespace {

// The desktop's thumbnail cache in the test's own home, and pictures put in it as a file
// manager would.
template <class TBase>
class CacheTest : public TBase {
protected:
    void SetUp() override
    {
        TBase::SetUp();
        FOldCache = qgetenv("XDG_CACHE_HOME");
        FHadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        qunsetenv("XDG_CACHE_HOME");  // the cache is then in the test's own home
    }
    void TearDown() override
    {
        if (FHadCache)
            qputenv("XDG_CACHE_HOME", FOldCache);
        TBase::TearDown();
    }
    QString Write(const QString& name, const QByteArray& bytes, bool executable = false)
    {
        const QString path = this->Env.Path(name);
        test::WriteFileBytes(path, bytes);
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
    // A square picture of one colour, stamped for the file as the thumbnail cache does
    // when one is given, as made `age` seconds before the file last changed.
    QString Picture(const QString& path, QColor color, const QString& stampedFor = {}, qint64 age = 0)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(color);
        if (!stampedFor.isEmpty()) {
            image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(QUrl::fromLocalFile(stampedFor).toEncoded()));
            image.setText(QStringLiteral("Thumb::MTime"),
                          QString::number(QFileInfo(stampedFor).lastModified().toSecsSinceEpoch() - age));
        }
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString ThumbOf(const QString& file, const char* folder)
    {
        const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        return this->Env.Home() + QStringLiteral("/.cache/thumbnails/") + QLatin1String(folder) + QLatin1Char('/') +
               QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
               QStringLiteral(".png");
    }
    // A program that would leave a mark if it were started.
    QString AppImage(const QString& marker)
    {
        return Write(QStringLiteral("apps/Tool.AppImage"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n", true);
    }
    static QColor Middle(const QPixmap& picture) { return picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2); }

    QByteArray FOldCache;
    bool FHadCache = false;
};

using DocsRowIconsTest = CacheTest<test::EnvTest>;

TEST_F(DocsRowIconsTest, ADesktopEntryShowsTheIconItNames)
{
    const QString icon = Picture(Env.Path(QStringLiteral("icons/tool.png")), Qt::red);
    const QString entry = Write(QStringLiteral("Tool.desktop"),
                                "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool %f\nIcon=" +
                                    icon.toUtf8() + "\n");
    const QPixmap shown = DesktopOwnIcon(entry, 32);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 32);
    EXPECT_EQ(Middle(shown), QColor(Qt::red));
    // No Icon= or a file that is not there: none, so the row shows the type's icon.
    EXPECT_TRUE(DesktopOwnIcon(Write(QStringLiteral("Bare.desktop"), "[Desktop Entry]\nName=Bare\n"), 32).isNull());
    EXPECT_TRUE(DesktopOwnIcon(Write(QStringLiteral("Gone.desktop"), "[Desktop Entry]\nIcon=/nowhere/x.png\n"), 32)
                    .isNull());
    EXPECT_TRUE(HasDesktopOwnIcon(QStringLiteral(".DESKTOP")));
    EXPECT_TRUE(HasDesktopOwnIcon(QStringLiteral(".AppImage")));
    EXPECT_FALSE(HasDesktopOwnIcon(QStringLiteral(".exe")));
}

TEST_F(DocsRowIconsTest, ADesktopEntryNamingAHugeOrHostilePictureShowsItSmallOrNotAtAll)
{
    const struct {
        const char* What;
        QByteArray Bytes;
        QSize Shown;  // 0 x 0: no icon
    } cases[] = {
        {"a big picture, read at the icon's size", test::LargePng(3000, 1500), {32, 16}},
        {"a picture above the pixel limit", test::LargePng(10000, 6000), {0, 0}},
        {"a small PNG that claims a gigabyte", test::ClaimsAGigabytePng(), {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString icon = Write(QStringLiteral("icons/big.png"), c.Bytes);
        const QString entry = Write(QStringLiteral("Big.desktop"), "[Desktop Entry]\nIcon=" + icon.toUtf8() + "\n");
        const TOwnIcon read = ReadOwnIcon(entry, 32);
        EXPECT_EQ(read.Picture.size(), c.Shown);
        EXPECT_TRUE(read.ThemeName.isEmpty());
    }
}

TEST_F(DocsRowIconsTest, AnAppImageShowsItsCurrentCachedThumbnailAndIsNeverRun)
{
    const QString marker = Env.Path(QStringLiteral("ran"));
    const QString app = AppImage(marker);
    // None cached: the generic program icon.
    EXPECT_EQ(ReadOwnIcon(app, 32).ThemeName, QStringLiteral("application-x-executable"));

    Picture(ThumbOf(app, "normal"), Qt::blue, app);
    Picture(ThumbOf(app, "large"), Qt::green, app);
    const QPixmap shown = DesktopOwnIcon(app, 48);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 48);
    EXPECT_EQ(Middle(shown), QColor(Qt::blue));
    EXPECT_EQ(Middle(DesktopOwnIcon(app, 200)), QColor(Qt::green));

    // A thumbnail made before the file last changed is not taken.
    Picture(ThumbOf(app, "normal"), Qt::blue, app, 100);
    EXPECT_EQ(Middle(DesktopOwnIcon(app, 32)), QColor(Qt::green));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// ---- on the page's lists ----

using DocsRowIconsPageTest = CacheTest<DocsPageFixture>;

TEST_F(DocsRowIconsPageTest, ARowShowsItsTypesIconUntilItsOwnIsReadOffTheUiThread)
{
    const QString app = AppImage(Env.Path(QStringLiteral("ran")));
    Picture(ThumbOf(app, "normal"), Qt::blue, app);
    TDocsPage& page = Make();
    TDocRow row;
    row.Ext = QStringLiteral(".AppImage");
    row.Path = app;
    TDocRow byType = row;
    byType.Path.clear();

    // Asked while the list is drawn: the type's icon, the file's own not yet read.
    const QPixmap first = page.RowIcon(row, 24);
    EXPECT_EQ(first.toImage(), page.RowIcon(byType, 24).toImage());
    EXPECT_NE(Middle(first), QColor(Qt::blue));
    Settle();
    const QPixmap own = page.RowIcon(row, 24);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(Middle(own), QColor(Qt::blue));
}

TEST_F(DocsRowIconsPageTest, ACachedThumbnailThatClaimsAGigabyteIsPassedOverForAGoodOne)
{
    const QString app = AppImage(Env.Path(QStringLiteral("ran")));
    test::WriteFileBytes(ThumbOf(app, "normal"), test::ClaimsAGigabytePng());
    Picture(ThumbOf(app, "large"), Qt::green, app);
    TDocsPage& page = Make();
    TDocRow row;
    row.Ext = QStringLiteral(".AppImage");
    row.Path = app;

    page.RowIcon(row, 24);
    Settle();
    EXPECT_EQ(Middle(page.RowIcon(row, 24)), QColor(Qt::green));
}

}  // namespace
