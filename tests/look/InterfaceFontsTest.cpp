/*
 * Checks the per-part interface fonts on their way from stored text to the controls on screen.
 * Values from the [Fonts] section are decoded, changed through SetUiFont and the resets, saved
 * again and read back with LoadUiFonts; tracked labels and bars are then compared with the fonts
 * in force. The fonts are state shared by the whole process, so the fixture clears them before and
 * after a test. A test that starts from stored values has to write the settings file first and
 * call LoadUiFonts after it.
 */
#include "core/Settings.h"
#include "look/InterfaceFonts.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

using namespace pelidor;

namespace {

class InterfaceFonts : public test::EnvTest {
protected:
    void SetUp() override { pelidor::testing::ResetUiFonts(); }
    void TearDown() override { pelidor::testing::ResetUiFonts(); }

    static void WriteSettings(const QString& text)
    {
        // QFile creates a missing file but not a missing folder, so the folder comes first.
        QDir().mkpath(QFileInfo(TAppSettings::FileName()).absolutePath());
        QFile file(TAppSettings::FileName());
        // A failed assertion leaves only this helper; the calling test goes on with whatever file
        // is there.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // A file that cannot be opened reads as empty text, so a check that something is absent also
    // passes when there is no file.
    static QString Settings()
    {
        QFile file(TAppSettings::FileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Color 0 stands for no colour of its own and is saved as 00000000.
    static TUiFont Font(const QString& family, float size, bool bold = false, quint32 color = 0)
    {
        return {family, size, bold, false, color};
    }
};

// Counts the broadcaster's signals while it lives.
struct TChangeCount {
    int Count = 0;
    // The lambda holds this object's address, so a counter must stay where it was made and not be
    // copied.
    QMetaObject::Connection Link = QObject::connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage,
                                                    [this] { ++Count; });
    // The connection names no receiver object, so Qt would not drop it by itself, and a later
    // signal would count into a dead object.
    ~TChangeCount() { QObject::disconnect(Link); }
};

struct TDecodeCase {
    TUiPart Part;
    const char* Value;
    const char* Family;
    float Size;
    bool Bold;
    quint32 Color;
};

// A field that is missing or not accepted falls back alone and the others stand: "A|12|1|0|zz"
// loses its colour but stays bold. A stored size out of range gives the default, not the nearest
// limit: 40.5 becomes 12, whereas SetUiFont turns 90 into 40.
TEST_F(InterfaceFonts, FontsValuesDecodeOverThePartsDefault)
{
    const TDecodeCase cases[] = {
        {upTable, "Consolas", "Consolas", 12, false, 0},
        {upTable, "|20", "", 20, false, 0},
        {upTable, "Arial|6", "Arial", 12, false, 0},
        {upTable, "Arial|12,5", "Arial", 12, false, 0},
        {upTable, "Arial|40.5", "Arial", 12, false, 0},
        {upTable, " Consolas |13|1|0|FF1F8A4C", "Consolas", 13, true, 0xFF1F8A4C},
        {upPageTitle, "Georgia|12.5|0", "Georgia", 12.5f, false, 0},
        {upTable, "A|12|1|0|zz", "A", 12, true, 0},
        {upHints, "A|12|0|0|FF1F8A4C", "A", 12, false, 0},  // tips have no colour of their own
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.Value);
        const TUiFont font = DecodeUiFont(c.Part, QString::fromUtf8(c.Value));
        EXPECT_EQ(font.Family, QString::fromUtf8(c.Family));
        EXPECT_FLOAT_EQ(font.Size, c.Size);
        EXPECT_EQ(font.Bold, c.Bold);
        EXPECT_EQ(font.Color, c.Color);
    }
}

TEST_F(InterfaceFonts, SavingWritesOnlyChangedPartsAndKeepsOtherSections)
{
    // German writes decimals with a comma. The size must still be saved as 12.5, because the
    // decoder takes "12,5" for no size and would load 12.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    WriteSettings(QStringLiteral("[View]\nZoom=110\n[Fonts]\nMenu=Old|13|0|0|00000000\n"));
    LoadUiFonts();
    EXPECT_EQ(CurrentUiFont(upMenu).Family, QStringLiteral("Old"));
    // The bar separates the fields of a stored value, so it is dropped from the family:
    // "Cons|olas" is saved as "Consolas".
    SetUiFont(upDetails, Font(QStringLiteral("Cons|olas"), 13, true, 0xFF1F8A4C));
    SetUiFont(upTable, Font(QStringLiteral("Arial"), 12.5f));
    ResetUiFont(upMenu);

    const IniFile ini(TAppSettings::FileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("Zoom"), QString()), QStringLiteral("110"));
    EXPECT_EQ(ini.Keys(QStringLiteral("Fonts")), QStringList({QStringLiteral("Details"), QStringLiteral("Table")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Fonts"), QStringLiteral("Details"), QString()),
              QStringLiteral("Consolas|13|1|0|FF1F8A4C"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Fonts"), QStringLiteral("Table"), QString()),
              QStringLiteral("Arial|12.5|0|0|00000000"));

    // Forgets the fonts in memory but not the file, so the font compared below can only come from
    // loading.
    pelidor::testing::ResetUiFonts();
    LoadUiFonts();
    EXPECT_TRUE(SameUiFont(CurrentUiFont(upDetails), Font(QStringLiteral("Consolas"), 13, true, 0xFF1F8A4C)));
}

// The missing plain text alone would also fit a lost token. Loading the settings afterwards shows
// that the token and the address were carried over.
TEST_F(InterfaceFonts, SavingCarriesAnOlderServerKeyOverProtected)
{
    WriteSettings(QStringLiteral("[Backend]\nUrl=https://srv.example\nToken=plain-token\n"));
    SetUiFont(upTable, Font(QStringLiteral("Arial"), 13));
    EXPECT_FALSE(Settings().contains(QStringLiteral("plain-token")));
    EXPECT_FALSE(Settings().contains(QStringLiteral("[Backend]")));
    TAppSettings settings;
    settings.Load();
    EXPECT_EQ(settings.ServerToken, QStringLiteral("plain-token"));
    EXPECT_EQ(settings.ServerUrl, QStringLiteral("https://srv.example"));
}

TEST_F(InterfaceFonts, SettingAppliesTheNoStyleAndNoColorRulesAndAnUnchangedFontSaysNothing)
{
    TChangeCount changed;
    // The font for all text keeps only its family here: size 20 returns to 12, and bold and colour
    // are dropped.
    SetUiFont(upAll, Font(QStringLiteral("Calibri"), 20, true, 0xFF112233));
    EXPECT_TRUE(SameUiFont(CurrentUiFont(upAll), Font(QStringLiteral("Calibri"), 12)));
    SetUiFont(upHints, Font(QString(), 14, false, 0xFF112233));
    EXPECT_EQ(CurrentUiFont(upHints).Color, 0u);
    SetUiFont(upTable, Font(QString(), 90));
    EXPECT_FLOAT_EQ(CurrentUiFont(upTable).Size, 40);
    EXPECT_EQ(changed.Count, 3);

    // With the file gone, a save by either of the next two calls would show as a new file.
    QFile::remove(TAppSettings::FileName());
    SetUiFont(upAll, Font(QStringLiteral("calibri"), 12));  // the same, by case
    // 40.004 counts as the stored 40, so there is neither a signal nor a save.
    SetUiFont(upTable, Font(QString(), 40.004f));
    EXPECT_EQ(changed.Count, 3);
    EXPECT_FALSE(QFile::exists(TAppSettings::FileName()));
}

TEST_F(InterfaceFonts, ResetAllEmptiesFontsAndAlwaysSignals)
{
    WriteSettings(QStringLiteral("[Fonts]\nTable=Arial|13|0|0|00000000\nStatus=Arial\n[Other]\nKey=1\n"));
    LoadUiFonts();
    TChangeCount changed;
    ResetAllUiFonts();
    EXPECT_TRUE(IniFile(TAppSettings::FileName()).Keys(QStringLiteral("Fonts")).isEmpty());
    EXPECT_TRUE(Settings().contains(QStringLiteral("Key=1")));
    // Nothing is left to reset by now, yet the second call signals too, which makes the count 2.
    ResetAllUiFonts();
    EXPECT_EQ(changed.Count, 2);
}

TEST_F(InterfaceFonts, AnUnreadableSettingsFileIsNeverReplaced)
{
    WriteSettings(QStringLiteral("[Fonts]\nTable=Arial\n"));
    // The file can still be written but not read, so only the code's own refusal to save keeps the
    // old text.
    QFile::setPermissions(TAppSettings::FileName(), QFileDevice::WriteOwner);
    if (QFile(TAppSettings::FileName()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running as a user who reads any file";
    LoadUiFonts();
    EXPECT_TRUE(IsDefaultUiFont(upTable));
    SetUiFont(upTable, Font(QStringLiteral("Georgia"), 12));
    // Reading has to be allowed again first, or Settings() would return empty text.
    QFile::setPermissions(TAppSettings::FileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Settings(), QStringLiteral("[Fonts]\nTable=Arial\n"));
}

TEST_F(InterfaceFonts, ScaledSizesAndFamilyCaptions)
{
    EXPECT_EQ(ScaledFontSize(upTable, 12), 12);
    // Sizes stop at a floor of 6, even with the fonts at their defaults.
    EXPECT_EQ(ScaledFontSize(upRowDetails, 4), 6);
    SetUiFont(upPanelTitle, Font(QString(), 17, true));
    // The size grows by the font's ratio to its default, then goes to the nearest half: 18 x 17 /
    // 15 = 20.4, so 20.5.
    EXPECT_EQ(ScaledFontSize(upPanelTitle, 18), 20.5);  // 20.4
    SetUiFont(upTable, Font(QString(), 13));
    EXPECT_EQ(ScaledFontSize(upTable, 12), 13);
    SetUiFont(upTable, Font(QString(), 24));
    // The doubled size is what gets rounded, ties to even: 24.5 goes to 24 and gives 12, while
    // 25.5 goes to 26 and gives 13.
    EXPECT_EQ(ScaledFontSize(upTable, 6.125), 12);   // 12.25 goes to the even double
    EXPECT_EQ(ScaledFontSize(upTable, 6.375), 13);   // 12.75 likewise
    EXPECT_DOUBLE_EQ(UiFontGrowth(upMenu), 1);

    const QString dflt = QStringLiteral("Default (") + QApplication::font().family() + QLatin1Char(')');
    EXPECT_EQ(UiFontFamilyCaption(upTable), dflt);
    EXPECT_EQ(UiFontFamilyCaption(upAll), dflt);
    SetUiFont(upAll, Font(QStringLiteral("Calibri"), 12));
    // The table still has a size of its own, 24, but no family, and the caption goes by the family
    // alone.
    EXPECT_EQ(UiFontFamilyCaption(upTable), QStringLiteral("As All text (Calibri)"));
    EXPECT_EQ(UiFontFamily(upTable), QStringLiteral("Calibri"));
}

TEST_F(InterfaceFonts, ALabelIsUntouchedAtDefaultsAndRestoredExactlyAfterAReset)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Details"), &window);
    QFont own(QStringLiteral("DejaVu Sans Mono"));
    own.setPixelSize(18);
    own.setBold(true);
    label->setFont(own);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, QColor(10, 20, 30));
    label->setPalette(colours);

    TrackUiText(label, upPanelTitle, 18, true);
    EXPECT_EQ(label->font(), own);

    // This font brings only a family, so the label keeps its 18 pixels and its bold.
    SetUiFont(upAll, Font(QStringLiteral("DejaVu Serif"), 12));
    EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(label->font().pixelSize(), 18);
    EXPECT_TRUE(label->font().bold());
    SetUiFont(upPanelTitle, Font(QString(), 17, false, 0xFF1F8A4C));
    EXPECT_EQ(label->font().pixelSize(), 20);  // 20.5 on whole pixels
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x1F, 0x8A, 0x4C));

    ResetAllUiFonts();
    EXPECT_EQ(label->font(), own);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(10, 20, 30));

    delete label;
    // The record kept for a tracked label must go with the label, or the next font change would
    // use a freed control.
    EXPECT_EQ(pelidor::testing::UiKeeperCount(), 0);
    SetUiFont(upAll, Font(QStringLiteral("DejaVu Serif"), 12));  // a freed control is not reached
}

TEST_F(InterfaceFonts, SizesFollowTheLargerRatioAndGridsAndListsKeepTheirFloors)
{
    QWidget window;
    auto* bar = new QWidget(&window);
    bar->setFixedHeight(40);
    TrackUiSize(bar, upMenu, 0, 40, upStatus);
    EXPECT_EQ(bar->height(), 40);
    SetUiFont(upStatus, Font(QString(), 18));
    // The status font grew from 12 to 18, a ratio of 1.5, so 40 becomes 60. The menu font at 7 is
    // the smaller ratio and does not pull the bar back.
    EXPECT_EQ(bar->maximumHeight(), 60);
    SetUiFont(upMenu, Font(QString(), 7));
    EXPECT_EQ(bar->maximumHeight(), 60);

    EXPECT_EQ(UiGridRowHeight(24, 1), 24);
    EXPECT_EQ(UiGridRowHeight(24, 0.6), 19);  // 0.8 of the first height
    // 0.8 of 18 would be 14.4, so here the fixed floor of 16 decides.
    EXPECT_EQ(UiGridRowHeight(18, 0.6), 16);
    EXPECT_EQ(UiGridRowHeight(24, 1.5), 36);
    // A smaller font does not shrink a list item: 7 / 14 would give 22, but 44 stays. At 21 / 14
    // it grows to 66.
    EXPECT_EQ(UiListItemHeight(44, 7, 14), 44);
    EXPECT_EQ(UiListItemHeight(44, 21, 14), 66);
}

}  // namespace
