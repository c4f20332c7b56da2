#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qav::cli {

// Exit statuses of the `qav` command.
enum ExitStatus : int { kExitOk = 0, kExitStopped = 1, kExitUsage = 2 };

// What the command may do with the terminal it runs in.
struct Environment {
    // Keep a one-line progress bar on `err` (only when it is a terminal).
    bool progressBar = false;
    // Ctrl-C requests a stop of the run, as the Stop button does.
    bool catchInterrupt = false;
    // Columns of the terminal; the bar stays shorter.
    int width = 80;
};

// The environment of the program itself: the bar when stderr is a terminal, Ctrl-C caught.
Environment TerminalEnvironment();

// Runs the `qav` command with its arguments (program name excluded); output goes to
// `out`, messages and usage errors to `err`. Returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Environment& env);

}  // namespace qav::cli
