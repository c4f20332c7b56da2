#pragma once

#include <string>
#include <vector>

#include "base/file_io.h"

namespace qav {

class Project;
struct ProjectRecord;
class SystemLog;

// The default project file in the start folder: it names the project opened at start-up.
inline constexpr const char* kDefaultProjectFile = "qav_setup_proj.xml";

// Which setup file ReadProjectSetup reads.
enum SetupReadMode : int {
    kReadDefaultProject = 1,  // the default project file in the start folder
    kReadChosenFile = 3,      // the file given by path (project setup dialog)
};
// Which setup file WriteProjectSetup writes.
enum SetupWriteMode : int {
    kWriteDefaultProject = 1,  // the default project file in the start folder
    kWriteProjectFile = 2,     // "<name>_<no>_setup.xml" in the project folder
};

// Where a setup file read starts from.
struct SetupReadStart {
    std::string defaultFileFolder;  // the folder of the default project file
    bool pathAutoOverride = false;  // the AUTO switch: every project then counts as AUTO
};

// The folders the setup files are written to, found by the caller from the folder rules.
struct SetupFolders {
    std::string defaultFile;  // the folder of the default project file
    std::string project;      // the project folder: the setup file's, and the path it records
};

// Reads a setup file into the project record and sets projectWorkFolder: an AUTO project, or
// any project while the AUTO switch is on, works in the default file's folder (and takes it
// as its path); any other project in its own folder. The default file's read is logged.
// AppEnabled is only ever set here, never cleared: the caller clears it first.
// kFileDone, kFileNotOpened, kFileCloseFailed (read failed), kFileNothingAttempted
// (unknown mode), or kFileUnsafeName when the name or number holds "/", "\" or "..": error
// then names the file, line, element and value, the name and number are left blank and
// the working folder is not set.
FileResult ReadProjectSetup(Project& p, SystemLog& log, const SetupReadStart& start,
                            SetupReadMode mode, const std::string& path,
                            std::string& projectWorkFolder, FileDiagnostic& error);

// Writes the seventeen lines through a temporary file renamed over the target, so a
// failed save leaves the old file whole; a project without a slot number gets slot 1 and a
// log line. kFileDone, kFileNotOpened (not created or not put in place), kFileCloseFailed
// (write or close failed) or kFileNothingAttempted (unknown mode).
FileResult WriteProjectSetup(Project& p, SystemLog& log, SetupWriteMode mode,
                             const SetupFolders& folders);

// "<name>_<no>_setup.xml" of the project in memory.
std::string ProjectSetupFileName(const Project& p);
// The seventeen lines of a setup file (without line ends) whose own name is fileName;
// projectFolder is the path it records.
std::vector<std::string> ProjectSetupLines(const ProjectRecord& r, const std::string& projectFolder,
                                           const std::string& fileName);

}  // namespace qav
