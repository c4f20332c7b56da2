#pragma once
// Every setting the report configuration dialog can change, as one text, so a test that
// compares two of them names the setting that differs.
#include <sstream>
#include <string>

#include "project/report_options.h"

namespace qav::test {

inline std::string ReportSettings(const ReportConfig& c) {
    const ReportOptions& o = c.options;
    const qavGlobStatsConfR& i = c.inclusion;
    std::ostringstream s;
    s << "self " << +o.SelfAnalysis << " multi " << +o.CheckMultipleMatches << " fuzzy "
      << +o.FuzzyMatching << " busCase " << +o.BusRuleStrictCase << " matchCase "
      << +o.MatchStrictCase << " inactive " << +o.IncludeInactive << " test " << +o.TestMode
      << " count " << o.TestModeRecordCount << " | mode " << +c.reportMode << " ldif1 "
      << +c.ldifVer1 << " b64 " << +c.base64 << " cutoff " << c.dateCutOff << " memLoad "
      << +c.memLoad << " lock " << +c.pathLock << " override " << +c.inputOverride << " path "
      << c.path << " changed " << +c.qavRepConfPathChangedBol << " other";
    for (std::uint8_t b : c.otherBoxes) s << ' ' << +b;
    s << " | flags " << +i.qavRepConfMatchIDV2EntOrphans << +i.qavRepConfMatchEnt2IDVOrphans
      << +i.qavRepConfBusRulesDataFlow << +i.qavRepConfGeneralIDVactEntinact
      << +i.qavRepConfGeneralIDVinactEntact << " mask " << i.qavRepConfComboSelect;
    return s.str();
}

}  // namespace qav::test
