#include "base/system_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/file_io.h"
#include "base/text.h"

namespace qav {

namespace {

// What a copy holding an output folder wrote into its lock file: the path of its log.
constexpr std::size_t kHolderTextMax = 4096;

std::string ReadHolder(int fd) {
    std::string text(kHolderTextMax, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // Its first line only: the file is anyone's to write into.
    text.resize(std::min(text.find_first_of("\r\n"), text.size()));
    return text;
}

void WriteHolder(int fd, const std::string& logPath) {
    // Absolute: the copy that reads it may have started in another folder.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(logPath, ec);
    const std::string text = (ec ? logPath : absolute.lexically_normal().string()) + "\n";
    // Only a hint for the message of a copy turned away; a failure here holds nothing up.
    if (::ftruncate(fd, 0) != 0 || logPath.empty()) return;
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

SystemLog::~SystemLog() {
    if (m_fd >= 0) ::close(m_fd);
    releaseFolder();
}

void SystemLog::setFailure(const std::string& what, const std::string& path, int error) {
    m_failure = what + " " + path + ": " + std::strerror(error);
}

std::uint8_t SystemLog::fail(const std::string& what, const std::string& path, int error) {
    setFailure(what, path, error);
    m_state = kFailed;
    return m_state;
}

void SystemLog::releaseFolder() {
    if (m_folderFd >= 0) ::close(m_folderFd);  // releases the lock
    m_folderFd = -1;
}

bool SystemLog::lockFolder(const std::string& outputFolder, int& fd) {
    fd = -1;
    std::error_code ec;
    // Named by its real path: two projects may reach one folder by different paths.
    const std::filesystem::path real = std::filesystem::canonical(outputFolder, ec);
    m_folder = WithTrailingSlash(ec ? outputFolder : real.string());
    m_folderHolder.clear();
    const std::string lockPath = m_folder + kFolderLockName;
    // Not through a link, and never waiting on a pipe put in its place: the lock file is
    // emptied and written once it is held.
    const int opened =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
               static_cast<mode_t>(kPrivateFileMode));
    if (opened < 0) {
        setFailure("Cannot create QAV output folder lock", lockPath, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(opened);
        m_failure = "Cannot use QAV output folder lock " + lockPath + ": not a regular file";
        return false;
    }
    // Like every file the program writes, the owner's alone (an older one may be readable by
    // others).
    if ((st.st_mode & 07777) != kPrivateFileMode) ::fchmod(opened, kPrivateFileMode);
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK || error == EAGAIN) {
            m_folderHeldElsewhere = true;
            m_folderHolder = ReadHolder(opened);
            ::close(opened);
            return false;
        }
        ::close(opened);
        setFailure("Cannot lock QAV output folder lock", lockPath, error);
        return false;
    }
    fd = opened;
    return true;
}

bool SystemLog::holdFolder(const std::string& outputFolder) {
    m_folderHeldElsewhere = false;
    m_failure.clear();
    struct stat wanted {};
    if (::stat(outputFolder.c_str(), &wanted) != 0 || !S_ISDIR(wanted.st_mode)) return true;
    if (m_folderFd >= 0 && m_heldDevice == wanted.st_dev && m_heldInode == wanted.st_ino) {
        return true;
    }
    int fd = -1;
    // Refused: the folder held until now stays held.
    if (!lockFolder(outputFolder, fd)) return false;
    releaseFolder();
    m_folderFd = fd;
    m_heldDevice = wanted.st_dev;
    m_heldInode = wanted.st_ino;
    WriteHolder(m_folderFd, m_path);
    return true;
}

std::uint8_t SystemLog::open(const std::string& path, const std::string& outputFolder) {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    releaseFolder();
    m_heldElsewhere = false;
    m_folderHeldElsewhere = false;
    m_failure.clear();
    m_folder.clear();
    // Open without truncating first: the log of a project held by another copy must stay
    // untouched, so the lock is taken before the file is emptied.
    // Readable by the owner only: issue lines can carry account values (decoded LDIF).
    int fd = OpenForWriting(path, kPrivateFileMode, false);
    if (fd < 0) return fail("Cannot create QAV log file", path, errno);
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
        return fail("Cannot lock QAV log file", path, error);
    }
    // The output folder before the log is emptied: a copy on another project in the same
    // folder must not start, and its own log keeps the lines of its last opening.
    struct stat folder {};
    if (!outputFolder.empty() && ::stat(outputFolder.c_str(), &folder) == 0 &&
        S_ISDIR(folder.st_mode)) {
        int folderFd = -1;
        if (!lockFolder(outputFolder, folderFd)) {
            ::close(fd);
            m_state = kFailed;
            return m_state;
        }
        m_folderFd = folderFd;
        m_heldDevice = folder.st_dev;
        m_heldInode = folder.st_ino;
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        releaseFolder();
        return fail("Cannot empty QAV log file", path, error);
    }
    m_fd = fd;
    m_path = path;
    if (m_folderFd >= 0) WriteHolder(m_folderFd, m_path);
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
    releaseFolder();
    if (m_state != kOpen) return;
    write("QAV log normal shutdown");
    ::fsync(m_fd);
    ::close(m_fd);  // releases the lock
    m_fd = -1;
    m_state = kClosed;
}

}  // namespace qav
