#include "platform/HeapTrim.h"

#include "support/LargePages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace pelidor;

using pelidor::test::LargePageMappings;
using pelidor::test::LargePageRanges;

namespace {

// Runs the named test again in a process of its own, where the heaps are as at the start:
// in a process that ran other tests, a new thread takes over the heap of one that ended,
// and the heap's thresholds are what those tests left. True in that child process, where
// the test then does its work; false in the parent, which has checked the child's result.
bool InOwnProcess(const char* test)
{
    if (qEnvironmentVariableIsSet("PELIDOR_HEAP_TEST_CHILD"))
        return true;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELIDOR_HEAP_TEST_CHILD"), QStringLiteral("1"));
    for (const char* name : {"GLIBC_TUNABLES", "MALLOC_ARENA_MAX", "MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_"})
        environment.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=HeapTrim.") + QLatin1String(test)});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    if (output.contains("[  SKIPPED ] 1 test")) {
        [&] { GTEST_SKIP() << "skipped in its own process:\n" << output.toStdString(); }();
        return false;
    }
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return false;
}

// Read without the heap (and without Qt, which would give the calling thread objects of its
// own), so that reading it leaves no block above the ones the test frees.
qint64 ResidentBytes()
{
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long long size = 0, resident = -1;
    if (n <= 0 || std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return -1;
    return qint64(resident) * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

// The start asks for large pages in the heap that a thread fills next: a stretch of 2 MB of
// that heap, on a 2 MB boundary, carries the request, and the heap goes on working. (The
// function leaves a heap that a thread took over from one that ended as it is.)
TEST(HeapTrim, AThreadsHeapGetsAStretchAskedForLargePages)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's heap is not in use";
#else
    if (!QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    if (!InOwnProcess("AThreadsHeapGetsAStretchAskedForLargePages"))
        return;
    const auto before = LargePageRanges();
    std::vector<std::pair<quintptr, quintptr>> after;
    std::thread([&] {
        AskLargePagesForThisHeap();
        std::vector<void*> blocks;
        for (int i = 0; i < 20000; ++i)
            blocks.push_back(std::malloc(size_t(16 + i % 512)));
        for (void* block : blocks) {
            ASSERT_NE(block, nullptr);
            std::free(block);
        }
        after = LargePageRanges();
    }).join();

    constexpr quintptr kLarge = quintptr(2) << 20;
    bool found = false;
    for (const auto& [from, to] : after) {
        const bool old = std::find(before.begin(), before.end(), std::make_pair(from, to)) != before.end();
        if (!old && from % kLarge == 0 && to - from >= kLarge)
            found = true;
    }
    EXPECT_TRUE(found);
#endif
}

// The program's start asks on its main thread, where the heap has grown before: the stretch
// after the boundary must be backed by a large page once the heap is filled, also where the
// C library had written a page of it before the request. Skipped where the kernel gives no
// large page on request (before Linux 6.1, or with its large pages all in use).
TEST(HeapTrim, TheMainHeapsStretchIsBackedByALargePage)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's heap is not in use";
#else
    if (!QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    constexpr size_t kLarge = size_t(2) << 20;
    {
        void* probe = ::mmap(nullptr, 2 * kLarge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const quintptr aligned = (quintptr(probe) + kLarge - 1) & ~quintptr(kLarge - 1);
        *reinterpret_cast<volatile char*>(aligned) = 1;  // the kernel makes a large page of pages in use only
        const bool given = ::madvise(reinterpret_cast<void*>(aligned), kLarge, 25 /* MADV_COLLAPSE */) == 0;
        ::munmap(probe, 2 * kLarge);
        if (!given)
            GTEST_SKIP() << "the kernel gives no large page on request here";
    }
    if (!InOwnProcess("TheMainHeapsStretchIsBackedByALargePage"))
        return;
    BoundHeaps();
    const auto before = LargePageRanges();
    AskLargePagesForThisHeap();
    std::vector<void*> blocks;
    for (int i = 0; i < 6000; ++i) {
        blocks.push_back(std::malloc(size_t(64 + i % 512)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, size_t(64 + i % 512));
    }
    int asked = 0;
    qint64 backed = 0;
    for (const auto& mapping : LargePageMappings())
        if (std::find(before.begin(), before.end(), std::make_pair(mapping.From, mapping.To)) == before.end()) {
            ++asked;
            backed += mapping.LargeKilobytes;
        }
    for (void* block : blocks)
        std::free(block);
    // The stretch is placed after the block a small request gets; where that block is one
    // freed earlier in the heap (as in about a third of the test's processes, which free many
    // small blocks before), the heap's top lies elsewhere and nothing is asked for.
    if (asked == 0)
        GTEST_SKIP() << "the heap's layout in this process left no stretch to ask for";
    EXPECT_GE(backed, 2048);
#endif
}

// A helper thread reads a large text, frees it, then makes and frees many middle-sized
// blocks, as reading and preparing a computer list does. Once all is freed and the free
// memory given back, the process holds little more than before: the freed large block
// must not have raised the helper heap's trim threshold so far that the heap keeps tens of
// megabytes at its top, which malloc_trim does not give back for a helper thread's heap.
TEST(HeapTrim, AHelperThreadsHeapGivesBackWhatItFreed)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's heap is not in use";
#else
    if (!InOwnProcess("AHelperThreadsHeapGivesBackWhatItFreed"))
        return;
    BoundHeaps();
    constexpr size_t kMb = size_t(1) << 20;
    const qint64 before = ResidentBytes();
    qint64 afterUse = 0, afterRelease = 0;
    std::thread([&] {
        std::vector<void*> blocks;
        blocks.reserve(300);  // nothing the test keeps lies above the blocks
        char* text = static_cast<char*>(std::malloc(20 * kMb));
        ASSERT_NE(text, nullptr);
        std::memset(text, 'x', 20 * kMb);
        std::free(text);
        for (int i = 0; i < 300; ++i) {
            blocks.push_back(std::malloc(100 << 10));
            ASSERT_NE(blocks.back(), nullptr);
            std::memset(blocks.back(), 'y', 100 << 10);
        }
        afterUse = ResidentBytes();
        for (void* block : blocks)
            std::free(block);
        ReleaseFreeMemory();
        afterRelease = ResidentBytes();
    }).join();
    ASSERT_GT(before, 0);
    EXPECT_GT(afterUse - before, qint64(28 * kMb));  // the blocks were in memory
    EXPECT_LT(afterRelease - before, qint64(kHeapTrimThreshold + 4 * kMb));
#endif
}
