#include "app/shell/WindowPlacement.h"

#include "core/Settings.h"
#include "support/TestEnv.h"

#include <QWidget>

using namespace pelidor;

namespace {

TPlaceRect R(int l, int t, int r, int b)
{
    return {l, t, r, b};
}

// A monitor whose work area leaves a 40-pixel panel at the bottom.
TMonitor Screen(int l, int t, int w, int h)
{
    return {R(l, t, l + w, t + h), R(l, t, l + w, t + h - 40)};
}

const TMonitorList SideBySide{Screen(0, 0, 1920, 1080), Screen(1920, 0, 1920, 1080)};

class FakeWindowSystem final : public IWindowSystem {
public:
    TMonitorList List = SideBySide;
    std::optional<QPoint> At;
    bool Placing = true;
    TMonitorList Monitors() const override { return List; }
    std::optional<QPoint> Pointer() const override { return At; }
    bool CanPlaceWindows() const override { return Placing; }
};

class WindowPlacementTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override { SetWindowSystem(System); }
    void TearDown() override { SetWindowSystem(nullptr); }
    std::shared_ptr<FakeWindowSystem> System = std::make_shared<FakeWindowSystem>();
};

TEST(WindowGeometry, FittingKeepsTheRectangleInsideTheNearestWorkArea)
{
    struct Case {
        TPlaceRect In, Out;
    } cases[] = {
        {R(100, 100, 900, 700), R(100, 100, 900, 700)},        // fits: unchanged
        {R(-500, 10, 2500, 500), R(0, 10, 1920, 500)},          // 3000 wide comes back 1920, at the left edge
        {R(1700, 900, 2100, 1200), R(1520, 740, 1920, 1040)},  // mostly on the left monitor: pulled back
        {R(3700, 100, 4100, 400), R(3440, 100, 3840, 400)},    // off the right edge of the right monitor
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitToMonitor(c.In, SideBySide), c.Out) << c.In.Left;
    EXPECT_FALSE(LiesOnMonitor(R(4000, 0, 4400, 300), SideBySide));
    EXPECT_EQ(NearestMonitor(R(4000, 0, 4400, 300), SideBySide), 1);
    EXPECT_EQ(NearestMonitor(R(0, 0, 10, 10), {}), -1);
}

TEST(WindowGeometry, AWindowOpensWhollyInsideAWorkArea)
{
    // A 1440 x 900 screen (work area 1440 x 860), a 1366 x 768 one, and two side by side.
    const TMonitorList wide{Screen(0, 0, 1440, 900)};
    const TMonitorList small{Screen(0, 0, 1366, 768)};
    const std::optional<TPlaceRect> none;
    struct Case {
        const char* What;
        QSize Size;
        QPoint Cascade;
        std::optional<TPlaceRect> Stored;
        TMonitorList Monitors;
        TPlaceRect Out;
    } cases[] = {
        {"fits where it cascades", {640, 520}, {150, 110}, none, wide, R(150, 110, 790, 630)},
        {"too high: shrunk, starts at the top", {960, 1080}, {150, 110}, none, wide, R(150, 0, 1110, 860)},
        {"past the right edge: starts at the left", {1290, 870}, {270, 110}, none, wide, R(0, 0, 1290, 860)},
        {"wider than the screen: shrunk", {2880, 1360}, {180, 140}, none, wide, R(0, 0, 1440, 860)},
        {"bottom past a small screen", {640, 720}, {150, 110}, none, small, R(150, 0, 790, 720)},
        {"cascade point above and left of the screen", {400, 300}, {-50, -20}, none, wide, R(0, 0, 400, 300)},
        {"on the right monitor, past its edge", {800, 600}, {3500, 100}, none, SideBySide, R(1920, 100, 2720, 700)},
        {"a stored place wins", {640, 720}, {150, 110}, R(300, 50, 900, 650), wide, R(300, 50, 900, 650)},
        {"a stored place that no longer fits", {640, 720}, {150, 110}, R(600, 400, 1900, 1300), wide,
         R(140, 0, 1440, 860)},
        {"a stored place under 200 wide is refused", {640, 520}, {150, 110}, R(10, 10, 100, 400), wide,
         R(150, 110, 790, 630)},
        {"a stored place on no monitor is refused", {640, 520}, {150, 110}, R(5000, 10, 5600, 400), wide,
         R(150, 110, 790, 630)},
        {"no monitors: as asked", {640, 520}, {150, 110}, none, {}, R(150, 110, 790, 630)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpeningPlace(c.Size, c.Cascade, c.Stored, c.Monitors), c.Out) << c.What;
}

TEST(WindowGeometry, SnapRectanglesHalveTheWorkAreaWithWholeNumbers)
{
    const TPlaceRect work = R(0, 0, 1921, 1040);
    EXPECT_EQ(SnapRect(snTopLeft, work), R(0, 0, 960, 520));
    EXPECT_EQ(SnapRect(snRight, work), R(960, 0, 1921, 1040));
    EXPECT_EQ(SnapRect(snBottomRight, work), R(960, 520, 1921, 1040));
    EXPECT_EQ(SnapRect(snMax, work), work);
    // A frame within 3 px of a spot on every edge is in that spot; 4 px off is not.
    EXPECT_EQ(SnapSpotOf(R(2, -3, 963, 1040), work, false), snLeft);
    EXPECT_EQ(SnapSpotOf(R(4, 0, 960, 1040), work, false), snNone);
    EXPECT_EQ(SnapSpotOf(R(4, 0, 960, 1040), work, true), snMax);
}

TEST(WindowGeometry, NeighbourMonitorScoresForwardPlusTwiceSideways)
{
    EXPECT_EQ(NeighbourMonitor(0, scrRight, SideBySide), 1);
    EXPECT_EQ(NeighbourMonitor(1, scrLeft, SideBySide), 0);
    EXPECT_EQ(NeighbourMonitor(0, scrUp, SideBySide), -1);
    EXPECT_EQ(NeighbourMonitor(0, scrLeft, SideBySide), -1);
    // Two candidates to the right: the one straight ahead beats the nearer one far off to the side.
    const TMonitorList three{Screen(0, 0, 1000, 1000), Screen(1000, 700, 1000, 1000), Screen(1400, 0, 1000, 1000)};
    EXPECT_EQ(NeighbourMonitor(0, scrRight, three), 2);
    // Too far sideways for its forward distance (2f < s): not a candidate going down.
    EXPECT_EQ(NeighbourMonitor(0, scrDown, three), 1);
    EXPECT_EQ(NeighbourMonitor(0, scrDown, TMonitorList{three[2], Screen(-3000, 1200, 1000, 1000)}), -1);
}

TEST(WindowGeometry, CarriedFrameKeepsItsRelativePlace)
{
    const TPlaceRect from = R(0, 0, 1920, 1040), to = R(1920, 0, 3840, 1040);
    // A window a third of the way across ends a third of the way across the target.
    const TPlaceRect moved = CarryToWorkArea(R(640, 100, 1280, 600), from, to);
    EXPECT_EQ(moved, R(1920 + 640, 100, 1920 + 1280, 600));
    // A wider window than the target is cut to it and kept inside.
    const TPlaceRect small = R(0, 0, 1000, 700);
    EXPECT_EQ(CarryToWorkArea(R(500, 0, 2000, 500), from, small), R(0, 0, 1000, 500));
}

TEST(WindowGeometry, CentringRescueAndPointerPlaces)
{
    const TPlaceRect work = R(0, 0, 1920, 1040);
    EXPECT_EQ(CentredIn(800, 600, work), R(560, 220, 1360, 820));
    EXPECT_EQ(CentredIn(3000, 2000, work), work);
    EXPECT_EQ(RescuePlace(work), R(730, 140, 1190, 900));
    EXPECT_EQ(RescuePlace(R(0, 0, 1024, 700)), R(282, 0, 742, 700));
    EXPECT_EQ(AroundPointer(800, 600, QPoint(1000, 500), work), R(600, 200, 1400, 800));
    EXPECT_EQ(AroundPointer(800, 600, QPoint(1900, 1030), work), R(1120, 440, 1920, 1040));
}

TEST_F(WindowPlacementTest, SetNormalPlacementKeepsTheRuleAndFits)
{
    QWidget window;
    EXPECT_FALSE(SetNormalPlacement(&window, R(100, 100, 299, 400), false));   // 199 wide
    EXPECT_FALSE(SetNormalPlacement(&window, R(100, 100, 400, 249), false));   // 149 high
    EXPECT_FALSE(SetNormalPlacement(&window, R(5000, 100, 5600, 600), false));  // unplugged monitor
    EXPECT_FALSE(SetNormalPlacement(nullptr, R(100, 100, 700, 600), false));
    ASSERT_TRUE(SetNormalPlacement(&window, R(2000, 900, 2600, 1400), false));
    TPlaceRect back;
    bool maximized = true;
    ASSERT_TRUE(GetNormalPlacement(&window, back, maximized));
    EXPECT_EQ(back, R(2000, 540, 2600, 1040));
    EXPECT_FALSE(maximized);

    System->Placing = false;  // a window system that refuses places
    EXPECT_FALSE(SetNormalPlacement(&window, R(100, 100, 700, 600), false));
    EXPECT_FALSE(GetNormalPlacement(&window, back, maximized));
    EXPECT_EQ(back, TPlaceRect());
}

TEST_F(WindowPlacementTest, RestoringUsesTheStoredPlaceOnlyWhenItKeepsTheRule)
{
    struct Case {
        int Right;
        bool Maximized, Centred;
        TPlaceRect Expected;
        bool ExpectMaximized;
    } cases[] = {
        {1300, false, false, R(100, 50, 1300, 850), false},
        {1300, true, false, R(100, 50, 1300, 850), true},
        {299, true, false, R(560, 220, 1360, 820), false},   // 199 wide: centred and normal
        {1300, true, true, R(560, 220, 1360, 820), false},   // Ctrl or Shift at the start
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(800, 600);
        TAppSettings settings;
        settings.WinLeft = 100;
        settings.WinTop = 50;
        settings.WinRight = c.Right;
        settings.WinBottom = 850;
        settings.WinMaximized = c.Maximized;
        RestoreWindowPlacement(&window, settings, c.Centred);
        TPlaceRect back;
        bool maximized = false;
        ASSERT_TRUE(GetNormalPlacement(&window, back, maximized));
        EXPECT_EQ(back, c.Expected) << c.Right << c.Centred;
        EXPECT_EQ(maximized, c.ExpectMaximized) << c.Right << c.Centred;

        TAppSettings saved;
        SaveWindowPlacement(&window, saved);
        EXPECT_EQ((TPlaceRect{saved.WinLeft, saved.WinTop, saved.WinRight, saved.WinBottom}), c.Expected);
        EXPECT_EQ(saved.WinMaximized, c.ExpectMaximized);
    }
}

TEST_F(WindowPlacementTest, RescueLeavesAGoodWindowAndMovesALostOne)
{
    QWidget window;
    window.setGeometry(200, 200, 800, 600);
    window.show();
    EXPECT_FALSE(EnsureFormOnScreen(&window));
    EXPECT_EQ(window.geometry(), QRect(200, 200, 800, 600));

    window.setGeometry(6000, 200, 800, 600);
    EXPECT_TRUE(EnsureFormOnScreen(&window));
    EXPECT_EQ(TPlaceRect::FromQRect(window.frameGeometry()), RescuePlace(SideBySide[0].Work));

    window.hide();
    EXPECT_TRUE(EnsureFormOnScreen(&window));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowPlacementTest, SnappingAndMovingBetweenMonitors)
{
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    SnapWindow(&window, snLeft);
    EXPECT_EQ(TPlaceRect::FromQRect(window.frameGeometry()), R(0, 0, 960, 1040));
    // Snapped left on the left monitor ends snapped left on the right one.
    EXPECT_TRUE(MoveWindowToScreen(&window, scrRight));
    EXPECT_EQ(TPlaceRect::FromQRect(window.frameGeometry()), R(1920, 0, 2880, 1040));
    // Monitors only side by side: nothing above, nothing moves.
    EXPECT_FALSE(MoveWindowToScreen(&window, scrUp));
    EXPECT_EQ(TPlaceRect::FromQRect(window.frameGeometry()), R(1920, 0, 2880, 1040));
    // Not snapped: a third of the way across stays a third of the way across.
    window.setGeometry(2560, 100, 640, 500);
    const QRect before = window.frameGeometry();
    EXPECT_TRUE(MoveWindowToScreen(&window, scrLeft));
    EXPECT_EQ(window.frameGeometry(), before.translated(-1920, 0));
}

TEST_F(WindowPlacementTest, MovingToThePointerCentresTheWindowOnItsMonitor)
{
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    System->At = QPoint(3000, 500);
    EXPECT_TRUE(MoveToPointerMonitor(&window));
    EXPECT_EQ(window.geometry(), QRect(2600, 200, 800, 600));
    System->At.reset();  // no pointer: nothing happens
    EXPECT_FALSE(MoveToPointerMonitor(&window));

    // A maximised window stays maximised; its normal place is centred on the pointer's monitor.
    window.setGeometry(100, 100, 800, 600);
    window.setWindowState(Qt::WindowMaximized);
    System->At = QPoint(3000, 500);
    EXPECT_TRUE(MoveToPointerMonitor(&window));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.normalGeometry(), CentredIn(800, 600, SideBySide[1].Work).ToQRect());
}

}  // namespace
