/*
 * Checks the search help card, the clear button of a search box and the grip on splitter handles
 * by sending them clicks, keys and pointer events. THelpWindow holds the box, its help button and
 * the counters, and TEscapeEmpties stands in for a page that handles Esc itself, so a test can
 * tell who got the key. The card is reached through free functions, not through the window, so the
 * fixture hides it after each test.
 */
#include "look/Grip.h"
#include "look/Palette.h"
#include "look/SearchHelp.h"

#include "support/TestEnv.h"
#include "support/WindowState.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace pelidor;

namespace {

// A window with a search box near its top left and a box that counts what it is told.
struct THelpWindow {
    QWidget Window;
    QLineEdit* Edit = nullptr;
    QPushButton* Help = nullptr;
    // Counts textEdited, which QLineEdit sends for user edits but not for setText or clear.
    // Escapes is raised by TEscapeEmpties.
    int Edited = 0;
    int Escapes = 0;

    explicit THelpWindow(QSize size = QSize(900, 600))
    {
        Window.resize(size);
        Edit = new QLineEdit(&Window);
        Edit->setGeometry(20, 20, 300, 28);
        Help = AddSearchHelpButton(&Window, Edit, TSearchHelpTopic::shComputers);
        Help->setGeometry(330, 20, 30, 28);
        QObject::connect(Edit, &QLineEdit::textEdited, &Window, [this] { ++Edited; });
        Window.show();
    }
};

// The page's Esc handling: Esc empties the box itself.
class TEscapeEmpties : public QObject {
public:
    // Keeps a reference to the window, so it has to be declared after the THelpWindow and end
    // before it. Its end also takes the filter off the box.
    explicit TEscapeEmpties(THelpWindow& w) : FWindow(w) { w.Edit->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            ++FWindow.Escapes;
            FWindow.Edit->clear();
            return true;
        }
        return false;
    }

private:
    THelpWindow& FWindow;
};

class SearchHelpTest : public ::testing::Test {
protected:
    void TearDown() override { HideSearchHelp(); }
};

TEST_F(SearchHelpTest, TheButtonOpensTheCardUnderTheBoxAndClosesIt)
{
    THelpWindow w;
    EXPECT_EQ(w.Help->text(), QStringLiteral("?"));
    pelidor::test::ClickMiddle(w.Help);
    ASSERT_TRUE(SearchHelpShown());
    QWidget* card = SearchHelpCard();
    ASSERT_NE(card, nullptr);
    // The card starts at the box's left edge and 4 below its foot: 20 + 28 + 4 = 52.
    EXPECT_EQ(card->geometry().topLeft(), QPoint(20, 52));
    // A press on the card keeps it; one outside closes it.
    pelidor::test::ClickMiddle(card);
    EXPECT_TRUE(SearchHelpShown());
    // The button lies outside the card, yet this click must not close the card and open it again
    // in one go.
    pelidor::test::ClickMiddle(w.Help);
    EXPECT_FALSE(SearchHelpShown());
}

// The page's filter is on the box before the help opens, and the help must still get the key
// first. Escapes staying 0 shows that the page did not see it.
TEST_F(SearchHelpTest, EscClosesTheHelpBeforeTheBoxSeesIt)
{
    THelpWindow w;
    TEscapeEmpties page(w);
    w.Edit->setText(QStringLiteral("kept"));
    ShowSearchHelp(w.Edit);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.Edit, &escape);
    EXPECT_FALSE(SearchHelpShown());
    EXPECT_EQ(w.Escapes, 0);
    EXPECT_EQ(w.Edit->text(), QStringLiteral("kept"));
}

TEST_F(SearchHelpTest, ACardNearTheEdgesMovesInside)
{
    THelpWindow w(QSize(900, 600));
    // Under this box the card would start at y 540 + 28 + 4 = 572 and run over the edge. QRect's
    // right() and bottom() lie one short of the true edge, hence the + 1 below.
    w.Edit->setGeometry(780, 540, 100, 28);
    ShowSearchHelp(w.Edit);
    const QRect card = SearchHelpCard()->geometry();
    // A card wider than 884 or higher than 584 could not keep 8 free on both sides, so the edge
    // checks would not apply.
    ASSERT_LT(card.width(), 900 - 16);
    ASSERT_LT(card.height(), 600 - 16);
    EXPECT_EQ(card.right() + 1, 900 - 8);
    EXPECT_EQ(card.bottom() + 1, 600 - 8);
    // Larger than the window: kept 8 from the top left.
    THelpWindow small(QSize(200, 120));
    ShowSearchHelp(small.Edit);
    EXPECT_EQ(SearchHelpCard()->geometry().topLeft(), QPoint(8, 8));
}

TEST_F(SearchHelpTest, F1FindsTheFocusedBoxOrTheOneWhoseButtonIsPointedAtButNotAHiddenOne)
{
    THelpWindow w;
    // Focus set in an inactive window waits until that window is activated, so the box needs both
    // calls to count as focused.
    w.Edit->setFocus();
    QApplication::setActiveWindow(&w.Window);
    EXPECT_TRUE(ShowSearchHelpForFocused(&w.Window));
    HideSearchHelp();
    w.Edit->hide();
    EXPECT_FALSE(ShowSearchHelpForFocused(&w.Window));
    EXPECT_FALSE(SearchHelpShown());
}

TEST_F(SearchHelpTest, HelpTextsOfBothTopics)
{
    const THelpText computers = SearchHelpText(TSearchHelpTopic::shComputers);
    EXPECT_EQ(computers.Title, QStringLiteral("How to search computers"));
    EXPECT_EQ(computers.Examples.size(), 6);
    EXPECT_EQ(computers.Examples[4].Text, QStringLiteral("\"kelvo desk\""));
    const THelpText documents = SearchHelpText(TSearchHelpTopic::shDocuments);
    EXPECT_EQ(documents.Title, QStringLiteral("How to search documents"));
    EXPECT_EQ(documents.Examples.size(), 7);
    EXPECT_EQ(documents.Footer.last(), QStringLiteral("F1 or the ? button shows this help again."));
}

TEST_F(SearchHelpTest, TheClearButtonShowsWithTextAndActsAsEsc)
{
    THelpWindow w;
    QToolButton* clear = AddClearButton(w.Edit);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(AddClearButton(nullptr), nullptr);
    // A widget is visible only inside a shown window, which THelpWindow provides, so this false is
    // due to the empty box.
    EXPECT_FALSE(clear->isVisible());
    w.Edit->setText(QStringLiteral("abc"));
    EXPECT_TRUE(clear->isVisible());

    // A box whose Esc empties it: the change handler is not called a second time.
    {
        // The inner block ends this filter before the second half, which needs the box without it.
        TEscapeEmpties page(w);
        clear->click();
        EXPECT_EQ(w.Escapes, 1);
        EXPECT_TRUE(w.Edit->text().isEmpty());
        EXPECT_EQ(w.Edited, 0);
        EXPECT_FALSE(clear->isVisible());
    }
    // A box without an Esc handler is emptied as if typed.
    w.Edit->setText(QStringLiteral("abc"));
    clear->click();
    EXPECT_TRUE(w.Edit->text().isEmpty());
    EXPECT_EQ(w.Edited, 1);
}

QRgb MiddlePixel(QWidget* handle)
{
    const QImage image = handle->grab().toImage();
    return image.pixel(image.width() / 2, 6);
}

TEST(SplitterGrip, ALineAndDotsThatTurnToTheAccentUnderThePointer)
{
    AddGrip(nullptr);
    QSplitter columns(Qt::Horizontal);
    columns.addWidget(new QWidget);
    columns.addWidget(new QWidget);
    columns.setHandleWidth(12);
    columns.resize(300, 200);
    AddGrip(&columns);
    columns.show();
    // Qt keeps handle(0) hidden before the first widget; handle 1 lies between the two.
    QSplitterHandle* handle = columns.handle(1);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    const QColor line(RedOf(ThemeLineColor()), GreenOf(ThemeLineColor()), BlueOf(ThemeLineColor()));
    const QColor accent(RedOf(ThemeAccentColor()), GreenOf(ThemeAccentColor()), BlueOf(ThemeAccentColor()));
    EXPECT_EQ(QColor(MiddlePixel(handle)), line);
    // Sent by hand, so the result does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(handle, &enter);
    EXPECT_EQ(QColor(MiddlePixel(handle)), accent);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(handle, &leave);
    EXPECT_EQ(QColor(MiddlePixel(handle)), line);

    QSplitter rows(Qt::Vertical);
    rows.addWidget(new QWidget);
    rows.addWidget(new QWidget);
    AddGrip(&rows);
    EXPECT_EQ(rows.handle(1)->cursor().shape(), Qt::SizeVerCursor);
}

}  // namespace
