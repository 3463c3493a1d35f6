// Icons of the files that carry their own on this desktop: desktop entries and AppImages.

#include "documents/page/DocsRowIcons.h"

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

class DocsRowIconsTest : public test::EnvTest {
protected:
    void SetUp() override
    {
        FOldCache = qgetenv("XDG_CACHE_HOME");
        FHadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        qunsetenv("XDG_CACHE_HOME");  // the cache is then in the test's own home
    }
    void TearDown() override
    {
        if (FHadCache)
            qputenv("XDG_CACHE_HOME", FOldCache);
    }
    QString Write(const QString& name, const QByteArray& bytes, bool executable = false)
    {
        const QString path = Env.Path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // A square picture of one colour, with the thumbnail cache's stamp when asked.
    QString Picture(const QString& path, QColor color, qint64 mtime = -1)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(color);
        if (mtime >= 0)
            image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString ThumbOf(const QString& file, const char* folder)
    {
        const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        return Env.Home() + QStringLiteral("/.cache/thumbnails/") + QLatin1String(folder) + QLatin1Char('/') +
               QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
               QStringLiteral(".png");
    }
    static QColor Middle(const QPixmap& picture) { return picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2); }

    QByteArray FOldCache;
    bool FHadCache = false;
};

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

TEST_F(DocsRowIconsTest, AnAppImageShowsItsCachedThumbnailAndIsNeverRun)
{
    // A program that would leave a mark if it were started.
    const QString marker = Env.Path(QStringLiteral("ran"));
    const QString app = Write(QStringLiteral("apps/Tool.AppImage"),
                              "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n", true);
    const qint64 mtime = QFileInfo(app).lastModified().toSecsSinceEpoch();
    EXPECT_TRUE(CachedThumbnailFile(app, 32).isEmpty());

    Picture(ThumbOf(app, "normal"), Qt::blue, mtime);
    Picture(ThumbOf(app, "large"), Qt::green, mtime);
    EXPECT_EQ(CachedThumbnailFile(app, 32), ThumbOf(app, "normal"));
    EXPECT_EQ(CachedThumbnailFile(app, 200), ThumbOf(app, "large"));
    const QPixmap shown = DesktopOwnIcon(app, 48);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), 48);
    EXPECT_EQ(Middle(shown), QColor(Qt::blue));

    // A thumbnail made before the file last changed is not taken.
    Picture(ThumbOf(app, "normal"), Qt::blue, mtime - 100);
    EXPECT_EQ(CachedThumbnailFile(app, 32), ThumbOf(app, "large"));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

}  // namespace
