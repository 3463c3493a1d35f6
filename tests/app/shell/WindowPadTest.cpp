/*
 * Checks the block of window buttons in the main window's menu: nine that glue the window to part
 * of the screen and four that send it to another screen. A fake window system with a single
 * monitor makes the answers independent of the machine. Each test builds a real main form, finds
 * the pad in it, and compares it with the button table or watches it hide and return as the menu
 * folds or the zoom changes. Zoom and window system belong to the process, not to the form, so the
 * fixture sets them up and puts them back.
 */
#include "app/MainForm.h"
#include "app/shell/WindowPad.h"
#include "app/shell/WindowPlacement.h"

#include "core/Basics.h"
#include "core/Settings.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;

namespace {

// One monitor of 1920 x 1080 with a panel of 40 at the bottom.
class OneMonitor final : public IWindowSystem {
public:
    TMonitorList Monitors() const override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}; }
    std::optional<QPoint> Pointer() const override { return QPoint(10, 10); }
    bool CanPlaceWindows() const override { return true; }
};

class WindowPadTest : public EnvTest {
protected:
    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        ResetZoom();
        InstallLocalBackend();
        SetWindowSystem(std::make_shared<OneMonitor>());
    }
    void TearDown() override
    {
        // Background work may still use the window system, so it gets up to 5 seconds to end
        // before the fake is taken away.
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        SetWindowSystem(nullptr);
        // The first test ends at 150 %, which would otherwise carry over to whatever runs next.
        ResetZoom();
    }
    QStringList LogLines() const
    {
        const QString text = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
        QStringList lines;
        // Cuts 21 characters from each line without looking at them, so a line without a time
        // stamp loses its text.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(21);
        return lines;
    }
    // Only direct children are taken, in child order, and the tests rely on that order matching
    // the table's.
    static QList<QAbstractButton*> Buttons(QWidget* pad)
    {
        return pad->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    }
};

}  // namespace

TEST_F(WindowPadTest, TheButtonsCarryTheirTargetsAtTheirPlaces)
{
    TMainForm form;
    form.show();
    QWidget* pad = WindowPadOf(form);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->parentWidget(), form.MenuPanel());
    // The lowest row starts at 2 * 31 + 22 = 84 and is 28 high, so the buttons end at 112; 14 are
    // left below them.
    EXPECT_EQ(pad->height(), 112 + 14);
    auto* caption = pad->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QLatin1String("Window"));
    EXPECT_EQ(caption->toolTip(),
              QLatin1String("Left: glue the window to part of this screen. Right: send it to another screen."));

    const QList<QAbstractButton*> buttons = Buttons(pad);
    const QList<TPadButton>& table = WindowPadButtons();
    ASSERT_EQ(buttons.size(), 13);
    ASSERT_EQ(table.size(), 13);
    // The table holds the nine snap buttons row by row, then the four screen buttons; index 9 is
    // the first of those.
    const int snapTags[] = {snTopLeft, snTop, snTopRight, snLeft, snMax, snRight, snBottomLeft, snBottom, snBottomRight};
    const int screenTags[] = {scrUp, scrLeft, scrRight, scrDown};
    for (int i = 0; i < 13; ++i) {
        const TPadButton& b = table[i];
        EXPECT_EQ(b.Tag, i < 9 ? snapTags[i] : screenTags[i - 9]) << i;
        EXPECT_EQ(buttons[i]->property("Tag").toInt(), b.Tag) << i;
        EXPECT_EQ(buttons[i]->text(), QString(b.Caption)) << i;
        EXPECT_EQ(buttons[i]->toolTip(), b.Hint) << i;
        // Buttons of 28 repeat every 31, which leaves gaps of 3, and start 22 down, below the
        // caption. The screen group starts at 96. Its last button, in column 1 and row 2, thus
        // sits at 127,84.
        EXPECT_EQ(buttons[i]->geometry(), QRect((b.Screen ? 96 : 0) + b.Column * 31, b.Row * 31 + 22, 28, 28)) << i;
    }
    EXPECT_EQ(table[4].Caption, QChar(0x25A1));
    EXPECT_EQ(table[4].Hint, QLatin1String("Fill the whole screen, or give the window back its size (Super key + "
                                           "Up arrow fills it)"));

    // The places follow the zoom.
    SetContentZoom(150);
    // Setting the zoom alone is not enough for windows already open; this call carries it to them.
    ApplyZoomEverywhere(true);
    QApplication::processEvents();
    // At 150 % the side grows from 28 to 42. The whole offset is converted at once, not column by
    // column, so rounding does not add up.
    EXPECT_EQ(buttons[12]->geometry(), QRect(ToPixels(96 + 31), ToPixels(2 * 31 + 22), 42, 42));
}

TEST_F(WindowPadTest, AFoldedMenuHidesThePad)
{
    TMainForm form;
    form.show();
    QWidget* pad = WindowPadOf(form);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    form.MenuFoldClick();
    QApplication::processEvents();
    EXPECT_FALSE(pad->isVisible());
    form.MenuFoldClick();
    QApplication::processEvents();
    EXPECT_TRUE(pad->isVisible());
    // Unfolding shows the same pad again and does not add a second set of buttons.
    EXPECT_EQ(Buttons(pad).size(), 13);
}

TEST_F(WindowPadTest, AMenuWithoutRoomForThePadHidesIt)
{
    TMainForm form;
    form.show();
    QApplication::processEvents();
    QWidget* pad = WindowPadOf(form);
    ASSERT_TRUE(pad->isVisible());
    // At 150 % the menu's buttons and the pad need more than the window's height.
    SetContentZoom(150);
    ApplyZoomEverywhere(true);
    QApplication::processEvents();
    EXPECT_FALSE(pad->isVisible());
    QWidget* panel = pad->parentWidget();
    // With the pad gone, the panel is at least as high as its layout needs, so the other menu
    // buttons keep their full size.
    EXPECT_GE(panel->height(), panel->layout()->minimumSize().height());  // nothing else is squeezed out
    // Hiding for want of room is not final: once the menu fits again, the pad comes back by
    // itself.
    SetContentZoom(100);
    ApplyZoomEverywhere(true);
    QApplication::processEvents();
    EXPECT_TRUE(pad->isVisible());
}

TEST_F(WindowPadTest, AWindowFirstShownWithoutRoomForThePadShowsTheMenuWithoutIt)
{
    // The menu is measured when the window is first laid out, not while it is built.
    TAppSettings settings;
    // Loads first, so saving changes the zoom alone and writes the other settings back as they
    // were. It has to happen before the form is built for the form to start at 150 %.
    settings.Load();
    settings.Zoom = 150;
    settings.Save();
    TMainForm form;
    form.resize(1200, 760);
    form.show();
    QApplication::processEvents();
    QWidget* pad = WindowPadOf(form);
    ASSERT_NE(pad, nullptr);
    QWidget* panel = pad->parentWidget();
    EXPECT_FALSE(pad->isVisible());
    EXPECT_GE(panel->height(), panel->layout()->minimumSize().height());
}

TEST_F(WindowPadTest, OnOneMonitorTheScreenButtonsOnlyLog)
{
    TMainForm form;
    form.show();
    QApplication::processEvents();
    const QRect before = form.geometry();
    const QList<QAbstractButton*> buttons = Buttons(WindowPadOf(form));
    const int linesBefore = int(LogLines().size());
    // Starts at 9 to click the four screen buttons only; the snap buttons before them could move
    // the window.
    for (int i = 9; i < 13; ++i)
        buttons[i]->click();
    EXPECT_EQ(LogLines().size(), linesBefore);  // the clicks are queued
    QApplication::processEvents();
    const QStringList added = LogLines().mid(linesBefore);
    // One line for each click and nothing else. The window stays where it was, and the status line
    // does not mention the failed move.
    EXPECT_EQ(added, QStringList(4, QStringLiteral("Window: there is no screen that way.")));
    EXPECT_EQ(form.geometry(), before);
    EXPECT_EQ(form.StatusText(), QLatin1String("Ready"));
}
