#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qav {

// A delimited file shown row by row without copying it: the file is mapped into memory
// (its descriptor closed at once) and one pass records where each row starts, 4 bytes a
// row. A line end inside double quotes belongs to the row (a quoted value may hold one),
// so a row is a record as a CSV reader sees it. Rows end in LF or CR LF; the line end is
// not part of a row.
class LineIndex {
public:
    LineIndex() = default;
    // `narrowSpan`: the widest stretch of file whose row starts are kept in 4 bytes each
    // (tests pass a small one to reach the wide case without a 4 GiB file).
    explicit LineIndex(std::uint64_t narrowSpan) : m_narrowSpan(narrowSpan) {}
    ~LineIndex();
    LineIndex(LineIndex&& other) noexcept;
    LineIndex& operator=(LineIndex&& other) noexcept;
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Maps `path` and indexes at most `maxRows` rows (0: every row). False with `error`
    // naming the file when it cannot be opened or mapped; the index is then empty.
    bool open(const std::string& path, std::size_t maxRows, std::string& error);
    // The same over bytes held elsewhere (they must outlive the index).
    void index(std::string_view bytes, std::size_t maxRows);

    std::size_t rows() const { return m_rows; }
    // Row `i` without its line end; empty for a row past the end.
    std::string_view row(std::size_t i) const;
    // The index stopped at maxRows while the file holds more.
    bool more() const { return m_more; }
    // Bytes the index itself holds (the offsets), beside the file's mapped pages.
    std::size_t memoryBytes() const;

private:
    // Offsets are kept in blocks of a fixed size, so the index never holds the spare
    // capacity of a doubling vector and never copies itself while it grows. A block keeps
    // its rows' starts from its first row's, in 4 bytes each; only a block whose rows span
    // more than that can count (4 GiB) keeps 8 bytes each. The table over the index spends
    // another 8 bytes a row of its own, so the index must stay well below that.
    static constexpr std::size_t kBlockRows = 8192;
    struct Block {
        std::uint64_t base = 0;
        std::unique_ptr<std::uint32_t[]> narrow;
        std::unique_ptr<std::uint64_t[]> wide;
    };
    std::uint64_t start(std::size_t i) const;
    void add(std::uint64_t offset);
    void release();

    std::uint64_t m_narrowSpan = UINT32_MAX;
    std::vector<Block> m_blocks;
    std::size_t m_rows = 0;
    std::string_view m_bytes;
    void* m_map = nullptr;
    std::size_t m_mapSize = 0;
    bool m_more = false;
};

}  // namespace qav
