#pragma once
// The Customers page: at the left every customer of the provider (from the computer list,
// in Server mode the server's customer list, and the customers that Next-visit items
// name) with the number of open items, a search box and "Only customers with open
// items"; at the right the Next-visit items of the picked customer (or the open items of
// all customers) with the add card, the item list and the item editor.
//
// The rules live in CustomersPageRules.h; this class draws them and runs the clicks. The
// left column and the life cycle are in CustomersPage.cpp, the item column and the
// editor in CustomersPageItems.cpp. The selection lives only as long as the page and
// survives page switches and data refreshes. UI thread only: the customer rows of a new
// list come made with the list on the preparing thread (CustomersListPart.h), and a page
// hidden when a new list comes fills its list when it is shown again.

#include "app/EmbeddedPages.h"
#include "app/menus/PopupMenu.h"
#include "computers/ComputerStore.h"
#include "core/Async.h"
#include "workbench/customers/CustomersListPart.h"
#include "workbench/customers/CustomersPageRules.h"

#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QFont>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;

namespace pelidor {

class THoverHelper;

// The menu callback: captions with their actions (a missing action is a disabled row) at
// a point on the screen.
using TCustomersMenuProc = std::function<void(const QStringList& captions, const TMenuActions& actions,
                                              const QPoint& globalAt)>;

class TCustomersPage : public TEmbeddedPage {
public:
    TCustomersPage(QWidget* parent, TStatusProc status, TCustomersMenuProc menu);
    ~TCustomersPage() override;

    void RegisterHover(THoverHelper& hover) override;
    // The page became the visible page.
    void PageShown() override;
    // A right press at a point on the screen: true when it opened an item's menu.
    bool RightClickAt(const QPoint& global) override;
    // Selects a customer from outside; the computer (may be null) goes into the new item,
    // a non-empty item id opens that item in the editor.
    void ShowCustomer(const QString& key, const QString& name, const JsonValue* computer,
                      const QString& itemId) override;
    // A whole new computer list: the customer list is filled again; not when the store
    // tells of branch tags read again in the list it was filled from (they change no row).
    // A hidden page fills it when it is shown again.
    void ComputersChanged();
    // The page's part of the shown computer list (CustomersListPart.h), or nullptr when
    // there is none for it: the page counts the list's customers itself.
    using TListPartSource = std::function<std::shared_ptr<const TCustomersListPart>()>;
    void SetListPart(TListPartSource source) { FListPart = std::move(source); }
    // What the rows of a new list depend on now, with the rows shown (for the part's maker).
    TCustomersListAsk ListAsk() const;

    // Mouse releases of the two lists (a point on the screen); the lists' viewports
    // forward theirs here.
    void CustListMouseUp(Qt::MouseButton button, const QPoint& global);
    void ItemsMouseUp(Qt::MouseButton button, const QPoint& global);

    // ---- what is shown (for the window and for tests)
    const QString& CustomerKey() const { return FCustKey; }
    const QList<TCustEntry>& ShownCustomers() const { return FShownCust; }
    const QList<TCustRow>& CustomerRowsShown() const { return FCustRows; }
    const QList<TVisitItem>& ShownItems() const { return FShownItems; }
    const QString& EditId() const { return FEditId; }
    QString NewComputerKey() const { return FNewAssetKey; }
    // The screen point at x (units) in the middle of a row of a list.
    QPoint CustomerRowPoint(int row, int x) const;
    QPoint ItemRowPoint(int row, int x) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TCustomersPageAccess;  // tests

    TListPartSource FListPart;
    bool FListWaits = false;  // a new list came while the page was hidden

    // ---- the left column and the cycle (CustomersPage.cpp)
    void BuildCustomerSide(QWidget* side);
    void SelectCustomer(const QString& key, const QString& name);
    void Redraw();
    void FillCustomers();
    TCustomersListState ListState() const;
    void ShowCustomerRows(QList<TCustRow> rows);
    void LoadServerCustomers();
    void VisitItemsChanged();
    void QueueFocus(QWidget* box, bool onlyWithoutEditor);
    int ListRowAt(QListWidget* list, const QPoint& global) const;

    // ---- the item column (CustomersPageItems.cpp)
    void BuildItemsSide(QWidget* side);
    void BuildEditor(QWidget* side);
    // Below this width (units) the item column puts the add row and the editor's day on
    // rows of their own.
    static constexpr int kNarrowColumn = 640;
    // The customer list's least width (units): a name of about twenty letters shows whole
    // beside the open-items count; longer ones are cut short with "…". A page narrower than
    // both columns' least widths scrolls sideways.
    static constexpr int kListLeast = 200;
    // The item column's least width (units): its title buttons and the add row.
    static constexpr int kItemsLeast = 260;
    // The editor's height there (two more rows, a lower notes box) and in a wide column
    // (units): its rows, with no gap above its buttons.
    static int EditorHeight(bool narrow) { return narrow ? 288 : 250; }
    // With the buttons on two rows (a column too narrow for all four in one row).
    int EditorNeeds() const { return EditorHeight(FNarrow) + (FEdButtonRows > 0 ? 36 : 0); }
    // The title box: the title, the count and the two buttons in one row, or each on a row
    // of its own in a narrow column, so the title and the count stay whole.
    static int TitleBoxHeight(bool narrow) { return narrow ? 86 : 34; }
    // The add card: its rows in a wide or a narrow column. In a column too narrow even for
    // that (zoomed far in, FTight), Add stands beside the person instead of the computer,
    // and "Show done" keeps only its caption's width.
    int AddCardHeight() const { return FNarrow ? 142 : 74; }
    void ArrangeRows();
    // Close at the right of Save, Done and Remove where the four fit in one row, else under
    // them, and Remove beside it where not even three fit.
    void FitEditorButtons();
    void FitAddCard();
    // The editor's room: its whole height, or what the column leaves under the title and
    // two rows of the list, the rest scrolled.
    void FitEditRoom();
    QPushButton* AddEditorButton(QWidget* row, const QString& caption, const QString& hint);
    void RefreshHead();
    void FillItems();
    void ItemMenu(const TVisitItem& item, const QPoint& global);
    void OpenEditor(const QString& id);
    void CloseEditor();
    void AddClick();
    void PickComputer(QPushButton* button, const std::function<void(const QString& key, const QString& name)>& pick);
    void OpenComputer(const QString& assetKey, const QString& assetName, bool onPage);
    void SetComputerButton(QPushButton* button, const QString& name);
    void UpdateOpenButton();
    void CopyListClick();
    void EdSaveClick();
    void EdDoneClick();
    void EdRemoveClick();
    void EdCloseClick();
    void Status(const QString& text, bool isError);

    IAlivePtr FAlive;
    TStatusProc FStatus;
    TCustomersMenuProc FMenu;
    qint32 FListener = 0;
    QLineEdit* FSearch = nullptr;
    QCheckBox* FOnlyOpen = nullptr;
    QListWidget* FCustList = nullptr;
    QList<TCustEntry> FShownCust;
    QList<TCustRow> FCustRows;
    TListId FFilledFrom;  // the computer list the customer list was filled from
    QList<TCustEntry> FServerCustomers;
    QString FCustKey;
    QString FCustName;
    QLabel* FTitle = nullptr;
    QLabel* FCount = nullptr;
    QPushButton* FCopyBtn = nullptr;
    QPushButton* FDoneBtn = nullptr;
    QWidget* FAddCard = nullptr;
    QWidget* FAddRow = nullptr;
    QLabel* FListHead = nullptr;
    QLineEdit* FNewText = nullptr;
    QLineEdit* FNewPerson = nullptr;
    QPushButton* FNewComp = nullptr;
    QString FNewAssetKey;
    QString FNewAssetName;
    QPushButton* FAddBtn = nullptr;
    QGridLayout* FAddGrid = nullptr;
    QGridLayout* FTitleGrid = nullptr;
    QHBoxLayout* FTitleButtons = nullptr;
    bool FArranged = false;
    bool FNarrow = false;
    bool FTight = false;
    int FDoneUnits = 0;  // "Show done"'s own width, with room for a count
    int FEdButtonRows = 0;  // 0: one row; 1: Close under the others; 2: two and two
    QSplitter* FSplitter = nullptr;
    bool FSplitPlaced = false;
    QLabel* FNote = nullptr;
    QListWidget* FItems = nullptr;
    QList<TVisitItem> FShownItems;
    QWidget* FSide = nullptr;         // the item column
    QScrollArea* FEditRoom = nullptr;  // holds the editor; scrolls it in a column too short for it
    QWidget* FEditBox = nullptr;
    QString FEditId;
    QLineEdit* FEdTitle = nullptr;
    QLineEdit* FEdPerson = nullptr;
    QPushButton* FEdComp = nullptr;
    QPushButton* FEdOpenComp = nullptr;
    QString FEdAssetKey;
    QString FEdAssetName;
    QLineEdit* FEdNotBefore = nullptr;
    QLabel* FEdDayLabel = nullptr;
    QHBoxLayout* FEdWhomRow = nullptr;
    QHBoxLayout* FEdDayRow = nullptr;
    QHBoxLayout* FEdCompRow = nullptr;
    QWidget* FEdButtons = nullptr;
    QPlainTextEdit* FEdNotes = nullptr;
    QLineEdit* FEdDoneNote = nullptr;
    QLabel* FEdInfo = nullptr;
    QPushButton* FEdSave = nullptr;
    QPushButton* FEdDone = nullptr;
    QPushButton* FEdRemove = nullptr;
    QPushButton* FEdClose = nullptr;
};

// The font of the lists' painted rows: size in units, at the zoom now shown.
QFont RowFont(const QFont& base, double size, bool bold, bool underline = false);

// Registers the page's factory for the main window's Customers tab and points the
// Next-visit and work-part hooks at the main window's pages (CustomersPageHooks.cpp).
void InstallCustomersPage();

}  // namespace pelidor
