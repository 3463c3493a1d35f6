#pragma once
// Computers shortcuts: what the Computers page shows (filter chips, search text, search
// areas, "Only favorites", view and table sort) as one JSON object kept as an item of a
// Documents collection, and the way back: a shortcut opened on the Documents page opens a
// Computers pop-out window with that state and, once the list has data, says which
// active filters find nothing.
//
// The text has the members "v" (always 1), "chips", "search", "areas", "fav", "view",
// "sort", "desc" and "what" in this order, compact and plain ASCII. Reading is lenient,
// so that a shortcut from a later version opens with what this one understands: "v" and
// "what" are never read, a chip text that does not parse is counted (and reported), and a
// missing "areas", "view" or "sort" leaves the window as it opened; missing chips, search
// or "fav" give none, an empty box and false.
//
// The text, the summary and the gaps below need no window (the reader is fuzzed alone);
// applying a shortcut to a page and opening one are in ShortcutOpen.cpp.

#include "computers/ComputerFilter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelidor {

class TPageWindow;

// What a shortcut keeps of a Computers page.
struct TComputersState {
    QList<TFilterChip> Chips;  // paused ones included
    QString Search;            // as typed, not trimmed
    TSearchAreas Areas = AllSearchAreas;
    bool OnlyFavorites = false;
    int View = 0;  // 0 Customers, 1 Branches, 2 Table
    int SortCol = 0;
    bool SortDesc = false;
    bool operator==(const TComputersState&) const = default;
};

// The "what" member: the captions of the active chips, search "text", "only favorites"
// (or "All computers" when none of these), then the view's name; joined with ", ".
QString ShortcutSummary(const TComputersState& state);
QString ComputersShortcutJson(const TComputersState& state);

// A shortcut's text as read. Members that were missing are empty optionals.
struct TShortcutRead {
    QList<TFilterChip> Chips;
    int Unknown = 0;  // chip texts that did not parse
    QString Search;
    std::optional<TSearchAreas> Areas;
    bool OnlyFavorites = false;
    std::optional<int> View;  // 0 to 2 (any other number reads as 0)
    std::optional<int> SortCol;
    bool SortDesc = false;
};
// False when the text is not a JSON object (also when it does not parse).
bool ReadComputersShortcut(const QString& text, TShortcutRead& read);

// The captions of the active chips that are not contains chips and that no computer of
// the list matches, in chip order.
QStringList ShortcutGaps(const JsonValue* computers, const QList<TFilterChip>& chips);
// What the window says about the gaps and the unreadable chip texts; empty when there is
// nothing to say. name: the shortcut's name, put in front when not empty.
QString ShortcutGapsText(const QString& name, const QStringList& gaps, int unknown);

// The window's answer to a shortcut opened on the Documents page: a Computers pop-out
// window with the shortcut applied, or an error status.
void OpenComputersShortcut(TPageWindow& form, const QString& name, const QString& filterJson);

// Makes OpenComputersShortcut the answer to a shortcut opened on a Documents page
// (OpenComputersShortcutSeam). Once, before the first window.
void InstallComputersShortcuts();

}  // namespace pelidor
