#pragma once
// What a test that makes main windows resets before and after: the window's parts, the
// process-wide flags, the computer store, the server state, the Next-visit list and
// the log path.

namespace pelidor::test {

void ResetWindowState();

}  // namespace pelidor::test
