/*
 * Checks the popup menu at two levels. The PlanMenuTest cases call PlanMenu alone, which turns a
 * request, a window size and a point into row heights, width, place and scrolling, and compare the
 * numbers. The PopupMenuTest cases show menus on a real form and follow a choice from the click
 * through the event queue to the closed menu and the action. Fonts, zoom, clock and ask anchor are
 * shared by the whole process, so the fixtures reset those they depend on. Time moves only when a
 * test advances the manual clock.
 */
#include "app/MainForm.h"
#include "app/menus/PopupMenu.h"
#include "app/shell/TopBar.h"

#include "core/LookServices.h"
#include "look/AskPanel.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <stdexcept>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ManualClock;
using pelidor::test::ReadFileBytes;

namespace {

// ---- the rules, without a window ---------------------------------------------------

TMenuRequest Request(const QStringList& items, int actions = -1)
{
    // A negative count gives each item an action that does nothing. A smaller count leaves the
    // last items without one, and the plan treats those as headings.
    TMenuRequest request;
    request.Items = items;
    for (int i = 0; i < (actions < 0 ? items.size() : actions); ++i)
        request.Actions << [] {};
    return request;
}

// The expected places and caps are worked out from this size, for example the widest menu: 1000 -
// 8 = 992.
const QSizeF kClient(1000, 700);

// Needs no form, only the popup font, which is put back to its default because widths and row
// heights follow it.
class PlanMenuTest : public ::testing::Test {
protected:
    void SetUp() override { pelidor::testing::ResetUiFonts(); }
};

TEST_F(PlanMenuTest, WidthFromCaptionsFrom220ToTheWindowsWidth)
{
    struct TCase {
        QStringList Items;
        double Width;
        const char* What;
    };
    const QString longCaption(200, QLatin1Char('m'));
    // The same sum the plan is expected to make: the measured caption scaled by the popup font's
    // size over 12, plus 40 for the space around it. The two asserts below make sure this caption
    // lies strictly between 220 and 560, so that neither limit can hide a wrong measurement.
    const double shortWidth = MeasureTextWidth(QStringLiteral("A caption of a fair length, wider than 180"), 0, 0, false) *
                              ScaledFontSize(upPopup, 14) / 12 + 40;
    ASSERT_GT(shortWidth, 220);
    ASSERT_LT(shortWidth, 560);
    // Each row names the rule that decides its width: the floor of 220 for none or short captions,
    // the measured text, or the window's width less 8 for 200 letters.
    for (const TCase& c : {TCase{{}, 220, "empty list"}, TCase{{QStringLiteral("Copy")}, 220, "short"},
                           TCase{{QStringLiteral("A caption of a fair length, wider than 180")}, shortWidth, "measured"},
                           TCase{{longCaption}, kClient.width() - 8, "capped by the window"}}) {
        SCOPED_TRACE(c.What);
        const TMenuPlan plan = PlanMenu(Request(c.Items), kClient, QPointF(10, 10), false);
        EXPECT_DOUBLE_EQ(plan.Width, c.Width);
        EXPECT_FALSE(plan.IconColumn);
    }
    const TMenuPlan empty = PlanMenu(Request({}), kClient, QPointF(10, 10), false);
    // With no rows only the padding is left; the same 16 is part of the other unscrolled heights
    // below.
    EXPECT_DOUBLE_EQ(empty.Height, 16);

    // Over 560 a caption is shown whole where the window is wide enough, and a narrow window
    // keeps the menu at 560.
    const QString wide(60, QLatin1Char('m'));
    const double wideWidth = MeasureTextWidth(wide, 0, 0, false) * ScaledFontSize(upPopup, 14) / 12 + 40;
    ASSERT_GT(wideWidth, 560);
    ASSERT_LT(wideWidth, kClient.width() - 8);
    EXPECT_DOUBLE_EQ(PlanMenu(Request({wide}), kClient, QPointF(10, 10), false).Width, wideWidth);
    // 500 - 8 would give 492, yet 560 is expected. Together with the 992 above, the cap is the
    // larger of 560 and the window's width less 8.
    EXPECT_DOUBLE_EQ(PlanMenu(Request({wide}), QSizeF(500, 400), QPointF(10, 10), false).Width, 560);
}

TEST_F(PlanMenuTest, HeadingsAreLowerAndNeverGetIcons)
{
    TMenuRequest request = Request({QStringLiteral("Documents"), QStringLiteral("Refresh"), QStringLiteral("Copy")}, 3);
    request.Actions[0] = nullptr;  // a heading
    const TMenuPlan plan = PlanMenu(request, kClient, QPointF(0, 0), true);
    ASSERT_EQ(plan.Rows.size(), 3);
    EXPECT_TRUE(plan.Rows[0].Heading);
    // Glyph 0 stands for no icon. A heading gets none even if its caption holds a keyword.
    EXPECT_EQ(plan.Rows[0].Icon.Glyph, 0);
    EXPECT_EQ(plan.Rows[0].Height, 26);
    EXPECT_EQ(plan.Rows[1].Height, 32);
    EXPECT_EQ(plan.Rows[1].Icon.Glyph, GlyphForCaption(QStringLiteral("Refresh")));
    EXPECT_NE(plan.Rows[1].Icon.Glyph, 0);
    EXPECT_TRUE(plan.IconColumn);
    // The icon column adds 32 to the floor of 220, giving 252. The height is one heading of 26,
    // two rows of 32 and the padding of 16, so 106.
    EXPECT_DOUBLE_EQ(plan.Width, 220 + 32);
    EXPECT_DOUBLE_EQ(plan.Height, 26 + 32 + 32 + 16);
    // Rows past the actions are headings; without an icon font no column.
    EXPECT_TRUE(PlanMenu(Request({QStringLiteral("Refresh")}, 0), kClient, {}, true).Rows[0].Heading);
    EXPECT_FALSE(PlanMenu(Request({QStringLiteral("Refresh")}), kClient, {}, false).IconColumn);
    // The caller's glyph wins over the keyword.
    TMenuRequest given = Request({QStringLiteral("Refresh")});
    // Icons run parallel to the items, so the first entry belongs to "Refresh", which would
    // otherwise get the glyph of its keyword.
    given.Icons << TMenuIcon::OfGlyph(0xE7F4);
    EXPECT_EQ(PlanMenu(given, kClient, {}, true).Rows[0].Icon.Glyph, 0xE7F4);
}

TEST_F(PlanMenuTest, RowsGrowWithThePopupFont)
{
    TUiFont font = DefaultUiFont(upPopup);
    font.Size = 21;  // 1.5 times
    SetUiFont(upPopup, font);
    const TMenuPlan plan = PlanMenu(Request({QStringLiteral("x")}, 1), kClient, {}, false);
    // 32 * 1.5 = 48.
    EXPECT_EQ(plan.Rows[0].Height, 48);
    // The font setting outlives the fixture, so it is put back for tests that don't reset it
    // themselves.
    pelidor::testing::ResetUiFonts();
}

TEST_F(PlanMenuTest, FoldRowsAreWiderByTheirDepth)
{
    TMenuRequest request = Request({QStringLiteral("Customers"), QStringLiteral("A nested collection name")});
    // Folds and Depths run parallel to the items, one entry for each row.
    request.Folds = {1, -1};
    request.Depths = {0, 3};
    const double caption = MeasureTextWidth(QStringLiteral("A nested collection name"), 0, 0, false) *
                           ScaledFontSize(upPopup, 14) / 12;
    const TMenuPlan plan = PlanMenu(request, kClient, {}, false);
    // The fold column costs 26 and each level of depth 18, so the second row needs its caption +
    // 40 + 26 + 54. The floor of 220 still holds if the font makes the caption narrow.
    EXPECT_DOUBLE_EQ(plan.Width, std::max(220.0, caption + 40 + 26 + 3 * 18));
    EXPECT_EQ(plan.Rows[1].Fold, -1);
    EXPECT_EQ(plan.Rows[1].Depth, 3);
}

TEST_F(PlanMenuTest, SwatchBlockOfSevenHasTwoRows)
{
    // Six swatches fill a row. The seventh opens a second one, which adds 38: 70 + 38 = 108.
    // Without swatches the block takes no room at all.
    EXPECT_EQ(SwatchBlockHeight(0), 0);
    EXPECT_EQ(SwatchBlockHeight(6), 70);
    EXPECT_EQ(SwatchBlockHeight(7), 108);
    TMenuRequest request = Request({QStringLiteral("Reset")});
    for (int i = 0; i < 7; ++i)
        request.Swatches << TMenuSwatch{AccentSwatchColor(i), AccentSwatchName(i), i == 2, [] {}};
    const TMenuPlan plan = PlanMenu(request, kClient, {}, false);
    EXPECT_DOUBLE_EQ(plan.SwatchHeight, 108);
    // A menu with swatches is 260 wide here, although its only caption is short enough for 220.
    // The block's height is added to the row and the padding: 108 + 32 + 16 = 156.
    EXPECT_DOUBLE_EQ(plan.Width, 260);
    EXPECT_DOUBLE_EQ(plan.Height, 108 + 32 + 16);
}

TEST_F(PlanMenuTest, StaysFourInsideAndScrollsWhenTooHigh)
{
    const TMenuRequest three = Request({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TMenuPlan plan = PlanMenu(three, kClient, QPointF(990, 690), false);
    // Asked for near the lower right corner, the menu is pushed back until 4 remain on both sides:
    // x = 1000 - 220 - 4 = 776 and y = 700 - 112 - 4 = 584.
    EXPECT_EQ(plan.Place, QPointF(1000 - 220 - 4, 700 - (3 * 32 + 16) - 4));
    plan = PlanMenu(three, kClient, QPointF(-30, 2), false);
    // Both coordinates are under the margin, so both are raised to 4.
    EXPECT_EQ(plan.Place, QPointF(4, 4));
    EXPECT_FALSE(plan.Scrolls);

    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("Row %1").arg(i);
    plan = PlanMenu(Request(many), kClient, QPointF(300, 300), false);
    // Forty rows would need 40 * 32 + 16 = 1296, so the height stops at 680 and the list scrolls.
    // The place then moves up to y = 16, while x = 300 has room and stays.
    EXPECT_DOUBLE_EQ(plan.Height, 700 - 20);
    EXPECT_TRUE(plan.Scrolls);
    EXPECT_EQ(plan.Place, QPointF(300, 700 - 680 - 4));
}

// ---- the menu of a window --------------------------------------------------------------

class PopupMenuTest : public EnvTest {
protected:
    // Replaces the real clock, so the pause after a fold click and the steps of the zoom glide
    // don't depend on the machine's speed.
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();
    std::unique_ptr<TMainForm> Form;

    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        ResetZoom();
        pelidor::testing::ResetUiFonts();
        ClearAskAnchor();
        SetClock(Clock);
        InstallLocalBackend();
        InstallPopupMenus();
        // With no icon font the menus get no icon column, which is why the tests below can expect
        // a plain width of 220.
        pelidor::testing::SetIconFont(QString());
        Form = std::make_unique<TMainForm>();
        Form->resize(1000, 700);
        Form->show();
        // Lets the events of the resize and the show be handled before a test reads any geometry.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes first, while the clock and the other things it may use are still in place.
        Form.reset();
        pelidor::test::ResetWindowState();
        TopBarSeams() = TTopBarSeams();
        pelidor::testing::SetIconFont(QString());
        ResetZoom();
        ClearAskAnchor();
        SetClock(nullptr);
    }
    TMenuWidgets Menu() { return MenuWidgetsOf(*Form); }
    QList<QLabel*> Captions()
    {
        QList<QLabel*> out;
        // Finds each label by its object name inside the row's widget, so the result is in row
        // order. It expects every row to have a widget.
        for (int i = 0; i < Menu().List->count(); ++i)
            out << Menu().List->itemWidget(Menu().List->item(i))->findChild<QLabel*>(QStringLiteral("MenuCaption"));
        return out;
    }
    QStringList LogLines() const
    {
        // Reads the log of this test's own config folder; its lines end in CRLF.
        return QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static void Press(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
    {
        // Sent directly to the widget, without Qt looking up what lies under the point, so the
        // chosen widget gets the event even if another covers it.
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    static void Release(QWidget* w)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        // After a release the button is no longer held, so the event's set of pressed buttons is
        // empty although its own button is the left one.
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

TEST_F(PopupMenuTest, ShowsThePanelWhereAskedWithCaptionsAsTyped)
{
    // Closing must be harmless before the first menu has been built.
    EXPECT_NO_THROW(CloseMenu(*Form)) << "never made";
    bool ran = false;
    ShowMenu(*Form, {QStringLiteral("Save & close"), QStringLiteral("Other")}, {[&] { ran = true; }, [] {}},
             QPointF(100, 120));
    ASSERT_TRUE(MenuShown(*Form));
    const TMenuWidgets menu = Menu();
    // ShowMenu takes a point of the form, while the panel's place is in the zoomed content's
    // coordinates, so the expected point is converted first.
    const QPointF at = FormToZoomPoint(Form.get(), QPointF(100, 120));
    EXPECT_EQ(menu.Panel->pos(), at.toPoint());
    EXPECT_EQ(menu.Panel->width(), 220);
    // The shade covers its whole parent, which lets it catch a press anywhere outside the panel.
    EXPECT_EQ(menu.Shade->geometry(), menu.Shade->parentWidget()->rect());
    ASSERT_EQ(Captions().size(), 2);
    EXPECT_EQ(Captions()[0]->text(), QStringLiteral("Save & close"));
    // Plain text keeps a caption that looks like markup from being drawn as rich text.
    EXPECT_EQ(Captions()[0]->textFormat(), Qt::PlainText);
    EXPECT_FALSE(Captions()[0]->wordWrap());
    EXPECT_TRUE(menu.SwatchBox->isHidden());

    // Shown again: the same controls, new rows; the log says it was made once.
    ShowTextMenu(*Form, {QStringLiteral("One")}, {[] {}}, QPointF(5, 5));
    // The list is reused and only its rows are replaced, so a row or label pointer must not be
    // kept across two calls of ShowMenu.
    EXPECT_EQ(Menu().List, menu.List);
    EXPECT_EQ(Menu().List->count(), 1);
    EXPECT_EQ(LogLines().filter(QStringLiteral("Making the right-click menu...")).size(), 1);
    // Showing another menu drops the first one's actions without running them.
    EXPECT_FALSE(ran);
}

TEST_F(PopupMenuTest, TheActionRunsAfterTheMenuClosedWithTheAnchorSet)
{
    bool shownDuring = true;
    bool anchored = false;
    QPointF anchor;
    // The second action records what it sees while it runs: whether the menu is still up, and the
    // anchor an ask card would use.
    ShowMenu(*Form, {QStringLiteral("First"), QStringLiteral("Second")},
             {[] {}, [&] { shownDuring = MenuShown(*Form), anchored = AskAnchorSet(), anchor = AskAnchorPoint(); }},
             QPointF(240, 160));
    QListWidget* list = Menu().List;
    // Emits the signal as a click would. The choice waits for the event loop because an action may
    // show another menu, and that would replace the rows while the list is still handling the
    // click.
    Q_EMIT list->itemClicked(list->item(1));
    EXPECT_TRUE(MenuShown(*Form)) << "queued, not inside the click";
    QApplication::processEvents();
    EXPECT_FALSE(MenuShown(*Form));
    EXPECT_FALSE(shownDuring);
    EXPECT_TRUE(anchored);
    EXPECT_EQ(anchor, QPointF(240, 160));
    // The anchor lasts only as long as the action, so a later question from elsewhere isn't placed
    // at an old menu's point.
    EXPECT_FALSE(AskAnchorSet());

    // An action that raises: the menu is closed and the anchor cleared all the same.
    ShowMenu(*Form, {QStringLiteral("Fails")}, {[] { throw std::runtime_error("no"); }}, QPointF(1, 1));
    // Called directly and not through a click, as Qt doesn't support exceptions thrown out of its
    // event handlers.
    EXPECT_THROW(RunMenuAction(*Form, [] { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(MenuShown(*Form));
    EXPECT_FALSE(AskAnchorSet());
}

TEST_F(PopupMenuTest, AFoldArrowFoldsAndNeverChooses)
{
    int chosen = 0;
    QList<int> folded;
    // The captions, actions, folds and depths are parallel lists. Fold 0 gives the closed arrow
    // and -1 none, though the second row keeps an empty label in that column.
    ShowFoldMenu(*Form, {QStringLiteral("Customers"), QStringLiteral("Inside")}, {[&] { ++chosen; }, [&] { ++chosen; }},
                 {0, -1}, {0, 1}, [&](int row) { folded << row; }, QPointF(50, 50));
    QWidget* row = Menu().List->itemWidget(Menu().List->item(0));
    auto* arrow = row->findChild<QLabel*>(QStringLiteral("MenuFold"));
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->text(), QStringLiteral("\u25B8"));
    EXPECT_EQ(arrow->toolTip(), QStringLiteral("Show the collections inside"));
    EXPECT_TRUE(Menu().List->itemWidget(Menu().List->item(1))->findChild<QLabel*>(QStringLiteral("MenuFold"))->text().isEmpty());

    // One click on the arrow reaches both the arrow and the list. The clock stands still in
    // between, so the list's choice counts as part of the fold click and is ignored: one fold, no
    // action, and the menu stays open.
    Press(arrow);
    Release(arrow);
    ChooseMenuRow(*Form, 0);  // the list saw the click too
    QApplication::processEvents();
    EXPECT_EQ(folded, QList<int>{0});
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(MenuShown(*Form));

    // 400 ms later the same row is an ordinary choice again.
    Clock->Advance(400);
    ChooseMenuRow(*Form, 0);
    QApplication::processEvents();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(MenuShown(*Form));

    // An ordinary menu shows no fold column.
    ShowMenu(*Form, {QStringLiteral("Plain")}, {[] {}}, QPointF(50, 50));
    // The label itself is missing here, unlike the empty one of a fold menu's row without an
    // arrow.
    EXPECT_FALSE(Menu().List->itemWidget(Menu().List->item(0))->findChild<QLabel*>(QStringLiteral("MenuFold")));
}

TEST_F(PopupMenuTest, SwatchesShowTheCurrentOneAndChooseOnClick)
{
    QList<TMenuSwatch> swatches;
    // -1 means that no swatch has been chosen. Each action takes its own copy of the index, since
    // the loop variable is gone by the time it runs.
    int picked = -1;
    for (int i = 0; i < 7; ++i)
        swatches << TMenuSwatch{AccentSwatchColor(i), AccentSwatchName(i), i == 3, [&picked, i] { picked = i; }};
    ShowSwatchMenu(*Form, QStringLiteral("Colour & style"), swatches, {QStringLiteral("Reset")}, {[] {}}, QPointF(30, 30));
    const TMenuWidgets menu = Menu();
    EXPECT_FALSE(menu.SwatchBox->isHidden());
    EXPECT_EQ(menu.SwatchBox->height(), 108);
    EXPECT_EQ(menu.Panel->width(), 260);
    EXPECT_EQ(menu.SwatchBox->findChild<QLabel*>(QStringLiteral("MenuSwatchHeading"))->text(),
              QStringLiteral("Colour & style"));
    const QList<QWidget*> tiles = menu.SwatchBox->findChildren<QWidget*>(QStringLiteral("MenuSwatch"));
    ASSERT_EQ(tiles.size(), 7);
    // Index 6 is the first tile of the second row: back at the left edge of 12, and one row step
    // of 38 below the first row's 30.
    EXPECT_EQ(tiles[6]->pos(), QPoint(12, 30 + 38));
    EXPECT_TRUE(tiles[6]->isVisible());
    EXPECT_EQ(tiles[3]->toolTip(), AccentSwatchName(3));

    // The release is what chooses, and the action is queued like that of a row, so the event loop
    // has to run before the checks.
    Release(tiles[5]);
    QApplication::processEvents();
    EXPECT_EQ(picked, 5);
    EXPECT_FALSE(MenuShown(*Form));
}

TEST_F(PopupMenuTest, APressOutsideEscTheTopBarAndTheZoomCloseIt)
{
    // Shared by all the ways of closing below, none of which may run the row's action.
    int ran = 0;
    const auto show = [&] { ShowMenu(*Form, {QStringLiteral("Row")}, {[&] { ++ran; }}, QPointF(100, 100)); };
    show();
    Press(Menu().Shade);
    EXPECT_FALSE(MenuShown(*Form));

    show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &esc);
    EXPECT_FALSE(MenuShown(*Form));

    show();
    CaptionPressed(*Form);
    EXPECT_FALSE(MenuShown(*Form));

    show();
    // CloseOverlays must also report true, as there was an open menu to close.
    EXPECT_TRUE(Form->CloseOverlays());
    EXPECT_FALSE(MenuShown(*Form));
    // Lets any queued action run first; otherwise one wrongly left in the queue would escape the
    // count.
    QApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

TEST_F(PopupMenuTest, AtAZoomRowsAndFontsAreScaledOnce)
{
    GlideContentZoom(150);
    // Moves the clock and the glide on by one timer step at a time. The limit of 20 keeps a glide
    // that never ends from hanging the test; the assert below then fails instead.
    for (int i = 0; i < 20 && ZoomGliding(); ++i) {
        Clock->Advance(ZoomTimerMs);
        ZoomGlideStep();
    }
    ASSERT_DOUBLE_EQ(ContentZoomScale(), 1.5);
    ShowMenu(*Form, {QStringLiteral("Copy cell"), QStringLiteral("Refresh")}, {[] {}, [] {}}, QPointF(300, 200));
    QApplication::processEvents();
    // Scaled once, 220 becomes 330, a row of 32 becomes 48 and the font of 14 becomes 21. Scaling
    // twice would show at once, as 495 for the width and 72 for the row.
    EXPECT_EQ(Menu().Panel->width(), 330);
    EXPECT_EQ(Menu().List->item(0)->sizeHint().height(), 48);
    EXPECT_EQ(Captions()[0]->font().pixelSize(), 21);
    EXPECT_EQ(Captions()[0]->parentWidget()->layout()->contentsMargins().left(), 12);
}

TEST_F(PopupMenuTest, TheUploadButtonAsksThroughTheMenu)
{
    Form->Settings().Mode = QStringLiteral("server");
    Form->Settings().ServerUrl = QStringLiteral("http://127.0.0.1:9");
    // Lives on the stack with the form as its parent. This works because it is destroyed at the
    // end of the test, before TearDown deletes the form, and a dying child takes itself off its
    // parent's list.
    QPushButton button(QStringLiteral("Upload"), Form.get());
    button.move(40, 60);
    Form->UploadLocalClick(&button);
    // The click only opens the question; no row is chosen here, so neither action runs.
    ASSERT_TRUE(MenuShown(*Form));
    QStringList captions;
    for (QLabel* label : Captions())
        captions << label->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Replace my Documents and Apps settings on the server with this computer's"),
                                     QStringLiteral("Cancel")}));
    EXPECT_EQ(Menu().Panel->pos(), FormToZoomPoint(Form.get(), QPointF(40, 60 + button.height())).toPoint())
        << "just below the button, at its left edge";
}

// Pictures of the menus for a person to look at: written when PELIDOR_SHOTS names a folder.
TEST_F(PopupMenuTest, PicturesForReview)
{
    // All the checks below, the ask card's place included, run only when the folder is given.
    // TearDown clears the icon font set here.
    const QString folder = qEnvironmentVariable("PELIDOR_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "PELIDOR_SHOTS is not set";
    QDir().mkpath(folder);
    pelidor::testing::SetIconFont(QStringLiteral("Material Icons"));
    // The null action makes "Settings" a heading among the rows.
    ShowMenu(*Form, {QStringLiteral("Open"), QStringLiteral("Copy the path"), QStringLiteral("Refresh"),
                     QStringLiteral("Settings"), QStringLiteral("Rename & move"), QStringLiteral("Delete")},
             {[] {}, [] {}, [] {}, nullptr, [] {}, [] {}}, QPointF(40, 40));
    EXPECT_TRUE(Menu().Panel->grab().save(folder + QStringLiteral("/menu-icons.png")));
    ShowFoldMenu(*Form, {QStringLiteral("Save to collection"), QStringLiteral("Customers to check"),
                         QStringLiteral("North branch"), QStringLiteral("South branch"), QStringLiteral("New collection...")},
                 {nullptr, [] {}, [] {}, [] {}, [] {}}, {-2, 1, 0, -1, -2}, {0, 0, 1, 1, 0}, [](int) {}, QPointF(40, 40));
    EXPECT_TRUE(Menu().Panel->grab().save(folder + QStringLiteral("/menu-fold.png")));
    QList<TMenuSwatch> swatches;
    for (int i = 0; i < 9; ++i)
        swatches << TMenuSwatch{AccentSwatchColor(i), AccentSwatchName(i), i == 2, [] {}};
    ShowSwatchMenu(*Form, QStringLiteral("Colour of the tag"), swatches, {QStringLiteral("No colour")}, {[] {}},
                   QPointF(40, 40));
    EXPECT_TRUE(Menu().Panel->grab().save(folder + QStringLiteral("/menu-swatches.png")));
    CloseMenu(*Form);

    // An ask card opened by a menu action, at the menu's point.
    TAskCard* card = MakeAskPanel(Form->ZoomRoot());
    auto* label = new QLabel(QStringLiteral("Name of the shortcut (shown in the collection) & more:"), card);
    label->setTextFormat(Qt::PlainText);
    auto* row = new QWidget(card);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLineEdit(QStringLiteral("Computers - Customer: North"), row), 1);
    layout->addWidget(new QPushButton(QStringLiteral("OK"), row));
    layout->addWidget(new QPushButton(QStringLiteral("Cancel"), row));
    // The card is shown from inside an action because the anchor is set only while one runs; shown
    // directly it would have no menu point to follow.
    ShowMenu(*Form, {QStringLiteral("Save to collection")}, {[&] { ShowAskPanel(card, label, row); }}, QPointF(200, 150));
    ChooseMenuRow(*Form, 0);
    QApplication::processEvents();
    ASSERT_TRUE(card->isVisible());
    // The card is placed 30 left of the menu's point and 16 below it.
    EXPECT_EQ(card->pos(), (FormToZoomPoint(Form.get(), QPointF(200, 150)) + QPointF(-30, 16)).toPoint());
    // Grabs the content behind the card as well, 20 pixels on each side, so the picture shows the
    // card against its surroundings.
    const QRect around = card->geometry().adjusted(-20, -20, 20, 20);
    EXPECT_TRUE(Form->ZoomRoot()->grab(around).save(folder + QStringLiteral("/ask-card.png")));
}

}  // namespace
