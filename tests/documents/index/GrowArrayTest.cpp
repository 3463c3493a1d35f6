#include "documents/index/GrowArray.h"

#include "support/LargePages.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace pelidor;

namespace {

struct TRecord {
    quint32 A = 0;
    quint32 B = 0;
    qint64 C = 0;
};

TRecord RecordNo(size_t i)
{
    return {quint32(i), quint32(i * 7), qint64(i) * 1000003};
}

// The values 0..n-1 as RecordNo made them.
::testing::AssertionResult Holds(const TGrowArray<TRecord>& array, size_t n)
{
    if (array.size() != n)
        return ::testing::AssertionFailure() << "size " << array.size() << ", not " << n;
    for (size_t i = 0; i < n; ++i) {
        const TRecord want = RecordNo(i);
        const TRecord& got = array[i];
        if (got.A != want.A || got.B != want.B || got.C != want.C)
            return ::testing::AssertionFailure() << "value " << i << " changed";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Every way of growing and cutting keeps the values, across the step from a block of the
// C library to a mapping of its own, which a cut leaves where it is.
TEST(GrowArray, KeepsItsValuesThroughEveryGrowthAndCut)
{
    const size_t large = TGrowArray<TRecord>::kMappingBytes / sizeof(TRecord) + 1000;
    TGrowArray<TRecord> array;
    for (size_t i = 0; i < 100; ++i)
        array.push_back(RecordNo(i));
    EXPECT_FALSE(array.IsMapping());
    array.reserve(large);  // one jump into a mapping
    EXPECT_TRUE(array.IsMapping());
    EXPECT_TRUE(Holds(array, 100));
    for (size_t i = 100; i < 3 * large; ++i)  // doubling while a mapping
        array.push_back(RecordNo(i));
    EXPECT_TRUE(Holds(array, 3 * large));

    TGrowArray<TRecord> copy(array);
    EXPECT_TRUE(Holds(copy, 3 * large));

    array.resize(200);  // cut, then to its size where it lies
    const TRecord* before = array.data();
    array.shrink_to_fit();
    EXPECT_EQ(array.data(), before);
    EXPECT_EQ(array.capacity(), 200u);
    EXPECT_TRUE(Holds(array, 200));
    array.resize(large);  // grown again: new values are zero
    EXPECT_TRUE(array.IsMapping());
    EXPECT_EQ(array[large - 1].C, 0);
    array.resize(200);
    EXPECT_TRUE(Holds(array, 200));

    TGrowArray<TRecord> moved(std::move(copy));
    EXPECT_TRUE(Holds(moved, 3 * large));
    EXPECT_EQ(copy.size(), 0u);
    copy = std::move(array);
    EXPECT_TRUE(Holds(copy, 200));

    TBytePool pool;
    for (int i = 0; i < 300000; ++i)
        pool.append(std::string_view("name-of-a-file."));
    ASSERT_EQ(pool.size(), size_t(300000) * 15);
    EXPECT_EQ(pool.View().substr(pool.size() - 15), "name-of-a-file.");
}

// A large array is one mapping of its own, asked for large pages over its whole length,
// also once the C library has freed a block as large (after which it serves such sizes
// from its heap and copies them at each growth). A mapping advised on a part only is two
// to the system, which cannot then move it as one when it grows.
TEST(GrowArray, ALargeArrayIsOneMappingAskedForLargePagesWhateverWasFreedBefore)
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage")))
        GTEST_SKIP() << "this kernel has no large pages for anonymous memory";
    void* freed = std::malloc(size_t(30) << 20);
    ASSERT_NE(freed, nullptr);
    static_cast<volatile char*>(freed)[0] = 1;
    std::free(freed);

    TBytePool pool;
    const std::string_view piece("0123456789abcdef");
    while (pool.size() < (size_t(24) << 20))
        pool.append(piece);
    ASSERT_TRUE(pool.IsMapping());
    const auto from = reinterpret_cast<quintptr>(pool.data());
    const auto to = from + pool.capacity();
    const auto ranges = test::LargePageRanges();
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(),
                            [&](const auto& range) { return range.first <= from && to <= range.second; }))
        << "no single mapping asked for large pages holds the array";
    EXPECT_EQ(pool.View().substr(pool.size() - piece.size()), piece);
}
