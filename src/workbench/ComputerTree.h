#pragma once
// The rows of the Computers tree: computers grouped by customer or placed in the
// technician's branches, with group rows that open and close. Pure list work over the
// computer records; the page puts the rows into its list view.

#include "platform/Json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace pelidor {

class TBranchDb;
class TComputerStore;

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
};

struct TTreeInput {
    int View = 0;                    // 0 Customers, 1 Branches
    const JsonValue* Computers = nullptr;  // the store's "computers" array; null without a list
    std::vector<int> Shown;          // indexes into Computers of the shown records, list order
    bool Filtered = false;
    bool OnlyFavorites = false;
    bool HideEmptyBranches = false;
    TBranchDb* Branches = nullptr;   // needed for the Branches view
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

// Builds the rows; empties the toggles when the view or the filtered state changed since
// the last build, and records this build's view, filtered state and branch default.
TTreeRows BuildTreeRows(TTreeState& state, const TTreeInput& input);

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
