#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace Quorvel::simd
{
// Allocator for standard vectors whose data must be aligned for vector loads and stores
// (16 bytes: four floats). Vectors over it zero their new elements when they grow.
template <typename T, std::size_t Alignment>
struct aligned_allocator
{
    static_assert(Alignment >= sizeof(void*) && (Alignment & (Alignment - 1)) == 0,
                  "alignment must be a power of two of at least a pointer's size");
    using value_type = T;

    template <typename U>
    struct rebind
    {
        using other = aligned_allocator<U, Alignment>;
    };

    aligned_allocator() noexcept = default;
    template <typename U>
    aligned_allocator(const aligned_allocator<U, Alignment>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* p = nullptr;
        // A zero-byte request may legally give null; ask for one byte so null only means failure.
        const std::size_t bytes = n == 0 ? 1 : n * sizeof(T);
        if (posix_memalign(&p, Alignment, bytes) != 0 || p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <typename U>
    bool operator==(const aligned_allocator<U, Alignment>&) const noexcept
    {
        return true;
    }
};

// The engine's aligned float vectors (scratch, work and history buffers).
template <typename T>
using aligned_vector = std::vector<T, aligned_allocator<T, 16>>;
} // namespace Quorvel::simd
