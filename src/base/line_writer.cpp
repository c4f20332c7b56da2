#include "base/line_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace qav {

namespace {

// Writes all bytes to fd; 0, or the system's error number (EIO when it gave none).
int WriteAll(int fd, const char* p, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno != 0 ? errno : EIO;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

// Writes buffers to the file on a thread of its own, so that the thread that fills them
// does not wait while the system copies the bytes: one buffer is written while the next
// is filled. The first failure goes to `error`; after it nothing more is written (the
// file is incomplete either way).
class LineWriter::Background {
public:
    Background(int fd, std::atomic<int>& error) : m_fd(fd), m_error(error) {
        m_thread = std::thread([this] { run(); });
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() { finish(); }

    // Hands over the first `used` bytes of `buf` and puts a buffer free for filling in its
    // place (of the same size at least); waits only while the previous one is still
    // being written.
    void submit(std::vector<char>& buf, std::size_t used) {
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
    // Waits until everything handed over is written.
    void drain(const WhileWaiting& whileWaiting) {
        std::unique_lock<std::mutex> lock(m_mutex);
        WaitPumping(
            m_wake, lock, [this] { return !m_busy; }, whileWaiting);
    }
    // drain(), then the thread ends; nothing may be submitted after this.
    void finish() {
        if (!m_thread.joinable()) return;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_busy; });
            m_closing = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "qav write");
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_busy || m_closing; });
            if (!m_busy) return;
            const std::size_t bytes = m_pendingBytes;
            lock.unlock();
            if (m_error.load(std::memory_order_relaxed) == 0) {
                const int e = WriteAll(m_fd, m_pending.data(), bytes);
                if (e != 0) m_error.store(e, std::memory_order_relaxed);
            }
            lock.lock();
            m_busy = false;
            m_wake.notify_all();
        }
    }

    int m_fd;
    std::atomic<int>& m_error;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<char> m_pending;  // being written (or waiting to be)
    std::size_t m_pendingBytes = 0;
    bool m_busy = false;
    bool m_closing = false;
    std::thread m_thread;
};

LineWriter::LineWriter() = default;

LineWriter::~LineWriter() {
    if (!m_temp.empty()) {
        discardTemp();
        return;
    }
    close();
}

int OpenForWriting(const std::string& path, unsigned mode, bool truncate) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    // The mode of open applies only to a new file; an old one keeps its own otherwise.
    // Only a regular file is ours to change (/dev/null stays as it is).
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != mode) {
        ::fchmod(fd, static_cast<mode_t>(mode));
    }
    return fd;
}

bool LineWriter::create(const std::string& path, unsigned mode, const WhileWaiting& whileWaiting) {
    m_mode = mode;
    return open(path, false, whileWaiting);
}

bool LineWriter::createAtomic(const std::string& target) {
    return open(target, true);
}

std::string PartialPath(const std::string& target) {
    return target + std::string(kPartialSuffix);
}

bool LineWriter::createPartial(const std::string& target, unsigned mode) {
    m_mode = mode;
    struct stat st {};
    // A link to a folder is no obstacle: the rename replaces the link.
    if (::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return open(PartialPath(target), false);
    }
    // Found now rather than after the whole file is written.
    if (!m_temp.empty()) discardTemp();
    close();
    m_writerErrno.store(0, std::memory_order_relaxed);
    m_renameFailed = false;
    m_used = 0;
    m_path = target;
    m_errno = EISDIR;
    return false;
}

bool LineWriter::open(const std::string& path, bool atomic, const WhileWaiting& whileWaiting) {
    if (!m_temp.empty()) discardTemp();
    close();
    m_errno = 0;
    m_writerErrno.store(0, std::memory_order_relaxed);
    m_renameFailed = false;
    m_used = 0;
    m_path = path;
    if (atomic) {
        const std::size_t slash = path.rfind('/');
        const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
        std::string pattern = path.substr(0, nameAt) + "." + path.substr(nameAt) + ".XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            // mkostemp creates the file readable by its owner only; project files are
            // ordinary files.
            ::fchmod(m_fd, 0644);
            m_temp = std::move(pattern);
        }
    } else {
        // Emptying a large file (the previous load's copy of its export) may wait for the
        // disk; a small one is emptied at once.
        constexpr off_t kSlowToEmptyBytes = off_t{16} << 20;
        struct stat st {};
        const bool large =
            whileWaiting && ::stat(path.c_str(), &st) == 0 && st.st_size >= kSlowToEmptyBytes;
        const auto [fd, err] = RunPumping(
            [&path, mode = m_mode] {
                const int opened = OpenForWriting(path, mode);
                return std::pair<int, int>(opened, opened < 0 ? errno : 0);
            },
            large ? whileWaiting : nullptr);
        m_fd = fd;
        errno = err;
    }
    if (m_fd < 0) {
        m_errno = errno != 0 ? errno : EIO;
        return false;
    }
    if (m_buf.size() < kBufferBytes) m_buf.resize(kBufferBytes);
    return true;
}

bool LineWriter::writeLine(std::string_view line) {
    char* at = beginLine(line.size());
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    return commitLine(at + line.size());
}

bool LineWriter::write(std::string_view bytes) {
    if (bytes.empty()) return isOpen() && !failed();
    // Room for the bytes and the line end a line would take: only the bytes are kept.
    char* at = beginLine(bytes.size());
    std::memcpy(at, bytes.data(), bytes.size());
    if (!isOpen() || failed()) return false;
    m_used += bytes.size();
    return true;
}

void LineWriter::makeRoom(std::size_t bytes) {
    if (!isOpen() || failed()) {
        // Nothing more reaches the file: the buffer only gives the caller room to build in.
        m_used = 0;
    } else if (m_used > 0) {
        writeBuffer();
    }
    // A line larger than the buffer gets a buffer of its own size.
    if (bytes > m_buf.size()) m_buf.resize(bytes);
}

void LineWriter::writeBuffer() {
    if (!m_writer) m_writer = std::make_unique<Background>(m_fd, m_writerErrno);
    m_writer->submit(m_buf, m_used);
    m_used = 0;
}

bool LineWriter::writeNow(const char* p, std::size_t bytes) {
    if (const int e = WriteAll(m_fd, p, bytes); e != 0) m_errno = e;
    return m_errno == 0;
}

bool LineWriter::flush(const WhileWaiting& whileWaiting) {
    if (!isOpen() || failed()) return false;
    if (m_writer) {
        if (m_used > 0) writeBuffer();
        m_writer->drain(whileWaiting);
    } else if (m_used > 0) {
        writeNow(m_buf.data(), m_used);
        m_used = 0;
    }
    return !failed();
}

bool LineWriter::close(const WhileWaiting& whileWaiting) {
    if (!isOpen()) return true;
    if (!failed()) flush(whileWaiting);
    if (m_writer) {
        m_writer->finish();
        m_writer.reset();
    }
    // The writer's failure outlives it.
    if (m_errno == 0) m_errno = m_writerErrno.load(std::memory_order_relaxed);
    const bool atomic = !m_temp.empty();
    // A saved project file is on the disk before it replaces the old one. Closing a large
    // file just written may wait for the disk too (the file system starts writing it out).
    const int fd = m_fd;
    const bool sync = atomic && m_errno == 0;
    const int closeErrno = RunPumping(
        [fd, sync] {
            int e = 0;
            if (sync && ::fsync(fd) != 0) e = errno;
            if (::close(fd) != 0 && e == 0) e = errno;
            return e;
        },
        whileWaiting);
    if (m_errno == 0) m_errno = closeErrno;
    m_fd = -1;
    // The buffer is kept for the next file: the report files are created again every run.
    m_used = 0;
    if (atomic) {
        if (m_errno == 0 && std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
            m_errno = errno;
            m_renameFailed = true;
        }
        if (m_errno == 0) {
            m_temp.clear();
        } else {
            discardTemp();
        }
    }
    return !failed();
}

void LineWriter::discardTemp() {
    if (m_fd >= 0) {
        m_writer.reset();
        ::close(m_fd);
        m_fd = -1;
    }
    ::unlink(m_temp.c_str());
    m_temp.clear();
}

std::string LineWriter::errorText() const {
    if (!failed()) return {};
    return std::strerror(error());
}

}  // namespace qav
