/*
 * Builds the look part of the Settings page (theme cards, zoom rows, two trial looks with
 * previews, a restart row) and hands the fonts section the popup menus it needs. A theme or look
 * choice takes one path: the handler writes it into the window's settings, saves them, then
 * rewrites the note, which compares the saved choice with the look in use. The wrapping widgets
 * work in units that don't depend on the zoom. On a resize they work out the height they need, and
 * when it changed they ask the surrounding scroll stack for a new layout. That cycle ends because
 * a height that already fits changes nothing.
 */
#include "app/settings/SettingsAppearance.h"

#include "app/settings/FontSettings.h"
#include "app/MainForm.h"
#include "app/menus/PopupMenu.h"
#include "app/settings/SettingsPage.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TopBar.h"
#include "app/shell/Watchdog.h"
#include "core/Settings.h"
#include "look/Gloss.h"
#include "look/Palette.h"
#include "look/RoundBox.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace pelidor {

namespace {

// Units of a widget's pixels at the zoom shown.
double Units(int pixels)
{
    // At a scale of 1.25, 50 pixels are 40 units. A scale of zero or less would make the division
    // useless, so the pixels are then returned as they are.
    const double scale = ContentZoomScale();
    return scale > 0 ? pixels / scale : pixels;
}

// Lays the tab out again after one of its controls changed height.
void RelayoutStackOf(QWidget* widget)
{
    // The search starts at the widget itself and climbs its parents to the nearest scroll stack. A
    // widget outside any stack is left alone.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* stack = dynamic_cast<TScrollStack*>(w)) {
            stack->RelayoutSoon();
            return;
        }
}

// Gives the widget a height of its own in units; whether it changed.
bool FitHeightUnits(QWidget* widget, int units)
{
    // Minimum and maximum are both compared in pixels, because a fixed height has them equal. The
    // false result is what stops the loop in which a resize fits the height and the new height
    // causes a resize.
    if (ToPixels(units) == widget->minimumHeight() && ToPixels(units) == widget->maximumHeight())
        return false;
    // The width stays free between 0 and the largest size Qt allows; just the height is pinned.
    SetSizeUnits(widget, 0, units, QWIDGETSIZE_MAX, units);
    return true;
}

// A rounded rectangle with a fill and a border; optionally clickable.
class TRoundRect : public QWidget {
public:
    TRoundRect(QWidget* parent, double radius, TAlphaColor fill, TAlphaColor border)
        : QWidget(parent), FRadius(radius), FFill(fill), FBorder(border)
    {
    }
    void SetBorder(TAlphaColor border, double width)
    {
        // Repaints when something really differs, so MarkThemeCards can run over all cards and
        // redraw just those whose mark changed.
        if (border != FBorder || width != FWidth) {
            FBorder = border;
            FWidth = width;
            update();
        }
    }
    TAlphaColor Border() const { return FBorder; }
    double BorderWidth() const { return FWidth; }
    std::function<void()> OnClick;

protected:
    // A border colour of 0 counts as no border, so its width is passed as 0 whatever FWidth holds.
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, FRadius, FFill, FBorder, FBorder ? FWidth : 0); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click counts on release, with the left button and with the pointer still inside, so
        // dragging off the rectangle cancels it. Without an OnClick nothing happens.
        if (OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            OnClick();
    }

private:
    double FRadius;
    TAlphaColor FFill;
    TAlphaColor FBorder;
    double FWidth = 1;
};

// The card wrap: places its cards in rows and asks for its height on each resize.
class TThemeFlow : public QWidget {
public:
    explicit TThemeFlow(QWidget* parent) : QWidget(parent) {}
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // A card is 160 units wide with a gap of 8, hence 168. The extra 8 is there because the
        // last card of a row needs no gap: 328 units give 336 / 168 = 2 columns, 327 give 1. Below
        // one card's width there is still one column, which also keeps the division below from
        // failing. ThemeFlowHeight uses the same formula; change both together.
        const int columns = std::max(1, int(std::floor((Units(width()) + 8) / 168)));
        int i = 0;
        // Places follow the order of the children, which is the order in which Build makes the
        // cards. With 3 columns, card 4 (counted from 0) goes to column 1, row 1, so to 168 by 84
        // units; 84 is the card's height of 76 plus the gap.
        for (QObject* child : children())
            if (auto* card = qobject_cast<QWidget*>(child)) {
                card->move(ToPixels((i % columns) * 168), ToPixels((i / columns) * 84));
                ++i;
            }
        // Runs after the cards are placed. The handler may change this widget's height, which
        // leads back here with the same width; the next check then finds the height right and the
        // cycle ends.
        if (OnResize)
            OnResize();
    }
};

// A row that grows from its base height when its word-wrapped note needs more.
class TFitRow : public QWidget {
public:
    TFitRow(QWidget* parent, int base) : QWidget(parent), FBase(base) { setFixedHeight(base); }
    void Fit()
    {
        // Before the row has a layout and a width there is nothing to measure; the first real
        // resize calls this again.
        if (!layout() || width() <= 0)
            return;
        // The layout answers in pixels for the row's current width. A layout without a height that
        // depends on its width gives 0, so the base height wins.
        const int needed = layout()->hasHeightForWidth() ? layout()->heightForWidth(width()) : 0;
        // Taking off 0.01 before rounding up keeps a tiny division error from adding a unit:
        // 44.000001 becomes 44, not 45, while 44.3 still becomes 45. The stack is asked for a new
        // layout just when the height changed.
        if (FitHeightUnits(this, std::max(FBase, int(std::ceil(Units(needed) - 0.01)))))
            RelayoutStackOf(parentWidget());
    }

protected:
    void resizeEvent(QResizeEvent*) override { Fit(); }

private:
    int FBase;
};

// A preview's toolbar strip: sample buttons side by side in a row of fixed height, each
// centred in it, the last one at the row's right end. Where the strip is too narrow for
// them in one row they wrap onto further rows, and the preview box around it grows by as
// many rows (see TPreviewBox). Sizes in units.
class TPreviewStrip : public QWidget {
public:
    TPreviewStrip(QWidget* parent, int rowHeight, const QMargins& padding)
        : QWidget(parent), FRowHeight(rowHeight), FPadding(padding)
    {
        // Starts with the height of one row; the preview box sets the real height once it knows
        // how many rows are needed.
        setFixedHeight(OneRowHeight());
    }
    // A button of the height given (0: the row's), gap units after the one before it in its row.
    void Add(QPushButton* button, int height, int gap)
    {
        // The order of the calls is the order on the strip, and the last button added is the one
        // that goes to the right end.
        FCells.append({button, height > 0 ? height : FRowHeight, gap});
    }
    int OneRowHeight() const { return FPadding.top() + FRowHeight + FPadding.bottom(); }
    // The units that rows after the first add.
    int ExtraHeight(int rows) const { return (rows - 1) * (FRowHeight + RowGap); }
    // The rows the buttons take at a width (pixels).
    int Rows(int width) const { return Place(width, false); }
    std::function<void()> OnRowsMayChange;

protected:
    void resizeEvent(QResizeEvent*) override { Place(width(), true); }
    bool event(QEvent* event) override
    {
        // A button's size changed (a zoom step, a fitted caption): place them again and let
        // the box take the rows they need now.
        if (event->type() == QEvent::LayoutRequest) {
            // The strip has no layout of its own, so it must react to this event itself. The
            // buttons are placed for the current width first, then the box may change the strip's
            // height, which does not alter the places.
            Place(width(), true);
            if (OnRowsMayChange)
                OnRowsMayChange();
        }
        return QWidget::event(event);
    }

private:
    static constexpr int RowGap = 4;
    struct TCell {
        QPushButton* Button;
        int Height;
        int Gap;
    };

    // Walks the buttons once in pixels and returns the number of rows. Counting and moving share
    // this walk, so the height the box reserves agrees with where the buttons land. With move
    // false nothing is touched.
    int Place(int width, bool move) const
    {
        const int left = ToPixels(FPadding.left());
        const int right = width - ToPixels(FPadding.right());
        const int rowHeight = ToPixels(FRowHeight);
        int x = left, y = ToPixels(FPadding.top()), rows = 1;
        for (int i = 0; i < FCells.size(); ++i) {
            const TCell& cell = FCells[i];
            // The width is taken from the button's minimum, so a button needs its fixed width set
            // for it to be placed properly.
            const int buttonWidth = cell.Button->minimumWidth();
            int gap = x > left ? ToPixels(cell.Gap) : 0;
            // The first button of a row stays there even if it is too wide, since wrapping it
            // would just leave an empty row. Example at zoom 1 with padding 6 and a width of 300
            // (right edge 294): buttons of 72, 72 and 90 with gaps 2 and 18 end at 260. A last one
            // of 100 with a gap of 16 would end at 376, so it opens row 2.
            if (x > left && x + gap + buttonWidth > right) {
                x = left;
                y += rowHeight + ToPixels(RowGap);
                gap = 0;
                ++rows;
            }
            // The last button is pushed to the right end, in the example to 294 - 100 = 194. The
            // larger of the two values is used so that it never slides left over the button before
            // it.
            const int at = i == FCells.size() - 1 ? std::max(x + gap, right - buttonWidth) : x + gap;
            if (move) {
                const int height = ToPixels(cell.Height);
                // Centres the button in its row: a height of 30 in a row of 50 starts 10 below the
                // row's top.
                cell.Button->setGeometry(at, y + (rowHeight - height) / 2, buttonWidth, height);
            }
            x = at + buttonWidth;
        }
        return rows;
    }

    int FRowHeight;
    QMargins FPadding;
    QList<TCell> FCells;
};

// A preview box whose height is its base plus the rows its strip wraps onto.
class TPreviewBox : public TRoundRect {
public:
    TPreviewBox(QWidget* parent, int base) : TRoundRect(parent, 6, ThemePanelColor(), ThemeLineColor()), FBase(base)
    {
        setFixedHeight(base);
    }
    void SetStrip(TPreviewStrip* strip)
    {
        FStrip = strip;
        // The strip keeps a pointer to this box, so it must not outlive it; here it is a child of
        // the box. Nothing is fitted yet: the first resize or layout request does that.
        strip->OnRowsMayChange = [this] { Fit(); };
    }
    void Fit()
    {
        if (!FStrip || !layout() || width() <= 0)
            return;
        // The strip's width is worked out from the box's own width less the layout's margins, so
        // the result does not depend on whether the layout has already resized the strip.
        const QMargins margins = layout()->contentsMargins();
        const int extra = FStrip->ExtraHeight(FStrip->Rows(width() - margins.left() - margins.right()));
        // Strip and box grow by the same amount. For the glossy preview a second row adds 50 + 4 =
        // 54, so the strip goes from 58 to 112 and the box from 120 to 174. The strip is set
        // first, so that it has its new height when the stack lays the box out again.
        FitHeightUnits(FStrip, FStrip->OneRowHeight() + extra);
        if (FitHeightUnits(this, FBase + extra))
            RelayoutStackOf(parentWidget());
    }

protected:
    void resizeEvent(QResizeEvent*) override { Fit(); }

private:
    int FBase;
    TPreviewStrip* FStrip = nullptr;
};

// Makes a note whose height is left open, so a layout can give it as many lines as its wrapped
// text needs at the width it gets. TFitRow relies on this to find its height.
QLabel* MutedNote(QWidget* parent, const QString& text)
{
    QLabel* note = NewLabel(parent, text, 12, ThemeMutedTextColor(), false);
    note->setWordWrap(true);
    note->setMinimumHeight(0);
    note->setMaximumHeight(QWIDGETSIZE_MAX);
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return note;
}

// Width of a caption in a button's own font (bold when asked) plus padding, at least minimum.
int CaptionWidth(QPushButton* button, bool bold, int padding, int minimum)
{
    // The caption is measured in two ways and the wider result wins, so that it isn't cut off
    // where the two differ. The button must already have its text. The result is in units.
    const int measured = int(MeasureTextWidth(button->text(), padding, minimum, bold));
    return std::max(measured, int(std::ceil(Units(ButtonTextWidth(button)))));
}

// Makes a sample button for a preview strip. It takes no keyboard focus, so Tab passes over it,
// and its caption doubles as its object name.
QPushButton* PreviewButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(caption);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    // Each fills the height its strip gives it.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setMinimumHeight(0);
    button->setMaximumHeight(QWIDGETSIZE_MAX);
    return button;
}

// A button that is pressed in and stays so.
void KeepPressed(QPushButton* button)
{
    button->setCheckable(true);
    button->setChecked(true);
    // A click that releases the button presses it in again at once. This sets off the signal a
    // second time, but the button is then already checked, so the inner call changes nothing and
    // the chain ends.
    QObject::connect(button, &QPushButton::toggled, button, [button] { button->setChecked(true); });
}

}  // namespace

// The height in units that the card wrap needs, with the same column rule as TThemeFlow. For 7
// cards at a width of 500: 508 / 168 gives 3 columns, (7 + 2) / 3 gives 3 rows, and 3 * 84 - 8 =
// 244, as the last row needs no gap under it. Without cards it still returns one row, 76.
int ThemeFlowHeight(double width, int cards)
{
    const int columns = std::max(1, int(std::floor((width + 8) / 168)));
    const int rows = std::max(1, (cards + columns - 1) / columns);
    return rows * 84 - 8;
}

// Puts the note together from what is in use and what is saved. A part where the two differ is
// announced as coming after a restart; a trial look that is on and stays on is named as on, and
// one that is off and stays off is not mentioned.
QString LookNoteText(const TLookNoteInput& in)
{
    QString note = QStringLiteral("In use now: ") + in.CurrentCaption;
    if (in.CurrentKey == QLatin1String("system"))
        note += QStringLiteral(" (following the system)");
    note += QLatin1Char('.');
    // A theme waiting for a restart hides the problem text, because the problem belongs to the
    // theme in use and not to the one just chosen.
    if (in.Theme.compare(in.CurrentKey, Qt::CaseInsensitive) != 0)
        note += QLatin1Char(' ') + LookCaptionOf(in.Theme) + QStringLiteral(" is used after a restart.");
    else if (!in.Problem.isEmpty())
        note += QLatin1Char(' ') + in.Problem;
    if (in.Glossy != in.GlossInUse)
        note += in.Glossy ? QStringLiteral(" The glossy look is switched on after a restart.")
                          : QStringLiteral(" The glossy look is switched off after a restart.");
    else if (in.GlossInUse)
        note += QStringLiteral(" Glossy look: on.");
    if (in.Fluent != in.FluentInUse)
        note += in.Fluent ? QStringLiteral(" The Windows 11 look is switched on after a restart.")
                          : QStringLiteral(" The Windows 11 look is switched off after a restart.");
    else if (in.FluentInUse)
        note += QStringLiteral(" Windows 11 look: on.");
    return note;
}

// True exactly when LookNoteText shows the problem, so the warning colour goes with that text.
// Keep this condition in step with the one there.
bool LookNoteIsBad(const TLookNoteInput& in)
{
    return !in.Problem.isEmpty() && in.Theme.compare(in.CurrentKey, Qt::CaseInsensitive) == 0;
}

// Collects both sides of the comparison: the first three values come from the saved settings, the
// others from the look the program is running with.
TLookNoteInput CurrentLookNoteInput(TMainForm& form)
{
    const TAppSettings& s = form.Settings();
    TLookNoteInput in;
    in.Theme = s.Theme;
    in.Glossy = s.Glossy;
    in.Fluent = s.Fluent;
    in.CurrentKey = CurrentLookKey();
    in.CurrentCaption = CurrentLookCaption();
    in.Problem = LookProblem();
    in.GlossInUse = IsGlossLook();
    in.FluentInUse = IsFluentLook();
    return in;
}

// The section is a child of its stack, so the search goes through all descendants of the window
// and takes the first match. The result is null while no section has been built, so callers must
// check it.
TLookSection* LookSectionOf(TMainForm& form)
{
    for (QObject* child : form.findChildren<QObject*>())
        if (auto* section = dynamic_cast<TLookSection*>(child))
            return section;
    return nullptr;
}

// The stack is the parent, so the section is deleted with it, and its signal connections end then
// too.
TLookSection::TLookSection(TMainForm& form, QWidget* stack) : QObject(stack), FForm(form), FStack(stack)
{
    setObjectName(QStringLiteral("LookSection"));
}

// The caller gets a pointer but does not own it; the stack does.
TLookSection* TLookSection::BuildIn(TMainForm& form, QWidget* stack)
{
    auto* section = new TLookSection(form, stack);
    section->Build();
    return section;
}

// Fills the stack from top to bottom, so the order of these blocks is the order on the page. The
// cards must exist before they are marked, and the note before it is written, which is why that
// comes last.
void TLookSection::Build()
{
    const TAppSettings& s = FForm.Settings();
    QLabel* heading = NewLabel(FStack, QStringLiteral("Appearance"), 18, ThemeTextColor(), true);
    heading->setFixedHeight(36);
    SetStackMargins(heading, 0, 8, 0, 0);

    auto* flow = new TThemeFlow(FStack);
    flow->setObjectName(QStringLiteral("ThemeFlow"));
    // One row of cards is just the starting height; FitThemeFlow corrects it once the real width
    // is known.
    flow->setFixedHeight(76);
    SetStackMargins(flow, 0, 0, 0, 8);
    FThemeFlow = flow;
    for (int n = 0; n < LookCount(); ++n)
        FThemeCards << MakeThemeCard(n, flow);
    MarkThemeCards();
    flow->OnResize = [this] { FitThemeFlow(); };

    MakeZoomRow(QStringLiteral("Zoom"), QStringLiteral("Makes everything in Pelidorion bigger or smaller: text, rows, buttons"),
                false,
                QStringLiteral("Also Ctrl + mouse wheel, Ctrl + Plus and Ctrl + Minus, as in a web browser. Ctrl + 0 goes "
                               "back to 100%. Every window follows at once."),
                4);
    MakeZoomRow(QStringLiteral("Bottom line"),
                QStringLiteral("Size of the line at the bottom of the window (messages, zoom buttons, version). It stays "
                               "this size when you zoom."),
                true,
                QStringLiteral("The bottom line stays this size when you zoom, so its zoom buttons are always easy to "
                               "reach. Also Ctrl + Shift + mouse wheel."),
                0);

    FGlossBox = new QCheckBox(
        QStringLiteral("Glossy look (trial): shaded, shiny buttons, toolbars with big icons and metallic title strips"),
        FStack);
    FGlossBox->setObjectName(QStringLiteral("GlossBox"));
    FGlossBox->setToolTip(
        QStringLiteral("Works with every colour theme above. Shows after a restart. Untick it to go back to the flat look."));
    // The saved value is set before the signal is connected; otherwise building the page would run
    // the handler and save the settings. The same holds for the Windows 11 box below.
    FGlossBox->setChecked(s.Glossy);
    FGlossBox->setMinimumHeight(26);
    MakeWrappingCheckBox(FGlossBox);
    SetStackMargins(FGlossBox, 0, 4, 0, 0);
    connect(FGlossBox, &QCheckBox::toggled, this, [this](bool on) { GlossBoxChange(on); });
    FGlossPreview = MakeGlossPreview();

    FFluentBox = new QCheckBox(QStringLiteral("Windows 11 look (trial): a light page, white rounded cards, a white menu "
                                              "panel, thin outlined buttons and big page titles"),
                               FStack);
    FFluentBox->setObjectName(QStringLiteral("FluentBox"));
    FFluentBox->setToolTip(QStringLiteral("Works with every colour theme above. Shows after a restart. Only one of the "
                                          "glossy and Windows 11 looks can be on. Untick it to go back to the flat look."));
    FFluentBox->setChecked(s.Fluent);
    FFluentBox->setMinimumHeight(26);
    MakeWrappingCheckBox(FFluentBox);
    connect(FFluentBox, &QCheckBox::toggled, this, [this](bool on) { FluentBoxChange(on); });
    FFluentPreview = MakeFluentPreview();

    // The base of 44 is a minimum: the row grows when the note beside the button wraps onto more
    // lines. UpdateLookNote finds this row as the note's parent, so the note must stay directly in
    // it.
    auto* restartRow = new TFitRow(FStack, 44);
    restartRow->setObjectName(QStringLiteral("RestartRow"));
    SetStackMargins(restartRow, 0, 0, 0, 12);
    auto* row = new QHBoxLayout(restartRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FRestartBtn = new QPushButton(QStringLiteral("Restart now"), restartRow);
    FRestartBtn->setObjectName(QStringLiteral("RestartNow"));
    FRestartBtn->setToolTip(QStringLiteral("Closes Pelidorion and starts it again, so the chosen theme and look are used"));
    FRestartBtn->setFixedSize(CaptionWidth(FRestartBtn, false, 28, 110), 30);
    connect(FRestartBtn, &QPushButton::clicked, this, [this] { RestartNowClick(); });
    // The stretch under the button keeps it at the top, next to the note's first line, when the
    // row grows.
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 2, 0, 0);
    buttonColumn->addWidget(FRestartBtn);
    buttonColumn->addStretch(1);
    row->addLayout(buttonColumn);
    row->addSpacing(8);
    FLookNote = MutedNote(restartRow, QString());
    FLookNote->setObjectName(QStringLiteral("LookNote"));
    FLookNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(FLookNote, 1);
    UpdateLookNote();
}

// Draws a small sample of a theme in that theme's own colours, not in those in use. Inside the
// margins of 3 there are 70 units of height; the parts take 4 + 22 + 4 + 10 + 4 + 18 = 62 and the
// stretch gets the other 8. The card's size of 160 by 76 is built into the steps of TThemeFlow and
// ThemeFlowHeight, so change them together.
QWidget* TLookSection::MakeThemeCard(int entry, QWidget* parent)
{
    const TLookPreview p = LookPreview(entry);
    auto* card = new TRoundRect(parent, 6, p.Panel, p.Line);
    card->setObjectName(QStringLiteral("ThemeCard") + LookKey(entry));
    card->setFixedSize(160, 76);
    // MarkThemeCards reads this number back to learn which theme the card stands for.
    card->setProperty("tag", entry);
    card->setCursor(Qt::PointingHandCursor);
    card->setToolTip(LookDescription(entry));
    card->OnClick = [this, entry] { ThemeCardClick(entry); };
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    auto* stripe = new TRoundRect(card, 4, p.Window, 0);
    stripe->setFixedWidth(22);
    row->addWidget(stripe);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(8, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);
    QLabel* caption = NewLabel(card, LookCaption(entry), 12, p.Text, true);
    caption->setFixedHeight(22);
    column->addSpacing(4);
    column->addWidget(caption);
    auto* bar = new TRoundRect(card, 3, p.Accent, 0);
    bar->setFixedHeight(10);
    column->addSpacing(4);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 50, 0);
    barRow->addWidget(bar);
    column->addLayout(barRow);
    QLabel* text = NewLabel(card, QStringLiteral("Text and lines"), 11, p.Muted, false);
    text->setFixedHeight(18);
    column->addSpacing(4);
    column->addWidget(text);
    column->addStretch(1);
    // The parts let the mouse through, so a click anywhere on the card reaches the card itself,
    // where OnClick is set.
    for (QWidget* inner : {static_cast<QWidget*>(stripe), static_cast<QWidget*>(caption), static_cast<QWidget*>(bar),
                           static_cast<QWidget*>(text)})
        inner->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    ElideLabel(caption);
    ElideLabel(text);
    return card;
}

// Builds one zoom row: label, control and note. The statusZoom flag chooses between the zoom of
// the content and that of the bottom line, and also the row's object name.
QWidget* TLookSection::MakeZoomRow(const QString& caption, const QString& hint, bool statusZoom, const QString& note,
                                   int top)
{
    auto* rowBox = new TFitRow(FStack, 30);
    rowBox->setObjectName(statusZoom ? QStringLiteral("StatusZoomRow") : QStringLiteral("ZoomRow"));
    SetStackMargins(rowBox, 0, top, 0, 8);
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel* label = NewLabel(rowBox, caption, 14, ThemeTextColor(), true);
    label->setToolTip(hint);
    // A widget that lets the mouse through does not show its own tooltip, so this is switched off
    // for the label. The preview titles below do the same.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both rows' labels are as wide as "Bottom line" needs in their font, so they line up.
    const int width = std::max(60, int(std::ceil(Units(label->fontMetrics().horizontalAdvance(QStringLiteral("Bottom line"))))) + 16);
    // A text of 75.3 units gives 76 + 16 = 92. The minimum of 60 matters just for a text of 44
    // units or less.
    label->setFixedSize(width, 30);
    // Label and control are held at the top, so they stay beside the note's first lines when a
    // long note makes the row taller.
    row->addWidget(label, 0, Qt::AlignTop);
    row->addWidget(BuildZoomControl(FForm, rowBox, true, statusZoom), 0, Qt::AlignTop);
    row->addSpacing(12);
    QLabel* text = MutedNote(rowBox, note);
    // With the row's base height as its minimum, a note of one line is centred on the same line as
    // the label.
    text->setMinimumHeight(30);
    row->addWidget(text, 1);
    return rowBox;
}

QWidget* TLookSection::MakeGlossPreview()
{
    // The base of 120 is the sum of the parts with one row of buttons: margins 10 + 10, title 34,
    // gap 8 and strip 4 + 50 + 4. Changing one of these means changing the base too, or the extra
    // rows will not fit.
    auto* box = new TPreviewBox(FStack, 120);
    box->setObjectName(QStringLiteral("GlossPreview"));
    box->setToolTip(QStringLiteral("A preview of the glossy look in the colours of the theme in use"));
    SetStackMargins(box, 0, 0, 24, 8);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    auto* title = new QWidget(box);
    title->setFixedHeight(34);
    title->setToolTip(QStringLiteral("A page title on its metallic strip"));
    GlossBar(title);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(12, 0, 0, 3);
    titleRow->addWidget(NewLabel(title, QStringLiteral("Glossy look preview"), 15, ThemeTextColor(), true));
    column->addWidget(title);
    column->addSpacing(8);

    auto* tools = new TPreviewStrip(box, 50, QMargins(6, 4, 6, 4));
    tools->setToolTip(QStringLiteral("A toolbar strip"));
    GlossPanel(tools);
    QPushButton* computers = PreviewButton(
        tools, QStringLiteral("Computers"), QStringLiteral("A toolbar button that is pressed in (like the chosen view)"));
    KeepPressed(computers);
    QPushButton* reload =
        PreviewButton(tools, QStringLiteral("Reload"), QStringLiteral("A toolbar button: flat until the mouse is on it"));
    for (QPushButton* tool : {computers, reload}) {
        tool->setFixedWidth(CaptionWidth(tool, false, 22, 72));
        // Height 0 stands for the full row height of 50; the two buttons below ask for 30 and 40
        // and are centred in the row.
        tools->Add(tool, 0, 2);
    }
    GlossTool(computers, char16_t(0xE7F4));
    GlossTool(reload);
    QPushButton* plain =
        PreviewButton(tools, QStringLiteral("A button"),
                      QStringLiteral("A normal glossy button: lighter at the top, a soft shadow under it"));
    plain->setFixedWidth(CaptionWidth(plain, false, 32, 90));
    tools->Add(plain, 30, 18);
    GlossPlain(plain);
    QPushButton* start = PreviewButton(tools, QStringLiteral("Start"),
                                       QStringLiteral("The round accent button, for the main action of a page"));
    start->setFixedWidth(CaptionWidth(start, true, 56, 100));
    // Added last, so the strip puts it at the right end.
    tools->Add(start, 40, 16);
    GlossAccent(start);
    column->addWidget(tools);
    column->addStretch(1);
    box->SetStrip(tools);
    return box;
}

QWidget* TLookSection::MakeFluentPreview()
{
    // The base of 126 is again a sum: margins 12 + 12, title 28, subtitle 20, gaps 2 + 8 and strip
    // 7 + 30 + 7. A further row of buttons adds 30 + 4 = 34.
    auto* box = new TPreviewBox(FStack, 126);
    box->setObjectName(QStringLiteral("FluentPreview"));
    box->setToolTip(QStringLiteral("A preview of the Windows 11 look in the colours of the theme in use"));
    SetStackMargins(box, 0, 0, 24, 8);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    QLabel* title = NewLabel(box, QStringLiteral("Windows 11 look preview"), 18, ThemeTextColor(), true);
    title->setFixedHeight(28);
    title->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    title->setToolTip(QStringLiteral("A page title: big, with a grey line under it"));
    column->addWidget(title);
    QLabel* subtitle =
        NewLabel(box, QStringLiteral("A light page, white cards and thin outlines"), 12, ThemeMutedTextColor(), false);
    subtitle->setFixedHeight(20);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    subtitle->setToolTip(QStringLiteral("The grey line under a page title"));
    column->addWidget(subtitle);
    column->addSpacing(2);
    column->addSpacing(8);

    auto* tools = new TPreviewStrip(box, 30, QMargins(7, 7, 7, 7));
    tools->setToolTip(QStringLiteral("A toolbar on a white card"));
    GlossFluentCard(tools, -1);
    QPushButton* table = PreviewButton(
        tools, QStringLiteral("Table"),
        QStringLiteral("A toolbar button that is chosen (like the view shown): a soft face and a short accent line"));
    KeepPressed(table);
    QPushButton* branches =
        PreviewButton(tools, QStringLiteral("Branches"), QStringLiteral("A toolbar button: flat until the mouse is on it"));
    for (QPushButton* tool : {table, branches}) {
        tool->setFixedWidth(CaptionWidth(tool, false, 28, 72));
        tools->Add(tool, 0, 2);
        GlossFluentTool(tool);
    }
    QPushButton* plain =
        PreviewButton(tools, QStringLiteral("A button"), QStringLiteral("A normal button: white with a thin outline"));
    plain->setFixedWidth(CaptionWidth(plain, false, 32, 90));
    tools->Add(plain, 0, 16);
    GlossFluentPlain(plain);
    QPushButton* start =
        PreviewButton(tools, QStringLiteral("Start"), QStringLiteral("The accent button, for the main action of a page"));
    start->setFixedWidth(CaptionWidth(start, true, 40, 90));
    tools->Add(start, 0, 16);
    GlossFluentAccent(start);
    column->addWidget(tools);
    column->addStretch(1);
    box->SetStrip(tools);
    return box;
}

// ---- rules and handlers ------------------------------------------------------------------

void TLookSection::FitThemeFlow()
{
    if (!FThemeFlow)
        return;
    const double width = Units(FThemeFlow->width());
    // A width this small means the wrap has not been laid out yet. Going on would count one column
    // and ask for a very tall wrap for a moment.
    if (width < 10)
        return;
    const int height = ThemeFlowHeight(width, int(FThemeCards.size()));
    // Heights set in whole pixels rarely convert back to exact units, so a difference of up to
    // half a unit counts as equal. Without this margin the wrap could ask for a new layout again
    // and again.
    if (std::abs(height - Units(FThemeFlow->minimumHeight())) > 0.5) {
        SetSizeUnits(FThemeFlow, 0, height, QWIDGETSIZE_MAX, height);
        RelayoutStackOf(FThemeFlow);
    }
}

// Gives the card of the saved theme a thick accent border and the others their own thin line. It
// shows the choice, not the theme in use. If the saved name matches no card, none is marked.
void TLookSection::MarkThemeCards()
{
    const QString theme = FForm.Settings().Theme;
    for (QWidget* widget : FThemeCards) {
        // The cast is unchecked: it holds because Build fills the list with what MakeThemeCard
        // returns, which is a TRoundRect each time.
        auto* card = static_cast<TRoundRect*>(widget);
        const int entry = card->property("tag").toInt();
        if (LookKey(entry).compare(theme, Qt::CaseInsensitive) == 0)
            card->SetBorder(ThemeAccentColor(), 3);
        else
            card->SetBorder(LookPreview(entry).Line, 1);
    }
}

void TLookSection::UpdateLookNote()
{
    if (!FLookNote)
        return;
    const TLookNoteInput in = CurrentLookNoteInput(FForm);
    FLookNote->setText(LookNoteText(in));
    SetLabelColor(FLookNote, LookNoteIsBad(in) ? ThemeBadColor() : ThemeMutedTextColor());
    // A new text can need more or fewer lines without the row being resized, so the row has to be
    // told to measure again.
    if (auto* row = dynamic_cast<TFitRow*>(FLookNote->parentWidget()))
        row->Fit();
}

// A failed save is reported and goes no further, so the handlers still update the note. The choice
// then stays in the settings in memory.
void TLookSection::SaveLook()
{
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving the look"), e);
    }
}

void TLookSection::ThemeCardClick(int entry)
{
    if (entry < 0 || entry >= LookCount())
        return;
    // The setting must be written first, because the marks, the save and the note all read it from
    // there.
    FForm.Settings().Theme = LookKey(entry);
    MarkThemeCards();
    SaveLook();
    UpdateLookNote();
}

void TLookSection::GlossBoxChange(bool checked)
{
    TAppSettings& s = FForm.Settings();
    s.Glossy = checked;
    // The two trial looks exclude each other, and the one just ticked wins. If the Windows 11 look
    // was on, ticking this box clears that setting and unticks its box. Unticking this box does
    // not bring the other look back.
    if (s.Glossy && s.Fluent) {
        s.Fluent = false;
        if (FFluentBox) {
            // Blocks the other box's signal while it is unticked; its handler would otherwise save
            // and rewrite the note a second time.
            const QSignalBlocker block(FFluentBox);
            FFluentBox->setChecked(false);
        }
    }
    SaveLook();
    UpdateLookNote();
}

// The mirror of GlossBoxChange, with the same rule that the look just ticked switches the other
// one off.
void TLookSection::FluentBoxChange(bool checked)
{
    TAppSettings& s = FForm.Settings();
    s.Fluent = checked;
    if (s.Fluent && s.Glossy) {
        s.Glossy = false;
        if (FGlossBox) {
            const QSignalBlocker block(FGlossBox);
            FGlossBox->setChecked(false);
        }
    }
    SaveLook();
    UpdateLookNote();
}

void TLookSection::RestartNowClick()
{
    TWindowGuard* guard = WindowGuardOf(FForm);
    // A second press while a restart is under way does nothing, so two new copies are not started.
    if (!guard || guard->Relaunching())
        return;
    // Saving comes before the start, so the new copy can find the latest choice. A failed save is
    // reported but does not stop the restart.
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving settings"), e);
    }
    // Set before the new copy is started and taken back if the start fails, so that the button
    // works again after a failure.
    guard->SetRelaunching(true);
    FForm.LogLine(QStringLiteral("Restart now pressed in Settings (theme: ") + FForm.Settings().Theme +
                  QStringLiteral(")."));
    QString error;
    // A function set on the guard takes the place of the ordinary restart; if none is set, the
    // free function RestartSelf is called. Either one leaves its reason in error.
    const bool started = guard->RestartSelf ? guard->RestartSelf(&error) : RestartSelf(&error);
    if (!started) {
        guard->SetRelaunching(false);
        FForm.ShowStatus(QStringLiteral("Could not restart by itself (") + error +
                             QStringLiteral("). Close Pelidorion and start it again to see the new look."),
                         true);
        return;
    }
    // Reached just when the new copy was started; after a failure this window stays open with the
    // message in its status line.
    QueueRealQuit(FForm);
}

// ---- the Settings page's tabs 3 and 8 -------------------------------------------------------

void BuildLookSettings(TMainForm& form, QWidget* parent)
{
    TLookSection::BuildIn(form, parent);
}

void BuildFontSettings(TMainForm& form, QWidget* parent)
{
    // The section keeps the two callbacks, and they refer to the window. The QPointer turns null
    // when the window is destroyed, so a late call opens no menu instead of using a dead window.
    QPointer<TMainForm> window(&form);
    // The same widget is passed twice: as the section's owner and as the stack it is built into.
    TFontSettings::CreateIn(
        parent, parent,
        [window](const QStringList& captions, const TMenuActions& actions, const QPointF& at) {
            if (window)
                ShowMenu(*window, captions, actions, at);
        },
        [window](const QString& title, const QList<TMenuSwatch>& swatches, const QStringList& captions,
                 const TMenuActions& actions, const QPointF& at) {
            if (window)
                ShowSwatchMenu(*window, title, swatches, captions, actions, at);
        });
}

}  // namespace pelidor
