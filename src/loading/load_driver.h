#pragma once

#include <string>

namespace qav {

class Context;

// Result codes of qavLoadEntXSystemtoMem besides the application number (1..5), which
// means: not selected for the report, or its export cannot be opened.
enum LoadResult : int {
    kLoadDone = 0,
    kLoadBadApp = 8,
    kLoadNoRecords = 22,
    kLoadTooManyValues = 77,
};

// Loads one application's export into its account store: prepares the store and the
// position map, reads the settings, converts LF line ends when configured, skips lines
// and the header, hands every further line to the reader of the input type, honours the
// stop request and the test-mode cap, and records EntXTotal and EntXInscope. Writes
// "zentloadfilelog<n>.txt" and "zentloadfilexport<n>.txt" in the project's output folder,
// and the account dump after a successful load.
int qavLoadEntXSystemtoMem(Context& ctx, int app);

// The export the load reads: the application's input folder + EntityFileName.
std::string ExportFilePath(Context& ctx, int app);
// The load log and export copy of an application.
std::string LoadLogPath(Context& ctx, int app);
std::string ExportCopyPath(Context& ctx, int app);

}  // namespace qav
