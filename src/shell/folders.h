#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/folders.h"

namespace qav {

class Context;
class SystemLog;

// The system log file of the open project: project folder + "<name>_<no>_syslog.txt".
std::string SystemLogPath(const Context& ctx);
// The folder the project's report files, load diagnostics and schema dumps go to.
std::string ProjectOutputFolder(Context& ctx);
// Closes a log that is open, then opens the project's log and holds its output folder (when
// it exists); returns the log state (1 or 255).
std::uint8_t OpenSystemLog(Context& ctx);
// After the output folder was found held by another copy: the message naming the folder
// (and the other copy's log, when known).
std::string OutputFolderHeldText(const SystemLog& log);
void WriteSystemLog(Context& ctx, std::string_view text);
void CloseSystemLog(Context& ctx);

// Creates "output" and "input" below the open project's folder (see the base function).
int CreateProjectFolders(Context& ctx);

// The folder settings of the open project and start folder.
FolderSettings FolderSettingsOf(const Context& ctx);

// ResolveFolder over the open project; a manual application's blank input folder found for
// LoadInput is stored as its input folder.
std::string ResolveFolder(Context& ctx, FolderCode code, int app, const std::string& base = {});

// The folder the run's report files go to: the run's base folder (the project's report
// folder when the run has none) followed by "output/".
std::string RunOutputFolder(Context& ctx);

}  // namespace qav
