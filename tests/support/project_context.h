#pragma once

#include <filesystem>
#include <system_error>

#include "shell/context.h"
#include "support/e2e_project.h"
#include "support/fixed_clock.h"
#include "support/recording_host.h"

namespace qav::test {

// Goes back to the current folder of the test program at the end of a test.
class KeepCurrentFolder {
public:
    KeepCurrentFolder() : m_folder(std::filesystem::current_path()) {}
    ~KeepCurrentFolder() {
        std::error_code ec;
        std::filesystem::current_path(m_folder, ec);
    }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    std::filesystem::path m_folder;
};

// A context on the fixed clock whose start folder is a copy of the test project, not yet
// opened.
struct ProjectContext {
    E2EProjectCopy project;
    RecordingHost host;
    Context ctx{host};
    ProjectContext() {
        ctx.clock = FixedClock;
        ctx.shell.StartFolder = project.dir();
    }
};

}  // namespace qav::test
