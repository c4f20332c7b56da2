#pragma once

#include <string>
#include <string_view>

#include "base/file_io.h"

namespace qav {

class Project;
class SystemLog;

// The cells of a schema-map row (their numbers are the table's cell positions).
enum class MapCell : int {
    Pair = 1,  // "<IDV attribute>#<application attribute>"
    MergeAuthority = 2,
    Subscribe = 3,
    Publish = 4,
    Match = 5,
};

// "<project name with _>_<project no>_schmap.xml"
std::string SchemaMapFileName(const Project& project);

// A map pair that may be stored: not empty, not "-", not "NULL" in any case, and a name on
// each side of "#" (neither side "-1").
bool IsValidMapPair(std::string_view v);

// Reads the schema-map file into project.schemaMap (the caller clears the table first and
// sets ProjectUIState to 1). Each block's application comes from its entity-no element; a
// number out of range is logged to log and its block ignored. Returns kFileDone,
// kFileFolderBlank, kFileNotOpened, kFileCloseFailed, or kFileConversionError with error
// filled when an entity-no is not a number.
FileResult ReadSchemaMap(Project& project, SystemLog& log, FileDiagnostic& error);

// Writes a block for every application with schema rows, and the filled map rows of
// applications 2..5. Returns kFileDone, kFileFolderBlank, kFileNotOpened or kFileCloseFailed;
// on failure the old file stays as it was.
FileResult WriteSchemaMap(Project& project);

// Stores one cell of application app's map. Acts only while the project is loading or ready;
// a relative row is taken on the application's current map page. Returns true when the value
// was rejected because another row of app (any row the save keeps) already holds that pair.
bool StoreSchemaMapCell(Project& project, MapCell cell, int app, int row, std::string_view value,
                        bool absolute);

}  // namespace qav
