/*
 * Compares the exact text and results of the window reports and repairs with a made-up set of
 * windows. The fixture installs a FakeWindowView holding one main window, and the tests then add,
 * reorder or change window facts directly and call the report functions on handles. Changes build
 * up within a test, so an expectation depends on the lines above it. The last test clears the fake
 * and runs the same functions on a real QWidget of this process.
 */
#include "app/shell/WindowReports.h"

#include "support/FakeWindowView.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace pelidor;
using pelidor::test::FakeWindowView;

namespace {

// The main window 0x100 at 100,100 size 800x600 in front, in a fake window system.
class WindowReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view is shared: the test keeps its pointer to change the facts after SetWindowView
        // has handed the same object to the report functions. The main window is also put in
        // front, because CoverReport returns an empty text while another program's window is
        // there.
        View = std::make_shared<FakeWindowView>();
        View->Add(0x100, QStringLiteral("TMainForm"), QRect(100, 100, 800, 600));
        View->ForegroundWindow = 0x100;
        SetWindowView(View);
    }
    // Takes the fake out again, so that later tests do not get their answers from these made-up
    // windows.
    void TearDown() override { SetWindowView(nullptr); }

    std::shared_ptr<FakeWindowView> View;
};

}  // namespace

TEST_F(WindowReportsTest, OneLineOnAWindow)
{
    EXPECT_EQ(WindowReport(0), QStringLiteral("none"));
    // Add returns a reference to the stored facts, so the changes below show up in the next
    // report.
    TWinFacts& tool = View->Add(0x2a, QStringLiteral("TToolWindow"), QRect(5, 6, 70, 80));
    tool.Visible = false;
    tool.Enabled = false;
    tool.ToolWindow = true;
    // Handles are printed as hexadecimal without a prefix, so 0x2a becomes "2a".
    EXPECT_EQ(WindowReport(0x2a), QStringLiteral("2a class TToolWindow, this app, at 5,6 size 70x80, hidden SWITCHED-OFF toolwindow"));
    TWinFacts& other = View->Add(0x3b, QStringLiteral("Firefox"), QRect(0, 0, 10, 10));
    other.OwnProcess = false;
    other.Pid = 77;
    other.Topmost = true;
    other.Owner = 0x100;
    // The process name and number appear because OwnProcess is false, and "owned" because Owner is
    // not zero.
    EXPECT_EQ(WindowReport(0x3b),
              QStringLiteral("3b class Firefox, ANOTHER program other.bin (process 77), at 0,0 size 10x10, visible topmost owned"));
}

TEST_F(WindowReportsTest, CoverReportCountsPointsPerCoveringWindow)
{
    // Nothing over the main window.
    EXPECT_EQ(CoverReport(0x100), QString());
    // A forgotten window over the left half, a computer window over the right half.
    TWinFacts stray;
    // Handle, Root and LastPopup all hold the same number, which makes this a top-level window of
    // its own and not a part or popup of the main window.
    stray.Handle = 0x7;
    stray.ClassName = QStringLiteral("TAskForm");
    stray.Rect = QRect(100, 100, 400, 600);
    stray.Visible = stray.Framework = true;
    stray.Root = stray.LastPopup = 0x7;
    // The list runs from front to back, so prepending puts a window above those already there.
    View->Windows.prepend(stray);
    TWinFacts computer = stray;
    computer.Handle = computer.Root = computer.LastPopup = 0x8;
    computer.ClassName = QStringLiteral("tcomputerwindow");
    // Starts at x 500, where the stray's 400 pixels from x 100 end. Each of the two windows lies
    // over one half of the 800 wide main window.
    computer.Rect = QRect(500, 100, 400, 600);
    View->Windows.prepend(computer);
    // The stray covers 40 of the 80 points. The computer window covers the other half but gets no
    // line; its class name is in lower case here, so that exception does not depend on case.
    EXPECT_EQ(CoverReport(0x100),
              QStringLiteral("   40 of 80 test points covered by 7 class TAskForm, this app, at 100,100 size 400x600, visible"));
    EXPECT_EQ(StrayWindows(0x100), QList<quint64>{0x7});
    // The program's own folder dialog over the window is no cover.
    TWinFacts dialog = computer;
    // Copied from the computer window, so all three handles must be replaced. It lies in front
    // over the same right half, and counting it as a cover would add a second line to the report.
    dialog.Handle = dialog.Root = dialog.LastPopup = 0xA;
    dialog.ClassName = QStringLiteral("QFileDialog");
    dialog.Framework = false;
    dialog.Dialog = true;
    dialog.Owner = 0x100;
    dialog.Rect = QRect(500, 100, 400, 600);
    View->Windows.prepend(dialog);
    EXPECT_EQ(CoverReport(0x100),
              QStringLiteral("   40 of 80 test points covered by 7 class TAskForm, this app, at 100,100 size 400x600, visible"));
    // Takes the dialog off again; it is the first entry because it was prepended last.
    View->Windows.removeFirst();
    // Another program in front: no report, even though it covers the window.
    TWinFacts& other = View->Add(0x9, QStringLiteral("Other"), QRect(0, 0, 10, 10));
    // The stray still lies over the left half, so the empty report below comes from the foreground
    // window being another program's.
    other.OwnProcess = false;
    View->ForegroundWindow = 0x9;
    EXPECT_EQ(CoverReport(0x100), QString());
    // A main window under 20 x 20 inside is not tested.
    View->ForegroundWindow = 0x100;
    // One short side is enough: 19 wide is refused although the height is 600. The foreground is
    // back on the main window, so the size alone decides here.
    View->Find(0x100)->Client = QRect(100, 100, 19, 600);
    EXPECT_EQ(CoverReport(0x100), QString());
}

TEST_F(WindowReportsTest, PointerReportListsAtMost25OverlappingWindows)
{
    QWidget main;
    // winId makes Qt create the native window. The widget is not shown, and without this it would
    // have no handle to give to the fake.
    main.winId();
    const quint64 handle = WidgetHandle(&main);
    // The fake's main window takes over the real widget's handle. From here on it has to be looked
    // up by that handle, as 0x100 no longer finds it.
    View->Find(0x100)->Handle = handle;
    View->Find(handle)->Root = handle;
    // Thirty 50x50 windows, each one pixel further right and in front of the one before, all
    // inside the main window. That is five more than the report lists.
    for (int k = 0; k < 30; ++k) {
        TWinFacts f;
        f.Handle = f.Root = f.LastPopup = 0x1000 + k;
        f.ClassName = QStringLiteral("TFloat");
        f.Rect = QRect(150 + k, 150, 50, 50);
        f.Visible = true;
        View->Windows.prepend(f);
    }
    View->PointerAt = QPoint(160, 160);
    const QStringList lines = PointerWindowReport(&main).split(QStringLiteral("\r\n"));
    // Stops here if the report is too short, before the fixed positions below are read.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.at(0), QStringLiteral("Mouse pointer at screen 160,160"));
    // Window k starts at x 150 + k, so those with k from 0 to 10 contain x 160. The frontmost of
    // them is k = 10, handle 0x1000 + 10 = 0x100a.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Window under it: 100a class TFloat")));
    EXPECT_EQ(lines.at(3), QStringLiteral("The main window is NOT the one under the pointer: something lies over it there."));
    const qsizetype above = lines.indexOf(QStringLiteral("Visible windows above the main window that overlap it:"));
    const qsizetype app = lines.indexOf(QStringLiteral("Windows of this app:"));
    ASSERT_GT(above, 0);
    // Counts the lines between the two headings. A missing second heading gives -1 and so a
    // negative count, which fails as well.
    EXPECT_EQ(app - above - 1, 25);
    // The nearest above the main window comes first.
    EXPECT_TRUE(lines.at(above + 1).startsWith(QStringLiteral("   1000 class TFloat")));
    // 25 lines plus one for each of the app's 31 windows would be well past this limit, so the
    // second list has to be cut too.
    EXPECT_LT(lines.size(), 41);
}

TEST_F(WindowReportsTest, FocusAndMonitorReports)
{
    TWinFacts& dialog = View->Add(0x5, QStringLiteral("TDialog"), QRect(200, 200, 100, 100));
    dialog.Owner = 0x100;
    // Sets up the state during a modal dialog: the main window is disabled and its last popup is
    // the dialog, which has the keyboard.
    View->Find(0x100)->Enabled = false;
    View->Find(0x100)->LastPopup = 0x5;
    View->FocusWindow = 0x5;
    const QStringList focus = FocusReport(0x100).split(QStringLiteral("\r\n"));
    EXPECT_EQ(focus.at(1), QStringLiteral("   SWITCHED OFF by the window system (takes no clicks)"));
    EXPECT_EQ(focus.at(2), QStringLiteral("   inside area 800x600"));
    EXPECT_TRUE(focus.at(3).startsWith(QStringLiteral("   last popup of it: 5 class TDialog")));
    EXPECT_EQ(focus.at(5), QStringLiteral("Window holding the mouse (capture): none"));
    EXPECT_TRUE(focus.at(6).startsWith(QStringLiteral("Window with the keyboard: 5 class")));
    EXPECT_EQ(FocusReport(0).split(QStringLiteral("\r\n")).first(), QStringLiteral("Main window: not found"));

    // A visible, enabled popup of its own keeps the window switched off.
    EXPECT_FALSE(ReenableWindow(0x100));
    EXPECT_TRUE(IsWindowDisabled(0x100));
    // With its popup hidden, nothing holds the window back, and the same call now enables it and
    // returns true.
    View->Find(0x5)->Visible = false;
    EXPECT_TRUE(ReenableWindow(0x100));
    EXPECT_FALSE(IsWindowDisabled(0x100));

    // A dpi of 0 is reported as "scaling unknown", and the false at the end leaves out "main
    // monitor".
    View->MonitorList << TMonitorFacts{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), 0, false};
    // 144 dpi against the usual 96 gives the 150% in the last line.
    View->Find(0x100)->Dpi = 144;
    EXPECT_EQ(MonitorsReport(0x100),
              QStringLiteral("Monitors as the window system sees them:\r\n"
                             "   monitor at 0,0 size 1920x1080, work area at 0,0 size 1920x1040, scaling 100%, main monitor\r\n"
                             "   monitor at 1920,0 size 1280x1024, work area at 1920,0 size 1280x1024, scaling unknown\r\n"
                             "Scaling of the main window: 150%"));
}

TEST_F(WindowReportsTest, StraysAndRepairs)
{
    // Each window but 0x12 and 0x14 fails one condition: 0x11 by its class, 0x13 by its zero
    // width, 0x15 by not being a Framework window, 0x16 by being hidden and 0x17 by belonging to
    // another process.
    View->Add(0x11, QStringLiteral("TComputerWindow"), QRect(0, 0, 50, 50));
    View->Add(0x12, QStringLiteral("QWidget"), QRect(0, 0, 50, 50));
    View->Add(0x13, QStringLiteral("QWidget"), QRect(0, 0, 0, 50));
    View->Add(0x14, QStringLiteral("TMainForm"), QRect(0, 0, 50, 50));
    View->Add(0x15, QStringLiteral("QMenu"), QRect(0, 0, 50, 50)).Framework = false;
    View->Add(0x16, QStringLiteral("QWidget"), QRect(0, 0, 50, 50)).Visible = false;
    View->Add(0x17, QStringLiteral("Other"), QRect(0, 0, 50, 50)).OwnProcess = false;
    EXPECT_EQ(StrayWindows(0x100), (QList<quint64>{0x12, 0x14}));
    // Without a main window another TMainForm is no stray.
    EXPECT_EQ(StrayWindows(0), (QList<quint64>{0x12}));
    // A handle that matches no window counts the same as no main window.
    EXPECT_EQ(StrayWindows(0x999), (QList<quint64>{0x12}));

    HideStrayWindow(0x12);
    EXPECT_FALSE(View->Find(0x12)->Visible);
    NudgeWindow(0x100);
    // The nudge goes one pixel right and then back, so the window ends where it started. For the
    // maximized window below no move is added.
    EXPECT_EQ(View->Moves, (QList<QPoint>{QPoint(101, 100), QPoint(100, 100)}));
    View->Find(0x100)->Maximized = true;
    NudgeWindow(0x100);
    EXPECT_EQ(View->Moves.size(), 2);

    QPoint at;
    // The inside area runs from x 100 to 899. So 899 is its last column, 799 when counted from the
    // area's left edge, and 900 is already outside.
    View->PointerAt = QPoint(899, 100);
    EXPECT_TRUE(CursorInClient(0x100, at));
    EXPECT_EQ(at, QPoint(799, 0));
    View->PointerAt = QPoint(900, 100);
    EXPECT_FALSE(CursorInClient(0x100, at));
    EXPECT_FALSE(CursorInClient(0x555, at));
    // The point held 799,0 from the call that succeeded, so a failing call resets it and leaves no
    // old position behind.
    EXPECT_EQ(at, QPoint(0, 0));
    EXPECT_TRUE(ClientOriginOnScreen(0x100, at));
    EXPECT_EQ(at, QPoint(100, 100));
    EXPECT_FALSE(ClientOriginOnScreen(0, at));
}

TEST(WindowReportsQtTest, RealWindowsOfThisProgram)
{
    // Without a view of the test's own, the functions look at the real windows of this process.
    SetWindowView(nullptr);
    QWidget stray;
    stray.setGeometry(10, 10, 120, 80);
    stray.show();
    const quint64 handle = WidgetHandle(&stray);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(WidgetClassName(&stray), QStringLiteral("QWidget"));
    EXPECT_TRUE(StrayWindows(0).contains(handle));
    EXPECT_TRUE(WindowReport(handle).contains(QStringLiteral("class QWidget, this app,")));
    // The first part of the text is cut off at the first comma, because the handle differs from
    // run to run.
    EXPECT_EQ(FormWindowReport(&stray).section(QStringLiteral(", "), 1), QStringLiteral("visible, not minimized, on a monitor"));
    EXPECT_FALSE(ProcessExeName(qint64(QCoreApplication::applicationPid())).isEmpty());
    // A negative number belongs to no process, so the fixed text comes back instead of an empty
    // one.
    EXPECT_EQ(ProcessExeName(-5), QStringLiteral("unknown program"));
    HideStrayWindow(handle);
    EXPECT_FALSE(stray.isVisible());
    EXPECT_EQ(FormWindowReport(nullptr), QStringLiteral("no window handle"));
}
