#include "look/SettingsColumns.h"

#include "core/ComputerSettings.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <gtest/gtest.h>
#include <memory>

using namespace pelidor;
using pelidor::test::EnvTest;
using pelidor::test::WaitUntil;

namespace {

const QString kLong = QStringLiteral(
    "Low disk space, little memory, long offline, no BitLocker key and old Windows versions get a soft colour in "
    "the table and a line in the details, so that nothing worth a look is missed.");

// A scroll area of an exact viewport size with the columns in it.
struct Page {
    std::unique_ptr<QScrollArea> Scroll = std::make_unique<QScrollArea>();
    TSettingsColumns* Cols = nullptr;
    Page(int width, int height, double percent = 50, const QString& key = QStringLiteral("Test"))
    {
        Scroll->setFrameShape(QFrame::NoFrame);
        Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Scroll->resize(width, height);
        Cols = TSettingsColumns::CreateIn(Scroll.get(), Scroll.get(), key, percent);
        Scroll->show();
    }
    // A fixed-height control in a column.
    QWidget* Block(QWidget* column, int height, int top = 0, int bottom = 0)
    {
        auto* block = new QWidget(column);
        block->setFixedHeight(height);
        SetStackMargins(block, 0, top, 0, bottom);
        block->show();
        return block;
    }
};

}  // namespace

class SettingsColumnsTest : public EnvTest {};

TEST_F(SettingsColumnsTest, TwoColumnsFrom654WideAndStackedBelow)
{
    {
        Page page(654, 300);
        page.Block(page.Cols->Left(), 50);
        page.Block(page.Cols->Right(), 80);
        page.Cols->Relayout();
        EXPECT_TRUE(page.Cols->Wide());
        EXPECT_TRUE(page.Cols->Splitter()->isVisible());
        // Half of 654 leaves the right column too little: both get 320.
        EXPECT_EQ(page.Cols->Left()->width(), 320);
        EXPECT_EQ(page.Cols->Right()->width(), 320);
        EXPECT_EQ(page.Cols->Right()->x(), 320 + 14);
    }
    Page page(653, 300);
    page.Block(page.Cols->Left(), 50, 5, 5);
    page.Block(page.Cols->Right(), 80);
    page.Cols->Relayout();
    EXPECT_FALSE(page.Cols->Wide());
    EXPECT_FALSE(page.Cols->Splitter()->isVisible());
    EXPECT_EQ(page.Cols->Left()->width(), 653);
    EXPECT_EQ(page.Cols->Left()->height(), 60);
    // The right column starts 12 below the left one.
    EXPECT_EQ(page.Cols->Right()->y(), 60);
    EXPECT_EQ(page.Cols->Right()->findChildren<QWidget*>().first()->y(), 12);
    EXPECT_EQ(page.Cols->Box()->height(), 60 + 12 + 80);
    // The splitter shows its handle again whenever a column comes back into view or the
    // page is shown again; stacked, the handle stays hidden (shown, it would lie over the
    // foot of the upper column) and takes no room from the lower column, whose end stays in view.
    page.Cols->Right()->hide();
    page.Cols->Right()->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.Cols->Splitter()->isVisible());
    page.Scroll->hide();
    page.Scroll->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.Cols->Splitter()->isVisible());
    EXPECT_EQ(page.Cols->Right()->height(), 12 + 80);
    EXPECT_EQ(page.Cols->Right()->geometry().bottom() + 1, 60 + 12 + 80);
    // Wide again, the handle is back between the columns.
    page.Scroll->resize(700, 300);
    page.Cols->Relayout();
    EXPECT_TRUE(page.Cols->Splitter()->isVisible());
    EXPECT_EQ(page.Cols->Splitter()->geometry(), QRect(page.Cols->Left()->width(), 0, 14, page.Cols->Left()->height()));
}

TEST_F(SettingsColumnsTest, TheSplitKeepsTheColumnsAtLeast320Wide)
{
    struct Case {
        double Percent;
        int Left;
    };
    for (const Case& c : {Case{50, 500}, Case{20, 320}, Case{90, 666}}) {
        Page page(1000, 300, c.Percent);
        page.Cols->Relayout();
        EXPECT_EQ(page.Cols->Left()->width(), c.Left) << c.Percent;
    }
}

TEST_F(SettingsColumnsTest, TheStoredSplitCountsFrom10To90)
{
    struct Case {
        const char* Stored;
        double Percent;
    };
    for (const Case& c : {Case{"95", 50}, Case{"10", 10}, Case{"37.5", 37.5}, Case{"37,5", 50}, Case{"wide", 50},
                          Case{"", 50}, Case{"9.9", 50}}) {
        WriteComputerValue(QStringLiteral("Settings"), QStringLiteral("SplitStart"), QString::fromLatin1(c.Stored));
        EXPECT_DOUBLE_EQ(ReadSettingsSplit(QStringLiteral("Start"), 50), c.Percent) << c.Stored;
    }
    Page page(1000, 300, 50, QStringLiteral("Start"));  // "9.9" is stored last
    EXPECT_DOUBLE_EQ(page.Cols->Percent(), 50);
}

TEST_F(SettingsColumnsTest, ColumnsStretchToTheVisibleHeightAndTheFillTakesTheRest)
{
    Page page(800, 500);
    page.Block(page.Cols->Head(), 40);
    page.Block(page.Cols->Left(), 30);
    auto* fill = page.Block(page.Cols->Left(), 10);
    fill->setMinimumHeight(0);
    fill->setMaximumHeight(QWIDGETSIZE_MAX);
    page.Block(page.Cols->Right(), 100);
    page.Cols->SetFill(fill);
    page.Cols->Relayout();
    EXPECT_TRUE(page.Cols->Head()->isVisible());
    // 500 visible, less 6 and the head.
    EXPECT_EQ(page.Cols->Left()->height(), 500 - 6 - 40);
    EXPECT_EQ(page.Cols->Right()->height(), 500 - 6 - 40);
    EXPECT_EQ(fill->y(), 30);
    EXPECT_EQ(fill->height(), 500 - 6 - 40 - 30);
    EXPECT_EQ(page.Cols->Box()->height(), 500 - 6);

    // Stacked, the fill keeps its minimum and the columns their content.
    page.Scroll->resize(500, 500);
    page.Cols->Relayout();
    EXPECT_EQ(fill->height(), 200);
    EXPECT_EQ(page.Cols->Box()->height(), 40 + 30 + 200 + 12 + 100);
}

TEST_F(SettingsColumnsTest, WrappedLabelsAndCheckBoxesAreAsHighAsTheirLines)
{
    Page page(1000, 300);
    auto* label = new QLabel(kLong, page.Cols->Left());
    label->setWordWrap(true);
    auto* shortLabel = new QLabel(QStringLiteral("x"), page.Cols->Left());
    shortLabel->setWordWrap(true);
    auto* box = new QCheckBox(kLong, page.Cols->Right());
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(shortLabel), static_cast<QWidget*>(box)})
        widget->show();
    page.Cols->Relayout();
    const int line = label->fontMetrics().lineSpacing();
    // At 500 wide the text needs three or more lines.
    EXPECT_GE(label->height(), 3 * line);
    EXPECT_EQ(label->height(), SettingsTextHeight(kLong, 500, label->font()));
    EXPECT_GE(shortLabel->height(), 20);
    EXPECT_EQ(shortLabel->y(), label->height());
    EXPECT_GE(box->height(), 26);
    EXPECT_EQ(box->height(), std::max(26, SettingsTextHeight(kLong, 486 - 30, box->font()) + 4));
    EXPECT_EQ(SettingsTextHeight(QString(), 500, label->font()), 0);
    // Narrower, more lines.
    page.Scroll->resize(700, 300);
    page.Cols->Relayout();
    EXPECT_GT(label->height(), SettingsTextHeight(kLong, 500, label->font()));
}

TEST_F(SettingsColumnsTest, FlowRowsWrapTheirButtons)
{
    Page page(1000, 300);
    auto* row = new TFlowRow(page.Cols->Left(), 2, 2);
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(QStringLiteral("B"), row);
        button->show();
        button->setFixedSize(90, 30);
    }
    row->show();
    // Five fit in 500 (5 x 92), the other two make a second row.
    EXPECT_EQ(row->FlowHeight(500), 2 * 30 + 2);
    EXPECT_EQ(row->FlowHeight(700), 30);
    EXPECT_EQ(row->FlowHeight(100), 7 * 30 + 6 * 2);
    page.Cols->Relayout();
    EXPECT_EQ(row->height(), 62);
    auto buttons = row->findChildren<QPushButton*>();
    EXPECT_EQ(buttons[5]->pos(), QPoint(0, 32));
    EXPECT_EQ(TFlowRow(nullptr).FlowHeight(500), 0);
}

TEST_F(SettingsColumnsTest, DraggingMovesTheSplitAndLettingGoStoresIt)
{
    Page page(1000, 300, 50, QStringLiteral("Computers"));
    page.Cols->Relayout();
    page.Cols->DragTo(400);
    EXPECT_DOUBLE_EQ(page.Cols->Percent(), 40);
    EXPECT_EQ(page.Cols->Left()->width(), 400);
    // Nothing is stored until the splitter is let go.
    EXPECT_TRUE(ReadComputerValue(QStringLiteral("Settings"), QStringLiteral("SplitComputers")).isEmpty());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(page.Cols->Splitter(), &release);
    ASSERT_TRUE(WaitUntil([] {
        return !ReadComputerValue(QStringLiteral("Settings"), QStringLiteral("SplitComputers")).isEmpty();
    }));
    EXPECT_EQ(ReadComputerValue(QStringLiteral("Settings"), QStringLiteral("SplitComputers")), QLatin1String("40.0"));
    EXPECT_DOUBLE_EQ(ReadSettingsSplit(QStringLiteral("Computers"), 50), 40);
}

TEST_F(SettingsColumnsTest, AScrollStackFollowsItsAreaAndEndsWithIt)
{
    auto scroll = std::make_unique<QScrollArea>();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->resize(400, 300);
    auto* stack = new TScrollStack(scroll.get());
    auto* block = new QWidget(stack);
    block->setFixedHeight(40);
    scroll->show();
    stack->Relayout();
    EXPECT_EQ(stack->width(), scroll->viewport()->width());
    scroll->resize(600, 300);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(WaitUntil([&] { return stack->width() == scroll->viewport()->width(); }));
    // The area goes first: its viewport's last events reach the stack while the area is
    // only a plain widget any more (the address sanitizer's check sees a wrong call).
    scroll.reset();
}
