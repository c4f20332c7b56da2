#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace qav::test {

// A copy of the three-application test project of tests/fixtures/e2e/project (App1 "Vault"
// eDir, App2 "Corp AD" AD, App3 "HR DB" JDBC, all CSV; AUTO paths, so it works wherever it
// is copied) in a fresh folder.
class E2EProjectCopy {
public:
    E2EProjectCopy() {
        EXPECT_TRUE(m_dir.ok());
        std::filesystem::copy(std::string(QAV_FIXTURES_DIR) + "/e2e/project", m_dir.path(),
                              std::filesystem::copy_options::recursive);
    }
    const std::string& dir() const { return m_dir.path(); }
    std::string path(const std::string& name) const { return m_dir / name; }

    // Replaces the one occurrence of `from` in a project file.
    void Replace(const std::string& name, const std::string& from, const std::string& to) const {
        std::string bytes = ReadBytes(path(name));
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << name;
        bytes.replace(at, from.size(), to);
        WriteBytes(path(name), bytes);
    }

private:
    TempFolder m_dir;
};

// 3 March 2024, 14:05:09 local time.
inline std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

}  // namespace qav::test
