#pragma once
// What a test that makes main windows resets before and after: the window's parts, the
// process-wide flags, the computer store, the server state, the Next-visit list and
// the log path.

namespace pelidor::test {

void ResetWindowState();
// Lets every answer on its way arrive, also those whose done step asks again.
void SettleWindows();

}  // namespace pelidor::test
