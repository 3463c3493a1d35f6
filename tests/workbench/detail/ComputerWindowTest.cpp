/*
 * Tests the separate windows that each show one computer's panel: how they are opened, captioned,
 * placed, stored and closed. The first fixture opens windows directly on a list it supplies
 * itself, and uses a simulated single monitor so that expected positions are fixed numbers. Its
 * stored places pass through a real ini file, which the tests write before a window opens and read
 * back after it closes. One plain test covers the text form of a place without any window. The
 * second fixture builds the whole main form on demo data and reaches the same windows by button,
 * status text and double click.
 */
#include "workbench/detail/ComputerWindow.h"

#include "app/MainForm.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"
#include "sources/LocalBackend.h"
#include "support/OneMonitor.h"
#include "workbench/detail/ComputerWindowPlace.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/detail/PanelTestKit.h"
#include "workbench/computers/TreeModel.h"
#include "workbench/Workbench.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>

using namespace pelidor;
using pelidor::test::WaitUntil;

// GoogleTest finds this through QString's own namespace, the global one, and uses it to print
// values when an expectation fails. A failure then shows the text in quotes.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Has a syncro_id, so its window stores its place under "5501". Both constants are bare objects
// without list brackets, so a test can join them with a comma in whichever order it needs.
const char* const kFront = R"({"id":1,"syncro_id":5501,"name":"ACME-FRONT-01","customer":"Acme Dental",
  "screenconnect_session":"ab12"})";
// Has no syncro_id, which makes the place key fall back to "id" plus the id: "id7".
const char* const kLab = R"({"id":7,"name":"LAB-PC","customer":"Lab"})";

// Opens windows without a main form. Most tests here start with the two computers above in the
// list; the cascade test puts in its own list of eleven.
class ComputerWindowTest : public pelidor::test::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        pelidor::testing::ResetComputerWindows();
        Replace(QByteArray(kFront) + "," + kLab);
        // A screen of 1920 x 1080 (work area 1040 high), larger than the test platform's.
        SetWindowSystem(std::make_shared<pelidor::test::OneMonitor>());
    }
    // Windows were given the address of Settings when opened, so they are removed before the base
    // class tears its own state down.
    void TearDown() override
    {
        SetWindowSystem(nullptr);
        pelidor::testing::ResetComputerWindows();
        PanelTest::TearDown();
    }
    TComputerWindow* Open(int id) { return OpenComputerWindow(id, &Settings); }
    // Writes the whole file anew, so the given key is the only one left in it. Call it before
    // Open, because a window takes its place while opening.
    void Store(const QString& key, const QString& value)
    {
        pelidor::test::WriteFileBytes(ComputerWindowsFileName(),
                                      ("[ComputerWindows]\n" + key + "=" + value + "\n").toUtf8());
    }
    // Opens the file afresh at each call, so it sees what a closed window has really written. A
    // missing key reads as an empty string.
    static QString Stored(const QString& key)
    {
        return IniFile(ComputerWindowsFileName()).ReadString(QStringLiteral("ComputerWindows"), key, QString());
    }
    static QRect Screen() { return WindowSystem().Monitors().first().Work.ToQRect(); }
};

}  // namespace

// Ids 0 and 99 give null, a second Open of the same id gives the same window, and the count
// follows both opening and closing.
TEST_F(ComputerWindowTest, OneWindowPerComputerWithItsCaptionAndKey)
{
    EXPECT_EQ(Open(0), nullptr);
    EXPECT_EQ(Open(99), nullptr);  // not in the list: nothing, not even a log line
    EXPECT_TRUE(Log().isEmpty());

    TComputerWindow* front = Open(1);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(Open(1), front);
    EXPECT_EQ(ComputerWindowCount(), 1);
    EXPECT_EQ(front->windowTitle(), QStringLiteral("ACME-FRONT-01 - Acme Dental"));
    EXPECT_EQ(front->PlaceKey(), QStringLiteral("5501"));
    QCoreApplication::processEvents();  // the smallest size is set queued
    EXPECT_EQ(front->minimumSize(), QSize(400, 300));
    EXPECT_NE(ZoomRootOf(front), nullptr);
    EXPECT_TRUE(front->isVisible());
    // The button that opens a computer in a window has no use in a panel that already stands in
    // one.
    EXPECT_TRUE(front->Panel()->findChild<QWidget*>(QStringLiteral("WindowButton"))->isHidden());
    EXPECT_TRUE(Log().contains("Computer window opened: ACME-FRONT-01 - Acme Dental, at ")) << Log().toStdString();
    EXPECT_TRUE(Log().contains(", on a monitor (1 open)"));

    TComputerWindow* lab = Open(7);
    EXPECT_EQ(lab->PlaceKey(), QStringLiteral("id7"));
    EXPECT_EQ(ComputerWindowCount(), 2);
    EXPECT_EQ(ComputerWindowOf(7), lab);

    // The panel's messages go to the window's own status line.
    lab->Panel()->ShowSyncroFields();
    EXPECT_EQ(lab->StatusText(), QStringLiteral("Enter the Syncro subdomain and token in Settings first."));

    lab->close();
    QApplication::processEvents();
    EXPECT_EQ(ComputerWindowCount(), 1);
    EXPECT_EQ(ComputerWindowOf(7), nullptr);
}

// A window outlives its computer's row in the list. While the row is missing only the caption says
// so, and when it returns the caption comes back with its star, so the favourite mark is kept
// meanwhile.
TEST_F(ComputerWindowTest, CaptionFollowsTheListAndTheStar)
{
    TComputerWindow* window = Open(1);
    ComputerStore().SetFavorite(1, true);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("\u2605 ACME-FRONT-01 - Acme Dental"));
    Replace(kLab);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Computer no longer in the list"));
    EXPECT_EQ(ComputerWindowCount(), 1);
    // The computer comes back in second place instead of first, so the window has to find it by id
    // and not by position.
    Replace(QByteArray(kLab) + "," + kFront);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("\u2605 ACME-FRONT-01 - Acme Dental"));
    EXPECT_EQ(window->PlaceKey(), QStringLiteral("5501"));
}

// Each new window stands 30 right of and 30 below the one before, starting 80 and 60 from the main
// window: 20 + 80 = 100 and 10 + 60 = 70. The ninth is at 100 + 8 * 30 = 340. After ten places the
// row starts again, so the eleventh covers the first.
TEST_F(ComputerWindowTest, WindowsCascadeFromTheMainWindowEveryTen)
{
    pelidor::test::ResetWindowState();
    {
        TMainForm main;
        main.move(20, 10);
        pelidor::test::SettleWindows();
        QByteArray list;
        for (int id = 1; id <= 11; ++id)
            list += (id > 1 ? "," : "") + QStringLiteral(R"({"id":%1,"name":"PC-%1"})").arg(id).toUtf8();
        Replace(list);
        // Both pos() and the move() above count from the corner of the window's frame, so the
        // offsets compare like with like.
        QList<QPoint> places;
        for (int id = 1; id <= 11; ++id) {
            places.append(Open(id)->pos());
            if (id == 1)
                Open(1);  // brought forward: not counted again
        }
        EXPECT_EQ(places[0], QPoint(100, 70));
        EXPECT_EQ(places[1], QPoint(130, 100));
        EXPECT_EQ(places[8], QPoint(340, 310));
        EXPECT_EQ(places[9], QPoint(370, 0));  // 720 high from 340 would pass the work area's bottom
        EXPECT_EQ(places[10], QPoint(100, 70));
        pelidor::testing::ResetComputerWindows();
    }
    pelidor::test::ResetWindowState();
    SetLogPath(Env.ConfigFolder() + QStringLiteral("/pelidor.log"));
}

TEST_F(ComputerWindowTest, StoredPlacesApplyOnlyWhenTheyAreUsable)
{
    const QRect screen = Screen();
    const QRect opened(0, 0, 440, 720);
    // Value holds left, top, right, bottom and the maximised flag, so "100,50,600,450,0" is 500
    // wide and 400 high. Exactly five parts are needed. A width of 300 - 100 = 200 is taken but
    // 199 is not, and a height of 199 - 50 = 149 is refused. A part that is no number counts as 0.
    const struct {
        const char* Value;
        QRect Expected;  // empty: not applied
        bool Maximised;
    } cases[] = {
        {"100,50,600,450,0", QRect(100, 50, 500, 400), false},
        {"100,50,600,450", QRect(), false},
        {"100,50,600,450,0,0", QRect(), false},
        {"100,50,299,450,0", QRect(), false},
        {"100,50,300,450,0", QRect(100, 50, 400, 400), false},  // taken, then held at the smallest size
        {"100,50,600,199,0", QRect(), false},
        {"x,50,600,450,0", QRect(0, 50, 600, 400), false},
        {"x,50,150,450,0", QRect(), false},  // a part that is no number may make it too small
        {"100,50,600,450,true", QRect(100, 50, 500, 400), false},
        {"100,50,600,450,1", QRect(100, 50, 500, 400), true},
        {"50000,50,50500,450,0", QRect(), false},  // on no screen
        {"", QRect(), false},
    };
    for (const auto& c : cases) {
        Store(QStringLiteral("5501"), QString::fromLatin1(c.Value));
        TComputerWindow* window = Open(1);
        ASSERT_NE(window, nullptr);
        QApplication::processEvents();
        // A refused place leaves the window at its opening size of 440 x 720. The position isn't
        // compared, since it then doesn't come from the table.
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(window->size(), opened.size()) << c.Value;
            EXPECT_FALSE(window->isMaximized()) << c.Value;
        } else if (c.Maximised) {
            EXPECT_TRUE(window->isMaximized()) << c.Value;
            EXPECT_EQ(window->normalGeometry(), c.Expected) << c.Value;
        } else {
            // The test platform keeps a window's frame (2 wide) on the screen.
            EXPECT_EQ(window->size(), c.Expected.size()) << c.Value;
            EXPECT_EQ(window->geometry().y(), c.Expected.y()) << c.Value;
            EXPECT_LE(std::abs(window->geometry().x() - c.Expected.x()), 2) << c.Value;
            EXPECT_FALSE(window->isMaximized()) << c.Value;
        }
        pelidor::testing::ResetComputerWindows();
    }

    // A rectangle partly off its screen is fitted onto it.
    Store(QStringLiteral("5501"), QStringLiteral("%1,50,%2,450,0").arg(screen.right() - 100).arg(screen.right() + 400));
    EXPECT_EQ(Open(1)->geometry(), QRect(screen.left() + screen.width() - 500, 50, 500, 400));
}

// The file holds right and bottom edges, not sizes: 150 + 520 = 670 and 60 + 410 = 470.
TEST_F(ComputerWindowTest, ThePlaceIsTakenOnceAndKeptOnClose)
{
    Store(QStringLiteral("5501"), QStringLiteral("100,50,600,450,0"));
    TComputerWindow* window = Open(1);
    window->setGeometry(150, 60, 520, 410);
    window->hide();
    window->show();  // showing again does not go back to the stored place
    QApplication::processEvents();
    EXPECT_EQ(window->geometry(), QRect(150, 60, 520, 410));
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(Stored(QStringLiteral("5501")), QStringLiteral("150,60,670,470,0"));

    TComputerWindow* lab = Open(7);
    lab->setGeometry(40, 30, 450, 500);
    // No events are processed before the file is read, so the place must be written within close()
    // itself. The other window's key has to survive that write.
    lab->close();
    EXPECT_EQ(Stored(QStringLiteral("id7")), QStringLiteral("40,30,490,530,0"));
    EXPECT_EQ(Stored(QStringLiteral("5501")), QStringLiteral("150,60,670,470,0"));

    // Opened again at its place; a maximised one keeps its normal rectangle with 1.
    window = Open(1);
    EXPECT_EQ(window->geometry(), QRect(150, 60, 520, 410));
    window->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(window->isMaximized());
    window->close();
    // The edges are those of the normal rectangle, not of the full screen, so the window has a
    // size to return to when it is restored.
    EXPECT_EQ(Stored(QStringLiteral("5501")), QStringLiteral("150,60,670,470,1"));
    EXPECT_TRUE(Open(1)->isMaximized());
}

// A folder stands where the ini file should be. The window still opens at its default size, and
// saving on close must not replace the folder or touch what is in it.
TEST_F(ComputerWindowTest, AFileThatCannotBeReadIsLeftAlone)
{
    const QString path = ComputerWindowsFileName();
    ASSERT_TRUE(QDir().mkpath(path));  // exists, cannot be read
    pelidor::test::WriteFileBytes(path + QStringLiteral("/inside.txt"), "kept");
    TComputerWindow* window = Open(1);
    EXPECT_EQ(window->size(), QSize(440, 720));
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(pelidor::test::ReadFileBytes(path + QStringLiteral("/inside.txt")), QByteArray("kept"));
    EXPECT_EQ(ComputerWindowCount(), 0);
}

// The count is checked with no events processed in between, so the windows must be gone from the
// register when the call returns.
TEST_F(ComputerWindowTest, ClosingAllSavesEveryPlaceAndLogsEachWindow)
{
    CloseAllComputerWindows();  // none open: nothing
    EXPECT_EQ(ComputerWindowCount(), 0);
    Open(1)->setGeometry(100, 50, 500, 400);
    Open(7)->setGeometry(200, 80, 450, 420);
    CloseAllComputerWindows();
    EXPECT_EQ(ComputerWindowCount(), 0);
    EXPECT_EQ(ComputerWindowOf(1), nullptr);
    EXPECT_EQ(Stored(QStringLiteral("5501")), QStringLiteral("100,50,600,450,0"));
    EXPECT_EQ(Stored(QStringLiteral("id7")), QStringLiteral("200,80,650,500,0"));
    EXPECT_TRUE(Log().contains("Closing computer window ACME-FRONT-01 - Acme Dental, at "));
    EXPECT_TRUE(Log().contains(", visible, not minimised, on a monitor\r\n")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Closing computer window LAB-PC - Lab, at "));
}

// The change is made in the same Settings object whose address Open passed on, and the call itself
// carries no values. The label found before the call is checked after it, so the panel must show
// the existing label and not build a new one.
TEST_F(ComputerWindowTest, SettingsChangesReachEveryWindow)
{
    TComputerWindow* window = Open(1);
    QWidget* screenConnect = nullptr;
    for (QLabel* label : window->Panel()->findChild<QWidget*>(QStringLiteral("Actions"))->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("ScreenConnect"))
            screenConnect = label;
    ASSERT_NE(screenConnect, nullptr);
    EXPECT_TRUE(screenConnect->isHidden());
    Settings.ScreenConnectServer = QStringLiteral("help.example.org");
    ComputerWindowsSettingsChanged();
    EXPECT_FALSE(screenConnect->isHidden());
}

TEST(StoredPlace, ValueReadsBackAsWritten)
{
    QRect rect;
    // Starts as true so that the false expected below proves the parser has set it.
    bool maximised = true;
    ASSERT_TRUE(ParsePlacement(PlacementText(QRect(-300, 20, 640, 480), false), rect, maximised));
    EXPECT_EQ(rect, QRect(-300, 20, 640, 480));
    EXPECT_FALSE(maximised);
    EXPECT_EQ(PlacementText(QRect(-300, 20, 640, 480), true), QStringLiteral("-300,20,340,500,1"));
    EXPECT_FALSE(ParsePlacement(QStringLiteral("1,2,3,4,1,"), rect, maximised));
    // Right minus left would be 4294967295, more than an int holds, yet the width must come out as
    // 2000000. The height of 9 is accepted, so the lower size limit applied to windows is not part
    // of ParsePlacement.
    ASSERT_TRUE(ParsePlacement(QStringLiteral("-2147483648,0,2147483647,9, 1"), rect, maximised));
    EXPECT_FALSE(maximised);  // only exactly "1"
    EXPECT_EQ(rect.width(), 2000000);
}

// ---- the main window's ways in --------------------------------------------------------------------

namespace {

// Runs the real main form on the local backend with demo data, so the computers come from that
// data and not from a list in the test.
class ComputerWindowMainTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        pelidor::testing::ResetComputerWindows();
        InstallLocalBackend();
        InstallWorkbench();
        TAppSettings settings;
        settings.Load();
        settings.Mode = QStringLiteral("standalone");
        settings.StandaloneData = QStringLiteral("demo");
        settings.ApplyMode();
        // The form is created later and is handed no settings, so they have to be on disk before
        // Open builds it.
        settings.Save();
    }
    void TearDown() override
    {
        // The form goes first, then background work gets up to 5 seconds to end before the shared
        // window state is reset.
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        pelidor::testing::ResetComputerWindows();
        pelidor::test::ResetWindowState();
    }
    // Returns once the store has data and the windows have settled. The page belongs to Form, so
    // the reference must not be used after Form is reset. The wait uses EXPECT because
    // GoogleTest's ASSERT macros need a function that returns void.
    TComputersPage& Open()
    {
        Form = std::make_unique<TMainForm>();
        Form->resize(1200, 760);
        EXPECT_TRUE(WaitUntil([] { return ComputerStore().HasData(); }));
        pelidor::test::SettleWindows();
        return *WorkbenchOf(*Form).Computers;
    }
    std::unique_ptr<TMainForm> Form;
};

}  // namespace

TEST_F(ComputerWindowMainTest, OpenInWindowAndAClickOnTheStatusText)
{
    TComputersPage& page = Open();
    const int id = JInt(ComputerStore().Computers()->At(0), u"id");
    page.Detail()->ShowComputer(id);
    page.Detail()->findChild<QPushButton*>(QStringLiteral("WindowButton"))->click();
    EXPECT_EQ(ComputerWindowCount(), 1);
    ASSERT_NE(ComputerWindowOf(id), nullptr);
    EXPECT_EQ(ComputerWindowOf(id)->Panel()->ComputerId(), id);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("1 computer window open (click here to close it)"));
    EXPECT_EQ(ComputerWindowsOpenText(2), QStringLiteral("2 computer windows open (click here to close them all)"));

    QLabel* status = Form->findChild<QLabel*>(QStringLiteral("StatusText"));
    pelidor::test::ClickMiddle(status);
    QApplication::processEvents();
    EXPECT_EQ(ComputerWindowCount(), 0);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("All computer windows closed."));
    // Replaces the closing message, so that the next click would show if it wrote anything.
    Form->ShowStatus(QStringLiteral("Ready"), false);
    pelidor::test::ClickMiddle(status);  // none open: the click does nothing
    QApplication::processEvents();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Ready"));

    // The tray's row, and a real quit of the main window, close them too.
    OpenComputerWindow(id, &Form->Settings());
    Form->CloseComputerWindows();
    EXPECT_EQ(ComputerWindowCount(), 0);
    OpenComputerWindow(id, &Form->Settings());
    Form->close();
    EXPECT_EQ(ComputerWindowCount(), 0);
}

TEST_F(ComputerWindowMainTest, ADoubleClickInTheListOpensTheWindow)
{
    TComputersPage& page = Open();
    Form->ShowPage(piComputers);
    // The page has its own row order, so the row is looked up by id. A missing id gives -1, which
    // the assertion stops before it is used as an index.
    const int row = int(page.RowIds().indexOf(JInt(ComputerStore().Computers()->At(0), u"id")));
    ASSERT_GE(row, 0);
    QWidget* viewport = page.List()->viewport();
    const QPointF at = QRectF(page.List()->visualRect(page.Model()->index(row, 0))).center();
    // Item views take mouse events on their viewport, and visualRect is in the viewport's
    // coordinates too. The buttons argument is the state after the event, hence none on a release.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // The order in which Qt reports a real double click: the second press arrives as a DblClick.
    // One window at the end shows that the whole sequence opens it once.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(ComputerWindowCount(), 1);
}
