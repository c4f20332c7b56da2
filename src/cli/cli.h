#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qav::cli {

// Exit statuses of the `qav` command.
enum ExitStatus : int { kExitOk = 0, kExitStopped = 1, kExitUsage = 2 };

// Runs the `qav` command with its arguments (program name excluded); output goes to
// `out`, messages and usage errors to `err`. Returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qav::cli
