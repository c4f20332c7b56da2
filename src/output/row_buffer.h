#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace qav {

// Rows appended one after another, each built in place in room reserved for the most it
// can take. The buffer only grows: the room is not cleared for every row, as it would be
// in a string.
class RowBuffer {
public:
    // Where the next row goes, with room for `bytes`.
    char* reserve(std::size_t bytes) {
        if (m_used + bytes > m_bytes.size())
            m_bytes.resize(std::max(2 * m_bytes.size(), m_used + bytes));
        return m_bytes.data() + m_used;
    }
    // The row built at reserve() ends at `end`.
    void commit(const char* end) { m_used = static_cast<std::size_t>(end - m_bytes.data()); }

    std::size_t size() const { return m_used; }
    std::string_view view() const { return {m_bytes.data(), m_used}; }
    // Empty, keeping the room.
    void clear() { m_used = 0; }

private:
    std::vector<char> m_bytes;
    std::size_t m_used = 0;
};

}  // namespace qav
