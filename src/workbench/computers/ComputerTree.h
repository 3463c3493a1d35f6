#pragma once
// The rows of the Computers tree: computers grouped by customer or placed in the
// technician's branches, with group rows that open and close. Pure list work over the
// computer records; the page puts the rows into its list view.
//
// A page keeps a TTreeOrder per list and view: the records sorted once (for a new list,
// on the thread that prepared it: TreeListPart.h), with the customer groups marked and
// where each starts. At each keystroke only the shown computers are walked in that order
// (BuildTreeRowList), and with every computer shown the Customers view walks none; the
// rows hold list indexes, and a row's text is made when the list view asks for it
// (TreeRowText).

#include "platform/Json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pelidor {

class TBranchTree;
class TPlacementMemo;
class TComputerFilter;
class TComputerStore;
class TListSortKeys;
struct TFilterChip;
struct TSearchQuery;

// What the tree keeps between two builds of one window.
struct TTreeState {
    QStringList Toggled;            // sorted; group keys whose open state differs from the default
    bool LastBuildFiltered = false;
    int LastGroupBy = -1;           // the view of the last build; -1 before the first
    bool BranchDefaultOpen = false;
    int SelectedBranchId = 0;

    bool IsToggled(const QString& key) const;
    void Toggle(const QString& key);
    bool IsGroupOpen(const QString& key, bool defaultOpen) const { return IsToggled(key) != defaultOpen; }
    // Makes the branch's group open (with groups open by default: not toggled).
    void OpenBranchNode(int id);
    bool operator==(const TTreeState&) const = default;
};

struct TTreeInput {
    int View = 0;                    // 0 Customers, 1 Branches
    const JsonValue* Computers = nullptr;  // the store's "computers" array; null without a list
    std::vector<int> Shown;          // indexes into Computers of the shown records, list order
    bool AllShown = false;           // every object record is shown: Shown is not read
    bool Filtered = false;
    bool OnlyFavorites = false;
    bool HideEmptyBranches = false;
    // The Branches view: the branch tree, and the placements remembered for it (a memo of
    // the build's own when null).
    std::shared_ptr<const TBranchTree> Branches;
    TPlacementMemo* Placed = nullptr;
    std::function<QString(const JsonValue&)> RowText;  // the computer's row text
};

struct TTreeRows {
    QStringList Texts;
    QList<int> Ids;       // 0 for a group row
    QStringList Keys;     // empty for a computer row
    int Shown = 0;        // the number of shown computers
    QString CountLine;
    QSet<int> ShownIds;   // ids of every shown computer, inside closed groups too
};

// The object records of one list in the order of one view: by customer then name
// (Customers) or by name (Branches), a to z folded, list order between equal keys. Build
// it again when the list or the view changes, or when Holds says a changed record left
// its place.
class TTreeOrder {
public:
    // Over the list's sort keys (ComputerStore().SortKeys()).
    void Build(const JsonValue* computers, const TListSortKeys& keys, int view);
    // Keys the list for this order alone.
    void Build(const JsonValue* computers, int view);
    void Clear();
    bool IsBuilt() const { return FBuilt; }
    int View() const { return FView; }
    // Whether the record at the list index still sorts where it stands, in its group,
    // with its id.
    bool Holds(const JsonValue* computers, int index) const;
    // The list index of the computer with the id; -1 when none.
    int IndexOfId(int id) const;
    int Id(int index) const { return FIds[size_t(index)]; }

    std::vector<int> Order;   // list indexes of the object records, in order
    std::vector<int> Group;   // Customers: each place's group, counted from 0
    QStringList GroupKeys;    // Customers: "c:" and the customer key of each group
    std::vector<int> GroupFirst;  // Customers: the place of each group's first record, and Order's size

private:
    bool FBuilt = false;
    int FView = -1;
    std::vector<int> FIds;    // per list index: "id"; 0 for a non-object entry
    std::vector<int> FPlace;  // per list index: its place in Order; -1 for a non-object entry
};

// One row of the tree: a group (Item indexes Groups, Id 0) or a computer (Item is its
// list index), drawn Depth steps of eight blanks in.
struct TTreeRow {
    int Item = 0;
    int Id = 0;
    int Depth = 0;
    bool IsGroup = false;
    bool operator==(const TTreeRow&) const = default;
};

struct TTreeGroupRow {
    QString Name;
    QString Key;
    int Count = 0;
    bool Open = false;
    bool Selected = false;
    bool operator==(const TTreeGroupRow&) const = default;
};

struct TTreeRowList {
    std::vector<TTreeRow> Rows;
    std::vector<TTreeGroupRow> Groups;
    std::vector<char> ShownMask;  // per list index: shown, inside closed groups too; empty when AllShown
    bool AllShown = false;        // every object record of the list is shown
    int Shown = 0;
    QString CountLine;

    int Count() const { return int(Rows.size()); }
    // 0 for a group row.
    int Id(int row) const { return Rows[size_t(row)].Id; }
    // Empty for a computer row.
    QString Key(int row) const;
    // The first row of the computer with the id; -1 when none.
    int RowOfId(int id) const;
    // Whether the computer with the id is shown; order: the one the rows were built over.
    bool IsShown(const TTreeOrder& order, int id) const;
    // The same rows, groups and count line: a view showing one shows the other, each row
    // at the same list index (the records behind the rows may differ).
    bool operator==(const TTreeRowList&) const = default;
};

// The rows over a kept order (built for input.View); input.Computers must be the list the
// order was built from. With every computer shown (input.AllShown) the Customers view's
// rows cost the groups and the rows of open groups alone: the order knows its groups. Empties the toggles when the view or the filtered state changed
// since the last build, and records this build's view, filtered state and branch default.
TTreeRowList BuildTreeRowList(TTreeState& state, const TTreeOrder& order, const TTreeInput& input);
// The row's text; rowText gives a computer's own text (ComputerRowText).
QString TreeRowText(const TTreeRowList& rows, int row, const JsonValue* computers,
                    const std::function<QString(const JsonValue&)>& rowText);

// The rows with their texts, ids and keys in one go, sorting the list for this build only.
TTreeRows BuildTreeRows(TTreeState& state, const TTreeInput& input);

// Per list index of the filter's list: whether the computer is a favourite. A page keeps
// it while "Only favorites" is ticked and sets one entry again when one computer changed.
std::vector<char> FavoriteMask(const TComputerFilter& filter);
// The list indexes of the computers that pass the search and the chips and, given a
// favourite mask, are favourites; list order.
std::vector<int> ShownComputers(TComputerFilter& filter, const TSearchQuery& query, const QList<TFilterChip>& chips,
                                const std::vector<char>* favorites);

// The key of a customer group: "c:" and the customer with a to z in upper case, so that
// one customer written in two cases is one group.
QString CustomerGroupKey(const QString& customer);

// "%s   [%s]": the name and the status, with "★ " in front for a favourite.
QString ComputerRowText(const JsonValue& record, bool favorite);

// The count line under the list.
QString TreeCountLine(bool hasList, int total, int shown, bool filtered, bool onlyFavorites);

// The id of the computer found by asset key (main or further key, any case) or, when no
// key matches, by a name that exactly one computer has (any case); 0 when none.
int FindComputerId(const JsonValue* computers, const QString& key, const QString& name);
// The id of the first computer whose name (any case), "syncro_id" or "id" is the trimmed
// text; 0 when none.
int ComputerIdFromText(const JsonValue* computers, const QString& text);

}  // namespace pelidor
