#pragma once
// What the data sources need of the main window: it clears the first-load flag of the
// RMM data once the first RMM download of the run has ended (or when none is queued).

namespace pelidor {

// Set when the program starts. While it is set, every answer the local back end builds
// from RMM data reports each computer as "detecting". Written on the UI thread, read on
// background threads.
bool SyncroFirstLoadPending();
void SetSyncroFirstLoadPending(bool pending);
void ClearSyncroFirstLoadPending();

}  // namespace pelidor
