/*
 * Runs the Tab key and paste handling against real Qt boxes and checks the text that results. The
 * plain text functions are tested without a window; the fixture tests set a tab width, fill the
 * note box and hand a key straight to the handler. No key event is sent, so a refused key leaves
 * the box untouched. The tab width and the clipboard outlive a single step, so each test sets the
 * width it needs.
 */
#include "app/shell/TabKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

// A window with a note box and a one-line box; the note box holds the text with the
// caret at its end and the focus.
class TabKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&Window);
        Memo = new QPlainTextEdit(&Window);
        Line = new QLineEdit(&Window);
        layout->addWidget(Memo);
        layout->addWidget(Line);
        Window.show();
        // Qt gives a widget the focus only in an active window, and Type relies on the note box
        // getting it.
        Window.activateWindow();
    }
    // The width is not part of the fixture; without this reset it would leak into the next test.
    void TearDown() override { SetTabWidth(0); }

    void Type(const QString& text)
    {
        Memo->setPlainText(text);
        Memo->moveCursor(QTextCursor::End);
        Memo->setFocus();
    }
    // Passes copies of key and text that the handler may change. A used key must come back as 0
    // with empty text, so nothing is left for the box to type a second time.
    bool Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        int k = key;
        QString text = key == Qt::Key_Tab ? QStringLiteral("\t") : QString();
        const bool used = HandleTabKeys(&Window, k, text, modifiers);
        if (used) {
            EXPECT_EQ(k, 0);
            EXPECT_TRUE(text.isEmpty());
        }
        return used;
    }

    QWidget Window;
    QPlainTextEdit* Memo = nullptr;
    QLineEdit* Line = nullptr;
};

}  // namespace

TEST(TabTextTest, ValidWidthExpandAndTrim)
{
    EXPECT_EQ(ValidTabWidth(3), 0);
    EXPECT_EQ(ValidTabWidth(4), 4);
    EXPECT_EQ(ValidTabWidth(-2), 0);
    EXPECT_EQ(ValidTabWidth(16), 0);

    // Columns start again after \n and after \r. At width 8 the first tab fills columns 0 to 7, x
    // takes column 8, and the second tab needs 7 spaces to reach 16.
    struct Case {
        QString In;
        int Width;
        QString Out;
    } cases[] = {
        {QStringLiteral("\tx\t"), 8, QString(8, ' ') + "x" + QString(7, ' ')},
        {QStringLiteral("ab\n\tc"), 4, QStringLiteral("ab\n    c")},
        {QStringLiteral("abc\r\tc"), 4, QStringLiteral("abc\r    c")},
        {QStringLiteral("\tx"), 0, QStringLiteral("\tx")},
        // A character outside the basic plane takes one column.
        {QString::fromUtf8("\xF0\x9F\x98\x80\t|"), 4, QString::fromUtf8("\xF0\x9F\x98\x80") + "   |"},
        {QStringLiteral("no tab"), 4, QStringLiteral("no tab")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTabs(c.In, c.Width), c.Out) << c.In.toStdString();

    // Only blank lines at the two ends go, whichever line ending they use. The blank line between
    // a and b stays, and so do the spaces around "one", because that line is not blank.
    EXPECT_EQ(TrimBlankEdgeLines(QStringLiteral("\n \na\n\nb\n")), QStringLiteral("a\n\nb"));
    EXPECT_EQ(TrimBlankEdgeLines(QStringLiteral("\r\n\r\na\r\n  \r\n")), QStringLiteral("a"));
    EXPECT_EQ(TrimBlankEdgeLines(QStringLiteral("\ra\rb\r\r")), QStringLiteral("a\rb"));
    EXPECT_EQ(TrimBlankEdgeLines(QStringLiteral(" \n\t\n")), QString());
    EXPECT_EQ(TrimBlankEdgeLines(QStringLiteral("  one  ")), QStringLiteral("  one  "));
}

TEST_F(TabKeysTest, TabTypesSpacesToTheNextStop)
{
    SetTabWidth(4);
    // At width 4, "abcd" already ends on a stop and gets four more spaces. A stored tab counts up
    // to its stop, so "\tx" ends at column 5 and needs three.
    struct Case {
        QString Before;
        QString After;
    } cases[] = {
        {QString(), QStringLiteral("    ")},
        {QStringLiteral("ab"), QStringLiteral("ab  ")},
        {QStringLiteral("abcd"), QStringLiteral("abcd    ")},
        {QStringLiteral("\tx"), QStringLiteral("\tx   ")},
        {QStringLiteral("first line\nab"), QStringLiteral("first line\nab  ")},
    };
    for (const Case& c : cases) {
        Type(c.Before);
        ASSERT_TRUE(Press(Qt::Key_Tab)) << c.Before.toStdString();
        EXPECT_EQ(Memo->toPlainText(), c.After) << c.Before.toStdString();
    }
    // Shift+Tab and Ctrl+Tab are left alone.
    Type(QStringLiteral("ab"));
    EXPECT_FALSE(Press(Qt::Key_Tab, Qt::ShiftModifier));
    EXPECT_FALSE(Press(Qt::Key_Tab, Qt::ControlModifier));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("ab"));
}

TEST_F(TabKeysTest, WidthZeroTypesATabAndPastesUnchanged)
{
    SetTabWidth(0);
    Type(QStringLiteral("ab"));
    // Width 0 still uses up the key and types a real tab, while the paste further down is left to
    // the box.
    ASSERT_TRUE(Press(Qt::Key_Tab));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("ab\t"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty"));
    EXPECT_FALSE(Press(Qt::Key_V, Qt::ControlModifier));
}

TEST_F(TabKeysTest, PasteExpandsTabsOverTheSelection)
{
    SetTabWidth(4);
    Type(QStringLiteral("ab-OLD-"));
    QTextCursor cursor = Memo->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    Memo->setTextCursor(cursor);
    // Columns count from the start of the pasted text, not from the caret: the leading tab becomes
    // four spaces although it lands at column 2. Positions 2 to 7 hold "-OLD-", which the paste
    // replaces.
    QGuiApplication::clipboard()->setText(QStringLiteral("\tx\ny\tz"));
    ASSERT_TRUE(Press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("ab    x\ny   z"));

    Type(QString());
    ASSERT_TRUE(Press(Qt::Key_Insert, Qt::ShiftModifier));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("    x\ny   z"));

    // Ctrl+Shift+V, and a text without tabs, are the memo's own paste.
    Type(QString());
    // The clipboard still holds tabs here, so it is the extra Shift alone that makes the handler
    // refuse.
    EXPECT_FALSE(Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
    QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
    EXPECT_FALSE(Press(Qt::Key_V, Qt::ControlModifier));
    EXPECT_TRUE(Memo->toPlainText().isEmpty());
}

TEST_F(TabKeysTest, TabOutsideAnEditableMemoMovesTheFocus)
{
    SetTabWidth(4);
    Type(QStringLiteral("ab"));
    Memo->setReadOnly(true);
    EXPECT_FALSE(Press(Qt::Key_Tab));
    Memo->setReadOnly(false);
    Memo->setEnabled(false);
    EXPECT_FALSE(Press(Qt::Key_Tab));
    Memo->setEnabled(true);
    Line->setFocus();
    EXPECT_FALSE(Press(Qt::Key_Tab));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("ab"));
    EXPECT_EQ(FocusedEditableMemo(nullptr), nullptr);
}
