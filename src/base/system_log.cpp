#include "base/system_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "base/file_io.h"
#include "base/text.h"

namespace qav {

SystemLog::~SystemLog() {
    if (m_fd >= 0) ::close(m_fd);
}

std::uint8_t SystemLog::fail(const std::string& what, const std::string& path, int error) {
    m_failure = what + " QAV log file " + path + ": " + std::strerror(error);
    m_state = kFailed;
    return m_state;
}

std::uint8_t SystemLog::open(const std::string& path) {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_heldElsewhere = false;
    m_failure.clear();
    // Open without truncating first: the log of a project held by another copy must stay
    // untouched, so the lock is taken before the file is emptied.
    // Readable by the owner only: issue lines can carry account values (decoded LDIF).
    int fd = OpenForWriting(path, kPrivateFileMode, false);
    if (fd < 0) return fail("Cannot create", path, errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        // Only a lock held by someone else means another copy is running; any other
        // refusal (no locks on that file system, say) is a fault of its own.
        if (error == EWOULDBLOCK || error == EAGAIN) {
            m_heldElsewhere = true;
            m_state = kFailed;
            return m_state;
        }
        return fail("Cannot lock", path, error);
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("Cannot empty", path, error);
    }
    m_fd = fd;
    m_path = path;
    m_state = kOpen;
    write("QAV log started");
    return m_state;
}

void SystemLog::write(std::string_view text) {
    if (m_state != kOpen) return;
    std::string line = DateTimeStamp(DateTimeFormat::IsoDateTime, clock ? clock() : LocalNow());
    line += '\t';
    line += text;
    line += "\r\n";
    // Unbuffered: every line is on disk at once, so a crash loses nothing already logged.
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void SystemLog::close() {
    if (m_state != kOpen) return;
    write("QAV log normal shutdown");
    ::fsync(m_fd);
    ::close(m_fd);  // releases the lock
    m_fd = -1;
    m_state = kClosed;
}

}  // namespace qav
