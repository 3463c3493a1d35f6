#pragma once
// What the workbench hands to the hover helper of each window: the nine filter pickers
// and the Search-in panel as hover drop-downs, the branch bar's variables row, the needs
// list's rows, the detail panel, the Computers table's hover row (FHoverRow of the table:
// -1 outside, one repaint per change) and the hint provider (the health finding of the
// table's cell, else a page's own hint).

#include "workbench/computers/FilterChips.h"

class QPoint;
class QWidget;

namespace pelidor {

class TComputersTable;

// Adds the registrations once; InstallWorkbench calls it.
void RegisterWorkbenchHover();

// The table's hover row for the control under the pointer and the pointer in the
// window's client coordinates: its row there, -1 when the pointer is not over the shown
// table; the table repaints when the row changes.
void TrackTableHover(TComputersTable& table, QWidget* control, const QPoint& clientPoint);

// The filter row's pickers in a row of the given width (units), as FilterRowPlaces places
// them, each widened where its prompt (least) needs more; a picker that would run past the
// row's right edge starts a next row, 34 further down.
TFilterRowPlaces FitFilterRow(int width, const QList<int>& least);

}  // namespace pelidor
