#pragma once
// Large computer lists are read, prepared and dropped on worker threads; the C library
// keeps the freed pages for later. ReleaseFreeMemory gives them back to the system once
// such a piece of work is done, so that the resident memory follows what is kept.

namespace pelidor {

// Any thread; does nothing where the C library offers no way.
void ReleaseFreeMemory();

// Lets the threads share two heaps of the C library instead of up to eight per core: the
// pages a worker freed stay with its own heap, and many heaps keep many such pages half
// used. Two, not one: at start the font set-up runs on a thread of its own beside the
// making of the application object, and with one heap the two threads wait for each
// other's allocations (2 to 6 ms of every start). The environment's MALLOC_ARENA_MAX,
// where set, still wins. Call it first thing in main, before any thread starts.
void BoundHeaps();

}  // namespace pelidor
