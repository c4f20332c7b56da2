#pragma once

#include <gtest/gtest.h>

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

}  // namespace qav::test
