// The chip rows under the filter row: one pill per chip (a tick box that pauses it and
// an "x" that removes it), then "Clear filters"; wrapped into rows. Also the filter row
// itself, whose pick edits wrap the same way where one row is too narrow for their
// prompts. Sizes are units; places are worked out in units and set in pixels.

#include "app/PageWindow.h"
#include "look/EditText.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/WorkbenchHover.h"
#include "workbench/computers/FilterChips.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace pelidor {

namespace {

// Dynamic property holding a part's width in units. FillChipBar measures and stores it once;
// LayOutChips and PlacePillParts read it back, so a new layout at another zoom needs no measuring.
const char* const kUnits = "WidthUnits";

int ToUnitsUp(double pixels)
{
    // Rounds up so that text is not cut. The tiny amount taken off first absorbs floating-point
    // noise: 100.0000000001 gives 100, while 100.2 still gives 101.
    return int(std::ceil(pixels / ContentZoomScale() - 1e-6));
}

TAlphaColor PillColor(const TFilterChip& chip)
{
    // Pausing wins over the kind of match: an inactive chip has the plain colour whatever it
    // matches.
    if (!chip.Active)
        return ThemeChipColor();
    return chip.Match == TChipMatch::cmContains ? ThemeWarnTintColor() : ThemeAccentTintColor();
}

void StylePill(QWidget* pill, const TFilterChip& chip)
{
    // The selector names the pill itself, so its border and background do not spread to the tick
    // box and the button inside. The fill is written with its alpha, the border without.
    pill->setStyleSheet(QStringLiteral("QFrame#ChipPill { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(ToQColor(PillColor(chip)).name(QColor::HexArgb), ToQColor(ThemeLineColor()).name())
                            .arg(ToPixels(12)));
}

// The tick box and the "x" inside a pill of w units.
void PlacePillParts(QWidget* pill)
{
    // In a pill of 120 units the tick box runs from 8 to 90 and the "x" from 92 to 114, which
    // leaves 6 at the right edge.
    const int w = pill->property(kUnits).toInt();
    if (auto* box = pill->findChild<QCheckBox*>()) {
        SetFixedSizeUnits(box, w - 38, 24);
        box->move(ToPixels(8), ToPixels(1));
    }
    if (auto* remove = pill->findChild<QPushButton*>()) {
        SetFixedSizeUnits(remove, 22, 20);
        remove->move(ToPixels(w - 28), ToPixels(3));
    }
}

}  // namespace

void TComputersPage::LoadChips()
{
    FChips = LoadChipTexts(FForm.Settings().Filters);
}

void TComputersPage::SaveChips()
{
    // The settings take the chips before the file is written, so after a failed save the filters
    // still hold in memory. The error is reported here and callers carry on.
    FForm.Settings().Filters = ChipTexts(FChips);
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving the filters"), e);
    }
}

// Rebuilds every pill from FChips. The handlers capture list positions, so any removal from the
// list must be followed by a call to this.
void TComputersPage::FillChipBar()
{
    // Deletes the old pills and buttons at once with their holder, so this must not run inside a
    // signal sent by one of them.
    delete FChipHolder;
    FChipHolder = nullptr;
    if (FChips.isEmpty()) {
        FChipBox->hide();
        return;
    }
    FChipBox->show();
    FChipHolder = new QWidget(FChipBox);
    FChipHolder->setObjectName(QStringLiteral("ChipHolder"));
    QFont small = font();
    small.setPixelSize(12);
    const QFontMetricsF metrics(small);
    for (int i = 0; i < FChips.size(); ++i) {
        const TFilterChip& chip = FChips[i];
        const QString caption = FilterChipCaption(chip);
        auto* pill = new QFrame(FChipHolder);
        pill->setObjectName(QStringLiteral("ChipPill"));
        // Qt would take a single ampersand in the caption as a shortcut mark and not show it.
        auto* box = new QCheckBox(EscapeAmpersands(caption), pill);
        box->setObjectName(QStringLiteral("ChipTick"));
        // Set before toggled is connected; otherwise filling the bar would itself save the
        // settings and rebuild the tree.
        box->setChecked(chip.Active);
        box->setProperty("Tag", i);
        box->setToolTip(QStringLiteral("Untick to pause this filter without removing it"));
        auto* remove = new QPushButton(QStringLiteral("x"), pill);
        remove->setObjectName(QStringLiteral("ChipRemove"));
        remove->setProperty("Tag", i);
        remove->setProperty("tagText", QStringLiteral("no-icon"));
        remove->setToolTip(QStringLiteral("Remove this filter"));
        // The caption is never cut: where the tick box's font needs more than the caption
        // measured at size 12, the pill grows (still at most 420).
        box->ensurePolished();
        // The 40 covers the 38 units PlacePillParts keeps from the tick box, plus 2 spare. A box
        // needing 130 units asks for 170, which wins over a measured pill width of 150.
        const int width = std::min(420, std::max(PillWidth(metrics.horizontalAdvance(caption)),
                                                 ToUnitsUp(box->sizeHint().width()) + 40));
        pill->setProperty(kUnits, width);
        SetFixedSizeUnits(pill, width, PillHeight);
        PlacePillParts(pill);
        StylePill(pill, chip);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { ChipTickChange(i, on); });
        connect(remove, &QPushButton::clicked, this, [this, i] { ChipRemoveClick(i); });
    }
    auto* clear = new QPushButton(QStringLiteral("Clear filters"), FChipHolder);
    clear->setObjectName(QStringLiteral("ClearFilters"));
    clear->setProperty("tagText", QStringLiteral("no-icon"));
    // Applies the style first, so that the text is measured in the font it will be drawn with.
    clear->ensurePolished();
    const int clearWidth = std::max(ClearFiltersWidth, ToUnitsUp(ButtonTextWidth(clear)));
    clear->setProperty(kUnits, clearWidth);
    SetFixedSizeUnits(clear, clearWidth, PillHeight);
    connect(clear, &QPushButton::clicked, this, [this] { ClearFiltersClick(); });
    FChipHolder->show();
    LayOutChips();
}

void TComputersPage::LayOutChips()
{
    // The flag turns away nested calls that setting sizes below may cause.
    if (!FChipHolder || FLayingOutChips)
        return;
    FLayingOutChips = true;
    // Children come in the order they were created: the pills in chip order, then the clear
    // button. Widths and places are matched to them by index.
    const QList<QWidget*> parts = FChipHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<int> widths;
    for (QWidget* part : parts)
        widths << part->property(kUnits).toInt();
    const TChipPlaces places = PlaceChips(widths, int(FChipBox->width() / ContentZoomScale()));
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i]->objectName() == QLatin1String("ChipPill")) {
            SetFixedSizeUnits(parts[i], widths[i], PillHeight);
            PlacePillParts(parts[i]);
        } else {
            SetFixedSizeUnits(parts[i], widths[i], PillHeight);
        }
        parts[i]->move(ToPixels(places.Places[i].x()), ToPixels(places.Places[i].y()));
    }
    // Setting the height only when it differs avoids needless resizes.
    if (FChipBox->height() != ToPixels(places.Height))
        SetSizeUnits(FChipBox, 0, places.Height, QWIDGETSIZE_MAX, places.Height);
    FChipHolder->setGeometry(0, 0, FChipBox->width(), ToPixels(places.Height));
    FLayingOutChips = false;
    FitListRoom();
}

void TComputersPage::ChipTickChange(int index, bool on)
{
    if (index < 0 || index >= FChips.size())
        return;
    FChips[index].Active = on;
    // Only the pill is restyled, not the whole bar rebuilt, because the tick box that sent the
    // signal is still in use.
    const QList<QWidget*> pills = FChipHolder->findChildren<QWidget*>(QStringLiteral("ChipPill"), Qt::FindDirectChildrenOnly);
    if (index < pills.size())
        StylePill(pills[index], FChips[index]);
    SaveChips();
    BuildTree();
}

void TComputersPage::ChipRemoveClick(int index)
{
    // Queued because FillChipBar deletes the very button whose click is being handled. The index
    // is checked when the call runs, as an earlier queued removal may have shortened the list.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            if (index < 0 || index >= FChips.size())
                return;
            FChips.removeAt(index);
            SaveChips();
            FillChipBar();
            BuildTree();
        },
        Qt::QueuedConnection);
}

void TComputersPage::ClearFiltersClick()
{
    // Queued for the same reason as a removal: the clear button goes with the holder.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FChips.clear();
            SaveChips();
            FillChipBar();
            BuildTree();
        },
        Qt::QueuedConnection);
}

void TComputersPage::LayOutFilterRow()
{
    if (FLayingOutFilters || FPickEdits.isEmpty())
        return;
    FLayingOutFilters = true;
    // Least widths in units: a prompt of 90 pixels needs 110 with its extra 20, which is 88 units
    // at a zoom of 1.25.
    QList<int> least;
    for (QLineEdit* edit : FPickEdits) {
        // The prompt with the edit's padding and frame.
        least << ToUnitsUp(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 20);
    }
    const int width = int(FFilterBar->width() / ContentZoomScale());
    // The usual widths stay unless packing gives a strictly lower row block; at equal height this
    // result is kept.
    TFilterRowPlaces places = FitFilterRow(width, least);
    // Where the pickers' usual widths take more rows than their least ones, they share
    // fewer rows: the list below keeps that room.
    if (TFilterRowPlaces packed = PackFilterRow(width, least); packed.Height < places.Height)
        places = packed;
    for (int i = 0; i < FPickEdits.size(); ++i) {
        const QRect& r = places.Rects[i];
        if (FPickEdits[i]->width() != ToPixels(r.width()) || FPickEdits[i]->height() != ToPixels(r.height()))
            SetFixedSizeUnits(FPickEdits[i], r.width(), r.height());
        FPickEdits[i]->move(ToPixels(r.x()), ToPixels(r.y()));
    }
    if (FFilterBar->height() != ToPixels(places.Height))
        SetSizeUnits(FFilterBar, 0, places.Height, QWIDGETSIZE_MAX, places.Height);
    FLayingOutFilters = false;
    // An open panel is placed again, since the filter row may have changed its height.
    if (PickPanelShown() || AreaPanelShown())
        PlaceOverlays();
    FitListRoom();
}

}  // namespace pelidor
