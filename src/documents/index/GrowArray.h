#pragma once
// An array of plain values (bytes, records) that grows and shrinks in place where it can.
// Small, it lives in a block from malloc. From a few megabytes on it is a mapping of its
// own, asked for large pages, and stays one: the system then moves its pages when it
// grows instead of copying them, filling it takes a few faults instead of one per 4 KB,
// and cutting it to its size at the end copies nothing. So a snapshot of millions of
// entries is never held twice while it grows or when it is finished. (realloc alone does
// not promise this: the C library serves blocks up to 32 MB from its heap once a block
// that large was freed, and copies them at each growth.)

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
          FCapacity(std::exchange(other.FCapacity, 0)), FMapped(std::exchange(other.FMapped, 0))
    {
    }
    TGrowArray& operator=(TGrowArray other) noexcept
    {
        std::swap(FData, other.FData);
        std::swap(FSize, other.FSize);
        std::swap(FCapacity, other.FCapacity);
        std::swap(FMapped, other.FMapped);
        return *this;
    }
    ~TGrowArray() { Release(); }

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

    // Whether the values live in a mapping of their own.
    bool IsMapping() const { return FMapped != 0; }

    static constexpr size_t kMappingBytes = size_t(4) << 20;

private:
    static constexpr size_t kPage = 4096;

    void Reallocate(size_t n)
    {
        if (n == 0) {
            Release();
            FData = nullptr;
            FCapacity = 0;
            return;
        }
        if (n > (size_t(-1) - kPage) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = n * sizeof(T);
        const size_t keep = std::min(FSize, n) * sizeof(T);
        // A mapping stays one when it is cut: its end pages go back where it lies.
        if (bytes >= kMappingBytes || FMapped) {
            const size_t mapped = (bytes + kPage - 1) & ~(kPage - 1);
            void* moved = MAP_FAILED;
            if (FMapped) {
                moved = ::mremap(FData, FMapped, mapped, MREMAP_MAYMOVE);
            } else {
                moved = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (moved != MAP_FAILED) {
                    // Advice only, before the copy; the mapping keeps it when it moves or grows.
                    ::madvise(moved, mapped, MADV_HUGEPAGE);
                    if (keep)
                        std::memcpy(moved, static_cast<const void*>(FData), keep);
                    std::free(FData);
                }
            }
            if (moved == MAP_FAILED)
                throw std::bad_alloc();
            FData = static_cast<T*>(moved);
            FMapped = mapped;
        } else {
            void* moved = std::realloc(static_cast<void*>(FData), bytes);
            if (!moved)
                throw std::bad_alloc();
            FData = static_cast<T*>(moved);
        }
        FCapacity = n;
    }

    void Release()
    {
        if (FMapped)
            ::munmap(FData, FMapped);
        else
            std::free(FData);
        FMapped = 0;
    }

    T* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
    size_t FMapped = 0;  // the bytes of the mapping, 0 for a block from malloc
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
