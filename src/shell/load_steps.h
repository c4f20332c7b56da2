#pragma once

#include <string>

#include "loading/load_session.h"

namespace qav {

class Context;

// The host, system log, stop flag and progress-list counters of the context, for a load.
LoadServices LoadServicesOf(Context& ctx);

// The run's load steps of one application over the open project and the run's stores:
// folders are resolved here and the loaders' counts go to the run's statistics.

// Loads the application's export into its account store (see LoadAccounts) and records
// EntXTotal, EntXInscope and systemcategory. Returns a load code, or the application's
// number when it is not selected for the report or its export cannot be opened or read.
int qavLoadEntXSystemtoMem(Context& ctx, int app);

// The export the load reads: the application's input folder + EntityFileName.
std::string ExportFilePath(Context& ctx, int app);
// The load log, export copy and account dump of an application.
std::string LoadLogPath(Context& ctx, int app);
std::string ExportCopyPath(Context& ctx, int app);
std::string AccountDumpPath(Context& ctx, int app);

// The side files, read from their input folders (FolderCode AuxiliaryInput,
// SpecialAccountInput and UnixGroupInput).
// Each returns a side-file result code (kSideFileLoaded, kSideFileNotRead).
int qavLoadAuxXSystemtoMem(Context& ctx, int app);
int qavLoadSAMXSystemtoMem(Context& ctx, int app);
int qavLoadUnixGrpXSystemtoMem(Context& ctx, int app);
std::string AuxFilePath(Context& ctx, int app);
std::string SamFilePath(Context& ctx, int app);
std::string GroupFilePath(Context& ctx, int app);

// The run's side-file step for one application, with its progress lines: the UNIX group
// file (input type "UNIX" and a group file name), the auxiliary file (a name set) and the
// special-account file (selection "2"). False when the special-account file cannot be
// read: an error naming it is shown and the run must end.
bool LoadSideFiles(Context& ctx, int app);
// The error shown for a special-account file that cannot be read.
std::string SpecialAccountFileErrorText(const std::string& path);

}  // namespace qav
