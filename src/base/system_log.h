#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace qav {

// The project's system log: truncated on open and held with an exclusive lock until it is
// closed, so a second copy of the program cannot work on the same project. The hold also
// covers the project's output folder: two projects whose files share a folder write the same
// account dump and export copy names there, so a copy on another project in that folder is
// kept out as well.
class SystemLog {
public:
    enum State : std::uint8_t { kClosed = 0, kOpen = 1, kFailed = 255 };

    SystemLog() = default;
    ~SystemLog();
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    // The file in a held output folder that carries the folder's lock.
    static constexpr const char* kFolderLockName = ".qav_output.lock";

    // Opens `path` (creating or truncating it once the lock is held); returns the new state.
    // When `outputFolder` exists it is held too, before the log is emptied, so a copy turned
    // away by either hold leaves the log as it was.
    std::uint8_t open(const std::string& path, const std::string& outputFolder = {});
    // Moves the folder hold to `outputFolder` (a run whose output folder is not the one held
    // since the open). Nothing to do when it is the folder held, or when it does not exist
    // (nothing can be written there). False when another copy holds it
    // (folderHeldElsewhere) or it cannot be locked (failure); the old hold then stays.
    bool holdFolder(const std::string& outputFolder);
    // One line: the local time (date code 4), a TAB and the text. Dropped unless open.
    void write(std::string_view text);
    // Writes "QAV log normal shutdown", flushes and closes; does nothing unless open.
    void close();

    std::uint8_t state() const { return m_state; }
    const std::string& path() const { return m_path; }
    // After a failed open: true when another process holds the log's lock (a second copy
    // of the program on the same project); false when the file could not be created,
    // locked or emptied for any other reason, which `failure` then tells.
    bool heldElsewhere() const { return m_heldElsewhere; }
    // After a failed open or holdFolder: true when another process (or another open of the
    // lock file) holds the output folder; `folder` then names it and `folderHolder` the log
    // of the copy holding it, when that copy could say.
    bool folderHeldElsewhere() const { return m_folderHeldElsewhere; }
    // The real path of the output folder held, or refused (with a trailing "/").
    const std::string& folder() const { return m_folder; }
    const std::string& folderHolder() const { return m_folderHolder; }
    // After a failed open that is not held elsewhere: the path and the system's cause.
    const std::string& failure() const { return m_failure; }
    // The clock used for line stamps (tests set a fixed one).
    std::function<std::tm()> clock;

private:
    void setFailure(const std::string& what, const std::string& path, int error);
    std::uint8_t fail(const std::string& what, const std::string& path, int error);
    // Locks `outputFolder`'s lock file into `fd`; false as holdFolder says.
    bool lockFolder(const std::string& outputFolder, int& fd);
    void releaseFolder();

    std::uint8_t m_state = kClosed;
    bool m_heldElsewhere = false;
    std::string m_failure;
    int m_fd = -1;
    std::string m_path;
    bool m_folderHeldElsewhere = false;
    int m_folderFd = -1;
    // The folder held, as the file system knows it.
    std::uint64_t m_heldDevice = 0;
    std::uint64_t m_heldInode = 0;
    std::string m_folder;
    std::string m_folderHolder;
};

}  // namespace qav
