/*
 * Checks the window's own top bar, the content and bottom line zoom, and the window handlers for
 * navigation and minimising. Most tests build a real main form, change the zoom or a setting, and
 * read back geometry, labels or the settings file. A zoom change glides over time: the test moves
 * a manual clock and then runs a glide step by hand. Zoom, clock and window state are shared by
 * the whole program, so the fixture resets them before and after each test.
 */
#include "app/MainForm.h"
#include "app/shell/TopBar.h"

#include "core/Basics.h"
#include "core/LookServices.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::ManualClock;
using pelidor::test::ReadFileBytes;
using pelidor::test::WaitUntil;

namespace {

class TopBarTest : public EnvTest {
protected:
    // Time stands still unless a test advances it, so a glide can be looked at halfway without
    // depending on how fast the machine is.
    std::shared_ptr<ManualClock> Clock = std::make_shared<ManualClock>();

    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        ResetZoom();
        SetClock(Clock);
        InstallLocalBackend();
    }
    // A form made in the test body is already destroyed here. Background work gets up to five
    // seconds to end before the shared state and the clock are put back, so it does not run on
    // into the next test's set-up.
    void TearDown() override
    {
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::test::ResetWindowState();
        ResetZoom();
        SetClock(nullptr);
    }
    // Loads before it saves, so that settings the change does not touch keep their stored values.
    // A form has to be built after this call to start with them.
    void SaveSettings(const std::function<void(TAppSettings&)>& change)
    {
        TAppSettings settings;
        settings.Load();
        change(settings);
        settings.Save();
    }
    QString SettingsFile() const { return Env.ConfigFolder() + QStringLiteral("/settings.ini"); }
    // Moving the clock only makes the time pass; the step after it is what brings the glide to its
    // end value and settles it.
    void Finish()
    {
        Clock->Advance(ZoomGlideMs);
        ZoomGlideStep();
    }
    // A device-pixel point of the window at a point of the zoom root in units.
    static QPoint At(TMainForm& form, double x, double y)
    {
        // Two scales apply in turn. At 150 % zoom, unit 60 is 90 pixels from the root's edge; a
        // window scale of 2 then makes that 180 device pixels.
        const QPoint p = form.ZoomRoot()->mapTo(&form, QPoint(ToPixels(x), ToPixels(y)));
        const double s = WindowScale(&form);
        return QPoint(int(p.x() * s), int(p.y() * s));
    }
    // The widget is already laid out at the current zoom, so its centre needs the window scale
    // only and no ToPixels.
    static QPoint At(TMainForm& form, QWidget* widget)
    {
        const QPoint p = widget->mapTo(&form, widget->rect().center());
        const double s = WindowScale(&form);
        return QPoint(int(p.x() * s), int(p.y() * s));
    }
};

}  // namespace

TEST(FrameEdges, TheTopBandAndTheEdgesResize)
{
    struct TCase {
        int X, Y;
        bool Maximized;
        Qt::Edges Edges;
    };
    const QSize window(800, 600);
    // A corner reaches further along an edge than the edge is thick: x = 11 on the top edge still
    // counts as left, while y = 6 in the middle of the window counts as nothing. A maximized
    // window gives no top edge, and a point outside, such as x = -1, gives none either.
    const TCase cases[] = {
        {50, 3, false, Qt::TopEdge},
        {50, 3, true, {}},
        {11, 3, false, Qt::TopEdge | Qt::LeftEdge},
        {788, 3, false, Qt::TopEdge | Qt::RightEdge},
        {2, 100, false, Qt::LeftEdge},
        {2, 10, false, Qt::LeftEdge | Qt::TopEdge},
        {797, 590, false, Qt::RightEdge | Qt::BottomEdge},
        {300, 597, false, Qt::BottomEdge},
        {10, 597, false, Qt::BottomEdge | Qt::LeftEdge},
        {400, 300, false, {}},
        {400, 6, false, {}},
        {-1, 300, false, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FrameEdgeAt(window, QPoint(c.X, c.Y), c.Maximized), c.Edges) << c.X << "," << c.Y;
}

TEST_F(TopBarTest, CaptionButtonsSitAtTheRightEdgeWithTheirFallbacks)
{
    // The font name is set before the form is built, so the buttons come up with the text glyphs
    // checked below.
    SetIconFontName(QString());
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    TTopBarWidgets& bar = TopBarOf(form);
    ASSERT_NE(bar.CaptionBox, nullptr);
    EXPECT_EQ(bar.CaptionBox->objectName(), QLatin1String("WindowButtons"));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 when it is compared
    // with a width.
    EXPECT_EQ(bar.CaptionBox->geometry().right() + 1, form.ZoomRoot()->width());
    EXPECT_EQ(bar.CaptionBox->y(), 0);
    EXPECT_GT(bar.CapClose->x(), bar.CapMax->x());
    EXPECT_GT(bar.CapMax->x(), bar.CapMin->x());
    EXPECT_EQ(bar.CapClose->geometry().right() + 1, bar.CaptionBox->width());
    const struct {
        QWidget* Button;
        const char* Text;
    } glyphs[] = {{bar.CapClose, "X"}, {bar.CapMax, "[ ]"}, {bar.CapMin, "_"}};
    for (const auto& g : glyphs) {
        auto* label = g.Button->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QLatin1String(g.Text));
        EXPECT_TRUE(label->font().bold());
    }
    EXPECT_EQ(bar.TopGrip->objectName(), QLatin1String("MoveHandle"));
    EXPECT_EQ(bar.TopGrip->size(), QSize(48, 18));
    EXPECT_TRUE(bar.PopBtn->isHidden());
    EXPECT_TRUE(bar.QuickBox->isHidden());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(OwnTopBarOn(&form));
    EXPECT_EQ(bar.CapMax->toolTip(), QLatin1String("Maximize (or double-click the top of the window)"));
}

TEST_F(TopBarTest, CaptionPointsAreTheEmptyTopBandAndTheHandle)
{
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    TTopBarWidgets& bar = TopBarOf(form);
    // Lies inside the band on purpose: at y = 30 it would count as caption if its hand cursor did
    // not mark it as something to click.
    auto* clickable = new QLabel(QStringLiteral("link"), form.ZoomRoot());
    clickable->setCursor(Qt::PointingHandCursor);
    clickable->setGeometry(ToPixels(600), ToPixels(30), 60, 20);
    clickable->show();
    const QWidget* fold = form.MenuFold();
    const struct {
        const char* Name;
        QPoint Point;
        bool Caption;
        bool GripHot;
    } cases[] = {
        {"empty band", At(form, 500, 40), true, false},
        {"move handle", At(form, bar.TopGrip), true, true},
        {"close button", At(form, bar.CapClose), false, false},
        {"menu fold button", At(form, const_cast<QWidget*>(fold)), false, false},
        {"label with a hand", At(form, clickable), false, false},
        {"below 64 units", At(form, 500, 64), false, false},
        {"above the window", QPoint(500, -1), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCaptionPoint(form, c.Point.x(), c.Point.y()), c.Caption) << c.Name;
        EXPECT_EQ(bar.TopGripHot, c.GripHot) << c.Name;
    }
    // The band follows the zoom.
    GlideContentZoom(150);
    Finish();
    // Unit 60 is 90 pixels down at 150 %, which a band fixed at 64 pixels would no longer contain.
    EXPECT_TRUE(IsCaptionPoint(form, At(form, 500, 60).x(), At(form, 500, 60).y()));

    // With the desktop's title bar no point is a caption and the bar's own pieces hide.
    form.Settings().WindowsTitleBar = true;
    // The setting was changed in memory only; this call makes the bar and the window flags follow
    // it.
    ApplyTopBar(form);
    EXPECT_FALSE(IsCaptionPoint(form, At(form, 500, 40).x(), At(form, 500, 40).y()));
    EXPECT_TRUE(bar.CaptionBox->isHidden());
    EXPECT_TRUE(bar.TopGrip->isHidden());
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(OwnTopBarOn(&form));
}

TEST_F(TopBarTest, TheMoveHandleNeverGoesLeftOfTheMenuNorOverTheButtons)
{
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    TTopBarWidgets& bar = TopBarOf(form);
    // In the roomy case the handle is centred. Half values go to the even number: a root 1001 wide
    // gives 476.5 and so 476.
    EXPECT_EQ(bar.TopGrip->x(), RoundHalfEven((form.ZoomRoot()->width() - 48) / 2.0));
    EXPECT_FALSE(bar.TopGrip->isHidden());
    // mapTo gives pixels at the current zoom; dividing by the scale brings the menu's right edge
    // back to units, in which the limits below are written.
    const auto menuRight = [&form] {
        return form.MenuPanel()->mapTo(form.ZoomRoot(), QPoint(form.MenuPanel()->width(), 0)).x() /
               ContentZoomScale();
    };
    const auto unitsWide = [&form] { return form.ZoomRoot()->width() / ContentZoomScale(); };
    // At 150 % the middle of the bar lies left of menu + 24: the handle stands there, left of
    // the buttons.
    GlideContentZoom(150);
    Finish();
    const double m = menuRight();
    // These three conditions make sure the window really produces the case. A root 1000 pixels
    // wide is about 666.7 units at 150 %, so the centred handle would start near 309 and has to
    // end by about 504, which is 24 units before the 138 units of buttons.
    ASSERT_GT((unitsWide() - 48) / 2, 0.0);
    ASSERT_LT((unitsWide() - 48) / 2, m + 24) << "the window is too wide for this case";
    ASSERT_LE(m + 24 + 48, unitsWide() - 138 - 24) << "the window is too narrow for this case";
    // Rounded in units first and turned into pixels afterwards; the other order can land on a
    // different pixel.
    EXPECT_EQ(bar.TopGrip->x(), ToPixels(RoundHalfEven(m + 24)));
    EXPECT_EQ(bar.TopGrip->width(), ToPixels(48));
    EXPECT_FALSE(bar.TopGrip->isHidden());

    // At 200 % menu + 24 leaves no room for it before the buttons: it hides rather than lie over
    // them, and comes back with the room.
    GlideContentZoom(200);
    Finish();
    // At 200 % the same 1000 pixels are only 500 units, which leaves 362 before the buttons.
    ASSERT_GT(menuRight() + 24 + 48, unitsWide() - 138) << "the window is too wide for this case";
    EXPECT_TRUE(bar.TopGrip->isHidden());
    GlideContentZoom(100);
    Finish();
    EXPECT_FALSE(bar.TopGrip->isHidden());
    EXPECT_LE(bar.TopGrip->geometry().right(), bar.CaptionBox->x());

    // The desktop's title bar hides it whatever the room.
    form.Settings().WindowsTitleBar = true;
    ApplyTopBar(form);
    EXPECT_TRUE(bar.TopGrip->isHidden());
    // A resize places the handle anew and must not bring it back while the desktop's title bar is
    // in use.
    form.resize(900, 650);
    EXPECT_TRUE(bar.TopGrip->isHidden());
}

TEST_F(TopBarTest, AGlideSavesTheSettingsOnceWhenItSettles)
{
    TMainForm form;
    form.show();
    // 120 is one wheel notch and moves the content zoom by 5 %. The two notches with Shift further
    // down take the bottom line to 110 %.
    ASSERT_TRUE(HandleZoomWheel(Qt::ControlModifier, 120, &form, QPoint(-9999, -9999)));
    Clock->Advance(50);
    ZoomGlideStep();
    // Midway through the glide the label already shows the target of 105%, but the file must not
    // have it yet: saving waits until the glide has settled.
    EXPECT_FALSE(ReadFileBytes(SettingsFile()).contains("Zoom=105"));
    const QList<QLabel*> labels = ZoomLabels(form, false);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QLatin1String("105%"));
    Finish();
    EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains("Zoom=105"));
    EXPECT_EQ(form.StatusText(), QLatin1String("Zoom 105%. Ctrl + 0 goes back to 100%. The bottom line keeps its size."));
    // A further settled step with nothing new writes nothing.
    ASSERT_TRUE(QFile::remove(SettingsFile()));
    ApplyZoomEverywhere(true);
    EXPECT_FALSE(QFile::exists(SettingsFile()));

    HandleZoomWheel(Qt::ControlModifier | Qt::ShiftModifier, 240, &form, QPoint(-9999, -9999));
    Finish();
    EXPECT_TRUE(ReadFileBytes(SettingsFile()).contains("StatusZoom=110"));
    EXPECT_EQ(form.StatusText(), QLatin1String("Bottom line 110%. Ctrl + Shift + mouse wheel changes it."));
}

TEST_F(TopBarTest, TheSavedZoomIsShownAndTheStatusRowKeepsItsSize)
{
    // The stored 0 for the bottom line comes out as 100 %, not as the content's 150 %.
    SaveSettings([](TAppSettings& s) {
        s.Zoom = 150;
        s.StatusZoom = 0;
    });
    TMainForm form;
    form.show();
    EXPECT_EQ(ContentZoomPercent(), 150);
    EXPECT_EQ(StatusZoomPercent(), 100);
    QWidget* row = form.findChild<QWidget*>(QStringLiteral("StatusRowRoom"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), 26);
    // The buttons are 138 units wide, and 138 x 1.5 = 207. The status row keeps its 26 pixels
    // because it follows its own zoom.
    EXPECT_EQ(TopBarOf(form).CaptionBox->width(), 207);
    EXPECT_EQ(ZoomLabels(form, false)[0]->text(), QLatin1String("150%"));
}

TEST_F(TopBarTest, TheZoomControlStepsAndItsLabelGoesBackTo100)
{
    TMainForm form;
    form.show();
    QWidget* large = BuildZoomControl(form, form.ZoomRoot(), true, true);
    EXPECT_EQ(large->size(), QSize(124, 30));
    const QList<QPushButton*> buttons = large->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QString(QChar(0x2212)));
    EXPECT_EQ(buttons[1]->text(), QLatin1String("+"));
    buttons[1]->click();
    // The percentage is the target and changes at the click, before any glide step has run. A
    // button moves it by 10 %, twice a wheel notch.
    EXPECT_EQ(StatusZoomPercent(), 110);
    Finish();
    EXPECT_EQ(ZoomLabels(form, true)[0]->text(), QLatin1String("110%"));
    QLabel* label = ZoomLabels(form, true)[0];
    // A release without a press before it is enough for the label to go back to 100 %.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(label, &release);
    EXPECT_EQ(StatusZoomPercent(), 100);
}

TEST_F(TopBarTest, TheSmallestSizeFollowsTheZoomAndTheWorkArea)
{
    SetContentZoom(110);
    // The smallest size grows with the zoom, 800 x 1.1 = 880, but does not shrink below the given
    // size: 90 % still yields 800 x 600.
    EXPECT_EQ(MinWindowPixels(800, 600), QSize(880, 660));
    SetContentZoom(90);
    EXPECT_EQ(MinWindowPixels(800, 600), QSize(800, 600));
    SetContentZoom(110);
    QWidget window;
    window.resize(300, 200);
    window.show();
    const QSize frame = window.frameGeometry().size() - window.size();
    // A window with its frame has to fit the work area, so the frame is taken off first. On a
    // small screen this value, not 880, becomes the minimum.
    const QSize work = window.screen()->availableGeometry().size() - frame;
    SetMinWindowSize(&window, 800, 600);
    EXPECT_EQ(window.minimumWidth(), std::min(880, work.width()));
    EXPECT_EQ(window.width(), window.minimumWidth());
    EXPECT_TRUE(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log"))
                    .contains("was 300x200, made " + QByteArray::number(window.width())));
}

TEST_F(TopBarTest, AWindowGrownByTheZoomsSmallestSizeGoesBackAndOneBiggerKeepsItsSize)
{
    // The window's size at 100 %, at 150 % and again at 100 % (smallest size 400 x 300 in
    // units); `sized`: the user sizes it at 150 % to that size.
    struct TCase {
        QSize Start, At150, Back;
        QSize Sized = QSize();
    };
    const TCase cases[] = {
        {{500, 350}, {600, 450}, {500, 350}},              // grown in both directions, and back
        {{700, 350}, {700, 450}, {700, 350}},              // grown in height only
        {{700, 500}, {700, 500}, {700, 500}},              // already bigger: untouched
        {{500, 350}, {600, 450}, {620, 470}, {620, 470}},  // sized while zoomed: that is its own size
    };
    for (const TCase& c : cases) {
        // SetContentZoom does not touch this window, so SetMinWindowSize is called after every
        // change of zoom. In the first case the 150 % minimum of 600 x 450 enlarges 500 x 350 in
        // both directions. Going back restores 500 x 350 only while the window still has the size
        // it was given; the resize to 620 x 470 in the last case makes that size stay.
        SetContentZoom(100);
        QWidget window;
        window.resize(c.Start);
        window.show();
        SetMinWindowSize(&window, 400, 300);
        SetContentZoom(150);
        SetMinWindowSize(&window, 400, 300);
        EXPECT_EQ(window.size(), c.At150) << c.Start.width() << "x" << c.Start.height();
        // A default QSize is invalid, which marks the cases where the user does not resize.
        if (c.Sized.isValid())
            window.resize(c.Sized);
        SetContentZoom(100);
        SetMinWindowSize(&window, 400, 300);
        EXPECT_EQ(window.size(), c.Back) << c.Start.width() << "x" << c.Start.height();
        EXPECT_EQ(window.minimumSize(), QSize(400, 300));
    }
}

TEST_F(TopBarTest, BackAndForwardNavigateOnReleaseAndReachNoControl)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("b"), &window);
    window.show();
    std::vector<bool> steps;
    // The handler belongs to the window while the events go to its button, so the steps must be
    // caught before the child gets them.
    SetNavHandler(&window, [&](bool back) { steps.push_back(back); });
    int pressed = 0;
    QObject::connect(button, &QPushButton::pressed, [&] { ++pressed; });
    auto send = [&](QEvent::Type type, Qt::MouseButton b) {
        // The last button argument lists what is still held, which is nothing once the button is
        // released.
        QMouseEvent event(type, QPointF(2, 2), QPointF(2, 2), b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                          Qt::NoModifier);
        return QApplication::sendEvent(button, &event);
    };
    send(QEvent::MouseButtonPress, Qt::BackButton);
    // Events are processed before each look at the steps, so a call that was only queued is
    // counted too.
    QApplication::processEvents();
    EXPECT_TRUE(steps.empty());
    send(QEvent::MouseButtonRelease, Qt::BackButton);
    QApplication::processEvents();
    EXPECT_EQ(steps, std::vector<bool>{true});
    send(QEvent::MouseButtonPress, Qt::ForwardButton);
    send(QEvent::MouseButtonRelease, Qt::ForwardButton);
    // The Back key steps on its press, unlike the mouse buttons, and adds the third entry.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
    QApplication::sendEvent(button, &key);
    QApplication::processEvents();
    EXPECT_EQ(steps, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(pressed, 0);
}

TEST_F(TopBarTest, MinimisingGoesToTheTrayWhenTheHandlerTakesIt)
{
    QWidget window;
    window.show();
    int asked = 0;
    // Returning true means the handler has dealt with the minimising, here by hiding the window
    // itself.
    SetMinimizeHandler(&window, [&] {
        ++asked;
        window.hide();
        return true;
    });
    window.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    // Hiding the window and clearing its state must not ask the handler again. A minimized flag
    // left behind would bring the window back minimized at the next show.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(window.isVisible());
}
