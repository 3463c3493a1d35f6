// The nine pick edits of the filter row and the pick panel under them: the values of a
// kind gathered from every computer when the panel opens, filtered while typing, and a
// pick that adds, removes or resumes a chip. The panel is a child of the window's zoom
// root, so the edit keeps the keyboard focus while the list follows the typing.

#include "app/PageWindow.h"
#include "computers/ComputerStore.h"
#include "look/Palette.h"
#include "look/Zoom.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/FilterChips.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pelidor {

namespace {

// Watches what the page's drop-downs need: double presses anywhere in the window, the pick
// edits' focus, clicks and keys, and the sizes of the filter row and the chip box.
class TFilterWatch : public QObject {
public:
    // The page is the watch's QObject parent, so the watch dies with the page, and Qt drops a
    // destroyed object from the program's filter list. FSized is called for every resize in the
    // program; the callback itself must sort out which widgets concern it.
    TFilterWatch(TComputersPage& page, std::function<void(QObject*, QEvent*)> sized,
                 std::function<bool(QLineEdit*, QEvent*)> editEvent)
        : QObject(&page), FPage(page), FSized(std::move(sized)), FEditEvent(std::move(editEvent))
    {
    }

    // True swallows the event, false lets it go on to its target. Exceptions end here, because
    // Qt's event delivery is not built to have them thrown through it; after a reported one the
    // event goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        try {
            switch (event->type()) {
            case QEvent::Resize: FSized(watched, event); break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // The result is dropped for presses, so the edit still gets the click and can
                // place its cursor. For focus and key events below, the result decides whether the
                // edit sees the event.
                if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && FPage.PickEdits().contains(edit))
                    FEditEvent(edit, event);
                // A single press reaches the panels through the window's press rules; the
                // window leaves the second press of a double click alone.
                if (event->type() == QEvent::MouseButtonDblClick && watched->isWidgetType() &&
                    static_cast<QWidget*>(watched)->window() == &FPage.Form()) {
                    auto* press = static_cast<QMouseEvent*>(event);
                    return FPage.PanelsPress(press->button(), press->globalPosition().toPoint());
                }
                break;
            case QEvent::FocusIn:
            case QEvent::KeyPress:
                if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && FPage.PickEdits().contains(edit))
                    return FEditEvent(edit, event);
                break;
            default: break;
            }
        } catch (const std::exception& e) {
            FPage.Form().ReportError(QStringLiteral("Handling the filter lists"), e);
        }
        return false;
    }

private:
    TComputersPage& FPage;
    std::function<void(QObject*, QEvent*)> FSized;
    std::function<bool(QLineEdit*, QEvent*)> FEditEvent;
};

// Takes a point in screen coordinates. A null or hidden widget contains nothing, so callers may
// pass a panel that has not been built yet.
bool Inside(QWidget* widget, const QPoint& global)
{
    return widget && !widget->isHidden() && widget->rect().contains(widget->mapFromGlobal(global));
}

}  // namespace

// True means the press was used up, which happens just for presses inside the area panel, whose
// controls take no mouse hits. A press inside the pick panel returns false when the area panel is
// closed, since the list needs it for its own itemClicked.
bool TComputersPage::PanelsPress(Qt::MouseButton button, const QPoint& global)
{
    if (PickPanelShown() && !Inside(FPickPanel, global)) {
        // A press on any pick edit keeps the panel open: the edit's own handling then leaves it as
        // it is or switches it to another kind.
        bool onEdit = false;
        for (QLineEdit* edit : FPickEdits)
            onEdit = onEdit || Inside(edit, global);
        if (!onEdit)
            HidePickPanel();
    }
    if (!AreaPanelShown())
        return false;
    if (Inside(FAreaPanel, global)) {
        if (button == Qt::LeftButton)
            AreaPanelClickAt(FAreaPanel->mapFromGlobal(global));
        return true;
    }
    // A press on the opener leaves the panel alone, because ShowAreaPanel closes a shown panel
    // itself; were it hidden here first, that call would open it again.
    if (!Inside(FAreaButton, global))
        HideAreaPanel();
    return false;
}

// To be called once and after the pick edits exist: a second call would install a second watch and
// connect each signal again.
void TComputersPage::WireFilters()
{
    auto* watch = new TFilterWatch(
        *this,
        [this](QObject* watched, QEvent*) {
            if (watched == FChipBox)
                LayOutChips();
            else if (watched == FFilterBar)
                LayOutFilterRow();
        },
        [this](QLineEdit* edit, QEvent* event) {
            switch (event->type()) {
            case QEvent::FocusIn: {
                // Focus that returns for other reasons, such as the window becoming active or a
                // setFocus in code, must not pop the panel up.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason)
                    PickEditEnter(edit);
                return false;
            }
            // A click on an edit that already has the focus brings no FocusIn, so the press opens
            // the panel too. When both arrive, the second finds the panel shown for that kind and
            // does nothing.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: PickEditEnter(edit); return false;
            case QEvent::KeyPress: return PickEditKeyDown(edit, static_cast<QKeyEvent*>(event)->key());
            default: return false;
            }
        });
    for (QLineEdit* edit : FPickEdits)
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { PickEditTyping(edit); });
    // Presses on child widgets never reach the window's own handler: the watch sees every
    // event of the program and picks those of this page and window.
    qApp->installEventFilter(watch);
    if (FForm.Tabs())
        connect(FForm.Tabs(), &QTabWidget::currentChanged, this, [this] {
            // The panels are children of the zoom root, not of the page, so they would stay on top
            // of the next tab. HideAreaPanel is called just for a shown panel because it can also
            // change and save the areas.
            HidePickPanel();
            if (AreaPanelShown())
                HideAreaPanel();
        });
    // The order matters: the rows are laid out first, since the panels are placed under openers
    // that this moves. A shown pick list is refilled because its row heights were turned into
    // pixels at the old zoom; a hidden one is refilled when it next opens.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] {
        LayOutFilterRow();
        LayOutChips();
        if (PickPanelShown())
            FillPickList();
        PlaceOverlays();
    });
}

// The panel is null until the first ShowPickPanel. isHidden asks about the panel's own state, so a
// hidden parent does not make it count as closed.
bool TComputersPage::PickPanelShown() const
{
    return FPickPanel && !FPickPanel->isHidden();
}

// The edit's "Tag" property holds its kind, which is also its index in FPickEdits. An open panel
// of the same kind is left alone, so its values are not gathered again and its current row stays.
void TComputersPage::PickEditEnter(QLineEdit* edit)
{
    const auto kind = TFilterKind(edit->property("Tag").toInt());
    if (!FPickBusy && !(PickPanelShown() && FPickKind == kind))
        ShowPickPanel(kind);
}

void TComputersPage::PickEditTyping(QLineEdit* edit)
{
    if (FPickBusy)
        return;
    const auto kind = TFilterKind(edit->property("Tag").toInt());
    // While the panel is open a keystroke filters the gathered values; after Escape has closed it,
    // the next keystroke opens it again and gathers afresh.
    if (PickPanelShown() && FPickKind == kind)
        FillPickList();
    else
        ShowPickPanel(kind);
}

// True keeps the key from the line edit. Down, Up, Enter and Escape are taken even when the panel
// is closed; other keys go on to the text. The selection stops at both ends: with 5 rows, Down on
// row 4 stays there.
bool TComputersPage::PickEditKeyDown(QLineEdit* edit, int key)
{
    if (FPickBusy)
        return false;
    const auto kind = TFilterKind(edit->property("Tag").toInt());
    const bool shown = PickPanelShown() && FPickKind == kind;
    switch (key) {
    case Qt::Key_Down:
        if (!shown)
            ShowPickPanel(kind);
        else if (FPickList->currentRow() < FPickList->count() - 1)
            FPickList->setCurrentRow(FPickList->currentRow() + 1);
        return true;
    case Qt::Key_Up:
        if (shown && FPickList->currentRow() > 0)
            FPickList->setCurrentRow(FPickList->currentRow() - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shown) {
            const int row = FPickList->currentRow();
            // The current row can be -1, or stand on "Nothing matches" after a Down key; neither
            // may be picked.
            if (row >= 0 && row < FPickRows.size() && FPickRows[row].HasValue)
                PickChip(FPickRows[row].Value, FPickRows[row].Match);
        }
        return true;
    case Qt::Key_Escape: HidePickPanel(); return true;
    default: return false;
    }
}

// The kind and its values must be set before FillPickList, which reads both. The one panel is
// built on first use and then serves all kinds.
void TComputersPage::ShowPickPanel(TFilterKind kind)
{
    FPickKind = kind;
    FPickValues = GatherPickValues(ComputerStore().Computers(), kind);
    if (!FPickPanel) {
        auto* panel = new QFrame(FForm.ZoomRoot());
        panel->setObjectName(QStringLiteral("FilterList"));
        panel->setStyleSheet(QStringLiteral("QFrame#FilterList { background: %1; border: 1px solid %2; }")
                                 .arg(ToQColor(ThemePopupColor()).name(QColor::HexArgb),
                                      ToQColor(ThemeMutedTextColor()).name()));
        panel->hide();
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(2, 2, 2, 2);
        FPickList = new QListWidget(panel);
        FPickList->setObjectName(QStringLiteral("FilterListRows"));
        FPickList->setFocusPolicy(Qt::NoFocus);
        FPickList->setUniformItemSizes(true);
        FPickList->setFrameShape(QFrame::NoFrame);
        FPickList->setTextElideMode(Qt::ElideRight);
        connect(FPickList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            const int row = FPickList->row(item);
            if (row >= 0 && row < FPickRows.size() && FPickRows[row].HasValue)
                PickChip(FPickRows[row].Value, FPickRows[row].Match);
        });
        layout->addWidget(FPickList);
        FPickPanel = panel;
    }
    FillPickList();
    FPickPanel->show();
    FPickPanel->raise();
}

// FPickRows and the list items are made in the same order, so a list row is also an index into
// FPickRows; change both together.
void TComputersPage::FillPickList()
{
    if (!FPickList)
        return;
    FPickRows = PickRows(FPickKind, FPickEdits[int(FPickKind)]->text(), FPickValues, FChips);
    FPickList->clear();
    const QSize rowSize(0, ToPixels(PickRowHeight));
    for (const TChipPickRow& row : FPickRows) {
        auto* item = new QListWidgetItem(row.Caption, FPickList);
        item->setSizeHint(rowSize);
        if (!row.HasValue)
            item->setFlags(Qt::ItemIsEnabled);
    }
    // first() relies on PickRows giving at least the "Nothing matches" row. Selecting row 0 lets
    // Enter take the first match without an arrow key.
    if (FPickRows.first().HasValue)
        FPickList->setCurrentRow(0);
    // With 3 rows the panel is 80 units high (3 x 24 + 8); from 12 rows on it stays at 296. The
    // size must be set before PlaceOverlays, which uses the panel's width.
    SetFixedSizeUnits(FPickPanel, PickPanelWidth, PickPanelHeight(int(FPickRows.size())));
    PlaceOverlays();
}

// The value may refer into FPickRows, so it is used before anything could refill the rows. When
// nothing changed, the panel stays open and nothing is saved.
void TComputersPage::PickChip(const QString& value, TChipMatch match)
{
    if (!PickChipInto(FChips, FPickKind, value, match))
        return;
    HidePickPanel();
    // While this is set the edit's handlers return at once, so the clearing cannot reopen the
    // panel just hidden.
    FPickBusy = true;
    FPickEdits[int(FPickKind)]->clear();
    FPickBusy = false;
    SaveChips();
    FillChipBar();
    BuildTree();
}

void TComputersPage::HidePickPanel()
{
    if (PickPanelShown())
        FPickPanel->hide();
}

}  // namespace pelidor
