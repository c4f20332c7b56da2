#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace qav {

// Memory for the large tables a pass reads at random (the candidate index's slots and
// lists), in blocks laid out so that the system can map them with large pages: with small
// pages nearly every random read of a table of tens of megabytes also misses the
// processor's address cache, and even a prefetch waits for the address to be looked up.
// Freed blocks are kept for the next pass (up to a limit): fresh memory costs a page fault
// and a clearing per page on first touch, and every pass builds tables of the same sizes.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// A block of at least `bytes` (rounded up to a multiple of kLargePage); nullptr when the
// system has no memory.
void* TakeLargeBlock(std::size_t bytes);
// Returns a block from TakeLargeBlock of the same `bytes`.
void GiveLargeBlock(void* block, std::size_t bytes);

// std::vector<T, LargePageAllocator<T>>: allocations from kLargePage on use large blocks.
template <class T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <class U>
    explicit LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - kLargePage) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void* p = bytes >= kLargePage ? TakeLargeBlock(bytes) : std::malloc(bytes);
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kLargePage) {
            GiveLargeBlock(p, bytes);
        } else {
            std::free(p);
        }
    }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace qav
