#pragma once

#include <string>
#include <string_view>

#include "base/file_io.h"

namespace qav {

class Project;

// The schema dump written after every load of application app's schema:
// <schema folder>output/zentmemdmp<app>.txt, one "RecNo#attrName#attrSp1" line per row.
std::string SchemaDumpPath(const std::string& schemaFolder, int app);

// What LoadSchema did.
enum SchemaLoadResult : int {
    kSchemaNotRead = 0,  // no folder, no system type or name, or the file was not opened
    kSchemaRead = 1,     // the file was opened and read
};

// Loads application app's schema file from schemaFolder (the project folder) into the
// project's list (codes upper-cased, special attribute names and indexes of EntityR filled)
// and writes the dump. A file without a named row leaves app not loaded.
SchemaLoadResult LoadSchema(Project& p, const std::string& schemaFolder, int app);

// Releases application k's list when it is loaded (SchemaRowCount of k back to 0).
void FreeSchema(Project& p, int k);
// Releases the configuration dialog's editing list when it exists.
void FreeTempSchema(Project& p);

// Loads a schema file from folder into the editing list for the configuration dialog.
// typedName is the dialog's schema file name; it is stored by the schema-name rule, and the
// file read is the stored name, or typedName itself when templateFile is set. Names keep "#"
// out (it becomes "*"), codes are kept as written and only when valid; EntityR's special
// fields stay as they are. kFileDone, kFileNameBlank or kFileNotOpened.
FileResult LoadSchemaForEdit(Project& p, const std::string& folder, int app,
                             std::string_view typedName, bool templateFile);

// Writes application app's schema file from the editing list into schemaFolder. A
// configuration of version "1" is upgraded once the file is written: the name gets the
// project prefix, the version becomes "2" and the configuration file is rewritten in
// configFolder. kFileDone (also when there is no editing list), kFileFolderBlank,
// kFileNameBlank, kFileNotOpened, or kFileCloseFailed (write or close failed).
FileResult WriteSchema(Project& p, const std::string& schemaFolder, const std::string& configFolder,
                       int app);

}  // namespace qav
