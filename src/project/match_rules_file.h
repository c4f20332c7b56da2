#pragma once

#include <string>

#include "base/file_io.h"

namespace qav {

class Project;

// The folder of the matching-rule and schema-map files: ProjPath with a trailing "/", which
// is stored back into ProjPath. False when ProjPath is blank (neither file is used then).
bool RuleAndMapFolder(Project& project, std::string& folder);

// "<project name with _>_<project no>_match.xml"
std::string MatchRulesFileName(const Project& project);

// Reads the matching-rule file into project.matchRules (the caller clears the table first).
// Returns kFileDone, kFileFolderBlank, kFileNotOpened or kFileCloseFailed.
FileResult ReadMatchRules(Project& project);

// Writes all nine rule sets (185 lines). Returns kFileDone, kFileFolderBlank,
// kFileNotOpened or kFileCloseFailed; on failure the old file stays as it was.
FileResult WriteMatchRules(Project& project);

}  // namespace qav
