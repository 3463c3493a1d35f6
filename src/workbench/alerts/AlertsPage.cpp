/*
 * Shows two lists over the computer store: Windows computers without a BitLocker key, and devices
 * that a picked source lacks. A fill takes its rows from a part prepared along with the new list,
 * if that part was made for the filters of now, and otherwise works them out itself. A new list
 * refills the view on show and marks the second list stale. Decisions about a device go to a file
 * or to the backend, depending on where the machines come from, and the list is then loaded again.
 */
#include "workbench/alerts/AlertsPage.h"

#include "app/EmbeddedPages.h"
#include "app/MainFormParts.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/Remote.h"
#include "core/Settings.h"
#include "look/SearchHelp.h"
#include "look/SettingsColumns.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "sources/ScreenConnectRows.h"
#include "sources/ScreenConnectStore.h"
#include "workbench/alerts/AlertsPageBitLocker.h"
#include "workbench/alerts/AlertsPageCsv.h"
#include "workbench/alerts/AlertsPageGrid.h"
#include "workbench/ComputerCounts.h"
#include "workbench/detail/ComputerWindow.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/TextWindow.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace pelidor {

namespace {

constexpr int RowHeight = 32;

// The model is built from this list and ZoomChanged sizes the columns from the same one, so
// headings and widths stay in step. A change here has to match the cells of AlertRowCells.
const QList<TGridColumn>& AlertColumns()
{
    static const QList<TGridColumn> columns = {
        {QStringLiteral("Customer"), 170}, {QStringLiteral("Computer"), 150},        {QStringLiteral("OS"), 170},
        {QStringLiteral("Problem"), 290},  {QStringLiteral("BitLocker status"), 130}, {QStringLiteral("TPM"), 170},
        {QStringLiteral("Last seen"), 120},
    };
    return columns;
}

// The headings are the same for every picked source; only the cells depend on it, as ScRowCells
// gets the source.
const QList<TGridColumn>& ScColumns()
{
    static const QList<TGridColumn> columns = {
        {QStringLiteral("Customer"), 170}, {QStringLiteral("Name"), 200},    {QStringLiteral("Hostname"), 140},
        {QStringLiteral("ScreenConnect name"), 200}, {QStringLiteral("OS"), 190}, {QStringLiteral("Last seen"), 120},
        {QStringLiteral("Sources"), 150},  {QStringLiteral("Note"), 360},
    };
    return columns;
}

// Where the window is short, the page scrolls rather than squeezing a list below this.
constexpr int kGridLeastHeight = 160;

// A wrapped label needs its height fitted to its text, so code that changes the text later has to
// fit it again, as SetTextIfChanged does.
QLabel* MutedLine(QWidget* parent, const QString& text)
{
    QLabel* label = NewLabel(parent, text, 13, ThemeMutedTextColor(), false);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FitWrappedHeight(label, 24);
    return label;
}

// A row of controls that wraps onto further lines where the page is narrow.
QWidget* ToolRow(QWidget* parent, TFlowLayout*& flow)
{
    // The layout goes back through flow because BarButton and FilterEdit need both: the row as the
    // parent and the layout to add to.
    auto* row = new QWidget(parent);
    flow = new TFlowLayout(row, 8, 6);
    return row;
}

// The caption is also the object name, so a new caption changes what findChild has to ask for.
// "Refresh" and "Export CSV" exist in both boxes; look for them inside one box, not in the whole
// page.
QPushButton* BarButton(QWidget* row, TFlowLayout* flow, const QString& caption, int width, const QString& hint)
{
    auto* button = new QPushButton(caption, row);
    button->setObjectName(caption);
    button->setFixedSize(width, RowHeight - 4);
    button->setToolTip(hint);
    flow->addWidget(button);
    return button;
}

QLineEdit* FilterEdit(QWidget* row, TFlowLayout* flow, const QString& prompt, const QString& hint)
{
    auto* edit = new QLineEdit(row);
    edit->setFixedSize(220, RowHeight - 4);
    edit->setPlaceholderText(prompt);
    edit->setToolTip(hint);
    AddClearButton(edit);
    flow->addWidget(edit);
    return edit;
}

// Fills run on each typed letter and often end in the same line; an equal text then costs neither
// a repaint nor a new height.
void SetTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text) {
        label->setText(text);
        FitWrappedHeight(label, 24);
    }
}

// Works without a Computers page too: the window is then opened directly, with the process
// settings or, where there are none, those of this window.
void ShowComputer(TPageWindow& form, int id)
{
    if (TComputersPage* computers = WorkbenchOf(form).Computers) {
        computers->ShowComputerWindow(id);
        return;
    }
    OpenComputerWindow(id, ProcessSettings() ? ProcessSettings() : &form.Settings());
}

}  // namespace

TAlertsPage::TAlertsPage(TPageWindow& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName(QStringLiteral("AlertsPage"));
    BuildParts();
    // The page is the context of the connection, so the connection ends with the page.
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] { ZoomChanged(); });
}

namespace {

// The view buttons side by side, or under one another where the page is too narrow for them
// (a zoomed or small window): the row is as high as its rows of buttons.
class TViewRow : public TFlowRow {
public:
    // The lifted maximum lets the layout stretch the row over the page's width, while its height
    // stays in the hands of Fit.
    explicit TViewRow(QWidget* parent) : TFlowRow(parent, 2, 4) { SetFixedSizeUnits(this, 0, 30); setMaximumWidth(QWIDGETSIZE_MAX); }
    // Arranges the buttons for the present width, then turns the height they take from pixels into
    // units. At scale 1.5 a flow height of 96 pixels gives 64 units; anything below 30 units is
    // raised to 30. Subtracting 1e-6 keeps a quotient such as 64.0000001 from being rounded up to
    // 65.
    void Fit()
    {
        Arrange();
        const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
        const int units = std::max(30, int(std::ceil(FlowHeight(width()) / scale - 1e-6)));
        // A new size brings another resizeEvent and so another Fit. Setting it only when it
        // differs ends that circle.
        if (ToPixels(units) != minimumHeight() || ToPixels(units) != maximumHeight())
            SetSizeUnits(this, 0, units, QWIDGETSIZE_MAX, units);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TFlowRow::resizeEvent(event);
        Fit();
    }
    // A button that grows (its caption, a zoom step) moves the ones after it.
    void childEvent(QChildEvent* event) override
    {
        // The child is still being constructed when this event comes. Its type test and the event
        // filter need only its QObject part; its size is read later, on its own Resize or Show.
        if (event->added() && event->child()->isWidgetType())
            event->child()->installEventFilter(this);
        TFlowRow::childEvent(event);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            Fit();
        // False passes the event on, so the button still handles its own resizing and showing.
        return false;
    }
};

}  // namespace

TAlertsPage* TAlertsPage::Build(TPageWindow& form)
{
    QWidget* tab = form.AddPage(QStringLiteral("Alerts"));
    QWidget* body = form.AddPageBody(tab);
    // Zoomed in, the page may need more room than the window has: it scrolls then instead
    // of laying its parts over one another.
    QScrollArea* scroll = NewPageScroll(body, QStringLiteral("AlertsScroll"), false);
    body->layout()->addWidget(scroll);
    auto* page = new TAlertsPage(form, scroll);
    // setWidget switches the page's autoFillBackground on, so switching it off has to come after
    // this call.
    scroll->setWidget(page);
    page->setAutoFillBackground(false);  // the page's colour shows through
    return page;
}

// The page starts on view 0: the first button is checked and the other box hidden, which has to
// agree with the start value of FView. Both boxes are built here, even the hidden one, because the
// fills and ZoomChanged work on both grids.
void TAlertsPage::BuildParts()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* viewRow = new TViewRow(this);
    viewRow->setObjectName(QStringLiteral("ViewRow"));
    const QStringList captions{QStringLiteral("BitLocker keys"), QStringLiteral("Missing from a source")};
    const QStringList hints{
        QStringLiteral("Windows computers without a BitLocker recovery key in Syncro"),
        QStringLiteral("ScreenConnect machines that have no Syncro computer yet (from the imported ScreenConnect "
                       "reports), so they need a Syncro agent before ScreenConnect goes")};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(captions[i], viewRow);
        button->setObjectName(captions[i]);
        button->setCheckable(true);
        button->setChecked(i == 0);
        button->setFixedSize(130, 30);
        button->setToolTip(hints[i]);
        // A click toggles a checkable button by itself. AlertViewClick sets the checks of both
        // again, so a click on the active view does not leave it unchecked.
        connect(button, &QPushButton::clicked, this, [this, i] { AlertViewClick(i); });
        FViewButtons << button;
    }
    layout->addWidget(viewRow);
    layout->addSpacing(8);

    FScBox = BuildScBox();
    FScBox->hide();
    layout->addWidget(FScBox, 1);
    FBitLockerBox = BuildBitLockerBox();
    layout->addWidget(FBitLockerBox, 1);
    FitButtonWidths(this);
    // Comes last because it sizes the columns of both grids and fits the view row to its finished
    // buttons.
    ZoomChanged();
}

QWidget* TAlertsPage::BuildBitLockerBox()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("BitLockerBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MutedLine(box, QStringLiteral("BitLocker: Windows computers (not Home) with no recovery key in "
                                                    "Syncro. Double-click a row to open the computer.")));
    layout->addSpacing(4);

    TFlowLayout* flow = nullptr;
    QWidget* tools = ToolRow(box, flow);
    QPushButton* refresh = BarButton(tools, flow, QStringLiteral("Refresh"), 90,
                                     QStringLiteral("Builds the list again from the computers loaded now"));
    connect(refresh, &QPushButton::clicked, this, [this] { FForm.RefreshComputers(); });
    FAlertFilter = FilterEdit(tools, flow, QStringLiteral("customer or computer..."),
                              QStringLiteral("Type part of a customer or computer name to show only those"));
    FAlertFilter->setObjectName(QStringLiteral("AlertFilter"));
    // The grid is made further down. Until then FillAlerts returns at once, so an early change of
    // the text does no harm.
    connect(FAlertFilter, &QLineEdit::textChanged, this, [this] { FillAlerts(); });
    QPushButton* exportButton = BarButton(
        tools, flow, QStringLiteral("Export CSV"), 110,
        QStringLiteral("Saves the list below (sorted by customer) as a CSV file in Documents\\Pelidor and opens it. "
                       "Type a customer name in the box first for one customer only."));
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportAlertsCsv(); });
    QPushButton* logButton = BarButton(tools, flow, QStringLiteral("Key access log"), 130,
                                       QStringLiteral("Who revealed or copied a BitLocker key in the app, which "
                                                      "computer and when."));
    connect(logButton, &QPushButton::clicked, this, [this] { AccessLogClick(); });
    layout->addWidget(tools);
    layout->addSpacing(4);
    FAlertCount = MutedLine(box, QString());
    FAlertCount->setObjectName(QStringLiteral("AlertCount"));
    layout->addWidget(FAlertCount);
    layout->addSpacing(8);

    FAlertModel = new TTextGridModel(AlertColumns(), box);
    FAlertGrid = NewTextGrid(box, FAlertModel, QStringLiteral("AlertGrid"));
    SetSizeUnits(FAlertGrid, 0, kGridLeastHeight, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    connect(FAlertGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { OpenAlertRow(index.row()); });
    layout->addWidget(FAlertGrid, 1);
    return box;
}

QWidget* TAlertsPage::BuildScBox()
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("ScBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MutedLine(box, QStringLiteral("Devices that are not in the source picked here (for example in "
                                                    "ScreenConnect but not in Syncro), then those to check (several "
                                                    "records there could be it). Double-click a device to open it.")));
    layout->addSpacing(4);

    TFlowLayout* flow = nullptr;
    QWidget* tools = ToolRow(box, flow);
    QLabel* sourceLabel = NewLabel(tools, QStringLiteral("Missing from:"), 13, ThemeTextColor(), false);
    sourceLabel->setFixedSize(95, RowHeight - 4);
    flow->addWidget(sourceLabel);
    FScSource = new QComboBox(tools);
    FScSource->setObjectName(QStringLiteral("ScSource"));
    FScSource->addItems(ScSourceNames());
    FScSource->setCurrentIndex(0);
    FScSource->setFixedSize(150, RowHeight - 4);
    FScSource->setToolTip(QStringLiteral("The source to compare with: the list shows the devices it does not have"));
    // Connected after the names are in and the index is set, since both would otherwise start a
    // fill while the box is half built.
    connect(FScSource, &QComboBox::currentIndexChanged, this, [this] { FillScGrid(); });
    flow->addWidget(FScSource);
    QPushButton* import = BarButton(tools, flow, QStringLiteral("Import reports..."), 130,
                                    QStringLiteral("Pick the ScreenConnect report exports (CSV): Machine Inventory and "
                                                   "Access Session List, both at once. They replace the machines "
                                                   "imported before."));
    connect(import, &QPushButton::clicked, this, [this] { ScImportClick(); });
    QPushButton* read = BarButton(tools, flow, QStringLiteral("Read from ScreenConnect"), 180,
                                  QStringLiteral("Reads the machines live from ScreenConnect now (needs the RESTful API "
                                                 "secret in Settings). Replaces the imported reports."));
    // The Settings page passes its secret box here; this page has none and passes null.
    connect(read, &QPushButton::clicked, this, [this] { ScReadClick(FForm, nullptr); });
    QPushButton* refresh = BarButton(tools, flow, QStringLiteral("Refresh"), 90,
                                     QStringLiteral("Loads the devices again and matches the ScreenConnect machines to "
                                                    "them"));
    connect(refresh, &QPushButton::clicked, this, [this] { FForm.RefreshComputers(); });
    FScFilter = FilterEdit(tools, flow, QStringLiteral("company or machine..."),
                           QStringLiteral("Type part of a company, name or host name to show only those"));
    FScFilter->setObjectName(QStringLiteral("ScFilter"));
    connect(FScFilter, &QLineEdit::textChanged, this, [this] { FillScGrid(); });
    QPushButton* exportButton =
        BarButton(tools, flow, QStringLiteral("Export CSV"), 110,
                  QStringLiteral("Saves the list below as a CSV file in Documents\\Pelidor and opens it"));
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportScCsv(); });
    layout->addWidget(tools);
    layout->addSpacing(4);
    FScCount = MutedLine(box, QString());
    FScCount->setObjectName(QStringLiteral("ScCount"));
    layout->addWidget(FScCount);
    layout->addSpacing(4);

    TFlowLayout* decisionFlow = nullptr;
    QWidget* decisions = ToolRow(box, decisionFlow);
    FScAll = new QCheckBox(QStringLiteral("Show all devices"), decisions);
    FScAll->setObjectName(QStringLiteral("ScAll"));
    FScAll->setMinimumSize(150, RowHeight - 4);
    FScAll->setToolTip(QStringLiteral("Also show the devices that are in this source, to check or undo a match"));
    connect(FScAll, &QCheckBox::toggled, this, [this] { FillScGrid(); });
    decisionFlow->addWidget(FScAll);
    FScLinkEdit = new QLineEdit(decisions);
    FScLinkEdit->setObjectName(QStringLiteral("ScLinkEdit"));
    FScLinkEdit->setFixedSize(200, RowHeight - 4);
    FScLinkEdit->setPlaceholderText(QStringLiteral("Syncro computer name"));
    FScLinkEdit->setToolTip(QStringLiteral("For a device only ScreenConnect knows: the name of the Syncro computer it "
                                           "is, as in the Computers table (or its Syncro asset id)"));
    decisionFlow->addWidget(FScLinkEdit);
    QPushButton* link = BarButton(decisions, decisionFlow, QStringLiteral("Link"), 70,
                                  QStringLiteral("The selected device (known only to ScreenConnect) is the Syncro "
                                                 "computer typed in the box. Kept when ScreenConnect is read again."));
    // "link", "separate" and "auto" are not captions: ScDecide hands them on to the plan, to the
    // stored link value and to the request for the backend, so they must stay the words those
    // functions know.
    connect(link, &QPushButton::clicked, this, [this] { ScDecide(QStringLiteral("link")); });
    QPushButton* separate = BarButton(decisions, decisionFlow, QStringLiteral("Not the same"), 110,
                                      QStringLiteral("The ScreenConnect machine of the selected device is not this "
                                                     "Syncro computer (undoes a wrong match): it becomes a device of "
                                                     "its own"));
    connect(separate, &QPushButton::clicked, this, [this] { ScDecide(QStringLiteral("separate")); });
    QPushButton* undo = BarButton(decisions, decisionFlow, QStringLiteral("Undo"), 70,
                                  QStringLiteral("Forgets the decisions about the selected device and matches it by "
                                                 "the rules again"));
    connect(undo, &QPushButton::clicked, this, [this] { ScDecide(QStringLiteral("auto")); });
    layout->addWidget(decisions);
    layout->addSpacing(8);

    FScModel = new TTextGridModel(ScColumns(), box);
    FScGrid = NewTextGrid(box, FScModel, QStringLiteral("NotInSyncroGrid"));
    SetSizeUnits(FScGrid, 0, kGridLeastHeight, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    connect(FScGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { OpenScRow(index.row()); });
    layout->addWidget(FScGrid, 1);
    return box;
}

void TAlertsPage::ZoomChanged()
{
    // The row is reached through its first button. Without buttons value(0) is null, the cast
    // gives null and the fit is skipped.
    if (auto* row = dynamic_cast<TViewRow*>(FViewButtons.value(0) ? FViewButtons[0]->parentWidget() : nullptr))
        row->Fit();
    SizeGridColumns(FAlertGrid, AlertColumns());
    SizeGridColumns(FScGrid, ScColumns());
}

// ---- the page ------------------------------------------------------------------------

void TAlertsPage::AlertViewClick(int view)
{
    // Any number other than 1 means the BitLocker view, so FView is 0 or 1 afterwards.
    FView = view == 1 ? 1 : 0;
    for (int i = 0; i < FViewButtons.size(); ++i)
        FViewButtons[i]->setChecked(i == FView);
    FBitLockerBox->setVisible(FView == 0);
    FScBox->setVisible(FView == 1);
    // Only the view now on show is filled. This is also where a list that went stale behind the
    // other view catches up.
    if (FView == 0)
        FillAlerts();
    else
        FillScGrid();
}

// Fills the BitLocker list at each showing, even behind the other view, but the Missing-from list
// only when it is on show and stale. Before the store has data nothing is filled.
void TAlertsPage::PageShown()
{
    if (!ComputerStore().HasData())
        return;
    FillAlerts();
    if (FView == 1 && FScStale)
        FillScGrid();
}

// An id of 0 stands for a new list, another id for one changed computer. Pop-out windows take no
// part, and AlertsPartWork prepares no rows for them either.
void TAlertsPage::StoreChanged(int id, bool alertsShown)
{
    if (FForm.IsPopOut())
        return;
    if (id == 0) {
        // Branch tags read again: neither grid shows or filters by them, so nothing is
        // filled or drawn again.
        if (ComputerStore().BranchTagsChangedAt())
            return;
        // Each grid's rows of a new list read only that list: a view not shown now is
        // filled when it is shown.
        FScStale = true;
        if (alertsShown && FView == 0)
            FillAlerts();
        else if (alertsShown)
            FillScGrid();
    } else if (alertsShown) {
        // One changed computer refills the BitLocker list whichever view is open, and leaves
        // FScStale as it is.
        FillAlerts();
    }
}

// Grid 0 is the BitLocker list, any other number the Missing-from list.
QStringList TAlertsPage::RowCells(int grid, int row) const
{
    return (grid == 0 ? FAlertModel : FScModel)->Row(row);
}

// ---- the grids' rows ---------------------------------------------------------------------

namespace {

// Keeps the order of the records, so that entry n belongs to grid row n. Opening a row and finding
// the selected device rest on that.
QList<int> RecordIds(const QList<const JsonValue*>& records)
{
    QList<int> ids;
    ids.reserve(records.size());
    for (const JsonValue* record : records)
        ids << JInt(record, u"id");
    return ids;
}

// Makes a grid row's cells from the store's records while the list they came from is
// the current one; after another list (whose refill is on its way) a row stays empty.
TTextGridModel::TRowMaker StoreRows(QList<const JsonValue*> records,
                                    std::function<QStringList(const JsonValue*)> cells)
{
    // The records are bare pointers into the store's list. The serial taken now is compared on
    // each call, before a record is touched, so pointers into a replaced list are not followed.
    return [records = std::move(records), cells = std::move(cells), serial = ComputerStore().ListSerial()](int row) {
        if (ComputerStore().ListSerial() != serial || row < 0 || row >= records.size())
            return QStringList();
        return cells(records[row]);
    };
}

}  // namespace

// What the two fills read besides the list.
struct TAlertsFillState {
    QString AlertFilter;
    QString BackendUrl;  // the settings' (the BitLocker count line names it)
    QString ScSourceKey = ScSourceAt(0).Key;  // as a page has it when it is built
    QString ScFilter;
    bool ScAll = false;
};

namespace {

// The BitLocker grid's records for a filter, with its count line.
struct TAlertRows {
    QList<const JsonValue*> Records;
    QList<int> Ids;
    QString CountLine;
};

// backend: the settings' BackendUrl, which the note on computers not checked yet names.
TAlertRows AlertRowsOf(const JsonValue* computers, bool hasData, const QString& filter, const QString& backend)
{
    TAlertRows rows;
    rows.Records = MissingKeyComputers(computers, filter);
    rows.Ids = RecordIds(rows.Records);
    // With a filter the records are only the matches, so the total has to be counted separately.
    // With 40 missing and 3 matches the line gets 3 and 40, and no note. Without a filter the
    // number of records is the total and the second count is saved. A filter of blanks counts as
    // none here.
    const bool filtered = !TrimText(filter).isEmpty();
    const int missing = filtered ? MissingKeyCount(computers) : int(rows.Records.size());
    const QString note = filtered ? QString() : UncheckedKeyNote(UnknownKeyCount(computers), backend);
    rows.CountLine = AlertsCountLine(hasData, filter, int(rows.Records.size()), missing, note);
    return rows;
}

// For a fill on the spot, from the store's own list. The part work calls the other overload, with
// the list handed to it.
TAlertRows AlertRowsOf(TComputerStore& store, const QString& filter, const QString& backend)
{
    return AlertRowsOf(store.Computers(), store.HasData(), filter, backend);
}

// The Missing-from grid's records and the list's counts for its source.
struct TScRows {
    QList<const JsonValue*> Records;
    QList<int> Ids;
    TScCounts Counts;
};

TScRows ScRowsOf(const JsonValue* computers, const QString& sourceKey, const QString& filter, bool showAll)
{
    TScRows rows;
    rows.Records = ScAttentionItems(computers, sourceKey, filter, showAll);
    rows.Ids = RecordIds(rows.Records);
    // Counted over the whole list for this source: neither the filter nor the check box changes
    // these numbers.
    rows.Counts = ScCounts(computers, sourceKey);
    return rows;
}

// Both grids' rows of a new list, made while it was prepared, for the page's state then.
struct TAlertsListPart : TListPart {
    TAlertsFillState State;
    TAlertRows Alerts;
    TScRows Sc;
};

// InstallAlertsPage registers the part work under this key and both fills fetch the part by it, so
// the two uses have to agree.
const QString kAlertsPart = QStringLiteral("alerts");

}  // namespace

// Copies what the widgets hold now. The part work carries the copy along, and the fills compare it
// with the page's present state to see if the prepared rows still fit. Missing widgets give the
// defaults of a new page.
TAlertsFillState TAlertsPage::FillState() const
{
    TAlertsFillState state;
    state.AlertFilter = FAlertFilter ? FAlertFilter->text() : QString();
    state.BackendUrl = FForm.Settings().BackendUrl;
    state.ScSourceKey = ScSource().Key;
    state.ScFilter = FScFilter ? FScFilter->text() : QString();
    state.ScAll = FScAll && FScAll->isChecked();
    return state;
}

namespace {

// The part of a new list for the page's state of now (a page not built yet has the state
// it is built with).
TListPartWork AlertsPartWork(TPageWindow& form)
{
    if (form.IsPopOut())
        return {};
    TAlertsPage* page = AlertsPageOf(form);
    TAlertsFillState state = page ? page->FillState() : TAlertsFillState();
    // Needed for a page that is not built yet, whose default state has no address. Without it
    // FillAlerts would find a different BackendUrl and turn the prepared rows down.
    state.BackendUrl = form.Settings().BackendUrl;
    // The rows the grids show now: rows made the same are handed back as these.
    const QList<int> alertsShown = page ? page->AlertIds() : QList<int>();
    const QList<int> scShown = page ? page->ScIds() : QList<int>();
    // Captures copies only, neither the page nor the form, so the work does not depend on either
    // of them still being there when it runs.
    return [state, alertsShown, scShown](const JsonValue* computers,
                                         const TListSortKeys&) -> std::shared_ptr<const TListPart> {
        auto part = std::make_shared<TAlertsListPart>();
        part->State = state;
        part->Alerts = AlertRowsOf(computers, true, state.AlertFilter, state.BackendUrl);
        part->Alerts.Ids = SameKeys(part->Alerts.Ids, alertsShown);
        part->Sc = ScRowsOf(computers, state.ScSourceKey, state.ScFilter, state.ScAll);
        part->Sc.Ids = SameKeys(part->Sc.Ids, scShown);
        return part;
    };
}

}  // namespace

// ---- the BitLocker view ----------------------------------------------------------------

void TAlertsPage::FillAlerts()
{
    if (!FAlertGrid)
        return;
    ++FAlertFills;
    const QString filter = FAlertFilter->text();
    const QString backend = FForm.Settings().BackendUrl;
    const std::shared_ptr<const TAlertsListPart> part = FForm.ListPartOfAnyBranchTags<TAlertsListPart>(kAlertsPart);
    // The part fits only if it was made for the filter and address of now. If the list was
    // prepared with "ab" in the box and "abc" stands there since, the states differ and the rows
    // are worked out here from the store.
    const TAlertRows rows = part && part->State.AlertFilter == filter && part->State.BackendUrl == backend
                                ? part->Alerts
                                : AlertRowsOf(ComputerStore(), filter, backend);
    // Replaced together with the model's rows, because OpenAlertRow takes the row number as an
    // index into this list.
    FAlertIds = rows.Ids;
    FAlertModel->SetRows(FAlertIds,
                         StoreRows(rows.Records, [](const JsonValue* record) { return AlertRowCells(record); }),
                         FAlertGrid);
    SetTextIfChanged(FAlertCount, rows.CountLine);
}

void TAlertsPage::OpenAlertRow(int row)
{
    if (row >= 0 && row < FAlertIds.size())
        ShowComputer(FForm, FAlertIds[row]);
}

// Asks the store again with the filter in the box instead of reading the grid's cells, so the file
// does not depend on what the grid has drawn.
void TAlertsPage::ExportAlertsCsv()
{
    const QString filter = FAlertFilter->text();
    const QList<const JsonValue*> list = MissingKeyComputers(ComputerStore().Computers(), filter);
    if (list.isEmpty()) {
        FForm.ShowStatus(QStringLiteral("Nothing to export: no computers without a BitLocker key in this list."), false);
        return;
    }
    const QString path = CsvExportFolder() + QLatin1Char('/') + AlertsCsvName(filter, CurrentClock()->Now());
    // A failed write ends the export: the error is reported, and neither the "Saved" line nor the
    // opening of the file follows.
    try {
        WriteCsvFile(path, CsvBytes(AlertsCsvLines(list), CsvListSeparator()));
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving the BitLocker CSV"), e);
        return;
    }
    // The path goes in last, so a percent sign with a digit in a folder name is not taken for a
    // place to fill.
    FForm.ShowStatus(QStringLiteral("Saved %1 computers to %2").arg(list.size()).arg(path), false);
    FForm.LogLine(QStringLiteral("BitLocker missing keys exported to ") + path);
    OpenUrl(path);
}

// Asks only when the settings name a server, since the log is kept there. The answer goes straight
// into a window of its own and uses nothing of the page, so no QPointer is needed here.
void TAlertsPage::AccessLogClick()
{
    if (!FForm.Settings().IsServer()) {
        FForm.ShowStatus(QStringLiteral("The key access log is kept by the Pelidorion server. Connect to one in "
                                        "Settings, Where Pelidorion works."),
                         true);
        return;
    }
    FForm.RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetBitLockerAccessLog(); },
                 [](JsonValue* answer) {
                     ShowTextWindow(QStringLiteral("BitLocker key access log"), AccessLogText(answer));
                 });
}

// ---- the Missing-from-a-source view --------------------------------------------------------

TScSource TAlertsPage::ScSource() const
{
    // Before the box exists the first source counts, the same one a new TAlertsFillState starts
    // with.
    return ScSourceAt(FScSource ? FScSource->currentIndex() : 0);
}

QList<const JsonValue*> TAlertsPage::ScAttentionItems() const
{
    // The namespace has to be written out: inside the class the plain name finds this method,
    // which hides the free function.
    return pelidor::ScAttentionItems(ComputerStore().Computers(), ScSource().Key, FScFilter->text(),
                                     FScAll->isChecked());
}

void TAlertsPage::FillScGrid()
{
    if (!FScGrid)
        return;
    ++FScFills;
    // Cleared for both ways of getting the rows; from here on the grid matches the present list
    // until StoreChanged says otherwise.
    FScStale = false;
    const TScSource source = ScSource();
    const TAlertsFillState state = FillState();
    const std::shared_ptr<const TAlertsListPart> part = FForm.ListPartOfAnyBranchTags<TAlertsListPart>(kAlertsPart);
    // All three inputs have to match. Ticking "Show all devices" after the list was prepared is
    // enough to make the rows anew.
    const bool prepared = part && part->State.ScSourceKey == state.ScSourceKey &&
                          part->State.ScFilter == state.ScFilter && part->State.ScAll == state.ScAll;
    const TScRows rows =
        prepared ? part->Sc : ScRowsOf(ComputerStore().Computers(), source.Key, state.ScFilter, state.ScAll);
    FScIds = rows.Ids;
    FScModel->SetRows(FScIds,
                      StoreRows(rows.Records, [source](const JsonValue* record) { return ScRowCells(record, source); }),
                      FScGrid);
    // Only imported reports have an import time to show; with machines from the source the stamp
    // stays empty.
    const QString stamp = ScreenConnectFromSource() ? QString() : FormatIsoStamp(ScreenConnectImportedAt());
    SetTextIfChanged(FScCount,
                     ScCountLine(rows.Counts, source, state.ScFilter, int(rows.Records.size()), stamp));
}

// Null while the machines come from the source and no array has been loaded yet. Otherwise that
// pointer leads into FScBackend, which ScReloadFromBackend overwrites, so it should not be kept.
const JsonValue* TAlertsPage::ScMachines() const
{
    if (ScreenConnectFromSource())
        return FScBackend.IsArray() ? &FScBackend : nullptr;
    return StoredScreenConnectMachines();
}

int TAlertsPage::ScMachineCount(const QString& match) const
{
    return CountMachinesMatching(ScMachines(), match);
}

void TAlertsPage::ScReloadFromBackend()
{
    // The answer can arrive after the page is gone; the QPointer is null then and the answer is
    // dropped.
    QPointer<TAlertsPage> self(this);
    FForm.RunApi([](TPelidorApi& api) -> std::optional<JsonValue> { return api.GetScreenConnectMachines(); },
                 [self](JsonValue* answer) {
                     if (!self)
                         return;
                     const JsonValue* machines = JArr(answer, u"machines");
                     // Copied, because the page needs the machines after this callback has ended.
                     // An answer without a "machines" array empties the copy, and ScMachines gives
                     // null again.
                     self->FScBackend = machines ? *machines : JsonValue();
                     self->FillScGrid();
                 });
}

// Goes from the first selected row to its id and from there to the store, so the record comes from
// the store's list of now. Null without a selection or for a row outside the ids; ScDecide passes
// that on to PlanScDecision.
const JsonValue* TAlertsPage::ScSelectedDevice() const
{
    const QModelIndexList rows = FScGrid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    const int row = rows.first().row();
    if (row < 0 || row >= FScIds.size())
        return nullptr;
    return ComputerStore().Find(FScIds[row]);
}

// PlanScDecision first turns the selection and the typed name into keys, a target and a label, or
// into an error, in which case nothing is saved. The keys then go to the backend when the machines
// come from the source, and otherwise into the local links.
void TAlertsPage::ScDecide(const QString& decision)
{
    const TScDecision plan =
        PlanScDecision(ComputerStore().Computers(), ScSelectedDevice(), decision, FScLinkEdit->text());
    if (!plan.Error.isEmpty()) {
        FForm.ShowStatus(plan.Error, true);
        return;
    }
    if (ScreenConnectFromSource()) {
        // One request for each key: a plan with two keys sends two, and each answer refreshes the
        // list and shows its own status.
        for (const QString& key : plan.Keys)
            ScSendDecision(ScDecisionBody(key, decision, plan.TargetId), plan.Label, decision);
        return;
    }
    try {
        for (const QString& key : plan.Keys)
            SaveScreenConnectLink(key, ScLinkValue(decision, plan.TargetId));
    } catch (const std::exception& e) {
        // A failed save also skips the refresh and the done text below.
        FForm.ReportError(QStringLiteral("Saving screenconnect-links.json"), e);
        return;
    }
    // The list is asked for first, so that its "Loading..." does not hide the outcome.
    FForm.RefreshComputers();
    FForm.ShowStatus(ScDecisionDoneText(decision, plan.Label), false);
}

void TAlertsPage::ScSendDecision(const QString& body, const QString& label, const QString& decision)
{
    QPointer<TAlertsPage> self(this);
    // The body is captured by value, as the request may run after this method has returned.
    FForm.RunApi([body](TPelidorApi& api) -> std::optional<JsonValue> { return api.LinkScreenConnect(body); },
                 [self, label, decision](JsonValue*) {
                     if (!self)
                         return;
                     // Refreshed before the status is shown, for the same reason as in ScDecide.
                     self->FForm.RefreshComputers();
                     self->FForm.ShowStatus(QStringLiteral("Saved: ") + label, false);
                     self->FForm.LogLine(QStringLiteral("ScreenConnect decision (") + decision +
                                         QStringLiteral(") sent to the backend"));
                 });
}

void TAlertsPage::OpenScRow(int row)
{
    // The store is asked first, because the grid can still hold ids of an earlier list while it
    // waits for its refill; an id the store no longer has opens nothing.
    if (row >= 0 && row < FScIds.size() && ComputerStore().Find(FScIds[row]))
        ShowComputer(FForm, FScIds[row]);
}

void TAlertsPage::ExportScCsv()
{
    const TScSource source = ScSource();
    // Takes the source, the filter and the "Show all devices" box as they are now, so the file can
    // also hold devices that the source does have.
    const QList<const JsonValue*> list = ScAttentionItems();
    if (list.isEmpty()) {
        FForm.ShowStatus(QStringLiteral("Nothing to export: every device in this list is in ") + source.Name +
                             QLatin1Char('.'),
                         false);
        return;
    }
    const QString path = CsvExportFolder() + QLatin1Char('/') + ScCsvName(source, CurrentClock()->Now());
    try {
        WriteCsvFile(path, CsvBytes(ScCsvLines(list, source), CsvListSeparator()));
    } catch (const std::exception& e) {
        FForm.ReportError(QStringLiteral("Saving the Missing from CSV"), e);
        return;
    }
    FForm.ShowStatus(QStringLiteral("Saved %1 devices to %2").arg(list.size()).arg(path), false);
    FForm.LogLine(QStringLiteral("Missing from ") + source.Name + QStringLiteral(" list exported to ") + path);
    OpenUrl(path);
}

// Null until the window's page factory has run, so callers have to test it.
TAlertsPage* AlertsPageOf(TPageWindow& form)
{
    return WorkbenchOf(form).Alerts;
}

// Registers a page factory that serves each window, and hooks that are handed the window they act
// on. Nothing here belongs to one window, so each hook looks up the page itself and does nothing
// where it is not built.
void InstallAlertsPage(TMainFormParts& parts)
{
    RegisterPageFactory(piAlerts, [](TPageHost& host, QWidget*) -> TEmbeddedPage* {
        TPageWindow& form = *host.Window;
        TAlertsPage* page = TAlertsPage::Build(form);
        WorkbenchOf(form).Alerts = page;
        // With the page as context the connection ends with it, so the captured pointer is not
        // used after the page's end.
        QObject::connect(form.Events(), &TWindowEvents::StoreChanged, page, [&form, page](int what) {
            page->StoreChanged(what, form.Tabs() && form.Tabs()->currentIndex() == piAlerts);
        });
        // Build has already put the page into the window's tab, so there is no embedded page to
        // hand back.
        return nullptr;
    });
    parts.ListParts[kAlertsPart] = AlertsPartWork;
    parts.FillAlerts = [](TPageWindow& form) {
        if (TAlertsPage* page = AlertsPageOf(form))
            page->PageShown();
    };
    parts.StartScreenConnectPull = [](TPageWindow& form, bool quiet) {
        if (TAlertsPage* page = AlertsPageOf(form))
            page->StartScreenConnectPull(quiet);
    };
    parts.ScReloadFromBackend = [](TPageWindow& form) {
        if (TAlertsPage* page = AlertsPageOf(form))
            page->ScReloadFromBackend();
    };
}

}  // namespace pelidor
