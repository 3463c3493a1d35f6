/*
 * Checks the colour rules of the looks and their start-up. The plain tests give colours, codes and
 * table indexes to single functions and compare the results with numbers worked out beforehand.
 * The fixture tests take the whole path: they write a settings.ini, call ApplyStartupLook, then
 * read back the theme colours, the style file and the log. The current look and its test hooks
 * outlive a single call, so a test resets the look before it relies on Classic and writes settings
 * before applying them.
 */
#include "look/Palette.h"

#include "core/Basics.h"
#include "look/LookStyles.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WriteFileBytes;

namespace {

// Eight digits take in the alpha byte: black at alpha 42 gives 2A000000, so a wrong opacity fails
// as well as a wrong colour.
QString Hex(TAlphaColor c)
{
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

// Expected colours of every named look, worked out from the derivation rules.
struct TLookRow {
    const char* Key;
    quint32 Window, Panel, Card, Line, Muted, Chip, AccentTint, WarnTint, Balloon, BalloonLine, ActionHover, OnAction;
    // Compared with LookStamp and also part of the style file's name: the paths with FB14A448 and
    // 8F26F2A2 further down must change along with graphite's and forest's rows.
    const char* Stamp;
};

// Row n is compared with NamedLook(n), so both tables need the same order.
const TLookRow kLookRows[] = {
    {"light", 0xEEEEEF, 0xF5F5F5, 0xFFFFFF, 0xD3D3D4, 0x707376, 0xE6E6E7, 0xCFDDFB, 0xF4D9B9, 0xFFF8DD, 0x9A9C9E, 0x1F54C8, 0xFFFFFF, "92512928"},
    {"paper", 0xF0EDE6, 0xF6F3EC, 0xFFFCF5, 0xD8D4CC, 0x827B72, 0xE9E5DE, 0xEFD9C6, 0xF4D7B2, 0xFFF6D6, 0xA7A198, 0x995119, 0xFFFFFF, "DAEB59F7"},
    {"forest", 0xEEEFEE, 0xF5F5F5, 0xFFFFFF, 0xD2D5D3, 0x6E7872, 0xE6E7E6, 0xCEE5D8, 0xF4D9B9, 0xFFF8DD, 0x99A09C, 0x1A7541, 0xFFFFFF, "8F26F2A2"},
    {"ocean", 0xEDEFF0, 0xF4F6F6, 0xFFFFFF, 0xD0D6D8, 0x6A7B81, 0xE4E8E9, 0xCAE6E9, 0xF4D9B9, 0xFFF8DD, 0x96A2A6, 0x0C7A85, 0xFFFFFF, "87AD01BA"},
    {"rose", 0xF0E9EC, 0xF6F0F2, 0xFFF9FB, 0xD8D0D3, 0x81737A, 0xE9E2E4, 0xF2CAD8, 0xF4D5B6, 0xFFF4DA, 0xA69AA0, 0xA51F4E, 0xFFFFFF, "E1D74790"},
    {"lavender", 0xECEBF1, 0xF3F1F6, 0xFCFBFF, 0xD3D0D9, 0x767285, 0xE5E3E9, 0xDDD4FF, 0xF2D6B9, 0xFDF5DD, 0x9D9AA9, 0x5D3FD9, 0xFFFFFF, "B66B843F"},
    {"sand", 0xECE9DF, 0xF2EFE6, 0xFBF8EF, 0xD4D0C6, 0x7D796B, 0xE5E2D8, 0xDBDCC1, 0xF1D4AE, 0xFCF3D1, 0xA29E91, 0x5B681A, 0xFFFFFF, "B557F89F"},
    {"graphite", 0x1C1D20, 0x252629, 0x2E2F32, 0x444548, 0x9E9EA1, 0x333437, 0x35445F, 0x67572E, 0x393A3D, 0x828285, 0x679EFF, 0xFFFFFF, "FB14A448"},
    {"midnight", 0x0E1729, 0x172032, 0x212A3B, 0x374051, 0x919BAB, 0x252E40, 0x2E4666, 0x5E5435, 0x2C3546, 0x757F8F, 0x73B6FF, 0x111111, "F0A2FA1F"},
    {"slate", 0x1E293B, 0x273243, 0x303A4B, 0x454F5F, 0x9BA3AE, 0x343F4F, 0x325771, 0x695F40, 0x3B4455, 0x808895, 0x56C7F9, 0x111111, "C117070A"},
    {"nord", 0x2E3440, 0x363C48, 0x3D434F, 0x505662, 0x9AA0AC, 0x414753, 0x4D5E6B, 0x726643, 0x464C58, 0x838994, 0x9AC9D7, 0x111111, "98934ECB"},
    {"ember", 0x1D1915, 0x26221E, 0x302B27, 0x46413C, 0xA19C94, 0x34302B, 0x5B4421, 0x695426, 0x3B3632, 0x857F78, 0xF7AD30, 0x111111, "A79071D6"},
    {"plum", 0x231B2E, 0x2C2437, 0x352D40, 0x4B4356, 0xA49EAD, 0x3A3244, 0x534369, 0x6C5638, 0x40384B, 0x888192, 0xC7A3FA, 0x111111, "82659724"},
    {"solarized", 0x002B36, 0x08323C, 0x103842, 0x244951, 0x738A8E, 0x143C45, 0x154A62, 0x525E3A, 0x1A404A, 0x5A757B, 0x479CD9, 0xFFFFFF, "CEAA2A52"},
    {"contrast", 0x000000, 0x0B0B0B, 0x171717, 0x323232, 0xA2A2A2, 0x1C1C1C, 0x4A4112, 0x57461B, 0x252525, 0x7F7F7F, 0xFFDA26, 0x111111, "A24FA5DD"},
};

// Every test starts and ends on the Classic look with no log.
class LookTest : public EnvTest {
protected:
    // The dark reader is fixed to false so that a result does not hang on the machine's own
    // setting. The log goes into the test's config folder, where LogLines reads it.
    void SetUp() override
    {
        pelidor::testing::ResetLook();
        pelidor::testing::SetSystemDarkReader([] { return false; });
        SetLogPath(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
        QDir().mkpath(Env.ConfigFolder());
    }
    void TearDown() override
    {
        pelidor::testing::ResetLook();
        pelidor::testing::SetSystemDarkReader({});
        pelidor::testing::SetStyleSearchFolders({});
        SetLogPath(QString());
    }
    void WriteSettings(const QByteArray& text) { WriteFileBytes(Env.ConfigFolder() + QStringLiteral("/settings.ini"), text); }
    QStringList LogLines() const
    {
        QStringList lines;
        const QString text = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
        // Skipping empty parts keeps the last line's ending from adding an empty entry, and
        // cutting the time leaves text that tests can compare as whole lists.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(21);  // after "yyyy-mm-dd hh:nn:ss  "
        return lines;
    }
};

}  // namespace

// Popup has no column because it has to equal Card. Text, Accent and Action are compared with the
// look's own two colours, and the values that differ just between dark and light are chosen by
// look.Dark.
TEST(PaletteTable, EveryNamedLookDerivesItsPalette)
{
    // Stops the test when a look was added without a row, since the loop would otherwise read past
    // the end of the table.
    ASSERT_EQ(std::size(kLookRows), size_t(NamedLookCount));
    for (int row = 0; row < NamedLookCount; ++row) {
        const TLookRow& want = kLookRows[row];
        const TLookDef& look = NamedLook(row);
        SCOPED_TRACE(want.Key);
        EXPECT_EQ(look.Key, QLatin1String(want.Key));
        const TLookPalette p = DerivePalette(look);
        EXPECT_EQ(Hex(p.Window), Hex(OpaqueColor(want.Window)));
        EXPECT_EQ(Hex(p.Panel), Hex(OpaqueColor(want.Panel)));
        EXPECT_EQ(Hex(p.Card), Hex(OpaqueColor(want.Card)));
        EXPECT_EQ(Hex(p.Popup), Hex(p.Card));
        EXPECT_EQ(Hex(p.Line), Hex(OpaqueColor(want.Line)));
        EXPECT_EQ(Hex(p.MutedText), Hex(OpaqueColor(want.Muted)));
        EXPECT_EQ(Hex(p.Chip), Hex(OpaqueColor(want.Chip)));
        EXPECT_EQ(Hex(p.AccentTint), Hex(OpaqueColor(want.AccentTint)));
        EXPECT_EQ(Hex(p.WarnTint), Hex(OpaqueColor(want.WarnTint)));
        EXPECT_EQ(Hex(p.Balloon), Hex(OpaqueColor(want.Balloon)));
        EXPECT_EQ(Hex(p.BalloonLine), Hex(OpaqueColor(want.BalloonLine)));
        EXPECT_EQ(Hex(p.ActionHover), Hex(OpaqueColor(want.ActionHover)));
        EXPECT_EQ(Hex(p.OnAction), Hex(OpaqueColor(want.OnAction)));
        EXPECT_EQ(Hex(p.Text), Hex(look.TextColor));
        EXPECT_EQ(Hex(p.Accent), Hex(look.AccentColor));
        EXPECT_EQ(Hex(p.Action), Hex(look.AccentColor));
        EXPECT_EQ(Hex(p.AccentWash), Hex(WithAlpha(look.AccentColor, look.Dark ? 51 : 36)));
        EXPECT_EQ(p.TintAlpha, look.Dark ? 96 : 64);
        EXPECT_EQ(p.Dark, look.Dark);
        EXPECT_EQ(p.Good, OpaqueColor(look.Dark ? 0x4ADE80 : 0x16A34A));
        EXPECT_EQ(LookStamp(look), QLatin1String(want.Stamp));
    }
}

// The palette is changed in place after DerivePalette. Window takes the Card value, FFFFFF and
// 2E2F32, and Line moves closer to it: D3D3D4 becomes E2E2E3 in the light look, 444548 becomes
// 3E3F42 in the dark one.
TEST(PaletteTable, WindowsElevenAdjustment)
{
    TLookPalette light = DerivePalette(NamedLook(LookIndex(QStringLiteral("light"))));
    AdjustPaletteForFluent(light);
    EXPECT_EQ(Hex(light.Window), Hex(OpaqueColor(0xFFFFFF)));
    EXPECT_EQ(Hex(light.Line), Hex(OpaqueColor(0xE2E2E3)));
    TLookPalette graphite = DerivePalette(NamedLook(LookIndex(QStringLiteral("graphite"))));
    AdjustPaletteForFluent(graphite);
    EXPECT_EQ(Hex(graphite.Window), Hex(OpaqueColor(0x2E2F32)));
    EXPECT_EQ(Hex(graphite.Line), Hex(OpaqueColor(0x3E3F42)));
}

// Entry 0 is Classic, 1 to 15 are the named looks and 16 follows the system, which makes 17.
// LookIndex counts the named looks alone, so contrast is entry 15 but index 14, and -1 stands for
// a key that is no named look.
TEST(PaletteTable, LookEntries)
{
    EXPECT_EQ(LookCount(), 17);
    for (int n : {0, 17, -1})
        EXPECT_EQ(LookKey(n), QLatin1String("classic")) << n;
    EXPECT_EQ(LookKey(16), QLatin1String("system"));
    EXPECT_EQ(LookCaption(16), QLatin1String("Follow the system"));
    EXPECT_EQ(LookCaption(1), QLatin1String("Clean Light"));
    EXPECT_EQ(LookDescription(15), QLatin1String("Black and white with a yellow accent, the easiest to read"));
    EXPECT_EQ(LookCaptionOf(QStringLiteral("MIDNIGHT")), QLatin1String("Midnight Blue"));
    EXPECT_EQ(LookCaptionOf(QStringLiteral("System")), QLatin1String("Follow the system"));
    EXPECT_EQ(LookCaptionOf(QStringLiteral("neon")), QLatin1String("Classic"));
    EXPECT_EQ(LookIndex(QStringLiteral("Contrast")), 14);
    EXPECT_EQ(LookIndex(QStringLiteral("classic")), -1);
    EXPECT_EQ(LookIndex(QStringLiteral("system")), -1);
    EXPECT_EQ(LookIndex(QString()), -1);

    const TLookPreview follow = LookPreview(16);
    EXPECT_EQ(Hex(follow.Window), Hex(OpaqueColor(0x1C1D20)));  // Graphite's window
    EXPECT_EQ(Hex(follow.Panel), Hex(OpaqueColor(0xF5F5F5)));   // Clean Light's panel
    EXPECT_EQ(Hex(LookPreview(0).Window), Hex(OpaqueColor(0xF1F3F6)));
    EXPECT_EQ(Hex(LookPreview(3).Accent), Hex(OpaqueColor(0x1F8A4C)));
}

// A share outside 0 to 1 is taken as the nearer end: 1.5 gives the colour of b, -0.2 that of a.
// The alphas 10 and 200 are dropped.
TEST(PaletteColorHelpers, BlendClampsAndIsOpaque)
{
    const TAlphaColor a = WithAlpha(0x102030, 10), b = WithAlpha(0xF0E0D0, 200);
    EXPECT_EQ(Hex(BlendColors(a, b, 1.5f)), Hex(OpaqueColor(0xF0E0D0)));
    EXPECT_EQ(Hex(BlendColors(a, b, -0.2f)), Hex(OpaqueColor(0x102030)));
    EXPECT_EQ(AlphaOf(BlendColors(a, b, 0.5f)), 255);
    // 0 + 255 * 0.5 = 127.5 and 1 + 254 * 0.5 = 128: halves go to the even number.
    EXPECT_EQ(Hex(BlendColors(OpaqueColor(0x000001), OpaqueColor(0xFFFFFF), 0.5f)), Hex(OpaqueColor(0x808080)));
    EXPECT_EQ(Hex(BlendColors(OpaqueColor(0x010000), OpaqueColor(0x020000), 0.5f)), Hex(OpaqueColor(0x020000)));
}

// By the WCAG contrast formula the grey 777777 has about 4.5 to white and 3.5 to the near-black
// 1F2328, so white is the better text even on this middle tone, whereas bright yellow needs the
// dark one.
TEST(PaletteColorHelpers, ReadableTextColor)
{
    EXPECT_EQ(Hex(ReadableTextColor(OpaqueColor(0xFFFFFF))), Hex(OpaqueColor(0x1F2328)));
    EXPECT_EQ(Hex(ReadableTextColor(OpaqueColor(0x000000))), Hex(OpaqueColor(0xFFFFFF)));
    EXPECT_EQ(Hex(ReadableTextColor(OpaqueColor(0x777777))), Hex(OpaqueColor(0xFFFFFF)));
    EXPECT_EQ(Hex(ReadableTextColor(OpaqueColor(0xFFD400))), Hex(OpaqueColor(0x1F2328)));
}

TEST(PaletteColorHelpers, ContrastRatioAndTheLeastMoveThatReachesIt)
{
    EXPECT_NEAR(ContrastRatio(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0xFF777777, 0xFF777777), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0xFFFFFFFF, 0xFF919BAB), ContrastRatio(0xFF919BAB, 0xFFFFFFFF), 1e-9);
    // Already readable: kept. A grey under white darkens, a grey over black lightens; a
    // colour that cannot get away from a mid grey on its own side crosses to the other.
    EXPECT_EQ(ContrastingColor(0xFF111111, 0xFFFFFFFF, 4.5), 0xFF111111u);
    // The pair 848484 and 808080 shows the crossing. The colour starts as the lighter one, but
    // even white reaches only about 3.9 against 808080, while black reaches about 5.3, so 4.5 can
    // be met on the dark side alone.
    const struct {
        TAlphaColor Color, Against;
        bool Darker;
    } cases[] = {{0xFF919BAB, 0xFFFFFFFF, true},
                 {0xFF444444, 0xFF000000, false},
                 {0xFF848484, 0xFF808080, true},
                 {0xFFFFA500, 0xFFFFFFFF, true}};
    for (const auto& c : cases) {
        const TAlphaColor moved = ContrastingColor(c.Color, c.Against, 4.5);
        EXPECT_GE(ContrastRatio(moved, c.Against), 4.5) << Hex(c.Color).toStdString();
        EXPECT_EQ(RelativeLuminance(moved) < RelativeLuminance(c.Color), c.Darker) << Hex(c.Color).toStdString();
    }
}

TEST(PaletteColorHelpers, SwatchesAndStoredCodes)
{
    pelidor::testing::ResetLook();
    // Swatch numbers wrap at 26, so 27 lands on 27 mod 26 = 1, Blue. The numbers -1 and -27 come
    // to the same swatch, as if without their sign.
    EXPECT_EQ(Hex(AccentSwatchColor(27)), Hex(OpaqueColor(0x2563EB)));
    EXPECT_EQ(Hex(AccentSwatchColor(-1)), Hex(OpaqueColor(0x2563EB)));
    EXPECT_EQ(AccentSwatchName(-27), QLatin1String("Blue"));
    EXPECT_EQ(AccentSwatchOrder().front(), 22);
    EXPECT_EQ(AccentSwatchName(AccentSwatchOrder().back()), QLatin1String("Black"));

    // A custom colour is stored as hex 1000000 plus its RGB, so its codes run from 1000000 to
    // 1FFFFFF. The neighbours FFFFFF and 2000000 are not custom, and ColorOfCode takes the latter
    // as a swatch number.
    EXPECT_EQ(Hex(ColorOfCode(0x1000000 + 0x123456)), Hex(OpaqueColor(0x123456)));
    EXPECT_FALSE(IsCustomColorCode(0x2000000));
    EXPECT_EQ(Hex(ColorOfCode(0x2000000)), Hex(OpaqueColor(0x0E8A8A)));  // 33554432 mod 26 = 2, Teal
    EXPECT_EQ(CustomColorCode(OpaqueColor(0x123456)), 0x1000000 + 0x123456);
    EXPECT_TRUE(IsCustomColorCode(0x1FFFFFF));
    EXPECT_FALSE(IsCustomColorCode(0xFFFFFF));
}

// Three hex digits are doubled, abc to AABBCC, while 12 34 56 is read as decimal and gives 0C2238.
// Four hex digits, a part above 255, a negative part or a missing one is refused. RED gives the
// program's own C93A30, not pure red.
TEST(PaletteColorHelpers, ParseColorText)
{
    pelidor::testing::ResetLook();
    struct Case {
        const char* Text;
        bool Ok;
        quint32 Rgb;
    } cases[] = {
        {"rgb(10, 20, 30)", true, 0x0A141E}, {"rgb(10,20)", false, 0},       {"rgb(10,20,300)", false, 0},
        {"#abc", true, 0xAABBCC},            {"0XFF8800", true, 0xFF8800},   {"ff8800", true, 0xFF8800},
        {"#ff88", false, 0},                 {"  Teal  ", true, 0x0E8A8A},   {"", false, 0},
        {"12 34 56", true, 0x0C2238},        {"RED", true, 0xC93A30},        {"1;2;3", true, 0x010203},
        {"12 -4 56", false, 0},              {"#ggg", false, 0},             {"rgb 1 2 3", true, 0x010203},
    };
    for (const Case& c : cases) {
        // A start value that no case expects shows that the output is written on failure too: it
        // becomes 0, fully transparent.
        TAlphaColor color = 0xDEADBEEF;
        EXPECT_EQ(ParseColorText(QString::fromLatin1(c.Text), color), c.Ok) << c.Text;
        EXPECT_EQ(Hex(color), Hex(c.Ok ? OpaqueColor(c.Rgb) : 0)) << c.Text;
    }
    EXPECT_EQ(ColorToHex(WithAlpha(0x123456, 128)), QLatin1String("#123456"));
}

// A recipe number without its own colours, such as 9, gives recipe 0, and a shade number such as
// 99 gives Card. The expected values are Classic's, hence the reset first.
TEST(PaletteColorHelpers, GlossRecipes)
{
    pelidor::testing::ResetLook();
    const TGlossButtonColors normal = GlossButtonColors(0);
    const TGlossButtonColors beyond = GlossButtonColors(9);
    EXPECT_EQ(beyond.Top, normal.Top);
    EXPECT_EQ(beyond.Bottom, normal.Bottom);
    EXPECT_EQ(beyond.Border, normal.Border);
    EXPECT_EQ(beyond.Sheen, normal.Sheen);
    EXPECT_EQ(beyond.Shadow, normal.Shadow);
    EXPECT_EQ(beyond.Text, normal.Text);
    // Classic (light): Top = Card toward white by 0.70, Sheen white at 176, Shadow black at 42.
    EXPECT_EQ(Hex(normal.Top), Hex(OpaqueColor(0xFFFFFF)));
    EXPECT_EQ(Hex(normal.Sheen), Hex(WithAlpha(0xFFFFFF, 176)));
    EXPECT_EQ(Hex(normal.Shadow), Hex(WithAlpha(0x000000, 42)));
    EXPECT_EQ(Hex(GlossButtonColors(3).Text), Hex(ThemeMutedTextColor()));
    EXPECT_EQ(Hex(GlossButtonColors(4).Text), Hex(ThemeOnActionColor()));
    EXPECT_EQ(Hex(GlossShadeColor(7)), Hex(ThemeAccentColor()));
    EXPECT_EQ(Hex(GlossShadeColor(99)), Hex(ThemeCardColor()));
    EXPECT_EQ(Hex(GlossShadeColor(14)), Hex(ThemeMutedTextColor()));
}

// The second argument is added once to the text's width and the third is the least result: empty
// text comes to 0 + 8, so 120 wins. Real widths depend on the font, so they are compared with each
// other.
TEST(PaletteColorHelpers, MeasureTextWidthGrowsWithTextAndKeepsTheMinimum)
{
    EXPECT_EQ(MeasureTextWidth(QString(), 8, 120, false), 120);
    const double shortWidth = MeasureTextWidth(QStringLiteral("Ready"), 0, 0, false);
    const double longWidth = MeasureTextWidth(QStringLiteral("Ready Ready Ready"), 0, 0, false);
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(longWidth, shortWidth * 2);
    EXPECT_EQ(MeasureTextWidth(QStringLiteral("Ready"), 10, 0, false), shortWidth + 10);
    EXPECT_GE(MeasureTextWidth(QStringLiteral("Ready"), 0, 0, true), shortWidth);
}

// Without ApplyStartupLook this sees what ResetLook alone leaves. Classic has a wash alpha of its
// own, 31, where the named light looks have 36, but the same tint alpha, 64.
TEST_F(LookTest, ClassicIsTheStartingLookAndItsComputedColours)
{
    EXPECT_EQ(CurrentLookKey(), QLatin1String("classic"));
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Classic"));
    EXPECT_EQ(Hex(ThemePanelColor()), Hex(OpaqueColor(0xFAFBFC)));
    EXPECT_EQ(Hex(ThemeAccentWashColor()), Hex(WithAlpha(0x2563EB, 31)));
    EXPECT_EQ(Hex(ThemeAlertColor()), Hex(ThemeBadColor()));
    EXPECT_EQ(Hex(ThemeAccentOverlayColor()), Hex(WithAlpha(0x2563EB, 64)));
    EXPECT_EQ(Hex(ThemeCaptionHoverColor()), Hex(WithAlpha(0x1F2937, 23)));
    EXPECT_EQ(Hex(ThemeCloseHoverColor()), Hex(OpaqueColor(0xC42B1C)));
    EXPECT_EQ(Hex(ThemeBadgeTextColor()), Hex(OpaqueColor(0xFFFFFF)));
    EXPECT_EQ(Hex(ThemeChecklistMarkColor()), Hex(BlendColors(OpaqueColor(0xD97706), 0xFF000000u, 0.72f)));
    EXPECT_EQ(ThemeTintAlpha(), 64);
    EXPECT_FALSE(IsDarkLook());
}

// The handle of a scroll bar painted in the look, against its groove: lightness 0..255.
std::pair<int, int> HandleAndGroove()
{
    // At value 0 the handle lies at the top and takes about 20 / (100 + 20), a sixth, of the
    // groove. In a bar 200 high, y 20 therefore falls on the handle and y 190 far below it. A new
    // range, page step or size has to keep both points on their parts.
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(20);
    bar.resize(14, 200);
    const QImage image = bar.grab().toImage();
    return {QColor(image.pixel(7, 20)).lightness(), QColor(image.pixel(7, 190)).lightness()};
}

// Classic and the named looks style their scroll bars in different ways, so both are painted.
// Comparing lightness lets the tints change as long as the gap stays above 40 of 255.
TEST_F(LookTest, TheScrollBarHandleStandsOutFromItsGrooveInClassicAndInANamedLook)
{
    for (const char* theme : {"classic", "light", "graphite"}) {
        pelidor::testing::ResetLook();
        WriteSettings(QByteArray("[View]\nTheme=") + theme + "\n");
        ApplyStartupLook();
        const auto [handle, groove] = HandleAndGroove();
        // Darker in a light look, lighter in a dark one, and clearly so.
        if (IsDarkLook())
            EXPECT_GT(handle - groove, 40) << theme;
        else
            EXPECT_GT(groove - handle, 40) << theme;
    }
}

// The first start makes the style file, the second finds it. CurrentLookKey keeps the spelling
// from the settings, Graphite, while the file name has the table's lower-case key and the look's
// stamp.
TEST_F(LookTest, NamedLookIsMadeAppliedAndLogged)
{
    WriteSettings("[View]\nTheme=Graphite\n");
    ApplyStartupLook();
    EXPECT_EQ(CurrentLookKey(), QLatin1String("Graphite"));
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Graphite"));
    EXPECT_TRUE(LookProblem().isEmpty());
    EXPECT_TRUE(IsDarkLook());
    EXPECT_EQ(Hex(ThemePanelColor()), Hex(OpaqueColor(0x252629)));
    EXPECT_EQ(ThemeTintAlpha(), 96);
    const QString path = LookStyleFolder() + QStringLiteral("/graphite-FB14A448-pelidor4.style");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(LogLines(), QStringList({QStringLiteral("Look: making the Graphite theme from the style built into the program file pelidor..."),
                                       QStringLiteral("Look: made ") + path + QStringLiteral("."),
                                       QStringLiteral("Look: Graphite from ") + path + QStringLiteral(".")}));

    // The second start reuses the file and logs only the look.
    pelidor::testing::ResetLook();
    // The old log goes so that the list below holds the second start alone; the style file stays,
    // which saves the two lines about making it.
    QFile::remove(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
    ApplyStartupLook();
    EXPECT_EQ(LogLines(), QStringList({QStringLiteral("Look: Graphite from ") + path + QStringLiteral(".")}));
}

// The key stays system while caption and colours are those of the look it stands for at that
// moment. The second ApplyStartupLook takes up the new reader's answer without a reset in between.
TEST_F(LookTest, FollowTheSystemPicksGraphiteOrCleanLight)
{
    WriteSettings("[View]\nTheme=system\n");
    pelidor::testing::SetSystemDarkReader([] { return true; });
    ApplyStartupLook();
    EXPECT_EQ(CurrentLookKey(), QLatin1String("system"));
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Graphite"));
    EXPECT_EQ(Hex(ThemeCardColor()), Hex(OpaqueColor(0x2E2F32)));

    pelidor::testing::SetSystemDarkReader([] { return false; });
    ApplyStartupLook();
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Clean Light"));
}

TEST_F(LookTest, ClassicUnknownAndUnreadableSettings)
{
    // The older Look number 0 and a Windows 11 switch: Classic with the adjustment.
    WriteSettings("[View]\nLook=0\nFluent=1\n");
    ApplyStartupLook();
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Classic"));
    EXPECT_TRUE(IsFluentLook());
    EXPECT_FALSE(IsGlossLook());
    EXPECT_EQ(Hex(ThemeWindowColor()), Hex(ThemeCardColor()));
    // Line is 9% of the way from Classic's panel to 1F2937: red is 250 - 219 * 0.09 = 230.3, so
    // E6.
    EXPECT_EQ(Hex(ThemeLineColor()), Hex(BlendColors(OpaqueColor(0xFAFBFC), OpaqueColor(0x1F2937), 0.09f)));

    // An unknown theme counts as Classic and not as a problem: the key still shows what the
    // settings say, LookProblem stays empty and the Glossy switch still works.
    WriteSettings("[View]\nTheme=neon\nGlossy=1\n");
    ApplyStartupLook();
    EXPECT_EQ(CurrentLookKey(), QLatin1String("neon"));
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Classic"));
    EXPECT_TRUE(IsGlossLook());
    EXPECT_TRUE(LookProblem().isEmpty());

    // settings.ini that is a folder cannot be read.
    QFile::remove(Env.ConfigFolder() + QStringLiteral("/settings.ini"));
    QDir().mkpath(Env.ConfigFolder() + QStringLiteral("/settings.ini"));
    QFile::remove(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
    ApplyStartupLook();
    EXPECT_EQ(CurrentLookKey(), QLatin1String("classic"));
    // The Glossy switch from the start before must not live on when the settings cannot be read.
    EXPECT_FALSE(IsGlossLook());
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("Look: could not read settings.ini (")));
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("); using Classic.")));
    EXPECT_EQ(lines[1], QLatin1String("Look: Classic."));
}

// The source from the search folder becomes forest's style file, the toolkit refuses it and the
// look drops back to Classic. One message serves both LookProblem and the log.
TEST_F(LookTest, StyleTheToolkitRefusesFallsBackToClassicAndIsDeleted)
{
    const QString sources = Env.Path(QStringLiteral("program/Styles"));
    QDir().mkpath(sources);
    pelidor::testing::SetStyleSearchFolders({sources});
    // The unclosed braces make the sheet impossible to parse. Lying in the search folder under
    // this name, the file is used in place of the built-in style.
    WriteFileBytes(sources + QStringLiteral("/Win10Modern.style"), "QWidget { color: #000000; \n QPushButton { {{");
    WriteSettings("[View]\nTheme=forest\n");
    ApplyStartupLook();
    const QString path = LookStyleFolder() + QStringLiteral("/forest-8F26F2A2-pelidor4.style");
    EXPECT_EQ(CurrentLookCaption(), QLatin1String("Classic"));
    EXPECT_EQ(Hex(ThemePanelColor()), Hex(OpaqueColor(0xFAFBFC)));
    EXPECT_TRUE(LookProblem().startsWith(QStringLiteral("The theme file ") + path + QStringLiteral(" could not be loaded (")));
    EXPECT_TRUE(LookProblem().endsWith(QLatin1String("), so the Classic look is used.")));
    // A file left behind would be found and reused at the next start, as in the Graphite test, and
    // would fail again.
    EXPECT_FALSE(QFileInfo::exists(path));
    // Classic's own scroll bars only: each scroll bar wears them, the application no sheet.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    // Qt polishes a widget when it is first shown; ensurePolished does it here without opening a
    // window.
    QScrollArea area;
    area.ensurePolished();
    area.verticalScrollBar()->ensurePolished();
    EXPECT_EQ(area.verticalScrollBar()->styleSheet(), ScrollBarStyle(ClassicPalette()));
    EXPECT_TRUE(area.styleSheet().isEmpty());
    EXPECT_EQ(LogLines().last(), QStringLiteral("Look: ") + LookProblem());
}
