#include "workbench/computers/ComputersPage.h"

#include "app/PageWindow.h"
#include "app/menus/PopupMenu.h"
#include "computers/BranchDb.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "core/Basics.h"
#include "look/Gloss.h"
#include "look/Grip.h"
#include "look/IconGlyphs.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/SearchHelp.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "workbench/detail/ComputerWindow.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/computers/BranchBar.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/computers/TreeListPart.h"
#include "workbench/computers/TreeModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace pelidor {

namespace {

struct TViewRow {
    const char* Caption;
    int MinWidth;
    const char* Hint;
};
const TViewRow kViews[3] = {
    {"Customers", 90, "Computers grouped by customer"},
    {"Branches", 80, "Computers in your own tree of branches (set with Branch tags in the details)"},
    {"Table", 70, "One row per computer with sortable columns: click a column title to sort"},
};

struct TPickerRow {
    const char* Caption;
    int Width;
    const char* Hint;
};
const TPickerRow kPickers[FilterKindCount] = {
    {"Customer...", 190, "Show only some customers: pick one or more from the list, or type part of a name"},
    {"Status...", 120, "Show only online or offline computers"},
    {"OS...", 160, "Show only some operating systems, such as Windows 11"},
    {"CPU...", 140, "Show only some processors"},
    {"Remote...", 140, "Show only computers with a certain remote tool"},
    {"BitLocker...", 140, "Show only computers with or without a BitLocker key"},
    {"In Syncro...", 120,
     "Show only devices that are (Yes) or are not (No) in Syncro; Check = several Syncro computers could be it"},
    {"In ScreenConnect...", 150, "Show only devices that are (Yes) or are not (No) in ScreenConnect"},
    {"Problem...", 140,
     "Show only computers with a possible problem: low disk space, little memory, offline a long time, BitLocker key "
     "missing or old Windows (limits in Settings)"},
};

// Side margins of a toolbar control: they travel with it between the two rows.
const char* const kLeftMargin = "LeftMargin";
const char* const kUsualWidth = "UsualWidth";
const char* const kHeightUnits = "HeightUnits";  // least and most height, as built
// The gaps beside a fixed control of the first row, together.
const char* const kSideMargins = "SideMargins";

void AddMoving(QWidget* control, QWidget* bar, QHBoxLayout* row);

QPushButton* ToolButton(QWidget* parent, const QString& caption, int width, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(caption);
    button->setFixedWidth(width);
    button->setToolTip(hint);
    return button;
}

// Paints a toolbar row as the glossy panel or the Windows 11 card, leaving out the gap a
// lower row keeps under itself.
class TToolbarPainter : public QObject {
public:
    TToolbarPainter(QWidget* bar, int below, bool card) : QObject(bar), FBelow(below), FCard(card)
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto* bar = static_cast<QWidget*>(watched);
            QPainter painter(bar);
            const QRect strip = bar->rect().adjusted(0, 0, 0, -ToPixels(FBelow));
            if (FCard)
                PaintFluentCard(painter, strip, 1);
            else
                PaintGlossPanel(painter, strip, 1);
        }
        return false;
    }

private:
    int FBelow;
    bool FCard;
};

// A glossy tool button: its glyph over its caption, as high as its strip lets it be.
void MakeGlossTool(QPushButton* button)
{
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setMinimumHeight(0);
    button->setMaximumHeight(QWIDGETSIZE_MAX);
    GlossTool(button);
}

qint64 NowMs()
{
    return CurrentClock()->Now().toMSecsSinceEpoch();
}

}  // namespace

// ---- building --------------------------------------------------------------------

TComputersPage::TComputersPage(TPageWindow& form, QWidget* parent) : QWidget(parent), FForm(form) {}

TComputersPage* TComputersPage::Build(TPageWindow& form)
{
    QWidget* tab = form.AddPage(QStringLiteral("Computers"));
    QLabel* header = form.PageHeader();
    QWidget* body = form.AddPageBody(tab);
    body->setObjectName(QStringLiteral("ComputersPage"));
    // Zoomed in, the page may need more room than the window has: it scrolls then instead
    // of laying its parts over one another.
    QScrollArea* scroll = NewPageScroll(body, QStringLiteral("ComputersScroll"), true);
    body->layout()->addWidget(scroll);
    auto* page = new TComputersPage(form, scroll);
    page->FComputersHeader = header;
    scroll->setWidget(page);
    page->setAutoFillBackground(false);  // the page's colour shows through
    // Narrower than the list and the detail panel at their least it scrolls sideways; above
    // that the toolbar's second row and the pickers fold to the width they are given.
    SetSizeUnits(page, ListLeastWidth + 12 + 260, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    page->BuildParts();
    QObject::connect(form.Events(), &TWindowEvents::PageShown, page, [page](int shown) {
        if (shown == piComputers)
            page->PageShown();
    });
    return page;
}

void TComputersPage::BuildParts()
{
    TAppSettings& settings = FForm.Settings();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FViewIndex = settings.ComputerView >= 0 && settings.ComputerView <= 2 ? settings.ComputerView : 0;
    FAreas = SearchAreasFromInt(settings.SearchAreas);

    BuildToolbar();
    layout->addWidget(FCompBar);
    layout->addSpacing(8);
    layout->addWidget(FCompBar2);
    layout->addWidget(FCompBar3);
    BuildFilterRow();
    layout->addWidget(FFilterBar);
    layout->addSpacing(4);

    FChipBox = new QWidget(this);
    FChipBox->setObjectName(QStringLiteral("ChipRows"));
    FChipBox->setFixedHeight(34);
    layout->addWidget(FChipBox);
    LoadChips();
    FillChipBar();

    QLabel* help = NewLabel(this,
                            QStringLiteral("Searches every column and more (pick with Search in). \"zorbe desk\" needs "
                                           "both words, \"nord | fjord\" finds either, \"!laptop\" leaves out anything "
                                           "with laptop. Filters: same kind = either, different kinds = both; untick "
                                           "a filter to pause it. Clear resets all. Double-click a computer to open "
                                           "it."),
                            12, ThemeMutedTextColor(), false);
    help->setObjectName(QStringLiteral("HelpLine"));
    FHelpLine = help;
    help->setWordWrap(true);
    FitWrappedHeight(help, 36);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(help);
    FHelpGap = new QWidget(this);
    FHelpGap->setFixedHeight(8);
    layout->addWidget(FHelpGap);

    FSearchTimer = new QTimer(this);
    FSearchTimer->setInterval(200);
    FSearchTimer->setSingleShot(false);
    connect(FSearchTimer, &QTimer::timeout, this, [this] { SearchTimerTick(); });
    // A timer of no interval asks for the later turn without posting to the event loop.
    FRedrawTimer = new QTimer(this);
    FRedrawTimer->setInterval(0);
    FRedrawTimer->setSingleShot(true);
    connect(FRedrawTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(FRedrawList, false))
            FModel->RowsRedrawn(FList);
        if (std::exchange(FRedrawTable, false))
            FTable->RowsRedrawn();
    });

    // The list with the detail panel at the right behind the splitter.
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("DetailSplitter"));
    FSplitter->setHandleWidth(12);
    FSplitter->setChildrenCollapsible(false);
    layout->addWidget(FSplitter, 1);

    auto* listSide = new QWidget(FSplitter);
    listSide->setObjectName(QStringLiteral("ListSide"));
    auto* listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);

    TBranchBarHost branchHost;
    branchHost.Status = [this](const QString& text, bool isError) { FForm.ShowStatus(text, isError); };
    branchHost.ReportError = [this](const QString& what, const std::exception& e) { FForm.ReportError(what, e); };
    branchHost.Settings = &settings;
    branchHost.SaveSettings = [this] { FForm.SaveSettings(true); };
    branchHost.BuildTree = [this] { BuildTree(); };
    branchHost.Tree = &FTree;
    FBranchBar = new TBranchBar(listSide, branchHost);
    FBranchBar->hide();
    listLayout->addWidget(FBranchBar);

    FModel = new TTreeModel(this);
    FModel->SetTextSource([this](int row) { return RowText(row); });
    FList = new QListView(listSide);
    FList->setObjectName(QStringLiteral("Tree"));
    FList->setModel(FModel);
    TrackUiList(FList, upCompTree);
    FList->setUniformItemSizes(true);
    // Zoomed far in, the page scrolls before the list gets fewer than about six rows.
    FList->setMinimumHeight(100);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setTextElideMode(Qt::ElideRight);
    FList->setToolTip(QStringLiteral("Click a computer to see its details on the right. Double-click it to open it in its "
                                     "own window. Click a group to open or close it."));
    FList->installEventFilter(this);
    connect(FList, &QListView::clicked, this, [this](const QModelIndex& index) { TreeItemClick(index.row()); });
    // The second click of a double-click comes as a double-click, not as a click.
    connect(FList, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.row() < FRows->Count() && FRows->Id(index.row()) != 0) {
            FLastClickId = 0;
            ShowComputerWindow(FRows->Id(index.row()));
        }
    });
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!FFilling)
            TreeChange();
    });
    listLayout->addWidget(FList, 1);

    InstallTreeReloadMenu(*this, FList);

    // The table view takes this place when it is chosen.
    FTable = new TComputersTable(*this, listSide);
    FTableArea = FTable;
    FTableArea->hide();
    listLayout->addWidget(FTableArea, 1);

    listLayout->addSpacing(6);
    FCountLabel = NewLabel(listSide, TreeCountLine(false, 0, 0, false, false), 13, ThemeTextColor(), true);
    FCountLabel->setObjectName(QStringLiteral("CountLine"));
    FCountLabel->setFixedHeight(26);
    listLayout->addWidget(FCountLabel);

    FDetail = new TDetailPanel(FSplitter, &settings, [this](const QString& text, bool isError) {
        FForm.ShowStatus(text, isError);
    }, false);
    FDetail->setObjectName(QStringLiteral("Details"));
    FDetail->setMinimumWidth(260);
    if (IsFluentLook()) {
        // A card with 6 around its content, at every zoom.
        const auto pad = [detail = FDetail] {
            const int px = ToPixels(6);
            detail->setContentsMargins(px, px, px, px);
        };
        pad();
        connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, FDetail, pad);
        GlossFluentCard(FDetail);
    }
    FDetail->OnOpenWindow = [this](int id) { ShowComputerWindow(id); };
    FSplitter->addWidget(listSide);
    FSplitter->addWidget(FDetail);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    const int detailWidth = settings.DetailWidth >= 260 && settings.DetailWidth <= 2000 ? settings.DetailWidth : 380;
    FSplitter->setSizes({1000, detailWidth});
    AddGrip(FSplitter);
    if (QSplitterHandle* handle = FSplitter->handle(1))
        handle->setToolTip(QStringLiteral("Drag to make the details panel wider or narrower"));
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { KeepDetailWidth(); });
    // A zoom step or new interface fonts give the rows another height, and the window's pass
    // before this gave the buttons' captions their margins at the new size: the toolbar is
    // arranged again with them.
    const auto refit = [this] {
        ArrangeToolbar();
        FTable->FitRowHeight();
        FitListRoom();
    };
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, refit);
    connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, this, refit);
    FSplitter->installEventFilter(this);
    FHelpHint = FHelpBtn->toolTip();

    WireFilters();
    UpdateComputersHeader();
}

void TComputersPage::BuildToolbar()
{
    const bool gloss = IsGlossLook();
    const bool fluent = IsFluentLook();
    const QString barHint = QStringLiteral("Views, search and the buttons for the computer list");
    // below: room kept under the row's controls (the second row has its bottom margin inside).
    auto makeBar = [&](const QString& name, int below) {
        auto* bar = new QWidget(this);
        bar->setObjectName(name);
        auto* row = new QHBoxLayout(bar);
        row->setSpacing(0);
        if (gloss) {
            bar->setFixedHeight(58 + below);
            row->setContentsMargins(6, 4, 6, 4 + below);
            bar->setToolTip(barHint);
            new TToolbarPainter(bar, below, false);
        } else if (fluent) {
            bar->setFixedHeight(44 + below);
            row->setContentsMargins(7, 7, 7, 7 + below);
            bar->setToolTip(barHint);
            new TToolbarPainter(bar, below, true);
        } else {
            bar->setFixedHeight(30 + below);
            row->setContentsMargins(0, 0, 0, below);
        }
        return bar;
    };
    FCompBar = makeBar(QStringLiteral("Toolbar"), 0);
    FCompBar2 = makeBar(QStringLiteral("Toolbar2"), 8);
    FCompBar2->hide();
    FCompBar3 = makeBar(QStringLiteral("Toolbar3"), 8);
    FCompBar3->hide();
    auto* row = static_cast<QHBoxLayout*>(FCompBar->layout());

    for (int view = 0; view < 3; ++view) {
        const QString caption = QLatin1String(kViews[view].Caption);
        const int width = gloss ? int(MeasureTextWidth(caption, 22, 72, false))
                                : int(MeasureTextWidth(caption, 28, kViews[view].MinWidth, false));
        QPushButton* button = ToolButton(FCompBar, caption, width, QLatin1String(kViews[view].Hint));
        button->setCheckable(true);
        button->setChecked(view == FViewIndex);
        button->setProperty("Tag", view);
        connect(button, &QPushButton::clicked, this, [this, view] { ViewButtonClick(view); });
        row->addWidget(button);
        row->addSpacing(view == 2 ? 16 : 2);
        button->setProperty(kSideMargins, view == 2 ? 16 : 2);
        if (gloss)
            MakeGlossTool(button);
        else if (fluent)
            GlossFluentTool(button);
        FViewButtons << button;
        FCompFixed << button;
    }

    FSearch = new QLineEdit(FCompBar);
    FSearch->setObjectName(QStringLiteral("Search"));
    FSearch->setPlaceholderText(QStringLiteral("Search: words = AND, word | word = OR, !word = leave out"));
    FSearch->setToolTip(QStringLiteral("Type to search. Words separated by spaces must all match, | means or, !word "
                                       "leaves out what contains it. Esc clears."));
    FSearch->setMinimumWidth(120);
    FSearch->installEventFilter(this);
    connect(FSearch, &QLineEdit::textEdited, this, [this] { SearchTyping(); });
    row->addWidget(FSearch, 1);
    row->addSpacing(4);
    AddClearButton(FSearch);
    FHelpBtn = AddSearchHelpButton(FCompBar, FSearch, TSearchHelpTopic::shComputers);
    row->addWidget(FHelpBtn);
    FHelpBtn->setProperty(kSideMargins, 4);
    FCompFixed << FHelpBtn;

    FAreaButton = ToolButton(FCompBar, AreaButtonCaption(FAreas), gloss ? 120 : 150,
                             QStringLiteral("Choose which fields the search looks in"));
    FAreaButton->setObjectName(QStringLiteral("SearchIn"));
    FAreaButton->setProperty(kLeftMargin, 8);
    connect(FAreaButton, &QPushButton::clicked, this, [this] { ShowAreaPanel(); });
    const QString saveCaption = QStringLiteral("Save to collection");
    FSaveFilterBtn = ToolButton(FCompBar, saveCaption,
                                gloss ? int(MeasureTextWidth(saveCaption, 22, 124, false))
                                      : int(MeasureTextWidth(saveCaption, 32, 140, false)),
                                QStringLiteral("Saves the filters, search and view shown now as a shortcut in a "
                                               "Documents collection. Clicking the shortcut there opens a Computers "
                                               "window that shows these computers."));
    FSaveFilterBtn->setProperty(kLeftMargin, 8);
    connect(FSaveFilterBtn, &QPushButton::clicked, this, [this] { SaveFilterClick(FSaveFilterBtn); });
    const QString clearCaption = QStringLiteral("Clear");
    FClearBtn = ToolButton(FCompBar, clearCaption,
                           gloss ? int(MeasureTextWidth(clearCaption, 22, 64, false))
                                 : int(MeasureTextWidth(clearCaption, 32, 80, false)),
                           QStringLiteral("Empties the search and removes all filters"));
    FClearBtn->setProperty(kLeftMargin, 8);
    connect(FClearBtn, &QPushButton::clicked, this, [this] { ClearSearchClick(); });
    const QString favCaption = QStringLiteral("Only favorites");
    FOnlyFav = new QCheckBox(favCaption, FCompBar);
    FOnlyFav->setObjectName(QStringLiteral("OnlyFavorites"));
    FOnlyFav->setFixedWidth(int(MeasureTextWidth(favCaption, 34, 110, false)));
    FOnlyFav->setToolTip(QStringLiteral("Shows only the computers you marked with a star"));
    FOnlyFav->setProperty(kLeftMargin, 16);
    connect(FOnlyFav, &QCheckBox::toggled, this, [this] { BuildTree(); });
    const QString reloadCaption = QStringLiteral("Reload");
    int reloadWidth = int(MeasureTextWidth(reloadCaption, 32, 80, false));
    if (gloss)
        reloadWidth = int(MeasureTextWidth(reloadCaption, 56, 112, true));
    else if (fluent)
        reloadWidth = int(MeasureTextWidth(reloadCaption, 36, 90, true));
    FComputersReloadBtn =
        ToolButton(FCompBar, reloadCaption, reloadWidth,
                   QStringLiteral("Reads every computer from Syncro and ScreenConnect again (new computers, a changed "
                                  "customer or name, a machine deleted in ScreenConnect) and shows the list"));
    FComputersReloadBtn->setProperty(kLeftMargin, gloss ? 16 : 8);
    connect(FComputersReloadBtn, &QPushButton::clicked, this, [this] { FForm.ReloadComputersClick(FComputersReloadBtn); });
    if (gloss) {
        for (QPushButton* tool : {FAreaButton, FSaveFilterBtn, FClearBtn})
            MakeGlossTool(tool);
        FComputersReloadBtn->setFixedHeight(40);  // 5 above and below it in the strip
        GlossAccent(FComputersReloadBtn);
    } else if (fluent) {
        GlossFluentAccent(FComputersReloadBtn);
    }
    FCompMoving = {FAreaButton, FSaveFilterBtn, FClearBtn, FOnlyFav, FComputersReloadBtn};
    for (QWidget* control : FCompMoving) {
        control->setProperty(kUsualWidth, control->maximumWidth());
        control->setProperty(kHeightUnits, QSize(control->minimumHeight(), control->maximumHeight()));
        AddMoving(control, FCompBar, row);
    }
    FCompWrapped = false;
    FCompBar->installEventFilter(this);
}

void TComputersPage::BuildFilterRow()
{
    FFilterBar = new QWidget(this);
    FFilterBar->setObjectName(QStringLiteral("FilterRow"));
    FFilterBar->setFixedHeight(30);
    // The pickers are placed by LayOutFilterRow, in more rows where one is too narrow.
    for (int kind = 0; kind < FilterKindCount; ++kind) {
        auto* edit = new QLineEdit(FFilterBar);
        edit->setObjectName(QStringLiteral("Pick%1").arg(kind));
        edit->setPlaceholderText(QLatin1String(kPickers[kind].Caption) + QStringLiteral(" \u25BE"));
        edit->setToolTip(QLatin1String(kPickers[kind].Hint));
        edit->setFixedSize(kPickers[kind].Width, 30);
        edit->setProperty("WidthUnits", kPickers[kind].Width);
        edit->setProperty("Tag", kind);
        FPickEdits << edit;
    }
}

// ---- the toolbar wrap --------------------------------------------------------------

bool TComputersPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FCompBar && event->type() == QEvent::Resize) {
        try {
            ArrangeToolbar();
        } catch (const std::exception& e) {
            FForm.ReportError(QStringLiteral("Arranging the Computers toolbar"), e);
        }
        FitListRoom();
    } else if (watched == FSplitter && event->type() == QEvent::Resize) {
        FitDetailWidth();
    } else if (watched == FSearch && event->type() == QEvent::KeyPress) {
        if (SearchKeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == FList && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)) {
        FRowHeight = -1;
    } else if (watched == FList && event->type() == QEvent::KeyPress && !MenuShown(FForm)) {
        // Letters typed while the list has the focus search instead of jumping to a row.
        if (TypeIntoSearch(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

bool IsGlossToolButton(const QWidget* control)
{
    return control->property("tagText").toString() == QLatin1String("gloss-tool");
}

// The width a moving control's caption needs with its icon beside it (icons) or without,
// whichever shows now: so the row is worked out the same way in either state.
int CaptionWidth(QWidget* control, bool icons)
{
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button)
        return control->minimumSizeHint().width();
    // A glossy tool button paints its caption under its glyph across its whole width.
    if (IsGlossToolButton(button))
        return int(std::ceil(QFontMetricsF(button->font()).size(Qt::TextShowMnemonic, button->text()).width())) +
               ToPixels(8);
    // The margins at the zoom shown hold the room of an icon beside the caption.
    return ButtonTextWidthWithIcon(button, icons);
}

// A moving control's width in the first row (pixels): its own, or its caption's where that
// is wider.
int UsualWidth(QWidget* control, bool icons)
{
    return std::max(ToPixels(control->property(kUsualWidth).toInt()), CaptionWidth(control, icons));
}

int LeftMargin(QWidget* control)
{
    return ToPixels(control->property(kLeftMargin).toInt());
}

// The blank before a moving control: its left margin, or 2 in a crowded row. A widget, not
// a spacer, so that its width is kept in units through zoom steps.
QWidget* GapOf(QWidget* control)
{
    auto* gap = control->property("GapWidget").value<QWidget*>();
    if (!gap) {
        gap = new QWidget(control->parentWidget());
        gap->setObjectName(QStringLiteral("Gap"));
        const int margin = control->property(kLeftMargin).toInt();
        SetFixedSizeUnits(gap, margin, 0);
        control->setProperty("GapWidget", QVariant::fromValue(gap));
    }
    return gap;
}

// Puts a moving control with its gap at the end of a row of bar.
void AddMoving(QWidget* control, QWidget* bar, QHBoxLayout* row)
{
    QWidget* gap = GapOf(control);
    for (QWidget* part : {gap, control}) {
        part->setParent(bar);
        row->addWidget(part);
        part->show();
    }
}

void SetGapWidth(QWidget* control, int units)
{
    QWidget* gap = GapOf(control);
    if (gap->maximumWidth() != ToPixels(units))
        SetFixedSizeUnits(gap, units, 0);
}

// Gives a moving control a width in pixels, kept as units so that a later zoom step scales
// it from there; never narrower than least pixels.
void SetMovingWidth(QWidget* control, int width, int least)
{
    const double scale = ContentZoomScale();
    int units = int(std::lround(width / scale));
    if (ToPixels(units) < least)
        ++units;
    if (ToPixels(units) == control->maximumWidth() && control->minimumWidth() == control->maximumWidth())
        return;  // as it is
    const QSize heights = control->property(kHeightUnits).toSize();
    // A glossy tool button may shrink to its caption's own need, which is less than what
    // the style keeps around a caption: it is given a range, never a fixed width that the
    // window's button pass would widen to the style's measure.
    const int leastUnits = int(std::ceil(least / scale - 1e-6));
    if (IsGlossToolButton(control))
        SetSizeUnits(control, leastUnits, heights.width(), std::max(units, leastUnits + 1), heights.height());
    else
        SetSizeUnits(control, units, heights.width(), units, heights.height());
}

}  // namespace

// The moving buttons with or without their icons (a glossy tool button keeps its glyph).
void TComputersPage::SetMovingIcons(bool on)
{
    FCompBare = !on;
    for (QWidget* control : FCompMoving) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (!button || IsGlossToolButton(button))
            continue;
        button->setProperty("tagText", on ? QVariant() : QVariant(QStringLiteral("no-icon")));
        if (on && !IconFontName().isEmpty())
            SetButtonIcon(button, GlyphForText(button->text()));  // its label shows again
        AddButtonIcons(button);
    }
}

void TComputersPage::ArrangeToolbar()
{
    const QMargins pad = FCompBar->layout()->contentsMargins();
    int fixed = pad.left() + pad.right() + ToPixels(4);  // the blank right of the search box
    for (QWidget* control : FCompFixed)
        fixed += control->width() + ToPixels(control->property(kSideMargins).toInt());
    // Where the view buttons with their icons leave less, the search box gives up part of
    // its least width (120) rather than lie under them.
    const int searchLeast = std::clamp(int((FCompBar->width() - fixed) / ContentZoomScale()), 60, 120);
    if (FSearch->minimumWidth() != ToPixels(searchLeast))
        SetSizeUnits(FSearch, searchLeast, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The first row shows the moving buttons with their icons.
    int need = fixed - ToPixels(4) + 220;
    for (QWidget* control : FCompMoving)
        need += UsualWidth(control, true) + LeftMargin(control);
    const bool wrap = need > FCompBar->width();
    if (wrap == FCompWrapped) {
        FitMovingControls();
        return;
    }
    FCompWrapped = wrap;
    auto* from = static_cast<QHBoxLayout*>((wrap ? FCompBar : FCompBar2)->layout());
    auto* to = static_cast<QHBoxLayout*>((wrap ? FCompBar2 : FCompBar)->layout());
    QWidget* target = wrap ? FCompBar2 : FCompBar;
    // Everything after the help button belongs to the moving controls and their margins.
    const int keep = wrap ? from->indexOf(FHelpBtn) + 1 : 0;
    while (from->count() > keep)
        delete from->takeAt(keep);
    for (QWidget* control : FCompMoving)
        AddMoving(control, target, to);
    // A row of their own starts at the left, where a page wider than the window shows it.
    if (wrap)
        to->addStretch(1);
    FCompBar2->setVisible(wrap);
    FCompSplit = int(FCompMoving.size());
    auto* third = FCompBar3->layout();
    while (third->count() > 0)
        delete third->takeAt(0);
    FCompBar3->hide();
    FitMovingControls();
}

// Puts the moving controls from `split` on into the third row; with `split` at their count
// the second row holds them all.
void TComputersPage::SplitMovingControls(int split)
{
    if (split == FCompSplit)
        return;
    FCompSplit = split;
    auto* second = static_cast<QHBoxLayout*>(FCompBar2->layout());
    auto* third = static_cast<QHBoxLayout*>(FCompBar3->layout());
    for (QHBoxLayout* row : {second, third})
        while (row->count() > 0)
            delete row->takeAt(0);
    for (int i = 0; i < int(FCompMoving.size()); ++i)
        AddMoving(FCompMoving[i], i < split ? FCompBar2 : FCompBar3, i < split ? second : third);
    for (QHBoxLayout* row : {second, third})
        row->addStretch(1);
    FCompBar3->setVisible(split < int(FCompMoving.size()));
}

// Alone in the second row the moving controls may still need more than the window's
// width: then each gives up part of its usual width, never below what its caption needs,
// so that none overlaps the next; where even their captions do not fit side by side, the
// last ones move into a third row.
void TComputersPage::FitMovingControls()
{
    const QMargins pad = FCompBar2->layout()->contentsMargins();
    const int room = FCompBar->width() - pad.left() - pad.right();
    const int count = int(FCompMoving.size());
    // The first control that no longer fits beside the ones before it, with their icons or
    // without; count when all fit.
    const auto splitAt = [&](bool icons) {
        int used = 0;
        for (int i = 0; i < count; ++i) {
            used += std::min(UsualWidth(FCompMoving[i], icons), CaptionWidth(FCompMoving[i], icons)) + ToPixels(2);
            if (used > room && i > 0)
                return i;
        }
        return count;
    };
    // Where their icons alone would send the last ones into a third row, the moving buttons
    // show their captions without icons. Told from the widths of both states, never from
    // the state shown now, so that arranging the row again changes nothing.
    const bool icons = !FCompWrapped || splitAt(true) == count || splitAt(false) < count;
    if (icons == FCompBare)
        SetMovingIcons(icons);
    const int split = FCompWrapped ? splitAt(icons) : count;
    if (FCompWrapped)
        SplitMovingControls(split);
    FitMovingRow(0, split, room);
    FitMovingRow(split, count, room);
}

void TComputersPage::FitMovingRow(int from, int to, int room)
{
    std::vector<int> usual;
    std::vector<int> least;
    int usualSum = 0;
    int leastSum = 0;
    for (int i = from; i < to; ++i) {
        QWidget* control = FCompMoving[i];
        usual.push_back(UsualWidth(control, !FCompBare));
        least.push_back(std::min(usual.back(), CaptionWidth(control, !FCompBare)));
        usualSum += usual.back();
        leastSum += least.back();
        room -= LeftMargin(control);
    }
    // Too narrow even for the captions: the gaps between the controls shrink to 2.
    const bool crowded = FCompWrapped && room < leastSum;
    for (int i = from; i < to; ++i) {
        SetGapWidth(FCompMoving[i], crowded ? 2 : FCompMoving[i]->property(kLeftMargin).toInt());
        if (crowded)
            room += LeftMargin(FCompMoving[i]) - ToPixels(2);
    }
    for (size_t i = 0; i < usual.size(); ++i) {
        int width = usual[i];
        if (FCompWrapped && usualSum > room)
            width = room <= leastSum ? least[i]
                                     : least[i] + int(qint64(usual[i] - least[i]) * (room - leastSum) / (usualSum - leastSum));
        SetMovingWidth(FCompMoving[from + int(i)], width, least[i]);
    }
}

// ---- views and the search ------------------------------------------------------------

void TComputersPage::ViewButtonClick(int view)
{
    FViewIndex = view;
    for (int i = 0; i < FViewButtons.size(); ++i)
        FViewButtons[i]->setChecked(i == FViewIndex);
    FForm.Settings().ComputerView = FViewIndex;
    try {
        FForm.SaveSettings(true);
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving the view"), e);
    }
    BuildTree();
}

void TComputersPage::SearchTyping()
{
    FSearchTimer->stop();
    FSearchTimer->start();
}

void TComputersPage::SearchTimerTick()
{
    FSearchTimer->stop();
    BuildTree();
}

bool TComputersPage::SearchKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        FSearchTimer->stop();
        BuildTree();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        FSearch->clear();
        FSearchTimer->stop();
        BuildTree();
        return true;
    }
    return false;
}

bool TComputersPage::TypeIntoSearch(QKeyEvent* event)
{
    const QString text = event->text();
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if (text.isEmpty() || !text.at(0).isPrint() || mods == Qt::AltModifier || mods == Qt::ControlModifier)
        return false;
    if (!FSearch->isVisibleTo(FSearch->window()) || !FSearch->isEnabled())
        return false;
    if (QWidget* focused = QApplication::focusWidget();
        focused && (qobject_cast<QLineEdit*>(focused) || focused->inherits("QPlainTextEdit") ||
                    focused->inherits("QTextEdit")))
        return false;
    FSearch->setText(FSearch->text() + text);
    FSearch->setFocus();
    FSearch->setCursorPosition(int(FSearch->text().size()));
    SearchTyping();
    return true;
}

void TComputersPage::ClearSearchClick()
{
    FSearchTimer->stop();
    FSearch->clear();
    HidePickPanel();
    if (!FChips.isEmpty()) {
        FChips.clear();
        SaveChips();
        FillChipBar();
    }
    BuildTree();
    FSearch->setFocus();
}

void TComputersPage::KeepDetailWidth()
{
    // Kept in units, so that the panel keeps its share at every zoom.
    const int width = int(std::lround(FDetail ? FDetail->width() / ContentZoomScale() : 0));
    if (width >= 260)
        FForm.Settings().DetailWidth = width;
}

void TComputersPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitListRoom();
}

// The detail panel gives up width before the list does: down to its least width, the list
// keeps what it needs to show the computers' names whole.
void TComputersPage::FitDetailWidth()
{
    if (!FDetail || FSplitter->count() < 2)
        return;
    const int total = FSplitter->width() - FSplitter->handleWidth();
    const int stored = FForm.Settings().DetailWidth;
    const int wanted = ToPixels(stored >= 260 && stored <= 2000 ? stored : 380);
    const int detail = std::max(std::min(wanted, total - ToPixels(ListLeastWidth)), FDetail->minimumWidth());
    if (total > 0 && FDetail->width() != detail)
        FSplitter->setSizes({total - detail, detail});
}

// The list keeps room for ListLeastRows rows first: where the help line would take it,
// the help line goes into the balloon of the search help button; where the table still
// lacks it, the table folds its colour key and sets its rows closer.
void TComputersPage::FitListRoom()
{
    if (!FHelpLine || !FList || FFittingRoom)
        return;
    FFittingRoom = true;
    int above = 0;
    for (QWidget* part : {FCompBar, FCompBar2, FCompBar3, FFilterBar, FChipBox})
        if (!part->isHidden())
            above += part->height();
    above += ToPixels(8 + 4);  // under the toolbar and under the filter row
    const int room = height() - above;
    const bool table = FViewIndex == cvTable;
    const int count = FCountLabel->height() + ToPixels(6);
    const auto need = [&](int fold) {
        if (table)
            return FTable->NeededHeight(ListLeastRows, fold) + count;
        return ListLeastRows * ListRowHeight() + 2 * FList->frameWidth()
               + FList->horizontalScrollBar()->sizeHint().height() + count;
    };
    // Laying out the wrapped help text is the costly part: it is done again only for
    // another width or font.
    const int helpWidth = FHelpLine->width() > 0 ? FHelpLine->width() : width();
    const QString helpFont = FHelpLine->font().key();
    if (helpWidth != FHelpHeightWidth || helpFont != FHelpHeightFont) {
        FHelpHeight = FHelpLine->heightForWidth(helpWidth);
        FHelpHeightWidth = helpWidth;
        FHelpHeightFont = helpFont;
    }
    const int help = FHelpHeight + ToPixels(8);
    const bool show = room - help >= need(0);
    if (show == FHelpLine->isHidden()) {
        FHelpLine->setVisible(show);
        FHelpGap->setVisible(show);
        FHelpBtn->setToolTip(show ? FHelpHint : FHelpHint + QStringLiteral("\n\n") + FHelpLine->text());
    }
    if (table) {
        int fold = 0;
        while (fold < TComputersTable::MostFold && need(fold) > room - (show ? help : 0))
            ++fold;
        FTable->SetFold(fold);
        FCountLabel->setToolTip(fold >= TComputersTable::MostFold ? FTable->KeyText() : QString());
    } else {
        FCountLabel->setToolTip(QString());
    }
    FFittingRoom = false;
}

bool TComputersPage::RowHeightMayChange() const
{
    const QString first = FModel->rowCount() > 0 ? RowText(0) : QString();
    return FRowHeight < 0 || first != FRowHeightText || FList->font() != FRowHeightFont;
}

int TComputersPage::ListRowHeight()
{
    // Asking the list's style for a row's size costs more than the rest of a rebuild: the
    // answer is kept for the first row's text in the list's font and style.
    const QString first = FModel->rowCount() > 0 ? RowText(0) : QString();
    if (FRowHeight < 0 || first != FRowHeightText || FList->font() != FRowHeightFont) {
        const int hinted = FList->sizeHintForRow(0);
        FRowHeight = hinted > 0 ? hinted : FList->fontMetrics().height() + 4;
        FRowHeightText = first;
        FRowHeightFont = FList->font();
    }
    return FRowHeight;
}

void TComputersPage::UpdateComputersHeader()
{
    if (!FComputersHeader)
        return;
    // The chips of the last call (a copy shares them until they change): the same header.
    if (FHeaderChipsKept && FHeaderChips == FChips)
        return;
    FHeaderChips = FChips;
    FHeaderChipsKept = true;
    const QString summary = ChipsSummary(FChips);
    const QString text = summary.isEmpty() ? QStringLiteral("Computers") : QStringLiteral("Computers - ") + summary;
    if (FComputersHeader->text() != text)
        FComputersHeader->setText(text);
}

// ---- the list ------------------------------------------------------------------------------

void TComputersPage::EnsureFilter()
{
    const JsonValue* computers = ComputerStore().Computers();
    const TListId shown = ComputerStore().CurrentList();
    if (!FFilterDirty && shown == FFilterFor) {
        if (!FTagRows.empty()) {
            std::sort(FTagRows.begin(), FTagRows.end());
            FTagRows.erase(std::unique(FTagRows.begin(), FTagRows.end()), FTagRows.end());
            FFilter.UpdateBranchTags(FTagRows);
            FTagRows.clear();
        }
        return;
    }
    FTagRows.clear();
    // A whole new list brings the filter built with it off the UI thread. The old list's
    // filter holds a search text per computer: the pool lets go of it with the old list,
    // once the UI thread has settled on the new one.
    std::optional<TComputerFilter> prepared = ComputerStore().TakePreparedFilter(computers, FAreas);
    if (FFilter.Count() > 0)
        FreeListWhenSettled([old = std::make_shared<TComputerFilter>(std::move(FFilter))]() mutable { old.reset(); });
    if (prepared) {
        FFilter = std::move(*prepared);
    } else {
        FFilter = TComputerFilter();
        FFilter.Build(computers, FAreas);
        ++FFiltersBuiltHere;
    }
    FFilterFor = shown;
    FFilterDirty = false;
}

namespace {
// Shows one of the list and the table and hides the other, touching neither when already so
// (showing a widget that shows costs a walk over its children).
void ShowListOrTable(QWidget* shown, QWidget* hidden)
{
    if (!hidden->isHidden())
        hidden->hide();
    if (shown->isHidden())
        shown->show();
}
}  // namespace

void TComputersPage::BuildTree()
{
    ++FBuildCount;
    FBuildWaiting = false;
    if (FShortcutCheck && ComputerStore().HasData())
        ReportShortcutGaps();
    UpdateComputersHeader();
    FBranchBar->setVisible(FViewIndex == cvBranches);
    FBranchBar->ShowBranchSelection();
    TComputerStore& store = ComputerStore();
    const int detailId = FDetail ? FDetail->ComputerId() : 0;
    const TSearchQuery query = QueryOf(FSearch->text());
    const bool onlyFav = FOnlyFav->isChecked();
    const bool chipActive = AnyChipActive(FChips);

    TTreeInput input;
    input.View = FViewIndex;
    input.Filtered = onlyFav || !query.IsEmpty() || chipActive;
    input.OnlyFavorites = onlyFav;
    input.HideEmptyBranches = FForm.Settings().HideEmptyBranches;
    input.Computers = store.Computers();
    if (FViewIndex == cvBranches) {
        // Placements are remembered while the tree stays the same copy.
        input.Branches = BranchDb().Tree();
        if (input.Branches != FPlacedTree) {
            FPlaced.Clear();
            FPlacedTree = input.Branches;
        }
        input.Placed = &FPlaced;
    }
    // The rows made with the list for the state shown now, while the list is as it was shown;
    // the orders made with it whatever the state.
    std::shared_ptr<const TTreeListPart> made, part;
    if (input.Computers) {
        made = FForm.ListPart<TTreeListPart>(kTreeListPart);
        if (made && made->HasRows && made->State == ListState())
            part = made;
    }
    if (input.Computers) {
        EnsureFilter();
        if (onlyFav && part) {
            FFavorites = part->Favorites;
            FFavoritesFor = ComputerStore().CurrentList();
            FFavoritesKept = true;
        } else if (onlyFav && (!FFavoritesKept || FFavoritesFor != ComputerStore().CurrentList())) {
            FFavorites = FavoriteMask(FFilter);
            FFavoritesFor = ComputerStore().CurrentList();
            FFavoritesKept = true;
        }
        // Unfiltered, the tree shows every computer: its kept order says which.
        input.AllShown = !input.Filtered && FViewIndex != cvTable;
        if (part && !part->Rows && FViewIndex != cvTable)
            input.Shown = part->Shown;
        else if (!input.AllShown && !part)
            input.Shown = ShownComputers(FFilter, query, FChips, onlyFav ? &FFavorites : nullptr);
    }
    if (FViewIndex == cvTable) {
        ShowListOrTable(FTableArea, FList);
        if (part)
            FTable->TakeSorted(part->State.Page.SortCol, part->State.Page.SortDesc, part->TableOrder);
        FTable->Build(part ? part->Shown : input.Shown, input.Filtered, onlyFav, part ? part->TableRows : nullptr);
        FCountLabel->setText(FTable->CountLine());
        // The table's room reads no row: a new list leaves it as it was fitted.
        if (!FNewList)
            FitListRoom();
        return;
    }
    ShowListOrTable(FList, FTableArea);
    const TTreeOrder& order = OrderFor(FViewIndex, made.get());
    std::shared_ptr<const TTreeRowList> rows;
    if (part && part->Rows) {
        rows = part->Rows;
        FTree = part->TreeAfter;
    } else {
        rows = std::make_shared<const TTreeRowList>(BuildTreeRowList(FTree, order, input));
    }
    const bool detailShown = rows->IsShown(order, detailId);

    const int scroll = FList->verticalScrollBar()->value();
    // The rows shown already, made again with a new list: each row stays where it is and
    // only the records behind them are new, so the list only draws them again (no reset),
    // unless the first row's text (which sizes every row) may have changed. A group row's
    // text is the rows' own.
    const bool sameRows = rows == FRows;
    const bool sameFirstText = sameRows && (FRows->Count() == 0 || FRows->Rows[0].IsGroup);
    const bool keepRows = sameRows && (sameFirstText || !RowHeightMayChange());
    FFilling = true;
    FRows = std::move(rows);
    if (keepRows)
        RedrawKeptRows(false);
    else
        FModel->SetRowCount(FRows->Count());
    FCountLabel->setText(FRows->CountLine);
    FFilling = false;
    // Of the rows, the room reads only the first one's height: a new list fits it again
    // only when that may have changed.
    if (!FNewList || (sameFirstText ? FRowHeight < 0 || FList->font() != FRowHeightFont : RowHeightMayChange()))
        FitListRoom();
    ShowTreeSelection(detailId, detailShown, scroll, keepRows);
}

void TComputersPage::RedrawKeptRows(bool table)
{
    // No count, selection or scroll reads the drawing: a new list leaves it to the turn after
    // the store's notice.
    if (!FNewList) {
        if (table)
            FTable->RowsRedrawn();
        else
            FModel->RowsRedrawn(FList);
        return;
    }
    (table ? FRedrawTable : FRedrawList) = true;
    if (!FRedrawTimer->isActive())
        FRedrawTimer->start();
}

const TTreeOrder& TComputersPage::OrderFor(int view, const TTreeListPart* part)
{
    const JsonValue* computers = ComputerStore().Computers();
    if (ComputerStore().CurrentList() != FOrdersFor) {
        for (std::shared_ptr<const TTreeOrder>& order : FOrders)
            order.reset();
        FOrdersFor = ComputerStore().CurrentList();
    }
    std::shared_ptr<const TTreeOrder>& order = FOrders[view == cvBranches ? 1 : 0];
    // The order sorted while the list was prepared, unless a computer changed since.
    if (!order) {
        std::shared_ptr<const TTreeListPart> since;
        if (!part) {
            since = FForm.ListPartOfAnyBranchTags<TTreeListPart>(kTreeListPart);
            part = since.get();
        }
        if (part)
            order = part->Orders[view == cvBranches ? 1 : 0];
    }
    if (!order) {
        auto sorted = std::make_shared<TTreeOrder>();
        sorted->Build(computers, ComputerStore().SortKeys(), view);
        order = std::move(sorted);
    }
    return *order;
}

TTreeListState TComputersPage::ListState() const
{
    TTreeListState state{ShortcutState(), FFilterGeneration, FTree, false, nullptr};
    if (FViewIndex == cvBranches) {
        state.HideEmptyBranches = FForm.Settings().HideEmptyBranches;
        state.Branches = BranchDb().Tree();
    }
    return state;
}

TTreeListAsk TComputersPage::ListAsk() const
{
    TTreeListAsk ask;
    ask.State = ListState();
    const TComputersState& state = ask.State.Page;
    if (state.View != cvTable)
        ask.TreeRowsShown = FRows;
    const bool filtered =
        state.OnlyFavorites || !QueryOf(state.Search).IsEmpty() || AnyChipActive(state.Chips);
    if (!filtered && state.View != cvTable)
        return ask;
    // A favourite changed before the list is shown makes the window prepare it again.
    if (state.OnlyFavorites || (state.View == cvTable && state.SortCol == 12))
        ask.Favorites = ComputerStore().TakeSnapshot().Favorites;
    if (const TAppSettings* health = HealthSettings())
        ask.Health = *health;
    ask.Now = CurrentClock()->Now();
    if (state.View == cvTable)
        ask.TableRowsShown = FTable->Model()->Rows();
    return ask;
}

const TSearchQuery& TComputersPage::QueryOf(const QString& text) const
{
    if (!FQueryKept || text != FQueryText) {
        FQuery = ParseSearchQuery(text, true);
        FQueryText = text;
        FQueryKept = true;
    }
    return FQuery;
}

QString TComputersPage::RowText(int row) const
{
    return TreeRowText(*FRows, row, ComputerStore().Computers(), [](const JsonValue& record) {
        return pelidor::ComputerRowText(record, ComputerStore().IsFavorite(&record));
    });
}

QList<int> TComputersPage::RowIds() const
{
    QList<int> ids;
    for (int row = 0; row < FRows->Count(); ++row)
        ids << FRows->Id(row);
    return ids;
}

QStringList TComputersPage::RowKeys() const
{
    QStringList keys;
    for (int row = 0; row < FRows->Count(); ++row)
        keys << FRows->Key(row);
    return keys;
}

void TComputersPage::ShowTreeSelection(int detailId, bool detailShown, int scroll, bool kept)
{
    FFilling = true;
    const int row = RowIndexOfId(detailId);
    QItemSelectionModel* selection = FList->selectionModel();
    // Rows kept through the build keep their selection: it becomes what a reset leaves, the
    // detail panel's computer selected and current, or nothing.
    if (row >= 0 && (!kept || selection->currentIndex().row() != row || !selection->isSelected(FModel->index(row))
                     || selection->selectedIndexes().size() != 1))
        selection->setCurrentIndex(FModel->index(row), QItemSelectionModel::ClearAndSelect);
    else if (row < 0 && kept && (selection->hasSelection() || selection->currentIndex().isValid()))
        selection->clear();
    FList->verticalScrollBar()->setValue(scroll);
    FFilling = false;
    // The panel follows the store itself: it is told only when its computer is no longer shown.
    const int show = detailShown && detailId != 0 ? detailId : 0;
    if (FDetail && FDetail->ComputerId() != show)
        FDetail->ShowComputer(show);
}

int TComputersPage::RowIndexOfId(int id) const
{
    return FRows->RowOfId(id);
}

QString TComputersPage::ComputerRowText(const JsonValue& record)
{
    return pelidor::ComputerRowText(record, ComputerStore().IsFavorite(&record));
}

void TComputersPage::StoreChanged(int id)
{
    // Branch tags read again change the search texts of the computers named, and where the
    // Branches view places computers; nothing the orders, the table or the favourites read.
    const std::vector<int>* tagsChanged = id == 0 ? ComputerStore().BranchTagsChangedAt() : nullptr;
    const TListId shown = ComputerStore().CurrentList();
    KeepListStateInStep(id, tagsChanged != nullptr);
    if (FTable)
        FTable->StoreChanged(id);
    // Branch tags read again change nothing a shown row reads unless the Branches view or a
    // search in the branch tags shows them.
    const bool tagsUnread = tagsChanged && shown == FFilterFor && !FFilterDirty && FViewIndex != cvBranches
                            && (tagsChanged->empty() || !FAreas.Contains(TSearchArea::saBranchTags)
                                || QueryOf(FSearch->text()).IsEmpty());
    if (tagsChanged && shown == FFilterFor && !FFilterDirty) {
        FTagRows.insert(FTagRows.end(), tagsChanged->begin(), tagsChanged->end());
        if (FTagRows.size() > size_t(FFilter.Count())) {
            std::sort(FTagRows.begin(), FTagRows.end());
            FTagRows.erase(std::unique(FTagRows.begin(), FTagRows.end()), FTagRows.end());
        }
    } else if (id == 0 || shown != FFilterFor) {
        FFilterDirty = true;
    } else if (FFilterFor.Data && !FFilterDirty) {
        // Keep the row's search text and chip values in step with its record.
        for (int row = 0; row < FFilter.Count(); ++row)
            if (FFilter.Record(row)->IsObject() && JInt(FFilter.Record(row), u"id") == id)
                FFilter.Update(row);
    }
    if (!FList || tagsUnread)
        return;
    const bool full = id == 0 || FOnlyFav->isChecked() || !TrimText(FSearch->text()).isEmpty() ||
                      FViewIndex != cvCustomers || AnyChipActive(FChips);
    // Behind another page of the main window the rows wait for the page to be shown: nothing
    // of them is seen meanwhile.
    const bool behind = !FForm.IsPopOut() && FForm.Tabs() && FForm.Tabs()->currentIndex() != piComputers;
    if (behind && (full || FBuildWaiting)) {
        // The search filter made with a new list is the store's only while it tells of it.
        if (id == 0 && !tagsChanged && ComputerStore().HasData())
            EnsureFilter();
        FBuildWaiting = true;
        return;
    }
    if (full) {
        QElapsedTimer watch;
        watch.start();
        const QScopedValueRollback<bool> newList(FNewList, id == 0);
        BuildTree();
        FForm.LogIfSlow(QStringLiteral("Building the computer list"), watch.elapsed());
        return;
    }
    FModel->RowChanged(RowIndexOfId(id));
}

void TComputersPage::PageShown()
{
    if (FBuildWaiting && FList)
        BuildTree();
}

void TComputersPage::KeepListStateInStep(int id, bool tagsOnly)
{
    // A whole new list, or a computer that no longer sorts where it stands, is sorted
    // again at the next rebuild; the rows shown until then keep their places.
    // Branch tags read again move no computer in an order and change no favourite (what
    // was kept for another list goes when next asked for).
    if (tagsOnly)
        return;
    const JsonValue* computers = ComputerStore().Computers();
    const TListId shown = ComputerStore().CurrentList();
    for (std::shared_ptr<const TTreeOrder>& order : FOrders) {
        if (order && (id == 0 || shown != FOrdersFor || !order->Holds(computers, order->IndexOfId(id))))
            order.reset();
    }
    // The kept favourites follow the one computer, or go with the list.
    if (id == 0 || shown != FFavoritesFor) {
        FFavoritesKept = false;
        return;
    }
    for (int index = 0; FFavoritesKept && index < computers->Count() && size_t(index) < FFavorites.size(); ++index)
        if (computers->At(index).IsObject() && JInt(computers->At(index), u"id") == id)
            FFavorites[size_t(index)] = ComputerStore().IsFavorite(&computers->At(index));
}

void TComputersPage::TreeChange()
{
    const int row = FList->currentIndex().row();
    if (row >= 0 && row < FRows->Count() && FRows->Id(row) != 0 && FDetail)
        FDetail->ShowComputer(FRows->Id(row));
}

void TComputersPage::TreeItemClick(int row)
{
    if (row < 0 || row >= FRows->Count())
        return;
    const int id = FRows->Id(row);
    if (id != 0) {
        if (FDetail)
            FDetail->ShowComputer(id);
        const qint64 now = NowMs();
        if (FLastClickId == id && now - FLastClickAt < 500) {
            FLastClickId = 0;
            ShowComputerWindow(id);
        } else {
            FLastClickId = id;
            FLastClickAt = now;
        }
        return;
    }
    const QString key = FRows->Key(row);
    bool ok = false;
    const int branchId = key.startsWith(QLatin1String("b:")) ? key.mid(2).toInt(&ok) : 0;
    if (ok && branchId != FTree.SelectedBranchId) {
        FTree.SelectedBranchId = branchId;
        FTree.OpenBranchNode(branchId);
        FBranchBar->HideBranchAsk();
    } else {
        FTree.Toggle(key);
    }
    FLastClickId = 0;
    BuildTree();
}

// ---- other pages' ways in ---------------------------------------------------------------

void TComputersPage::ShowComputersFor(TTodayGo go, int id)
{
    HidePickPanel();
    FSearch->clear();
    FSearchTimer->stop();
    if (FOnlyFav->isChecked()) {
        const QSignalBlocker block(FOnlyFav);
        FOnlyFav->setChecked(false);
    }
    FChips.clear();
    TFilterChip chip;
    if (TodayGoChip(go, chip))
        FChips << chip;
    SaveChips();
    FillChipBar();
    if (go == TTodayGo::tgCustomers && FViewIndex != cvCustomers)
        ViewButtonClick(cvCustomers);
    FForm.ShowPage(piComputers);
    if (id != 0 && FDetail)
        FDetail->ShowComputer(id);
    if (ComputerStore().HasData())
        BuildTree();
}

void TComputersPage::ShowSyncroFieldsFor(const QString& computerText)
{
    const QString text = TrimText(computerText);
    if (text.isEmpty()) {
        FDetail->ShowSyncroFields();
        return;
    }
    TComputerStore& store = ComputerStore();
    if (!store.HasData()) {
        FForm.ShowStatus(QStringLiteral("The computer list is not loaded yet. Press Sync now first."), true);
        return;
    }
    const int id = ComputerIdFromText(store.Computers(), text);
    if (id == 0) {
        FForm.ShowStatus(QStringLiteral("No computer called \"") + text + QStringLiteral("\" in the list."), true);
        return;
    }
    FDetail->ShowComputer(id);
    FDetail->ShowSyncroFields();
}

void TComputersPage::ShowComputerWindow(int id)
{
    // A pop-out opens the window with the main window's settings too.
    TAppSettings* settings = ProcessSettings() ? ProcessSettings() : &FForm.Settings();
    OpenComputerWindow(id, settings);
    FForm.ShowStatus(ComputerWindowsOpenText(ComputerWindowCount()), false);
}

}  // namespace pelidor
