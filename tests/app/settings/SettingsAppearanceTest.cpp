/*
 * Tests the rules for the theme cards and the look note, then the live Appearance tab in a main
 * window. The rules are free functions that take plain input and need no window. The window tests
 * share one path: Open writes a View section to the settings file, applies the startup look from
 * it, builds the form and hands back the tab's section. Each test then clicks widgets and compares
 * the stored choice, the note and the look in use. A choice is stored at once, but the look in use
 * stays the same until a restart.
 */
#include "app/settings/SettingsAppearance.h"

#include "app/ErrorReports.h"
#include "app/MainForm.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/Watchdog.h"
#include "core/Basics.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"
#include "sources/LocalBackend.h"
#include "support/SettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace pelidor;
using pelidor::test::SettingsWindowTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;

namespace {

// Builds the quiet starting state: the chosen theme equals the one in use, so the note has no
// restart to announce. The glossy and Windows 11 fields keep their defaults, and a test case sets
// just those it needs.
TLookNoteInput InUse(const QString& key, const QString& caption)
{
    TLookNoteInput in;
    in.Theme = key;
    in.CurrentKey = key;
    in.CurrentCaption = caption;
    return in;
}

// Turns a look key into its index, which is also the index of its card in FThemeCards. Returns -1
// for an unknown key, so check the result before using it as an index.
int EntryOf(const QString& key)
{
    for (int n = 0; n < LookCount(); ++n)
        if (LookKey(n) == key)
            return n;
    return -1;
}

class SettingsAppearanceTest : public SettingsWindowTest {
protected:
    void TearDown() override
    {
        SettingsWindowTest::TearDown();
        // The look is kept outside the fixture and its window. Without this reset the theme of one
        // test would carry over into the next.
        pelidor::testing::ResetLook();
    }
    // The window with the look of the settings file in use and the Appearance tab shown.
    TLookSection& Open(const QByteArray& view)
    {
        QDir().mkpath(Env.ConfigFolder());
        // The file has to be there before ApplyStartupLook and the form's constructor run, as both
        // start from the stored settings. Writing it later would leave the window with another
        // look than the test asked for.
        pelidor::test::WriteFileBytes(TAppSettings::FileName(), "[View]\n" + view);
        pelidor::testing::ResetLook();
        ApplyStartupLook();
        Form = std::make_unique<TMainForm>();
        Form->resize(1400, 900);
        Form->show();
        Form->ShowPage(piSettings);
        SettingsPageOf(*Form)->SelectSettingsTab(stAppearance);
        pelidor::test::SettleWindows();
        TLookSection* section = LookSectionOf(*Form);
        EXPECT_NE(section, nullptr);
        return *section;
    }
    QString Stored(const QString& key) const
    {
        // Opens the file anew on each call, so it shows what really reached the disk and not what
        // the form holds in memory. A missing key reads as an empty string.
        return IniFile(TAppSettings::FileName()).ReadString(QStringLiteral("View"), key, QString());
    }
};

}  // namespace

TEST(SettingsAppearanceRules, TheCardWrapIsAsHighAsItsRowsOfCards)
{
    // The heights follow 84 per row less 8, as no gap comes after the last row. 17 cards in 4
    // columns take 5 rows: 5 * 84 - 8 = 412.
    EXPECT_EQ(ThemeFlowHeight(700, 17), 412);   // 4 columns, 5 rows
    EXPECT_EQ(ThemeFlowHeight(160, 17), 1420);  // 1 column
    EXPECT_EQ(ThemeFlowHeight(20, 17), 1420);   // never less than one column
    // 1504 is the exact limit for nine columns at 168 per column less the last gap: 9 * 168 - 8.
    // One pixel less gives eight columns, and the 17th card then needs a third row.
    EXPECT_EQ(ThemeFlowHeight(1504, 17), 160);  // 9 columns, 2 rows
    EXPECT_EQ(ThemeFlowHeight(1503, 17), 244);  // 8 columns, 3 rows
    // All 17 cards need 17 * 168 - 8 = 2848, so they fit in one row of 84 - 8 = 76.
    EXPECT_EQ(ThemeFlowHeight(3000, 17), 76);
}

TEST(SettingsAppearanceRules, TheNoteSaysWhatIsInUseAndWhatChangesAfterARestart)
{
    struct TCase {
        const char* Name;
        // Alters the fresh input from InUse, in which classic is both chosen and in use. Text and
        // Bad are what the note must give afterwards.
        std::function<void(TLookNoteInput&)> Change;
        QString Text;
        bool Bad;
    };
    const QString classic = QStringLiteral("In use now: Classic.");
    const TCase cases[] = {
        {"nothing changed", [](TLookNoteInput&) {}, classic, false},
        {"another theme chosen", [](TLookNoteInput& in) { in.Theme = QStringLiteral("midnight"); },
         classic + QLatin1Char(' ') + LookCaptionOf(QStringLiteral("midnight")) + QStringLiteral(" is used after a restart."),
         false},
        {"the look in use chosen again, in other case", [](TLookNoteInput& in) { in.Theme = QStringLiteral("CLASSIC"); },
         classic, false},
        {"a look problem", [](TLookNoteInput& in) { in.Problem = QStringLiteral("The theme file broke."); },
         classic + QStringLiteral(" The theme file broke."), true},
        {"a look problem, another theme chosen",
         [](TLookNoteInput& in) {
             // Choosing another theme outranks the problem: the note drops the problem text,
             // announces the restart and no longer counts as bad.
             in.Problem = QStringLiteral("The theme file broke.");
             in.Theme = QStringLiteral("light");
         },
         classic + QLatin1Char(' ') + LookCaptionOf(QStringLiteral("light")) + QStringLiteral(" is used after a restart."),
         false},
        {"glossy switched on", [](TLookNoteInput& in) { in.Glossy = true; },
         classic + QStringLiteral(" The glossy look is switched on after a restart."), false},
        {"glossy switched off",
         [](TLookNoteInput& in) { in.GlossInUse = true; },
         classic + QStringLiteral(" The glossy look is switched off after a restart."), false},
        {"glossy in use and kept", [](TLookNoteInput& in) { in.GlossInUse = in.Glossy = true; },
         classic + QStringLiteral(" Glossy look: on."), false},
        {"Windows 11 on instead of glossy",
         [](TLookNoteInput& in) {
             // Glossy stays false while GlossInUse is true, so both switches differ from what is
             // in use. The note gives each its own sentence, glossy first.
             in.GlossInUse = true;
             in.Fluent = true;
         },
         classic + QStringLiteral(" The glossy look is switched off after a restart. The Windows 11 look is switched on "
                                  "after a restart."),
         false},
        {"Windows 11 in use and kept", [](TLookNoteInput& in) { in.FluentInUse = in.Fluent = true; },
         classic + QStringLiteral(" Windows 11 look: on."), false},
        {"Windows 11 switched off", [](TLookNoteInput& in) { in.FluentInUse = true; },
         classic + QStringLiteral(" The Windows 11 look is switched off after a restart."), false},
    };
    for (const TCase& c : cases) {
        TLookNoteInput in = InUse(QStringLiteral("classic"), QStringLiteral("Classic"));
        c.Change(in);
        EXPECT_EQ(LookNoteText(in), c.Text) << c.Name;
        EXPECT_EQ(LookNoteIsBad(in), c.Bad) << c.Name;
    }
    // For the system theme the note adds a remark in brackets after the caption, even with nothing
    // changed.
    const TLookNoteInput system = InUse(QStringLiteral("system"), QStringLiteral("Follow the system"));
    EXPECT_EQ(LookNoteText(system), QStringLiteral("In use now: Follow the system (following the system)."));
}

TEST_F(SettingsAppearanceTest, CardsMarkTheChosenThemeAndTheNoteFollowsTheChoice)
{
    TLookSection& section = Open("Theme=classic\n");
    // An ASSERT, because the clicks below index this list; a wrong count must end the test before
    // that.
    ASSERT_EQ(section.FThemeCards.size(), 17);
    const int midnight = EntryOf(QStringLiteral("midnight"));
    const int classic = EntryOf(QStringLiteral("classic"));
    ASSERT_GE(midnight, 0);
    ASSERT_GE(classic, 0);
    EXPECT_EQ(section.FLookNote->text(), QStringLiteral("In use now: Classic."));

    // Goes through a real mouse click on the card, while the later choices call ThemeCardClick
    // directly with an index.
    pelidor::test::ClickMiddle(section.FThemeCards[midnight]);
    EXPECT_EQ(Form->Settings().Theme, QStringLiteral("midnight"));
    EXPECT_EQ(Stored(QStringLiteral("Theme")), QStringLiteral("midnight"));
    EXPECT_TRUE(section.FLookNote->text().endsWith(LookCaptionOf(QStringLiteral("midnight")) +
                                                   QStringLiteral(" is used after a restart.")));
    // Only the chosen card wears the accent border; the look in use stays as it was.
    EXPECT_EQ(CurrentLookKey(), QStringLiteral("classic"));

    // Going back to the look in use takes the restart sentence away again, since nothing would
    // change after a restart.
    section.ThemeCardClick(classic);
    EXPECT_EQ(section.FLookNote->text(), QStringLiteral("In use now: Classic."));
    EXPECT_EQ(Stored(QStringLiteral("Theme")), QStringLiteral("classic"));
    // LookCount() is one past the last valid index. The call must leave the stored theme alone.
    section.ThemeCardClick(LookCount());  // no such card
    EXPECT_EQ(Form->Settings().Theme, QStringLiteral("classic"));
}

TEST_F(SettingsAppearanceTest, TheCardWrapTakesTheHeightOfItsRowsAndIgnoresASlimWidth)
{
    TLookSection& section = Open("Theme=classic\n");
    QWidget* flow = section.FThemeFlow;
    struct TCase {
        int Width;
        int Height;
    } cases[] = {{700, 412}, {160, 1420}, {9, 1420}};
    // The order counts: 9 comes after 160, so the slim width must leave the 1420 that is already
    // set.
    for (const TCase& c : cases) {
        flow->setGeometry(0, 0, c.Width, flow->height());
        section.FitThemeFlow();
        // Minimum and maximum are set to the same value, which fixes the height so that a layout
        // can neither stretch nor squeeze the wrap.
        EXPECT_EQ(flow->minimumHeight(), c.Height) << c.Width;
        EXPECT_EQ(flow->maximumHeight(), c.Height) << c.Width;
    }
}

TEST_F(SettingsAppearanceTest, TickingGlossyUnticksWindows11AndStoresBoth)
{
    TLookSection& section = Open("Theme=classic\n");
    // click() is used because it emits clicked as a user's press does; setChecked would emit only
    // toggled.
    section.FFluentBox->click();
    EXPECT_TRUE(Form->Settings().Fluent);
    EXPECT_EQ(Stored(QStringLiteral("Fluent")), QStringLiteral("1"));

    section.FGlossBox->click();
    EXPECT_TRUE(section.FGlossBox->isChecked());
    EXPECT_FALSE(section.FFluentBox->isChecked());
    EXPECT_TRUE(Form->Settings().Glossy);
    EXPECT_FALSE(Form->Settings().Fluent);
    EXPECT_EQ(Stored(QStringLiteral("Glossy")), QStringLiteral("1"));
    EXPECT_EQ(Stored(QStringLiteral("Fluent")), QStringLiteral("0"));
    // Windows 11 was ticked and unticked without ever being in use, so the note says nothing about
    // it. It compares with the running look, not with the previous choice.
    EXPECT_EQ(section.FLookNote->text(),
              QStringLiteral("In use now: Classic. The glossy look is switched on after a restart."));

    section.FFluentBox->click();
    EXPECT_FALSE(section.FGlossBox->isChecked());
    EXPECT_FALSE(Form->Settings().Glossy);
    EXPECT_TRUE(Form->Settings().Fluent);

    section.FFluentBox->click();
    EXPECT_EQ(section.FLookNote->text(), QStringLiteral("In use now: Classic."));
}

TEST_F(SettingsAppearanceTest, RestartNowStartsOneCopyAndARefusedStartKeepsTheWindow)
{
    TLookSection& section = Open("Theme=classic\n");
    TWindowGuard* guard = WindowGuardOf(*Form);
    int starts = 0;
    bool works = false;
    // Stands in for the real start of a second copy: it counts the attempts and fails until works
    // is set. The error pointer may be null, hence the check before writing to it.
    guard->RestartSelf = [&](QString* error) {
        ++starts;
        if (!works && error)
            *error = QStringLiteral("no such file");
        return works;
    };
    section.ThemeCardClick(EntryOf(QStringLiteral("midnight")));

    section.FRestartBtn->click();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(guard->Relaunching());
    // Lets queued events run, so that a quit posted by the refused restart would show up in the
    // next checks.
    QApplication::processEvents();
    EXPECT_FALSE(Form->ReallyQuit());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Could not restart by itself (no such file). Close Pelidorion and "
                                                 "start it again to see the new look."));

    works = true;
    section.FRestartBtn->click();
    // This press comes while a relaunch is already under way and must not start another copy, so
    // starts goes from 1 to 2 and not to 3.
    section.FRestartBtn->click();
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(guard->Relaunching());
    const QString log = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
    // Three presses leave two log lines, one for each start that was tried.
    EXPECT_EQ(log.count(QStringLiteral("Restart now pressed in Settings (theme: midnight).")), 2);
    EXPECT_FALSE(Form->ReallyQuit());  // the quit waits for the click to end
    QApplication::processEvents();
    EXPECT_TRUE(Form->ReallyQuit());
}


// The previews' sample buttons lie in their strip and apart at every zoom and size; where
// the strip is too narrow for one row they wrap, and the preview grows by the rows.
TEST_F(SettingsAppearanceTest, ThePreviewStripsWrapTheirButtonsInsteadOfLayingThemOverOneAnother)
{
    struct TCase {
        QByteArray View;
        QSize Size;
        bool OneRow;  // at this width every sample button fits in one row
    };
    const TCase cases[] = {
        {"Theme=classic\n", {1400, 900}, true},
        {"Theme=classic\n", {800, 600}, true},
        {"Theme=graphite\nGlossy=1\nZoom=150\n", {1200, 760}, true},
        {"Theme=light\nFluent=1\nZoom=200\n", {1200, 760}, false},
    };
    for (const TCase& c : cases) {
        TLookSection& section = Open(c.View);
        Form->resize(c.Size);
        pelidor::test::SettleWindows();
        for (QWidget* box : {section.FGlossPreview, section.FFluentPreview}) {
            SCOPED_TRACE(c.View.toStdString() + " " + box->objectName().toStdString() + " " +
                         std::to_string(c.Size.width()));
            const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            ASSERT_EQ(buttons.size(), 4);
            QWidget* strip = buttons[0]->parentWidget();
            // The strip may grow with its rows but must not run out of the bottom of its preview.
            EXPECT_LE(strip->geometry().bottom(), box->height());
            for (QPushButton* button : buttons) {
                EXPECT_TRUE(strip->rect().contains(button->geometry())) << button->text().toStdString();
                for (QPushButton* other : buttons)
                    if (button != other) {
                        EXPECT_FALSE(button->geometry().intersects(other->geometry()))
                            << button->text().toStdString() << " / " << other->text().toStdString();
                    }
            }
            const bool gloss = box == section.FGlossPreview;
            if (c.OneRow) {
                // Start sits at the right end of the one row.
                EXPECT_EQ(box->height(), ToPixels(gloss ? 120 : 126));
                // QRect::right() is x + width - 1, hence the extra 1. With a strip of 400 and a
                // margin of 6 pixels, the last button ends at 393.
                EXPECT_EQ(buttons.last()->geometry().right(), strip->width() - 1 - ToPixels(gloss ? 6 : 7));
            } else {
                EXPECT_GT(box->height(), ToPixels(gloss ? 120 : 126));
            }
        }
        // Destroys the window before the next case writes new settings and resets the look. The
        // section reference is dead from here on.
        Form.reset();
    }
}
