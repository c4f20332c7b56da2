#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qav {

// The run's working record. Cleared at the start of every run; the loaders, the engine and
// the output files read and write it during the run.
struct xRepVarR {
    // Copied from the report options at run start.
    std::uint8_t qavReportMode = 0;  // 0 parallel, 1 cascade
    std::uint8_t ProcessVaultInactive = 0;
    std::uint8_t qavEntitySelfAn = 0;
    std::uint8_t MemLoadBol = 0;
    std::uint8_t LDIFoffs = 0;
    std::uint8_t LDIFold = 0;
    std::string xRepBasePath;
    // "LDAP" for directory-kind applications (AD, eDir, LDAP), "NONLDAP" otherwise; set by
    // the load driver, [1..5].
    std::array<std::string, 6> systemcategory;
    std::int32_t qavActiveApp = 0;
    std::int32_t Count = 0;
    std::int32_t Count2 = 0;
    // Progress-list paging: matches since the last scroll, and the scroll interval.
    std::int32_t ListBoxPageCount = 0;
    std::int32_t ListboxPageLines = 50;
};

// The applications of a run.
struct RunSelection {
    std::array<std::uint8_t, 6> AppSelection{};   // clicked by the user, [1..5]
    std::array<std::uint8_t, 6> LoadSelection{};  // selected and loadable
    std::array<std::uint8_t, 6> Loaded{};         // loaded in this run
    std::int32_t AppMask = 0;                     // sum of 2^n over the loaded applications
    std::string CascadeList;                      // "1|2|3"
    std::uint8_t ReportRun = 0;                   // a report exists until cleared
    // Progress-list colouring: 0 idle or aborted, 1 verbose run, 2 plain run.
    std::uint8_t ProgressDrawMode = 0;
};

}  // namespace qav
