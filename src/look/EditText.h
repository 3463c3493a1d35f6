#pragma once
// Small helpers for texts shown in controls and for numbers typed into edits.

#include <QString>

class QLineEdit;

namespace pelidor {

// The text with every "&" doubled, for a caption where Qt reads "&" as a mnemonic mark
// (buttons, tick boxes, menu items); labels and list rows show text as it is.
QString EscapeAmpersands(const QString& text);

// The edit's trimmed text as a whole number, or fallback when it is not one; raised to
// low when below, then lowered to high when above. The result is written back into the
// edit as decimal text and returned.
int EditIntInRange(QLineEdit* edit, int fallback, int low, int high);

}  // namespace pelidor
