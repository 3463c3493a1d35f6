// The ask bar: one question at a time, answers trimmed, empty answers refused unless
// allowed, Enter and Ctrl+Enter, Esc and the page's step back, and the fixed-width memo.

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "DocsCollAskFixture.h"
#include "documents/page/collections/DocsAskBar.h"

using namespace pelidor;

namespace {

// What a reader sees of a fixed-width font: narrow and wide letters take the same room.
// QFontInfo::fixedPitch() reads what the font database records about the font instead,
// which is false for some fonts of one width (Noto Sans Mono on some computers).
bool ShowsOneWidth(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal wide = metrics.horizontalAdvance(QStringLiteral("M"));
    for (const char* letter : {"i", "l", ".", "W", "0"})
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1String(letter)), wide))
            return false;
    return true;
}

QFont SystemFixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

class DocsAskBarTest : public DocsCollAskFixture {
protected:
    std::function<void(const QString&)> Record(const QString& who)
    {
        return [this, who](const QString& answer) { Answers << who + QStringLiteral("=") + answer; };
    }
    QStringList Answers;
};

TEST_F(DocsAskBarTest, OneLineAnswerIsTrimmedAndASecondQuestionReplacesTheFirst)
{
    TDocsPage& page = PageWith({});
    page.AskBar().ShowAsk(QStringLiteral("R&D name:"), QStringLiteral("old"), Record(QStringLiteral("first")));
    ASSERT_TRUE(page.AskBar().AskShown());
    EXPECT_EQ(AskQuestion(), QStringLiteral("R&D name:"));
    EXPECT_EQ(Child<QLabel>(QStringLiteral("AskQuestion"))->textFormat(), Qt::PlainText);  // "&" shows literally
    EXPECT_EQ(AskEdit()->text(), QStringLiteral("old"));
    EXPECT_TRUE(WaitFor([&] { return page.focusWidget() == AskEdit() && AskEdit()->selectedText() == "old"; }));

    page.AskBar().ShowAsk(QStringLiteral("Second:"), {}, Record(QStringLiteral("second")));
    EXPECT_EQ(AskQuestion(), QStringLiteral("Second:"));
    Answer(QStringLiteral("  Phone Service  "));
    EXPECT_EQ(Answers, QStringList{QStringLiteral("second=Phone Service")});
    EXPECT_FALSE(page.AskBar().AskShown());
    EXPECT_TRUE(WaitFor([&] { return page.focusWidget() == page.Ui().SearchBox; }));
}

TEST_F(DocsAskBarTest, EmptyAnswersAreRefusedSilentlyUnlessAllowed)
{
    TDocsPage& page = PageWith({});
    page.AskBar().ShowAsk(QStringLiteral("Name:"), {}, Record(QStringLiteral("strict")));
    AskEdit()->setText(QStringLiteral("   "));
    Child<QPushButton>(QStringLiteral("AskOK"))->click();
    EXPECT_TRUE(page.AskBar().AskShown());
    EXPECT_TRUE(Answers.isEmpty());
    EXPECT_TRUE(Statuses.isEmpty());

    page.AskBar().ShowAsk(QStringLiteral("Note:"), QStringLiteral("x"), Record(QStringLiteral("loose")), true);
    AskEdit()->clear();
    Child<QPushButton>(QStringLiteral("AskOK"))->click();
    EXPECT_EQ(Answers, QStringList{QStringLiteral("loose=")});
    EXPECT_FALSE(page.AskBar().AskShown());
}

TEST_F(DocsAskBarTest, EscCancelAndStepBackCloseWithoutAnswering)
{
    TDocsPage& page = PageWith({});
    page.AskBar().ShowAsk(QStringLiteral("Name:"), QStringLiteral("x"), Record(QStringLiteral("esc")));
    Press(AskEdit(), Qt::Key_Escape);
    EXPECT_FALSE(page.AskBar().AskShown());
    EXPECT_TRUE(WaitFor([&] { return page.focusWidget() == page.Ui().SearchBox; }));

    page.AskBar().ShowAsk(QStringLiteral("Name:"), QStringLiteral("x"), Record(QStringLiteral("cancel")));
    Child<QPushButton>(QStringLiteral("AskCancel"))->click();
    EXPECT_FALSE(page.AskBar().AskShown());

    page.AskBar().ShowAskLines(QStringLiteral("Script:"), QStringLiteral("x"), Record(QStringLiteral("back")));
    EXPECT_TRUE(page.StepBack(true));
    EXPECT_FALSE(page.AskBar().AskShown());
    // A closed bar's OK answers nothing, also after being opened again by nobody.
    Press(AskMemo(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Answers.isEmpty());
    EXPECT_FALSE(page.StepBack(true));
}

TEST_F(DocsAskBarTest, MemoTakesEnterAsANewLineAndConfirmsWithCtrlEnter)
{
    TDocsPage& page = PageWith({});
    page.AskBar().ShowAskLines(QStringLiteral("Script:"), QStringLiteral("\n  \nGet-Service\n\n  | Stop-Service\n \n"),
                      Record(QStringLiteral("memo")), false, true);
    EXPECT_TRUE(AskMemo()->isVisible());
    EXPECT_FALSE(AskEdit()->isVisible());
    // The memo takes the system's fixed font, whatever font that is on this computer.
    EXPECT_EQ(QFontInfo(AskMemo()->font()).family(), QFontInfo(SystemFixedFont()).family());
    EXPECT_EQ(ShowsOneWidth(AskMemo()->font()), ShowsOneWidth(SystemFixedFont()));
    EXPECT_EQ(AskMemo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    ASSERT_TRUE(WaitFor([&] { return page.focusWidget() == AskMemo(); }));

    QTextCursor end = AskMemo()->textCursor();
    end.movePosition(QTextCursor::End);
    AskMemo()->setTextCursor(end);
    Press(AskMemo(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(page.AskBar().AskShown());
    EXPECT_TRUE(Answers.isEmpty());
    EXPECT_EQ(AskMemo()->toPlainText().count(QLatin1Char('\n')), 7);  // one line more

    Press(AskMemo(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Answers, QStringList{QStringLiteral("memo=Get-Service\n\n  | Stop-Service")});
    EXPECT_FALSE(page.AskBar().AskShown());

    // Without the fixed width the memo wraps words again; the one-line row comes back for ShowAsk.
    page.AskBar().ShowAskLines(QStringLiteral("Note:"), {}, Record(QStringLiteral("plain")));
    EXPECT_EQ(AskMemo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    page.AskBar().ShowAsk(QStringLiteral("Name:"), {}, Record(QStringLiteral("line")));
    EXPECT_FALSE(AskMemo()->isVisible());
    EXPECT_TRUE(AskEdit()->isVisible());
}

TEST_F(DocsAskBarTest, OnANarrowPageTheBoxGivesWayToItsButtons)
{
    TDocsPage& page = PageWith({});
    page.resize(480, 600);
    QCoreApplication::processEvents();
    for (bool lines : {false, true}) {
        if (lines)
            page.AskBar().ShowAskLines(QStringLiteral("Script:"), {}, Record(QStringLiteral("memo")));
        else
            page.AskBar().ShowAsk(QStringLiteral("Name:"), {}, Record(QStringLiteral("line")));
        QCoreApplication::processEvents();
        QWidget* box = lines ? static_cast<QWidget*>(AskMemo()) : AskEdit();
        QWidget* ok = Child<QPushButton>(lines ? QStringLiteral("AskMemoOK") : QStringLiteral("AskOK"));
        const QRect bar = page.Bars()[1]->geometry();
        EXPECT_LE(bar.right(), page.width()) << lines;
        EXPECT_LT(box->mapTo(&page, QPoint(box->width(), 0)).x(), ok->mapTo(&page, QPoint(0, 0)).x()) << lines;
        EXPECT_LE(ok->mapTo(&page, QPoint(ok->width(), 0)).x(), bar.right()) << lines;
    }
}

TEST(FixedWidthFontTest, FontsOfOneWidthShowOneWidthWhatTheFontDatabaseSays)
{
    // The system's fixed font where the computer has one, and Noto Sans Mono where it is
    // installed, which the font database may not count as fixed pitch.
    QStringList families;
    const QString system = QFontInfo(SystemFixedFont()).family();
    if (QFontDatabase::isFixedPitch(system))
        families << system;
    if (QFontDatabase::families().contains(QStringLiteral("Noto Sans Mono")))
        families << QStringLiteral("Noto Sans Mono");
    for (const QString& family : families) {
        const QFont font(family, 10);
        SCOPED_TRACE(family.toStdString() + (QFontInfo(font).fixedPitch() ? " (fixed pitch)" : " (not fixed pitch)"));
        EXPECT_TRUE(ShowsOneWidth(font));
    }
    // A font of letters of their own widths is no fixed-width font.
    const QFont proportional = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!QFontDatabase::isFixedPitch(QFontInfo(proportional).family())) {
        EXPECT_FALSE(ShowsOneWidth(proportional));
    }
}

}  // namespace
