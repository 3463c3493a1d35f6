#include "platform/HeapTrim.h"

#include <cstdlib>  // the C library's own macros, __GLIBC__ among them
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#endif

namespace pelidor {

void ReleaseFreeMemory()
{
    // Under the address sanitizer the C library's heap is not in use: its trim would set it up
    // the first time it runs, and two threads trimming at once then read it half set up.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

#if defined(__GLIBC__)
namespace {
// Whether the environment sets either threshold of the C library's heap itself.
bool HeapThresholdsGiven()
{
    if (std::getenv("MALLOC_TRIM_THRESHOLD_") || std::getenv("MALLOC_MMAP_THRESHOLD_"))
        return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && (std::strstr(tunables, "malloc.trim_threshold") || std::strstr(tunables, "malloc.mmap_threshold"));
}
}  // namespace
#endif

void BoundHeaps()
{
#if defined(__GLIBC__)
    if (!std::getenv("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    if (!HeapThresholdsGiven()) {
        mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    }
#endif
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {
void* gKeptFillers[2] = {};
std::atomic<int> gKeptFillerCount{0};
}  // namespace
#endif

void AskLargePagesForThisHeap()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    constexpr uintptr_t kPage = 4096;
#if defined(MADV_COLLAPSE)
    constexpr int kCollapse = MADV_COLLAPSE;
#else
    constexpr int kCollapse = 25;  // older headers; older kernels refuse it and nothing changes
#endif
    // The heap grows by a large page and a little more: past the boundary below and the
    // header that the C library writes after the growth.
    constexpr size_t kGrowth = size_t(kLarge) + (size_t(64) << 10);
    static_assert(kGrowth < size_t(kHeapTrimThreshold) && kGrowth < size_t(kHeapMapThreshold));
    // A freed block above the C library's mmap threshold raises the threshold to its size and
    // the trim threshold to twice that, as any large block does once freed: a block of
    // kGrowth then comes from the heap, and the heap keeps it once it is free again. (Where
    // BoundHeaps fixed the thresholds, kGrowth lies below both already.)
    static std::once_flag raised;
    std::call_once(raised, [] {
        void* volatile big = std::malloc(kGrowth + (size_t(64) << 10));
        std::free(big);
    });
    // The heap's top starts right after this block. A page the heap already wrote keeps its
    // 2 MB stretch in small pages, so the top is first moved to a page below the next 2 MB
    // boundary by a block that stays (untouched but for its header, it takes no memory); the
    // heap then grows by 2 MB past that boundary, where nothing was written yet, and the
    // stretch after the boundary is asked for a large page before anything is.
    void* volatile probe = std::malloc(16);
    if (!probe)
        return;
    const uintptr_t at = uintptr_t(probe);
    std::free(probe);
    uintptr_t boundary = (at + kLarge - 1) & ~(kLarge - 1);
    if (boundary - at < 2 * kPage)
        boundary += kLarge;
    void* filler = std::malloc(size_t(boundary - kPage - at));
    if (!filler)
        return;
    if (const int slot = gKeptFillerCount.fetch_add(1); slot < int(std::size(gKeptFillers)))
        gKeptFillers[slot] = filler;  // for the program's life
    void* volatile growth = std::malloc(kGrowth);
    if (growth && uintptr_t(growth) < boundary) {
        void* const stretch = reinterpret_cast<void*>(boundary);
        ::madvise(stretch, size_t(kLarge), MADV_HUGEPAGE);
        // The C library may already have written a page of the stretch (the end of an earlier
        // growth), which keeps the whole stretch in small pages on later faults. Where the
        // kernel can (Linux 6.1 on), such a stretch is made one large page now; an untouched one
        // is refused here and takes a large page at its first write.
        ::madvise(stretch, size_t(kLarge), kCollapse);
    }
    std::free(growth);
#endif
}

}  // namespace pelidor
