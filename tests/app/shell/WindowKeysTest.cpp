/*
 * Checks the window-wide key and mouse rules by sending made-up Qt events to real controls, then
 * looking at focus, page, menu and log. The tests run either on a plain main window or on the
 * sample window, whose Computers page has a list, a search box and a panel to press on. Since
 * focus exists only in an active window, each window is brought to the front first. The
 * diagnostics report and its helpers for describing controls are checked as text. Hooks and window
 * state are shared by the whole process, so the plain fixture clears them before and after each
 * test.
 */
#include "app/shell/WindowKeys.h"

#include "app/shell/Diagnostics.h"
#include "app/MainForm.h"
#include "app/menus/PopupMenu.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"
#include "workbench/SampleWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace pelidor;
using namespace pelidor::test;

namespace {

// Sends only the press, without a release, and handles it before returning. The result is the
// event's accepted flag, not what sendEvent returns.
bool SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    return press.isAccepted();
}

void Press(QWidget* target, Qt::MouseButton button, const QPoint& at)
{
    // Gives each press a timestamp of its own, 1001 for the first and one more for each that
    // follows, so two presses are not taken for the same one.
    static quint64 time = 1000;
    // Carries the place both within the target and on the screen, so rules that work with screen
    // positions see the same spot as the control.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)), button, button,
                      Qt::NoModifier);
    press.setTimestamp(++time);
    QApplication::sendEvent(target, &press);
}

void MakeActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    // Activation arrives as an event; until it is handled, setFocus in this window need not show
    // up in QApplication::focusWidget.
    QApplication::processEvents();
}

QStringList LogLines(const TempEnv& env)
{
    const QString text = QString::fromUtf8(ReadFileBytes(env.ConfigFolder() + QStringLiteral("/pelidor.log")));
    QStringList lines;
    // A line counts as stamped when it is longer than 21 characters, starts with a digit and has a
    // colon at index 13; then its first 21 characters are cut. Other lines stay whole, which keeps
    // the later lines of a multi-line entry readable.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines << (line.size() > 21 && line.at(0).isDigit() && line.at(13) == QLatin1Char(':') ? line.mid(21) : line);
    return lines;
}

// A plain main window, shown and in front, with the window-wide hooks cleared around it.
class WindowKeysTest : public EnvTest {
protected:
    void SetUp() override
    {
        ResetWindowState();
        // Cleared before the form is built, so hooks left by an earlier test cannot act on this
        // one.
        WindowKeyHooks() = TWindowKeyHooks();
        Form = std::make_unique<TMainForm>();
        Form->resize(1000, 700);
        MakeActive(Form.get());
    }
    void TearDown() override
    {
        // The form goes before the wait, so it can start no further work once the count has
        // reached zero. A job still running would reach into the next test.
        Form.reset();
        WaitUntil([] { return BackgroundWorkCount() == 0; }, 5000);
        WindowKeyHooks() = TWindowKeyHooks();
        ResetWindowState();
    }
    std::unique_ptr<TMainForm> Form;
};

class WindowKeysSampleTest : public SampleWindowTest {};

}  // namespace

TEST_F(WindowKeysSampleTest, TypedLettersGoToTheSearchUnlessANoteBoxHasTheFocus)
{
    TComputersPage& page = OpenSample();
    Form->ShowPage(piComputers);
    MakeActive(Form.get());
    // The note box is a child of the page, so it sits where typed letters would otherwise go to
    // the search.
    auto* note = new QPlainTextEdit(&page);
    note->show();
    QListView* list = page.List();
    list->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), list);

    EXPECT_TRUE(SendKey(list, Qt::Key_K, Qt::NoModifier, QStringLiteral("k")));
    EXPECT_EQ(page.Search()->text(), QStringLiteral("k"));
    // The first letter also moves the focus, so the letters after it go straight into the search
    // box.
    EXPECT_EQ(QApplication::focusWidget(), page.Search());

    note->setFocus();
    SendKey(note, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(page.Search()->text(), QStringLiteral("k"));

    // AltGr (Ctrl and Alt together, or the group switch of X11) still types; Ctrl alone not.
    struct Case {
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        QString Search;
    } cases[] = {
        {Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"), QStringLiteral("k@")},
        {Qt::GroupSwitchModifier, QStringLiteral("e"), QStringLiteral("k@e")},
        {Qt::ControlModifier, QStringLiteral("a"), QStringLiteral("k@e")},
        {Qt::AltModifier, QStringLiteral("b"), QStringLiteral("k@e")},
    };
    for (const Case& c : cases) {
        // A letter that went to the search took the focus along, so each round puts it back on the
        // list.
        list->setFocus();
        // The key code says nothing here, so only the modifiers and the text can decide.
        SendKey(list, Qt::Key_unknown, c.Modifiers, c.Text);
        EXPECT_EQ(page.Search()->text(), c.Search) << c.Text.toStdString();
    }
    // Not while the popup menu shows.
    ShowTextMenu(*Form, {QStringLiteral("One")}, {[] {}}, QPointF(600, 300));
    list->setFocus();
    SendKey(list, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    EXPECT_EQ(page.Search()->text(), QStringLiteral("k@e"));
    CloseMenu(*Form);
}

TEST_F(WindowKeysTest, CtrlTabWalksTheUsablePagesInMenuOrder)
{
    // The pages form a ring. With the office area it is Apps, Documents, Settings and back to
    // Apps, so going back from Apps wraps to Settings. Standalone mode wraps between Settings and
    // Today.
    struct Case {
        const char* Areas;  // null: Standalone mode
        int From;
        bool Back;
        int To;
    } cases[] = {
        {nullptr, piSettings, false, piToday},
        {nullptr, piToday, true, piSettings},
        {nullptr, piToday, false, PageAtMenuPosition(1)},
        {"office", piApps, false, piDocuments},  // Server mode with the office area only
        {"office", piDocuments, false, piSettings},
        {"office", piSettings, false, piApps},
        {"office", piApps, true, piSettings},
    };
    for (const Case& c : cases) {
        TAppSettings& settings = Form->Settings();
        settings.Mode = c.Areas ? QStringLiteral("server") : QStringLiteral("standalone");
        // Takes no argument and so works from the settings as they stand; Mode has to be set
        // before it.
        settings.ApplyMode();
        settings.ServerUrl = QStringLiteral("http://127.0.0.1:9");
        settings.ServerAreas = c.Areas ? QString::fromLatin1(c.Areas) : QString();
        // The rows share one form, so each sets all the values it depends on; one left over from
        // the row before could change the pages that count as usable.
        settings.ServerAdmin = false;
        EXPECT_EQ(TWindowKeys::NextUsablePage(*Form, c.From, c.Back), c.To) << c.From << " " << c.Back;
    }
    // The key itself.
    Form->Settings().Mode = QStringLiteral("standalone");
    // The last row left Server mode behind, where Settings is followed by Apps and not by Today.
    Form->Settings().ApplyMode();
    Form->ShowPage(piSettings);
    QApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    // The key goes to the focused control, as from a real keyboard, or to the form when nothing
    // has the focus.
    EXPECT_TRUE(SendKey(focused ? focused : Form.get(), Qt::Key_Tab, Qt::ControlModifier));
    QApplication::processEvents();
    EXPECT_EQ(Form->Tabs()->currentIndex(), int(piToday));
}

TEST_F(WindowKeysTest, ARightPressOutsideAnOpenMenuClosesItAndReachesWhatLiesBelow)
{
    // A row that opens its own menu on a right press.
    class Row : public QWidget {
    public:
        using QWidget::QWidget;
        int RightPresses = 0;
        // Adds one for a right press and nothing for another button, as the comparison gives 1 or
        // 0.
        void mousePressEvent(QMouseEvent* event) override { RightPresses += event->button() == Qt::RightButton; }
    };
    auto* row = new Row(Form->Body());
    row->setGeometry(0, 0, 200, 200);
    row->show();
    // On top of its siblings, so the lookup by screen position finds the row and not a page
    // control in the same place.
    row->raise();
    // Looks up the control under the point first, as the window system does for a real press. A
    // failed assertion leaves only this lambda; the test itself goes on.
    const auto pressAt = [](const QPoint& global) {
        QWidget* target = QApplication::widgetAt(global);
        ASSERT_NE(target, nullptr);
        Press(target, Qt::RightButton, target->mapFromGlobal(global));
    };
    ShowTextMenu(*Form, {QStringLiteral("One"), QStringLiteral("Two")}, {[] {}, [] {}}, QPointF(600, 300));
    ASSERT_TRUE(MenuShown(*Form));
    QWidget* panel = MenuWidgetsOf(*Form).Panel;
    pressAt(panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2)));  // inside: nothing
    EXPECT_TRUE(MenuShown(*Form));
    pressAt(row->mapToGlobal(QPoint(100, 100)));  // outside: the menu closes and the row gets the press
    EXPECT_FALSE(MenuShown(*Form));
    EXPECT_EQ(row->RightPresses, 1);

    // Esc closes an open menu.
    ShowTextMenu(*Form, {QStringLiteral("One")}, {[] {}}, QPointF(600, 300));
    ASSERT_TRUE(MenuShown(*Form));
    SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : Form.get(), Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(MenuShown(*Form));
}

TEST_F(WindowKeysTest, ALeftPressOnAPageButtonLogsAndLeavesThatButtonPressed)
{
    QPushButton* apps = Form->MenuButtons().value(piApps);
    ASSERT_NE(apps, nullptr);
    ClickMiddle(apps);
    QApplication::processEvents();
    EXPECT_EQ(Form->Tabs()->currentIndex(), int(piApps));
    // The press is logged once, and before the page changes: the line still names Today as the
    // page shown although the click leads to Apps.
    const QStringList pressed = LogLines(Env).filter(QStringLiteral("Menu: "));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_TRUE(pressed.first().startsWith(QStringLiteral("Menu: Apps pressed (mouse held by nothing, focus on ")));
    EXPECT_TRUE(pressed.first().endsWith(QStringLiteral(", page shown Today)")));
    // The list of menu buttons can hold null entries, which are skipped. Of the others just the
    // Apps button may be checked, so the one pressed before must have come up again.
    for (int i = 0; i < Form->MenuButtons().size(); ++i)
        if (QPushButton* b = Form->MenuButtons().at(i)) {
            EXPECT_EQ(b->isChecked(), i == piApps) << i;
        }
}

TEST_F(WindowKeysTest, APressThatDropsTheFocusGivesItBack)
{
    // A control that lets go of the keyboard when pressed, as a bare area can.
    class Dropper : public QWidget {
    public:
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent*) override
        {
            if (QWidget* focused = window()->focusWidget())
                focused->clearFocus();
        }
    };
    // Both controls go on the page that is showing; on a hidden page the edit could not take the
    // focus.
    QWidget* page = Form->Tabs()->currentWidget();
    auto* edit = new QLineEdit(page);
    auto* dropper = new Dropper(page);
    dropper->setGeometry(0, 60, 40, 40);
    edit->move(100, 60);
    edit->show();
    dropper->show();
    dropper->raise();
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    Press(dropper, Qt::LeftButton, QPoint(5, 5));
    // The focus is looked at only after pending events have run, so a repair that is queued during
    // the press counts as well.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(LogLines(Env).filter(QStringLiteral("Keyboard: ")),
              QStringList{QStringLiteral(
                  "Keyboard: a press on the bare window left no control with the keyboard; giving it back to QLineEdit.")});
}

TEST_F(WindowKeysTest, CtrlAltKeysAreLoggedButNeverFromAPasswordBox)
{
    auto* edit = new QLineEdit(Form->Body());
    edit->show();
    edit->setFocus();
    SendKey(edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // The same box is switched over, so only the echo mode differs between the two presses. The K
    // is logged and the P leaves no line, which keeps keys pressed in a password box out of the
    // log.
    edit->setEchoMode(QLineEdit::Password);
    SendKey(edit, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(LogLines(Env).filter(QStringLiteral("Keys Ctrl+Alt+")),
              QStringList{QStringLiteral("Keys Ctrl+Alt+K reached Pelidorion: no other program took them as its hotkey.")});
}

TEST_F(WindowKeysTest, CtrlShiftF12WritesOneDiagnosticsEntry)
{
    auto* edit = new QLineEdit(Form->Body());
    edit->setObjectName(QStringLiteral("box"));
    edit->show();
    edit->setFocus();
    // The report starts with the pointer's place in the window, so the pointer is put on a known
    // spot first.
    QCursor::setPos(Form->mapToGlobal(QPoint(300, 300)));
    // Starting the window may have logged lines of its own; only those after this count belong to
    // the report.
    const qsizetype before = LogLines(Env).size();
    EXPECT_TRUE(SendKey(edit, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Diagnostics written to pelidor.log"));
    const QStringList lines = LogLines(Env).mid(before);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("DIAGNOSTICS (version 0.1.255-R), mouse at 300,300 in the window")));
    // The blocks in their order, in one entry (only its first line carries a time).
    const char* const blocks[] = {"Keyboard focus: QLineEdit \"box\" [", "Mouse held by: nothing",
                                  "A click here would land on: ", "Every shown control of the main window",
                                  "Forms of the app:", "Main form: at ", "Main window: ", "Self-check: ",
                                  "Monitors as the window system sees them:", "Monitors as Qt remembers them: ",
                                  "Grid test over the main window", "Mouse pointer at screen ",
                                  "Leftover windows the watchdog would hide: "};
    qsizetype at = 0;
    for (const char* block : blocks) {
        // Each search starts one line after the last hit, so the blocks must come in this order
        // and on lines of their own. When one is missing the search ends past the last line and
        // the blocks after it fail too; the first failure is the one to look at.
        qsizetype found = at + 1;
        while (found < lines.size() && !lines.at(found).startsWith(QLatin1String(block)))
            ++found;
        EXPECT_LT(found, lines.size()) << block;
        at = found;
    }
    const QString text = QString::fromUtf8(ReadFileBytes(Env.ConfigFolder() + QStringLiteral("/pelidor.log")));
    // Counted in the whole file, so a key press handled twice on its way would show up as a second
    // entry.
    EXPECT_EQ(text.count(QStringLiteral("DIAGNOSTICS")), 1);
}

TEST_F(WindowKeysTest, ControlDescriptionsAndChains)
{
    auto* box = new QWidget(Form->Body());
    box->setGeometry(10, 20, 300, 200);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("name"));
    edit->setGeometry(5, 6, 100, 24);
    box->show();
    // Descriptions give the place within the window, not within the parent. The edit's own 5,6
    // would be wrong here, so the expected place is worked out with mapTo.
    const QPoint editAt = edit->mapTo(Form.get(), QPoint(0, 0));
    // The bracket stays open, because the state words are added between the size and the closing
    // bracket.
    const QString place = QStringLiteral("[%1,%2 100x24").arg(editAt.x()).arg(editAt.y());
    EXPECT_EQ(DescribeControl(edit), QStringLiteral("QLineEdit \"name\" ") + place + QStringLiteral("]"));
    // Disabling the parent leaves the edit without a mark of its own; the description tells the
    // two apart. Once the edit is disabled as well, both words appear, after "hidden".
    box->setEnabled(false);
    EXPECT_EQ(DescribeControl(edit), QStringLiteral("QLineEdit \"name\" ") + place + QStringLiteral(" parent-disabled]"));
    edit->setEnabled(false);
    edit->hide();
    EXPECT_EQ(DescribeControl(edit),
              QStringLiteral("QLineEdit \"name\" ") + place + QStringLiteral(" hidden disabled parent-disabled]"));
    EXPECT_EQ(DescribeControl(nullptr), QStringLiteral("nothing"));
    // Visible again but still disabled, and the chain below must find it all the same.
    edit->show();

    // The chain runs from the innermost control out to the window, with at most 8 links.
    const QStringList chain = ControlChainAt(edit->mapToGlobal(QPoint(3, 3))).split(QStringLiteral(" in "));
    ASSERT_GE(chain.size(), 3);
    EXPECT_TRUE(chain.first().startsWith(QStringLiteral("QLineEdit \"name\"")));
    EXPECT_TRUE(chain.last().startsWith(QStringLiteral("TMainForm")));
    EXPECT_LE(chain.size(), 8);
    EXPECT_EQ(ControlChainAt(QPoint(-5000, -5000)), QStringLiteral("nothing (no control takes clicks there)"));

    QStringList listed;
    // Outer controls are listed before the ones inside them, so the edit comes last; trimming
    // drops any indent. The last argument is the depth to start from.
    ListControlsAt(Form.get(), editAt + QPoint(2, 2), listed, 0);
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(listed.last().trimmed().startsWith(QStringLiteral("QLineEdit \"name\"")));
    // Deeper than 14 lists nothing, and a full report takes no more.
    QStringList deep;
    ListControlsAt(Form.get(), editAt, deep, 15);
    EXPECT_TRUE(deep.isEmpty());
    // A list that already has 151 lines must come back with the same 151.
    QStringList full(151, QStringLiteral("x"));
    ListControlsAt(Form.get(), editAt, full, 0);
    EXPECT_EQ(full.size(), 151);
}

// The window's press rules run the Computers page's panels first: a press in the Search-in
// panel is the panel's own, one outside it and its button closes it and goes on.
TEST_F(WindowKeysSampleTest, PressesInTheSearchInPanelAreTheWindowsFirstRule)
{
    TComputersPage& page = OpenSample();
    Form->ShowPage(piComputers);
    MakeActive(Form.get());
    // The cast is not checked at run time, so the object name must belong to a TWindowKeys and
    // nothing else.
    auto* keys = static_cast<TWindowKeys*>(Form->findChild<QObject*>(QStringLiteral("WindowKeys")));
    ASSERT_NE(keys, nullptr);
    page.ShowAreaPanel();
    ASSERT_TRUE(page.AreaPanelShown());
    const QList<QCheckBox*> boxes = page.AreaPanel()->findChildren<QCheckBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    const QPoint onBox = boxes.first()->mapToGlobal(boxes.first()->rect().center());
    // A copy of the ticked areas, so later ticks show up as a difference.
    const TSearchAreas before = page.Areas();

    // MouseDown returns true when the press is used up and false when it should go on to the
    // control below.
    EXPECT_TRUE(keys->MouseDown(Qt::RightButton, onBox));  // the panel's, but only a left press ticks
    EXPECT_TRUE(page.Areas() == before);
    EXPECT_TRUE(keys->MouseDown(Qt::LeftButton, onBox));
    EXPECT_FALSE(page.Areas() == before);
    EXPECT_TRUE(page.AreaPanelShown());

    const QPoint onButton = page.AreaButton()->mapToGlobal(page.AreaButton()->rect().center());
    // If the rule closed the panel here, the button's own toggle would open it again straight
    // away. So the panel stays open and the press goes on to the button.
    EXPECT_FALSE(keys->MouseDown(Qt::LeftButton, onButton));  // its button toggles it itself
    EXPECT_TRUE(page.AreaPanelShown());
    EXPECT_FALSE(keys->MouseDown(Qt::LeftButton, page.List()->mapToGlobal(QPoint(5, 5))));
    EXPECT_FALSE(page.AreaPanelShown());
}
