#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace qav {

// An allocator for the large tables a pass reads at random (the candidate index's slots
// and lists): an allocation of 2 MiB or more is laid out so that the system can map it
// with large pages. With small pages nearly every random read of a table of tens of
// megabytes also misses the processor's address cache, and even a prefetch waits for the
// address to be looked up. Only a hint: without large pages the memory works the same.
template <class T>
struct LargePageAllocator {
    using value_type = T;
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;

    LargePageAllocator() = default;
    template <class U>
    explicit LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - kLargePage) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kLargePage) {
            const std::size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
            p = std::aligned_alloc(kLargePage, size);
            if (p != nullptr) ::madvise(p, size, MADV_HUGEPAGE);
        } else {
            p = std::malloc(bytes);
        }
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace qav
