// The Search-in button and its panel: in which facts of a computer the search text is
// looked for. The panel is a child of the window's zoom root, not a popup window, and it
// handles presses by position (its boxes and buttons take no mouse hits).

#include "app/PageWindow.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/FilterChips.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace pelidor {

namespace {

// The name selector limits the style to the panel itself; without it, frames inside the panel
// would get the border too. The background keeps its alpha value, the border colour is written
// without one.
QString PanelStyle(const QString& name)
{
    return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
        .arg(name, ToQColor(ThemePopupColor()).name(QColor::HexArgb), ToQColor(ThemeMutedTextColor()).name());
}

// Size and position become pixels at the present zoom, so this has to run again after every zoom
// step.
void PlaceInUnits(QWidget* widget, const QRect& units)
{
    SetFixedSizeUnits(widget, units.width(), units.height());
    widget->move(ToPixels(units.x()), ToPixels(units.y()));
}

}  // namespace

bool TComputersPage::AreaPanelShown() const
{
    return FAreaPanel && !FAreaPanel->isHidden();
}

// Works as a toggle: a second call closes the panel. The boxes are ticked from FAreas at each
// opening, and the panel is placed before it is shown so that it does not appear at an old
// position.
void TComputersPage::ShowAreaPanel()
{
    if (AreaPanelShown()) {
        HideAreaPanel();
        return;
    }
    if (!FAreaPanel) {
        auto* panel = new QFrame(FForm.ZoomRoot());
        panel->setObjectName(QStringLiteral("SearchInPanel"));
        // The style is built from the object name, so the name must be set first.
        panel->setStyleSheet(PanelStyle(panel->objectName()));
        panel->hide();
        // A box's index in FAreaBoxes is the number of its TSearchArea; the click, tick and
        // placing loops depend on that.
        for (int area = 0; area < SearchAreaCount; ++area) {
            auto* box = new QCheckBox(SearchAreaCaptions(TSearchArea(area)), panel);
            // Presses pass through the box to the panel, so a box never toggles itself; its tick
            // follows FAreas.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            FAreaBoxes << box;
        }
        // The order must match TAreaButton (abAll 0, abNone 1, abClose 2), because the buttons are
        // found by that number.
        for (const char* caption : {"All", "Clear all", "Close"}) {
            auto* button = new QPushButton(QLatin1String(caption), panel);
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->setFocusPolicy(Qt::NoFocus);
            button->setProperty("tagText", QStringLiteral("no-icon"));
            FAreaButtons << button;
        }
        FAreaPanel = panel;
    }
    for (int area = 0; area < SearchAreaCount; ++area)
        static_cast<QCheckBox*>(FAreaBoxes[area])->setChecked(FAreas.Contains(TSearchArea(area)));
    PlaceOverlays();
    FAreaPanel->show();
    FAreaPanel->raise();
}

// An empty set is allowed while the panel is open, for example after "Clear all" and before the
// first tick. Closing the panel replaces it with Name and Hostname, which saves and rebuilds like
// any other change.
void TComputersPage::HideAreaPanel()
{
    if (FAreaPanel)
        FAreaPanel->hide();
    if (FAreas.IsEmpty())
        SetSearchAreas({TSearchArea::saName, TSearchArea::saHostname});
}

// The point is in the panel's coordinates, the same as the children's geometry. A press between
// the controls changes nothing.
void TComputersPage::AreaPanelClickAt(const QPoint& point)
{
    if (!FAreaPanel)
        return;
    if (FAreaButtons[int(TAreaButton::abClose)]->geometry().contains(point)) {
        HideAreaPanel();
    } else if (FAreaButtons[int(TAreaButton::abAll)]->geometry().contains(point)) {
        SetSearchAreas(AllSearchAreas);
    } else if (FAreaButtons[int(TAreaButton::abNone)]->geometry().contains(point)) {
        SetSearchAreas({});
    } else {
        for (int area = 0; area < SearchAreaCount; ++area) {
            if (!FAreaBoxes[area]->geometry().contains(point))
                continue;
            TSearchAreas areas = FAreas;
            if (areas.Contains(TSearchArea(area)))
                areas.Exclude(TSearchArea(area));
            else
                areas.Include(TSearchArea(area));
            SetSearchAreas(areas);
            return;
        }
    }
}

// Changes go to the field, the boxes, the settings and the button before the rebuild. Before the
// panel is first built FAreaBoxes is empty and the loop does nothing. An empty set is stored as
// Name and Hostname while FAreas itself stays empty.
void TComputersPage::SetSearchAreas(TSearchAreas areas)
{
    FAreas = areas;
    for (int area = 0; area < FAreaBoxes.size(); ++area)
        static_cast<QCheckBox*>(FAreaBoxes[area])->setChecked(areas.Contains(TSearchArea(area)));
    FForm.Settings().SearchAreas = StoredAreas(areas);
    // A failed save is reported, but the new areas still apply on the page.
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving the search areas"), e);
    }
    UpdateAreaButton();
    // Every computer's search text depends on the areas.
    InvalidateFilter();
    // Queued, so the press that led here is finished before the tree is rebuilt; with the page as
    // context, the call is dropped if the page is gone by then.
    QMetaObject::invokeMethod(this, [this] { BuildTree(); }, Qt::QueuedConnection);
}

void TComputersPage::UpdateAreaButton()
{
    const QString caption = AreaButtonCaption(FAreas);
    if (FAreaButton && FAreaButton->text() != caption)
        FAreaButton->setText(caption);
}

// Both panels hang under their openers; the zoom moves the openers, so they are placed
// again on every zoom step.
void TComputersPage::PlaceOverlays()
{
    QWidget* root = FForm.ZoomRoot();
    const auto dropDown = [root](QWidget* panel, QWidget* opener) {
        const QPoint topLeft = opener->mapTo(root, QPoint(0, 0));
        // Everything here is in pixels of the zoom root. For example, with a limit of 792, a panel
        // 420 wide under an opener from 500 to 640 would end at 920, so it is right-aligned and
        // starts at 220.
        const int left = DropDownLeft(topLeft.x(), topLeft.x() + opener->width(), panel->width(), root->width() - ToPixels(8));
        panel->move(left, topLeft.y() + opener->height() + ToPixels(2));
    };
    if (FAreaPanel) {
        // A caption is never cut: the boxes grow to the widest one in the fonts in use.
        int boxWidth = AreaBoxWidth;
        for (QWidget* box : FAreaBoxes)
            boxWidth = std::max(boxWidth, int(std::ceil(box->sizeHint().width() / ContentZoomScale())));
        SetFixedSizeUnits(FAreaPanel, AreaPanelWidth(boxWidth), AreaPanelHeight);
        for (int area = 0; area < SearchAreaCount; ++area)
            PlaceInUnits(FAreaBoxes[area], AreaBoxRect(area, boxWidth));
        for (int button = 0; button < FAreaButtons.size(); ++button)
            PlaceInUnits(FAreaButtons[button], AreaButtonRect(TAreaButton(button)));
        dropDown(FAreaPanel, FAreaButton);
    }
    if (FPickPanel)
        dropDown(FPickPanel, FPickEdits[int(FPickKind)]);
}

}  // namespace pelidor
