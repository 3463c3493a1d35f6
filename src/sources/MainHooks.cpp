/*
 * Keeps one process-wide flag in an atomic, so the thread that sets it and the threads that read
 * it need no lock.
 */
#include "sources/MainHooks.h"

#include <atomic>

namespace pelidor {

namespace {
std::atomic<bool> gSyncroFirstLoadPending{true};
}

bool SyncroFirstLoadPending()
{
    return gSyncroFirstLoadPending.load(std::memory_order_relaxed);
}

void SetSyncroFirstLoadPending(bool pending)
{
    gSyncroFirstLoadPending.store(pending, std::memory_order_relaxed);
}

void ClearSyncroFirstLoadPending()
{
    SetSyncroFirstLoadPending(false);
}

}  // namespace pelidor
