#pragma once

#include <string>
#include <vector>

namespace qav {

class Context;

// The default project file in the start folder: it names the project opened at start-up.
inline constexpr const char* kDefaultProjectFile = "qav_setup_proj.xml";

// ReadProjectSetup modes.
enum : int {
    kReadDefaultProject = 1,  // the default project file in StartFolder
    kReadChosenFile = 3,      // the file given by path (project setup dialog)
};
// WriteProjectSetup modes.
enum : int {
    kWriteDefaultProject = 1,  // the default project file in StartFolder
    kWriteProjectFile = 2,     // "<name>_<no>_setup.xml" in the project folder
};

// Reads a project setup file into the project record and sets ProjectWorkFolder (an AUTO
// project, or any project while PathAutoOverride is set, works in the start folder).
// AppEnabled is only ever set here, never cleared: the caller clears it first.
// Result: 0 done, 3 not opened, 9 read failed, 255 unknown mode.
int ReadProjectSetup(Context& ctx, int mode, const std::string& path = {});

// Writes the seventeen lines through a temporary file renamed over the target, so a
// failed save leaves the old file whole. Result: 0 done, 3 not created or not put in
// place, 9 write or close failed, 255 unknown mode.
int WriteProjectSetup(Context& ctx, int mode);

// "<name>_<no>_setup.xml" of the project in memory.
std::string ProjectSetupFileName(const Context& ctx);
// The seventeen lines of a setup file (without line ends) whose own name is fileName.
std::vector<std::string> ProjectSetupLines(Context& ctx, const std::string& fileName);

// What the project setup dialog hands to its save.
struct ProjectDialogFields {
    std::string custName;
    std::string siName;
    std::string projNo;
    std::string projName;  // the dialog shows it collapsed (CollapseBlanks) after a save
    std::string path;
    int pathMode = -1;  // list entry: 0 "AUTO", 1 "MAN", anything else none chosen
    std::string delim;
};

// Checks the dialog's fields, stores them and writes the default project file and the
// project setup file. Shows the message of the last failing check, or "Could not save
// Project file 1!" / "...2!". When a UID is generated, *uidShown (if given) receives the
// text the dialog shows: "ProjUID:" followed by the UID.
// Result: 0 saved, 2 rejected by the checks, 3 default project file not written,
// 4 project setup file not written.
int SaveProjectFromDialog(Context& ctx, const ProjectDialogFields& fields, bool newMode,
                          std::string* uidShown = nullptr);

}  // namespace qav
