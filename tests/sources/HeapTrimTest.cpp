#include "sources/HeapTrim.h"

#include "support/LargePages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace pelidor;

using pelidor::test::LargePageRanges;

// The start asks for large pages in the heap that a thread fills next: a stretch of 2 MB of
// that heap, on a 2 MB boundary, carries the request, and the heap goes on working. The
// check runs in a process of its own, whose helper thread gets a new heap as at the start:
// in a process that ran other tests, a new thread takes over the heap of one that ended,
// and the function leaves such a heap as it is.
TEST(HeapTrim, AThreadsHeapGetsAStretchAskedForLargePages)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the C library's heap is not in use";
#else
    if (!QFileInfo::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    if (!qEnvironmentVariableIsSet("PELIDOR_HEAP_TEST_CHILD")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELIDOR_HEAP_TEST_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=HeapTrim.AThreadsHeapGetsAStretchAskedForLargePages")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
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
