/*
 * Tests for the settings section that sets family, size, style and colour for the parts of the
 * interface. The fixture builds the section in a real scroll area and gives it two callbacks that
 * record menus instead of showing them. A test clicks a control, takes the recorded menu and runs
 * one of its actions itself. The choice goes into the shared interface fonts and the rows refresh
 * from there, so tests check both the stored font and the controls. Build has to run before a test
 * touches Section, Scroll or a row.
 */
#include "app/settings/FontSettings.h"

#include "look/Palette.h"
#include "look/SettingsColumns.h"
#include "platform/IniFile.h"
#include "core/Settings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::LocaleScope;

namespace {

// Counts the fonts' change messages while it lives.
class TChangeCount {
public:
    TChangeCount()
    {
        // The connection has no context object, so Qt would go on calling into this object after
        // its end. The destructor therefore has to cut it.
        FConnection = QObject::connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, [this] { ++FCount; });
    }
    ~TChangeCount() { QObject::disconnect(FConnection); }
    int count() const { return FCount; }

private:
    QMetaObject::Connection FConnection;
    int FCount = 0;
};

// What a menu callback was asked to show.
struct TShownMenu {
    // Title and Swatches stay empty for a plain menu; the swatch callback fills them.
    QString Title;
    QList<TMenuSwatch> Swatches;
    QStringList Captions;
    // Runs parallel to Captions. An empty action marks a heading that cannot be chosen.
    TMenuActions Actions;
    QPointF At;
};

class FontSettingsTest : public EnvTest {
protected:
    void SetUp() override { pelidor::testing::ResetUiFonts(); }
    void TearDown() override
    {
        // The widgets go before the resets, so no refresh reaches a section that is about to
        // disappear. Scroll is null when a test did not build one, and delete accepts that.
        delete Scroll;
        pelidor::testing::ResetUiFonts();
        pelidor::testing::ResetLook();
    }
    // The section in a scroll area of its own; withMenus: both callbacks record.
    TFontSettings& Build(bool withMenus = true)
    {
        // Call Build once per test, because TearDown deletes just the Scroll stored last.
        Scroll = new QScrollArea;
        Scroll->resize(1100, 700);
        auto* stack = new TScrollStack(Scroll);
        TFontMenuProc menu;
        TFontSwatchProc swatch;
        if (withMenus) {
            menu = [this](const QStringList& captions, const TMenuActions& actions, const QPointF& at) {
                Menus << TShownMenu{QString(), {}, captions, actions, at};
            };
            swatch = [this](const QString& title, const QList<TMenuSwatch>& swatches, const QStringList& captions,
                            const TMenuActions& actions, const QPointF& at) {
                Menus << TShownMenu{title, swatches, captions, actions, at};
            };
        }
        Section = TFontSettings::CreateIn(Scroll, stack, menu, swatch);
        Scroll->show();
        Settle();
        return *Section;
    }
    void Settle()
    {
        // The stack is the area's widget, which makes the cast valid. Positions read after a
        // resize are reliable once the layout has been redone and the pending events have been
        // delivered.
        static_cast<TScrollStack*>(Scroll->widget())->Relayout();
        QApplication::processEvents();
    }
    // Rows are found by the number of their part, so the section has to keep them in the order of
    // TUiPart.
    const TFontRow& Row(TUiPart part) const { return Section->Rows()[int(part)]; }
    // Runs the action of a menu's caption; false when the menu has no such caption.
    static bool Choose(const TShownMenu& menu, const QString& caption)
    {
        // A missing caption gives -1 and a heading has an empty action; both are reported as
        // false, and nothing is run.
        const int at = int(menu.Captions.indexOf(caption));
        if (at < 0 || !menu.Actions[at])
            return false;
        menu.Actions[at]();
        return true;
    }

    QScrollArea* Scroll = nullptr;
    TFontSettings* Section = nullptr;
    QList<TShownMenu> Menus;
};

}  // namespace

TEST(FontSettingsRules, SizeStepsRoundHalvesToEvenAndSizesShowOneDecimal)
{
    struct TCase {
        float Size;
        int Direction;
        float Stepped;
    } cases[] = {{12.5f, -1, 12}, {12.5f, 1, 14}, {12, 1, 13}, {7, -1, 6}, {40, 1, 41}, {13.4f, 1, 14}};
    // The step is added first and the sum is rounded, halves to the even number: 12.5 - 1 = 11.5
    // gives 12, and 12.5 + 1 = 13.5 gives 14. Rounding first would give 11 and 13. From 40 the
    // step goes on to 41, so the upper limit has to be kept by the caller.
    for (const TCase& c : cases)
        EXPECT_EQ(SteppedFontSize(c.Size, c.Direction), c.Stepped) << c.Size << " " << c.Direction;

    // The German locale supplies the decimal comma. 12.04 rounds to 12.0, and a zero decimal is
    // left out.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FontSizeText(12), QStringLiteral("12"));
    EXPECT_EQ(FontSizeText(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(FontSizeText(12.04), QStringLiteral("12"));
}

TEST_F(FontSettingsTest, EachRowHasTheControlsItsPartAllowsUnderItsAreaHeadings)
{
    TFontSettings& section = Build();
    ASSERT_EQ(section.Rows().size(), upPartCount);

    // The All text row sets a family and nothing else. Its other controls are null, so code that
    // goes through the rows has to check before using them.
    const TFontRow& all = Row(upAll);
    EXPECT_NE(all.FamilyBtn, nullptr);
    EXPECT_NE(all.ResetBtn, nullptr);
    EXPECT_NE(all.Sample, nullptr);
    EXPECT_EQ(all.SizeLbl, nullptr);
    EXPECT_EQ(all.BoldBtn, nullptr);
    EXPECT_EQ(all.ItalicBtn, nullptr);
    EXPECT_EQ(all.ColorBox, nullptr);
    for (TUiPart part : {upHints, upStatus}) {
        EXPECT_NE(Row(part).SizeLbl, nullptr) << part;
        EXPECT_NE(Row(part).BoldBtn, nullptr) << part;
        EXPECT_EQ(Row(part).ColorBox, nullptr) << part;
    }
    const TFontRow& titles = Row(upPageTitle);
    EXPECT_NE(titles.ColorBox, nullptr);
    EXPECT_EQ(titles.FamilyBtn->toolTip(), QStringLiteral("The font of page titles: click to pick another"));
    EXPECT_EQ(titles.SizeLbl->toolTip(), QStringLiteral("Size in points (default 24)"));
    EXPECT_EQ(titles.ResetBtn->toolTip(), QStringLiteral("Puts page titles back as it was"));
    EXPECT_EQ(titles.Sample->toolTip(), QStringLiteral("Preview of page titles"));
    // A 24-point sample makes its row 58 high.
    EXPECT_EQ(titles.Row->minimumHeight(), 58);
    // The menu row stays at 40. Page titles get 58 at 24 points and, in a later test, 90 at 40
    // points: twice the size plus 10 both times.
    EXPECT_EQ(Row(upMenu).Row->minimumHeight(), 40);
    EXPECT_EQ(titles.Sample->y(), 0);
    // The button is 30 high and centred in the row, so it starts at 14.
    EXPECT_EQ(titles.FamilyBtn->y(), (58 - 30) / 2);

    // Too narrow for one line: the sample and the style controls go under the name.
    Scroll->resize(560, 700);
    Settle();
    // The name keeps a line of 40 and the sample's 58 comes below it, 98 in all.
    EXPECT_EQ(titles.Row->minimumHeight(), 40 + 58);
    EXPECT_EQ(titles.Sample->y(), 40);
    EXPECT_EQ(titles.SmallerBtn->x(), 0);
    EXPECT_GE(titles.Sample->width(), 120);
    EXPECT_LE(titles.ResetBtn->geometry().right(), titles.Row->width());

    // Nothing in the section takes the keyboard focus.
    for (QPushButton* button : Scroll->widget()->findChildren<QPushButton*>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->text().toStdString();

    // All text stands alone under the strip; the areas follow in order, each before its rows.
    QStringList order;
    // The loop sees direct children in the order they were added. Labels inside a row do not turn
    // up, and rows other than All text are passed over.
    for (QObject* child : Scroll->widget()->children())
        if (auto* label = qobject_cast<QLabel*>(child))
            order << label->text();
        else if (child == all.Row)
            order << QStringLiteral("[All text row]");
    // The second entry is compared with itself, so its wording is left open while its place still
    // counts. Using value keeps a list that is too short from being read past its end.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Text and fonts"), order.value(1), QStringLiteral("[All text row]"),
                                  QStringLiteral("Everywhere"), QStringLiteral("Documents page"),
                                  QStringLiteral("Computers page"), QStringLiteral("Apps page"),
                                  QStringLiteral("Checklists")}));
}

TEST_F(FontSettingsTest, AFamilyChosenForPageTitlesEnablesItsDefaultAndDrawsItsSample)
{
    TFontSettings& section = Build();
    // Every part still has its default font, so there is nothing to put back.
    for (const TFontRow& row : section.Rows())
        EXPECT_FALSE(row.ResetBtn->isEnabled()) << row.Part;
    EXPECT_FALSE(section.ResetAll()->isEnabled());

    // Consolas when installed, else another installed family from the long list.
    const QStringList families = FontFamilies();
    ASSERT_FALSE(families.isEmpty());
    QString family = families.contains(QStringLiteral("Consolas")) ? QStringLiteral("Consolas") : families.last();

    Row(upPageTitle).FamilyBtn->click();
    ASSERT_EQ(Menus.size(), 1);
    // This has to be a copy: choosing "More fonts..." adds to Menus, and the list may move its
    // elements when it grows.
    const TShownMenu first = Menus.first();
    EXPECT_EQ(first.Captions.first(), QStringLiteral("Default (as All text)"));
    EXPECT_EQ(first.Captions.value(1), QStringLiteral("Good screen fonts:"));
    EXPECT_FALSE(first.Actions.value(1));
    EXPECT_EQ(first.Captions.last(), QStringLiteral("More fonts..."));
    // The menu belongs at the lower left corner of the button, in the coordinates of the scroll
    // area.
    EXPECT_EQ(first.At, QPointF(Row(upPageTitle).FamilyBtn->mapTo(Scroll, QPoint(0, Row(upPageTitle).FamilyBtn->height()))));
    // The first menu may not list the family. The way then leads through the long list, which
    // opens as a second menu at the same point.
    if (!Choose(first, family)) {
        ASSERT_TRUE(Choose(first, QStringLiteral("More fonts...")));
        ASSERT_EQ(Menus.size(), 2);
        EXPECT_EQ(Menus[1].Captions.first(), QStringLiteral("All fonts on this computer:"));
        EXPECT_EQ(Menus[1].At, first.At);
        ASSERT_TRUE(Choose(Menus[1], family));
    }

    EXPECT_EQ(CurrentUiFont(upPageTitle).Family, family);
    EXPECT_TRUE(Row(upPageTitle).ResetBtn->isEnabled());
    EXPECT_FALSE(Row(upMenu).ResetBtn->isEnabled());
    EXPECT_TRUE(section.ResetAll()->isEnabled());
    EXPECT_EQ(Row(upPageTitle).FamilyBtn->text(), family);
    EXPECT_EQ(Row(upPageTitle).Sample->font().family(), family);
    // The choice is in the ini file right after the click, without a separate save. A new IniFile
    // reads what was stored.
    EXPECT_EQ(IniFile(TAppSettings::FileName()).ReadString(QStringLiteral("Fonts"), QStringLiteral("PageTitle"), QString()),
              EncodeUiFont(CurrentUiFont(upPageTitle)));

    // The All text row offers the program's own default by name; "Default for all" undoes all.
    Row(upAll).FamilyBtn->click();
    // All text has no wider setting to fall back on, so its default names the application's font,
    // where page titles say "as All text".
    EXPECT_EQ(Menus.last().Captions.first(), QStringLiteral("Default (") + QApplication::font().family() + QLatin1Char(')'));
    section.ResetAll()->click();
    EXPECT_TRUE(CurrentUiFont(upPageTitle).Family.isEmpty());
    EXPECT_FALSE(Row(upPageTitle).ResetBtn->isEnabled());
    EXPECT_FALSE(section.ResetAll()->isEnabled());
}

TEST_F(FontSettingsTest, PlusAtFortySendsNothingWhileBoldStillRefreshes)
{
    Build();
    // Starting from the current font changes the size alone and keeps the style and colour.
    TUiFont big = CurrentUiFont(upPageTitle);
    big.Size = 40;
    SetUiFont(upPageTitle, big);
    EXPECT_EQ(Row(upPageTitle).SizeLbl->text(), QStringLiteral("40"));
    EXPECT_EQ(Row(upPageTitle).Row->minimumHeight(), 90);

    // Created after the SetUiFont above, so that change is not counted.
    TChangeCount changes;
    // The step would lead to 41. The size stays at 40 instead, and no message goes out for a click
    // that changes nothing.
    Row(upPageTitle).BiggerBtn->click();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(CurrentUiFont(upPageTitle).Size, 40);

    // Page titles are bold by default: "B" takes it off, and the button shows what is stored.
    Row(upPageTitle).BoldBtn->click();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(CurrentUiFont(upPageTitle).Bold);
    EXPECT_FALSE(Row(upPageTitle).BoldBtn->isChecked());

    // A change made elsewhere shows in the toggles without counting as a click.
    TUiFont menu = CurrentUiFont(upMenu);
    menu.Italic = true;
    SetUiFont(upMenu, menu);
    // The refresh sets the toggle to match the stored font. If that were taken for a click, Italic
    // would flip back and the count would go past 2.
    EXPECT_TRUE(Row(upMenu).ItalicBtn->isChecked());
    EXPECT_TRUE(CurrentUiFont(upMenu).Italic);
    EXPECT_EQ(changes.count(), 2);

    Row(upMenu).SmallerBtn->click();
    // One step down from the default of 12. The reset that follows has to undo both this size and
    // the italic set above.
    EXPECT_EQ(CurrentUiFont(upMenu).Size, 11);
    Row(upMenu).ResetBtn->click();
    EXPECT_TRUE(IsDefaultUiFont(upMenu));
}

TEST_F(FontSettingsTest, ASwatchStoresItsColourInTheLookInUse)
{
    // The folder has to exist before the ini file can be written, and the theme has to be in the
    // file before ApplyStartupLook reads it. All of this comes before Build, so the section is
    // made in the dark look.
    QDir().mkpath(Env.ConfigFolder());
    IniFile ini(TAppSettings::FileName());
    ini.WriteString(QStringLiteral("View"), QStringLiteral("Theme"), QStringLiteral("midnight"));
    ini.UpdateFile();
    pelidor::testing::ResetLook();
    ApplyStartupLook();
    ASSERT_TRUE(IsDarkLook());
    Build();

    // The box is passed as the sender, which is how the section learns whose colour is meant.
    Section->ColorClick(Row(upPageTitle).ColorBox);
    ASSERT_EQ(Menus.size(), 1);
    const TShownMenu shown = Menus.first();
    EXPECT_EQ(shown.Title, QStringLiteral("Colour of page titles:"));
    ASSERT_EQ(shown.Swatches.size(), AccentSwatchCount);
    EXPECT_EQ(shown.Captions, QStringList{QStringLiteral("The theme's colour (default)")});
    // The menu shows swatches in an order of its own, so place 3 has to be translated into the
    // index that names and colours are looked up by.
    const int index = AccentSwatchOrder()[3];
    EXPECT_EQ(shown.Swatches[3].Name, AccentSwatchName(index));
    EXPECT_FALSE(shown.Swatches[3].Current);
    shown.Swatches[3].Action();

    // Read while the dark look is on, because the same index gives another colour in the light
    // one.
    const TAlphaColor dark = AccentSwatchColor(index);
    EXPECT_EQ(CurrentUiFont(upPageTitle).Color, dark);
    EXPECT_EQ(Row(upPageTitle).ColorBox->toolTip(), QStringLiteral("Colour ") + ColorToHex(dark) +
                                                        QStringLiteral(": click to pick another"));
    // The second click records a new menu with the mark on the chosen swatch; shown still holds
    // the earlier one, taken before the choice.
    Section->ColorClick(Row(upPageTitle).ColorBox);
    EXPECT_TRUE(Menus.last().Swatches[3].Current);
    Menus.last().Actions.first()();
    // A stored 0 means that the part has no colour of its own and follows the theme.
    EXPECT_EQ(CurrentUiFont(upPageTitle).Color, 0u);
    EXPECT_EQ(Row(upPageTitle).ColorBox->toolTip(), QStringLiteral("The theme's colour: click to pick another"));

    // Back in the light look, the same index must give a different colour. Otherwise the check
    // above would pass even if the wrong variant had been stored.
    pelidor::testing::ResetLook();
    EXPECT_NE(AccentSwatchColor(index), dark) << "the light and dark variants differ";
}

TEST_F(FontSettingsTest, NoCallbackOpensNoMenuAndAClickWithoutARowDoesNothing)
{
    TFontSettings& section = Build(false);
    // Both callbacks are empty here, so the section has to test them before it opens a menu.
    Row(upPageTitle).FamilyBtn->click();
    section.ColorClick(Row(upPageTitle).ColorBox);
    EXPECT_TRUE(Menus.isEmpty());

    QObject stray;
    QObject badTag;
    badTag.setProperty("tag", 99);
    TChangeCount changes;
    // Three senders that lead to no row: null, an object without a tag, and one whose tag matches
    // none. The cast gives the list a single element type, which the loop needs.
    for (QObject* sender : {static_cast<QObject*>(nullptr), &stray, &badTag}) {
        section.SizeClick(sender, 1);
        section.BoldClick(sender);
        section.ItalicClick(sender);
        section.ResetClick(sender);
        section.FamilyClick(sender);
    }
    EXPECT_EQ(changes.count(), 0);
}
