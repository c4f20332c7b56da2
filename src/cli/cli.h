#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qav {
class Context;
}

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

// What a program does with the finished run of `qav run` before the project is closed: it
// is given the program's context and the command's exit status and returns the status
// to exit with.
using AfterRun = std::function<int(Context& ctx, int status)>;
// `qav run ARGS` (ARGS start with "run") with `afterRun` called once the run has ended.
int RunThen(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const Environment& env, const AfterRun& afterRun);

}  // namespace qav::cli
