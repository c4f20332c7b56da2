#pragma once

#include <string>
#include <string_view>

namespace qav {

class Context;
class Project;

// "<project name with _>_<project no>_schmap.xml"
std::string SchemaMapFileName(const Project& project);

// A map pair that may be stored: not empty, not "-", not "NULL" in any case, and a name on
// each side of "#" (neither side "-1").
bool IsValidMapPair(std::string_view v);

// Reads the schema-map file into ctx.project.schemaMap (the caller clears the table first and
// sets ProjectUIState to 1). Each block's application comes from its entity-no element.
// Returns kFileDone, kFileFolderBlank, kFileNotOpened, kFileCloseFailed, or
// kFileConversionError with ctx.lastFileError filled when an entity-no is not a number.
int ReadSchemaMap(Context& ctx);

// Writes a block for every application with schema rows, and the filled map rows of
// applications 2..5. Returns kFileDone, kFileFolderBlank, kFileNotOpened or kFileCloseFailed;
// on failure the old file stays as it was.
int WriteSchemaMap(Context& ctx);

// Stores one cell (kind 1 pair, 2 merge authority, 3 subscribe, 4 publish, 5 match) of
// application k's map. Acts only while the project is loading or ready; a relative row is
// taken on the application's current map page. Returns true when the value was rejected
// because another row of k already holds that pair.
bool StoreSchemaMapCell(Context& ctx, int kind, int k, int row, std::string_view value,
                        bool absolute);

}  // namespace qav
