#pragma once

#include <string>
#include <string_view>

namespace qav {

class Context;
class Project;

// The schema dump written after every load of application k's schema:
// <project folder>output/zentmemdmp<k>.txt, one "RecNo#attrName#attrSp1" line per row.
std::string SchemaDumpPath(Context& ctx, int k);

// Loads application k's schema file into the project's list (codes upper-cased, special
// attribute names and indexes of EntityR filled) and writes the dump. 1 when the file was
// opened and read, 0 when nothing was loaded. A file without a named row leaves k not loaded.
int LoadSchema(Context& ctx, int k);

// Releases application k's list when it is loaded (SchemaRowCount of k back to 0).
void FreeSchema(Project& p, int k);
// Releases the configuration dialog's editing list when it exists.
void FreeTempSchema(Project& p);

// Loads a schema file into the editing list for the configuration dialog. typedName is the
// dialog's schema file name; it is stored by the schema-name rule, and the file read is the
// stored name, or typedName itself when templateFile is set. Names keep "#" out (it becomes
// "*"), codes are kept as written and only when valid; EntityR's special fields stay as they
// are. 0 loaded, 2 no file name, 3 file not opened.
int LoadSchemaForEdit(Context& ctx, int k, std::string_view typedName, bool templateFile);

// Writes application k's schema file from the editing list. A configuration of version "1"
// is upgraded once the file is written: the name gets the project prefix, the version
// becomes "2" and the configuration file is rewritten. 0 written (or no editing list),
// 1 project folder blank, 2 schema file name blank, 3 not created, 9 write or close failed.
int WriteSchema(Context& ctx, int k);

}  // namespace qav
