#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/pumped_wait.h"

namespace qav {

// The suffix of a file written under a partial name (LineWriter::createPartial).
inline constexpr std::string_view kPartialSuffix = ".partial";
// `target` followed by kPartialSuffix.
std::string PartialPath(const std::string& target);

// Files that hold account values (personal data) are readable by their owner only.
inline constexpr unsigned kPrivateFileMode = 0600;
// Opens `path` for writing, created with `mode` or (with `truncate`) emptied. A file that
// existed is given `mode` as well, so what is written now is never readable by more people
// than `mode` allows. The descriptor, or -1 with errno set.
int OpenForWriting(const std::string& path, unsigned mode, bool truncate = true);

// A text file written through a large buffer, each line followed by CR LF; bytes pass
// unchanged. The first failed write is kept (errorText tells it) and later lines are
// dropped, so a file never gets lines after a gap; nothing is thrown. A file that fills
// its buffer is written on a thread of its own from then on (most files stay small, one
// that fills a buffer will fill many), so a failure shows a buffer or two later than the
// line that met it.
//
// create() writes the file in place; createAtomic() writes a temporary file beside it
// that close() renames over it, so a failed save leaves the old file whole;
// createPartial() writes "<name>.partial", which the caller renames once every file it
// belongs with is written.
class LineWriter {
public:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

    LineWriter();
    // Closes the file; an atomic one not closed yet is discarded (the target stays as it
    // was).
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Creates (or empties) the file with `mode` (see OpenForWriting): what is written in
    // place (reports, change files, load logs, export copies) holds account values unless
    // the caller says otherwise. False when it cannot be created (errorText says why).
    // Emptying a large file may take a while: `whileWaiting` is called meanwhile.
    bool create(const std::string& path, unsigned mode = kPrivateFileMode,
                const WhileWaiting& whileWaiting = nullptr);
    // Creates a temporary file beside `target` for close() to put in its place; false
    // when it cannot be created (the folder is missing, not a folder, or not writable).
    bool createAtomic(const std::string& target);
    // Creates (or empties) PartialPath(target) with `mode` (see OpenForWriting); close()
    // leaves it under that name. False when it cannot be created, and when a folder takes
    // the target's place (the finished file could never be renamed there; path() is then
    // the target and errorText says so).
    bool createPartial(const std::string& target, unsigned mode = kPrivateFileMode);
    bool isOpen() const { return m_fd >= 0; }

    // Appends line + CR LF; false when the file is not open or a write has failed.
    bool writeLine(std::string_view line);
    // Appends bytes as they are (line ends included); false as writeLine.
    bool write(std::string_view bytes);
    // Room for a line of at most `maxBytes` (without its CR LF) built in place by the
    // caller, who ends it with commitLine; never null. Without a commitLine the next
    // beginLine or write discards it.
    char* beginLine(std::size_t maxBytes) {
        if (m_used + maxBytes + kLineEndBytes > m_buf.size()) makeRoom(maxBytes + kLineEndBytes);
        return m_buf.data() + m_used;
    }
    // Ends the line begun at beginLine at `end` and appends CR LF; false (and the line is
    // dropped) when the file is not open or a write has failed.
    bool commitLine(const char* end) {
        char* out = m_buf.data() + (end - m_buf.data());
        if (!isOpen() || failed()) return false;
        out[0] = '\r';
        out[1] = '\n';
        m_used = static_cast<std::size_t>(out + kLineEndBytes - m_buf.data());
        return true;
    }
    // Writes out the buffered lines and waits until they are written; false when that
    // fails (or failed before). A large file's writing lags behind its lines:
    // `whileWaiting` is called every few milliseconds while it catches up.
    bool flush(const WhileWaiting& whileWaiting = nullptr);
    // Flushes (see flush) and closes; an atomic file is then synced and renamed over its
    // target (on failure it is removed and the target stays as it was). False when a
    // write, the close or the rename failed; errorText still tells why afterwards. True,
    // doing nothing, when the file is not open.
    bool close(const WhileWaiting& whileWaiting = nullptr);

    bool failed() const { return error() != 0; }
    // The system's text for the failure ("No space left on device"); "" while none.
    std::string errorText() const;
    // The failure was putting a finished atomic file in place of its target.
    bool notPutInPlace() const { return m_renameFailed; }
    // The file as named by the caller (the target of an atomic file); the partial name of
    // a partial file.
    const std::string& path() const { return m_path; }

private:
    static constexpr std::size_t kLineEndBytes = 2;

    // Writes buffers on a thread of its own.
    class Background;

    bool open(const std::string& path, bool atomic, const WhileWaiting& whileWaiting = nullptr);
    int error() const {
        return m_errno != 0 ? m_errno : m_writerErrno.load(std::memory_order_relaxed);
    }
    void makeRoom(std::size_t bytes);
    void writeBuffer();
    bool writeNow(const char* p, std::size_t bytes);
    void discardTemp();

    int m_fd = -1;
    unsigned m_mode = kPrivateFileMode;  // of a file created in place
    int m_errno = 0;                     // the first failure met on this thread
    // The first failure met by the background writer, which stops writing from then on.
    std::atomic<int> m_writerErrno{0};
    bool m_renameFailed = false;
    std::string m_path;
    std::string m_temp;  // the temporary file of an atomic file, "" otherwise
    std::vector<char> m_buf;
    std::size_t m_used = 0;
    std::unique_ptr<Background> m_writer;  // from the first full buffer on
};

}  // namespace qav
