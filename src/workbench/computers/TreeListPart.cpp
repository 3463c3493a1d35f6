/*
 * Prepares the Computers page's rows away from the UI thread. InstallTreeListPart registers a
 * maker that copies the page's state into an ask and returns work owning that copy. The work calls
 * MakeTreeListPart, which sorts one order per tree view and then, given an ask, has MakeRows
 * filter the computers and build either table rows or tree rows. MakeRows depends on the orders
 * being there already. Rows equal to those on show are returned as the page's own pointer, so a
 * pointer comparison is enough to see that nothing changed.
 */
#include "workbench/computers/TreeListPart.h"

#include "app/MainFormParts.h"
#include "computers/ComputerStore.h"
#include "computers/HealthFindings.h"
#include "computers/SortKeys.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "workbench/Workbench.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTable.h"

#include <algorithm>

namespace pelidor {

const QString kTreeListPart = QStringLiteral("computer tree");

namespace {

// A binary search, so favorites must be sorted by the same CompareTextAscii that is used here; in
// a list sorted otherwise a key that is present could be missed.
bool IsFavoriteKey(const QStringList& favorites, const QString& key)
{
    const auto it = std::lower_bound(favorites.cbegin(), favorites.cend(), key,
                                     [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
    return it != favorites.cend() && CompareTextAscii(*it, key) == 0;
}

// The rows of the ask's state: the shown computers, and a tree view's rows or the table's
// order. The Branches view places computers in the copy of the branch tree taken with the
// ask.
void MakeRows(TTreeListPart& part, const JsonValue* computers, const TListSortKeys& keys, const TTreeListAsk& ask)
{
    const TComputersState& state = ask.State.Page;
    const TSearchQuery query = ParseSearchQuery(state.Search, true);
    const bool filtered = state.OnlyFavorites || !query.IsEmpty() || AnyChipActive(state.Chips);
    const bool table = state.View == cvTable;
    const bool branches = state.View == cvBranches && ask.State.Branches;
    // Without a list HasRows stays false, and the part carries the orders alone.
    if (!computers)
        return;
    const int count = computers->Count();
    // The table's sort callback below indexes this vector by list index, so it is filled for that
    // column even when the favorites do not filter.
    const bool favoritesRead = state.OnlyFavorites || (table && state.SortCol == 12);
    std::vector<char> favorites;
    if (favoritesRead) {
        favorites.assign(size_t(count), 0);
        for (int i = 0; i < count; ++i)
            favorites[size_t(i)] = computers->At(i).IsObject()
                                   && IsFavoriteKey(ask.Favorites, TComputerStore::FavoriteKeyOf(computers->At(i)));
    }
    if (filtered || table) {
        // The Problem chips' findings read the settings copied with the ask; the search texts
        // are only made where there is a search.
        const THealthSettingsScope health(ask.Health ? &*ask.Health : nullptr);
        TComputerFilter filter;
        filter.Build(computers, query.IsEmpty() ? TSearchAreas() : state.Areas);
        part.Shown = ShownComputers(filter, query, state.Chips, state.OnlyFavorites ? &favorites : nullptr);
    }
    // A vector read for the sort alone is not handed on.
    if (state.OnlyFavorites)
        part.Favorites = favorites;
    part.State = ask.State;
    part.HasRows = true;
    if (table) {
        // A column outside 0 to TableColumnCount - 1 falls back to column 0, and the order is
        // shared under that corrected tag.
        const int tag = state.SortCol >= 0 && state.SortCol < TableColumnCount ? state.SortCol : 0;
        const TTableSortInput input = TableSortInput(
            computers, keys, tag, state.SortDesc, [&favorites](int index) { return favorites[size_t(index)] != 0; },
            ask.Now);
        auto sorted = std::make_shared<const std::vector<int>>(SortTableRows(input));
        TTableOrder order;
        order.Share(computers, tag, state.SortDesc, sorted);
        std::vector<int> rows = SortedRows(order, part.Shown, count);
        if (ask.TableRowsShown && *ask.TableRowsShown == rows)
            part.TableRows = ask.TableRowsShown;
        else
            part.TableRows = std::make_shared<const std::vector<int>>(std::move(rows));
        part.TableOrder = std::move(sorted);
    } else if (state.View == cvCustomers || branches) {
        TTreeInput input;
        input.View = state.View;
        input.Computers = computers;
        input.Shown = part.Shown;
        // Without a filter a tree view leaves Shown empty, so this flag is what tells "all
        // computers" from "none found".
        input.AllShown = !filtered;
        input.Filtered = filtered;
        input.OnlyFavorites = state.OnlyFavorites;
        input.HideEmptyBranches = ask.State.HideEmptyBranches;
        input.Branches = ask.State.Branches;
        // Building works on a copy of the tree's state, while part.State keeps the state as asked
        // for; a later comparison with the page needs the unchanged one.
        part.TreeAfter = ask.State.Tree;
        TTreeRowList rows = BuildTreeRowList(part.TreeAfter, *part.Orders[state.View == cvBranches ? 1 : 0], input);
        if (ask.TreeRowsShown && *ask.TreeRowsShown == rows)
            part.Rows = ask.TreeRowsShown;
        else
            part.Rows = std::make_shared<const TTreeRowList>(std::move(rows));
    }
}

}  // namespace

std::shared_ptr<const TListPart> MakeTreeListPart(const JsonValue* computers, const TListSortKeys& keys,
                                                  const TTreeListAsk* ask)
{
    auto part = std::make_shared<TTreeListPart>();
    // The index is the view number given to Build, and MakeRows picks by it: 0 for Customers, 1
    // for Branches.
    for (int view = 0; view < 2; ++view) {
        auto order = std::make_shared<TTreeOrder>();
        order->Build(computers, keys, view);
        part->Orders[view] = std::move(order);
    }
    if (ask)
        MakeRows(*part, computers, keys, *ask);
    return part;
}

void InstallTreeListPart(TMainFormParts& parts)
{
    parts.ListParts[kTreeListPart] = [](TPageWindow& form) -> TListPartWork {
        std::shared_ptr<const TTreeListAsk> ask;
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            ask = std::make_shared<const TTreeListAsk>(page->ListAsk());
        // The lambda holds the ask by shared pointer, so it stays alive however long the work
        // waits; without a Computers page the pointer is null and only orders are made.
        return [ask](const JsonValue* computers, const TListSortKeys& keys) {
            return MakeTreeListPart(computers, keys, ask.get());
        };
    };
}

}  // namespace pelidor
