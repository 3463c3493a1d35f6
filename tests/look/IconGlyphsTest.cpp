#include "core/LookServices.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

using namespace pelidor;

namespace {

// Tests name glyphs by the Segoe code points, so the icon font is one that draws them as they are.
class IconGlyphs : public ::testing::Test {
protected:
    void SetUp() override { pelidor::testing::SetIconFont(QStringLiteral("Segoe Fluent Icons")); }
    void TearDown() override
    {
        pelidor::testing::SetIconFont(QString());
        pelidor::testing::ResetLookServices();
    }
};

QString IconText(const QPushButton& button)
{
    auto* label = qobject_cast<QLabel*>(ButtonIconLabel(&button));
    return label && !label->isHidden() ? label->text() : QString();
}

struct TGlyphCase {
    const char* Caption;
    char16_t Text;
    char16_t Caption2;
};

TEST_F(IconGlyphs, KeywordsStandOnLetterAndDigitBoundaries)
{
    const TGlyphCase cases[] = {
        {"Refresh now", 0xE72C, 0xE72C},
        {"Add to favorites", 0xE710, 0xE734},
        {"Read the list", 0xE895, 0xE895},
        {"Already read", 0, 0},
        {"+ New collection", 0xE710, 0xE8F1},
        {"Closed", 0, 0},
        {"Close", 0xE711, 0xE711},
        {"  CLOSE  ", 0xE711, 0xE711},
        {"reopen", 0, 0},
        {"reopen or open", 0xE8E5, 0xE8E5},
        {"Open folder", 0xE8E5, 0xE838},
        {"Step 2open", 0, 0},
        {"Save, then close", 0xE711, 0xE711},  // the table's order wins, not the text's
        {"", 0, 0},
        {"Today", 0, 0},
        {"Import", 0xE8B5, 0xE8B5},
        {"No, keep it", 0xE711, 0xE711},  // declines: no save icon
        {"Keep both", 0xE74E, 0xE74E},
    };
    for (const TGlyphCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(GlyphForText(QString::fromUtf8(c.Caption)), c.Text);
        EXPECT_EQ(GlyphForCaption(QString::fromUtf8(c.Caption)), c.Caption2);
    }
}

TEST_F(IconGlyphs, CaptionsAreLowerCasedWithoutTheLocale)
{
    test::LocaleScope turkish(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(GlyphForText(QStringLiteral("Import")), 0xE8B5);
    EXPECT_EQ(GlyphForText(QStringLiteral("EDIT")), 0xE70F);
}

TEST_F(IconGlyphs, ThePassGivesIconsOnceAndWritesNothingOverAnUnchangedTree)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* refresh = new QPushButton(QStringLiteral("Refresh now"), &window);
    auto* plain = new QPushButton(QStringLiteral("Today"), &window);
    auto* fixed = new QPushButton(QStringLiteral("Delete"), &window);
    fixed->setFixedWidth(80);
    auto* tool = new QPushButton(QStringLiteral("Save"), &window);
    tool->setProperty("tagText", QStringLiteral("gloss-tool"));
    // A button with a picture of its own, as a file dialog's "Open", gets no second one.
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    auto* pictured = new QPushButton(QIcon(picture), QStringLiteral("Open"), &window);
    for (QWidget* w : {static_cast<QWidget*>(refresh), static_cast<QWidget*>(plain), static_cast<QWidget*>(fixed),
                       static_cast<QWidget*>(tool), static_cast<QWidget*>(pictured)})
        layout->addWidget(w);

    EXPECT_GT(AddButtonIcons(&window), 0);
    EXPECT_EQ(IconText(*refresh), QString(QChar(0xE72C)));
    EXPECT_TRUE(refresh->styleSheet().contains(QStringLiteral("padding-left: 26px")));
    EXPECT_EQ(ButtonIconLabel(plain), nullptr);
    EXPECT_TRUE(plain->styleSheet().isEmpty());
    EXPECT_EQ(ButtonIconLabel(tool), nullptr);
    EXPECT_EQ(ButtonIconLabel(pictured), nullptr);
    EXPECT_TRUE(pictured->styleSheet().isEmpty());
    EXPECT_EQ(fixed->maximumWidth(), 102);  // its own width grows by the icon's room

    EXPECT_EQ(AddButtonIcons(&window), 0);
    EXPECT_EQ(AddButtonIcons(&window), 0);

    refresh->setText(QStringLiteral("Close"));  // a new caption takes its new glyph
    EXPECT_EQ(AddButtonIcons(&window), 1);
    EXPECT_EQ(IconText(*refresh), QString(QChar(0xE711)));
}

TEST_F(IconGlyphs, ANoIconButtonLosesItsLabelAndItsMarginOnTheNextPass)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Export"), &window);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    AddButtonIcons(&window);
    ASSERT_FALSE(IconText(*button).isEmpty());
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("padding-left: 26px")));

    button->setProperty("tagText", QStringLiteral("no-icon"));
    AddButtonIcons(&window);
    EXPECT_TRUE(IconText(*button).isEmpty());
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("padding-left: 12px")));
    EXPECT_EQ(AddButtonIcons(&window), 0);
}

// The button's own left padding is read from its sheet however it is written, and comes back
// as it was once the icon goes.
TEST_F(IconGlyphs, TheOwnPaddingComesBackHoweverTheSheetWritesIt)
{
    const struct {
        const char* Sheet;
        const char* Own;     // in the sheet again after the icon went
        const char* Kept;    // a part of the sheet that no pass touches
    } cases[] = {
        {"text-align: left; padding-left: 12px;", "padding-left: 12px;", "text-align: left;"},
        {"text-align: left; padding-left :\t12.5px", "padding-left: 12.5px;", "text-align: left;"},
        {"padding-left: auto; padding-left: 4px;", "padding-left: 4px;", "padding-left: auto;"},
        {"padding-left: 12px; padding-left: 30px;", "padding-left: 12px;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sheet);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Export"), &window);
        button->setStyleSheet(QString::fromLatin1(c.Sheet));
        AddButtonIcons(&window);
        ASSERT_FALSE(IconText(*button).isEmpty());
        EXPECT_EQ(button->styleSheet().count(QStringLiteral("padding-left: 26px;")), 1);
        EXPECT_TRUE(button->styleSheet().contains(QLatin1String(c.Kept)));

        button->setProperty("tagText", QStringLiteral("no-icon"));
        AddButtonIcons(&window);
        const QString sheet = button->styleSheet();
        EXPECT_EQ(sheet.count(QLatin1String(c.Own)), 1) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QLatin1String(c.Kept))) << sheet.toStdString();
        EXPECT_FALSE(sheet.contains(QLatin1String("padding-right"))) << sheet.toStdString();
        EXPECT_FALSE(sheet.contains(QLatin1String("26px"))) << sheet.toStdString();
    }
}

TEST_F(IconGlyphs, WithoutAnIconFontNothingChanges)
{
    pelidor::testing::SetIconFont(QString());
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Refresh"), &window);
    button->setFixedWidth(80);
    EXPECT_EQ(AddButtonIcons(&window), 0);
    SetButtonIcon(button, 0xE72C);
    EXPECT_EQ(ButtonIconLabel(button), nullptr);
    EXPECT_TRUE(button->styleSheet().isEmpty());
    EXPECT_EQ(button->maximumWidth(), 80);
}

TEST_F(IconGlyphs, AnIconAloneFillsTheButtonAndComesBackToTheLeft)
{
    QWidget window;
    auto* button = new QPushButton(QString(), &window);
    button->setFixedSize(32, 32);
    SetButtonIcon(button, 0xE700);
    SetButtonIconOnly(button, true);
    window.show();
    QWidget* label = ButtonIconLabel(button);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), button->rect());
    EXPECT_FALSE(button->styleSheet().contains(QStringLiteral("26px")));

    SetButtonIconOnly(button, false);
    button->layout()->activate();
    EXPECT_EQ(label->x(), 8);
    EXPECT_EQ(label->width(), 18);
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("padding-left: 26px")));
}

// The margins of a style sheet are pixels that no zoom scales: the pass writes them at the
// zoom shown, so the caption never starts under a grown icon ("Ioday").
TEST_F(IconGlyphs, TheCaptionStartsAfterTheIconAtEveryZoom)
{
    QWidget window;
    QWidget* root = AddZoomRoot(&window);
    auto* button = new QPushButton(QStringLiteral("Today"), root);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    root->setLayout(new QVBoxLayout);
    root->layout()->addWidget(button);
    SetButtonIcon(button, 0xE80F, true);
    window.show();
    for (int zoom : {100, 150, 200}) {
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        AddButtonIcons(&window);
        button->layout()->activate();
        SCOPED_TRACE(zoom);
        const int left = int(std::lround(26 * zoom / 100.0));
        EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("padding-left: %1px").arg(left)));
        EXPECT_LE(ButtonIconLabel(button)->geometry().right(), left);
        EXPECT_EQ(AddButtonIcons(&window), 0);  // and writes nothing more at that zoom
    }
    // Without the icon the button's own margin comes back.
    SetButtonIcon(button, 0);
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("padding-left: 12px")));
    ResetZoom();
}

// The width a caption needs with its icon and without it is told alike in either state and
// at every zoom: what one state answers for the other is what that state measures once shown.
TEST_F(IconGlyphs, TheWidthOfTheCaptionWithAndWithoutItsIconIsToldInEitherState)
{
    QWidget window;
    window.setStyleSheet(QStringLiteral("QPushButton { border: 1px solid gray; padding: 5px 12px; }"));
    QWidget* root = AddZoomRoot(&window);
    auto* button = new QPushButton(QStringLiteral("Search in: all"), root);
    button->setFixedSize(150, 30);
    root->setLayout(new QVBoxLayout);
    root->layout()->addWidget(button);
    window.show();
    SetButtonIcon(button, 0xE721);
    for (int zoom : {100, 150, 200, 100}) {
        SCOPED_TRACE(zoom);
        SetContentZoom(zoom);
        ApplyZoomEverywhere(true);
        AddButtonIcons(&window);
        const int withIcon = ButtonTextWidth(button);
        EXPECT_EQ(ButtonTextWidthWithIcon(button, true), withIcon);
        const int bare = ButtonTextWidthWithIcon(button, false);
        EXPECT_LT(bare, withIcon);
        button->setProperty("tagText", QStringLiteral("no-icon"));
        AddButtonIcons(&window);
        EXPECT_EQ(ButtonTextWidth(button), bare);
        EXPECT_EQ(ButtonTextWidthWithIcon(button, false), bare);
        EXPECT_EQ(ButtonTextWidthWithIcon(button, true), withIcon);
        button->setProperty("tagText", QVariant());
        SetButtonIcon(button, 0xE721);
    }
    auto* plain = new QPushButton(QStringLiteral("Clear"), root);  // no icon label: as it is
    EXPECT_EQ(ButtonTextWidthWithIcon(plain, true), ButtonTextWidth(plain));
    ResetZoom();
}

// A button whose width is its own (fixed, or given by its row from its minimum) grows
// until the caption fits beside the icon; one sized by its layout is left to it.
TEST_F(IconGlyphs, ButtonsOfTheirOwnWidthGrowUntilTheCaptionFitsBesideTheIcon)
{
    QWidget window;
    const QString caption = QStringLiteral("Save tags and description");
    auto* own = new QPushButton(caption, &window);
    MarkButtonOwnWidth(own);
    own->setGeometry(0, 0, int(MeasureTextWidth(caption, 28, 0, false)), 30);  // room for the caption alone
    auto* fixed = new QPushButton(QStringLiteral("History"), &window);
    fixed->setFixedWidth(20);
    auto* free = new QPushButton(caption, &window);
    window.show();
    AddButtonIcons(&window);
    EXPECT_GE(own->minimumWidth(), ButtonTextWidth(own));
    EXPECT_EQ(own->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_GE(fixed->width(), ButtonTextWidth(fixed));
    EXPECT_EQ(fixed->minimumWidth(), fixed->maximumWidth());
    EXPECT_EQ(free->minimumWidth(), 0);
    EXPECT_EQ(AddButtonIcons(&window), 0);
}

// A button made while the window is zoomed still has the sizes its code gave it, in units,
// until it is first shown: the icon's room is added to those, whether the window shows yet
// or not, and the caption stays whole at every zoom and back at 100 %.
TEST_F(IconGlyphs, AButtonMadeWhileZoomedGetsItsIconRoomInUnits)
{
    for (bool shownFirst : {true, false}) {
        for (int zoom : {100, 150, 200}) {
            SCOPED_TRACE(::testing::Message() << zoom << (shownFirst ? " shown" : " hidden"));
            QWidget window;
            window.resize(900, 200);
            QWidget* root = AddZoomRoot(&window);
            root->setLayout(new QVBoxLayout);
            root->layout()->addWidget(new QLabel(QStringLiteral("Today, Computers and Alerts show"), root));
            SetContentZoom(zoom);
            if (shownFirst) {
                window.show();
                ApplyZoomEverywhere(true);
            }
            auto* button = new QPushButton(QStringLiteral("Syncro test"), root);
            button->setFixedSize(120, 30);
            root->layout()->addWidget(button);
            SetButtonIcon(button, 0xE895);
            window.show();
            button->show();
            ApplyZoomEverywhere(true);
            const double scale = zoom / 100.0;
            EXPECT_EQ(button->height(), int(std::lround(30 * scale)));
            EXPECT_GE(button->width(), int(std::lround(142 * scale)));
            EXPECT_GE(button->width(), ButtonTextWidth(button));
            SetContentZoom(100);
            ApplyZoomEverywhere(true);
            EXPECT_EQ(button->height(), 30);
            EXPECT_GE(button->width(), 142);
            EXPECT_GE(button->width(), ButtonTextWidth(button));
            ResetZoom();
        }
    }
}

TEST(IconGlyphStandIn, TheMaterialFontDrawsMappedCodePointsAndNothingElse)
{
    pelidor::testing::SetIconFont(QStringLiteral("Material Icons"));
    EXPECT_EQ(IconFontChar(0xE72C), QChar(0xE5D5));
    EXPECT_EQ(IconFontChar(0xE7F4), QChar(0xE30A));
    EXPECT_TRUE(IconFontChar(0xE001).isNull());
    EXPECT_TRUE(IconFontText(0).isEmpty());
    pelidor::testing::SetIconFont(QStringLiteral("Segoe MDL2 Assets"));
    EXPECT_EQ(IconFontChar(0xE001), QChar(0xE001));
    pelidor::testing::SetIconFont(QString());
    pelidor::testing::ResetLookServices();
}

}  // namespace

namespace {

TEST(IconGlyphStandIn, AMenuButtonDrawsItsGlyphInTheAccentColour)
{
    if (!QFontDatabase::families().contains(QStringLiteral("Material Icons")))
        GTEST_SKIP() << "the Material Icons font is not installed";
    pelidor::testing::SetIconFont(QStringLiteral("Material Icons"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Today"), &window);
    button->setFixedHeight(40);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    layout->addWidget(button);
    SetButtonIcon(button, 0xE80F, true);
    window.resize(220, 60);
    window.show();
    QApplication::processEvents();
    const QImage image = button->grab().toImage();
    int accent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 30; ++x)
            if (qBlue(image.pixel(x, y)) > qRed(image.pixel(x, y)) + 60)
                ++accent;
    auto* label = qobject_cast<QLabel*>(ButtonIconLabel(button));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible()) << label->geometry().x() << "," << label->geometry().width();
    EXPECT_GT(accent, 10) << int(label->text().isEmpty() ? 0 : label->text().at(0).unicode()) << " " << label->font().family().toStdString() << " " << label->font().pixelSize() << " " << label->geometry().x() << "," << label->geometry().y() << " "
                          << label->geometry().width() << "x" << label->geometry().height();
    pelidor::testing::SetIconFont(QString());
    pelidor::testing::ResetLookServices();
}

}  // namespace
