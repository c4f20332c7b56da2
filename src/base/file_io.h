#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qav {

// Result codes of the project file operations.
enum FileResult : int {
    kFileDone = 0,
    kFileFolderBlank = 1,
    kFileNameBlank = 2,
    kFileNotOpened = 3,
    // A value that must be a number is not one (the open of the project stops).
    kFileConversionError = 4,
    kFileCloseFailed = 9,
    kFileNothingAttempted = 255,
};

// What went wrong in a project file, for the message the user sees.
struct FileDiagnostic {
    std::string file;
    long long line = 0;
    std::string element;
    std::string value;
    // "Invalid number "abc" in element <qav-x> at line 48 of /p/file.xml"
    std::string message() const;
};

// Reads a text file line by line; CR LF and LF both end a line, and the line handed out
// carries no line end. Bytes are passed through unchanged.
class LineReader {
public:
    explicit LineReader(const std::filesystem::path& path);
    bool isOpen() const { return m_in.is_open() && !m_failedOpen; }
    // Next line into `line`; false at the end of the file.
    bool next(std::string& line);
    // 1-based number of the line last returned.
    long long lineNumber() const { return m_lineNo; }
    // True when the underlying stream reported a read error (not end of file).
    bool readFailed() const { return m_in.bad(); }

private:
    std::ifstream m_in;
    bool m_failedOpen = false;
    long long m_lineNo = 0;
};

// Writes a text file with CR LF line ends into a temporary file beside the target and
// renames it over the target on commit, so a failed save never leaves a truncated file.
class AtomicTextFile {
public:
    explicit AtomicTextFile(std::filesystem::path target);
    ~AtomicTextFile();
    AtomicTextFile(const AtomicTextFile&) = delete;
    AtomicTextFile& operator=(const AtomicTextFile&) = delete;

    // False when the temporary file cannot be created (the folder is missing, not a folder,
    // or not writable).
    bool open();
    void writeLine(std::string_view line);
    // kFileDone, or kFileCloseFailed when a write, flush or close failed, or kFileNotOpened
    // when the finished file cannot be put in place of the target. The temporary file is
    // removed on failure and the old target stays as it was.
    FileResult commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    std::FILE* m_file = nullptr;
    bool m_writeFailed = false;
};

}  // namespace qav
