#pragma once
// What a test that makes main windows resets before and after: the window's parts, the
// process-wide flags, the computer store, the server state, the Next-visit list and
// the log path.

class QWidget;

namespace pelidor::test {

void ResetWindowState();
// Lets every answer on its way arrive, also those whose done step asks again.
void SettleWindows();
// A left-button press and release in the middle of the widget.
void ClickMiddle(QWidget* widget);

}  // namespace pelidor::test
