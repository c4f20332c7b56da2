#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qav::test {

// A fresh folder below the system temp folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qav-XXXXXX").string();
        // Without a folder every path below would point into the file system's root.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !m_path.empty(); }
    // The folder without a trailing "/".
    const std::string& path() const { return m_path; }
    // The folder with a trailing "/", as project and start folders are kept.
    std::string str() const { return m_path + "/"; }
    // A path below the folder, as text: compared to a product's path it must match exactly.
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }
    // The folder as a path, for building paths below it with std::filesystem's "/".
    std::filesystem::path fspath() const { return m_path; }

private:
    std::string m_path;
};

// The bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// Writes `bytes` as they are (the caller chooses the line ends), creating the folders above.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The lines, each ended by `end`.
inline std::string Join(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
    std::string s;
    for (const auto& l : lines) {
        s += l;
        s += end;
    }
    return s;
}

// The lines of a CR LF text; a last line without CR LF is marked, so that a test comparing
// lines also sees a missing line end.
inline std::vector<std::string> CrLfLines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t cut = text.find("\r\n", start);
        if (cut == std::string_view::npos) {
            out.push_back(std::string(text.substr(start)) + "<no CR LF>");
            break;
        }
        out.emplace_back(text.substr(start, cut - start));
        start = cut + 2;
    }
    return out;
}

}  // namespace qav::test
