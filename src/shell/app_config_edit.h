#pragma once

#include <string>
#include <vector>

#include "project/schema_edit.h"

namespace qav {

class Context;

// The application configuration dialog's work on the open project: the folders it lists,
// its configuration file name, reading an export's CSV header and its OK. Messages and
// questions go through the host.

inline constexpr const char* kNotCsvText = "Input type needs to be CSV to read a CSV header";
inline constexpr const char* kNoDelimiterText = "Please select CSV delimitter and try again";
inline constexpr const char* kCannotOpenInputText = "Cannot open input file: ";
inline constexpr const char* kHeaderBlankText =
    "Header row blank - check file or file name reference";
inline constexpr const char* kCreateSchemaQuestion =
    "Create New Schema from this CSV header? ** Warning ** this will clear the current "
    "schema...";
inline constexpr const char* kCreatingSchemaText = "Creating New Schema from CSV...";
inline constexpr const char* kEntityNotSavedText = "Could not save Entity file!";
inline constexpr const char* kSchemaNotSavedText = "Could not save schema file!";
inline constexpr const char* kDuplicateRowsText =
    "The schema holds the same attribute name more than once: ";

// The project folder and application k's input folder as the dialog lists them.
std::string DialogProjectFolder(Context& ctx, int k);
std::string DialogInputFolder(Context& ctx, int k);

// An application without a configuration file name gets "<prefix>_Ent_<k>_conf.xml".
void EnsureConfFileName(Context& ctx, int k);

// The header line of application k's export, split.
struct CsvHeaderRead {
    bool read = false;  // false: a message was shown and nothing changes
    std::vector<std::string> fields;
    std::string shown;  // the fields joined by the delimiter (no quote characters)
};
// Checks the input type and delimiter, opens the export (input folder + EntityFileName),
// asks whether a skip-lines setting N > 0 is to be used, and splits the next line. A header
// of more fields than a schema is made from is refused, naming the file and line.
CsvHeaderRead ReadCsvHeader(Context& ctx, int k);

// The rows a read header gives, after "Create New Schema from this CSV header?" was answered
// Yes; when no unique name could be made, the failure is shown and the rows made so far are
// returned.
SchemaGrid CreateSchemaFromHeader(Context& ctx, const std::vector<std::string>& fields);

// OK's stores and writes after the dialog stored its edits into the project: the masks,
// the schema-map page count, the grid as the editing schema list, the configuration and
// schema files, and the in-memory row warning. The grid must not hold a name twice (the
// caller warned); every failure is shown.
void SaveAppConfigDialog(Context& ctx, int k, const SchemaGrid& grid,
                         const std::vector<std::string>& masks);

// Names that occur more than once in the grid, each once, in grid order.
std::vector<std::string> DuplicateNames(const SchemaGrid& grid);

}  // namespace qav
