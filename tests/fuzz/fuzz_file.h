#pragma once

// Shared by the fuzz targets of the side-file and project-file readers: those readers take
// a path, so each run writes the fuzzer's bytes to a file in a folder of its own that lives
// as long as the fuzzing process.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qav::fuzz {

class FileFolder {
public:
    explicit FileFolder(std::string_view target) {
        // Saves of project files are synced to disk; in memory that costs nothing, which keeps
        // the runs per second of the saving readers up.
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, ec) && ::access("/dev/shm", W_OK) == 0
                ? shm
                : std::filesystem::temp_directory_path();
        m_root = base / ("qav_fuzz_" + std::string(target) + "_" +
                         std::to_string(static_cast<long>(::getpid())));
        // The schema loader writes its dump into "output/" beside the schema file.
        std::filesystem::create_directories(m_root / "output");
    }
    ~FileFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    FileFolder(const FileFolder&) = delete;
    FileFolder& operator=(const FileFolder&) = delete;

    // The folder with a trailing "/", as the readers join it with a file name.
    std::string folder() const { return m_root.string() + "/"; }
    // Replaces file `name` with `bytes`; returns its path.
    std::string write(std::string_view name, std::string_view bytes) const {
        const std::filesystem::path path = m_root / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

private:
    std::filesystem::path m_root;
};

}  // namespace qav::fuzz
