#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/text.h"

namespace qav {

// Options that shape a report run. They live as long as the program and are not stored
// in the project files.
struct ReportOptions {
    std::uint8_t SelfAnalysis = 0;
    std::uint8_t CheckMultipleMatches = 0;
    std::uint8_t FuzzyMatching = 0;
    std::uint8_t BusRuleStrictCase = 1;
    std::uint8_t MatchStrictCase = 1;
    std::uint8_t IncludeInactive = 1;
    std::uint8_t TestMode = 0;
    std::int32_t TestModeRecordCount = 5000;
};

// Which findings count towards the totals and the statistics file.
struct qavGlobStatsConfR {
    std::uint8_t qavRepConfMatchIDV2Ent = 1;
    std::uint8_t qavRepConfMatchIDV2EntOrphans = 1;
    std::uint8_t qavRepConfMatchIDV2EntDupMatch = 1;
    std::uint8_t qavRepConfMatchEnt2IDV = 1;
    std::uint8_t qavRepConfMatchEnt2IDVOrphans = 1;
    std::uint8_t qavRepConfMatchEnt2IDVDupMatch = 1;
    std::uint8_t qavRepConfBusRulesDataFlow = 1;
    std::uint8_t qavRepConfGeneralIDVactEntinact = 1;
    std::uint8_t qavRepConfGeneralIDVinactEntact = 1;
    std::int32_t qavRepConfComboSelect = 62;

    // Report file names (without folder) of the last run; set when a run forms them and
    // kept until the next run forms them again.
    BText<128> qaVrepstatsFileName;
    BText<128> qaVreplogenFileName;
    BText<128> qaVmatchorphansFileName;
    BText<128> qaVbusrulegenFileName;
    BText<128> qaVbusrulegenWideFileName;
    // [1..5]: the change file and the rollback file of each application.
    std::array<BText<128>, 6> qaVentrectFileName;
    std::array<BText<128>, 6> qaVentrectrollbackFileName;
    // The time part of the report identifier (YYMMDDhhmmss) and whether a run has set it.
    BText<40> qavRepConfUIDval;
    std::uint8_t qavRepConfUIDset = 0;
    // The customer name, copied from the project when a run starts.
    BText<50> CustName;
    // The run's application mask (App1 = 2 ... App5 = 32).
    std::int32_t qavEntityComboSelect = 0;

    // 2 x App1 orphans + 4 x App orphans + 8 x data flow + 16 + 32 x the account-control flags.
    std::int32_t ComputeComboSelect() const;
};

enum ReportMode : std::uint8_t { kModeParallel = 0, kModeCascade = 1 };

// The report configuration: options, inclusion flags and the controls a run reads directly.
struct ReportConfig {
    ReportOptions options;
    qavGlobStatsConfR inclusion;
    qavGlobStatsConfR savedInclusion;  // the copy taken each time the dialog is shown
    std::uint8_t reportMode = kModeParallel;
    std::uint8_t ldifVer1 = 0;
    std::uint8_t base64 = 1;
    std::string dateCutOff = "20171201";  // yyyymmdd
    std::uint8_t memLoad = 0;
    std::uint8_t pathLock = 0;
    std::uint8_t inputOverride = 0;
    std::uint8_t verboseDisplay = 0;
    // "Full AD", "Include driver associations", "Include ACLs", "Migration Strip" and
    // "Date override": offered, but no run reads them.
    std::array<std::uint8_t, 5> otherBoxes{};
    std::string path;  // report working folder
    std::uint8_t qavRepConfPathChangedBol = 0;

    // Options back to their values at program start (and when the run records are cleared).
    void ResetOptionsToStartDefaults();
    // All nine inclusion flags 1 and the mask 62.
    void ResetInclusionDefaults();
    // `setqavUIControls`: with no project loaded every option goes back to its default;
    // with a project loaded only the self analysis is switched off.
    void setqavUIControls(bool projectLoaded);
    // The "Report Mode" choice; Cascade switches multiple matches off.
    void ChooseReportMode(std::uint8_t mode);
    // The test-mode count edit: numeric integer text sets the count, anything else is ignored.
    void EditTestModeCount(const std::string& text);
    // `qavRepConfInit`: saves a copy of the inclusion flags, clears the path-changed flag.
    void qavRepConfInit();
    // OK computes the mask; Cancel restores the inclusion flags from the saved copy.
    void DialogOk();
    void DialogCancel();
    // The options texts of the statistics file: form 2 (matching options, "MultiMatch:ON|"
    // and the like) and form 3 (self analysis and test mode); any other form is empty.
    std::string OptionsText(int form) const;
};

}  // namespace qav
