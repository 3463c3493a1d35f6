#pragma once
// Tab in multi-line text boxes. Qt moves the focus on Tab even inside a note box; the
// windows call HandleTabKeys first in their key handling so that Tab types into the
// focused note box instead (spaces up to the next tab stop, or one tab character), and
// pasted tabs become spaces. The tab width is process-wide: 0 (Tab types a tab and
// pasting is left alone), 2, 4 or 8, set from the TabKeySpaces setting.
//
// A "memo" here is a QPlainTextEdit or a QTextEdit.

#include <QString>
#include <Qt>

class QWidget;

namespace pelidor {

// The number itself when it is 2, 4 or 8, else 0.
int ValidTabWidth(int width);
void SetTabWidth(int width);  // stores ValidTabWidth of it
int TabWidth();

// Tabs replaced by spaces up to the next stop; CR and LF start the column again, and a
// low surrogate takes no column (a character outside the basic plane counts as one).
QString ExpandTabs(const QString& text, int width);
// The text without blank lines at its start and end; the line break kept is CR LF, LF or
// CR, whichever the text uses first in that order.
QString TrimBlankEdgeLines(const QString& text);

// The window's focused control when it is a note box that is editable and enabled with
// its parents, else null.
QWidget* FocusedEditableMemo(QWidget* window);
// The clipboard's text, or empty.
QString ClipboardPlainText();
// The spaces from the caret's column to the next tab stop of the memo.
QString SpacesToNextTabStop(QWidget* memo);

// Tab types into the focused note box; Ctrl+V and Shift+Insert paste with tabs expanded.
// True when the key was used; key and text are cleared then.
bool HandleTabKeys(QWidget* window, int& key, QString& text, Qt::KeyboardModifiers modifiers);

}  // namespace pelidor
