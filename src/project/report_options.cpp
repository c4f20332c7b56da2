/*
 * Holds the report options and the inclusion flags of the report configuration dialog.
 * qavRepConfInit snapshots the inclusion record before the dialog edits it. DialogOk then folds
 * the five mask-bearing flags into the combo mask, while DialogCancel restores the snapshot.
 * OptionsText renders the options as "Name:ON|" pairs for the report header.
 */
#include "project/report_options.h"

#include "base/text.h"

namespace qav {

std::int32_t qavGlobStatsConfR::ComputeComboSelect() const {
    // Each flag must be 0 or 1, because a larger value would spill into the next bit's weight.
    // With all five set, the sum is 2+4+8+16+32 = 62, which is the default in
    // ResetInclusionDefaults.
    return 2 * qavRepConfMatchIDV2EntOrphans + 4 * qavRepConfMatchEnt2IDVOrphans +
           8 * qavRepConfBusRulesDataFlow + 16 * qavRepConfGeneralIDVactEntinact +
           32 * qavRepConfGeneralIDVinactEntact;
}

void ReportConfig::ResetOptionsToStartDefaults() {
    options.IncludeInactive = 1;
    options.SelfAnalysis = 0;
    options.MatchStrictCase = 1;
    options.BusRuleStrictCase = 1;
    options.CheckMultipleMatches = 0;
    options.FuzzyMatching = 0;
    options.TestMode = 0;
}

void ReportConfig::ResetInclusionDefaults() {
    // Only the nine flags and the mask: the remembered file names and the report
    // identifier live in the same record and survive a reset.
    auto& c = inclusion;
    c.qavRepConfMatchIDV2Ent = 1;
    c.qavRepConfMatchIDV2EntOrphans = 1;
    c.qavRepConfMatchIDV2EntDupMatch = 1;
    c.qavRepConfMatchEnt2IDV = 1;
    c.qavRepConfMatchEnt2IDVOrphans = 1;
    c.qavRepConfMatchEnt2IDVDupMatch = 1;
    c.qavRepConfBusRulesDataFlow = 1;
    c.qavRepConfGeneralIDVactEntinact = 1;
    c.qavRepConfGeneralIDVinactEntact = 1;
    c.qavRepConfComboSelect = 62;
}

void ReportConfig::setqavUIControls(bool projectLoaded) {
    // A loaded project keeps its options, and only self-analysis is switched off. Without a
    // project, the mode and every option go back to start values.
    if (projectLoaded) {
        options.SelfAnalysis = 0;
        return;
    }
    reportMode = kModeParallel;
    options.IncludeInactive = 1;
    options.SelfAnalysis = 0;
    options.CheckMultipleMatches = 0;
    options.FuzzyMatching = 0;
    options.BusRuleStrictCase = 1;
    options.MatchStrictCase = 1;
    verboseDisplay = 0;
    ldifVer1 = 0;
    options.TestMode = 0;
}

void ReportConfig::ChooseReportMode(std::uint8_t mode) {
    reportMode = mode;
    // Cascade mode does not keep the multiple-match check, so the check is switched off.
    if (mode == kModeCascade) options.CheckMultipleMatches = 0;
}

void ReportConfig::EditTestModeCount(const std::string& text) {
    // Only the first 20 characters are read. Any rejected entry leaves the previous count in
    // place.
    const std::string t = text.substr(0, 20);
    if (IsNullValue(t) || !IsNumericText(t)) return;
    // Digits mixed with ".", "/" or "-" pass the numeric test but are no count: ignored.
    long long v = 0;
    // Counts must lie in 0..2147483647, the range of the int32 field.
    if (!ParseInt(t, v) || v < 0 || v > 0x7fffffffLL) return;
    options.TestModeRecordCount = static_cast<std::int32_t>(v);
}

void ReportConfig::qavRepConfInit() {
    // Must run before the dialog edits inclusion, because DialogCancel restores exactly this copy,
    // combo mask included.
    savedInclusion = inclusion;
    qavRepConfPathChangedBol = 0;
}

void ReportConfig::DialogOk() {
    inclusion.qavRepConfComboSelect = inclusion.ComputeComboSelect();
}

void ReportConfig::DialogCancel() {
    inclusion = savedInclusion;
}

std::string ReportConfig::OptionsText(int form) const {
    auto onOff = [](std::uint8_t v) { return v ? std::string("ON|") : std::string("OFF|"); };
    // Example: with test mode on and a count of 500, form 3 gives "Self:OFF|Test Mode:ON-500|".
    // Forms other than 2 and 3 give an empty text.
    if (form == 2) {
        return "MultiMatch:" + onOff(options.CheckMultipleMatches) +
               "FuzzyMatch:" + onOff(options.FuzzyMatching) +
               "BusRuleStrictCase:" + onOff(options.BusRuleStrictCase) +
               "MatchStrictCase:" + onOff(options.MatchStrictCase) +
               "LDAP Inactive Users:" + onOff(options.IncludeInactive);
    }
    if (form == 3) {
        std::string t = "Self:" + onOff(options.SelfAnalysis);
        t += options.TestMode ? "Test Mode:ON-" + std::to_string(options.TestModeRecordCount) + "|"
                              : std::string("Test Mode:OFF|");
        return t;
    }
    return {};
}

}  // namespace qav
