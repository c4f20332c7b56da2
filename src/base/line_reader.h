#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_encoding.h"

namespace qav {

// What a file to be read turned out to be. Only a regular file has an end: a folder, a
// device (a link to /dev/zero never ends) or a pipe would leave a reader waiting or
// filling memory without bound, so every reader refuses anything else before it opens it.
enum class InputFileKind { kRegular, kMissing, kFolder, kSpecial };
InputFileKind CheckInputFile(const std::filesystem::path& path);
// Why a file of that kind cannot be read ("is a folder"...); empty for a regular file.
std::string_view InputFileProblem(InputFileKind kind);

// Input bytes of a line that did not decode and read as U+FFFD, and where: `column` is the
// 1-based position of that U+FFFD among the characters of the line.
struct LineDecodeProblem {
    long long column = 0;
    DecodeProblem what;
};
// "line 12, character 7 of <path>: byte E9 is not UTF-8 (read as U+FFFD)"
std::string DescribeLineProblem(const std::string& path, long long line,
                                const LineDecodeProblem& problem);

// Reads a text file in large blocks and hands out its lines, as UTF-8, without copying
// them. The file is decoded as it is read (TextDecoder: its byte-order mark, else the
// encoding named, else what its bytes show): a mark is dropped, UTF-16 and Windows-1252
// become UTF-8, and bytes that do not decode read as U+FFFD and are listed with the line
// (lineProblems). Blocks of ASCII, and valid UTF-8 read as UTF-8, are kept as they were
// read; the test costs a few instructions per eight bytes and runs on the reading thread.
// A line ends at LF; one CR before the LF (or at the very end of the file) is not part of
// it. Other bytes are passed through (NUL bytes included); a line longer than the block
// grows the buffer, so no line is ever cut or split.
class LineReader {
public:
    static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;

    explicit LineReader(std::size_t blockBytes = kDefaultBlockBytes);
    // Opens `path` straight away (see isOpen).
    explicit LineReader(const std::filesystem::path& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the path cannot be opened for reading or is not a regular file (a
    // folder, a device). `encoding`: what the file is written in when it has no byte-order
    // mark; kDetect finds it from the bytes.
    bool open(const std::filesystem::path& path, TextEncoding encoding = TextEncoding::kDetect);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // The next line; the view stays valid until the next call. False at the end of the
    // file (or after a read error, see readFailed).
    bool next(std::string_view& line);
    // The same, copied into `line`.
    bool next(std::string& line);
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
    // The bytes of the line last returned that did not decode (usually none).
    const std::vector<LineDecodeProblem>& lineProblems() const { return m_lineProblems; }
    // True when reading stopped at a read error rather than at the end of the file.
    bool readFailed() const { return m_readFailed; }

private:
    // Reads the file's blocks on a thread of its own, one block ahead of the reader, so
    // that copying the file's bytes from the system does not hold up the splitting.
    class ReadAhead;

    // Adds the next block behind the unread rest; false when nothing was added.
    bool fill();
    bool endOfFile();
    // Hands out the line [m_pos, m_pos + length) and moves past it and its line end
    // (`consumed` bytes in all).
    void take(std::string_view& line, std::size_t length, std::size_t consumed);
    // Moves the problems that fall in `line` (starting at decoded offset `offset`) to
    // m_lineProblems.
    void collectProblems(std::string_view line, std::uint64_t offset);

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
    std::uint64_t m_posOffset = 0;  // of m_buf[m_pos] in the decoded text
    // Problems of blocks handed over and not yet reached by a line, in offset order.
    std::vector<DecodeProblem> m_problems;
    std::size_t m_problemAt = 0;
    std::vector<LineDecodeProblem> m_lineProblems;
};

}  // namespace qav
