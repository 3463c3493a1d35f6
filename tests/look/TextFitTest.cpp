#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pelidor;

namespace {

const QString kLongText = QStringLiteral(
    "Searches every column and more (pick with Search in). \"zorbe desk\" needs both words, \"nord | fjord\" finds "
    "either, \"!laptop\" leaves out anything with laptop.");

// The room a button's style leaves for its caption at the button's own size.
int CaptionRoom(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement element =
        qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(element, &option, button).width();
}

int CaptionWidth(QAbstractButton* button)
{
    return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
}

// A window with a zoom root whose column holds the controls, at 100 % with no recorded units.
struct TZoomWindow {
    TZoomWindow()
    {
        ResetZoom();
        Window.resize(900, 300);
        Root = AddZoomRoot(&Window);
        Column = new QVBoxLayout(Root);
    }
    ~TZoomWindow() { ResetZoom(); }
    QWidget Window;
    QWidget* Root = nullptr;
    QVBoxLayout* Column = nullptr;
};

TEST(TextFit, AWrappedLabelIsAsHighAsItsLinesAndFollowsItsWidth)
{
    QWidget window;
    QLabel label(kLongText, &window);
    label.setWordWrap(true);
    label.setGeometry(0, 0, 200, 20);
    window.show();
    FitWrappedHeight(&label, 36);
    const int narrow = label.height();
    EXPECT_EQ(narrow, label.heightForWidth(200));
    EXPECT_GT(narrow, 3 * label.fontMetrics().lineSpacing());

    label.resize(5000, label.height());  // one line: the minimum holds
    EXPECT_EQ(label.height(), 36);
    EXPECT_EQ(label.minimumHeight(), label.maximumHeight());

    label.resize(200, label.height());
    QFont big = label.font();
    big.setPixelSize(24);
    label.setFont(big);  // a bigger font needs more lines at the same width
    EXPECT_GT(label.height(), narrow);

    // Right margins count: the text keeps out of them and the label grows instead.
    label.setFont(QFont());
    label.setContentsMargins(0, 0, 100, 0);
    FitWrappedHeight(&label, 36);
    EXPECT_GT(label.height(), narrow);
    EXPECT_EQ(WrappedTextHeight(&label, 200, 500), 500);
}

TEST(TextFit, ButtonsGivenTooLittleWidthGrowToTheirCaptionsWithThePadding)
{
    QWidget window;
    // The padding and frame that the looks give buttons.
    window.setStyleSheet(QStringLiteral("QPushButton { border: 1px solid gray; padding: 5px 12px; } "
                                        "QCheckBox { spacing: 6px; }"));
    const auto button = [&](const QString& caption, int fixedWidth) {
        auto* b = new QPushButton(caption, &window);
        if (fixedWidth > 0)
            b->setFixedWidth(fixedWidth);
        return b;
    };
    const int customers = int(MeasureTextWidth(QStringLiteral("Customers"), 22, 72, false));  // the glossy width
    QPushButton* cut = button(QStringLiteral("Customers"), customers);
    QPushButton* save = button(QStringLiteral("Save to collection"), int(MeasureTextWidth("Save to collection", 22, 124, false)));
    QPushButton* roomy = button(QStringLiteral("Reload"), 200);
    QPushButton* laidOut = button(QStringLiteral("Save tags and description"), 0);
    laidOut->resize(40, 30);
    QPushButton* glyph = button(QString(), 12);
    auto* check = new QCheckBox(QStringLiteral("Only favorites"), &window);
    check->setFixedWidth(40);
    window.show();

    EXPECT_EQ(FitButtonWidths(&window), 3);
    for (QPushButton* b : {cut, save})
        EXPECT_GE(CaptionRoom(b), CaptionWidth(b)) << b->text().toStdString();
    EXPECT_GE(CaptionRoom(check), CaptionWidth(check));
    EXPECT_EQ(roomy->width(), 200);
    EXPECT_EQ(laidOut->width(), 40);  // its layout sizes it
    EXPECT_EQ(glyph->width(), 12);
    EXPECT_EQ(FitButtonWidths(&window), 0);  // a second pass finds nothing more
    EXPECT_EQ(FitButtonWidths(nullptr), 0);
}

// A button grown at one zoom is not grown again by the next zoom step: its width is kept
// in units, and where the caption needs less at another zoom it is back at its own width.
TEST(TextFit, AButtonGrownToItsCaptionKeepsItsWidthThroughZoomSteps)
{
    TZoomWindow zoomed;
    QWidget& window = zoomed.Window;
    QWidget* root = zoomed.Root;
    QVBoxLayout* column = zoomed.Column;
    auto* cut = new QPushButton(QStringLiteral("Missing from a source"), root);
    cut->setFixedSize(60, 30);
    auto* roomy = new QPushButton(QStringLiteral("Reload"), root);
    roomy->setFixedSize(200, 30);
    column->addWidget(cut);
    column->addWidget(roomy);
    column->addStretch(1);
    window.show();
    const auto zoomAndFit = [&](int percent) {
        SetContentZoom(percent);
        ApplyZoomEverywhere(true);
        FitButtonWidths(&window);
        return cut->width();
    };
    // Grown first at 200 % (a window that opens zoomed), then at 100 %.
    const int atTwoHundred = zoomAndFit(200);
    EXPECT_GE(atTwoHundred, ButtonTextWidth(cut));
    const int atHundred = zoomAndFit(100);
    EXPECT_GE(atHundred, ButtonTextWidth(cut));
    EXPECT_LE(atHundred, atTwoHundred / 2 + 2);
    EXPECT_EQ(zoomAndFit(150), zoomAndFit(150));
    EXPECT_EQ(zoomAndFit(100), atHundred);
    EXPECT_EQ(zoomAndFit(200), atTwoHundred);
    EXPECT_EQ(roomy->width(), 400);  // wide enough: its own width, scaled
    EXPECT_EQ(zoomAndFit(100), atHundred);
    EXPECT_EQ(roomy->width(), 200);
    ResetZoom();
}

// The width a button ends with does not depend on whether its code or the fit wrote last: a
// width its code gives it after a widening is its own, even where it is the widened one, and
// a width that holds the caption at the zoom shown is never raised by a rounding.
TEST(TextFit, AWidthItsCodeGivesAfterAWideningIsItsOwnAndOneThatHoldsTheCaptionStays)
{
    TZoomWindow zoomed;
    auto* button = new QPushButton(QStringLiteral("Search in"), zoomed.Root);
    SetFixedSizeUnits(button, 96, 30);
    zoomed.Column->addWidget(button);
    zoomed.Column->addStretch(1);
    zoomed.Window.show();
    // Widened to 112 where its caption needed that, then given 112 by its code: where the
    // caption needs only 104 it keeps 112.
    EXPECT_TRUE(FitButtonWidthUnits(button, 112, true));
    SetFixedSizeUnits(button, 112, 30);
    EXPECT_FALSE(FitButtonWidthUnits(button, 104, true));
    EXPECT_EQ(button->minimumWidth(), 112);
    // A widening with no width from its code since is still undone.
    EXPECT_TRUE(FitButtonWidthUnits(button, 130, true));
    EXPECT_TRUE(FitButtonWidthUnits(button, 104, true));
    EXPECT_EQ(button->minimumWidth(), 112);
    EXPECT_EQ(button->maximumWidth(), 112);
    // At 150 % its code's 113 units make 170 pixels: a caption that needs 170 leaves them.
    SetContentZoom(150);
    ApplyZoomEverywhere(true);
    SetFixedSizeUnits(button, 113, 30);
    EXPECT_FALSE(FitButtonWidthUnits(button, 170, true));
    EXPECT_EQ(button->minimumWidth(), 170);
    EXPECT_TRUE(FitButtonWidthUnits(button, 171, true));
    EXPECT_EQ(button->minimumWidth(), 171);  // 114 units
}

TEST(TextFit, ACutLabelEndsInAnEllipsisAndShowsTheWholeTextAsItsHint)
{
    QWidget window;
    QLabel label(&window);
    label.setGeometry(0, 0, 120, 20);
    ElideLabel(&label);
    ElideLabel(&label);  // once is enough
    window.show();
    const struct {
        QString Text;
        bool Cut;
    } cases[] = {{kLongText, true}, {QStringLiteral("Ready"), false}, {kLongText.left(60), true}};
    for (const auto& c : cases) {
        label.setText(c.Text);
        label.grab();
        EXPECT_EQ(label.toolTip(), c.Cut ? c.Text : QString()) << c.Text.toStdString();
    }
    // The label's own hint is never replaced.
    label.setToolTip(QStringLiteral("The last message"));
    label.setText(kLongText);
    label.grab();
    EXPECT_EQ(label.toolTip(), QLatin1String("The last message"));
}

// A box as wide as its hint needs draws the hint as a much wider box does; a few pixels
// less and the hint is cut. With the style's own frame and with a padded style sheet, and
// with room kept at the right for a clear button.
TEST(TextFit, ALineEditAsWideAsItsPlaceholderNeedsShowsItWhole)
{
    for (const char* sheet : {"", "QLineEdit { padding: 0 9px; border: 3px solid gray; }"}) {
        QLineEdit edit;
        edit.setPlaceholderText(QStringLiteral("Search documents: type part of a file or folder name"));
        edit.setStyleSheet(QString::fromLatin1(sheet));
        edit.setTextMargins(0, 0, 24, 0);
        edit.ensurePolished();
        const int need = PlaceholderTextWidth(&edit);
        // The hint's part of the picture: from the left edge to short of the clear button's
        // room and the right frame and padding (a cut hint ends in "..." well inside it).
        const auto hint = [&](int width) {
            edit.resize(width, 30);
            return edit.grab().toImage().copy(0, 0, need - 24 - 14, 30);
        };
        const QImage whole = hint(need + 300);
        EXPECT_EQ(hint(need), whole) << sheet;
        EXPECT_NE(hint(need - 6), whole) << sheet;
    }
}

}  // namespace
