#pragma once

#include <string>
#include <string_view>

#include "loading/stores.h"

namespace qav {

class Context;

// Results of the side file loaders.
enum SideFileResult : int {
    kSideFileLoaded = 0,
    // The file has no name, cannot be opened (missing, a folder) or a read failed. The
    // store keeps what it held before and a system log line names the file.
    kSideFileNotRead = 1,
};

// The loaders read one application's side file from its input folder (folder codes 6, 7
// and 10) into its store. The store is replaced only when the whole file was read.
// Auxiliary file: "name#value" per line; a blank file name loads nothing and gives 0.
int qavLoadAuxXSystemtoMem(Context& ctx, int app);
// Special-account file: "attribute#mask" per line.
int qavLoadSAMXSystemtoMem(Context& ctx, int app);
// UNIX group file: group, password, GID and member list per line.
int qavLoadUnixGrpXSystemtoMem(Context& ctx, int app);

// The path each loader reads (folder + file name).
std::string AuxFilePath(Context& ctx, int app);
std::string SamFilePath(Context& ctx, int app);
std::string GroupFilePath(Context& ctx, int app);

// One group line: fields split at `delim`, the fourth field is the rest of the line;
// one leading and one trailing double quote are dropped from each non-blank field.
qavUnixGrpR ParseGroupLine(std::string_view line, std::string_view delim);

// The run's side-file step for one application, with its progress lines: the UNIX group
// file (input type "UNIX" and a group file name), the auxiliary file (a name set) and the
// special-account file (selection "2"). A special-account file that cannot be read sets
// the application's selection to "0".
void LoadSideFiles(Context& ctx, int app);

// The names of the groups whose member list holds `user` exactly, joined with ";" (empty
// when none); "null" when the group store is not Ready or the user name is null.
std::string GroupsOfUser(const Context& ctx, int app, std::string_view user);

// Results of AuxValueOf.
enum AuxLookup : int { kAuxNotFound = 0, kAuxFound = 1, kAuxNotAvailable = 2 };
// The value of the first auxiliary entry named exactly `name` (kAuxFound, value set);
// kAuxNotAvailable when the auxiliary store is not Ready or the name is null.
int AuxValueOf(const Context& ctx, int app, std::string_view name, std::string& value);

}  // namespace qav
