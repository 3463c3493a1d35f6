#pragma once
// The main window's icon and look pass, run now and every 800 ms over every window of the
// program: each button whose caption names a known thing gets its glyph. Pages that add
// buttons later need no call of their own.

namespace pelidor {

class TMainForm;

// The glyph of a page's menu button (by page index), 0 for none.
char16_t PageIconGlyph(int page);
// Puts the pass into the main window's seam.
void InstallLookPass();
// One pass over every window; the number of writes it made (0 over an unchanged tree).
int RunLookPass(TMainForm& form);

}  // namespace pelidor
