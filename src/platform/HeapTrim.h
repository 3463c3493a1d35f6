#pragma once
// Large computer lists are read, prepared and dropped on worker threads; the C library
// keeps the freed pages for later. ReleaseFreeMemory gives them back to the system once
// such a piece of work is done, so that the resident memory follows what is kept.

namespace pelidor {

// Any thread; does nothing where the C library offers no way, and under the address
// sanitizer, whose heap is its own.
void ReleaseFreeMemory();

// Lets the threads share two heaps of the C library instead of up to eight per core: the
// pages a worker freed stay with its own heap, and many heaps keep many such pages half
// used. Two, not one: at start the font set-up runs on a thread of its own beside the
// making of the application object, and with one heap the two threads wait for each
// other's allocations (2 to 6 ms of every start). The environment's MALLOC_ARENA_MAX,
// where set, still wins.
// It also fixes the heaps' two thresholds, which the C library otherwise raises each time a
// large block is freed: once the 19 MB text of a stored list of 20,000 computers was read and
// freed, blocks up to 19 MB came from the heaps and each heap kept up to 38 MB free at its
// top. malloc_trim gives back the main thread's top but not that of the helper threads' heap,
// which then held 10 to 27 MB of a settled program in about one start in ten. Fixed, a
// block from kHeapMapThreshold on is a mapping of its own, given back when freed (and grown
// without copying), and a heap gives back what lies free at its top beyond
// kHeapTrimThreshold. Where the environment sets either threshold (MALLOC_TRIM_THRESHOLD_,
// MALLOC_MMAP_THRESHOLD_ or GLIBC_TUNABLES), the C library's own rules stay.
// Call it first thing in main, before any thread starts.
void BoundHeaps();
constexpr int kHeapMapThreshold = 4 << 20;
constexpr int kHeapTrimThreshold = 8 << 20;

// The start fills the first megabytes of the heap of the main thread and of the heap that its
// helper threads share. Where a page fault costs tens of microseconds (virtual machines whose
// host keeps the page tables), taking those megabytes in pages of 4 KB costs a start several
// milliseconds. This lets the calling thread's heap grow by 2 MB at once and asks the kernel
// for pages of 2 MB there, which it gives where transparent huge pages are "always" or
// "madvise" (the default of most distributions). Each of the two heaps may then hold up to 2 MB
// more in memory than it uses.
// Call it once on the main thread (after BoundHeaps) and once first thing on the first
// helper thread; nothing happens under other C libraries or the address sanitizer.
void AskLargePagesForThisHeap();

}  // namespace pelidor
