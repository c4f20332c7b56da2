#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qav {

// Reads an export in large blocks and hands out its lines without copying them. A line
// ends at LF; one CR before the LF (or at the very end of the file) is not part of it.
// Bytes are passed through unchanged (NUL bytes included); a line longer than the block
// grows the buffer, so no line is ever cut or split.
class BlockLineReader {
public:
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;

    explicit BlockLineReader(std::size_t blockBytes = kDefaultBlockBytes);
    ~BlockLineReader();
    BlockLineReader(const BlockLineReader&) = delete;
    BlockLineReader& operator=(const BlockLineReader&) = delete;

    // False when the path cannot be opened for reading or is not a regular file.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // The next line; the view stays valid until the next call. False at the end of the
    // file (or after a read error, see readFailed).
    bool next(std::string_view& line);
    // No further line can be returned.
    bool atEnd();
    // The first byte of the next line when it is in the buffer already, so that looking
    // at it keeps the last view valid; -1 when the buffer holds no more (reading on would
    // be needed). An empty next line gives its line end.
    int peekFirstByte() const {
        return m_pos < m_end ? static_cast<unsigned char>(m_buf[m_pos]) : -1;
    }
    // 1-based number of the line last returned.
    long long lineNumber() const { return m_lineNo; }
    bool readFailed() const { return m_readFailed; }

private:
    // Reads the file's blocks on a thread of its own, one block ahead of the reader, so
    // that copying the file's bytes from the system does not hold up the splitting.
    class ReadAhead;

    // Adds the next block behind the unread rest; false when nothing was added.
    bool fill();
    bool endOfFile();

    std::size_t m_blockBytes;
    std::FILE* m_file = nullptr;
    std::unique_ptr<ReadAhead> m_ahead;
    std::vector<char> m_buf;
    std::vector<char> m_spare;  // handed to the read-ahead for the block after the next
    std::size_t m_pos = 0;      // first unread byte
    std::size_t m_end = 0;      // one past the last byte read
    bool m_eof = false;
    bool m_readFailed = false;
    long long m_lineNo = 0;
};

// A text file written through a large buffer, each line followed by CR LF. Write
// failures are remembered (close reports them) and never thrown. A file that could not
// be created swallows what is written to it.
// Writes buffers to a file on a thread of its own, so that the thread that fills them
// does not wait while the system copies the bytes: one buffer is written while the next
// is filled. The file stays the caller's; nothing else may write to it until finish().
class BackgroundFileWriter {
public:
    explicit BackgroundFileWriter(std::FILE* file);
    // The same for a file opened with open(2).
    explicit BackgroundFileWriter(int fd);
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;
    ~BackgroundFileWriter();

    // Hands over the first `used` bytes of `buf` and puts a buffer free for filling in its
    // place (of the same size at least); waits only while the previous one is still
    // being written.
    void submit(std::vector<char>& buf, std::size_t used);
    // Waits until everything handed over is written; false when any write failed.
    bool drain();
    // drain(), then the thread ends; nothing may be submitted after this.
    bool finish();
    // The system's error number of the first write that failed (EIO when it gave none),
    // 0 while none has: a buffer still being written has not failed yet.
    int error() const { return m_error.load(std::memory_order_relaxed); }

private:
    void run();
    bool writeAll(const char* p, std::size_t bytes);

    std::FILE* m_file = nullptr;
    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<char> m_pending;  // being written (or waiting to be)
    std::size_t m_pendingBytes = 0;
    bool m_busy = false;
    bool m_closing = false;
    std::atomic<int> m_error{0};
    std::thread m_thread;
};

class BufferedTextOut {
public:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

    BufferedTextOut() = default;
    ~BufferedTextOut();
    BufferedTextOut(const BufferedTextOut&) = delete;
    BufferedTextOut& operator=(const BufferedTextOut&) = delete;

    // Creates or truncates the file; false when it cannot be created.
    bool open(const std::string& path);
    bool isOpen() const { return m_file != nullptr; }
    void writeLine(std::string_view line);
    // Appends bytes to the line being built; endLine finishes it with CR LF.
    void write(std::string_view bytes);
    void endLine() { write("\r\n"); }
    // Room for a line of at most `maxBytes` bytes, built in place by the caller. It is
    // written only when commitLine is called with the end of what was built; the next
    // write or beginLine discards it otherwise.
    char* beginLine(std::size_t maxBytes);
    void commitLine(const char* end);
    // Flushes and closes; false when any write, the flush or the close failed.
    bool close();

private:
    void flush();
    void reserve(std::size_t bytes);

    std::FILE* m_file = nullptr;
    std::vector<char> m_buf;
    std::size_t m_used = 0;
    bool m_failed = false;
    // Started at the first full buffer: an export copy is as large as the export.
    std::unique_ptr<BackgroundFileWriter> m_writer;
};

// Results of ConvertLfToCrLf.
enum LineEndConversion : int {
    kConversionDone = 0,
    kConversionSourceNotRead = 1,
    kConversionCopyNotWritten = 2,
};

// Writes a copy of `from` to `to` in which every line ends in exactly one CR LF: an LF
// without a CR before it becomes CR LF, a CR LF stays as it is, and a last line without
// a line end gets one. All other bytes are copied unchanged. On failure the copy is
// removed, so a half-written copy is never read.
LineEndConversion ConvertLfToCrLf(const std::string& from, const std::string& to);

}  // namespace qav
