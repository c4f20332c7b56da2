#pragma once

#include <array>
#include <stdexcept>
#include <string>

namespace qav {

// A working folder could not be created; what() is "Cannot create directory " + path.
class FolderCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a folder is asked for: each code names its caller's use, and several uses share a
// result (ResolveFolder says which).
enum class FolderCode : int {
    SchemaRead = 1,
    SchemaWrite = 2,
    DefaultProjectFileRead = 4,
    ProjectPathValue = 5,
    AuxiliaryInput = 6,
    UnixGroupInput = 7,
    SpecialAccountInput = 10,
    LoadProject = 31,
    LoadInput = 32,
    ReportProject = 33,
    RelativeInput = 39,
    ProjectAfterRead = 41,
    DefaultProjectFileWrite = 51,
    SetupFileWrite = 52,
    DialogProject = 81,
    DialogInput = 82,
};

// The settings every folder is found from.
struct FolderSettings {
    // Application numbers 1..kApps index the per-application settings.
    static constexpr int kApps = 9;

    std::string startFolder;
    // ProjPath, or the start folder when ProjPath is blank and the project's path is AUTO
    // (the AUTO switch makes every path setting AUTO).
    std::string projectFolder;
    // The manual input folder of each application (EntityPath), and whether the application
    // is manual ("MAN" and no AUTO switch).
    std::array<std::string, kApps + 1> appPath;
    std::array<bool, kApps + 1> appManual{};
};

// The one routine through which the file routines, loaders and report writers find their
// folders. A result that is not blank gets a trailing "/". A manual application whose
// input folder is blank gets the automatic one for LoadInput; the loader stores it back
// (StoresBlankManualInput says when).
std::string ResolveFolder(const FolderSettings& folders, FolderCode code, int app,
                          const std::string& base = {});
// True when LoadInput for `app` falls back to the automatic folder of a manual application,
// which the caller then keeps as that application's input folder.
bool StoresBlankManualInput(const FolderSettings& folders, FolderCode code, int app);

// Creates "output" and "input" below the project folder; 1 when one was created, else 0.
// Throws FolderCreateError when one cannot be created.
int CreateProjectFolders(const std::string& projectFolder);

}  // namespace qav
