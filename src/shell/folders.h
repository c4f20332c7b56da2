#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qav {

class Context;

// A working folder could not be created; what() is "Cannot create directory " + path.
class FolderCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system log file of the open project: project folder + "<name>_<no>_syslog.txt".
std::string SystemLogPath(const Context& ctx);
// Closes a log that is open, then opens the project's log; returns the log state (1 or 255).
std::uint8_t OpenSystemLog(Context& ctx);
void WriteSystemLog(Context& ctx, std::string_view text);
void CloseSystemLog(Context& ctx);

// Creates "output" and "input" below the project folder; 1 when one was created, else 0.
// Throws FolderCreateError when one cannot be created.
int CreateProjectFolders(Context& ctx);

// The one routine through which the file routines, loaders and report writers find their
// folders (codes 1, 2, 4, 5, 6, 7, 10, 31, 32, 33, 39, 41, 51, 52, 81, 82).
std::string ResolveFolder(Context& ctx, int code, int app, const std::string& base = {});

}  // namespace qav
