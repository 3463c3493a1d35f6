/*
 * Drives a hover helper over a real window with a clock, pointer and mouse buttons that the test
 * controls, so that waits can be checked to a 50 ms step. A test places the pointer, and Rest then
 * ticks the helper and moves the clock; on its ticks the helper works out what lies under the
 * pointer and acts on balloons, drop-downs, focus and lit rows. Tests imitate the user by changing
 * the pointer, the buttons, a text or the open flag of a drop-down, and need a tick before the
 * helper can notice. The last test lets a helper run on its own timer instead.
 */
#include "look/HoverHelper.h"
#include "look/Pointer.h"
#include "look/Zoom.h"

#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QVBoxLayout>
#include <memory>

using namespace pelidor;
using pelidor::test::ManualClock;
using pelidor::test::WaitUntil;

namespace {

// A window of 400 x 300 with two buttons with hints, an edit, a read-only edit, a list and
// a row of check boxes; a pointer and buttons of the test's own and a helper whose timer
// the test drives.
class HoverHelperTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();
    // Owns the controls below, so their plain pointers are valid only until TearDown resets it.
    std::unique_ptr<QWidget> Form;
    QPushButton* Save = nullptr;
    QPushButton* Other = nullptr;
    QLineEdit* Edit = nullptr;
    QLineEdit* ReadOnly = nullptr;
    QListWidget* List = nullptr;
    QWidget* Boxes = nullptr;
    THoverHelper* Helper = nullptr;
    // The starting value lies outside the window, so nothing is under the pointer until a test
    // places it.
    QPoint Pointer{-1, -1};  // in the window's coordinates
    Qt::MouseButtons Buttons = Qt::NoButton;
    // The helper asks for this through a callback, so a test can change it after the helper was
    // made.
    bool SwitchOn = true;

    void SetUp() override
    {
        // The zoom is shared by the whole program and may have been left changed by an earlier
        // test.
        ResetZoom();
        // Set before the helper is created, so that no time it notes comes from the real clock.
        SetClock(Clock);
        Form = std::make_unique<QWidget>();
        Form->setGeometry(100, 100, 400, 300);
        Save = Place(new QPushButton(QStringLiteral("Save"), Form.get()), 10, 10, 80, 30);
        Save->setToolTip(QStringLiteral("Save & close"));
        Other = Place(new QPushButton(QStringLiteral("Other"), Form.get()), 100, 10, 80, 30);
        Other->setToolTip(QStringLiteral("Another hint"));
        Edit = Place(new QLineEdit(Form.get()), 10, 50, 150, 26);
        ReadOnly = Place(new QLineEdit(Form.get()), 170, 50, 150, 26);
        ReadOnly->setReadOnly(true);
        List = Place(new QListWidget(Form.get()), 10, 90, 200, 120);
        for (int i = 0; i < 4; ++i)
            List->addItem(QStringLiteral("Row %1").arg(i));
        Boxes = Place(new QWidget(Form.get()), 220, 90, 170, 100);
        for (int i = 0; i < 3; ++i)
            Place(new QCheckBox(QStringLiteral("Box %1").arg(i), Boxes), 0, i * 30, 160, 26);
        Form->show();
        Activate();
        // The callbacks read Pointer and Buttons anew at each call, so a test only has to set the
        // fields.
        pelidor::testing::SetPointer([this] { return Form->mapToGlobal(Pointer); }, [this] { return Buttons; },
                                     [this](const QPoint& global) -> QWidget* {
                                         const QPoint local = Form->mapFromGlobal(global);
                                         if (!Form->rect().contains(local))
                                             return nullptr;
                                         QWidget* w = Form->childAt(local);
                                         // childAt gives null over the bare window, which still
                                         // counts as being on the window itself; only a point
                                         // outside gives no widget.
                                         return w ? w : Form.get();
                                     });
        Helper = THoverHelper::CreateFor(Form.get(), [this] { return SwitchOn; });
        // Without this the real timer would add ticks of its own between those of Rest.
        Helper->TickByHand();
    }
    void TearDown() override
    {
        Form.reset();
        // The callbacks use Form, which is gone by now, so they must not be left in place for
        // later callers.
        pelidor::testing::SetPointer({}, {});
        SetClock(nullptr);
    }
    template <class W>
    static W* Place(W* w, int x, int y, int width, int height)
    {
        w->setGeometry(x, y, width, height);
        return w;
    }
    void Activate()
    {
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        QApplication::processEvents();
        // A failure leaves only this method: SetUp still runs to its end, and gtest then skips the
        // test's body.
        ASSERT_TRUE(Form->isActiveWindow());
    }
    // Stores a fixed point in the window, so the pointer does not follow a control that is moved
    // or scaled later. The control must be inside Form for the mapping to work.
    void PointAt(QWidget* w, QPoint offset = QPoint(5, 5)) { Pointer = w->mapTo(Form.get(), offset); }
    // Ticks every 50 ms for the time given (one tick at once for 0).
    void Rest(int ms)
    {
        // This tick lets the helper see the new situation before any time passes, so waits count
        // from here: Rest(600) ends with a tick at exactly 600 ms.
        Helper->Tick();
        // Time moves in whole steps, so a value that is no multiple of 50 is rounded up: 120 would
        // advance 150.
        for (int t = 0; t < ms; t += 50) {
            Clock->Advance(50);
            Helper->Tick();
        }
    }
    // A drop-down on the opener whose open state the test keeps; panel: its panel.
    struct TDrop {
        // Tests also set this directly to imitate the user opening or closing the panel; Opened
        // and Closed count only what the helper did.
        bool Open = false;
        int Opened = 0;
        int Closed = 0;
    };
    void AddDrop(QWidget* opener, TDrop& drop, QWidget* panel = nullptr)
    {
        // The callbacks hold drop by reference, so it has to outlive the ticks of the helper.
        Helper->AddDropDown(
            opener, [&drop] { return drop.Open; }, [&drop] { drop.Open = true, ++drop.Opened; },
            [&drop] { drop.Open = false, ++drop.Closed; }, [panel] { return panel; });
    }
    // A drop-down on Other with that panel, opened by resting the pointer on Other.
    void HoverOpenOther(TDrop& drop, QWidget* panel)
    {
        // A child made after its window was shown stays hidden until it is shown itself, and
        // childAt would pass over it.
        panel->show();
        AddDrop(Other, drop, panel);
        PointAt(Other);
        Rest(150);
    }
};

TEST_F(HoverHelperTest, BalloonShowsAfterRestHidesAfterTenSecondsAndWaitsForAnotherTarget)
{
    PointAt(Save);
    // The wait is 600 ms, checked from both sides: nothing at 550, the balloon 50 later.
    Rest(550);
    EXPECT_FALSE(Helper->BalloonShown());
    Rest(50);
    ASSERT_TRUE(Helper->BalloonShown());
    EXPECT_EQ(Helper->BalloonText(), QStringLiteral("Save & close"));  // the ampersand once
    auto* label = Helper->Balloon()->findChild<QLabel*>();
    // As plain text, a hint with an ampersand or an angle bracket appears as written and is not
    // read as markup.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(QToolTip::isVisible());

    // Counted from the moment the balloon appeared: still up at 9950 ms, gone at 10000.
    Rest(9950);
    EXPECT_TRUE(Helper->BalloonShown());
    Rest(50);
    EXPECT_FALSE(Helper->BalloonShown());
    Rest(3000);
    EXPECT_FALSE(Helper->BalloonShown()) << "blocked while the pointer stays";

    PointAt(Other);
    Rest(600);
    EXPECT_EQ(Helper->BalloonText(), QStringLiteral("Another hint"));
    EXPECT_TRUE(Helper->BalloonShown());
    PointAt(Save);
    Rest(600);
    EXPECT_TRUE(Helper->BalloonShown()) << "another target in between lifts the block";
    EXPECT_EQ(Helper->BalloonText(), QStringLiteral("Save & close"));
}

TEST_F(HoverHelperTest, APressHidesAndBlocksTheBalloonAndAChangedTextRestartsTheWait)
{
    PointAt(Save);
    Rest(600);
    ASSERT_TRUE(Helper->BalloonShown());
    Buttons = Qt::LeftButton;
    Rest(0);
    EXPECT_FALSE(Helper->BalloonShown());
    Buttons = Qt::NoButton;
    // More than three times the usual wait, but the pointer has not left Save since the press, so
    // the block holds.
    Rest(2000);
    EXPECT_FALSE(Helper->BalloonShown());

    // The provider's text changes under a still pointer: the wait starts again.
    QString text = QStringLiteral("first");
    // The widget found under the pointer is normally the list's viewport, not the list, so both
    // are accepted. The text is held by reference, which lets the test change it under a still
    // pointer.
    Helper->HintProvider = [this, &text](QWidget* control, const QPoint&) {
        return control == List || control->parentWidget() == List ? text : QString();
    };
    PointAt(List, QPoint(20, 10));
    Rest(400);
    text = QStringLiteral("second");
    // The pointer has now rested for 800 ms, but the new text only for 400; the balloon comes 200
    // later, at 600.
    Rest(400);
    EXPECT_FALSE(Helper->BalloonShown());
    Rest(200);
    ASSERT_TRUE(Helper->BalloonShown());
    EXPECT_EQ(Helper->BalloonText(), QStringLiteral("second"));
}

TEST_F(HoverHelperTest, BalloonStaysInsideTheWindowNearItsEdges)
{
    Save->setToolTip(QStringLiteral("A hint of some length"));
    struct TCase {
        QPoint Pointer;
        const char* Where;
    };
    for (const TCase& c : {TCase{{20, 20}, "top left"}, TCase{{395, 20}, "right edge"},
                           TCase{{20, 295}, "bottom edge"}, TCase{{395, 295}, "corner"}}) {
        SCOPED_TRACE(c.Where);
        // Save was created first and lies below its siblings, so the four points are chosen where
        // no other control covers it.
        Save->setGeometry(0, 0, 400, 300);  // the hint under every point
        Pointer = c.Pointer;
        Rest(600);
        ASSERT_TRUE(Helper->BalloonShown());
        const QRect box = Helper->Balloon()->geometry();
        EXPECT_GE(box.left(), 4);
        EXPECT_GE(box.top(), 4);
        // QRect's right is the last column inside, so 1 is added to get the edge.
        EXPECT_LE(box.right() + 1, 400 - 4);
        // At x 20 the balloon starts at 32. At 395 it would start at 407, outside the window, so
        // it is pushed back to end at 396.
        if (c.Pointer.x() < 200)
            EXPECT_EQ(box.left(), c.Pointer.x() + 12);
        else
            EXPECT_EQ(box.right() + 1, 400 - 4);
        // At y 20 the balloon starts at 42. At 295 it would start at 317, below the window, so it
        // goes above the pointer and ends at 287.
        if (c.Pointer.y() < 200)
            EXPECT_EQ(box.top(), c.Pointer.y() + 22);
        else
            EXPECT_EQ(box.bottom() + 1, c.Pointer.y() - 8) << "above the pointer";
        EXPECT_LE(box.width(), 380 + 16);
        // One tick outside the window ends the rest on Save; otherwise the next case would still
        // have the same target and no new wait.
        Pointer = {-1, -1};
        Rest(0);
    }
}

// The balloon measures its text in the font it shows, so at any zoom the label holds
// every line whole and lies inside the balloon.
TEST_F(HoverHelperTest, TheBalloonHoldsItsWholeTextAtEveryZoom)
{
    QWidget* root = AddZoomRoot(Form.get());
    root->show();
    QApplication::processEvents();
    Save->setParent(root);
    // setParent hides a widget and moves it to 0, 0 of its new parent, so it has to be shown and
    // placed again.
    Save->show();
    Save->setGeometry(10, 10, 80, 30);
    Save->setToolTip(QStringLiteral("Click a customer to see and add to their Next visit list. All customers lists "
                                    "every open item, and a long hint folds onto a few lines of its own."));
    for (int zoom : {100, 130, 150, 200}) {
        SCOPED_TRACE(zoom);
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        Pointer = {-1, -1};
        Rest(0);
        // Aimed only after the zoom is applied, because the stored point would not move along with
        // the button.
        PointAt(Save);
        Rest(600);
        ASSERT_TRUE(Helper->BalloonShown());
        auto* label = Helper->Balloon()->findChild<QLabel*>();
        // Measures the text folded at the label's own width, with a height so large that it sets
        // no limit.
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000),
                                                               Qt::TextWordWrap | Qt::AlignLeft, label->text());
        EXPECT_LE(needed.height(), label->height());
        EXPECT_TRUE(Helper->Balloon()->rect().contains(label->geometry()));
        EXPECT_TRUE(root->rect().contains(Helper->Balloon()->geometry())) << "inside the window, not cut by it";
    }
    ResetZoom();
}

// A hint never covers what its own control opened: none while the drop-down is open, the
// usual wait once it closed.
TEST_F(HoverHelperTest, NoBalloonOverTheOpenPanelOfItsOwnControl)
{
    TDrop drop;
    HoverOpenOther(drop, Place(new QWidget(Form.get()), 100, 40, 200, 120));
    ASSERT_TRUE(drop.Open);
    Rest(2000);
    EXPECT_FALSE(Helper->BalloonShown());
    // A balloon that shows when the panel opens by a click goes away.
    drop.Open = false;
    // The wait starts anew with the first tick that finds the panel closed. Hover does not open it
    // again, since this rest on Other has already acted.
    Rest(600);
    ASSERT_TRUE(Helper->BalloonShown());
    drop.Open = true;
    Rest(0);
    EXPECT_FALSE(Helper->BalloonShown());
    drop.Open = false;
    // Again 550 and then 50, now counted from the closing of the panel.
    Rest(550);
    EXPECT_FALSE(Helper->BalloonShown());
    Rest(50);
    EXPECT_TRUE(Helper->BalloonShown());
    // Other controls keep their balloons while it is open.
    drop.Open = true;
    PointAt(Save);
    Rest(600);
    EXPECT_TRUE(Helper->BalloonShown());
}

TEST_F(HoverHelperTest, WithTheSwitchOffBalloonsAndRowsWorkButNothingOpensOrTakesTheFocus)
{
    SwitchOn = false;
    TDrop drop;
    AddDrop(Other, drop);
    PointAt(Other);
    // Long enough for both the 150 ms after which a drop-down would open and the 600 ms of the
    // balloon.
    Rest(700);
    EXPECT_EQ(drop.Opened, 0);
    EXPECT_TRUE(Helper->BalloonShown());
    PointAt(Edit);
    Rest(300);
    EXPECT_FALSE(Edit->hasFocus());
    Helper->TrackRows(List);
    // visualItemRect is in the viewport's coordinates, so the viewport is the widget to map from.
    PointAt(List->viewport(), List->visualItemRect(List->item(2)).center());
    Rest(0);
    EXPECT_EQ(Helper->HoveredRow(List), 2);
}

TEST_F(HoverHelperTest, HoverActsOncePerRestAndAClickCountsAsActing)
{
    TDrop drop;
    AddDrop(Other, drop);
    PointAt(Other);
    // The hover delay is 150 ms: nothing at 100, open 50 later.
    Rest(100);
    EXPECT_EQ(drop.Opened, 0);
    Rest(50);
    EXPECT_EQ(drop.Opened, 1);
    drop.Open = false;  // the user closed it
    Rest(1000);
    EXPECT_EQ(drop.Opened, 1) << "one rest acts once";
    PointAt(Save);
    Rest(0);
    PointAt(Other);
    Rest(150);
    EXPECT_EQ(drop.Opened, 2) << "leaving for a tick starts a new rest";

    // A click on the edit marks it: resting on it afterwards does not focus it.
    PointAt(Edit);
    Buttons = Qt::LeftButton;
    Rest(0);
    Buttons = Qt::NoButton;
    Rest(500);
    EXPECT_FALSE(Edit->hasFocus());
    // Going to another control also ends the rest on Edit, so the click no longer counts when the
    // pointer comes back.
    PointAt(ReadOnly);
    Rest(300);
    EXPECT_FALSE(ReadOnly->hasFocus()) << "a read-only input is never focused by hover";
    PointAt(Edit);
    Rest(100);
    EXPECT_FALSE(Edit->hasFocus());
    Rest(50);
    EXPECT_TRUE(Edit->hasFocus());
}

TEST_F(HoverHelperTest, TypingKeepsHoverQuietForTwoSeconds)
{
    TDrop drop;
    AddDrop(Other, drop);
    Edit->setFocus();
    PointAt(Edit);
    Rest(200);
    // Setting the text of the focused edit stands for typing; the tick that follows is what lets
    // the helper notice it, and the quiet time runs from there.
    Edit->setText(QStringLiteral("x"));  // a keystroke
    Rest(0);
    PointAt(Other);
    Rest(1900);
    EXPECT_EQ(drop.Opened, 0);
    EXPECT_TRUE(Edit->hasFocus());
    // The pointer has rested on Other far longer than 150 ms by now, so the drop-down opens as
    // soon as the quiet time ends.
    Rest(100);
    EXPECT_EQ(drop.Opened, 1) << "2000 ms after the keystroke";
}

TEST_F(HoverHelperTest, AHoverOpenedDropDownClosesAfterLeavingUnlessTypedIn)
{
    // Placed away from Other, so that a pointer in the panel is not over the opener as well.
    auto* panel = Place(new QWidget(Form.get()), 220, 200, 170, 80);
    auto* panelEdit = Place(new QLineEdit(panel), 5, 5, 150, 26);
    TDrop drop;
    HoverOpenOther(drop, panel);
    ASSERT_TRUE(drop.Open);
    PointAt(panel, QPoint(100, 60));
    Rest(1000);
    EXPECT_TRUE(drop.Open) << "inside its panel";
    PointAt(Save);
    // The grace time of 500 ms is checked from both sides, with the panel open at 450 and closed
    // at 550.
    Rest(450);
    EXPECT_TRUE(drop.Open);
    Rest(100);
    EXPECT_FALSE(drop.Open) << "500 ms after leaving opener and panel";
    EXPECT_EQ(drop.Closed, 1);

    // Opened again by hover, typed in, then left: it stays.
    PointAt(Other);
    Rest(150);
    ASSERT_TRUE(drop.Open);
    PointAt(panelEdit);
    // Resting for 150 ms focuses the edit, so the text set below counts as typed in the panel.
    Rest(200);
    ASSERT_TRUE(panelEdit->hasFocus());
    panelEdit->setText(QStringLiteral("abc"));
    Rest(0);
    PointAt(Save);
    Rest(1500);
    EXPECT_TRUE(drop.Open);
}

TEST_F(HoverHelperTest, RowsLightUpUnderThePointerAndClearWhenTheWindowIsInactive)
{
    Helper->TrackRows(List);
    Helper->TrackRows(Boxes);
    Helper->TrackRows(List);  // once
    EXPECT_EQ(Helper->RowsCount(), 2);
    QList<QPoint> tracked;
    QList<QWidget*> trackedControls;
    // Notes what the helper reports, to check at the end what a tracker hears when the window goes
    // away.
    Helper->AddTracker([&](QWidget* control, const QPoint& p) { trackedControls << control, tracked << p; });

    const QRect item = List->visualItemRect(List->item(1));
    PointAt(List->viewport(), item.center());
    Rest(0);
    EXPECT_EQ(Helper->HoveredRow(List), 1);
    auto* wash = List->viewport()->findChild<QWidget*>(QStringLiteral("pelidor-hover"));
    ASSERT_TRUE(wash);
    EXPECT_TRUE(wash->isVisible());
    EXPECT_EQ(wash->geometry(), item);
    EXPECT_EQ(Helper->HoveredRow(Boxes), -1);

    auto* box = Boxes->findChildren<QCheckBox*>().at(2);
    PointAt(box);
    // A single tick both clears the row of the list and lights the one in the other container;
    // rows have no wait.
    Rest(0);
    EXPECT_EQ(Helper->HoveredRow(List), -1);
    EXPECT_FALSE(wash->isVisible());
    EXPECT_EQ(Helper->HoveredRow(Boxes), 2);
    EXPECT_TRUE(box->findChild<QWidget*>(QStringLiteral("pelidor-hover"))->isVisible());

    // The pointer stays where it was, so the row is cleared because of the window alone.
    Form->hide();
    Rest(0);
    EXPECT_EQ(Helper->HoveredRow(Boxes), -1);
    EXPECT_FALSE(box->findChild<QWidget*>(QStringLiteral("pelidor-hover"))->isVisible());
    // Trackers get a point far outside and no control, so they can clear what they had lit.
    EXPECT_EQ(tracked.last(), QPoint(-100000, -100000));
    EXPECT_EQ(trackedControls.last(), nullptr);
}

TEST_F(HoverHelperTest, FreedOpenersAndContainersAreForgotten)
{
    TDrop drop;
    AddDrop(Other, drop);
    Helper->AddDropDown(nullptr, {}, {}, {});
    Helper->TrackRows(List);
    Helper->TrackRows(nullptr);
    PointAt(Other);
    Rest(150);
    // The index of the drop-down that hover opened; it is -1 when there is none.
    ASSERT_EQ(Helper->AutoDrop(), 0);
    // Freed while its drop-down is open and noted as opened by hover, which is the case where a
    // stale pointer would do harm.
    delete Other;
    delete List;
    EXPECT_EQ(Helper->DropDownCount(), 0);
    EXPECT_EQ(Helper->AutoDrop(), -1);
    EXPECT_EQ(Helper->RowsCount(), 0);
    // More ticks after the deletions show that the helper still works with what is left.
    PointAt(Save);
    Rest(700);
    EXPECT_TRUE(Helper->BalloonShown());
}

TEST_F(HoverHelperTest, QtsOwnToolTipsStayAwayFromAWindowWithAHelper)
{
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), Save->mapToGlobal(QPoint(5, 5)));
    // Sent straight to a button that has a tool tip, so Qt would show it if the event got through.
    QApplication::sendEvent(Save, &tip);
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(HoverHelperOf(Form.get()), Helper);
}

}  // namespace

// Left alone, the helper's timer rests once the quiet time has passed, except while a balloon
// is up; the next input to the program starts it again.
TEST_F(HoverHelperTest, TheTimerRestsWhenNothingHappensAndWakesAtTheNextInput)
{
    // A second helper on the same window that keeps its timer, as the fixture's own is ticked by
    // hand.
    THoverHelper* ticking = THoverHelper::CreateFor(Form.get(), [this] { return SwitchOn; });
    // Lets the timer run for about the time given (its ticks are 50 ms apart).
    const auto runFor = [](int ms) {
        // Real time, unlike Clock: the timer needs it to fire, while the helper's waits follow the
        // manual clock.
        QElapsedTimer waited;
        waited.start();
        WaitUntil([&] { return waited.elapsed() >= ms; }, ms + 1000);
    };
    // Waits until the timer has stopped, for a second at most; the check after each call tells
    // whether it did.
    const auto timerRuns = [&] { WaitUntil([&] { return !ticking->Ticking(); }, 1000); };
    ASSERT_TRUE(ticking->Ticking());
    Clock->Advance(2900);
    runFor(120);
    EXPECT_TRUE(ticking->Ticking()) << "still within the quiet time";
    // 3100 ms in all, which is past the quiet time; 2900 was not.
    Clock->Advance(200);
    timerRuns();
    EXPECT_FALSE(ticking->Ticking());

    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Form->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Pointer itself is unchanged, so it is the event alone that starts the timer again.
    QApplication::sendEvent(Form.get(), &move);
    EXPECT_TRUE(ticking->Ticking());

    // A balloon up keeps it going until the balloon goes.
    PointAt(Save);
    // Each round moves the clock by 50 ms and then leaves real time for a tick to see it. Up to 15
    // rounds make 750 ms, enough for the wait of 600.
    for (int t = 0; t <= 700 && !ticking->BalloonShown(); t += 50) {
        Clock->Advance(50);
        runFor(60);
    }
    ASSERT_TRUE(ticking->BalloonShown());
    // Longer than the quiet time but short of the balloon's 10 seconds, so only the balloon keeps
    // the timer going.
    Clock->Advance(5000);
    runFor(150);
    EXPECT_TRUE(ticking->Ticking());
    // 11 seconds in all: the balloon goes, and with the quiet time long over the timer stops too.
    Clock->Advance(6000);
    timerRuns();
    EXPECT_FALSE(ticking->BalloonShown());
    EXPECT_FALSE(ticking->Ticking());
}
