#pragma once

#include <string>
#include <string_view>

#include "base/host.h"
#include "base/system_log.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

// Results of the side file loaders.
enum SideFileResult : int {
    kSideFileLoaded = 0,
    // The file has no name, cannot be opened (missing, a folder, a device) or a read
    // failed. The store keeps what it held before and a system log line names the file; a
    // file that is there but cannot be read (a folder, a device, a failed read) is also
    // named in a progress line (SideFileProblem).
    kSideFileNotRead = 1,
};

// "!.. Cannot read <path>: is a folder, not a file" (or why else it cannot be read).
std::string SideFileProblem(const std::string& path);

// Where a side file loader reports: the system log for a file it cannot read, and with
// `verbose` ("Verbose Display") every line read as a progress line.
struct SideFileReporting {
    Host& host;
    SystemLog& log;
    bool verbose = false;
};

// The loaders read one application's side file at `path` (its input folder + the file
// name set for it) into its store. The store is replaced only when the whole file was read.
// Auxiliary file (EntityFileNameAux1): "name#value" per line; a blank file name loads
// nothing and gives kSideFileLoaded.
SideFileResult LoadAuxFile(Project& project, Stores& stores, int app, const std::string& path,
                           const SideFileReporting& reporting);
// Special-account file (EntityFileNameSAM1): "attribute#mask" per line.
SideFileResult LoadSpecialAccountFile(Project& project, Stores& stores, int app,
                                      const std::string& path, const SideFileReporting& reporting);
// UNIX group file (EntityFileName2): group, password, GID and member list per line.
SideFileResult LoadGroupFile(Project& project, Stores& stores, int app, const std::string& path,
                             const SideFileReporting& reporting);

// One group line: fields split at `delim`, the fourth field is the rest of the line;
// one leading and one trailing double quote are dropped from each non-blank field.
qavUnixGrpR ParseGroupLine(std::string_view line, std::string_view delim);

// The names of the groups whose member list holds `user` exactly, joined with ";" (empty
// when none); "null" when the group store is not Ready or the user name is null.
std::string GroupsOfUser(const Project& project, const Stores& stores, int app,
                         std::string_view user);

// Results of AuxValueOf.
enum AuxLookup : int { kAuxNotFound = 0, kAuxFound = 1, kAuxNotAvailable = 2 };
// The value of the first auxiliary entry named exactly `name` (kAuxFound, value set);
// kAuxNotAvailable when the auxiliary store is not Ready or the name is null.
AuxLookup AuxValueOf(const Project& project, const Stores& stores, int app, std::string_view name,
                     std::string& value);

}  // namespace qav
