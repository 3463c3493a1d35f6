#pragma once
// Saving a Computers shortcut: the "Save to collection" button offers the Documents
// collections in a foldable menu (the save picker) and asks for the shortcut's name in
// the page's one-line ask bar. The picker's rows are plain data made from the offered
// collections (SavePickerRows); folding one changes only its folded flag, and the menu is
// built again from the same collections at the same place.

#include "app/ShortcutTargets.h"

#include <QList>
#include <QString>

namespace pelidor {

class TPageWindow;

// The window's own Documents page, or in a pop-out window without one the main window's;
// null when there is none.
IDocsShortcuts* DocsShortcutsOf(TPageWindow& form);

enum class TPickerAction { paNone, paCollection, paNewCollection, paOpenAll, paFoldAll };

// One row of the save picker. Fold: -2 no fold mark and no indent, -1 a collection without
// collections inside, 0 folded ("▸"), 1 open ("▾"). Target: the offered collection behind
// the row, -1 for the other rows.
struct TPickerRow {
    QString Caption;
    TPickerAction Action = TPickerAction::paNone;
    int Fold = -2;
    int Depth = 0;
    int Target = -1;
    bool operator==(const TPickerRow&) const = default;
};

// The heading, the collections that no folded collection above them hides, "New
// collection...", and "Open all" / "Fold all" when any collection has collections inside.
// The lists of targets may differ in length: a missing depth is 0, a missing flag false.
QList<TPickerRow> SavePickerRows(const TShortcutTargets& targets);

// Every collection folded or open.
void SetAllFolded(TShortcutTargets& targets, bool folded);
// Flips the folded flag of the collection behind the row; false for a row without one.
bool FoldPickerRow(TShortcutTargets& targets, const QList<TPickerRow>& rows, int row);

}  // namespace pelidor
