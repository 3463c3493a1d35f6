#pragma once
// An array of plain values (bytes, records) that grows and shrinks with realloc: once it
// is large, the system moves its pages instead of copying them, and cutting it to its size
// at the end copies nothing. So a snapshot of millions of entries is never held twice
// while it grows or when it is finished.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

namespace pelidor {

template <class T>
class TGrowArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TGrowArray() = default;
    TGrowArray(const TGrowArray& other) { append(other.data(), other.size()); }
    TGrowArray(TGrowArray&& other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
          FCapacity(std::exchange(other.FCapacity, 0))
    {
    }
    TGrowArray& operator=(TGrowArray other) noexcept
    {
        std::swap(FData, other.FData);
        std::swap(FSize, other.FSize);
        std::swap(FCapacity, other.FCapacity);
        return *this;
    }
    ~TGrowArray() { std::free(FData); }

    T* data() { return FData; }
    const T* data() const { return FData; }
    size_t size() const { return FSize; }
    size_t capacity() const { return FCapacity; }
    bool empty() const { return FSize == 0; }
    T& operator[](size_t i) { return FData[i]; }
    const T& operator[](size_t i) const { return FData[i]; }
    T* begin() { return FData; }
    T* end() { return FData + FSize; }
    const T* begin() const { return FData; }
    const T* end() const { return FData + FSize; }

    // Room for n values without growing again.
    void reserve(size_t n)
    {
        if (n > FCapacity)
            Reallocate(n);
    }
    // New values are zero.
    void resize(size_t n)
    {
        if (n > FCapacity)
            Reallocate(std::max(n, FCapacity * 2));
        if (n > FSize)
            std::memset(static_cast<void*>(FData + FSize), 0, (n - FSize) * sizeof(T));
        FSize = n;
    }
    void push_back(const T& value)
    {
        if (FSize == FCapacity)
            Reallocate(std::max<size_t>(16, FCapacity * 2));
        FData[FSize++] = value;
    }
    void append(const T* values, size_t n)
    {
        if (n == 0)
            return;
        if (FSize + n > FCapacity)
            Reallocate(std::max(FSize + n, FCapacity * 2));
        std::memcpy(static_cast<void*>(FData + FSize), values, n * sizeof(T));
        FSize += n;
    }
    void clear() { FSize = 0; }
    void shrink_to_fit()
    {
        if (FCapacity > FSize)
            Reallocate(FSize);
    }

private:
    void Reallocate(size_t n)
    {
        if (n == 0) {
            std::free(FData);
            FData = nullptr;
            FCapacity = 0;
            return;
        }
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void* moved = std::realloc(static_cast<void*>(FData), n * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        FData = static_cast<T*>(moved);
        FCapacity = n;
        AdviseLargePages();
    }

    // A block of several megabytes lives in pages of its own: ask for large pages, so that
    // filling it takes a few faults instead of one per 4 KB.
    void AdviseLargePages()
    {
        constexpr size_t kLarge = size_t(4) << 20;
        const size_t bytes = FCapacity * sizeof(T);
        if (bytes < kLarge)
            return;
        constexpr uintptr_t kPage = 4096;
        const uintptr_t start = (reinterpret_cast<uintptr_t>(FData) + kPage - 1) & ~(kPage - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(FData) + bytes) & ~(kPage - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // advice only
    }

    T* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// The bytes of a pool of names.
class TBytePool : public TGrowArray<char> {
public:
    using TGrowArray<char>::append;
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    std::string_view View() const { return {data(), size()}; }
    operator std::string_view() const { return View(); }
};

}  // namespace pelidor
