#pragma once

#include <string>

namespace qav {

class Context;
class Project;

// The folder of the matching-rule and schema-map files: ProjPath with a trailing "/", which
// is stored back into ProjPath. False when ProjPath is blank (neither file is used then).
bool RuleAndMapFolder(Project& project, std::string& folder);

// "<project name with _>_<project no>_match.xml"
std::string MatchRulesFileName(const Project& project);

// Reads the matching-rule file into ctx.project.matchRules (the caller clears the table
// first). Returns kFileDone, kFileFolderBlank, kFileNotOpened or kFileCloseFailed.
int ReadMatchRules(Context& ctx);

// Writes all nine rule sets (185 lines). Returns kFileDone, kFileFolderBlank,
// kFileNotOpened or kFileCloseFailed; on failure the old file stays as it was.
int WriteMatchRules(Context& ctx);

}  // namespace qav
