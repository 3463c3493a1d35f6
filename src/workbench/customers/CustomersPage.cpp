/*
 * Shows the customers beside their Next visit items and keeps both in step with the selection, the
 * computer list and the visit items. Whatever changes one of these ends in FillCustomers, alone or
 * through Redraw. It takes a prepared part's rows if they were made for the page's present state,
 * and else makes them itself. Mouse clicks arrive through eventFilter, which also divides the room
 * between the two columns. Server customers are loaded in the background and fill the list once
 * more when they arrive.
 */
#include "workbench/customers/CustomersPage.h"

#include "computers/AssetKey.h"
#include "computers/ComputerStore.h"
#include "core/Api.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/ServerState.h"
#include "look/HoverHelper.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/SearchHelp.h"
#include "look/Zoom.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace pelidor {

namespace {

// crTag ties a row to its customer: an index into FShownCust, or -1 for the row that selects all
// customers.
enum TCustRole { crTag = Qt::UserRole, crBadge, crBold, crSelected };

// A customer row: the selection wash, the name at the left and the badge at the right.
class TCustRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width of 0 keeps long names from widening the list; paint shortens them with an ellipsis
    // instead.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, ToPixels(28)); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect r = option.rect;
        // The list itself has selection switched off, so the selected look comes from the row's
        // own data.
        if (index.data(crSelected).toBool())
            painter->fillRect(r, ToQColor(ThemeAccentOverlayColor()));
        const QString badge = index.data(crBadge).toString();
        const int badgeRight = r.right() - ToPixels(8);
        const int badgeWidth = ToPixels(40);
        if (!badge.isEmpty()) {
            painter->setFont(RowFont(option.font, 12, true));
            painter->setPen(ToQColor(ThemeAccentColor()));
            painter->drawText(QRect(badgeRight - badgeWidth, r.top(), badgeWidth, r.height()),
                              Qt::AlignRight | Qt::AlignVCenter, badge);
        }
        const QFont nameFont = RowFont(option.font, 13, index.data(crBold).toBool());
        painter->setFont(nameFont);
        painter->setPen(ToQColor(ThemeTextColor()));
        // The badge's room is kept free even on rows without one, so names end at the same place.
        // At scale one a row 300 wide from x = 0 has right() = 299 and badgeRight = 291, which
        // leaves the name 291 - 40 - 8 = 243 pixels from x = 8. A very narrow row gives 0 rather
        // than a negative width.
        const QRect nameRect(r.left() + ToPixels(8), r.top(), std::max(0, badgeRight - badgeWidth - r.left() - ToPixels(8)),
                             r.height());
        painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            nameRect.width()));
        painter->restore();
    }
};

// A list without focus or selection of its own: the page reads clicks from the viewport's mouse
// releases and marks the selected row in the data.
QListWidget* NewRowList(QWidget* parent, const QString& name, const QString& hint)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view measures one row for all of them, so the rows of such a list must be equally high.
    list->setUniformItemSizes(true);
    list->setToolTip(hint);
    return list;
}

}  // namespace

QFont RowFont(const QFont& base, double size, bool bold, bool underline)
{
    QFont font = base;
    // Qt rejects a pixel size of 0 or less, which a small size at a small zoom could round to.
    font.setPixelSize(std::max(1, ToPixels(size)));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

// ---- construction and life cycle ------------------------------------------------------------

TCustomersPage::TCustomersPage(QWidget* parent, TStatusProc status, TCustomersMenuProc menu)
    : TEmbeddedPage(parent), FAlive(NewAlive()), FStatus(std::move(status)), FMenu(std::move(menu))
{
    setObjectName(QStringLiteral("CustomersPage"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(24, 0, 24, 16);  // as the other pages' bodies
    root->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("CustomersSplitter"));
    splitter->setHandleWidth(8);
    splitter->setChildrenCollapsible(false);
    root->addWidget(splitter);

    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("CustomerSide"));
    left->setMinimumWidth(kListLeast);
    BuildCustomerSide(left);
    // Installed after BuildCustomerSide, because the resize branch of eventFilter uses FOnlyOpen
    // without a null check.
    left->installEventFilter(this);  // the check box's caption folds with the column's width
    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("ItemsSide"));
    right->setMinimumWidth(kItemsLeast);
    BuildItemsSide(right);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Set before the item column gets its event filter, since that column's resize branch reads
    // the splitter.
    FSplitter = splitter;
    right->installEventFilter(this);
    splitter->handle(1)->setToolTip(QStringLiteral("Drag to give the customer list more or less room"));

    // The listener captures this, so the destructor has to unsubscribe it; a later notice would
    // otherwise call into a destroyed page.
    FListener = SubscribeVisitItems([this] { VisitItemsChanged(); });
    Redraw();
}

TCustomersPage::~TCustomersPage()
{
    FAlive->Kill();
    UnsubscribeVisitItems(FListener);
}

void TCustomersPage::BuildCustomerSide(QWidget* side)
{
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);

    auto* head = new QLabel(QStringLiteral("Customers"), side);
    head->setObjectName(QStringLiteral("CustomersHead"));
    head->setTextFormat(Qt::PlainText);
    QFont headFont = head->font();
    headFont.setPixelSize(15);
    headFont.setBold(true);
    head->setFont(headFont);
    head->setMinimumHeight(30);
    head->setToolTip(QStringLiteral("Every customer: from the computer list, and in Server mode the server's customer "
                                    "list. The number is how many Next visit items are open."));
    TrackUiText(head, upPanelTitle, 15, true);
    TrackUiSize(head, upPanelTitle, 0, 30);
    column->addWidget(head);

    FSearch = new QLineEdit(side);
    FSearch->setObjectName(QStringLiteral("CustomerSearch"));
    FSearch->setPlaceholderText(QStringLiteral("Find a customer"));
    FSearch->setToolTip(QStringLiteral("Type part of a customer's name"));
    FSearch->setFixedHeight(30);
    AddClearButton(FSearch);
    // Typing changes which customers are listed but not the selected one, so the head and the
    // items are left alone.
    connect(FSearch, &QLineEdit::textChanged, this, [this] { FillCustomers(); });
    column->addWidget(FSearch);
    column->addSpacing(4);

    FOnlyOpen = new QCheckBox(QStringLiteral("Only customers with open items"), side);
    FOnlyOpen->setObjectName(QStringLiteral("OnlyOpen"));
    FOnlyOpen->setToolTip(QStringLiteral("Hide the customers that have nothing on their Next visit list"));
    FOnlyOpen->setMinimumHeight(24);
    connect(FOnlyOpen, &QCheckBox::toggled, this, [this] { FillCustomers(); });
    column->addWidget(FOnlyOpen);
    column->addSpacing(4);

    FCustList = NewRowList(side, QStringLiteral("CustomerList"),
                           QStringLiteral("Click a customer to see and add to their Next visit list. All customers "
                                          "lists every open item."));
    FCustList->setItemDelegate(new TCustRowDelegate(FCustList));
    // Mouse events of an item view go to its viewport, so the filter sits there and not on the
    // list.
    FCustList->viewport()->installEventFilter(this);
    column->addWidget(FCustList, 1);
}

void TCustomersPage::RegisterHover(THoverHelper& hover)
{
    hover.TrackRows(FCustList);
    hover.TrackRows(FItems);
}

namespace {

// The check box's caption on one line where it fits its width, else broken at the last
// space that lets the first line fit.
QString FoldedCaption(const QCheckBox* box, const QString& caption, int width)
{
    const QFontMetrics metrics(box->font());
    const int text = width - ToPixels(26);  // the indicator and its gap
    if (metrics.horizontalAdvance(caption) <= text)
        return caption;
    // Tries the spaces from the right: first "Only customers with open" above "items", then "Only
    // customers with" above "open items", and so on. The space gives way to the line break. The
    // loop ends at -1, when no space is left, and if no first line fits the caption stays whole.
    for (qsizetype at = caption.lastIndexOf(QLatin1Char(' ')); at > 0; at = caption.lastIndexOf(QLatin1Char(' '), at - 1))
        if (metrics.horizontalAdvance(caption.left(at)) <= text)
            return caption.left(at) + QLatin1Char('\n') + caption.mid(at + 1);
    return caption;
}

}  // namespace

bool TCustomersPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == FOnlyOpen->parentWidget()) {
        const QString caption = QStringLiteral("Only customers with open items");
        const QString shown = FoldedCaption(FOnlyOpen, caption, FOnlyOpen->parentWidget()->width());
        // Text and height are touched only when the folding changes, so the many resizes of a drag
        // do not lay the column out again each time.
        if (FOnlyOpen->text() != shown) {
            FOnlyOpen->setText(shown);
            // The heights are in unscaled units, 40 for two lines and 24 for one; SetSizeUnits is
            // given these and not pixels.
            const int height = shown.contains(QLatin1Char('\n')) ? 40 : 24;
            SetSizeUnits(FOnlyOpen, 0, height, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    // These two events follow an explicit show or hide of the box itself, even while the page is
    // hidden, so the room around it cannot fall out of step.
    if (watched == FEditBox && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        FEditRoom->setVisible(event->type() == QEvent::ShowToParent);
        if (!FEditBox->isHidden())
            FitEditRoom();
    }
    if (event->type() == QEvent::Resize && watched == FSide) {
        // The customer list takes 300 units, or a third of a narrow page; it gives up
        // room it was dragged to when the item column gets too narrow.
        const QList<int> sizes = FSplitter->sizes();
        // Never so much that the item column gets less than the 260 its title buttons and
        // add row need, while the list keeps its least width.
        const int most = std::max(ToPixels(kListLeast), std::min(std::max(ToPixels(224), width() / 3),
                                                          width() - ToPixels(48 + kItemsLeast) - FSplitter->handleWidth()));
        // A width the user dragged to is taken back only when both hold: the item column is under
        // 400 units and the list is wider than most.
        const bool cramped = sizes.size() == 2 && sizes[1] < ToPixels(400) && sizes[0] > most;
        // The first placing waits until the page is visible with a real width; after that
        // FSplitPlaced leaves the user's division alone unless it is cramped.
        if (isVisible() && width() > 0 && (!FSplitPlaced || cramped)) {
            FSplitPlaced = true;
            // At scale one with a handle of 8, a page 1200 wide allows a third, 400, so the list
            // gets 304 and the items 1200 - 304 - 8 = 888. At 700 wide a third is 233, and the
            // list gets that unless kListLeast is more. The 48 taken off in most is the page's
            // left and right margin of 24 each.
            const int left = std::min(ToPixels(304), most);
            FSplitter->setSizes({left, std::max(0, width() - left - FSplitter->handleWidth())});
        }
        // A zoom step scales the handle's width without the splitter placing it again: the
        // handle would lie over the item column.
        if (QWidget* handle = FSplitter->handle(1); handle && handle->geometry().right() >= FSide->x())
            QMetaObject::invokeMethod(FSplitter, [splitter = FSplitter] { splitter->setSizes(splitter->sizes()); },
                                      Qt::QueuedConnection);
        // These follow the splitter's placing, so that they work with the column's new width.
        ArrangeRows();
        FitEditorButtons();
        FitAddCard();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The handlers get the global position because ListRowAt maps it into the list itself.
        if (watched == FCustList->viewport())
            CustListMouseUp(mouse->button(), mouse->globalPosition().toPoint());
        else if (watched == FItems->viewport())
            ItemsMouseUp(mouse->button(), mouse->globalPosition().toPoint());
    }
    // The branches above only watch: the event goes on to the base, so the widgets still handle
    // their own resizes and clicks.
    return TEmbeddedPage::eventFilter(watched, event);
}

void TCustomersPage::Status(const QString& text, bool isError)
{
    // The page can be made without a status receiver; messages are then dropped.
    if (FStatus)
        FStatus(text, isError);
}

// ---- selection ---------------------------------------------------------------------------------

void TCustomersPage::SelectCustomer(const QString& key, const QString& name)
{
    // Choosing the same customer again keeps an open editor and the computer picked for a new
    // item; another customer drops both, while FCustKey still holds the old key.
    if (!SameTextAscii(key, FCustKey)) {
        CloseEditor();
        FNewAssetKey.clear();
        FNewAssetName.clear();
        SetComputerButton(FNewComp, QString());
    }
    // Copied before Redraw: a click passes references into FShownCust, and FillCustomers replaces
    // that list.
    FCustKey = key;
    FCustName = name;
    Redraw();
}

void TCustomersPage::Redraw()
{
    FillCustomers();
    RefreshHead();
    FillItems();
}

int TCustomersPage::ListRowAt(QListWidget* list, const QPoint& global) const
{
    // Returns -1 for a hidden list, for a point outside it and for the empty space below the last
    // row. The point can lie outside because a widget pressed with the mouse also gets the release
    // when the pointer has left it.
    if (!list || !list->isVisible())
        return -1;
    const QRect box(list->mapToGlobal(QPoint(0, 0)), list->size());
    if (!box.contains(global))
        return -1;
    const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(global));
    return index.isValid() ? index.row() : -1;
}

void TCustomersPage::CustListMouseUp(Qt::MouseButton button, const QPoint& global)
{
    if (button != Qt::LeftButton)
        return;
    const int row = ListRowAt(FCustList, global);
    if (row < 0)
        return;
    const int tag = FCustList->item(row)->data(crTag).toInt();
    // An empty key stands for all customers. Any other tag is checked against FShownCust, and one
    // outside it does nothing.
    if (tag == -1)
        SelectCustomer(QString(), QString());
    else if (tag >= 0 && tag < FShownCust.size())
        SelectCustomer(FShownCust.at(tag).Key, FShownCust.at(tag).Name);
}

QPoint TCustomersPage::CustomerRowPoint(int row, int x) const
{
    // The reverse of ListRowAt: a global point at the row's middle height, x unscaled units from
    // its left edge.
    const QRect r = FCustList->visualItemRect(FCustList->item(row));
    return FCustList->viewport()->mapToGlobal(QPoint(r.left() + ToPixels(x), r.center().y()));
}

// ---- the customer list -------------------------------------------------------------------------

TCustomersListState TCustomersPage::ListState() const
{
    // FillCustomers compares this state with the one a part was made for, so whatever influences
    // the rows belongs in it; an input left out would let outdated rows pass as current.
    TCustomersListState state;
    state.Server = FServerCustomers;
    state.Visits = VisitMarks(AllVisitItems());
    state.Search = FSearch->text();
    state.OnlyOpen = FOnlyOpen->isChecked();
    state.Selected = FCustKey;
    return state;
}

TCustomersListAsk TCustomersPage::ListAsk() const
{
    // Copying the rows is cheap, as QList shares the data until one side changes.
    return {ListState(), FCustRows};
}

void TCustomersPage::FillCustomers()
{
    // Any fill settles a waiting one, whoever called it.
    FListWaits = false;
    const TCustomersListState state = ListState();
    // Three cases follow: a part made for this very state gives its rows, a part made for another
    // state still gives its customers, and without a part they are read from the store's computers
    // here on the UI thread.
    const std::shared_ptr<const TCustomersListPart> part = FListPart ? FListPart() : nullptr;
    TCustomerRowsMade made;
    if (part && part->HasRows && part->State == state)
        made = {part->ShownCustomers, part->Rows};
    else
        made = MakeCustomerRows(part ? part->Customers : ComputerCustomers(ComputerStore().Computers()), state);
    FShownCust = std::move(made.Shown);
    // Remembered so that ComputersChanged can tell new branch tags on the same list from a new
    // list.
    FFilledFrom = ComputerStore().CurrentList();
    ShowCustomerRows(std::move(made.Rows));
}

void TCustomersPage::ShowCustomerRows(QList<TCustRow> rows)
{
    // A new list with the same customers (the usual new list) leaves the rows as they are;
    // rows the part made the same share the shown ones' data, so the comparison ends at once.
    if (rows == FCustRows && FCustList->count() == rows.size())
        return;
    FCustRows = std::move(rows);

    // Clearing the list loses the scroll position, so it is put back after the refill; a scroll
    // bar limits the value to its range, so a shorter list ends up at its bottom. Updates stay off
    // meanwhile, or the emptied list could flash.
    const int scroll = FCustList->verticalScrollBar()->value();
    FCustList->setUpdatesEnabled(false);
    FCustList->clear();
    for (const TCustRow& row : std::as_const(FCustRows)) {
        auto* item = new QListWidgetItem(row.Name);
        item->setData(crTag, row.Tag);
        item->setData(crBadge, row.Badge);
        item->setData(crBold, row.Bold);
        item->setData(crSelected, row.Selected);
        item->setToolTip(row.Hint);
        FCustList->addItem(item);
    }
    FCustList->setUpdatesEnabled(true);
    FCustList->verticalScrollBar()->setValue(scroll);
    FCustList->horizontalScrollBar()->setValue(0);
}

void TCustomersPage::ComputersChanged()
{
    // Branch tags read again change no customer, name or count of the list filled from.
    if (ComputerStore().BranchTagsChangedAt() && FFilledFrom == ComputerStore().CurrentList())
        return;
    // Nothing of the list shows while the page is hidden: it fills the list when shown.
    if (!isVisible()) {
        // Several new lists while the page is hidden cost one fill, made by showEvent.
        FListWaits = true;
        return;
    }
    FillCustomers();
}

void TCustomersPage::showEvent(QShowEvent* event)
{
    if (FListWaits)
        FillCustomers();
    TEmbeddedPage::showEvent(event);
}

void TCustomersPage::VisitItemsChanged()
{
    // An item deleted elsewhere closes its editor before the redraw, so no editor stays open for
    // an item that is gone. The found item itself is not used.
    TVisitItem item;
    if (!FEditId.isEmpty() && !FindVisitItem(FEditId, item))
        CloseEditor();
    Redraw();
}

// ---- showing --------------------------------------------------------------------------------------

void TCustomersPage::PageShown()
{
    // Items already read are kept; later changes come through the subscription.
    if (!VisitItemsReady())
        ReloadVisitItems();
    // The load answers later, so the redraw below still uses the server customers known so far,
    // and LoadServerCustomers fills the list again. Outside Server mode they are cleared first, so
    // that none of them remain in the rows.
    if (GetServerLink().Active)
        LoadServerCustomers();
    else
        FServerCustomers.clear();
    Redraw();
    // Without a selected customer the focus stays where it is, and the flag keeps an open editor
    // from losing it.
    if (!FCustKey.isEmpty())
        QueueFocus(FNewText, true);
}

void TCustomersPage::QueueFocus(QWidget* box, bool onlyWithoutEditor)
{
    // The focus is set one turn of the event loop later, when the page or the box may be gone or
    // hidden; the guarded pointers and the visibility test cover that. Exceptions are caught here
    // because Qt's event loop does not support them passing through.
    QPointer<QWidget> target(box);
    QPointer<TCustomersPage> self(this);
    QTimer::singleShot(0, this, [self, target, onlyWithoutEditor] {
        try {
            if (!self || !target || !target->isVisible() || (onlyWithoutEditor && !self->FEditId.isEmpty()))
                return;
            target->setFocus(Qt::OtherFocusReason);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Customers: focusing the box: ") + QString::fromUtf8(e.what()));
        }
    });
}

void TCustomersPage::ShowCustomer(const QString& key, const QString& name, const JsonValue* computer,
                                  const QString& itemId)
{
    // Has to come first: for another customer it clears the new item's computer, which would undo
    // the lines below. With the same customer and no computer given, the earlier choice stays.
    SelectCustomer(key, name);
    if (computer) {
        FNewAssetKey = AssetKeyOf(*computer);
        FNewAssetName = JStr(computer, u"name");
        SetComputerButton(FNewComp, FNewAssetName);
    }
    if (!itemId.isEmpty())
        OpenEditor(itemId);
    else
        QueueFocus(FNewText, false);
}

void TCustomersPage::LoadServerCustomers()
{
    QPointer<TCustomersPage> self(this);
    // The request function captures nothing of the page and works from its own copy of the server
    // link; the page is touched only in the answer's function.
    RunInBackground(
        FAlive,
        []() -> std::optional<JsonValue> {
            const TServerLink link = GetServerLink();
            TPelidorApi api(link.Url, link.Token);
            return api.Call(QStringLiteral("GET"), QStringLiteral("/api/v1/customers"));
        },
        [self](JsonValue* answer) {
            // Without a page there is nothing to fill, and without an answer the customers known
            // before stay.
            if (!self || !answer)
                return;
            self->FServerCustomers = CustomersFromServer(*answer);
            self->FillCustomers();
        },
        [](const QString& text, bool isError) {
            // A failed load goes to the log alone: the page shows no message and keeps the server
            // customers it had.
            if (isError)
                WriteLog(QStringLiteral("Customers: the server's customer list was not read: ") + text);
        });
}

}  // namespace pelidor
