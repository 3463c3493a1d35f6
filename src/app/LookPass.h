#pragma once
// The main window's icon and look pass, run now, every 800 ms and after each settled zoom
// over every window of the program: each button whose caption names a known thing gets
// its glyph (its caption kept whole beside it), and in the glossy
// and Windows 11 looks every plain button is painted by the program (Gloss). Pages that add
// buttons later need no call of their own.

#include <QList>

class QAbstractButton;
class QWidget;

namespace pelidor {

class TMainForm;

// The glyph of a page's menu button (by page index), 0 for none.
char16_t PageIconGlyph(int page);
// Puts the pass into the main window's seam.
void InstallLookPass();
// One pass over every window; the number of writes it made (0 over an unchanged tree).
// shownOnly: over the buttons of the main window that show with it (ShownButtons) alone.
int RunLookPass(TMainForm& form, bool shownOnly = false);
// The buttons under a window that show when it shows: none inside a hidden widget (a page
// that is not the current one, a folded panel).
QList<QAbstractButton*> ShownButtons(QWidget* window);

}  // namespace pelidor
