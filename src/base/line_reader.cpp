#include "base/line_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace qav {

class LineReader::ReadAhead {
public:
    // Blocks are read to `headRoom` bytes into their buffer, so that the few bytes of a
    // line begun in the block before can be put in front of them without moving the block.
    ReadAhead(std::FILE* file, std::size_t blockBytes, std::size_t headRoom, TextEncoding encoding)
        : m_file(file), m_blockBytes(blockBytes), m_headRoom(headRoom), m_decoder(encoding) {
        m_block.resize(headRoom + blockBytes + kCarryRoom);
        m_thread = std::thread([this] { run(); });
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    std::size_t headRoom() const { return m_headRoom; }

    // Waits for the next block and swaps it into `buf` (its decoded bytes start at
    // headRoom()); `buf` goes to the reading thread for the block after. The block's decode
    // problems are added to `problems`. 0 at the end of the file or after a read error.
    std::size_t next(std::vector<char>& buf, std::vector<DecodeProblem>& problems) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_full; });
        if (m_got == 0) return 0;
        std::swap(buf, m_block);
        const std::size_t got = m_got;
        if (!m_blockProblems.empty()) {
            problems.insert(problems.end(), m_blockProblems.begin(), m_blockProblems.end());
            m_blockProblems.clear();
        }
        m_full = false;
        lock.unlock();
        m_changed.notify_all();
        return got;
    }
    bool failed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }

private:
    // Room behind a block for the bytes of a character cut by the block before.
    static constexpr std::size_t kCarryRoom = 8;

    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_full || m_stop; });
            if (m_stop) return;
            if (m_block.size() < m_headRoom + m_blockBytes + kCarryRoom)
                m_block.resize(m_headRoom + m_blockBytes + kCarryRoom);
            lock.unlock();
            bool failed = false;
            bool end = false;
            std::size_t decoded = 0;
            // A piece can decode to nothing (half a UTF-16 character): read on.
            while (decoded == 0 && !end) {
                char* const into = m_block.data() + m_headRoom;
                const std::size_t carried = m_carry.size();
                if (carried > 0) std::memcpy(into, m_carry.data(), carried);
                const std::size_t got = std::fread(into + carried, 1, m_blockBytes, m_file);
                if (got == 0) {
                    failed = std::ferror(m_file) != 0;
                    end = carried == 0;
                    if (end) break;
                }
                decoded = decodeBlock(carried + got, got == 0);
                end = end || got == 0;
            }
            std::vector<DecodeProblem>& found = m_decoder.problems();
            lock.lock();
            if (!found.empty()) {
                m_blockProblems.insert(m_blockProblems.end(), found.begin(), found.end());
                found.clear();
            }
            m_got = decoded;
            m_failed = m_failed || failed;
            m_full = true;
            m_changed.notify_all();
            if (decoded == 0) return;
        }
    }

    // Decodes the `n` bytes read to m_block + m_headRoom in place; returns how many decoded
    // bytes stand there now. The bytes of a cut character are kept for the next block.
    std::size_t decodeBlock(std::size_t n, bool last) {
        std::string_view in(m_block.data() + m_headRoom, n);
        std::size_t mark = 0;
        if (m_first) {
            m_first = false;
            mark = m_decoder.takeByteOrderMark(in);
            in.remove_prefix(mark);
        }
        bool asIs = false;
        m_out.clear();
        const std::size_t used = m_decoder.decode(in, last, m_out, asIs);
        m_carry.assign(in.substr(used));
        if (asIs) {
            if (mark > 0) std::memmove(m_block.data() + m_headRoom, in.data(), used);
            return used;
        }
        if (m_block.size() < m_headRoom + m_out.size()) m_block.resize(m_headRoom + m_out.size());
        std::memcpy(m_block.data() + m_headRoom, m_out.data(), m_out.size());
        return m_out.size();
    }

    std::FILE* m_file;
    std::size_t m_blockBytes;
    std::size_t m_headRoom;
    // Used by the reading thread only.
    TextDecoder m_decoder;
    bool m_first = true;
    std::string m_carry;  // the start of a character cut by the end of the last block
    std::string m_out;    // a block that had to be converted
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_block;                   // being read, or read and not yet taken (m_full)
    std::vector<DecodeProblem> m_blockProblems;  // of m_block
    std::size_t m_got = 0;
    bool m_full = false;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;
};

std::string DescribeLineProblem(const std::string& path, long long line,
                                const LineDecodeProblem& problem) {
    return "line " + std::to_string(line) + ", character " + std::to_string(problem.column) +
           " of " + path + ": " + DescribeDecodeProblem(problem.what) + " (read as U+FFFD)";
}

LineReader::LineReader(std::size_t blockBytes) : m_blockBytes(blockBytes < 16 ? 16 : blockBytes) {}

LineReader::LineReader(const std::filesystem::path& path) : LineReader() {
    open(path);
}

LineReader::~LineReader() {
    close();
}

InputFileKind CheckInputFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Links are followed: what counts is what would be read.
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    switch (st.type()) {
        case std::filesystem::file_type::regular:
            return InputFileKind::kRegular;
        case std::filesystem::file_type::directory:
            return InputFileKind::kFolder;
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none:
            return InputFileKind::kMissing;
        default:
            // A device, pipe or socket is there but is not a file with an end.
            return std::filesystem::exists(st) ? InputFileKind::kSpecial : InputFileKind::kMissing;
    }
}

std::string_view InputFileProblem(InputFileKind kind) {
    switch (kind) {
        case InputFileKind::kRegular:
            return {};
        case InputFileKind::kMissing:
            return "cannot be found";
        case InputFileKind::kFolder:
            return "is a folder, not a file";
        case InputFileKind::kSpecial:
            return "is a device or pipe, not a file";
    }
    return {};
}

bool LineReader::open(const std::filesystem::path& path, TextEncoding encoding) {
    close();
    // fopen succeeds on a folder (reading it would then fail on the first line) and on a
    // device that never ends.
    if (CheckInputFile(path) != InputFileKind::kRegular) return false;
    m_file = std::fopen(path.c_str(), "rb");
    m_pos = m_end = 0;
    m_eof = m_readFailed = false;
    m_lineNo = 0;
    m_posOffset = 0;
    m_problems.clear();
    m_problemAt = 0;
    m_lineProblems.clear();
    if (m_file == nullptr) return false;
    // A project file is a few kilobytes: its blocks need not be larger than the file.
    std::size_t blockBytes = m_blockBytes;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size < blockBytes) blockBytes = std::max<std::size_t>(size + 1, 16);
    // Room in front of each block for the start of a line from the block before: lines
    // are short, so it is rarely too small (then the line is moved, see fill).
    m_ahead = std::make_unique<ReadAhead>(m_file, blockBytes,
                                          std::max<std::size_t>(blockBytes / 16, 64), encoding);
    return true;
}

void LineReader::close() {
    m_ahead.reset();  // before the file it reads
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    m_pos = m_end = 0;
    m_eof = true;
}

bool LineReader::fill() {
    if (m_file == nullptr || m_eof) return false;
    const std::size_t rest = m_end - m_pos;
    const std::size_t room = m_ahead->headRoom();
    if (rest <= room) {
        // The usual case: the block comes in its own buffer with the rest put before it.
        const std::size_t got = m_ahead->next(m_spare, m_problems);
        if (got == 0) return endOfFile();
        const std::size_t start = room - rest;
        if (rest > 0) std::memcpy(m_spare.data() + start, m_buf.data() + m_pos, rest);
        std::swap(m_buf, m_spare);
        m_pos = start;
        m_end = room + got;
        return true;
    }
    // A line longer than the room: the block is added behind it in this buffer, which
    // grows as needed, so that no line is ever cut.
    const std::size_t got = m_ahead->next(m_spare, m_problems);
    if (got == 0) return endOfFile();
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.data() + m_pos, rest);
        m_pos = 0;
        m_end = rest;
    }
    if (m_end + got > m_buf.size()) m_buf.resize(std::max(m_buf.size() * 2, m_end + got));
    std::memcpy(m_buf.data() + m_end, m_spare.data() + room, got);
    m_end += got;
    return true;
}

bool LineReader::endOfFile() {
    m_eof = true;
    if (m_ahead->failed()) m_readFailed = true;
    return false;
}

void LineReader::take(std::string_view& line, std::size_t length, std::size_t consumed) {
    line = std::string_view(m_buf.data() + m_pos, length);
    const std::uint64_t offset = m_posOffset;
    m_pos += consumed;
    m_posOffset += consumed;
    ++m_lineNo;
    if (!m_lineProblems.empty()) m_lineProblems.clear();
    if (m_problemAt < m_problems.size()) collectProblems(line, offset);
}

void LineReader::collectProblems(std::string_view line, std::uint64_t offset) {
    const std::uint64_t end = offset + line.size();
    for (; m_problemAt < m_problems.size() && m_problems[m_problemAt].offset < end; ++m_problemAt) {
        const DecodeProblem& p = m_problems[m_problemAt];
        if (p.offset < offset) continue;
        // The characters before it: every byte that does not continue a UTF-8 character.
        long long column = 1;
        for (char c : line.substr(0, static_cast<std::size_t>(p.offset - offset))) {
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
        }
        m_lineProblems.push_back({column, p});
    }
    if (m_problemAt == m_problems.size()) {
        m_problems.clear();
        m_problemAt = 0;
    }
}

bool LineReader::next(std::string_view& line) {
    std::size_t searchFrom = m_pos;
    for (;;) {
        const char* base = m_buf.data();
        const void* nl =
            searchFrom < m_end ? std::memchr(base + searchFrom, '\n', m_end - searchFrom) : nullptr;
        if (nl != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            std::size_t len = at - m_pos;
            if (len > 0 && base[m_pos + len - 1] == '\r') --len;
            take(line, len, at + 1 - m_pos);
            return true;
        }
        const std::size_t scanned = m_end - m_pos;
        if (!fill()) {
            if (m_pos == m_end) return false;
            // The last line has no line end.
            std::size_t len = m_end - m_pos;
            if (m_buf[m_pos + len - 1] == '\r') --len;
            take(line, len, m_end - m_pos);
            return true;
        }
        searchFrom = m_pos + scanned;  // fill moved the rest to the front
    }
}

bool LineReader::next(std::string& line) {
    std::string_view view;
    if (!next(view)) return false;
    line.assign(view);
    return true;
}

bool LineReader::atEnd() {
    if (m_pos < m_end) return false;
    return !fill();
}

}  // namespace qav
