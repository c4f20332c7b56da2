#include "base/load_io.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace qav {

// ---- BlockLineReader -----------------------------------------------------------------

class BlockLineReader::ReadAhead {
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

BlockLineReader::BlockLineReader(std::size_t blockBytes)
    : m_blockBytes(blockBytes < 16 ? 16 : blockBytes) {}

BlockLineReader::~BlockLineReader() {
    close();
}

bool BlockLineReader::open(const std::string& path) {
    close();
    std::error_code ec;
    // fopen succeeds on a folder; reading it would then fail on the first line.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    m_file = std::fopen(path.c_str(), "rb");
    m_pos = m_end = 0;
    m_eof = m_readFailed = false;
    m_lineNo = 0;
    if (m_file == nullptr) return false;
    // Room in front of each block for the start of a line from the block before: lines
    // are short, so it is rarely too small (then the line is moved, see fill).
    m_ahead = std::make_unique<ReadAhead>(m_file, m_blockBytes,
                                          std::max<std::size_t>(m_blockBytes / 16, 64));
    return true;
}

void BlockLineReader::close() {
    m_ahead.reset();  // before the file it reads
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
    m_pos = m_end = 0;
    m_eof = true;
}

bool BlockLineReader::fill() {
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

bool BlockLineReader::endOfFile() {
    m_eof = true;
    if (m_ahead->failed()) m_readFailed = true;
    return false;
}

bool BlockLineReader::next(std::string_view& line) {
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

bool BlockLineReader::atEnd() {
    if (m_pos < m_end) return false;
    return !fill();
}

// ---- BackgroundFileWriter ------------------------------------------------------------

BackgroundFileWriter::BackgroundFileWriter(std::FILE* file) : m_file(file) {
    m_thread = std::thread([this] { run(); });
}

BackgroundFileWriter::BackgroundFileWriter(int fd) : m_fd(fd) {
    m_thread = std::thread([this] { run(); });
}

BackgroundFileWriter::~BackgroundFileWriter() {
    finish();
}

bool BackgroundFileWriter::writeAll(const char* p, std::size_t bytes) {
    if (m_file != nullptr) {
        if (std::fwrite(p, 1, bytes, m_file) == bytes) return true;
        m_error = errno != 0 ? errno : EIO;
        return false;
    }
    while (bytes > 0) {
        const ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

void BackgroundFileWriter::run() {
    pthread_setname_np(pthread_self(), "qav write");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_busy || m_closing; });
        if (!m_busy) return;
        const std::size_t bytes = m_pendingBytes;
        lock.unlock();
        // After a failure the rest is not written: the file is incomplete either way.
        if (error() == 0) writeAll(m_pending.data(), bytes);
        lock.lock();
        m_busy = false;
        m_wake.notify_all();
    }
}

void BackgroundFileWriter::submit(std::vector<char>& buf, std::size_t used) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_busy; });
    const std::size_t size = buf.size();
    std::swap(buf, m_pending);
    m_pendingBytes = used;
    m_busy = used > 0;
    if (buf.size() < size) buf.resize(size);
    lock.unlock();
    m_wake.notify_all();
}

bool BackgroundFileWriter::drain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_busy; });
    return error() == 0;
}

bool BackgroundFileWriter::finish() {
    if (m_thread.joinable()) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_busy; });
            m_closing = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    return error() == 0;
}

// ---- BufferedTextOut ---------------------------------------------------------------------

BufferedTextOut::~BufferedTextOut() {
    close();
}

bool BufferedTextOut::open(const std::string& path) {
    close();
    m_failed = false;
    m_used = 0;
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

void BufferedTextOut::flush() {
    if (m_file != nullptr && m_used > 0) {
        if (!m_writer) m_writer = std::make_unique<BackgroundFileWriter>(m_file);
        m_writer->submit(m_buf, m_used);
    }
    m_used = 0;
}

void BufferedTextOut::reserve(std::size_t bytes) {
    if (m_buf.empty()) m_buf.resize(kBufferBytes);
    if (m_used + bytes <= m_buf.size()) return;
    flush();
    if (bytes > m_buf.size()) m_buf.resize(bytes);
}

void BufferedTextOut::write(std::string_view bytes) {
    if (bytes.empty()) return;
    reserve(bytes.size());
    std::memcpy(m_buf.data() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
}

void BufferedTextOut::writeLine(std::string_view line) {
    char* p = beginLine(line.size());
    if (!line.empty()) std::memcpy(p, line.data(), line.size());
    commitLine(p + line.size());
}

char* BufferedTextOut::beginLine(std::size_t maxBytes) {
    reserve(maxBytes + 2);
    return m_buf.data() + m_used;
}

void BufferedTextOut::commitLine(const char* end) {
    char* p = m_buf.data() + (end - m_buf.data());
    p[0] = '\r';
    p[1] = '\n';
    m_used = static_cast<std::size_t>(p + 2 - m_buf.data());
}

bool BufferedTextOut::close() {
    if (m_file == nullptr) return !m_failed;
    if (m_writer) {
        flush();
        if (!m_writer->finish()) m_failed = true;
        m_writer.reset();
    } else if (m_used > 0) {
        // A file that never filled a buffer needs no writer thread for its only one.
        if (std::fwrite(m_buf.data(), 1, m_used, m_file) != m_used) m_failed = true;
    }
    m_used = 0;
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
    m_buf.clear();
    m_buf.shrink_to_fit();
    return !m_failed;
}

// ---- LF to CR LF ---------------------------------------------------------------------

LineEndConversion ConvertLfToCrLf(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) return kConversionSourceNotRead;
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
    if (!in) return kConversionSourceNotRead;
    BufferedTextOut out;
    if (!out.open(to)) return kConversionCopyNotWritten;

    std::vector<char> block(BlockLineReader::kDefaultBlockBytes);
    std::string converted;
    converted.reserve(block.size() + block.size() / 8);
    char last = '\0';  // the last byte copied, carried across blocks
    bool any = false;
    bool readFailed = false;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got == 0) {
            readFailed = std::ferror(in.get()) != 0;
            break;
        }
        converted.clear();
        const char* p = block.data();
        const char* const end = p + got;
        while (p < end) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* stop = nl == nullptr ? end : static_cast<const char*>(nl);
            converted.append(p, stop);
            if (stop > p) last = stop[-1];
            if (stop == end) break;
            if (last != '\r') converted.push_back('\r');
            converted.push_back('\n');
            last = '\n';
            p = stop + 1;
        }
        any = true;
        out.write(converted);
    }
    // Every line ends in CR LF, the last one too.
    if (any && last != '\n') out.write(last == '\r' ? "\n" : "\r\n");
    const bool written = out.close();
    if (readFailed || !written) {
        std::filesystem::remove(to, ec);
        return readFailed ? kConversionSourceNotRead : kConversionCopyNotWritten;
    }
    return kConversionDone;
}

}  // namespace qav
