#include "base/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace qav {

std::string FileDiagnostic::message() const {
    return "Invalid number \"" + value + "\" in element <" + element + "> at line " +
           std::to_string(line) + " of " + file;
}

LineReader::LineReader(const std::filesystem::path& path) {
    std::error_code ec;
    // A folder opens as a stream on Linux but cannot be read: treat it as not opened.
    if (std::filesystem::is_directory(path, ec)) {
        m_failedOpen = true;
        return;
    }
    m_in.open(path, std::ios::binary);
}

bool LineReader::next(std::string& line) {
    if (!isOpen()) return false;
    if (!std::getline(m_in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++m_lineNo;
    return true;
}

AtomicTextFile::AtomicTextFile(std::filesystem::path target) : m_target(std::move(target)) {}

AtomicTextFile::~AtomicTextFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        std::error_code ec;
        std::filesystem::remove(m_temp, ec);
    }
}

bool AtomicTextFile::open() {
    std::filesystem::path folder = m_target.parent_path();
    std::string pattern = (folder.empty() ? std::string() : folder.string() + "/") + "." +
                          m_target.filename().string() + ".XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    // mkstemp creates the file readable by the owner only; project files are ordinary files.
    ::fchmod(fd, 0644);
    m_temp = pattern;
    m_writeFailed = false;
    return true;
}

void AtomicTextFile::writeLine(std::string_view line) {
    if (m_file == nullptr) return;
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() ||
        std::fwrite("\r\n", 1, 2, m_file) != 2) {
        m_writeFailed = true;
    }
}

FileResult AtomicTextFile::commit() {
    if (m_file == nullptr) return kFileNotOpened;
    bool ok = !m_writeFailed && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(m_temp, ec);
        return kFileCloseFailed;
    }
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        std::filesystem::remove(m_temp, ec);
        return kFileNotOpened;
    }
    return kFileDone;
}

}  // namespace qav
