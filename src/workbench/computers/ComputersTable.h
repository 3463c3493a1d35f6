#pragma once
// The rules of the Computers table, below its widget: the 25 columns (each known by its
// tag 0..24, never by its place), the column layout kept in the setting TableColumns,
// the cell texts and sort numbers, the sorted order of a list, and the menus of the
// titles and cells as captions with actions.
//
// TableColumns holds one item per column in display order: an optional "-" (hidden),
// the tag, ":" and the width ("24:44,0:160,-20:190"). Reading is forgiving item by item;
// columns missing from the text are added ("#" in front, the rest at the end).
//
// A page keeps a TTableOrder per list and sort: every record's sort key is made once per
// list (a number, or the rank of its folded text among the column's texts: the store's
// TListSortKeys, made off the UI thread with the columns of TableSortColumns) and the
// records sorted once by those plain values; each keystroke only walks that order for the
// shown computers.

#include "computers/SortKeys.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pelidor {

constexpr int TableColumnCount = 25;
constexpr int TableNumberTag = 24;  // "#": the row number, not sortable

// The column's title ("Name" ... "#"), default width and title hint; empty or 0 for a
// tag outside 0..24.
QString TableColumnTitle(int tag);
int TableColumnDefaultWidth(int tag);
QString TableColumnHint(int tag);
// Tags 7 to 11 sort by number, the others by text.
bool IsNumberColumn(int tag);
// "#", Name, Hostname, ScreenConnect name, Customer, Location, Status, Sources, In
// Syncro, In ScreenConnect, then the rest by tag.
const std::array<int, TableColumnCount>& DefaultColumnOrder();

struct TTableColumn {
    int Tag = 0;
    int Width = 0;
    bool Visible = true;
    bool operator==(const TTableColumn&) const = default;
};
// Every column in display order.
using TTableLayout = std::vector<TTableColumn>;

// The columns of a TableColumns text: good items in their order, then the missing tags.
TTableLayout MakeTableColumns(const QString& text);
// The default order, every column shown at its default width.
TTableLayout DefaultTableColumns();
// The TableColumns text of a layout (widths rounded by the caller's ints).
QString TableColumnsText(const TTableLayout& layout);

// ---- cells -----------------------------------------------------------------------

// The cell text of a column other than "#" ("★" or empty for Favorite). now: the
// current time, for "Offline for".
QString TableCellText(const JsonValue& record, int tag, bool favorite, const QDateTime& now);
// The sort number of tags 7 to 11; -1 for none (and for every other tag).
double TableSortValue(const JsonValue& record, int tag, const QDateTime& now);
// 0 while online; the seconds since "last_seen" (0 when it lies ahead); 10^12 when it
// does not read as a time (never seen).
double OfflineSeconds(const JsonValue& record, const QDateTime& now);
// The same against a time in milliseconds since the epoch.
double OfflineSecondsAt(const JsonValue& record, qint64 nowMs);
constexpr double NeverSeenSeconds = 1e12;
// "online", "never seen", "under a minute", "5 minutes", "47 hours", "59 days",
// "1 month", "3 years".
QString OfflineForText(const JsonValue& record, const QDateTime& now);
QString OfflineForSecondsText(double seconds);
// "1 day", "2 days".
QString CountWithUnit(qint64 count, const QString& unit);

// ---- the sorted order --------------------------------------------------------------

// The sort keys of the columns besides Name, Customer, Favorite and "#": cell texts of
// the text columns, byte counts and times of the number columns. Registered with the
// store's sort keys by RegisterTableSortColumns.
TSortColumns TableSortColumns();
void RegisterTableSortColumns();

// What sorting a list by one column reads, copied from the list's keys (TableSortInput,
// UI thread) so that the sort itself (SortTableRows) runs on any thread.
struct TTableSortInput {
    int Tag = 0;
    bool Descending = false;
    qint64 NowMs = 0;
    std::vector<int> Names;        // the list's name keys; -1 for an entry that is no object
    std::vector<int> Texts;        // the column's text keys, for a text column
    std::vector<qint64> Numbers;   // the column's numbers, for a number column
    std::vector<char> Favorites;   // Favorite: 1 for a favourite
};
// Over the list's keys; a column they lack is keyed here for this sort alone.
TTableSortInput TableSortInput(const JsonValue* computers, const TListSortKeys& keys, int tag, bool descending,
                               const std::function<bool(int index)>& favorite, const QDateTime& now);
// Every object record of a list sorted by one column: blank keys last in both
// directions, numbers by value and texts a to z folded (reversed when descending), equal
// keys by name a to z folded, always ascending. The list indexes in that order.
std::vector<int> SortTableRows(const TTableSortInput& input);

// A list's order by one column (SortTableRows), kept with what it was made for.
class TTableOrder {
public:
    // Over the list's keys; a column they lack is keyed for this order alone.
    void Build(const JsonValue* computers, const TListSortKeys& keys, int tag, bool descending,
               const std::function<bool(int index)>& favorite, const QDateTime& now);
    // Keys the list for this order alone.
    void Build(const JsonValue* computers, int tag, bool descending, const std::function<bool(int index)>& favorite,
               const QDateTime& now);
    // An order sorted elsewhere (SortTableRows).
    void Take(const JsonValue* computers, int tag, bool descending, std::vector<int> order);
    // An order sorted elsewhere and kept there too (a list's part): shared, not copied.
    void Share(const JsonValue* computers, int tag, bool descending, std::shared_ptr<const std::vector<int>> order);
    void Clear()
    {
        FBuilt = false;
        FOrder.reset();
    }
    bool IsFor(const JsonValue* computers, int tag, bool descending) const
    {
        return FBuilt && computers == FFor && tag == FTag && descending == FDescending;
    }
    // The list indexes, sorted.
    const std::vector<int>& Order() const;

private:
    std::shared_ptr<const std::vector<int>> FOrder;
    bool FBuilt = false;
    const JsonValue* FFor = nullptr;
    int FTag = -1;
    bool FDescending = false;
};

// The shown list indexes (any order) in the kept order; listCount: the list's length.
std::vector<int> SortedRows(const TTableOrder& order, const std::vector<int>& shown, int listCount);

// ---- menus -------------------------------------------------------------------------

// A menu as the window's popup menu shows it: one action per caption, empty for a
// caption that only labels.
struct TTextMenu {
    QStringList Items;
    QList<std::function<void()>> Actions;
    void Add(const QString& caption, std::function<void()> action)
    {
        Items << caption;
        Actions << std::move(action);
    }
};

// The column lines of the title menu: "✓ " and the title for a shown column, five
// blanks and the title for a hidden one, in display order.
QStringList ColumnMenuLines(const TTableLayout& layout);

// The display place of the next shown column from place in the direction (-1, +1),
// stepping past hidden ones; -1 when there is none.
int NextVisiblePlace(const TTableLayout& layout, int place, int direction);

// The value at index trunc((count - 1) x 0.97) of the sorted widths; 0 for none.
int WidthPercentile97(std::vector<int> widths);
// The fitted width: the larger of the cells' 97th percentile and the title + 14, plus
// 20; at most two thirds of the grid when that is above 60; at least 40.
int FittedColumnWidth(int cells97, int titleWidth, int gridWidth);

}  // namespace pelidor
