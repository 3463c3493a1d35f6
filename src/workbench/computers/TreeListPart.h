#pragma once
// The Computers page's part of a new list (TMainFormParts::ListParts): the list's order
// for each tree view, sorted on the thread that prepares the list, and the rows the page
// shows in its state (a tree view's rows, or the table's order and rows, shared with the
// table rather than copied), so that showing the list on the UI thread only takes them.
// The maker runs on the UI thread when the window
// asks for a list and copies the page's state of that moment (TTreeListState) into the
// work, with the branch tree's copy of that moment for the Branches view
// (TBranchDb::Tree); MakeTreeListPart runs on the preparing thread and only reads the
// prepared records, their sort keys and those copies. The orders read names and customers
// alone, so a page may take them while the list is shown and only branch tags were read
// again since (TPageWindow::ListPartOfAnyBranchTags); the rows hold only while the list
// is as shown (TPageWindow::ListPart) and the page's state, branch tree included, is still
// the copy's. Rows made the same as those the page shows are handed back as the page's own
// (TTreeListAsk::TreeRowsShown, TableRowsShown), so that the page sees at once that it shows
// them already.

#include "app/PageWindow.h"
#include "computers/BranchDb.h"
#include "computers/ComputerFilter.h"
#include "core/Settings.h"
#include "workbench/computers/ComputerTree.h"
#include "workbench/computers/ComputersShortcut.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace pelidor {

struct TMainFormParts;

// What the Computers page's rows of a list depend on besides the list.
struct TTreeListState {
    TComputersState Page;      // the view, the search, the chips, "Only favorites", the table's sort
    int FilterGeneration = 0;  // counts the page's changes of search areas and health settings
    TTreeState Tree;
    // The Branches view: the "hide empty branches" setting and the branch tree the rows
    // are placed in (the same copy while no branch changed); else false and null.
    bool HideEmptyBranches = false;
    std::shared_ptr<const TBranchTree> Branches;
    bool operator==(const TTreeListState&) const = default;
};

// What the work reads besides the list: the state, and copies of what the filter and the
// sort read elsewhere on the UI thread.
struct TTreeListAsk {
    TTreeListState State;
    QStringList Favorites;  // the favourite keys, sorted as the store keeps them
    std::optional<TAppSettings> Health;
    QDateTime Now;
    // The table's rows shown now: rows made the same are handed back as these, so that the
    // table sees at once that it shows them already.
    std::shared_ptr<const std::vector<int>> TableRowsShown;
    // The same for the tree views' rows shown now.
    std::shared_ptr<const TTreeRowList> TreeRowsShown;
};

struct TTreeListPart : TListPart {
    std::shared_ptr<const TTreeOrder> Orders[2];  // the Customers view's, the Branches view's
    // Made for State when the maker asked with the page's state; else only the orders.
    bool HasRows = false;
    TTreeListState State;
    std::vector<int> Shown;        // the shown list indexes, list order
    std::vector<char> Favorites;   // per list index, while "Only favorites" is ticked
    // The tree views: their rows (the ask's TreeRowsShown when made the same), and the
    // tree's state after building them.
    std::shared_ptr<const TTreeRowList> Rows;
    TTreeState TreeAfter;
    // The table: the list sorted by the state's column, and the shown rows in that order
    // (shared with the table that shows them).
    std::shared_ptr<const std::vector<int>> TableOrder;
    std::shared_ptr<const std::vector<int>> TableRows;
};

// The name the part is kept under.
extern const QString kTreeListPart;

// Any thread: both orders of the list, over its sort keys, and the rows for the ask.
std::shared_ptr<const TListPart> MakeTreeListPart(const JsonValue* computers, const TListSortKeys& keys,
                                                  const TTreeListAsk* ask = nullptr);
// Registers the part's maker; InstallWorkbench calls it (through InstallComputersSeams).
void InstallTreeListPart(TMainFormParts& parts);

}  // namespace pelidor
