#pragma once
// The rules behind the Computers page's search areas, pick panel and chip rows, as plain
// data in and out, so that the widgets only draw them and the tests need no window.
//
// The pick panel gathers the values of one chip kind from every computer once, when it
// opens (GatherPickValues); each keystroke then only filters what was gathered
// (PickRows). Two values that differ only in ASCII case count as one, shown in the form
// met first. Chips kept in the settings are read back by LoadChipTexts, which turns the
// old Status values "not in Syncro" and "check" into In Syncro chips and keeps only the
// first chip of a kind and value.

#include "computers/ComputerFacts.h"
#include "computers/ComputerFilter.h"
#include "platform/Json.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

namespace pelidor {

// ---- search areas ---------------------------------------------------------------

// "Search in: nothing", "Search in: all" or "Search in: 2 of 15".
QString AreaButtonCaption(TSearchAreas areas);
// What an empty set is stored as: Name and Hostname.
constexpr int EmptyAreasStored = 8193;
int StoredAreas(TSearchAreas areas);

// The Search-in panel's parts, in units: tick box n, then "All", "Clear all", "Close".
// The boxes are 135 wide, or as wide as the widest caption needs; the panel grows with
// its two columns (300 wide with boxes of 135).
constexpr int AreaBoxWidth = 135;
constexpr int AreaPanelHeight = 276;
int AreaPanelWidth(int boxWidth = AreaBoxWidth);
QRect AreaBoxRect(int area, int boxWidth = AreaBoxWidth);
enum class TAreaButton { abAll, abNone, abClose };
QRect AreaButtonRect(TAreaButton button);

// The left edge of a panel that opens under an opener: the opener's left edge, or
// right-aligned with it when the panel would pass the limit (the client width - 8).
int DropDownLeft(int openerLeft, int openerRight, int panelWidth, int limit);

// ---- the pick panel ---------------------------------------------------------------

struct TValueCount {
    QString Text;
    int Count = 0;
    bool operator==(const TValueCount&) const = default;
};
// The distinct non-empty texts with their counts, sorted without regard to case.
QList<TValueCount> CountValues(const QStringList& texts);

// What one opening of the pick panel gathered for a kind.
struct TPickValues {
    QList<TValueCount> All;  // group values
    QList<TValueCount> Raw;  // exact texts (OS and CPU only)
    // Lower-cased forms of the above, made once so that a keystroke only compares.
    QStringList AllLower;
    QStringList RawLower;
};
// computers: the "computers" array of the store (null: no values).
TPickValues GatherPickValues(const JsonValue* computers, TFilterKind kind);

struct TChipPickRow {
    QString Caption;
    QString Value;
    TChipMatch Match = TChipMatch::cmGroup;
    bool HasValue = true;  // false for "Nothing matches"
};
// The rows for the typed text: "Contains: " first, then the group values, then the
// exact texts that are no group value; "✓ " before a row that has a chip;
// "Nothing matches" alone when there is nothing.
QList<TChipPickRow> PickRows(TFilterKind kind, const QString& typed, const TPickValues& values,
                         const QList<TFilterChip>& chips);
constexpr int PickRowHeight = 24;
constexpr int PickPanelWidth = 420;
// min(rows, 12) x 24 + 8.
int PickPanelHeight(int rows);

// A pick of a row: the chip of that kind, match and value is removed when active,
// resumed when paused, else added. False (nothing changed) for an empty value.
bool PickChipInto(QList<TFilterChip>& chips, TFilterKind kind, const QString& value, TChipMatch match);

// ---- kept chips and the chip rows -------------------------------------------------------

// The chips of the stored texts: unreadable texts skipped, old Status chips turned into
// In Syncro chips, a second chip of the same kind and value dropped.
QList<TFilterChip> LoadChipTexts(const QStringList& texts);
QStringList ChipTexts(const QList<TFilterChip>& chips);

// A pill's width from its caption's width at font size 12: + 64, at most 420.
int PillWidth(double captionWidth);
constexpr int PillHeight = 26;
constexpr int ClearFiltersWidth = 100;

// Places controls of the given widths (units) in rows: a control that would pass the
// width (at least 200) starts a new row 30 lower; 6 between controls.
struct TChipPlaces {
    QList<QPoint> Places;
    int Height = 0;  // the chip box's height: the last row's top + 34
};
TChipPlaces PlaceChips(const QList<int>& widths, int width);

// The pick edits of the filter row (units), 30 high, and the row's height (FitFilterRow).
struct TFilterRowPlaces {
    QList<QRect> Rects;
    int Height = 30;
};

// The pick edits packed into as few rows as their least widths allow, 8 apart and 34 from
// row to row, each row's spare width shared out among its edits so that the row is filled.
TFilterRowPlaces PackFilterRow(int width, const QList<int>& least);

}  // namespace pelidor
