#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "loading/load_session.h"
#include "loading/load_settings.h"
#include "loading/stores.h"
#include "project/records.h"

namespace qav {

// Result codes of a load. The run reports kLoadNotRead as the application's number (1..5):
// not selected for the report, or its export cannot be opened or read.
enum LoadCode : int {
    kLoadNotRead = -1,
    kLoadDone = 0,
    kLoadBadApp = 8,
    kLoadNoRecords = 22,
    kLoadTooManyValues = 77,
};

// The files of one load, with their folders resolved.
struct LoadPaths {
    std::string exportFile;   // the application's input folder + EntityFileName
    std::string loadLog;      // "zentloadfilelog<n>.txt"
    std::string exportCopy;   // "zentloadfilexport<n>.txt"
    std::string accountDump;  // "zentsysdmp<n>.txt"
    // The export with LF line ends converted (ConvertedCopyPath), read instead of it.
    std::string convertedCopy;
};

// The output files of a load, in the output folder below the project folder.
std::string LoadLogPath(const std::string& projectFolder, int app);
std::string ExportCopyPath(const std::string& projectFolder, int app);
// "<export's file name>.CRLF.txt" in the output folder: the copy holds every account, so
// it goes where the run's other outputs go, never into the folder the export came from
// (which may be shared, or belong to the system that produced it).
std::string ConvertedCopyPath(const std::string& projectFolder, const std::string& exportFile);

// What a load found.
struct LoadResult {
    LoadCode code = kLoadDone;
    // The export was read to its end: total (EntXTotal) and inScope (EntXInscope) hold its
    // counts.
    bool counted = false;
    std::int32_t total = 0;
    std::int32_t inScope = 0;
    // "LDAP" or "NONLDAP" (systemcategory) once the settings were taken up; empty before.
    std::string_view systemCategory;
    // Fewer lines than the skip count: the whole run stops, as with the Stop button.
    bool stopRun = false;
};

// Loads one application's export into its account store: prepares the store and the
// position map, converts LF line ends when configured, skips lines and the header, hands
// every further line to the reader of the input type, honours the stop request and the
// test-mode cap, and counts the records read and kept. Writes the load log and the export
// copy, and the account dump after a successful load.
LoadResult LoadAccounts(const LoadSettings& settings, const LoadPaths& paths, Project& project,
                        Stores& stores, const LoadServices& services);

}  // namespace qav
