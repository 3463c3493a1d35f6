/*
 * Builds the rows where a user picks the family, size, style and colour of the program's text
 * parts, each row with a live sample. CreateIn makes the widgets through Build and AddRow,
 * connects to the fonts broadcaster, then calls Refresh to fill in the values. A click in a row
 * finds that row through the tag property, changes a copy of the current font and stores it with
 * SetUiFont. The rows hold no font values of their own: Refresh reads them anew from
 * CurrentUiFont. Family and colour choices are closures handed to the two menu callbacks given at
 * creation.
 */
#include "app/settings/FontSettings.h"

#include "app/MainForm.h"
#include "look/Palette.h"
#include "look/RoundBox.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

namespace pelidor {

namespace {

// Dynamic property with a control's index in FRows: AddRow sets it, RowOf reads it back from the
// sender.
const char* const kTag = "tag";

// The colour box of a row: a rounded rectangle that opens the colour menu.
class TColorBox : public QWidget {
public:
    // The handler is called with the box itself, so that RowOf can read the tag from it.
    TColorBox(QWidget* parent, std::function<void(QObject*)> click) : QWidget(parent), FClick(std::move(click))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    // Repaints only on a real change, because Refresh calls this for every colour box whenever it
    // runs.
    void SetFill(TAlphaColor fill)
    {
        if (fill != FFill) {
            FFill = fill;
            update();
        }
    }
    TAlphaColor Fill() const { return FFill; }

protected:
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, 4, FFill, ThemeLineColor(), 1); }
    // Acts on release, and only with the pointer still inside, so a press can be called off by
    // dragging away.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && FClick)
            FClick(this);
    }

private:
    std::function<void(QObject*)> FClick;
    TAlphaColor FFill = 0;
};

// A part's row: its controls side by side and the sample filling the rest. Where the
// width is too small for that, the name and the family button keep the first line and the
// other controls with the sample go onto a second line under them.
class TFontRowBox : public QWidget {
public:
    explicit TFontRowBox(QWidget* parent) : QWidget(parent) {}
    void Add(QWidget* widget) { FItems.push_back({widget, 0}); }
    // Widens the gap after the widget added last, so an Add must come first: back() needs a
    // non-empty list.
    void Gap(int units) { FItems.back().Gap += units; }
    // Widgets added before this call stay on the first line when the row breaks; those added after
    // it move to the second.
    void BreakHere() { FBreak = int(FItems.size()); }
    // The sample is kept out of FItems: LineWidth does not count it, and Arrange gives it whatever
    // width is left.
    void SetSample(QLabel* sample) { FSample = sample; }
    // The height of a line with the sample (units), then the row is fitted to its width.
    void SetLineHeight(int units)
    {
        FLine = units;
        Fit();
    }
    bool TwoLines() const { return FTwoLines; }

    // Chooses one line or two from the widgets' present widths, sets the row's height to match and
    // lays the widgets out. It runs on a resize and from SetLineHeight; a widget that changes
    // width at another time needs a further call.
    void Fit()
    {
        const int first = LineWidth(0, FBreak);
        const int rest = LineWidth(FBreak, int(FItems.size()));
        // The sample must get at least 120 units beside the controls. With one pixel per unit, a
        // first part of 388 (190 + 190 + a gap of 8) and a rest of 300 need 808: a row 808 wide
        // keeps one line, one of 807 breaks.
        FTwoLines = width() < first + rest + ToPixels(120);
        // The upper of two lines is a fixed 40 units and the lower one is FLine: with FLine 58 the
        // row is 98 high, or 58 when it stays on one line.
        const int units = FTwoLines ? 40 + FLine : FLine;
        // Only a changed height goes further. Fit also runs from resizeEvent, so setting the size
        // each time would keep asking for new layouts. Comparing pixels rather than units also
        // notices a change of zoom.
        if (ToPixels(units) != minimumHeight() || ToPixels(units) != maximumHeight()) {
            SetSizeUnits(this, 0, units, QWIDGETSIZE_MAX, units);
            // The rows below have to move when this one grows or shrinks, so the nearest scroll
            // stack above is asked for a new layout.
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* stack = dynamic_cast<TScrollStack*>(w)) {
                    stack->RelayoutSoon();
                    break;
                }
        }
        // Needed even at an unchanged height, since the row or one of its buttons may have a new
        // width.
        Arrange();
    }

protected:
    void resizeEvent(QResizeEvent*) override { Fit(); }

private:
    struct TItem {
        QWidget* Widget;
        // In units, scaled on use; the widget's own width is already in pixels.
        int Gap;
    };
    int LineWidth(int from, int to) const
    {
        int total = 0;
        for (int i = from; i < to; ++i)
            total += FItems[i].Widget->width() + ToPixels(FItems[i].Gap);
        return total;
    }
    // Walks the widgets from left to right and centres each one in its line, so a 30 high button
    // in a 40 high line starts 5 down. In a broken row x goes back to 0 at FBreak.
    void Arrange()
    {
        const int lineTop = FTwoLines ? ToPixels(40) : 0;
        const int lineHeight = ToPixels(FLine);
        int x = 0;
        for (int i = 0; i < int(FItems.size()); ++i) {
            const bool firstLine = FTwoLines && i < FBreak;
            if (FTwoLines && i == FBreak)
                x = 0;
            QWidget* w = FItems[i].Widget;
            const int top = firstLine ? 0 : lineTop;
            const int height = firstLine ? ToPixels(40) : lineHeight;
            w->move(x, top + (height - w->height()) / 2);
            x += w->width() + ToPixels(FItems[i].Gap);
        }
        // Controls wider than the row leave the sample a width of 0 instead of a negative one.
        if (FSample)
            FSample->setGeometry(x, lineTop, std::max(0, width() - x), lineHeight);
    }

    QList<TItem> FItems;
    QLabel* FSample = nullptr;
    int FBreak = 0;
    int FLine = 40;
    bool FTwoLines = false;
};

QString Lower(const QString& name)
{
    return name.toLower();
}

// The colour a part has when it has none of its own.
TAlphaColor ThemeColorOf(TUiPart part)
{
    return part == upStatus || part == upRowDetails ? ThemeMutedTextColor() : ThemeTextColor();
}

// The widget's lower left corner in the coordinates of its window, not of the screen; the menus
// are opened at this point.
QPointF BottomLeft(QWidget* widget)
{
    return QPointF(widget->mapTo(widget->window(), QPoint(0, widget->height())));
}

}  // namespace

// Rounds to tenths and drops the decimal when it is zero: 9.96 becomes 10 and shows as "10", while
// 10.26 shows as 10.3 with the locale's decimal sign.
QString FontSizeText(double size)
{
    const double tenths = std::round(size * 10) / 10;
    if (std::abs(tenths - std::round(tenths)) < 1e-9)
        return QLocale().toString(qlonglong(std::llround(tenths)));
    return QLocale().toString(tenths, 'f', 1);
}

// One step up or down that lands on a whole number: 10.4 upwards is 11.4 and gives 11. Only the
// sign of direction counts, and 0 steps up.
float SteppedFontSize(float size, int direction)
{
    return float(RoundHalfEven(double(size) + (direction < 0 ? -1 : 1)));
}

// Searches the owner's children at every depth and gives the first section found, or null without
// an owner or a section.
TFontSettings* FontSettingsOf(QObject* owner)
{
    if (!owner)
        return nullptr;
    for (QObject* child : owner->findChildren<QObject*>())
        if (auto* section = dynamic_cast<TFontSettings*>(child))
            return section;
    return nullptr;
}

TFontSettings::TFontSettings(QObject* owner, QWidget* stack, TFontMenuProc menu, TFontSwatchProc swatch)
    : QObject(owner), FScroll(stack), FMenu(std::move(menu)), FSwatch(std::move(swatch))
{
    setObjectName(QStringLiteral("FontSettings"));
}

// The order matters: Build leaves the family buttons and size labels empty, and the closing
// Refresh fills them. The section is the connection's context, so the connection ends with it; the
// section itself belongs to owner.
TFontSettings* TFontSettings::CreateIn(QObject* owner, QWidget* stack, TFontMenuProc menu, TFontSwatchProc swatch)
{
    auto* section = new TFontSettings(owner, stack, std::move(menu), std::move(swatch));
    section->Build();
    connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, section, [section] { section->Refresh(); });
    section->Refresh();
    return section;
}

void TFontSettings::Build()
{
    QLabel* title
        = NewLabel(FScroll, QStringLiteral("Text and fonts"), 18, ThemeTextColor(), true, TLabelForm().Height(36));
    title->setToolTip(QStringLiteral("The font, size, style and colour of each part of Pelidorion"));
    SetStackMargins(title, 0, 8, 0, 0);
    ElideLabel(title);

    QLabel* intro = NewLabel(
        FScroll,
        QStringLiteral("Pick the font, size, bold, italic and colour for each part of Pelidorion. Changes show at once, "
                       "in every window, in Standalone and in Server mode. Default puts a part back as it was. Zoom "
                       "(Appearance tab) still makes everything bigger or smaller on top of this."),
        12, ThemeMutedTextColor(), false);
    intro->setWordWrap(true);
    // The wrapped text needs more lines as the page gets narrower, so the height has a lower limit
    // but no upper one.
    intro->setMinimumHeight(36);
    intro->setMaximumHeight(QWIDGETSIZE_MAX);
    SetStackMargins(intro, 0, 0, 24, 0);

    auto* strip = new QWidget(FScroll);
    strip->setFixedHeight(30);
    SetStackMargins(strip, 0, 4, 0, 8);
    FResetAll = new QPushButton(QStringLiteral("Default for all"), strip);
    FResetAll->setObjectName(QStringLiteral("FontsDefaultForAll"));
    FResetAll->setFocusPolicy(Qt::NoFocus);
    FResetAll->setToolTip(QStringLiteral("Puts the font, size, style and colour of every part back as they were"));
    FResetAll->setFixedSize(int(MeasureTextWidth(FResetAll->text(), 28, 120, false)), 30);
    connect(FResetAll, &QPushButton::clicked, this, [] { ResetAllUiFonts(); });

    for (int i = 0; i < upPartCount; ++i) {
        const TUiPart part = TUiPart(i);
        const QString area = UiPartInfo(part).Area;
        // A heading appears where the area differs from that of the part before, so parts of one
        // area must be neighbours in TUiPart or their heading would come twice. The first part
        // gets none.
        if (i > 0 && area != UiPartInfo(TUiPart(i - 1)).Area) {
            QLabel* heading = NewLabel(FScroll, area, 14, ThemeTextColor(), true, TLabelForm().Height(28));
            heading->setToolTip(area == QLatin1String("Everywhere") ? QStringLiteral("Parts that are on every page")
                                                                    : QStringLiteral("Parts of the ") + area);
            SetStackMargins(heading, 0, 10, 0, 0);
        }
        AddRow(part);
    }
    FitButtonWidths(FScroll);
}

// Makes one row's widgets without their current values and appends the row to FRows. Refresh
// supplies the values later.
void TFontSettings::AddRow(TUiPart part)
{
    const TUiPartInfo& info = UiPartInfo(part);
    // The index this row will have once it is appended at the end; every tag below relies on it,
    // so rows must not be reordered or inserted before others.
    const int index = int(FRows.size());
    const QString lower = Lower(info.Name);
    TFontRow row;
    row.Part = part;
    auto* layout = new TFontRowBox(FScroll);
    row.Row = layout;
    row.Row->setObjectName(QStringLiteral("FontRow") + info.Key);
    row.Row->setFixedHeight(40);

    auto button = [&](const QString& caption, int width, const QString& hint) {
        auto* b = new QPushButton(caption, row.Row);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(width, 30);
        b->setToolTip(hint);
        b->setProperty(kTag, index);
        layout->Add(b);
        return b;
    };

    QLabel* name = NewLabel(row.Row, info.Name, 13, ThemeTextColor(), false);
    name->setFixedWidth(190);
    name->setToolTip(info.Hint);
    layout->Add(name);
    ElideLabel(name);

    row.FamilyBtn = button(QString(), 190, QStringLiteral("The font of ") + lower + QStringLiteral(": click to pick another"));
    row.FamilyBtn->setProperty("tagText", QStringLiteral("no-icon"));
    connect(row.FamilyBtn, &QPushButton::clicked, this, [this, b = row.FamilyBtn] { FamilyClick(b); });
    layout->Gap(8);
    // The name and the family button are the two widgets that stay on the first line.
    layout->BreakHere();

    // A part marked NoStyle gets no size, style or colour controls, which is why Refresh tests
    // those pointers before using them.
    if (!info.NoStyle) {
        row.SmallerBtn = button(QString(QChar(0x2212)), 28, QStringLiteral("Smaller"));
        row.SmallerBtn->setFlat(true);
        // The lambda copies the button pointer, because row is a local that is gone when the click
        // comes.
        connect(row.SmallerBtn, &QPushButton::clicked, this, [this, b = row.SmallerBtn] { SizeClick(b, -1); });
        row.SizeLbl = NewLabel(row.Row, QString(), 13, ThemeTextColor(), true);
        row.SizeLbl->setFixedWidth(44);
        row.SizeLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row.SizeLbl->setToolTip(QStringLiteral("Size in points (default ") + FontSizeText(info.Size) + QLatin1Char(')'));
        layout->Add(row.SizeLbl);
        row.BiggerBtn = button(QStringLiteral("+"), 28, QStringLiteral("Bigger"));
        row.BiggerBtn->setFlat(true);
        row.BiggerBtn->setProperty("tagText", QStringLiteral("no-icon"));
        connect(row.BiggerBtn, &QPushButton::clicked, this, [this, b = row.BiggerBtn] { SizeClick(b, 1); });
        layout->Gap(8);
        row.BoldBtn = button(QStringLiteral("B"), 30, QStringLiteral("Bold"));
        row.BoldBtn->setCheckable(true);
        QFont bold = row.BoldBtn->font();
        bold.setBold(true);
        row.BoldBtn->setFont(bold);
        // toggled fires for setChecked as well as for a click; FlipStyle tells the two apart by
        // FBusy.
        connect(row.BoldBtn, &QPushButton::toggled, this, [this, b = row.BoldBtn] { BoldClick(b); });
        row.ItalicBtn = button(QStringLiteral("I"), 30, QStringLiteral("Italic"));
        row.ItalicBtn->setCheckable(true);
        QFont italic = row.ItalicBtn->font();
        italic.setItalic(true);
        row.ItalicBtn->setFont(italic);
        connect(row.ItalicBtn, &QPushButton::toggled, this, [this, b = row.ItalicBtn] { ItalicClick(b); });
        layout->Gap(8);
    }

    if (!info.NoStyle && !info.NoColor) {
        auto* box = new TColorBox(row.Row, [this](QObject* sender) { ColorClick(sender); });
        box->setObjectName(QStringLiteral("FontColor") + info.Key);
        box->setFixedSize(28, 24);
        box->setProperty(kTag, index);
        layout->Add(box);
        layout->Gap(8);
        row.ColorBox = box;
    }

    row.ResetBtn = button(QStringLiteral("Default"), int(MeasureTextWidth(QStringLiteral("Default"), 24, 70, false)),
                          QStringLiteral("Puts ") + lower + QStringLiteral(" back as it was"));
    connect(row.ResetBtn, &QPushButton::clicked, this, [this, b = row.ResetBtn] { ResetClick(b); });
    layout->Gap(12);

    row.Sample = NewLabel(row.Row, info.Sample, int(info.Size), ThemeTextColor(), info.Bold);
    row.Sample->setObjectName(QStringLiteral("FontSample") + info.Key);
    row.Sample->setToolTip(QStringLiteral("Preview of ") + lower);
    row.Sample->setMinimumWidth(0);
    row.Sample->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label's text must not claim any width, since Arrange decides how wide the sample is.
    row.Sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->SetSample(row.Sample);
    ElideLabel(row.Sample);
    FRows << row;
}

// Brings every row in line with the stored fonts. It makes no widgets, so it can run as often as
// the fonts change.
void TFontSettings::Refresh()
{
    // Stays set through the loop, where setChecked would otherwise reach FlipStyle and change the
    // fonts being shown.
    FBusy = true;
    bool anyChanged = false;
    for (const TFontRow& row : FRows) {
        const TUiFont f = CurrentUiFont(row.Part);
        const TUiPartInfo& info = UiPartInfo(row.Part);
        row.FamilyBtn->setText(UiFontFamilyCaption(row.Part));
        FitButtonWidths(row.FamilyBtn);  // a long family name widens the button, never cut
        if (row.SizeLbl)
            row.SizeLbl->setText(FontSizeText(f.Size));
        if (row.BoldBtn)
            row.BoldBtn->setChecked(f.Bold);
        if (row.ItalicBtn)
            row.ItalicBtn->setChecked(f.Italic);
        const TAlphaColor themeColor = ThemeColorOf(row.Part);
        // A colour of 0 means the part has none of its own, so the box and the sample show the
        // theme's. The cast holds because AddRow stores only a TColorBox here.
        if (auto* box = static_cast<TColorBox*>(row.ColorBox)) {
            box->SetFill(f.Color != 0 ? f.Color : themeColor);
            box->setToolTip(f.Color != 0 ? QStringLiteral("Colour ") + ColorToHex(f.Color) +
                                               QStringLiteral(": click to pick another")
                                         : QStringLiteral("The theme's colour: click to pick another"));
        }
        const bool changed = !IsDefaultUiFont(row.Part);
        anyChanged = anyChanged || changed;
        row.ResetBtn->setEnabled(changed);

        // The sample in the part's font: its family (else All text's, else the program's),
        // its size, style and colour.
        QFont font = QApplication::font();
        const QString family = UiFontFamily(row.Part);
        if (!family.isEmpty())
            font.setFamily(family);
        // A NoStyle row has no size controls, so its sample keeps the part's built-in size.
        const double size = info.NoStyle ? info.Size : f.Size;
        // Qt accepts only pixel sizes above zero.
        font.setPixelSize(std::max(1, RoundHalfEven(size)));
        font.setBold(f.Bold);
        font.setItalic(f.Italic);
        SetFontUnits(row.Sample, font);
        SetLabelColor(row.Sample, f.Color != 0 ? f.Color : themeColor);
        // Comes last because it calls Fit, which measures the family button after its new text may
        // have widened it. The line is twice the size plus 10, at least 40: size 12 gives 34 and
        // so 40, size 24 gives 58.
        static_cast<TFontRowBox*>(row.Row)->SetLineHeight(std::max(40, int(std::lround(size * 2 + 10))));
    }
    if (FResetAll)
        FResetAll->setEnabled(anyChanged);
    FBusy = false;
    if (auto* stack = dynamic_cast<TScrollStack*>(FScroll))
        stack->RelayoutSoon();
}

// Gives null for a missing sender, a missing or non-numeric tag, or an index outside FRows. The
// pointer leads into FRows, so it holds only until that list changes.
const TFontRow* TFontSettings::RowOf(QObject* sender) const
{
    if (!sender)
        return nullptr;
    const QVariant tag = sender->property(kTag);
    bool ok = false;
    const int index = tag.toInt(&ok);
    if (!tag.isValid() || !ok || index < 0 || index >= FRows.size())
        return nullptr;
    return &FRows[index];
}

// The font is read when the action runs, not when the menu opens, so a size or colour changed in
// between is kept. An empty family puts the part back on its default one.
std::function<void()> TFontSettings::PickFamily(TUiPart part, const QString& family)
{
    return [part, family] {
        TUiFont font = CurrentUiFont(part);
        font.Family = family;
        SetUiFont(part, font);
    };
}

// Like PickFamily, but changes only the colour; 0 returns the part to the theme's.
std::function<void()> TFontSettings::PickColor(TUiPart part, quint32 color)
{
    return [part, color] {
        TUiFont font = CurrentUiFont(part);
        font.Color = color;
        SetUiFont(part, font);
    };
}

// The action opens a second menu at the same point. It holds its own copy of the menu callback,
// and the font list is fetched only when it runs.
std::function<void()> TFontSettings::ShowAllFonts(const TFontMenuProc& menu, TUiPart part, const QPointF& at)
{
    return [menu, part, at] {
        if (!menu)
            return;
        QStringList captions{QStringLiteral("All fonts on this computer:")};
        // Captions and actions run in parallel, one action per caption; the heading takes an empty
        // one.
        TMenuActions actions{std::function<void()>()};
        for (const QString& family : FontFamilies()) {
            captions << family;
            actions << PickFamily(part, family);
        }
        menu(captions, actions, at);
    };
}

// Offers the default, the good screen fonts under a heading and the way to the full list. Each
// caption needs its action at the same index, so add to both lists together.
void TFontSettings::FamilyClick(QObject* sender)
{
    const TFontRow* row = RowOf(sender);
    if (!row || !FMenu)
        return;
    const TUiPart part = row->Part;
    const QPointF at = BottomLeft(row->FamilyBtn);
    QStringList captions;
    TMenuActions actions;
    // All text falls back on the application's font, while the other parts fall back on All text.
    captions << (part == upAll ? QStringLiteral("Default (") + QApplication::font().family() + QLatin1Char(')')
                               : QStringLiteral("Default (as All text)"));
    actions << PickFamily(part, QString());
    captions << QStringLiteral("Good screen fonts:");
    actions << std::function<void()>();
    for (const QString& family : GoodScreenFonts()) {
        captions << family;
        actions << PickFamily(part, family);
    }
    captions << QStringLiteral("More fonts...");
    actions << ShowAllFonts(FMenu, part, at);
    FMenu(captions, actions, at);
}

// Leaves the display to the broadcaster connection made in CreateIn, as the size label does not
// change by itself on a click.
void TFontSettings::SizeClick(QObject* sender, int direction)
{
    const TFontRow* row = RowOf(sender);
    if (!row)
        return;
    TUiFont font = CurrentUiFont(row->Part);
    font.Size = SteppedFontSize(font.Size, direction);
    SetUiFont(row->Part, font);
}

// Flips the stored style and does not look at the button's checked state. Calls caused by Refresh
// are dropped, or merely showing a bold font would turn bold off again.
void TFontSettings::FlipStyle(QObject* sender, bool italic)
{
    if (FBusy)
        return;
    const TFontRow* row = RowOf(sender);
    if (!row)
        return;
    const TUiPart part = row->Part;
    TUiFont font = CurrentUiFont(part);
    if (italic)
        font.Italic = !font.Italic;
    else
        font.Bold = !font.Bold;
    SetUiFont(part, font);
    // The click has already toggled the button, so this puts it back in step with the style now
    // stored.
    Refresh();
}

void TFontSettings::BoldClick(QObject* sender)
{
    FlipStyle(sender, false);
}

void TFontSettings::ItalicClick(QObject* sender)
{
    FlipStyle(sender, true);
}

// Does nothing without a row, a swatch callback or a colour box. The extra menu line under the
// swatches picks colour 0, the theme's.
void TFontSettings::ColorClick(QObject* sender)
{
    const TFontRow* row = RowOf(sender);
    if (!row || !FSwatch || !row->ColorBox)
        return;
    const TUiPart part = row->Part;
    const TUiFont font = CurrentUiFont(part);
    QList<TMenuSwatch> swatches;
    for (int i : AccentSwatchOrder()) {
        TMenuSwatch swatch;
        swatch.Color = AccentSwatchColor(i);
        swatch.Name = AccentSwatchName(i);
        // Without a colour of its own a part marks no swatch as current, even if the theme's
        // colour equals one of them.
        swatch.Current = font.Color != 0 && font.Color == swatch.Color;
        swatch.Action = PickColor(part, swatch.Color);
        swatches << swatch;
    }
    FSwatch(QStringLiteral("Colour of ") + Lower(UiPartInfo(part).Name) + QLatin1Char(':'), swatches,
            {QStringLiteral("The theme's colour (default)")}, {PickColor(part, 0)}, BottomLeft(row->ColorBox));
}

void TFontSettings::ResetClick(QObject* sender)
{
    if (const TFontRow* row = RowOf(sender))
        ResetUiFont(row->Part);
}

}  // namespace pelidor
