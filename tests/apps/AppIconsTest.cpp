#include "apps/AppIcons.h"
#include "apps/AppScanSupport.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Two base folders of themes and a fallback folder in the test's tree: "Desk" inherits
// from "Parent", which inherits back from "Desk".
class AppIconsTest : public EnvTest {
protected:
    QString P(const QString& rel) const { return Env.Path(rel); }

    void SetUp() override
    {
        MakeFile(P("user/Desk/index.theme"),
                 "[Icon Theme]\nName=Desk\nInherits=Parent\nDirectories=16x16/apps,48x48/apps,scalable/apps,"
                 "nogroup/apps,nosize/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n\n[48x48/apps]\nSize=48\n\n"
                 "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=60\nMaxSize=256\n\n[nosize/apps]\nType=Fixed\n");
        MakeFile(P("system/Parent/index.theme"),
                 "[Icon Theme]\nInherits=Desk\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\n");
        MakeFile(P("system/hicolor/index.theme"), "[Icon Theme]\nDirectories=24x24/apps\n\n[24x24/apps]\nSize=24\n");
        Picture("user/Desk/16x16/apps/small.png", 16);
        Picture("user/Desk/16x16/apps/both.png", 16);
        Picture("system/Desk/48x48/apps/both.png", 48);  // the theme's folders of every base folder count
        Picture("user/Desk/scalable/apps/big.png", 64);
        Picture("user/Desk/nosize/apps/lost.png", 16);
        Picture("system/Parent/32x32/apps/inherited.png", 32);
        Picture("system/hicolor/24x24/apps/colour.png", 24);
        Picture("pixmaps/plain.xpm", 32, "XPM");
        Picture("system/hicolor/24x24/apps/unread.svg", 24);  // a type without a reader here
    }

    QString Picture(const QString& rel, int edge, const char* format = "PNG")
    {
        QDir().mkpath(QFileInfo(P(rel)).path());
        QImage image(edge, edge, QImage::Format_ARGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(P(rel), format)) << rel.toStdString();
        return P(rel);
    }

    TIconThemes Themes() const
    {
        return {QStringLiteral("Desk"), {P("user"), P("system")}, {P("pixmaps")}, {QStringLiteral("png"),
                                                                                    QStringLiteral("xpm")}};
    }
};

}  // namespace

TEST_F(AppIconsTest, TheLookupFollowsTheThemeRules)
{
    TIconLookup lookup(Themes());
    const struct {
        const char* name;
        int size;
        QString file;
    } cases[] = {
        {"both", 48, P("system/Desk/48x48/apps/both.png")},  // the folder made for the size
        {"both", 16, P("user/Desk/16x16/apps/both.png")},
        {"both", 22, P("user/Desk/16x16/apps/both.png")},    // none for 22: the nearest folder
        {"both", 46, P("system/Desk/48x48/apps/both.png")},  // within the default threshold of 48
        {"small", 48, P("user/Desk/16x16/apps/small.png")},  // the theme's own before its parents'
        {"big", 128, P("user/Desk/scalable/apps/big.png")},
        {"inherited", 32, P("system/Parent/32x32/apps/inherited.png")},
        {"colour", 32, P("system/hicolor/24x24/apps/colour.png")},  // hicolor last of the themes
        {"plain", 32, P("pixmaps/plain.xpm")},                        // then the fallback folders
        {"lost", 16, QString()},     // its folder has no Size
        {"unread", 24, QString()},   // no reader for its type
        {"absent", 32, QString()},   // also after the loop of inheritance
        {"", 32, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookup.Find(QString::fromLatin1(c.name), c.size), c.file) << c.name << " at " << c.size;
    // A path names its file; a relative one names nothing.
    EXPECT_EQ(lookup.Find(P("pixmaps/plain.xpm"), 32), P("pixmaps/plain.xpm"));
    EXPECT_EQ(lookup.Find(QStringLiteral("pixmaps/plain.xpm"), 32), QString());
    EXPECT_EQ(lookup.Find(P("pixmaps/none.png"), 32), QString());
}

TEST_F(AppIconsTest, AnIconIsReadAtTheEdgeAskedFor)
{
    TIconLookup lookup(Themes());
    // A smaller picture is enlarged to the edge, a larger one scaled down.
    EXPECT_EQ(ReadIcon(lookup, QStringLiteral("small"), 40).size(), QSize(40, 40));
    EXPECT_EQ(ReadIcon(lookup, QStringLiteral("big"), 36).size(), QSize(36, 36));
    EXPECT_TRUE(ReadIcon(lookup, QStringLiteral("absent"), 36).isNull());
    EXPECT_TRUE(ReadIcon(lookup, QStringLiteral("small"), 0).isNull());
    // A theme without a readable index is no theme; its parents are not looked for.
    TIconThemes none = Themes();
    none.Theme = QStringLiteral("Missing");
    TIconLookup other(none);
    EXPECT_EQ(other.Find(QStringLiteral("colour"), 24), P("system/hicolor/24x24/apps/colour.png"));
    EXPECT_EQ(other.Find(QStringLiteral("small"), 16), QString());
}

TEST(AppIconsParse, AnIndexKeepsTheFoldersItDescribes)
{
    const TIconTheme theme = ParseIconTheme(
        "[Icon Theme]\nInherits= Adwaita , hicolor,\nDirectories=a,b,a,c,d\nScaledDirectories=e\n"
        "[a]\nSize=16\nType=Fixed\n[b]\nSize=nonsense\n[c]\nSize=32\nType=Scalable\nMinSize=8\nMaxSize=512\n"
        "[d]\nSize=24\nThreshold=4\nType=Other\n[e]\nSize=16\nScale=2\n");
    EXPECT_EQ(theme.Inherits, (QStringList{"Adwaita", "hicolor"}));
    QStringList paths;
    for (const TIconFolder& f : theme.Folders)
        paths << f.Path;
    EXPECT_EQ(paths, (QStringList{"a", "c", "d", "e"}));  // b has no size; a once
    ASSERT_EQ(theme.Folders.size(), 4);
    EXPECT_EQ(theme.Folders[0].Type, TIconFolder::TType::Fixed);
    EXPECT_EQ(theme.Folders[1].MaxSize, 512);
    EXPECT_EQ(theme.Folders[2].Type, TIconFolder::TType::Threshold);
    EXPECT_EQ(theme.Folders[2].Threshold, 4);
    EXPECT_EQ(theme.Folders[3].Scale, 2);
    EXPECT_TRUE(ParseIconTheme("\xff\xfe[garbage").Folders.isEmpty());
}
