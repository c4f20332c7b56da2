#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace qav {

// The project's system log: truncated on open and held with an exclusive lock until it is
// closed, so a second copy of the program cannot work on the same project.
class SystemLog {
public:
    enum State : std::uint8_t { kClosed = 0, kOpen = 1, kFailed = 255 };

    SystemLog() = default;
    ~SystemLog();
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    // Opens `path` (creating or truncating it once the lock is held); returns the new state.
    std::uint8_t open(const std::string& path);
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
    // After a failed open that is not heldElsewhere: the path and the system's cause.
    const std::string& failure() const { return m_failure; }
    // The clock used for line stamps (tests set a fixed one).
    std::function<std::tm()> clock;

private:
    std::uint8_t fail(const std::string& what, const std::string& path, int error);

    std::uint8_t m_state = kClosed;
    bool m_heldElsewhere = false;
    std::string m_failure;
    int m_fd = -1;
    std::string m_path;
};

}  // namespace qav
