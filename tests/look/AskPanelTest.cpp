/*
 * Checks the ask card through its geometry, colours and flash, without real mouse input or
 * waiting. Before each test the fixture resets the zoom, look and menu anchor, which live outside
 * it, and replaces the pointer with a position the test can set. Tests then change the host size,
 * the label text, the anchor or the pointer, show the card again and read the result, so each
 * showing must work out size and place afresh.
 */
#include "look/AskPanel.h"
#include "look/Palette.h"
#include "look/Pointer.h"
#include "look/Zoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace pelidor;

namespace {

// A host window with a card holding a question and a row of two 100-wide buttons.
class AskPanelTest : public ::testing::Test {
protected:
    std::unique_ptr<QWidget> Host;
    // The raw pointers are not deleted here: the widgets go with their Qt parents, down from Host.
    TAskCard* Card = nullptr;
    QLabel* Label = nullptr;
    QWidget* Row = nullptr;
    QPoint Pointer{-50, -50};  // host coordinates: outside unless a test moves it

    void SetUp() override
    {
        ResetZoom();
        pelidor::testing::ResetLook();
        ClearAskAnchor();
        Host = std::make_unique<QWidget>();
        Host->resize(600, 400);
        Card = MakeAskPanel(Host.get());
        Label = new QLabel(Card);
        Label->setTextFormat(Qt::PlainText);
        Label->setText(QStringLiteral("Name of the shortcut:"));
        Row = new QWidget(Card);
        Row->setFixedHeight(30);
        auto* layout = new QHBoxLayout(Row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (const char* caption : {"OK", "Cancel"}) {
            auto* button = new QPushButton(QString::fromLatin1(caption), Row);
            button->setFixedWidth(100);
            layout->addWidget(button);
        }
        // Pointer is read at each call, so a test can move it after SetUp.
        pelidor::testing::SetPointer([this] { return Host->mapToGlobal(Pointer); }, [] { return Qt::NoButton; });
    }
    void TearDown() override
    {
        ClearAskAnchor();
        // The function set in SetUp holds this fixture's address and must not outlast it.
        pelidor::testing::SetPointer({}, {});
    }
    void ShowCard() { ShowAskPanel(Card, Label, Row); }
    // A text that measures between two and three times the room of a 404-wide card.
    static QString ThreeLineText()
    {
        QString text;
        // The loop stops at the first width above 764; one more word cannot reach 3 * 372 = 1116,
        // so the text needs exactly three lines.
        while (MeasureTextWidth(text, 0, 0, false) <= 2 * 372 + 20)
            text += QStringLiteral("word ");
        return text;
    }
};

TEST_F(AskPanelTest, MadeHiddenWithItsLookAndFlash)
{
    EXPECT_TRUE(Card->isHidden());
    EXPECT_EQ(Card->Fill(), ThemePopupColor());
    EXPECT_EQ(Card->Border(), ThemeAlertColor());
    EXPECT_EQ(Card->BorderWidth(), 3);
    EXPECT_TRUE(Card->graphicsEffect());
    EXPECT_TRUE(AskFlashOf(Card));
}

TEST_F(AskPanelTest, WidthFollowsTheRowWithinTheHost)
{
    struct TCase {
        int HostWidth;
        int Expected;
    };
    // The row needs only 208, so the least width of 380 plus 24 padding gives 404. The host caps
    // it at its own width less 8: 411 gives 403.
    for (const TCase& c : {TCase{600, 404}, TCase{412, 404}, TCase{411, 403}, TCase{300, 292}}) {
        SCOPED_TRACE(c.HostWidth);
        Host->resize(c.HostWidth, 400);
        ShowCard();
        EXPECT_EQ(Card->width(), c.Expected);
    }
    // A row wider than 380 gives its own width plus the padding.
    for (QPushButton* button : Row->findChildren<QPushButton*>())
        button->setFixedWidth(250);
    // The loop left the host at 300, which would cap the card at 292 and hide the row's effect.
    Host->resize(900, 400);
    ShowCard();
    EXPECT_EQ(Card->width(), 250 + 8 + 250 + 24);
}

TEST_F(AskPanelTest, LabelHeightFollowsItsLines)
{
    ShowCard();
    EXPECT_EQ(Label->height(), 22);
    EXPECT_FALSE(Label->wordWrap());
    EXPECT_EQ(Card->height(), 22 + 9 + 6 + 30 + 11);
    EXPECT_LT(Label->y() + Label->height(), Row->y()) << "the row below the label";

    Label->setText(ThreeLineText());
    ShowCard();
    // Two more lines at 18 each on top of the single line's 22.
    EXPECT_EQ(Label->height(), 58);
    EXPECT_TRUE(Label->wordWrap());
}

TEST_F(AskPanelTest, PlacedAtTheAnchorThenThePointerThenTheUpperMiddle)
{
    SetAskAnchor(QPointF(200, 100));
    ShowCard();
    EXPECT_EQ(Card->pos(), QPoint(170, 116)) << "30 left of and 16 below the menu's point";

    // Below the point the card would end at 380 + 16 + 78 = 474, past the host's 400.
    SetAskAnchor(QPointF(200, 380));
    ShowCard();
    EXPECT_EQ(Card->y(), 380 - Card->height() - 10) << "above the point near the bottom";

    SetAskAnchor(QPointF(590, 20));
    ShowCard();
    EXPECT_EQ(Card->x() + Card->width(), 600 - 4);

    // The anchor goes before the pointer, so it must be cleared for the pointer to count.
    ClearAskAnchor();
    Pointer = QPoint(20, 50);
    ShowCard();
    EXPECT_EQ(Card->pos(), QPoint(4, 66)) << "at the pointer, kept 4 from the edge";

    Pointer = QPoint(-50, -50);
    ShowCard();
    EXPECT_EQ(Card->pos(), QPoint((600 - 404) / 2, (400 - Card->height()) / 3));
    // The host is never shown in this test, so isVisibleTo tells whether the card would appear
    // with it.
    EXPECT_TRUE(Card->isVisible() || Card->isVisibleTo(Host.get()));
}

TEST_F(AskPanelTest, TheFlashBlinksNineTimesAndRestsOnTheAlertColour)
{
    Host->show();
    ShowCard();
    TAskFlash* flash = AskFlashOf(Card);
    ASSERT_TRUE(flash->Running());
    QList<TAlphaColor> borders;
    // Ticks are made by hand, so the count does not depend on timing.
    for (int i = 0; i < 10; ++i) {
        flash->Tick();
        borders << Card->Border();
    }
    int changes = 0;
    TAlphaColor last = ThemeAlertColor();
    for (TAlphaColor c : borders)
        changes += c != last, last = c;
    EXPECT_EQ(changes, 10) << "nine changes and the rest on the alert colour";
    EXPECT_EQ(borders.first(), ThemeAlertTintColor());
    EXPECT_EQ(Card->Border(), ThemeAlertColor());
    EXPECT_FALSE(flash->Running());

    // Hidden during the flash: the next tick stops it on the alert colour.
    ShowCard();
    // One tick leaves the tint on the border, so the later return to the alert colour shows that
    // stopping restores it.
    flash->Tick();
    ASSERT_EQ(Card->Border(), ThemeAlertTintColor());
    Card->hide();
    flash->Tick();
    EXPECT_FALSE(flash->Running());
    EXPECT_EQ(Card->Border(), ThemeAlertColor());
}

TEST_F(AskPanelTest, NothingWithoutAHost)
{
    TAskCard* loose = MakeAskPanel(nullptr);
    ShowAskPanel(loose, Label, Row);
    EXPECT_TRUE(loose->isHidden());
    // Without a parent nothing else deletes this card.
    delete loose;
}

}  // namespace
