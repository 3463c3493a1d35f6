/*
 * Paints button faces into transparent pictures and reads single pixels back to check shape, state
 * and accent colour. Other tests register real buttons with the keeper, which holds a style and
 * the last painted state for each, and grab a widget to make it paint. The fixture sets the icon
 * font and a pure red accent before each test, so that pixel and glyph checks have known answers,
 * and resets the look services afterwards.
 */
#include "core/LookServices.h"
#include "look/Gloss.h"
#include "look/IconGlyphs.h"
#include "look/Palette.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace pelidor;

namespace {

// Must stay the same colour as the 0xFFFF0000 given to SetThemeAccentColor in SetUp, because the
// icon colours are compared with it exactly.
const QColor kAccent(255, 0, 0);

class Gloss : public ::testing::Test {
protected:
    void SetUp() override
    {
        pelidor::testing::SetIconFont(QStringLiteral("Segoe Fluent Icons"));
        SetThemeAccentColor(0xFFFF0000);
    }
    void TearDown() override
    {
        pelidor::testing::SetIconFont(QString());
        pelidor::testing::ResetLookServices();
    }
};

// One style in one painted state, painted over a transparent picture of that size.
QImage PaintedBody(TGlossStyle style, int state, QSize size, TGlossPaint* paint = nullptr)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without the fill Blank and the alpha checks would
    // read leftovers of memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const TGlossPaint result = PaintGlossBody(painter, image.rect(), style, state, 1.0);
    // The painter has to let go of the picture before it is handed back; its destructor would run
    // only after the return value is made.
    painter.end();
    if (paint)
        *paint = result;
    return image;
}

// Looks at the alpha of each pixel alone, so a single faint one is enough to make the picture
// count as painted.
bool Blank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// The limits leave room for slight blending, but a red wash that is half transparent fails on its
// alpha, so only the solid accent bar passes.
bool IsAccent(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60 && qAlpha(pixel) > 200;
}

constexpr TGlossStyle kAllStyles[] = {gsPlain,       gsTool,       gsAccent,       gsMenu,
                                      gsFluentPlain, gsFluentTool, gsFluentAccent, gsFluentMenu};

TEST_F(Gloss, AControlUnderTwoPixelsInsideItsEdgeIsNotPainted)
{
    // A side of 3 leaves 1 pixel inside the 1-pixel edges, and a side of 1 leaves nothing; both
    // are below the limit of 2. The other side is large in two of the sizes, so one short side
    // alone must stop the painting.
    for (TGlossStyle style : kAllStyles)
        for (int state = 0; state < 4; ++state)
            for (QSize size : {QSize(3, 40), QSize(80, 3), QSize(1, 1)}) {
                TGlossPaint paint;
                EXPECT_TRUE(Blank(PaintedBody(style, state, size, &paint))) << style << " " << state;
                EXPECT_FALSE(paint.Painted);
            }
    // The painters themselves at the limit.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Called directly, so the limit is shown to hold in each painter too: here the width of 1.9 is
    // too small, in the next call the height of 1.5.
    PaintGlossy(painter, QRectF(5, 5, 1.9, 30), 4, GlossButtonColors(0), true, 1);
    PaintFlat(painter, QRectF(5, 5, 30, 1.5), 4, 0xFF000000, 0xFF000000, 0xFF000000, 1);
    painter.end();
    EXPECT_TRUE(Blank(image));
}

TEST_F(Gloss, WhichStatesPaintABackground)
{
    // A tool button and a menu entry have no face at rest. Disabled (3), the tool button has one
    // and the menu entry does not. State 5, above the numbers the other tests use, still paints a
    // menu entry.
    const struct {
        TGlossStyle Style;
        int State;
        bool Painted;
    } cases[] = {
        {gsTool, 0, false},   {gsTool, 1, true},      {gsTool, 2, true},   {gsTool, 3, true},
        {gsMenu, 0, false},   {gsMenu, 1, true},      {gsMenu, 2, true},   {gsMenu, 3, false},
        {gsPlain, 0, true},   {gsAccent, 0, true},    {gsAccent, 3, true}, {gsMenu, 4 + 1, true},
        {gsFluentTool, 0, false}, {gsFluentMenu, 0, false}, {gsFluentPlain, 0, true}, {gsFluentAccent, 0, true},
    };
    for (const auto& c : cases) {
        TGlossPaint paint;
        const QImage image = PaintedBody(c.Style, c.State, QSize(100, 36), &paint);
        EXPECT_EQ(paint.Painted, c.Painted) << c.Style << " " << c.State;
        // Compares the picture with the reported flag, so a painter that reports one thing and
        // does another is caught.
        EXPECT_EQ(!Blank(image), c.Painted) << c.Style << " " << c.State;
        // The colours must be usable even where no background was painted, as for gsTool in state
        // 0.
        EXPECT_TRUE(paint.Text.isValid() && paint.Icon.isValid());
    }
}

TEST_F(Gloss, AnAccentButtonIsAPillWhateverItsSize)
{
    // Inside the 1-pixel edge the face is 118 x 27: a pill's radius is 13.5, a plain
    // button's 4, so a point 2 pixels into the corner is inside only the plain one.
    const QImage accent = PaintedBody(gsAccent, 0, QSize(120, 30));
    const QImage plain = PaintedBody(gsPlain, 0, QSize(120, 30));
    // Traced for the pixel's centre at 3.5, 3.5: the pill's corner circle has its centre at 14.5,
    // 14.5, about 15.6 away and beyond the radius of 13.5. The plain button's centre is at 5, 5,
    // about 2.1 away and within the radius of 4.
    EXPECT_EQ(qAlpha(accent.pixel(3, 3)), 0);
    EXPECT_GT(qAlpha(plain.pixel(3, 3)), 0);
    EXPECT_GT(qAlpha(accent.pixel(60, 3)), 0);    // the top edge is there
    EXPECT_GT(qAlpha(accent.pixel(15, 14)), 0);   // the round end's middle
    // Narrower than high: the radius is half the width, so the top is round too.
    const QImage tall = PaintedBody(gsAccent, 0, QSize(24, 80));
    // The face is 22 wide, so the radius is 11 around 12, 12; the pixel's centre is about 12 away
    // and stays empty, while the one at 12, 3 is 8.5 away and is covered.
    EXPECT_EQ(qAlpha(tall.pixel(3, 3)), 0);
    EXPECT_GT(qAlpha(tall.pixel(12, 3)), 0);
    // In every state, pressed included.
    EXPECT_EQ(qAlpha(PaintedBody(gsAccent, 2, QSize(120, 30)).pixel(3, 3)), 0);
}

TEST_F(Gloss, APressedFlatToolShowsTheAccentBarAtItsBottomAndAMenuEntryAtItsLeft)
{
    const QImage tool = PaintedBody(gsFluentTool, 2, QSize(100, 40));
    EXPECT_TRUE(IsAccent(tool.pixel(50, 37)));   // the bar: 16 wide, 3 high, at the bottom
    // Centred on a width of 100, a bar of 16 would run from 42 to 58, which leaves x 38 outside
    // it.
    EXPECT_FALSE(IsAccent(tool.pixel(38, 37)));  // not wider than 16
    EXPECT_FALSE(IsAccent(tool.pixel(50, 20)));
    EXPECT_FALSE(IsAccent(tool.pixel(2, 20)));

    const QImage menu = PaintedBody(gsFluentMenu, 2, QSize(200, 40));
    EXPECT_TRUE(IsAccent(menu.pixel(2, 20)));    // the bar: 3 wide, 16 high, at the left
    // Centred on a height of 40, a bar of 16 would run from 12 to 28, so y 6 is above it.
    EXPECT_FALSE(IsAccent(menu.pixel(2, 6)));
    // Where the tool button has its bar, a menu entry must have none.
    EXPECT_FALSE(IsAccent(menu.pixel(100, 37)));

    // Only while pressed.
    for (int state : {0, 1, 3}) {
        EXPECT_FALSE(IsAccent(PaintedBody(gsFluentTool, state, QSize(100, 40)).pixel(50, 37))) << state;
        EXPECT_FALSE(IsAccent(PaintedBody(gsFluentMenu, state, QSize(200, 40)).pixel(2, 20))) << state;
    }
}

TEST_F(Gloss, AChosenFlatPlainButtonShowsAsChosenNotGreyedOut)
{
    QPushButton button(QStringLiteral("Overview"));
    button.setCheckable(true);
    button.resize(100, 40);
    GlossFluentPlain(&button);
    button.show();
    // Each call grabs the button anew, which makes it paint in its present state; a picture kept
    // from before setChecked would show the old one.
    const auto painted = [&] { return button.grab().toImage(); };
    EXPECT_FALSE(IsAccent(painted().pixel(50, 37)));
    button.setChecked(true);
    const QImage chosen = painted();
    EXPECT_TRUE(IsAccent(chosen.pixel(50, 37)));  // the short accent line of a chosen view
    // The muted colour is what a disabled entry uses for its text, so a chosen button must not end
    // up with it.
    EXPECT_NE(button.palette().color(QPalette::ButtonText), ToQColor(ThemeMutedTextColor()));
    EXPECT_EQ(GlossKeeper().Entry(&button)->Style, gsFluentPlain);  // its own style is kept
}

TEST_F(Gloss, TheIconColourFollowsTheStateOfAMenuEntry)
{
    TGlossPaint paint;
    // Only the colours handed out through paint matter here; the returned picture is dropped.
    PaintedBody(gsMenu, 0, QSize(100, 36), &paint);
    EXPECT_EQ(paint.Icon, kAccent);
    PaintedBody(gsMenu, 2, QSize(100, 36), &paint);
    EXPECT_EQ(paint.Icon, paint.Text);  // pressed: the glyph takes the text's colour
    PaintedBody(gsFluentMenu, 2, QSize(100, 36), &paint);
    // Unlike gsMenu, the flat entry keeps its accent glyph while pressed.
    EXPECT_EQ(paint.Icon, kAccent);
    PaintedBody(gsFluentMenu, 3, QSize(100, 36), &paint);
    EXPECT_EQ(paint.Icon, ToQColor(ThemeMutedTextColor()));
    EXPECT_EQ(paint.Text, ToQColor(ThemeMutedTextColor()));
}

TEST_F(Gloss, StateNumbersOfAButton)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    // A child is not visible until its window is shown, and hidden buttons have a state of their
    // own, tested last.
    window.show();
    EXPECT_EQ(GlossStateOf(button), 0);
    button->setCheckable(true);
    button->setChecked(true);
    EXPECT_EQ(GlossStateOf(button), 2);
    // The button is still checked at this point, so the result 3 shows that disabled goes before
    // checked.
    window.setEnabled(false);  // disabled with its parent
    EXPECT_EQ(GlossStateOf(button), 3);
    window.setEnabled(true);
    button->setChecked(false);
    button->hide();
    EXPECT_EQ(GlossStateOf(button), 4);
}

TEST_F(Gloss, TheKeeperPaintsARegisteredButtonAndForgetsItWhenItIsFreed)
{
    QWidget window;
    window.resize(300, 100);
    window.show();
    auto* button = new QPushButton(QStringLiteral("Computers"), &window);
    button->setGeometry(10, 10, 200, 40);
    button->show();
    button->setCheckable(true);
    button->setChecked(true);
    // The keeper is shared by the whole program, so the counts are compared with this starting
    // value and not with 0.
    const int before = GlossKeeper().Count();
    GlossFluentMenu(button);
    ASSERT_TRUE(GlossKeeper().IsRegistered(button));
    // -1 means not painted since it was registered; the grab below paints the button and the state
    // becomes 2, as it is checked.
    EXPECT_EQ(GlossKeeper().Entry(button)->State, -1);
    const QImage shot = button->grab().toImage();
    EXPECT_TRUE(IsAccent(shot.pixel(2, 20)));  // painted by the keeper, not the style
    EXPECT_EQ(GlossKeeper().Entry(button)->State, 2);

    GlossFluentMenu(nullptr);  // nothing
    GlossPlain(nullptr);
    // Registering again replaces the style in the existing entry and sets its state back to -1, so
    // the count does not grow.
    GlossMenu(button);  // again: the new style, painted anew
    EXPECT_EQ(GlossKeeper().Entry(button)->Style, gsMenu);
    EXPECT_EQ(GlossKeeper().Entry(button)->State, -1);
    EXPECT_EQ(GlossKeeper().Count(), before + 1);
    // Deleting the button also takes it out of its parent, so window does not free it a second
    // time.
    delete button;
    EXPECT_EQ(GlossKeeper().Count(), before);
}

// A push button with its own painting.
class TOwnButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

TEST_F(Gloss, PlainButtonsAreGivenTheStyleOnceAndOthersAreLeftAlone)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QPushButton(QStringLiteral("Save"), &window);
    auto* accent = new QPushButton(QStringLiteral("Start"), &window);
    auto* own = new TOwnButton(QStringLiteral("Own"), &window);
    auto* inner = new QPushButton(QStringLiteral("Inner"), plain);  // inside a button: not looked into
    auto* deep = new QPushButton(QStringLiteral("Deep"), new QWidget(&window));
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(accent), static_cast<QWidget*>(own)})
        layout->addWidget(w);
    // Registered before the pass, so that the pass meets a button that already has a style.
    GlossAccent(accent);

    // The two are plain and deep: the pass goes down into ordinary widgets, but not into buttons,
    // and passes over accent and own.
    EXPECT_EQ(GlossFluentButtons(&window), 2);
    EXPECT_EQ(GlossKeeper().Entry(plain)->Style, gsFluentPlain);
    EXPECT_EQ(GlossKeeper().Entry(deep)->Style, gsFluentPlain);
    EXPECT_EQ(GlossKeeper().Entry(accent)->Style, gsAccent);  // registered: keeps its style
    // A class derived from QPushButton is left out, even one that adds nothing, so that a button
    // with its own painting keeps it.
    EXPECT_FALSE(GlossKeeper().IsRegistered(own));
    EXPECT_FALSE(GlossKeeper().IsRegistered(inner));
    EXPECT_EQ(GlossFluentButtons(&window), 0);  // a second pass registers nothing
    EXPECT_EQ(GlossPlainButtons(&window), 0);
    EXPECT_EQ(GlossPlainButtons(nullptr), 0);
    EXPECT_TRUE(accent->font().bold());
}

// Looks at direct children only, so a glyph on a button nested deeper is not taken for this one's.
// Gives null when the button has no glyph label.
QLabel* GlyphLabel(QWidget* button)
{
    for (QLabel* label : button->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->property("tagText").toString() == QLatin1String("gloss-glyph"))
            return label;
    return nullptr;
}

TEST_F(Gloss, AToolButtonTakesItsGlyphFromItsCaptionAndWithoutOneStillRegisters)
{
    QWidget window;
    auto* reload = new QPushButton(QStringLiteral("Reload"), &window);
    reload->resize(80, 58);
    GlossTool(reload);
    QLabel* glyph = GlyphLabel(reload);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->text(), QString(QChar(0xE72C)));
    // The glyph takes the full width and rows 3 to 30 of the 58, which leaves 27 rows below it for
    // the caption.
    EXPECT_EQ(glyph->geometry(), QRect(0, 3, 80, 28));
    EXPECT_EQ(reload->property("tagText").toString(), QStringLiteral("gloss-tool"));
    EXPECT_EQ(GlossKeeper().Entry(reload)->Style, gsTool);

    auto* plain = new QPushButton(QStringLiteral("Overview"), &window);
    GlossTool(plain);
    // No glyph belongs to this caption, so no label is made, yet the button is registered all the
    // same.
    EXPECT_EQ(GlyphLabel(plain), nullptr);
    EXPECT_EQ(GlossKeeper().Entry(plain)->Style, gsTool);

    auto* chosen = new QPushButton(QStringLiteral("Computers"), &window);
    // Here the caller names the glyph itself.
    GlossTool(chosen, 0xE7F4);
    ASSERT_NE(GlyphLabel(chosen), nullptr);
    EXPECT_EQ(GlyphLabel(chosen)->text(), QString(QChar(0xE7F4)));

    // The icon pass leaves a tool button alone.
    EXPECT_EQ(AddButtonIcons(reload), 0);
    EXPECT_EQ(ButtonIconLabel(reload), nullptr);
}

TEST_F(Gloss, BackgroundsPaintBehindTheWidgetsOwnText)
{
    QWidget window;
    window.resize(300, 120);
    auto* bar = new QLabel(QStringLiteral("Computers"), &window);
    bar->setGeometry(0, 0, 300, 56);
    GlossBar(bar);
    auto* card = new QWidget(&window);
    // The card needs its layout before the call below, which writes the 7 into the layout's
    // margins.
    card->setLayout(new QVBoxLayout);
    card->setGeometry(0, 60, 300, 44);
    GlossFluentCard(card, 7);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(7, 7, 7, 7));
    const QImage shot = window.grab().toImage();
    // The bar's accent rule: 2 high, 3 to 1 above the bottom.
    EXPECT_EQ(QColor(shot.pixel(150, 53)), ToQColor(GlossButtonColors(4).Bottom));
    EXPECT_EQ(QColor(shot.pixel(150, 54)), ToQColor(GlossButtonColors(4).Bottom));
    // Row 58 lies between the bar, whose last row is 55, and the card, which starts at 60, so it
    // shows the bare window.
    EXPECT_LT(qGray(shot.pixel(150, 55)), qGray(shot.pixel(150, 58)));  // the shadow line, over the window
    // The card's fill.
    EXPECT_EQ(QColor(shot.pixel(150, 80)), ToQColor(GlossShadeColor(11)));
}

}  // namespace

#include "GlossTest.moc"
