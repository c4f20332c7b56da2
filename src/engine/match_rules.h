#pragma once

#include <array>
#include <cstdint>

#include "base/system_log.h"
#include "engine/run_state.h"
#include "loading/stores.h"
#include "output/stats.h"
#include "project/records.h"

namespace qav {

// Results of qavReportEntAEntBinit.
enum RuleSetUpResult : int {
    kRulesReady = 0,      // rule 1 compiled and located
    kRule1NotInApp1 = 1,  // the App1 attribute of rule 1 is not in App1's position map
    kRule1NotInApp = 2,   // the application attribute of rule 1 is not in its position map
};

// Every code the pair evaluator knows (besides 2 and 3, which never match):
// 0 rule 1 only; 12 "1 and 2"; 14 "1 or 2"; 2x no bracket, 3x bracket after rule 2,
// 4x bracket after rule 3, x = 0 and/and, 1 and/or, 2 or/and, 3 or/or.
constexpr std::array<std::uint8_t, 15> kMatchRuleCodes = {0,  12, 14, 20, 21, 22, 23, 30,
                                                          31, 32, 33, 40, 41, 42, 43};

// Compiles the matching rules of application `app` (2..5) from the project into the run
// record: names, value positions in App1's and the application's records (from their
// position maps in `stores`), rules in force, operators and bracket; copies the names and
// global settings of App1 and the application (the names also into `stats`). Rules 2 and
// 3 never make the result non-zero: one that cannot be located is dropped with a line on
// `log` and the application is then matched on rule 1 alone. A rule 3 defined while rule
// 2 is not stays unresolved (code 3): no account of the application matches.
// Returns kRulesReady, kRule1NotInApp1 or kRule1NotInApp (also for `app` outside 1..5).
RuleSetUpResult qavReportEntAEntBinit(const Project& project, const Stores& stores, xRepVarR& run,
                                      qavGlobStatsR& stats, SystemLog& log, int app);

// Reads back the three working bytes of `app` from the run record and resolves the
// operators into the MatchRuleCode, which is returned in `ruleCode` and kept in
// run.MatchRuleCode[app]; `rulesInForce` and `bracketAfter` get the bytes as read.
void qavRepMultiMatchSetup(xRepVarR& run, int app, std::uint8_t& rulesInForce,
                           std::uint8_t& ruleCode, std::uint8_t& bracketAfter);
// The same, returning the MatchRuleCode.
std::uint8_t qavRepMultiMatchSetup(xRepVarR& run, int app);

}  // namespace qav
