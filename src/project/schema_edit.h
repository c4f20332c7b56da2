#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "project/records.h"

namespace qav {

// The pieces of the application configuration dialog that decide something: its schema grid
// rows, the special-account masks, the header of a CSV export turned into schema rows, the
// names its Copy and Load Template buttons accept. The dialog only moves their texts.

// One data row of the schema grid (its six columns).
struct SchemaGridRow {
    std::string name;
    std::string nameRef;
    std::string type;
    std::string svmv;
    std::string length;
    std::string special;
    friend bool operator==(const SchemaGridRow&, const SchemaGridRow&) = default;
};
using SchemaGrid = std::vector<SchemaGridRow>;

inline constexpr const char* kEntryExistsText = "Entry already exists";
inline constexpr const char* kCannotCreateEntryText = "Cannot create entry: ";

// A schema row name as the grid keeps it: "#" separates the two sides of a map pair, so it
// becomes "*" however the name enters.
std::string SchemaRowName(std::string_view typed);

// True when a row of grid other than row `except` (0-based; -1 none) has exactly `name`.
bool SchemaNameTaken(const SchemaGrid& grid, std::string_view name, int except = -1);

// What Add does with the entry line.
struct NewSchemaRow {
    enum class Outcome { kAdded, kDuplicate, kInvalid };
    Outcome outcome = Outcome::kInvalid;
    std::string message;  // the text shown; empty when the row is added
    SchemaGridRow row;    // the row to add (name with "*", special empty when null)
};
// Checks the entry line against the grid: a blank name, a type or SV/MV of "-" and a length
// that is not numeric are named together in one message; a name the grid already has
// (after "#" became "*") is refused.
NewSchemaRow CheckNewSchemaRow(const SchemaGrid& grid, const SchemaGridRow& entry);

// The value of a "Special" list entry: the text before "|" ("GN|Given Name" is "GN").
std::string SpecialEntryValue(std::string_view entry);

// Rows that will be loaded into account records: those whose special code is not "X"
// (in either case, as the saved schema upper-cases it).
int LoadedRowCount(const SchemaGrid& grid);

// Pages of eight schema-map rows needed for `rows` schema rows (rounded up).
int MapPageCountFor(int rows);

// The grid as the schema list the configuration's save writes: RecNo 1, 2, ... in grid
// order, each text cut to its field, the special code upper-cased.
SchemaList SchemaFromGrid(const SchemaGrid& grid);

// Grid rows from application's own schema list, as stored.
SchemaGrid GridFromSchema(const SchemaList& list);
// Grid rows from a schema template: names get "*" for "#", and rows whose name repeats an
// earlier one are left out and their names returned in *dropped (when given), so that the
// grid never takes two rows of one name.
SchemaGrid GridFromTemplate(const SchemaList& list, std::vector<std::string>* dropped = nullptr);

// The special-account masks: every "|" ends one and the text after the last "|" is a mask
// too (a text saved by hand without the final "|" keeps its last mask). Blank masks are
// left out.
std::vector<std::string> SplitMasks(std::string_view stored);
// Every mask that is not blank, each followed by "|".
std::string JoinMasks(const std::vector<std::string>& masks);
// The longest joined mask text the configuration keeps.
inline constexpr std::size_t kMaskTextLimit = 255;
// Why `mask` cannot be added to `masks` ("Cannot create entry: Invalid entry", "Entry
// already exists", a mask holding "|", or a joined text longer than the stored limit, which
// a cut would turn into a mask matching more accounts); empty when it can.
std::string CheckNewMask(const std::vector<std::string>& masks, std::string_view mask);

// Whether the dialog's "File" text may be taken by Copy (input files) or Load Template:
// never "*.*" or blank, never the project's own configuration, matching-rule and schema-map
// files, and for Copy never a schema file.
enum class FilePick { kCopy, kTemplate };
bool FileNamePickable(std::string_view name, FilePick pick);

// The CSV defaults an input type sets.
struct InputTypeDefaults {
    const char* delim;
    const char* entitlementDelim;
    const char* header;
    const char* quotes;
};
// "CSV", "XML", "LDIF" or "UNIX"; false for any other type (nothing changes).
bool DefaultsOfInputType(std::string_view type, InputTypeDefaults& out);

// The most header fields a schema is made from, and each field's bound.
inline constexpr std::size_t kMaxHeaderFields = 50;
inline constexpr std::size_t kHeaderFieldBound = 255;

// The fields of a header line: each occurrence of delim ends a field (a delimiter of more
// than one character never splits), double quotes are removed and protect nothing.
std::vector<std::string> SplitCsvHeader(std::string_view line, std::string_view delim);

// Schema rows made from header fields.
struct HeaderSchema {
    // 0 every field became a row; 2 a unique name could not be made (rows holds the rows
    // made before it).
    int code = 0;
    SchemaGrid rows;
};
inline constexpr const char* kUniqueNameFailText =
    "Cannot generate unique schema attribute...exiting with code:";
// Name and alternate name the field (a blank field the number of fields), made unique with
// "a".."h"; type "CIS", "SV", length "128"; the first three fields UID, GN, SN and every
// field past `inMemoryLimit` X.
HeaderSchema SchemaFromHeader(const std::vector<std::string>& fields, int inMemoryLimit);

}  // namespace qav
