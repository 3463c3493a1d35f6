/*
 * Shows a panel where computers are ticked for a checklist, and hands their keys and names to
 * OnStart as two lists. FPicked holds the choice and Fill rebuilds the model's rows from it, so
 * ticks outlast a search. The rows come from FSources, which is taken ready-made from a window's
 * list part or else gathered in slices on the UI thread and packed on another. Serial numbers tie
 * the sources to the store's list, and a result for an older list is dropped. Open clears the last
 * choice before it fills and shows the panel.
 */
#include "checklists/ChecklistPicker.h"

#include "app/MainFormParts.h"
#include "checklists/ChecklistWidgets.h"
#include "computers/ComputerStore.h"
#include "look/Palette.h"
#include "look/TextFit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

namespace pelidor {

using namespace checklist;

// The list's rows as a model: ticks go back to the picker, which keeps the ticked list.
class TPickModel final : public QAbstractListModel {
public:
    // The picker owns the model as its parent and is also where ticks are reported, so the pointer
    // stays good for the model's life.
    explicit TPickModel(TComputerPicker* picker) : QAbstractListModel(picker), FPicker(picker) {}
    QList<TPickRow> Rows;

    // A reset makes the view forget its current row, which is why the key filter may have to
    // choose one again.
    void Reset(QList<TPickRow> rows)
    {
        beginResetModel();
        Rows = std::move(rows);
        endResetModel();
    }
    // Redraws the rows in place. The view keeps its current row and scroll position, which Reset
    // would lose.
    void Changed() { Q_EMIT dataChanged(index(0), index(int(Rows.size()) - 1)); }

    // The list is flat: customers and their computers are neighbours, not parent and child, so a
    // valid parent has no rows.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(Rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= Rows.size())
            return {};
        const TPickRow& row = Rows[index.row()];
        switch (role) {
        case Qt::DisplayRole: return row.Text;
        case Qt::ToolTipRole: return row.Hint.isEmpty() ? QVariant() : QVariant(row.Hint);
        case Qt::CheckStateRole:
            // An empty value makes the view draw no check box, so notes cannot look tickable.
            if (row.RowKind == TPickRow::Note)
                return {};
            return row.Ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::FontRole:
            if (row.RowKind == TPickRow::Customer) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        // Heights differ by kind of row, which holds only while the view's uniform item sizes are
        // off.
        case Qt::SizeHintRole: return QSize(0, row.RowKind == TPickRow::Customer ? 30 : 22);
        default: return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= Rows.size() || !Rows[index.row()].Enabled)
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= Rows.size())
            return false;
        // The tick is written into the row first, because PickCheckChange reads the new state from
        // there.
        Rows[index.row()].Ticked = value.toInt() == Qt::Checked;
        FPicker->PickCheckChange(index.row());
        return true;
    }

private:
    TComputerPicker* FPicker;
};

namespace {

// The records' facts are read on the UI thread this long at a time, in steps of this many.
std::atomic<qint64> gGatherSliceMs{6};
constexpr int kGatherSliceRecords = 512;

QPushButton* PanelButton(QWidget* parent, const QString& caption, double plus, double minimum, const QString& hint)
{
    // The button takes no focus, so a click leaves the keyboard in the search box or the list,
    // where the event filter listens for the shortcuts.
    auto* button = new QPushButton(caption, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(hint);
    // The width follows the caption's measured text, with minimum as its lower bound.
    button->setFixedWidth(int(MeasureTextWidth(caption, plus, minimum, false)));
    return button;
}

QCheckBox* PanelCheck(QWidget* parent, const QString& caption, double minimum, const QString& hint)
{
    auto* box = new QCheckBox(caption, parent);
    box->setFocusPolicy(Qt::NoFocus);
    box->setToolTip(hint);
    box->setFixedWidth(int(MeasureTextWidth(caption, 34, minimum, false)));
    return box;
}

}  // namespace

namespace {

const QString kPickerPart = QStringLiteral("checklist picker");

// Set by the first opening of a picker; read where the window asks for a list's parts.
std::atomic<bool> gPickerOpened{false};

}  // namespace

bool PickerOpenedInThisRun()
{
    return gPickerOpened.load();
}

void testing::ResetPickerOpenings()
{
    gPickerOpened = false;
}

void testing::SetPickGatherSlice(qint64 milliseconds)
{
    gGatherSliceMs = milliseconds;
}

std::shared_ptr<const TListPart> MakePickerListPart(const JsonValue* computers)
{
    // Search texts and order are prepared here once for the whole list; pickers then take the
    // sources from the finished part.
    auto part = std::make_shared<TPickListPart>();
    part->Sources = PreparePickSources(computers);
    return part;
}

void InstallPickerListPart(TMainFormParts& parts)
{
    // The outer function decides whether there is work at all, and an empty result means no part
    // for this list. The inner one does the work and uses nothing but the list it is given.
    parts.ListParts[kPickerPart] = [](TPageWindow&) -> TListPartWork {
        // A run that never opens a picker keeps no search texts for it; the first opening
        // prepares the list of the moment on the picker's own thread.
        if (!PickerOpenedInThisRun())
            return {};
        return [](const JsonValue* computers, const TListSortKeys&) { return MakePickerListPart(computers); };
    };
}

TComputerPicker::TComputerPicker(QWidget* parent) : QWidget(parent), FAlive(NewAlive())
{
    // The window that prepared the list keeps its parts: the one that holds the picker, or,
    // for a pop-out, the main window (a part depends on the list alone).
    // The own window is asked first: listing the top-level windows walks every widget.
    ListPart = [this](TListPartChanges& changes) -> std::shared_ptr<const TPickListPart> {
        // Asks one window for its part; changes receives the computers that changed since the part
        // was made.
        const auto partOf = [&changes](const TPageWindow* form) {
            return std::dynamic_pointer_cast<const TPickListPart>(form->ShownListPartSince(kPickerPart, changes));
        };
        const auto* own = dynamic_cast<const TPageWindow*>(window());
        // A window that is no TPageWindow, or has no part yet, falls through to the other
        // top-level windows.
        if (own)
            if (auto part = partOf(own))
                return part;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (const auto* form = dynamic_cast<const TPageWindow*>(top); form && form != own)
                if (auto part = partOf(form))
                    return part;
        // Windows asked in vain may have written to changes, so it is emptied to match the missing
        // part.
        changes = {};
        return nullptr;
    };
    setObjectName(QStringLiteral("ComputerPicker"));
    // Mouse events the panel does not handle stop here instead of reaching the view beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(0);

    auto* title = new TCheckLabel(this, QString(), 15, ThemeTextColor(), true);
    title->SetHint(QStringLiteral("Tick the computers this checklist is for. Each one gets its own run. Tick a "
                                  "customer's name to tick all of its computers."));
    title->setFixedHeight(28);
    FTitle = title;
    column->addWidget(FTitle);
    column->addSpacing(6);

    FSearch = new QLineEdit(this);
    FSearch->setFixedHeight(30);
    FSearch->setPlaceholderText(QStringLiteral("Find computers: type part of a name, customer or Windows version"));
    FSearch->setToolTip(QStringLiteral("Type part of a computer's name, customer or system to narrow the list. Down "
                                       "arrow goes into the list; Ctrl+Enter starts."));
    // The keys for starting and for going into the list are caught in eventFilter before the
    // search box sees them.
    FSearch->installEventFilter(this);
    connect(FSearch, &QLineEdit::textChanged, this, [this] { Fill(); });
    column->addWidget(FSearch);
    column->addSpacing(6);

    // The tools flow over up to three rows of 30 as the panel's width allows (ArrangeTools):
    // the two buttons, the two filters, the count line.
    FTools = new QWidget(this);
    auto* toolRows = new QVBoxLayout(FTools);
    toolRows->setContentsMargins(0, 0, 0, 0);
    toolRows->setSpacing(6);
    // The rows are built empty; FlowParts puts the parts into them at each ArrangeTools and hides
    // the rows left over.
    for (int r = 0; r < 3; ++r) {
        auto* row = new QWidget(FTools);
        row->setFixedHeight(30);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        toolRows->addWidget(row);
        FToolRows[r] = row;
    }
    FButtons = new QWidget(FTools);
    auto* buttons = new QHBoxLayout(FButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    auto* tickAll = PanelButton(FButtons, QStringLiteral("Tick all shown"), 28, 110,
                                QStringLiteral("Tick every computer in the list as it is now (type a customer's name "
                                               "first to tick all of theirs). Ctrl+A in the list does the same."));
    auto* clear = PanelButton(FButtons, QStringLiteral("Clear all"), 28, 80,
                              QStringLiteral("Take every tick away, also from computers the search hides "
                                             "(Ctrl+Shift+A in the list)"));
    buttons->addWidget(tickAll);
    buttons->addSpacing(8);
    buttons->addWidget(clear);
    buttons->addSpacing(24);
    FFilters = new QWidget(FTools);
    auto* filters = new QHBoxLayout(FFilters);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(0);
    FOnline = PanelCheck(FFilters, QStringLiteral("Online now only"), 120,
                         QStringLiteral("Show only computers that are online now (ticked ones stay in the list)"));
    FTickedOnly = PanelCheck(FFilters, QStringLiteral("Ticked only"), 100,
                             QStringLiteral("Show only the computers you ticked, to check them before you start"));
    filters->addWidget(FOnline);
    filters->addSpacing(8);
    filters->addWidget(FTickedOnly);
    auto* count = new TCheckLabel(FTools, QString(), 12, ThemeMutedTextColor(), false);
    count->SetHint(QStringLiteral("How many computers the list shows and how many are ticked"));
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FCount = count;
    connect(tickAll, &QPushButton::clicked, this, [this] { TickAllShown(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearPicked(); });
    for (QCheckBox* box : {FOnline, FTickedOnly})
        connect(box, &QCheckBox::toggled, this, [this] {
            // Open resets both boxes with FFilling set. Without this test each reset would fill
            // the list before Open is ready for it.
            if (!FFilling)
                Fill();
        });
    column->addWidget(FTools);
    column->addSpacing(6);

    FModel = new TPickModel(this);
    FList = new QListView(this);
    FList->setModel(FModel);
    // Customer rows are taller than the others, so the view has to ask for the size of each row.
    FList->setUniformItemSizes(false);
    FList->setToolTip(QStringLiteral("Tick the computers to start the checklist for. Tick a customer's name for all "
                                     "its computers. Space ticks, Ctrl+A ticks all shown, Ctrl+Shift+A clears."));
    FList->installEventFilter(this);
    column->addWidget(FList, 1);
    column->addSpacing(8);

    // The start button and the other two share a row, or take two as the width allows.
    auto* bottom = new QWidget(this);
    auto* bottomRows = new QVBoxLayout(bottom);
    bottomRows->setContentsMargins(0, 0, 0, 0);
    bottomRows->setSpacing(6);
    // The loop variable is a reference to the pointer, so the new row lands in FBottomRows itself.
    for (QWidget*& row : FBottomRows) {
        row = new QWidget(bottom);
        row->setFixedHeight(34);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        bottomRows->addWidget(row);
    }
    FStart = new QPushButton(bottom);
    FStart->setFocusPolicy(Qt::NoFocus);
    // Measured with a two-digit number, so the button does not grow with the first few ticks.
    // UpdateCounts fits it again to the real caption.
    FStart->setMinimumWidth(int(MeasureTextWidth(QStringLiteral("Start for 99 computers"), 24, 120, false)));
    FStart->setMaximumWidth(220);
    FStart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FStart->setToolTip(QStringLiteral("Start a run of this checklist for each ticked computer (Ctrl+Enter)"));
    auto* type = PanelButton(bottom, QStringLiteral("Type a name..."), 28, 110,
                             QStringLiteral("A computer that is not in the list (not in Syncro or ScreenConnect yet): "
                                            "type its name"));
    auto* cancel = PanelButton(bottom, QStringLiteral("Cancel"), 28, 80,
                               QStringLiteral("Close without starting anything (Esc or the mouse's back button)"));
    // The order here is the order on screen; FlowParts fills the rows from left to right with it.
    FBottomParts = {FStart, type, cancel};
    connect(FStart, &QPushButton::clicked, this, [this] { PickStart(); });
    connect(type, &QPushButton::clicked, this, [this] { PickTypeClick(); });
    // Cancelling just hides the panel. The ticks stay until the next Open clears them.
    connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
    column->addWidget(bottom);

    // The counts are set after all parts exist, since UpdateCounts writes to the button and the
    // label and arranges both groups of rows.
    hide();
    UpdateCounts();
    WatchStore();
}

TComputerPicker::~TComputerPicker()
{
    // Work still on its way to the UI thread carries this token, so it has to be dead before the
    // members go.
    FAlive->Kill();
    // The handle belongs to the store it came from. It is given back only when that store is still
    // the present one.
    if (FStoreHandle && FSourcesStore == &ComputerStore())
        ComputerStore().Unsubscribe(FStoreHandle);
}

const QList<TPickRow>& TComputerPicker::Rows() const
{
    return FModel->Rows;
}

void TComputerPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeTools();
}

namespace {

// Lays the parts out over the rows in order, as many on a row as its room allows (need:
// the width a part asks, its gap included); the last row takes what is left. A part that
// stretches takes the rest of its row; other rows end in a stretch. Empty rows hide.
void FlowParts(const QList<QWidget*>& parts, const QList<QWidget*>& rows, int room,
               const std::function<int(QWidget*)>& need, QWidget* stretching)
{
    // Places are chosen before any widget moves. With room 400 and widths 230, 240 and 150, the
    // first part stays on row 0, the second goes to row 1 since 470 is too much, and the third
    // joins it at 390.
    QList<int> rowOf;
    int row = 0, used = 0;
    for (QWidget* part : parts) {
        const int wants = need(part);
        // A part wider than the room still takes an empty row, as used is 0 there. Without that
        // test it would leave a blank row above it.
        if (used > 0 && used + wants > room && row < rows.size() - 1) {
            ++row;
            used = 0;
        }
        used += wants;
        rowOf << row;
    }
    for (QWidget* r : rows) {
        auto* layout = static_cast<QHBoxLayout*>(r->layout());
        // Deleting a layout item frees the item alone; the widget it held lives on and is placed
        // again below.
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        auto* layout = static_cast<QHBoxLayout*>(rows[rowOf[i]]->layout());
        // Qt hides a widget when its parent is set, hence the show() that follows.
        parts[i]->setParent(rows[rowOf[i]]);
        layout->addWidget(parts[i], parts[i] == stretching ? 1 : 0);
        parts[i]->show();
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        auto* layout = static_cast<QHBoxLayout*>(rows[r]->layout());
        bool stretched = false;
        for (qsizetype i = 0; i < parts.size(); ++i)
            stretched = stretched || (rowOf[i] == r && parts[i] == stretching);
        // The added stretch pushes the parts to the left. A row whose part stretches needs none,
        // as that part fills it.
        if (layout->count() > 0 && !stretched)
            layout->addStretch(1);
        // A row without parts got no stretch either, so its count is 0 and it hides.
        rows[r]->setVisible(layout->count() > 0);
    }
}

}  // namespace

void TComputerPicker::ArrangeTools()
{
    const QMargins margins = layout()->contentsMargins();
    // Before the first layout the width can be very small; 100 keeps the room positive.
    const int room = std::max(width() - margins.left() - margins.right(), 100);
    FlowParts({FButtons, FFilters, FCount}, {FToolRows[0], FToolRows[1], FToolRows[2]}, room,
              [this](QWidget* part) {
                  // The count line is measured by its full text, since a label squeezed earlier
                  // would otherwise ask for too little.
                  return part == FCount ? FCount->fontMetrics().horizontalAdvance(
                                              static_cast<TCheckLabel*>(FCount)->FullText()) + 8
                                        : part->sizeHint().width();
              },
              FCount);
    // The spacing is added to each part's width, so the sum errs by one gap towards wrapping
    // early.
    const int gap = static_cast<QHBoxLayout*>(FBottomRows[0]->layout())->spacing();
    FlowParts(FBottomParts, {FBottomRows[0], FBottomRows[1]}, room,
              [gap](QWidget* part) { return part->minimumWidth() + gap; }, nullptr);
}

void TComputerPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(ThemePanelColor()));
    painter.setPen(ToQColor(ThemeLineColor()));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle. At a width
    // of 200 the lines now fall on 0 and 199, inside the panel.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TComputerPicker::WatchStore()
{
    TComputerStore& store = ComputerStore();
    // Calling this again for the same store is free, so Sources can do it at each fill.
    if (FSourcesStore == &store)
        return;
    FSourcesStore = &store;
    // The highest value stands for no list read yet. It makes Sources fetch one for the new store,
    // and changes noted for the old store are dropped.
    FSourcesSerial = ~quint64(0);
    FChanged.clear();
    FStoreHandle = store.Subscribe([this](int what) { ListChanged(what); });
}

void TComputerPicker::ListChanged(int what)
{
    const quint64 serial = ComputerStore().ListSerial();
    if (what != 0) {
        // A value other than 0 is the id of one computer. It is only noted here; Sources puts it
        // in its place at the next fill, so several changes cost one pass.
        FChanged.insert(what);
    } else if (serial == FSourcesSerial || serial == FPreparingSerial) {
        return;  // the same list with its branch tags read again: the picker reads none
    } else if (!isVisible()) {
        // A closed picker takes the list's part when it opens (Sources). The search texts of
        // the list before go now: the part the window keeps is then the only one held.
        TakeSources(TPickSources());
        return;
    } else if (!TakeListPart()) {  // while the store tells of the list, its part is the window's
        StartPreparing();  // it fills once its own thread has prepared the list
        return;
    }
    // A hidden picker does nothing more: the noted ids wait for the fill that Open makes.
    if (isVisible())
        Fill();
}

bool TComputerPicker::TakeListPart()
{
    TListPartChanges changes;
    const std::shared_ptr<const TPickListPart> part = ListPart ? ListPart(changes) : nullptr;
    // The sources held so far stay untouched when no window has a part, and the caller prepares
    // the list itself.
    if (!part)
        return false;
    TakeSources(part->Sources);
    // The serial is set together with the sources. If it were not, Sources would take the part
    // again at each fill.
    FSourcesSerial = ComputerStore().ListSerial();
    // The computers that changed alone since the part was made take their places again; the
    // branch tags that every computer may have taken meanwhile are not in the sources.
    FChanged = changes.Ids;
    return true;
}

void TComputerPicker::TakeSources(TPickSources sources)
{
    // The computers of the list before, when no part holds them any more, are freed off the
    // UI thread.
    TPickSources old = std::exchange(FSources, std::move(sources));
    if (old.IsDetached())
        FreeOnPool([old = std::move(old)]() mutable { old = TPickSources(); });
}

void TComputerPicker::StartPreparing()
{
    const quint64 serial = ComputerStore().ListSerial();
    // The same list is already being read, so a second fill during the work does not start it
    // over.
    if (FPreparingSerial == serial)
        return;
    // Set before GatherSlice, which stops at once when the serial it was given is not this one.
    FPreparingSerial = serial;
    FChanged.clear();  // the facts read from now on hold them as they are
    FGathered = std::make_shared<QList<TPickFacts>>();
    FGatherAt = 0;
    GatherSlice(serial);
}

void TComputerPicker::GatherSlice(quint64 serial)
{
    if (FPreparingSerial != serial)
        return;  // a newer list is being read
    TComputerStore& store = ComputerStore();
    if (store.ListSerial() != serial) {
        // With 0 as the serial, StartPreparing is free to begin again; the facts read so far
        // belong to the old list and go.
        FPreparingSerial = 0;  // a newer list came: the next fill prepares that one
        FGathered.reset();
        return;
    }
    // Only the records' facts are read here, between the events; a computer that changes
    // meanwhile is placed again at the next fill. The search texts and the order are made on
    // the picker's thread.
    const JsonValue* computers = store.Computers();
    // A missing list or one that is no array counts as 0 records. The loop then runs once and an
    // empty list is packed.
    const int count = computers && computers->IsArray() ? computers->Count() : 0;
    if (FGatherAt == 0)
        FGathered->reserve(count);
    QElapsedTimer clock;
    clock.start();
    // Counted in nanoseconds: a slice of 0 ms is one run of records.
    const qint64 slice = gGatherSliceMs.load() * 1000000;
    // The clock is read after a step, not within it, so a slice can overrun by one step of
    // records. With 1300 records and a slice of 0 ms, full steps start at 0, 512 and 1024, one to
    // a slice.
    do
        FGatherAt = GatherPickSources(computers, FGatherAt, FGatherAt + kGatherSliceRecords, *FGathered);
    while (FGatherAt < count && clock.nsecsElapsed() < slice);
    if (FGatherAt < count) {
        // A timer of 0 ms lets waiting events run before the next slice, and the picker as its
        // context drops the call if the picker is destroyed.
        QTimer::singleShot(0, this, [this, serial] { GatherSlice(serial); });
        return;
    }
    // The facts leave the member, so the thread works on a list that no later preparation on the
    // UI thread can touch.
    std::shared_ptr<QList<TPickFacts>> facts = std::move(FGathered);
    RunOnThread(QStringLiteral("Checklists"), [alive = FAlive, facts, serial, self = this]() mutable {
        auto sources = std::make_shared<TPickSources>(TPickSources::Pack(std::move(*facts)));
        DeliverToUi(alive, [self, serial, sources] {
            // A newer preparation may have set its own serial meanwhile, and that one must not be
            // cleared.
            if (self->FPreparingSerial == serial)
                self->FPreparingSerial = 0;
            if (serial != ComputerStore().ListSerial())
                return;  // a newer list came meanwhile: the next fill prepares that one
            self->TakeSources(std::move(*sources));
            self->FSourcesSerial = serial;
            // A picker closed during the work keeps the sources but builds no rows; the next Open
            // fills from them.
            if (self->isVisible())
                self->Fill();
        });
    });
}

const TPickSources& TComputerPicker::Sources()
{
    WatchStore();
    TComputerStore& store = ComputerStore();
    // A window's part is tried first because it is ready at once. Failing that, preparing starts
    // and the sources held until now are returned, so the caller can get an older or empty list.
    if (FSourcesSerial != store.ListSerial() && !TakeListPart())
        StartPreparing();
    // Changed computers are placed only into sources of the present list. Otherwise they wait,
    // since their places in an older list mean nothing.
    if (FSourcesSerial == store.ListSerial() && !FChanged.isEmpty()) {
        for (int id : std::as_const(FChanged))
            PlacePickSource(FSources, id, store.Find(id));
        FChanged.clear();
    }
    return FSources;
}

void TComputerPicker::Open(const QString& title, const QStringList& openKeys)
{
    // Set before the fill below, so that from the next list on the windows prepare a part for the
    // picker.
    gPickerOpened = true;
    FPicked.Clear();
    FOpen.clear();
    for (const QString& key : openKeys)
        if (!key.isEmpty())
            FOpen.insert(key.toLower());
    static_cast<TCheckLabel*>(FTitle)->SetFullText(QStringLiteral("Start \"") + title +
                                                   QStringLiteral("\" for which computers?"));
    // Clearing the search and both boxes would fill the list up to three times. The flag and the
    // signal blocker hold that back for the one Fill below.
    FFilling = true;
    {
        const QSignalBlocker block(FSearch);
        FSearch->clear();
    }
    FOnline->setChecked(false);
    FTickedOnly->setChecked(false);
    FFilling = false;
    Fill();
    // The panel covers its parent entirely, and raise() puts it above the widgets beside it.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    if (FSearch->isVisible())
        FSearch->setFocus();
}

void TComputerPicker::Fill()
{
    // While the flag is set, ticks reported by the model are not taken as the user's.
    FFilling = true;
    TPickInput input;
    input.Sources = &Sources();
    input.Picked = &FPicked;
    input.Open = FOpen;
    input.Search = FSearch->text();
    input.OnlineOnly = FOnline->isChecked();
    input.TickedOnly = FTickedOnly->isChecked();
    // Asked after Sources(), which may be the very call that starts the preparing.
    input.Preparing = Preparing();
    FList->setUpdatesEnabled(false);
    // FillPickRows also sets FShown, which the count line uses. Painting is off meanwhile so the
    // list does not flicker.
    FModel->Reset(FillPickRows(input, FShown));
    FList->setUpdatesEnabled(true);
    FFilling = false;
    UpdateCounts();
}

void TComputerPicker::UpdateGroups()
{
    // Works out the customers' ticks from the rows of their computers, so it must follow the
    // changes to those.
    UpdatePickGroups(FModel->Rows);
    FModel->Changed();
}

void TComputerPicker::UpdateCounts()
{
    const qint32 picked = FPicked.Count();
    // Caption, enabled state and count line all come from FPicked, which includes ticked computers
    // the search hides.
    FStart->setText(PickStartCaption(picked));
    FStart->setEnabled(picked > 0);
    FitButtonWidthUnits(FStart, ButtonTextWidth(FStart), false);  // the look's font may need more
    static_cast<TCheckLabel*>(FCount)->SetFullText(PickCountText(FShown, picked, qint32(FOpen.size())));
    // The new texts may need other widths, so the parts are laid out again.
    ArrangeTools();
}

void TComputerPicker::SetPicked(qint32 index, bool ticked)
{
    if (index < 0 || index >= FModel->Rows.size())
        return;
    TPickRow& row = FModel->Rows[index];
    // Customers, notes and computers that cannot be chosen are passed over, so callers may run
    // through all rows without sorting them out first.
    if (row.Tag.isEmpty() || row.RowKind != TPickRow::Computer || !row.Enabled)
        return;
    row.Ticked = ticked;
    // The row and FPicked change together; a tick in the row alone would be lost at the next Fill.
    const QString key = TPickedList::KeyOf(row.Tag);
    if (ticked)
        FPicked.Add(key, TPickedList::NameOf(row.Tag));
    else
        FPicked.RemoveKey(key);
}

void TComputerPicker::PickCheckChange(qint32 index)
{
    if (FFilling || index < 0 || index >= FModel->Rows.size())
        return;
    // A copy, as the calls below write into the same list of rows.
    const TPickRow row = FModel->Rows[index];
    if (row.RowKind == TPickRow::Customer) {
        // The computers of a customer follow its row directly. With a customer at 0, its computers
        // at 1 and 2 and the next customer at 3, a tick at 0 reaches 1 and 2 and stops at 3.
        for (qint32 j = index + 1; j < FModel->Rows.size() && FModel->Rows[j].RowKind == TPickRow::Computer &&
                                   FModel->Rows[j].Group == row.Group;
             ++j)
            SetPicked(j, row.Ticked);
    } else {
        // The row has its new tick already; this call brings FPicked into line with it.
        SetPicked(index, row.Ticked);
    }
    UpdateGroups();
    UpdateCounts();
}

void TComputerPicker::TickAllShown()
{
    // Only rows in the model are ticked, so computers hidden by the search or a filter stay as
    // they were. Groups and counts are worked out once, after the loop.
    for (qint32 i = 0; i < FModel->Rows.size(); ++i)
        SetPicked(i, true);
    UpdateGroups();
    UpdateCounts();
}

void TComputerPicker::ClearPicked()
{
    FPicked.Clear();
    // A full fill is needed, as rows shown only because they were ticked may now have to leave.
    Fill();
}

void TComputerPicker::PickTypeClick()
{
    if (!OnAsk)
        return;
    // The question can outlast the picker. QPointer turns null when the picker is destroyed, and
    // the answer is then ignored.
    QPointer<TComputerPicker> self(this);
    OnAsk(QStringLiteral("Name of the computer (for example ACME-PC07):"), [self](const QString& answer) {
        const QString name = answer.trimmed();
        if (!self || name.isEmpty())
            return;
        // The name in capitals is the key, so case does not tell two typed names apart. Typing
        // acme-pc07 adds the line name:ACME-PC07=acme-pc07, which keeps the spelling for display.
        self->FPicked.AddLine(QStringLiteral("name:") + name.toUpper() + QLatin1Char('=') + name);
        self->Fill();
    });
}

void TComputerPicker::PickStart()
{
    // Ctrl+Enter comes here past the disabled button, so the empty choice is turned away here too.
    if (FPicked.Count() == 0)
        return;
    QStringList keys, names;
    // Keys and names are filled side by side, so the same index in both lists is the same
    // computer.
    for (const QString& line : FPicked.Lines()) {
        keys << TPickedList::KeyOf(line);
        names << TPickedList::NameOf(line);
    }
    // The panel is hidden before the handler runs, so whatever OnStart shows is not covered by it.
    hide();
    if (OnStart)
        OnStart(keys, names);
}

bool TComputerPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The mask drops the keypad flag, which would otherwise keep Ctrl with the keypad's Enter from
    // matching.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Comes before the tests of the watched widget, so it works from the search box and the list
    // alike.
    if (enter && mods == Qt::ControlModifier) {
        PickStart();
        return true;
    }
    if (watched == FSearch) {
        if (key->key() == Qt::Key_Down && mods == Qt::NoModifier && !FModel->Rows.isEmpty()) {
            FList->setFocus();
            // A current row is kept. After a fill there is none, so the first row that can be
            // chosen is taken, passing over notes and disabled rows.
            if (!FList->currentIndex().isValid())
                for (qint32 i = 0; i < FModel->Rows.size(); ++i)
                    if (FModel->Rows[i].Enabled) {
                        FList->setCurrentIndex(FModel->index(i));
                        break;
                    }
            return true;
        }
        // All other keys go on to the search box, Ctrl+A among them, which selects its text there.
        return false;
    }
    if (watched == FList) {
        if (key->key() == Qt::Key_Space && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            const QModelIndex current = FList->currentIndex();
            if (current.isValid()) {
                // The tick is turned in the row and reported as setData does it, so keyboard and
                // mouse share one path, customers included.
                TPickRow& row = FModel->Rows[current.row()];
                if (row.Enabled && !row.Tag.isEmpty()) {
                    row.Ticked = !row.Ticked;
                    PickCheckChange(current.row());
                }
            }
            // The key counts as handled even when nothing was ticked. Otherwise the list view
            // would act on Space itself and turn the tick back.
            return true;
        }
        // The modifiers are compared exactly, so Ctrl+Shift+A does not end up here but in the
        // clearing below.
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
            TickAllShown();
            return true;
        }
        if (key->key() == Qt::Key_A && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            ClearPicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelidor
