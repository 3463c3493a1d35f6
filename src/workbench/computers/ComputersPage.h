#pragma once
// The Computers page of a window: the toolbar with the three views, the search box
// and its buttons, the filter pickers and chip rows, the help line, the computer list
// (a tree grouped by customer or by branch), the count line, and the detail panel at
// the right behind a splitter. The page never changes the computer store; it follows
// it. UI thread; a new list brings the tree's orders sorted with it (TreeListPart.h), and
// branch tags read again keep them, so showing either only walks the kept orders; an
// unfiltered tree takes its customer groups from the kept order and walks only the open
// groups' rows. A new list also brings the rows the page shows, in every view (the
// Branches view's placed in a copy of the branch tree), taken while the page's state and
// that tree are still those they were made for; rows made the same as those shown (compared
// where they are made) stay in the view, which only draws them again, in one turn of the
// page's own after the store's notice (one for any lists shown before it); the room of the list
// is fitted again only where the first row's height may change. The old list's search filter
// is let go of on the thread pool with the old list, once the UI thread has settled on the
// new one. Behind another page of the main window the page
// builds nothing on a change of the list: it notes it and builds when it is shown again.

#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "workbench/computers/ComputerTree.h"
#include "workbench/computers/ComputersShortcut.h"
#include "workbench/computers/FilterChips.h"
#include "workbench/computers/ShortcutSave.h"
#include "workbench/computers/TreeListPart.h"
#include "workbench/TodayGo.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QHBoxLayout;
class QKeyEvent;
class QResizeEvent;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QSplitter;
class QTimer;

namespace pelidor {

class TPageWindow;
class TComputersTable;
class TBranchBar;
class TDetailPanel;
class TTreeModel;

// The views of the Computers page, as kept in the setting ComputerView.
enum TComputerView { cvCustomers = 0, cvBranches = 1, cvTable = 2 };

class TComputersPage : public QWidget {
public:
    // Adds the page's tab and body to the window and builds the page.
    static TComputersPage* Build(TPageWindow& form);

    TPageWindow& Form() const { return FForm; }
    int ViewIndex() const { return FViewIndex; }

    // ---- the toolbar and the search ------------------------------------------------
    void ViewButtonClick(int view);
    void SearchTyping();
    void SearchTimerTick();
    // Enter rebuilds at once, Esc empties the search; true when the key was taken.
    bool SearchKeyDown(QKeyEvent* event);
    void ClearSearchClick();
    // A printable key typed into the window while no text box has the focus goes to the
    // end of the search; true when taken.
    bool TypeIntoSearch(QKeyEvent* event);
    void KeepDetailWidth();

    // ---- the list ----------------------------------------------------------------------
    // The window's listener on the computer store: 0 for a whole new list, else the id of
    // the one computer that changed.
    void StoreChanged(int id);
    void BuildTree();
    // The rows kept through a build (of the tree, or of the table) are drawn again: at
    // once, or, while a new list is shown, after the store's notice in one later turn of
    // the page's own, with those of any other list shown before it.
    void RedrawKeptRows(bool table);
    // The page came to the front: a build left while it was behind runs now.
    void PageShown();
    // A build was left while the page was behind another page.
    bool BuildWaiting() const { return FBuildWaiting; }
    // How many search filters the UI thread built (not made with their list).
    int FiltersBuiltHere() const { return FFiltersBuiltHere; }
    int RowIndexOfId(int id) const;
    QString ComputerRowText(const JsonValue& record);
    void TreeChange();
    void TreeItemClick(int row);
    // The list of the shown computers must be worked out again (search areas or health
    // settings changed).
    void InvalidateFilter()
    {
        FFilterDirty = true;
        ++FFilterGeneration;
    }
    // The state the rows depend on, and what a list asked for now takes along with it.
    TTreeListState ListState() const;
    TTreeListAsk ListAsk() const;
    // A search text parsed as the list reads it; the last one parsed is kept with its text,
    // so that a list shown under the same search does not parse it again.
    const TSearchQuery& QueryOf(const QString& text) const;

    // Opens this page for a Today card or row: search and chips cleared, the target's
    // chip set, the computer shown in the detail panel when id is not 0.
    void ShowComputersFor(TTodayGo go, int id);
    void ShowComputerWindow(int id);
    // "Show Syncro fields" of the Settings page for the computer named there (its name,
    // RMM id or own id), once the page's boxes are applied; empty text: the detail panel's computer.
    void ShowSyncroFieldsFor(const QString& computerText);
    void UpdateComputersHeader();
    // A pop-out's copy of another page's view (ComputersViewCopy.cpp): chips, toggled groups,
    // sort, search areas, "Only favorites", search text, view and the detail panel's
    // computer, then one rebuild; no change handler runs and nothing is saved.
    void CopyViewFrom(TComputersPage& origin);

    // ---- the filter chips --------------------------------------------------------------
    QList<TFilterChip>& Chips() { return FChips; }
    void LoadChips();
    void SaveChips();
    void FillChipBar();
    void HidePickPanel();

    // ---- search areas, the pick panel and the chip rows (SearchAreas.cpp, PickPanel.cpp,
    // ChipBar.cpp) --------------------------------------------------------------------
    // The Search-in button's click: shows the panel, or hides it when it is shown.
    void ShowAreaPanel();
    // Hides the panel; an empty set then becomes Name and Hostname.
    void HideAreaPanel();
    // A left press at a point of the shown panel (its own coordinates).
    void AreaPanelClickAt(const QPoint& point);
    // The window's press rules for the pick and Search-in panels (a global point): a press
    // outside the pick panel and its edits hides it; one inside the Search-in panel is the
    // panel's own (true; a left one goes to AreaPanelClickAt), one outside it and its
    // button hides it.
    bool PanelsPress(Qt::MouseButton button, const QPoint& global);
    // The one way the areas change: stored, the button's caption, the list rebuilt queued.
    void SetSearchAreas(TSearchAreas areas);
    void UpdateAreaButton();
    bool AreaPanelShown() const;
    void ShowPickPanel(TFilterKind kind);
    void FillPickList();
    void PickChip(const QString& value, TChipMatch match);
    bool PickPanelShown() const;
    TFilterKind PickKind() const { return FPickKind; }
    void LayOutChips();
    void ChipTickChange(int index, bool on);
    // Both run queued: a pill is never deleted inside its own click.
    void ChipRemoveClick(int index);
    void ClearFiltersClick();
    QPushButton* AreaButton() const { return FAreaButton; }
    QWidget* AreaPanel() const { return FAreaPanel; }
    QList<QLineEdit*> PickEdits() const { return FPickEdits; }
    QWidget* PickPanel() const { return FPickPanel; }
    QListWidget* PickList() const { return FPickList; }
    QWidget* ChipBox() const { return FChipBox; }
    QWidget* ChipHolder() const { return FChipHolder; }

    // ---- Computers shortcuts (ShortcutOpen.cpp, ShortcutSave.cpp) ------------------------
    TComputersState ShortcutState() const;
    QString ComputersShortcutJson() const;
    QString ShortcutSummary() const;
    // Nothing is saved to the settings; the list is built when the store has data, and
    // the first build with data reports the gaps.
    void ApplyComputersShortcut(const QString& filterJson, const QString& name);
    void ReportShortcutGaps();
    bool ShortcutCheckDue() const { return FShortcutCheck; }
    QString ShortcutName() const { return FShortcutName; }
    int ShortcutUnknown() const { return FShortcutUnknown; }
    // "Save to collection": the picker at the sender's bottom-left corner.
    void SaveFilterClick(QWidget* sender);
    void ShowSavePicker();
    // Asks for the name, then saves into the collection (id) or a new one (name).
    void SaveFilterTo(const QString& collectionId, const QString& newCollection);
    void ShowCompAsk(const QString& question, const QString& text, std::function<void(const QString& text)> action);
    void BuildCompAsk();
    const TShortcutTargets& PickTargets() const { return FPickTargets; }
    QPushButton* SaveFilterButton() const { return FSaveFilterBtn; }

    // ---- parts, for the window and the tests --------------------------------------------
    TDetailPanel* Detail() const { return FDetail; }
    TBranchBar* BranchBar() const { return FBranchBar; }
    QLineEdit* Search() const { return FSearch; }
    QCheckBox* OnlyFav() const { return FOnlyFav; }
    QListView* List() const { return FList; }
    TTreeModel* Model() const { return FModel; }
    TComputersTable* Table() const { return FTable; }
    QLabel* CountLabel() const { return FCountLabel; }
    QTimer* SearchTimer() const { return FSearchTimer; }
    QList<QPushButton*> ViewButtons() const { return FViewButtons; }
    TTreeState& TreeState() { return FTree; }
    // Each row's computer id (0 for a group) and group key (empty for a computer).
    QList<int> RowIds() const;
    QStringList RowKeys() const;
    TSearchAreas Areas() const { return FAreas; }
    // How many full rebuilds of the list have run (the tests count them).
    int BuildCount() const { return FBuildCount; }
    // The kept order of a tree view; nullptr while none is kept.
    const TTreeOrder* KeptOrder(int view) const { return FOrders[view == cvBranches ? 1 : 0].get(); }

    // The list shows at least this many rows before the help line takes room, and keeps
    // this width (units) before the detail panel gives up its own.
    static constexpr int ListLeastRows = 12;
    static constexpr int ListLeastWidth = 220;
    QLabel* HelpLine() const { return FHelpLine; }
    QPushButton* HelpButton() const { return FHelpBtn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TComputersPage(TPageWindow& form, QWidget* parent);
    void BuildParts();
    void BuildToolbar();
    void BuildFilterRow();
    void ArrangeToolbar();
    void FitMovingControls();
    void SetMovingIcons(bool on);
    void SplitMovingControls(int split);
    void FitMovingRow(int from, int to, int room);
    void FitDetailWidth();
    void FitListRoom();
    // The height of the list's first row, as its style gives it.
    int ListRowHeight();
    // Whether the first row's text or the list's font differs from those ListRowHeight
    // last asked the style for.
    bool RowHeightMayChange() const;
    void EnsureFilter();
    // kept: the rows were kept through the build rather than reset.
    void ShowTreeSelection(int detailId, bool detailShown, int scroll, bool kept = false);
    // The kept order of the current list for the view: taken from the list's part (the one
    // given, else the one the window keeps) or sorted when missing.
    const TTreeOrder& OrderFor(int view, const TTreeListPart* part = nullptr);
    QString RowText(int row) const;
    // Keeps the sorted orders and the favourites in step with a store change; tagsOnly:
    // only branch tags were read again (TComputerStore::BranchTagsChangedAt).
    void KeepListStateInStep(int id, bool tagsOnly);

    TPageWindow& FForm;
    QLabel* FComputersHeader = nullptr;
    int FViewIndex = 0;
    QList<QPushButton*> FViewButtons;
    QLineEdit* FSearch = nullptr;
    QTimer* FSearchTimer = nullptr;
    QCheckBox* FOnlyFav = nullptr;
    QPushButton* FAreaButton = nullptr;
    QPushButton* FSaveFilterBtn = nullptr;
    QPushButton* FClearBtn = nullptr;
    QPushButton* FHelpBtn = nullptr;
    QLabel* FHelpLine = nullptr;
    QWidget* FHelpGap = nullptr;
    QString FHelpHint;
    bool FFittingRoom = false;
    int FRowHeight = -1;  // ListRowHeight for FRowHeightText in FRowHeightFont; -1: ask again
    QString FRowHeightText;
    QFont FRowHeightFont;
    int FHelpHeight = 0;  // the help line's height at FHelpHeightWidth in FHelpHeightFont
    int FHelpHeightWidth = -1;
    QString FHelpHeightFont;
    QPushButton* FComputersReloadBtn = nullptr;
    QWidget* FCompBar = nullptr;
    QWidget* FCompBar2 = nullptr;
    QWidget* FCompBar3 = nullptr;  // the moving controls that do not fit in the second row
    int FCompSplit = 0;            // the first of them in the third row
    QList<QWidget*> FCompFixed;
    QList<QWidget*> FCompMoving;
    bool FCompWrapped = false;
    bool FCompBare = false;  // the moving buttons show no icons, for want of room
    QWidget* FFilterBar = nullptr;
    QList<QLineEdit*> FPickEdits;
    QWidget* FChipBox = nullptr;
    QListView* FList = nullptr;
    TTreeModel* FModel = nullptr;
    QWidget* FTableArea = nullptr;
    TComputersTable* FTable = nullptr;
    QLabel* FCountLabel = nullptr;
    TDetailPanel* FDetail = nullptr;
    QSplitter* FSplitter = nullptr;
    TBranchBar* FBranchBar = nullptr;

    QList<TFilterChip> FChips;
    QList<TFilterChip> FHeaderChips;  // the chips the header was last written for
    bool FHeaderChipsKept = false;
    TSearchAreas FAreas = AllSearchAreas;
    // Search areas, the pick panel and the chip rows.
    void WireFilters();
    void PickEditEnter(QLineEdit* edit);
    void PickEditTyping(QLineEdit* edit);
    bool PickEditKeyDown(QLineEdit* edit, int key);
    void LayOutFilterRow();
    void PlaceOverlays();
    QWidget* FAreaPanel = nullptr;
    QList<QWidget*> FAreaBoxes;
    QList<QWidget*> FAreaButtons;
    QWidget* FPickPanel = nullptr;
    QListWidget* FPickList = nullptr;
    TFilterKind FPickKind = TFilterKind::fkCustomer;
    TPickValues FPickValues;
    QList<TChipPickRow> FPickRows;
    bool FPickBusy = false;
    QWidget* FChipHolder = nullptr;
    bool FLayingOutChips = false;
    bool FLayingOutFilters = false;
    TTreeState FTree;
    // The shortcut the window shows, and the save picker's collections and place.
    QString FShortcutName;
    int FShortcutUnknown = 0;
    bool FShortcutCheck = false;
    TShortcutTargets FPickTargets;
    QPointF FPickAt;
    // The sorted orders of the current list (Customers, Branches), shared with the list's
    // part they may come from, and the shown rows.
    std::shared_ptr<const TTreeOrder> FOrders[2];
    TListId FOrdersFor;
    std::shared_ptr<const TTreeRowList> FRows = std::make_shared<const TTreeRowList>();
    // The Branches view's placements, remembered for the branch tree they were made in.
    std::shared_ptr<const TBranchTree> FPlacedTree;
    TPlacementMemo FPlaced;
    // Favourites of the kept filter's list, made when "Only favorites" is first ticked.
    std::vector<char> FFavorites;
    bool FFavoritesKept = false;
    TListId FFavoritesFor;
    int FLastClickId = 0;
    qint64 FLastClickAt = 0;

    // The search text QueryOf last parsed, and its query.
    mutable QString FQueryText;
    mutable TSearchQuery FQuery;
    mutable bool FQueryKept = false;
    // The kept filter of the current list.
    TComputerFilter FFilter;
    TListId FFilterFor;
    bool FFilterDirty = true;
    int FFilterGeneration = 0;
    // Rows of the kept filter whose branch tags were read again since; taken by EnsureFilter.
    std::vector<int> FTagRows;
    int FBuildCount = 0;
    bool FFilling = false;
    bool FNewList = false;  // the rebuild shows a whole new list in the same state
    // The kept rows to draw again in the turn after the store's notice.
    QTimer* FRedrawTimer = nullptr;
    bool FRedrawList = false;
    bool FRedrawTable = false;
    bool FBuildWaiting = false;  // the list changed while the page was behind another page
    int FFiltersBuiltHere = 0;
};

}  // namespace pelidor
