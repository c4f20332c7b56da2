#pragma once

#include <string>
#include <string_view>

#include "base/file_io.h"

namespace qav {

class Project;

// Name of application k's configuration file: "<prefix>_Ent_<k>_conf.xml".
std::string AppConfigFileName(const Project& p, int k);

// Folder of the configuration files: the start folder unless the project keeps its files in
// a manual folder (and the AUTO switch, pathAutoOverride, does not override it). Writing falls
// back to the project folder when the start folder is blank. A blank result means the current
// folder.
std::string AppConfigFolder(const Project& p, std::string_view startFolder, bool pathAutoOverride,
                            bool forWrite);

// Reads application app's configuration file from folder into the project's EntityR and
// marks app in use. kFileDone, kFileNotOpened, kFileCloseFailed (read failed), or
// kFileConversionError when a tracking element is not a number: error then names the file,
// line, element and value, and the lines after it are not applied.
FileResult ReadAppConfig(Project& p, const std::string& folder, int app, FileDiagnostic& error);

// Writes application app's configuration file (52 lines, and a 53rd naming the export's
// encoding when one is set; CR LF) into folder through a temporary file. kFileDone,
// kFileNotOpened (not created or not put in place) or kFileCloseFailed (write or close
// failed).
FileResult WriteAppConfig(Project& p, const std::string& folder, int app);

}  // namespace qav
