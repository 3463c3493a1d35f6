/*
 * Checks how a look's colours become a style file: the stamp and file name, the recolouring of the
 * source text, and the making, reuse and failure of the file on disk. MakeLookStyle joins these
 * steps and returns the path, or an empty string after logging the reason. The look, its flags,
 * the search folders and the log path are shared by the process, so the file tests use a fixture
 * that sets and clears them. The last test leaves the files aside and measures check boxes and
 * radio buttons under zoom.
 */
#include "look/LookStyles.h"

#include "core/Basics.h"
#include "look/Zoom.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <array>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// Pads to eight digits so that the alpha stays visible in a failure message even when it is small
// or zero.
QString Hex(TAlphaColor c)
{
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

// Gives a reference to the named look itself, so a test that needs a changed look takes a copy
// first.
const TLookDef& Look(const char* key)
{
    return NamedLook(LookIndex(QString::fromLatin1(key)));
}

class LookStyleFileTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::testing::ResetLook();
        // The log file lies in this folder and could not be created while the folder is missing.
        QDir().mkpath(Env.ConfigFolder());
        SetLogPath(LogFile());
    }
    void TearDown() override
    {
        pelidor::testing::ResetLook();
        // The folders set by a test would otherwise still be searched by the next one.
        pelidor::testing::SetStyleSearchFolders({});
        SetLogPath(QString());
    }
    QString LogFile() const { return Env.ConfigFolder() + QStringLiteral("/pelidor.log"); }
    QString LogText() const { return QString::fromUtf8(ReadFileBytes(LogFile())); }
    static void SetAge(const QString& path, const QDateTime& when)
    {
        // The time can only be set on an open file. ReadWrite keeps the contents, where WriteOnly
        // would empty the file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
};

}  // namespace

TEST(LookStyleNames, StampAndVariantName)
{
    // The stamp is part of the file name, and an existing file is found again by that name. A
    // changed colour must therefore change the stamp, or the file with the old colours would be
    // reused.
    EXPECT_EQ(LookStamp(Look("graphite")), QLatin1String("FB14A448"));
    EXPECT_EQ(LookStyleFileName(Look("forest"), false, true), QLatin1String("forest-8F26F2A2-gloss-pelidor4.style"));
    EXPECT_EQ(LookStyleFileName(Look("light"), false, false), QLatin1String("light-92512928-pelidor4.style"));
    // Windows 11 wins over glossy.
    EXPECT_EQ(LookStyleFileName(Look("light"), true, true), QLatin1String("light-92512928-fluent-pelidor4.style"));
    // A colour change gives a new name.
    TLookDef changed = Look("light");
    changed.AccentColor = OpaqueColor(0x2563EC);
    EXPECT_NE(LookStamp(changed), LookStamp(Look("light")));
}

TEST(LookStyleColors, RecolorForLook)
{
    // Greys are placed between the look's text and base colours by their brightness. For graphite,
    // 0x80 is 128 / 255 of the way from E8E8EA to 1C1D20: red goes from 232 to 130, which is 82,
    // and blue from 234 to 133, which is 85. The red CC0000 is no grey and passes unchanged.
    const TLookDef& light = Look("light");
    const TLookDef& graphite = Look("graphite");
    struct Case {
        const TLookDef* Look;
        TAlphaColor In, Out;
    } cases[] = {
        {&light, OpaqueColor(0x000000), light.TextColor},
        {&light, OpaqueColor(0xFFFFFF), light.BaseColor},
        {&light, OpaqueColor(0x0078D7), light.AccentColor},
        {&graphite, OpaqueColor(0x0078D7), graphite.AccentColor},
        {&graphite, OpaqueColor(0x000000), graphite.TextColor},
        {&light, OpaqueColor(0xCC0000), OpaqueColor(0xCC0000)},
        {&light, OpaqueColor(0x808080), OpaqueColor(0x8F9194)},
        {&graphite, OpaqueColor(0x808080), OpaqueColor(0x828285)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(RecolorForLook(*c.Look, c.In)), Hex(c.Out)) << c.Look->Key.toStdString() << " " << Hex(c.In).toStdString();
    // Only the colour is mapped; the alpha passes through as it came.
    EXPECT_EQ(AlphaOf(RecolorForLook(light, WithAlpha(0x3399FF, 127))), 127);
    EXPECT_EQ(AlphaOf(RecolorForLook(graphite, WithAlpha(0x808080, 20))), 20);
}

TEST(LookStyleColors, TextIsFilledFromThePaletteAndWrittenColoursAreMapped)
{
    const TLookDef& graphite = Look("graphite");
    const TLookPalette palette = DerivePalette(graphite);
    const QString out = RecolorStyleText(
        QStringLiteral("A { background: @Panel@; color: #000000; border: 1px solid #808080; }\n"
                       "B { background: @AccentWash@; color: #ffffff; } C { x: #0078D7; y: #CC0000; }"),
        graphite, palette);
    // Names between @ signs take their palette colour as it is, while colours written in the
    // source are mapped: #ffffff becomes the base #1C1D20. A colour that is not opaque is written
    // as rgba, with its alpha counted to 255.
    EXPECT_EQ(out, QStringLiteral("A { background: #252629; color: #E8E8EA; border: 1px solid #828285; }\n"
                                  "B { background: rgba(76, 141, 255, 51); color: #1C1D20; } C { x: #4C8DFF; y: #CC0000; }"));
    // The built-in source has no name left unfilled.
    QString builtIn;
    // An assertion, because an empty text has no @ either and would pass the next check.
    ASSERT_TRUE(ReadBuiltInStyle(builtIn));
    EXPECT_FALSE(RecolorStyleText(builtIn, graphite, palette).contains(QLatin1Char('@')));
}

TEST_F(LookStyleFileTest, MadeOnceThenReusedUntilTheSourceIsNewer)
{
    const TLookDef& forest = Look("forest");
    const QString path = MakeLookStyle(QLatin1String(EmbeddedStyleSource), forest);
    EXPECT_EQ(path, LookStyleFolder() + QStringLiteral("/forest-8F26F2A2-pelidor4.style"));
    EXPECT_EQ(LookStyleFolder(), Env.ConfigFolder() + QStringLiteral("/Styles"));
    const QString text = QString::fromUtf8(ReadFileBytes(path));
    EXPECT_TRUE(text.contains(QLatin1String("#1F8A4C")));  // the accent
    EXPECT_FALSE(text.contains(QLatin1String("border-radius: 4px; }\n/* Rounded")));
    // The finished style is the only file in the folder, so no temporary file stays behind.
    EXPECT_EQ(QDir(LookStyleFolder()).entryList(QDir::Files), QStringList({QFileInfo(path).fileName()}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Look: made ") + path + QStringLiteral(".\r\n")));

    // Reused: the same path and nothing logged.
    QFile::remove(LogFile());
    // The log was removed just before, so an empty one now means that this call made nothing.
    EXPECT_EQ(MakeLookStyle(QLatin1String(EmbeddedStyleSource), forest), path);
    EXPECT_TRUE(LogText().isEmpty());

    // Older than the program file: made again.
    SetAge(path, QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    // The built-in source is part of the program file, so that file's time is the one a style is
    // compared with.
    EXPECT_EQ(MakeLookStyle(QLatin1String(EmbeddedStyleSource), forest), path);
    EXPECT_TRUE(LogText().contains(QLatin1String("Look: making the Forest theme from the style built into the program file pelidor...")));
    // The path is the same as before, so only the new file time shows that the file was really
    // written again.
    EXPECT_GT(QFileInfo(path).lastModified(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
}

TEST_F(LookStyleFileTest, GlossyVariantIsAnotherFileWithEditFrames)
{
    const TLookDef& forest = Look("forest");
    const QString plain = MakeLookStyle(QLatin1String(EmbeddedStyleSource), forest);
    // The glossy flag comes first here, but last in LookStyleFileName.
    pelidor::testing::SetLookFlags(true, false);
    const QString glossy = MakeLookStyle(QLatin1String(EmbeddedStyleSource), forest);
    EXPECT_EQ(QFileInfo(glossy).fileName(), QLatin1String("forest-8F26F2A2-gloss-pelidor4.style"));
    // The plain file stays beside the glossy one, since the two variants have different names.
    EXPECT_TRUE(QFileInfo::exists(plain));
    const QString text = QString::fromUtf8(ReadFileBytes(glossy));
    EXPECT_TRUE(text.contains(EditFocusFrames(forest)));
    // Frame: base toward text by 0.32; focused: that toward the accent by 0.6.
    const TAlphaColor stroke = BlendColors(forest.BaseColor, forest.TextColor, 0.32f);
    EXPECT_TRUE(EditFocusFrames(forest).contains(StyleColorText(stroke)));
    EXPECT_TRUE(EditFocusFrames(forest).contains(StyleColorText(BlendColors(stroke, forest.AccentColor, 0.6f))));
}

TEST_F(LookStyleFileTest, SourceFileInTheSearchFoldersIsRecoloured)
{
    const QString first = Env.Path(QStringLiteral("program/Styles")), second = Env.Path(QStringLiteral("program"));
    // Making the inner folder also makes its parent, which is the second search folder.
    QDir().mkpath(first);
    pelidor::testing::SetStyleSearchFolders({first, second});
    EXPECT_TRUE(FindStyleFile(QLatin1String(SourceStyleFileName)).isEmpty());
    WriteFileBytes(second + QStringLiteral("/Win10Modern.style"), "QLabel { color: #000000; background: @Card@; }\n");
    const QString source = FindStyleFile(QLatin1String(SourceStyleFileName));
    EXPECT_EQ(source, second + QStringLiteral("/Win10Modern.style"));
    WriteFileBytes(first + QStringLiteral("/Win10Modern.style"), "QLabel { color: #000000; }\n");
    // The order of the list decides: once both folders hold the file, the first one wins.
    EXPECT_EQ(FindStyleFile(QLatin1String(SourceStyleFileName)), first + QStringLiteral("/Win10Modern.style"));

    // The source variable still names the file in the second folder. Its background rule in the
    // result shows that the given path was read and not searched for anew.
    const QString path = MakeLookStyle(source, Look("graphite"));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("QLabel { color: #E8E8EA; background: #2E2F32; }\n"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Look: making the Graphite theme from ") + source + QStringLiteral("...")));
}

TEST_F(LookStyleFileTest, FailuresLogAndGiveNoFile)
{
    TLookDef odd = Look("light");
    // With this key the path would lead out of the Styles folder into the config folder, which is
    // where the check below looks for a stray file.
    odd.Key = QStringLiteral("../light");
    EXPECT_TRUE(MakeLookStyle(QLatin1String(EmbeddedStyleSource), odd).isEmpty());
    EXPECT_TRUE(LogText().contains(QLatin1String("Look: could not make the Clean Light theme (Exception: The look key")));
    EXPECT_FALSE(QFileInfo::exists(Env.ConfigFolder() + QStringLiteral("/light-92512928-pelidor4.style")));

    QFile::remove(LogFile());
    // A missing source is logged as a file error, where the bad key above gave a plain exception;
    // the caller gets an empty path in both cases.
    EXPECT_TRUE(MakeLookStyle(Env.Path(QStringLiteral("missing/Win10Modern.style")), Look("light")).isEmpty());
    EXPECT_TRUE(LogText().contains(QLatin1String("Look: could not make the Clean Light theme (EFileError: ")));

    // An unwritable place for the Styles folder: a file stands where the folder goes.
    QFile::remove(LogFile());
    WriteFileBytes(LookStyleFolder(), "not a folder");
    EXPECT_TRUE(MakeLookStyle(QLatin1String(EmbeddedStyleSource), Look("light")).isEmpty());
    EXPECT_TRUE(LogText().contains(QLatin1String("Look: could not make the Clean Light theme (EFileError: ")));
    // The file that stood in the way must survive the failed attempt.
    EXPECT_EQ(ReadFileBytes(LookStyleFolder()), QByteArray("not a folder"));
}

// The box of a check box and the circle of a radio button follow the zoom in a look with a
// style sheet and in the Classic look without one.
TEST_F(LookStyleFileTest, CheckBoxesAndRadioButtonsFollowTheZoom)
{
    for (const char* look : {"graphite", "classic"}) {
        WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), QByteArray("[View]\nTheme=") + look + "\n");
        // The look is forgotten after the new settings are written, so that ApplyStartupLook takes
        // the theme of this round. The window is built after that, under the look being measured.
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        ResetZoom();
        QWidget window;
        QWidget* root = AddZoomRoot(&window);
        auto* column = new QVBoxLayout(root);
        auto* box = new QCheckBox(QStringLiteral("Stay on top"), root);
        auto* radio = new QRadioButton(QStringLiteral("Local network"), root);
        column->addWidget(box);
        column->addWidget(radio);
        window.show();
        // Asks the widget's own style for the indicator rectangles, so a style sheet counts as
        // well as the plain style.
        const auto sizes = [&] {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect check = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            option.initFrom(radio);
            const QRect circle = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            return std::array<int, 3>{check.width(), check.height(), circle.width()};
        };
        const std::array<int, 3> plain = sizes();
        // Without a real size to start from, the doubling below would prove nothing, as twice 0 is
        // 0.
        ASSERT_GT(plain[0], 8) << look;
        SetContentZoom(200);
        ApplyZoomEverywhere(true);
        const std::array<int, 3> zoomed = sizes();
        // Doubling may be one pixel off through rounding.
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_NEAR(zoomed[i], 2 * plain[i], 1) << look << " measure " << i;
        // Outside a zoom root nothing changes.
        QCheckBox loose(QStringLiteral("Loose"));
        QStyleOptionButton option;
        option.initFrom(&loose);
        // The zoom is still 200 here, so the unchanged width shows that the scaling depends on the
        // zoom root.
        EXPECT_EQ(loose.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &loose).width(), plain[0]) << look;
        // The zoom is shared, and the next look has to be measured unzoomed first.
        ResetZoom();
    }
}
