#include "base/line_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qav {

namespace {

// The number of double quotes in [p, end). Report rows quote every field, so this runs over
// nearly every byte of the file: sixteen bytes at a time where the processor has SSE2 (every
// x86-64 one), eight at a time otherwise.
std::size_t CountQuotes(const char* p, const char* end) {
    std::size_t n = 0;
#if defined(__SSE2__)
    // Each byte lane counts its quotes (a match is -1, subtracted); the lanes are summed
    // before any can pass 255. No population count: without a newer instruction set it is a
    // library call per word.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i lanes = zero;
        for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, quote));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
#else
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kQuotes = 0x0101010101010101ULL * static_cast<unsigned char>('"');
    for (; end - p >= 8; p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        w ^= kQuotes;  // a quote byte becomes zero
        // The high bit of each byte that is not zero, exactly (no borrow between bytes).
        const std::uint64_t nonZero = (((w & kLow7) + kLow7) | w) & ~kLow7;
        n += static_cast<std::size_t>(8 - __builtin_popcountll(nonZero));
    }
#endif
    for (; p < end; ++p) n += *p == '"' ? 1 : 0;
    return n;
}

}  // namespace

LineIndex::~LineIndex() {
    release();
}

LineIndex::LineIndex(LineIndex&& other) noexcept {
    *this = std::move(other);
}

LineIndex& LineIndex::operator=(LineIndex&& other) noexcept {
    if (this != &other) {
        release();
        m_narrowSpan = other.m_narrowSpan;
        m_blocks = std::move(other.m_blocks);
        m_rows = std::exchange(other.m_rows, 0);
        m_bytes = std::exchange(other.m_bytes, {});
        m_map = std::exchange(other.m_map, nullptr);
        m_mapSize = std::exchange(other.m_mapSize, 0);
        m_more = std::exchange(other.m_more, false);
    }
    return *this;
}

void LineIndex::release() {
    if (m_map != nullptr) ::munmap(m_map, m_mapSize);
    m_map = nullptr;
    m_mapSize = 0;
    m_blocks.clear();
    m_rows = 0;
    m_bytes = {};
    m_more = false;
}

bool LineIndex::open(const std::string& path, std::size_t maxRows, std::string& error) {
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        index({}, maxRows);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "Cannot read " + path + ": not a regular file";
        ::close(fd);
        index({}, maxRows);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size > 0) {
        // A file indexed whole is read whole at once: the kernel fills the mapping in one
        // go, far faster than a fault per page. A capped index reads only the first pages.
        const int populate = maxRows == 0 ? MAP_POPULATE : 0;
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, fd, 0);
        if (map == MAP_FAILED) {
            error = "Cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            index({}, maxRows);
            return false;
        }
        m_map = map;
        m_mapSize = size;
        // Read ahead for the one pass; the rows are looked at in any order afterwards.
        ::madvise(map, size, MADV_SEQUENTIAL);
    }
    // The mapping keeps the pages; the file itself is not held open.
    ::close(fd);
    index({static_cast<const char*>(m_map), size}, maxRows);
    if (m_map != nullptr) ::madvise(m_map, m_mapSize, MADV_NORMAL);
    return true;
}

std::uint64_t LineIndex::start(std::size_t i) const {
    const Block& block = m_blocks[i / kBlockRows];
    const std::size_t slot = i % kBlockRows;
    return block.base + (block.wide ? block.wide[slot] : block.narrow[slot]);
}

void LineIndex::add(std::uint64_t offset) {
    const std::size_t slot = m_rows % kBlockRows;
    if (slot == 0 && m_rows / kBlockRows == m_blocks.size()) {
        m_blocks.push_back({offset, std::make_unique<std::uint32_t[]>(kBlockRows), nullptr});
    }
    Block& block = m_blocks[m_rows / kBlockRows];
    const std::uint64_t distance = offset - block.base;
    if (!block.wide && distance > m_narrowSpan) {
        block.wide = std::make_unique<std::uint64_t[]>(kBlockRows);
        std::copy(block.narrow.get(), block.narrow.get() + slot, block.wide.get());
        block.narrow.reset();
    }
    if (block.wide) {
        block.wide[slot] = distance;
    } else {
        block.narrow[slot] = static_cast<std::uint32_t>(distance);
    }
}

void LineIndex::index(std::string_view bytes, std::size_t maxRows) {
    m_blocks.clear();
    m_rows = 0;
    m_more = false;
    m_bytes = bytes;
    const char* const base = bytes.data();
    const std::size_t size = bytes.size();
    // Entry i is where row i starts; the entry after the last row is where it ends.
    add(0);
    std::size_t pos = 0;
    std::size_t quotes = 0;  // quotes of the row so far: odd while inside a quoted value
    while (pos < size) {
        const auto* nl = static_cast<const char*>(std::memchr(base + pos, '\n', size - pos));
        const char* stop = nl == nullptr ? base + size : nl;
        quotes += CountQuotes(base + pos, stop);
        pos = nl == nullptr ? size : static_cast<std::size_t>(nl - base) + 1;
        if (quotes % 2 != 0 && pos < size) continue;  // the line end is inside quotes
        quotes = 0;
        ++m_rows;
        add(pos);
        if (maxRows != 0 && m_rows == maxRows) {
            m_more = pos < size;
            break;
        }
    }
}

std::string_view LineIndex::row(std::size_t i) const {
    if (i >= m_rows) return {};
    const auto from = static_cast<std::size_t>(start(i));
    auto to = static_cast<std::size_t>(start(i + 1));
    if (to > from && m_bytes[to - 1] == '\n') --to;
    if (to > from && m_bytes[to - 1] == '\r') --to;
    return m_bytes.substr(from, to - from);
}

std::size_t LineIndex::memoryBytes() const {
    std::size_t bytes = m_blocks.capacity() * sizeof(Block);
    for (const Block& block : m_blocks) {
        bytes += kBlockRows * (block.wide ? sizeof(std::uint64_t) : sizeof(std::uint32_t));
    }
    return bytes;
}

}  // namespace qav
