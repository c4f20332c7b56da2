#pragma once

#include <string>

namespace qav {

class Context;
class Project;

// Name of application k's configuration file: "<prefix>_Ent_<k>_conf.xml".
std::string AppConfigFileName(const Project& p, int k);

// Folder of the configuration files: the start folder unless the project keeps its files in
// a manual folder (and the AUTO switch does not override it). Writing falls back to the
// project folder when the start folder is blank. A blank result means the current folder.
std::string AppConfigFolder(const Context& ctx, bool forWrite);

// Reads application k's configuration file into the project's EntityR and marks k in use.
// 0 done, 3 not opened, 9 read failed, 4 (kFileConversionError) when a tracking element is
// not a number: ctx.lastFileError then names the file, line, element and value, and the
// lines after it are not applied.
int ReadAppConfig(Context& ctx, int k);

// Writes application k's configuration file (52 lines, CR LF) through a temporary file.
// 0 done, 3 not created or not put in place, 9 write or close failed.
int WriteAppConfig(Context& ctx, int k);

}  // namespace qav
