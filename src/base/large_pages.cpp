#include "base/large_pages.h"

#include <sys/mman.h>

#include <mutex>
#include <utility>
#include <vector>

namespace qav {

namespace {

// Kept blocks: a few passes' tables at most.
constexpr std::size_t kKeptBytesLimit = std::size_t{512} << 20;

struct KeptBlocks {
    std::mutex mutex;
    std::vector<std::pair<void*, std::size_t>> blocks;  // block, rounded size
    std::size_t bytes = 0;
};

KeptBlocks& Kept() {
    // Never destroyed: blocks may be given back while the program ends.
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* TakeLargeBlock(std::size_t bytes) {
    const std::size_t size = Rounded(bytes);
    {
        KeptBlocks& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        for (std::size_t i = kept.blocks.size(); i-- > 0;) {
            if (kept.blocks[i].second != size) continue;
            void* block = kept.blocks[i].first;
            kept.blocks.erase(kept.blocks.begin() + static_cast<std::ptrdiff_t>(i));
            kept.bytes -= size;
            return block;
        }
    }
    void* block = std::aligned_alloc(kLargePage, size);
    // Only a hint: without large pages the block works the same.
    if (block != nullptr) ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void GiveLargeBlock(void* block, std::size_t bytes) {
    if (block == nullptr) return;
    const std::size_t size = Rounded(bytes);
    KeptBlocks& kept = Kept();
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.bytes + size <= kKeptBytesLimit) {
            kept.blocks.emplace_back(block, size);
            kept.bytes += size;
            return;
        }
    }
    std::free(block);
}

}  // namespace qav
