/*
 * Drives the ask bar by button clicks and by keys sent to its edit, then checks the bar's
 * visibility, the answers and the pending procedure. The fixture builds the bar under a real form
 * and hands its widgets to WireCompAsk. Ask then plays the page's part: it stores a procedure in
 * the form's TCompAsk, fills in the texts and shows the bar. Record supplies a procedure that adds
 * each answer to Answers, while WindowKeys counts the keys that get as far as the form.
 */
#include "app/menus/CompAsk.h"
#include "app/MainForm.h"
#include "app/MainFormParts.h"

#include "look/AskPanel.h"
#include "look/Zoom.h"
#include "sources/LocalBackend.h"
#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace pelidor;
using pelidor::test::EnvTest;

namespace {

// A window with the Computers page's ask bar, made as the page makes it.
class CompAskTest : public EnvTest {
protected:
    std::unique_ptr<TMainForm> Form;
    QWidget* Bar = nullptr;
    QLineEdit* Edit = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    // Texts handed to Record's procedure, in order of arrival. A refused or cancelled question
    // leaves no entry.
    QStringList Answers;
    int WindowKeys = 0;

    void SetUp() override
    {
        pelidor::test::ResetWindowState();
        ResetZoom();
        InstallLocalBackend();
        // Counts a key that got past the bar, then yields false through the comma operator.
        MainFormParts().KeyDown = [this](TPageWindow&, QKeyEvent*) { return ++WindowKeys, false; };
        Form = std::make_unique<TMainForm>();
        Form->resize(900, 600);
        Form->show();
        Bar = MakeAskPanel(Form->ZoomRoot());
        Bar->setObjectName(QStringLiteral("SaveFilterAsk"));
        auto* label = new QLabel(Bar);
        auto* row = new QWidget(Bar);
        auto* layout = new QHBoxLayout(row);
        Edit = new QLineEdit(row);
        Edit->setPlaceholderText(QStringLiteral("Type here. Enter: OK. Esc: cancel."));
        Ok = new QPushButton(QStringLiteral("OK"), row);
        Ok->setToolTip(QStringLiteral("Save"));
        Cancel = new QPushButton(QStringLiteral("Cancel"), row);
        Cancel->setToolTip(QStringLiteral("Close without saving"));
        layout->addWidget(Edit);
        layout->addWidget(Ok);
        layout->addWidget(Cancel);
        WireCompAsk(*Form, Bar, label, Edit, Ok, Cancel);
    }
    void TearDown() override
    {
        // The raw widget pointers are dead from here on: the label, the edit and the buttons
        // belong to Bar through their Qt parents.
        Form.reset();
        pelidor::test::ResetWindowState();
    }
    // What the page's ShowCompAsk does with the bar.
    void Ask(const QString& question, const QString& text, std::function<void(const QString&)> done)
    {
        TCompAsk& ask = CompAskOf(*Form);
        // Stored before the bar is shown, replacing whatever an earlier question left there.
        ask.Done = std::move(done);
        ask.Label->setText(question);
        ask.Edit->setText(text);
        ShowAskPanel(ask.Bar, ask.Label, ask.Edit->parentWidget());
    }
    void Key(int key)
    {
        // Sent straight to the edit, so the test needs no keyboard focus, and handled before
        // sendEvent returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(Edit, &press);
    }
    std::function<void(const QString&)> Record()
    {
        return [this](const QString& text) { Answers << text; };
    }
};

TEST_F(CompAskTest, BlanksOnlyKeepTheBarOpenAndCallNothing)
{
    // Three blanks trim to nothing, so neither OK nor Return counts as an answer, and Done must
    // survive for the next try.
    Ask(QStringLiteral("Name of the shortcut:"), QStringLiteral("   "), Record());
    Ok->click();
    Key(Qt::Key_Return);
    EXPECT_TRUE(Bar->isVisible());
    EXPECT_TRUE(Answers.isEmpty());
    EXPECT_TRUE(CompAskOf(*Form).Done);
}

TEST_F(CompAskTest, OkHidesTheBarBeforeTheProcedureRunsWithTheTrimmedText)
{
    bool shownDuring = true;
    bool doneKept = true;
    // The procedure asks again from inside itself. Done must therefore be emptied before the call:
    // clearing it afterwards would wipe out the new question's procedure.
    Ask(QStringLiteral("Name:"), QStringLiteral("  North  "), [&](const QString& text) {
        shownDuring = Bar->isVisible();
        doneKept = bool(CompAskOf(*Form).Done);
        Answers << text;
        Ask(QStringLiteral("Name of the shortcut:"), text, Record());  // asks again
    });
    Ok->click();
    EXPECT_EQ(Answers, QStringList{QStringLiteral("North")});
    EXPECT_FALSE(shownDuring);
    EXPECT_FALSE(doneKept);
    EXPECT_TRUE(Bar->isVisible()) << "the fresh question";

    // The second question was filled with the first answer, so accepting it adds another "North".
    // Qt::Key_Enter is the keypad's key, Key_Return the main one.
    Key(Qt::Key_Enter);
    EXPECT_EQ(Answers, (QStringList{QStringLiteral("North"), QStringLiteral("North")}));
    EXPECT_FALSE(Bar->isVisible());
    EXPECT_FALSE(CompAskOf(*Form).Done);
}

TEST_F(CompAskTest, CancelAndEscDropTheProcedure)
{
    // Counts runs of the procedures that should have been dropped, so it has to stay 0.
    int dropped = 0;
    Ask(QStringLiteral("Name:"), QStringLiteral("A"), [&](const QString&) { ++dropped; });
    Cancel->click();
    EXPECT_FALSE(Bar->isVisible());
    EXPECT_FALSE(CompAskOf(*Form).Done);

    Ask(QStringLiteral("Name:"), QStringLiteral("B"), [&](const QString&) { ++dropped; });
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Bar->isVisible());

    Ask(QStringLiteral("Name:"), QStringLiteral("C"), Record());
    Ok->click();
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(Answers, QStringList{QStringLiteral("C")});
    // OK has already hidden the bar; hiding it once more must do no harm.
    HideCompAsk(*Form);
    EXPECT_FALSE(Bar->isVisible());
}

TEST_F(CompAskTest, EnterAndEscNeverReachTheEditOrTheWindow)
{
    int returns = 0;
    // QLineEdit emits returnPressed when it handles Return itself, so a count of 0 shows the key
    // was taken before the edit saw it, even with a blank text that is refused.
    QObject::connect(Edit, &QLineEdit::returnPressed, [&] { ++returns; });
    Ask(QStringLiteral("Name:"), QStringLiteral(" "), Record());
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(WindowKeys, 0);
    Ask(QStringLiteral("Name:"), QString(), Record());
    // The event carries the text "a" because QLineEdit inserts an event's text, not its key code.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(Edit, &letter);
    EXPECT_EQ(Edit->text(), QStringLiteral("a")) << "other keys are the edit's";
    EXPECT_TRUE(Bar->isVisible());
}

}  // namespace
