/*
 * Opens the tool windows through OpenToolWindow on a substitute monitor, works them by their own
 * fields, buttons and keys, and compares result lines, status text and stored values with exact
 * expectations. The tools ini file is the state that links one opening to the next: a test writes
 * it before a window opens, or closes a window and reads back what it saved. The speed panel and
 * the stopping of speed tests are reached through hooks shared by the whole program, so a test
 * that sets one must not leave it behind. Pending events are run after opening, closing or
 * resizing, before the outcome is judged.
 */
#include "apps/tools/ToolWindow.h"

#include "app/MainForm.h"
#include "app/shell/MainFormShell.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowPlacement.h"
#include "apps/tools/NumberCalc.h"
#include "apps/tools/ToolPanels.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/Zoom.h"
#include "platform/IniFile.h"
#include "support/OneMonitor.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace pelidor;
using pelidor::test::LocaleScope;

namespace {

class ToolWindowTest : public pelidor::test::EnvTest {
protected:
    void SetUp() override
    {
        SetWindowSystem(std::make_shared<pelidor::test::OneMonitor>());
        // WriteIni opens the file without making its folder, and QFile creates no folders itself,
        // so the folder has to exist before a test starts.
        QDir().mkpath(QFileInfo(ToolsIniPath()).absolutePath());
    }
    void TearDown() override
    {
        // The hooks are cleared before the windows are closed: closing all calls the shutdown
        // hook, and the functions a test puts there capture its local variables by reference,
        // which are gone by now.
        ShutdownSpeedTestsHook() = nullptr;
        BuildSpeedHook() = nullptr;
        CloseAllToolWindows();
        // Last, so that the windows close on the same monitor they were opened on.
        SetWindowSystem(nullptr);
    }

    // Replaces the whole file, since WriteOnly empties an existing one. A failed open ends only
    // this helper, not the calling test. Call it before Open, so that the window finds these
    // values when it loads.
    static void WriteIni(const QString& text)
    {
        QFile file(ToolsIniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    static QString Stored(const QString& section, const QString& key)
    {
        return IniFile(ToolsIniPath()).ReadString(section, key, QStringLiteral("<none>"));
    }
    // Passes the key on as given, so tests can try other spellings. A failed opening is recorded
    // but does not stop the test, and the result can then be null.
    static TToolWindow* Open(const QString& key)
    {
        EXPECT_TRUE(OpenToolWindow(key));
        QApplication::processEvents();
        return FindToolWindow(key);
    }
    // Counts window objects, hidden ones included. A count of 0 therefore means that closed
    // windows have been destroyed, not just taken off the screen.
    static int OpenCount()
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<TToolWindow*>(widget) != nullptr;
        return count;
    }
    // Sends the key straight to the widget, so the test does not need the window to be active or
    // the widget to have the focus. The events run afterwards let a close that the key started
    // finish.
    static void Press(QWidget* widget, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QApplication::processEvents();
    }
    // Name and value of every result line, "name = value".
    static QStringList Lines(TToolWindow* window)
    {
        QStringList lines;
        for (const QString& line : window->ResultLinesText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line;
        return lines;
    }
};

// A speed panel that remembers what the window gives it.
class FakeSpeedPanel : public QWidget, public IToolSpeedPanel {
public:
    using QWidget::QWidget;
    bool Local() const override { return FLocal; }
    void SetLocal(bool local) override { FLocal = local; }
    QString Host() const override { return FHost; }
    void SetHost(const QString& host) override { FHost = host; }
    void FocusFirst() override {}
    // Starts as false, so that a true value after opening can only have come from the window
    // calling SetLocal.
    bool FLocal = false;
    QString FHost;
};

}  // namespace

// Keys are matched without regard to case: "Speed" and "SPEED" both lead to the window whose own
// key is "speed". The count of 1 at the end shows that neither the second request nor the unknown
// key created another window.
TEST_F(ToolWindowTest, OneWindowPerToolAndUnknownKeysOpenNothing)
{
    TToolWindow* speed = Open(QStringLiteral("Speed"));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->Key(), QStringLiteral("speed"));
    EXPECT_TRUE(speed->windowTitle() == QStringLiteral("Speed test - Pelidorion"));
    EXPECT_TRUE(OpenToolWindow(QStringLiteral("SPEED")));
    EXPECT_EQ(FindToolWindow(QStringLiteral("speed")), speed);
    EXPECT_FALSE(OpenToolWindow(QStringLiteral("calc")));
    EXPECT_EQ(OpenCount(), 1);
    // Without its panel the speed window shows only its intro.
    ASSERT_NE(speed->Intro(), nullptr);
    EXPECT_TRUE(speed->Intro()->text().contains(QStringLiteral("\"Let other computers test against this one\" on.")));
}

TEST_F(ToolWindowTest, WindowsCascadeFromTheMainWindow)
{
    {
        TMainForm main;
        main.move(100, 100);
        // The first window stands 150 right of and 110 below the main window's corner: 100 + 150 =
        // 250 and 100 + 110 = 210. The next one is moved by a further 30 each way, to 280 and 240.
        EXPECT_EQ(Open(QStringLiteral("subnet"))->pos(), QPoint(250, 210));
        EXPECT_EQ(Open(QStringLiteral("numbers"))->pos(), QPoint(280, 240));
        CloseAllToolWindows();
    }
    // Outside the inner block, so the main window is already destroyed when the window state is
    // reset.
    pelidor::test::ResetWindowState();
}

TEST_F(ToolWindowTest, StoredPlacesApplyOnlyWhenTheRuleAllows)
{
    // A place is left, top, right, bottom and a flag for maximized. The subnet entry is thus 100 -
    // 10 = 90 wide and 90 high, too small to be used, while the numbers entry is large enough and
    // maximized.
    WriteIni(QStringLiteral("[Places]\nsubnet=10,10,100,100,0\nnumbers=10,10,900,700,1\n"));
    TToolWindow* subnet = Open(QStringLiteral("subnet"));
    EXPECT_NE(subnet->size(), QSize(90, 90));
    EXPECT_FALSE(IsFormMaximized(subnet));
    TToolWindow* numbers = Open(QStringLiteral("numbers"));
    EXPECT_TRUE(IsFormMaximized(numbers));
    TPlaceRect rect;
    bool maximized = false;
    // While a window is maximized its normal placement is the rectangle it returns to. It must
    // still be the stored one, or closing would overwrite the user's place with the size of the
    // screen.
    ASSERT_TRUE(GetNormalPlacement(numbers, rect, maximized));
    EXPECT_EQ(rect, (TPlaceRect{10, 10, 900, 700}));
    numbers->close();
    QApplication::processEvents();
    EXPECT_EQ(Stored(QStringLiteral("Places"), QStringLiteral("numbers")), QStringLiteral("10,10,900,700,1"));
}

TEST_F(ToolWindowTest, EscapeSavesWhatWasTypedAndTheNextOpeningShowsIt)
{
    TToolWindow* window = Open(QStringLiteral("subnet"));
    EXPECT_EQ(window->Subnet()->Addr->text(), QStringLiteral("192.168.1.10/24"));  // the default
    window->Subnet()->Addr->setText(QStringLiteral("  10.0.0.5/8"));
    window->Subnet()->Split->setText(QStringLiteral("/12"));
    // Escape is given to the address field, where the typing happens, and has to close the whole
    // window from there.
    Press(window->Subnet()->Addr, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(FindToolWindow(QStringLiteral("subnet")), nullptr);
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(Stored(QStringLiteral("subnet"), QStringLiteral("Split")), QStringLiteral("/12"));
    EXPECT_NE(Stored(QStringLiteral("Places"), QStringLiteral("subnet")), QStringLiteral("<none>"));

    // The first window has been destroyed, so the pointer must be fetched again before any field
    // is used.
    window = Open(QStringLiteral("subnet"));
    EXPECT_EQ(window->Subnet()->Addr->text().trimmed(), QStringLiteral("10.0.0.5/8"));
    EXPECT_EQ(window->Subnet()->Split->text(), QStringLiteral("/12"));
    // Without an active window Qt reports no focus widget at all, so that case is accepted too.
    // What fails is the focus being on some other widget.
    EXPECT_TRUE(window->Subnet()->Addr->hasFocus() || !QApplication::focusWidget());
}

TEST_F(ToolWindowTest, StayOnTopIsWrittenAtOnce)
{
    TToolWindow* window = Open(QStringLiteral("units"));
    EXPECT_FALSE(window->OnTopBox()->isChecked());
    window->OnTopBox()->setChecked(true);
    // Read while the window is still open, so the value must have been written by the tick itself
    // and not by the saving on close.
    EXPECT_EQ(Stored(QStringLiteral("units"), QStringLiteral("OnTop")), QStringLiteral("1"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->StatusText(), QStringLiteral("This window now stays in front of other windows."));
    window->close();
    QApplication::processEvents();
    window = Open(QStringLiteral("units"));
    EXPECT_TRUE(window->OnTopBox()->isChecked());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ToolWindowTest, ClosingAllSavesEveryWindowAndStopsTheSpeedTests)
{
    QList<int> waits;
    ShutdownSpeedTestsHook() = [&waits](int ms) { waits << ms; };
    CloseAllToolWindows();
    // Nothing is open yet, and still the hook is called: stopping the speed tests, with 3000 ms to
    // wait, does not depend on there being a window.
    EXPECT_EQ(waits, QList<int>({3000}));

    FakeSpeedPanel* panel = nullptr;
    // Must be set before the speed window opens, because the panel is built during opening. The
    // body is the panel's parent and deletes it with the window, so the pointer must not be used
    // once the windows are closed.
    BuildSpeedHook() = [&panel](TToolWindow&, QWidget* body) {
        panel = new FakeSpeedPanel(body);
        return panel;
    };
    WriteIni(QStringLiteral("[speed]\nMode=local\nHost=partner.lan\n"));
    Open(QStringLiteral("speed"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Local());
    EXPECT_EQ(panel->Host(), QStringLiteral("partner.lan"));
    // Both values are changed from what the file held, so finding the new ones there later proves
    // that they were read back from the panel on closing.
    panel->SetLocal(false);
    panel->SetHost(QStringLiteral("other"));
    Open(QStringLiteral("numbers"))->Numbers()->Expr->setText(QStringLiteral("0x10"));

    // The main window's quit runs the hook the tool windows install.
    InstallToolWindows();
    CloseAllToolWindowsHook()();
    // TearDown does not clear this hook, so the test that installed it does.
    CloseAllToolWindowsHook() = nullptr;
    EXPECT_EQ(OpenCount(), 0);
    // The second entry comes from the close through the hook: one call for each closing of all
    // windows, not one for each window.
    EXPECT_EQ(waits, QList<int>({3000, 3000}));
    EXPECT_EQ(Stored(QStringLiteral("speed"), QStringLiteral("Mode")), QStringLiteral("internet"));
    EXPECT_EQ(Stored(QStringLiteral("speed"), QStringLiteral("Host")), QStringLiteral("other"));
    EXPECT_EQ(Stored(QStringLiteral("numbers"), QStringLiteral("Text")), QStringLiteral("0x10"));
    EXPECT_NE(Stored(QStringLiteral("Places"), QStringLiteral("speed")), QStringLiteral("<none>"));
}

TEST_F(ToolWindowTest, AnUnreadableFileGivesTheDefaultsAndStays)
{
    // A folder where the file should be: it exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(ToolsIniPath()));
    // The file inside makes the folder non-empty. If saving cleared the path to put a real ini
    // file there, this file would vanish, which the last check would notice.
    QFile inside(ToolsIniPath() + QStringLiteral("/keep"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    TToolWindow* window = Open(QStringLiteral("numbers"));
    EXPECT_EQ(window->Numbers()->Expr->text(), QStringLiteral("255"));
    EXPECT_EQ(window->Numbers()->Bits, 32);
    // Ticking the box and closing the window are both moments at which values are saved. Neither
    // may fail hard or replace the folder.
    window->OnTopBox()->setChecked(true);
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo(ToolsIniPath()).isDir());
    EXPECT_TRUE(QFileInfo::exists(ToolsIniPath() + QStringLiteral("/keep")));
}

TEST_F(ToolWindowTest, WritingKeepsTheOtherLinesOfTheFile)
{
    WriteIni(QStringLiteral("; mine\n[units]\nOther=kept\n"));
    WriteToolValues(QStringLiteral("units"), {QStringLiteral("Amount")}, {QStringLiteral("1,5 ")});
    // Reads the raw text instead of asking for keys, because a comment line such as "; mine" can
    // be seen only that way.
    const QString text = QString::fromUtf8([] {
        QFile file(ToolsIniPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    EXPECT_TRUE(text.contains(QStringLiteral("; mine")));
    EXPECT_TRUE(text.contains(QStringLiteral("Other=kept")));
    EXPECT_TRUE(text.contains(QStringLiteral("Amount=1,5")));
    EXPECT_EQ(ReadToolValue(QStringLiteral("units"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(ToolWindowTest, SubnetPanelWorksAsTheTechnicianTypes)
{
    // The expected counts carry commas between thousands, so the locale is fixed and does not come
    // from the computer running the test.
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    TToolWindow* window = Open(QStringLiteral("subnet"));
    // A reference into the window's own fields, good only while that window exists.
    TToolWindow::TSubnetFields& f = *window->Subnet();

    f.Addr->setText(QStringLiteral("192.168.1.10"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("No network size typed: /24 (255.255.255.0) is used. Type /16, /22... "
                                                   "after the address for another size."));
    EXPECT_EQ(Lines(window).first(), QStringLiteral("Network 192.168.1.0/24"));

    // A /31 holds just two addresses, here .10 and .11. Both count as usable and there is no
    // broadcast line, unlike larger networks, where the first and last address are set apart.
    f.Addr->setText(QStringLiteral("192.168.1.10/31"));
    QStringList lines = Lines(window);
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Broadcast")));
    EXPECT_TRUE(lines.contains(QStringLiteral("First usable 192.168.1.10")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Last usable 192.168.1.11")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Usable addresses 2")));
    EXPECT_EQ(window->StatusText(), QString());

    // The largest case: 2^32 = 4,294,967,296 addresses, one more than 32 unsigned bits can hold,
    // so the count needs a wider type. Taking off network and broadcast address leaves
    // 4,294,967,294.
    f.Addr->setText(QStringLiteral("0.0.0.0/0"));
    lines = Lines(window);
    EXPECT_TRUE(lines.contains(QStringLiteral("All addresses 4,294,967,296")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Usable addresses 4,294,967,294")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Reverse DNS zone 0.in-addr.arpa")));
    EXPECT_EQ(f.BiggerBtn->text(), QStringLiteral("Bigger network (/0)"));
    EXPECT_FALSE(f.BiggerBtn->isEnabled());
    // The copied value has no thousands separators, so it can be pasted as a number. The position
    // in the list serves as the row to copy.
    EXPECT_EQ(window->ResultCopyText(lines.indexOf(QStringLiteral("All addresses 4,294,967,296"))),
              QStringLiteral("4294967296"));

    f.Addr->setText(QStringLiteral("192.168.1.10/32"));
    EXPECT_EQ(f.SmallerBtn->text(), QStringLiteral("Smaller network (/32)"));
    EXPECT_FALSE(f.SmallerBtn->isEnabled());

    f.Addr->setText(QStringLiteral("192.168.1.10/24"));
    f.SmallerBtn->click();
    EXPECT_EQ(f.Addr->text(), QStringLiteral("192.168.1.10/25"));  // the typed address stays

    f.Addr->setText(QStringLiteral("192.168.1.0/24"));
    f.Check->setText(QStringLiteral("192.168.2.1"));
    // Three spellings of the same size: with slash, bare, and as a netmask with 26 bits set. From
    // /24 to /26 are 2 bits, so 4 networks of 64 addresses, 62 of them usable.
    for (const char* size : {"/26", "26", "255.255.255.192"}) {
        f.Split->setText(QString::fromLatin1(size));
        lines = Lines(window);
        EXPECT_TRUE(lines.contains(QStringLiteral("Is it in the network? No, 192.168.2.1 is outside 192.168.1.0/24")));
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines.mid(lines.size() - 5),
                  QStringList({"Split 4 networks of /26 (62 usable addresses each)",
                               "192.168.1.0/26 192.168.1.1 to 192.168.1.62", "192.168.1.64/26 192.168.1.65 to 192.168.1.126",
                               "192.168.1.128/26 192.168.1.129 to 192.168.1.190",
                               "192.168.1.192/26 192.168.1.193 to 192.168.1.254"}))
            << size;
    }
    // A mask with its bits at the low end is not taken as a split size. The hint names the range
    // that fits, from the network's own size down to a single address.
    f.Split->setText(QStringLiteral("0.0.0.63"));
    EXPECT_EQ(Lines(window).last(), QStringLiteral("Split Type a size from /24 to /32"));

    f.Addr->setText(QStringLiteral("10.0.0.0/8"));
    f.Check->clear();
    f.Split->setText(QStringLiteral("/24"));
    lines = Lines(window);
    // From /8 to /24 are 16 bits, so 65,536 networks, of which 256 are listed. With 14 lines about
    // the network and 1 heading that makes 271 lines, the number "Copy all" reports below.
    EXPECT_EQ(lines.size(), 14 + 1 + 256);
    EXPECT_EQ(lines[14], QStringLiteral("Split 65,536 networks of /24 (254 usable addresses each), the first 256 shown"));

    window->ToolResultClick(0);
    EXPECT_EQ(window->StatusText(), QStringLiteral("Copied 10.0.0.0/8"));
    QPushButton* copyAll = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Copy all"))
            copyAll = button;
    ASSERT_NE(copyAll, nullptr);
    copyAll->click();
    EXPECT_EQ(window->StatusText(), QStringLiteral("Copied 271 lines."));
    EXPECT_EQ(ClipboardText(), window->ResultLinesText());
    EXPECT_TRUE(window->ResultLinesText().startsWith(QStringLiteral("Network 10.0.0.0/8\r\nNetmask 255.0.0.0\r\n")));

    // An address that cannot be read removes the old results and disables the button, so nothing
    // on view belongs to an earlier input. The message quotes the address without its size.
    f.Addr->setText(QStringLiteral("1.2.3/24"));
    EXPECT_EQ(window->Results()->count(), 0);
    EXPECT_FALSE(f.SmallerBtn->isEnabled());
    EXPECT_TRUE(window->StatusText().startsWith(QStringLiteral("\"1.2.3\" is not an IPv4 address")));
}

TEST_F(ToolWindowTest, NumberPanelRewritesPlainTextsOnABaseChange)
{
    TToolWindow* window = Open(QStringLiteral("numbers"));
    TToolWindow::TNumberFields& f = *window->Numbers();
    EXPECT_EQ(Lines(window).mid(0, 4), QStringList({"Decimal 255", "Hex 0000 00FF",
                                                    "Binary 0000 0000 0000 0000 0000 0000 1111 1111", "Octal 377"}));
    f.BaseBtns[nbHex]->click();
    EXPECT_EQ(f.Expr->text(), QStringLiteral("FF"));
    EXPECT_EQ(f.Base, int(nbHex));
    EXPECT_TRUE(f.BaseBtns[nbHex]->isChecked());
    EXPECT_FALSE(f.BaseBtns[nbDec]->isChecked());
    f.BaseBtns[nbDec]->click();
    // At 32 bits -1 has every bit set, so its hex text is eight times F without a sign.
    f.Expr->setText(QStringLiteral("-1"));
    f.BaseBtns[nbHex]->click();
    EXPECT_EQ(f.Expr->text(), QStringLiteral("FFFFFFFF"));
    f.BaseBtns[nbDec]->click();
    f.Expr->setText(QStringLiteral("0x10 * 10"));
    // Only a lone number is rewritten for the new base. An expression keeps its text and is read
    // anew: 0x10 keeps its prefix and stays 16, 10 becomes 2, and the product is 32.
    f.BaseBtns[nbBin]->click();
    EXPECT_EQ(f.Expr->text(), QStringLiteral("0x10 * 10"));  // not a plain text: it stays
    ASSERT_GT(window->Results()->count(), 0);
    EXPECT_EQ(Lines(window).first(), QStringLiteral("Decimal 32"));  // 10 is now binary

    f.BaseBtns[nbDec]->click();
    f.BitBtns[0]->click();  // 8 bits
    // 300 is 256 + 44, so the last 8 bits hold 44, which is 2C in hex.
    f.Expr->setText(QStringLiteral("300"));
    EXPECT_EQ(Lines(window).mid(0, 2), QStringList({"Decimal 44", "Hex 2C"}));
    EXPECT_EQ(window->StatusText(),
              QStringLiteral("The result does not fit in 8 bits: only its last 8 bits are shown. Pick a bigger size."));
    // 200 fits in 8 bits but sets the top one, so the signed reading is 200 - 256 = -56. A second
    // line then gives the unsigned value, and no warning about the size appears.
    f.Expr->setText(QStringLiteral("200"));
    EXPECT_EQ(Lines(window).mid(0, 2), QStringList({"Decimal -56", "Decimal, unsigned 200"}));
    EXPECT_EQ(window->StatusText(), QString());
    f.Expr->setText(QStringLiteral("65"));
    ASSERT_GT(window->Results()->count(), 0);
    EXPECT_EQ(Lines(window).last(), QStringLiteral("Character \"A\""));
    EXPECT_EQ(window->ResultCopyText(window->Results()->count() - 1), QStringLiteral("A"));
    // 127 is a control character with nothing to show, so the character line is left out.
    f.Expr->setText(QStringLiteral("127"));
    EXPECT_FALSE(Lines(window).last().startsWith(QStringLiteral("Character")));
    f.Expr->setText(QStringLiteral("1 +"));
    EXPECT_EQ(window->Results()->count(), 0);
    EXPECT_EQ(window->StatusText(), QStringLiteral("A number is missing at the end."));
}

TEST_F(ToolWindowTest, NumberSizeRowMovesBelowTheBasesWhenNarrow)
{
    TToolWindow* window = Open(QStringLiteral("numbers"));
    TToolWindow::TNumberFields& f = *window->Numbers();
    window->resize(900, 520);
    // The rows are rearranged in answer to events, so these have to run before the parent is
    // looked at.
    QApplication::processEvents();
    EXPECT_EQ(f.SizeBox->parentWidget(), f.BaseRow);
    EXPECT_TRUE(f.SizeRow->isHidden());
    window->resize(500, 520);
    QApplication::processEvents();
    EXPECT_EQ(f.SizeBox->parentWidget(), f.SizeRow);
    EXPECT_FALSE(f.SizeRow->isHidden());
    // Qt hides a widget when its parent changes. The size box must be shown again after the move,
    // or it would sit in the right row unseen.
    EXPECT_TRUE(f.SizeBox->isVisible());
    window->resize(900, 520);
    QApplication::processEvents();
    EXPECT_EQ(f.SizeBox->parentWidget(), f.BaseRow);
    EXPECT_TRUE(f.SizeRow->isHidden());
}

TEST_F(ToolWindowTest, UnitsPanelFallsBackToTheCategorysFirstUnit)
{
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Unit 40 belongs to temperature, not to category 0, so the stored pair does not fit together
    // and the panel takes the category's first unit, 0. The amount is kept.
    WriteIni(QStringLiteral("[units]\nCategory=0\nFrom=40\nAmount=1.5\n"));
    TToolWindow* window = Open(QStringLiteral("units"));
    TToolWindow::TUnitsFields& f = *window->Units();
    EXPECT_EQ(f.From, 0);
    EXPECT_EQ(f.FromList->currentItem()->text(), QStringLiteral("Millimetres (mm)"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("1.5 mm is:"));
    EXPECT_EQ(window->Results()->count(), 10);

    f.FromList->setCurrentRow(3);  // kilometres
    EXPECT_EQ(window->StatusText(), QStringLiteral("1.5 km is:"));
    EXPECT_EQ(Lines(window)[2], QStringLiteral("Metres 1,500 m"));
    EXPECT_EQ(window->ResultCopyText(2), QStringLiteral("1500"));

    f.Cats->setCurrentRow(4);  // temperature
    // From is a row of the whole unit table, not of the visible list: the first temperature unit
    // is 40 although it stands at the top. The same number goes into the file on closing.
    EXPECT_EQ(f.From, 40);
    f.Amount->setText(QStringLiteral("-40"));
    EXPECT_EQ(Lines(window), QStringList({"Celsius -40 °C", "Fahrenheit -40 °F", "Kelvin 233.15 K"}));

    f.Amount->setText(QStringLiteral("1.2.3"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("\"1.2.3\" is not a number."));
    EXPECT_EQ(window->Results()->count(), 0);
    // Blanks alone count as nothing typed and get a prompt, not the complaint that the text is no
    // number.
    f.Amount->setText(QStringLiteral("  "));
    EXPECT_EQ(window->StatusText(), QStringLiteral("Type an amount."));

    window->close();
    QApplication::processEvents();
    EXPECT_EQ(Stored(QStringLiteral("units"), QStringLiteral("Category")), QStringLiteral("4"));
    EXPECT_EQ(Stored(QStringLiteral("units"), QStringLiteral("From")), QStringLiteral("40"));
}
