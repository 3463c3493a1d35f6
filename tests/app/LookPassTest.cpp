/*
 * Builds the main window under the classic, glossy and fluent looks and checks what the look pass
 * does to it: which gloss style a button is registered with, whether icon and caption fit, when
 * icons arrive and how lists follow their fonts. The look is process-wide state, so it is chosen
 * before a window is made and put back after each test. Most checks read the registered gloss
 * entries, the icon labels or the laid-out geometry of real widgets. A pass that returns 0 stands
 * for one that found nothing left to write, which is how the tests prove that repeating it is
 * harmless.
 */
#include "app/LookPass.h"
#include "app/MainFormParts.h"
#include "core/LookServices.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace pelidor;

namespace {

// The main window on the sample data, built in a look given before it is made.
class LookPassTest : public test::SampleWindowTest {
protected:
    // Fixes the icon font by name, so that the icon checks do not depend on which icon font the
    // machine would pick, and starts from the default interface fonts. The look pass is installed
    // last, before a test makes its window.
    void SetUp() override
    {
        SampleWindowTest::SetUp();
        pelidor::testing::SetIconFont(QStringLiteral("Segoe Fluent Icons"));
        pelidor::testing::ResetUiFonts();
        InstallLookPass();
    }
    // Fonts, look flags and the icon font outlive the window, so each is put back here; otherwise
    // the next test would start in this one's look.
    void TearDown() override
    {
        SampleWindowTest::TearDown();
        pelidor::testing::ResetUiFonts();
        pelidor::testing::SetLookFlags(false, false);
        pelidor::testing::SetIconFont(QString());
    }
    // Sets the flags before the window is made, then shows every page once. The loop leaves the
    // last page in front, and the returned reference holds only until Form is reset.
    TMainForm& OpenIn(bool glossy, bool fluent)
    {
        pelidor::testing::SetLookFlags(glossy, fluent);
        OpenSample();
        Form->show();
        for (int i = 0; i < Form->Tabs()->count(); ++i)  // every page built and laid out
            Form->ShowPage(i);
        test::SettleWindows();
        return *Form;
    }
    // Finds the menu buttons by object name and by a valid Tag property, which keeps out other
    // buttons whose name merely begins with "Menu". Without an argument it searches the fixture's
    // own window; a test that builds a local one must pass it.
    QList<QPushButton*> MenuButtons(const QWidget* window = nullptr) const
    {
        QList<QPushButton*> buttons;
        for (QPushButton* button : (window ? window : Form.get())->findChildren<QPushButton*>())
            if (button->objectName().startsWith(QLatin1String("Menu")) && button->property("Tag").isValid())
                buttons << button;
        return buttons;
    }
};

TEST_F(LookPassTest, TheGlossyLookPaintsMenuHeadersAndPlainButtonsAndASecondPassWritesNothing)
{
    TMainForm& form = OpenIn(true, false);
    // The count comes first because the loop below would pass without checking anything on an
    // empty list.
    ASSERT_EQ(MenuButtons().size(), piPageCount);
    for (QPushButton* button : MenuButtons())
        EXPECT_EQ(GlossKeeper().Entry(button)->Style, gsMenu) << button->text().toStdString();
    for (QLabel* title : form.findChildren<QLabel*>(QStringLiteral("PageTitle")))  // on a glossy bar
        EXPECT_NE(title->parentWidget()->findChild<QObject*>(QStringLiteral("GlossBackground"),
                                                             Qt::FindDirectChildrenOnly),
                  nullptr);

    // This pass may still have work to do, so its result is not checked; only the repeat at the
    // end must return 0.
    RunLookPass(form);
    int plain = 0;
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        const TGlossEntry* entry = GlossKeeper().Entry(button);
        ASSERT_NE(entry, nullptr) << button->objectName().toStdString();
        // The comparison adds 1 for a plain button and 0 for another style, so menu buttons do not
        // help to reach the count expected below.
        plain += entry->Style == gsPlain;
    }
    EXPECT_GT(plain, 10);
    EXPECT_EQ(RunLookPass(form), 0);
}

TEST_F(LookPassTest, TheWindows11LookGivesFlatStylesAndTheClassicLookNone)
{
    TMainForm& fluent = OpenIn(false, true);
    for (QPushButton* button : MenuButtons())
        EXPECT_EQ(GlossKeeper().Entry(button)->Style, gsFluentMenu);
    RunLookPass(fluent);
    QPushButton* save = fluent.findChild<QPushButton*>(QStringLiteral("Save to collection"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(GlossKeeper().Entry(save)->Style, gsFluentPlain);
    EXPECT_EQ(RunLookPass(fluent), 0);
    // The fluent window goes before the flags change, so that the classic window is built from
    // nothing and no button of the old one is left to be found.
    Form.reset();

    TMainForm& classic = OpenIn(false, false);
    RunLookPass(classic);
    for (QPushButton* button : classic.findChildren<QPushButton*>())
        EXPECT_FALSE(GlossKeeper().IsRegistered(button)) << button->objectName().toStdString();
}

TEST_F(LookPassTest, ToolbarButtonsWithAnIconHoldIconAndCaptionAtTheSmallestWindow)
{
    for (const char* view : {"", "Glossy=1", "Fluent=1"}) {
        SCOPED_TRACE(view);
        // Each round goes through the settings file instead of the look flags. Opening it for
        // writing alone empties it, so "Glossy=1" from the second round is gone in the third, and
        // it is closed before the look is applied so that the text is on disk by then.
        pelidor::testing::ResetLook();
        QDir().mkpath(QFileInfo(TAppSettings::FileName()).absolutePath());
        QFile file(TAppSettings::FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[View]\nTheme=graphite\n") + view + "\n");
        file.close();
        ApplyStartupLook();
        OpenSample();
        TMainForm& form = *Form;
        form.show();
        form.ShowPage(piComputers);
        form.resize(800, 600);
        // The new size is laid out before the pass, and the pass's own changes are laid out after
        // it, because the checks below read final positions.
        test::SettleWindows();
        RunLookPass(form);
        test::SettleWindows();
        // The names below run from left to right, so each button can be compared with the one
        // before it.
        QWidget* previous = nullptr;
        for (const char* name : {"Search in: all", "Save to collection", "Clear", "Only favorites", "Reload"}) {
            auto* button = form.findChild<QAbstractButton*>(QLatin1String(name));
            if (!button)  // the check box and the area button are named otherwise
                for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
                    if (b->text() == QLatin1String(name) && b->isVisible())
                        button = b;
            ASSERT_NE(button, nullptr) << name;
            // A glossy tool button carries its glyph over its caption, not beside it.
            const bool tool = button->property("tagText").toString() == QLatin1String("gloss-tool");
            if (qobject_cast<QPushButton*>(button) && !tool) {
                const QWidget* icon = ButtonIconLabel(button);
                ASSERT_NE(icon, nullptr) << name;
                const int caption = button->fontMetrics().horizontalAdvance(button->text());
                // The icon's room at the left, the caption after it, and a margin at the right
                // (a row too narrow for the icons shows the captions alone).
                const int iconRoom = icon->isHidden() ? 0 : 26;
                // With a caption 60 pixels wide, a button with a visible icon needs 26 + 60 + 8 =
                // 94 pixels, and one whose icon is hidden needs 68.
                EXPECT_GE(button->width(), iconRoom + caption + 8) << name << " is " << button->width();
                EXPECT_LE(ButtonTextWidth(button), button->width()) << name;
            }
            // Side by side, never over each other; what does not fit goes into a row of its own.
            if (previous && previous->parentWidget() == button->parentWidget()) {
                // QRect::right() is left + width - 1: a button at 10 that is 50 wide ends at 59,
                // so a neighbour starting at 60 passes.
                EXPECT_LE(previous->geometry().right(), button->geometry().left()) << name;
            }

            // The right edge is mapped into the window, since the button's own position counts
            // from its parent.
            EXPECT_LE(button->mapTo(&form, QPoint(button->width(), 0)).x(), form.width()) << name;
            previous = button;
        }
        Form.reset();
    }
    // The last round leaves the fluent look behind, so it is cleared for the tests that follow.
    pelidor::testing::ResetLook();
}

TEST_F(LookPassTest, BeforeTheFirstPictureOnlyWhatItShowsGetsIconsAndTheRestFollowsAfterIt)
{
    // The start page shows a button and holds a hidden panel with another; Apps, as every
    // page but the one in front, is built after the first picture.
    MainFormParts().FinishAfterFirstPicture = true;
    auto pages = std::make_shared<pelidor::test::TStandInPages>();
    pages->Builders[piToday] = [](TMainForm& form) {
        QWidget* tab = form.AddPage(PageTitle(piToday));
        tab->layout()->addWidget(new QPushButton(QStringLiteral("Refresh"), tab));
        auto* panel = new QWidget(tab);
        tab->layout()->addWidget(panel);
        new QPushButton(QStringLiteral("Delete"), panel);
        // Only the panel is hidden; the button in it was never hidden itself, so it has to be left
        // out on account of its parent.
        panel->hide();
    };
    pages->Builders[piApps] = [](TMainForm& form) {
        QWidget* tab = form.AddPage(PageTitle(piApps));
        tab->layout()->addWidget(new QPushButton(QStringLiteral("+ Add app"), tab));
    };
    // With computer data: no cover lies over the start page, which is built before the picture.
    TAppSettings settings;
    settings.Mode = QStringLiteral("standalone");
    settings.StandaloneData = QStringLiteral("demo");
    settings.ApplyMode();
    settings.Save();
    TMainForm form(nullptr, pages);
    const auto button = [&form](const char* caption) {
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption))
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* shown = button("Refresh");
    QPushButton* inPanel = button("Delete");
    ASSERT_TRUE(shown && inPanel);
    // No button yet means the Apps builder has not run, so the icon found on it later must come
    // from FinishStart.
    EXPECT_EQ(button("+ Add app"), nullptr);
    const QList<QAbstractButton*> first = ShownButtons(&form);
    EXPECT_TRUE(first.contains(shown));
    EXPECT_FALSE(first.contains(inPanel));
    ASSERT_EQ(MenuButtons(&form).size(), piPageCount);
    for (QPushButton* menu : MenuButtons(&form))
        EXPECT_TRUE(first.contains(menu)) << menu->text().toStdString();

    EXPECT_NE(ButtonIconLabel(shown), nullptr);
    EXPECT_EQ(ButtonIconLabel(inPanel), nullptr);
    // Called directly, so the test need not wait for a picture to be drawn. It builds the waiting
    // page and gives icons to what was passed over, and the pass at the end finds nothing more to
    // do.
    form.FinishStart();  // what runs after the first picture
    EXPECT_NE(ButtonIconLabel(inPanel), nullptr);
    QPushButton* inApps = button("+ Add app");
    ASSERT_TRUE(inApps);
    EXPECT_NE(ButtonIconLabel(inApps), nullptr);
    EXPECT_EQ(RunLookPass(form), 0);
}

TEST_F(LookPassTest, TheComputersListAndTheDetailsTextFollowTheirInterfaceFonts)
{
    TMainForm& form = OpenIn(false, false);
    auto* tree = form.findChild<QListView*>(QStringLiteral("Tree"));
    QWidget* details = form.findChild<QWidget*>(QStringLiteral("Info"));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(details, nullptr);
    // Copies of the fonts and a plain number are kept, because the widgets' own values change
    // below.
    const QFont treeFont = tree->font();
    const QFont detailsFont = details->font();
    const int treeHeight = tree->fontMetrics().height();

    SetUiFont(upCompTree, {QStringLiteral("DejaVu Serif"), 21, false, false, 0});
    SetUiFont(upDetails, {QStringLiteral("DejaVu Sans Mono"), 12, false, false, 0});
    EXPECT_EQ(tree->font().family(), QStringLiteral("DejaVu Serif"));
    // Only a growth in height is expected, since the exact pixels depend on the fonts and the
    // screen. No look pass is run in between: setting the font has to reach the widgets by itself.
    EXPECT_GT(tree->fontMetrics().height(), treeHeight) << tree->font().toString().toStdString() << " was " << treeFont.toString().toStdString();
    EXPECT_EQ(details->font().family(), QStringLiteral("DejaVu Sans Mono"));

    ResetAllUiFonts();
    EXPECT_EQ(tree->font(), treeFont);
    EXPECT_EQ(details->font(), detailsFont);
}

}  // namespace
