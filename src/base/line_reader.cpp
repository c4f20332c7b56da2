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
    ReadAhead(std::FILE* file, std::size_t blockBytes, std::size_t headRoom)
        : m_file(file), m_blockBytes(blockBytes), m_headRoom(headRoom) {
        m_block.resize(headRoom + blockBytes);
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

    // Waits for the next block and swaps it into `buf` (its bytes start at headRoom());
    // `buf` goes to the reading thread for the block after. 0 at the end of the file or
    // after a read error.
    std::size_t next(std::vector<char>& buf) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_full; });
        if (m_got == 0) return 0;
        std::swap(buf, m_block);
        const std::size_t got = m_got;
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
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_full || m_stop; });
            if (m_stop) return;
            if (m_block.size() < m_headRoom + m_blockBytes)
                m_block.resize(m_headRoom + m_blockBytes);
            char* into = m_block.data() + m_headRoom;
            lock.unlock();
            const std::size_t got = std::fread(into, 1, m_blockBytes, m_file);
            const bool failed = got == 0 && std::ferror(m_file) != 0;
            lock.lock();
            m_got = got;
            m_failed = m_failed || failed;
            m_full = true;
            m_changed.notify_all();
            if (got == 0) return;
        }
    }

    std::FILE* m_file;
    std::size_t m_blockBytes;
    std::size_t m_headRoom;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_block;  // being read, or read and not yet taken (m_full)
    std::size_t m_got = 0;
    bool m_full = false;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;
};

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

bool LineReader::open(const std::filesystem::path& path) {
    close();
    // fopen succeeds on a folder (reading it would then fail on the first line) and on a
    // device that never ends.
    if (CheckInputFile(path) != InputFileKind::kRegular) return false;
    m_file = std::fopen(path.c_str(), "rb");
    m_pos = m_end = 0;
    m_eof = m_readFailed = false;
    m_lineNo = 0;
    if (m_file == nullptr) return false;
    // A project file is a few kilobytes: its blocks need not be larger than the file.
    std::size_t blockBytes = m_blockBytes;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size < blockBytes) blockBytes = std::max<std::size_t>(size + 1, 16);
    // Room in front of each block for the start of a line from the block before: lines
    // are short, so it is rarely too small (then the line is moved, see fill).
    m_ahead =
        std::make_unique<ReadAhead>(m_file, blockBytes, std::max<std::size_t>(blockBytes / 16, 64));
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
        const std::size_t got = m_ahead->next(m_spare);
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
    const std::size_t got = m_ahead->next(m_spare);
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
            line = std::string_view(base + m_pos, len);
            m_pos = at + 1;
            ++m_lineNo;
            return true;
        }
        const std::size_t scanned = m_end - m_pos;
        if (!fill()) {
            if (m_pos == m_end) return false;
            // The last line has no line end.
            std::size_t len = m_end - m_pos;
            if (m_buf[m_pos + len - 1] == '\r') --len;
            line = std::string_view(m_buf.data() + m_pos, len);
            m_pos = m_end;
            ++m_lineNo;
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
