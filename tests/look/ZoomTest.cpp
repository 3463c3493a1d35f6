/*
 * Checks the zoom of windows: two separate percentages, one for a window's content and one for its
 * status row, and how widgets are scaled by them. The zoom state is shared by the whole process,
 * so the fixture resets it around each test and puts a hand-driven clock in place of real time. A
 * test sets a value directly or starts a glide by wheel, key or call; it then advances the clock
 * and steps the glide itself, and only after that reads pixel sizes. Percentages already give the
 * target while a glide is under way, whereas scales and widget sizes follow the glide.
 */
#include "look/Zoom.h"

#include "support/TestEnv.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pelidor;
using pelidor::test::ManualClock;

namespace {

// Counts the announcements of zoom steps.
struct TZoomCounter {
    // Steps counts each announcement and Settled only those sent with the settled flag, so the
    // difference is the number of intermediate ones.
    int Steps = 0;
    int Settled = 0;
    QMetaObject::Connection Link;
    TZoomCounter()
    {
        // The lambda keeps a pointer to this counter and the connection has no receiver object, so
        // Qt cannot drop the link by itself. The destructor has to cut it, or a later zoom step
        // would write into a dead counter.
        Link = QObject::connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, [this](bool settled) {
            ++Steps;
            Settled += settled ? 1 : 0;
        });
    }
    ~TZoomCounter() { QObject::disconnect(Link); }
};

class ZoomTest : public ::testing::Test {
protected:
    // Shared with the code under test through SetClock, so advancing it here moves the time that
    // glides see.
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();

    void SetUp() override
    {
        ResetZoom();
        SetClock(Clock);
    }
    void TearDown() override
    {
        // The zoom is process-wide, so a value or glide left behind would change the starting
        // point of the next test.
        ResetZoom();
        SetClock(nullptr);
    }
    // Lets a glide under way reach its end.
    void Finish()
    {
        // Moves time on by the full length of a glide and then takes one step by hand, so no event
        // loop or waiting is needed. Some tests also call this where no glide is running.
        Clock->Advance(ZoomGlideMs);
        ZoomGlideStep();
    }
};

// A zoomable window: a root column with a 40-unit button, a 12-unit label and a status
// row of 26 units that follows the status zoom.
struct TZoomWindow {
    QWidget Window;
    QWidget* Root = nullptr;
    QPushButton* Button = nullptr;
    QLabel* Label = nullptr;
    QWidget* StatusRoom = nullptr;
    QLabel* StatusText = nullptr;

    TZoomWindow()
    {
        Window.resize(600, 400);
        Root = AddZoomRoot(&Window);
        auto* column = new QVBoxLayout(Root);
        column->setContentsMargins(12, 12, 12, 0);
        column->setSpacing(6);
        Button = new QPushButton(QStringLiteral("Go"), Root);
        // Set at 100 %, where one unit is one pixel, so 40 becomes the button's size in units: 60
        // pixels at 150 %, 44 at 110 %.
        Button->setFixedSize(40, 40);
        column->addWidget(Button);
        Label = new QLabel(QStringLiteral("Text"), Root);
        QFont font = Label->font();
        font.setPixelSize(12);
        // Gives the label a pixel size of its own, so its scaling can be checked apart from the
        // font inherited from the root.
        Label->setFont(font);
        column->addWidget(Label);
        column->addStretch(1);
        StatusRoom = new QWidget(Root);
        StatusRoom->setFixedHeight(26);
        // Takes this row and what is in it out of the content zoom, although it sits inside the
        // content root.
        MarkStatusZoomRoot(StatusRoom);
        column->addWidget(StatusRoom);
        auto* row = new QHBoxLayout(StatusRoom);
        row->setContentsMargins(0, 0, 0, 0);
        StatusText = new QLabel(QStringLiteral("Ready"), StatusRoom);
        QFont small = StatusText->font();
        small.setPixelSize(12);
        StatusText->setFont(small);
        StatusText->setFixedHeight(26);
        row->addWidget(StatusText);
        Window.show();
    }
};

}  // namespace

TEST_F(ZoomTest, SavedValuesAreClampedAndNotAnnounced)
{
    struct TCase {
        int Given;
        int Expected;
    };
    // Positive values are held to 70 to 200, so 50 gives 70 and 250 gives 200. Zero and negative
    // values are not raised to 70 but give the default of 100.
    const TCase cases[] = {{0, 100}, {-20, 100}, {50, 70}, {250, 200}, {130, 130}, {70, 70}};
    TZoomCounter counter;
    for (const TCase& c : cases) {
        SetContentZoom(c.Given);
        SetStatusZoom(c.Given);
        EXPECT_EQ(ContentZoomPercent(), c.Expected) << c.Given;
        EXPECT_EQ(StatusZoomPercent(), c.Expected) << c.Given;
        EXPECT_DOUBLE_EQ(ContentZoomScale(), c.Expected / 100.0) << c.Given;
    }
    // Seven cases set both zooms, and none of those calls may look like a zoom step to listeners.
    EXPECT_EQ(counter.Steps, 0);
    SetContentZoom(110);
    EXPECT_EQ(ContentZoomText(), QStringLiteral("110%"));
}

TEST_F(ZoomTest, PercentRoundsHalvesToEven)
{
    // An exact half goes to the even neighbour: 102.5 down to 102, 103.5 up to 104. 102.51 is past
    // the half and rounds up as usual.
    EXPECT_EQ(RoundHalfEven(102.5), 102);
    EXPECT_EQ(RoundHalfEven(103.5), 104);
    EXPECT_EQ(RoundHalfEven(102.51), 103);
    GlideContentZoom(102.5);
    EXPECT_EQ(ContentZoomPercent(), 102);
    EXPECT_EQ(ContentZoomText(), QStringLiteral("102%"));
}

TEST_F(ZoomTest, StepsGoToTheNextTen)
{
    struct TCase {
        int From;
        int Direction;
        int To;
        bool Changed;
    };
    // A step goes to the next multiple of ten rather than adding ten: 105 goes up to 110 or down
    // to 100, and 195 up to 200. At 200 going up and at 70 going down there is nowhere to go, and
    // the step returns false.
    const TCase cases[] = {{100, 1, 110, true},  {100, -1, 90, true},  {105, 1, 110, true}, {105, -1, 100, true},
                           {200, 1, 200, false}, {70, -1, 70, false}, {195, 1, 200, true}, {75, -1, 70, true}};
    for (const TCase& c : cases) {
        SetContentZoom(c.From);
        SetStatusZoom(c.From);
        EXPECT_EQ(StepContentZoom(c.Direction), c.Changed) << c.From << " " << c.Direction;
        EXPECT_EQ(StepStatusZoom(c.Direction), c.Changed) << c.From << " " << c.Direction;
        EXPECT_EQ(ContentZoomPercent(), c.To) << c.From << " " << c.Direction;
        EXPECT_EQ(StatusZoomPercent(), c.To) << c.From << " " << c.Direction;
        Finish();
    }
}

TEST_F(ZoomTest, AGlideReachesItsTargetAfter140MsAndSettlesOnce)
{
    TZoomCounter counter;
    // One wheel notch is 120 and moves the target by 5 points. There is no window and the point is
    // far off, so no claim comes into play.
    ASSERT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, nullptr, QPoint(-5000, -5000)));
    EXPECT_EQ(ContentZoomPercent(), 105);  // the target at once
    EXPECT_DOUBLE_EQ(ContentZoomScale(), 1.0);
    EXPECT_TRUE(ZoomGliding());
    Clock->Advance(70);
    ZoomGlideStep();
    // At 70 of 140 ms half the time is left, and the eased part done is 1 - 0.5^3 = 0.875. The
    // scale is then 1 + 0.05 * 0.875 = 1.04375, well past the middle, because the glide starts
    // fast and slows down.
    const double e = 1 - std::pow(0.5, 3);
    EXPECT_NEAR(ContentZoomScale(), 1 + 0.05 * e, 1e-9);
    Clock->Advance(69);
    ZoomGlideStep();
    // At 139 ms the glide is just short of its target, so it must not have settled yet.
    EXPECT_LT(ContentZoomScale(), 1.05);
    EXPECT_EQ(counter.Settled, 0);
    Clock->Advance(1);
    ZoomGlideStep();
    EXPECT_DOUBLE_EQ(ContentZoomScale(), 1.05);
    EXPECT_FALSE(ZoomGliding());
    EXPECT_EQ(counter.Settled, 1);
    // One wheel turn and three glide steps make four announcements, and only the one at the end is
    // settled.
    EXPECT_EQ(counter.Steps, 4);
}

TEST_F(ZoomTest, WheelTurnsAddUpAndOneGlideFinishesTheOther)
{
    HandleZoomWheel(Qt::ControlModifier, 120, nullptr, QPoint());
    Clock->Advance(20);
    ZoomGlideStep();
    HandleZoomWheel(Qt::ControlModifier, 240, nullptr, QPoint());
    // The 240 adds 10 points to the target of 105, not to the value the glide has reached after 20
    // ms; otherwise quick turns would lose part of their way.
    EXPECT_EQ(ContentZoomPercent(), 115);
    const double contentThen = ContentZoomScale();
    // A status glide starts from the content value under way and takes it along.
    HandleZoomWheel(Qt::ControlModifier | Qt::ShiftModifier, -120, nullptr, QPoint());
    EXPECT_EQ(StatusZoomPercent(), 95);
    EXPECT_DOUBLE_EQ(ContentZoomScale(), contentThen);
    // One full glide length ends both zooms, since the status glide carries the content towards
    // 115 as well.
    Finish();
    EXPECT_DOUBLE_EQ(ContentZoomScale(), 1.15);
    EXPECT_DOUBLE_EQ(StatusZoomScale(), 0.95);
}

TEST_F(ZoomTest, KeyStepsGlideLikeTheWheelAndCtrlZeroGlidesBack)
{
    TZoomWindow w;
    TZoomCounter counter;
    auto press = [](int key, const char* text) {
        // HandleZoomKey empties the key and text it is given when it uses them, so it gets local
        // copies here.
        QString typed = QString::fromLatin1(text);
        return HandleZoomKey(key, typed, Qt::ControlModifier);
    };
    ASSERT_TRUE(press(Qt::Key_Plus, "+"));
    EXPECT_EQ(ContentZoomPercent(), 110);  // the target at once
    EXPECT_TRUE(ZoomGliding());
    Finish();
    EXPECT_DOUBLE_EQ(ContentZoomScale(), 1.1);
    EXPECT_EQ(w.Button->width(), 44);
    EXPECT_EQ(counter.Settled, 1);

    ASSERT_TRUE(press(Qt::Key_0, "0"));
    EXPECT_TRUE(ZoomGliding());
    Finish();
    EXPECT_DOUBLE_EQ(ContentZoomScale(), 1.0);
    EXPECT_EQ(w.Button->width(), 40);
    EXPECT_EQ(counter.Settled, 2);
}

TEST_F(ZoomTest, KeysNeedCtrlWithoutAlt)
{
    struct TCase {
        int Key;
        const char* Text;
        Qt::KeyboardModifiers Modifiers;
        bool Used;
        int Percent;  // from 120
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Shift and the keypad make no difference, but Alt or a missing Ctrl leaves the key alone. The
    // row with key 0 shows that the typed "+" is enough without a known key code. Up and down go
    // one step of ten from 120, and zero goes back to 100.
    const TCase cases[] = {
        {Qt::Key_Plus, "+", ctrl, true, 130},
        {Qt::Key_Plus, "+", ctrl | Qt::KeypadModifier, true, 130},
        {Qt::Key_Equal, "=", ctrl, true, 130},
        {Qt::Key_Plus, "+", ctrl | Qt::ShiftModifier, true, 130},
        {0, "+", ctrl, true, 130},
        {Qt::Key_Minus, "-", ctrl, true, 110},
        {Qt::Key_Minus, "-", ctrl | Qt::KeypadModifier, true, 110},
        {Qt::Key_0, "0", ctrl, true, 100},
        {Qt::Key_0, "0", ctrl | Qt::KeypadModifier, true, 100},
        {Qt::Key_Plus, "+", ctrl | Qt::AltModifier, false, 120},
        {Qt::Key_Plus, "+", Qt::NoModifier, false, 120},
        {Qt::Key_A, "a", ctrl, false, 120},
    };
    for (const TCase& c : cases) {
        SetContentZoom(120);
        int key = c.Key;
        QString text = QString::fromLatin1(c.Text);
        EXPECT_EQ(HandleZoomKey(key, text, c.Modifiers), c.Used) << c.Key << c.Text;
        EXPECT_EQ(ContentZoomPercent(), c.Percent) << c.Key << c.Text;
        if (c.Used) {
            // A used key is wiped so that nothing after the zoom acts on it or types its
            // character.
            EXPECT_EQ(key, 0);
            EXPECT_TRUE(text.isEmpty());
        }
        // Ends the glide of this case before the next one starts again from 120.
        Finish();
    }
    // At 200 % the key is still used, but nothing changes.
    SetContentZoom(200);
    int key = Qt::Key_Plus;
    QString text = QStringLiteral("+");
    EXPECT_TRUE(HandleZoomKey(key, text, ctrl));
    EXPECT_EQ(ContentZoomPercent(), 200);
    EXPECT_FALSE(ZoomGliding());
}

TEST_F(ZoomTest, AClaimUnderThePointerTakesTheWheelAndShiftBypassesIt)
{
    TZoomWindow w;
    auto* other = new QLabel(w.Root);
    other->setGeometry(300, 200, 50, 50);
    other->show();
    std::vector<QString> asked;
    AddWheelClaim(w.Button, [&](int) {
        asked.push_back(QStringLiteral("button"));
        return true;
    });
    AddWheelClaim(other, [&](int) {
        asked.push_back(QStringLiteral("other"));
        return false;
    });
    const QPoint overButton = w.Button->mapToGlobal(QPoint(5, 5));
    EXPECT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, &w.Window, overButton));
    // Only the control under the pointer is asked. Its claim returns true, which uses up the wheel
    // turn, so the zoom below stays at 100 with no glide.
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("button")});
    EXPECT_EQ(ContentZoomPercent(), 100);
    EXPECT_FALSE(ZoomGliding());

    // Shift: the claim is not asked and the bottom line zooms.
    asked.clear();
    EXPECT_TRUE(HandleZoomWheel(Qt::ControlModifier | Qt::ShiftModifier, 120, &w.Window, overButton));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(StatusZoomPercent(), 105);
    EXPECT_EQ(ContentZoomPercent(), 100);
    Finish();

    // Over the other control: the later claim is asked first, declines, and zooming happens.
    EXPECT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, &w.Window, other->mapToGlobal(QPoint(1, 1))));
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("other")});
    EXPECT_EQ(ContentZoomPercent(), 105);
    Finish();

    // A hidden control, or one of another window, claims nothing.
    asked.clear();
    w.Button->hide();
    // The wheel counts as used here because the content zooms, not because of the button's claim.
    EXPECT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, &w.Window, overButton));
    EXPECT_TRUE(asked.empty());
    w.Button->show();
    QWidget elsewhere;
    EXPECT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, &elsewhere, overButton));
    EXPECT_TRUE(asked.empty());
    Finish();

    // Without Ctrl, or with Alt, the wheel is not the zoom's.
    EXPECT_FALSE(HandleZoomWheel(Qt::NoModifier, 120, &w.Window, overButton));
    EXPECT_FALSE(HandleZoomWheel(Qt::ControlModifier | Qt::AltModifier, 120, &w.Window, overButton));
    RemoveWheelClaim(w.Button);
    // With its claim gone the button is under the pointer and visible, yet the turn goes to the
    // zoom.
    EXPECT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, &w.Window, overButton));
    EXPECT_TRUE(asked.empty());
}

TEST_F(ZoomTest, TheKeeperScalesUnitsAndComesBackExactly)
{
    TZoomWindow w;
    QLayout* column = w.Root->layout();
    // Widgets without a font of their own, three deep: each has the root's size, never a
    // zoom of a zoom.
    QWidget* deep = w.Root;
    for (int i = 0; i < 3; ++i) {
        deep = new QWidget(deep);
        deep->show();
    }
    const QFont natural = w.Root->font();
    // Set by a glide rather than directly, so the widgets pass through the steps a user would
    // cause.
    GlideContentZoom(150);
    Finish();
    EXPECT_EQ(deep->font().pointSizeF(), w.Root->font().pointSizeF());
    // The scale is applied to the natural size once. If each level scaled what it inherited, the
    // deepest widget would be at 1.5 to a higher power.
    EXPECT_DOUBLE_EQ(w.Root->font().pointSizeF(), natural.pointSizeF() * 1.5);
    EXPECT_EQ(w.Button->width(), 60);
    EXPECT_EQ(w.Button->minimumHeight(), 60);
    EXPECT_EQ(w.Label->font().pixelSize(), 18);
    EXPECT_EQ(column->contentsMargins(), QMargins(18, 18, 18, 0));
    EXPECT_EQ(column->spacing(), 9);
    EXPECT_EQ(ToPixels(40), 60);

    // Five glides back and forth, stopped half-way now and then.
    for (int i = 0; i < 5; ++i) {
        // Even rounds head for 85 and turn to 130 after 30 ms, odd ones head for 170 and turn to
        // 100. Sizes are thus rounded to pixels at many odd scales on the way.
        GlideContentZoom(i % 2 ? 170 : 85);
        Clock->Advance(30);
        ZoomGlideStep();
        GlideContentZoom(i % 2 ? 100 : 130);
        Finish();
    }
    GlideContentZoom(100);
    Finish();
    // Exact equality holds only if each size is computed from kept units. Scaling the last pixel
    // size again would let the rounding errors add up over the rounds.
    EXPECT_EQ(w.Button->width(), 40);
    EXPECT_EQ(w.Button->maximumWidth(), 40);
    EXPECT_EQ(w.Label->font().pixelSize(), 12);
    EXPECT_EQ(column->contentsMargins(), QMargins(12, 12, 12, 0));
    EXPECT_EQ(column->spacing(), 6);
}

TEST_F(ZoomTest, ASpacerAfterManyInnerLayoutsScalesAndComesBack)
{
    // Made while zoomed, with enough inner layouts that the keeper's table of layouts
    // grows while it walks them.
    TZoomWindow w;
    GlideContentZoom(150);
    Finish();
    auto* box = new QWidget(w.Root);
    auto* outer = new QVBoxLayout(box);
    for (int i = 0; i < 200; ++i)
        outer->addLayout(new QHBoxLayout);
    outer->addSpacing(20);
    box->show();
    // The spacing was added last, so the last item of the layout is its spacer.
    QSpacerItem* spacer = outer->itemAt(outer->count() - 1)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    // Lets the pending events run before the spacer is read: its 20 units should then show as 30
    // pixels.
    QApplication::processEvents();
    EXPECT_EQ(spacer->sizeHint().height(), 30);
    GlideContentZoom(100);
    Finish();
    EXPECT_EQ(spacer->sizeHint().height(), 20);
}

// A widget that fills itself with shown widgets the first time its font changes once it
// is armed (as a row that lays its buttons out again does).
class TFillsOnFontChange : public QWidget {
public:
    using QWidget::QWidget;
    bool Armed = false;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange && Armed) {
            // Cleared before the labels are made, so the filling happens once and the font change
            // on the way back to 100 % adds no more.
            Armed = false;
            for (int i = 0; i < 300; ++i)
                (new QLabel(QStringLiteral("x"), this))->show();
        }
        QWidget::changeEvent(event);
    }
};

TEST_F(ZoomTest, AWidgetThatMakesWidgetsWhileScaledKeepsItsUnits)
{
    // The widgets made while the keeper sets its font join the keeper's table while it
    // still works on the widget's own entry.
    TZoomWindow w;
    auto* filler = new TFillsOnFontChange(w.Root);
    QFont font = filler->font();
    font.setPixelSize(10);
    filler->setFont(font);
    filler->setFixedSize(100, 20);
    w.Root->layout()->addWidget(filler);
    filler->show();
    // Armed only after the widget has its font and is shown, so it is the glide's font change that
    // sets off the filling.
    filler->Armed = true;
    GlideContentZoom(150);
    Finish();
    // 10 and 100 units give 15 and 150 pixels. An entry lost or mixed up while 300 labels joined
    // the table would show here or on the way back.
    EXPECT_EQ(filler->font().pixelSize(), 15);
    EXPECT_EQ(filler->width(), 150);
    GlideContentZoom(100);
    Finish();
    EXPECT_EQ(filler->font().pixelSize(), 10);
    EXPECT_EQ(filler->width(), 100);
}

TEST_F(ZoomTest, AWidgetMadeWhileZoomedComesOutScaled)
{
    TZoomWindow w;
    GlideContentZoom(130);
    Finish();
    auto* late = new QPushButton(QStringLiteral("Late"), w.Root);
    late->setFixedSize(100, 20);
    QFont font = late->font();
    font.setPixelSize(10);
    late->setFont(font);
    auto* inner = new QLabel(QStringLiteral("inner"), late);  // inherits its parent's size
    w.Root->layout()->addWidget(late);
    late->show();
    // Sizes set before the first showing are taken as units: 100 by 20 at 130 % gives 130 by 26,
    // and the font of 10 gives 13.
    EXPECT_EQ(late->width(), 130);
    EXPECT_EQ(late->height(), 26);
    EXPECT_EQ(late->font().pixelSize(), 13);
    EXPECT_EQ(inner->font().pixelSize(), 13);
    GlideContentZoom(100);
    Finish();
    EXPECT_EQ(late->width(), 100);
    EXPECT_EQ(inner->font().pixelSize(), 10);

    // A size that code changes later is taken as new units.
    GlideContentZoom(150);
    Finish();
    late->setFixedWidth(80);
    // The plain Qt call knows nothing of zoom, so the width stays at 80 pixels until the keeper
    // passes over it, finds a width it did not set and takes 80 as units: 80 * 1.5 = 120.
    ApplyZoomEverywhere(true);
    EXPECT_EQ(late->width(), 120);
    SetFixedSizeUnits(late, 60, 20);
    // SetFixedSizeUnits takes effect at once, with no pass over the windows: 60 by 20 units at 150
    // % are 90 by 30 pixels.
    EXPECT_EQ(late->width(), 90);
    EXPECT_EQ(late->height(), 30);
    // Also where the units given equal the pixels shown before.
    SetFixedSizeUnits(late, 90, 30);
    EXPECT_EQ(late->width(), 135);
    EXPECT_EQ(late->height(), 45);
}

TEST_F(ZoomTest, TheStatusRowKeepsItsOwnZoom)
{
    TZoomWindow w;
    GlideContentZoom(150);
    Finish();
    EXPECT_EQ(w.StatusRoom->height(), 26);
    EXPECT_EQ(w.StatusText->font().pixelSize(), 12);
    EXPECT_EQ(w.Button->width(), 60);
    GlideStatusZoom(120);
    Finish();
    // 26 * 1.2 = 31.2 shows as 31 pixels, and the font's 12 * 1.2 = 14.4 as 14.
    EXPECT_EQ(w.StatusRoom->height(), 31);
    EXPECT_EQ(w.StatusText->height(), 31);
    EXPECT_EQ(w.StatusText->font().pixelSize(), 14);
    EXPECT_EQ(w.Button->width(), 60);
}

TEST_F(ZoomTest, WindowPointsAndRoomInUnits)
{
    TZoomWindow w;
    QWidget plain;
    plain.resize(300, 200);
    GlideContentZoom(150);
    Finish();
    EXPECT_EQ(ZoomRootOf(&w.Window), w.Root);
    // A window without a zoom root stands in for its own root, and its points and size below come
    // back unscaled.
    EXPECT_EQ(ZoomRootOrForm(&plain), &plain);
    EXPECT_EQ(FormToZoomPoint(&w.Window, QPointF(300, 150)), QPointF(200, 100));
    EXPECT_EQ(FormToZoomRect(&w.Window, QRectF(0, 0, 150, 75)), QRectF(0, 0, 100, 50));
    // The window is 600 by 400 pixels, and divided by 1.5 that is 400 by 266.67 units. The room is
    // not rounded to whole units.
    EXPECT_EQ(ZoomedClientSize(&w.Window), QSizeF(400, 400.0 * 2 / 3));
    EXPECT_EQ(FormToZoomPoint(&plain, QPointF(30, 15)), QPointF(30, 15));
    EXPECT_EQ(ZoomedClientSize(&plain), QSizeF(300, 200));
}

TEST_F(ZoomTest, MakingABuiltWindowZoomableKeepsItsContent)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    button->setFixedSize(50, 20);
    column->addWidget(button);
    window.show();
    // The zoom is in force before the window has a root, so its content must come out scaled by
    // the conversion itself: 50 units wide, 60 pixels.
    SetContentZoom(120);
    QWidget* root = MakeFormZoomable(&window);
    ASSERT_NE(root, nullptr);
    // A second call gives back the root already there instead of nesting another, which would put
    // the content inside two roots.
    EXPECT_EQ(MakeFormZoomable(&window), root);
    EXPECT_EQ(button->parentWidget(), root);
    EXPECT_EQ(button->width(), 60);
    // Qt hides a widget when it gets a new parent, so moving the button under the root could leave
    // it invisible in an open window.
    EXPECT_TRUE(button->isVisible());
}

TEST_F(ZoomTest, SnappingGrowsRectanglesToWholePixels)
{
    struct TCase {
        double Scale;
        QRectF In;
        QRectF Out;
    };
    // Left and top go down to a whole pixel, right and bottom go up, and the result is turned back
    // into units. At 1.5 the edges 1 and 3 lie at pixels 1.5 and 4.5, which become 1 and 5, so 1 /
    // 1.5 and 5 / 1.5. A scale of 0 works like 1.
    const TCase cases[] = {
        {1.5, QRectF(QPointF(1, 1), QPointF(3, 3)), QRectF(QPointF(1 / 1.5, 1 / 1.5), QPointF(5 / 1.5, 5 / 1.5))},
        {1.0, QRectF(QPointF(0.4, 0.5), QPointF(2.2, 2.995)), QRectF(QPointF(0, 0), QPointF(3, 3))},
        {2.0, QRectF(QPointF(0.25, 0.5), QPointF(1.25, 1.5)), QRectF(QPointF(0, 0.5), QPointF(1.5, 1.5))},
        {0.0, QRectF(QPointF(0.5, 0.5), QPointF(1.5, 1.5)), QRectF(QPointF(0, 0), QPointF(2, 2))},
        {1.5, QRectF(5, 5, 0, 10), QRectF(5, 5, 0, 10)},  // empty stays as it is
    };
    QList<QRectF> in;
    for (const TCase& c : cases) {
        const QList<QRectF> out = SnapRectsToPixels(c.Scale, {c.In});
        ASSERT_EQ(out.size(), 1);
        EXPECT_NEAR(out[0].left(), c.Out.left(), 1e-9) << c.Scale;
        EXPECT_NEAR(out[0].top(), c.Out.top(), 1e-9) << c.Scale;
        EXPECT_NEAR(out[0].right(), c.Out.right(), 1e-9) << c.Scale;
        EXPECT_NEAR(out[0].bottom(), c.Out.bottom(), 1e-9) << c.Scale;
        in.append(c.In);
    }
    // One rectangle comes back for each one given, the empty one included, so callers can match
    // them by index.
    EXPECT_EQ(SnapRectsToPixels(1.25, in).size(), in.size());
}
