// The row of file-type chips above the main list: twelve families that can be left out of
// the search and Recent, the All types / No types button, and the chip "Folder names too".

#include "documents/page/pointer/DocsTypeChips.h"

#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/pointer/DocsPointerRules.h"

#include <QLineEdit>
#include <QMouseEvent>

namespace pelidor {

using namespace docs;

namespace {

// Builds the wrapping row of toggle chips and keeps the choice of file families that FilterHits
// applies to the hits. FHidden holds one flag per family; a click on a family chip or on the All
// types button changes the flags, repaints the row, writes them to the profile, reports in the
// status line, has the search show its list again and returns the focus. Layout is a separate
// path: a resize of the row flows the controls in units, then places them in pixels. BuildTypeRow
// has to run first, as painting and layout do nothing until it has made the controls.
constexpr double kChipHeight = 26;
// With chips 26 high, a step of 30 leaves 4 units free between two lines.
constexpr double kLineStep = 30;

// A coloured chip with a centred caption; a left click on it runs its action.
class TChip final : public QLabel {
public:
    TChip(QWidget* parent, const QString& caption, double minimum, std::function<void()> click)
        : QLabel(caption, parent),
          FClick(std::move(click))
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
        QFont bold = font();
        bold.setPixelSize(11);  // units: the zoom keeper scales them
        bold.setBold(true);
        setFont(bold);
        setFixedSize(int(MeasureTextWidth(caption, 22, minimum, true)), int(kChipHeight));
    }
    // The colours are written into the style sheet as fixed values, so a change of look shows only
    // after UpdateTypeChips has painted again.
    void Paint(TAlphaColor fill, TAlphaColor text)
    {
        setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: "
                                     "none; border-radius: 4px; }")
                          .arg(ColorToHex(fill), ColorToHex(text)));
    }

protected:
    // Accepting the press makes the chip the mouse grabber, so the release comes here too; a plain
    // label would let the press go on to its parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release arrives even when the pointer has left the chip, so the position is tested:
        // dragging off before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && FClick)
            FClick();
        event->accept();
    }

private:
    std::function<void()> FClick;
};

// The row: its controls flow onto further lines when it is narrow.
class TChipRow final : public QWidget {
public:
    TChipRow(QWidget* parent, std::function<void()> resized) : QWidget(parent), FResized(std::move(resized)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (FResized)
            FResized();
    }

private:
    std::function<void()> FResized;
};

// The fill before any contrast correction. Families without a case of their own, 4 and 11 among
// the twelve, take the theme's muted grey.
TAlphaColor FamilyColor(int family)
{
    switch (family) {
    case 0: return 0xFF217346;
    case 1: return 0xFF2B579A;
    case 2: return 0xFFC4161C;
    case 3: return 0xFFC43E1C;
    case 5: return AccentSwatchColor(3);
    case 6: return 0xFF0078D4;
    case 7: return AccentSwatchColor(9);
    case 8: return AccentSwatchColor(4);
    case 9: return AccentSwatchColor(6);
    case 10: return AccentSwatchColor(8);
    default: return ThemeMutedTextColor();
    }
}

constexpr double kChipContrast = 4.5;

// Here the caption colour is fixed and the fill gives way; LeftOut does the reverse, so that the
// chips left out share one background.
TChipPaint Readable(TAlphaColor fill, TAlphaColor text)
{
    return {ContrastingColor(fill, text, kChipContrast), text};
}

TChipPaint LeftOut()
{
    return {ThemeChipColor(), ContrastingColor(ThemeMutedTextColor(), ThemeChipColor(), kChipContrast)};
}

}  // namespace

TChipPaint TypeChipPaint(int family, bool shown)
{
    return shown ? Readable(FamilyColor(family), 0xFFFFFFFF) : LeftOut();
}

TChipPaint FolderChipPaint(bool on)
{
    return on ? Readable(ThemeAccentColor(), ThemeOnActionColor()) : LeftOut();
}

void TDocsTypeChips::BuildTypeRow()
{
    // The callbacks of the row and its chips hold this object's address, so it must outlive their
    // use. Qt's parent link makes the page own the row, and the row its controls.
    FPage.FUi.TypeRow = new TChipRow(&FPage, [this] { TypeRowResize(); });
    FPage.FUi.TypeRow->setObjectName(QStringLiteral("FileTypeRow"));
    FPage.FUi.TypeRow->setFixedHeight(int(kChipHeight));
    for (int family = 0; family < DocTypeCount; ++family) {
        // Chips are added in family order, so a chip's index in FTypeChips is its family number;
        // UpdateTypeChips and TypeChip rely on that.
        auto* chip = new TChip(FPage.FUi.TypeRow, DocTypeNames(family), 44, [this, family] { TypeChipClick(family); });
        chip->setProperty("family", family);
        chip->setToolTip(TypeChipHint(family));
        FTypeChips.push_back(chip);
    }
    FTypeAll = new QPushButton(FPage.FUi.TypeRow);
    FTypeAll->setObjectName(QStringLiteral("AllTypes"));
    FTypeAll->setFocusPolicy(Qt::NoFocus);
    // As wide as the wider caption, so that the chips stay where they are when it changes.
    FTypeAll->setFixedSize(int(std::max(MeasureTextWidth(QStringLiteral("All types"), 24, 70, false),
                                        MeasureTextWidth(QStringLiteral("No types"), 24, 70, false))),
                           int(kChipHeight));
    QObject::connect(FTypeAll, &QPushButton::clicked, &FPage, [this] { AllTypesClick(); });
    auto* folders = new TChip(FPage.FUi.TypeRow, QStringLiteral("Folder names too"), 60, [this] { FolderChipClick(); });
    folders->setToolTip(
        QStringLiteral("Off (grey): the words typed are looked for in file names "
                       "only, so a word in a folder name does not bring "
                       "every file of that folder. On: folder names count too."));
    FFolderChip = folders;
    // Starts with every family shown and discards flags read earlier, so LoadHiddenTypes has to
    // come after the build.
    FHidden.assign(DocTypeCount, false);
    UpdateTypeChips();
    TypeRowResize();
}

void TDocsTypeChips::TypeRowResize()
{
    // BuildTypeRow sets FFolderChip last, so once it is there all the other controls are too; a
    // resize during the build ends here.
    if (!FPage.FUi.TypeRow || !FFolderChip)
        return;
    QList<QWidget*> controls;
    for (QWidget* chip : FTypeChips)
        controls << chip;
    controls << FTypeAll << FFolderChip;
    // Placed in units, so that the row flows the same at every zoom.
    const double zoom = ContentZoomScale();
    QList<double> widths;
    QList<double> gaps;
    for (QWidget* control : controls) {
        widths << MinimumSizeUnits(control).width();
        gaps << (control == FFolderChip ? 18 : 6);
    }
    // For example, two chips 44 wide with a gap of 6 need 94 units. In a row 90 wide the second
    // goes to x 0, y 30, its gap dropped, and the height becomes 30 + 26 = 56.
    const TChipFlow flow = FlowChipRow(widths, gaps, FPage.FUi.TypeRow->width() / zoom, kLineStep, kChipHeight);
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls[i]->move(ToPixels(flow.Places[i].x()), ToPixels(flow.Places[i].y()));
    const int height = int(std::lround(flow.Height));
    // A new height resizes the row, which calls this method again; the comparison ends that
    // circle, because the second pass finds the height already right.
    if (MinimumSizeUnits(FPage.FUi.TypeRow).height() != height)
        SetSizeUnits(FPage.FUi.TypeRow, 0, height, QWIDGETSIZE_MAX, height);
}

void TDocsTypeChips::UpdateTypeChips()
{
    if (!FTypeAll)
        return;
    // True when nothing is hidden. The caption names what the next click will do, not the present
    // state.
    const bool none = !AnyTypeHidden(FHidden);
    FTypeAll->setText(none ? QStringLiteral("No types") : QStringLiteral("All types"));
    FTypeAll->setToolTip(none ? QStringLiteral("Switch every file type off, then click the one type you want")
                              : QStringLiteral("Search every file type again (all buttons on)"));
    const auto paint = [](QWidget* chip, const TChipPaint& colors) {
        // The members are plain QWidget pointers because TChip is known only in this file; the
        // cast holds as long as nothing but a TChip is stored in FTypeChips and FFolderChip.
        static_cast<TChip*>(chip)->Paint(colors.Fill, colors.Text);
    };
    paint(FFolderChip, FolderChipPaint(FPage.Profile().MatchFolders));
    // A family without a flag counts as shown; the size is tested first so that the flag is never
    // read out of range.
    for (int family = 0; family < int(FTypeChips.size()); ++family)
        paint(FTypeChips[size_t(family)],
              TypeChipPaint(family, size_t(family) >= FHidden.size() || !FHidden[size_t(family)]));
}

QWidget* TDocsTypeChips::TypeChip(int family) const
{
    return family >= 0 && size_t(family) < FTypeChips.size() ? FTypeChips[size_t(family)] : nullptr;
}

// Only takes the flags and repaints; it neither saves nor asks the search to show its list again.
void TDocsTypeChips::LoadHiddenTypes()
{
    FHidden = ParseHiddenTypes(FPage.Profile().HiddenTypes);
    UpdateTypeChips();
}

// The profile in memory is always updated, but SaveProfile is called only once the profile has
// been loaded.
void TDocsTypeChips::SaveHiddenTypes()
{
    FPage.Profile().HiddenTypes = HiddenTypesText(FHidden);
    if (FPage.ProfileLoaded())
        FPage.SaveProfile();
}

// Keeps the order of the hits. With nothing hidden the list itself is returned, which for a QList
// shares the data instead of copying each hit.
QList<TDocHit> HitsOfShownTypes(const QList<TDocHit>& hits, const std::vector<bool>& hidden)
{
    if (!AnyTypeHidden(hidden))
        return hits;
    QList<TDocHit> shown;
    for (const TDocHit& hit : hits)
        if (IsTypeShown(hit.Name, hidden))
            shown << hit;
    return shown;
}

QList<TDocHit> TDocsTypeChips::FilterHits(const QList<TDocHit>& hits) const
{
    return HitsOfShownTypes(hits, FHidden);
}

void TDocsTypeChips::TypeChipClick(int family)
{
    if (family < 0 || family >= DocTypeCount || size_t(family) >= FHidden.size())
        return;
    // Flipped first, because the repaint, the save and the status text below all read the new
    // value.
    FHidden[size_t(family)] = !FHidden[size_t(family)];
    UpdateTypeChips();
    SaveHiddenTypes();
    const QString caption = DocTypeNames(family);
    FPage.ShowStatus(FHidden[size_t(family)] ? caption + QStringLiteral(" files are left out of the search now.")
                                             : caption + QStringLiteral(" files are searched again."),
                     false);
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

void TDocsTypeChips::AllTypesClick()
{
    // One hidden family is enough to make the click show everything. With 2 of 12 hidden, the
    // first click clears both and a second hides all 12; a click on one chip then leaves just that
    // family shown.
    const bool hide = !AnyTypeHidden(FHidden);
    FHidden.assign(DocTypeCount, hide);
    UpdateTypeChips();
    SaveHiddenTypes();
    FPage.ShowStatus(hide ? QStringLiteral("Every file type is switched off: click the type you want.")
                          : QStringLiteral("Every file type is searched again."),
                     false);
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

void TDocsTypeChips::FolderChipClick()
{
    // This switch lives in the profile itself, not in FHidden, so it is changed before the repaint
    // that reads it and is saved here without SaveHiddenTypes.
    FPage.Profile().MatchFolders = !FPage.Profile().MatchFolders;
    UpdateTypeChips();
    if (FPage.ProfileLoaded())
        FPage.SaveProfile();
    FPage.ShowStatus(FPage.Profile().MatchFolders ? QStringLiteral("The search looks at folder names too now.")
                                                  : QStringLiteral("The search looks at file names only now "
                                                                   "(folder names are left out)."),
                     false);
    FPage.Search().ShowCurrent();
    FPage.FocusSearch();
}

}  // namespace pelidor
